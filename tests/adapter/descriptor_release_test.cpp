// Letting a descriptor go without holding the caller, on real kernel files:
// a TCP socket whose close lingers because its peer reads nothing (as a
// terminal's close waits for bytes its device no longer takes), and a pipe,
// whose close never waits.
#include "adapter/posix/descriptor_release.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

namespace {

using adapter::FileIdentity;
using adapter::UniqueFd;
using Clock = std::chrono::steady_clock;
using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;

constexpr int kLingerSeconds = 60;

// A connected TCP pair on the loopback whose sending end holds unsent bytes
// the receiving end never reads, set to linger: its close waits.
struct StalledLink {
  UniqueFd sender;
  UniqueFd receiver;
};

StalledLink MakeStalledLink() {
  // Not blocking: a connect on the loopback has finished its handshake when it
  // returns, and one that failed (no loopback) fails the test rather than hang it.
  UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  EXPECT_EQ(::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(::listen(listener.Get(), 1), 0);
  EXPECT_EQ(::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
  StalledLink link{UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), UniqueFd()};
  EXPECT_EQ(::connect(link.sender.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  link.receiver = UniqueFd(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  EXPECT_TRUE(link.receiver.Valid());

  const int flags = ::fcntl(link.sender.Get(), F_GETFL);
  ::fcntl(link.sender.Get(), F_SETFL, flags | O_NONBLOCK);
  const std::vector<char> chunk(65536, 'x');
  while (::write(link.sender.Get(), chunk.data(), chunk.size()) > 0) {
  }
  EXPECT_EQ(errno, EAGAIN);  // both ends' buffers are full
  ::fcntl(link.sender.Get(), F_SETFL, flags);
  const linger lingering{1, kLingerSeconds};
  EXPECT_EQ(::setsockopt(link.sender.Get(), SOL_SOCKET, SO_LINGER, &lingering, sizeof lingering), 0);
  return link;
}

struct Pipe {
  UniqueFd readEnd;
  UniqueFd writeEnd;
};

Pipe MakePipe() {
  int ends[2] = {-1, -1};
  EXPECT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

TEST(DescriptorRelease, AQuickCloseHasFinishedWhenTheReleaseReturns) {
  Pipe pipe = MakePipe();
  const FileIdentity file = *adapter::IdentityOf(pipe.writeEnd.Get());
  adapter::ReleaseDescriptor(std::move(pipe.writeEnd));
  EXPECT_TRUE(adapter::WaitUntilReleased(file, 0ms));
  char byte = 0;
  EXPECT_EQ(::read(pipe.readEnd.Get(), &byte, 1), 0);  // end of file: the write end is closed
}

TEST(DescriptorRelease, AStalledCloseHoldsNeitherTheCallerNorOtherReleasesAndFinishesAway) {
  StalledLink link = MakeStalledLink();
  const FileIdentity socket = *adapter::IdentityOf(link.sender.Get());

  const Clock::time_point start = Clock::now();
  adapter::ReleaseDescriptor(std::move(link.sender));
  // Held for the release's wait (a tenth of a second), with room for a loaded
  // machine: neither the linger nor a wait of seconds.
  EXPECT_LT(Clock::now() - start, 1s);
  EXPECT_FALSE(adapter::WaitUntilReleased(socket, 0ms));  // its close is still under way

  Pipe pipe = MakePipe();  // meanwhile another file is let go at once
  const FileIdentity other = *adapter::IdentityOf(pipe.writeEnd.Get());
  adapter::ReleaseDescriptor(std::move(pipe.writeEnd));
  EXPECT_TRUE(adapter::WaitUntilReleased(other, 0ms));
  EXPECT_FALSE(adapter::WaitUntilReleased(socket, 0ms));

  link.receiver.Reset();  // the peer goes, with bytes unread: a reset ends the lingering close
  EXPECT_TRUE(adapter::WaitUntilReleased(socket, 20s));
}

}  // namespace
