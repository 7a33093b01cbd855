#pragma once
// Heap allocations counted for the benchmarks that must not allocate: the
// program's operators new and delete, replaced so that every new adds one to
// gAllocations. Include it in exactly one source of a benchmark program.

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> gAllocations{0};
}

void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {
// The allocations made by Work.
template <class W>
long AllocationsOf(W&& Work) {
  const long before = gAllocations.load(std::memory_order_relaxed);
  Work();
  return gAllocations.load(std::memory_order_relaxed) - before;
}
}  // namespace
