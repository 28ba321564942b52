// What only uart.dll has: its exports by ordinal, a COM number with no
// device, and Windows' own exclusive access.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapter/uart.h"
#include "tests/adapter/pty_peer.h"

namespace {

constexpr int kPort = 7;
constexpr int kPortWithoutDevice = 9;  // named with an empty value: no device behind it

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(UartWin32, ExportsTheOperationsUnderTheirNamesAndAtTheOrdinalsCallersImport) {
  const HMODULE uart = GetModuleHandleW(L"uart.dll");  // loaded with this program
  ASSERT_NE(uart, nullptr);
  struct Export {
    WORD ordinal;
    const char* name;
  };
  const Export exports[] = {
      {2, "UartOpen"},         {6, "UartClose"},         {8, "UartWrite"},      {10, "UartRead"},
      {13, "UartDataWaiting"}, {20, "UartDroppedLines"}, {21, "UartPortDevice"},
      {22, "UartRefusedSetting"}};
  for (const Export& e : exports) {
    const FARPROC byOrdinal = GetProcAddress(uart, MAKEINTRESOURCEA(e.ordinal));
    EXPECT_NE(byOrdinal, nullptr) << e.name;
    EXPECT_EQ(byOrdinal, GetProcAddress(uart, e.name)) << e.name;
  }
}

// The names of the operations this program imports from uart.dll by name;
// "no import" when it imports nothing from it.
std::vector<std::string> ImportedByName(HMODULE program) {
  const auto base = reinterpret_cast<const BYTE*>(program);
  const auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto module = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       module->Name != 0; ++module) {
    if (_stricmp(reinterpret_cast<const char*>(base + module->Name), "uart.dll") != 0) continue;
    std::vector<std::string> names;
    for (auto thunk = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
         thunk->u1.AddressOfData != 0; ++thunk) {
      if (IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal)) continue;
      names.push_back(reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + thunk->u1.AddressOfData)->Name);
    }
    return names;
  }
  return {"no import"};
}

TEST(UartWin32, ThisProgramImportsTheOperationsByOrdinalOnly) {
  EXPECT_EQ(ImportedByName(GetModuleHandleW(nullptr)), std::vector<std::string>{});
}

TEST(UartWin32, CallsThroughAnOrdinalReachTheOperation) {
  const HMODULE uart = GetModuleHandleW(L"uart.dll");
  ASSERT_NE(uart, nullptr);
  using DataWaiting = std::int32_t(UART_CALL*)(std::int32_t);
  const auto dataWaiting =
      reinterpret_cast<DataWaiting>(reinterpret_cast<void*>(GetProcAddress(uart, MAKEINTRESOURCEA(13))));
  ASSERT_NE(dataWaiting, nullptr);
  EXPECT_EQ(dataWaiting(kPort), -UART_ERR_NOT_OPEN);
  EXPECT_EQ(dataWaiting(0), -UART_ERR_PORT_RANGE);
}

TEST(UartWin32, APortStandsForTheSystemsOwnComPort) {
  char shown[16];
  std::uint16_t found = 99;
  EXPECT_EQ(UartPortDevice(kPort, shown, sizeof shown, &found), UART_OK);
  EXPECT_STREQ(shown, "COM7");
  EXPECT_EQ(found, 0);
}

TEST(UartWin32, APortWithoutADeviceAnswersNoDevice) {
  EXPECT_EQ(UartOpen(kPortWithoutDevice, 115200, 8, 0, 0), UART_ERR_NO_DEVICE);
  EXPECT_EQ(UartDataWaiting(kPortWithoutDevice), -UART_ERR_NOT_OPEN);
}

TEST(UartWin32, APortAnotherProgramHoldsIsBusy) {
  if (UnderWine()) {
    GTEST_SKIP() << "wine ignores a share mode of 0 on a serial port: a second CreateFile succeeds, so "
                    "another program's open cannot be seen here (real Windows answers ERROR_ACCESS_DENIED)";
  }
  test::PtyPeer peer(kPort);
  const HANDLE other = CreateFileW(L"\\\\.\\COM7", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(UartOpen(kPort, 115200, 8, 0, 0), UART_ERR_BUSY);
  CloseHandle(other);
  EXPECT_EQ(UartOpen(kPort, 115200, 8, 0, 0), UART_OK);
  EXPECT_EQ(UartClose(kPort), UART_OK);
}

}  // namespace
