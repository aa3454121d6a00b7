// Keyboard and mouse input for tests on real widgets.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QTest>
#include <QWidget>

#include "Native.h"

namespace testing_support {

// The widget that has the keyboard focus; tests fail loudly without one.
inline QWidget* Focused() { return QApplication::focusWidget(); }

// Types `text` one character at a time into whichever widget has the focus,
// as a keyboard would: the focus may move between characters.
// (QTest::keyClicks cannot send Cyrillic text.)
inline void Type(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    QWidget* target = Focused();
    if (!target) return;
    // A character outside the basic plane arrives as one event.
    const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString character = text.mid(i, length);
    i += length - 1;
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, character);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, character);
    if (QWidget* now = Focused()) QApplication::sendEvent(now, &release);
  }
}

inline void Type(const char16_t* text) { Type(QString::fromUtf16(text)); }

inline void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  if (QWidget* target = Focused()) QTest::keyClick(target, key, modifiers);
}

inline void Click(const forms::TControl* control, QPoint at = QPoint(4, 4)) {
  QTest::mouseClick(forms::Widget(control), Qt::LeftButton, Qt::NoModifier, at);
}

// Shows a form and makes it the active window.
inline bool Activate(forms::TForm* form) {
  QWidget* w = forms::Widget(form);
  w->show();
  w->raise();
  w->activateWindow();
  QApplication::setActiveWindow(w);
  return QTest::qWaitForWindowActive(w);
}

}  // namespace testing_support
