#include "platform/system/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>
#include <xmmintrin.h>

namespace
{
constexpr uint32_t kThreadCounts[] = {1, 2, 3, 8};

// Counts how often each part ran.
std::vector<int> RunCounting(uint32_t parts)
{
    std::vector<std::atomic<int>> runs(parts);
    CThreadPool::Get().Run(parts, [&](uint32_t i) { runs[i].fetch_add(1); });
    std::vector<int> out;
    for (auto& r : runs)
        out.push_back(r.load());
    return out;
}
} // namespace

TEST(ThreadPoolTest, EveryPartRunsOnceAtEveryThreadCount)
{
    for (uint32_t threads : kThreadCounts)
    {
        CThreadCountScope scope(threads);
        EXPECT_EQ(CThreadPool::Get().GetThreadCount(), threads);
        for (uint32_t parts : {0u, 1u, 2u, 5u, 64u, 1000u})
            for (int round = 0; round < 3; ++round)
                EXPECT_EQ(RunCounting(parts), std::vector<int>(parts, 1)) << threads << " threads, " << parts << " parts";
    }
}

TEST(ThreadPoolTest, ThreadsStartedAfterEarlierWorkTakeOnlyTheirOwn)
{
    // Each change of the count restarts the threads, after pieces of work already done.
    for (int round = 0; round < 200; ++round)
    {
        CThreadCountScope scope(kThreadCounts[1 + round % 3]);
        ASSERT_EQ(RunCounting(9), std::vector<int>(9, 1)) << round;
        ASSERT_EQ(RunCounting(2), std::vector<int>(2, 1)) << round;
    }
}

TEST(ThreadPoolTest, OneThreadRunsThePartsInOrderOnTheCaller)
{
    CThreadCountScope scope(1);
    std::vector<uint32_t> order;
    const std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
    CThreadPool::Get().Run(6, [&](uint32_t i) {
        order.push_back(i);
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
    });
    EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(elsewhere);
}

TEST(ThreadPoolTest, PartsRunAtTheSameTimeOnAsManyThreads)
{
    // Each part waits for all the others to have started: only threads running side by side
    // get them all through (the wait is bounded so that a fault fails instead of hanging).
    for (uint32_t threads : {2u, 3u, 8u})
    {
        CThreadCountScope scope(threads);
        std::mutex mutex;
        std::condition_variable all;
        uint32_t arrived = 0;
        std::set<std::thread::id> ids;
        bool together = true;
        CThreadPool::Get().Run(threads, [&](uint32_t) {
            std::unique_lock<std::mutex> lock(mutex);
            ids.insert(std::this_thread::get_id());
            if (++arrived == threads)
                all.notify_all();
            together &= all.wait_for(lock, std::chrono::seconds(30), [&] { return arrived == threads; });
        });
        EXPECT_TRUE(together) << threads;
        EXPECT_EQ(ids.size(), threads);
    }
}

TEST(ThreadPoolTest, ARunFromAPartOrFromTwoThreadsAtOnceCompletes)
{
    CThreadCountScope scope(3);
    std::atomic<int> inner{0};
    CThreadPool::Get().Run(4, [&](uint32_t) {
        CThreadPool::Get().Run(5, [&](uint32_t) { inner.fetch_add(1); });
    });
    EXPECT_EQ(inner.load(), 20);

    std::atomic<int> total{0};
    auto work = [&] {
        for (int k = 0; k < 50; ++k)
            CThreadPool::Get().Run(7, [&](uint32_t) { total.fetch_add(1); });
    };
    std::thread other(work);
    work();
    other.join();
    EXPECT_EQ(total.load(), 2 * 50 * 7);
}

TEST(ThreadPoolTest, PartsRunWithTheCallersRoundingMode)
{
    CThreadCountScope scope(4);
    const uint32_t saved = _mm_getcsr();
    for (uint32_t rounding : {0x0000u, 0x2000u, 0x4000u, 0x6000u})
    {
        _mm_setcsr((saved & ~0x6000u) | rounding);
        std::vector<uint32_t> seen(16);
        CThreadPool::Get().Run(16, [&](uint32_t i) { seen[i] = _mm_getcsr() & 0x6000u; });
        _mm_setcsr(saved);
        EXPECT_EQ(seen, std::vector<uint32_t>(16, rounding));
    }
}

