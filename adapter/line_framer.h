#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "adapter/dialect.h"
#include "adapter/uart.h"

namespace adapter {

inline constexpr std::size_t kLineChars = UART_LINE_CHARS;
inline constexpr std::size_t kMaxHeldLines = UART_MAX_HELD_LINES;

// Cuts a received byte stream into lines and holds the complete ones, oldest
// first, until they are taken.
//   - CR, LF and BEL end a line; an empty line is dropped, so CR LF (or any run
//     of terminators) ends one line only.
//   - NUL bytes are skipped: a receiver that stops at the first NUL would
//     otherwise see a line cut short.
//   - A line keeps its first kLineChars characters; the rest of it, up to its
//     terminator, is discarded.
//   - At most `maxHeldLines` complete lines are held; a line completed while
//     that many wait is dropped and counted (newest lost, order kept).
//   - From an slcan adapter, frames are held as the console's lines; the
//     adapter's answers are not held: each BEL is counted as a refusal, the
//     last answer with text is kept, and a frame line that does not parse is
//     counted as dropped.
// A line may arrive split over any number of Feed calls. Not thread-safe.
class LineFramer {
 public:
  explicit LineFramer(std::size_t maxHeldLines = kMaxHeldLines, Dialect dialect = {});

  void Feed(std::string_view bytes);

  std::size_t HeldLines() const { return heldCount_; }
  // The oldest held line, without terminator; valid until the next Feed or PopFront.
  std::optional<std::string_view> Front() const;
  void PopFront();

  std::uint64_t DroppedLines() const { return dropped_; }
  std::uint64_t RefusedLines() const { return refused_; }
  // The adapter's last answer with text (slcan), empty before the first.
  std::string_view LastAnswer() const { return {lastAnswer_.chars.data(), lastAnswer_.length}; }

 private:
  struct Line {
    std::array<char, kLineChars> chars;
    std::size_t length = 0;
  };

  void EndLine();
  // Whether the completed slcan line is a frame to hold (now as the console's line).
  bool HoldsSlcanLine();

  std::vector<Line> held_;  // ring of held lines
  std::size_t heldFirst_ = 0;
  std::size_t heldCount_ = 0;
  Line partial_;  // the line being received
  Dialect dialect_;
  std::uint64_t dropped_ = 0;
  std::uint64_t refused_ = 0;
  Line lastAnswer_;
};

}  // namespace adapter
