/*
 * Splits received bytes into lines and queues the finished ones in a fixed ring. Feed gathers
 * characters in partial_ and EndLine queues or drops them, after HoldsSlcanLine has sorted frames
 * from answers for slcan. Front and PopFront take the lines out in order.
 */
#include "adapter/line_framer.h"

#include "adapter/slcan_frames.h"

namespace adapter {
namespace {

constexpr char kBell = '\a';

bool IsTerminator(char byte) { return byte == '\r' || byte == '\n' || byte == kBell; }

}  // namespace

LineFramer::LineFramer(std::size_t maxHeldLines, Dialect dialect) : held_(maxHeldLines), dialect_(dialect) {}

void LineFramer::Feed(std::string_view bytes) {
  for (const char byte : bytes) {
    if (IsTerminator(byte)) {
      // Counted before EndLine, which returns early on an empty line, so a lone BEL still counts
      // as a refusal.
      if (byte == kBell && dialect_.IsSlcan()) ++refused_;
      EndLine();
    } else if (byte != '\0' && partial_.length < kLineChars) {
      partial_.chars[partial_.length++] = byte;
    }
  }
}

void LineFramer::EndLine() {
  if (partial_.length == 0) return;
  if (dialect_.IsSlcan() && !HoldsSlcanLine()) {
    partial_.length = 0;
    return;
  }
  if (heldCount_ == held_.size()) {
    ++dropped_;
  } else {
    // With 4 slots, heldFirst_ 3 and heldCount_ 2, the line goes to slot (3 + 2) % 4 = 1. A ring
    // of size 0 counts as full above, so the modulo never divides by zero.
    held_[(heldFirst_ + heldCount_) % held_.size()] = partial_;
    ++heldCount_;
  }
  partial_.length = 0;
}

bool LineFramer::HoldsSlcanLine() {
  switch (TranslateReceivedSlcan(partial_.chars, partial_.length)) {
    case SlcanReceived::Frame:
      return true;
    case SlcanReceived::Answer:
      lastAnswer_ = partial_;
      return false;
    case SlcanReceived::Malformed:
      ++dropped_;
      return false;
    case SlcanReceived::Acknowledgement:
      return false;
  }
  return false;
}

std::optional<std::string_view> LineFramer::Front() const {
  if (heldCount_ == 0) return std::nullopt;
  const Line& line = held_[heldFirst_];
  return std::string_view(line.chars.data(), line.length);
}

void LineFramer::PopFront() {
  if (heldCount_ == 0) return;
  heldFirst_ = (heldFirst_ + 1) % held_.size();
  --heldCount_;
}

}  // namespace adapter
