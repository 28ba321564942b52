// The can-adapter-simulator program end to end, through the serial library.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "adapter/uart.h"
#include "can/can_line.h"
#include "can/frame_generator.h"
#include "tests/adapter/pty_peer.h"
#include "tests/adapter/simulator_process.h"

namespace {

using test::ChildProcess;
using test::SimulatorProcess;
using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;
using Clock = std::chrono::steady_clock;

// Each test starts the simulator as a child process, and most take the slave path from its first
// line of output. The frames then come in one of two ways: through the serial library on `kPort`,
// once `OpenOnSimulator` has pointed UART_COM7 at that path, or through `PlainReader`, which opens
// the slave as a plain file. `IsGenerated` checks a line against its place in the sequence, so a
// lost, repeated or swapped line fails the test. Where a run ends by itself, the port has to be
// closed before the exit is waited for. The tests of wrong command lines look only at exit status
// and stderr.
constexpr int kPort = 7;

// Whether `line` is the generated frame numbered `sequence`.
testing::AssertionResult IsGenerated(const std::string& line, std::uint32_t sequence) {
  // The failure text carries the line itself, so a failed ASSERT_TRUE shows what came instead of
  // the expected frame.
  const DecodeResult decoded = DecodeCanLine(line);
  if (decoded.outcome != DecodeOutcome::Message) return testing::AssertionFailure() << "no message: " << line;
  const auto mark = SequenceOf(decoded.message);
  // A message may carry no sequence mark at all, so `mark` is tested before it is dereferenced.
  if (!mark || !mark->Matches(sequence))
    return testing::AssertionFailure() << "line " << sequence << " is " << line;
  return testing::AssertionSuccess();
}

// A program that opens the slave as a plain file (as cat or a terminal program does: no
// lock, no flush unless asked) and reads CR-terminated lines from it.
class PlainReader {
 public:
  // O_NONBLOCK makes a read of an empty input fail at once instead of waiting, which is what ends
  // the loop in `TakeAvailable`. O_NOCTTY keeps the pty from becoming the test's controlling
  // terminal.
  explicit PlainReader(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK)) {
    if (fd_ < 0) throw std::runtime_error("cannot open " + path);
  }
  ~PlainReader() { Close(); }
  void Close() {
    if (fd_ >= 0) close(fd_);
    // With -1 here a second `Close` does nothing, so a test may close early and leave the
    // destructor to run later.
    fd_ = -1;
  }

  // Discards what waits in the slave's input, as the serial library does after its open.
  void FlushInput() { tcflush(fd_, TCIFLUSH); }
  // Up to `count` lines, as they come within the timeout.
  std::vector<std::string> Lines(std::size_t count, std::chrono::milliseconds timeout = 20s) {
    const Clock::time_point deadline = Clock::now() + timeout;
    // Lines already held in `text_` count first, so nothing is read when enough are there. Each
    // round does one read of up to 4096 bytes, which may bring more than `count` lines; the
    // surplus stays in `text_` for the next call. The 100 ms poll lets the deadline be looked at
    // again while nothing arrives.
    while (Complete() < count && Clock::now() < deadline) {
      pollfd slave{fd_, POLLIN, 0};
      if (poll(&slave, 1, 100) > 0) ReadOnce();
    }
    // After a timeout this gives fewer than `count` lines, so callers check the size before they
    // index.
    return TakeLines(count);
  }
  // The lines that have arrived by now.
  std::vector<std::string> LinesWaiting() {
    TakeAvailable();
    // The start of a line whose CR has not come yet stays in `text_` and is completed by a later
    // read.
    return TakeLines(Complete());
  }
  // The whole lines among what was read from the slave so far, without reading on: what a
  // program that stops reading now has read (a part of the next line perhaps besides).
  std::vector<std::string> LinesAlreadyRead() { return TakeLines(Complete()); }

