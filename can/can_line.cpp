#include "can/can_line.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

// What the leading letter of a line stands for.
struct LineFormat {
  char letter;
  std::uint16_t mode;
  std::uint16_t rtr;
  std::size_t id_digits;
  // Applied by encoding only; decoding keeps whatever the digits say.
  std::uint32_t id_cap;
  bool dlc_is_hex;
};

// Ordered so that the index is 2 * Mode + RTR.
constexpr std::array<LineFormat, 4> kLineFormats{{
    {'t', 0, 0, 3, 0x7FF, false},
    {'T', 0, 1, 3, 0x7FF, false},
    {'e', 1, 0, 8, 0x1FFFFFFF, true},
    {'E', 1, 1, 8, 0x1FFFFFFF, true},
}};

constexpr std::size_t kMaxDataBytes = std::tuple_size_v<decltype(CanMessage::Data)>;
constexpr std::size_t kMaxHexDigits = 8;
constexpr std::size_t kByteDigits = 2;
// 1 letter + 8 identifier digits + 1 DLC digit + 16 data digits = 26. EncodeCanLine writes into a
// buffer of this size without checking, so a longer format must raise it.
constexpr std::size_t kMaxLineLength = 1 + kMaxHexDigits + 1 + kMaxDataBytes * kByteDigits;

// Reducing both values to 0 or 1 keeps the index within the four rows; Mode 1 with RTR 0 gives row
// 2, the letter e.
const LineFormat& FormatFor(std::uint16_t mode, std::uint16_t rtr) noexcept {
  return kLineFormats[2 * (mode != 0 ? 1 : 0) + (rtr != 0 ? 1 : 0)];
}

const LineFormat* FormatForLetter(char letter) noexcept {
  const auto found = std::find_if(kLineFormats.begin(), kLineFormats.end(),
                                  [letter](const LineFormat& format) { return format.letter == letter; });
  return found == kLineFormats.end() ? nullptr : &*found;
}

// Each byte's value as a hexadecimal digit, or kNotHexDigit.
constexpr std::uint8_t kNotHexDigit = 0xFF;
// Filled at compile time, so that classifying and converting a character is a single lookup; B and
// b both give 11.
constexpr std::array<std::uint8_t, 256> kHexDigitValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotHexDigit);
  for (std::uint8_t i = 0; i < 10; ++i) values['0' + i] = i;
  for (std::uint8_t i = 0; i < 6; ++i) values['A' + i] = values['a' + i] = static_cast<std::uint8_t>(10 + i);
  return values;
}();

// Without the cast, a byte of 0x80 or more would be a negative index where char is signed.
std::uint8_t HexDigitValue(char c) noexcept { return kHexDigitValues[static_cast<unsigned char>(c)]; }

bool AllHexDigits(std::string_view text) noexcept {
  return std::all_of(text.begin(), text.end(), [](char c) { return HexDigitValue(c) != kNotHexDigit; });
}

// The non-throwing conversions behind both the public parsers and the decoder. They set value only
// when they succeed. (Plain bool results: returning std::optional made decoding several times slower.)
bool TryParseHex(std::string_view text, std::uint32_t& value) noexcept {
  // Eight digits fill 32 bits exactly, so this limit keeps the shift below from pushing high
  // digits out.
  if (text.empty() || text.size() > kMaxHexDigits) return false;
  std::uint32_t result = 0;
  for (const char c : text) {
    const std::uint8_t digit = HexDigitValue(c);
    if (digit == kNotHexDigit) return false;
    // For 1A the result goes from 1 to 1 * 16 + 10 = 26.
    result = result << 4 | digit;
  }
  value = result;
  return true;
}

bool TryParseDecimalDigit(std::string_view text, std::uint16_t& value) noexcept {
  if (text.size() != 1 || text.front() < '0' || text.front() > '9') return false;
  value = static_cast<std::uint16_t>(text.front() - '0');
  return true;
}

