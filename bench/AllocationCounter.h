#pragma once
// Counts the benchmark's heap allocations (operator new, replaced for the whole program), so a
// benchmark can report what a frame allocates. Include it in one file of one benchmark only.
// A benchmark may also set onAllocation to look at each allocation as it happens (where it
// comes from, say); the hook guards itself against allocating.
#include <atomic>
#include <cstdlib>
#include <new>

// The replacements pair malloc with free on purpose; the compiler cannot see that they match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long long> gAllocs{0};
std::atomic<void (*)()> gOnAllocation{nullptr};

void counted() {
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    if (auto* hook = gOnAllocation.load(std::memory_order_relaxed)) hook();
}
}  // namespace

/// Heap allocations through operator new since the start.
inline long long heapAllocations() {
    return gAllocs.load(std::memory_order_relaxed);
}

/// Calls hook on every allocation from now on (nullptr: none).
inline void onAllocation(void (*hook)()) {
    gOnAllocation.store(hook, std::memory_order_relaxed);
}

void* operator new(std::size_t n) {
    counted();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    counted();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
    counted();
    const std::size_t al = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
