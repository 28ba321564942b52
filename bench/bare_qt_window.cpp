// The start-up baseline: a Qt widget program that shows one empty window of
// the console's size. Linked with window_shown_probe.cpp, like the console's
// start-up probe.

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QWidget window;
  window.resize(747, 569);
  window.show();
  return application.exec();
}
