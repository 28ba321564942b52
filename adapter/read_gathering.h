#pragma once

#include <chrono>

namespace adapter {

// How long the reader lets bytes gather after a read that brought some, given
// the time since the read before: 0.5 ms while reads come less than 0.75 ms
// apart (a busy link then costs a wake-up per gathering, not one per few bytes),
// none on a quieter link, so a line a millisecond is read the moment it comes.
// The busy threshold is longer than the gathering, so a busy link stays busy.
// Windows sleeps in scheduler ticks (about 15 ms): there the reader never gathers.
std::chrono::microseconds GatheringAfterRead(std::chrono::steady_clock::duration sinceLastRead);

}  // namespace adapter
