#pragma once

// What every receive test starts from: the adapter on the master of a
// pseudo-terminal that the window's default port points at, and a fresh
// window; and the check after it that no poll overlapped or followed a close.

#include <cstdint>
#include <memory>

#include "app/received_list/received_list.h"
#include "tests/adapter/pty_peer.h"
#include "tests/app/test_window.h"
#include "tests/worker/uart_call_probe.h"

class ReceiveSetting {
 protected:
  static constexpr int kPort = 1;  // the window's default port

  // For init(): false when no window came.
  [[nodiscard]] bool SetUpReceive() {
    RecvCount = 0;  // as at program start
    adapter = std::make_unique<test::PtyPeer>(kPort, SetEnvironmentLocked);
    pollsOutsideOpenPortBefore_ = uart_call_probe::PollsOutsideOpenPort();
    return CreateTestWindow(dialogs);
  }

  // For cleanup().
  void TearDownReceive() {
    DestroyTestWindow();
    adapter.reset();
    // No poll of this test overlapped or followed a close.
    QCOMPARE(uart_call_probe::PollsOutsideOpenPort(), pollsOutsideOpenPortBefore_);
  }

  std::unique_ptr<test::PtyPeer> adapter;
  DialogRecorder dialogs;

 private:
  std::uint64_t pollsOutsideOpenPortBefore_ = 0;
};
