/*
 * Sends CAN messages through the text line and back, to show that EncodeCanLine, DecodeCanLine and
 * CanLineAsRead agree with one another. Random messages test the encoder, which caps identifiers,
 * and a fixed table tests CanLineAsRead, which keeps them as received. The last test joins the
 * two: within the caps both must write the same line.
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
  CanMessage Next() {
    CanMessage m;
    m.Mode = static_cast<std::uint16_t>(Uniform(0, 1));
    m.RTR = static_cast<std::uint16_t>(Uniform(0, 1));
    m.DLC = static_cast<std::uint16_t>(Uniform(0, 8));
    // Drawn without regard to Mode, so a standard message often gets an identifier above its cap.
    m.ID = NextId();
    for (std::uint8_t& byte : m.Data) byte = static_cast<std::uint8_t>(Uniform(0, 255));
    return m;
  }

 private:
  // Both ends are included, hence the "- 1" where an array index is drawn.
  std::uint32_t Uniform(std::uint32_t low, std::uint32_t high) {
    return std::uniform_int_distribution<std::uint32_t>(low, high)(engine_);
  }

  std::uint32_t NextId() {
    const std::uint32_t edges[] = {0,          0x7FE,      0x7FF,      0x800,     0xFFF,
                                   0x1FFFFFFE, 0x1FFFFFFF, 0x20000000, 0xFFFFFFFF};
    // Four equally likely sources. The last spans all 32 bits, so about seven in eight of its
    // values lie above the extended cap.
    switch (Uniform(0, 3)) {
      case 0:
        return edges[Uniform(0, std::size(edges) - 1)];
      case 1:
        return Uniform(0, 0x7FF);
      case 2:
        return Uniform(0, 0x1FFFFFFF);
      default:
        return Uniform(0, 0xFFFFFFFF);
    }
  }

  // The fixed seed makes a failure repeatable, and every RandomMessages object starts the same
  // sequence.
  std::mt19937 engine_{20240611};
};

// Type letter, 3 or 8 identifier digits and the DLC digit make 5 or 10 characters. Standard data
// with DLC 3 gives 5 + 6 = 11; a remote frame has no data, so its DLC adds nothing.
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
    // Hex digits must be upper case. The first character is skipped because the type letter may
    // itself be 'e'.
    ASSERT_TRUE(std::none_of(line.begin() + 1, line.end(), [](char c) { return c >= 'a' && c <= 'f'; }));

    const DecodeResult result = DecodeCanLine(line);
    ASSERT_EQ(result.outcome, DecodeOutcome::Message);
    const CanMessage& received = result.message;
    const std::uint32_t cap = sent.Mode == 0 ? 0x7FF : 0x1FFFFFFF;
    ASSERT_EQ(received.Mode, sent.Mode);
    ASSERT_EQ(received.RTR, sent.RTR);
    ASSERT_EQ(received.DLC, sent.DLC);
    // Capped, not masked: a standard 0x800 comes back as 0x7FF, not as 0.
    ASSERT_EQ(received.ID, std::min(sent.ID, cap));
    if (sent.RTR == 0) {
      // Only the first DLC bytes are in the line; Next() fills the rest of Data too, and those
      // bytes are lost.
      ASSERT_TRUE(std::equal(sent.Data.begin(), sent.Data.begin() + sent.DLC, received.Data.begin()));
    }
  }
}

// A received line as the list's copy gives it: canonical, yet nothing the
// encoder would cap or clamp changed.
TEST(CanLineRoundTrip, AReceivedLineReadsBackAsItWasRead) {
  struct Case {
    const char* received;
    const char* asRead;
  };
  // Hex digits come back in upper case, but the type letter keeps its case, which tells data from
  // remote frames.
  const Case cases[] = {
      {"t7FF0", "t7FF0"},
      {"t1ab1ff", "t1AB1FF"},
      {"tFFF0", "tFFF0"},  // beyond the standard cap
      {"T1238 and anything after", "T1238"},
      {"EFFFFFFFF0", "EFFFFFFFF0"},  // beyond the extended cap
      {"e0000012321122", "e0000012321122"},
      {"t12391122334455667788", "t12391122334455667788"},  // DLC 9: eight bytes
      {"e00000123Aaabbccddeeff001122334455", "e00000123AAABBCCDDEEFF0011"},  // DLC 10: eight of ten bytes
      {"E00000123F", "E00000123F"},
  };
  for (const Case& c : cases) {
    const DecodeResult read = DecodeCanLine(c.received);
    // Stops the test, since without a message the checks below mean nothing.
    ASSERT_EQ(read.outcome, DecodeOutcome::Message) << c.received;
    const std::string line = CanLineAsRead(read.message);
    EXPECT_EQ(line, c.asRead) << c.received;
    const DecodeResult again = DecodeCanLine(line);
    ASSERT_EQ(again.outcome, DecodeOutcome::Message) << line;
    EXPECT_EQ(again.message.ID, read.message.ID) << line;
    EXPECT_EQ(again.message.DLC, read.message.DLC) << line;
    EXPECT_EQ(again.message.Data, read.message.Data) << line;
  }
}

// For a message within the caps the two writings agree.
TEST(CanLineRoundTrip, WithinTheCapsAsReadIsTheEncoding) {
  RandomMessages messages;
  for (int n = 0; n < 5000; ++n) {
    CanMessage m = messages.Next();
    // Needed because the writings differ above the cap: 0xFFF stays FFF as read but is encoded as
    // 7FF.
    m.ID = std::min<std::uint32_t>(m.ID, m.Mode == 0 ? 0x7FF : 0x1FFFFFFF);
    ASSERT_EQ(CanLineAsRead(m), EncodeCanLine(m.Mode, m.ID, m.RTR, m.DLC, m.Data));
  }
}

}  // namespace
