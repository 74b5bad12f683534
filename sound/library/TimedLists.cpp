// Timed lists: callbacks at byte positions of a playing buffer, fired by ticks that read the
// buffer's play cursor. The ticks run on a worker thread per list, on a periodic timer per list
// (the timer thread), or on the caller's thread through UpdateTimedLists, as the open flags say.
//
// Every tick holds the list lock from its start to its end, callbacks included. The caller's
// thread stops a list in three steps: it signals the stop event under the lock; it waits, outside
// the lock, for the worker thread to end or for a tick under way on the timer thread to return
// (killing the timer); then, under the lock again, it takes the list away from the buffer. So no
// tick ever touches a list, or a buffer, that the caller has freed. Ticks change no last error of
// the manager: they call the buffer's interface directly.
#include "sound/library/SoundManager.h"

#include "platform/system/Clock.h"
#include "platform/system/Event.h"
#include "platform/system/Sync.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

namespace
{
void KillTimer(UINT id)
{
    if (id)
        timeKillEvent(id);
}

// The size in bytes of a buffer's sound.
DWORD BufferBytes(IDirectSoundBuffer* buffer)
{
    DSBCAPS caps{};
    caps.dwSize = sizeof caps;
    return SUCCEEDED(buffer->GetCaps(&caps)) ? caps.dwBufferBytes : 0;
}
} // namespace

CSoundManager::CListLock::CListLock(const CSoundManager* manager) : m_Lock(manager->m_ListLock)
{
    if (m_Lock)
        m_Lock->Enter();
}

void CSoundManager::CListLock::Unlock()
{
    if (m_Lock)
        m_Lock->Leave();
    m_Lock = nullptr;
}

int32_t CSoundManager::StartTimedList(SoundBuffer* buffer, int32_t count, TimedItem* items)
{
    ClearError();
    if (Refuse(buffer, SOUND_TAG_BUFFER, 1))
        return 0;
    if (count <= 0)
        return Fail(SOUND_ERROR_ARGUMENT, 2);
    if (!items)
        return Fail(SOUND_ERROR_ARGUMENT, 3);
    // A list still running on the buffer ends first, its thread or timer with it.
    StopTimedList(buffer);
    std::stable_sort(items, items + count,
                     [](const TimedItem& a, const TimedItem& b) { return a.position < b.position; });

    CListLock lock(this);
    auto* copy = static_cast<TimedItem*>(std::malloc(sizeof(TimedItem) * static_cast<size_t>(count)));
    if (!copy)
        return Fail(SOUND_ERROR_FATAL, 0);
    std::memcpy(copy, items, sizeof(TimedItem) * static_cast<size_t>(count));
    auto drop = [&](int32_t code, uint32_t detail) {
        std::free(copy);
        buffer->items = nullptr;
        buffer->itemCount = 0;
        buffer->listActive = 0;
        return Fail(code, detail);
    };
    buffer->listActive = 1;
    buffer->itemCount = count;
    buffer->items = copy;
    for (int32_t i = 0; i < count; ++i)
    {
        TimedItem& item = copy[i];
        item.value = static_cast<uint32_t>(item.position);
        if ((item.flags & 0x1) && item.position >= 1)
        {
            LoadedSound* owner = buffer->owner;
            if (!owner || owner->tag != SOUND_TAG_LOADED || !owner->desc.lpwfxFormat)
                return drop(SOUND_ERROR_PERCENT, 0);
            // In 64 bits: a percentage of a sound above 42 MB does not overflow.
            uint64_t at = static_cast<uint64_t>(item.position) * owner->desc.dwBufferBytes / 100;
            item.position = static_cast<int32_t>(static_cast<uint32_t>(at) - owner->desc.lpwfxFormat->nBlockAlign);
            item.flags &= ~0x2u;
        }
    }
    buffer->currentItem = 0;
    buffer->manager = this;
    buffer->listSawPlaying = 0;
    buffer->listWaitsForWrap = 0;
    buffer->timerId = 0;
    buffer->thread = nullptr;
    buffer->doneEvent = nullptr;
    if (!(buffer->stopEvent = new (std::nothrow) CEvent(false, false)))
        return drop(SOUND_ERROR_NOTIFY, 0);
    if (m_OpenFlags & SOUND_OPEN_NO_LIST_THREAD)
    {
        // A timer that cannot be made leaves a list that only UpdateTimedLists ticks.
        if (m_OpenFlags & SOUND_OPEN_LIST_TIMER)
            buffer->timerId = timeSetEvent(m_TimerPeriod, 0, TimedListTimerProc, reinterpret_cast<DWORD_PTR>(buffer),
                                           TIME_PERIODIC);
        return 1;
    }
    auto fail = [&] {
        delete buffer->stopEvent;
        buffer->stopEvent = nullptr;
        delete buffer->doneEvent;
        buffer->doneEvent = nullptr;
        return drop(SOUND_ERROR_NOTIFY, 0);
    };
    if (!(buffer->doneEvent = new (std::nothrow) CEvent(false, false)))
        return fail();
    try
    {
        std::thread worker(TimedListThread, buffer);
        buffer->thread = reinterpret_cast<HANDLE>(worker.native_handle());
        worker.detach();
    }
    catch (const std::system_error&)
    {
        return fail();
    }
    return 1;
}

