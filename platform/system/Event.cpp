#include "platform/system/Event.h"

#include <chrono>

void CEvent::Set()
{
    // Notified under the lock: a waiter that sees the event set may destroy it at once.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Signalled = true;
    if (m_ManualReset)
        m_Changed.notify_all();
    else
        m_Changed.notify_one();
}

void CEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Signalled = false;
}

bool CEvent::Wait(uint32_t ms)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    auto set = [this] { return m_Signalled; };
    bool signalled;
    if (ms == FOREVER)
    {
        m_Changed.wait(lock, set);
        signalled = true;
    }
    else
        signalled = m_Changed.wait_for(lock, std::chrono::milliseconds(ms), set);
    if (signalled && !m_ManualReset)
        m_Signalled = false;
    return signalled;
}
