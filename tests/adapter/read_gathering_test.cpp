/*
 * Checks how long adapter::GatheringAfterRead lets bytes gather, given the time since the last
 * read. The function gets that time as an argument, so no device and no waiting is involved. Each
 * table row becomes one named test, which compares the answer with the row's. The rows at 749 and
 * 750 microseconds pin the threshold: just below it the answer is 500 microseconds, from it on
 * zero.
 */
#include "adapter/read_gathering.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

struct Gap {
  const char* name;
  std::chrono::steady_clock::duration sinceLastRead;
  microseconds gathering;
};

// Lets a failure show the row's name where gtest would otherwise print its raw bytes.
void PrintTo(const Gap& gap, std::ostream* out) { *out << gap.name; }

const Gap kGaps[] = {
    {"BytesBackToBack", microseconds(0), microseconds(500)},
    {"JustAfterAGathering", microseconds(520), microseconds(500)},
    {"BusyUpToTheThreshold", microseconds(749), microseconds(500)},
    {"QuietFromTheThresholdOn", microseconds(750), microseconds(0)},
    {"ALineAMillisecond", milliseconds(1), microseconds(0)},
    {"ALineEveryTwentyMilliseconds", milliseconds(20), microseconds(0)},
    {"TheFirstRead", std::chrono::hours(24), microseconds(0)},  // nothing read before: long ago
};

class GatheringAfterRead : public testing::TestWithParam<Gap> {};

TEST_P(GatheringAfterRead, GathersHalfAMillisecondOnlyWhileReadsComeCloserThanThreeQuarters) {
  EXPECT_EQ(adapter::GatheringAfterRead(GetParam().sinceLastRead), GetParam().gathering);
}

INSTANTIATE_TEST_SUITE_P(ReaderPace, GatheringAfterRead, testing::ValuesIn(kGaps),
                         [](const testing::TestParamInfo<Gap>& info) { return std::string(info.param.name); });

}  // namespace
