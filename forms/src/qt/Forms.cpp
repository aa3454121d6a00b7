/*
 * Puts a model of forms and controls on top of Qt widgets. A form's window exists from its
 * constructor, but the widgets of its controls are made in one go, when the form is first shown or
 * something needs a real widget. Until then each control holds a maker and a queue of settings,
 * which MakeContents runs and replays. Text crosses between single-byte cp1251 strings and QString
 * at this boundary. TApplication holds the Qt application object; since a form creates a QWidget
 * at once, Initialize has to come before the first form.
 */
#include "forms/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QResource>
#include <QShowEvent>
#include <algorithm>

#include "Native.h"

// Resources of a static library are registered by hand, from the global
// namespace.
static void InitFormsResources() { Q_INIT_RESOURCE(forms_fonts); }

namespace forms {

namespace {

// The name used until Initialize loads the bundled font and stores the family that font reports. A
// QFont made before that keeps the old name.
QString substituteSansFamily = QStringLiteral("Liberation Sans");

QString ResourcePath(const AnsiString& resource) {
  return QStringLiteral(":/") + QString::fromLatin1(resource.c_str());
}

// The font and its colour, for the widget's text of every kind.
void ApplyFont(QWidget* widget, const TFont& font) {
  widget->setFont(ToQtFont(font));
  // The widget's own palette is changed and set back, so roles not named here, such as the Window
  // colour set by SetColor, survive.
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, ToQtColor(font.Color));
  palette.setColor(QPalette::Text, ToQtColor(font.Color));
  widget->setPalette(palette);
}

void MakeContents(const TForm& form);

// The top-level window behind a form.
class FormWindow : public QWidget {
 public:
  explicit FormWindow(TForm* form) : form_(form) {
    setAutoFillBackground(true);
    setAttribute(Qt::WA_QuitOnClose, false);
  }

  // QWidget::show() and showNormal() both end up in this virtual method, so the contents exist
  // before the window appears. Hiding makes nothing.
  void setVisible(bool visible) override {
    if (visible) MakeContents(*form_);
    QWidget::setVisible(visible);
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->accept();  // a form that is not the main form is hidden
    // Only the main form ends the event loop when closed; the pointer is tested because
    // Application is null once the application object is gone.
    if (Application && Application->MainForm() == form_) Application->Terminate();
  }

  void showEvent(QShowEvent* event) override {
    // A form shown with no focused control focuses its first control in tab
    // order when it is activated.
    if (!event->spontaneous() && !focusWidget() && !form_->TabOrder().empty())
      Widget(form_->TabOrder().front())->setFocus(Qt::TabFocusReason);
    QWidget::showEvent(event);
  }

 private:
  TForm* form_;
};

// The widget itself, not yet placed on its form.
QWidget* MakeWidget(const TControl& control) {
  // The maker is cleared once it has run, so this is called once per control. The caller still has
  // to place and show the widget.
  NativeHandle& native = control.Native();
  native.widget = native.make();
  native.make = nullptr;
  native.widget->setObjectName(QString::fromLatin1(control.Name().c_str()));
  return native.widget;
}

// Settings replay in the order they were made, so the last one wins: SetBounds(0, 0, 50, 20)
// followed by SetPosition(5, 5) leaves a 50 by 20 widget at 5, 5. The widget is already set here,
// so a setting that calls Apply on the same control runs directly and does not grow the list being
// walked.
void ApplySettings(const TControl& control) {
  NativeHandle& native = control.Native();
  for (const auto& setting : native.settings) setting(native.widget);
  native.settings.clear();
}

// Labels and pictures are drawn on the form's surface, under every control
// that takes the focus.
void PlaceDrawn(const TForm& form, QWidget* w) {
  // Setting the parent hides a widget, so callers show it afterwards. With drawn A already under
  // focusable E, a new drawn B goes directly beneath E and so above A, which keeps creation order.
  // While no focusable widget exists, raising gives the same order.
  w->setParent(form.Native().widget);
  const auto& focusable = form.TabOrder();
  if (!focusable.empty() && focusable.front()->Native().widget)
    w->stackUnder(focusable.front()->Native().widget);
  else
    w->raise();
}

// Each control that takes the focus over the earlier ones, and after them in
// tab order.
void PlaceFocusable(const TForm& form, QWidget* w, QWidget* previous) {
  // The parent comes first because Qt links two widgets in tab order only when they share a
  // window. The first control has no previous one.
  w->setParent(form.Native().widget);
  w->raise();
  if (previous) QWidget::setTabOrder(previous, w);
}

// Shown after its settings: a widget shown before it has a size of its own
// is first sized to its hint, for nothing. A control the program hid stays
// hidden.
void ShowUnlessHidden(QWidget* w) {
  // Qt sets this attribute on any explicit setVisible call, so a replayed SetVisible(false) is
  // respected here.
  if (!w->testAttribute(Qt::WA_WState_ExplicitShowHide)) w->show();
}

// Makes every control's widget, in the order the controls were created: the
// drawn ones first, then those that take the focus, so they stack as if each
// had been made with its control.
void MakeContents(const TForm& form) {
  NativeHandle& native = form.Native();
  if (native.contentsMade) return;
  // Set before any widget is made, so that a call to Widget() during the work returns here instead
  // of starting again. From now on the Adopt methods make widgets themselves.
  native.contentsMade = true;
  for (TControl* control : form.Controls()) {
    if (std::find(form.TabOrder().begin(), form.TabOrder().end(), control) != form.TabOrder().end())
      continue;
    PlaceDrawn(form, MakeWidget(*control));
  }
  QWidget* previous = nullptr;
  for (TWinControl* control : form.TabOrder()) {
    QWidget* w = MakeWidget(*control);
    PlaceFocusable(form, w, previous);
    previous = w;
  }
  // A separate pass, so each setting runs when all the form's widgets exist and may refer to
  // another control.
  for (TControl* control : form.Controls()) {
    ApplySettings(*control);
    ShowUnlessHidden(control->Native().widget);
  }
}

}  // namespace

