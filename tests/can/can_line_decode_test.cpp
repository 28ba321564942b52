/*
 * Checks DecodeCanLine, which turns a received line into an outcome and, for outcome Message, a
 * CanMessage. A table of lines covers the four letters, both identifier widths, the DLC forms and
 * the ways a line can fail. The robustness tests then go through prefixes, byte values and very
 * long lines. An unknown first character gives NotMessageLine, while a known letter followed by a
 * missing or unreadable field gives ConversionError. Characters after the last field that is
 * needed are ignored.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "can/can_line.h"

namespace {

using namespace std::literals;

// All eight values differ, so a swapped, repeated or dropped byte shows up in the comparison.
constexpr std::array<std::uint8_t, 8> kCountingBytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
// The same eight bytes as they stand on a line; this text and kCountingBytes must be changed
// together.
constexpr std::string_view kCountingFields = "1122334455667788";

// Outcomes are compared by name so that a failed check prints a word instead of a raw enumerator
// value.
std::string_view OutcomeName(DecodeOutcome outcome) {
  switch (outcome) {
    case DecodeOutcome::Message:
      return "Message";
    case DecodeOutcome::NotMessageLine:
      return "NotMessageLine";
    case DecodeOutcome::ConversionError:
      return "ConversionError";
  }
  return "?";
}

// Compares what a consumer may read: every field, and the data bytes only within DLC of a data frame.
void ExpectMessage(const DecodeResult& result, const CanMessage& expected) {
  ASSERT_EQ(OutcomeName(result.outcome), OutcomeName(DecodeOutcome::Message));
  const CanMessage& m = result.message;
  EXPECT_EQ(m.Mode, expected.Mode);
  EXPECT_EQ(m.ID, expected.ID);
  EXPECT_EQ(m.RTR, expected.RTR);
  EXPECT_EQ(m.DLC, expected.DLC);
  if (expected.RTR == 0) {
    // DLC can exceed the array: a line with DLC 9 keeps 9 in the field but fills eight bytes, so
    // the loop stops at 8.
    const std::size_t stored = std::min<std::size_t>(expected.DLC, 8);
    for (std::size_t i = 0; i < stored; ++i) EXPECT_EQ(m.Data[i], expected.Data[i]) << "byte " << i;
  }
}

struct DecodeCase {
  std::string_view name;
  // An owning string, because some rows are concatenated at run time and others contain NUL
  // characters.
  std::string line;
  DecodeOutcome outcome;
  CanMessage message;  // compared only when outcome is Message
};

// The message values stand in the order Mode, ID, RTR, DLC, Data. "E00000123F" splits into E,
// 00000123 and F: extended, remote, identifier 0x123, DLC 15. A hexadecimal DLC is accepted after
// e and E only; "t123A" fails. In "t123211F" DLC 2 asks for four digits and three follow. The s
// suffix keeps the text after an embedded NUL, which a plain literal would lose on conversion to
// std::string.
const DecodeCase kDecodeCases[] = {
    {"ComposerDefaults", "t7FF0", DecodeOutcome::Message, {0, 0x7FF, 0, 0, {}}},
    {"LowerCaseDigits", "t1ab1ff", DecodeOutcome::Message, {0, 0x1AB, 0, 1, {0xFF}}},
    {"NoCapOnReceive", "tFFF0", DecodeOutcome::Message, {0, 0xFFF, 0, 0, {}}},
    {"RemoteIgnoresRest", "T1238zz\xFF", DecodeOutcome::Message, {0, 0x123, 1, 8, {}}},
    {"ExtendedRemote", "E000001234", DecodeOutcome::Message, {1, 0x123, 1, 4, {}}},
    {"ExtendedRemoteHexDlc", "E00000123F", DecodeOutcome::Message, {1, 0x123, 1, 15, {}}},
    {"ExtendedData", "e0000012321122", DecodeOutcome::Message, {1, 0x123, 0, 2, {0x11, 0x22}}},
    {"ExtendedFullRange", "eFFFFFFFF0", DecodeOutcome::Message, {1, 0xFFFFFFFF, 0, 0, {}}},
    {"StandardEightBytes",
     "t1238" + std::string(kCountingFields),
     DecodeOutcome::Message,
     {0, 0x123, 0, 8, kCountingBytes}},
    {"DataIgnoresRest", "t12311122", DecodeOutcome::Message, {0, 0x123, 0, 1, {0x11}}},
    {"StandardDlcNineFillsEightBytes",
     "t1239" + std::string(kCountingFields),
     DecodeOutcome::Message,
     {0, 0x123, 0, 9, kCountingBytes}},
    {"ExtendedDlcTenFillsEightBytes",
     "e00000123A" + std::string(kCountingFields) + "99AA",
     DecodeOutcome::Message,
     {1, 0x123, 0, 10, kCountingBytes}},
    {"LetterR", "r1230", DecodeOutcome::NotMessageLine, {}},
    {"LetterUpperR", "R1230", DecodeOutcome::NotMessageLine, {}},
    {"LeadingDigit", "1230", DecodeOutcome::NotMessageLine, {}},
    {"LeadingBlank", " t1230", DecodeOutcome::NotMessageLine, {}},
    {"Empty", "", DecodeOutcome::NotMessageLine, {}},
    {"LeadingNul", "\0t1230"s, DecodeOutcome::NotMessageLine, {}},
    {"LeadingHighByte", "\xE9t1230", DecodeOutcome::NotMessageLine, {}},
    {"EndsBeforeDlc", "t12", DecodeOutcome::ConversionError, {}},
    {"LetterOnly", "e", DecodeOutcome::ConversionError, {}},
    {"NonHexInId", "t12G0", DecodeOutcome::ConversionError, {}},
    {"HexDlcInStandardLine", "t123A", DecodeOutcome::ConversionError, {}},
    {"HexDlcInStandardRemote", "T123A", DecodeOutcome::ConversionError, {}},
    {"ByteCutShort", "t123211F", DecodeOutcome::ConversionError, {}},
    {"ByteMissing", "t1232", DecodeOutcome::ConversionError, {}},
    {"BlankInByte", "t1231 F", DecodeOutcome::ConversionError, {}},
    {"NulInId", "e0000\0001230"s, DecodeOutcome::ConversionError, {}},
    {"HighByteInByte", "t1231\xC3\xA4", DecodeOutcome::ConversionError, {}},
    {"DlcNineWithOnlySevenBytes",
     "t1239" + std::string(kCountingFields.substr(0, 14)),
     DecodeOutcome::ConversionError,
     {}},
};

// GoogleTest finds this overload by argument-dependent lookup. PrintToString escapes NUL and high
// bytes, which would garble the test output if written raw.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << testing::PrintToString(c.line); }

class DecodeCanLineTest : public testing::TestWithParam<DecodeCase> {};

// The message is compared for outcome Message only; the other rows leave it empty and state
// nothing about its content.
TEST_P(DecodeCanLineTest, GivesTheOutcome) {
  const DecodeCase& c = GetParam();
  const DecodeResult result = DecodeCanLine(c.line);
  if (c.outcome == DecodeOutcome::Message) {
    ExpectMessage(result, c.message);
  } else {
    EXPECT_EQ(OutcomeName(result.outcome), OutcomeName(c.outcome));
  }
}

// The row names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, DecodeCanLineTest, testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The lines must end exactly with their last needed character. With anything extra at the end, the
// longest prefix would still decode and the test would fail. Lengths start at 1 because the empty
// line is NotMessageLine.
TEST(DecodeCanLineRobustness, EveryProperPrefixOfAMessageLineIsAConversionError) {
  for (const std::string_view line :
       {"t12381122334455667788"sv, "e01ABCDEF81122334455667788"sv, "T1238"sv, "E000001234"sv}) {
    ASSERT_EQ(DecodeCanLine(line).outcome, DecodeOutcome::Message) << line;
    for (std::size_t length = 1; length < line.size(); ++length) {
      EXPECT_EQ(DecodeCanLine(line.substr(0, length)).outcome, DecodeOutcome::ConversionError)
          << line.substr(0, length);
    }
  }
}

// Each character of the identifier and of a data byte accepts exactly the 22 hexadecimal digits out
// of all 256 byte values, NUL and bytes of 0x80 and above included.
TEST(DecodeCanLineRobustness, EveryByteValueInEveryHexPosition) {
  constexpr std::string_view kHexDigits = "0123456789abcdefABCDEF";
  const std::string line = "e1234567821122";
  // In "e1234567821122" index 0 is the letter, 1 to 8 the identifier, 9 the DLC and 10 to 13 the
  // two data bytes. The positions are the first and last digit of the identifier and of the data.
  // Index 9 is left out because another digit there changes how much data is needed: 8 would ask
  // for sixteen digits and fail.
  for (const std::size_t position : {1, 8, 10, 13}) {
    for (int value = 0; value < 256; ++value) {
      std::string changed = line;
      changed[position] = static_cast<char>(value);
      // The view excludes the literal's terminator, so NUL counts as a non-digit here.
      const bool is_hex = kHexDigits.find(changed[position]) != std::string_view::npos;
      EXPECT_EQ(DecodeCanLine(changed).outcome,
                is_hex ? DecodeOutcome::Message : DecodeOutcome::ConversionError)
          << "byte " << value << " at position " << position;
    }
  }
}

TEST(DecodeCanLineRobustness, EveryByteValueAsLetter) {
  constexpr std::string_view kLetters = "tTeE";
  for (int value = 0; value < 256; ++value) {
    // Eleven zeros are enough for both forms: a standard line needs four after its letter, an
    // extended one nine. DLC is 0 either way and the surplus is ignored.
    const std::string line = std::string(1, static_cast<char>(value)) + "00000000000";
    const bool is_letter = kLetters.find(line.front()) != std::string_view::npos;
    EXPECT_EQ(DecodeCanLine(line).outcome, is_letter ? DecodeOutcome::Message : DecodeOutcome::NotMessageLine)
        << "byte " << value;
  }
}

TEST(DecodeCanLineRobustness, VeryLongLinesDecodeTheirFields) {
  // 1 << 20 is 1,048,576 characters. After complete fields the tail is ignored; directly after the
  // letter its NULs stand where identifier digits are needed.
  const std::string tail(1 << 20, '\0');
  ExpectMessage(DecodeCanLine("t1238" + std::string(kCountingFields) + tail),
                {0, 0x123, 0, 8, kCountingBytes});
  EXPECT_EQ(DecodeCanLine("t" + tail).outcome, DecodeOutcome::ConversionError);
  // The first t is accepted as the letter and the second fails as an identifier digit, whereas a
  // line of 0xFF bytes already fails at the letter.
  EXPECT_EQ(DecodeCanLine(std::string(1 << 20, 't')).outcome, DecodeOutcome::ConversionError);
  EXPECT_EQ(DecodeCanLine(std::string(1 << 20, '\xFF')).outcome, DecodeOutcome::NotMessageLine);
}

}  // namespace
