/*
 * Turns what the serial library knows of COM1 to COM9 into the texts an operator reads: what each
 * port stands for, why an opening failed, and that a device went away. PortMeaningOf gathers the
 * facts of one port into a PortMeaning, and the text functions build their sentences from that
 * value, the settings and a platform passed in, without asking the library themselves.
 * OpenErrorDetails and DeviceGoneDetails join the two halves for the running platform. They ask
 * for the facts of the last opening, so they belong after the opening they explain and before the
 * next one.
 */
#include "app/port_meaning.h"

#include <QByteArray>
#include <QFile>

#include "adapter/uart.h"

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>

#include <vector>
#endif

namespace {

// The last port PortsNow asks for. Several texts below spell out COM9, so a change here needs them
// changed too.
constexpr int kPorts = 9;
// Rates are compared with `>`, so 115200 itself draws no hint and 230400 does. The hints write the
// number out and do not follow this constant.
constexpr std::int32_t kUartTopRate = 115200;  // a 16550 goes no faster
constexpr std::int32_t kCommonBaud = 115200;    // the rate nearly every adapter takes
// Ends the command lines offered for copying on POSIX, so it must be the name the program is
// started by.
constexpr char kConsoleCommand[] = "can-adapter-console";

// A code without a name is shown as its number, so the operator still sees which value was in use.
QString ParityName(std::uint8_t parity) {
  switch (parity) {
    case 0:
      return "NONE";
    case 1:
      return "ODD";
    case 2:
      return "EVEN";
    default:
      return QString::number(parity);
  }
}

// The values are codes, not counts: 0 is one stop bit, 1 is one and a half, and 2 is two.
QString StopBitsText(std::uint8_t stopBits) {
  switch (stopBits) {
    case 0:
      return "1 stop bit";
    case 1:
      return "1.5 stop bits";
    case 2:
      return "2 stop bits";
    default:
      return QString("stop-bits code %1").arg(stopBits);
  }
}

// The settings, as the boxes show them.
QString SettingsText(const TSerialSettings& s) {
  // Reads, for example, "115200 baud, 8 data bits, parity NONE, 1 stop bit".
  return QString("%1 baud, %2 data bits, parity %3, %4")
      .arg(s.COMBaud)
      .arg(s.COMDataBits)
      .arg(ParityName(s.COMParity), StopBitsText(s.COMStopBits));
}

// True for 115200 baud, 8 data bits, no parity and one stop bit (code 0). UnnamedRefusalText
// recommends this same set in words; if the two differed, it could advise settings already in use.
bool IsCommonSetting(const TSerialSettings& s) {
  return s.COMBaud == kCommonBaud && s.COMDataBits == 8 && s.COMParity == 0 && s.COMStopBits == 0;
}

// Why no device can take the settings the library refused before opening anything.
QString ImpossibleSettingText(std::uint16_t refused, const TSerialSettings& s) {
  // Both stop-bit rules are about 5 data bits: 1.5 needs them, 2 rules them out. Any other refused
  // setting gives an empty text.
  if (refused == UART_SETTING_STOP_BITS && s.COMStopBits == 1) return "1.5 stop bits exist only with 5 data bits.";
  if (refused == UART_SETTING_STOP_BITS && s.COMStopBits == 2) return "2 stop bits cannot be had with 5 data bits.";
  if (refused == UART_SETTING_BAUD) return QString("%1 baud is not one of the rates offered.").arg(s.COMBaud);
  return "";
}

// The setting the device did not take, and what to choose instead.
QString RefusedSettingText(std::uint16_t refused, const TSerialSettings& s) {
  // An empty result means that no setting was named; RefusalText then falls back to
  // UnnamedRefusalText.
  switch (refused) {
    case UART_SETTING_BAUD:
      if (s.COMBaud > kUartTopRate) {
        return QString("It refused the baud rate %1: choose a lower one (a 16550 goes no faster than 115200).")
            .arg(s.COMBaud);
      }
      return QString("It refused the baud rate %1: choose the rate the adapter is set for (its manual names it).")
          .arg(s.COMBaud);
    case UART_SETTING_DATA_BITS:
      if (s.COMDataBits < 7) {
        return QString("It refused %1 data bits: many USB adapters (FTDI among them) take only 7 or 8.")
            .arg(s.COMDataBits);
      }
      // Advises 8 only when something else was chosen: 7 gives "It refused 7 data bits: choose
      // 8.", while a refused 8 ends with a full stop. Parity NONE is handled the same way below.
      return QString("It refused %1 data bits%2").arg(s.COMDataBits).arg(s.COMDataBits != 8 ? ": choose 8." : ".");
    case UART_SETTING_PARITY:
      return QString("It refused parity %1%2").arg(ParityName(s.COMParity), s.COMParity != 0 ? ": choose NONE." : ".");
    case UART_SETTING_STOP_BITS:
      if (s.COMStopBits == 1) return "It refused 1.5 stop bits: many adapters do not offer them; choose 1 stop bit.";
      if (s.COMStopBits == 2) return "It refused 2 stop bits: choose 1 stop bit.";
      return QString("It refused %1.").arg(StopBitsText(s.COMStopBits));
    default:
      return "";
  }
}

// The likely culprits when the device refused without saying which setting.
QString UnnamedRefusalText(const TSerialSettings& s) {
  // The first entry is there from the start, so a size above 1 later means that at least one
  // setting looked suspicious. 230400 baud with parity ODD, for instance, gives three sentences
  // joined by spaces.
  QStringList hints{"It did not say which setting."};
  if (s.COMBaud > kUartTopRate) {
    hints << QString("%1 baud: many UARTs (a 16550 among them) go no faster than 115200.").arg(s.COMBaud);
  }
  if (s.COMDataBits < 7) {
    hints << QString("%1 data bits: many USB adapters (FTDI among them) take only 7 or 8.").arg(s.COMDataBits);
  }
  if (s.COMParity != 0) hints << QString("parity %1: some adapters take no parity.").arg(ParityName(s.COMParity));
  if (s.COMStopBits == 1) hints << "1.5 stop bits: many adapters do not offer them.";
  if (hints.size() > 1) return hints.join(' ');
  // Reached when no single setting drew a hint. Settings such as 9600 baud or 2 stop bits still
  // differ from the common set, so that set is worth trying.
  if (!IsCommonSetting(s)) {
    return hints.first() + " Try 115200 baud, 8 data bits, parity NONE, 1 stop bit: nearly every adapter takes them.";
  }
  // The common settings were in use already, so another choice would hardly help and the advice
  // turns to the device itself.
  return hints.first() +
         " Nearly every adapter takes these settings: unplug it and plug it in again; if it still refuses, it "
         "may be no serial adapter this console can use.";
}

QString RefusalText(const TSerialSettings& s, const PortMeaning& tried, std::uint16_t refused, PortPlatform platform) {
  // Here the device was never asked, so hints about what adapters take would mislead; only the
  // rule the settings break is told.
  if (tried.refusedBy == UART_REFUSED_BY_LIBRARY) {
    return QString("Code 5: these settings are not possible (%1): %2 The library refused them before opening the port.")
        .arg(SettingsText(s), ImpossibleSettingText(refused, s));
  }
  const QString refuser = platform == PortPlatform::Windows ? "the driver" : "the device";
  // Empty when the refused setting is unknown, which selects the list of likely culprits below.
  const QString named = RefusedSettingText(refused, s);
  return QString("Code 5: %1 refused a setting (%2). %3")
      .arg(refuser, SettingsText(s), named.isEmpty() ? UnnamedRefusalText(s) : named);
}

// A device's path and, where the system has one, its name for it.
QString Named(const QString& device, const QString& systemName) {
  return systemName.isEmpty() ? device : device + " (" + systemName + ")";
}

// `lead`, then on a line of its own what the operator may copy or type:
// copied, the line is exactly that.
QString WithWhole(const QString& lead, const QString& whole) { return lead + ":\n" + whole; }

// A command that sets `variable` to `value` for one start of the console.
QString StartWith(const QString& variable, const QString& value, PortPlatform platform) {
  // On Windows `set` lasts for the command window and starts nothing, so the line has no program
  // name; StartWithLead supplies the missing instruction.
  if (platform == PortPlatform::Windows) return "set " + variable + "=" + value;
  // A POSIX shell applies an assignment before a command to that run only, as in
  // "UART_DIALECT3=slcan:250k can-adapter-console".
  return variable + "=" + value + " " + kConsoleCommand;
}

// How a sentence that asks for a start with a variable set leads to StartWith's command.
QString StartWithLead(PortPlatform platform) {
  return platform == PortPlatform::Windows ? ": set it in a command window and start the console from there, for example"
                                           : ", for example";
}

QString PresentText(const QStringList& present) {
  if (present.isEmpty()) return "none of COM1 to COM9";
  if (present.size() == 1) return present.first();
  // All but the last are joined by commas: COM1, COM3 and COM4 give "COM1, COM3 and COM4". The two
  // cases above keep this from running with fewer than two entries.
  return QStringList(present.mid(0, present.size() - 1)).join(", ") + " and " + present.last();
}

// What COM<port> stood for: the device and how it was chosen.
QString MeaningText(const PortMeaning& m, const QStringList& present, PortPlatform platform) {
  // On Windows the system's name alone decides: empty means there is no such port, and the ports
  // that do exist are listed instead.
  if (platform == PortPlatform::Windows) {
    if (m.systemName.isEmpty()) return QString("Windows has no COM%1 now; it has %2.").arg(m.port).arg(PresentText(present));
    return QString("COM%1 is %2.").arg(m.port).arg(m.systemName);
  }
  // Tested before the system's name, so that a device chosen through the variable is explained by
  // the variable even when it has a name in by-id.
  if (m.chosenBy == UART_CHOSEN_BY_VARIABLE) {
    return WithWhole(QString("COM%1 stands for this device, as UART_COM%1 names it").arg(m.port), m.device);
  }
  if (!m.device.isEmpty() && !m.systemName.isEmpty()) {
    return WithWhole(QString("COM%1 stands for this device (%2 in /dev/serial/by-id)").arg(m.port).arg(m.systemName),
                     m.device);
  }
  if (!m.device.isEmpty()) return WithWhole(QString("COM%1 stands for this device").arg(m.port), m.device);
  // From here on the port has no device. With two devices found, COM5 reads "No serial device was
  // found for COM5: 2 were found, as COM1 to COM2."
  if (m.found == 0) return QString("No serial device was found for COM%1: none is present.").arg(m.port);
  const QString range = m.found == 1 ? "COM1" : QString("COM1 to COM%1").arg(m.found);
  return QString("No serial device was found for COM%1: %2 %3 found, as %4.")
      .arg(m.port)
      .arg(m.found)
      .arg(m.found == 1 ? "was" : "were", range);
}

QString NoDeviceText(const PortMeaning& m, PortPlatform platform) {
  // A port that has a system name exists although it could not be opened, so this must come before
  // the general Windows answer that there is no such port.
  if (platform == PortPlatform::Windows && !m.systemName.isEmpty()) {
    return QString(
               "Code 2: Windows could not open COM%1 as a serial port. Unplug the adapter and plug it in again; "
               "Device Manager shows whether its driver works.")
        .arg(m.port);
  }
  if (platform == PortPlatform::Windows) {
    return "Code 2: there is no such port. Plug the adapter in; Device Manager shows under Ports (COM & LPT) which "
           "COM number Windows gave it, and the port's settings (Advanced) can give it one of COM1 to COM9.";
  }
  // Comes before the test of the device path: a path named by the variable calls for correcting
  // the variable, not just for plugging in again.
  if (m.chosenBy == UART_CHOSEN_BY_VARIABLE) {
    return QString(
               "Code 2: UART_COM%1 names a device that is missing or is no serial device. Plug that device in, or "
               "start the console with UART_COM%1 naming the adapter's device, or without it to take the devices "
               "found.")
        .arg(m.port);
  }
  if (!m.device.isEmpty()) {
    return "Code 2: that device is gone or is no serial device (unplugged?). Plug the adapter in and press Open COM "
           "again.";
  }
  // Windows has returned above, so the example command is fixed to the POSIX form.
  return WithWhole(QString("Code 2: there is no such serial device. Plug the adapter in, or start the console with "
                           "UART_COM%1 set to its device, for example")
                       .arg(m.port),
                   StartWith(QString("UART_COM%1").arg(m.port), "/dev/ttyUSB0", PortPlatform::Posix));
}

QString PermissionText(const PortMeaning& m, PortPlatform platform) {
  if (platform == PortPlatform::Windows) return QString("Code 3: Windows denied access to COM%1.").arg(m.port);
  // The group stays empty when the device could not be examined, for example because it has gone
  // since; then there is nothing to advise.
  if (m.group.isEmpty()) return "Code 3: permission denied.";
  // Joining the group helps only if the group may both read and write the device, so this case
  // must be ruled out before the usermod command is offered.
  if (!m.groupMayOpen) {
    return QString(
               "Code 3: permission denied, and the device's group %1 may not open it either. Ask the administrator "
               "for access (for example a udev rule giving the device to the group dialout).")
        .arg(m.group);
  }
  // `$USER` is left for the shell to fill in, so the copied command fits whoever runs it.
  return WithWhole(QString("Code 3: permission denied: the device belongs to the group %1. Join it with this "
                           "command, then log in again")
                       .arg(m.group),
                   QString("sudo usermod -aG %1 $USER").arg(m.group));
}

// The device as the code texts name it.
QString Subject(const PortMeaning& m, PortPlatform platform) {
  // On POSIX MeaningText has already shown the path on the line above, so "the device" is enough.
  return platform == PortPlatform::Windows ? QString("COM%1").arg(m.port) : QString("the device");
}

// Whole megabits are shown as Mbit/s: 1000000 gives "1 Mbit/s" and 800000 gives "800 kbit/s". The
// division drops any rest below 1 kbit/s.
QString BitRateText(std::uint32_t bitRate) {
  if (bitRate % 1'000'000 == 0) return QString("%1 Mbit/s").arg(bitRate / 1'000'000);
  return QString("%1 kbit/s").arg(bitRate / 1'000);
}

// An slcan command of the opening, as sent, with what it asks.
QString SlcanCommandText(const DialectMeaning& d) {
  // A bit rate of 500000 with digit 6 reads "S6 (CAN bit rate 500 kbit/s)". A command not listed
  // is shown by its number.
  switch (d.failedCommand) {
    case UART_SLCAN_CLOSE_CHANNEL:
      return "C (close the CAN channel)";
    case UART_SLCAN_BIT_RATE:
      return QString("S%1 (CAN bit rate %2)").arg(d.bitRateDigit).arg(BitRateText(d.bitRate));
    case UART_SLCAN_TIME_STAMPS:
      return "Z0 (time stamps off)";
    case UART_SLCAN_OPEN_CHANNEL:
      return "O (open the CAN channel)";
    default:
      return QString("command %1").arg(d.failedCommand);
  }
}

QString AdapterText(const PortMeaning& m, const TSerialSettings& s, PortPlatform platform) {
  const DialectMeaning& d = m.dialect;
  const QString command = SlcanCommandText(d);
  // Silence differs from a refusal: the adapter may run at another baud rate or speak another
  // dialect, so the advice covers both.
  if (d.failedAnswer == UART_ANSWER_NONE) {
    return QString(
               "Code 12: the adapter did not answer %1 within %2 ms. Check that it speaks slcan and is set for %3 "
               "baud (its manual names its rate); if it speaks the console's own lines, start the console without "
               "UART_DIALECT%4.")
        .arg(command)
        .arg(UART_SLCAN_ANSWER_MS)
        .arg(s.COMBaud)
        .arg(m.port);
  }
  // The one refusal the operator can cure with a setting, so it comes with a command to copy; any
  // other refused command gets the general advice below.
  if (d.failedCommand == UART_SLCAN_BIT_RATE) {
    return WithWhole(QString("Code 12: the adapter refused %1. Start the console with a bit rate it takes in "
                             "UART_DIALECT%2%3")
                         .arg(command)
                         .arg(m.port)
                         .arg(StartWithLead(platform)),
                     StartWith(QString("UART_DIALECT%1").arg(m.port), "slcan:250k", platform));
  }
  return QString(
             "Code 12: the adapter refused %1. Unplug it and plug it in again; if it still refuses, another program "
             "may be using it.")
      .arg(command);
}

// When the previous close of the device may have finished, for the operator.
QString ClosingLeftText(std::uint32_t leftMs) {
  // This value means that no end can be told, so it must be caught before the arithmetic below
  // treats it as milliseconds.
  if (leftMs == UART_CLOSING_UNBOUNDED) {
    return "Press Open COM again once the adapter reads again, or unplug it and plug it in again to end the close "
           "now.";
  }
  // Rounded up, so the promised time is never shorter than the real one: 1000 ms gives 1 second,
  // and 1001 ms gives 2.
  const std::uint32_t seconds = (leftMs + 999) / 1000;
  return QString("It ends within %1 %2 at the latest (sooner once the adapter reads again): press Open COM again "
                 "then, or unplug the adapter and plug it in again to end it now.")
      .arg(seconds)
      .arg(seconds == 1 ? "second" : "seconds");
}

QString ClosingText(const PortMeaning& m, PortPlatform platform) {
  return QString("Code 14: the previous close of %1 in this console is still finishing: its driver holds the close "
                 "while the adapter takes nothing more of what was left to send. %2")
      .arg(platform == PortPlatform::Windows ? QString("COM%1").arg(m.port) : QString("this device"),
           ClosingLeftText(m.closingLeftMs));
}

QString DialectSettingText(const PortMeaning& m) {
  // The setting is free text from the operator and is filled in last, so a "%1" typed in it is
  // shown as it is and not taken for a place marker.
  return QString(
             "Code 13: UART_DIALECT%1 is \"%2\", which names no dialect. It takes console (the console's own lines, "
             "as when it is not set), slcan (at 500 kbit/s) or slcan with a CAN bit rate: slcan:10k, slcan:20k, "
             "slcan:50k, slcan:100k, slcan:125k, slcan:250k, slcan:500k, slcan:800k or slcan:1M. Start the console "
             "with one of them, or without it.")
      .arg(m.port)
      .arg(m.dialect.setting);
}

// What COM<port> speaks and what its adapter answered, for the port box: empty for the console's own lines.
QString DialectMappingText(const PortMeaning& m) {
  // Each part brings its own leading comma or semicolon, because StandsFor appends the result to
  // the device's text, as in ", slcan at 500 kbit/s; the adapter refused 1 line".
  const DialectMeaning& d = m.dialect;
  QString text;
  if (d.kind == UART_DIALECT_SLCAN) text = ", slcan at " + BitRateText(d.bitRate);
  if (d.kind == UART_DIALECT_INVALID) text = QString(", UART_DIALECT%1 names no dialect").arg(m.port);
  if (d.refusedLines > 0) {
    text += QString("; the adapter refused %1 %2").arg(d.refusedLines).arg(d.refusedLines == 1 ? "line" : "lines");
  }
  if (!d.lastAnswer.isEmpty()) text += "; its last answer: " + d.lastAnswer;
  return text;
}

// What UartDescribeDialect tells of COM<port>.
DialectMeaning DialectMeaningOf(std::int8_t port, std::uint8_t which) {
  // The library is asked twice: first without buffers, to learn the two lengths, then with buffers
  // of that size.
  UartDialectFacts facts{};
  UartDescribeDialect(port, which, &facts, nullptr, 0, nullptr, 0);
  // One byte more than the length leaves room for the terminator, and the zero filling keeps the
  // buffer a valid C string even if nothing is written to it. The size passed on is capped at
  // 65535, the most its 16-bit parameter holds.
  QByteArray setting(static_cast<qsizetype>(facts.settingLength) + 1, '\0');
  QByteArray answer(static_cast<qsizetype>(facts.answerLength) + 1, '\0');
  UartDescribeDialect(port, which, &facts, setting.data(),
                      static_cast<std::uint16_t>(qMin<qsizetype>(setting.size(), 65535)), answer.data(),
                      static_cast<std::uint16_t>(qMin<qsizetype>(answer.size(), 65535)));
  // The setting is decoded in the system's encoding. The answer is decoded as Latin-1, which turns
  // every byte into one character, so even garbled bytes from the adapter can be shown.
  return {facts.dialect,
          facts.bitRate,
          facts.bitRateDigit,
          QString::fromLocal8Bit(setting.constData()),
          facts.failedCommand,
          facts.failedAnswer,
          facts.refusedLines,
          QString::fromLatin1(answer.constData())};
}

#ifndef _WIN32
// Whether the device exists, the group owning it and whether that group may read and write it.
void AddAccess(PortMeaning& m) {
  struct stat status {};
  // A port without a device keeps the access fields as they were.
  if (m.device.isEmpty()) return;
  // `stat` follows symbolic links, so a link to a device is judged by the device it leads to.
  m.present = ::stat(QFile::encodeName(m.device).constData(), &status) == 0;
  if (!m.present) return;
  group buffer{};
  group* found = nullptr;
  std::vector<char> names(16384);
  // Both tests are needed: getgrgid_r also returns 0 when the group has no entry, and then leaves
  // `found` null. The name points into `names`, so it is copied into a QString before that buffer
  // goes.
  if (::getgrgid_r(status.st_gid, &buffer, names.data(), names.size(), &found) == 0 && found != nullptr) {
    m.group = QString::fromLocal8Bit(found->gr_name);
  } else {
    // A group without an entry is shown by its number, so the permission text still has something
    // to name.
    m.group = QString::number(status.st_gid);
  }
  // Both bits must be set: mode 0660 passes, while 0640 lets the group read only and fails.
  m.groupMayOpen = (status.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
}
#endif

}  // namespace

// `which` chooses between what the port stands for now and what it stood for at the last opening.
// As in DialectMeaningOf, a first call gets the lengths and a second one the texts.
PortMeaning PortMeaningOf(int port, std::uint8_t which) {
  const auto number = static_cast<std::int8_t>(port);
  UartPortFacts facts{};
  UartDescribePort(number, which, &facts, nullptr, 0, nullptr, 0);
  QByteArray path(static_cast<qsizetype>(facts.pathLength) + 1, '\0');
  QByteArray name(static_cast<qsizetype>(facts.nameLength) + 1, '\0');
  UartDescribePort(number, which, &facts, path.data(), static_cast<std::uint16_t>(qMin<qsizetype>(path.size(), 65535)),
                   name.data(), static_cast<std::uint16_t>(qMin<qsizetype>(name.size(), 65535)));
  PortMeaning meaning;
  meaning.port = port;
  meaning.device = QString::fromLocal8Bit(path.constData());
  meaning.systemName = QString::fromLocal8Bit(name.constData());
  meaning.found = facts.found;
  meaning.chosenBy = facts.chosenBy;
  meaning.refusedBy = facts.refusedBy;
  meaning.closingLeftMs = facts.closingLeftMs;
  meaning.dialect = DialectMeaningOf(number, which);
#ifndef _WIN32
  // Looks at the device at the moment of this call, even when the other facts describe the last
  // opening; presence, group and group rights may therefore have changed since.
  AddAccess(meaning);
#endif
  return meaning;
}

// Holds COM1 to COM9 in ascending order, ports without a device included; PortRuns depends on that
// order.
QList<PortMeaning> PortsNow() {
  QList<PortMeaning> ports;
  for (int port = 1; port <= kPorts; ++port) ports << PortMeaningOf(port, UART_DESCRIBE_NOW);
  return ports;
}

QStringList PresentPorts(const QList<PortMeaning>& ports) {
  QStringList present;
  for (const PortMeaning& m : ports) {
    // Counts a port as present by its system name. That suits Windows; a POSIX device without a
    // name in by-id would be left out.
    if (!m.systemName.isEmpty()) present << QString("COM%1").arg(m.port);
  }
  return present;
}

QString FailedOpenText(std::uint16_t code, const TSerialSettings& settings, const PortMeaning& tried,
                       std::uint16_t refusedSetting, const QStringList& present, PortPlatform platform) {
  // The first line of each answer except code 1: a number outside the range stands for nothing
  // that could be described.
  const QString meaning = MeaningText(tried, present, platform) + "\n";
  switch (code) {
    case UART_ERR_PORT_RANGE:
      return "Code 1: the port number is outside COM1 to COM9.";
    case UART_ERR_NO_DEVICE:
      return meaning + NoDeviceText(tried, platform);
    case UART_ERR_PERMISSION:
      return meaning + PermissionText(tried, platform);
    case UART_ERR_BUSY:
      return meaning + QString("Code 4: %1 is busy: another program has it open. Close it there first.")
                           .arg(Subject(tried, platform));
    case UART_ERR_UNSUPPORTED:
      return meaning + RefusalText(settings, tried, refusedSetting, platform);
    case UART_ERR_IO:
      return meaning + QString("Code 6: %1 failed while being opened. Unplug the adapter and plug it in again.")
                           .arg(Subject(tried, platform));
    case UART_ERR_ADAPTER:
      return meaning + AdapterText(tried, settings, platform);
    case UART_ERR_DIALECT:
      return meaning + DialectSettingText(tried);
    case UART_ERR_CLOSING:
      return meaning + ClosingText(tried, platform);
    default:
      // A code not listed is still reported by its number, so that the failure is never silent.
      return meaning + QString("Code %1: an unexpected answer of the serial library.").arg(code);
  }
}

QString OpenErrorDetails(std::uint16_t code, const TSerialSettings& settings) {
  const int port = settings.COMPort;
  // Only the Windows text lists the ports present, so the nine queries are spared elsewhere; the
  // POSIX text uses the count in `found`.
  const QStringList present = kThisPlatform == PortPlatform::Windows ? PresentPorts(PortsNow()) : QStringList();
  return FailedOpenText(code, settings, PortMeaningOf(port, UART_DESCRIBE_LAST_OPEN), UartRefusedSetting(settings.COMPort),
                        present, kThisPlatform);
}

// One `arg` fills both places of COM%1, since Qt replaces every occurrence of the lowest marker.
QString DeviceGoneText(const PortMeaning& opened, PortPlatform platform) {
  return MeaningText(opened, {}, platform) +
         QString("\nIt went away while COM%1 was open (unplugged?), so COM%1 was closed; every line it sent before "
                 "is in the list. Plug the adapter in and press Open COM.")
             .arg(opened.port);
}

QString DeviceGoneDetails(const TSerialSettings& settings) {
  // Asks for the last opening, not for now: with the device gone, the number may stand for nothing
  // or for another device.
  return DeviceGoneText(PortMeaningOf(settings.COMPort, UART_DESCRIBE_LAST_OPEN), kThisPlatform);
}

namespace {

// What COMn stands for; empty where it stands for nothing (no device, nothing else to tell).
QString StandsFor(const PortMeaning& m, PortPlatform platform) {
  QString stands;
  if (platform == PortPlatform::Windows) {
    stands = m.systemName;
  } else if (!m.device.isEmpty()) {
    stands = Named(m.device, m.systemName);
    if (m.chosenBy == UART_CHOSEN_BY_VARIABLE) {
      // A device named by the variable is listed even when it is not there, as in "/dev/ttyUSB0,
      // as UART_COM3 names it, missing", so a wrong name shows up.
      stands += QString(", as UART_COM%1 names it%2").arg(m.port).arg(m.present ? "" : ", missing");
    }
  }
  const QString dialect = DialectMappingText(m);
  // The dialect's text begins with a separator and needs words before it: "no device, slcan at 500
  // kbit/s". Being non-empty, the result also gives the port a line of its own in PortsMapping.
  if (stands.isEmpty() && !dialect.isEmpty()) stands = platform == PortPlatform::Windows ? "not present" : "no device";
  return stands + dialect;
}

// "COM3", "COM3, COM4", "COM3 to COM9": runs of three or more as their ends.
QString PortRuns(const QList<int>& ports) {
  // Expects ascending numbers. For 1, 2, 4, 5, 6 the first run ends at 2 and is written singly,
  // the second spans three ports, and the result is "COM1, COM2, COM4 to COM6".
  QStringList runs;
  for (qsizetype first = 0; first < ports.size();) {
    qsizetype last = first;
    while (last + 1 < ports.size() && ports[last + 1] == ports[last] + 1) ++last;
    // The difference of the indexes is one less than the length of the run, so 2 means three
    // ports.
    if (last - first >= 2) {
      runs << QString("COM%1 to COM%2").arg(ports[first]).arg(ports[last]);
    } else {
      for (qsizetype i = first; i <= last; ++i) runs << QString("COM%1").arg(ports[i]);
    }
    // Goes on behind the run just written, so the outer loop always advances and no port is
    // written twice.
    first = last + 1;
  }
  return runs.join(", ");
}

}  // namespace

// One line for each port that stands for something, in the order given; the rest share a single
// closing line such as "COM3 to COM9: no device".
QString PortsMapping(const QList<PortMeaning>& ports, PortPlatform platform) {
  QStringList lines;
  QList<int> standingForNothing;
  for (const PortMeaning& m : ports) {
    const QString stands = StandsFor(m, platform);
    if (stands.isEmpty()) {
      standingForNothing << m.port;
    } else {
      lines << QString("COM%1: %2").arg(m.port).arg(stands);
    }
  }
  if (!standingForNothing.isEmpty()) {
    lines << PortRuns(standingForNothing) + (platform == PortPlatform::Windows ? ": not present" : ": no device");
  }
  return lines.join('\n');
}
