// The yardstick for the start-up benchmark: a Qt Widgets program that shows
// one empty window, the size of the crossword window's client area, and does
// nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.resize(477, 532);
  window.show();
  return QApplication::exec();
}
