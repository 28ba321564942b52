// Lines both ways through the library on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "adapter/uart.h"
#include "tests/adapter/pty_peer.h"

namespace {

constexpr int kPort = 2;

class UartLines : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(UartOpen(kPort, 921600, 8, 0, 0), UART_OK); }
  // The result is not checked, because a test that stopped early may have left the port closed.
  void TearDown() override { UartClose(kPort); }

  // Sends bytes from the adapter's side and waits until the library's reader has taken them in.
  void Deliver(const std::string& bytes) {
    // A failed assertion here ends only this helper; the test itself runs on.
    peer_.Send(bytes);
    ASSERT_TRUE(peer_.WaitSlaveDrained());
  }

  // Every line held once `expected` are (or the wait gave up).
  std::vector<std::string> ReadAll(std::int32_t expected) {
    std::vector<std::string> lines;
    // The count is taken once, before the first read. Lines beyond `expected` are returned too, so
    // a surplus fails the comparison, while an error code or zero gives an empty list.
    for (std::int32_t n = test::WaitForLines(kPort, expected); n > 0; --n) lines.push_back(test::ReadLine(kPort));
    return lines;
  }

  // Built with the fixture, so the pty exists before SetUp opens the port and outlives the close
  // in TearDown.
  test::PtyPeer peer_{kPort};
};

// The open's own CR comes first, before the first line.
TEST_F(UartLines, WriteSendsTheTextAndCrInBothModes) {
  struct Case {
    const char* text;
    std::int32_t mode;
  };
  std::string before = "\r";
  for (const Case& c :
       {Case{"t1232AABB", 1}, Case{"hello, adapter", 0}, Case{"", 0}, Case{"e1FFFFFFF0", 1}}) {
    ASSERT_EQ(UartWrite(kPort, c.text, c.mode), UART_OK);
    // The exchange yields the open's CR once and nothing afterwards: 11 bytes are expected for the
    // first case (CR, nine characters, CR), but a lone CR for the empty text.
    const std::string expected = std::exchange(before, "") + c.text + "\r";
    EXPECT_EQ(peer_.Receive(expected.size()), expected);
  }
  EXPECT_EQ(UartWrite(kPort, nullptr, 0), UART_ERR_ARGUMENT);
}

TEST_F(UartLines, ReadDeliversOneLineWithoutTerminatorThenNoLine) {
  EXPECT_EQ(UartDataWaiting(kPort), 0);
  Deliver("t1230\re000001234");
  ASSERT_EQ(test::WaitForLines(kPort, 1), 1);
  char buffer[UART_LINE_CHARS + 1];
  std::uint16_t length = 0;
  ASSERT_EQ(UartRead(kPort, buffer, 10, 0, &length), UART_OK);
  EXPECT_STREQ(buffer, "t1230");
  EXPECT_EQ(length, 5);
  EXPECT_EQ(UartRead(kPort, buffer, 10, 0, &length), UART_ERR_NO_LINE);
  EXPECT_EQ(UartDataWaiting(kPort), 0);  // the second line has no terminator yet
  // The CR completes the line begun in the first delivery; the LF after it must not add an empty
  // one.
  Deliver("\r\n");
  EXPECT_EQ(ReadAll(1), std::vector<std::string>{"e000001234"});
}

TEST_F(UartLines, CutsAtCrLfAndBelOnceEachAndSkipsNul) {
  // The length is given because the text holds a NUL, which would otherwise end it after 32 bytes.
  // The literal is split there since \034 would be read as one octal escape.
  Deliver(
      std::string("t1230\rt1231\nt1232\at1233\r\n\r\n\a\nt12\0"
                  "34\r",
                  36));
  EXPECT_EQ(ReadAll(5), (std::vector<std::string>{"t1230", "t1231", "t1232", "t1233", "t1234"}));
}

TEST_F(UartLines, JoinsALineSplitAtEveryByteOffset) {
  const std::string line = "e1ABCDEF0801A0FF0000000000\r\n";
  for (std::size_t split = 1; split < line.size(); ++split) {
    Deliver(line.substr(0, split));
    // The line has 26 characters plus CR and LF, so only the split at 27 puts the CR into the
    // first part. The LF then arrives alone and must not produce a second line.
    const std::int32_t completeAfterFirstPart = split >= line.size() - 1 ? 1 : 0;
    EXPECT_EQ(test::WaitForLines(kPort, completeAfterFirstPart), completeAfterFirstPart) << "split at " << split;
    Deliver(line.substr(split));
    EXPECT_EQ(ReadAll(1), std::vector<std::string>{"e1ABCDEF0801A0FF0000000000"}) << "split at " << split;
  }
}

TEST_F(UartLines, NeverWritesPastTheHundredCharactersAndTheirNul) {
  const std::string longLine = std::string(100, 'A') + std::string(150, 'B');
  Deliver(longLine + "\rt1230\r");
  ASSERT_EQ(test::WaitForLines(kPort, 2), 2);

  constexpr std::size_t kGuard = 32;
  char buffer[UART_LINE_CHARS + 1 + kGuard];
  // The filler makes any write beyond the line and its NUL show up in the guard bytes.
  std::memset(buffer, '#', sizeof buffer);
  std::uint16_t length = 0;
  ASSERT_EQ(UartRead(kPort, buffer, 10, 0, &length), UART_OK);
  EXPECT_EQ(length, 100);
  EXPECT_EQ(std::string(buffer), std::string(100, 'A'));
  EXPECT_EQ(std::string(buffer + UART_LINE_CHARS + 1, kGuard), std::string(kGuard, '#'));

  ASSERT_EQ(UartRead(kPort, buffer, 10, 0, &length), UART_OK);
  EXPECT_STREQ(buffer, "t1230");  // the rest of the long line was discarded, not taken as a line
}

TEST_F(UartLines, HoldsAtMostTheBoundAndCountsWhatItDrops) {
  constexpr int kExtra = 10;
  constexpr int kSent = UART_MAX_HELD_LINES + kExtra;
  std::string all;
  for (int i = 0; i < kSent; ++i) all += "L" + std::to_string(i) + "\r";
  Deliver(all);
  // Lines are dropped only once the hold is full, so reaching this count also means that the held
  // lines are all in.
  EXPECT_EQ(test::WaitForDropped(kPort, kExtra), static_cast<std::uint64_t>(kExtra));
  EXPECT_EQ(UartDataWaiting(kPort), UART_MAX_HELD_LINES);
  const std::vector<std::string> lines = ReadAll(UART_MAX_HELD_LINES);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(UART_MAX_HELD_LINES));
  // The oldest lines survive in order; the ten sent last are the ones lost.
  for (int i = 0; i < UART_MAX_HELD_LINES; ++i) ASSERT_EQ(lines[i], "L" + std::to_string(i));

  ASSERT_EQ(UartClose(kPort), UART_OK);
  EXPECT_EQ(UartDroppedLines(kPort), static_cast<std::uint64_t>(kExtra));  // still readable after close
  // Opening again starts the drop count anew, and leaves a port for TearDown to close.
  ASSERT_EQ(UartOpen(kPort, 921600, 8, 0, 0), UART_OK);
  EXPECT_EQ(UartDroppedLines(kPort), 0u);
}

}  // namespace
