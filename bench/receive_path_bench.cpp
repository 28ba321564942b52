// The receive path measured end to end: the console's main window (on the X
// server of DISPLAY as the user sees it, or offscreen when QT_QPA_PLATFORM
// says so or no display is set) with the real serial library and receive
// worker, fed numbered CAN lines on a pseudo-terminal by a simulated adapter.
// Prints, each figure with its ratio to its goal:
//   - start-up to the window shown, against a bare Qt widget program;
//   - CPU time of the whole process with the port open and no traffic,
//     against a bare thread that only sleeps 1 ms at a time;
//   - resident size after 500 rows and after 200,000 rows;
//   - at 100 to 8000 lines/s and as fast as the pty takes them: rows delivered
//     per second and the worker's pass rate, lost, reordered and duplicated
//     lines, the backlog, the lateness of a 10 ms timer on the UI thread, how
//     soon a click is answered, and each thread's CPU; at 100 lines/s the
//     latency from a line written to its row added;
//   - a burst of 5,000 lines written at once;
//   - the CPU goals' rates again, and the shortest frames (standard, no data)
//     at 20,000 a second, without the benchmark's own probes on the UI thread
//     (the timer and the clicks, which alone cost it about 3 % of a core):
//     the CPU goals are judged on these runs.
// `--quick` runs every part briefly (a few seconds in all), for CI; `--long`
// adds 60 s at 4000 lines/s and 60 s of the shortest frames; `--soak` runs
// the shortest frames for 10 minutes and nothing else; `--rate R` runs R
// lines/s (0: unpaced) for 10 s after an unmeasured warm-up (every standard
// identifier once) and nothing else (for a profiler), and
// `--rate R --no-probes` the same without the timer and the clicks;
// `--start-up N` the start-up alone, with N starts of each program.
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "adapter/uart.h"
#include "app/Unit1.h"
#include "bench/click_probe.h"
#include "bench/delivery_tally.h"
#include "can/received_queue.h"
#include "bench/line_writer.h"
#include "bench/process_usage.h"
#include "bench/row_watcher.h"
#include "bench/sample_quantile.h"
#include "bench/sleep_loop_cost.h"
#include "bench/startup_time.h"
#include "bench/timer_lateness.h"
#include "platform/gui/application.h"
#include "can/frame_generator.h"
#include "simulator/pseudo_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// The goals.
constexpr double kLosslessUpTo = 8000;  // lines/s with nothing lost or reordered
constexpr double kMedianLatencyGoalMs = 1.5;
constexpr double kP99LatencyGoalMs = 4;
constexpr double kTimerLatenessGoalMs = 15;
constexpr double kClickAnswerGoalMs = 50;
constexpr double kIdleRatioGoal = 1.1;  // idle CPU against a bare 1 ms sleep loop
constexpr double kRssGrowthGoalBytes = 1024 * 1024;
constexpr double kStartUpRatioGoal = 1.3;
struct CpuGoal {
  double rate;
  double uiThreadPercent;  // at most, of one core; 0: no goal
  double processPercent;   // at most, every thread of the console; 0: no goal
};
constexpr CpuGoal kCpuGoals[] = {{100, 4, 9}, {1000, 0, 25}, {4000, 30, 40}};

constexpr double kShortFrameRate = 20000;  // standard frames without data, lines/s
constexpr double kShortFrameCpuGoalPercent = 60;  // whole console at kShortFrameRate
constexpr double kLatencyRate = 100;
constexpr double kResponsivenessRate = 4000;  // timer and click goals apply here
constexpr double kMemoryRate = 4000;  // the rows come as fast as the lines
constexpr double kUnpaced = 0;  // as fast as the pty takes the lines
constexpr std::uint32_t kBurstLines = 5000;
constexpr int kStandardIdentifiers = 2048;
constexpr int kPort = 1;
constexpr auto kDrainTimeout = std::chrono::seconds(60);
constexpr auto kCheckInterval = std::chrono::milliseconds(20);
constexpr auto kClickInterval = std::chrono::milliseconds(100);
constexpr auto kSettle = std::chrono::milliseconds(500);  // after opening, before the idle measurement
constexpr double kMiB = 1024.0 * 1024.0;

