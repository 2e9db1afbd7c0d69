#pragma once
// Counts every allocation of a test program, to show what an operation
// costs in memory. Include it in exactly one source file of the program: it
// replaces the global operator new and delete.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace nthroots::testing {
inline std::size_t g_allocations = 0;
}  // namespace nthroots::testing

// Kept out of line: inlined, g++ takes the malloc/free pair for a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
  ++nthroots::testing::g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
