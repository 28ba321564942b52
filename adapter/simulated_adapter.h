#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "adapter/serial_device.h"

namespace adapter {

// The library's own simulated adapter, a device in memory that any COM port
// can stand for, on every system: UART_COM<n>=simulated. It speaks the
// console's lines, takes every line setting, and
//   - echo: sends back every CAN line it is sent, as a received frame;
//   - generate: sends numbered frames (can/frame_generator.h, kinds t, T, e,
//     E in turn) at `rate` a second from the open on.
// The device text is "simulated" (echo and generate, 2 a second) or
// "simulated:" and a comma-separated list of echo, generate and rate=N
// (1 to 1000 frames a second; with generate), e.g.
// "simulated:generate,rate=100".
struct SimulatedAdapterOptions {
  bool echo = false;
  bool generate = false;
  unsigned rate = 2;
};

inline constexpr std::string_view kSimulatedAdapter = "simulated";

// Whether `device` names the simulated adapter (well or badly).
bool NamesSimulatedAdapter(std::string_view device);

// The options `device` names, or nothing when it is not a simulated adapter's text.
std::optional<SimulatedAdapterOptions> SimulatedAdapterOptionsOf(std::string_view device);

// What the port box says the simulated adapter is, e.g. "the library's
// simulated adapter: echo, 2 generated frames a second".
std::string DescribeSimulatedAdapter(const SimulatedAdapterOptions& options);

// UART_OK with the simulated adapter `device` names in `opened`, or
// UART_ERR_NO_DEVICE when its options name none.
std::uint16_t OpenSimulatedAdapter(std::string_view device, std::unique_ptr<SerialDevice>& opened);

}  // namespace adapter
