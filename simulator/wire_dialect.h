#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "can/can_message.h"

namespace simulator {

// What the simulated adapter speaks on its pty: how it answers each line the host sends,
// whether frames may flow to the host now, and how a frame sent to the host is written.
class WireDialect {
 public:
  // What the adapter does with one line received.
  struct Reply {
    std::string answer;               // bytes sent back at once, terminators included; empty: none
    std::optional<CanMessage> frame;  // the frame the line put on the bus (what --echo sends back)
  };

  virtual ~WireDialect() = default;

  virtual Reply Take(std::string_view line) = 0;
  // Whether generated, replayed and echoed frames may go to the host now.
  virtual bool FramesFlow() const = 0;
  // The line (without its CR) of a frame received from the bus at `clock` since the adapter's start.
  virtual std::string FrameLine(const CanMessage& message, std::chrono::milliseconds clock) const = 0;
};

}  // namespace simulator
