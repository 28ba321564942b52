#include "simulator/simulated_adapter.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "simulator/console_dialect.h"
#include "simulator/slcan_adapter.h"

namespace simulator {
namespace {

// Output kept queued ahead of the console: above it nothing more is generated or replayed.
constexpr std::size_t kQueueAheadBytes = 4096;
// Above it no more input is taken in (the console then waits for the echo to drain).
constexpr std::size_t kMaxQueuedBytes = 64 * 1024;
// How long after a peer's open a flush may still come before lines flow without one.
constexpr std::chrono::milliseconds kSettle{200};
constexpr int kWaitForever = -1;

int CeilMilliseconds(std::chrono::steady_clock::duration duration) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, std::numeric_limits<int>::max()));
}

std::unique_ptr<WireDialect> MakeDialect(const Options& options) {
  if (options.slcan) return std::make_unique<SlcanAdapter>(options.slcanQuirks);
  return std::make_unique<ConsoleDialect>();
}

}  // namespace

SimulatedAdapter::SimulatedAdapter(const Options& options, PseudoTerminal& pty,
                                   std::vector<ReplayLine> replay)
    : options_(options),
      dialect_(MakeDialect(options)),
      pty_(pty),
      link_(pty.Master()),
      peers_(pty.SlavePath()),
      replay_(std::move(replay)) {
  if (options_.generate) generator_.emplace(options_.mix);
  if (!options_.recordFile.empty()) {
    record_.open(options_.recordFile, std::ios::out | std::ios::trunc);
    if (!record_) throw std::runtime_error("cannot write record file " + options_.recordFile);
  }
}

int SimulatedAdapter::Run(int stopFd) {
  for (;;) {
    const Clock::time_point now = Clock::now();
    Follow(now);
    if (flowing_) {
      QueueGenerated(now);
      QueueReplayed(now);
    }
    // Written only to a peer being fed: a peer's flush would discard what went before.
    const bool writing = feed_ == Feed::Sending;
    if (writing && !link_.Flush()) return 1;
    if (options_.exitWhenDone && SendingDone() && !peers_.PeerOpen()) return 0;

    short masterEvents = link_.QueuedBytes() < kMaxQueuedBytes ? POLLIN : 0;
    if (writing && link_.WantsWrite()) masterEvents |= POLLOUT;
    pollfd watched[] = {{stopFd, POLLIN, 0}, {pty_.Master(), masterEvents, 0}, {peers_.Fd(), POLLIN, 0}};
    if (poll(watched, 3, PollTimeoutMs(now)) < 0 && errno != EINTR) return 1;
    if (watched[0].revents != 0) return 0;
    if (watched[2].revents & POLLIN) {
      // Before the master's input: a flush read with an open's event belongs to that open.
      peers_.Update();
      Follow(Clock::now());
    }
    if (watched[1].revents & POLLIN) {
      const ConsoleLink::Received received = link_.Receive();
      Answer(received.lines);
      Follow(Clock::now());
      if (received.hungUp) return 1;
    }
  }
}

void SimulatedAdapter::Follow(Clock::time_point now) {
  FollowPeer(now);
  FollowFlow(now);
}

void SimulatedAdapter::FollowPeer(Clock::time_point now) {
  const bool open = peers_.PeerOpen();
  switch (feed_) {
    case Feed::NoPeer:
      if (!open) return;
      feed_ = Feed::PeerSettling;
      settleUntil_ = now + kSettle;
      flushesAtOpen_ = link_.InputFlushes();
      return;
    case Feed::PeerSettling:
      if (!open) {
        LosePeer();
      } else if (link_.InputFlushes() > flushesAtOpen_ || now >= settleUntil_) {
        feed_ = Feed::Sending;
      }
      return;
    case Feed::Sending:
      if (!open) LosePeer();
      return;
  }
}

// The last peer closed: what it left unread goes again to the next, from its first line.
void SimulatedAdapter::LosePeer() {
  feed_ = Feed::NoPeer;
  link_.TakeBackUnread(pty_.Slave());
}

