/*
 * Drives RowsNews through arrivals, key presses and emptyings at the cap, and checks when news
 * falls due and what it says. Times are passed in as milliseconds, so no test has to wait. The
 * NewsDue cases cover the time of the first news; the two plain tests cover what Tell changes,
 * namely the pace of the next news and the number of emptyings it reports.
 */
#include "app/received_list/rows_news.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Ms = RowsNews::Ms;

// One step of a story: at `at`, a key, rows arriving, or the list emptying at its cap.
struct Step {
  enum Kind { kKey, kRows, kCap } kind;
  int at;
};

struct NewsCase {
  const char* name;
  std::vector<Step> steps;
  bool focusInList;
  std::optional<int> dueAt;  // ms
};

// Gathering counts from the first arrival: rows at 100 and 300 give 600, not 800. The last key can
// push that later: a key at 1000 gives 4000, past the 1600 that rows at 1100 alone would give.
const NewsCase kNewsCases[] = {
    {"nothing arrived: nothing due", {}, false, std::nullopt},
    {"a burst is gathered first", {{Step::kRows, 100}, {Step::kRows, 300}}, false, 600},
    {"rows while a key was just pressed wait for the keys to rest", {{Step::kKey, 1000}, {Step::kRows, 1100}}, true, 4000},
    {"a later key holds it back again", {{Step::kRows, 0}, {Step::kKey, 400}, {Step::kKey, 2000}}, false, 5000},
    {"the cap's emptying is news too", {{Step::kCap, 700}}, true, 1200},
};

void PrintTo(const NewsCase& c, std::ostream* out) { *out << c.name; }

class NewsDue : public testing::TestWithParam<NewsCase> {};

TEST_P(NewsDue, AfterTheStory) {
  RowsNews news;
  for (const Step& step : GetParam().steps) {
    if (step.kind == Step::kKey) news.KeyPressed(Ms(step.at));
    if (step.kind == Step::kRows) news.Arrived(Ms(step.at));
    if (step.kind == Step::kCap) news.EmptiedAtCap(Ms(step.at), 500);
  }
  const std::optional<Ms> due = news.DueAt(GetParam().focusInList);
  // Ends the test on a mismatch, so a due time below implies that dueAt holds a value to
  // dereference.
  ASSERT_EQ(due.has_value(), GetParam().dueAt.has_value());
  if (due) {
    EXPECT_EQ(due->count(), *GetParam().dueAt);
  }
}

INSTANTIATE_TEST_SUITE_P(RowsNews, NewsDue, testing::ValuesIn(kNewsCases),
                         [](const testing::TestParamInfo<NewsCase>& info) {
                           std::string name = info.param.name;
                           // GoogleTest accepts only letters, digits and underscores here, and the
                           // names must stay distinct after the replacement.
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// After news is told, the next waits its pace: shorter while the list has the focus.
TEST(RowsNews, NextNewsWaitsItsPaceWhereTheFocusIs) {
  RowsNews news;
  news.Arrived(Ms(0));
  EXPECT_EQ(news.Tell(Ms(500), 3), "3 rows");
  EXPECT_FALSE(news.DueAt(true).has_value());
  news.Arrived(Ms(600));
  // The pace runs from the Tell at 500, not from the arrival at 600.
  EXPECT_EQ(news.DueAt(true), Ms(500) + RowsNews::kInList);
  EXPECT_EQ(news.DueAt(false), Ms(500) + RowsNews::kElsewhere);
  EXPECT_EQ(news.Tell(Ms(10500), 4), "4 rows");
  news.Arrived(Ms(30000));  // long after: only the gathering
  EXPECT_EQ(news.DueAt(false), Ms(30000) + RowsNews::kGather);
}

// The texts: the row count, and the emptyings at the cap since the last news.
TEST(RowsNews, TellsTheRowsAndTheEmptyingsSinceTheLastNews) {
  RowsNews news;
  news.Arrived(Ms(0));
  EXPECT_EQ(news.Tell(Ms(500), 1), "1 row");
  news.EmptiedAtCap(Ms(600), 500);
  EXPECT_EQ(news.Tell(Ms(3000), 0), "List full at 500 rows, emptied; 0 rows");
  // The last Tell reset the count, so these two read as 2 times, not 3.
  news.EmptiedAtCap(Ms(3100), 500);
  news.EmptiedAtCap(Ms(3600), 500);
  news.Arrived(Ms(3700));
  EXPECT_EQ(news.Tell(Ms(13000), 42), "List full at 500 rows, emptied 2 times; 42 rows");
  news.Arrived(Ms(13100));
  EXPECT_EQ(news.Tell(Ms(23100), 43), "43 rows");
}

}  // namespace
