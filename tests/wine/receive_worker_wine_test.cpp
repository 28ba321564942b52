// The receive worker and uart.dll under wine, fed numbered frames on a
// pseudo-terminal from the Linux side: every frame arrives once and in order.
// Prints the worker's pass rate: its 1 ms sleep lasts a whole scheduler tick
// on Windows unless the process asks for 1 ms timers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "adapter/uart.h"
#include "can/receive_worker.h"
#include "tests/adapter/pty_peer.h"
#include "tests/worker/message_inbox.h"
#include "tests/worker/numbered_lines.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int8_t kPort = 6;
constexpr std::uint64_t kFrames = 10000;
constexpr std::uint64_t kBurst = 10;         // lines per write to the pty
constexpr std::uint64_t kInFlight = 200;     // lines sent but not yet delivered, far below the held bound
constexpr auto kDeliveryTimeout = std::chrono::seconds(300);

// Waits until the inbox holds `count` messages; false after the timeout.
bool WaitForCount(MessageInbox& inbox, std::size_t count, Clock::time_point deadline) {
  while (inbox.Count() < count) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(ReceiveWorkerWine, TenThousandNumberedFramesArriveNoneLostOrReordered) {
  test::PtyPeer peer(kPort);
  ASSERT_EQ(UartOpen(kPort, 921600, 8, 0, 0), UART_OK);
  std::atomic<std::uint8_t> portOpen{1};
  MessageInbox inbox;
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + kDeliveryTimeout;
  std::uint64_t passes = 0;
  {
    TMyThread worker(portOpen, kPort, inbox.Queue());
    for (std::uint64_t next = 0; next < kFrames; next += kBurst) {
      ASSERT_TRUE(WaitForCount(inbox, next > kInFlight ? next - kInFlight : 0, deadline)) << "stalled at " << next;
      std::string burst;
      for (std::uint64_t n = next; n < next + kBurst; ++n) burst += NumberedLine(n) + '\r';
      peer.Send(burst);
    }
    ASSERT_TRUE(WaitForCount(inbox, kFrames, deadline)) << inbox.Count() << " of " << kFrames << " arrived";
    passes = worker.Passes();
    portOpen = 0;
    worker.Terminate();
    worker.WaitFor();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  const auto messages = inbox.Messages();
  ASSERT_EQ(messages.size(), kFrames);
  for (std::uint64_t n = 0; n < kFrames; ++n) {
    const auto number = NumberOf(messages[n]);
    ASSERT_TRUE(number) << "message " << n << " was never sent";
    ASSERT_EQ(*number, n) << "lost, doubled or out of order";
  }
  EXPECT_EQ(UartDroppedLines(kPort), 0u);
  EXPECT_EQ(UartClose(kPort), UART_OK);
  std::printf("receive run under wine: %llu frames in %.2f s, %llu worker passes, %.0f passes/s "
              "(a 1 ms sleep per pass would give about 1000)\n",
              static_cast<unsigned long long>(kFrames), seconds, static_cast<unsigned long long>(passes),
              passes / seconds);
}

}  // namespace
