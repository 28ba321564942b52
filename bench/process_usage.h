#pragma once

// What this whole process uses: CPU time of all its threads and resident memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// User plus system CPU seconds of every thread of the process so far (getrusage).
double ProcessCpuSeconds();

// Bytes of the process resident in memory now (/proc/self/statm).
std::size_t ResidentBytes();

// One thread of this process, from /proc/self/task/<tid>.
struct ThreadUsage {
  int tid = 0;
  std::string name;
  double cpuSeconds = 0;   // time on a CPU so far
  std::uint64_t runs = 0;  // times it was scheduled in: about one per wake-up for a thread that sleeps
};

std::vector<ThreadUsage> ThreadUsages();

// CPU seconds so far of the X server processes on this machine (named Xvfb or
// Xorg), from /proc/<pid>/stat; 0 when there is none.
double XServerCpuSeconds();
