// The slcan dialect through the library's C operations, against an adapter
// played on a real pseudo-terminal.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "adapter/uart.h"
#include "tests/adapter/pty_peer.h"
#include "tests/adapter/slcan_responder.h"

namespace {

constexpr int kPort = 3;
using Lines = std::vector<std::string>;
using std::chrono_literals::operator""ms;

// What the adapter receives on an open with plain "slcan": a lone CR (the empty line), close
// channel, bit rate 6 (500 kbit/s), time stamps off, open channel. The order matters, as tests
// compare whole lists.
const Lines kOpening{"", "C", "S6", "Z0", "O"};

void SetDialect(const char* value) { setenv(("UART_DIALECT" + std::to_string(kPort)).c_str(), value, 1); }

std::uint16_t Open() { return UartOpen(kPort, 115200, 8, 0, 0); }

// Uses EXPECT because ASSERT needs a void function; after a failure the caller still gets the
// facts, which start out zeroed.
UartDialectFacts LastOpenFacts() {
  UartDialectFacts facts{};
  EXPECT_EQ(UartDescribeDialect(kPort, UART_DESCRIBE_LAST_OPEN, &facts, nullptr, 0, nullptr, 0), UART_OK);
  return facts;
}

// An adapter answering `refused` with BEL, leaving `unanswered` without answer, and the rest with CR.
test::SlcanResponder::Answering Adapter(std::string refused, std::string unanswered = "-") {
  // Captured by value, since the parameters are gone by the time the responder calls this.
  return [refused, unanswered](const std::string& line) -> std::string {
    // An empty return sends nothing. The "-" used in the cases equals no command of the opening,
    // so it stands for "none".
    if (line == unanswered) return "";
    if (line == refused) return "\a";
    return test::AcceptEverything(line);
  };
}

class UartSlcan : public testing::Test {
 protected:
  void SetUp() override { SetDialect("slcan"); }
  void TearDown() override {
    UartClose(kPort);
    unsetenv(("UART_DIALECT" + std::to_string(kPort)).c_str());
  }

  // The lines read once `count` are held (or the wait gave up).
  static Lines ReadLines(std::int32_t count) {
    Lines lines;
    // Takes as many lines as the wait reports, which can differ from `count`, so a missing or
    // surplus line shows up when the caller compares the list.
    for (std::int32_t n = test::WaitForLines(kPort, count); n > 0; --n) lines.push_back(test::ReadLine(kPort));
    return lines;
  }

  // Destroyed only after TearDown, so the pty still exists while the port is being closed.
  test::PtyPeer peer_{kPort};
};

TEST_F(UartSlcan, OpenReadiesTheChannelAtTheChosenBitRateAndCloseClosesIt) {
  SetDialect("slcan:250k");
  // Must be answering before Open, because the opening waits for a reply to its commands.
  test::SlcanResponder adapter(peer_, test::AcceptEverything);
  ASSERT_EQ(Open(), UART_OK);
  EXPECT_EQ(adapter.Lines(), (Lines{"", "C", "S5", "Z0", "O"}));
  EXPECT_EQ(LastOpenFacts().bitRateDigit, 5) << "the digit the opening sent";
  ASSERT_EQ(UartClose(kPort), UART_OK);
  // The closing "C" reaches the responder on its own time, so the test waits for the sixth line
  // instead of reading the list at once.
  EXPECT_EQ(adapter.WaitForLines(6), (Lines{"", "C", "S5", "Z0", "O", "C"}));
  EXPECT_EQ(UartRefusedLines(kPort), 0u);
}

TEST_F(UartSlcan, OpenFailsNamingTheCommandTheAdapterRefusedOrLeftUnanswered) {
  struct Case {
    const char* refused;
    const char* unanswered;
    std::uint16_t code;
    std::uint8_t command;
    std::uint8_t answer;
    Lines sent;
  };
  // A refused "C" or "Z0" is tolerated, but silence after "C" is fatal. `sent` ends with the
  // command that failed: when S6 is refused, neither Z0 nor O may follow.
  const Case cases[] = {
      {"C", "-", UART_OK, UART_SLCAN_NONE, UART_ANSWER_NONE, kOpening},  // no channel was open
      {"Z0", "-", UART_OK, UART_SLCAN_NONE, UART_ANSWER_NONE, kOpening},  // an adapter without time stamps
      {"S6", "-", UART_ERR_ADAPTER, UART_SLCAN_BIT_RATE, UART_ANSWER_REFUSED, {"", "C", "S6"}},
      {"O", "-", UART_ERR_ADAPTER, UART_SLCAN_OPEN_CHANNEL, UART_ANSWER_REFUSED, kOpening},
      {"-", "C", UART_ERR_ADAPTER, UART_SLCAN_CLOSE_CHANNEL, UART_ANSWER_NONE, {"", "C"}},
      {"-", "S6", UART_ERR_ADAPTER, UART_SLCAN_BIT_RATE, UART_ANSWER_NONE, {"", "C", "S6"}},
      {"-", "O", UART_ERR_ADAPTER, UART_SLCAN_OPEN_CHANNEL, UART_ANSWER_NONE, kOpening},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("refused ") + c.refused + ", unanswered " + c.unanswered);
    {
      test::PtyPeer peer(kPort);  // a pty of its own, so no answer or close of a case reaches the next
      test::SlcanResponder adapter(peer, Adapter(c.refused, c.unanswered));
      ASSERT_EQ(Open(), c.code);
      EXPECT_EQ(adapter.Lines(), c.sent);
      const UartDialectFacts facts = LastOpenFacts();
      EXPECT_EQ(facts.dialect, UART_DIALECT_SLCAN);
      EXPECT_EQ(facts.failedCommand, c.command);
      EXPECT_EQ(facts.failedAnswer, c.answer);
      if (c.code != UART_OK) {
        EXPECT_EQ(UartDataWaiting(kPort), -UART_ERR_NOT_OPEN) << "the port closed again";
      }
      UartClose(kPort);
    }
  }
}