struct Plan {
  std::chrono::milliseconds perRate;
  std::chrono::milliseconds idle;
  int memoryRows;
  int startUpSpawns;
  std::chrono::milliseconds longRun;     // 0: none
  std::chrono::milliseconds shortFrames;  // the shortest frames at kShortFrameRate
};

constexpr Plan kFullPlan{std::chrono::seconds(10), std::chrono::seconds(12), 200000, 10,
                         std::chrono::milliseconds(0), std::chrono::seconds(10)};
constexpr Plan kLongPlan{std::chrono::seconds(10), std::chrono::seconds(12), 200000, 10, std::chrono::seconds(60),
                         std::chrono::seconds(60)};
constexpr Plan kQuickPlan{std::chrono::milliseconds(500), std::chrono::seconds(1), 1500, 2,
                          std::chrono::milliseconds(0), std::chrono::milliseconds(500)};
constexpr auto kSoak = std::chrono::minutes(10);
const std::vector<double> kOfferedRates{100, 500, 1000, 2000, 4000, 8000, kUnpaced};

// Runs the UI thread's event loop for `timeout`, or until `check`, called
// every `interval`, answers true. Answers whether it did.
bool RunEventLoop(Clock::duration timeout, Clock::duration interval, const std::function<bool()>& check) {
  bool done = check();
  if (done) return true;
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  deadline.setTimerType(Qt::PreciseTimer);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  QTimer checker;
  QObject::connect(&checker, &QTimer::timeout, &loop, [&] {
    done = check();
    if (done) loop.quit();
  });
  deadline.start(std::chrono::duration_cast<std::chrono::milliseconds>(timeout));
  checker.start(std::chrono::duration_cast<std::chrono::milliseconds>(interval));
  loop.exec();
  return done;
}

// Runs the UI thread's event loop for `duration`, with nothing else to do.
void RunEventLoopFor(Clock::duration duration) {
  QEventLoop loop;
  QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(duration), Qt::PreciseTimer, &loop,
                     &QEventLoop::quit);
  loop.exec();
}

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

int UsableCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  return sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 0;
}

// ---- Start-up ----

std::optional<double> MedianStartUpSeconds(const std::vector<double>& samples, int wanted) {
  if (static_cast<int>(samples.size()) != wanted) return std::nullopt;
  return Quantile(samples, 0.5);
}

// Spawns the console's start-up probe and the two bare Qt windows in turn,
// after one unmeasured start of each (so that all find their libraries cached).
bool MeasureStartUp(const Plan& plan) {
  const std::vector<std::string> programs = {CONSOLE_SHOWN_PROBE_PATH, BARE_QT_WINDOW_PATH,
                                             BARE_QT_TEXT_WINDOW_PATH};
  std::vector<std::vector<double>> samples(programs.size());
  for (const auto& program : programs) SecondsToWindowShown(program);
  for (int i = 0; i < plan.startUpSpawns; ++i) {
    for (std::size_t p = 0; p < programs.size(); ++p) {
      if (const auto seconds = SecondsToWindowShown(programs[p])) samples[p].push_back(*seconds);
    }
  }
  std::vector<double> medians;
  for (const auto& programSamples : samples) {
    const auto median = MedianStartUpSeconds(programSamples, plan.startUpSpawns);
    if (!median) {
      std::printf("start-up: a program did not show its window (%zu of %d starts)\n", programSamples.size(),
                  plan.startUpSpawns);
      return false;
    }
    medians.push_back(*median);
  }
  const double ratio = medians[0] / medians[1];
  std::printf(
      "start-up to window shown, median of %d: console %.1f ms, bare Qt window %.1f ms; ratio %.2f "
      "= %.2f of goal %.1f: %s\n",
      plan.startUpSpawns, medians[0] * 1e3, medians[1] * 1e3, ratio, ratio / kStartUpRatioGoal,
      kStartUpRatioGoal, Verdict(ratio < kStartUpRatioGoal));
  std::printf("  bound: a bare Qt window with one line of text (font set-up) takes %.1f ms; console / it %.2f\n",
              medians[2] * 1e3, medians[0] / medians[2]);
  return true;
}

// ---- The window and the port ----

