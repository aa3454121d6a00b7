// A third yardstick for the start-up benchmark: the one-label window with 107
// plain line edits of the crossword's cell size on it, in a grid of the same
// pitch. What the crossword window costs beyond this one is its own; what
// this one costs beyond the one-label window is the price of 107 line edits.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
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
  constexpr int kCells = 107;
  constexpr int kColumns = 14;
  for (int i = 0; i < kCells; ++i) {
    auto* cell = new QLineEdit(&window);
    cell->setFrame(false);
    cell->setGeometry(208 + 16 * (i % kColumns), 40 + 16 * (i / kColumns), 17, 16);
  }
  window.show();
  return QApplication::exec();
}
