#pragma once

// The received message list: one numbered row per decoded message in
// Form1->ListView1, at most kReceivedRowCap rows at a time.

#include <cstdint>

#include "can/can_message.h"

// The rows the list holds at most; the row that would exceed it empties the list.
inline constexpr int kReceivedRowCap = 500;

// The number the next row shows; 0 at start, after Clear and after the cap.
extern std::int32_t RecvCount;

// Appends the row of `message` to Form1's list, numbered RecvCount, then counts
// it, marks the row complete, scrolls the view down one row and applies the cap:
// answers whether the row emptied the list. UI thread only.
bool AddReceivedRow(CanMessage message);
