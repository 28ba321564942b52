// The worker against the real serial library on a pseudo-terminal while the
// adapter reports traffic: started and stopped many times, as Open COM, Close
// COM and Exit do, so that the sanitizers watch the worker and the library
// together.
#include <gtest/gtest.h>

#include <atomic>

#include "adapter/uart.h"
#include "can/receive_worker.h"
#include "tests/adapter/pty_peer.h"
#include "tests/worker/line_feeder.h"
#include "tests/worker/message_inbox.h"
#include "tests/worker/numbered_lines.h"
#include "tests/worker/uart_call_probe.h"

namespace {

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

}  // namespace