// Asking for one control's widget makes the contents of its whole form, even if that form has not
// been shown.
QWidget* Widget(const TControl* control) {
  if (!control->Native().widget) MakeContents(*control->Owner());
  return control->Native().widget;
}

QWidget* Widget(const TForm* form) {
  MakeContents(*form);
  return form->Native().widget;
}

// The setting may run long after this call returns, so it must capture its values by copy and not
// refer to the caller's locals.
void Apply(const TControl* control, std::function<void(QWidget*)> setting) {
  NativeHandle& native = control->Native();
  if (native.widget)
    setting(native.widget);
  else
    native.settings.push_back(std::move(setting));
}

// --- conversions -----------------------------------------------------------

QString ToQt(const AnsiString& text) {
  QString result;
  result.reserve(static_cast<qsizetype>(text.size()));
  // The cast keeps bytes above 127 from turning negative where char is signed: 0xC0 is looked up
  // as 192. A zero result for a nonzero byte means it has no character and gives a question mark,
  // while a real zero byte stays zero.
  for (char c : text) {
    const char32_t code = cp1251::ToUnicode(static_cast<unsigned char>(c));
    result += code == 0 && c != 0 ? QChar(u'?') : QChar(static_cast<char16_t>(code));
  }
  return result;
}

AnsiString FromQt(const QString& text) {
  AnsiString result;
  result.reserve(static_cast<std::size_t>(text.size()));
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = text[i];
    char32_t code = c.unicode();
    // A surrogate pair is joined into one code point and its second half skipped, so the pair is
    // converted once and not as two halves. An unpaired half is passed on as it is.
    if (c.isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate())
      code = QChar::surrogateToUcs4(c, text[++i]);
    result += cp1251::FromUnicode(code);
  }
  return result;
}

// The round trip through cp1251 makes the text shown match what the program will get back from
// FromQt.
QString FilterInput(const QString& text, TEditCharCase charCase) {
  AnsiString kept = FromQt(text);
  if (charCase == TEditCharCase::ecUpperCase) kept = cp1251::UpperCase(kept);
  return ToQt(kept);
}

QImage ResourceImage(const QString& path) {
  // The format comes from the suffix alone, without probing the content: "a.png" is read only as
  // PNG. A missing resource or a wrong suffix gives a null image.
  QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

QImage ResourceImage(const AnsiString& resource) { return ResourceImage(ResourcePath(resource)); }

QFont ToQtFont(const TFont& font) {
  const QString family = font.Name == "MS Sans Serif" ? substituteSansFamily : ToQt(font.Name);
  QFont result(family);
  // The sign of Height is dropped and its size taken as pixels, so -11 and 11 both give 11 pixels.
  // Qt refuses a pixel size of 0, which leaves the default size.
  result.setPixelSize(font.Height < 0 ? -font.Height : font.Height);
  return result;
}

QColor ToQtColor(TColor color) {
  // System colours are looked up in the application palette at the time of the call, and those not
  // listed fall back to the window colour.
  if ((color & clSystemColor) == clSystemColor) {
    const QPalette palette = QApplication::palette();
    switch (color) {
      case clWindow:
        return palette.color(QPalette::Base);
      case clWindowText:
        return palette.color(QPalette::Text);
      case clBtnFace:
        return palette.color(QPalette::Button);
      default:
        return palette.color(QPalette::Window);
    }
  }
  // Red is in the lowest byte and blue in the third: 0x00FF8000 gives red 0, green 128, blue 255.
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>(color >> 8 & 0xFF),
                static_cast<int>(color >> 16 & 0xFF));
}