TEST(ThreadPoolTest, WorkIsSplitIntoNoMorePartsThanItIsWorth)
{
    struct Case
    {
        uint32_t threads;
        uint64_t work, unitsPerPart;
        uint32_t parts;
    };
    const Case cases[] = {
        {8, 786432, 65536, 8}, // a whole screen: every thread
        {8, 200000, 65536, 3}, // a part of it: as many parts as it is worth
        {8, 65535, 65536, 1},  // less than one part's worth: the caller alone
        {8, 0, 65536, 1},      // nothing at all
        {1, 786432, 65536, 1}, // one thread
        {3, 786432, 1, 3},     // never more parts than threads
        {4, 10, 0, 4},         // no least part: one part per unit
    };
    for (const Case& c : cases)
    {
        CThreadCountScope scope(c.threads);
        EXPECT_EQ(CThreadPool::Get().PartsFor(c.work, c.unitsPerPart), c.parts)
            << c.threads << " threads, " << c.work << " / " << c.unitsPerPart;
    }
    // Pixels: a whole 1024 x 768 screen is worth every thread, a band of a few lines one part;
    // the setting makes small pictures worth bands too.
    CThreadCountScope eight(8);
    EXPECT_EQ(CThreadPool::Get().PartsForPixels(1024 * 768), 8u);
    EXPECT_EQ(CThreadPool::Get().PartsForPixels(1024 * 40), 1u);
    // Cheaper pixels ask for more of them a part: a million a part leaves a whole screen to
    // one part, twice that to two.
    EXPECT_EQ(CThreadPool::Get().PartsForPixels(1024 * 768, 1 << 20), 1u);
    EXPECT_EQ(CThreadPool::Get().PartsForPixels(2u << 20, 1 << 20), 2u);
    {
        CPixelsPerPartScope small(1);
        EXPECT_EQ(CThreadPool::Get().PartsForPixels(96 * 72), 8u);
        EXPECT_EQ(CThreadPool::Get().PartsForPixels(96 * 72, 1 << 20), 8u);
    }
    EXPECT_EQ(CThreadPool::Get().PartsForPixels(96 * 72), 1u);
}

TEST(ThreadPoolTest, TheCountFollowsTheSettingOrTheProcessors)
{
    const char* old = std::getenv("ALDANE_THREADS");
    const std::string saved = old ? old : "";
    CThreadCountScope scope(5);
    EXPECT_EQ(CThreadPool::Get().GetThreadCount(), 5u);
    EXPECT_EQ(CThreadPool::Get().SetThreadCount(1000), 5u);
    EXPECT_EQ(CThreadPool::Get().GetThreadCount(), CThreadPool::kMaxThreads);
    setenv("ALDANE_THREADS", "3", 1);
    CThreadPool::Get().SetThreadCount(0);
    EXPECT_EQ(CThreadPool::Get().GetThreadCount(), 3u);
    for (const char* bad : {"0", "three", "", "-2"})
    {
        setenv("ALDANE_THREADS", bad, 1);
        CThreadPool::Get().SetThreadCount(0);
        EXPECT_EQ(CThreadPool::Get().GetThreadCount(), std::min(CThreadPool::ProcessorCount(), CThreadPool::kMaxThreads))
            << bad;
    }
    if (old)
        setenv("ALDANE_THREADS", saved.c_str(), 1);
    else
        unsetenv("ALDANE_THREADS");
}

namespace
{
// Runs work on 4 threads, then leaves through the given way.
[[noreturn]] void WorkThenLeave(bool shutDownFirst)
{
    CThreadPool::Get().SetThreadCount(4);
    std::atomic<int> runs{0};
    CThreadPool::Get().Run(100, [&](uint32_t) { runs.fetch_add(1); });
    if (shutDownFirst)
    {
        // After the shut-down, work runs on the caller alone.
        CThreadPool::Get().Shutdown();
        const std::thread::id caller = std::this_thread::get_id();
        bool elsewhere = false;
        CThreadPool::Get().Run(8, [&](uint32_t) {
            runs.fetch_add(1);
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
        });
        std::exit(runs.load() == 108 && !elsewhere ? 3 : 1);
    }
    std::exit(runs.load() == 100 ? 0 : 1);
}
} // namespace

TEST(ThreadPoolTest, ThePoolShutsDownCleanlyWhenTheProgramExits)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(WorkThenLeave(false), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(WorkThenLeave(true), ::testing::ExitedWithCode(3), "");
}
