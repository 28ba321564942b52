/*
 * Translates line settings into a raw-mode termios without touching a device. Each helper maps one
 * setting to its flags, or to nothing for a value it does not know, and BuildTermios assembles a
 * result only when all of them succeed.
 */
#include "adapter/posix/termios_settings.h"

#include <array>
#include <utility>

namespace adapter {
namespace {

std::optional<speed_t> SpeedOf(std::int32_t baud) {
  // POSIX does not promise that a B constant equals its rate, so rates are looked up and an
  // unlisted one is refused.
  static constexpr std::array<std::pair<std::int32_t, speed_t>, 8> kSpeeds{{{9600, B9600},
                                                                            {19200, B19200},
                                                                            {38400, B38400},
                                                                            {57600, B57600},
                                                                            {115200, B115200},
                                                                            {230400, B230400},
                                                                            {460800, B460800},
                                                                            {921600, B921600}}};
  for (const auto& [rate, speed] : kSpeeds) {
    if (rate == baud) return speed;
  }
  return std::nullopt;
}

std::optional<tcflag_t> CharacterSizeOf(std::uint8_t dataBits) {
  switch (dataBits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    case 8:
      return CS8;
    default:
      return std::nullopt;
  }
}

std::optional<tcflag_t> ParityFlagsOf(std::uint8_t parity) {
  switch (parity) {
    case 0:
      return tcflag_t{0};
    case 1:
      // PARENB turns parity on and PARODD makes it odd, so 1 is odd and 2, with PARENB alone, is
      // even.
      return tcflag_t{PARENB | PARODD};
    case 2:
      return tcflag_t{PARENB};
    default:
      return std::nullopt;
  }
}

// CSTOPB means 2 stop bits, or 1.5 with 5 data bits.
std::optional<tcflag_t> StopFlagsOf(std::uint8_t stopBits, std::uint8_t dataBits) {
  switch (stopBits) {
    case 0:
      return tcflag_t{0};
    case 1:
      // Value 1 stands for 1.5 stop bits: with 5 data bits it gives CSTOPB, with 8 it gives
      // nothing.
      return dataBits == 5 ? std::optional<tcflag_t>{CSTOPB} : std::nullopt;
    case 2:
      return dataBits != 5 ? std::optional<tcflag_t>{CSTOPB} : std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<termios> BuildTermios(const LineSettings& settings) {
  const auto speed = SpeedOf(settings.baud);
  const auto size = CharacterSizeOf(settings.dataBits);
  const auto parity = ParityFlagsOf(settings.parity);
  const auto stop = StopFlagsOf(settings.stopBits, settings.dataBits);
  if (!speed || !size || !parity || !stop) return std::nullopt;

  termios built{};
  built.c_iflag = IGNBRK | (*parity != 0 ? INPCK | IGNPAR : 0);
  built.c_oflag = 0;
  built.c_lflag = 0;
  // For example, 7 data bits, parity 2 and stopBits 0 add CS7 | PARENB to the fixed flags.
  built.c_cflag = CREAD | CLOCAL | HUPCL | *size | *parity | *stop;
  built.c_cc[VMIN] = 1;
  built.c_cc[VTIME] = 0;
  // The speeds are set after c_cflag is assigned: a platform may keep them in bits of that field,
  // and a later assignment would wipe them.
  cfsetispeed(&built, *speed);
  cfsetospeed(&built, *speed);
  return built;
}

}  // namespace adapter