// Frames flow while a peer is fed and the dialect lets them; a pause of either is one pause.
void SimulatedAdapter::FollowFlow(Clock::time_point now) {
  const bool flowing = feed_ == Feed::Sending && dialect_->FramesFlow();
  if (flowing == flowing_) return;
  flowing_ = flowing;
  if (flowing) {
    Resume(now);
  } else {
    pausedAt_ = now;
  }
}

// The first start sets the pacing's origin; a later one moves it on by the pause, so
// the lines due go on at their rate instead of catching up in a burst.
void SimulatedAdapter::Resume(Clock::time_point now) {
  if (!started_) {
    started_ = now;
    replayDue_ = now + (replay_.empty() ? Clock::duration{} : replay_.front().delay);
  } else {
    *started_ += now - pausedAt_;
    replayDue_ += now - pausedAt_;
  }
}

void SimulatedAdapter::Answer(const std::vector<std::string>& lines) {
  const Clock::time_point now = Clock::now();
  for (const std::string& line : lines) {
    if (record_.is_open()) record_ << line << '\n' << std::flush;
    const WireDialect::Reply reply = dialect_->Take(line);
    link_.QueueBytes(reply.answer);
    if (options_.echo && reply.frame) QueueFrame(*reply.frame, now);
  }
}

void SimulatedAdapter::QueueFrame(const CanMessage& message, Clock::time_point now) {
  link_.QueueLine(dialect_->FrameLine(message, std::chrono::duration_cast<std::chrono::milliseconds>(now - born_)));
}

std::uint64_t SimulatedAdapter::GeneratedDue(Clock::time_point now) const {
  const std::uint64_t limit =
      options_.count != 0 ? options_.count : std::numeric_limits<std::uint64_t>::max();
  if (options_.rate == 0) return limit;
  const double elapsed = std::chrono::duration<double>(now - *started_).count();
  const double due = std::floor(elapsed * options_.rate) + 1;
  return due >= static_cast<double>(limit) ? limit : static_cast<std::uint64_t>(due);
}

void SimulatedAdapter::QueueGenerated(Clock::time_point now) {
  if (!generator_) return;
  const std::uint64_t due = GeneratedDue(now);
  while (generator_->NextSequence() < due && link_.QueuedBytes() < kQueueAheadBytes) {
    QueueFrame(generator_->Next(), now);
  }
}

void SimulatedAdapter::QueueReplayed(Clock::time_point now) {
  while (replayNext_ < replay_.size() && now >= replayDue_ && link_.QueuedBytes() < kQueueAheadBytes) {
    link_.QueueLine(replay_[replayNext_++].text);
    if (replayNext_ < replay_.size()) replayDue_ += replay_[replayNext_].delay;
  }
}

bool SimulatedAdapter::GenerationDone() const {
  return !generator_ || (options_.count != 0 && generator_->NextSequence() >= options_.count);
}

bool SimulatedAdapter::SendingDone() const {
  return GenerationDone() && replayNext_ == replay_.size() && !link_.WantsWrite();
}

int SimulatedAdapter::PollTimeoutMs(Clock::time_point now) const {
  if (feed_ == Feed::PeerSettling) return CeilMilliseconds(settleUntil_ - now);
  if (!flowing_) return kWaitForever;  // an open wakes the peer watch, a command the master
  int timeout = kWaitForever;
  if (!GenerationDone() && link_.QueuedBytes() < kQueueAheadBytes) {
    // As fast as possible: go on at once; a full pty shows as queued bytes and the wait for POLLOUT.
    const auto next = std::chrono::duration<double>(
        options_.rate > 0 ? static_cast<double>(generator_->NextSequence()) / options_.rate : 0);
    timeout = CeilMilliseconds(*started_ + std::chrono::duration_cast<Clock::duration>(next) - now);
  }
  if (replayNext_ < replay_.size() && link_.QueuedBytes() < kQueueAheadBytes) {
    const int replayTimeout = CeilMilliseconds(replayDue_ - now);
    timeout = timeout == kWaitForever ? replayTimeout : std::min(timeout, replayTimeout);
  }
  return timeout;
}

}  // namespace simulator
