/*
 * Reads the kernel's counters afresh on each call and keeps nothing in between. The CPU figures
 * are running totals, so the use over a span is the difference between two readings. The process
 * and thread figures come from getrusage and /proc/self, while the X server's are found by
 * scanning the process names in /proc.
 */
#include "bench/process_usage.h"

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

double Seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec * 1e-6; }

// schedstat: nanoseconds on a CPU, nanoseconds waiting to run, timeslices run.
bool ReadThread(const std::filesystem::path& task, ThreadUsage& usage) {
  std::ifstream schedstat(task / "schedstat");
  std::uint64_t runNanoseconds = 0;
  std::uint64_t waitNanoseconds = 0;
  // A thread can end after its directory was listed; its counters then cannot be read and
  // ThreadUsages() leaves it out.
  if (!(schedstat >> runNanoseconds >> waitNanoseconds >> usage.runs)) return false;
  usage.cpuSeconds = static_cast<double>(runNanoseconds) * 1e-9;
  std::ifstream comm(task / "comm");
  std::getline(comm, usage.name);
  usage.tid = std::stoi(task.filename().string());
  return true;
}

}  // namespace

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t totalPages = 0;
  std::size_t residentPages = 0;
  statm >> totalPages >> residentPages;
  // statm counts in pages: 5000 resident pages of 4096 bytes give 20,480,000 bytes.
  return residentPages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::vector<ThreadUsage> ThreadUsages() {
  std::vector<ThreadUsage> threads;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    ThreadUsage usage;
    if (ReadThread(task.path(), usage)) threads.push_back(usage);
  }
  return threads;
}

double XServerCpuSeconds() {
  const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
  double seconds = 0;
  std::error_code error;
  for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream comm(process.path() / "comm");
    std::string name;
    // Entries of /proc that are not processes have no comm file to read and are skipped here too.
    if (!std::getline(comm, name) || (name != "Xvfb" && name != "Xorg")) continue;
    std::ifstream stat(process.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the name in parentheses; utime and stime are the 12th and 13th of them.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double userTicks = 0;
    double systemTicks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
      if (i == 12) userTicks = std::stod(field);
      if (i == 13) systemTicks = std::stod(field);
    }
    // Clock ticks become seconds: at 100 ticks a second, 250 user and 50 system ticks add 3 s.
    seconds += (userTicks + systemTicks) / ticksPerSecond;
  }
  return seconds;
}
