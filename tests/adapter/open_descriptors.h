#pragma once

// The process's open file descriptors, to show that every open was closed.

#include <dirent.h>

namespace test {

// How many entries /proc/self/fd lists now (its own directory handle included).
inline int OpenDescriptors() {
  int count = 0;
  if (DIR* fds = opendir("/proc/self/fd")) {
    while (readdir(fds) != nullptr) ++count;
    closedir(fds);
  }
  return count;
}

}  // namespace test
