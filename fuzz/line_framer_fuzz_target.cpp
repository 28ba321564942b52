// libFuzzer target for the receive path: the line framer fed a byte stream in pieces, and the codec
// decoding every line it delivers. The input is a script of operations on one framer:
//
//   byte 0             hold bound: 1 + value % 8 lines, small so that full-buffer drops happen
//   then, until the input ends, operations of one leading byte v, kind v % 3, argument a = v / 3:
//     kind 0  feed     a length byte n, then n stream bytes (fewer where the input ends)
//     kind 1  take     takes up to a lines
//     kind 2  message  a DLC byte (% 9), four identifier bytes (high first), eight data bytes, then
//                      one cut byte for each of the (a >> 3) % 4 cuts; Mode is bit 0 of a, RTR bit 1,
//                      and bit 2 ends the line with CR LF instead of CR
//   at the end, every held line is taken.
//
// Checked with abort(): each delivered line is 1..kLineChars characters without CR, LF, BEL or NUL,
// and is the line the framing rules give (restated below on plain strings); the held and dropped
// counts match those rules and the bound; an encoded message fed in pieces and ended with CR comes
// back whole and decodes to the message sent; every decoded message with DLC 8 or less survives
// encoding and decoding again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "adapter/line_framer.h"
#include "can/can_line.h"

namespace {

using adapter::kLineChars;

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "line framer fuzz: %s\n", what);
    std::abort();
  }
}

bool IsTerminator(char byte) { return byte == '\r' || byte == '\n' || byte == '\a'; }

// The framing rules on plain strings: which lines are held and how many are dropped.
class FramingRules {
 public:
  explicit FramingRules(std::size_t bound) : bound_(bound) {}

  void Feed(std::string_view bytes) {
    for (const char byte : bytes) {
      if (IsTerminator(byte)) {
        if (!partial_.empty()) Complete();
      } else if (byte != '\0') {
        partial_ += byte;
      }
    }
  }

  std::size_t Held() const { return held_.size(); }
  std::uint64_t Dropped() const { return dropped_; }

  std::string TakeFront() {
    Require(!held_.empty(), "the framer delivered a line the rules do not hold");
    std::string line = std::move(held_.front());
    held_.pop_front();
    return line;
  }

 private:
  void Complete() {
    if (held_.size() < bound_) {
      held_.push_back(partial_.substr(0, kLineChars));
    } else {
      ++dropped_;
    }
    partial_.clear();
  }

  std::size_t bound_;
  std::deque<std::string> held_;
  std::string partial_;
  std::uint64_t dropped_ = 0;
};

// Mode, RTR and DLC equal, the identifier as the encoder caps it, data bytes below DLC in a data frame.
// `sent` has Mode 0 or 1 and DLC 0..8.
bool SameMessage(const CanMessage& sent, const CanMessage& received) {
  const std::uint32_t cap = sent.Mode == 0 ? 0x7FF : 0x1FFFFFFF;
  return received.Mode == sent.Mode && received.RTR == sent.RTR && received.DLC == sent.DLC &&
         received.ID == std::min(sent.ID, cap) &&
         (sent.RTR != 0 ||
          std::equal(sent.Data.begin(), sent.Data.begin() + sent.DLC, received.Data.begin()));
}

std::string Encode(const CanMessage& m) { return EncodeCanLine(m.Mode, m.ID, m.RTR, m.DLC, m.Data); }

void CheckLineShape(std::string_view line) {
  Require(!line.empty() && line.size() <= kLineChars, "a delivered line is empty or too long");
  Require(line.find_first_of(std::string_view("\r\n\a\0", 4)) == std::string_view::npos,
          "a delivered line holds CR, LF, BEL or NUL");
}

void CheckDecodedRoundTrip(std::string_view line) {
  const DecodeResult decoded = DecodeCanLine(line);
  if (decoded.outcome != DecodeOutcome::Message || decoded.message.DLC > decoded.message.Data.size()) return;
  const DecodeResult again = DecodeCanLine(Encode(decoded.message));
  Require(again.outcome == DecodeOutcome::Message, "the encoding of a decoded message does not decode");
  Require(SameMessage(decoded.message, again.message), "a decoded message changed through encoding");
}

