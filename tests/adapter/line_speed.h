#pragma once

namespace test {

// The output speed the terminal `fd` holds, in bits per second, or -1 when it cannot be read.
// Read with the kernel's termios2, so that a speed set as a number (BOTHER, as wine 10 sets
// every rate) reads back as well as one set by its B constant.
long OutputSpeed(int fd);

}  // namespace test
