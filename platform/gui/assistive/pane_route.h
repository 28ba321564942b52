#pragma once

// F6 and Shift+F6, the common keys for the next and the previous pane, move
// the focus between the panes of a window without changing its Tab order.
// Entering a pane focuses its first widget in the Tab chain that takes the
// focus at all (by Tab or only by click), so a pane that is not a Tab stop,
// such as a list, is reached too. From a widget in no pane, F6 goes to the
// first pane and Shift+F6 to the last.

#include <QObject>
#include <vector>

class QWidget;

class PaneRoute : public QObject {
 public:
  // `panes` in their order; the route lives as long as `window`.
  PaneRoute(QWidget* window, std::vector<QWidget*> panes);

  // Moves the focus `step` panes on (1 next, -1 previous), wrapping around.
  void Move(int step);

 private:
  // The pane holding `widget`, or -1.
  int PaneOf(const QWidget* widget) const;
  // The widget that takes the focus when `pane` is entered, or null.
  static QWidget* EntryOf(QWidget* pane);

  QWidget* window_;
  std::vector<QWidget*> panes_;
};
