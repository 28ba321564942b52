#include "simulator/slcan_frame.h"

#include <algorithm>
#include <cctype>

#include "can/can_line.h"

namespace simulator {
namespace {

// What a frame letter stands for.
struct FrameKind {
  char slcan;
  char console;
  std::size_t idDigits;
  std::uint32_t idLimit;
  bool remote;
};

constexpr FrameKind kKinds[] = {
    {'t', 't', 3, 0x7FF, false},
    {'r', 'T', 3, 0x7FF, true},
    {'T', 'e', 8, 0x1FFFFFFF, false},
    {'R', 'E', 8, 0x1FFFFFFF, true},
};
constexpr char kMaxDlcDigit = '8';

const FrameKind* KindOf(char letter, char FrameKind::*column) {
  const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                 [&](const FrameKind& k) { return k.*column == letter; });
  return kind == std::end(kKinds) ? nullptr : kind;
}

bool IsHex(std::string_view digits) {
  return std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Whether `line` has exactly the fields `kind` calls for, each well formed.
bool HasShapeOf(const FrameKind& kind, std::string_view line) {
  const std::size_t dlcAt = 1 + kind.idDigits;
  if (line.size() <= dlcAt || line[dlcAt] < '0' || line[dlcAt] > kMaxDlcDigit) return false;
  const std::size_t dataDigits = kind.remote ? 0 : 2 * static_cast<std::size_t>(line[dlcAt] - '0');
  return line.size() == dlcAt + 1 + dataDigits && IsHex(line.substr(1, kind.idDigits)) &&
         IsHex(line.substr(dlcAt + 1));
}

}  // namespace

std::optional<CanMessage> ParseSlcanFrame(std::string_view line) {
  const FrameKind* kind = line.empty() ? nullptr : KindOf(line.front(), &FrameKind::slcan);
  if (kind == nullptr || !HasShapeOf(*kind, line)) return std::nullopt;
  const DecodeResult decoded = DecodeCanLine(kind->console + std::string(line.substr(1)));
  if (decoded.outcome != DecodeOutcome::Message || decoded.message.ID > kind->idLimit) return std::nullopt;
  return decoded.message;
}

std::string SlcanFrameLine(const CanMessage& message) {
  std::string line = EncodeCanLine(message.Mode, message.ID, message.RTR, message.DLC, message.Data);
  line.front() = KindOf(line.front(), &FrameKind::console)->slcan;
  return line;
}

}  // namespace simulator
