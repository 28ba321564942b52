#pragma once

// The floor under any 1 ms polling loop on this machine: the CPU that a thread
// spends doing nothing but sleep for 1 ms at a time (with 1 ns timer slack, as
// the receive worker sleeps), as a percentage of one core.

#include <chrono>
#include <functional>

struct SleepLoopCost {
  double cpuPercent = 0;
  double passesPerSecond = 0;
};

SleepLoopCost MeasureSleepLoop(std::chrono::milliseconds duration);

// The same loop doing `eachPass` before every sleep, as a polling worker does.
SleepLoopCost MeasureSleepLoop(std::chrono::milliseconds duration, const std::function<void()>& eachPass);
