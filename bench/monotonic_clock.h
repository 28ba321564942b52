#pragma once

// CLOCK_MONOTONIC in nanoseconds: the one clock the start-up probes and the
// program that spawns them both read, so their stamps compare across processes.

#include <time.h>

inline long long MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}
