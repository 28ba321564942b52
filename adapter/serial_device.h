#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "adapter/line_settings.h"

namespace adapter {

// Outcome of one transfer with the device.
enum class DeviceStatus {
  Ok,
  Disconnected,  // hung up: USB adapter unplugged, pty master closed
  TimedOut,      // nothing could be transferred within the allowed wait
  Interrupted,   // Interrupt() was called
  Failed,        // any other error
};

// A wait without limit, for Read and Write.
inline constexpr std::chrono::milliseconds kWaitForever{-1};

// One open serial device, the only part of the library that differs between
// operating systems. Read runs on one thread while Write and SettleOutput run
// on another; Interrupt may be called from any thread at any time. The
// destructor closes the device; no call may be running then.
class SerialDevice {
 public:
  virtual ~SerialDevice() = default;

  // Copies what the device has received, at most into.size() bytes, into
  // `into` and its count into `received`. When nothing has arrived, waits up
  // to `wait` (0: not at all, kWaitForever: no limit) for bytes. Ok with
  // received 0 when the wait passed. Disconnected once the device has hung up
  // and every byte it received before was read.
  virtual DeviceStatus Read(std::span<char> into, std::chrono::milliseconds wait, std::size_t& received) = 0;

  // Hands the device some of `bytes` (a leading part, perhaps all) and their
  // count in `written`. When the device takes nothing, waits up to `wait` for
  // room; TimedOut with written 0 when the wait passed.
  virtual DeviceStatus Write(std::string_view bytes, std::chrono::milliseconds wait, std::size_t& written) = 0;

  // Gives output the device still holds at most `timeout` to leave, then
  // discards the rest. A close that follows then never waits for a stuck line.
  virtual void SettleOutput(std::chrono::milliseconds timeout) = 0;

  // Wakes a Read or Write that waits, now and for ever after: from then on
  // both answer Interrupted at once. Used at close.
  virtual void Interrupt() = 0;
};

// Opens `device` as a serial line with `settings`, exclusively, and gives
// UART_OK with the open device in `opened`, or a code (uart.h) with `opened`
// left empty. Settings the device does not take are refused
// (UART_ERR_UNSUPPORTED, with the UART_SETTING_* it refused in `refused`),
// never replaced; nothing received before the open is read. Implemented once
// per operating system.
std::uint16_t OpenSerialDevice(const std::string& device, const LineSettings& settings,
                               std::unique_ptr<SerialDevice>& opened, std::uint16_t& refused);

// How long this library's previous close of `device` may still take at most
// in its driver (while it does, an open answers UART_ERR_CLOSING): 0 when
// none is under way, nothing when the driver sets no bound. Implemented once
// per operating system.
std::optional<std::chrono::milliseconds> ClosingLeft(const std::string& device);

// What COM<port> (port 1..9) stands for, resolved at every open.
struct PortDevice {
  std::string path;        // the device to open; empty when none was found for the port
  std::string systemName;  // what the system calls it (/dev/serial/by-id name; Windows' device and friendly name)
  std::size_t found = 0;   // serial devices the search found (on Windows: COM1 to COM9 present)
  std::uint8_t chosenBy = 0;  // a UART_CHOSEN_* value of uart.h
};

// Whether a search shared by queries will do (a query: COM1 to COM9 asked in
// turn share one, until a device comes or goes), or the devices present now
// must be searched (an open).
enum class SearchAge { Now, RecentWillDo };

// The device of COM<port>. Implemented once per operating system.
PortDevice ResolvePortDevice(int port, SearchAge age);

// Names the calling thread (at most 15 characters), as tools that list
// threads show it. Implemented once per operating system.
void NameThisThread(const char* name);

}  // namespace adapter
