#pragma once
// Counts heap allocations so a test can show that a hot path allocates nothing: every `new` of the program,
// and those of the calling thread. Replaces the global allocation functions (malloc and free underneath):
// include it in one file of a test program only. Sanitizer builds keep their own allocator, so there
// RIELES_COUNT_ALLOCATIONS is 0 and nothing is counted (skip the test).

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define RIELES_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(RIELES_SANITIZED)
#define RIELES_COUNT_ALLOCATIONS 0
#else
#define RIELES_COUNT_ALLOCATIONS 1
#endif

namespace rieles::test {
inline std::atomic<long> gAllocations{0};
inline thread_local long tThreadAllocations = 0;
}  // namespace rieles::test

#if RIELES_COUNT_ALLOCATIONS
// GCC pairs the inlined malloc of the replacement new with this free and warns at -O2; the pair is right.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    rieles::test::gAllocations.fetch_add(1, std::memory_order_relaxed);
    ++rieles::test::tThreadAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
#endif
