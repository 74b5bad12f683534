// Events as the Windows ones: set on one thread, waited on by another; an auto-reset event lets one
// wait through and is reset by it, a manual-reset event stays set until it is reset.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CEvent
{
public:
    static constexpr uint32_t FOREVER = 0xFFFFFFFFu;

    explicit CEvent(bool manualReset = false, bool signalled = false)
        : m_ManualReset(manualReset), m_Signalled(signalled)
    {
    }
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void Set();
    void Reset();
    // Waits until the event is set or ms milliseconds have passed (FOREVER: no limit; 0: only
    // looks); true when it was set. An auto-reset event is reset by the wait that sees it set.
    bool Wait(uint32_t ms);

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    const bool m_ManualReset;
    bool m_Signalled;
};
