/*
 * Builds a table of failed opens as plain values: each row pairs what a message builder would be
 * given (platform, error code, settings, what the open tried) with the exact text and commands it
 * must produce. Small helpers make the inputs: one sets up a port as POSIX or Windows would
 * describe it, and others take that description by value, change one aspect and return it, so they
 * can be nested inside a row. Sentences that several rows share are named strings, which rows join
 * with their own parts. Nothing is checked here; a test calls the function for the table and
 * compares. Changing the wording of a message means changing the shared string or the row that
 * spells it.
 */
#pragma once

// Failed opens and the informative text each must show, per platform: the
// table both the texts' own test and the window's test run.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "adapter/uart.h"
#include "app/port_meaning.h"

// An aggregate filled by position, so the order of the fields is the order of the values in each
// row of Cases(). A new field belongs at the end with a default, as the last one has, or every row
// must be changed.
struct FailedOpenCase {
  // A bare pointer that owns nothing; the rows give string literals, which live as long as the
  // program.
  const char* scenario;
  PortPlatform platform;
  // The full 16-bit range counts: one row uses 65535 to show that a code without a text of its own
  // is still printed whole.
  std::uint16_t code;
  // The port in here and the port in the next field are given separately, and each row must keep
  // them equal: the row for COM3 passes 3 to both Settings and Tried.
  TSerialSettings settings;
  PortMeaning tried;             // what the open tried, as the library tells it
  // Has a meaning of its own where the code is UART_ERR_UNSUPPORTED; the rows with other codes
  // carry kNotSaid here.
  std::uint16_t refusedSetting;  // UartRefusedSetting
  QStringList present;           // the COM ports Windows has (Windows only)
  // The whole text, line breaks included. Where the open got as far as a port, a first part says
  // what the port stands for, and the part starting with "Code" and the number follows it.
  QString text;
  // Each entry repeats a full line of the text above, letter for letter, so both change together.
  // Rows whose text gives nothing to type leave it out and get the empty default.
  QStringList commands = {};     // the commands the text gives to type, each on a line of its own
};

