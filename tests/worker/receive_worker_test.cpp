#include "can/receive_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "adapter/uart.h"
#include "can/can_line.h"
#include "tests/uart_recorder/uart_recorder.h"
#include "tests/worker/message_inbox.h"

namespace {

using namespace std::chrono_literals;
constexpr std::int8_t kPort = 3;

bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

CanMessage Decoded(const std::string& line) {
  const DecodeResult result = DecodeCanLine(line);
  EXPECT_EQ(result.outcome, DecodeOutcome::Message) << line;
  return result.message;
}

void ExpectSame(const CanMessage& actual, const CanMessage& expected) {
  EXPECT_EQ(actual.Mode, expected.Mode);
  EXPECT_EQ(actual.ID, expected.ID);
  EXPECT_EQ(actual.RTR, expected.RTR);
  EXPECT_EQ(actual.DLC, expected.DLC);
  EXPECT_EQ(actual.Data, expected.Data);
}

class ReceiveWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uart_recorder::Reset();
    ASSERT_EQ(UartOpen(kPort, 115200, 8, 0, 0), 0);
  }

  std::atomic<std::uint8_t> portOpen{1};
  MessageInbox inbox;
};

TEST_F(ReceiveWorkerTest, StopRequestBeforeTheFirstPassMakesNoLibraryCall) {
  TMyThread worker(portOpen, kPort, inbox.Queue(), /*createSuspended=*/true);
  worker.Terminate();
  worker.Resume();
  worker.WaitFor();
  EXPECT_TRUE(worker.Finished());
  EXPECT_EQ(uart_recorder::Calls().size(), 1u);  // only the test's own open
}

TEST_F(ReceiveWorkerTest, PortClosedFlagMakesNoCallButPassesGoOn) {
  portOpen = 0;
  uart_recorder::QueueReceived("t1230");
  TMyThread worker(portOpen, kPort, inbox.Queue());
  ASSERT_TRUE(WaitUntil([&] { return worker.Passes() >= 20; }));
  EXPECT_TRUE(uart_recorder::CallsOf("waiting").empty());
  portOpen = 1;  // the loop is still running: polling starts
  ASSERT_TRUE(inbox.WaitFor(1));
  EXPECT_EQ(inbox.Messages()[0].ID, 0x123u);
}

TEST_F(ReceiveWorkerTest, FailedReadAddsNothingAndTheNextPassQueriesAgain) {
  uart_recorder::QueueReceived(std::nullopt);
  uart_recorder::QueueReceived("t4560");
  TMyThread worker(portOpen, kPort, inbox.Queue());
  ASSERT_TRUE(inbox.WaitFor(1));
  worker.Terminate();
  worker.WaitFor();
  ASSERT_EQ(inbox.Messages().size(), 1u);
  EXPECT_EQ(inbox.Messages()[0].ID, 0x456u);
  EXPECT_EQ(uart_recorder::CallsOf("read").size(), 2u);
}

TEST_F(ReceiveWorkerTest, EveryCallUsesThePortAndTheFixedReadArguments) {
  uart_recorder::QueueReceived("t4560");
  TMyThread worker(portOpen, kPort, inbox.Queue());
  ASSERT_TRUE(inbox.WaitFor(1));
  worker.Terminate();
  worker.WaitFor();
  for (const auto& call : uart_recorder::Calls()) EXPECT_EQ(call.port, kPort) << call.op;
  for (const auto& call : uart_recorder::CallsOf("read")) {
    EXPECT_EQ(call.args, (std::vector<std::int64_t>{10, 0}));
  }
}

// Lines that give no row, each followed by a good one that must still arrive:
// texts that are no message line, and texts whose fields do not convert (a
// corrupted line must not end reception).
TEST_F(ReceiveWorkerTest, LinesThatAreNoMessageAreDroppedAndPollingGoesOn) {
  const std::vector<std::string> dropped = {"r1230", "R1230", "5t1230", " t1230", "t12G0", "t12", "e0000012X0"};
  for (const auto& line : dropped) uart_recorder::QueueReceived(line);
  uart_recorder::QueueReceived("t7FF0");
  TMyThread worker(portOpen, kPort, inbox.Queue());
  ASSERT_TRUE(inbox.WaitFor(1));
  ASSERT_TRUE(WaitUntil([] { return uart_recorder::PendingReceived() == 0; }));
  worker.Terminate();
  worker.WaitFor();
  ASSERT_EQ(inbox.Messages().size(), 1u);
  EXPECT_EQ(inbox.Messages()[0].ID, 0x7FFu);
}

