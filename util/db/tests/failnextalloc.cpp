// The replaced global allocation functions behind failnextalloc.h.
#include "util/db/tests/failnextalloc.h"

#include <cstdlib>
#include <new>

namespace {

// Per thread, so that a failure armed here never lands in another thread.
thread_local bool t_failNext = false;

}  // namespace

void dbtest::FailNextAllocation() { t_failNext = true; }

bool dbtest::AllocationFailurePending() { return t_failNext; }

void* operator new(std::size_t size) {
    if (t_failNext) {
        t_failNext = false;
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size != 0 ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }
