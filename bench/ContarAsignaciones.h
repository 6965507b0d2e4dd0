#pragma once
// Counting heap allocations in a benchmark program: replacements of the global allocation functions (malloc and
// free underneath, as the default ones) that count every `new`. Include it in one file of each program only.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace rieles::bench {
inline std::atomic<std::size_t> gAllocs{0};
}  // namespace rieles::bench

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    rieles::bench::gAllocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
