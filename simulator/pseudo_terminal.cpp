/*
 * Builds a raw-mode pty pair and holds both ends until Close(). The constructor's order matters:
 * the slave opens only after grantpt and unlockpt have succeeded on the master and ptsname_r has
 * given the path.
 */
#include "simulator/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace simulator {
namespace {

// Reads errno, so call it directly after the failed call, before anything else can overwrite it.
[[noreturn]] void ThrowSystemError(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void MakeRaw(int fd, const char* what) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) ThrowSystemError(what);
  cfmakeraw(&settings);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &settings) != 0) ThrowSystemError(what);
}

}  // namespace

PseudoTerminal::PseudoTerminal() : master_(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
  if (!master_.Valid()) ThrowSystemError("posix_openpt");
  if (grantpt(master_.Get()) != 0) ThrowSystemError("grantpt");
  if (unlockpt(master_.Get()) != 0) ThrowSystemError("unlockpt");
  std::array<char, 128> name{};
  // ptsname_r returns its error number, so that value is thrown rather than errno.
  if (const int error = ptsname_r(master_.Get(), name.data(), name.size()); error != 0) {
    throw std::system_error(error, std::generic_category(), "ptsname_r");
  }
  slavePath_ = name.data();
  slave_ = adapter::UniqueFd(open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!slave_.Valid()) ThrowSystemError("open pty slave");
  MakeRaw(master_.Get(), "raw mode on pty master");
  MakeRaw(slave_.Get(), "raw mode on pty slave");
}

// Closing the master is what hangs up the console's slave.
void PseudoTerminal::Close() {
  master_.Reset();
  slave_.Reset();
}

}  // namespace simulator