// Some adapters answer the CR that ends an earlier user's half-sent line too:
// that answer is not taken for the answer to the bit rate.
TEST_F(UartSlcan, AnAnswerToTheOpeningCrIsNotTakenForTheNextCommands) {
  // If the BEL for the empty line were taken as the answer to "C", every answer would shift by
  // one: C gets BEL (tolerated), S6 gets CR, Z0 gets the BEL meant for S6 (tolerated), O gets CR.
  // Open would then succeed at a bit rate the adapter had refused.
  test::SlcanResponder adapter(peer_, [](const std::string& line) -> std::string {
    if (line.empty()) return "\a";
    return line == "S6" ? "\a" : "\r";
  });
  EXPECT_EQ(Open(), UART_ERR_ADAPTER);
  EXPECT_EQ(LastOpenFacts().failedCommand, UART_SLCAN_BIT_RATE);
}

TEST_F(UartSlcan, FramesOfAChannelLeftOpenArePassedOverAndTheFirstFrameAfterOpeningIsKept) {
  test::SlcanResponder adapter(peer_, [](const std::string& line) -> std::string {
    if (line.empty()) return "t1110\rT123456780\r";  // still streaming when the console comes
    if (line == "O") return "\rt2221AA\r";           // a frame right behind the answer
    return "\r";
  });
  // The two frames sent before the channel was opened must not show up in the lines read below;
  // t2221AA, sent in the same burst as the answer to "O", must.
  ASSERT_EQ(Open(), UART_OK);
  peer_.Send("t3330\r");
  EXPECT_EQ(ReadLines(2), (Lines{"t2221AA", "t3330"}));
}

TEST_F(UartSlcan, ComposedLinesGoOutInSlcanAndRawTextAsItIs) {
  test::SlcanResponder adapter(peer_, test::AcceptEverything);
  ASSERT_EQ(Open(), UART_OK);
  struct Case {
    const char* text;
    std::int32_t mode;
    const char* wire;
  };
  // With mode 1 the console letters are translated: t stays t, T (standard remote) becomes r, e
  // (extended data) becomes T, E (extended remote) becomes R. The same T1238 sent with mode 0 goes
  // out untouched.
  const Case cases[] = {{"t1230", 1, "t1230"},           {"t1231AB", 1, "t1231AB"},
                        {"T1238", 1, "r1238"},           {"e123456780", 1, "T123456780"},
                        {"e123456781AB", 1, "T123456781AB"}, {"E123456788", 1, "R123456788"},
                        {"e1FFFFFFF80011223344556677", 1, "T1FFFFFFF80011223344556677"},
                        {"T1238", 0, "T1238"},           {"V", 0, "V"}};
  Lines wire = kOpening;
  for (const Case& c : cases) {
    EXPECT_EQ(UartWrite(kPort, c.text, c.mode), UART_OK) << c.text;
    wire.push_back(c.wire);
  }
  // Refused in turn: a remote frame with data, a standard ID above 7FF, text that is no frame, and
  // an empty line.
  for (const char* notALine : {"T1238AA", "tFFF0", "hello", ""}) {
    EXPECT_EQ(UartWrite(kPort, notALine, 1), UART_ERR_ARGUMENT) << notALine;
  }
  EXPECT_EQ(adapter.WaitForLines(wire.size()), wire);
  // The wait above returns once the expected count is there, so this pause gives a wrongly sent
  // extra line time to arrive.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(adapter.Lines(), wire) << "nothing of a refused line went out";
}

