// The receive side of an idle open port (COM1 on a pseudo-terminal's slave,
// nothing written to the master), through the real library:
//   - the cost of one data-waiting query (UartDataWaiting), what the receive
//     worker pays on every pass of an idle bus;
//   - the CPU of a loop that queries and then sleeps 1 ms, like the worker,
//     and of the whole process meanwhile (the library's own reader and writer
//     threads included), against a bare loop that only sleeps 1 ms, measured
//     in the same run: the two alternate in slices of 250 ms, so that both
//     see the same machine. Goal: at most 1.1 times the bare loop.
// `--quick` measures briefly, for CI.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "adapter/uart.h"
#include "bench/process_usage.h"
#include "bench/sleep_loop_cost.h"
#include "simulator/pseudo_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kIdleRatioGoal = 1.1;
constexpr int kPort = 1;
constexpr std::chrono::milliseconds kSlice(250);

double NanosecondsPerQuery(int queries) {
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < queries; ++i) {
    if (UartDataWaiting(kPort) != 0) return -1;
  }
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / queries;
}

void PrintRatio(const char* what, double percent, double boundPercent) {
  const double ratio = percent / boundPercent;
  std::printf("  %-44s %6.3f %% of a core   ratio to the bare loop %.2f   goal <= %.1f  %s\n", what, percent, ratio,
              kIdleRatioGoal, ratio <= kIdleRatioGoal ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const std::chrono::milliseconds loopTime(quick ? 500 : 10000);
  simulator::PseudoTerminal pty;
  setenv("UART_COM1", pty.SlavePath().c_str(), 1);
  if (UartOpen(kPort, 115200, 8, 0, 0) != UART_OK) {
    std::printf("open failed\n");
    return 1;
  }
  const double perQuery = NanosecondsPerQuery(quick ? 100000 : 2000000);
  std::printf("data-waiting query on an idle open port: %.0f ns\n", perQuery);

  SleepLoopCost bare;
  SleepLoopCost polling;
  double processPercent = 0;
  const int slices = static_cast<int>(loopTime / kSlice);
  for (int slice = 0; slice < slices; ++slice) {
    const SleepLoopCost bareSlice = MeasureSleepLoop(kSlice);
    const double cpuBefore = ProcessCpuSeconds();
    const Clock::time_point start = Clock::now();
    const SleepLoopCost pollingSlice = MeasureSleepLoop(kSlice, [] { UartDataWaiting(kPort); });
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    processPercent += (ProcessCpuSeconds() - cpuBefore) / wall * 100 / slices;
    bare.cpuPercent += bareSlice.cpuPercent / slices;
    bare.passesPerSecond += bareSlice.passesPerSecond / slices;
    polling.cpuPercent += pollingSlice.cpuPercent / slices;
  }
  UartClose(kPort);

  std::printf("idle port, %lld ms of each loop; bare 1 ms sleep loop: %.3f %% of a core, %.0f passes/s\n",
              static_cast<long long>(loopTime.count()), bare.cpuPercent, bare.passesPerSecond);
  PrintRatio("query + 1 ms sleep loop, its thread:", polling.cpuPercent, bare.cpuPercent);
  PrintRatio("the whole process meanwhile:", processPercent, bare.cpuPercent);
  return perQuery >= 0 ? 0 : 1;
}
