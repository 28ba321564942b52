// Sending while the adapter does not read (a stalled adapter: nobody reads the
// pty master): lines wait in the library's queue and arrive whole, in order,
// never joined to another, once the adapter reads again.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "adapter/uart.h"
#include "tests/adapter/pty_peer.h"
#include "tests/adapter/wire_lines.h"

namespace {

using test::LinesOf;

constexpr int kPort = 7;

class UartSend : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(UartOpen(kPort, 921600, 8, 0, 0), UART_OK); }
  void TearDown() override { UartClose(kPort); }

  test::PtyPeer peer_{kPort};
};

TEST_F(UartSend, LongRawLinesSentWhileStalledThenAComposedLineArriveWholeAndApart) {
  const std::string raw(10000, 'x');
  for (int i = 0; i < 3; ++i) ASSERT_EQ(UartWrite(kPort, raw.c_str(), 0), UART_OK) << i;
  ASSERT_EQ(UartWrite(kPort, "t7FF0", 1), UART_OK);
  // The adapter reads again only now.
  EXPECT_EQ(LinesOf(peer_.ReceiveUntil("t7FF0\r")), (std::vector<std::string>{raw, raw, raw, "t7FF0"}));

  // Longer than the queue: taken once nothing waits (the writer may need a moment to finish its last line).
  const std::string huge(3 * UART_MAX_QUEUED_BYTES, 'y');
  std::uint16_t code = UartWrite(kPort, huge.c_str(), 0);
  for (int retry = 0; retry < 10000 && code == UART_ERR_QUEUE_FULL; ++retry) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    code = UartWrite(kPort, huge.c_str(), 0);
  }
  ASSERT_EQ(code, UART_OK);
  EXPECT_EQ(peer_.Receive(huge.size() + 1), huge + "\r");
}

TEST_F(UartSend, AFullQueueRefusesWholeLinesAndEveryAcceptedLineArrivesWholeInOrder) {
  constexpr int kLines = 200;  // 200 kB: more than the queue and the pty's buffer together
  std::vector<std::string> accepted;
  int refused = 0;
  for (int i = 0; i < kLines; ++i) {
    const std::string line = "L" + std::to_string(i) + std::string(1000, '.');
    const std::uint16_t code = UartWrite(kPort, line.c_str(), 0);
    ASSERT_TRUE(code == UART_OK || code == UART_ERR_QUEUE_FULL) << "line " << i << ": code " << code;
    if (code == UART_OK) {
      accepted.push_back(line);
    } else {
      ++refused;
    }
  }
  EXPECT_GT(refused, 0);
  ASSERT_FALSE(accepted.empty());
  EXPECT_EQ(LinesOf(peer_.ReceiveUntil(accepted.back() + "\r")), accepted);

  ASSERT_EQ(UartWrite(kPort, "t1230", 1), UART_OK);  // room again once the adapter has read
  EXPECT_EQ(peer_.Receive(6), "t1230\r");
}

TEST_F(UartSend, ALineCutAtCloseNeverJoinsTheFirstLineAfterTheNextOpen) {
  const std::string raw(10000, 'x');
  constexpr int kLines = 6;  // 60 kB: the line being sent at close is cut whatever the pty buffers
  for (int i = 0; i < kLines; ++i) EXPECT_EQ(UartWrite(kPort, raw.c_str(), 0), UART_OK) << i;
  std::string wire = peer_.Receive(12000);  // a line and a part of the next, then the adapter stalls
  ASSERT_EQ(wire.size(), 12000u);
  ASSERT_EQ(UartClose(kPort), UART_OK);  // gives up what is still queued

  ASSERT_EQ(UartOpen(kPort, 921600, 8, 0, 0), UART_OK);
  ASSERT_EQ(UartWrite(kPort, "t1230", 1), UART_OK);
  wire += peer_.ReceiveUntil("t1230\r");
  const std::vector<std::string> lines = LinesOf(wire);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), raw);
  EXPECT_EQ(lines.back(), "t1230");
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {  // whole lines or fragments of them, nothing joined
    EXPECT_LE(lines[i].size(), raw.size()) << i;
    EXPECT_EQ(lines[i].find_first_not_of('x'), std::string::npos) << i;
  }
}

TEST_F(UartSend, ALineTheAdapterHadPartlyReadAtCloseStillArrivesWholeAfterTheNextOpen) {
  const std::string raw(12000, 'x');  // fits the pty's buffer: handed to the device whole at once
  ASSERT_EQ(UartWrite(kPort, raw.c_str(), 0), UART_OK);
  std::string wire = peer_.Receive(5000);  // then the adapter stalls
  ASSERT_EQ(wire.size(), 5000u);
  ASSERT_EQ(UartClose(kPort), UART_OK);

  ASSERT_EQ(UartOpen(kPort, 921600, 8, 0, 0), UART_OK);
  ASSERT_EQ(UartWrite(kPort, "t1230", 1), UART_OK);
  wire += peer_.ReceiveUntil("t1230\r");
  EXPECT_EQ(LinesOf(wire), (std::vector<std::string>{raw, "t1230"}));
}

}  // namespace
