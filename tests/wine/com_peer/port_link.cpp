/*
 * Keeps one symbolic link on the newest of a series of ptys. Construction makes the first, Renew()
 * swaps in the next, and destruction removes the link.
 */
#include "tests/wine/com_peer/port_link.h"

#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace {

// Points `link` at `target`, replacing what it pointed at in one step.
void PointLink(const std::string& link, const std::string& target) {
  const std::string fresh = link + ".new";
  ::unlink(fresh.c_str());
  // symlink() fails on a name that exists, so the link is made under a spare name and renamed over
  // the old one.
  if (::symlink(target.c_str(), fresh.c_str()) != 0 || ::rename(fresh.c_str(), link.c_str()) != 0) {
    throw std::system_error(errno, std::generic_category(), "link " + link);
  }
}

}  // namespace

PortLink::PortLink(int port, std::string linkPath) : port_(port), linkPath_(std::move(linkPath)) { Renew(); }

PortLink::~PortLink() { ::unlink(linkPath_.c_str()); }

int PortLink::Renew() {
  peer_.reset();
  peer_ = std::make_unique<test::PtyPeer>(port_);
  PointLink(linkPath_, peer_->SlavePath());
  return ++generation_;
}
