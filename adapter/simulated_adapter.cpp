/*
 * Plays a serial adapter in memory: a device text is parsed into options, and the device made from
 * them serves reads and writes without hardware. Written bytes gather until CR or LF, and with
 * echo on a line that decodes as a CAN message is queued for the reader. Generated frames join the
 * same queue without a thread of their own: the reader adds those due while it holds the one lock
 * that guards both directions.
 */
#include "adapter/simulated_adapter.h"

#include <charconv>
#include <condition_variable>
#include <mutex>

#include "adapter/uart.h"
#include "can/can_line.h"
#include "can/frame_generator.h"

namespace adapter {
namespace {

constexpr unsigned kMaxRate = 1000;
constexpr std::string_view kRateOption = "rate=";

// One option of the list into `options`; false for one it does not know.
bool TakeOption(std::string_view option, SimulatedAdapterOptions& options) {
  if (option == "echo") return options.echo = true;
  if (option == "generate") return options.generate = true;
  if (!option.starts_with(kRateOption)) return false;
  option.remove_prefix(kRateOption.size());
  // Parsing must stop at the text's end, which turns down "rate=5x". A rate of 0 must not pass,
  // since the constructor divides by it. On failure options.rate may already hold a refused value
  // such as 5000, so the caller has to drop the options.
  const auto [end, error] = std::from_chars(option.data(), option.data() + option.size(), options.rate);
  return error == std::errc{} && end == option.data() + option.size() && options.rate >= 1 &&
         options.rate <= kMaxRate;
}

// The simulated adapter's wire, both ways, behind one lock: what it was sent
// waits for its CR, and what it sends waits for the reader. Generated frames
// fall due on a clock started at the open.
class SimulatedAdapter final : public SerialDevice {
 public:
  // period_ is declared before nextFrame_ and so is initialized first; nextFrame_ depends on that
  // order.
  explicit SimulatedAdapter(const SimulatedAdapterOptions& options)
      : options_(options), period_(Clock::duration(std::chrono::seconds(1)) / options.rate), nextFrame_(Clock::now() + period_) {}

  DeviceStatus Read(std::span<char> into, std::chrono::milliseconds wait, std::size_t& received) override {
    received = 0;
    std::unique_lock lock(mutex_);
    const Clock::time_point until = wait == kWaitForever ? Clock::time_point::max() : Clock::now() + wait;
    for (;;) {
      if (interrupted_) return DeviceStatus::Interrupted;
      TakeDueFrames();
      if (!toHost_.empty()) break;
      const Clock::time_point now = Clock::now();
      // Running out of time is Ok with nothing received; the queue was looked at first, so a wait
      // of 0 still delivers what is there.
      if (now >= until) return DeviceStatus::Ok;
      // Nothing notifies when a frame falls due, so with generate on the sleep ends at nextFrame_
      // at the latest. The loop then checks everything again, which also covers spurious wake-ups.
      changed_.wait_until(lock, options_.generate ? std::min(until, nextFrame_) : until);
    }
    received = toHost_.copy(into.data(), into.size());
    toHost_.erase(0, received);
    return DeviceStatus::Ok;
  }

  DeviceStatus Write(std::string_view bytes, std::chrono::milliseconds /*wait: always room*/,
                     std::size_t& written) override {
    written = 0;
    std::lock_guard lock(mutex_);
    if (interrupted_) return DeviceStatus::Interrupted;
    for (const char byte : bytes) TakeByte(byte);
    written = bytes.size();
    changed_.notify_all();
    return DeviceStatus::Ok;
  }

  void SettleOutput(std::chrono::milliseconds /*timeout: it holds no output*/) override {}

  void Interrupt() override {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
    changed_.notify_all();
  }

 private:
  using Clock = std::chrono::steady_clock;

  void TakeDueFrames() {
    if (!options_.generate) return;
    // Advancing by whole periods catches up after a late read without drifting: at rate 100, a
    // first read 35 ms after the open queues the frames due at 10, 20 and 30 ms and leaves 40 ms
    // as next.
    for (const Clock::time_point now = Clock::now(); nextFrame_ <= now; nextFrame_ += period_) {
      SendToHost(frames_.Next());
    }
  }

  void TakeByte(char byte) {
    if (byte != '\r' && byte != '\n') {
      fromHost_ += byte;
      return;
    }
    // fromHost_ outlives a Write, so a line split over several writes is decoded whole.
    const DecodeResult decoded = DecodeCanLine(fromHost_);
    if (options_.echo && decoded.outcome == DecodeOutcome::Message) SendToHost(decoded.message);
    fromHost_.clear();
  }

  void SendToHost(const CanMessage& m) {
    toHost_ += EncodeCanLine(m.Mode, m.ID, m.RTR, m.DLC, m.Data);
    toHost_ += '\r';
  }

  const SimulatedAdapterOptions options_;
  const Clock::duration period_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool interrupted_ = false;
  FrameGenerator frames_{"tTeE"};
  Clock::time_point nextFrame_;
  std::string fromHost_;
  std::string toHost_;
};

}  // namespace

bool NamesSimulatedAdapter(std::string_view device) { return device.starts_with(kSimulatedAdapter); }

std::optional<SimulatedAdapterOptions> SimulatedAdapterOptionsOf(std::string_view device) {
  if (device == kSimulatedAdapter) return SimulatedAdapterOptions{true, true};
  if (!device.starts_with(kSimulatedAdapter) || device.substr(kSimulatedAdapter.size(), 1) != ":") {
    return std::nullopt;
  }
  std::string_view list = device.substr(kSimulatedAdapter.size() + 1);
  SimulatedAdapterOptions options;
  bool rateGiven = false;
  for (;;) {
    const std::size_t comma = list.find(',');
    const std::string_view option = list.substr(0, comma);
    // An empty item is no known option, so "simulated:" and a trailing comma as in
    // "simulated:echo," name nothing.
    if (!TakeOption(option, options)) return std::nullopt;
    rateGiven = rateGiven || option.starts_with(kRateOption);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  // Checked after the loop because rate may come before generate in the list.
  if (rateGiven && !options.generate) return std::nullopt;
  return options;
}

std::string DescribeSimulatedAdapter(const SimulatedAdapterOptions& options) {
  std::string text = "the library's simulated adapter:";
  if (options.echo) text += " echo";
  if (options.echo && options.generate) text += ",";
  if (options.generate) {
    text += " " + std::to_string(options.rate) + (options.rate == 1 ? " generated frame" : " generated frames") + " a second";
  }
  return text;
}

std::uint16_t OpenSimulatedAdapter(std::string_view device, std::unique_ptr<SerialDevice>& opened) {
  const std::optional<SimulatedAdapterOptions> options = SimulatedAdapterOptionsOf(device);
  if (!options) return UART_ERR_NO_DEVICE;
  opened = std::make_unique<SimulatedAdapter>(*options);
  return UART_OK;
}

}  // namespace adapter
