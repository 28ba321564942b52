/*
 * Builds lines from received bytes using one partial line and a ring whose size is set at
 * construction. Feed appends to partial_, EndLine copies it behind the newest held line, and Front
 * and PopFront work at the oldest end.
 */
#include "adapter/line_framer.h"

namespace adapter {
namespace {

bool IsTerminator(char byte) { return byte == '\r' || byte == '\n' || byte == '\a'; }

}  // namespace

LineFramer::LineFramer(std::size_t maxHeldLines) : held_(maxHeldLines) {}

void LineFramer::Feed(std::string_view bytes) {
  for (const char byte : bytes) {
    if (IsTerminator(byte)) {
      EndLine();
    } else if (byte != '\0' && partial_.length < kLineChars) {
      partial_.chars[partial_.length++] = byte;
    }
  }
}

void LineFramer::EndLine() {
  if (partial_.length == 0) return;
  if (heldCount_ == held_.size()) {
    ++dropped_;
  } else {
    // With 4 slots, heldFirst_ 3 and heldCount_ 1, the line goes to slot (3 + 1) % 4 = 0. The full
    // check above also keeps a ring of no slots away from the modulo.
    held_[(heldFirst_ + heldCount_) % held_.size()] = partial_;
    ++heldCount_;
  }
  partial_.length = 0;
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