namespace failed_open {

// The port comes last here, though it is first in the struct, so that the many rows about COM1 can
// omit it. Data bits are the plain number, while parity and stop bits are codes: parity 0, 1, 2
// reads NONE, ODD, EVEN, and stop bits 0, 1, 2 reads 1, 1.5, 2. So Settings(921600, 6, 1, 1) is
// 921600 baud, 6 data bits, parity ODD, 1.5 stop bits.
inline TSerialSettings Settings(std::int32_t baud, std::uint8_t dataBits, std::uint8_t parity, std::uint8_t stopBits,
                                std::int8_t port = 1) {
  // Filled by position, so this follows the member order of TSerialSettings; swapping parity and
  // stop bits would still compile and quietly change the rows.
  return {port, baud, dataBits, parity, stopBits};
}
// The settings the texts call taken by nearly every adapter, on COM1. With these and no setting
// named, the expected advice is to replug the adapter; with others, it is to try these.
// kCommonText is the same in words, so the two must agree.
inline const TSerialSettings kCommon = Settings(115200, 8, 0, 0);

// The defaults describe the usual case: one device found by the search, and nobody refusing a
// setting. The count matters when no device is given: Tried(3, "", "", 2) must read "2 were found,
// as COM1 to COM2", Tried(2, "", "", 1) "1 was found, as COM1", and a count of 0 "none is
// present".
inline PortMeaning Tried(int port, const char* device, const char* systemName = "", int found = 1,
                         std::uint8_t chosenBy = UART_CHOSEN_BY_SEARCH, std::uint8_t refusedBy = UART_REFUSED_BY_NOBODY) {
  // Designated initialisers must keep the order in which PortMeaning declares its members. Members
  // not named here, such as closingLeftMs, take their default, and the helpers below fill in those
  // that a row needs.
  return {.port = port, .device = device, .systemName = systemName, .found = found, .chosenBy = chosenBy,
          .refusedBy = refusedBy, .group = {}, .groupMayOpen = false, .dialect = {}};
}
// Sets the two facts that split the permission texts. With groupMayOpen true the text gives the
// usermod command for that group; with false it sends the user to the administrator. A port that
// never passes through here has an empty group, and its text stops after "permission denied."
inline PortMeaning WithGroup(PortMeaning m, const char* group, bool groupMayOpen) {
  m.group = group;
  m.groupMayOpen = groupMayOpen;
  return m;
}
// Who refused decides the wording: UART_REFUSED_BY_LIBRARY leads to "these settings are not
// possible", with the port never opened, and UART_REFUSED_BY_DEVICE to "the device refused a
// setting".
inline PortMeaning RefusedBy(std::uint8_t refusedBy, const char* device = "/dev/ttyS0") {
  // The refuser is the last parameter of Tried, so the defaults before it have to be spelled out
  // again; they should stay the same as there.
  return Tried(1, device, "", 1, UART_CHOSEN_BY_SEARCH, refusedBy);
}
// A CAN bit rate as the library tells it: in bit/s and as the digit of slcan's S command.
struct SlcanRate {
  // The texts show this in the largest fitting unit: 125'000 becomes "125 kbit/s" and 1'000'000
  // becomes "1 Mbit/s".
  std::uint32_t bitRate;
  // Printed right after the S, so 8 gives "S8" in the text.
  std::uint8_t digit;
};
// Rate and digit are paired by hand, and nothing here derives one from the other; a new rate needs
// the digit that slcan gives it.
constexpr SlcanRate k125k{125'000, 4};
constexpr SlcanRate k500k{500'000, 6};
constexpr SlcanRate k1M{1'000'000, 8};

// The command says what was being tried and the answer says how it failed: UART_ANSWER_REFUSED
// reads "the adapter refused O", UART_ANSWER_NONE reads "the adapter did not answer C ... within
// 500 ms". The rate shows up only in the texts about a refused bit rate, so the other rows can
// leave it at the default.
inline PortMeaning SpeakingSlcan(PortMeaning m, std::uint8_t failedCommand, std::uint8_t failedAnswer,
                                 SlcanRate rate = k500k) {
  // Replaces the whole dialect and leaves the port, device and system name as they came, so it
  // works on a POSIX and a Windows port alike. The setting stays "slcan" whatever the rate is; the
  // texts of these rows take the rate from the two numbers and do not quote the setting.
  m.dialect = {.kind = UART_DIALECT_SLCAN, .bitRate = rate.bitRate, .bitRateDigit = rate.digit, .setting = "slcan",
               .failedCommand = failedCommand, .failedAnswer = failedAnswer, .refusedLines = 0, .lastAnswer = {}};
  return m;
}
// For a dialect variable whose value is not understood. The value is quoted back as typed, so
// "slcan:300k" on port 2 must appear as UART_DIALECT2 is "slcan:300k".
inline PortMeaning NamingNoDialect(PortMeaning m, const char* setting) {
  // The rate, digit, command and answer stay zero because no dialect was chosen and so nothing was
  // sent to the adapter.
  m.dialect = {.kind = UART_DIALECT_INVALID, .bitRate = 0, .bitRateDigit = 0, .setting = setting, .failedCommand = 0,
               .failedAnswer = 0, .refusedLines = 0, .lastAnswer = {}};
  return m;
}
// Milliseconds go in, whole seconds come out, rounded up so that the promise "at the latest"
// holds: 27'400 must read "28 seconds" and 1 must read "1 second", in the singular.
// UART_CLOSING_UNBOUNDED is a marker and not a time, and its text names no number at all.
inline PortMeaning Closing(PortMeaning m, std::uint32_t leftMs) {
  m.closingLeftMs = leftMs;
  return m;
}
// On Windows the system picks the device, so there is no path and nothing is counted as found; the
// system's name for the port tells the cases apart. An empty name goes with the rows where Windows
// has no such port, a filled one gives the opening line, such as "COM8 is \Device\Null."
inline PortMeaning WindowsPort(int port, const char* systemName) {
  return Tried(port, "", systemName, 0, UART_CHOSEN_BY_SYSTEM);
}

constexpr auto P = PortPlatform::Posix;
constexpr auto W = PortPlatform::Windows;
// Serves two kinds of row: those where a setting was refused but not named, which must say "It did
// not say which setting", and those where the failure has nothing to do with settings.
constexpr std::uint16_t kNotSaid = UART_SETTING_UNKNOWN;

// Used both inside the text below and as an entry in a row's commands, so the two cannot drift
// apart.
const QString kSetCom1 = "UART_COM1=/dev/ttyUSB0 can-adapter-console";
// Needs kSetCom1 defined above it, since strings in one source file are initialised from top to
// bottom. The command stands after the line break and ends the text, so it is a line of its own
// that can be copied whole. Rows for other ports spell this text out, because the port number
// occurs in it.
const QString kPlugInOrSet1 =
    "Code 2: there is no such serial device. Plug the adapter in, or start the console with UART_COM1 set to its "
    "device, for example:\n" + kSetCom1;
// Follows a line that lists the ports Windows does have. It names no port number, so the rows for
// COM1 and COM2 share it.
const QString kWindowsNoPort =
    "Code 2: there is no such port. Plug the adapter in; Device Manager shows under Ports (COM & LPT) which COM "
    "number Windows gave it, and the port's settings (Advanced) can give it one of COM1 to COM9.";
// Ends in an open parenthesis: the row goes on with the settings in words, closes it with ")." and
// then says which setting was refused.
const QString kDeviceRefused = "Code 5: the device refused a setting (";
// The Windows wording of the line above, open parenthesis included; there the driver and not the
// device is named as the one refusing.
const QString kDriverRefused = "Code 5: the driver refused a setting (";
// kCommon in words; its stop bits code 0 is written here as "1 stop bit".
const QString kCommonText = "115200 baud, 8 data bits, parity NONE, 1 stop bit";
// Goes with WindowsPort(1, "Communications Port (COM1), \\Device\\Serial0"): the system name is
// repeated unchanged between "COM1 is " and the full stop. A row using another name or port cannot
// use this string.
const QString kWindowsCom1 = "COM1 is Communications Port (COM1), \\Device\\Serial0.\n";
// Goes with Tried(1, "/dev/ttyACM0") left at its defaults. A device named by a variable adds ", as
// UART_COM1 names it" to the first line, and one with a system name adds that name in parentheses,
// so those rows write the line themselves.
const QString kAcm0 = "COM1 stands for this device:\n/dev/ttyACM0\n";
// Ends in a space because each row appends one more sentence, which depends on the time left.
const QString kClosing =
    "Code 14: the previous close of this device in this console is still finishing: its driver holds the close "
    "while the adapter takes nothing more of what was left to send. ";
// Begins with the closing quote: a row ends its own part with the opening quote and the refused
// value, then adds this. The list has to name the same dialects and bit rates as the message it is
// compared with.
const QString kNoDialect =
    "\", which names no dialect. It takes console (the console's own lines, as when it is not set), slcan (at 500 "
    "kbit/s) or slcan with a CAN bit rate: slcan:10k, slcan:20k, slcan:50k, slcan:100k, slcan:125k, slcan:250k, "
    "slcan:500k, slcan:800k or slcan:1M. Start the console with one of them, or without it.";

// Builds a fresh table on each call, so a caller may change its copy. The order of the rows
// carries no meaning, but the scenario names should stay distinct so that a failure can be traced
// to its row.
inline std::vector<FailedOpenCase> Cases() {
  // The starting point of the rows about /dev/ttyUSB0. WithGroup works on a copy, so passing this
  // to it in one row leaves the next row's port untouched.
  const PortMeaning usb = Tried(1, "/dev/ttyUSB0");
  // Neighbouring literals in a row join by themselves, but a plus sign needs a QString on at least
  // one side. That is why rows put a shared string among the first two operands, as in kAcm0 +
  // kClosing + "...".
  return {
      {"nothing found", P, UART_ERR_NO_DEVICE, kCommon, Tried(1, "", "", 0), kNotSaid, {},
       "No serial device was found for COM1: none is present.\n" + kPlugInOrSet1, {kSetCom1}},
      {"fewer found than the port's number", P, UART_ERR_NO_DEVICE, Settings(115200, 8, 0, 0, 3), Tried(3, "", "", 2),
       kNotSaid, {},
       "No serial device was found for COM3: 2 were found, as COM1 to COM2.\nCode 2: there is no such serial device. "
       "Plug the adapter in, or start the console with UART_COM3 set to its device, for example:\n"
       "UART_COM3=/dev/ttyUSB0 can-adapter-console",
       {"UART_COM3=/dev/ttyUSB0 can-adapter-console"}},
      {"one found, for another port", P, UART_ERR_NO_DEVICE, Settings(115200, 8, 0, 0, 2), Tried(2, "", "", 1),
       kNotSaid, {},
       "No serial device was found for COM2: 1 was found, as COM1.\nCode 2: there is no such serial device. Plug "
       "the adapter in, or start the console with UART_COM2 set to its device, for example:\n"
       "UART_COM2=/dev/ttyUSB0 can-adapter-console",
       {"UART_COM2=/dev/ttyUSB0 can-adapter-console"}},
      {"the device the open tried vanished", P, UART_ERR_NO_DEVICE, kCommon,
       Tried(1, "/dev/ttyUSB0", "usb-Example_CAN-if00-port0"), kNotSaid, {},
       "COM1 stands for this device (usb-Example_CAN-if00-port0 in /dev/serial/by-id):\n/dev/ttyUSB0\nCode 2: that device is gone or is no serial "
       "device (unplugged?). Plug the adapter in and press Open COM again."},
      {"UART_COM1 names a missing device", P, UART_ERR_NO_DEVICE, kCommon,
       Tried(1, "/nonexistent/ttyUSB7", "", 0, UART_CHOSEN_BY_VARIABLE), kNotSaid, {},
       "COM1 stands for this device, as UART_COM1 names it:\n/nonexistent/ttyUSB7\nCode 2: UART_COM1 names a device that is "
       "missing or is no serial device. Plug that device in, or start the console with UART_COM1 naming the "
       "adapter's device, or without it to take the devices found."},
      {"no access, the group dialout may", P, UART_ERR_PERMISSION, kCommon, WithGroup(usb, "dialout", true),
       kNotSaid, {},
       "COM1 stands for this device:\n/dev/ttyUSB0\nCode 3: permission denied: the device belongs to the group dialout. Join it "
       "with this command, then log in again:\nsudo usermod -aG dialout $USER",
       {"sudo usermod -aG dialout $USER"}},
      {"no access, the group tty may", P, UART_ERR_PERMISSION, kCommon, WithGroup(usb, "tty", true), kNotSaid, {},
       "COM1 stands for this device:\n/dev/ttyUSB0\nCode 3: permission denied: the device belongs to the group tty. Join it "
       "with this command, then log in again:\nsudo usermod -aG tty $USER",
       {"sudo usermod -aG tty $USER"}},
      {"no access, not for its group either", P, UART_ERR_PERMISSION, kCommon, WithGroup(usb, "root", false),
       kNotSaid, {},
       "COM1 stands for this device:\n/dev/ttyUSB0\nCode 3: permission denied, and the device's group root may not open it "
       "either. Ask the administrator for access (for example a udev rule giving the device to the group "
       "dialout)."},
      {"no access, group not known", P, UART_ERR_PERMISSION, kCommon, usb, kNotSaid, {},
       "COM1 stands for this device:\n/dev/ttyUSB0\nCode 3: permission denied."},
      {"busy", P, UART_ERR_BUSY, kCommon, Tried(1, "/dev/ttyACM0"), kNotSaid, {},
       "COM1 stands for this device:\n/dev/ttyACM0\nCode 4: the device is busy: another program has it open. Close it there "
       "first."},
      {"the previous close still finishing", P, UART_ERR_CLOSING, kCommon, Closing(Tried(1, "/dev/ttyACM0"), 27'400),
       kNotSaid, {},
       kAcm0 + kClosing +
           "It ends within 28 seconds at the latest (sooner once the adapter reads again): press Open COM again then, "
           "or unplug the adapter and plug it in again to end it now."},
      {"the previous close finishing within a second", P, UART_ERR_CLOSING, kCommon,
       Closing(Tried(1, "/dev/ttyACM0"), 1), kNotSaid, {},
       kAcm0 + kClosing +
           "It ends within 1 second at the latest (sooner once the adapter reads again): press Open COM again then, "
           "or unplug the adapter and plug it in again to end it now."},
      {"the previous close held without bound", P, UART_ERR_CLOSING, kCommon,
       Closing(Tried(1, "/dev/ttyACM0"), UART_CLOSING_UNBOUNDED), kNotSaid, {},
       kAcm0 + kClosing +
           "Press Open COM again once the adapter reads again, or unplug it and plug it in again to end the close "
           "now."},
      {"1.5 stop bits with 8 data bits, refused by the library", P, UART_ERR_UNSUPPORTED, Settings(115200, 8, 0, 1),
       RefusedBy(UART_REFUSED_BY_LIBRARY), UART_SETTING_STOP_BITS, {},
       "COM1 stands for this device:\n/dev/ttyS0\nCode 5: these settings are not possible (115200 baud, 8 data bits, parity "
       "NONE, 1.5 stop bits): 1.5 stop bits exist only with 5 data bits. The library refused them before opening "
       "the port."},
      {"2 stop bits with 5 data bits, refused by the library", P, UART_ERR_UNSUPPORTED, Settings(9600, 5, 0, 2),
       RefusedBy(UART_REFUSED_BY_LIBRARY), UART_SETTING_STOP_BITS, {},
       "COM1 stands for this device:\n/dev/ttyS0\nCode 5: these settings are not possible (9600 baud, 5 data bits, parity NONE, "
       "2 stop bits): 2 stop bits cannot be had with 5 data bits. The library refused them before opening the "
       "port."},
      {"a rate above a 16550's", P, UART_ERR_UNSUPPORTED, Settings(921600, 8, 0, 0), RefusedBy(UART_REFUSED_BY_DEVICE),
       UART_SETTING_BAUD, {},
       "COM1 stands for this device:\n/dev/ttyS0\n" + kDeviceRefused +
           "921600 baud, 8 data bits, parity NONE, 1 stop bit). It refused the baud rate 921600: choose a lower one "
           "(a 16550 goes no faster than 115200)."},
      {"a rate a 16550 has", P, UART_ERR_UNSUPPORTED, Settings(9600, 8, 0, 0), RefusedBy(UART_REFUSED_BY_DEVICE),
       UART_SETTING_BAUD, {},
       "COM1 stands for this device:\n/dev/ttyS0\n" + kDeviceRefused +
           "9600 baud, 8 data bits, parity NONE, 1 stop bit). It refused the baud rate 9600: choose the rate the "
           "adapter is set for (its manual names it)."},
      {"6 data bits", P, UART_ERR_UNSUPPORTED, Settings(115200, 6, 0, 0), RefusedBy(UART_REFUSED_BY_DEVICE),
       UART_SETTING_DATA_BITS, {},
       "COM1 stands for this device:\n/dev/ttyS0\n" + kDeviceRefused +
           "115200 baud, 6 data bits, parity NONE, 1 stop bit). It refused 6 data bits: many USB adapters (FTDI "
           "among them) take only 7 or 8."},
      {"7 data bits", P, UART_ERR_UNSUPPORTED, Settings(115200, 7, 0, 0), RefusedBy(UART_REFUSED_BY_DEVICE),
       UART_SETTING_DATA_BITS, {},
       "COM1 stands for this device:\n/dev/ttyS0\n" + kDeviceRefused +
           "115200 baud, 7 data bits, parity NONE, 1 stop bit). It refused 7 data bits: choose 8."},
      {"parity", P, UART_ERR_UNSUPPORTED, Settings(115200, 8, 2, 0), RefusedBy(UART_REFUSED_BY_DEVICE),
       UART_SETTING_PARITY, {},
       "COM1 stands for this device:\n/dev/ttyS0\n" + kDeviceRefused +
           "115200 baud, 8 data bits, parity EVEN, 1 stop bit). It refused parity EVEN: choose NONE."},
      {"1.5 stop bits with 5 data bits", P, UART_ERR_UNSUPPORTED, Settings(115200, 5, 0, 1),
       RefusedBy(UART_REFUSED_BY_DEVICE, "/dev/ttyACM0"), UART_SETTING_STOP_BITS, {},
       "COM1 stands for this device:\n/dev/ttyACM0\n" + kDeviceRefused +
           "115200 baud, 5 data bits, parity NONE, 1.5 stop bits). It refused 1.5 stop bits: many adapters do not "
           "offer them; choose 1 stop bit."},
      {"2 stop bits", P, UART_ERR_UNSUPPORTED, Settings(115200, 8, 0, 2), RefusedBy(UART_REFUSED_BY_DEVICE),
       UART_SETTING_STOP_BITS, {},
       "COM1 stands for this device:\n/dev/ttyS0\n" + kDeviceRefused +
           "115200 baud, 8 data bits, parity NONE, 2 stop bits). It refused 2 stop bits: choose 1 stop bit."},
      {"the common settings, the device not saying which", P, UART_ERR_UNSUPPORTED, kCommon,
       RefusedBy(UART_REFUSED_BY_DEVICE), kNotSaid, {},
       "COM1 stands for this device:\n/dev/ttyS0\n" + kDeviceRefused + kCommonText +
           "). It did not say which setting. Nearly every adapter takes these settings: unplug it and plug it in "
           "again; if it still refuses, it may be no serial adapter this console can use."},
      {"uncommon settings, the device not saying which", P, UART_ERR_UNSUPPORTED, Settings(921600, 6, 1, 1),
       RefusedBy(UART_REFUSED_BY_DEVICE), kNotSaid, {},
       "COM1 stands for this device:\n/dev/ttyS0\n" + kDeviceRefused +
           "921600 baud, 6 data bits, parity ODD, 1.5 stop bits). It did not say which setting. 921600 baud: many "
           "UARTs (a 16550 among them) go no faster than 115200. 6 data bits: many USB adapters (FTDI among them) "
           "take only 7 or 8. parity ODD: some adapters take no parity. 1.5 stop bits: many adapters do not offer "
           "them."},
      {"a slow rate, the device not saying which", P, UART_ERR_UNSUPPORTED, Settings(9600, 8, 0, 0),
       RefusedBy(UART_REFUSED_BY_DEVICE), kNotSaid, {},
       "COM1 stands for this device:\n/dev/ttyS0\n" + kDeviceRefused +
           "9600 baud, 8 data bits, parity NONE, 1 stop bit). It did not say which setting. Try 115200 baud, 8 "
           "data bits, parity NONE, 1 stop bit: nearly every adapter takes them."},
      {"failure of the device", P, UART_ERR_IO, kCommon, usb, kNotSaid, {},
       "COM1 stands for this device:\n/dev/ttyUSB0\nCode 6: the device failed while being opened. Unplug the adapter and plug it "
       "in again."},
      {"the largest code", P, 65535, kCommon, usb, kNotSaid, {},
       "COM1 stands for this device:\n/dev/ttyUSB0\nCode 65535: an unexpected answer of the serial library."},
      {"a port number out of range", P, UART_ERR_PORT_RANGE, kCommon, Tried(1, "", "", 0), kNotSaid, {},
       "Code 1: the port number is outside COM1 to COM9."},

      {"Windows: a port another program holds", W, UART_ERR_BUSY, Settings(115200, 8, 0, 0, 5),
       WindowsPort(5, "USB Serial Port (COM5), \\Device\\VCP0"), kNotSaid, {"COM1", "COM5"},
       "COM5 is USB Serial Port (COM5), \\Device\\VCP0.\nCode 4: COM5 is busy: another program has it open. Close "
       "it there first."},
      {"Windows: a port it does not have", W, UART_ERR_NO_DEVICE, Settings(115200, 8, 0, 0, 2), WindowsPort(2, ""),
       kNotSaid, {"COM1", "COM3"}, "Windows has no COM2 now; it has COM1 and COM3.\n" + kWindowsNoPort},
      {"Windows: three other ports", W, UART_ERR_NO_DEVICE, Settings(115200, 8, 0, 0, 2), WindowsPort(2, ""),
       kNotSaid, {"COM1", "COM3", "COM4"}, "Windows has no COM2 now; it has COM1, COM3 and COM4.\n" + kWindowsNoPort},
      {"Windows: no port at all", W, UART_ERR_NO_DEVICE, kCommon, WindowsPort(1, ""), kNotSaid, {},
       "Windows has no COM1 now; it has none of COM1 to COM9.\n" + kWindowsNoPort},
      {"Windows: a port that is no serial line", W, UART_ERR_NO_DEVICE, Settings(115200, 8, 0, 0, 8),
       WindowsPort(8, "\\Device\\Null"), kNotSaid, {"COM8"},
       "COM8 is \\Device\\Null.\nCode 2: Windows could not open COM8 as a serial port. Unplug the adapter and plug "
       "it in again; Device Manager shows whether its driver works."},
      {"Windows: a rate the driver refused", W, UART_ERR_UNSUPPORTED, Settings(921600, 8, 0, 0),
       WindowsPort(1, "Communications Port (COM1), \\Device\\Serial0"), UART_SETTING_BAUD, {"COM1"},
       kWindowsCom1 + kDriverRefused +
           "921600 baud, 8 data bits, parity NONE, 1 stop bit). It refused the baud rate 921600: choose a lower one "
           "(a 16550 goes no faster than 115200)."},
      {"Windows: the driver not saying which", W, UART_ERR_UNSUPPORTED, kCommon,
       WindowsPort(1, "Communications Port (COM1), \\Device\\Serial0"), kNotSaid, {"COM1"},
       kWindowsCom1 + kDriverRefused + kCommonText +
           "). It did not say which setting. Nearly every adapter takes these settings: unplug it and plug it in "
           "again; if it still refuses, it may be no serial adapter this console can use."},
      {"Windows: settings the library refused", W, UART_ERR_UNSUPPORTED, Settings(115200, 7, 0, 1),
       [] {
         // WindowsPort has no parameter for who refused, so this row makes its port in a lambda
         // called on the spot.
         PortMeaning m = WindowsPort(1, "Communications Port (COM1), \\Device\\Serial0");
         // Without this the port would say that nobody refused, while the row expects the
         // library's wording: 1.5 stop bits with 7 data bits is turned down before the port is
         // opened.
         m.refusedBy = UART_REFUSED_BY_LIBRARY;
         return m;
       }(),
       UART_SETTING_STOP_BITS, {"COM1"},
       kWindowsCom1 +
           "Code 5: these settings are not possible (115200 baud, 7 data bits, parity NONE, 1.5 stop bits): 1.5 "
           "stop bits exist only with 5 data bits. The library refused them before opening the port."},
      {"Windows: failure of the port", W, UART_ERR_IO, kCommon,
       WindowsPort(1, "Communications Port (COM1), \\Device\\Serial0"), kNotSaid, {"COM1"},
       kWindowsCom1 + "Code 6: COM1 failed while being opened. Unplug the adapter and plug it in again."},
      {"Windows: access denied", W, UART_ERR_PERMISSION, kCommon,
       WindowsPort(1, "Communications Port (COM1), \\Device\\Serial0"), kNotSaid, {"COM1"},
       kWindowsCom1 + "Code 3: Windows denied access to COM1."},
      {"slcan: the bit rate refused", P, UART_ERR_ADAPTER, kCommon,
       SpeakingSlcan(Tried(1, "/dev/ttyACM0"), UART_SLCAN_BIT_RATE, UART_ANSWER_REFUSED, k1M), kNotSaid, {},
       kAcm0 + "Code 12: the adapter refused S8 (CAN bit rate 1 Mbit/s). Start the console with a bit rate it takes "
               "in UART_DIALECT1, for example:\nUART_DIALECT1=slcan:250k can-adapter-console",
       {"UART_DIALECT1=slcan:250k can-adapter-console"}},
      {"Windows: slcan: the bit rate refused", W, UART_ERR_ADAPTER, kCommon,
       SpeakingSlcan(WindowsPort(1, "Communications Port (COM1), \\Device\\Serial0"), UART_SLCAN_BIT_RATE,
                     UART_ANSWER_REFUSED, k125k),
       kNotSaid, {"COM1"},
       kWindowsCom1 + "Code 12: the adapter refused S4 (CAN bit rate 125 kbit/s). Start the console with a bit rate "
                      "it takes in UART_DIALECT1: set it in a command window and start the console from there, for "
                      "example:\nset UART_DIALECT1=slcan:250k",
       {"set UART_DIALECT1=slcan:250k"}},
      {"slcan: opening the channel refused", P, UART_ERR_ADAPTER, kCommon,
       SpeakingSlcan(Tried(1, "/dev/ttyACM0"), UART_SLCAN_OPEN_CHANNEL, UART_ANSWER_REFUSED), kNotSaid, {},
       kAcm0 + "Code 12: the adapter refused O (open the CAN channel). Unplug it and plug it in again; if it still "
               "refuses, another program may be using it."},
      {"slcan: no answer", P, UART_ERR_ADAPTER, Settings(57600, 8, 0, 0),
       SpeakingSlcan(Tried(1, "/dev/ttyACM0"), UART_SLCAN_CLOSE_CHANNEL, UART_ANSWER_NONE, k125k), kNotSaid, {},
       kAcm0 + "Code 12: the adapter did not answer C (close the CAN channel) within 500 ms. Check that it speaks "
               "slcan and is set for 57600 baud (its manual names its rate); if it speaks the console's own lines, "
               "start the console without UART_DIALECT1."},
      {"Windows: slcan: time stamps unanswered", W, UART_ERR_ADAPTER, kCommon,
       SpeakingSlcan(WindowsPort(1, "Communications Port (COM1), \\Device\\Serial0"), UART_SLCAN_TIME_STAMPS,
                     UART_ANSWER_NONE),
       kNotSaid, {"COM1"},
       kWindowsCom1 + "Code 12: the adapter did not answer Z0 (time stamps off) within 500 ms. Check that it speaks "
                      "slcan and is set for 115200 baud (its manual names its rate); if it speaks the console's own "
                      "lines, start the console without UART_DIALECT1."},
      {"a dialect variable naming none", P, UART_ERR_DIALECT, Settings(115200, 8, 0, 0, 2),
       NamingNoDialect(Tried(2, "/dev/ttyUSB1"), "slcan:300k"), kNotSaid, {},
       "COM2 stands for this device:\n/dev/ttyUSB1\nCode 13: UART_DIALECT2 is \"slcan:300k" + kNoDialect},
      {"Windows: a dialect variable naming none", W, UART_ERR_DIALECT, kCommon,
       NamingNoDialect(WindowsPort(1, "Communications Port (COM1), \\Device\\Serial0"), "lawicel"), kNotSaid,
       {"COM1"}, kWindowsCom1 + "Code 13: UART_DIALECT1 is \"lawicel" + kNoDialect},
  };
}

}  // namespace failed_open
