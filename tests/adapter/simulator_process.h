#pragma once

// Runs of can-adapter-simulator (and of other programs beside it) for tests of the program.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace test {

// One run of a program with its stdout and stderr on pipes.
class ChildProcess {
 public:
  explicit ChildProcess(std::vector<std::string> argv) {
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    const int error = posix_spawnp(&pid_, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    output_ = out[0];
    errors_ = err[0];
    if (error != 0) throw std::runtime_error("cannot start " + argv[0]);
  }
  ~ChildProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(output_);
    close(errors_);
  }

  // The next piece of stdout up to `end` (not included), or what came when none came in time.
  std::string NextLine(char end = '\n', std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char c = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd out{output_, POLLIN, 0};
      if (poll(&out, 1, 100) <= 0) continue;
      if (read(output_, &c, 1) != 1 || c == end) break;
      line += c;
    }
    return line;
  }

  // All of stderr; call once the program has ended.
  std::string Errors() {
    std::string text;
    char buffer[512];
    for (ssize_t count; (count = read(errors_, buffer, sizeof buffer)) > 0;) text.append(buffer, count);
    return text;
  }

  void Signal(int number) { kill(pid_, number); }

  // The exit status, or -1 when the program did not end in time.
  int WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  int errors_ = -1;
};

// One run of can-adapter-simulator.
class SimulatorProcess : public ChildProcess {
 public:
  explicit SimulatorProcess(std::vector<std::string> arguments)
      : ChildProcess(WithProgram(std::move(arguments))) {}

  // The slave path it prints first, or empty when none came in time.
  std::string FirstLine() { return NextLine(); }

 private:
  static std::vector<std::string> WithProgram(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), CAN_SIMULATOR_PATH);
    return arguments;
  }
};

}  // namespace test
