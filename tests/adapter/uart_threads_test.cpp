// The library called from two threads at once, as the console does.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "adapter/uart.h"
#include "can/can_line.h"
#include "can/frame_generator.h"
#include "tests/adapter/open_descriptors.h"
#include "tests/adapter/pty_peer.h"

namespace {

using std::chrono_literals::operator""s;
using Clock = std::chrono::steady_clock;

constexpr int kPort = 4;

TEST(UartThreads, WriterAndReaderAtFullRateDeliverEverySequenceOnceAndInOrder) {
  constexpr std::uint32_t kLines = 20000;
  constexpr std::uint32_t kWindow = 256;  // lines in flight, well below the held-lines bound
  test::PtyPeer peer(kPort);
  ASSERT_EQ(UartOpen(kPort, 921600, 8, 0, 0), UART_OK);
  peer.StartLoopback();

  std::mutex mutex;
  std::condition_variable progress;
  std::uint32_t received = 0;  // guarded by mutex
  std::atomic<int> failedWrites{0};

  std::thread writer([&] {
    FrameGenerator generator("tTeE");
    for (std::uint32_t i = 0; i < kLines; ++i) {
      {
        std::unique_lock lock(mutex);
        if (!progress.wait_for(lock, 30s, [&] { return i - received < kWindow; })) return;
      }
      const CanMessage m = generator.Next();
      if (UartWrite(kPort, EncodeCanLine(m.Mode, m.ID, m.RTR, m.DLC, m.Data).c_str(), 1) != UART_OK)
        ++failedWrites;
    }
  });

  std::uint32_t inOrder = 0;
  const Clock::time_point deadline = Clock::now() + 60s;
  char buffer[UART_LINE_CHARS + 1];
  std::uint16_t length = 0;
  while (inOrder < kLines && Clock::now() < deadline && failedWrites == 0) {
    for (std::int32_t n = UartDataWaiting(kPort); n > 0; --n) {
      ASSERT_EQ(UartRead(kPort, buffer, 10, 0, &length), UART_OK);
      const DecodeResult decoded = DecodeCanLine(buffer);
      ASSERT_EQ(decoded.outcome, DecodeOutcome::Message) << buffer;
      const auto mark = SequenceOf(decoded.message);
      ASSERT_TRUE(mark && mark->Matches(inOrder)) << "expected sequence " << inOrder << ", got " << buffer;
      ++inOrder;
      std::lock_guard lock(mutex);
      received = inOrder;
      progress.notify_one();
    }
  }
  writer.join();
  EXPECT_EQ(failedWrites, 0);
  EXPECT_EQ(inOrder, kLines);
  EXPECT_EQ(UartDroppedLines(kPort), 0u);
  EXPECT_EQ(UartClose(kPort), UART_OK);
}

// Pollers against open and close, more of them than cores: at any moment some
// are descheduled in the middle of a call, so a close that freed the port
// while a call was still in it is reported by AddressSanitizer within the
// first rounds.
TEST(UartThreads, CloseWhileAnotherThreadPollsNeverTouchesAClosedDescriptor) {
  const unsigned kPollers = std::max(4 * std::thread::hardware_concurrency(), 8u);
  constexpr int kMinRounds = 50;
  constexpr auto kStressTime = 2s;
  test::PtyPeer peer(kPort);
  const int descriptorsBefore = test::OpenDescriptors();

  std::atomic<bool> stop{false};
  std::atomic<int> linesRead{0};
  std::atomic<int> notOpenAnswers{0};
  std::vector<std::thread> pollers;
  for (unsigned p = 0; p < kPollers; ++p) {
    pollers.emplace_back([&] {
      char buffer[UART_LINE_CHARS + 1];
      std::uint16_t length = 0;
      while (!stop) {
        const std::int32_t waiting = UartDataWaiting(kPort);
        if (waiting == -UART_ERR_NOT_OPEN) ++notOpenAnswers;
        if (UartRead(kPort, buffer, 10, 0, &length) == UART_OK) ++linesRead;
      }
    });
  }

  const Clock::time_point stressEnd = Clock::now() + kStressTime;
  for (int round = 0; round < kMinRounds || Clock::now() < stressEnd; ++round) {
    ASSERT_EQ(UartOpen(kPort, 115200, 8, 0, 0), UART_OK) << "round " << round;
    if (round % 10 == 0) {  // now and then a line, to show the pollers read the open port
      const int before = linesRead;
      peer.Send("t1230\r");
      const Clock::time_point deadline = Clock::now() + 10s;
      while (linesRead == before && Clock::now() < deadline) std::this_thread::yield();
      EXPECT_GT(linesRead, before) << "round " << round;
    }
    ASSERT_EQ(UartClose(kPort), UART_OK);
    // A poller must meet the closed port before the next open.
    const int closedSeen = notOpenAnswers;
    const Clock::time_point closedDeadline = Clock::now() + 10s;
    while (notOpenAnswers == closedSeen && Clock::now() < closedDeadline) std::this_thread::yield();
    EXPECT_GT(notOpenAnswers, closedSeen) << "round " << round;
  }
  stop = true;
  for (std::thread& poller : pollers) poller.join();
  EXPECT_EQ(test::OpenDescriptors(), descriptorsBefore);  // every open's descriptor or handle was closed
}

}  // namespace
