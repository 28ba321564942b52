#pragma once

// Fontconfig's configuration loaded ahead, on a thread of its own, while the Qt
// application connects to the display. Loading it (its files parsed, its caches
// mapped) takes about 3 ms; Qt's font database does it on the GUI thread the
// first time a text is laid out, by FcInit, which does nothing once the
// configuration is loaded. The result is the same configuration either way.
//
// Fontconfig is safe to call from any thread (since 2.10.91); the load is also
// waited for before the first text, so fontconfig never runs on two threads at
// once. Where Qt's fonts do not come through fontconfig (Windows), nothing is
// done.

#include <thread>

class FontConfigurationLoad {
 public:
  // Starts the load; going away waits for it to end, if it has not yet.
  FontConfigurationLoad();

  // Waits for the load to end; call it before any text is laid out.
  void Wait();

 private:
  std::jthread loader_;
};
