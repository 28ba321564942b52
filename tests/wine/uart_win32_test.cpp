// What only uart.dll has: its exports by ordinal, a COM number with no
// device, and Windows' own exclusive access.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "adapter/uart.h"
#include "tests/adapter/pty_peer.h"
#include "tests/wine/ports_class_device.h"

namespace {

constexpr int kPort = 7;
constexpr int kPortWithoutDevice = 9;  // named with an empty value: no device behind it

// Wine's ntdll exports wine_get_version and Windows' own does not, so the lookup tells them apart.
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
  // Callers linked by ordinal depend on these numbers, so an existing export must keep its own.
  const Export exports[] = {
      {2, "UartOpen"},         {6, "UartClose"},         {8, "UartWrite"},      {10, "UartRead"},
      {13, "UartDataWaiting"}, {20, "UartDroppedLines"}, {21, "UartPortDevice"},
      {22, "UartRefusedSetting"}, {23, "UartDescribePort"}};
  for (const Export& e : exports) {
    // MAKEINTRESOURCEA puts the ordinal in the low word of the pointer, which GetProcAddress takes
    // as a number instead of a name. Equal addresses from both lookups prove that name and ordinal
    // lead to the same function.
    const FARPROC byOrdinal = GetProcAddress(uart, MAKEINTRESOURCEA(e.ordinal));
    EXPECT_NE(byOrdinal, nullptr) << e.name;
    EXPECT_EQ(byOrdinal, GetProcAddress(uart, e.name)) << e.name;
  }
}

// The names of the operations this program imports from uart.dll by name;
// "no import" when it imports nothing from it.
std::vector<std::string> ImportedByName(HMODULE program) {
  // A module handle is the address where the image is mapped, and the offsets in its headers count
  // from there. The walk goes from DOS header to NT headers to import directory.
  const auto base = reinterpret_cast<const BYTE*>(program);
  const auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // The descriptor array carries no count; an entry with a zero Name ends it.
  for (auto module = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       module->Name != 0; ++module) {
    if (_stricmp(reinterpret_cast<const char*>(base + module->Name), "uart.dll") != 0) continue;
    std::vector<std::string> names;
    // OriginalFirstThunk keeps the names and ordinals, whereas the loader overwrites the
    // FirstThunk table with resolved addresses.
    for (auto thunk = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
         thunk->u1.AddressOfData != 0; ++thunk) {
      // An entry imported by ordinal holds just the number, so there is no name to read.
      if (IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal)) continue;
      names.push_back(reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + thunk->u1.AddressOfData)->Name);
    }
    // Empty here means that uart.dll is imported purely by ordinal, which the "no import" result
    // keeps distinct from not importing it.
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
  // Errors come back negated, apart from counts of waiting bytes, which are not negative. Port 7
  // is valid but not open in this test; port 0 is refused for its number.
  EXPECT_EQ(dataWaiting(kPort), -UART_ERR_NOT_OPEN);
  EXPECT_EQ(dataWaiting(0), -UART_ERR_PORT_RANGE);
}

TEST(UartWin32, APortStandsForTheSystemsOwnComPort) {
  char shown[16];
  std::uint16_t found = 99;
  EXPECT_EQ(UartPortDevice(kPort, shown, sizeof shown, &found), UART_OK);
  EXPECT_STREQ(shown, "COM7");
  EXPECT_GE(found, 1);
}

// What Windows calls COMn: the device QueryDosDevice names (after the friendly
// name where SetupAPI has one); nothing for a port it does not have.
TEST(UartWin32, DescribesAPortAsWindowsNamesIt) {
  // Held for the whole test, so that COM7 has a pty behind it when it is described.
  test::PtyPeer peer(kPort);
  char path[16];
  char name[512];
  UartPortFacts facts{};
  ASSERT_EQ(UartDescribePort(kPort, UART_DESCRIBE_NOW, &facts, path, sizeof path, name, sizeof name), UART_OK);
  EXPECT_STREQ(path, "COM7");
  char expected[512] = {};
  ASSERT_NE(QueryDosDeviceA("COM7", expected, sizeof expected), 0u);
  EXPECT_TRUE(std::string(name).ends_with(expected)) << name;
  EXPECT_EQ(facts.chosenBy, UART_CHOSEN_BY_SYSTEM);
  EXPECT_EQ(facts.nameLength, std::strlen(name));
  // Counted afresh, since how many of COM1 to COM9 exist depends on the machine.
  int present = 0;
  for (const char* port : {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"}) {
    present += QueryDosDeviceA(port, expected, sizeof expected) != 0 ? 1 : 0;
  }
  EXPECT_EQ(facts.found, present);

  ASSERT_EQ(UartDescribePort(kPortWithoutDevice, UART_DESCRIBE_NOW, &facts, path, sizeof path, name, sizeof name),
            UART_OK);
  EXPECT_STREQ(path, "COM9");
  // Holds either way: the name must be non-empty exactly when Windows has a COM9.
  EXPECT_EQ(QueryDosDeviceA("COM9", expected, sizeof expected) != 0, std::string(name).size() > 0);
}

TEST(UartWin32, NamesAPortByTheFriendlyNameDeviceManagerShows) {
  // With two devices in the class, taking the first one listed would give COM3's name, so the
  // match has to go by port.
  test::PortsClassDevice other("COM3", "Communications Port (COM3)");  // listed before the adapter
  test::PortsClassDevice adapter("COM7", "USB Serial Port (COM7)");
  ASSERT_TRUE(other.Made() && adapter.Made());
  char name[512];
  char dosDevice[512] = {};
  ASSERT_NE(QueryDosDeviceA("COM7", dosDevice, sizeof dosDevice), 0u);
  UartPortFacts facts{};
  // The path is not wanted here: a null buffer of size 0 is accepted and the call still answers
  // UART_OK.
  ASSERT_EQ(UartDescribePort(kPort, UART_DESCRIBE_NOW, &facts, nullptr, 0, name, sizeof name), UART_OK);
  EXPECT_EQ(std::string(name), std::string("USB Serial Port (COM7), ") + dosDevice);
}

TEST(UartWin32, APortWithoutADeviceAnswersNoDevice) {
  EXPECT_EQ(UartOpen(kPortWithoutDevice, 115200, 8, 0, 0), UART_ERR_NO_DEVICE);
  // The failed open must leave the port closed, not half open.
  EXPECT_EQ(UartDataWaiting(kPortWithoutDevice), -UART_ERR_NOT_OPEN);
}

TEST(UartWin32, APortAnotherProgramHoldsIsBusy) {
  if (UnderWine()) {
    GTEST_SKIP() << "wine ignores a share mode of 0 on a serial port: a second CreateFile succeeds, so "
                    "another program's open cannot be seen here (real Windows answers ERROR_ACCESS_DENIED)";
  }
  test::PtyPeer peer(kPort);
  // Share mode 0 asks for exclusive access, so the open through uart.dll has to fail while this
  // handle lives.
  const HANDLE other = CreateFileW(L"\\\\.\\COM7", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(UartOpen(kPort, 115200, 8, 0, 0), UART_ERR_BUSY);
  CloseHandle(other);
  // Succeeds once the other handle is closed, which shows that the refused attempt left nothing
  // behind that blocks a retry.
  EXPECT_EQ(UartOpen(kPort, 115200, 8, 0, 0), UART_OK);
  EXPECT_EQ(UartClose(kPort), UART_OK);
}

}  // namespace
