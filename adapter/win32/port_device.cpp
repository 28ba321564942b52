#include "adapter/serial_device.h"

namespace adapter {

// Windows names COM ports itself; the \\.\ form also reaches COM10 and above.
PortDevice ResolvePortDevice(int port) { return {"\\\\.\\COM" + std::to_string(port), 0}; }

}  // namespace adapter
