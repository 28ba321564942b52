/*
 * Writes a number into a CAN text line twice, as identifier and as data, and reads it back only if
 * both agree.
 */
#include "tests/worker/numbered_lines.h"

#include <cstdio>

namespace {

constexpr std::uint64_t kIdentifiers = 1000;

// The identifier field of line n: n % 1000 in three decimal digits, read as hexadecimal.
std::uint32_t IdentifierOf(std::uint64_t number) {
  const auto low = static_cast<std::uint32_t>(number % kIdentifiers);
  // For 123456, low is 456 and the digits pack into 0x456.
  return (low / 100) << 8 | (low / 10 % 10) << 4 | (low % 10);
}

}  // namespace

std::string NumberedLine(std::uint64_t number) {
  // Even a 20-digit number needs only 26 bytes with the terminator.
  char line[32];
  std::snprintf(line, sizeof line, "t%03u8%016llu", static_cast<unsigned>(number % kIdentifiers),
                static_cast<unsigned long long>(number));
  return line;
}

std::optional<std::uint64_t> NumberOf(const CanMessage& message) {
  if (message.Mode != 0 || message.RTR != 0 || message.DLC != 8) return std::nullopt;
  std::uint64_t number = 0;
  for (const std::uint8_t byte : message.Data) {
    const unsigned high = byte >> 4, low = byte & 0xF;
    if (high > 9 || low > 9) return std::nullopt;
    // Bytes 0x12, 0x34, 0x56 after zeros give 12, 1234, 123456.
    number = number * 100 + high * 10 + low;
  }
  if (message.ID != IdentifierOf(number)) return std::nullopt;
  return number;
}
