// PtyPeer under wine: the pseudo-terminal is on the Linux side, held by
// wine-com-peer, which this process asks over a TCP connection
// (COM_PEER_ADDRESS="127.0.0.1:<port>"); one request line, one answer line.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "tests/adapter/pty_peer.h"
#include "tests/wine/hex_text.h"

namespace test {
namespace {

// The one connection of this process to wine-com-peer.
class PeerConnection {
 public:
  static PeerConnection& Get() {
    static PeerConnection connection;
    return connection;
  }

  // The answer's data after "ok"; throws on "error ..." or a broken connection.
  std::string Request(const std::string& request) {
    std::lock_guard lock(mutex_);
    const std::string line = request + "\n";
    for (std::size_t sent = 0; sent < line.size();) {
      const int count = ::send(socket_, line.data() + sent, static_cast<int>(line.size() - sent), 0);
      if (count <= 0) throw std::runtime_error("wine-com-peer connection lost");
      sent += static_cast<std::size_t>(count);
    }
    std::string answer;
    for (std::size_t end; (end = pending_.find('\n')) == std::string::npos;) {
      char chunk[65536];
      const int count = ::recv(socket_, chunk, sizeof chunk, 0);
      if (count <= 0) throw std::runtime_error("wine-com-peer connection lost");
      pending_.append(chunk, static_cast<std::size_t>(count));
    }
    const std::size_t end = pending_.find('\n');
    answer = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    if (answer.rfind("ok", 0) != 0) throw std::runtime_error("wine-com-peer: " + request + ": " + answer);
    return answer.size() > 3 ? answer.substr(3) : std::string();
  }

 private:
  PeerConnection() {
    const char* address = std::getenv("COM_PEER_ADDRESS");
    if (address == nullptr) throw std::runtime_error("COM_PEER_ADDRESS is not set: run under wine-com-peer");
    const std::string text = address;
    const std::size_t colon = text.rfind(':');
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = ::htons(static_cast<u_short>(std::stoi(text.substr(colon + 1))));
    ::inet_pton(AF_INET, text.substr(0, colon).c_str(), &peer.sin_addr);
    socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const BOOL on = TRUE;
    ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    if (socket_ == INVALID_SOCKET || ::connect(socket_, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
      throw std::runtime_error("cannot reach wine-com-peer at " + text);
    }
  }

  std::mutex mutex_;
  SOCKET socket_ = INVALID_SOCKET;
  std::string pending_;
};

// The bytes of an answer in hexadecimal digits.
std::string BytesOf(const std::string& hex) {
  std::string bytes;
  if (!Unhex(hex, bytes)) throw std::runtime_error("wine-com-peer answered no bytes: " + hex);
  return bytes;
}

}  // namespace

struct PtyPeer::Link {
  int port;
  std::string pty;  // the number of the pty wine-com-peer made for this peer
  std::string Ask(const std::string& verb, const std::string& arguments = "") const {
    return PeerConnection::Get().Request(verb + " " + std::to_string(port) + (arguments.empty() ? "" : " ") +
                                         arguments);
  }
};

PtyPeer::PtyPeer(int port, EnvironmentSetter) : link_(std::make_unique<Link>(Link{port, ""})) { link_->pty = link_->Ask("renew"); }

PtyPeer::~PtyPeer() {
  try {
    link_->Ask("hangup", link_->pty);  // unless a newer peer of the port has replaced this pty
  } catch (const std::exception&) {
    // The session is ending anyway; wine-com-peer closes every pty when the program exits.
  }
}

void PtyPeer::Send(std::string_view bytes) { link_->Ask("send", Hex(bytes)); }

std::string PtyPeer::Receive(std::size_t count, std::chrono::milliseconds timeout) {
  return BytesOf(link_->Ask("receive", std::to_string(count) + " " + std::to_string(timeout.count())));
}

std::string PtyPeer::ReceiveUntil(std::string_view end, std::chrono::milliseconds timeout) {
  return BytesOf(link_->Ask("receive-until", Hex(end) + " " + std::to_string(timeout.count())));
}

bool PtyPeer::WaitSlaveDrained(std::chrono::milliseconds timeout) {
  return link_->Ask("wait-drained", std::to_string(timeout.count())) == "1";
}

void PtyPeer::HangUp() { link_->Ask("hangup", link_->pty); }

DeviceLine PtyPeer::Line() {
  std::istringstream fields(link_->Ask("settings"));
  DeviceLine line;
  fields >> line.baud >> line.twoStopBits >> line.raw;
  return line;
}

void PtyPeer::StartLoopback() { link_->Ask("loopback"); }

}  // namespace test
