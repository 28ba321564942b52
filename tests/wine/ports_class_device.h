#pragma once

// A device of Device Manager's "Ports (COM & LPT)" class, made through SetupAPI
// for a test and removed after it, as a USB serial adapter's driver makes one.

#include <windows.h>
// windows.h first: SetupAPI's header needs its types.
#include <setupapi.h>
// initguid.h first: devguid.h then defines GUID_DEVCLASS_PORTS ("Ports (COM & LPT)").
#include <initguid.h>
#include <devguid.h>

#include <cstring>

namespace test {

class PortsClassDevice {
 public:
  PortsClassDevice(const char* portName, const char* friendlyName) {
    devices_ = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr);
    device_.cbSize = sizeof device_;
    made_ = devices_ != INVALID_HANDLE_VALUE &&
            SetupDiCreateDeviceInfoA(devices_, "PORTS", &GUID_DEVCLASS_PORTS, nullptr, nullptr, DICD_GENERATE_ID, &device_) &&
            SetupDiRegisterDeviceInfo(devices_, &device_, 0, nullptr, nullptr, nullptr) &&
            SetupDiSetDeviceRegistryPropertyA(devices_, &device_, SPDRP_FRIENDLYNAME,
                                              reinterpret_cast<const BYTE*>(friendlyName),
                                              DWORD(std::strlen(friendlyName) + 1));
    const HKEY key = made_ ? SetupDiCreateDevRegKeyA(devices_, &device_, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr)
                           : HKEY(INVALID_HANDLE_VALUE);
    made_ = made_ && key != INVALID_HANDLE_VALUE &&
            RegSetValueExA(key, "PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(portName),
                           DWORD(std::strlen(portName) + 1)) == ERROR_SUCCESS;
    if (key != INVALID_HANDLE_VALUE) RegCloseKey(key);
  }
  ~PortsClassDevice() {
    if (devices_ == INVALID_HANDLE_VALUE) return;
    SetupDiRemoveDevice(devices_, &device_);
    SetupDiDestroyDeviceInfoList(devices_);
  }
  PortsClassDevice(const PortsClassDevice&) = delete;
  PortsClassDevice& operator=(const PortsClassDevice&) = delete;

  bool Made() const { return made_; }

 private:
  HDEVINFO devices_;
  SP_DEVINFO_DATA device_{};
  bool made_ = false;
};

}  // namespace test
