/*
 * Sets up a wine prefix and runs programs in it. The constructor exports the prefix to the
 * environment, takes its lock and creates it if needed; after that, NamePorts() writes the port
 * table and Start() launches a program. Run() is Spawn() plus a wait and serves the short helper
 * commands, while Start() uses Spawn() alone. Settings reach wine through this process's own
 * environment, which children inherit.
 */
#include "tests/wine/com_peer/wine_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 9;

// Keeps the trailing slash: "/usr/bin/wine" gives "/usr/bin/". Without a slash, rfind's npos plus
// 1 wraps to 0 and the result is empty.
std::string Directory(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

bool Exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

// A registry file's string: backslashes and quotes escaped.
std::string RegistryString(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return '"' + escaped + '"';
}

}  // namespace

WineSession::WineSession(std::string wine, std::string prefix)
    : wine_(std::move(wine)), wineserver_(Directory(wine_) + "wineserver"), prefix_(std::move(prefix)) {
  ::setenv("WINEPREFIX", prefix_.c_str(), 1);
  ::setenv("WINEDEBUG", "-all", 1);
  ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);  // no Mono or Gecko installer
  const std::string lockPath = prefix_ + ".lock";
  lock_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // Blocks until another holder lets go. O_CLOEXEC matters here: a wine process that inherited the
  // descriptor would keep the lock after this session closed it.
  if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) {
    throw std::system_error(errno, std::generic_category(), "lock " + lockPath);
  }
  EnsurePrefix();
}

WineSession::~WineSession() {
  StopServer();
  ::close(lock_);
}

void WineSession::EnsurePrefix() {
  // An existing system.reg counts as a finished prefix, so wineboot is skipped.
  if (Exists(prefix_ + "/system.reg")) return;
  if (Run({wine_, "wineboot", "-i"}, true) != 0) throw std::runtime_error("wineboot failed in " + prefix_);
  StopServer();
}

void WineSession::NamePorts(const std::map<int, std::string>& devices) {
  const std::string file = prefix_ + "/com-ports.reg";
  {
    std::ofstream reg(file, std::ios::trunc);
    reg << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n";
    for (int port = kFirstPort; port <= kLastPort; ++port) {
      const auto found = devices.find(port);
      reg << "\"COM" << port << "\"=" << RegistryString(found != devices.end() ? found->second : "") << "\r\n";
    }
  }
  // Quiet: a captured output would be held open by the server it starts.
  if (Run({wine_, "regedit", "/S", file}, true) != 0) throw std::runtime_error("regedit failed");
  StopServer();
}

int WineSession::Start(const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment) {
  // Set in this process, so the values also reach the server started below and stay for later
  // starts.
  for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
  // The server is started here, quiet: a pty hung up under it sends it SIGHUP,
  // on which it writes out all its objects.
  if (Run({wineserver_, "-p"}, true) != 0) throw std::runtime_error("cannot start " + wineserver_);
  std::vector<std::string> command{wine_};
  command.insert(command.end(), arguments.begin(), arguments.end());
  // Not waited for here: the caller has to reap the returned process.
  const int pid = Spawn(command, false);
  if (pid < 0) throw std::runtime_error("cannot start " + wine_);
  return pid;
}

void WineSession::StopServer() {
  Run({wineserver_, "-k"}, true);
  Run({wineserver_, "-w"}, true);  // until it has gone
}

int WineSession::Spawn(std::vector<std::string> arguments, bool quiet) {
  std::vector<char*> argv;
  // argv points into `arguments`, a by-value copy that outlives the posix_spawn call.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

int WineSession::Run(const std::vector<std::string>& arguments, bool quiet) {
  const int pid = Spawn(arguments, quiet);
  if (pid < 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program ended by a signal has no exit status and counts as -1, like one that could not
  // start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
