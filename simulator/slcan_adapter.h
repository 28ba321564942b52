#pragma once

#include <string>
#include <vector>

#include "simulator/wire_dialect.h"

namespace simulator {

// Ways the simulated slcan adapter misbehaves, as some firmwares do.
struct SlcanQuirks {
  bool frameAcks = false;              // a frame sent is answered z CR (t, r) or Z CR (T, R), not CR
  bool fixedStamps = false;            // time stamps on from the start, Z0 and Z1 refused
  std::vector<std::string> refused{};  // lines starting with one of these are answered BEL
  std::vector<std::string> muted{};    // lines starting with one of these get no answer (before refused)
};

// A Lawicel-style slcan adapter's command set (frame lines in simulator/slcan_frame.h):
//
//   line            channel closed           channel open
//   S0 .. S8        CR (sets the bit rate)   BEL
//   Z0, Z1          CR (stamps off, on)      BEL
//   O               CR, opens it             BEL
//   C               BEL (nothing to close)   CR, closes it
//   V, N, F         V1013 CR, NSIM1 CR, F00 CR
//   t, r, T, R      BEL                      CR (or z/Z CR), the frame goes on the bus
//   empty           no answer
//   anything else   BEL, as is a malformed frame
//
// A refused or muted line has no effect. Frames flow to the host only while the channel
// is open; with time stamps on, each carries the adapter's clock in milliseconds modulo
// 60000 as four hex digits after its data.
class SlcanAdapter : public WireDialect {
 public:
  explicit SlcanAdapter(SlcanQuirks quirks);

  Reply Take(std::string_view line) override;
  bool FramesFlow() const override { return open_; }
  std::string FrameLine(const CanMessage& message, std::chrono::milliseconds clock) const override;

 private:
  Reply Transmit(const CanMessage& frame) const;
  std::string Command(std::string_view line);

  SlcanQuirks quirks_;
  bool open_ = false;
  bool stamps_;
};

}  // namespace simulator
