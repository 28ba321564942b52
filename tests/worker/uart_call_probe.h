#pragma once

// Watches the program's calls into the real serial library: the link wraps
// UartOpen, UartClose, UartDataWaiting and UartRead (see the uart_call_probe
// target), and the wrappers count and check each call before passing it on.
// It tells whether any data-waiting query or read ran while no port was open,
// or overlapped a close. One port at a time.

#include <cstdint>

namespace uart_call_probe {

// Data-waiting queries and reads so far.
std::uint64_t Polls();
// Reads that delivered a message line: a text that DecodeCanLine turns into a message.
std::uint64_t MessageLinesRead();
// Queries and reads made while no port was open, or under way when a close began.
std::uint64_t PollsOutsideOpenPort();
// The last data-waiting answer.
std::int32_t LastWaitingAnswer();
// Whether a port is open: from a successful open until a close begins.
bool PortOpen();

}  // namespace uart_call_probe
