/*
 * Counts each row by its sequence's distance from the run's first; a repeat of the highest is a
 * duplicate but not out of order.
 */
#include "bench/delivery_tally.h"

void DeliveryTally::Add(std::uint32_t sequence, double latencyMs) {
  if (sequence < first_) {
    ++stale_;
    return;
  }
  const std::uint64_t index = sequence - first_;
  ++rows_;
  if (index + 1 < highest_) ++outOfOrder_;
  if (index + 1 > highest_) highest_ = index + 1;
  if (index >= seen_.size()) seen_.resize(index + 1);
  if (!seen_[index]) {
    seen_[index] = true;
    ++distinct_;
  }
  latenciesMs_.push_back(latencyMs);
}
