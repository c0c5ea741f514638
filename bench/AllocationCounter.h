#pragma once
// Counts every allocation of the program through a replaced global operator new, so that a
// benchmark can report allocations per operation. Include it in exactly one source file of a
// benchmark program (the replacement is program-wide).

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long long> g_allocations{0};

// GCC's optimiser pairs these replacements with the library's own operator new and warns of a
// mismatch that does not exist: both sides here are malloc and free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
