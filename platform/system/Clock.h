// Performance counter, millisecond timer and sleeping.
// Tests may replace the time source and the sleep with functions of their own.
#pragma once
#include <cstdint>
#include <functional>

// Counts per second of the performance counter.
bool QueryPerformanceFrequency(uint64_t* frequency);
// Current count of the performance counter.
bool QueryPerformanceCounter(uint64_t* count);
// Milliseconds since an arbitrary origin, unsigned 32-bit, wrapping.
uint32_t timeGetTime();
// Suspends the calling thread for ms milliseconds.
void Sleep(uint32_t ms);

// Test control. The source answers nanoseconds since an arbitrary origin; an empty function
// restores the real clock. The sleep override receives the milliseconds asked for.
void SetClockSource(std::function<uint64_t()> nanoseconds);
void SetSleepHandler(std::function<void(uint32_t)> handler);
// Makes the next QueryPerformanceFrequency fail (test of the clock's failure path).
void SetPerformanceFrequencyFailure(bool fail);
