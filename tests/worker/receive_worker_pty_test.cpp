// The worker against the real serial library on a pseudo-terminal while the
// adapter reports traffic: started and stopped many times, as Open COM, Close
// COM and Exit do, so that the sanitizers watch the worker and the library
// together.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "adapter/uart.h"
#include "can/receive_worker.h"
#include "tests/adapter/pty_peer.h"
#include "tests/worker/line_feeder.h"
#include "tests/worker/message_inbox.h"
#include "tests/worker/numbered_lines.h"
#include "tests/worker/uart_call_probe.h"

namespace {

using namespace std::chrono_literals;

constexpr std::int8_t kPort = 6;
constexpr int kRounds = 500;

// How a round ends.
enum class Stop {
  AtOnce,        // stop request right after the start, possibly before the first pass
  AfterLines,    // stop request once lines arrived (Close COM)
  FlagThenStop,  // port flag cleared first, then the stop request (Exit)
};

Stop StopOfRound(int round) {
  constexpr Stop kStops[] = {Stop::AfterLines, Stop::AtOnce, Stop::AfterLines, Stop::FlagThenStop};
  return kStops[round % 4];
}

TEST(ReceiveWorkerPty, StartedAndStoppedManyTimesWithTrafficEveryLineReadGivesOneMessageInOrder) {
  test::PtyPeer peer(kPort);
  LineFeeder feeder(peer.Master());
  MessageInbox inbox;
  std::atomic<std::uint8_t> portOpen{0};

  for (int round = 0; round < kRounds; ++round) {
    ASSERT_EQ(UartOpen(kPort, 921600, 8, 0, 0), UART_OK) << "round " << round;
    portOpen = 1;
    const std::size_t before = inbox.Count();
    {
      TMyThread worker(portOpen, kPort, inbox.Queue());
      const Stop stop = StopOfRound(round);
      if (stop != Stop::AtOnce) {
        ASSERT_TRUE(inbox.WaitFor(before + 1)) << "round " << round;
      }
      if (stop == Stop::FlagThenStop) portOpen = 0;
      worker.Terminate();
      worker.WaitFor();
    }
    portOpen = 0;
    ASSERT_EQ(UartClose(kPort), UART_OK) << "round " << round;
  }

  EXPECT_EQ(uart_call_probe::PollsOutsideOpenPort(), 0u);
  const auto messages = inbox.Messages();
  EXPECT_EQ(messages.size(), uart_call_probe::MessageLinesRead());  // one message per message line read
  EXPECT_GE(messages.size(), std::size_t{kRounds / 2});
  std::optional<std::uint64_t> previous;
  for (const CanMessage& message : messages) {
    const auto number = NumberOf(message);
    ASSERT_TRUE(number) << "a message that was never sent, ID " << message.ID;
    if (previous) {
      ASSERT_GT(*number, *previous) << "out of order or twice";
    }
    previous = number;
  }
}

// The adapter sends lines and is unplugged: the worker hands on every line,
// then tells that the device has gone, once, and polls no more.
TEST(ReceiveWorkerPty, AnUnpluggedDeviceIsToldOnceAfterEveryLineSentBeforeIt) {
  test::PtyPeer peer(kPort);
  MessageInbox inbox;
  std::atomic<std::uint8_t> portOpen{0};
  ASSERT_EQ(UartOpen(kPort, 921600, 8, 0, 0), UART_OK);
  portOpen = 1;
  std::mutex mutex;
  std::condition_variable told;
  int gone = 0;
  std::size_t messagesWhenGone = 0;
  {
    TMyThread worker(portOpen, kPort, inbox.Queue(), false, [&] {
      std::lock_guard lock(mutex);
      ++gone;
      messagesWhenGone = inbox.Count();
      told.notify_all();
    });
    peer.Send("t1230\rt4561AA\rT7FF0\r");
    ASSERT_TRUE(peer.WaitSlaveDrained());  // the library took them in before the unplug
    peer.HangUp();
    std::unique_lock lock(mutex);
    ASSERT_TRUE(told.wait_for(lock, 10s, [&] { return gone > 0; }));
    const std::uint64_t pollsWhenGone = uart_call_probe::Polls();
    lock.unlock();
    std::this_thread::sleep_for(100ms);  // a hundred passes
    lock.lock();
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(messagesWhenGone, 3u);
    EXPECT_EQ(uart_call_probe::Polls(), pollsWhenGone);
    EXPECT_EQ(uart_call_probe::LastWaitingAnswer(), -UART_ERR_DISCONNECTED);
  }
  portOpen = 0;
  EXPECT_EQ(UartClose(kPort), UART_OK);
}

}  // namespace
