// The port's timing rules seen from the device: when the reader lets bytes
// gather, and how long close waits for a stalled far end.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <thread>

#include "adapter/serial_port.h"
#include "adapter/uart.h"
#include "tests/adapter/fake_device.h"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using test::Clock;
using test::FakeFarEnd;

constexpr std::size_t kChunks = 40;
constexpr microseconds kGathering{500};  // how long bytes gather after a read on a busy link

std::shared_ptr<FakeFarEnd> FarEndSending(std::size_t chunks, microseconds pace) {
  auto farEnd = std::make_shared<FakeFarEnd>();
  farEnd->incoming.assign(chunks, "t1230\r");
  farEnd->pace = pace;
  return farEnd;
}

std::unique_ptr<adapter::SerialPort> PortOn(const std::shared_ptr<FakeFarEnd>& farEnd) {
  return std::make_unique<adapter::SerialPort>(std::make_unique<test::FakeDevice>(farEnd), adapter::Dialect{});
}

// Of the pauses between a read's end and the next read's start, after the
// first read (never gathered: nothing was read before it), those of at least
// kGathering. Counted over many reads, so that a pause the scheduler
// lengthened or a sleep it overran does not decide.
std::size_t GatheredPauses(const FakeFarEnd& farEnd) {
  std::size_t gathered = 0;
  for (std::size_t i = 1; i + 1 < farEnd.reads.size(); ++i) {
    if (farEnd.reads[i + 1].began - farEnd.reads[i].ended >= kGathering) ++gathered;
  }
  return gathered;
}

struct Link {
  const char* name;
  microseconds pace;  // how long each chunk takes to come after its read began
  bool gathers;       // whether most pauses after a read let bytes gather
};

void PrintTo(const Link& link, std::ostream* out) { *out << link.name; }

class ReaderGathering : public testing::TestWithParam<Link> {};

TEST_P(ReaderGathering, LetsBytesGatherOnlyWhileTheyComeFasterThanTheBusyThreshold) {
  const Link& link = GetParam();
  const auto farEnd = FarEndSending(kChunks, link.pace);
  const auto port = PortOn(farEnd);
  ASSERT_TRUE(farEnd->WaitForReads(kChunks, std::chrono::seconds(10)));
  port->Shutdown();  // joins the reader: every chunk it read is framed
  EXPECT_EQ(port->DataWaiting(), static_cast<std::int32_t>(kChunks));

  const std::size_t pauses = kChunks - 2;
  const std::size_t gathered = GatheredPauses(*farEnd);
  if (link.gathers) {
    EXPECT_GT(gathered, pauses / 2) << gathered << " of " << pauses << " pauses let bytes gather";
  } else {
    EXPECT_LT(gathered, pauses / 2) << gathered << " of " << pauses << " pauses let bytes gather";
  }
}

INSTANTIATE_TEST_SUITE_P(Links, ReaderGathering,
                         testing::Values(Link{"BusyBytesBackToBack", microseconds(0), true},
                                         Link{"QuietALineEveryTwoMilliseconds", microseconds(2000), false}),
                         [](const testing::TestParamInfo<Link>& info) { return std::string(info.param.name); });

// Three lines queued while the far end does not read.
std::unique_ptr<adapter::SerialPort> PortWithStalledLines(const std::shared_ptr<FakeFarEnd>& farEnd) {
  farEnd->reading = false;
  auto port = PortOn(farEnd);
  for (const char* text : {"L1", "L2", "L3"}) EXPECT_EQ(port->Write(text, 0), UART_OK) << text;
  return port;
}

TEST(CloseGrace, AFarEndThatReadsAgainWithinItGetsEveryQueuedLine) {
  const auto farEnd = std::make_shared<FakeFarEnd>();
  const auto port = PortWithStalledLines(farEnd);
  std::thread adapter([&] {
    std::this_thread::sleep_for(milliseconds(50));
    farEnd->StartReading();
  });
  port->Shutdown();
  adapter.join();
  EXPECT_EQ(farEnd->sent, "\rL1\rL2\rL3\r");
  ASSERT_TRUE(farEnd->settleTimeout.has_value());
  EXPECT_LE(*farEnd->settleTimeout, milliseconds(100)) << "the device's output shares the grace";
}

TEST(CloseGrace, AFarEndThatNeverReadsHoldsCloseForTheGraceAndNoLonger) {
  const auto farEnd = std::make_shared<FakeFarEnd>();
  const auto port = PortWithStalledLines(farEnd);
  const Clock::time_point start = Clock::now();
  port->Shutdown();
  const auto took = Clock::now() - start;
  EXPECT_GE(took, milliseconds(100));
  EXPECT_LT(took, milliseconds(1500)) << "a generous bound: far above the grace, far below a stuck close";
  EXPECT_EQ(farEnd->sent, "") << "a line is sent whole or not at all";
  EXPECT_EQ(farEnd->settleTimeout, milliseconds(0)) << "the grace was spent waiting for the queue";
}

}  // namespace
