#include "platform/system/Timer.h"

#include "platform/system/Clock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr UINT MAX_DELAY = 1000000;

struct Timer
{
    UINT id;
    UINT period;
    uint64_t due; // on the service's 64-bit clock
    bool periodic;
    LPTIMECALLBACK callback;
    DWORD_PTR user;
};

// The timers and their thread. Made once and kept for the whole process (the thread is never
// joined: it sleeps while there is nothing to do).
class CTimerService
{
public:
    UINT Add(UINT delay, LPTIMECALLBACK callback, DWORD_PTR user, bool periodic);
    TIMERRESULT Kill(UINT id);
    void SetManual(bool manual);
    void RunDue();
    void SetCreationFailure(bool fail)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_CreationFails = fail;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Timers.size();
    }

private:
    void Loop();
    // Milliseconds of timeGetTime, widened to 64 bits; a clock that goes back counts as standing
    // still. Under the lock.
    uint64_t Now();
    // The index of the timer due first, or -1.
    int First() const;
    // Runs the first timer, which is due; leaves the lock while its callback runs.
    void RunFirst(std::unique_lock<std::mutex>& lock, uint64_t now);
    bool OnTimerThread() const { return m_ThreadStarted && std::this_thread::get_id() == m_ThreadId; }

    std::mutex m_Mutex;
    std::condition_variable m_Wake; // the thread waits on it
    std::condition_variable m_Idle; // kills and manual runs wait on it
    std::vector<Timer> m_Timers;    // in the order they were made
    UINT m_NextId = 1;
    UINT m_Running = 0; // the timer whose callback runs now
    bool m_ThreadStarted = false;
    std::thread::id m_ThreadId;
    bool m_Manual = false;
    uint64_t m_RunsAsked = 0;
    uint64_t m_RunsDone = 0;
    bool m_CreationFails = false;
    bool m_ClockStarted = false;
    uint32_t m_LastTime = 0;
    uint64_t m_Clock = 0;
};

CTimerService& Service()
{
    static CTimerService* service = new CTimerService;
    return *service;
}

uint64_t CTimerService::Now()
{
    uint32_t t = timeGetTime();
    if (m_ClockStarted)
    {
        uint32_t delta = t - m_LastTime;
        if (delta < 0x80000000u)
            m_Clock += delta;
    }
    m_ClockStarted = true;
    m_LastTime = t;
    return m_Clock;
}

int CTimerService::First() const
{
    int first = -1;
    for (size_t i = 0; i < m_Timers.size(); ++i)
        if (first < 0 || m_Timers[i].due < m_Timers[first].due)
            first = static_cast<int>(i);
    return first;
}

UINT CTimerService::Add(UINT delay, LPTIMECALLBACK callback, DWORD_PTR user, bool periodic)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_CreationFails)
        return 0;
    if (!m_ThreadStarted)
    {
        std::thread thread([this] { Loop(); });
        m_ThreadId = thread.get_id();
        m_ThreadStarted = true;
        thread.detach();
    }
    UINT id = m_NextId;
    for (;;)
    {
        bool used = id == 0 || id == m_Running;
        for (const Timer& t : m_Timers)
            used = used || t.id == id;
        if (!used)
            break;
        ++id;
    }
    m_NextId = id + 1;
    m_Timers.push_back(Timer{id, delay, Now() + delay, periodic, callback, user});
    m_Wake.notify_all();
    return id;
}

TIMERRESULT CTimerService::Kill(UINT id)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    bool found = false;
    for (size_t i = 0; i < m_Timers.size(); ++i)
        if (m_Timers[i].id == id)
        {
            m_Timers.erase(m_Timers.begin() + static_cast<std::ptrdiff_t>(i));
            found = true;
            break;
        }
    if (!found && (id == 0 || m_Running != id))
        return TIMERR_INVALID;
    if (!OnTimerThread())
        m_Idle.wait(lock, [&] { return m_Running != id; });
    m_Wake.notify_all();
    return TIMERR_NOERROR;
}

void CTimerService::SetManual(bool manual)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The timer clock goes on from where it stands: a jump of the clock source made with the switch
    // (a test's clock installed or removed just before) does not count.
    m_LastTime = timeGetTime();
    m_ClockStarted = true;
    m_Manual = manual;
    m_Wake.notify_all();
}

void CTimerService::RunDue()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (!m_ThreadStarted || OnTimerThread())
        return;
    uint64_t ask = ++m_RunsAsked;
    m_Wake.notify_all();
    m_Idle.wait(lock, [&] { return m_RunsDone >= ask || !m_Manual; });
}

void CTimerService::RunFirst(std::unique_lock<std::mutex>& lock, uint64_t now)
{
    int first = First();
    Timer t = m_Timers[static_cast<size_t>(first)];
    if (t.periodic)
    {
        uint64_t& due = m_Timers[static_cast<size_t>(first)].due;
        due += t.period;
        // Behind by a whole period or more: the missed ticks are dropped (real time only; manual
        // runs play every tick).
        if (!m_Manual && due <= now)
            due += ((now - due) / t.period + 1) * t.period;
    }
    else
        m_Timers.erase(m_Timers.begin() + first);
    m_Running = t.id;
    lock.unlock();
    t.callback(t.id, 0, t.user, 0, 0);
    lock.lock();
    m_Running = 0;
    m_Idle.notify_all();
}

void CTimerService::Loop()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        if (m_Manual)
        {
            if (m_RunsDone >= m_RunsAsked)
            {
                m_Wake.wait(lock);
                continue;
            }
            uint64_t served = m_RunsAsked;
            uint64_t now = Now();
            for (int first = First(); first >= 0 && m_Manual && m_Timers[static_cast<size_t>(first)].due <= now;
                 first = First())
                RunFirst(lock, now);
            m_RunsDone = served;
            m_Idle.notify_all();
            continue;
        }
        m_RunsDone = m_RunsAsked;
        int first = First();
        if (first < 0)
        {
            m_Wake.wait(lock);
            continue;
        }
        uint64_t now = Now();
        uint64_t due = m_Timers[static_cast<size_t>(first)].due;
        if (due > now)
        {
            m_Wake.wait_for(lock, std::chrono::milliseconds(due - now));
            continue;
        }
        RunFirst(lock, now);
    }
}
} // namespace

UINT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags)
{
    if (!callback || delay < 1 || delay > MAX_DELAY || (flags & ~TIME_PERIODIC))
        return 0;
    return Service().Add(delay, callback, user, (flags & TIME_PERIODIC) != 0);
}

TIMERRESULT timeKillEvent(UINT id) { return Service().Kill(id); }

void SetTimersManual(bool manual) { Service().SetManual(manual); }

void RunDueTimers() { Service().RunDue(); }

void SetTimerCreationFailure(bool fail) { Service().SetCreationFailure(fail); }

size_t CountTimers() { return Service().Count(); }
