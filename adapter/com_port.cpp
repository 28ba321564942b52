/*
 * Decides what a COM port number stands for and opens it. OpenPortDevice takes the result of
 * DeviceOfPort and tests its path again to pick the simulated adapter or the system's serial
 * device.
 */
#include "adapter/com_port.h"

#include <cstdlib>
#include <string>

#include "adapter/simulated_adapter.h"
#include "adapter/uart.h"

namespace adapter {

PortDevice DeviceOfPort(int port, SearchAge age) {
  PortDevice device = ResolvePortDevice(port, age);
  const char* named = std::getenv(("UART_COM" + std::to_string(port)).c_str());
  if (named == nullptr || !NamesSimulatedAdapter(named)) return device;
  const std::optional<SimulatedAdapterOptions> options = SimulatedAdapterOptionsOf(named);
  device.path = named;
  // A recognised name that yields no options still replaces the path, so the port does not fall
  // back to the system's device.
  device.systemName = options ? DescribeSimulatedAdapter(*options) : "no simulated adapter of this library";
  device.chosenBy = UART_CHOSEN_BY_VARIABLE;
  return device;
}

std::uint16_t OpenPortDevice(const PortDevice& device, const LineSettings& settings,
                             std::unique_ptr<SerialDevice>& opened, std::uint16_t& refused) {
  if (NamesSimulatedAdapter(device.path)) return OpenSimulatedAdapter(device.path, opened);
  return OpenSerialDevice(device.path, settings, opened, refused);
}

}  // namespace adapter