TEST_F(UartSlcan, FramesComeInAsConsoleLinesAndTheAnswersAreTakenOffCountedAndKept) {
  test::SlcanResponder adapter(peer_, test::AcceptEverything);
  ASSERT_EQ(Open(), UART_OK);
  // Two BELs make the two refusals; bare CR, z and Z are acknowledgements and yield no line.
  // T123456784AABBCCDD1A2B has length 4, so the data ends at DD and the trailing 1A2B, a time
  // stamp, is cut off. Four frames remain to be read.
  peer_.Send("\r\at1232aabb\rz\rr1230\rV1013\rT123456784AABBCCDD1A2B\rZ\r\at12\rN00AB\rR123456780\r");
  EXPECT_EQ(ReadLines(4), (Lines{"t1232aabb", "T1230", "e123456784AABBCCDD", "E123456780"}));
  EXPECT_EQ(UartRefusedLines(kPort), 2u);
  EXPECT_EQ(UartDroppedLines(kPort), 1u) << "t12 does not parse";
  UartDialectFacts facts{};
  char answer[8];
  ASSERT_EQ(UartDescribeDialect(kPort, UART_DESCRIBE_NOW, &facts, nullptr, 0, answer, sizeof answer), UART_OK);
  // The later of the two text answers, V1013 and N00AB, is the one held.
  EXPECT_STREQ(answer, "N00AB");
  EXPECT_EQ(facts.refusedLines, 2u);
  ASSERT_EQ(UartClose(kPort), UART_OK);
  EXPECT_EQ(UartRefusedLines(kPort), 2u) << "kept after close";
}

TEST_F(UartSlcan, AVariableNamingNoDialectOpensNothing) {
  SetDialect("slcan:300k");
  test::SlcanResponder adapter(peer_, test::AcceptEverything);
  EXPECT_EQ(Open(), UART_ERR_DIALECT);
  UartDialectFacts facts{};
  char setting[32];
  // The setting is reported as written even though it names no dialect, so a user can be shown the
  // text that was rejected.
  ASSERT_EQ(UartDescribeDialect(kPort, UART_DESCRIBE_LAST_OPEN, &facts, setting, sizeof setting, nullptr, 0), UART_OK);
  EXPECT_EQ(facts.dialect, UART_DIALECT_INVALID);
  EXPECT_STREQ(setting, "slcan:300k");
  // Time for a stray line to reach the responder, without which the empty list would prove little.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(adapter.Lines(), Lines{}) << "nothing was sent";
}

TEST_F(UartSlcan, TheDialectIsToldAsTheVariableReadsNow) {
  struct Case {
    const char* value;
    std::uint8_t dialect;
    std::uint32_t bitRate;
  };
  // No port is opened here: each value is judged from the variable alone. Plain "slcan" means 500
  // kbit/s, and a setting that names no slcan rate reports 0.
  for (const Case& c : {Case{"", UART_DIALECT_CONSOLE, 0}, Case{"slcan:1M", UART_DIALECT_SLCAN, 1'000'000},
                        Case{"slcan", UART_DIALECT_SLCAN, 500'000}, Case{"can", UART_DIALECT_INVALID, 0}}) {
    SetDialect(c.value);
    UartDialectFacts facts{};
    ASSERT_EQ(UartDescribeDialect(kPort, UART_DESCRIBE_NOW, &facts, nullptr, 0, nullptr, 0), UART_OK);
    EXPECT_EQ(facts.dialect, c.dialect) << c.value;
    EXPECT_EQ(facts.bitRate, c.bitRate) << c.value;
    // The full length is told although no buffer was passed: "slcan:1M" gives 8.
    EXPECT_EQ(facts.settingLength, std::string(c.value).size()) << c.value;
  }
  // The selector 2 is rejected with null facts and with real ones, so the second call shows that
  // the selector alone is enough to fail.
  EXPECT_EQ(UartDescribeDialect(kPort, 2, nullptr, nullptr, 0, nullptr, 0), UART_ERR_ARGUMENT);
  UartDialectFacts facts{};
  EXPECT_EQ(UartDescribeDialect(kPort, 2, &facts, nullptr, 0, nullptr, 0), UART_ERR_ARGUMENT);
  EXPECT_EQ(UartDescribeDialect(0, UART_DESCRIBE_NOW, &facts, nullptr, 0, nullptr, 0), UART_ERR_PORT_RANGE);
}

}  // namespace
