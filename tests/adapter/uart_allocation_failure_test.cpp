// Allocation failure inside the library, injected through a replaced
// operator new (of this program, which the library's calls bind to): no
// exception leaves a C operation, and a failed open leaves the port closed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "adapter/uart.h"
#include "tests/adapter/pty_peer.h"

namespace {

// The allocation on this thread that throws, counted from 1; 0: none.
thread_local int allocationsUntilFailure = 0;

constexpr int kPort = 8;

// Arms the failure of the nth allocation from now, runs `call`, disarms, and
// tells whether the failure came.
template <typename Call>
bool FailingAllocation(int nth, Call call) {
  allocationsUntilFailure = nth;
  call();
  const bool failed = allocationsUntilFailure == 0;
  allocationsUntilFailure = 0;
  return failed;
}

TEST(UartAllocationFailure, OpenAnswersIoAndLeavesThePortClosedWhicheverAllocationFails) {
  test::PtyPeer peer(kPort);
  int failedOpens = 0;
  for (int nth = 1;; ++nth) {
    ASSERT_LT(nth, 1000) << "open never succeeded";
    std::uint16_t code = UART_OK;
    if (!FailingAllocation(nth, [&] { code = UartOpen(kPort, 115200, 8, 0, 0); })) {
      ASSERT_EQ(code, UART_OK);  // the open took fewer allocations than nth
      break;
    }
    ++failedOpens;
    EXPECT_EQ(code, UART_ERR_IO) << "allocation " << nth;
    EXPECT_EQ(UartDataWaiting(kPort), -UART_ERR_NOT_OPEN) << "allocation " << nth;  // not left opening
  }
  EXPECT_GT(failedOpens, 0);

  const std::string text = "raw " + std::string(100, 'x');  // too long to be kept inside a string object
  std::uint16_t code = UART_OK;
  ASSERT_TRUE(FailingAllocation(1, [&] { code = UartWrite(kPort, text.c_str(), 0); }));
  EXPECT_EQ(code, UART_ERR_IO);
  ASSERT_EQ(UartWrite(kPort, "t1230", 1), UART_OK);  // the port works on
  EXPECT_EQ(peer.Receive(7), "\rt1230\r");
  EXPECT_EQ(UartClose(kPort), UART_OK);
}

}  // namespace

void* operator new(std::size_t size) {
  if (allocationsUntilFailure > 0 && --allocationsUntilFailure == 0) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

// GCC takes free() in operator delete for a mismatch; here it frees what the operator new above took from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop
