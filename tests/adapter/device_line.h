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
inline DeviceLine LineOf(const termios& device) {
  struct Speed {
    speed_t code;
    int baud;
  };
  static constexpr Speed kSpeeds[] = {{B9600, 9600},     {B19200, 19200},   {B38400, 38400},   {B57600, 57600},
                                      {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
  DeviceLine line;
  for (const Speed& speed : kSpeeds) {
    if (speed.code == cfgetospeed(&device)) line.baud = speed.baud;
  }
  line.twoStopBits = (device.c_cflag & CSTOPB) != 0;
  line.raw = (device.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (device.c_oflag & OPOST) == 0;
  return line;
}
#endif

}  // namespace test
