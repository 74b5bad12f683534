// Timed lists: what buffers need of them when they stop or are released.
//
// No list is started here yet (streams bring them): stopping a list releases it under the list
// lock, which stops its buffer, frees its items and takes the buffer's timed-list mark away.
#include "sound/library/SoundManager.h"

#include "platform/system/Sync.h"

#include <cstdlib>

int32_t CSoundManager::StopTimedList(SoundBuffer* buffer)
{
    if (!buffer || buffer->tag != SOUND_TAG_BUFFER)
        return 1;
    if (m_ListLock)
    {
        CCriticalSectionLock lock(*m_ListLock);
        ReleaseTimedList(buffer);
    }
    else
        ReleaseTimedList(buffer);
    return 1;
}

void CSoundManager::ReleaseTimedList(SoundBuffer* buffer)
{
    buffer->timerId = 0;
    buffer->stopEvent = nullptr;
    if (buffer->buffer)
        buffer->buffer->Stop();
    std::free(buffer->items);
    buffer->items = nullptr;
    buffer->itemCount = 0;
    buffer->listActive = 0;
    buffer->flags &= ~SOUND_BUFFER_TIMED_LIST;
}
