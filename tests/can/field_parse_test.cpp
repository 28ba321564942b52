/*
 * Checks the two converters for single fields, ParseHexField and ParseDecimalDigit, on accepted
 * texts and on the wording of their ConversionError. The wording matters because the text is meant
 * to be read by a person. Small helpers turn a thrown error into its message, so accepted and
 * rejected texts are both tested by plain comparison.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "can/can_line.h"

namespace {

// The message of the ConversionError that parse throws for text.
template <typename Parse>
std::string FailureMessage(Parse parse, std::string_view text) {
  try {
    parse(text);
  } catch (const ConversionError& error) {
    return error.what();
  }
  return "(no error)";
}

std::string HexFailure(std::string_view text) { return FailureMessage(ParseHexField, text); }
std::string DecimalFailure(std::string_view text) { return FailureMessage(ParseDecimalDigit, text); }

struct HexCase {
  std::string_view text;
  std::uint32_t value;
};

TEST(ParseHexFieldTest, ConvertsOneToEightDigitsOfEitherCase) {
  const HexCase cases[] = {
      {"0", 0},
      {"7", 7},
      {"7FF", 0x7FF},
      {"7ff", 0x7FF},
      {"aBcD", 0xABCD},
      {"00000005", 5},
      {"1FFFFFFF", 0x1FFFFFFF},
      {"80000000", 0x80000000u},
      {"FFFFFFFF", 0xFFFFFFFFu},
  };
  for (const HexCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseHexField(c.text), c.value);
  }
}

TEST(ParseHexFieldTest, RejectsAnythingButDigitsWithAReadableMessage) {
  EXPECT_EQ(HexFailure("7FG"), "'7FG' is not a hexadecimal number");
  EXPECT_EQ(HexFailure(""), "An empty field is not a hexadecimal number");
  EXPECT_EQ(HexFailure("123456789"), "'123456789' has more than eight hexadecimal digits");
  // "1FG0000000" has ten characters, yet the expected message is about the G: a wrong character
  // takes precedence over excess length.
  for (const std::string_view text : {" 7F", "7F ", "7 F", "-1", "+1", "0x1F", "1FG0000000", "\xC3\xA4"}) {
    EXPECT_EQ(HexFailure(text), "'" + std::string(text) + "' is not a hexadecimal number");
  }
}

TEST(ParseHexFieldTest, RejectsEmbeddedNul) {
  // The explicit length 2 keeps the NUL in the view; built from the literal alone, the view would
  // be the valid text "1".
  EXPECT_THROW(ParseHexField(std::string_view("1\0", 2)), ConversionError);
}

TEST(ParseDecimalDigitTest, ConvertsEachDigit) {
  for (char digit = '0'; digit <= '9'; ++digit) {
    // The view covers exactly one character; a char on its own has no terminator to stop at.
    EXPECT_EQ(ParseDecimalDigit(std::string_view(&digit, 1)), digit - '0');
  }
}

TEST(ParseDecimalDigitTest, RejectsAnythingButOneDigitWithAReadableMessage) {
  EXPECT_EQ(DecimalFailure(""), "An empty field is not a decimal digit");
  EXPECT_EQ(DecimalFailure("12"), "'12' is not a single decimal digit (0 to 9)");
  // In ASCII "/" comes just before "0" and ":" just after "9", so these two catch a range check
  // that is off by one.
  for (const std::string_view text : {"A", "a", " ", "-1", "1 ", "/", ":"}) {
    EXPECT_EQ(DecimalFailure(text), "'" + std::string(text) + "' is not a single decimal digit (0 to 9)");
  }
}

}  // namespace
