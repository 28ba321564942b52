#include "adapter/line_framer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using adapter::LineFramer;

std::vector<std::string> TakeAll(LineFramer& framer) {
  std::vector<std::string> lines;
  // Each line is copied into the vector before PopFront, so the result does not depend on the
  // framer's storage.
  for (auto line = framer.Front(); line; framer.PopFront(), line = framer.Front()) lines.emplace_back(*line);
  return lines;
}

std::vector<std::string> Frame(const std::string& bytes) {
  LineFramer framer;
  framer.Feed(bytes);
  return TakeAll(framer);
}

using Lines = std::vector<std::string>;

TEST(LineFramer, EndsLinesAtCrLfAndBelCountingCrLfOnceAndDroppingEmptyLines) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  // An unterminated tail yields no line: in the last case "y" stays out, and the extra CRs after
  // "x" add only empty lines.
  const Case cases[] = {
      {"t1230\r", {"t1230"}},
      {"t1230\n", {"t1230"}},
      {"t1230\a", {"t1230"}},
      {"t1230\r\n", {"t1230"}},
      {"a\r\nb\n\rc\ad\r", {"a", "b", "c", "d"}},
      {"\r\n\r\r\n\a\n", {}},
      {"no terminator yet", {}},
      {"x\r\r\r\ny", {"x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Frame(c.bytes), c.lines) << testing::PrintToString(c.bytes);
}

TEST(LineFramer, GivesTheSameLinesWhateverTheStreamIsSplitAt) {
  const std::string stream = "t1232AABB\r\ne000001238\rT1238\nhello\a\r\n";
  const Lines expected = {"t1232AABB", "e000001238", "T1238", "hello"};
  // Both bounds include the stream's size, and `second` may equal `first`, so empty pieces are fed
  // as well. A split after 10 bytes separates the first CR from its LF.
  for (std::size_t first = 0; first <= stream.size(); ++first) {
    for (std::size_t second = first; second <= stream.size(); ++second) {
      LineFramer framer;
      framer.Feed(stream.substr(0, first));
      framer.Feed(stream.substr(first, second - first));
      framer.Feed(stream.substr(second));
      EXPECT_EQ(TakeAll(framer), expected) << "split at " << first << " and " << second;
    }
  }
}

TEST(LineFramer, KeepsTheFirstHundredCharactersOfALongLineAndDiscardsTheRest) {
  const std::string hundred(100, 'a');
  EXPECT_EQ(Frame(hundred + "\r"), Lines{hundred});
  EXPECT_EQ(Frame(hundred + "b\r"), Lines{hundred});
  // Discarding must stop at the terminator, or the following "t1230" would be lost too.
  EXPECT_EQ(Frame(hundred + std::string(400, 'b') + "\rt1230\r"), (Lines{hundred, "t1230"}));
  EXPECT_EQ(Frame(std::string(99, 'a') + "\r"), Lines{std::string(99, 'a')});
}

TEST(LineFramer, SkipsNulBytesSoALineIsNeverCutShort) {
  // The length 7 is passed explicitly because a plain C string would end at the NUL. The literal
  // is in two parts since "\030" would be read as a single octal escape.
  EXPECT_EQ(Frame(std::string("t12\0"
                              "30\r",
                              7)),
            Lines{"t1230"});
  EXPECT_EQ(Frame(std::string("\0\0\r", 3)), Lines{});
}

TEST(LineFramer, HoldsAtMostItsBoundAndCountsTheNewestLinesItDrops) {
  LineFramer framer(3);
  framer.Feed("l0\rl1\rl2\rl3\rl4\r");
  EXPECT_EQ(framer.HeldLines(), 3u);
  EXPECT_EQ(framer.DroppedLines(), 2u);
  ASSERT_TRUE(framer.Front());
  EXPECT_EQ(*framer.Front(), "l0");
  framer.PopFront();
  framer.Feed("l5\rl6\r");  // one place free: l5 is held, l6 dropped
  EXPECT_EQ(TakeAll(framer), (Lines{"l1", "l2", "l5"}));
  // The count is cumulative: 2 from the first feed plus l6 makes 3, and taking lines does not
  // reset it.
  EXPECT_EQ(framer.DroppedLines(), 3u);
  framer.Feed("l7\r");  // the ring wraps around
  EXPECT_EQ(TakeAll(framer), Lines{"l7"});
}

// An slcan adapter's stream: frames held as console lines, answers taken off.
TEST(LineFramer, FromAnSlcanAdapterHoldsFramesAsConsoleLinesAndTakesTheAnswersOff) {
  const std::string stream =
      "\r\a" "t1232AABB\r" "z\r" "r1238\r" "V1013\r" "T123456784AABBCCDD\r" "Z\r" "\a" "t12\r" "N00AB\r"
      "R000000120EA5F\r";
  const Lines expected{"t1232AABB", "T1238", "e123456784AABBCCDD", "E000000120"};
  for (std::size_t step : {stream.size(), std::size_t{1}, std::size_t{3}}) {  // whole, and split anywhere
    LineFramer framer(adapter::kMaxHeldLines, *adapter::ParseDialect("slcan"));
    for (std::size_t at = 0; at < stream.size(); at += step) framer.Feed(std::string_view(stream).substr(at, step));
    EXPECT_EQ(TakeAll(framer), expected) << step;
    EXPECT_EQ(framer.RefusedLines(), 2u) << "the two BELs";
    EXPECT_EQ(framer.DroppedLines(), 1u) << "t12 does not parse";
    EXPECT_EQ(framer.LastAnswer(), "N00AB");
  }
}

TEST(LineFramer, FromTheConsolesOwnAdapterHoldsLinesAsTheyCameAndCountsNoRefusal) {
  LineFramer framer;
  framer.Feed("r1230\a" "T123456784AABBCCDD\r" "V1013\r");
  EXPECT_EQ(TakeAll(framer), (Lines{"r1230", "T123456784AABBCCDD", "V1013"}));
  EXPECT_EQ(framer.RefusedLines(), 0u);
  EXPECT_EQ(framer.LastAnswer(), "");
}

}  // namespace
