#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHash>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <memory>
#include <utility>

#include "Native.h"
#include "forms/Forms.h"

namespace forms {
namespace {

// The key event as the code page (and upper case) keep it, or null where it
// passes unchanged: a shortcut's control character, or text already kept.
std::unique_ptr<QKeyEvent> FilteredKey(const QKeyEvent* event, TEditCharCase charCase) {
  const QString text = event->text();
  if (text.isEmpty() || text.front() < QChar(0x20) || text.front() == QChar(0x7F)) return nullptr;
  const QString kept = FilterInput(text, charCase);
  if (kept == text) return nullptr;
  return std::make_unique<QKeyEvent>(event->type(), event->key(), event->modifiers(),
                                     event->nativeScanCode(), event->nativeVirtualKey(),
                                     event->nativeModifiers(), kept, event->isAutoRepeat(),
                                     static_cast<quint16>(event->count()));
}

class EditWidget;
class LabelWidget;

// Keeps a line edit's caret and selection events from a screen reader while
// the line edit does its work on gaining or losing the focus. The toolkit tells a reader
// of the focus only after that work, and a reader that follows the caret would
// take the control for the focus already and never announce it; the focus
// event tells of the text and its selection as well.
class FocusWorkUnheard {
 public:
  explicit FocusWorkUnheard(QObject* edit) {
    if (!QAccessible::isActive()) return;
    edit_ = edit;
    previous_ = QAccessible::installUpdateHandler(&Filter);
  }
  ~FocusWorkUnheard() {
    if (!edit_) return;
    QAccessible::installUpdateHandler(previous_);
    edit_ = nullptr;
  }
  FocusWorkUnheard(const FocusWorkUnheard&) = delete;
  FocusWorkUnheard& operator=(const FocusWorkUnheard&) = delete;

 private:
  static void Filter(QAccessibleEvent* event) {
    if (event->object() == edit_ && (event->type() == QAccessible::TextCaretMoved ||
                                     event->type() == QAccessible::TextSelectionChanged))
      return;
    // Any other event goes where it would have gone.
    QAccessible::installUpdateHandler(previous_);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&Filter);
  }

  static inline QObject* edit_ = nullptr;
  static inline QAccessible::UpdateHandler previous_ = nullptr;
};

// Focus moves made by the program's own handlers. A handler (a click, a
// change) may move the focus many times before it returns (a check moves it
// once for every cell it changes), and only where it ends is ever seen. So
// while a handler runs, an edit control that gets the focus takes it for real
// (the application's and the window's focus widget change at once, and the
// focus events, the accessibility ones included, go out in their order) but
// does not yet do what a line edit does when it gains the focus: select,
// start its caret and its timer, repaint, tell the input method. When it
// loses the focus again before the handler returns, there is nothing to undo;
// when the outermost handler returns, the control that has the focus does it
// all, as if it had just gained it.
class HandlerScope {
 public:
  HandlerScope() { ++depth_; }
  ~HandlerScope();
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;

  static bool Running() { return depth_ > 0; }
  // The edit control that took the focus quietly and has it now, if any.
  static EditWidget*& Quiet() {
    static EditWidget* quiet = nullptr;
    return quiet;
  }
  // The label whose text is to be spoken once the outermost handler returns.
  static QPointer<LabelWidget>& Rewritten() {
    static QPointer<LabelWidget> rewritten;
    return rewritten;
  }

 private:
  static inline int depth_ = 0;
};

// What a screen reader reads of a line edit: the toolkit's own, but for one
// thing. Its text is one run of attributes from the first character to the
// last, where the toolkit's has none; a reader that reads a text run by run
// then reads the letter a cell holds when it gets the focus.
class EditAccessible final : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface {
 public:
  explicit EditAccessible(QLineEdit* line) : QAccessibleWidget(line, QAccessible::EditableText) {}

