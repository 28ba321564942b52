#pragma once

// The floor under any 1 ms polling loop on this machine: the CPU that a thread
// spends doing nothing but sleep for 1 ms at a time (with 1 ns timer slack, as
// the receive worker sleeps), as a percentage of one core.

#include <chrono>

struct SleepLoopCost {
  double cpuPercent = 0;
  double passesPerSecond = 0;
};

SleepLoopCost MeasureSleepLoop(std::chrono::milliseconds duration);