// The framer, checked against the rules after every call.
class CheckedFramer {
 public:
  explicit CheckedFramer(std::size_t bound) : framer_(bound), rules_(bound), bound_(bound) {}

  void Feed(std::string_view bytes) {
    framer_.Feed(bytes);
    rules_.Feed(bytes);
    CheckCounts();
  }

  std::size_t HeldLines() const { return framer_.HeldLines(); }

  // The oldest held line, checked and decoded, or nothing when none is held.
  std::optional<std::string> Take() {
    const std::optional<std::string_view> front = framer_.Front();
    if (!front) return std::nullopt;
    std::string line(*front);
    framer_.PopFront();
    CheckLineShape(line);
    Require(line == rules_.TakeFront(), "the framer delivered another line than the rules give");
    CheckCounts();
    CheckDecodedRoundTrip(line);
    return line;
  }

  void TakeUpTo(std::size_t count) {
    while (count-- > 0 && Take()) {
    }
  }

  void TakeAll() {
    while (Take()) {
    }
  }

 private:
  void CheckCounts() const {
    Require(framer_.HeldLines() <= bound_, "the framer holds more lines than its bound");
    Require(framer_.HeldLines() == rules_.Held(), "the framer holds another number of lines than the rules");
    Require(framer_.DroppedLines() == rules_.Dropped(), "the framer dropped another number of lines");
    Require(framer_.Front().has_value() == (framer_.HeldLines() > 0), "Front disagrees with HeldLines");
  }

  adapter::LineFramer framer_;
  FramingRules rules_;
  std::size_t bound_;
};

class InputReader {
 public:
  explicit InputReader(std::string_view input) : rest_(input) {}

  bool AtEnd() const { return rest_.empty(); }

  // 0 once the input has ended.
  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return byte;
  }

  std::string_view Bytes(std::size_t count) {
    const std::string_view bytes = rest_.substr(0, count);
    rest_.remove_prefix(bytes.size());
    return bytes;
  }

 private:
  std::string_view rest_;
};

CanMessage ReadMessage(InputReader& input, unsigned flags) {
  CanMessage message;
  message.Mode = flags & 1;
  message.RTR = (flags >> 1) & 1;
  message.DLC = input.Byte() % 9;
  for (int i = 0; i < 4; ++i) message.ID = (message.ID << 8) | input.Byte();
  for (std::uint8_t& byte : message.Data) byte = input.Byte();
  return message;
}

// An encoded message fed in pieces after whatever the stream held, then ended: it must come back whole.
void FeedMessageLine(CheckedFramer& framer, InputReader& input, unsigned argument) {
  const CanMessage sent = ReadMessage(input, argument);
  const std::string line = Encode(sent);
  framer.Feed("\r");  // ends the line under way, so that the message starts a line of its own
  framer.TakeAll();   // and finds room

  std::string_view rest = line;
  for (unsigned cuts = (argument >> 3) % 4; cuts > 0; --cuts) {
    const std::size_t piece = input.Byte() % (rest.size() + 1);
    framer.Feed(rest.substr(0, piece));
    rest.remove_prefix(piece);
    Require(framer.HeldLines() == 0, "a line was delivered before its terminator");
  }
  framer.Feed(rest);
  framer.Feed((argument & 4) != 0 ? "\r\n" : "\r");
  Require(framer.HeldLines() == 1, "an ended message line is not held once");

  const std::optional<std::string> received = framer.Take();
  Require(received == line, "a message line did not come back whole");
  const DecodeResult decoded = DecodeCanLine(*received);
  Require(decoded.outcome == DecodeOutcome::Message && SameMessage(sent, decoded.message),
          "a message line fed in pieces decodes to another message");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputReader input(std::string_view(reinterpret_cast<const char*>(data), size));
  CheckedFramer framer(1 + input.Byte() % 8);
  while (!input.AtEnd()) {
    const std::uint8_t operation = input.Byte();
    const unsigned argument = operation / 3;
    switch (operation % 3) {
      case 0:
        framer.Feed(input.Bytes(input.Byte()));
        break;
      case 1:
        framer.TakeUpTo(argument);
        break;
      default:
        FeedMessageLine(framer, input, argument);
        break;
    }
  }
  framer.TakeAll();
  return 0;
}
