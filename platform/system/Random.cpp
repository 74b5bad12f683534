/*
 * Implements CrtRand and CrtSrand on one shared state. A compare-and-swap loop advances it, so
 * concurrent callers each take a distinct step. For example, seed 1 steps to 2745024, and 2745024
 * >> 16 gives 41.
 */
#include "platform/system/Random.h"

#include <atomic>
#include <cstdint>

namespace
{
std::atomic<uint32_t> g_state{1};
}

int CrtRand()
{
    uint32_t x = g_state.load(std::memory_order_relaxed);
    uint32_t next;
    do
    {
        next = CCrtRandom::Step(x);
    } while (!g_state.compare_exchange_weak(x, next, std::memory_order_relaxed));
    return CCrtRandom::Value(next);
}

void CrtSrand(unsigned seed) { g_state.store(seed, std::memory_order_relaxed); }
