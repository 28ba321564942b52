// The can-simulator program end to end, through the serial library.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "adapter/uart.h"
#include "can/can_line.h"
#include "simulator/frame_generator.h"
#include "tests/adapter/pty_peer.h"

extern char** environ;

namespace {

using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;
using Clock = std::chrono::steady_clock;

constexpr int kPort = 7;

// One run of can-simulator with its stdout on a pipe.
class SimulatorProcess {
 public:
  explicit SimulatorProcess(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), CAN_SIMULATOR_PATH);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    output_ = out[0];
    if (error != 0) throw std::runtime_error("cannot start " + std::string(argv[0]));
  }
  ~SimulatorProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(output_);
  }

  // The first line of stdout, or empty when none came in time.
  std::string FirstLine() {
    std::string line;
    const Clock::time_point deadline = Clock::now() + 20s;
    char c = 0;
    while (Clock::now() < deadline) {
      pollfd out{output_, POLLIN, 0};
      if (poll(&out, 1, 100) <= 0) continue;
      if (read(output_, &c, 1) != 1 || c == '\n') break;
      line += c;
    }
    return line;
  }

  void Signal(int number) { kill(pid_, number); }

  // The exit status, or -1 when the program did not end in time.
  int WaitExit(std::chrono::milliseconds timeout = 30s) {
    const Clock::time_point deadline = Clock::now() + timeout;
    int status = 0;
    while (Clock::now() < deadline) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(5ms);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

// Runs the simulator with COM7 pointing at its pty.
class SimulatorProgram : public testing::Test {
 protected:
  void TearDown() override { UartClose(kPort); }

  void OpenOnSimulator(SimulatorProcess& simulator) {
    const std::string slave = simulator.FirstLine();
    ASSERT_FALSE(slave.empty()) << "no slave path printed";
    setenv("UART_COM7", slave.c_str(), 1);
    ASSERT_EQ(UartOpen(kPort, 115200, 8, 0, 0), UART_OK);
  }
};

std::string TempFile(const std::string& name) {
  return testing::TempDir() + "/" + name + "_" + std::to_string(getpid());
}

std::vector<std::string> ReceiveLines(std::size_t count) {
  std::vector<std::string> lines;
  while (lines.size() < count && test::WaitForLines(kPort, 1, 20s) > 0)
    lines.push_back(test::ReadLine(kPort));
  return lines;
}

TEST_F(SimulatorProgram, EchoesMessageLinesAndRecordsEveryLine) {
  const std::string record = TempFile("record");
  SimulatorProcess simulator({"--echo", "--record", record});
  ASSERT_NO_FATAL_FAILURE(OpenOnSimulator(simulator));
  ASSERT_EQ(UartWrite(kPort, "hello", 0), UART_OK);  // recorded, not a message: no echo
  ASSERT_EQ(UartWrite(kPort, "t1232aabb", 1), UART_OK);
  ASSERT_EQ(UartWrite(kPort, "E000001234", 1), UART_OK);
  EXPECT_EQ(ReceiveLines(2), (std::vector<std::string>{"t1232AABB", "E000001234"}));
  EXPECT_EQ(UartClose(kPort), UART_OK);

  simulator.Signal(SIGTERM);
  EXPECT_EQ(simulator.WaitExit(), 0);
  std::ifstream recorded(record);
  std::stringstream text;
  text << recorded.rdbuf();
  EXPECT_EQ(text.str(), "hello\nt1232aabb\nE000001234\n");
  std::remove(record.c_str());
}

TEST_F(SimulatorProgram, GeneratesNumberedFramesFromTheConsolesOpenOnAndExitsOnceClosed) {
  constexpr std::uint32_t kCount = 500;
  SimulatorProcess simulator(
      {"--generate", "--count", std::to_string(kCount), "--mix", "tTeE", "--exit-when-done"});
  ASSERT_NO_FATAL_FAILURE(OpenOnSimulator(simulator));
  const std::vector<std::string> lines = ReceiveLines(kCount);
  ASSERT_EQ(lines.size(), kCount);
  for (std::uint32_t i = 0; i < kCount; ++i) {
    const DecodeResult decoded = DecodeCanLine(lines[i]);
    ASSERT_EQ(decoded.outcome, DecodeOutcome::Message) << lines[i];
    const auto mark = simulator::SequenceOf(decoded.message);
    ASSERT_TRUE(mark && mark->Matches(i)) << "line " << i << ": " << lines[i];
  }
  EXPECT_EQ(UartClose(kPort), UART_OK);
  EXPECT_EQ(simulator.WaitExit(), 0);
}

TEST_F(SimulatorProgram, ReplaysAFileAsWrittenAtItsPace) {
  const std::string script = TempFile("replay");
  std::ofstream(script) << "# a capture\nt1230\n+50 T1238\n\n+0 not a CAN line\n+20 e000001232AABB\n";
  SimulatorProcess simulator({"--replay", script, "--exit-when-done"});
  ASSERT_NO_FATAL_FAILURE(OpenOnSimulator(simulator));
  EXPECT_EQ(ReceiveLines(4),
            (std::vector<std::string>{"t1230", "T1238", "not a CAN line", "e000001232AABB"}));
  EXPECT_EQ(UartClose(kPort), UART_OK);
  EXPECT_EQ(simulator.WaitExit(), 0);
  std::remove(script.c_str());
}

TEST_F(SimulatorProgram, RefusesAWrongCommandLine) {
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--mix", "tx"}, {"--rate"}, {"--rate", "nan"}, {"--rate", "inf"}, {"--rate", "-1"},
           {"--count", "-3"}, {"--exit-when-done"}, {"--bogus"}}) {
    SimulatorProcess simulator(arguments);
    EXPECT_EQ(simulator.WaitExit(), 2) << arguments.front() << " " << arguments.back();
  }
}

}  // namespace