bool ShowMainWindow() {
  Application->CreateForm(Form1);
  Form1->show();
  return RunEventLoop(std::chrono::seconds(10), std::chrono::milliseconds(1),
                      [] { return Form1->windowHandle() && Form1->windowHandle()->isExposed(); });
}

bool OpenPort(const simulator::PseudoTerminal& pty) {
  setenv("UART_COM1", pty.SlavePath().c_str(), 1);
  Form1->Button_OpenCOM->click();
  return COMOpen == 1 && RecvThread != nullptr;
}

// ---- The receive path under traffic ----

struct OfferedRun {
  double rate = 0;  // asked for; kUnpaced: as fast as the pty takes them
  LineWriter::Frames frames = LineWriter::Frames::kEightBytes;
  std::chrono::milliseconds duration{0};
  std::uint32_t burst = 0;  // lines written at once instead of a rate; 0: a rate
  bool probes = true;       // the timer and the clicks on the UI thread
  double seconds = 0;
  std::uint64_t offered = 0;
  std::uint64_t rowsWhileOffered = 0;
  std::uint64_t passes = 0;
  std::uint64_t dropped = 0;  // counted by the serial library
  std::uint64_t maxBacklog = 0;
  std::uint64_t backlogAtStop = 0;
  bool accounted = false;  // every line got its row or was counted dropped
  std::vector<ThreadUsage> threadsBefore;
  std::vector<ThreadUsage> threadsAfter;
  double xServerCpuSeconds = 0;  // over the same time
  DeliveryTally tally{0};
  std::vector<double> latenessMs;
  std::vector<double> clickMs;
  std::uint64_t clicksUnanswered = 0;

  double PassRate() const { return passes / seconds; }
  double DeliveredRate() const { return rowsWhileOffered / seconds; }
  std::uint64_t Lost() const { return tally.Lost(offered); }
  bool Clean() const { return Lost() == 0 && tally.OutOfOrder() == 0 && tally.Duplicates() == 0; }
};

// CPU of the console's threads over a run, in % of one core.
struct CpuShares {
  double uiThread = 0;
  double process = 0;  // every thread but the benchmark's own (line writer, click probe)
};

class ReceivePathBench {
 public:
  ReceivePathBench(const Plan& plan, int master)
      : plan_(plan), writer_(master), watcher_(Form1->ListView1), clicks_(Form1->CANCheckBox) {}

  bool MeasureIdle();
  bool MeasureMemory();
  bool WarmUp();
  bool MeasureOffered(double rate, std::chrono::milliseconds duration,
                      LineWriter::Frames frames = LineWriter::Frames::kEightBytes, bool probes = true);
  bool MeasureBurst(std::uint32_t lines);

 private:
  int OfferUntilRows(int wanted, const std::function<void(int)>& onRow);
  std::uint32_t OfferedSince(std::uint32_t first) const { return writer_.NextSequence() - first; }
  std::uint64_t DroppedSince(std::uint64_t before) const { return UartDroppedLines(kPort) - before; }
  bool Measure(OfferedRun& run);
  void Offer(OfferedRun& run, std::uint32_t first, std::uint64_t droppedBefore);
  std::uint64_t Backlog(const OfferedRun& run, std::uint32_t first, std::uint64_t droppedBefore) const;
  void Drain(OfferedRun& run, std::uint32_t first, std::uint64_t droppedBefore);
  void Print(const OfferedRun& run) const;
  void PrintGoals(const OfferedRun& run, const CpuShares& cpu) const;

  const Plan plan_;
  LineWriter writer_;
  RowWatcher watcher_;
  TimerLateness lateness_;
  ClickProbe clicks_;
};

// Which thread this is: the UI thread has the process's id; the receive
// worker is the one other thread that keeps the program's name (the
// benchmark names its own threads, Qt names its pool threads).
std::string RoleOf(const ThreadUsage& thread, const std::string& programName) {
  if (thread.tid == getpid()) return "UI thread";
  if (thread.name == programName) return "receive worker";
  return thread.name;
}

bool BenchmarkOwn(const std::string& role) {
  return role == "line writer" || role == "click probe" || role == "sleep loop";
}

