#pragma once

#include <array>
#include <cstdint>

// One decoded CAN message, a plain value.
struct CanMessage {
  std::uint16_t Mode = 0;  // 0: 11-bit standard identifier, 1: 29-bit extended
  std::uint32_t ID = 0;    // as read from the line, not range-checked
  std::uint16_t RTR = 0;   // 0: data frame, 1: remote frame
  std::uint16_t DLC = 0;   // as read from the line; may exceed 8
  std::array<std::uint8_t, 8> Data{};  // bytes 0..min(DLC,8)-1 are meaningful when RTR is 0
};
