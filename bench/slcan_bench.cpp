// The slcan dialect's costs, through the real library and the simulator's slcan adapter:
//   - receiving: lines framed and translated per second by the library's framer from an slcan
//     adapter, against the same frames in the console's own lines, framed in alternating slices of
//     the same run. Translating reads each character of a frame once more, as framing reads it once:
//     goals at most 3 times the console's cost per line, and at least 100 times the fastest a serial
//     line can bring them (29-bit frames of 8 bytes at 921600 baud: 3,413 lines/s);
//   - opening: Open COM with slcan (a CR, C, S6, Z0 and O, each answered) against the simulator's
//     adapter on a pseudo-terminal, against an open in the console's lines on the same pty.
//     Goal: at most 100 ms (the 20 ms quiet spell after C and four answers).
// `--quick` measures briefly, for CI.
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "adapter/dialect.h"
#include "adapter/line_framer.h"
#include "adapter/uart.h"
#include "simulator/pseudo_terminal.h"
#include "simulator/slcan_adapter.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPort = 1;
constexpr double kFramingRatioGoal = 3.0;
constexpr double kLineRateCeiling = 3413;  // 29-bit data frames of 8 bytes with CR, 921600 baud, 8N1
constexpr double kHeadroomGoal = 100;
constexpr double kOpenGoalMs = 100;

// A block of frames of every kind, 29-bit ones with 8 bytes among them, as each dialect carries them.
std::string FrameBlock(bool slcan) {
  const char* const console[] = {"t1238AABBCCDDEEFF0011", "T1238", "e1234567881122334455667788", "E1234567880"};
  const char* const wire[] = {"t1238AABBCCDDEEFF0011", "r1238", "T1234567881122334455667788", "R1234567880"};
  std::string block;
  for (int i = 0; i < 250; ++i) {
    for (int kind = 0; kind < 4; ++kind) block.append(slcan ? wire[kind] : console[kind]).push_back('\r');
  }
  return block;
}

// Nanoseconds per line to frame (and translate) `block` and take its lines, over `slice`.
double FramingNanosecondsPerLine(const adapter::Dialect& dialect, const std::string& block,
                                 std::chrono::milliseconds slice) {
  adapter::LineFramer framer(adapter::kMaxHeldLines, dialect);
  std::size_t lines = 0;
  const Clock::time_point start = Clock::now();
  while (Clock::now() - start < slice) {
    framer.Feed(block);
    for (; framer.Front(); framer.PopFront()) ++lines;
  }
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / static_cast<double>(lines);
}

// The simulator's slcan adapter answering on the pty's master until stopped.
class Adapter {
 public:
  explicit Adapter(simulator::PseudoTerminal& pty) : pty_(pty), thread_([this] { Serve(); }) {}
  ~Adapter() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Serve() {
    simulator::SlcanAdapter adapter({});
    std::string line;
    char chunk[256];
    while (!stop_) {
      pollfd master{pty_.Master(), POLLIN, 0};
      if (poll(&master, 1, 5) <= 0) continue;
      const ssize_t count = read(pty_.Master(), chunk, sizeof chunk);
      for (ssize_t i = 0; i < count; ++i) {
        if (chunk[i] != '\r') {
          line += chunk[i];
          continue;
        }
        const std::string answer = adapter.Take(line).answer;
        line.clear();
        if (!answer.empty() && write(pty_.Master(), answer.data(), answer.size()) < 0) return;
      }
    }
  }

  simulator::PseudoTerminal& pty_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

double OpenMilliseconds(const char* dialect) {
  setenv("UART_DIALECT1", dialect, 1);
  const Clock::time_point start = Clock::now();
  const std::uint16_t code = UartOpen(kPort, 115200, 8, 0, 0);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  UartClose(kPort);
  return code == UART_OK ? ms : -1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int slices = quick ? 4 : 40;
  const std::chrono::milliseconds slice(50);
  const adapter::Dialect slcan = *adapter::ParseDialect("slcan");
  const std::string slcanBlock = FrameBlock(true);
  const std::string consoleBlock = FrameBlock(false);
  std::vector<double> slcanNs;
  std::vector<double> consoleNs;
  for (int i = 0; i < slices; ++i) {
    consoleNs.push_back(FramingNanosecondsPerLine({}, consoleBlock, slice));
    slcanNs.push_back(FramingNanosecondsPerLine(slcan, slcanBlock, slice));
  }
  const double perSlcanLine = Median(slcanNs);
  const double framingRatio = perSlcanLine / Median(consoleNs);
  const double headroom = 1e9 / perSlcanLine / kLineRateCeiling;
  std::printf("receiving: %.0f ns per slcan line framed and translated, %.0f ns per console line\n", perSlcanLine,
              Median(consoleNs));
  std::printf("  slcan / console per line     %6.2f   goal <= %.1f  %s\n", framingRatio, kFramingRatioGoal,
              Verdict(framingRatio <= kFramingRatioGoal));
  std::printf("  lines/s / 921600-baud ceiling %6.0f   goal >= %.0f  %s\n", headroom, kHeadroomGoal,
              Verdict(headroom >= kHeadroomGoal));

  simulator::PseudoTerminal pty;
  setenv("UART_COM1", pty.SlavePath().c_str(), 1);
  Adapter adapter(pty);
  std::vector<double> slcanOpen;
  std::vector<double> consoleOpen;
  for (int i = 0; i < (quick ? 3 : 20); ++i) {
    slcanOpen.push_back(OpenMilliseconds("slcan"));
    consoleOpen.push_back(OpenMilliseconds("console"));
  }
  if (*std::min_element(slcanOpen.begin(), slcanOpen.end()) < 0) {
    std::printf("an slcan open failed\n");
    return 1;
  }
  const double openMs = Median(slcanOpen);
  std::printf("opening: %.1f ms with slcan (the console's lines: %.1f ms)   goal <= %.0f ms  %s\n", openMs,
              Median(consoleOpen), kOpenGoalMs, Verdict(openMs <= kOpenGoalMs));
  return 0;
}
