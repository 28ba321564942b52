#include "adapter/slcan_frames.h"

#include <array>
#include <cstdint>

namespace adapter {
namespace {

struct FrameKind {
  char console;
  char slcan;
  std::size_t idDigits;
  bool remote;
  std::uint32_t maxId;
};
constexpr std::array<FrameKind, 4> kFrameKinds{{{'t', 't', 3, false, 0x7FF},
                                                {'T', 'r', 3, true, 0x7FF},
                                                {'e', 'T', 8, false, 0x1FFFFFFF},
                                                {'E', 'R', 8, true, 0x1FFFFFFF}}};
constexpr std::size_t kTimeStampDigits = 4;
constexpr std::size_t kMaxDlc = 8;

const FrameKind* KindByConsoleLetter(char letter) {
  for (const FrameKind& kind : kFrameKinds) {
    if (kind.console == letter) return &kind;
  }
  return nullptr;
}

const FrameKind* KindBySlcanLetter(char letter) {
  for (const FrameKind& kind : kFrameKinds) {
    if (kind.slcan == letter) return &kind;
  }
  return nullptr;
}

// The value of each hex digit, -1 for every other byte: one look-up per character of a frame.
constexpr std::array<std::int8_t, 256> kHexValues = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  for (int digit = 0; digit < 10; ++digit) values['0' + digit] = static_cast<std::int8_t>(digit);
  for (int digit = 0; digit < 6; ++digit) {
    values['a' + digit] = static_cast<std::int8_t>(10 + digit);
    values['A' + digit] = static_cast<std::int8_t>(10 + digit);
  }
  return values;
}();

int HexValue(char c) { return kHexValues[static_cast<unsigned char>(c)]; }

bool AllHex(std::string_view digits) {
  for (const char c : digits) {
    if (HexValue(c) < 0) return false;
  }
  return true;
}

std::uint32_t HexNumber(std::string_view digits) {
  std::uint32_t value = 0;
  for (const char c : digits) value = value * 16 + static_cast<std::uint32_t>(HexValue(c));
  return value;
}

// The characters of the well-formed frame of `kind` that `line` begins with
// (letter, identifier, DLC, data), or nothing when it does not begin with one.
std::optional<std::size_t> FrameLength(const FrameKind& kind, std::string_view line) {
  const std::size_t dlcAt = 1 + kind.idDigits;
  if (line.size() <= dlcAt || !AllHex(line.substr(1, kind.idDigits))) return std::nullopt;
  const char dlc = line[dlcAt];
  if (dlc < '0' || dlc > static_cast<char>('0' + kMaxDlc)) return std::nullopt;
  const std::size_t dataDigits = kind.remote ? 0 : 2 * static_cast<std::size_t>(dlc - '0');
  const std::size_t length = dlcAt + 1 + dataDigits;
  if (line.size() < length || !AllHex(line.substr(dlcAt + 1, dataDigits))) return std::nullopt;
  return length;
}

// Whether what follows a received frame may be dropped: nothing, a time
// stamp, and for a remote frame DLC bytes of data (can-utils' slcanpty sends
// a remote frame's unused data field), perhaps followed by a time stamp.
bool IgnorableTail(const FrameKind& kind, char dlc, std::string_view tail) {
  if (!AllHex(tail)) return false;
  const std::size_t dataDigits = kind.remote ? 2 * static_cast<std::size_t>(dlc - '0') : 0;
  for (const std::size_t ignorable : {std::size_t{0}, kTimeStampDigits}) {
    if (tail.size() == ignorable || (dataDigits > 0 && tail.size() == dataDigits + ignorable)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> SlcanFromConsoleLine(std::string_view consoleLine) {
  if (consoleLine.empty()) return std::nullopt;
  const FrameKind* kind = KindByConsoleLetter(consoleLine.front());
  if (kind == nullptr) return std::nullopt;
  const std::optional<std::size_t> length = FrameLength(*kind, consoleLine);
  if (length != consoleLine.size() || HexNumber(consoleLine.substr(1, kind->idDigits)) > kind->maxId) {
    return std::nullopt;
  }
  std::string wire(consoleLine);
  wire.front() = kind->slcan;
  return wire;
}

SlcanReceived TranslateReceivedSlcan(std::span<char> line, std::size_t& length) {
  const std::string_view text(line.data(), length);
  if (text == "z" || text == "Z") return SlcanReceived::Acknowledgement;
  const FrameKind* kind = text.empty() ? nullptr : KindBySlcanLetter(text.front());
  if (kind == nullptr) return SlcanReceived::Answer;
  const std::optional<std::size_t> frame = FrameLength(*kind, text);
  if (!frame) return SlcanReceived::Malformed;
  if (!IgnorableTail(*kind, text[*frame - 1], text.substr(*frame))) return SlcanReceived::Malformed;
  line[0] = kind->console;
  length = *frame;
  return SlcanReceived::Frame;
}

}  // namespace adapter
