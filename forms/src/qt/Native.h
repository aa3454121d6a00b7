// The Qt side of the component layer. Only the layer's sources and the tests
// that look behind the layer include this header.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "forms/Forms.h"

namespace forms {

// A form's window, made at once, or a control's widget, made with the rest of
// its form's contents: when the form is first shown or when anything first
// needs one of them. A form that stays hidden (the clue window until the
// player asks for it) costs its window alone.
struct NativeHandle {
  explicit NativeHandle(QWidget* w) : widget(w) {}
  explicit NativeHandle(std::function<QWidget*()> maker) : make(std::move(maker)) {}

  QWidget* widget = nullptr;
  // Until the widget is made: how to make it, and the settings it then gets,
  // in the order they were given.
  std::function<QWidget*()> make;
  std::vector<std::function<void(QWidget*)>> settings;
  // A form's: whether its controls' widgets are made.
  bool contentsMade = false;
};

// Conversions at the toolkit boundary.
QString ToQt(const AnsiString& text);
AnsiString FromQt(const QString& text);
// What the code page keeps of a typed or pasted text: a character it lacks
// becomes '?', and with upper case every letter is raised.
QString FilterInput(const QString& text, TEditCharCase charCase);

QFont ToQtFont(const TFont& font);
// A picture from the program's resources ("griffin.bmp"), read by the format
// its name gives, so that no image plugin is loaded to guess it.
QImage ResourceImage(const AnsiString& resource);
QImage ResourceImage(const QString& path);
QColor ToQtColor(TColor color);

// The widget behind a control or the window behind a form, with the form's
// contents made first.
QWidget* Widget(const TControl* control);
QWidget* Widget(const TForm* form);
// Gives the control's widget a setting now, or once it is made.
void Apply(const TControl* control, std::function<void(QWidget*)> setting);

}  // namespace forms
