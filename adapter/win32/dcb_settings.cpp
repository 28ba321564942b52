/*
 * Translates the library's line settings into a Windows DCB and checks what the driver made of it.
 * BuildDcb refuses whatever has no exact equivalent, and otherwise lays the settings over the
 * port's current DCB. Once that has been set and read back, SettingsTaken compares the two, and
 * SettingNotTaken names the culprit if they differ. Nothing here touches a port or keeps state.
 */
#include "adapter/win32/dcb_settings.h"

#include <algorithm>
#include <array>

#include "adapter/uart.h"

namespace adapter {
namespace {

constexpr std::array<DWORD, 8> kBauds{9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};

std::optional<BYTE> ParityOf(std::uint8_t parity) {
  switch (parity) {
    case 0:
      return BYTE{NOPARITY};
    case 1:
      return BYTE{ODDPARITY};
    case 2:
      return BYTE{EVENPARITY};
    default:
      return std::nullopt;
  }
}

// Validity depends on both values: code 1 with 5 data bits gives ONE5STOPBITS, with 8 it gives
// nothing; code 2 is the reverse.
std::optional<BYTE> StopBitsOf(std::uint8_t stopBits, std::uint8_t dataBits) {
  switch (stopBits) {
    case 0:
      return BYTE{ONESTOPBIT};
    case 1:
      return dataBits == 5 ? std::optional<BYTE>{ONE5STOPBITS} : std::nullopt;
    case 2:
      return dataBits != 5 ? std::optional<BYTE>{TWOSTOPBITS} : std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<DCB> BuildDcb(const LineSettings& settings, const DCB& current) {
  const auto baud = static_cast<DWORD>(settings.baud);
  const bool knownBaud = settings.baud > 0 && std::find(kBauds.begin(), kBauds.end(), baud) != kBauds.end();
  const auto parity = ParityOf(settings.parity);
  const auto stopBits = StopBitsOf(settings.stopBits, settings.dataBits);
  if (!knownBaud || settings.dataBits < 5 || settings.dataBits > 8 || !parity || !stopBits) return std::nullopt;

  // Starting from the port's own DCB keeps the driver's values in fields not set below, such as
  // the XON/XOFF limits. `current` is only copied, so a zeroed DCB is enough to test settings
  // before a port is open.
  DCB built = current;
  built.DCBlength = sizeof(DCB);
  built.BaudRate = baud;
  built.ByteSize = settings.dataBits;
  built.Parity = *parity;
  built.StopBits = *stopBits;
  built.fBinary = TRUE;
  built.fParity = *parity != NOPARITY;
  built.fErrorChar = *parity != NOPARITY;
  built.ErrorChar = '\0';
  built.fOutxCtsFlow = FALSE;
  built.fOutxDsrFlow = FALSE;
  built.fDsrSensitivity = FALSE;
  built.fDtrControl = DTR_CONTROL_ENABLE;
  built.fRtsControl = RTS_CONTROL_ENABLE;
  built.fOutX = FALSE;
  built.fInX = FALSE;
  built.fTXContinueOnXoff = TRUE;
  built.fNull = FALSE;
  built.fAbortOnError = FALSE;
  return built;
}

// Compares chosen fields, not the whole structure: a difference in DTR, RTS or the error character
// does not fail the open.
bool SettingsTaken(const DCB& wanted, const DCB& actual) {
  return actual.BaudRate == wanted.BaudRate && actual.ByteSize == wanted.ByteSize &&
         actual.Parity == wanted.Parity && actual.StopBits == wanted.StopBits && !actual.fOutxCtsFlow &&
         !actual.fOutxDsrFlow && !actual.fOutX && !actual.fInX;
}

// The first difference wins: if baud rate and stop bits both differ, the baud rate is reported.
std::uint16_t SettingNotTaken(const DCB& wanted, const DCB& actual) {
  if (actual.BaudRate != wanted.BaudRate) return UART_SETTING_BAUD;
  if (actual.ByteSize != wanted.ByteSize) return UART_SETTING_DATA_BITS;
  if (actual.Parity != wanted.Parity) return UART_SETTING_PARITY;
  if (actual.StopBits != wanted.StopBits) return UART_SETTING_STOP_BITS;
  return UART_SETTING_UNKNOWN;
}

}  // namespace adapter
