#pragma once

// The line settings a pseudo-terminal's slave holds, as the kernel keeps them.

#ifndef _WIN32
#include <termios.h>
#endif

namespace test {

struct DeviceLine {
  int baud = 0;              // 9600 .. 921600; 0 for any other speed
  bool twoStopBits = false;  // CSTOPB
  bool raw = false;          // no ICANON, ECHO, ISIG, OPOST
};

#ifndef _WIN32
// The settings of a terminal whose flags are `device` and whose output speed is `speed` bits per
// second (line_speed.h).
inline DeviceLine LineOf(const termios& device, long speed) {
  static constexpr int kSpeeds[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
  DeviceLine line;
  for (const int baud : kSpeeds) {
    if (baud == speed) line.baud = baud;
  }
  line.twoStopBits = (device.c_cflag & CSTOPB) != 0;
  line.raw = (device.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (device.c_oflag & OPOST) == 0;
  return line;
}
#endif

}  // namespace test