  // Before the first line edit asks for its accessible object.
  static void Install() {
    static const bool installed = [] {
      QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
        auto* line = qobject_cast<QLineEdit*>(object);
        return line ? new EditAccessible(line) : nullptr;
      });
      return true;
    }();
    (void)installed;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
      return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !Line()->isReadOnly();
    state.readOnly = Line()->isReadOnly();
    state.selectableText = true;
    return state;
  }

  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Value ? Line()->text() : QAccessibleWidget::text(t);
  }

  // QAccessibleTextInterface
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || !Line()->hasSelectedText()) return;
    *start = static_cast<int>(Line()->selectionStart());
    *end = static_cast<int>(Line()->selectionEnd());
  }
  int selectionCount() const override { return Line()->hasSelectedText() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (index == 0) Line()->deselect();
  }
  void setSelection(int index, int start, int end) override {
    if (index == 0) Line()->setSelection(start, end - start);
  }
  int cursorPosition() const override { return Line()->cursorPosition(); }
  void setCursorPosition(int position) override { Line()->setCursorPosition(position); }
  QString text(int start, int end) const override { return Line()->text().mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(Line()->text().size()); }
  QRect characterRect(int offset) const override {
    const QString text = Line()->text();
    if (offset < 0 || offset >= text.size()) return {};
    const QFontMetrics metrics(Line()->font());
    const QRect inside = Line()->contentsRect();
    const int left =
        inside.left() + Line()->textMargins().left() + metrics.horizontalAdvance(text.left(offset));
    const QRect rect(left, inside.top(), metrics.horizontalAdvance(text.at(offset)),
                     inside.height());
    return QRect(Line()->mapToGlobal(rect.topLeft()), rect.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    return Line()->cursorPositionAt(Line()->mapFromGlobal(point));
  }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return QString();
  }

  // QAccessibleEditableTextInterface: what an assistive tool writes goes in
  // as a paste over the range would, through the code page and the length
  // the control keeps, one undo step, and never into a read-only control.
  void deleteText(int start, int end) override { Replace(start, end, QString()); }
  void insertText(int offset, const QString& text) override { Replace(offset, offset, text); }
  void replaceText(int start, int end, const QString& text) override { Replace(start, end, text); }

 private:
  QLineEdit* Line() const { return static_cast<QLineEdit*>(widget()); }
  void Replace(int start, int end, const QString& text);
};

// A single-line edit control. Typed, pasted and input-method text, and what an
// assistive tool writes, passes through the code page (and upper case) before
// it reaches the line edit, so the line edit's own undo history stays whole.
class EditWidget : public QLineEdit {
 public:
  explicit EditWidget(TEdit* edit) : edit_(edit) {
    // The line edit keeps two pixels of its own inside its text margins, and a
    // style frame would take more: the border is painted in paintEvent
    // instead, and the margins hand back what the line edit would waste, so a
    // letter starts one pixel inside the border and the widest capital (Ж)
    // fits a cell 17 pixels wide.
    setFrame(false);
    setTextMargins(kBorder - 1, kBorder - 1, kBorder - 2, kBorder - 1);
    setAcceptDrops(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // The selection is not shown while the control has no focus.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Base));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::Text));
    setPalette(p);
    // Every change of the text, the program's writes included, synchronously.
    connect(this, &QLineEdit::textChanged, this, [this] {
      // A new text drops the selection that taking the focus would have made.
      if (HandlerScope::Quiet() == this) selectOnCompletion_ = false;
      if (!edit_->OnChange) return;
      const HandlerScope scope;
      edit_->OnChange(edit_);
    });
  }

  ~EditWidget() override {
    if (HandlerScope::Quiet() == this) HandlerScope::Quiet() = nullptr;
  }

  // Does what the line edit left undone when it took the focus quietly.
  void CompleteFocus() {
    if (HandlerScope::Quiet() != this) return;
    HandlerScope::Quiet() = nullptr;
    QFocusEvent in(QEvent::FocusIn, quietReason_);
    const bool select = std::exchange(selectOnCompletion_, false);
    suppressSelect_ = !select;
    QLineEdit::event(&in);
    suppressSelect_ = false;
  }

  void PasteFiltered(QClipboard::Mode mode) {
    if (isReadOnly()) return;
    InsertFiltered(QGuiApplication::clipboard()->text(mode));
  }

  // The characters from `start` to `end` replaced as a paste over them would.
  void ReplaceFiltered(int start, int end, const QString& text) {
    if (isReadOnly()) return;
    const int length = static_cast<int>(this->text().size());
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    setSelection(start, end - start);
    InsertFiltered(text);
  }

 private:
  // Puts a text from outside where the selection or the caret is.
  void InsertFiltered(QString text) {
    // No more than the line edit can take: it would drop the rest anyway, after
    // the conversion had paid for all of it. A character takes one or two
    // units of the raw text.
    const qsizetype room =
        std::max<qsizetype>(0, maxLength() - (this->text().size() - selectedText().size()));
    if (text.size() > 2 * room) text.truncate(2 * room);
    // Through the code page next: that also turns a broken surrogate into '?',
    // which a search of the raw text would trip over.
    text = FilterInput(text, edit_->CharCase());
    if (text.size() > room) text.truncate(room);
    // A single-line control keeps the first line of a pasted text.
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (text[i] == QChar(u'\r') || text[i] == QChar(u'\n')) {
        text.truncate(i);
        break;
      }
    }
    if (text.isEmpty() && !hasSelectedText()) return;
    insert(text);
  }

