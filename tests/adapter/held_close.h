#pragma once

// A driver that holds the last close of one device, as cdc_acm does while
// its adapter reads nothing of what was left to send: from a HeldClose's
// construction until LetGo (or its destruction), close() of any descriptor of
// that file waits. Done by interposing close() in the test program, so the
// library's own code closes as it always does.

#include <string>

namespace test {

class HeldClose {
 public:
  explicit HeldClose(const std::string& path);
  ~HeldClose();
  HeldClose(const HeldClose&) = delete;
  HeldClose& operator=(const HeldClose&) = delete;

  // The driver lets go: every close held so far finishes, later ones do not wait.
  void LetGo();
  // Closes of the file that were held, so far.
  int Held() const;
};

}  // namespace test