// What the threads that ran between two snapshots used, summed by role; prints
// each role and answers the UI thread's and the console's shares.
CpuShares PrintThreadShares(const std::vector<ThreadUsage>& before, const std::vector<ThreadUsage>& after,
                            double wall) {
  struct Share {
    int threads = 0;
    double cpuSeconds = 0;
    std::uint64_t runs = 0;
  };
  std::map<std::string, Share> shares;
  const auto self =
      std::find_if(after.begin(), after.end(), [](const ThreadUsage& t) { return t.tid == getpid(); });
  const std::string programName = self != after.end() ? self->name : std::string();
  for (const ThreadUsage& thread : after) {
    const auto earlier = std::find_if(before.begin(), before.end(),
                                      [&](const ThreadUsage& other) { return other.tid == thread.tid; });
    const double cpuBefore = earlier != before.end() ? earlier->cpuSeconds : 0;
    const std::uint64_t runsBefore = earlier != before.end() ? earlier->runs : 0;
    if (thread.runs == runsBefore) continue;
    Share& share = shares[RoleOf(thread, programName)];
    ++share.threads;
    share.cpuSeconds += thread.cpuSeconds - cpuBefore;
    share.runs += thread.runs - runsBefore;
  }
  CpuShares cpu;
  for (const auto& [role, share] : shares) {
    const double percent = share.cpuSeconds / wall * 100;
    std::printf("  %s (%d thread%s): CPU %.2f %% of one core, %.0f runs/s\n", role.c_str(), share.threads,
                share.threads == 1 ? "" : "s", percent, share.runs / wall);
    if (role == "UI thread") cpu.uiThread = percent;
    if (!BenchmarkOwn(role)) cpu.process += percent;
  }
  std::printf("  console, every thread but the benchmark's own: CPU %.2f %% of one core\n", cpu.process);
  return cpu;
}

// The bare sleep loop runs beside the idle console over the same interval, so
// that both see the same machine (its share is the benchmark's own).
bool ReceivePathBench::MeasureIdle() {
  RunEventLoopFor(kSettle);
  const std::uint64_t passesBefore = RecvThread->Passes();
  const std::vector<ThreadUsage> threadsBefore = ThreadUsages();
  const Clock::time_point start = Clock::now();
  SleepLoopCost floor;
  std::thread bare([&] { floor = MeasureSleepLoop(plan_.idle); });
  RunEventLoopFor(plan_.idle);
  bare.join();
  const double wall = Seconds(Clock::now() - start).count();
  const std::vector<ThreadUsage> threadsAfter = ThreadUsages();
  std::printf("idle, port open, no traffic, %.1f s (worker %.0f passes/s)\n", wall,
              (RecvThread->Passes() - passesBefore) / wall);
  const double percent = PrintThreadShares(threadsBefore, threadsAfter, wall).process;
  const double ratio = percent / floor.cpuPercent;
  std::printf(
      "  bound: a thread beside it that only sleeps 1 ms at a time uses %.2f %% of one core (%.0f passes/s)\n"
      "  goal idle / bare sleep loop at most %.1f: %.2f = %.2f of the goal: %s\n",
      floor.cpuPercent, floor.passesPerSecond, kIdleRatioGoal, ratio, ratio / kIdleRatioGoal,
      Verdict(ratio <= kIdleRatioGoal));
  return true;
}

// Rows through the whole path until the list has cycled through its cap many
// times; the resident size is read on the UI thread as the rows come in.
bool ReceivePathBench::MeasureMemory() {
  std::size_t at500 = 0;
  std::size_t atEnd = 0;
  const int rows = OfferUntilRows(plan_.memoryRows, [&](int row) {
    if (row == 500) at500 = ResidentBytes();
    if (row == plan_.memoryRows) atEnd = ResidentBytes();
  });
  if (rows < plan_.memoryRows) {
    std::printf("memory: only %d of %d rows arrived\n", rows, plan_.memoryRows);
    return false;
  }
  const double growth = static_cast<double>(atEnd) - static_cast<double>(at500);
  std::printf(
      "resident size at %.0f lines/s: %.2f MiB after 500 rows, %.2f MiB after %d rows; growth %.3f MiB = %.2f "
      "of goal 1 MiB: %s\n",
      kMemoryRate, at500 / kMiB, atEnd / kMiB, plan_.memoryRows, growth / kMiB, growth / kRssGrowthGoalBytes,
      Verdict(growth < kRssGrowthGoalBytes));
  return true;
}