 protected:
  static constexpr int kBorder = 2;

  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Paste)) {
      PasteFiltered(QClipboard::Clipboard);
      event->accept();
      return;
    }
    if (const auto filtered = FilteredKey(event, edit_->CharCase())) {
      QLineEdit::keyPressEvent(filtered.get());
      event->setAccepted(filtered->isAccepted());
      return;
    }
    QLineEdit::keyPressEvent(event);
  }

  void inputMethodEvent(QInputMethodEvent* event) override {
    if (event->commitString().isEmpty()) {
      QLineEdit::inputMethodEvent(event);
      return;
    }
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(FilterInput(event->commitString(), edit_->CharCase()),
                             event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
      PasteFiltered(QClipboard::Selection);
      event->accept();
      return;
    }
    QLineEdit::mouseReleaseEvent(event);
  }

  void contextMenuEvent(QContextMenuEvent* event) override {
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* action : menu->actions()) {
      if (action->objectName() == QLatin1String("edit-paste")) {
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this,
                [this] { PasteFiltered(QClipboard::Clipboard); });
      }
    }
    menu->popup(event->globalPos());
  }

  bool event(QEvent* event) override {
    if (event->type() == QEvent::FocusIn && !HandlerScope::Running()) {
      const FocusWorkUnheard unheard(this);
      return QLineEdit::event(event);
    }
    if (event->type() == QEvent::FocusOut && HandlerScope::Quiet() != this) {
      // The selection it drops as it loses the focus is no news either.
      const FocusWorkUnheard unheard(this);
      return QLineEdit::event(event);
    }
    if (event->type() == QEvent::FocusIn && HandlerScope::Running()) {
      HandlerScope::Quiet() = this;
      quietReason_ = static_cast<QFocusEvent*>(event)->reason();
      selectOnCompletion_ = true;
      return true;
    }
    if (event->type() == QEvent::FocusOut && HandlerScope::Quiet() == this) {
      HandlerScope::Quiet() = nullptr;
      return true;
    }
    return QLineEdit::event(event);
  }

  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    if (!suppressSelect_ && edit_->AutoSelect() && event->reason() != Qt::MouseFocusReason &&
        event->reason() != Qt::PopupFocusReason && selectedText().size() != text().size())
      selectAll();
  }

  void paintEvent(QPaintEvent* event) override {
    QLineEdit::paintEvent(event);
    // A sunken three-dimensional border, two pixels wide. At one device
    // pixel per layout pixel each side is a rectangle one pixel thick, and
    // filled it takes the raster engine's fast path, where a line drawn with a
    // pen is stroked; on a denser screen the lines keep the look they have.
    QPainter painter(this);
    const QPalette& p = palette();
    const QColor colours[] = {p.color(QPalette::Dark), p.color(QPalette::Shadow),
                              p.color(QPalette::Light), p.color(QPalette::Midlight)};
    const int w = width();
    const int h = height();
    // Per colour, the top or bottom side and the left or right one, as lines
    // from (x1, y1) to (x2, y2), both ends included.
    const QLine sides[][2] = {
        {QLine(0, 0, w - 2, 0), QLine(0, 0, 0, h - 2)},
        {QLine(1, 1, w - 3, 1), QLine(1, 1, 1, h - 3)},
        {QLine(0, h - 1, w - 1, h - 1), QLine(w - 1, 0, w - 1, h - 1)},
        {QLine(1, h - 2, w - 2, h - 2), QLine(w - 2, 1, w - 2, h - 2)},
    };
    const bool plain = devicePixelRatioF() == 1.0;
    for (int i = 0; i < 4; ++i) {
      if (!plain) painter.setPen(colours[i]);
      for (const QLine& side : sides[i]) {
        if (plain)
          painter.fillRect(QRect(side.p1(), side.p2()), colours[i]);
        else
          painter.drawLine(side);
      }
    }
  }

 private:
  TEdit* edit_;
  Qt::FocusReason quietReason_ = Qt::OtherFocusReason;
  bool selectOnCompletion_ = false;
  bool suppressSelect_ = false;
};