// --- objects and controls --------------------------------------------------

TControl::TControl(TForm* owner, const AnsiString& name, std::unique_ptr<NativeHandle> native,
                   Layer layer)
    : owner_(owner), name_(name), native_(std::move(native)) {
  // A control that takes the focus is adopted once it is one (TWinControl).
  if (layer == Layer::Drawn) owner_->AdoptDrawn(this);
}

// The form's lists drop the control before its widget goes, so they never point at a dead one.
// Signals are blocked so that deleting the widget does not call the program's handlers. If no
// widget was made, there is nothing more to delete.
TControl::~TControl() {
  if (owner_) owner_->Forget(this);
  if (!native_->widget) return;
  native_->widget->blockSignals(true);
  delete native_->widget;
}

// The getters read the real widget, which makes the contents if needed; values still in the queue
// are therefore applied before they are read.
int TControl::Left() const { return Widget(this)->x(); }
int TControl::Top() const { return Widget(this)->y(); }
int TControl::Width() const { return Widget(this)->width(); }
int TControl::Height() const { return Widget(this)->height(); }

void TControl::SetBounds(int left, int top, int width, int height) {
  Apply(this, [=](QWidget* w) { w->setGeometry(left, top, width, height); });
}

void TControl::SetPosition(int left, int top) {
  Apply(this, [=](QWidget* w) { w->move(left, top); });
}

// Tests the control's own hidden state, so a control on a form that is not showing still counts as
// visible unless it was hidden itself.
bool TControl::Visible() const { return !Widget(this)->isHidden(); }
void TControl::SetVisible(bool visible) {
  Apply(this, [=](QWidget* w) { w->setVisible(visible); });
}

void TControl::SetFont(const TFont& font) {
  Apply(this, [=](QWidget* w) { ApplyFont(w, font); });
}

void TControl::SetAccessibleName(const AnsiString& name) {
  Apply(this, [text = ToQt(name)](QWidget* w) { w->setAccessibleName(text); });
}

AnsiString TControl::AccessibleName() const { return FromQt(Widget(this)->accessibleName()); }

TWinControl::TWinControl(TForm* owner, const AnsiString& name, std::unique_ptr<NativeHandle> native)
    : TControl(owner, name, std::move(native), Layer::Focusable) {
  // If the form's contents are already made, this runs the maker at once, before the constructors
  // of derived classes, so a maker must not depend on their members.
  owner->AdoptFocusable(this);
}

void TWinControl::SetFocus() { Widget(this)->setFocus(Qt::OtherFocusReason); }

// True only while the control has the keyboard focus in the active window, unlike
// TForm::ActiveControl, which also answers for an inactive form.
bool TWinControl::Focused() const { return Widget(this)->hasFocus(); }

// --- forms -----------------------------------------------------------------

TForm::TForm(const AnsiString& name)
    : name_(name), native_(std::make_unique<NativeHandle>(new FormWindow(this))) {
  native_->widget->setObjectName(QString::fromLatin1(name.c_str()));
  native_->widget->setFont(ToQtFont(TFont{}));
}

// The form owns its controls. Each control's destructor calls Forget, which shortens controls_ and
// so ends the loop; the newest goes first.
TForm::~TForm() {
  // Hidden first, so that destroying the controls moves no focus among them.
  native_->widget->hide();
  while (!controls_.empty()) delete controls_.back();
  // Last, because a window deletes its child widgets, and the controls would then delete theirs a
  // second time.
  delete native_->widget;
}

// Once a form's contents are made, each new control gets its widget at once.
void TForm::AdoptDrawn(TControl* control) {
  if (native_->contentsMade) {
    QWidget* w = MakeWidget(*control);
    PlaceDrawn(*this, w);
    w->show();
  }
  controls_.push_back(control);
}

void TForm::AdoptFocusable(TWinControl* control) {
  if (native_->contentsMade) {
    QWidget* w = MakeWidget(*control);
    // Runs before the control joins tabOrder_, so back() is still the one before it.
    PlaceFocusable(*this, w, tabOrder_.empty() ? nullptr : tabOrder_.back()->Native().widget);
    w->show();
  }
  tabOrder_.push_back(control);
  // A focusable control is in both lists; MakeContents tells drawn ones by their absence from the
  // tab order.
  controls_.push_back(control);
}

void TForm::Forget(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  tabOrder_.erase(std::remove(tabOrder_.begin(), tabOrder_.end(), control), tabOrder_.end());
}

void TForm::ApplyTabOrder() {
  // Links neighbours in pairs: A, B, C gives A to B, then B to C. Fewer than two controls need no
  // link.
  for (std::size_t i = 1; i < tabOrder_.size(); ++i)
    QWidget::setTabOrder(Widget(tabOrder_[i - 1]), Widget(tabOrder_[i]));
}

