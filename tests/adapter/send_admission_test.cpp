/*
 * Checks when adapter::SendQueueTakes admits one more line, given the lines and bytes already
 * waiting. Each offer in the table is a test of its own and passes plain numbers, so no port is
 * opened. An empty queue takes even a line of four times the byte limit; once something waits,
 * both limits hold.
 */
#include "adapter/send_admission.h"

#include <gtest/gtest.h>

#include <ostream>

#include "adapter/uart.h"

namespace {

using adapter::SendQueueLoad;

constexpr std::size_t kLines = UART_MAX_QUEUED_LINES;
constexpr std::size_t kBytes = UART_MAX_QUEUED_BYTES;

struct Offer {
  const char* name;
  SendQueueLoad waiting;
  std::size_t lineBytes;
  bool taken;
};

void PrintTo(const Offer& offer, std::ostream* out) { *out << offer.name; }

class SendQueueTakes : public testing::TestWithParam<Offer> {};

TEST_P(SendQueueTakes, TakesWithinTheLimitsOrWhenNothingWaits) {
  const Offer& offer = GetParam();
  EXPECT_EQ(adapter::SendQueueTakes(offer.waiting, offer.lineBytes), offer.taken);
}

// The limits are inclusive: with kBytes - 100 waiting, 100 more bytes fill the queue exactly and
// are taken, while 101 are refused.
const Offer kOffers[] = {
    {"EmptyQueueShortLine", {0, 0}, 6, true},
    {"EmptyQueueLineAboveTheByteLimit", {0, 0}, 4 * kBytes, true},
    {"OneLineWaitingLongLine", {1, 6}, kBytes, false},
    {"LastLineOfTheLineLimit", {kLines - 1, 6 * (kLines - 1)}, 6, true},
    {"LineLimitReached", {kLines, 6 * kLines}, 6, false},
    {"BytesUpToTheLimitExactly", {2, kBytes - 100}, 100, true},
    {"OneByteBeyondTheLimit", {2, kBytes - 100}, 101, false},
    {"ByteLimitFullEvenAnEmptyLine", {1, kBytes}, 1, false},
};

INSTANTIATE_TEST_SUITE_P(Limits, SendQueueTakes, testing::ValuesIn(kOffers),
                         [](const testing::TestParamInfo<Offer>& info) { return std::string(info.param.name); });

}  // namespace
