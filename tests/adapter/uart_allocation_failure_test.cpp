// Allocation failure inside the library, injected through a replaced
// operator new (of this program, which the library's calls bind to): no
// exception leaves a C operation, and a failed open leaves the port closed.
#include <gtest/gtest.h>

#include <cstddef>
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

// Every form of the global operator new and delete is replaced, so that each block is taken and given
// back by this one pair (malloc or aligned_alloc, then free) whichever form the library's code or the
// standard library's picks. The throwing forms fail as armed; the nothrow forms answer null instead.
namespace {

void* Allocate(std::size_t size, std::size_t alignment) {
  if (allocationsUntilFailure > 0 && --allocationsUntilFailure == 0) throw std::bad_alloc();
  if (size == 0) size = 1;
  void* block = alignment <= alignof(std::max_align_t)
                    ? std::malloc(size)
                    : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* AllocateOrNull(std::size_t size, std::size_t alignment) noexcept {
  try {
    return Allocate(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace

void* operator new(std::size_t size) { return Allocate(size, kPlain); }
void* operator new[](std::size_t size) { return Allocate(size, kPlain); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size, kPlain); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size, kPlain); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, static_cast<std::size_t>(alignment));
}

// GCC takes free() in operator delete for a mismatch; here it frees what the operators above took
// from malloc or aligned_alloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
#pragma GCC diagnostic pop
