#include "bench/process_usage.h"

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

double Seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec * 1e-6; }

// schedstat: nanoseconds on a CPU, nanoseconds waiting to run, timeslices run.
bool ReadThread(const std::filesystem::path& task, ThreadUsage& usage) {
  std::ifstream schedstat(task / "schedstat");
  std::uint64_t runNanoseconds = 0;
  std::uint64_t waitNanoseconds = 0;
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
