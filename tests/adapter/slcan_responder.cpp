/*
 * Serves the master from a thread of its own: Serve joins the bytes read into lines, asks the
 * answer function about each, records it under the lock and sends the answers back, while the
 * test's thread looks at copies of the record.
 */
#include "tests/adapter/slcan_responder.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <utility>

namespace test {

SlcanResponder::SlcanResponder(PtyPeer& peer, Answering answer)
    : peer_(peer), answer_(std::move(answer)), thread_([this] { Serve(); }) {}

SlcanResponder::~SlcanResponder() {
  stop_ = true;
  thread_.join();
}

std::vector<std::string> SlcanResponder::Lines() {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> SlcanResponder::WaitForLines(std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Lines().size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return Lines();
}

void SlcanResponder::Serve() {
  std::string partial;
  char chunk[256];
  while (!stop_) {
    pollfd master{peer_.Master(), POLLIN, 0};
    // The short poll lets the loop see stop_ soon, so the destructor's join does not wait long.
    if (poll(&master, 1, 10) <= 0 || (master.revents & POLLIN) == 0) continue;
    const ssize_t count = read(peer_.Master(), chunk, sizeof chunk);
    if (count <= 0) continue;
    std::string answers;
    for (ssize_t i = 0; i < count; ++i) {
      if (chunk[i] != '\r') {
        partial += chunk[i];
        continue;
      }
      answers += answer_(partial);
      std::lock_guard lock(mutex_);
      lines_.push_back(std::exchange(partial, {}));
    }
    // One Send for all lines completed by a chunk, after they are recorded, so WaitForLines can
    // return before the answers are out.
    if (!answers.empty()) peer_.Send(answers);
  }
}

std::string AcceptEverything(const std::string& line) { return line.empty() ? "" : "\r"; }

}  // namespace test
