#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/adapter/pty_peer.h"

namespace test {

// Plays an slcan adapter on a PtyPeer's master: every CR-terminated line the
// library sends is recorded (the empty ones too) and answered with what
// `answer` gives for it. Linux only: it reads the master itself.
class SlcanResponder {
 public:
  using Answering = std::function<std::string(const std::string& line)>;
  SlcanResponder(PtyPeer& peer, Answering answer);
  ~SlcanResponder();
  SlcanResponder(const SlcanResponder&) = delete;
  SlcanResponder& operator=(const SlcanResponder&) = delete;

  // The lines received so far, without their CR.
  std::vector<std::string> Lines();
  // Waits until `count` lines came (or 10 s passed); returns them.
  std::vector<std::string> WaitForLines(std::size_t count);

 private:
  void Serve();

  PtyPeer& peer_;
  Answering answer_;
  std::mutex mutex_;
  std::vector<std::string> lines_;  // guarded by mutex_
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// An adapter that takes every command and frame: CR to each line but the empty one.
std::string AcceptEverything(const std::string& line);

}  // namespace test
