/*
 * Runs the slcan adapter in-process, without a pty or a clock: lines go in as strings and a
 * frame's time is an argument. Two tables hold the cases. The first sends scripts of lines and
 * checks after each one the answer, whether the channel is open and the frame that reached the
 * bus. The second sends a few lines and then has a bus frame written out, to check its letters and
 * time stamp. An adapter keeps its channel and stamp state from line to line, so each script and
 * stamp case gets a fresh one.
 */
#include "simulator/slcan_adapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/adapter/frame_text.h"

namespace {

using simulator::SlcanAdapter;
using simulator::SlcanQuirks;
using std::chrono::milliseconds;

constexpr char kDone[] = "\r";
constexpr char kRefused[] = "\a";
constexpr bool kOpen = true;
constexpr bool kClosed = false;

// One line to the adapter: its answer, whether the channel is open after it, and the
// frame it put on the bus (the console's line of it, "" for none).
struct Step {
  std::string line;
  std::string answer;
  bool openAfter;
  // Left out in steps that put nothing on the bus. It is in console letters, so an slcan "r1230"
  // appears as "T1230" and "T000000000" as "e000000000".
  std::string frame = "";
};

// Lines sent in turn to one adapter.
struct Script {
  const char* name;
  SlcanQuirks quirks;
  std::vector<Step> steps;
};

// The steps of a script build on each other: in "open channel", S4 is accepted only because C came
// before it. Refused and muted entries match the start of a line, case included, so "t1" stops
// t1230 but neither t2230 nor T100000000. A line that is both muted and refused gets no answer, as
// V shows.
const std::vector<Script> kScripts = {
    {"closed channel",
     {},
     {
         {"", "", kClosed},
         {"C", kRefused, kClosed},  // nothing to close
         {"S0", kDone, kClosed},
         {"S1", kDone, kClosed},
         {"S2", kDone, kClosed},
         {"S3", kDone, kClosed},
         {"S4", kDone, kClosed},
         {"S5", kDone, kClosed},
         {"S6", kDone, kClosed},
         {"S7", kDone, kClosed},
         {"S8", kDone, kClosed},
         {"S9", kRefused, kClosed},
         {"S", kRefused, kClosed},
         {"S10", kRefused, kClosed},
         {"s6", kRefused, kClosed},
         {"Z1", kDone, kClosed},
         {"Z0", kDone, kClosed},
         {"Z2", kRefused, kClosed},
         {"Z", kRefused, kClosed},
         {"V", "V1013\r", kClosed},
         {"N", "NSIM1\r", kClosed},
         {"F", "F00\r", kClosed},
         {"V1", kRefused, kClosed},
         {"t1230", kRefused, kClosed},
         {"r1230", kRefused, kClosed},
         {"T000001230", kRefused, kClosed},
         {"R000001230", kRefused, kClosed},
         {"O1", kRefused, kClosed},
         {"o", kRefused, kClosed},
         {"X", kRefused, kClosed},
         {"O", kDone, kOpen},
     }},
    {"open channel",
     {},
     {
         {"O", kDone, kOpen},
         {"O", kRefused, kOpen},
         {"S6", kRefused, kOpen},
         {"Z0", kRefused, kOpen},
         {"Z1", kRefused, kOpen},
         {"V", "V1013\r", kOpen},
         {"N", "NSIM1\r", kOpen},
         {"F", "F00\r", kOpen},
         {"", "", kOpen},
         {"t1230", kDone, kOpen, "t1230"},
         {"t1ab1ff", kDone, kOpen, "t1AB1FF"},
         {"t7FF81122334455667788", kDone, kOpen, "t7FF81122334455667788"},
         {"r1230", kDone, kOpen, "T1230"},
         {"r7ff1", kDone, kOpen, "T7FF1"},
         {"r0018", kDone, kOpen, "T0018"},
         {"T000000000", kDone, kOpen, "e000000000"},
         {"T1fffffff1aa", kDone, kOpen, "e1FFFFFFF1AA"},
         {"T12345678800112233445566FF", kDone, kOpen, "e12345678800112233445566FF"},
         {"R000000000", kDone, kOpen, "E000000000"},
         {"R1FFFFFFF1", kDone, kOpen, "E1FFFFFFF1"},
         {"R0000abcd8", kDone, kOpen, "E0000ABCD8"},
         {"t1231A", kRefused, kOpen},
         {"t12311223", kRefused, kOpen},
         {"t8000", kRefused, kOpen},
         {"r1231AA", kRefused, kOpen},
         {"T1234567", kRefused, kOpen},
         {"e000001230", kRefused, kOpen},
         {"X", kRefused, kOpen},
         {"C", kDone, kClosed},
         {"C", kRefused, kClosed},
         {"t1230", kRefused, kClosed},
         {"S4", kDone, kClosed},
         {"O", kDone, kOpen},
     }},
    {"frames acknowledged with z and Z",
     {.frameAcks = true},
     {
         {"t1230", kRefused, kClosed},
         {"O", kDone, kOpen},
         {"t1230", "z\r", kOpen, "t1230"},
         {"r1231", "z\r", kOpen, "T1231"},
         {"T000001231ab", "Z\r", kOpen, "e000001231AB"},
         {"R000001238", "Z\r", kOpen, "E000001238"},
         {"t1231A", kRefused, kOpen},
         {"V", "V1013\r", kOpen},
         {"C", kDone, kClosed},
     }},
    {"time stamps that cannot be switched",
     {.fixedStamps = true},
     {
         {"Z0", kRefused, kClosed},
         {"Z1", kRefused, kClosed},
         {"S6", kDone, kClosed},
         {"O", kDone, kOpen},
     }},
    {"refused commands",
     {.refused = {"S6", "t1", "O"}},
     {
         {"S6", kRefused, kClosed},
         {"S5", kDone, kClosed},
         {"O", kRefused, kClosed},  // refused: the channel stays closed
         {"t2230", kRefused, kClosed},
     }},
    {"refused frames",
     {.refused = {"t1"}},
     {
         {"O", kDone, kOpen},
         {"t1230", kRefused, kOpen},
         {"t2230", kDone, kOpen, "t2230"},
         {"T100000000", kDone, kOpen, "e100000000"},
     }},
    {"muted commands",
     {.refused = {"V", "C"}, .muted = {"O", "V"}},
     {
         {"O", "", kClosed},  // muted: no answer, and the channel stays closed
         {"V", "", kClosed},  // muted before refused
         {"C", kRefused, kClosed},
         {"N", "NSIM1\r", kClosed},
         {"t1230", kRefused, kClosed},
     }},
    {"muted frames",
     {.muted = {"t"}},
     {
         {"O", kDone, kOpen},
         {"t1230", "", kOpen},
         {"T000001230", kDone, kOpen, "e000001230"},
     }},
};

TEST(SlcanAdapter, AnswersEveryLineAsItsChannelAndQuirksCallFor) {
  for (const Script& script : kScripts) {
    SlcanAdapter adapter(script.quirks);
    // Checked before the first Take: a new adapter starts closed whatever its quirks.
    EXPECT_FALSE(adapter.FramesFlow()) << script.name << ": open before any line";
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
      const Step& step = script.steps[i];
      // Called once per step, for a repeated line can fare differently: the second O or C in a row
      // is refused.
      const auto reply = adapter.Take(step.line);
      const std::string where = std::string(script.name) + ", step " + std::to_string(i) + " '" + step.line + "'";
      EXPECT_EQ(reply.answer, step.answer) << where;
      EXPECT_EQ(adapter.FramesFlow(), step.openAfter) << where;
      // An empty text here means no frame, which also shows that a refused or muted line does not
      // reach the bus.
      EXPECT_EQ(test::ConsoleLineOf(reply.frame), step.frame) << where;
    }
  }
}

