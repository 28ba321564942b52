#include "adapter/read_gathering.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

struct Gap {
  std::chrono::steady_clock::duration sinceLastRead;
  microseconds gathering;
};

void PrintTo(const Gap& gap, std::ostream* out) {
  *out << std::chrono::duration_cast<microseconds>(gap.sinceLastRead).count() << " us since the last read";
}

class GatheringAfterRead : public testing::TestWithParam<Gap> {};

TEST_P(GatheringAfterRead, GathersHalfAMillisecondOnlyWhileReadsComeCloserThanThreeQuarters) {
  EXPECT_EQ(adapter::GatheringAfterRead(GetParam().sinceLastRead), GetParam().gathering);
}

INSTANTIATE_TEST_SUITE_P(ReaderPace, GatheringAfterRead,
                         testing::Values(Gap{microseconds(0), microseconds(500)},      // bytes back to back
                                         Gap{microseconds(520), microseconds(500)},    // just after a gathering
                                         Gap{microseconds(749), microseconds(500)},    // busy up to the threshold
                                         Gap{microseconds(750), microseconds(0)},      // from it on, quiet
                                         Gap{milliseconds(1), microseconds(0)},        // a line a millisecond
                                         Gap{milliseconds(20), microseconds(0)},
                                         Gap{std::chrono::hours(24), microseconds(0)}));  // the first read

}  // namespace
