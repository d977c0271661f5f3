#include <cstdint>
#include <new>

#include "platform/engine/Routine.h"

namespace lapida::detail {
namespace {

// Blocks of routine frames and records go back to a free list of their size class instead of
// the heap: a routine started on every hit (a blink, a flash) then costs no allocation once the
// first few have run. Per thread, as a routine ends on the thread it ran on.
constexpr std::size_t kGrain = 64;
constexpr std::size_t kClasses = 32;  // up to 2 KB; bigger frames use the heap

struct FreeBlock {
    FreeBlock* next;
};

struct Pools {
    FreeBlock* free[kClasses] = {};
    bool gone = false;  // the thread is ending: what is freed later goes straight to the heap
    Pools() = default;
    Pools(const Pools&) = delete;
    Pools& operator=(const Pools&) = delete;
    ~Pools() {
        gone = true;
        for (FreeBlock*& head : free)
            while (head) ::operator delete(std::exchange(head, head->next));
    }
};

thread_local Pools tPools;

std::size_t classOf(std::size_t n) {
    return (n + kGrain - 1) / kGrain - 1;
}

}  // namespace

void* routineAlloc(std::size_t n) {
    const std::size_t k = classOf(n ? n : 1);
    if (k >= kClasses || tPools.gone) return ::operator new((k + 1) * kGrain);
    if (FreeBlock* b = tPools.free[k]) {
        tPools.free[k] = b->next;
        return b;
    }
    return ::operator new((k + 1) * kGrain);
}

void routineFree(void* p, std::size_t n) noexcept {
    if (!p) return;
    const std::size_t k = classOf(n ? n : 1);
    if (k >= kClasses || tPools.gone) {
        ::operator delete(p);
        return;
    }
    auto* b = static_cast<FreeBlock*>(p);
    b->next = tPools.free[k];
    tPools.free[k] = b;
}

}  // namespace lapida::detail
