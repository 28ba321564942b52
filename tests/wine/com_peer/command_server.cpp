/*
 * Turns text lines from a TCP client into operations on the pseudo-terminals behind the ports. The
 * owner calls ServeFor over and over; each call waits once, then either accepts a client or reads
 * a chunk and answers the complete lines in it. Answer wraps AnswerOrThrow, which finds the link
 * by port number and acts on its peer. The links belong to the caller and must outlive the server.
 */
#include "tests/wine/com_peer/command_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <system_error>

#include "tests/wine/hex_text.h"

namespace {

// send may take only part of the text, so the loop goes on from what was sent. MSG_NOSIGNAL makes
// a closed connection an error return instead of a SIGPIPE that would end the process.
bool SendAll(int socket, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t count = ::send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (count <= 0 && errno != EINTR) return false;
    if (count > 0) sent += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace

CommandServer::CommandServer(std::map<int, std::unique_ptr<PortLink>>& links)
    : links_(links), listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  // The port stays 0, so bind picks a free one; Address() asks the socket which it got.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 4) != 0) {
    throw std::system_error(errno, std::generic_category(), "listen on 127.0.0.1");
  }
}

CommandServer::~CommandServer() {
  if (client_ >= 0) ::close(client_);
  ::close(listener_);
}

std::string CommandServer::Address() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

void CommandServer::ServeFor(int milliseconds) {
  // While a client is connected only its socket is watched; further clients wait in the listen
  // queue.
  pollfd waiting{client_ >= 0 ? client_ : listener_, POLLIN, 0};
  if (::poll(&waiting, 1, milliseconds) <= 0) return;
  if (client_ < 0) {
    client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    const int on = 1;
    if (client_ >= 0) ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Half a request left by the previous client must not be joined to the new client's first
    // line.
    pending_.clear();
    return;
  }
  char chunk[65536];
  const ssize_t count = ::recv(client_, chunk, sizeof chunk, 0);
  if (count <= 0) {
    ::close(client_);
    client_ = -1;
    return;
  }
  pending_.append(chunk, static_cast<std::size_t>(count));
  // A chunk can hold several requests or part of one: from "renew 2\nhang" the first line is
  // answered and "hang" stays until its rest arrives.
  for (std::size_t end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
    const std::string request = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    if (!SendAll(client_, Answer(request) + "\n")) return;
  }
}

// Turns an exception into an error answer, so one failed request doesn't end the session.
std::string CommandServer::Answer(const std::string& request) {
  try {
    return AnswerOrThrow(request);
  } catch (const std::exception& error) {
    return std::string("error ") + error.what();
  }
}

std::string CommandServer::AnswerOrThrow(const std::string& request) {
  std::istringstream words(request);
  std::string verb;
  int port = 0;
  // A missing or malformed port reads as 0, and the link is looked up before the verb is checked.
  words >> verb >> port;
  const auto found = links_.find(port);
  if (found == links_.end()) return "error no link for port " + std::to_string(port);
  PortLink& link = *found->second;
  test::PtyPeer& peer = link.Peer();

  std::string hex, bytes;
  std::size_t count = 0;
  int ms = 0;
  if (verb == "renew") return "ok " + std::to_string(link.Renew());
  if (verb == "hangup") {
    int generation = 0;
    // A late request can't close a newer pty: with generation 2 current, "hangup 2 1" does nothing
    // and still answers ok.
    if (!(words >> generation) || generation == link.Generation()) peer.HangUp();
    return "ok";
  }
  // Missing arguments or bad hex digits make the condition false, and the request falls through to
  // the unknown-request answer.
  if (verb == "send" && words >> hex && test::Unhex(hex, bytes)) {
    peer.Send(bytes);
    return "ok";
  }
  if (verb == "receive" && words >> count >> ms) {
    return "ok " + test::Hex(peer.Receive(count, std::chrono::milliseconds(ms)));
  }
  if (verb == "receive-until" && words >> hex >> ms && test::Unhex(hex, bytes)) {
    return "ok " + test::Hex(peer.ReceiveUntil(bytes, std::chrono::milliseconds(ms)));
  }
  if (verb == "wait-drained" && words >> ms) {
    return peer.WaitSlaveDrained(std::chrono::milliseconds(ms)) ? "ok 1" : "ok 0";
  }
  if (verb == "settings") {
    const test::DeviceLine line = peer.Line();
    return "ok " + std::to_string(line.baud) + " " + (line.twoStopBits ? "1" : "0") + " " + (line.raw ? "1" : "0");
  }
  if (verb == "loopback") {
    peer.StartLoopback();
    return "ok";
  }
  return "error unknown request: " + request;
}
