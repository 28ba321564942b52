#include <cstdlib>

#include "adapter/posix/serial_search.h"
#include "adapter/serial_device.h"

namespace adapter {

// UART_COM<n>, when set and not empty, names COMn's device (missing or not,
// no search then); otherwise COMn is the n-th serial device the search finds.
PortDevice ResolvePortDevice(int port) {
  const std::string variable = "UART_COM" + std::to_string(port);
  const std::vector<std::string> devices = FindSerialDevices();
  const char* named = std::getenv(variable.c_str());
  if (named != nullptr && *named != '\0') return {named, devices.size()};
  const auto index = static_cast<std::size_t>(port - 1);
  return {index < devices.size() ? devices[index] : "", devices.size()};
}

}  // namespace adapter
