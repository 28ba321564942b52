// What only uart.dll has: its exports by ordinal, a COM number with no
// device, and Windows' own exclusive access.
#include <windows.h>

#include <gtest/gtest.h>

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
      {2, "UartOpen"}, {6, "UartClose"}, {8, "UartWrite"}, {10, "UartRead"}, {13, "UartDataWaiting"}};
  for (const Export& e : exports) {
    const FARPROC byOrdinal = GetProcAddress(uart, MAKEINTRESOURCEA(e.ordinal));
    EXPECT_NE(byOrdinal, nullptr) << e.name;
    EXPECT_EQ(byOrdinal, GetProcAddress(uart, e.name)) << e.name;
  }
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
