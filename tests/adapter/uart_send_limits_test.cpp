// The send queue at its edges, on a pty whose output the test stops
// (tcflow TCOOFF: the pty takes nothing, so every accepted line waits in the
// library's queue) and resumes.
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "adapter/uart.h"
#include "tests/adapter/pty_peer.h"
#include "tests/adapter/wire_lines.h"

namespace {

using test::LinesOf;

constexpr int kPort = 8;
constexpr std::size_t kOpenCr = 1;  // every open's first line starts with a CR

// Numbered lines of 6 characters: "L0000", "L0001", ...
std::vector<std::string> ShortLines(std::size_t count) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < count; ++i) lines.push_back("L" + std::string(4 - std::to_string(i).size(), '0') + std::to_string(i));
  return lines;
}

struct QueueEdge {
  const char* name;
  std::vector<std::string> taken;     // written while stalled, each answered UART_OK
  std::optional<std::string> refused; // then this one, answered UART_ERR_QUEUE_FULL
  bool resumeDuringClose;             // the adapter reads again only once close has begun
  bool refusedWhileALineIsInHand = false;  // the refusal comes once the writer has taken a line
};

void PrintTo(const QueueEdge& edge, std::ostream* out) { *out << edge.name; }

// Bytes of the line that fills the queue to exactly its limit after a line "a" (with the open's CR and
// both lines' CRs).
constexpr std::size_t kFillingText = UART_MAX_QUEUED_BYTES - (kOpenCr + 2) - 1;

const QueueEdge kEdges[] = {
    {"LineLimit", ShortLines(UART_MAX_QUEUED_LINES), "LNEXT", false},
    {"ByteLimit", {"a", std::string(kFillingText, 'b')}, "", false},  // a line of one byte more: its CR
    {"ByteLimitWithALineInHand", {"a", std::string(kFillingText, 'b')}, "", false, true},
    {"AdapterResumesWithinClose", ShortLines(50), std::nullopt, true},
};

class UartSendLimits : public testing::TestWithParam<QueueEdge> {
 protected:
  void SetUp() override {
    ASSERT_EQ(UartOpen(kPort, 921600, 8, 0, 0), UART_OK);
    ASSERT_EQ(tcflow(peer_.Slave(), TCOOFF), 0);
  }
  void TearDown() override { UartClose(kPort); }

  void Resume() { ASSERT_EQ(tcflow(peer_.Slave(), TCOON), 0); }

  test::PtyPeer peer_{kPort};
};

TEST_P(UartSendLimits, TakesUpToTheLimitRefusesBeyondItAndDeliversWhatItTook) {
  const QueueEdge& edge = GetParam();
  for (std::size_t i = 0; i < edge.taken.size(); ++i) {
    ASSERT_EQ(UartWrite(kPort, edge.taken[i].c_str(), 0), UART_OK) << "line " << i;
  }
  if (edge.refusedWhileALineIsInHand) {
    // Time for the writer to take the first line and stall on it: the line it
    // holds still counts against the limit until it has left.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (edge.refused) {
    EXPECT_EQ(UartWrite(kPort, edge.refused->c_str(), 0), UART_ERR_QUEUE_FULL);
  }

  std::string wire;
  const std::string last = edge.taken.back() + "\r";
  if (edge.resumeDuringClose) {
    std::thread adapter([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // well inside the close's 100 ms
      Resume();
    });
    EXPECT_EQ(UartClose(kPort), UART_OK);
    adapter.join();
    wire = peer_.ReceiveUntil(last, std::chrono::seconds(2));  // what the pty took stays for its master
  } else {
    Resume();
    wire = peer_.ReceiveUntil(last);
    if (edge.refused) {  // room again once the adapter has read
      EXPECT_EQ(UartWrite(kPort, edge.refused->c_str(), 0), UART_OK);
      EXPECT_EQ(peer_.ReceiveUntil(*edge.refused + "\r", std::chrono::seconds(2)), *edge.refused + "\r");
    }
  }
  const std::vector<std::string> lines = LinesOf(wire);
  EXPECT_EQ(lines.size(), edge.taken.size());
  EXPECT_TRUE(lines == edge.taken) << "the lines taken did not arrive whole and in order";
}

INSTANTIATE_TEST_SUITE_P(Edges, UartSendLimits, testing::ValuesIn(kEdges),
                         [](const testing::TestParamInfo<QueueEdge>& info) { return std::string(info.param.name); });

}  // namespace
