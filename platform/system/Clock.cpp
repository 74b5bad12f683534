/*
 * Provides QueryPerformanceFrequency, QueryPerformanceCounter, timeGetTime and Sleep on top of
 * std::chrono's steady clock. Hooks can replace the clock source or the sleep, or make the
 * frequency query fail. One mutex guards all three hook settings. The counter runs in nanoseconds,
 * so the fixed frequency of 1000000000 matches it.
 */
#include "platform/system/Clock.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace
{
std::mutex g_lock;
std::function<uint64_t()> g_source;
std::function<void(uint32_t)> g_sleep;
bool g_frequencyFails = false;

uint64_t Nanoseconds()
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // The replacement source is called while g_lock is held, so it must not call any function
        // of this file.
        if (g_source)
            return g_source();
    }
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}
} // namespace

bool QueryPerformanceFrequency(uint64_t* frequency)
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (g_frequencyFails)
            return false;
    }
    if (frequency)
        *frequency = 1000000000ull;
    return true;
}

bool QueryPerformanceCounter(uint64_t* count)
{
    if (count)
        *count = Nanoseconds();
    return true;
}

// The result is milliseconds truncated to 32 bits, so it wraps about every 49.7 days (2^32 ms).
uint32_t timeGetTime() { return static_cast<uint32_t>(Nanoseconds() / 1000000ull); }

void Sleep(uint32_t ms)
{
    std::function<void(uint32_t)> handler;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // The handler is copied under the lock and then called without it, so it may call
        // SetSleepHandler itself.
        handler = g_sleep;
    }
    if (handler)
    {
        handler(ms);
        return;
    }
    // A request of 0 ms only yields the thread.
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SetClockSource(std::function<uint64_t()> nanoseconds)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_source = std::move(nanoseconds);
}

void SetSleepHandler(std::function<void(uint32_t)> handler)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_sleep = std::move(handler);
}

void SetPerformanceFrequencyFailure(bool fail)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_frequencyFails = fail;
}
