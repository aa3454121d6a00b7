// The second yardstick for the start-up benchmark: a Qt Widgets program that
// shows one label with one word in the crossword window's face and size, on a
// window the size of the crossword window's client area. Drawing any text
// starts fontconfig, FreeType and HarfBuzz; this window pays for that and for
// nothing else.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(11);
  QApplication::setFont(font);
  QWidget window;
  window.resize(477, 532);
  QLabel label(QStringLiteral(u"Кроссворд"), &window);
  label.move(136, 8);
  window.show();
  return QApplication::exec();
}
