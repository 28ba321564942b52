#pragma once

// While an object of this class lives, a 1 ms sleep of the thread that made it
// lasts about 1 ms:
//   - Linux: the thread's timer slack is set to 1 ns (by default a sleep may
//     end up to 50 us late);
//   - Windows: the process asks for 1 ms timers (timeBeginPeriod), without
//     which Sleep(1) lasts a whole scheduler tick, 15.6 ms by default.
class FineTimerScope {
 public:
  FineTimerScope();
  ~FineTimerScope();
  FineTimerScope(const FineTimerScope&) = delete;
  FineTimerScope& operator=(const FineTimerScope&) = delete;

 private:
#ifdef _WIN32
  bool granted_ = false;  // timeBeginPeriod succeeded: timeEndPeriod is owed
#endif
};
