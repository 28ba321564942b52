// can-adapter-simulator: a simulated serial CAN adapter on a pseudo-terminal.
#include <sys/signalfd.h>

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string_view>
#include <system_error>

#include "adapter/posix/unique_fd.h"
#include "simulator/options.h"
#include "simulator/pseudo_terminal.h"
#include "simulator/replay_script.h"
#include "simulator/simulated_adapter.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;

// SIGINT and SIGTERM arrive on a descriptor the event loop polls, so the
// program always ends between two steps, with its files flushed.
adapter::UniqueFd StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Blocking is needed for the descriptor to work: an unblocked SIGINT or SIGTERM would take its
  // default action and end the process at once.
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  adapter::UniqueFd stop(signalfd(-1, &signals, SFD_CLOEXEC));
  if (!stop.Valid()) throw std::system_error(errno, std::generic_category(), "signalfd");
  return stop;
}

}  // namespace

int main(int argc, char** argv) {
  // Accepted only as the sole argument; beside others it goes to ParseOptions(), which has no such
  // flag.
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::cout << simulator::kUsage;
    return 0;
  }
  std::string error;
  const std::optional<simulator::Options> options = simulator::ParseOptions(argc, argv, error);
  if (!options) {
    std::cerr << simulator::kProgram << ": " << error << "\n" << simulator::kUsage;
    return kExitUsage;
  }
  try {
    const adapter::UniqueFd stop = StopSignals();
    std::vector<simulator::ReplayLine> replay;
    // Read before the path is printed, so an exception here ends with exit code 1 and nothing on
    // standard output.
    if (!options->replayFile.empty()) replay = simulator::ReadReplayFile(options->replayFile);
    simulator::PseudoTerminal pty;
    // Declared after pty, so it is destroyed before it.
    simulator::SimulatedAdapter adapter(*options, pty, std::move(replay));
    // std::endl flushes, since a program reading the path through a pipe might otherwise not get
    // it while Run() goes on.
    std::cout << pty.SlavePath() << std::endl;
    return adapter.Run(stop.Get());
  } catch (const std::exception& failure) {
    std::cerr << simulator::kProgram << ": " << failure.what() << "\n";
    return kExitFailure;
  }
}
