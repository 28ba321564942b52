#pragma once

// Conversions between a CanMessage and its text line.
// (Grammar with worked examples: to be documented here by the codec's author.)

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "can/can_message.h"

// A field text that does not convert; what() reads well for an operator,
// e.g. "'7FG' is not a hexadecimal number".
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One to eight hexadecimal digits, either case, nothing else. Throws ConversionError.
std::uint32_t ParseHexField(std::string_view text);
// Exactly one decimal digit. Throws ConversionError.
std::uint16_t ParseDecimalDigit(std::string_view text);

// Never fails. DLC must be 0..8.
std::string EncodeCanLine(std::uint16_t Mode, std::uint32_t ID, std::uint16_t RTR, std::uint16_t DLC,
                          const std::array<std::uint8_t, 8>& Data);

enum class DecodeOutcome { Message, NotMessageLine, ConversionError };

struct DecodeResult {
  DecodeOutcome outcome = DecodeOutcome::NotMessageLine;
  CanMessage message{};  // meaningful only when outcome is Message
};

// Decodes one received line. Never throws, never allocates.
DecodeResult DecodeCanLine(std::string_view line) noexcept;
