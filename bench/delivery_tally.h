#pragma once

// The rows of one run held against the lines offered in it.

#include <cstdint>
#include <vector>

class DeliveryTally {
 public:
  // The run's lines are numbered from `firstSequence` on.
  explicit DeliveryTally(std::uint32_t firstSequence) : first_(firstSequence) {}

  // One row showing `sequence`, `latencyMs` after its line was written.
  void Add(std::uint32_t sequence, double latencyMs);

  std::uint64_t Rows() const { return rows_; }              // rows of this run's lines
  std::uint64_t Distinct() const { return distinct_; }      // lines of this run with a row
  std::uint64_t OutOfOrder() const { return outOfOrder_; }  // rows below a sequence shown before
  std::uint64_t Duplicates() const { return rows_ - distinct_; }
  std::uint64_t Stale() const { return stale_; }  // rows of lines written before this run
  // Lines of the `offered` ones that got no row.
  std::uint64_t Lost(std::uint64_t offered) const { return offered - distinct_; }
  const std::vector<double>& LatenciesMs() const { return latenciesMs_; }

 private:
  std::uint32_t first_;
  std::vector<bool> seen_;  // by sequence - first_
  std::uint64_t rows_ = 0;
  std::uint64_t distinct_ = 0;
  std::uint64_t outOfOrder_ = 0;
  std::uint64_t stale_ = 0;
  std::uint64_t highest_ = 0;  // highest sequence - first_ + 1 shown so far; 0: none
  std::vector<double> latenciesMs_;
};
