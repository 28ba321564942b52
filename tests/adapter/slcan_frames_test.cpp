/*
 * Checks the translation between console frame lines and slcan ones in both directions. One table
 * of pairs serves both ways, since for these frames only the first letter differs. The other tests
 * feed the receiving side time stamps, acknowledgements, answers and broken frames, and the
 * sending side texts it must turn down.
 */
#include "adapter/slcan_frames.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using adapter::SlcanReceived;

// A received line through the translation: its kind and what is left of it.
std::pair<SlcanReceived, std::string> Received(const std::string& wire) {
  std::array<char, 100> line{};
  std::copy(wire.begin(), wire.end(), line.begin());
  std::size_t length = wire.size();
  // The call rewrites the line in place and shortens length when it drops a stamp, so the result
  // is read from the buffer by the new length: "r1238abcd" goes in with 9 characters and "T1238"
  // comes out with 5.
  const SlcanReceived kind = adapter::TranslateReceivedSlcan(line, length);
  return {kind, std::string(line.data(), length)};
}

struct Pair {
  const char* console;
  const char* slcan;
};
// Every frame kind with DLC 0, 1 and 8, in both dialects.
constexpr Pair kFrames[] = {
    {"t1230", "t1230"},
    {"t7FF1AB", "t7FF1AB"},
    {"t00080011223344556677", "t00080011223344556677"},
    {"T1230", "r1230"},
    {"T7FF1", "r7FF1"},
    {"T0008", "r0008"},
    {"e123456780", "T123456780"},
    {"e1FFFFFFF1AB", "T1FFFFFFF1AB"},
    {"e000000008F0E1D2C3B4A59687", "T000000008F0E1D2C3B4A59687"},
    {"E123456780", "R123456780"},
    {"E1FFFFFFF1", "R1FFFFFFF1"},
    {"E000000008", "R000000008"},
};

TEST(SlcanFrames, ComposedLinesGoOutInSlcanLetters) {
  for (const Pair& p : kFrames) EXPECT_EQ(adapter::SlcanFromConsoleLine(p.console), p.slcan) << p.console;
}

TEST(SlcanFrames, FramesReceivedComeInInConsoleLettersWhateverTheirCase) {
  for (const Pair& p : kFrames) {
    EXPECT_EQ(Received(p.slcan), std::pair(SlcanReceived::Frame, std::string(p.console))) << p.slcan;
  }
  // Only the frame letter is translated; the hex digits keep the case they came in.
  EXPECT_EQ(Received("t1ab2cdef"), std::pair(SlcanReceived::Frame, std::string("t1ab2cdef")));
  EXPECT_EQ(Received("T1abcdef01ff"), std::pair(SlcanReceived::Frame, std::string("e1abcdef01ff")));
}

TEST(SlcanFrames, ATimeStampAfterTheFrameIsDropped) {
  struct Case {
    const char* wire;
    const char* console;
  };
  // The DLC tells where the data end: "t12321122EA5F" has DLC 2, so 1122 is data and the four
  // digits left are the stamp.
  for (const Case& c : {Case{"t12321122EA5F", "t12321122"}, Case{"t12300000", "t1230"}, Case{"r1238abcd", "T1238"},
                        Case{"T123456784AABBCCDD1234", "e123456784AABBCCDD"}, Case{"R00000001000FF", "E000000010"}}) {
    EXPECT_EQ(Received(c.wire), std::pair(SlcanReceived::Frame, std::string(c.console))) << c.wire;
  }
}

TEST(SlcanFrames, AcknowledgementsAndAnswersAreNoFrames) {
  EXPECT_EQ(Received("z").first, SlcanReceived::Acknowledgement);
  EXPECT_EQ(Received("Z").first, SlcanReceived::Acknowledgement);
  // e and E are console letters, so on the wire they start no frame.
  for (const char* answer : {"V1013", "N00AB", "F00", "v", "x", "e123456780", "E123456780", "d1230"}) {
    EXPECT_EQ(Received(answer).first, SlcanReceived::Answer) << answer;
  }
}

TEST(SlcanFrames, FramesThatDoNotParseAreMalformed) {
  // Two or five digits after the data are no stamp, nor are four characters that are not hex.
  for (const char* wire : {"t", "t12", "t123", "t1239", "t123A", "t12G0", "t1232AA", "t1232AABBC", "t1232AABB12",
                           "t1232AABB12345", "t1232AABBGGGG", "r123", "r12G8", "r1238AA", "T12345670", "T1234567G0",
                           "R1234567", "R123456789", "T1234567811", "t1231 AB"}) {
    EXPECT_EQ(Received(wire).first, SlcanReceived::Malformed) << wire;
  }
}

TEST(SlcanFrames, TextsThatAreNoConsoleFrameAreNotSent) {
  for (const char* text : {"", "x", "r1230", "R123456780", "t12", "t1239", "t1232AA", "t1232AABBCC", "T1238AA",
                           "tFFF0", "t8000", "e200000000", "EFFFFFFFF0", "e1234567G0", "t12G0", "t1230 "}) {
    EXPECT_FALSE(adapter::SlcanFromConsoleLine(text)) << text;
  }
}

}  // namespace
