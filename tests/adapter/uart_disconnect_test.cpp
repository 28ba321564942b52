// A device that vanishes while open: pty master closed under the library.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "adapter/uart.h"
#include "tests/adapter/pty_peer.h"

namespace {

using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;

constexpr int kPort = 5;

TEST(UartDisconnect, DeliversWhatCameBeforeThenAnswersDisconnectedUntilClosedAndReopens) {
  auto peer = std::make_unique<test::PtyPeer>(kPort);
  ASSERT_EQ(UartOpen(kPort, 115200, 8, 0, 0), UART_OK);
  peer->Send("t1230\rt12");
  ASSERT_EQ(test::WaitForLines(kPort, 1), 1);  // taken in before the hang-up
  peer->HangUp();

  EXPECT_EQ(UartDataWaiting(kPort), 1);
  EXPECT_EQ(test::ReadLine(kPort), "t1230");
  EXPECT_EQ(test::WaitForLines(kPort, 1), -UART_ERR_DISCONNECTED);  // once the reader has met the hang-up
  char buffer[UART_LINE_CHARS + 1];
  std::uint16_t length = 0;
  for (int query = 0; query < 3; ++query) {  // stays disconnected, answered at once each time
    EXPECT_EQ(UartDataWaiting(kPort), -UART_ERR_DISCONNECTED);
    EXPECT_EQ(UartRead(kPort, buffer, 10, 0, &length), UART_ERR_DISCONNECTED);
    EXPECT_EQ(UartWrite(kPort, "t1230", 1), UART_ERR_DISCONNECTED);
  }
  EXPECT_EQ(UartClose(kPort), UART_OK);
  EXPECT_EQ(UartDataWaiting(kPort), -UART_ERR_NOT_OPEN);

  peer = std::make_unique<test::PtyPeer>(kPort);  // the adapter is plugged in again
  ASSERT_EQ(UartOpen(kPort, 115200, 8, 0, 0), UART_OK);
  ASSERT_EQ(UartWrite(kPort, "t1230", 1), UART_OK);
  EXPECT_EQ(peer->Receive(7), "\rt1230\r");
  peer->Send("T1238\r");
  EXPECT_EQ(test::WaitForLines(kPort, 1), 1);
  EXPECT_EQ(test::ReadLine(kPort), "T1238");
  EXPECT_EQ(UartClose(kPort), UART_OK);
}

TEST(UartDisconnect, LinesSentJustBeforeAHangUpAreDeliveredOrCounted) {
  constexpr int kDropped = 476;
  constexpr int kSent = UART_MAX_HELD_LINES + kDropped;  // more than the hold: the newest are dropped and counted
  auto peer = std::make_unique<test::PtyPeer>(kPort);
  ASSERT_EQ(UartOpen(kPort, 921600, 8, 0, 0), UART_OK);
  std::string flood;
  for (int i = 0; i < kSent; ++i) flood += "L" + std::to_string(i) + "\r";
  peer->Send(flood);
  // The library takes lines in unasked, before anyone polls: the last line sent is the last one dropped.
  EXPECT_EQ(test::WaitForDropped(kPort, kDropped), static_cast<std::uint64_t>(kDropped));
  peer->HangUp();  // the kernel discards what the library had not read

  std::int32_t delivered = 0;
  for (std::int32_t waiting = test::WaitForLines(kPort, 1); waiting > 0; waiting = test::WaitForLines(kPort, 1)) {
    ASSERT_EQ(test::ReadLine(kPort), "L" + std::to_string(delivered));
    ++delivered;
  }
  EXPECT_EQ(UartDataWaiting(kPort), -UART_ERR_DISCONNECTED);
  EXPECT_EQ(delivered, UART_MAX_HELD_LINES);
  EXPECT_EQ(delivered + static_cast<std::int64_t>(UartDroppedLines(kPort)), kSent);
  EXPECT_EQ(UartClose(kPort), UART_OK);
}

TEST(UartDisconnect, AHangUpWhileTheQueueIsFullDiscardsItAndWriteAnswersDisconnected) {
  auto peer = std::make_unique<test::PtyPeer>(kPort);
  ASSERT_EQ(UartOpen(kPort, 921600, 8, 0, 0), UART_OK);
  const std::string line(1000, 'x');
  std::uint16_t code = UART_OK;
  for (int i = 0; i < 1000 && code == UART_OK; ++i) code = UartWrite(kPort, line.c_str(), 0);
  ASSERT_EQ(code, UART_ERR_QUEUE_FULL);  // nobody reads the master
  peer->HangUp();
  // A line may still be taken while the kernel tears the pty down; then the hang-up is met.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while ((code == UART_ERR_QUEUE_FULL || code == UART_OK) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
    code = UartWrite(kPort, "t1230", 1);
  }
  EXPECT_EQ(code, UART_ERR_DISCONNECTED);
  EXPECT_EQ(UartClose(kPort), UART_OK);
}

}  // namespace
