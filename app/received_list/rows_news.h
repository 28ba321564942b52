#pragma once

// What a screen reader hears of the rows arriving in the received list, and
// when. Orca speaks every announcement at once, cutting off what it was
// saying, so the news waits for a moment when nobody is listening to
// something else:
//   - never within kAfterKey of the operator's last key (a row read after a
//     key, 13 cells, takes about that long);
//   - while the list has the focus at most every kInList, where the rows are
//     what the operator follows; elsewhere at most every kElsewhere (a
//     reply to a Send is still heard once the keys rest);
//   - a burst is gathered for kGather before it is told.
// The news is the number of rows, and how often the list emptied at its cap
// since the last news, with the rows it held: "List full at 500 rows,
// emptied; 12 rows".

#include <chrono>
#include <optional>
#include <string>

class RowsNews {
 public:
  using Ms = std::chrono::milliseconds;
  static constexpr Ms kGather{500};
  static constexpr Ms kInList{2000};
  static constexpr Ms kElsewhere{10000};
  static constexpr Ms kAfterKey{3000};

  // Rows arrived at `now`.
  void Arrived(Ms now);
  // The list emptied at its cap at `now`, having held `held` rows.
  void EmptiedAtCap(Ms now, int held);
  // The operator pressed a key at `now`.
  void KeyPressed(Ms now);

  // When the untold news is due, or nothing when all is told.
  std::optional<Ms> DueAt(bool focusInList) const;
  // The news with the `rows` the list holds, told at `now`.
  std::string Tell(Ms now, int rows);

 private:
  std::optional<Ms> firstUntold_;
  std::optional<Ms> lastTold_;
  std::optional<Ms> lastKey_;
  int emptied_ = 0;
  int held_ = 0;
};
