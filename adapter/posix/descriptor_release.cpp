/*
 * Closes descriptors on detached threads and keeps a process-wide list of the files whose close
 * has not yet returned. ReleaseDescriptor lists the file, starts the thread and waits for a
 * bounded time; CloseAndForget removes the entry once close returns and wakes the waiters. The
 * mutex guards the list but is not held during the close, so one stuck driver does not block
 * releases of other files.
 */
#include "adapter/posix/descriptor_release.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace adapter {
namespace {

// The files whose last close is under way, process-wide.
struct Releases {
  std::mutex mutex;
  std::condition_variable finished;
  std::vector<FileIdentity> underWay;  // guarded by mutex
};

// Never destroyed: a close may finish after main has returned.
Releases& ReleasesUnderWay() {
  static Releases* releases = new Releases;
  return *releases;
}

bool UnderWay(const Releases& releases, const FileIdentity& file) {
  return std::find(releases.underWay.begin(), releases.underWay.end(), file) != releases.underWay.end();
}

void CloseAndForget(int fd, const FileIdentity& file) {
  ::close(fd);
  Releases& releases = ReleasesUnderWay();
  std::lock_guard lock(releases.mutex);
  // Removes one entry only. A file listed twice by overlapping releases still counts as under way
  // until the second close has finished.
  releases.underWay.erase(std::find(releases.underWay.begin(), releases.underWay.end(), file));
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
  Releases& releases = ReleasesUnderWay();
  {
    std::lock_guard lock(releases.mutex);
    // Listed before the thread starts, so CloseAndForget finds an entry to erase however quickly
    // it runs.
    releases.underWay.push_back(*file);
  }
  // From here the raw number is owned by CloseAndForget; if fd kept it, its destructor would close
  // the same number a second time.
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

}  // namespace adapter
