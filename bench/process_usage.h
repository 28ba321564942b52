#pragma once

// What this whole process uses: CPU time of all its threads and resident memory.

#include <cstddef>

// User plus system CPU seconds of every thread of the process so far (getrusage).
double ProcessCpuSeconds();

// Bytes of the process resident in memory now (/proc/self/statm).
std::size_t ResidentBytes();
