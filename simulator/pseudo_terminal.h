#pragma once

#include <string>

#include "adapter/posix/unique_fd.h"

namespace simulator {

// A pseudo-terminal pair for a simulated adapter: the simulator speaks on the
// master, the console opens the slave path like a serial device.
//   - Both ends are in raw mode (no echo, no CR/LF translation), the master is
//     non-blocking.
//   - A descriptor of the slave is kept open for the pair's whole life: with
//     no slave open the master reads EIO and polls as hung up, which would
//     turn every console close into an error (or a busy loop) here; with it,
//     the console may open and close the slave any number of times.
// Throws std::system_error when the system has no pty to give.
class PseudoTerminal {
 public:
  PseudoTerminal();

  int Master() const { return master_.Get(); }
  // The kept slave descriptor: for tests that look at the slave's settings or input queue.
  int Slave() const { return slave_.Get(); }
  const std::string& SlavePath() const { return slavePath_; }

  // Closes both ends held here: a console that has the slave open sees a hang-up.
  void Close();

 private:
  adapter::UniqueFd master_;
  std::string slavePath_;
  adapter::UniqueFd slave_;
};

}  // namespace simulator