// Lines at kMemoryRate until `wanted` rows have arrived, each row's count
// passed to `onRow` on the UI thread; then the rest of what was offered
// drains. Answers how many rows arrived before the writer stopped.
int ReceivePathBench::OfferUntilRows(int wanted, const std::function<void(int)>& onRow) {
  int rows = 0;
  watcher_.SetSink([&](const CanMessage&) { onRow(++rows); });
  const std::uint32_t first = writer_.NextSequence();
  const std::uint64_t droppedBefore = UartDroppedLines(kPort);
  writer_.Start(kMemoryRate);
  RunEventLoop(std::chrono::seconds(wanted / 1000 + 30), kCheckInterval,
               [&] { return rows >= wanted || writer_.Failed(); });
  const int reached = writer_.Failed() ? 0 : rows;
  writer_.Stop();
  RunEventLoop(kDrainTimeout, kCheckInterval,
               [&] { return rows + DroppedSince(droppedBefore) >= OfferedSince(first); });
  watcher_.SetSink({});
  return reached;
}

// Every standard identifier once (the frames' identifiers carry the
// sequence's low 11 bits), so that a run alone meets the list's shaped-text
// cache as warm as the full run's later parts do, unmeasured.
bool ReceivePathBench::WarmUp() { return OfferUntilRows(kStandardIdentifiers, [](int) {}) >= kStandardIdentifiers; }

bool ReceivePathBench::MeasureOffered(double rate, std::chrono::milliseconds duration, LineWriter::Frames frames,
                                      bool probes) {
  OfferedRun run;
  run.rate = rate;
  run.duration = duration;
  run.frames = frames;
  run.probes = probes;
  return Measure(run);
}

// The sequence a row of the shortest frames shows: its identifier holds the
// low 11 bits, and rows come in order, so it is the first sequence from the
// one expected next on with those bits (a gap of 2048 lines or more would be
// taken for a smaller one; the count of rows still shows the loss).
std::uint32_t ShortFrameSequence(const CanMessage& message, std::uint32_t expected) {
  constexpr std::uint32_t kIdBits = 0x7FF;
  std::uint32_t sequence = (expected & ~kIdBits) | (message.ID & kIdBits);
  if (sequence < expected) sequence += kIdBits + 1;
  return sequence;
}

bool ReceivePathBench::MeasureBurst(std::uint32_t lines) {
  OfferedRun run;
  run.burst = lines;
  run.duration = std::chrono::seconds(10);  // at most; the run ends once the burst is written
  return Measure(run);
}

bool ReceivePathBench::Measure(OfferedRun& run) {
  const std::uint32_t first = writer_.NextSequence();
  run.tally = DeliveryTally(first);
  std::uint32_t expected = first;  // the shortest frames' next sequence
  watcher_.SetSink([this, &run, &expected](const CanMessage& message) {
    const Clock::time_point now = Clock::now();
    std::uint32_t sequence = 0;
    if (run.frames == LineWriter::Frames::kNoData) {
      if (message.DLC != 0) return;
      sequence = ShortFrameSequence(message, expected);
      expected = sequence + 1;
    } else {
      const std::optional<SequenceMark> mark = SequenceOf(message);
      if (!mark) return;
      sequence = mark->value;
    }
    run.tally.Add(sequence, Milliseconds(now - writer_.WrittenAt(sequence)));
  });
  const std::uint64_t droppedBefore = UartDroppedLines(kPort);
  Offer(run, first, droppedBefore);
  Drain(run, first, droppedBefore);
  watcher_.SetSink({});
  Print(run);
  // Only what holds on any machine decides the exit status (docs/benchmarks.md).
  const bool inOrderOnce = run.tally.OutOfOrder() == 0 && run.tally.Duplicates() == 0;
  return run.tally.Rows() > 0 && run.accounted && inOrderOnce && !writer_.Failed();
}

