// Send against a stalled adapter, measured on the real window: the console's
// TForm1 with the real serial library, COM1 on a pseudo-terminal whose master
// nobody reads. The device's output buffer is filled first (with bare CRs,
// which a receiver ignores), as after a while of traffic with an adapter that
// stopped reading. Then Send is clicked 100 times as fast as the event loop
// allows, each with the next identifier. Prints, each beside its goal:
//   - the longest a click took to return (the handler runs in the click);
//   - the longest gap between firings of a 1 ms timer on the UI thread over
//     the clicks (the window's longest unanswered time);
// then the adapter reads again: every line that arrives must be a whole
// click's line, in click order, and all 100 should arrive.
// Exits non-zero when a line is lost, cut or out of order, or when a click
// missed its goal: a Send that waits for the device takes about 200 ms, one
// that queues 2 to 5. The timer's gap is printed only: it also measures how
// busy the machine is.
// Under QT_QPA_PLATFORM unset and no DISPLAY it runs offscreen; run it under
// xvfb-run -a to measure it as the user sees it.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "adapter/line_framer.h"
#include "adapter/uart.h"
#include "app/Unit1.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "simulator/pseudo_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int kClicks = 100;
constexpr double kAnswerGoalMs = 50;
constexpr auto kArrivalTimeout = std::chrono::seconds(10);

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// Runs the event loop until `done` or the timeout.
template <typename Done>
bool RunEventLoopUntil(std::chrono::milliseconds timeout, Done done) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (!done() && Clock::now() < deadline) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  return done();
}

// Fills the slave's output (towards the master) through a descriptor of its
// own until the kernel takes no more, not even a byte after a pause (it moves
// bytes on to the master's side a moment later); returns the bytes written.
std::size_t FillDeviceOutput(int slave) {
  fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
  const std::string crs(4096, '\r');
  std::size_t total = 0;
  for (std::size_t round = 1; round > 0; total += round) {
    round = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (std::size_t chunk = crs.size(); chunk > 0; chunk /= 2) {
      for (ssize_t n; (n = write(slave, crs.data(), chunk)) > 0;) round += static_cast<std::size_t>(n);
    }
  }
  return total;
}

// The largest gap between firings of a 1 ms precise timer on the UI thread.
class TimerGap {
 public:
  TimerGap() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const Clock::time_point now = Clock::now();
      largestMs_ = std::max(largestMs_, Milliseconds(now - last_).count());
      last_ = now;
    });
  }
  void Start() {
    last_ = Clock::now();
    largestMs_ = 0;
    timer_.start();
  }
  double Stop() {
    timer_.stop();
    return std::max(largestMs_, Milliseconds(Clock::now() - last_).count());
  }

 private:
  QTimer timer_;
  Clock::time_point last_;
  double largestMs_ = 0;
};

// The composed line the window sends for identifier `id` with DLC 0.
std::string LineFor(int id) {
  char text[16];
  std::snprintf(text, sizeof text, "t%03X0", id);
  return text;
}

// Reads the master until `last` (with its CR) arrived or the timeout passed.
std::string ReadUntil(int master, const std::string& last) {
  const std::string end = last + "\r";
  const Clock::time_point deadline = Clock::now() + kArrivalTimeout;
  std::string wire;
  char chunk[4096];
  while (!std::string_view(wire).ends_with(end) && Clock::now() < deadline) {
    pollfd watch{master, POLLIN, 0};
    if (poll(&watch, 1, 10) <= 0) continue;
    const ssize_t n = read(master, chunk, sizeof chunk);
    if (n > 0) wire.append(chunk, static_cast<std::size_t>(n));
  }
  return wire;
}

// The lines of `wire` as a receiver cuts them.
std::vector<std::string> LinesOf(const std::string& wire) {
  adapter::LineFramer framer;
  framer.Feed(wire);
  std::vector<std::string> lines;
  for (; framer.Front(); framer.PopFront()) lines.emplace_back(*framer.Front());
  return lines;
}

