#include "tests/adapter/held_close.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace {

struct HeldFile {
  dev_t device;
  ino_t inode;
};

struct Hold {
  std::mutex mutex;
  std::condition_variable letGo;
  std::optional<HeldFile> file;  // guarded by mutex
  int held = 0;                  // guarded by mutex
};

Hold& TheHold() {
  static Hold* hold = new Hold;  // never destroyed: closes run until the very end
  return *hold;
}

bool IsHeldFile(const HeldFile& file, int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && status.st_dev == file.device && status.st_ino == file.inode;
}

// The close() this program would call without the one below (a sanitizer's, else the C library's).
int NextClose(int fd) {
  static const auto next = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "close"));
  return next(fd);
}

}  // namespace

extern "C" int close(int fd) {
  Hold& hold = TheHold();
  {
    std::unique_lock lock(hold.mutex);
    if (hold.file && IsHeldFile(*hold.file, fd)) {
      ++hold.held;
      hold.letGo.wait(lock, [&] { return !hold.file; });
    }
  }
  return NextClose(fd);
}

namespace test {

HeldClose::HeldClose(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) throw std::runtime_error("no file to hold the close of: " + path);
  Hold& hold = TheHold();
  std::lock_guard lock(hold.mutex);
  hold.file = HeldFile{status.st_dev, status.st_ino};
  hold.held = 0;
}

HeldClose::~HeldClose() { LetGo(); }

void HeldClose::LetGo() {
  Hold& hold = TheHold();
  std::lock_guard lock(hold.mutex);
  hold.file.reset();
  hold.letGo.notify_all();
}

int HeldClose::Held() const {
  Hold& hold = TheHold();
  std::lock_guard lock(hold.mutex);
  return hold.held;
}

}  // namespace test
