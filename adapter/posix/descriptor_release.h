#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "adapter/posix/unique_fd.h"

namespace adapter {

// How long a close waits for the driver to let its device go, and how long
// an open of a device whose release is still under way waits for it.
inline constexpr std::chrono::milliseconds kReleaseWait{100};

// The file a descriptor or path leads to (its device node for a terminal).
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

std::optional<FileIdentity> IdentityOf(int fd);
std::optional<FileIdentity> IdentityOf(const std::string& path);

// Closes `fd` on a thread of its own and waits up to `wait` for that close.
// A driver may hold the last close of a terminal as long as it likes
// (cdc_acm waits up to 30 s for bytes the device no longer reads, and no
// flush discards them); the caller is held no longer than `wait`, and the
// file counts as being released until the close has finished.
void ReleaseDescriptor(UniqueFd fd, std::chrono::milliseconds wait = kReleaseWait);

// Waits up to `wait` while a release of `file` is under way; false when it
// still is then.
bool WaitUntilReleased(const FileIdentity& file, std::chrono::milliseconds wait = kReleaseWait);

// How long a release of `file` under way may still take at most, by the
// closing wait its driver set (TIOCGSERIAL; the kernel's 30 s where the
// driver tells none): 0 when none is under way, nothing when the driver
// waits without bound.
std::optional<std::chrono::milliseconds> ReleaseLeft(const FileIdentity& file);

}  // namespace adapter
