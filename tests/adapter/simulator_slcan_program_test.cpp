// can-adapter-simulator speaking slcan (--slcan), end to end through its pty, with the
// test as the host.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "can/frame_generator.h"
#include "simulator/slcan_frame.h"
#include "tests/adapter/simulator_process.h"

namespace {

using test::SimulatorProcess;
using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;
using Clock = std::chrono::steady_clock;

constexpr char kDone[] = "\r";
constexpr char kRefused[] = "\a";
// Longer than the 0.2 s after which a peer's open lets frames flow without a flush.
constexpr auto kBeyondSettling = 400ms;

// A host on the simulator's pty slave, as python-can or Linux's slcan driver is: it opens
// the slave, flushes its input, sends CR-terminated lines and reads replies, each ended by
// a CR or a BEL.
class SlcanHost {
 public:
  // O_NONBLOCK lets TakeAvailable read until nothing is left without hanging, and O_NOCTTY keeps
  // the pty from becoming the test's controlling terminal.
  explicit SlcanHost(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
    if (fd_ < 0) throw std::runtime_error("cannot open " + path);
    tcflush(fd_, TCIFLUSH);
  }
  ~SlcanHost() { close(fd_); }
  SlcanHost(const SlcanHost&) = delete;
  SlcanHost& operator=(const SlcanHost&) = delete;