 private:
  // Each CR ends one line, so their number is the number of whole lines; text after the last CR is
  // not counted.
  std::size_t Complete() const { return static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\r')); }
  void TakeAvailable() {
    while (ReadOnce()) {
    }
  }
  // One read of what waits (a writer as fast as the reader would keep a loop of reads going).
  bool ReadOnce() {
    char buffer[4096];
    const ssize_t count = read(fd_, buffer, sizeof buffer);
    if (count > 0) text_.append(buffer, static_cast<std::size_t>(count));
    // False covers both an end of file (0) and a failed read (-1), such as one that finds nothing
    // waiting.
    return count > 0;
  }
  std::vector<std::string> TakeLines(std::size_t count) {
    std::vector<std::string> lines;
    // Takes lines from the front and drops their CR: from "ab\rcd\ref" with `count` 2 it returns
    // "ab" and "cd" and leaves "ef".
    for (std::size_t end; lines.size() < count && (end = text_.find('\r')) != std::string::npos;) {
      lines.push_back(text_.substr(0, end));
      text_.erase(0, end + 1);
    }
    return lines;
  }

  int fd_;
  // What was read from the slave but not yet handed out as lines.
  std::string text_;
};

// Runs the simulator with COM7 pointing at its pty.
class SimulatorProgram : public testing::Test {
 protected:
  // Runs after a failed ASSERT too, so the next test finds `kPort` closed. Tests that closed the
  // port themselves come through here again, and the result is ignored.
  void TearDown() override { UartClose(kPort); }

