#pragma once

// The process's open file descriptors (Windows: handles), to show that every
// open was closed.

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#endif

namespace test {

#ifdef _WIN32
inline int OpenDescriptors() {
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return static_cast<int>(count);
}
#else
// How many entries /proc/self/fd lists now (its own directory handle included).
inline int OpenDescriptors() {
  int count = 0;
  if (DIR* fds = opendir("/proc/self/fd")) {
    while (readdir(fds) != nullptr) ++count;
    closedir(fds);
  }
  return count;
}
#endif

}  // namespace test
