#pragma once

#include <map>
#include <memory>
#include <string>

#include "tests/wine/com_peer/port_link.h"

// Serves a test program under wine the Linux side of its COM ports, over TCP
// on 127.0.0.1. One request per line, one answer line each: "ok[ data]" or
// "error <reason>". Bytes travel as hexadecimal digits.
//   renew P                 "ok G": a fresh pty, number G, behind COM<P> (the adapter plugged in)
//   hangup P [G]            the pty closed (the adapter unplugged); with G, only if pty G is still there
//   send P HEX              bytes written to the master
//   wait-drained P MS       "ok 1" once the slave's input is empty (the program read it), "ok 0" after MS ms
//   receive P N MS          "ok HEX": what the master read, up to N bytes within MS ms
//   receive-until P HEX MS  "ok HEX": what the master read until it ended with the bytes given, or MS ms
//   settings P              "ok BAUD TWO_STOP_BITS RAW": the slave's termios
//   loopback P              every byte written to COM<P> comes back
class CommandServer {
 public:
  explicit CommandServer(std::map<int, std::unique_ptr<PortLink>>& links);
  ~CommandServer();
  CommandServer(const CommandServer&) = delete;
  CommandServer& operator=(const CommandServer&) = delete;

  // "127.0.0.1:<port>" of the listening socket.
  std::string Address() const;
  // Serves connections, one at a time, for at most `milliseconds` or until
  // the connection being served closes.
  void ServeFor(int milliseconds);

 private:
  std::string Answer(const std::string& request);
  std::string AnswerOrThrow(const std::string& request);

  std::map<int, std::unique_ptr<PortLink>>& links_;
  int listener_ = -1;
  int client_ = -1;
  std::string pending_;  // received bytes not yet ending a request
};