void EditAccessible::Replace(int start, int end, const QString& text) {
  if (auto* edit = dynamic_cast<EditWidget*>(Line())) edit->ReplaceFiltered(start, end, text);
}

class MemoWidget : public QPlainTextEdit {
 public:
  MemoWidget() {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    document()->setDocumentMargin(1);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (const auto filtered = FilteredKey(event, TEditCharCase::ecNormal)) {
      QPlainTextEdit::keyPressEvent(filtered.get());
      event->setAccepted(filtered->isAccepted());
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }

  void insertFromMimeData(const QMimeData* source) override {
    if (source->hasText()) insertPlainText(FilterInput(source->text(), TEditCharCase::ecNormal));
  }
};

// Enter and Return press a focused button, as Space does.
class ButtonWidget : public QPushButton {
 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

// What a screen reader is told of a label the program writes: a notification
// with the label's text, which a reader speaks as it appears, where it ignores
// a label's new text. One per window, out of sight.
class AnnouncerWidget : public QWidget {
 public:
  // Made without a parent and placed afterwards, so that its accessible
  // object is first asked for once it is an announcer.
  static AnnouncerWidget* Of(QWidget* window) {
    for (QObject* child : window->children())
      if (auto* announcer = dynamic_cast<AnnouncerWidget*>(child)) return announcer;
    auto* announcer = new AnnouncerWidget;
    announcer->setParent(window);
    return announcer;
  }

  // Appearing again with the text, it is spoken again.
  void Announce(const QString& text) {
    hide();
    setAccessibleName(text);
    show();
  }

 private:
  AnnouncerWidget() {
    static const bool installed = [] {
      QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
        auto* announcer = dynamic_cast<AnnouncerWidget*>(object);
        return announcer ? new QAccessibleWidget(announcer, QAccessible::Notification) : nullptr;
      });
      return true;
    }();
    (void)installed;
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(0, 0);
    hide();
  }
};

// Static text with a background in its form's colour. A text the program
// writes into it is spoken, as in a polite live region: after the handler
// that wrote it has returned and the focus has settled.
class LabelWidget : public QLabel {
 public:
  LabelWidget() {
    setAutoFillBackground(true);
    setTextFormat(Qt::PlainText);
    setMargin(0);
    setIndent(0);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }

  void Written() {
    if (!QAccessible::isActive() || text().isEmpty() || !isVisible()) return;
    HandlerScope::Rewritten() = this;
    if (!HandlerScope::Running()) Announce();
  }

  void Announce() {
    HandlerScope::Rewritten() = nullptr;
    AnnouncerWidget::Of(window())->Announce(text());
  }

  void FitToText() {
    const QFontMetrics metrics(font());
    const int width = text().isEmpty() ? 3 : metrics.horizontalAdvance(text());
    resize(width, std::max(metrics.height(), metrics.lineSpacing()));
  }

 protected:
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) FitToText();
  }
};

HandlerScope::~HandlerScope() {
  if (--depth_ > 0) return;
  EditWidget* quiet = Quiet();
  if (quiet && quiet->hasFocus()) quiet->CompleteFocus();
  Quiet() = nullptr;
  if (LabelWidget* rewritten = Rewritten()) rewritten->Announce();
}

// A picture at its own size. Where the resources hold a version at twice the
// size ("griffin@2x.bmp" beside "griffin.bmp"), a screen of high density gets
// that one, so the picture stays sharp.
class ImageWidget : public QWidget {
 public:
  void Load(const QString& path) {
    // One picture shown several times is held once.
    static QHash<QString, QPixmap> loaded;
    auto found = loaded.find(path);
    if (found == loaded.end()) found = loaded.insert(path, QPixmap::fromImage(ResourceImage(path)));
    picture_ = *found;
    const qsizetype dot = path.lastIndexOf(QChar(u'.'));
    doublePath_ = path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
    double_ = QPixmap();
    resize(picture_.size());
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), devicePixelRatioF() > 1.0 ? Double() : picture_);
  }

 private:
  // Read when a dense screen first needs it.
  const QPixmap& Double() {
    if (double_.isNull() && !doublePath_.isEmpty()) {
      double_ = QPixmap::fromImage(ResourceImage(doublePath_));
      double_.setDevicePixelRatio(2.0);
      if (double_.isNull()) doublePath_.clear();
    }
    return double_.isNull() ? picture_ : double_;
  }

  QPixmap picture_;
  QString doublePath_;
  QPixmap double_;
};

}  // namespace

