#pragma once

#include <termios.h>

#include <cstdint>

namespace adapter {

// What kind of terminal a descriptor is, as far as line settings go.
enum class DeviceKind {
  SerialLine,      // a UART or USB serial adapter: must keep every setting
  PseudoTerminal,  // a pty slave: the kernel always reports 8 data bits, no parity
};

// PseudoTerminal for a Unix98 pty slave (/dev/pts/N), else SerialLine.
DeviceKind DeviceKindOf(int fd);

// Whether `actual`, read back after tcsetattr, carries everything of `wanted`
// that a device of this kind can keep: the speeds, the input, output and local
// modes, VMIN/VTIME and the control flags CREAD, CLOCAL, HUPCL, CRTSCTS,
// CSTOPB, PARODD, and for a SerialLine also the character size and PARENB.
// A pty slave replaces the size with CS8 and clears PARENB whatever is asked,
// so those two are not compared there; a pty thus takes every setting the
// console offers, while a real UART whose driver silently replaced one is
// caught.
bool SettingsTaken(const termios& wanted, const termios& actual, DeviceKind kind);

// Which setting (UART_SETTING_* of uart.h) `actual` does not carry as
// SettingsTaken compares it: the speed, the character size, the parity, the
// stop bits; UART_SETTING_UNKNOWN when the difference is elsewhere.
std::uint16_t SettingNotTaken(const termios& wanted, const termios& actual, DeviceKind kind);

// `wanted` as a device of this kind keeps it: on a pty slave 8 data bits and
// no parity (the size and PARENB it forces), else `wanted` itself.
termios AsKeptBy(const termios& wanted, DeviceKind kind);

}  // namespace adapter
