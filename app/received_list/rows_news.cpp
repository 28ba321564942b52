/*
 * Decides when the news is due purely from the times passed in; it has no clock or timer, so the
 * caller asks DueAt and then calls Tell.
 */
#include "app/received_list/rows_news.h"

#include <algorithm>

void RowsNews::Arrived(Ms now) {
  // Later arrivals don't postpone the news: rows at 0, 400 and 800 ms are due at 500.
  if (!firstUntold_) firstUntold_ = now;
}

void RowsNews::EmptiedAtCap(Ms now, int held) {
  Arrived(now);
  ++emptied_;
  held_ = held;
}

void RowsNews::KeyPressed(Ms now) { lastKey_ = now; }

std::optional<RowsNews::Ms> RowsNews::DueAt(bool focusInList) const {
  if (!firstUntold_) return std::nullopt;
  Ms due = *firstUntold_ + kGather;
  // The latest limit wins.
  if (lastTold_) due = std::max(due, *lastTold_ + (focusInList ? kInList : kElsewhere));
  if (lastKey_) due = std::max(due, *lastKey_ + kAfterKey);
  return due;
}

std::string RowsNews::Tell(Ms now, int rows) {
  std::string news;
  if (emptied_ > 0) {
    news = "List full at " + std::to_string(held_) + " rows, emptied";
    if (emptied_ > 1) news += " " + std::to_string(emptied_) + " times";
    news += "; ";
  }
  news += rows == 1 ? std::string("1 row") : std::to_string(rows) + " rows";
  firstUntold_.reset();
  lastTold_ = now;
  emptied_ = 0;
  return news;
}
