#pragma once

// What a COM port number stands for, told to the operator: the informative
// text of a failed open, and the port box's tooltip and accessible description.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "app/serial_settings.h"

// Whose facts and remedies a text tells: the system's the console runs on,
// or (in tests) the other's.
enum class PortPlatform { Posix, Windows };
#ifdef _WIN32
inline constexpr PortPlatform kThisPlatform = PortPlatform::Windows;
#else
inline constexpr PortPlatform kThisPlatform = PortPlatform::Posix;
#endif

// What the serial library tells of COM<port>'s dialect on the wire (UartDescribeDialect).
struct DialectMeaning {
  std::uint8_t kind = 0;           // a UART_DIALECT_* value
  std::uint32_t bitRate = 0;       // slcan: the CAN bit rate in bit/s
  std::uint8_t bitRateDigit = 0;   // slcan: the digit of the S command that sets it
  QString setting;                 // UART_DIALECT<port>'s value
  std::uint8_t failedCommand = 0;  // the last open: the UART_SLCAN_* command that failed it
  std::uint8_t failedAnswer = 0;   // and a UART_ANSWER_* value for how
  std::uint64_t refusedLines = 0;  // lines the adapter refused since the port's last open
  QString lastAnswer;              // the adapter's last answer with text
};

// What the serial library tells of COM<port> (UartDescribePort), and who may open its device.
struct PortMeaning {
  int port = 1;
  QString device;      // its path (on Windows "COM<port>"); empty: no serial device was found for it
  QString systemName;  // what the system calls it (by-id name; Windows' friendly and device name), or empty
  int found = 0;       // serial devices the search found (on Windows: of COM1 to COM9 present)
  std::uint8_t chosenBy = 0;   // a UART_CHOSEN_* value
  std::uint8_t refusedBy = 0;  // a UART_REFUSED_BY_* value (the last open only)
  std::uint32_t closingLeftMs = 0;  // how long the previous close of the device may still take (UART_CLOSING_UNBOUNDED)
  QString group;               // the group owning the device (POSIX), empty when not known
  bool groupMayOpen = false;   // that group may read and write it
  DialectMeaning dialect;
  bool present = true;         // the device exists now (POSIX; a path UART_COM<port> names may not)
};

// Asks the library about COM<port>: `which` is UART_DESCRIBE_NOW or
// UART_DESCRIBE_LAST_OPEN. Opens nothing; asked in turn, the ports share one search (on Linux).
PortMeaning PortMeaningOf(int port, std::uint8_t which);

// The ports among COM1 to COM9 that Windows has now, as "COM1" ...
QStringList PresentPorts(const QList<PortMeaning>& ports);

// What the failed open of COM<settings.COMPort> tried and what its `code`
// means, with a remedy where one holds: `tried` is what the open tried,
// `refusedSetting` the UART_SETTING_* it refused, `present` the COM ports
// Windows has now (for a port it does not have). A path or a command the
// operator may type stands on a line of its own, so that what is copied is
// exactly what to type.
QString FailedOpenText(std::uint16_t code, const TSerialSettings& settings, const PortMeaning& tried,
                       std::uint16_t refusedSetting, const QStringList& present, PortPlatform platform);

// FailedOpenText of the last open, as the library tells it.
QString OpenErrorDetails(std::uint16_t code, const TSerialSettings& settings);

// What became of COM<port> when the device it opened vanished while open:
// `opened` is what that open tried.
QString DeviceGoneText(const PortMeaning& opened, PortPlatform platform);

// DeviceGoneText of the open port COM<settings.COMPort>, as the library tells it.
QString DeviceGoneDetails(const TSerialSettings& settings);

// What COM1 .. COM9 stand for now, one line per port with a device (or a
// dialect to tell of), then one line for the ports without: the port box's
// tooltip and accessible description.
QString PortsMapping(const QList<PortMeaning>& ports, PortPlatform platform);

// PortMeaningOf(port, UART_DESCRIBE_NOW) for COM1 to COM9.
QList<PortMeaning> PortsNow();

