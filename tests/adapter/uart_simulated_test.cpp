// The library's simulated adapter (UART_COM<n>=simulated...) through the C
// operations, on Linux and, in the Windows test program, under wine: its
// generated frames, its echo, its description and the texts that name none.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "adapter/uart.h"
#include "can/can_line.h"
#include "can/frame_generator.h"
#include "tests/adapter/pty_peer.h"

namespace {

constexpr int kPort = 8;
using std::chrono_literals::operator""ms;

// Sets the variable for this process only, so it has to run before the Open or UartDescribePort
// that should see it. An empty value removes the variable under _putenv_s, while setenv leaves it
// defined but empty.
void NamePort(const char* value) {
  const std::string name = "UART_COM" + std::to_string(kPort);
#ifdef _WIN32
  _putenv_s(name.c_str(), value);
#else
  setenv(name.c_str(), value, 1);
#endif
}

std::uint16_t Open() { return UartOpen(kPort, 115200, 8, 0, 0); }

class UartSimulated : public testing::Test {
 protected:
  // Runs after a failed ASSERT too, so neither an open port nor the variable leaks into the next
  // test. The close result is ignored because a test may end with the port not open.
  void TearDown() override {
    UartClose(kPort);
    NamePort("");
  }
};

TEST_F(UartSimulated, GeneratesNumberedFramesOfEveryKindInOrder) {
  NamePort("simulated:generate,rate=200");
  ASSERT_EQ(Open(), UART_OK);
  // At 200 frames a second eight lines take about 40 ms. More may be held by the time the wait
  // returns, hence GE rather than EQ.
  ASSERT_GE(test::WaitForLines(kPort, 8), 8);
  const std::string kinds = "tTeE";
  for (std::uint32_t sequence = 0; sequence < 8; ++sequence) {
    const std::string line = test::ReadLine(kPort);
    ASSERT_FALSE(line.empty());
    // The kinds repeat every four frames: sequence 5 gives 5 % 4 = 1, so the line must start with
    // 'T'.
    EXPECT_EQ(line[0], kinds[sequence % kinds.size()]) << line;
    const DecodeResult decoded = DecodeCanLine(line);
    ASSERT_EQ(decoded.outcome, DecodeOutcome::Message) << line;
    const auto mark = SequenceOf(decoded.message);
    ASSERT_TRUE(mark) << line;
    EXPECT_TRUE(mark->Matches(sequence)) << line;
  }
}

TEST_F(UartSimulated, GeneratesAtTheRateAsked) {
  NamePort("simulated:generate,rate=20");
  ASSERT_EQ(Open(), UART_OK);
  // 1000 lines cannot arrive in a second at this rate, so the wait runs to its timeout and serves
  // as the measuring interval. The bounds of 15 and 25 leave room for scheduling delays around the
  // expected 20.
  test::WaitForLines(kPort, 1000, 1000ms);  // a second: about 20 frames
  const std::int32_t waiting = UartDataWaiting(kPort);
  EXPECT_GE(waiting, 15);
  EXPECT_LE(waiting, 25);
}

TEST_F(UartSimulated, EchoesEveryCanLineSentAndNothingElse) {
  NamePort("simulated:echo");
  ASSERT_EQ(Open(), UART_OK);
  // Sent ahead of the CAN lines so that a wrong echo of it would be the first line read below and
  // fail the comparison.
  ASSERT_EQ(UartWrite(kPort, "V", 0), UART_OK);  // no CAN line: no echo
  ASSERT_EQ(UartWrite(kPort, "t1232AABB", 1), UART_OK);
  ASSERT_EQ(UartWrite(kPort, "E000001234", 0), UART_OK);
  ASSERT_EQ(test::WaitForLines(kPort, 2), 2);
  EXPECT_EQ(test::ReadLine(kPort), "t1232AABB");
  EXPECT_EQ(test::ReadLine(kPort), "E000001234");
  EXPECT_EQ(test::WaitForLines(kPort, 1, 300ms), 0);  // echo alone generates nothing
}

TEST_F(UartSimulated, PlainNameEchoesAndGeneratesTwoFramesASecond) {
  NamePort("simulated");
  UartPortFacts facts{};
  char path[64];
  char name[128];
  // Described before any open: the text and the choice by variable come from what the variable
  // reads now.
  ASSERT_EQ(UartDescribePort(kPort, UART_DESCRIBE_NOW, &facts, path, sizeof path, name, sizeof name), UART_OK);
  EXPECT_STREQ(path, "simulated");
  EXPECT_STREQ(name, "the library's simulated adapter: echo, 2 generated frames a second");
  EXPECT_EQ(facts.chosenBy, UART_CHOSEN_BY_VARIABLE);

  ASSERT_EQ(Open(), UART_OK);
  ASSERT_EQ(UartWrite(kPort, "t7FF0", 1), UART_OK);
  ASSERT_GE(test::WaitForLines(kPort, 2, 2000ms), 2);  // the echo at once, the first frame after half a second
  EXPECT_EQ(test::ReadLine(kPort), "t7FF0");
  // The generator's first frame: standard ID 000, length 8, then eight data bytes.
  EXPECT_EQ(test::ReadLine(kPort), "t000800000000FFFFFFFF");
}

TEST_F(UartSimulated, CloseEndsItAtOnceAndItOpensAgain) {
  // One frame a second leaves the reader up to a second of waiting, so a close that sat it out
  // would exceed the 500 ms allowed below.
  NamePort("simulated:generate,rate=1");
  ASSERT_EQ(Open(), UART_OK);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(UartClose(kPort), UART_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);  // the reader's wait for the next frame cut short
  EXPECT_EQ(Open(), UART_OK);
}

TEST_F(UartSimulated, OptionsNamingNoSimulatedAdapterOpenNothing) {
  // Each text breaks one rule: an option missing or unknown, a trailing comma, a rate without
  // generate, a rate of 0 or 1001, trailing characters after the number, or no colon after the
  // name.
  for (const char* value : {"simulated:", "simulated:loud", "simulated:echo,", "simulated:rate=5",
                            "simulated:generate,rate=0", "simulated:generate,rate=1001", "simulated:generate,rate=2x",
                            "simulatedecho"}) {
    NamePort(value);
    EXPECT_EQ(Open(), UART_ERR_NO_DEVICE) << value;
    UartPortFacts facts{};
    char name[128];
    // Asks about the last open, which failed: its description stays available although no port is
    // open. The path is not wanted, so its buffer is null with size 0.
    ASSERT_EQ(UartDescribePort(kPort, UART_DESCRIBE_LAST_OPEN, &facts, nullptr, 0, name, sizeof name), UART_OK);
    EXPECT_STREQ(name, "no simulated adapter of this library") << value;
  }
}

}  // namespace