bool TryParseDlc(std::string_view text, const LineFormat& format, std::uint16_t& value) noexcept {
  if (!format.dlc_is_hex) return TryParseDecimalDigit(text, value);
  std::uint32_t digit = 0;
  if (!TryParseHex(text, digit)) return false;
  // The decoder passes a one-character field, so the digit is at most 15 and the narrowing loses
  // nothing.
  value = static_cast<std::uint16_t>(digit);
  return true;
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Hands out the fixed-width fields of a line from left to right. A field that the end of the line
// cuts short comes out empty, which no conversion accepts.
class FieldCursor {
 public:
  explicit FieldCursor(std::string_view fields) noexcept : rest_(fields) {}

  std::string_view Take(std::size_t width) noexcept {
    if (rest_.size() < width) {
      // Dropping the remainder makes later fields come out empty too, instead of being read from
      // leftover characters.
      rest_ = {};
      return {};
    }
    const std::string_view field = rest_.substr(0, width);
    rest_.remove_prefix(width);
    return field;
  }

 private:
  std::string_view rest_;
};

// Writes value as exactly `digits` upper-case hexadecimal digits; returns the end of what it wrote.
char* WriteHex(char* out, std::uint32_t value, std::size_t digits) noexcept {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  // Works from the right because the mask yields the lowest digit first; 5 in three digits becomes
  // 005. Digits above the width are lost, which is why the identifier is capped beforehand.
  for (std::size_t i = digits; i > 0; --i) {
    out[i - 1] = kDigits[value & 0xF];
    value >>= 4;
  }
  return out + digits;
}

// Holds an empty message, so fields already read from a failing line do not reach the caller.
constexpr DecodeResult kConversionError{DecodeOutcome::ConversionError, {}};

// A line of `format`: `id` in the format's digits, `dlc` as one hexadecimal
// digit, then for a data frame the first min(dlc, 8) bytes of `data`.
std::string WriteLine(const LineFormat& format, std::uint32_t id, std::uint16_t dlc,
                      const std::array<std::uint8_t, 8>& data) {
  std::array<char, kMaxLineLength> line;
  char* end = line.data();
  *end++ = format.letter;
  end = WriteHex(end, id, format.id_digits);
  end = WriteHex(end, dlc, 1);
  if (format.rtr == 0) {
    const std::size_t bytes = std::min<std::size_t>(dlc, kMaxDataBytes);
    for (std::size_t i = 0; i < bytes; ++i) end = WriteHex(end, data[i], kByteDigits);
  }
  return std::string(line.data(), end);
}

}  // namespace

std::uint32_t ParseHexField(std::string_view text) {
  std::uint32_t value = 0;
  if (TryParseHex(text, value)) return value;
  if (text.empty()) throw ConversionError("An empty field is not a hexadecimal number");
  // The conversion has already failed, so text made up of hexadecimal digits alone can only be too
  // long.
  if (AllHexDigits(text)) throw ConversionError(Quoted(text) + " has more than eight hexadecimal digits");
  throw ConversionError(Quoted(text) + " is not a hexadecimal number");
}

std::uint16_t ParseDecimalDigit(std::string_view text) {
  std::uint16_t value = 0;
  if (TryParseDecimalDigit(text, value)) return value;
  if (text.empty()) throw ConversionError("An empty field is not a decimal digit");
  throw ConversionError(Quoted(text) + " is not a single decimal digit (0 to 9)");
}

std::string EncodeCanLine(std::uint16_t Mode, std::uint32_t ID, std::uint16_t RTR, std::uint16_t DLC,
                          const std::array<std::uint8_t, 8>& Data) {
  const LineFormat& format = FormatFor(Mode, RTR);
  return WriteLine(format, std::min(ID, format.id_cap), std::min<std::uint16_t>(DLC, kMaxDataBytes), Data);
}

std::string CanLineAsRead(const CanMessage& message) {
  return WriteLine(FormatFor(message.Mode, message.RTR), message.ID, message.DLC, message.Data);
}

DecodeResult DecodeCanLine(std::string_view line) noexcept {
  // Emptiness is tested first because front() is undefined on an empty view; it also makes
  // substr(1) below valid.
  const LineFormat* format = line.empty() ? nullptr : FormatForLetter(line.front());
  if (format == nullptr) return {DecodeOutcome::NotMessageLine, {}};

  FieldCursor fields(line.substr(1));
  DecodeResult result{DecodeOutcome::Message, {}};
  CanMessage& message = result.message;
  message.Mode = format->mode;
  message.RTR = format->rtr;

  // The order of the Take calls is the field layout, so they cannot be swapped.
  if (!TryParseHex(fields.Take(format->id_digits), message.ID)) return kConversionError;
  if (!TryParseDlc(fields.Take(1), *format, message.DLC)) return kConversionError;
  if (message.RTR == 0) {
    const std::size_t stored = std::min<std::size_t>(message.DLC, kMaxDataBytes);
    for (std::size_t i = 0; i < stored; ++i) {
      std::uint32_t byte = 0;
      // In t123211F only F is left for byte 1, so Take returns an empty field and the whole line
      // fails.
      if (!TryParseHex(fields.Take(kByteDigits), byte)) return kConversionError;
      message.Data[i] = static_cast<std::uint8_t>(byte);
    }
  }
  return result;
}