// Lines offered that have neither a row nor were dropped: in the pty, held by
// the library or waiting for the UI thread.
std::uint64_t ReceivePathBench::Backlog(const OfferedRun& run, std::uint32_t first,
                                        std::uint64_t droppedBefore) const {
  const std::uint64_t done = run.tally.Distinct() + DroppedSince(droppedBefore);
  const std::uint64_t offered = OfferedSince(first);
  return offered > done ? offered - done : 0;
}

void ReceivePathBench::Offer(OfferedRun& run, std::uint32_t first, std::uint64_t droppedBefore) {
  const std::uint64_t passesBefore = RecvThread->Passes();
  if (run.probes) lateness_.Start();
  if (run.probes && !run.burst) clicks_.Start(kClickInterval);
  const Clock::time_point start = Clock::now();
  if (run.burst) {
    writer_.StartBurst(run.burst);
  } else {
    writer_.Start(run.rate, run.frames);
  }
  run.threadsBefore = ThreadUsages();
  const double xServerBefore = XServerCpuSeconds();
  RunEventLoop(run.duration, kCheckInterval, [&] {
    run.maxBacklog = std::max(run.maxBacklog, Backlog(run, first, droppedBefore));
    return writer_.Failed() || (run.burst && writer_.Done());
  });
  run.threadsAfter = ThreadUsages();
  run.xServerCpuSeconds = XServerCpuSeconds() - xServerBefore;
  writer_.Stop();
  run.seconds = Seconds(Clock::now() - start).count();
  run.passes = RecvThread->Passes() - passesBefore;
  run.rowsWhileOffered = run.tally.Rows();
  if (run.probes) {
    lateness_.Stop();
    run.latenessMs = lateness_.LatenessMs();
  }
  if (run.probes && !run.burst) {
    clicks_.Stop();
    run.clickMs = clicks_.AnswerMs();
    run.clicksUnanswered = clicks_.Unanswered();
  }
  run.offered = OfferedSince(first);
  run.backlogAtStop = Backlog(run, first, droppedBefore);
}

// Waits until every line offered has its row or was dropped by the library.
void ReceivePathBench::Drain(OfferedRun& run, std::uint32_t first, std::uint64_t droppedBefore) {
  run.accounted = RunEventLoop(kDrainTimeout, kCheckInterval, [&] {
    run.maxBacklog = std::max(run.maxBacklog, Backlog(run, first, droppedBefore));
    return run.tally.Distinct() + DroppedSince(droppedBefore) >= OfferedSince(first);
  });
  run.dropped = DroppedSince(droppedBefore);
}

double Maximum(const std::vector<double>& samples) {
  return samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
}

void ReceivePathBench::Print(const OfferedRun& run) const {
  if (run.burst) {
    std::printf("burst: %u lines written at once, in %.3f s\n", run.burst, run.seconds);
  } else {
    const std::string asked = (run.rate == kUnpaced ? std::string("as fast as the pty takes them")
                                                    : std::to_string(static_cast<int>(run.rate)) + " lines/s") +
                              (run.frames == LineWriter::Frames::kNoData ? " of standard frames without data" : "");
    std::printf("offered %s: %llu lines in %.2f s = %.0f lines/s\n", asked.c_str(),
                static_cast<unsigned long long>(run.offered), run.seconds, run.offered / run.seconds);
    std::printf("  delivered %.1f rows/s, pass rate %.1f passes/s: %.2f rows per pass\n", run.DeliveredRate(),
                run.PassRate(), run.DeliveredRate() / run.PassRate());
  }
  std::printf(
      "  lost %llu (counted dropped by the library %llu), out of order %llu, duplicated %llu; backlog max "
      "%llu, at stop %llu lines%s\n",
      static_cast<unsigned long long>(run.Lost()), static_cast<unsigned long long>(run.dropped),
      static_cast<unsigned long long>(run.tally.OutOfOrder()),
      static_cast<unsigned long long>(run.tally.Duplicates()),
      static_cast<unsigned long long>(run.maxBacklog), static_cast<unsigned long long>(run.backlogAtStop),
      run.accounted ? "" : "; NOT ALL LINES ACCOUNTED FOR");
  if (run.probes) {
    const double lateness = Quantile(run.latenessMs, 0.99);
    std::printf("  10 ms timer on the UI thread: p99 lateness %.2f ms = %.2f of %.0f ms (%zu firings)\n",
                lateness, lateness / kTimerLatenessGoalMs, kTimerLatenessGoalMs, run.latenessMs.size());
  } else {
    std::printf("  without the benchmark's timer and clicks on the UI thread\n");
  }
  if (!run.clickMs.empty()) {
    std::printf("  click through the X server answered: median %.2f ms, p99 %.2f ms, max %.2f ms (%zu clicks, "
                "%llu unanswered)\n",
                Quantile(run.clickMs, 0.5), Quantile(run.clickMs, 0.99), Maximum(run.clickMs), run.clickMs.size(),
                static_cast<unsigned long long>(run.clicksUnanswered));
  }
  const CpuShares cpu = PrintThreadShares(run.threadsBefore, run.threadsAfter, run.seconds);
  if (run.xServerCpuSeconds > 0) {
    std::printf("  X server (another process): CPU %.2f %% of one core\n", run.xServerCpuSeconds / run.seconds * 100);
  }
  PrintGoals(run, cpu);
}

