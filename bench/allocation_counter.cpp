/*
 * Takes the difference between two readings of the program-wide allocation count, one at
 * construction and one at destruction.
 */
#include "allocation_counter.h"

AllocationCounter::AllocationCounter(benchmark::State& state) noexcept
    : state_(state), start_(AllocationCount()) {}

AllocationCounter::~AllocationCounter() {
  state_.counters["allocs_per_op"] =
      benchmark::Counter(static_cast<double>(AllocationCount() - start_), benchmark::Counter::kAvgIterations);
}
