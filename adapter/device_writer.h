#pragma once

#include <chrono>
#include <string_view>

#include "adapter/device_status.h"

namespace adapter {

// Writes all of `bytes` to the non-blocking device: partial writes continue,
// EINTR retries, a full output buffer (EAGAIN) is waited on with poll(POLLOUT).
// Gives up with TimedOut once `timeout` has passed in all, so the caller is
// never held longer than that; bytes already written then stay written.
DeviceStatus WriteAll(int fd, std::string_view bytes, std::chrono::milliseconds timeout);

// Waits at most `timeout` for the device to send what it still holds, then
// discards the rest, so that a close that follows does not wait for a stuck
// line (a tty's close otherwise waits up to 30 s).
void SettleOutput(int fd, std::chrono::milliseconds timeout);

}  // namespace adapter
