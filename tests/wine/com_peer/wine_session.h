#pragma once

#include <map>
#include <string>
#include <vector>

// Runs Windows programs with Debian's wine in a prefix of their own.
//   - The prefix is made on first use (wineboot -i, about 5 s).
//   - COM1..COM9 are all named in HKLM\Software\Wine\Ports: a port with a
//     link gets its path, every other one an empty value. Wine would
//     otherwise give an unnamed COM port the next /dev/ttyS* it finds, and
//     that may be the machine's own console.
//   - The session holds an exclusive lock on the prefix, so that two
//     sessions never rewrite each other's ports.
class WineSession {
 public:
  WineSession(std::string wine, std::string prefix);
  ~WineSession();
  WineSession(const WineSession&) = delete;
  WineSession& operator=(const WineSession&) = delete;

  // Names the ports (port number -> device path), then stops the wine server
  // so that the next program reads them.
  void NamePorts(const std::map<int, std::string>& devices);
  // Starts `arguments` (a Windows program and its arguments) under wine with
  // `environment` added; returns the process id.
  int Start(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment);
  // Stops the wine server and every program still running in the prefix.
  void StopServer();

 private:
  // Where a program's stdout and stderr go. Never a pipe: a wine server the
  // program starts would hold it open. The server's own output is discarded: a
  // pty hung up under it makes it write out all its objects.
  enum class Output { kKept, kLogged, kDiscarded };
  // The process id of `arguments` started; -1 on failure.
  int Spawn(std::vector<std::string> arguments, Output output) const;
  // Starts `arguments` and waits: their exit status, or -1.
  int Run(const std::vector<std::string>& arguments, Output output) const;
  // The session's log of the set-up commands' output, beside the prefix.
  std::string LogPath() const;
  // Its last few kilobytes, for a failure's message.
  std::string LogTail() const;
  void EnsurePrefix();

  const std::string wine_;
  const std::string wineserver_;
  const std::string prefix_;
  int lock_ = -1;
};