  // An ASSERT in a helper leaves only the helper, so callers wrap this in ASSERT_NO_FATAL_FAILURE
  // to stop the test as well. The variable must be set before `UartOpen`, which finds the device
  // through it.
  void OpenOnSimulator(SimulatorProcess& simulator) {
    const std::string slave = simulator.FirstLine();
    ASSERT_FALSE(slave.empty()) << "no slave path printed";
    setenv("UART_COM7", slave.c_str(), 1);
    ASSERT_EQ(UartOpen(kPort, 115200, 8, 0, 0), UART_OK);
  }
};

std::string TempFile(const std::string& name) {
  // The process id keeps test programs that run at the same time from sharing a file.
  return testing::TempDir() + "/" + name + "_" + std::to_string(getpid());
}

std::vector<std::string> ReceiveLines(std::size_t count) {
  std::vector<std::string> lines;
  // The 20 s apply to each wait for a line, not to the whole call. A timeout or a failed port ends
  // the loop, and the caller sees a short vector.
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
  // The echo comes back with its data in capitals ("t1232aabb" as "t1232AABB"), while the record
  // below keeps the letters as they were written.
  EXPECT_EQ(ReceiveLines(2), (std::vector<std::string>{"t1232AABB", "E000001234"}));
  EXPECT_EQ(UartClose(kPort), UART_OK);

  simulator.Signal(SIGTERM);
  // `WaitExit` gives -1 for a program killed by a signal, so 0 shows that the simulator took
  // SIGTERM and ended by itself. The record is read only after that, when nothing more can be
  // written to it.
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
  for (std::uint32_t i = 0; i < kCount; ++i) ASSERT_TRUE(IsGenerated(lines[i], i));
  // The close has to come first: with --exit-when-done the simulator stays until its port is
  // closed, even when all frames are out.
  EXPECT_EQ(UartClose(kPort), UART_OK);
  EXPECT_EQ(simulator.WaitExit(), 0);
}

TEST_F(SimulatorProgram, ReplaysAFileAsWrittenAtItsPace) {
  const std::string script = TempFile("replay");
  // The temporary stream is destroyed at the end of this statement, so the script is complete on
  // disk before the simulator starts. The comment and the empty line send nothing, a "+50 " prefix
  // is not part of the line sent, and text that is no CAN line goes out unchanged.
  std::ofstream(script) << "# a capture\nt1230\n+50 T1238\n\n+0 not a CAN line\n+20 e000001232AABB\n";
  SimulatorProcess simulator({"--replay", script, "--exit-when-done"});
  ASSERT_NO_FATAL_FAILURE(OpenOnSimulator(simulator));
  EXPECT_EQ(ReceiveLines(4),
            (std::vector<std::string>{"t1230", "T1238", "not a CAN line", "e000001232AABB"}));
  EXPECT_EQ(UartClose(kPort), UART_OK);
  EXPECT_EQ(simulator.WaitExit(), 0);
  std::remove(script.c_str());
}

TEST_F(SimulatorProgram, FeedsAPlainCatOfItsPtyAndExitsOnceItCloses) {
  constexpr std::uint32_t kCount = 5;
  SimulatorProcess simulator({"--generate", "--count", std::to_string(kCount), "--exit-when-done"});
  const std::string slave = simulator.FirstLine();
  ASSERT_FALSE(slave.empty());
  ChildProcess cat({"cat", slave});
  for (std::uint32_t i = 0; i < kCount; ++i) ASSERT_TRUE(IsGenerated(cat.NextLine('\r'), i));
  // A wait that times out keeps the process id, so the same run can be waited for again below.
  EXPECT_EQ(simulator.WaitExit(300ms), -1) << "exited while cat still had the port open";
  cat.Signal(SIGTERM);
  EXPECT_EQ(simulator.WaitExit(), 0);
}

TEST_F(SimulatorProgram, HoldsItsLinesForAFlushSoonAfterTheOpen) {
  SimulatorProcess simulator({"--generate"});
  const std::string slave = simulator.FirstLine();
  ASSERT_FALSE(slave.empty());
  PlainReader reader(slave);
  std::this_thread::sleep_for(10ms);  // well within the wait for a flush
  // Had lines been sent right at the open, this flush would discard them and the first line read
  // would not be number 0.
  reader.FlushInput();
  const std::vector<std::string> lines = reader.Lines(3);
  ASSERT_EQ(lines.size(), 3u);
  for (std::uint32_t i = 0; i < lines.size(); ++i) ASSERT_TRUE(IsGenerated(lines[i], i));
}

TEST_F(SimulatorProgram, PausesWhileNoProgramHasThePortOpenAndGoesOnWhereItStopped) {
  constexpr std::uint32_t kRead = 3;
  SimulatorProcess simulator({"--generate", "--rate", "50"});
  const std::string slave = simulator.FirstLine();
  ASSERT_FALSE(slave.empty());
  PlainReader first(slave);
  std::vector<std::string> before = first.Lines(kRead);
  ASSERT_EQ(before.size(), kRead);
  // The second reader is expected to start at `before.size()`, so everything the first one took
  // from the pty must be counted.
  const std::vector<std::string> alsoRead = first.LinesWaiting();  // lost to the next reader otherwise
  before.insert(before.end(), alsoRead.begin(), alsoRead.end());
  for (std::uint32_t i = 0; i < before.size(); ++i) ASSERT_TRUE(IsGenerated(before[i], i));
  first.Close();
  std::this_thread::sleep_for(2s);  // 100 lines' time

  // Waiting after two seconds closed: the lines on their way at the close, not 100.
  PlainReader again(slave);
  std::vector<std::string> after = again.LinesWaiting();
  // At 50 lines a second the two closed seconds would have brought about 100 lines; up to 20 are
  // allowed for those already on their way.
  EXPECT_LE(after.size(), 20u) << "generated while the port was closed";
  const std::vector<std::string> more = again.Lines(5);
  after.insert(after.end(), more.begin(), more.end());
  ASSERT_EQ(more.size(), 5u);
  // Numbering goes straight on across the close: if the first reader took 4 lines, the next must
  // start with number 4.
  for (std::uint32_t i = 0; i < after.size(); ++i) ASSERT_TRUE(IsGenerated(after[i], before.size() + i));
}

// A peer that flushes at its open, as the serial library does, reads three
// lines and closes; opened again a moment later, it goes on with the first
// line it did not read, whole: nothing that waited for it in the pty is lost.
TEST_F(SimulatorProgram, GoesOnWithTheFirstLineAFlushingPeerDidNotRead) {
  for (const char* rate : {"0", "2000"}) {
    SimulatorProcess simulator({"--generate", "--rate", rate});
    const std::string slave = simulator.FirstLine();
    ASSERT_FALSE(slave.empty());
    std::size_t read = 0;
    for (int opening = 0; opening < 3; ++opening) {
      PlainReader peer(slave);
      peer.FlushInput();
      std::vector<std::string> lines = peer.Lines(3);
      ASSERT_EQ(lines.size(), 3u) << "rate " << rate << ", opening " << opening;
      // One read can bring more than the three lines asked for, and those count as read.
      // `LinesWaiting` would not do here, because it reads on and takes the very lines that should
      // be left for the next opening. A line cut off at the end of the read is not counted, so it
      // must come again whole.
      const std::vector<std::string> alsoRead = peer.LinesAlreadyRead();
      lines.insert(lines.end(), alsoRead.begin(), alsoRead.end());
      for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_TRUE(IsGenerated(lines[i], static_cast<std::uint32_t>(read + i))) << "rate " << rate << ", opening "
                                                                                   << opening;
      }
      // Carries the sequence over to the next opening: after 7 lines in the first, the second must
      // begin with number 7.
      read += lines.size();
      peer.Close();
      std::this_thread::sleep_for(500ms);  // as an operator's Close COM, then Open COM
    }
  }
}

