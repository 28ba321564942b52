#include "adapter/posix/descriptor_release.h"

#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace adapter {
namespace {

using Clock = std::chrono::steady_clock;

// What a terminal's driver waits at most for unsent bytes at its last close
// when it tells none: the kernel's default closing wait.
constexpr std::chrono::seconds kKernelClosingWait{30};
constexpr std::chrono::milliseconds kCentisecond{10};

// A last close under way, and by when its driver lets go at the latest (nothing: no bound).
struct Release {
  FileIdentity file;
  std::optional<Clock::time_point> endsBy;
};

// The files whose last close is under way, process-wide.
struct Releases {
  std::mutex mutex;
  std::condition_variable finished;
  std::vector<Release> underWay;  // guarded by mutex
};

// Never destroyed: a close may finish after main has returned.
Releases& ReleasesUnderWay() {
  static Releases* releases = new Releases;
  return *releases;
}

std::vector<Release>::const_iterator FindRelease(const Releases& releases, const FileIdentity& file) {
  return std::find_if(releases.underWay.begin(), releases.underWay.end(),
                      [&](const Release& release) { return release.file == file; });
}

bool UnderWay(const Releases& releases, const FileIdentity& file) {
  return FindRelease(releases, file) != releases.underWay.end();
}

// How long the driver of terminal `fd` waits at most at its last close for
// bytes its device does not take (nothing: without bound).
std::optional<std::chrono::milliseconds> ClosingWaitOf(int fd) {
  serial_struct serial{};
  if (::ioctl(fd, TIOCGSERIAL, &serial) != 0) return kKernelClosingWait;
  if (serial.closing_wait == ASYNC_CLOSING_WAIT_NONE) return std::chrono::milliseconds::zero();
  if (serial.closing_wait == ASYNC_CLOSING_WAIT_INF) return std::nullopt;
  return serial.closing_wait * kCentisecond;
}

void CloseAndForget(int fd, const FileIdentity& file) {
  ::close(fd);
  Releases& releases = ReleasesUnderWay();
  std::lock_guard lock(releases.mutex);
  releases.underWay.erase(FindRelease(releases, file));
  releases.finished.notify_all();
}

std::optional<FileIdentity> IdentityOfStatus(int result, const struct stat& status) {
  if (result != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(int fd) {
  struct stat status {};
  return IdentityOfStatus(::fstat(fd, &status), status);
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat status {};
  return IdentityOfStatus(::stat(path.c_str(), &status), status);
}

void ReleaseDescriptor(UniqueFd fd, std::chrono::milliseconds wait) {
  const std::optional<FileIdentity> file = IdentityOf(fd.Get());
  if (!file) return;  // no file behind it: UniqueFd closes what there is
  const std::optional<std::chrono::milliseconds> closingWait = ClosingWaitOf(fd.Get());
  const std::optional<Clock::time_point> endsBy =
      closingWait ? std::optional(Clock::now() + *closingWait) : std::nullopt;
  Releases& releases = ReleasesUnderWay();
  {
    std::lock_guard lock(releases.mutex);
    releases.underWay.push_back({*file, endsBy});
  }
  const int raw = fd.Release();
  try {
    std::thread([raw, file = *file] { CloseAndForget(raw, file); }).detach();
  } catch (...) {  // no thread: close here, however long it takes
    CloseAndForget(raw, *file);
  }
  WaitUntilReleased(*file, wait);
}

bool WaitUntilReleased(const FileIdentity& file, std::chrono::milliseconds wait) {
  Releases& releases = ReleasesUnderWay();
  std::unique_lock lock(releases.mutex);
  // The condition is tested before any waiting, so a file that is not listed gives true at once.
  return releases.finished.wait_for(lock, wait, [&] { return !UnderWay(releases, file); });
}

std::optional<std::chrono::milliseconds> ReleaseLeft(const FileIdentity& file) {
  Releases& releases = ReleasesUnderWay();
  std::lock_guard lock(releases.mutex);
  const auto release = FindRelease(releases, file);
  if (release == releases.underWay.end()) return std::chrono::milliseconds::zero();
  if (!release->endsBy) return std::nullopt;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*release->endsBy - Clock::now());
  return std::max(left, std::chrono::milliseconds(1));  // under way: never "none"
}

}  // namespace adapter
