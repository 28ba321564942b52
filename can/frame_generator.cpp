/*
 * Numbers frames so that a receiver can tell which one it holds: Next writes a running counter
 * into each, and SequenceOf recovers it with a mask of the bits the frame could carry.
 */
#include "can/frame_generator.h"

#include <stdexcept>

namespace {

constexpr std::uint32_t kStandardIdMask = 0x7FF;
constexpr std::uint32_t kExtendedIdMask = 0x1FFFFFFF;
constexpr std::uint32_t kWholeSequence = 0xFFFFFFFF;
constexpr std::uint16_t kGeneratedDlc = 8;

std::uint32_t IdMaskOf(std::uint16_t mode) { return mode != 0 ? kExtendedIdMask : kStandardIdMask; }

void PutBigEndian(std::uint32_t value, std::uint8_t* bytes) {
  for (int i = 3; i >= 0; --i, value >>= 8) bytes[i] = static_cast<std::uint8_t>(value);
}

std::uint32_t GetBigEndian(const std::uint8_t* bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | bytes[i];
  return value;
}

}  // namespace

bool IsValidMix(std::string_view mix) {
  return !mix.empty() && mix.find_first_not_of("tTeE") == std::string_view::npos;
}

FrameGenerator::FrameGenerator(std::string mix) : mix_(std::move(mix)) {
  if (!IsValidMix(mix_)) throw std::invalid_argument("frame mix must be letters from tTeE: '" + mix_ + "'");
}

CanMessage FrameGenerator::Next() {
  // With mix "tE", sequences 0, 1, 2 give t, E, t. The constructor refuses an empty mix, which
  // would make this a modulo by zero.
  const char letter = mix_[sequence_ % mix_.size()];
  CanMessage message;
  message.Mode = letter == 'e' || letter == 'E' ? 1 : 0;
  message.RTR = letter == 'T' || letter == 'E' ? 1 : 0;
  // A standard identifier keeps only the low 11 bits: sequence 0x801 becomes ID 0x001.
  message.ID = sequence_ & IdMaskOf(message.Mode);
  message.DLC = kGeneratedDlc;
  if (message.RTR == 0) {
    PutBigEndian(sequence_, &message.Data[0]);
    PutBigEndian(~sequence_, &message.Data[4]);
  }
  ++sequence_;
  return message;
}

std::optional<SequenceMark> SequenceOf(const CanMessage& message) {
  if (message.RTR != 0) {
    const std::uint32_t mask = IdMaskOf(message.Mode);
    // Decoding checks no range, so a standard frame may carry 0xFFF, which Next never produces.
    if ((message.ID & ~mask) != 0) return std::nullopt;
    return SequenceMark{message.ID, mask};
  }
  if (message.DLC != kGeneratedDlc) return std::nullopt;
  const std::uint32_t sequence = GetBigEndian(&message.Data[0]);
  // Sequence 1 travels as 00000001 FFFFFFFE; altering either half alone breaks the match.
  if (GetBigEndian(&message.Data[4]) != ~sequence) return std::nullopt;
  return SequenceMark{sequence, kWholeSequence};
}
