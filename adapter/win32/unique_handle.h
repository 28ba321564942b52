/*
 * Makes handle ownership move-only with null as the one empty state, so a handle passed along is
 * closed by its last owner alone.
 */
#pragma once

#include <windows.h>

#include <utility>

namespace adapter {

// Owns one kernel handle (a device or an event) and closes it when destroyed.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, CreateEventW as null; folding both into
  // null lets Valid serve either.
  explicit UniqueHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    // Without this test a self-move would close the handle and keep nothing.
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { Reset(); }

  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != nullptr; }
  void Reset() {
    if (handle_ != nullptr) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace adapter
