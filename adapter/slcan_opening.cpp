#include "adapter/slcan_opening.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "adapter/uart.h"

namespace adapter {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono_literals::operator""ms;

// The CR that opens the sequence may be answered too (CR or BEL, or not at
// all). Both answers come back to back, so once C's answer is in, a quiet
// spell this long takes the other before S is sent.
constexpr auto kQuietAfterFirstAnswer = 20ms;

enum class Answer { Accepted, Refused };

// Finds the adapter's answers in the received bytes: a CR that ends no line
// of text (a frame, a V answer) is an acceptance, a BEL a refusal.
class AnswerScanner {
 public:
  // The first answer in `bytes` and the bytes after it; nothing when none is there.
  std::optional<Answer> Scan(std::string_view bytes, std::string_view& after) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char byte = bytes[i];
      if (byte == '\a' || (byte == '\r' && atLineStart_)) {
        atLineStart_ = true;
        after = bytes.substr(i + 1);
        return byte == '\a' ? Answer::Refused : Answer::Accepted;
      }
      if (byte == '\r') {
        atLineStart_ = true;
      } else if (byte != '\n' && byte != '\0') {
        atLineStart_ = false;
      }
    }
    after = {};
    return std::nullopt;
  }

 private:
  bool atLineStart_ = true;  // the input was flushed at the port's open
};

struct Step {
  std::string_view line;  // with its CR
  std::uint8_t command;   // UART_SLCAN_*
  bool bellIsNoFault;
};

class Conversation {
 public:
  Conversation(SerialDevice& device, std::chrono::milliseconds answerWait) : device_(device), answerWait_(answerWait) {}

  // Sends the step's line and waits for its answer; false when the opening failed (result_ says how).
  bool Exchange(const Step& step) {
    const Clock::time_point deadline = Clock::now() + answerWait_;
    if (!SendAll(step.line, deadline)) return Fail(step, UART_ANSWER_NONE);
    const std::optional<Answer> answer = AwaitAnswer(deadline);
    if (!answer) return Fail(step, UART_ANSWER_NONE);
    if (*answer == Answer::Refused && !step.bellIsNoFault) return Fail(step, UART_ANSWER_REFUSED);
    return true;
  }

  // Passes over what came after the last answer and whatever arrives until
  // the line is quiet for `quiet`.
  bool Settle(std::chrono::milliseconds quiet) {
    PassOver(pending_);
    pending_.clear();
    for (;;) {
      std::size_t received = 0;
      if (!ReadSome(quiet, received)) return false;
      if (received == 0) return true;
      PassOver({chunk_.data(), received});
    }
  }

  SlcanOpening Result() && {
    result_.received = std::move(pending_);
    return std::move(result_);
  }

 private:
  bool SendAll(std::string_view line, Clock::time_point deadline) {
    while (!line.empty()) {
      std::size_t written = 0;
      const DeviceStatus status = device_.Write(line, Remaining(deadline), written);
      line.remove_prefix(written);
      if (status == DeviceStatus::TimedOut) return false;
      if (status != DeviceStatus::Ok) return DeviceFailed();
    }
    return true;
  }

  std::optional<Answer> AwaitAnswer(Clock::time_point deadline) {
    std::string_view after;
    if (const std::optional<Answer> answer = scanner_.Scan(pending_, after)) return Keep(*answer, std::string(after));
    while (Clock::now() < deadline) {
      std::size_t received = 0;
      if (!ReadSome(Remaining(deadline), received)) return std::nullopt;
      if (const std::optional<Answer> answer = scanner_.Scan({chunk_.data(), received}, after)) {
        return Keep(*answer, after);
      }
    }
    return std::nullopt;
  }

  void PassOver(std::string_view bytes) {
    while (scanner_.Scan(bytes, bytes)) {
    }
  }

  Answer Keep(Answer answer, std::string_view after) {
    pending_.assign(after);
    return answer;
  }

  bool ReadSome(std::chrono::milliseconds wait, std::size_t& received) {
    const DeviceStatus status = device_.Read(chunk_, wait, received);
    return status == DeviceStatus::Ok || status == DeviceStatus::TimedOut || DeviceFailed();
  }

  static std::chrono::milliseconds Remaining(Clock::time_point deadline) {
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()), 0ms);
  }

  bool DeviceFailed() {
    result_.code = UART_ERR_IO;
    return false;
  }

  bool Fail(const Step& step, std::uint8_t answer) {
    if (result_.code == UART_OK) result_ = {UART_ERR_ADAPTER, step.command, answer, {}};
    return false;
  }

  SerialDevice& device_;
  const std::chrono::milliseconds answerWait_;
  AnswerScanner scanner_;
  std::array<char, 256> chunk_{};
  std::string pending_;  // received after the last answer, not yet scanned
  SlcanOpening result_;
};

}  // namespace

SlcanOpening OpenSlcanChannel(SerialDevice& device, std::uint8_t rateCode, std::chrono::milliseconds answerWait) {
  const std::string bitRate = "S" + std::to_string(rateCode) + "\r";
  const std::array<Step, 4> steps{{{"\rC\r", UART_SLCAN_CLOSE_CHANNEL, true},
                                   {bitRate, UART_SLCAN_BIT_RATE, false},
                                   {"Z0\r", UART_SLCAN_TIME_STAMPS, true},
                                   {"O\r", UART_SLCAN_OPEN_CHANNEL, false}}};
  Conversation conversation(device, answerWait);
  bool going = conversation.Exchange(steps[0]) && conversation.Settle(kQuietAfterFirstAnswer);
  for (std::size_t i = 1; going && i < steps.size(); ++i) going = conversation.Exchange(steps[i]);
  return std::move(conversation).Result();
}

}  // namespace adapter
