/*
 * Runs programs under wine in one prefix, which a file lock reserves for one session at a time.
 * The constructor takes the lock, sets the environment that children inherit and creates the
 * prefix if needed; NamePorts then writes the COM port names into the registry, and Start launches
 * the program without waiting for it. Spawn starts every process, and Run adds the wait for its
 * exit status.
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
#include <iterator>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 9;

// Keeps the trailing slash: /usr/lib/wine/wine64 gives /usr/lib/wine/. Without a slash, npos + 1
// wraps to 0 and the result is empty.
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
  // The lock file lies beside the prefix, so it can exist before the prefix does. flock blocks
  // until another session ends, and only then is the log emptied. O_CLOEXEC keeps the descriptor
  // out of children, which would otherwise prolong the lock.
  const std::string lockPath = prefix_ + ".lock";
  lock_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) {
    throw std::system_error(errno, std::generic_category(), "lock " + lockPath);
  }
  ::close(::open(LogPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));  // this session's only
  EnsurePrefix();
}

WineSession::~WineSession() {
  // The server has to be gone before the lock is released, or the next session could meet it.
  StopServer();
  ::close(lock_);
}

void WineSession::EnsurePrefix() {
  if (Exists(prefix_ + "/system.reg")) return;
  if (Run({wine_, "wineboot", "-i"}, Output::kLogged) != 0) throw std::runtime_error("wineboot failed in " + prefix_);
  StopServer();
}

void WineSession::NamePorts(const std::map<int, std::string>& devices) {
  const std::string file = prefix_ + "/com-ports.reg";
  {
    // The stream closes with this block, so the file is complete before regedit reads it.
    std::ofstream reg(file, std::ios::trunc);
    reg << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n";
    // Every port in the range is written, so no name from an earlier session stays. With only port
    // 2 given, the other eight become empty; a port above 9 is ignored.
    for (int port = kFirstPort; port <= kLastPort; ++port) {
      const auto found = devices.find(port);
      reg << "\"COM" << port << "\"=" << RegistryString(found != devices.end() ? found->second : "") << "\r\n";
    }
  }
  // A client that meets the previous server still going away exits at once,
  // so a failure is tried again once the server has gone.
  constexpr int kTries = 3;
  for (int attempt = 1; Run({wine_, "regedit", "/S", file}, Output::kLogged) != 0; ++attempt) {
    if (attempt == kTries) throw std::runtime_error("regedit failed " + std::to_string(kTries) + " times:\n" + LogTail());
    StopServer();
    ::sleep(1);
  }
  StopServer();
}

int WineSession::Start(const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment) {
  // Set in this process, because Spawn hands its own environment on to the child.
  for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
  // The server is started here, quiet: a pty hung up under it sends it SIGHUP,
  // on which it writes out all its objects.
  if (Run({wineserver_, "-p"}, Output::kDiscarded) != 0) throw std::runtime_error("cannot start " + wineserver_);
  std::vector<std::string> command{wine_};
  command.insert(command.end(), arguments.begin(), arguments.end());
  // The caller has to wait for this pid; the program writes to this process's own output.
  const int pid = Spawn(command, Output::kKept);
  if (pid < 0) throw std::runtime_error("cannot start " + wine_);
  return pid;
}

void WineSession::StopServer() {
  // Exit statuses are ignored, so a call with no server running does no harm.
  Run({wineserver_, "-k"}, Output::kDiscarded);
  Run({wineserver_, "-w"}, Output::kDiscarded);  // until it has gone
}

std::string WineSession::LogPath() const { return prefix_ + ".log"; }

std::string WineSession::LogTail() const {
  constexpr std::streamoff kTail = 4096;
  std::ifstream log(LogPath(), std::ios::binary | std::ios::ate);
  const std::streamoff size = log.tellg();
  // A log of 10000 bytes is read from 5904 on, a shorter one from its start.
  log.seekg(size > kTail ? size - kTail : 0);
  return std::string(std::istreambuf_iterator<char>(log), {});
}

int WineSession::Spawn(std::vector<std::string> arguments, Output output) const {
  std::vector<char*> argv;
  // The pointers lead into the by-value copy, which must stay unchanged until the spawn.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output != Output::kKept) {
    const std::string file = output == Output::kLogged ? LogPath() : "/dev/null";
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  pid_t pid = 0;
  // posix_spawn returns the error instead of setting errno, and it does not search PATH for
  // argv[0].
  const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

// Gives -1 both when the start fails and when a signal ends the process.
int WineSession::Run(const std::vector<std::string>& arguments, Output output) const {
  const int pid = Spawn(arguments, output);
  if (pid < 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
