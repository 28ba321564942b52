// A device that vanishes while open: pty master closed under the library.
#include <gtest/gtest.h>

#include <memory>

#include "adapter/uart.h"
#include "tests/adapter/pty_peer.h"

namespace {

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
  EXPECT_EQ(peer->Receive(6), "t1230\r");
  peer->Send("T1238\r");
  EXPECT_EQ(test::WaitForLines(kPort, 1), 1);
  EXPECT_EQ(test::ReadLine(kPort), "T1238");
  EXPECT_EQ(UartClose(kPort), UART_OK);
}

}  // namespace