// A frame from the bus, after `lines` were sent to an adapter with `quirks`.
struct StampCase {
  const char* name;
  SlcanQuirks quirks;
  std::vector<std::string> lines;
  const char* console;  // the frame, as the console's line
  // May exceed a minute; the stamp is the remainder within one, in four hex digits: 61234 leaves
  // 1234, written 04D2, and 60000 gives 0000.
  milliseconds clock;
  const char* expected;
};

// The Z1 cases differ in whether the command took effect: refused, muted or sent after O, it must
// leave the frame without a stamp. With fixed stamps, a refused Z0 must not take the stamp away.
const std::vector<StampCase> kStampCases = {
    {"stamps off from the start", {}, {"O"}, "t1232AABB", milliseconds(1234), "t1232AABB"},
    {"Z1", {}, {"Z1", "O"}, "t1232AABB", milliseconds(0), "t1232AABB0000"},
    {"Z1, remote", {}, {"Z1", "O"}, "T1238", milliseconds(59999), "r1238EA5F"},
    {"Z1, 29-bit", {}, {"Z1", "O"}, "e1234567810A", milliseconds(60000), "T1234567810A0000"},
    {"Z1, 29-bit remote", {}, {"Z1", "O"}, "E000001234", milliseconds(61234), "R00000123404D2"},
    {"Z1 then Z0", {}, {"Z1", "Z0", "O"}, "t1230", milliseconds(5), "t1230"},
    {"Z1 while open is refused", {}, {"O", "Z1"}, "t1230", milliseconds(5), "t1230"},
    {"Z1 refused", {.refused = {"Z1"}}, {"Z1", "O"}, "t1230", milliseconds(5), "t1230"},
    {"Z1 muted", {.muted = {"Z"}}, {"Z1", "O"}, "t1230", milliseconds(5), "t1230"},
    {"fixed stamps", {.fixedStamps = true}, {"O"}, "t1230", milliseconds(0xABC), "t12300ABC"},
    {"fixed stamps, Z0 refused", {.fixedStamps = true}, {"Z0", "O"}, "T1230", milliseconds(120000), "r12300000"},
};

TEST(SlcanAdapter, WritesFramesInSlcanLettersWithATimeStampWhileStampsAreOn) {
  for (const StampCase& c : kStampCases) {
    SlcanAdapter adapter(c.quirks);
    // Answers are left unchecked here, since some of the lines are meant to be refused or muted;
    // the effect on the frame is what counts.
    for (const std::string& line : c.lines) adapter.Take(line);
    // The frame is given in console letters and must come out in slcan ones: "T1238" at 59999 ms
    // becomes "r1238EA5F", a remote frame without data followed by the stamp.
    EXPECT_EQ(adapter.FrameLine(DecodeCanLine(c.console).message, c.clock), c.expected) << c.name;
  }
}

}  // namespace
