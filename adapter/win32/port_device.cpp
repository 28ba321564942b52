// What Windows tells of its COM ports: the device QueryDosDevice names for
// COMn, and the friendly name Device Manager shows (SetupAPI, the Ports class).
#include <windows.h>
// windows.h first: SetupAPI's header needs its types.
#include <setupapi.h>
// initguid.h first: devguid.h then defines GUID_DEVCLASS_PORTS ("Ports (COM & LPT)").
#include <initguid.h>
#include <devguid.h>

#include <string>
#include <vector>

#include "adapter/serial_device.h"
#include "adapter/uart.h"

namespace adapter {
namespace {

constexpr int kPorts = 9;

std::string ComName(int port) { return "COM" + std::to_string(port); }

// The first device QueryDosDevice names for `name`, or empty when Windows has no such device.
std::string DosDeviceOf(const std::string& name) {
  std::vector<char> target(MAX_PATH);
  while (::QueryDosDeviceA(name.c_str(), target.data(), static_cast<DWORD>(target.size())) == 0) {
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || target.size() >= 65536) return "";
    target.resize(target.size() * 2);
  }
  return target.data();
}

// A device's registry text value (PortName), or empty.
std::string RegistryText(HKEY key, const char* value) {
  char text[256] = {};
  DWORD size = sizeof text - 1;
  DWORD type = 0;
  if (::RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return "";
  }
  return text;
}

// The friendly name of the Ports-class device whose port name is `name`, e.g.
// "USB Serial Port (COM5)"; empty when SetupAPI knows none.
std::string FriendlyNameOf(const std::string& name) {
  const HDEVINFO devices = ::SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) return "";
  std::string friendly;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; friendly.empty() && ::SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
    const HKEY key = ::SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) continue;
    const bool thisPort = RegistryText(key, "PortName") == name;
    ::RegCloseKey(key);
    char text[256] = {};
    if (thisPort && ::SetupDiGetDeviceRegistryPropertyA(devices, &device, SPDRP_FRIENDLYNAME, nullptr,
                                                        reinterpret_cast<BYTE*>(text), sizeof text - 1, nullptr)) {
      friendly = text;
    }
  }
  ::SetupDiDestroyDeviceInfoList(devices);
  return friendly;
}

std::size_t PresentPorts() {
  std::size_t present = 0;
  for (int port = 1; port <= kPorts; ++port) present += DosDeviceOf(ComName(port)).empty() ? 0 : 1;
  return present;
}

}  // namespace

// Windows names COM ports itself; the \\.\ form also reaches COM10 and above.
PortDevice ResolvePortDevice(int port, SearchAge /*age: asking Windows costs little*/) {
  const std::string name = ComName(port);
  const std::string dosDevice = DosDeviceOf(name);
  std::string systemName = dosDevice;
  if (!dosDevice.empty()) {
    const std::string friendly = FriendlyNameOf(name);
    if (!friendly.empty()) systemName = friendly + ", " + dosDevice;
  }
  return {"\\\\.\\" + name, systemName, PresentPorts(), UART_CHOSEN_BY_SYSTEM};
}

}  // namespace adapter
