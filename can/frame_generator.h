#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "can/can_message.h"

// Whether `mix` is a non-empty string of the letters t, T, e and E.
bool IsValidMix(std::string_view mix);

// Makes CAN frames numbered 0, 1, 2, ... so that a receiver can check loss and
// order. The frame kinds follow `mix` in turn: "tTeE" gives t, T, e, E, t, ...
//   - Data frames (t, e) have DLC 8: bytes 0..3 hold the sequence number,
//     big-endian, and bytes 4..7 its bitwise complement; the identifier is
//     the sequence's low 11 (t) or 29 (e) bits.
//   - Remote frames (T, E) have no data, so they carry the sequence's low 11
//     or 29 bits in the identifier only; their DLC is 8.
class FrameGenerator {
 public:
  // Throws std::invalid_argument unless IsValidMix(mix).
  explicit FrameGenerator(std::string mix);

  CanMessage Next();
  std::uint32_t NextSequence() const { return sequence_; }

 private:
  std::string mix_;
  std::uint32_t sequence_ = 0;
};

// What a received frame tells of its sequence number: its bits under `mask`
// (all 32 for data frames, 11 or 29 identifier bits for remote frames).
struct SequenceMark {
  std::uint32_t value = 0;
  std::uint32_t mask = 0;
  bool Matches(std::uint32_t sequence) const { return (sequence & mask) == value; }
};

// The mark of a frame made by FrameGenerator, or nothing for a frame that
// cannot be one (a data frame whose DLC is not 8 or whose bytes 4..7 are not
// the complement, a remote frame whose identifier is out of range).
std::optional<SequenceMark> SequenceOf(const CanMessage& message);
