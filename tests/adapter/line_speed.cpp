#include "tests/adapter/line_speed.h"

// The kernel's termios2 and the C library's <termios.h> cannot meet in one file.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace test {

long OutputSpeed(int fd) {
  termios2 settings{};
  if (ioctl(fd, TCGETS2, &settings) != 0) return -1;
  return static_cast<long>(settings.c_ospeed);
}

}  // namespace test
