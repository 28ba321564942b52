#include "simulator/slcan_adapter.h"

#include <algorithm>
#include <cstdio>

#include "simulator/slcan_frame.h"

namespace simulator {
namespace {

constexpr char kDone[] = "\r";
constexpr char kRefused[] = "\a";
constexpr long long kStampPeriodMs = 60000;  // stamps run 0000..EA5F

bool StartsWithAny(const std::vector<std::string>& prefixes, std::string_view line) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](const std::string& prefix) { return line.substr(0, prefix.size()) == prefix; });
}

bool IsBitRate(std::string_view line) { return line.size() == 2 && line[0] == 'S' && line[1] >= '0' && line[1] <= '8'; }

bool IsStampSwitch(std::string_view line) { return line == "Z0" || line == "Z1"; }

std::string Stamp(std::chrono::milliseconds clock) {
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(clock.count() % kStampPeriodMs));
  return digits;
}

}  // namespace

SlcanAdapter::SlcanAdapter(SlcanQuirks quirks) : quirks_(std::move(quirks)), stamps_(quirks_.fixedStamps) {}

WireDialect::Reply SlcanAdapter::Take(std::string_view line) {
  if (line.empty() || StartsWithAny(quirks_.muted, line)) return {};
  if (StartsWithAny(quirks_.refused, line)) return {kRefused, std::nullopt};
  if (const std::optional<CanMessage> frame = ParseSlcanFrame(line)) return Transmit(*frame);
  return {Command(line), std::nullopt};
}

std::string SlcanAdapter::FrameLine(const CanMessage& message, std::chrono::milliseconds clock) const {
  return SlcanFrameLine(message) + (stamps_ ? Stamp(clock) : "");
}

WireDialect::Reply SlcanAdapter::Transmit(const CanMessage& frame) const {
  if (!open_) return {kRefused, std::nullopt};
  if (!quirks_.frameAcks) return {kDone, frame};
  return {frame.Mode != 0 ? "Z\r" : "z\r", frame};
}

std::string SlcanAdapter::Command(std::string_view line) {
  if (line == "V") return "V1013\r";
  if (line == "N") return "NSIM1\r";
  if (line == "F") return "F00\r";
  if (line == "O" && !open_) {
    open_ = true;
    return kDone;
  }
  if (line == "C" && open_) {
    open_ = false;
    return kDone;
  }
  if (IsBitRate(line) && !open_) return kDone;
  if (IsStampSwitch(line) && !open_ && !quirks_.fixedStamps) {
    stamps_ = line[1] == '1';
    return kDone;
  }
  return kRefused;
}

}  // namespace simulator
