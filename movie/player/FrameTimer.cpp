/*
 * Starts the periodic tick timers: by default each timer runs its own thread that waits on a
 * condition variable until each due time and then calls the tick, and when a process-wide factory
 * is set, that factory makes the timer instead. The factory is read and replaced under one lock.
 */
#include "movie/player/FrameTimer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
class CThreadTimer final : public CVmvFrameTimer
{
public:
    CThreadTimer(double periodMs, VmvTimerTick tick) : m_Tick(std::move(tick))
    {
        // A period below 1 ms is raised to 1 ms.
        const auto period = std::chrono::duration<double, std::milli>(periodMs > 1.0 ? periodMs : 1.0);
        m_Thread = std::thread([this, period] { Run(period); });
    }
    ~CThreadTimer() override { Kill(); }

    void Kill() override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bStop = true;
        }
        m_Wake.notify_all();
        // A Kill called from the tick itself runs on the timer's thread, which cannot join itself;
        // Run then returns at its next wait.
        if (m_Thread.joinable() && m_Thread.get_id() != std::this_thread::get_id())
            m_Thread.join();
    }

private:
    void Run(std::chrono::duration<double, std::milli> period)
    {
        const auto start = std::chrono::steady_clock::now();
        for (uint64_t k = 1;; ++k)
        {
            // Due times count from the start rather than from the last tick, so a late tick does
            // not push the later ones back: at 66.67 ms, tick 3 is due at 200 ms.
            const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(period * double(k));
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                if (m_Wake.wait_until(lock, due, [this] { return m_bStop; }))
                    return;
            }
            // The tick runs outside the lock, so Kill can set the stop flag meanwhile; its join
            // still waits for the tick to end.
            m_Tick();
        }
    }

    VmvTimerTick m_Tick;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_bStop = false;
    std::thread m_Thread;
};

std::mutex g_factoryLock;
VmvTimerFactory g_factory;
} // namespace

std::unique_ptr<CVmvFrameTimer> StartVmvFrameTimer(double periodMs, VmvTimerTick tick)
{
    VmvTimerFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_factoryLock);
        // The factory is copied under the lock and called outside it.
        factory = g_factory;
    }
    if (factory)
        return factory(periodMs, std::move(tick));
    return std::make_unique<CThreadTimer>(periodMs, std::move(tick));
}

void SetVmvTimerFactory(VmvTimerFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    g_factory = std::move(factory);
}
