// The test driver on Qt: events sent to the real widgets, and the widgets'
// own rendering read back.
#include "Driver.h"

#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

#include "Native.h"
#include "QuietOffscreen.h"

namespace driver {
namespace {

// A view need not end in a null character, so the length is passed along with the pointer.
QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Converting to one 32-bit format first makes pixel() independent of the source's depth. The mask
// then drops the top byte, so 0xFFFF8000 becomes 0xFF8000, the form Image promises.
Image FromQImage(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  Image result;
  result.width = rgb.width();
  result.height = rgb.height();
  result.pixels.reserve(static_cast<std::size_t>(rgb.width()) * rgb.height());
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x) result.pixels.push_back(rgb.pixel(x, y) & 0xFFFFFF);
  return result;
}

Qt::Key QtKey(Key key) {
  switch (key) {
    case Key::Tab:
      return Qt::Key_Tab;
    case Key::Return:
      return Qt::Key_Return;
    case Key::Space:
      return Qt::Key_Space;
    case Key::Backspace:
      return Qt::Key_Backspace;
    case Key::Delete:
      return Qt::Key_Delete;
    case Key::Home:
      return Qt::Key_Home;
    case Key::End:
      return Qt::Key_End;
    case Key::Left:
      return Qt::Key_Left;
    case Key::Right:
      return Qt::Key_Right;
    case Key::Escape:
      return Qt::Key_Escape;
    case Key::A:
      return Qt::Key_A;
    case Key::C:
      return Qt::Key_C;
    case Key::V:
      return Qt::Key_V;
    case Key::X:
      return Qt::Key_X;
    case Key::Y:
      return Qt::Key_Y;
    case Key::Z:
      return Qt::Key_Z;
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new Key is left out.
  return Qt::Key_unknown;
}

}  // namespace

void Initialize() {
  testing_support::InstallQuietOffscreenHandler();
  // The last argument, 0, keeps a platform already set in the environment. Qt reads the variable
  // when the application object is constructed, so a later call would have no effect.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

// QTest::keyClicks cannot send Cyrillic text: each character is its own event
// to whichever widget has the focus at that moment.
void Type(std::u16string_view text) {
  const QString all = ToQString(text);
  for (qsizetype i = 0; i < all.size(); ++i) {
    QWidget* target = QApplication::focusWidget();
    if (!target) return;
    // A surrogate pair goes out as one event of two units, while a high surrogate at the very end
    // counts as one. The index then moves on by length - 1, so the loop's own step lands on the
    // next character.
    const qsizetype length = all[i].isHighSurrogate() && i + 1 < all.size() ? 2 : 1;
    const QString character = all.mid(i, length);
    i += length - 1;
    // The key code is 0 because the character travels in the event's text, so no Qt::Key is needed
    // for Cyrillic letters.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, character);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, character);
    // The focus is asked for again because handling the press may have moved it; the release goes
    // to the new holder, as with a real keyboard.
    if (QWidget* now = QApplication::focusWidget()) QApplication::sendEvent(now, &release);
  }
}

void Press(Key key, unsigned modifiers) {
  QWidget* target = QApplication::focusWidget();
  // Without a focused widget the key is dropped silently, so a test has to set the focus first.
  if (!target) return;
  Qt::KeyboardModifiers qtModifiers;
  if (modifiers & Shift) qtModifiers |= Qt::ShiftModifier;
  if (modifiers & Control) qtModifiers |= Qt::ControlModifier;
  // Qt names Shift+Tab a key of its own.
  const Qt::Key qtKey = key == Key::Tab && (modifiers & Shift) ? Qt::Key_Backtab : QtKey(key);
  QTest::keyClick(target, qtKey, qtModifiers);
}

void Click(const forms::TControl& control, int x, int y) {
  QTest::mouseClick(forms::Widget(&control), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
}

bool Activate(forms::TForm& form) {
  QWidget* w = forms::Widget(&form);
  w->show();
  w->raise();
  w->activateWindow();
  QApplication::setActiveWindow(w);
  // Activation may complete only after events are handled, so this runs the event loop until the
  // window is active or Qt's default timeout passes.
  return QTest::qWaitForWindowActive(w);
}

bool WaitUntil(const std::function<bool()>& done, int milliseconds) {
  // qWaitFor keeps handling events between checks, so the condition may depend on timers or queued
  // events.
  return QTest::qWaitFor(done, milliseconds);
}

void ProcessEvents() { QCoreApplication::processEvents(); }

void Later(int milliseconds, std::function<void()> action) {
  QTimer::singleShot(milliseconds, std::move(action));
}

void SetClipboard(std::u16string_view text) {
  QGuiApplication::clipboard()->setText(ToQString(text));
}

std::u16string Clipboard() { return QGuiApplication::clipboard()->text().toStdU16String(); }

Image Grab(const forms::TControl& control) {
  return FromQImage(forms::Widget(&control)->grab().toImage());
}

Image Grab(const forms::TForm& form) { return FromQImage(forms::Widget(&form)->grab().toImage()); }

Image WindowIcon(const forms::TForm& form) {
  // The ratio of 1.0 asks for 32 device pixels whatever the screen's density, so the result can be
  // compared with a 32 × 32 picture.
  return FromQImage(forms::Widget(&form)->windowIcon().pixmap(QSize(32, 32), 1.0).toImage());
}

// Qt keeps child widgets in stacking order, with a raised one moved to the end, so walking
// children() gives bottom to top. Children that belong to none of the form's controls are left
// out.
std::vector<const forms::TControl*> DrawingOrder(const forms::TForm& form) {
  std::vector<const forms::TControl*> order;
  for (const QObject* child : forms::Widget(&form)->children())
    for (const forms::TControl* control : form.Controls())
      if (forms::Widget(control) == child) order.push_back(control);
  return order;
}

double Density() { return qApp->devicePixelRatio(); }

}  // namespace driver