bool Run() {
  simulator::PseudoTerminal pty;
  setenv("UART_COM1", pty.SlavePath().c_str(), 1);
  std::vector<QString> dialogs;
  SetDialogSink([&](DialogKind, const QString& text, const QString&) { dialogs.push_back(text); });

  Application->CreateForm(Form1);
  Form1->show();
  if (!RunEventLoopUntil(std::chrono::seconds(10),
                         [] { return Form1->windowHandle() && Form1->windowHandle()->isExposed(); })) {
    std::printf("the window was never shown\n");
    return false;
  }
  QTest::mouseClick(Form1->Button_OpenCOM, Qt::LeftButton);
  if (COMOpen != 1) {
    std::printf("Open COM failed: %s\n", dialogs.empty() ? "" : qPrintable(dialogs.front()));
    return false;
  }
  const std::size_t filled = FillDeviceOutput(pty.Slave());
  std::printf("platform %s; device output filled with %zu bytes, the adapter does not read\n",
              qPrintable(QGuiApplication::platformName()), filled);

  Form1->CANCheckBox->setChecked(true);
  Form1->Edit_DLC->setText("0");
  TimerGap gap;
  gap.Start();
  double longestClickMs = 0;
  const Clock::time_point clicksStart = Clock::now();
  for (int click = 1; click <= kClicks; ++click) {
    Form1->Edit_MsgID->setText(QString::number(click, 16).toUpper());
    const Clock::time_point before = Clock::now();
    QTest::mouseClick(Form1->Button_Send, Qt::LeftButton);
    longestClickMs = std::max(longestClickMs, Milliseconds(Clock::now() - before).count());
    QCoreApplication::processEvents();
  }
  const double clicksMs = Milliseconds(Clock::now() - clicksStart).count();
  const double longestGapMs = gap.Stop();

  std::printf("%d Send clicks against the stalled adapter took %.1f ms in all\n", kClicks, clicksMs);
  std::printf("  longest click until it returned: %8.2f ms   goal <= %.0f ms   ratio %.2f  %s\n", longestClickMs,
              kAnswerGoalMs, longestClickMs / kAnswerGoalMs, Verdict(longestClickMs <= kAnswerGoalMs));
  std::printf("  longest UI gap (1 ms timer):     %8.2f ms   goal <= %.0f ms   ratio %.2f  %s\n", longestGapMs,
              kAnswerGoalMs, longestGapMs / kAnswerGoalMs, Verdict(longestGapMs <= kAnswerGoalMs));

  // The adapter reads again: every line that arrives is a whole click's line, in click order.
  std::vector<std::string> expected;
  for (int click = 1; click <= kClicks; ++click) expected.push_back(LineFor(click));
  const std::vector<std::string> arrived = LinesOf(ReadUntil(pty.Master(), expected.back()));
  std::size_t next = 0;
  bool wholeInOrder = true;
  for (const std::string& line : arrived) {
    const auto found = std::find(expected.begin() + static_cast<std::ptrdiff_t>(next), expected.end(), line);
    if (found == expected.end()) {
      wholeInOrder = false;
      std::printf("  not a whole line in order: \"%.40s\"\n", line.c_str());
      continue;
    }
    next = static_cast<std::size_t>(found - expected.begin()) + 1;
  }
  std::printf("  lines arrived once the adapter read: %zu of %d   whole and in order: %s   goal all %d  %s\n",
              arrived.size(), kClicks, wholeInOrder ? "yes" : "NO", kClicks,
              Verdict(wholeInOrder && arrived.size() == static_cast<std::size_t>(kClicks)));

  QTest::mouseClick(Form1->Button_CloseCOM, Qt::LeftButton);
  delete Form1;
  Form1 = nullptr;
  return wholeInOrder && arrived.size() == static_cast<std::size_t>(kClicks) && longestClickMs <= kAnswerGoalMs;
}

}  // namespace

int main() {
  if (getenv("QT_QPA_PLATFORM") == nullptr && getenv("DISPLAY") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TApplication application;
  Application->Initialize();
  return Run() ? 0 : 1;
}
