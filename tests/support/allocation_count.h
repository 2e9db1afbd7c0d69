#pragma once
// Counts every allocation of a test program and the heap bytes it holds, to
// show what an operation costs in memory, and makes chosen allocations fail,
// to show what an operation does without memory. Include it in exactly one
// source file of the program: it replaces the global operator new and
// delete. Under ThreadSanitizer, whose runtime owns those operators, it
// counts through the sanitizer's allocation hooks instead, and nothing can
// be made to fail (kAllocationsCanFail).

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_THREAD__)
#define NTHROOTS_ALLOCATION_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define NTHROOTS_ALLOCATION_HOOKS 1
#endif
#endif

#if defined(NTHROOTS_ALLOCATION_HOOKS)
#include <sanitizer/allocator_interface.h>
#endif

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

inline void Count(std::size_t size) {
  ++g_allocations;
  const std::size_t live = g_live_bytes.fetch_add(size) + size;
  std::size_t peak = g_peak_bytes.load();
  while (live > peak && !g_peak_bytes.compare_exchange_weak(peak, live)) {
  }
}

// Allocations still to succeed before the failing ones, and how many fail.
inline std::atomic<std::size_t> g_until_failure{0};
inline std::atomic<std::size_t> g_failures_left{0};

}  // namespace allocation_detail

#if defined(NTHROOTS_ALLOCATION_HOOKS)
inline constexpr bool kAllocationsCanFail = false;
#else
inline constexpr bool kAllocationsCanFail = true;
#endif

/// While it lives, after `succeeding` more allocations the next `failing`
/// ones (by default all) throw std::bad_alloc, on every thread.
class FailingAllocations {
 public:
  explicit FailingAllocations(std::size_t succeeding, std::size_t failing = SIZE_MAX) {
    allocation_detail::g_until_failure.store(succeeding);
    allocation_detail::g_failures_left.store(failing);
  }
  ~FailingAllocations() { allocation_detail::g_failures_left.store(0); }
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
};

namespace allocation_detail {

inline bool NextFails() {
  if (g_failures_left.load() == 0) return false;
  std::size_t until = g_until_failure.load();
  while (until > 0) {
    if (g_until_failure.compare_exchange_weak(until, until - 1)) return false;
  }
  std::size_t left = g_failures_left.load();
  while (left > 0) {
    if (g_failures_left.compare_exchange_weak(left, left == SIZE_MAX ? left : left - 1)) return true;
  }
  return false;
}

#if defined(NTHROOTS_ALLOCATION_HOOKS)

inline void OnMalloc(const volatile void*, std::size_t size) { Count(size); }
inline void OnFree(const volatile void* p) {
  if (p != nullptr) g_live_bytes.fetch_sub(__sanitizer_get_allocated_size(p));
}
inline const int kHooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);

#else

// Each block carries its size in front, so that a free knows what it gives
// back; 16 bytes keep the block aligned as malloc's own.
inline constexpr std::size_t kHeader = 16;

inline void* Allocate(std::size_t size) {
  if (NextFails()) throw std::bad_alloc();
  void* base = std::malloc(size + kHeader);
  if (base == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(base) = size;
  Count(size);
  return static_cast<char*>(base) + kHeader;
}

inline void Free(void* p) noexcept {
  if (p == nullptr) return;
  char* base = static_cast<char*>(p) - kHeader;
  g_live_bytes.fetch_sub(*reinterpret_cast<std::size_t*>(base));
  std::free(base);
}

#endif

}  // namespace allocation_detail
}  // namespace nthroots::testing

#if !defined(NTHROOTS_ALLOCATION_HOOKS)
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
#endif