  void Send(std::string_view line) {
    const std::string bytes = std::string(line) + "\r";
    // A short write throws like a failed one: the descriptor does not block, and half a line would
    // join with the next one sent.
    if (write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("cannot write " + bytes);
  }

  // The next reply with its CR or BEL, or "" when none came in time.
  std::string NextReply(std::chrono::milliseconds timeout = 10s) {
    const Clock::time_point deadline = Clock::now() + timeout;
    // The buffer is searched before the first poll, so a reply that came along with an earlier one
    // is returned at once. Each poll waits at most 100 ms, so the deadline is looked at again even
    // when nothing arrives.
    while (ReplyEnd() == std::string::npos && Clock::now() < deadline) {
      pollfd slave{fd_, POLLIN, 0};
      if (poll(&slave, 1, 100) > 0) TakeAvailable();
    }
    const std::size_t end = ReplyEnd();
    if (end == std::string::npos) return "";
    std::string reply = text_.substr(0, end + 1);
    // Only the reply taken leaves the buffer: with "\rt1230\r" in it, this call returns "\r" and
    // the next one "t1230\r".
    text_.erase(0, end + 1);
    return reply;
  }

  // Replies up to and including the first that is `last` (or until none comes in time).
  std::vector<std::string> RepliesUntil(std::string_view last) {
    std::vector<std::string> replies;
    // A reply holds at least its CR or BEL, so "" can only mean that the wait ran out. Each reply
    // has its own 10 s, and those read before a timeout are still returned.
    for (std::string reply; (reply = NextReply()) != "";) {
      replies.push_back(reply);
      if (reply == last) break;
    }
    return replies;
  }

  // What has arrived by now and is not read yet.
  std::string Waiting() {
    // Does not wait, so the tests sleep first to give unwanted bytes time to arrive. The text may
    // end inside a line, and a later NextReply does not see it again.
    TakeAvailable();
    return std::exchange(text_, {});
  }

 private:
  std::size_t ReplyEnd() const { return text_.find_first_of("\r\a"); }
  void TakeAvailable() {
    char buffer[4096];
    // Ends at the first read that gives nothing, be it an empty queue, the end of the input or an
    // error, so NextReply notices a vanished simulator only by its timeout.
    for (ssize_t count; (count = read(fd_, buffer, sizeof buffer)) > 0;) text_.append(buffer, count);
  }

  int fd_;
  std::string text_;
};

// Whether `reply` is the generated frame numbered `sequence`, in slcan letters without a stamp.
testing::AssertionResult IsGenerated(const std::string& reply, std::uint32_t sequence) {
  // Catches the "" of a NextReply that timed out as well as a refusal ending in BEL, and so keeps
  // size() - 1 below from wrapping around.
  if (reply.empty() || reply.back() != '\r') return testing::AssertionFailure() << "no line: " << reply;
  const auto frame = simulator::ParseSlcanFrame(std::string_view(reply).substr(0, reply.size() - 1));
  const auto mark = frame ? SequenceOf(*frame) : std::nullopt;
  if (!mark || !mark->Matches(sequence)) return testing::AssertionFailure() << "frame " << sequence << " is " << reply;
  return testing::AssertionSuccess();
}

std::string TempFile(const std::string& name) {
  return testing::TempDir() + "/" + name + "_" + std::to_string(getpid());
}

std::string FileText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(SimulatorSlcan, SendsNothingBeforeTheChannelOpensThenGeneratedFramesInSlcanLetters) {
  constexpr std::uint32_t kCount = 8;
  SimulatorProcess simulator({"--slcan", "--generate", "--count", std::to_string(kCount), "--mix", "tTeE"});
  SlcanHost host(simulator.FirstLine());
  std::this_thread::sleep_for(kBeyondSettling);
  EXPECT_EQ(host.Waiting(), "");
  // Setting the bit rate is answered but must not open the channel, hence the second silent wait.
  host.Send("S6");
  EXPECT_EQ(host.NextReply(), kDone);
  std::this_thread::sleep_for(kBeyondSettling);
  EXPECT_EQ(host.Waiting(), "") << "frames while the channel is closed";

  host.Send("O");
  EXPECT_EQ(host.NextReply(), kDone);
  const char letters[] = "trTR";  // t, T, e and E in slcan letters
  for (std::uint32_t i = 0; i < kCount; ++i) {
    const std::string reply = host.NextReply();
    // The mix repeats after four frames: frame 5 gives 5 % 4 = 1, a second console T, which is 'r'
    // in slcan letters.
    EXPECT_EQ(reply.front(), letters[i % 4]) << reply;
    ASSERT_TRUE(IsGenerated(reply, i));
  }
}

TEST(SimulatorSlcan, CloseStopsTheFramesAndTheNextOpenGoesOnWhereTheyStopped) {
  constexpr std::uint32_t kRead = 3;
  SimulatorProcess simulator({"--slcan", "--generate", "--rate", "50"});
  SlcanHost host(simulator.FirstLine());
  host.Send("O");
  ASSERT_EQ(host.NextReply(), kDone);
  std::uint32_t sequence = 0;
  // Leaves sequence at 3, the number of the next frame due; the steps below carry it on across the
  // close.
  for (; sequence < kRead; ++sequence) ASSERT_TRUE(IsGenerated(host.NextReply(), sequence));

  host.Send("C");
  std::vector<std::string> untilClosed = host.RepliesUntil(kDone);  // frames on their way, then the answer
  ASSERT_FALSE(untilClosed.empty());
  ASSERT_EQ(untilClosed.back(), kDone);
  // Without the CR that answered C, what is left must be frames that count on without a gap: if
  // two came, sequence goes from 3 to 5.
  untilClosed.pop_back();
  for (const std::string& reply : untilClosed) ASSERT_TRUE(IsGenerated(reply, sequence++));
  std::this_thread::sleep_for(1s);  // 50 frames' time
  EXPECT_EQ(host.Waiting(), "") << "frames after the channel closed";

  host.Send("O");
  ASSERT_EQ(host.NextReply(), kDone);
  std::this_thread::sleep_for(50ms);
  const std::string atOnce = host.Waiting();
  // At 50 frames a second, 50 ms bring two or three frames, while a backlog from the closed second
  // would add about 50. The bound of 20 tells the two apart and leaves room for a slow machine.
  EXPECT_LE(std::count(atOnce.begin(), atOnce.end(), '\r'), 20) << "the frames due while closed came in a burst";
  std::istringstream lines(atOnce);
  // getline takes the CR off, and IsGenerated asks for one, so it is put back.
  for (std::string line; std::getline(lines, line, '\r');) ASSERT_TRUE(IsGenerated(line + "\r", sequence++));
  // The end is fixed before the loop starts, as sequence itself moves.
  for (const std::uint32_t end = sequence + kRead; sequence < end; ++sequence)
    ASSERT_TRUE(IsGenerated(host.NextReply(), sequence));
}

TEST(SimulatorSlcan, EchoesTheFramesSentWhileOpenAnsweringWithOrWithoutAcknowledgements) {
  struct Row {
    const char* line;
    const char* answer;
    const char* acknowledged;  // the answer with --slcan-acks
    const char* echo;          // "" for none
  };
  const Row rows[] = {
      {"t1232aabb", kDone, "z\r", "t1232AABB\r"},
      {"t0000", kDone, "z\r", "t0000\r"},
      {"t7FF81122334455667788", kDone, "z\r", "t7FF81122334455667788\r"},
      {"r1231", kDone, "z\r", "r1231\r"},
      {"T123456780", kDone, "Z\r", "T123456780\r"},
      {"T1fffffff1ff", kDone, "Z\r", "T1FFFFFFF1FF\r"},
      {"R000001238", kDone, "Z\r", "R000001238\r"},
      {"t1231A", kRefused, kRefused, ""},  // malformed: refused, nothing on the bus
      {"e000001230", kRefused, kRefused, ""},
  };
  for (const bool acks : {false, true}) {
    SCOPED_TRACE(acks ? "--slcan-acks" : "plain CR");
    const std::string record = TempFile("slcan_record");
    std::vector<std::string> arguments{"--slcan", "--echo", "--record", record};
    if (acks) arguments.push_back("--slcan-acks");
    SimulatorProcess simulator(arguments);
    SlcanHost host(simulator.FirstLine());
    host.Send("t1230");
    EXPECT_EQ(host.NextReply(), kRefused) << "a frame while the channel is closed";
    host.Send("O");
    EXPECT_EQ(host.NextReply(), kDone);
    // The record is expected to hold each line as the host sent it, refused ones too and in its
    // own letter case: "t1232aabb" stays so although its echo is "t1232AABB".
    std::string recorded = "t1230\nO\n";
    for (const Row& row : rows) {
      host.Send(row.line);
      EXPECT_EQ(host.NextReply(), acks ? row.acknowledged : row.answer) << row.line;
      // The answer comes before the echo. For a refused row no echo is awaited; a stray one would
      // turn up as the wrong answer to the next line.
      if (*row.echo != '\0') {
        EXPECT_EQ(host.NextReply(), row.echo) << row.line;
      }
      recorded += row.line + std::string("\n");
    }
    host.Send("V");  // its answer comes next only if nothing else came
    EXPECT_EQ(host.NextReply(), "V1013\r");
    host.Send("C");
    EXPECT_EQ(host.NextReply(), kDone);

    simulator.Signal(SIGTERM);
    // The record is read only after the exit, when the simulator can write no more to it.
    EXPECT_EQ(simulator.WaitExit(), 0);
    EXPECT_EQ(FileText(record), recorded + "V\nC\n");
    std::remove(record.c_str());
  }
}

TEST(SimulatorSlcan, StampsTheFramesItSendsWhileTimeStampsAreOn) {
  struct Row {
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> setUp;  // lines and their answers, before O
    bool stamped;
  };
  // In the last row an option fixes the stamps: Z0 is refused and the echo must still carry one.
  for (const Row& row : std::vector<Row>{
           {{"--slcan", "--echo"}, {}, false},
           {{"--slcan", "--echo"}, {{"Z1", kDone}}, true},
           {{"--slcan", "--echo"}, {{"Z1", kDone}, {"Z0", kDone}}, false},
           {{"--slcan", "--echo", "--slcan-stamps"}, {{"Z0", kRefused}}, true},
       }) {
    SimulatorProcess simulator(row.arguments);
    SlcanHost host(simulator.FirstLine());
    for (const auto& [line, answer] : row.setUp) {
      host.Send(line);
      EXPECT_EQ(host.NextReply(), answer) << line;
    }
    host.Send("O");
    EXPECT_EQ(host.NextReply(), kDone);
    host.Send("r1232");
    EXPECT_EQ(host.NextReply(), kDone);
    const std::string echo = host.NextReply();
    // Cuts the CR from the end and the frame from the front. The frame is remote, so it has no
    // data despite its DLC of 2, and all that follows its five characters is the stamp:
    // "r12321A2B\r" gives "1A2B".
    const std::string stamp = echo.substr(0, echo.size() - 1).substr(std::string_view("r1232").size());
    EXPECT_EQ(echo.rfind("r1232", 0), 0u) << echo;
    if (row.stamped) {
      ASSERT_EQ(stamp.size(), 4u) << echo;
      EXPECT_EQ(stamp.find_first_not_of("0123456789ABCDEF"), std::string::npos) << echo;
      // Stamps count milliseconds within a minute, so the largest is 59999, EA5F.
      EXPECT_LT(std::stoul(stamp, nullptr, 16), 60000u) << echo;
    } else {
      EXPECT_EQ(stamp, "") << echo;
    }
  }
}

TEST(SimulatorSlcan, ReplaysAFileAsWrittenOnceTheChannelIsOpen) {
  const std::string script = TempFile("slcan_replay");
  // The stream is a temporary: it is flushed and closed at the end of this statement, before the
  // simulator is started on the file.
  std::ofstream(script) << "t1230\n+10 not a frame\n+10 T12345678100\n";
  SimulatorProcess simulator({"--slcan", "--replay", script, "--exit-when-done"});
  {
    SlcanHost host(simulator.FirstLine());
    std::this_thread::sleep_for(kBeyondSettling);
    EXPECT_EQ(host.Waiting(), "");
    host.Send("O");
    EXPECT_EQ(host.RepliesUntil("T12345678100\r"),
              (std::vector<std::string>{kDone, "t1230\r", "not a frame\r", "T12345678100\r"}));
  }
  EXPECT_EQ(simulator.WaitExit(), 0);
  std::remove(script.c_str());
}

TEST(SimulatorSlcan, RefusesAndMutesTheCommandsItIsToldTo) {
  SimulatorProcess simulator({"--slcan", "--slcan-refuse", "S6", "--slcan-mute", "O", "--slcan-refuse", "V"});
  SlcanHost host(simulator.FirstLine());
  // S5 is accepted although S6 is refused, and the refusal of both S6 and V shows that a repeated
  // option adds to the earlier one.
  for (const auto& [line, answer] : std::vector<std::pair<std::string, std::string>>{
           {"S6", kRefused}, {"S5", kDone}, {"V", kRefused}}) {
    host.Send(line);
    EXPECT_EQ(host.NextReply(), answer) << line;
  }
  host.Send("O");
  host.Send("N");  // the next answer is N's: O got none
  EXPECT_EQ(host.NextReply(), "NSIM1\r");
  host.Send("t1230");
  EXPECT_EQ(host.NextReply(), kRefused) << "the muted O opened the channel";
}

TEST(SimulatorSlcan, TakesItsOptionsBeforeOrAfterSlcan) {
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--slcan-acks", "--slcan-refuse", "S6", "--slcan"},
           {"--slcan", "--slcan-mute", "O", "--slcan-mute", "C", "--slcan-stamps", "--echo"}}) {
    SimulatorProcess simulator(arguments);
    EXPECT_EQ(simulator.FirstLine().rfind("/dev/pts/", 0), 0u) << arguments.front();
  }
}

}  // namespace
