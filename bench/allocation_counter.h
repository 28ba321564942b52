#pragma once

// Counts heap allocations in a benchmark program: linking the allocation_counter library replaces the
// global operator new with one that counts every call (allocation_count.cpp).

#include <benchmark/benchmark.h>

#include <cstddef>

// Allocations made by the program so far.
std::size_t AllocationCount() noexcept;

// Reports the allocations made while the state's loop runs as the counter "allocs_per_op", averaged
// over the iterations. Create it before the loop.
class AllocationCounter {
 public:
  explicit AllocationCounter(benchmark::State& state) noexcept;
  ~AllocationCounter();

  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

 private:
  benchmark::State& state_;
  std::size_t start_;
};
