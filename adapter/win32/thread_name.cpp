#include <windows.h>

#include <string>

#include "adapter/serial_device.h"

namespace adapter {

// SetThreadDescription exists from Windows 10 1607 on; it is looked up, not
// imported, so that uart.dll still loads where it is missing (the thread then
// keeps no name).
void NameThisThread(const char* name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  const auto set = reinterpret_cast<SetDescription>(
      reinterpret_cast<void*>(kernel != nullptr ? ::GetProcAddress(kernel, "SetThreadDescription") : nullptr));
  if (set == nullptr) return;
  const std::string text = name;
  set(::GetCurrentThread(), std::wstring(text.begin(), text.end()).c_str());
}

}  // namespace adapter
