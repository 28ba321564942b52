// Opening a COM port as a serial line, as UartOpen describes it (uart.h).
// Overlapped, so that a read waiting never holds up a write; no sharing, so
// that another program's open fails with ERROR_ACCESS_DENIED (wine does not
// refuse a second open: the port slot keeps this library's own). A ReadFile
// returns at once with what is there; the device waits on EV_RXCHAR instead.
#include <windows.h>

#include <string>

#include "adapter/serial_device.h"
#include "adapter/uart.h"
#include "adapter/win32/dcb_settings.h"
#include "adapter/win32/unique_handle.h"
#include "adapter/win32/win32_device.h"

namespace adapter {
namespace {

std::uint16_t CodeOfOpenError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
    case ERROR_DEV_NOT_EXIST:
      return UART_ERR_NO_DEVICE;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return UART_ERR_BUSY;
    default:
      return UART_ERR_IO;
  }
}

std::wstring Widened(const std::string& path) { return std::wstring(path.begin(), path.end()); }

std::uint16_t ApplySettings(HANDLE port, const LineSettings& settings, std::uint16_t& refused) {
  DCB current{};
  current.DCBlength = sizeof current;
  if (!::GetCommState(port, &current)) return UART_ERR_NO_DEVICE;
  const std::optional<DCB> wanted = BuildDcb(settings, current);
  if (!wanted) return UART_ERR_UNSUPPORTED;
  DCB asked = *wanted;  // SetCommState takes a non-const pointer
  if (!::SetCommState(port, &asked)) {
    return ::GetLastError() == ERROR_INVALID_PARAMETER ? UART_ERR_UNSUPPORTED : UART_ERR_IO;
  }
  DCB actual{};
  actual.DCBlength = sizeof actual;
  if (!::GetCommState(port, &actual)) return UART_ERR_IO;
  if (SettingsTaken(*wanted, actual)) return UART_OK;
  refused = SettingNotTaken(*wanted, actual);
  return UART_ERR_UNSUPPORTED;
}

bool PrepareTransfers(HANDLE port) {
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  DWORD errors = 0;
  return ::SetCommTimeouts(port, &timeouts) && ::SetCommMask(port, EV_RXCHAR) &&
         ::PurgeComm(port, PURGE_RXABORT | PURGE_RXCLEAR) &&
         ::ClearCommError(port, &errors, nullptr);
}

}  // namespace

// A port's close never outlives CloseHandle here: none is ever under way.
std::optional<std::chrono::milliseconds> ClosingLeft(const std::string& /*device*/) {
  return std::chrono::milliseconds::zero();
}

std::uint16_t OpenSerialDevice(const std::string& path, const LineSettings& settings,
                               std::unique_ptr<SerialDevice>& opened, std::uint16_t& refused) {
  if (!BuildDcb(settings, DCB{})) return UART_ERR_UNSUPPORTED;

  UniqueHandle port(::CreateFileW(Widened(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED, nullptr));
  if (!port.Valid()) return CodeOfOpenError(::GetLastError());
  const std::uint16_t code = ApplySettings(port.Get(), settings, refused);
  if (code != UART_OK) return code;
  if (!PrepareTransfers(port.Get())) return UART_ERR_IO;

  UniqueHandle interrupt(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!interrupt.Valid()) return UART_ERR_IO;
  opened = std::make_unique<Win32SerialDevice>(std::move(port), std::move(interrupt));
  return UART_OK;
}

}  // namespace adapter