// inotify merges two opens (or two closes) at the same moment into one event:
// the peers are counted all the same.
TEST_F(SimulatorProgram, CountsPeersThatOpenAndCloseTogether) {
  {
    SimulatorProcess simulator({"--generate", "--rate", "50"});
    const std::string slave = simulator.FirstLine();
    ASSERT_FALSE(slave.empty());
    auto first = std::make_unique<PlainReader>(slave);
    PlainReader second(slave);
    // Closed right after the second open, so that opens and close fall close together. If the two
    // opens counted as one, this close would look like the last and the feed would stop.
    first.reset();
    EXPECT_EQ(second.Lines(5, 2s).size(), 5u) << "the second peer was fed no more once the first closed";
  }
  {
    SimulatorProcess simulator({"--generate", "--count", "5", "--exit-when-done"});
    const std::string slave = simulator.FirstLine();
    ASSERT_FALSE(slave.empty());
    auto first = std::make_unique<PlainReader>(slave);
    auto second = std::make_unique<PlainReader>(slave);
    EXPECT_EQ(first->Lines(5).size(), 5u);
    first.reset();
    second.reset();
    // If the two closes counted as one, a peer would seem to remain and the simulator would not
    // exit.
    EXPECT_EQ(simulator.WaitExit(5s), 0) << "still running with both peers closed";
  }
}

TEST_F(SimulatorProgram, RefusesAReplayThatIsNoReadableFile) {
  const std::string missing = TempFile("no-such-replay");
  // A directory exists but cannot be read as a file, and the other path does not exist; both must
  // give the same message.
  for (const std::string& replay : {testing::TempDir(), missing}) {
    SimulatorProcess simulator({"--replay", replay});
    EXPECT_EQ(simulator.WaitExit(), 1) << replay;
    // `rfind` with position 0 can match only at the start, so this tests for a prefix. `Errors`
    // reads until the pipe ends, hence the wait for the exit before it.
    EXPECT_EQ(simulator.Errors().rfind("can-adapter-simulator: cannot read replay file " + replay, 0), 0u) << replay;
  }
}

// The options and their placeholders, as the simulator's notes (docs/simulator.md) and --help write them: the same.
TEST_F(SimulatorProgram, HelpAndItsNotesNameTheSameOptions) {
  // Each --option, with its placeholder (capitals) where one follows.
  const auto options = [](const std::string& synopsis) {
    // The hyphen belongs to the name, so that "--exit-when-done" is taken as one option.
    const auto lower = [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; };
    const auto capital = [](char c) { return (c >= 'A' && c <= 'Z') || c == '_'; };
    std::vector<std::string> found;
    for (std::size_t at = synopsis.find("--"); at != std::string::npos; at = synopsis.find("--", at + 2)) {
      std::size_t end = at + 2;
      while (end < synopsis.size() && lower(synopsis[end])) ++end;
      // Skips the one space between option and placeholder. In "--count N]" `end` is 7 and
      // `placeholder` goes from 8 to 9, which gives "--count N"; in "--echo]" no space follows,
      // `placeholder` stays at `end` + 1 and only "--echo" is taken.
      std::size_t placeholder = end + 1;
      while (end < synopsis.size() && synopsis[end] == ' ' && placeholder < synopsis.size() &&
             capital(synopsis[placeholder])) {
        ++placeholder;
      }
      found.push_back(synopsis.substr(at, placeholder > end + 1 ? placeholder - at : end - at));
    }
    // Sorted, so the two texts may list the options in different orders.
    std::sort(found.begin(), found.end());
    return found;
  };
  SimulatorProcess help({"--help"});
  std::string usage;
  // The synopsis ends at the first line without "[--"; an empty line, which is also what a timeout
  // gives, ends it too.
  for (std::string line = help.NextLine(); !line.empty() && line.find("[--") != std::string::npos;
       line = help.NextLine()) {
    usage += line + "\n";
  }
  std::ifstream notes(PROJECT_SOURCE_DIR "/docs/simulator.md");
  std::stringstream text;
  text << notes.rdbuf();
  const std::string all = text.str();
  // The " [" after the program's name picks the synopsis out from other mentions of the path. It
  // runs to the closing fence of its code block.
  const std::size_t start = all.find("build/release/simulator/can-adapter-simulator [");
  ASSERT_NE(start, std::string::npos);
  const std::string synopsis = all.substr(start, all.find("```", start) - start);
  // Two empty lists would be equal, so the comparison below means something only when options were
  // found.
  EXPECT_FALSE(options(usage).empty());
  EXPECT_EQ(options(usage), options(synopsis));
}

