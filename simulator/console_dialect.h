#pragma once

#include "simulator/wire_dialect.h"

namespace simulator {

// The console's own CAN lines (can/can_line.h): no answers, frames flow at any time, and a
// message line received is a frame put on the bus.
class ConsoleDialect : public WireDialect {
 public:
  Reply Take(std::string_view line) override;
  bool FramesFlow() const override { return true; }
  std::string FrameLine(const CanMessage& message, std::chrono::milliseconds clock) const override;
};

}  // namespace simulator
