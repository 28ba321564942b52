/*
 * Times a program's start by spawning it with stdout and stderr on one pipe, reading that pipe to
 * its end and then reaping the child. The stamp found in the output and the time taken before the
 * spawn come from the same monotonic clock, so they can be subtracted across the two processes.
 */
#include "bench/startup_time.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "bench/monotonic_clock.h"

extern char** environ;

namespace {

constexpr int kTimeoutMs = 30000;

// Everything the child writes to `fd` until it closes it, or until the timeout.
std::string ReadAll(int fd, bool& timedOut) {
  std::string text;
  char chunk[256];
  timedOut = false;
  for (;;) {
    pollfd readable{fd, POLLIN, 0};
    if (poll(&readable, 1, kTimeoutMs) <= 0) {
      timedOut = true;
      return text;
    }
    const ssize_t count = read(fd, chunk, sizeof chunk);
    // Zero means that the last write end has been closed, which is the normal way out.
    if (count <= 0) return text;
    text.append(chunk, static_cast<std::size_t>(count));
  }
}

// Searches for the stamp instead of expecting it first, since other output shares the pipe; stoll
// stops at the line's end.
std::optional<long long> ShownStamp(std::string_view output) {
  constexpr std::string_view kPrefix = "shown ";
  const std::size_t at = output.find(kPrefix);
  if (at == std::string_view::npos) return std::nullopt;
  return std::stoll(std::string(output.substr(at + kPrefix.size())));
}

}  // namespace

std::optional<double> SecondsToWindowShown(const std::string& program) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t child = 0;
  const long long spawnedAt = MonotonicNanoseconds();
  const int spawnError = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end, the read could never see the end of the output, even
  // after the child had exited.
  close(pipeEnds[1]);
  if (spawnError != 0) {
    close(pipeEnds[0]);
    return std::nullopt;
  }
  bool timedOut = false;
  const std::string output = ReadAll(pipeEnds[0], timedOut);
  close(pipeEnds[0]);
  // Comes before waitpid, which would otherwise block on a child that is still running.
  if (timedOut) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  const std::optional<long long> shownAt = ShownStamp(output);
  if (timedOut || !shownAt || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s did not report its window shown%s; it wrote:\n%s\n", program.c_str(),
                 timedOut ? " within 30 s" : "", output.c_str());
    return std::nullopt;
  }
  return static_cast<double>(*shownAt - spawnedAt) * 1e-9;
}
