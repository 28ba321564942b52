// The start-up baseline: a Qt widget program that shows one empty window of
// the console's size. Linked with window_shown_probe.cpp, like the console's
// start-up probe.

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QWidget window;
  window.resize(747, 569);
#ifdef BARE_WINDOW_WITH_TEXT
  // One line of text: the font set-up that any window with text pays.
  QLabel text("Form1", &window);
#endif
  window.show();
  return application.exec();
}
