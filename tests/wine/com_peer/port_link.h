#pragma once

#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "simulator/pseudo_terminal.h"

// One COM port of a program under wine, played from the Linux side: a
// pseudo-terminal whose slave wine opens as COM<n>, reached through a symbolic
// link that the registry names, so that a fresh pty can replace a hung-up one
// while wine runs.
class PortLink {
 public:
  explicit PortLink(std::string linkPath);
  ~PortLink();
  PortLink(const PortLink&) = delete;
  PortLink& operator=(const PortLink&) = delete;

  // The path the registry gives wine for this port.
  const std::string& LinkPath() const { return linkPath_; }

  // A new pty behind the link (the old one, if any, is hung up); the number
  // of this pty, counting from 1.
  int Renew();
  // The number of the pty behind the link now.
  int Generation() const { return generation_; }
  // Closes the pty: a program that has the port open sees the device vanish.
  void HangUp();

  // Writes all of `bytes` to the master; false when that fails or takes 10 s.
  bool Send(std::string_view bytes);
  // Reads from the master until `count` bytes came or the timeout passed.
  std::string Receive(std::size_t count, std::chrono::milliseconds timeout);
  // Waits until the slave's input queue holds at least `count` bytes.
  bool WaitSlaveInput(std::size_t count, std::chrono::milliseconds timeout);
  // The slave's settings as the device holds them; false when hung up.
  bool Settings(termios& settings) const;
  // From now on copies every byte the program writes back to it.
  void StartLoopback();

 private:
  void StopLoopback();
  void Loopback();

  const std::string linkPath_;
  std::unique_ptr<simulator::PseudoTerminal> pty_;
  int generation_ = 0;
  std::atomic<bool> stopLoopback_{false};
  std::thread loopback_;
};