TEST_F(SimulatorProgram, HelpAndErrorsUseTheInstalledName) {
  SimulatorProcess help({"--help"});
  EXPECT_EQ(help.NextLine().rfind("usage: can-adapter-simulator [--echo]", 0), 0u);
  EXPECT_EQ(help.WaitExit(), 0);
  SimulatorProcess wrong({"--bogus"});
  EXPECT_EQ(wrong.WaitExit(), 2);
  EXPECT_EQ(wrong.Errors().rfind("can-adapter-simulator: unknown option --bogus\n", 0), 0u);
}

TEST_F(SimulatorProgram, RefusesAWrongCommandLineSayingWhy) {
  struct Row {
    std::vector<std::string> arguments;
    // How the message starts after the program's name; more text may follow it.
    std::string reason;
  };
  // Some rows have a value that is missing or wrong, others an option without the one it depends
  // on, or an unknown one. Where two options lack the same companion, as in "--mix tT --rate 1",
  // the message names the first one given.
  for (const Row& row : std::vector<Row>{
           {{"--mix", "tx"}, "--mix needs letters from tTeE"},
           {{"--rate"}, "--rate needs a finite number"},
           {{"--rate", "nan"}, "--rate needs a finite number"},
           {{"--rate", "inf"}, "--rate needs a finite number"},
           {{"--rate", "-1"}, "--rate needs a finite number"},
           {{"--count", "-3"}, "--count needs a whole number"},
           {{"--exit-when-done"}, "--exit-when-done needs --generate or --replay"},
           {{"--rate", "2"}, "--rate shapes generated frames: it needs --generate"},
           {{"--echo", "--count", "3"}, "--count shapes generated frames: it needs --generate"},
           {{"--mix", "tT", "--rate", "1"}, "--mix shapes generated frames: it needs --generate"},
           {{"--generate", "--exit-when-done"}, "--exit-when-done with --generate needs a --count above 0"},
           {{"--slcan-acks"}, "--slcan-acks shapes the slcan dialect: it needs --slcan"},
           {{"--echo", "--slcan-refuse", "S6", "--slcan-stamps"}, "--slcan-refuse shapes the slcan dialect: it needs --slcan"},
           {{"--slcan-mute", "O"}, "--slcan-mute shapes the slcan dialect: it needs --slcan"},
           {{"--slcan", "--slcan-mute"}, "--slcan-mute needs the start of a command"},
           {{"--slcan", "--slcan-refuse", ""}, "--slcan-refuse needs the start of a command"},
           {{"--slcan-bogus"}, "unknown option --slcan-bogus"},
           {{"--bogus"}, "unknown option --bogus"}}) {
    SimulatorProcess simulator(row.arguments);
    // A wrong command line exits with 2, unlike the unreadable replay file above, which exits with
    // 1.
    EXPECT_EQ(simulator.WaitExit(), 2) << row.reason;
    EXPECT_EQ(simulator.Errors().rfind("can-adapter-simulator: " + row.reason, 0), 0u) << row.reason;
  }
}

TEST_F(SimulatorProgram, TakesGenerationsOptionsInAnyOrder) {
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--rate", "2", "--generate"}, {"--count", "3", "--mix", "eE", "--generate", "--exit-when-done"}}) {
    SimulatorProcess simulator(arguments);
    // A printed slave path shows that the options were accepted, even with --generate after those
    // that need it. Nobody opens the port, so the destructor of `simulator` ends the run.
    EXPECT_EQ(simulator.FirstLine().rfind("/dev/pts/", 0), 0u) << arguments.front();
  }
}

}  // namespace
