#include "adapter/serial_device.h"
#include "adapter/uart.h"

namespace adapter {

// Windows names COM ports itself; the \\.\ form also reaches COM10 and above.
PortDevice ResolvePortDevice(int port, SearchAge /*age: nothing is searched*/) {
  return {"\\\\.\\COM" + std::to_string(port), "", 0, UART_CHOSEN_BY_SYSTEM};
}

}  // namespace adapter
