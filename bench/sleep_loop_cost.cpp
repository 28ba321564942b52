/*
 * Runs the timed loop on a thread of its own, so that the CPU time and the timer slack concern
 * that loop alone, and joins it before the cost is read.
 */
#include "bench/sleep_loop_cost.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <thread>

namespace {

double ThreadCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec * 1e-6;
}

}  // namespace

SleepLoopCost MeasureSleepLoop(std::chrono::milliseconds duration) { return MeasureSleepLoop(duration, [] {}); }

SleepLoopCost MeasureSleepLoop(std::chrono::milliseconds duration, const std::function<void()>& eachPass) {
  SleepLoopCost cost;
  std::thread loop([&] {
    // Slack is a property of the calling thread, so it is set in here rather than by the caller.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    pthread_setname_np(pthread_self(), "sleep loop");
    const auto start = std::chrono::steady_clock::now();
    const double cpuBefore = ThreadCpuSeconds();
    long passes = 0;
    while (std::chrono::steady_clock::now() - start < duration) {
      eachPass();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++passes;
    }
    // Taken afresh because the last pass can overrun the duration; 0.02 s of CPU over 2 s gives 1
    // percent.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.cpuPercent = (ThreadCpuSeconds() - cpuBefore) / wall * 100;
    cost.passesPerSecond = passes / wall;
  });
  loop.join();
  return cost;
}
