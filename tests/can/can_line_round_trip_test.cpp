/*
 * Encodes 20000 pseudo-random messages, decodes each line again and compares the result with what
 * was sent. The identifier may come back changed, since the encoder caps it. Line length and digit
 * case are checked before decoding, so a formatting error is reported as such.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "can/can_line.h"

namespace {

// Random valid messages, with identifiers drawn so that values around and above both caps are common.
class RandomMessages {
 public:
  // DLC stops at 8 because the encoder writes larger values as 8, which would not come back equal.
  // Data is filled for remote frames too, although their lines carry none.
  CanMessage Next() {
    CanMessage m;
    m.Mode = static_cast<std::uint16_t>(Uniform(0, 1));
    m.RTR = static_cast<std::uint16_t>(Uniform(0, 1));
    m.DLC = static_cast<std::uint16_t>(Uniform(0, 8));
    m.ID = NextId();
    for (std::uint8_t& byte : m.Data) byte = static_cast<std::uint8_t>(Uniform(0, 255));
    return m;
  }

 private:
  std::uint32_t Uniform(std::uint32_t low, std::uint32_t high) {
    return std::uniform_int_distribution<std::uint32_t>(low, high)(engine_);
  }

  // Each of the four sources is equally likely. Drawing from the full range alone would almost
  // always give values above both caps.
  std::uint32_t NextId() {
    const std::uint32_t edges[] = {0,          0x7FE,      0x7FF,      0x800,     0xFFF,
                                   0x1FFFFFFE, 0x1FFFFFFF, 0x20000000, 0xFFFFFFFF};
    switch (Uniform(0, 3)) {
      case 0:
        // Both bounds of Uniform are inclusive, hence the size minus one.
        return edges[Uniform(0, std::size(edges) - 1)];
      case 1:
        return Uniform(0, 0x7FF);
      case 2:
        return Uniform(0, 0x1FFFFFFF);
      default:
        return Uniform(0, 0xFFFFFFFF);
    }
  }

  // The fixed seed makes a failure repeatable with the same standard library.
  std::mt19937 engine_{20240611};
};

// The head is letter, identifier and DLC digit: 1 + 3 + 1 or 1 + 8 + 1. A standard data frame with
// DLC 2 has 5 + 4 = 9 characters.
std::size_t ExpectedLength(const CanMessage& m) {
  const std::size_t head = m.Mode == 0 ? 5 : 10;
  return m.RTR == 0 ? head + 2u * m.DLC : head;
}

TEST(CanLineRoundTrip, DecodingTheEncodingGivesBackTheMessageWithTheIdCapped) {
  RandomMessages messages;
  for (int n = 0; n < 20000; ++n) {
    const CanMessage sent = messages.Next();
    const std::string line = EncodeCanLine(sent.Mode, sent.ID, sent.RTR, sent.DLC, sent.Data);
    SCOPED_TRACE(line);
    ASSERT_EQ(line.size(), ExpectedLength(sent));
    // The check starts after the letter, because a lower-case e is a valid letter there.
    ASSERT_TRUE(std::none_of(line.begin() + 1, line.end(), [](char c) { return c >= 'a' && c <= 'f'; }));

    const DecodeResult result = DecodeCanLine(line);
    ASSERT_EQ(result.outcome, DecodeOutcome::Message);
    const CanMessage& received = result.message;
    const std::uint32_t cap = sent.Mode == 0 ? 0x7FF : 0x1FFFFFFF;
    ASSERT_EQ(received.Mode, sent.Mode);
    ASSERT_EQ(received.RTR, sent.RTR);
    ASSERT_EQ(received.DLC, sent.DLC);
    ASSERT_EQ(received.ID, std::min(sent.ID, cap));
    if (sent.RTR == 0) {
      ASSERT_TRUE(std::equal(sent.Data.begin(), sent.Data.begin() + sent.DLC, received.Data.begin()));
    }
  }
}

}  // namespace
