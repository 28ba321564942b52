#include "adapter/serial_device.h"

#include <cstdlib>

namespace adapter {

std::string ResolvePortDevice(int port) {
  const std::string variable = "UART_COM" + std::to_string(port);
  const char* device = std::getenv(variable.c_str());
  if (device != nullptr && *device != '\0') return device;
  return "/dev/ttyS" + std::to_string(port - 1);
}

}  // namespace adapter