void PrintTimerGoal(const OfferedRun& run, const char* when) {
  const double lateness = Quantile(run.latenessMs, 0.99);
  std::printf("  goal timer p99 lateness under %.0f ms%s: %.2f ms = %.2f of the goal: %s\n", kTimerLatenessGoalMs,
              when, lateness, lateness / kTimerLatenessGoalMs, Verdict(lateness < kTimerLatenessGoalMs));
}

void PrintCpuGoals(double rate, const CpuShares& cpu) {
  for (const CpuGoal& goal : kCpuGoals) {
    if (goal.rate != rate) continue;
    if (goal.uiThreadPercent > 0)
      std::printf("  goal UI thread under %.0f %% of a core: %.2f %% = %.2f of the goal: %s\n", goal.uiThreadPercent,
                cpu.uiThread, cpu.uiThread / goal.uiThreadPercent, Verdict(cpu.uiThread < goal.uiThreadPercent));
    if (goal.processPercent > 0) {
      std::printf("  goal whole console under %.0f %% of a core: %.2f %% = %.2f of the goal: %s\n",
                  goal.processPercent, cpu.process, cpu.process / goal.processPercent,
                  Verdict(cpu.process < goal.processPercent));
    }
  }
}

void ReceivePathBench::PrintGoals(const OfferedRun& run, const CpuShares& cpu) const {
  if (run.burst) {
    std::printf("  goal all %u lines of the burst reach the list: %s\n", run.burst, Verdict(run.Clean()));
    return;
  }
  if (run.frames == LineWriter::Frames::kNoData) {
    std::printf("  goal none lost or reordered of the shortest frames at %.0f lines/s: %s\n", run.rate,
                Verdict(run.Clean()));
    if (!run.probes) {
      std::printf("  goal whole console under %.0f %% of a core: %.2f %% = %.2f of the goal: %s\n",
                  kShortFrameCpuGoalPercent, cpu.process, cpu.process / kShortFrameCpuGoalPercent,
                  Verdict(cpu.process < kShortFrameCpuGoalPercent));
    }
    return;
  }
  if (run.rate != kUnpaced && run.rate <= kLosslessUpTo) {
    std::printf("  goal none lost or reordered up to %.0f lines/s: %s\n", kLosslessUpTo, Verdict(run.Clean()));
  }
  if (run.rate == kUnpaced) {
    const bool counted = run.accounted && run.Lost() == run.dropped;
    std::printf(
        "  goal backlog bounded (max %llu lines; the library holds %d, the hand-off %zu) and every lost line "
        "counted: %s\n",
        static_cast<unsigned long long>(run.maxBacklog), UART_MAX_HELD_LINES, ReceivedQueue::kDefaultCapacity,
        Verdict(counted));
    PrintTimerGoal(run, " while saturated");
  }
  if (!run.probes) PrintCpuGoals(run.rate, cpu);
  if (run.rate == kResponsivenessRate && run.probes) {
    PrintTimerGoal(run, "");
    if (run.clickMs.empty()) {
      std::printf("  goal click answered within %.0f ms: not measured (no X server)\n", kClickAnswerGoalMs);
    } else {
      const double slowest = Maximum(run.clickMs);
      std::printf("  goal click answered within %.0f ms: slowest %.2f ms = %.2f of the goal: %s\n",
                  kClickAnswerGoalMs, slowest, slowest / kClickAnswerGoalMs,
                  Verdict(slowest < kClickAnswerGoalMs && run.clicksUnanswered == 0));
    }
  }
  if (run.rate == kLatencyRate && run.probes) {
    const double median = Quantile(run.tally.LatenciesMs(), 0.5);
    const double p99 = Quantile(run.tally.LatenciesMs(), 0.99);
    std::printf(
        "  latency line written -> row added: median %.3f ms = %.2f of %.1f ms: %s; p99 %.3f ms = %.2f of "
        "%.0f ms: %s\n",
        median, median / kMedianLatencyGoalMs, kMedianLatencyGoalMs, Verdict(median < kMedianLatencyGoalMs),
        p99, p99 / kP99LatencyGoalMs, kP99LatencyGoalMs, Verdict(p99 < kP99LatencyGoalMs));
  }
}