TEST_F(ReceiveWorkerTest, WaitingLinesArriveOnePerMessageInOrder) {
  // The short line after the longer one must decode alone.
  const std::vector<std::string> lines = {"e1ABCDEF03A1B2C3", "t12381122334455667788", "t4561AB", "T7FF8"};
  for (const auto& line : lines) uart_recorder::QueueReceived(line);
  TMyThread worker(portOpen, kPort, inbox.Queue());
  ASSERT_TRUE(inbox.WaitFor(lines.size()));
  worker.Terminate();
  worker.WaitFor();
  const auto messages = inbox.Messages();
  ASSERT_EQ(messages.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) ExpectSame(messages[i], Decoded(lines[i]));
}

// Lines that wait together are taken together: the worker must keep up with
// a link that delivers far more lines per second than it makes passes.
TEST_F(ReceiveWorkerTest, EveryWaitingLineIsTakenWithoutAPassPerLine) {
  constexpr std::size_t kLines = 300;
  for (std::size_t i = 0; i < kLines; ++i) uart_recorder::QueueReceived("t1230");
  TMyThread worker(portOpen, kPort, inbox.Queue());
  ASSERT_TRUE(inbox.WaitFor(kLines));
  EXPECT_LT(worker.Passes(), kLines / 3);
  worker.Terminate();
  worker.WaitFor();
  EXPECT_EQ(inbox.Count(), kLines);
}

// A query that fails (a port closed or a device gone) leads to one read, which
// fails and ends the pass: the worker goes on once per pass, not in a busy loop.
TEST_F(ReceiveWorkerTest, FailingQueryEndsThePass) {
  ASSERT_EQ(UartClose(kPort), 0);
  TMyThread worker(portOpen, kPort, inbox.Queue());
  ASSERT_TRUE(WaitUntil([&] { return worker.Passes() >= 20; }));
  worker.Terminate();
  worker.WaitFor();
  // A failure answer is not 0, so the pass reads; the failed read ends it:
  // one query and one read per pass, never a loop.
  EXPECT_LE(uart_recorder::CallsOf("waiting").size(), worker.Passes() + 1);
  EXPECT_LE(uart_recorder::CallsOf("read").size(), worker.Passes() + 1);
  EXPECT_FALSE(uart_recorder::CallsOf("read").empty());
}

// While the UI thread takes nothing, the worker reads no more lines than the
// hand-off holds; the rest stays in the library, and arrives in order once
// the messages are taken.
TEST_F(ReceiveWorkerTest, FullHandOffLeavesLinesInTheLibraryUntilTaken) {
  constexpr std::size_t kCapacity = 5;
  std::vector<std::string> lines;
  for (char digit : std::string("0123456789ABC")) lines.push_back(std::string("t10") + digit + "0");
  for (const auto& line : lines) uart_recorder::QueueReceived(line);
  std::vector<CanMessage> taken;
  std::atomic<int> announcements{0};
  ReceivedQueue queue([&] { ++announcements; }, kCapacity);
  TMyThread worker(portOpen, kPort, queue);
  ASSERT_TRUE(WaitUntil([&] { return announcements > 0; }));
  const std::uint64_t passes = worker.Passes();
  ASSERT_TRUE(WaitUntil([&] { return worker.Passes() >= passes + 20; }));
  EXPECT_EQ(uart_recorder::PendingReceived(), lines.size() - kCapacity);
  std::vector<CanMessage> all;
  ASSERT_TRUE(WaitUntil([&] {
    queue.TakeAll(taken);
    all.insert(all.end(), taken.begin(), taken.end());
    return all.size() >= lines.size();
  }));
  worker.Terminate();
  worker.WaitFor();
  ASSERT_EQ(all.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) ExpectSame(all[i], Decoded(lines[i]));
  EXPECT_EQ(uart_recorder::CallsOf("read").size(), lines.size());
}

TEST_F(ReceiveWorkerTest, NoCallFollowsTheJoin) {
  for (int i = 0; i < 50; ++i) uart_recorder::QueueReceived("t1230");
  TMyThread worker(portOpen, kPort, inbox.Queue());
  ASSERT_TRUE(inbox.WaitFor(3));
  worker.Terminate();
  worker.WaitFor();
  const std::size_t callsAtJoin = uart_recorder::Calls().size();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(uart_recorder::Calls().size(), callsAtJoin);
}

}  // namespace
