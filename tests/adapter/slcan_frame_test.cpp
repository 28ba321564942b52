#include "simulator/slcan_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "tests/adapter/frame_text.h"

namespace {

using simulator::ParseSlcanFrame;
using simulator::SlcanFrameLine;

// An slcan frame line and the console's line of the same frame.
struct Translation {
  const char* slcan;
  const char* console;
};

// Every kind with DLC 0, 1 and 8, hex in either case.
constexpr Translation kFrames[] = {
    {"t1230", "t1230"},
    {"t7ff1ab", "t7FF1AB"},
    {"t00081122334455667788", "t00081122334455667788"},
    {"t5a58aabbccddeeff0011", "t5A58AABBCCDDEEFF0011"},
    {"r1230", "T1230"},
    {"r7fF1", "T7FF1"},
    {"r0008", "T0008"},
    {"T000000000", "e000000000"},
    {"T1fffffff1ff", "e1FFFFFFF1FF"},
    {"T12345678801020304050607FF", "e12345678801020304050607FF"},
    {"R000001230", "E000001230"},
    {"R1FFFFFFF1", "E1FFFFFFF1"},
    {"R0abcdef08", "E0ABCDEF08"},
};

// The line with its hex digits in upper case, its letter kept.
std::string UpperCaseHex(std::string line) {
  std::transform(line.begin() + 1, line.end(), line.begin() + 1, [](unsigned char c) { return std::toupper(c); });
  return line;
}

TEST(SlcanFrame, ParsesEveryKindIntoTheFrameTheConsolesLineWrites) {
  for (const Translation& frame : kFrames) {
    EXPECT_EQ(test::ConsoleLineOf(ParseSlcanFrame(frame.slcan)), frame.console) << frame.slcan;
  }
}

TEST(SlcanFrame, WritesEveryKindInSlcanLettersWithUpperCaseHex) {
  for (const Translation& frame : kFrames) {
    EXPECT_EQ(SlcanFrameLine(DecodeCanLine(frame.console).message), UpperCaseHex(frame.slcan)) << frame.console;
  }
}

TEST(SlcanFrame, RefusesLinesNotExactlyAFrame) {
  for (const char* line : {
           "",                          // nothing
           "t", "t12", "t123",          // cut before the DLC
           "t1231", "t1231A",           // cut inside the data
           "t1231AAB",                  // a digit beyond the data
           "t1239112233445566778899",   // DLC 9
           "t123A",                     // DLC no decimal digit
           "t12G0", "t1231GG", "T0000000G0",  // no hex digit
           "t 1230", "t1230 ",          // blanks
           "r1231AA", "R00000123100",   // a remote frame with data
           "T12345670", "T0123456780",  // 29-bit identifiers of 7 and 9 digits
           "t8000", "tFFF0",            // beyond 11 bits
           "T200000000", "RFFFFFFFF0",  // beyond 29 bits
           "e000001230", "E000001230",  // the console's letters for 29 bits
           "x1230", "O", "V",           // no frame letter
       }) {
    EXPECT_FALSE(ParseSlcanFrame(line)) << '"' << line << '"';
  }
}

}  // namespace
