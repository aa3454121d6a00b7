// The Qt side of the component layer. Only the layer's sources and the tests
// that look behind the layer include this header.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include "forms/Forms.h"

namespace forms {

struct NativeHandle {
  explicit NativeHandle(QWidget* w) : widget(w) {}
  QWidget* widget;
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

inline QWidget* Widget(const TControl* control) { return control->Native().widget; }
inline QWidget* Widget(const TForm* form) { return form->Native().widget; }

}  // namespace forms
