// Counts the heap allocations of a benchmark program by replacing the global
// allocation functions. The replacements are definitions: include this header
// in exactly one source file of the program.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace velmo::bench {

inline std::atomic<int64_t> g_allocations{0};

// The allocations made so far in the program.
inline int64_t Allocations() { return g_allocations.load(); }

[[gnu::noinline]] inline void* CountedAllocate(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] inline void CountedRelease(void* p) noexcept { std::free(p); }

}  // namespace velmo::bench

void* operator new(std::size_t size) { return velmo::bench::CountedAllocate(size); }
void* operator new[](std::size_t size) { return velmo::bench::CountedAllocate(size); }
void operator delete(void* p) noexcept { velmo::bench::CountedRelease(p); }
void operator delete[](void* p) noexcept { velmo::bench::CountedRelease(p); }
void operator delete(void* p, std::size_t) noexcept { velmo::bench::CountedRelease(p); }
void operator delete[](void* p, std::size_t) noexcept { velmo::bench::CountedRelease(p); }
