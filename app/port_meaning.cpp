#include "app/port_meaning.h"

#include <QStringList>
#include <array>

#include "adapter/uart.h"

namespace {

constexpr int kPorts = 9;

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

QString StopBitsName(std::uint8_t stopBits) {
  switch (stopBits) {
    case 0:
      return "1";
    case 1:
      return "1.5";
    case 2:
      return "2";
    default:
      return QString::number(stopBits);
  }
}

// The settings, as the boxes show them.
QString SettingsText(const TSerialSettings& s) {
  return QString("%1 baud, %2 data bits, parity %3, %4 stop bits")
      .arg(s.COMBaud)
      .arg(s.COMDataBits)
      .arg(ParityName(s.COMParity), StopBitsName(s.COMStopBits));
}

// The setting the library says the open refused, or the likely ones when it
// cannot tell.
QString RefusedSettingText(std::uint16_t refused, const TSerialSettings& s) {
  switch (refused) {
    case UART_SETTING_BAUD:
      return QString("It refused the baud rate %1: choose a lower one (a 16550 goes no faster than 115200).")
          .arg(s.COMBaud);
    case UART_SETTING_DATA_BITS:
      return QString("It refused %1 data bits (FTDI adapters take only 7 or 8).").arg(s.COMDataBits);
    case UART_SETTING_PARITY:
      return QString("It refused parity %1.").arg(ParityName(s.COMParity));
    case UART_SETTING_STOP_BITS:
      if (s.COMStopBits == 1 && s.COMDataBits != 5) return "It refused 1.5 stop bits: they exist only with 5 data bits.";
      if (s.COMStopBits == 2 && s.COMDataBits == 5) return "It refused 2 stop bits: they cannot be had with 5 data bits.";
      return QString("It refused %1 stop bits.").arg(StopBitsName(s.COMStopBits));
    default:
      break;
  }
  QStringList hints;
  if (s.COMBaud > 115200) hints << QString("%1 baud: many UARTs (a 16550 among them) go no faster than 115200.").arg(s.COMBaud);
  if (s.COMDataBits < 7) hints << QString("%1 data bits: many USB adapters (FTDI among them) take only 7 or 8.").arg(s.COMDataBits);
  if (s.COMParity != 0) hints << QString("parity %1: some adapters take no parity.").arg(ParityName(s.COMParity));
  return hints.join(' ');
}

}  // namespace

PortMeaning PortMeaningOf(int port) {
  std::array<char, 256> device{};
  std::uint16_t found = 0;
  UartPortDevice(static_cast<std::int8_t>(port), device.data(), static_cast<std::uint16_t>(device.size()), &found);
  return {QString::fromLocal8Bit(device.data()), found};
}

QString PortMeaningText(int port, const PortMeaning& meaning) {
  if (!meaning.device.isEmpty()) return QString("COM%1 stands for %2.").arg(port).arg(meaning.device);
  if (meaning.found == 0) return QString("No serial device was found for COM%1: none is present.").arg(port);
  const QString range = meaning.found == 1 ? "COM1" : QString("COM1 to COM%1").arg(meaning.found);
  return QString("No serial device was found for COM%1: %2 %3 found, as %4.")
      .arg(port)
      .arg(meaning.found)
      .arg(meaning.found == 1 ? "was" : "were", range);
}

QString OpenCodeText(std::uint16_t code, const TSerialSettings& settings) {
  const int port = settings.COMPort;
  switch (code) {
    case UART_ERR_PORT_RANGE:
      return "The port number is outside COM1 to COM9.";
    case UART_ERR_NO_DEVICE:
      return QString(
                 "Code 2: there is no such serial device. Plug the adapter in, or set UART_COM%1 to its "
                 "device (for example UART_COM%1=/dev/ttyUSB0) before starting the console.")
          .arg(port);
    case UART_ERR_PERMISSION:
      return "Code 3: permission denied. Serial devices belong to the group dialout: "
             "sudo usermod -aG dialout $USER, then log in again.";
    case UART_ERR_BUSY:
      return "Code 4: the device is busy: another program (or another port of this console) has it open. "
             "Close it there first.";
    case UART_ERR_UNSUPPORTED:
      return QString("Code 5: the device refused a setting (%1). %2")
          .arg(SettingsText(settings), RefusedSettingText(UartRefusedSetting(settings.COMPort), settings))
          .trimmed();
    case UART_ERR_IO:
      return "Code 6: the device failed while being opened.";
    default:
      return QString("Code %1: an unexpected answer of the serial library.").arg(code);
  }
}

QString OpenErrorDetails(std::uint16_t code, const TSerialSettings& settings) {
  const int port = settings.COMPort;
  return PortMeaningText(port, PortMeaningOf(port)) + "\n" + OpenCodeText(code, settings);
}

QString PortsToolTip() {
  QStringList lines;
  for (int port = 1; port <= kPorts; ++port) {
    const PortMeaning meaning = PortMeaningOf(port);
    lines << QString("COM%1: %2").arg(port).arg(meaning.device.isEmpty() ? "no device" : meaning.device);
  }
  return lines.join('\n');
}
