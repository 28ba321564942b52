#pragma once

#include <memory>
#include <string>

#include "tests/adapter/pty_peer.h"

// One COM port of a program under wine, played from the Linux side: the pty of
// a PtyPeer, whose slave wine opens as COM<n> through a symbolic link that the
// registry names, so that a fresh pty can replace a hung-up one while wine
// runs.
class PortLink {
 public:
  PortLink(int port, std::string linkPath);
  ~PortLink();
  PortLink(const PortLink&) = delete;
  PortLink& operator=(const PortLink&) = delete;

  // The path the registry gives wine for this port.
  const std::string& LinkPath() const { return linkPath_; }

  // A new pty behind the link (the old one is hung up); the number of this
  // pty, counting from 1.
  int Renew();
  // The number of the pty behind the link now.
  int Generation() const { return generation_; }
  // The adapter's side of the pty behind the link now.
  test::PtyPeer& Peer() { return *peer_; }

 private:
  const int port_;
  const std::string linkPath_;
  std::unique_ptr<test::PtyPeer> peer_;
  int generation_ = 0;
};