constexpr double kEveryRate = -1;

// `onlyRate` other than kEveryRate: that offered rate alone (for a profiler), no other part,
// with the probes or not; `soak`: the shortest frames for kSoak alone.
bool MeasureReceivePath(const Plan& plan, double onlyRate, bool probes, bool soak) {
  if (!ShowMainWindow()) {
    std::printf("the main window was not shown\n");
    return false;
  }
  simulator::PseudoTerminal pty;
  if (!OpenPort(pty)) {
    std::printf("Open COM failed on %s\n", pty.SlavePath().c_str());
    return false;
  }
  bool ok = true;
  {
    ReceivePathBench bench(plan, pty.Master());
    if (soak) {
      ok = bench.MeasureOffered(kShortFrameRate, kSoak, LineWriter::Frames::kNoData, false);
    } else if (onlyRate != kEveryRate) {
      ok = bench.WarmUp() && bench.MeasureOffered(onlyRate, plan.perRate, LineWriter::Frames::kEightBytes, probes);
    } else {
      ok = bench.MeasureIdle() && bench.MeasureMemory();
      for (const double rate : kOfferedRates) ok = bench.MeasureOffered(rate, plan.perRate) && ok;
      ok = bench.MeasureBurst(kBurstLines) && ok;
      if (plan.longRun.count() > 0) ok = bench.MeasureOffered(kResponsivenessRate, plan.longRun) && ok;
      for (const CpuGoal& goal : kCpuGoals) {
        ok = bench.MeasureOffered(goal.rate, plan.perRate, LineWriter::Frames::kEightBytes, false) && ok;
      }
      ok = bench.MeasureOffered(kShortFrameRate, plan.shortFrames, LineWriter::Frames::kNoData, false) && ok;
    }
  }
  Form1->Button_CloseCOM->click();
  return ok;
}

// The window goes to the X server of DISPLAY unless QT_QPA_PLATFORM names a
// platform or there is no display.
void ChoosePlatform() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string option = argc > 1 ? argv[1] : "";
  const Plan& plan = option == "--quick" ? kQuickPlan : option == "--long" ? kLongPlan : kFullPlan;
  const double onlyRate = option == "--rate" && argc > 2 ? std::max(0.0, std::atof(argv[2])) : kEveryRate;
  const bool soak = option == "--soak";
  const bool probes = !(onlyRate != kEveryRate && argc > 3 && std::strcmp(argv[3], "--no-probes") == 0);
  ChoosePlatform();
  if (option == "--start-up" && argc > 2) {
    Plan startUpOnly = kFullPlan;
    startUpOnly.startUpSpawns = std::max(1, std::atoi(argv[2]));
    return MeasureStartUp(startUpOnly) ? 0 : 1;
  }
  bool ok = onlyRate != kEveryRate || soak || MeasureStartUp(plan);
  TApplication application;
  Application->Initialize();
  std::printf("receive path%s on %s: %d usable cores (%u hardware threads)\n",
              option.empty() ? "" : (" " + option).c_str(), QGuiApplication::platformName().toUtf8().constData(),
              UsableCores(), std::thread::hardware_concurrency());
  ok = MeasureReceivePath(plan, onlyRate, probes, soak) && ok;
  return ok ? 0 : 1;
}
