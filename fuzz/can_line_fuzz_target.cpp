// libFuzzer target for the CAN line codec. Any bytes are one received line: decoding must not fail in
// any way but its three outcomes, and every message it yields with a DLC of 8 or less must survive encoding
// and decoding again (identifier capped as the encoder caps it). Every message, whatever its DLC, is
// written as read (CanLineAsRead) as the input's fields it was decoded from, up to case, and decodes
// back to itself. The field parsers may only throw ConversionError.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "can/can_line.h"

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "can line fuzz: %s\n", what);
    std::abort();
  }
}

void CheckRoundTrip(std::string_view input, const CanMessage& decoded) {
  if (decoded.DLC > decoded.Data.size()) return;
  const std::string line = EncodeCanLine(decoded.Mode, decoded.ID, decoded.RTR, decoded.DLC, decoded.Data);
  Require(line.front() == input.front(), "the encoding starts with another letter");

  const DecodeResult again = DecodeCanLine(line);
  Require(again.outcome == DecodeOutcome::Message, "the encoding does not decode");
  const CanMessage& m = again.message;
  const std::uint32_t cap = decoded.Mode == 0 ? 0x7FF : 0x1FFFFFFF;
  Require(m.Mode == decoded.Mode && m.RTR == decoded.RTR && m.DLC == decoded.DLC, "Mode, RTR or DLC changed");
  Require(m.ID == std::min(decoded.ID, cap), "ID changed beyond the cap");
  if (decoded.RTR == 0) {
    Require(std::equal(m.Data.begin(), m.Data.begin() + m.DLC, decoded.Data.begin()), "data bytes changed");
  }
}

bool SameUpToCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

void CheckAsRead(std::string_view input, const CanMessage& decoded) {
  const std::string line = CanLineAsRead(decoded);
  Require(line.size() <= input.size() && SameUpToCase(line.substr(1), input.substr(1, line.size() - 1)) &&
              line.front() == input.front(),
          "the line as read is not the input's fields");
  const DecodeResult again = DecodeCanLine(line);
  Require(again.outcome == DecodeOutcome::Message, "the line as read does not decode");
  const CanMessage& m = again.message;
  Require(m.Mode == decoded.Mode && m.RTR == decoded.RTR && m.DLC == decoded.DLC && m.ID == decoded.ID &&
              m.Data == decoded.Data,
          "the line as read decodes to another message");
}

template <typename Parse>
void CheckParserThrowsOnlyConversionError(Parse parse, std::string_view text) {
  try {
    parse(text);
  } catch (const ConversionError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const DecodeResult result = DecodeCanLine(input);
  if (result.outcome == DecodeOutcome::Message) {
    CheckRoundTrip(input, result.message);
    CheckAsRead(input, result.message);
  }

  CheckParserThrowsOnlyConversionError(ParseHexField, input);
  CheckParserThrowsOnlyConversionError(ParseDecimalDigit, input);
  return 0;
}
