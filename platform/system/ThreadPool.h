// The program's pool of worker threads, for drawing a frame as horizontal bands on several cores.
//
// One pool for the whole program, started at the first piece of work that wants more than one
// thread and kept until the program ends: the threads wait between pieces of work, and are
// stopped and joined when the program exits (the return from main or exit()). A piece of work is
// a count of parts; Run calls part(i) once for every i, spread over the pool's threads and the
// calling thread, and returns when every part has returned. The parts must be independent (each
// writes memory no other part touches, and throws nothing): the order in which they run is not
// fixed.
//
// The number of threads follows the processors the program may run on; the environment variable
// ALDANE_THREADS (1 to 64) sets it instead, and SetThreadCount changes it (tests, benchmarks).
// With one thread every part runs on the caller, in order, as a plain loop would. A Run made from
// inside a part, or while another thread's Run is in progress, or after the pool has been shut
// down, also runs its parts on the caller, in order.
#pragma once
#include <cstdint>

class CThreadPool
{
public:
    static constexpr uint32_t kMaxThreads = 64;

    // The program's pool.
    static CThreadPool& Get();

    // The threads a Run spreads its parts over, the caller's included (at least 1).
    uint32_t GetThreadCount() const;
    // Sets the thread count (clamped to 1..kMaxThreads; 0 goes back to the processor count or
    // ALDANE_THREADS). Waits for a Run in progress and stops the threads; the new ones start at
    // the next Run. Answers the previous setting (0 when it was the default).
    uint32_t SetThreadCount(uint32_t count);

    // How many parts a piece of work of `work` units is worth: one per `unitsPerPart` units (at
    // least the hand-over of a part to a thread), no more than the threads, at least 1. Splitting
    // smaller work only adds the threads' hand-overs to the processor time of the same result.
    uint32_t PartsFor(uint64_t work, uint64_t unitsPerPart) const;
    // The same for drawing that many pixels, at kPixelsPerPart pixels a part (or the setting).
    static constexpr uint64_t kPixelsPerPart = 65536;
    uint32_t PartsForPixels(uint64_t pixels) const;
    // The same for drawing whose pixels cost less than a rasterizer's: a part draws at least
    // `pixelsPerPart` of them (or the setting, when one is made).
    uint32_t PartsForPixels(uint64_t pixels, uint64_t pixelsPerPart) const;
    // Sets the pixels a part draws at least (0: kPixelsPerPart; tests band small pictures with
    // 1); answers the previous setting.
    uint64_t SetPixelsPerPart(uint64_t pixels);

    // Calls part(i) for i in [0, parts) and returns when all have returned. The parts run with
    // the caller's floating-point control (MXCSR).
    template <class Part>
    void Run(uint32_t parts, Part&& part)
    {
        RunParts(parts, [](void* context, uint32_t i) { (*static_cast<Part*>(context))(i); }, &part);
    }

    // Stops and joins the threads; every later Run runs on its caller. Called at exit.
    void Shutdown();

    // The number of processors the program may run on.
    static uint32_t ProcessorCount();

private:
    using PartProc = void (*)(void* context, uint32_t part);

    CThreadPool();
    ~CThreadPool() = delete; // lives until the process ends (its threads are joined at exit)
    void RunParts(uint32_t parts, PartProc proc, void* context);

    struct Impl;
    Impl* m_pImpl;
};

// Sets the pixels per part while it lives and puts the previous setting back after (tests).
class CPixelsPerPartScope
{
public:
    explicit CPixelsPerPartScope(uint64_t pixels);
    ~CPixelsPerPartScope();
    CPixelsPerPartScope(const CPixelsPerPartScope&) = delete;
    CPixelsPerPartScope& operator=(const CPixelsPerPartScope&) = delete;

private:
    uint64_t m_nSaved;
};

// Forces the pool's thread count while it lives and puts the previous setting back after (tests).
class CThreadCountScope
{
public:
    explicit CThreadCountScope(uint32_t count);
    ~CThreadCountScope();
    CThreadCountScope(const CThreadCountScope&) = delete;
    CThreadCountScope& operator=(const CThreadCountScope&) = delete;

private:
    uint32_t m_nSaved;
};
