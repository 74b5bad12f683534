// The movie player's events and semaphores: each belongs to one player (never shared by name
// between players), and every wait is bounded by a time limit so that no thread waits for ever on
// a player that failed.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// An event, manual-reset (stays set until reset) or auto-reset (one successful wait resets it).
class CVmvEvent
{
public:
    explicit CVmvEvent(bool manualReset) : m_bManual(manualReset) {}

    void Set()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bSet = true;
        }
        m_Changed.notify_all();
    }
    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bSet = false;
    }
    bool IsSet() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_bSet;
    }
    // True when the event was set within ms milliseconds (an auto-reset event is then reset).
    bool Wait(uint32_t ms)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (!m_Changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bSet; }))
            return false;
        if (!m_bManual)
            m_bSet = false;
        return true;
    }

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    const bool m_bManual;
    bool m_bSet = false;
};

// A counting semaphore with a maximum count.
class CVmvSemaphore
{
public:
    CVmvSemaphore(int32_t initial, int32_t maximum) : m_nCount(initial), m_nMaximum(maximum) {}

    // Adds one count (not beyond the maximum); false when the count was at its maximum.
    bool Release()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_nCount >= m_nMaximum)
                return false;
            ++m_nCount;
        }
        m_Changed.notify_one();
        return true;
    }
    // Takes one count when one comes within ms milliseconds.
    bool Wait(uint32_t ms)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (!m_Changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_nCount > 0; }))
            return false;
        --m_nCount;
        return true;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int32_t m_nCount;
    const int32_t m_nMaximum;
};
