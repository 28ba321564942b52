#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "simulator/console_link.h"
#include "simulator/frame_generator.h"
#include "simulator/options.h"
#include "simulator/pseudo_terminal.h"
#include "simulator/replay_script.h"

namespace simulator {

// The simulated adapter's event loop on one pty: echo, generation, replay and
// record as the options ask. Generation and replay start when a console first
// opens the port (the serial library's open flushes the pty, which would
// discard anything sent before).
class SimulatedAdapter {
 public:
  SimulatedAdapter(const Options& options, PseudoTerminal& pty, std::vector<ReplayLine> replay);

  // Runs until `stopFd` (a signalfd) is readable, or with exitWhenDone until
  // everything was sent and the console has closed the port. Returns the
  // exit status.
  int Run(int stopFd);

 private:
  using Clock = std::chrono::steady_clock;

  void Answer(const std::vector<std::string>& lines);
  void QueueGenerated(Clock::time_point now);
  void QueueReplayed(Clock::time_point now);
  bool GenerationDone() const;
  bool SendingDone() const;
  bool ConsoleFinished() const;
  int PollTimeoutMs(Clock::time_point now) const;
  std::uint64_t GeneratedDue(Clock::time_point now) const;

  const Options options_;
  PseudoTerminal& pty_;
  ConsoleLink link_;
  std::ofstream record_;
  std::optional<FrameGenerator> generator_;
  std::vector<ReplayLine> replay_;
  std::size_t replayNext_ = 0;
  std::optional<Clock::time_point> started_;
  Clock::time_point replayDue_;
};

}  // namespace simulator
