#pragma once

// The session bus connected on a thread of its own as soon as the Qt
// application exists. On Linux, Qt's accessibility bridge (AT-SPI) connects to
// the session bus to find the accessibility bus, on the GUI thread, when the
// first widget tells of a change: the connection, and where no bus runs
// libdbus's attempt to start one, then holds up the window's creation by 1 to
// 2 ms. Qt keeps one session bus connection per process, made once, so the
// bridge then finds it made; what the bridge does with it is unchanged.
// Nothing is done on other systems.

#include <thread>

class SessionBusAhead {
 public:
  // Starts connecting; the Qt application must exist (Qt's bus connections
  // belong to it). Going away waits for the attempt to end.
  SessionBusAhead();

 private:
  std::jthread connecting_;
};
