#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "simulator/console_link.h"
#include "can/frame_generator.h"
#include "simulator/options.h"
#include "simulator/peer_watch.h"
#include "simulator/pseudo_terminal.h"
#include "simulator/replay_script.h"
#include "simulator/wire_dialect.h"

namespace simulator {

// The simulated adapter's event loop on one pty: echo, generation, replay and
// record as the options ask. Generated and replayed lines flow while a peer has
// the slave open: from its first flush of the input (the serial library flushes
// on every open, which would discard anything sent before) or, for a peer that
// does not flush (cat, a terminal program), shortly after its open. They pause
// when the last peer closes and go on at the next open with the first line
// the peer did not read (what still waited for it in the pty is sent again).
// The dialect (the console's lines or slcan) answers what the peer sends and
// may hold all frames back too: an slcan adapter sends none while its channel
// is closed, and pauses the same way.
class SimulatedAdapter {
 public:
  SimulatedAdapter(const Options& options, PseudoTerminal& pty, std::vector<ReplayLine> replay);

  // Runs until `stopFd` (a signalfd) is readable, or with exitWhenDone until
  // everything was sent and no peer has the port open. Returns the exit status.
  int Run(int stopFd);

 private:
  using Clock = std::chrono::steady_clock;
  enum class Feed { NoPeer, PeerSettling, Sending };

  void Follow(Clock::time_point now);  // the peer's feed, then the flow of frames
  void FollowPeer(Clock::time_point now);
  void LosePeer();
  void FollowFlow(Clock::time_point now);
  void Resume(Clock::time_point now);
  void Answer(const std::vector<std::string>& lines);
  void QueueFrame(const CanMessage& message, Clock::time_point now);
  void QueueGenerated(Clock::time_point now);
  void QueueReplayed(Clock::time_point now);
  bool GenerationDone() const;
  bool SendingDone() const;
  int PollTimeoutMs(Clock::time_point now) const;
  std::uint64_t GeneratedDue(Clock::time_point now) const;

  const Options options_;
  const Clock::time_point born_ = Clock::now();  // the origin of the dialect's time stamps
  std::unique_ptr<WireDialect> dialect_;
  PseudoTerminal& pty_;
  ConsoleLink link_;
  PeerWatch peers_;
  Feed feed_ = Feed::NoPeer;
  bool flowing_ = false;  // Sending, and the dialect lets frames flow
  Clock::time_point settleUntil_;  // PeerSettling: when to send without a flush
  std::uint64_t flushesAtOpen_ = 0;
  std::ofstream record_;
  std::optional<FrameGenerator> generator_;
  std::vector<ReplayLine> replay_;
  std::size_t replayNext_ = 0;
  std::optional<Clock::time_point> started_;  // the pacing's origin, moved on by every pause
  Clock::time_point pausedAt_;
  Clock::time_point replayDue_;
};

}  // namespace simulator
