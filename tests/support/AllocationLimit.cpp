/*
 * Replaces the program's global operator new and operator delete so that each replaced form of new
 * passes through Allocate, which can refuse a request of one exact size or any request over a
 * limit. AllocationLimit and AllocationRefusal set these shared atomics for their lifetime and
 * clear them when destroyed. Each replaced delete frees with std::free, matching the std::malloc
 * that Allocate uses.
 */
#include "support/AllocationLimit.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// 0: no limit.
std::atomic<size_t> g_limit{0};
// Raised only by refusals under the limit, never by exact-size refusals.
std::atomic<size_t> g_largestRefused{0};
// 0: no size refused.
std::atomic<size_t> g_refusedSize{0};
// Counts exact-size refusals only.
std::atomic<size_t> g_refusals{0};

void* Allocate(size_t size, bool nothrow)
{
    const size_t refused = g_refusedSize.load(std::memory_order_relaxed);
    // The exact-size check comes first, so a request both of that size and over the limit counts
    // only here.
    if (refused != 0 && size == refused)
    {
        ++g_refusals;
        if (nothrow)
            return nullptr;
        throw std::bad_alloc();
    }
    size_t limit = g_limit.load(std::memory_order_relaxed);
    if (limit != 0 && size > limit)
    {
        size_t largest = g_largestRefused.load(std::memory_order_relaxed);
        // A failed compare_exchange_weak reloads largest, so the loop ends once the stored value
        // is at least size. Example: with 300 stored, a refused 500 stores 500 and a later refused
        // 400 leaves 500.
        while (size > largest && !g_largestRefused.compare_exchange_weak(largest, size))
        {
        }
        if (nothrow)
            return nullptr;
        throw std::bad_alloc();
    }
    // std::malloc(0) may return null, so a zero-byte new asks for one byte and still gets a
    // distinct pointer.
    void* p = std::malloc(size ? size : 1);
    if (!p && !nothrow)
        throw std::bad_alloc();
    return p;
}
} // namespace

void* operator new(size_t size) { return Allocate(size, false); }
void* operator new[](size_t size) { return Allocate(size, false); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size, true); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size, true); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace test
{
AllocationLimit::AllocationLimit(size_t bytes)
{
    // Reset first, so LargestRefused reports only requests made during this limit's lifetime.
    g_largestRefused = 0;
    g_limit = bytes;
}

AllocationLimit::~AllocationLimit() { g_limit = 0; }

size_t AllocationLimit::LargestRefused() const { return g_largestRefused; }

AllocationRefusal::AllocationRefusal(size_t exactSize)
{
    // Cleared before arming, so Refused counts only this refusal's hits.
    g_refusals = 0;
    g_refusedSize = exactSize;
}

AllocationRefusal::~AllocationRefusal() { g_refusedSize = 0; }

size_t AllocationRefusal::Refused() const { return g_refusals.load(); }
} // namespace test