AnsiString TForm::Caption() const { return FromQt(native_->widget->windowTitle()); }
void TForm::SetCaption(const AnsiString& caption) {
  native_->widget->setWindowTitle(ToQt(caption));
}

// For a window, Qt counts the position from the outer frame but the width and height without it.
int TForm::Left() const { return native_->widget->x(); }
int TForm::Top() const { return native_->widget->y(); }
void TForm::SetPosition(int left, int top) { native_->widget->move(left, top); }
int TForm::ClientWidth() const { return native_->widget->width(); }
int TForm::ClientHeight() const { return native_->widget->height(); }
void TForm::SetClientSize(int width, int height) { native_->widget->resize(width, height); }

void TForm::SetColor(TColor color) {
  QPalette palette = native_->widget->palette();
  palette.setColor(QPalette::Window, ToQtColor(color));
  native_->widget->setPalette(palette);
}

void TForm::SetFont(const TFont& font) { ApplyFont(native_->widget, font); }

void TForm::SetIcon(const AnsiString& resource) {
  // With no icon of its own, the window uses the application's.
  native_->widget->setWindowIcon(
      resource.empty() ? QIcon() : QIcon(QPixmap::fromImage(ResourceImage(resource))));
}

bool TForm::Visible() const { return native_->widget->isVisible(); }
void TForm::Show() { native_->widget->show(); }
void TForm::Hide() { native_->widget->hide(); }
void TForm::Close() { native_->widget->close(); }

void TForm::SetFocus() {
  QWidget* w = native_->widget;
  // A hidden form is left alone, so Show has to come first, as in Run. A minimised window still
  // counts as visible and is restored before it is raised.
  if (!w->isVisible()) return;
  if (w->isMinimized()) w->showNormal();
  w->raise();
  w->activateWindow();
}

bool TForm::Active() const { return native_->widget->isActiveWindow(); }

TWinControl* TForm::ActiveControl() const {
  // The window remembers its focus widget while inactive. If that widget is not a control's own,
  // such as a child inside one, the result is null.
  const QWidget* focus = native_->widget->focusWidget();
  if (!focus) return nullptr;
  for (TWinControl* control : tabOrder_)
    if (control->Native().widget == focus) return control;
  return nullptr;
}

// --- application -----------------------------------------------------------

struct TApplication::Toolkit {
  // QApplication keeps references to argc and argv, so they must outlive it. Members are destroyed
  // in reverse order, so app, declared last, goes first.
  int argc = 1;
  char* argv[2] = {nullptr, nullptr};
  std::string programName;
  std::unique_ptr<QApplication> app;
};

TApplication::TApplication() : toolkit_(std::make_unique<Toolkit>()) { Application = this; }

TApplication::~TApplication() {
  // Forms go while QApplication still exists, since widgets cannot outlive it.
  forms_.clear();
  toolkit_.reset();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize(const char* programName) {
  // An application object that already exists is used as it is and not owned, so toolkit_->app
  // stays null.
  if (!QApplication::instance()) {
    toolkit_->programName = programName;
    toolkit_->argv[0] = toolkit_->programName.data();
    toolkit_->app = std::make_unique<QApplication>(toolkit_->argc, toolkit_->argv);
  }
  // Needed before the lookup below, which finds the font only once its resources are registered.
  InitFormsResources();
  // The font is stored uncompressed in the program, so the font database and
  // FreeType read it where it lies instead of copying it.
  const QResource font(QStringLiteral(":/forms/fonts/LiberationSans-Regular.ttf"));
  const QByteArray fontData =
      font.compressionAlgorithm() == QResource::NoCompression
          ? QByteArray::fromRawData(reinterpret_cast<const char*>(font.data()), font.size())
          : font.uncompressedData();
  const int fontId = QFontDatabase::addApplicationFontFromData(fontData);
  // If the font fails to load, the list is empty and the default family name stays.
  const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
  if (!families.isEmpty()) substituteSansFamily = families.front();

  QApplication::setStyle(QStringLiteral("Windows"));
  // Closing or hiding the last window does not end the program; Terminate does.
  QApplication::setQuitOnLastWindowClosed(false);
  // Comes after the family name is settled, because ToQtFont reads it.
  QApplication::setFont(ToQtFont(TFont{}));
}

void TApplication::SetIcon(const AnsiString& resource) {
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(ResourceImage(resource))));
}

void TApplication::SetDesktopEntry(const char* id) {
  QGuiApplication::setDesktopFileName(QString::fromLatin1(id));
}

int TApplication::Run() {
  // Without a main form the event loop still starts and runs until Terminate is called.
  if (TForm* main = MainForm()) {
    main->Show();
    main->SetFocus();
  }
  return QApplication::exec();
}

// Asks the event loop to end and returns; Run then returns 0.
void TApplication::Terminate() { QCoreApplication::quit(); }

}  // namespace forms
