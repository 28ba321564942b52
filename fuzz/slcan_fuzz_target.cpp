// libFuzzer target for the slcan translation, both ways. The input is split in two at its first byte's
// value (modulo the input's length):
//   - the first part is an adapter's byte stream, fed to a framer speaking slcan in pieces whose lengths
//     the second part's bytes give (1 + byte % 32 each, the last piece taking the rest);
//   - the second part is also tried, line by line (cut at CR), as composed lines to send.
//
// Checked with abort(): every line held from the stream is a console frame line of 5 to 26 characters
// that decodes to a message with DLC 0..8, the DLC's data bytes and nothing after them; when its
// identifier is within 11 or 29 bits it goes out as slcan again and comes back the same line; the
// refusals counted are the stream's BELs; no line is held from a stream without a frame letter. A
// composed line that goes out as slcan has the same length and comes back as the same line, and only
// a line the codec decodes as a message with DLC 0..8 goes out.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "adapter/dialect.h"
#include "adapter/line_framer.h"
#include "adapter/slcan_frames.h"
#include "can/can_line.h"

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "slcan fuzz: %s\n", what);
    std::abort();
  }
}

// The slcan frame `line` goes out as, read back as the adapter would deliver it.
std::optional<std::string> ThereAndBack(std::string_view line) {
  const std::optional<std::string> wire = adapter::SlcanFromConsoleLine(line);
  if (!wire) return std::nullopt;
  Require(wire->size() == line.size(), "a composed line changed its length on the wire");
  std::array<char, adapter::kLineChars> chars{};
  std::copy(wire->begin(), wire->end(), chars.begin());
  std::size_t length = wire->size();
  Require(adapter::TranslateReceivedSlcan(chars, length) == adapter::SlcanReceived::Frame,
          "a line sent as slcan is no frame when received");
  return std::string(chars.data(), length);
}

bool IdentifierFits(const CanMessage& m) { return m.ID <= (m.Mode == 0 ? 0x7FFu : 0x1FFFFFFFu); }

void CheckHeldLine(std::string_view line) {
  Require(line.size() >= 5 && line.size() <= 26, "a held line is no console frame's length");
  const DecodeResult decoded = DecodeCanLine(line);
  Require(decoded.outcome == DecodeOutcome::Message, "a held line does not decode");
  const CanMessage& m = decoded.message;
  Require(m.DLC <= 8, "a held line has a DLC above 8");
  const std::size_t expected = (m.Mode == 0 ? 5u : 10u) + (m.RTR == 0 ? 2u * m.DLC : 0u);
  Require(line.size() == expected, "a held line carries more than its frame");
  if (IdentifierFits(m)) Require(ThereAndBack(line) == line, "a received frame does not go out and back the same");
}

void CheckComposedLine(std::string_view line) {
  const std::optional<std::string> back = ThereAndBack(line);
  if (!back) return;
  Require(*back == line, "a composed line came back as another line");
  const DecodeResult decoded = DecodeCanLine(line);
  Require(decoded.outcome == DecodeOutcome::Message && decoded.message.DLC <= 8 && IdentifierFits(decoded.message),
          "a line that is no frame of the console went out");
}

void FeedInPieces(adapter::LineFramer& framer, std::string_view stream, std::string_view lengths) {
  for (std::size_t i = 0; !stream.empty(); ++i) {
    const std::size_t piece =
        i < lengths.size() ? 1u + static_cast<std::uint8_t>(lengths[i]) % 32u : stream.size();
    framer.Feed(stream.substr(0, piece));
    stream.remove_prefix(std::min(piece, stream.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  const std::size_t split = static_cast<std::uint8_t>(input.front()) % input.size();
  const std::string_view stream = input.substr(1, split);
  const std::string_view second = input.substr(1 + std::min(split, input.size() - 1));

  adapter::LineFramer framer(64, *adapter::ParseDialect("slcan"));  // small, so each input is cheap
  FeedInPieces(framer, stream, second);
  framer.Feed("\r");
  Require(framer.RefusedLines() == static_cast<std::uint64_t>(std::count(stream.begin(), stream.end(), '\a')),
          "the refusals counted are not the stream's BELs");
  if (stream.find_first_of("trTR") == std::string_view::npos) Require(framer.HeldLines() == 0, "a line held from no frame");
  for (auto line = framer.Front(); line; framer.PopFront(), line = framer.Front()) CheckHeldLine(*line);

  for (std::size_t start = 0; start <= second.size();) {
    const std::size_t end = std::min(second.find('\r', start), second.size());
    CheckComposedLine(second.substr(start, end - start));
    start = end + 1;
  }
  return 0;
}
