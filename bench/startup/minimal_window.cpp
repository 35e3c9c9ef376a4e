// The yardstick for the start-up benchmark: a plain Qt window with as many check boxes and
// buttons as the main window, and nothing else.
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Minimal"));
  auto* grid = new QGridLayout(&window);
  for (int i = 0; i < 36; ++i) {
    grid->addWidget(new QCheckBox(QString::number(i)), i / 6, i % 6);
  }
  for (int i = 0; i < 5; ++i) {
    grid->addWidget(new QPushButton(QStringLiteral("Button %1").arg(i)), 6, i);
  }
  window.show();
  return QApplication::exec();
}
