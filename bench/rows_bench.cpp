// The cost of one received row on the shown main window (offscreen): AddReceivedRow
// for the rows up to 10, 250 and 500 rows (the last three of each), alone and together with the event
// processing that lays out and repaints the view, and a whole cycle of 501 rows
// (the last one empties the list). Prints the per-row cost at 500 rows over the
// cost at 10 rows, which should stay within 1.5.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <map>
#include <utility>

#include "app/Unit1.h"
#include "app/received_list/received_list.h"
#include "platform/gui/application.h"

namespace {

using Clock = std::chrono::steady_clock;

const CanMessage kMessage{1, 0x1ABCDEF, 0, 8, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
constexpr int kMeasuredRows[] = {10, 250, kReceivedRowCap};

// Seconds per row of the last run of each measurement, by (with events, rows).
std::map<std::pair<bool, int>, double>& PerRowSeconds() {
  static std::map<std::pair<bool, int>, double> seconds;
  return seconds;
}

void EmptyList() {
  Form1->Button_ClearClick(Form1->Button_Clear);
  QCoreApplication::processEvents();
}

void FillList(int rows) {
  EmptyList();
  for (int i = 0; i < rows; ++i) AddReceivedRow(kMessage);
  QCoreApplication::processEvents();
}

// The last kBatch rows up to `rows` rows, added one by one; the list is then
// filled again, untimed, up to kBatch rows short, so that every iteration adds
// the same rows. Each of them
// overflows the view, so that each scrolls it.
constexpr int kBatch = 3;

void BM_AddReceivedRow(benchmark::State& state, int rows, bool withEvents) {
  FillList(rows - kBatch);
  TReceivedListView* list = Form1->ListView1;
  double total = 0;
  QScrollBar* bar = list->verticalScrollBar();
  for (auto _ : state) {
    const int position = bar->value();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      AddReceivedRow(kMessage);
      if (withEvents) QCoreApplication::processEvents();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
    if (list->model()->rowCount() != rows || bar->value() != position + kBatch) {
      state.SkipWithError("the rows did not each add a row and scroll the view");
      break;
    }
    FillList(rows - kBatch);
  }
  const double perRow = total / static_cast<double>(state.iterations() * kBatch);
  state.counters["us_per_row"] = perRow * 1e6;
  PerRowSeconds()[{withEvents, rows}] = perRow;
}

// 501 rows from an empty list, each handled as its own event would be.
void BM_Cycle501(benchmark::State& state) {
  EmptyList();
  constexpr int kRows = kReceivedRowCap + 1;
  for (auto _ : state) {
    for (int i = 0; i < kRows; ++i) {
      AddReceivedRow(kMessage);
      QCoreApplication::processEvents();
    }
    if (Form1->ListView1->model()->rowCount() != 0 || RecvCount != 0) {
      state.SkipWithError("the cycle did not end with an empty list");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void RegisterBenchmarks() {
  for (const bool withEvents : {false, true}) {
    for (const int rows : kMeasuredRows) {
      const std::string name = std::string(withEvents ? "AddReceivedRowAndEvents" : "AddReceivedRow") +
                               "/rows:" + std::to_string(rows);
      benchmark::RegisterBenchmark(name.c_str(), BM_AddReceivedRow, rows, withEvents)
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::RegisterBenchmark("Cycle501", BM_Cycle501)->Unit(benchmark::kMillisecond);
}

void PrintRatios() {
  const auto& seconds = PerRowSeconds();
  for (const bool withEvents : {false, true}) {
    const auto at10 = seconds.find({withEvents, 10});
    const auto at500 = seconds.find({withEvents, kReceivedRowCap});
    if (at10 == seconds.end() || at500 == seconds.end()) continue;
    std::printf("%s: per-row cost at 500 rows / at 10 rows = %.1f us / %.1f us = %.2f (goal <= 1.5)\n",
                withEvents ? "AddReceivedRow with events" : "AddReceivedRow", at500->second * 1e6,
                at10->second * 1e6, at500->second / at10->second);
  }
}

bool ShowMainWindow() {
  Application->CreateForm(Form1);
  Form1->show();
  QElapsedTimer clock;
  clock.start();
  while (!(Form1->windowHandle() && Form1->windowHandle()->isExposed()) && clock.elapsed() < 10000) {
    QCoreApplication::processEvents();
  }
  QCoreApplication::processEvents();
  return Form1->windowHandle() && Form1->windowHandle()->isExposed();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TApplication application;
  Application->Initialize();
  if (!ShowMainWindow()) {
    std::fprintf(stderr, "the main window was not shown\n");
    return 1;
  }
  RegisterBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatios();
  return 0;
}