// --- TEdit -----------------------------------------------------------------

TEdit::TEdit(TForm* owner, const AnsiString& name)
    : TWinControl(owner, name, std::make_unique<NativeHandle>([this] {
                    EditAccessible::Install();
                    return new EditWidget(this);
                  })) {}

AnsiString TEdit::Text() const { return FromQt(static_cast<QLineEdit*>(Widget(this))->text()); }

void TEdit::SetText(const AnsiString& text) {
  if (Text() == text) return;
  static_cast<QLineEdit*>(Widget(this))->setText(ToQt(text));
}

void TEdit::SetColor(TColor color) {
  Apply(this, [colour = ToQtColor(color)](QWidget* w) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::Active, QPalette::Base, colour);
    palette.setColor(QPalette::Inactive, QPalette::Base, colour);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, colour);
    w->setPalette(palette);
  });
}

AnsiString TEdit::SelText() const {
  return FromQt(static_cast<QLineEdit*>(Widget(this))->selectedText());
}

int TEdit::SelStart() const {
  auto* line = static_cast<QLineEdit*>(Widget(this));
  return line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
}

int TEdit::SelLength() const { return static_cast<QLineEdit*>(Widget(this))->selectionLength(); }

// --- TMemo -----------------------------------------------------------------

TMemo::TMemo(TForm* owner, const AnsiString& name)
    : TWinControl(owner, name, std::make_unique<NativeHandle>([] { return new MemoWidget; })) {}

std::vector<AnsiString> TMemo::Lines() const {
  std::vector<AnsiString> lines;
  const QString text = static_cast<QPlainTextEdit*>(Widget(this))->toPlainText();
  for (const QString& line : text.split(QChar(u'\n'))) lines.push_back(FromQt(line));
  return lines;
}

void TMemo::SetLines(const std::vector<AnsiString>& lines) {
  QStringList converted;
  for (const AnsiString& line : lines) converted << ToQt(line);
  Apply(this, [text = converted.join(QChar(u'\n'))](QWidget* w) {
    static_cast<QPlainTextEdit*>(w)->setPlainText(text);
  });
}

// --- TButton ---------------------------------------------------------------

TButton::TButton(TForm* owner, const AnsiString& name)
    : TWinControl(owner, name, std::make_unique<NativeHandle>([] { return new ButtonWidget; })) {
  Apply(this, [this](QWidget* w) {
    auto* button = static_cast<QPushButton*>(w);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, [this] {
      if (!OnClick) return;
      const HandlerScope scope;
      OnClick(this);
    });
  });
}

AnsiString TButton::Caption() const {
  return FromQt(static_cast<QPushButton*>(Widget(this))->text());
}

void TButton::SetCaption(const AnsiString& caption) {
  Apply(this, [text = ToQt(caption)](QWidget* w) { static_cast<QPushButton*>(w)->setText(text); });
}

void TButton::Click() { static_cast<QPushButton*>(Widget(this))->click(); }

// --- TLabel ----------------------------------------------------------------

TLabel::TLabel(TForm* owner, const AnsiString& name)
    : TControl(owner, name, std::make_unique<NativeHandle>([] { return new LabelWidget; })) {
  Apply(this, [](QWidget* w) { static_cast<LabelWidget*>(w)->FitToText(); });
}

AnsiString TLabel::Caption() const { return FromQt(static_cast<QLabel*>(Widget(this))->text()); }

// A label whose widget is not made yet compares when it gets the caption.
void TLabel::SetCaption(const AnsiString& caption) {
  Apply(this, [text = ToQt(caption)](QWidget* w) {
    auto* label = static_cast<LabelWidget*>(w);
    // Told again, the same text is spoken again: the player asked for it.
    if (label->text() != text) {
      label->setText(text);
      label->FitToText();
    }
    label->Written();
  });
}

// --- TImage ----------------------------------------------------------------

TImage::TImage(TForm* owner, const AnsiString& name)
    : TControl(owner, name, std::make_unique<NativeHandle>([] { return new ImageWidget; })) {
  Apply(this, [](QWidget* w) { w->setAttribute(Qt::WA_OpaquePaintEvent); });
}

void TImage::LoadPicture(const AnsiString& resource) {
  Apply(this, [path = QStringLiteral(":/") + QString::fromLatin1(resource.c_str())](QWidget* w) {
    static_cast<ImageWidget*>(w)->Load(path);
  });
}

}  // namespace forms