void CSoundManager::TickTimedList(SoundBuffer* buffer)
{
    if (!buffer || buffer->tag != SOUND_TAG_BUFFER)
        return;
    UINT timer = 0;
    {
        CListLock lock(this);
        if (!buffer->listActive || buffer->itemCount <= 0 || !buffer->items || !buffer->buffer)
            return;
        IDirectSoundBuffer* ds = buffer->buffer;
        DWORD cursor = 0;
        if (FAILED(ds->GetCurrentPosition(&cursor, nullptr)))
            return;
        const uint32_t flags = buffer->flags;
        const int32_t count = buffer->itemCount;
        const TimedItem* items = buffer->items;
        if (!(flags & (SOUND_PLAY_LOOP | SOUND_BUFFER_PAUSED)))
        {
            // A buffer without loop that has stopped after the list saw it play has played to its
            // end, where its cursor went back to 0: the list sees the cursor at the end, so that
            // the items up to the last frame fire.
            DWORD status = 0;
            bool playing = SUCCEEDED(ds->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
            if (playing)
                buffer->listSawPlaying = 1;
            else if (buffer->listSawPlaying)
                cursor = BufferBytes(ds);
        }
        if (buffer->listWaitsForWrap)
        {
            // The list started over before the cursor came round: it waits until the cursor is
            // back at or before the last item.
            if (static_cast<int32_t>(cursor) > items[count - 1].position)
                return;
            buffer->listWaitsForWrap = 0;
        }
        const int32_t i = buffer->currentItem;
        const int32_t p = items[i].position;
        const int32_t q = items[i == 0 ? count - 1 : i - 1].position;
        const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(p) - cursor);
        const int32_t g = static_cast<int32_t>(static_cast<uint32_t>(p) - static_cast<uint32_t>(q));
        if (!(d < 0 || (g > 0 && d > g)))
            return;
        if (items[i].callback)
            items[i].callback(this, buffer, items[i].value);
        // The callback may not end the list (the lock is held), but it may have failed it.
        if (!buffer->listActive || buffer->items != items)
            return;
        if (++buffer->currentItem < count)
            return;
        if ((buffer->flags & SOUND_PLAY_LOOP) && !buffer->stopEvent->Wait(0))
        {
            buffer->currentItem = 0;
            buffer->listWaitsForWrap = 1;
            return;
        }
        // Ended, or stopped. With a worker thread, the thread's loop ends; without, the list goes.
        if (m_OpenFlags & SOUND_OPEN_NO_LIST_THREAD)
            timer = DetachTimedList(buffer);
    }
    KillTimer(timer);
}

void CSoundManager::TimedListThread(SoundBuffer* buffer)
{
    CSoundManager* manager = buffer->manager;
    CEvent* done = buffer->doneEvent;
    for (;;)
    {
        {
            CListLock lock(manager);
            if (buffer->currentItem == buffer->itemCount)
                break;
        }
        if (buffer->stopEvent->Wait(0))
            break;
        manager->TickTimedList(buffer);
        Sleep(manager->m_TimerPeriod);
    }
    {
        CListLock lock(manager);
        buffer->thread = nullptr;
    }
    // The last touch of the buffer: its owner may free everything once the event is set.
    done->Set();
}

void CSoundManager::TimedListTimerProc(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* buffer = reinterpret_cast<SoundBuffer*>(user);
    buffer->manager->TickTimedList(buffer);
}

int32_t CSoundManager::StopTimedList(SoundBuffer* buffer)
{
    if (!buffer || buffer->tag != SOUND_TAG_BUFFER)
        return 1;
    CEvent* done = nullptr;
    UINT timer = 0;
    {
        CListLock lock(this);
        if (!buffer->listActive)
            return 1;
        if (buffer->stopEvent)
            buffer->stopEvent->Set();
        done = buffer->doneEvent;
        // The timer goes now, outside the lock: a tick waiting for the lock may run once more, and
        // the kill returns after it.
        timer = buffer->timerId;
        buffer->timerId = 0;
    }
    KillTimer(timer);
    if (done)
    {
        done->Wait(CEvent::FOREVER);
        CListLock lock(this);
        if (buffer->doneEvent == done)
            buffer->doneEvent = nullptr;
        delete done;
    }
    ReleaseTimedList(buffer);
    return 1;
}

void CSoundManager::ReleaseTimedList(SoundBuffer* buffer)
{
    if (!buffer || buffer->tag != SOUND_TAG_BUFFER)
        return;
    UINT timer;
    {
        CListLock lock(this);
        timer = DetachTimedList(buffer);
    }
    KillTimer(timer);
}

UINT CSoundManager::DetachTimedList(SoundBuffer* buffer)
{
    // The list may have gone while the caller waited for the lock.
    if (!buffer->listActive)
        return 0;
    UINT timer = buffer->timerId;
    buffer->timerId = 0;
    delete buffer->stopEvent;
    buffer->stopEvent = nullptr;
    if (buffer->buffer)
        buffer->buffer->Stop();
    std::free(buffer->items);
    buffer->items = nullptr;
    buffer->itemCount = 0;
    buffer->currentItem = 0;
    buffer->listActive = 0;
    buffer->flags &= ~SOUND_BUFFER_TIMED_LIST;
    return timer;
}

int32_t CSoundManager::UpdateTimedLists()
{
    UnloadPlayOnceSounds(false);
    ClearError();
    if (NotOpen())
        return 0;
    uint32_t now = timeGetTime();
    if (!m_UpdateStarted)
    {
        m_UpdateStarted = true;
        m_LastUpdate = now;
    }
    if (now - m_LastUpdate > m_TimerPeriod)
    {
        m_LastUpdate = timeGetTime();
        for (int32_t i = 0; i < m_BufferTableSize; ++i)
            if (SoundBuffer* b = m_BufferTable[i]; b && (b->flags & SOUND_BUFFER_TIMED_LIST))
                TickTimedList(b);
    }
    return 1;
}
