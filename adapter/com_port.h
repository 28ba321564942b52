#pragma once

#include "adapter/serial_device.h"

namespace adapter {

// What COM<port> (1..9) stands for at an open or a query: the library's
// simulated adapter where UART_COM<port> names it (adapter/simulated_adapter.h,
// on every system), else the system's device (ResolvePortDevice).
PortDevice DeviceOfPort(int port, SearchAge age);

// Opens what DeviceOfPort gave: the simulated adapter, or the serial device
// through OpenSerialDevice (the same codes).
std::uint16_t OpenPortDevice(const PortDevice& device, const LineSettings& settings,
                             std::unique_ptr<SerialDevice>& opened, std::uint16_t& refused);

}  // namespace adapter
