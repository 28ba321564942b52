// The counting replacement of the global operator new. Kept apart from any code that allocates
// through the standard containers: GCC inlines the replaced delete next to their new and then
// reports a false new/delete mismatch.
#include <atomic>
#include <cstdlib>
#include <new>

#include "allocation_counter.h"

namespace {

std::atomic<std::size_t> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

std::size_t AllocationCount() noexcept { return g_allocations.load(std::memory_order_relaxed); }
