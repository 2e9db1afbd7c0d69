#pragma once
// Counts every allocation of a test program and the heap bytes it holds, to
// show what an operation costs in memory. Include it in exactly one source
// file of the program: it replaces the global operator new and delete.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace nthroots::testing {

inline std::atomic<std::size_t> g_allocations{0};
inline std::atomic<std::size_t> g_live_bytes{0};
inline std::atomic<std::size_t> g_peak_bytes{0};

/// The most heap bytes held at once since it was made, above what was held
/// then.
class HeapPeak {
 public:
  HeapPeak() : base_(g_live_bytes.load()) { g_peak_bytes.store(base_); }
  std::size_t Bytes() const { return g_peak_bytes.load() - base_; }

 private:
  std::size_t base_;
};

namespace allocation_detail {

// Each block carries its size in front, so that a free knows what it gives
// back; 16 bytes keep the block aligned as malloc's own.
inline constexpr std::size_t kHeader = 16;

inline void* Allocate(std::size_t size) {
  void* base = std::malloc(size + kHeader);
  if (base == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(base) = size;
  ++g_allocations;
  const std::size_t live = g_live_bytes.fetch_add(size) + size;
  std::size_t peak = g_peak_bytes.load();
  while (live > peak && !g_peak_bytes.compare_exchange_weak(peak, live)) {
  }
  return static_cast<char*>(base) + kHeader;
}

inline void Free(void* p) noexcept {
  if (p == nullptr) return;
  char* base = static_cast<char*>(p) - kHeader;
  g_live_bytes.fetch_sub(*reinterpret_cast<std::size_t*>(base));
  std::free(base);
}

}  // namespace allocation_detail
}  // namespace nthroots::testing

// Kept out of line: inlined, g++ takes the malloc/free pair for a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) { return nthroots::testing::allocation_detail::Allocate(size); }
[[gnu::noinline]] void* operator new[](std::size_t size) {
  return nthroots::testing::allocation_detail::Allocate(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { nthroots::testing::allocation_detail::Free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { nthroots::testing::allocation_detail::Free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { nthroots::testing::allocation_detail::Free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
  nthroots::testing::allocation_detail::Free(p);
}
