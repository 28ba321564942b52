/*
 * Checks that generated CAN frames carry their sequence number through the text line and back.
 * Frames drawn from Next follow the mix letter by letter, and Decoded sends them through encoder
 * and decoder, so SequenceOf judges only what a line holds. Hand-written lines and mixes cover the
 * rejections.
 */
#include "can/frame_generator.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "can/can_line.h"

namespace {

CanMessage Decoded(const CanMessage& m) {
  const DecodeResult result = DecodeCanLine(EncodeCanLine(m.Mode, m.ID, m.RTR, m.DLC, m.Data));
  EXPECT_EQ(result.outcome, DecodeOutcome::Message);
  return result.message;
}

TEST(FrameGenerator, FollowsTheMixAndCarriesEachSequenceThroughTheLine) {
  FrameGenerator generator("tTeE");
  // Sequence 2 falls on 'e': identifier 2, DLC 8, data 00000002, then its complement FFFFFFFD.
  const char* const expectedLines[] = {"t000800000000FFFFFFFF", "T0018", "e00000002800000002FFFFFFFD",
                                       "E000000038"};
  for (const char* expected : expectedLines) {
    const CanMessage m = generator.Next();
    EXPECT_EQ(EncodeCanLine(m.Mode, m.ID, m.RTR, m.DLC, m.Data), expected);
  }
  // Starts at 4 because the loop above drew 0 to 3; the counter must stay in step with the
  // generator.
  for (std::uint32_t sequence = 4; sequence < 5000; ++sequence) {
    const auto mark = SequenceOf(Decoded(generator.Next()));
    ASSERT_TRUE(mark) << sequence;
    EXPECT_TRUE(mark->Matches(sequence)) << sequence;
    // Neighbouring numbers differ in bit 0, so even an 11-bit mask tells them apart.
    EXPECT_FALSE(mark->Matches(sequence + 1)) << sequence;
  }
}

TEST(FrameGenerator, RemoteFramesCarryTheSequenceBitsTheirIdentifierHas) {
  FrameGenerator generator("T");
  for (int i = 0; i < 0x800; ++i) generator.Next();
  const auto mark = SequenceOf(Decoded(generator.Next()));  // sequence 0x800 wraps to identifier 0
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->value, 0u);
  EXPECT_EQ(mark->mask, 0x7FFu);
  EXPECT_TRUE(mark->Matches(0x800));
}

TEST(FrameGenerator, SequenceOfRejectsFramesItCannotHaveMade) {
  const auto decode = [](const char* line) { return DecodeCanLine(line).message; };
  EXPECT_FALSE(SequenceOf(decode("t1232AABB")));              // DLC 2
  EXPECT_FALSE(SequenceOf(decode("t000800000000FFFFFFFE")));  // bytes 4..7 not the complement
  EXPECT_FALSE(SequenceOf(decode("TFFF8")));                  // identifier beyond 11 bits
  EXPECT_TRUE(SequenceOf(decode("t000800000000FFFFFFFF")));
}

TEST(FrameGenerator, RefusesAMixOtherThanTheFourLetters) {
  // "tTeEr" shows that one bad letter spoils an otherwise valid mix.
  for (const char* mix : {"", "x", "tTeEr", "t "}) {
    EXPECT_FALSE(IsValidMix(mix)) << mix;
    EXPECT_THROW(FrameGenerator{mix}, std::invalid_argument) << mix;
  }
}

}  // namespace
