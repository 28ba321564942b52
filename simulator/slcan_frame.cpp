#include "simulator/slcan_frame.h"

#include <array>

#include "adapter/line_framer.h"
#include "adapter/slcan_frames.h"
#include "can/can_line.h"

namespace simulator {

// The library's translation, held to what an adapter takes from its host: a
// frame as received with nothing dropped from it, and an identifier the
// console's line may carry out.
std::optional<CanMessage> ParseSlcanFrame(std::string_view line) {
  std::array<char, adapter::kLineChars> chars{};
  if (line.size() > chars.size()) return std::nullopt;
  std::copy(line.begin(), line.end(), chars.begin());
  std::size_t length = line.size();
  if (adapter::TranslateReceivedSlcan(chars, length) != adapter::SlcanReceived::Frame || length != line.size()) {
    return std::nullopt;
  }
  const std::string_view console(chars.data(), length);
  if (!adapter::SlcanFromConsoleLine(console)) return std::nullopt;
  return DecodeCanLine(console).message;
}

std::string SlcanFrameLine(const CanMessage& message) {
  return *adapter::SlcanFromConsoleLine(EncodeCanLine(message.Mode, message.ID, message.RTR, message.DLC, message.Data));
}

}  // namespace simulator
