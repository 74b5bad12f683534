// Streams and fire-and-forget sounds.
//
// A stream plays a long sound from a looping ring buffer of about one second cut into parts
// (32 parts of a thirty-second of a second by default). The ring carries a timed list: a refill
// item at the last byte of every part reads the next part from the caller's reader into the part
// the play cursor has just left, and an end item at the position where the data ends counts the
// passes of the cursor and stops the ring at the last one (a looping stream reads on from the
// start of its data instead and never ends by itself). A sound shorter than the ring is loaded
// whole and played on a normal buffer. The refills run on the tick's thread under the list lock,
// so the reader callbacks must be usable from there.
//
// PlayOnce plays a sound once and unloads it after its end: the end is marked by the sound's timed
// list, and the sound is unloaded by the next call into the manager that takes care of it (a play,
// a stream operation, UpdateTimedLists, Close), never inside the tick of its own buffer.
#include "sound/library/SoundManager.h"

#include "platform/system/Clock.h"
#include "platform/system/Event.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int32_t DEFAULT_PART_COUNT = 32;

// Request of a stream's ring.
constexpr uint32_t RING_2D = SOUND_REQUEST_2D | SOUND_REQUEST_TIMED_LIST;
constexpr uint32_t RING_3D = SOUND_REQUEST_3D | SOUND_REQUEST_TIMED_LIST;
constexpr uint32_t RING_EMULATED_3D = SOUND_REQUEST_2D | SOUND_REQUEST_TIMED_LIST | SOUND_REQUEST_EMULATED_3D;

SoundStream* StreamOfCurrentItem(SoundBuffer* ring)
{
    return static_cast<SoundStream*>(ring->items[ring->currentItem].user);
}

// Ends a stream from its tick: the list is told to stop and the ring stops at once.
void StopFromTick(SoundBuffer* ring)
{
    ring->stopEvent->Set();
    ring->buffer->Stop();
}
} // namespace

// --- Creating and destroying streams ---

int32_t CSoundManager::CreateStream(const char* name, uint32_t flags, SoundStream** stream, SoundInfoProc info,
                                    SoundReadProc read, SoundSeekProc seek, SoundCloseProc close, void* user)
{
    return OpenStream(nullptr, name, nullptr, false, flags, stream, info, read, seek, close, user, 0);
}

int32_t CSoundManager::CreateStream3D(const char* name, Sound3DParams* block, uint32_t flags, SoundStream** stream,
                                      SoundInfoProc info, SoundReadProc read, SoundSeekProc seek,
                                      SoundCloseProc close, void* user)
{
    return OpenStream(nullptr, name, block, true, flags, stream, info, read, seek, close, user, 0);
}

int32_t CSoundManager::CreateStreamWithCallbacks(const StreamNotifications* notifications, const char* name,
                                                 uint32_t flags, SoundStream** stream, SoundInfoProc info,
                                                 SoundReadProc read, SoundSeekProc seek, SoundCloseProc close,
                                                 void* user)
{
    return OpenStream(notifications, name, nullptr, false, flags, stream, info, read, seek, close, user, 0);
}

int32_t CSoundManager::CreateStream3DWithCallbacks(const StreamNotifications* notifications, const char* name,
                                                   Sound3DParams* block, uint32_t flags, SoundStream** stream,
                                                   SoundInfoProc info, SoundReadProc read, SoundSeekProc seek,
                                                   SoundCloseProc close, void* user)
{
    return OpenStream(notifications, name, block, true, flags, stream, info, read, seek, close, user, 0);
}

int32_t CSoundManager::OpenStream(const StreamNotifications* notifications, const char* name, Sound3DParams* block,
                                  bool is3D, uint32_t flags, SoundStream** out, SoundInfoProc info,
                                  SoundReadProc read, SoundSeekProc seek, SoundCloseProc close, void* user,
                                  uint32_t libraryFlags)
{
    UnloadPlayOnceSounds(false);
    ClearError();
    if (!name)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    if (!info || !read || !seek || !close)
        return Fail(SOUND_ERROR_ARGUMENT, 4);
    if (!out)
        return Fail(SOUND_ERROR_ARGUMENT, 3);
    *out = nullptr;
    auto* s = static_cast<SoundStream*>(std::calloc(1, sizeof(SoundStream)));
    if (!s)
        return Fail(SOUND_ERROR_MEMORY, 0);
    s->tag = SOUND_TAG_STREAM;
    // The notifications are in place before the first tick can run.
    if (notifications)
        s->notify = *notifications;
    uint32_t total = 0, rate = 0, bits = 0, channels = 0;
    if (!info(name, &total, &rate, &bits, &channels, user))
    {
        std::free(s);
        return Fail(SOUND_ERROR_USER_INFO, 0);
    }
    const uint64_t bytesPerSecond = uint64_t{bits / 8} * rate * channels;
    uint64_t partCount = DEFAULT_PART_COUNT;
    uint64_t partSize = ((bytesPerSecond + DEFAULT_PART_COUNT - 1) / DEFAULT_PART_COUNT + 3) & ~uint64_t{3};
    if (flags & SOUND_STREAM_BUFFERING)
    {
        partCount = m_StreamPartCount;
        partSize = m_StreamPartSize;
    }
    const uint64_t ringBytes = partCount * partSize;
    // The reader's values size the ring and divide its duration: a format without bytes per
    // second, a sound of no bytes or of more than 2 GB, or a ring larger than a buffer can be, is
    // refused like a failed info call.
    if (bytesPerSecond == 0 || total == 0 || total > INT32_MAX || ringBytes == 0 || ringBytes > DSBSIZE_MAX)
    {
        close(user);
        std::free(s);
        return Fail(SOUND_ERROR_USER_INFO, 0);
    }
    const uint32_t ring = static_cast<uint32_t>(ringBytes);
    s->total = static_cast<int32_t>(total);
    s->partCount = static_cast<int32_t>(partCount);
    s->partSize = static_cast<int32_t>(partSize);
    s->ringDuration = static_cast<uint32_t>(ringBytes * 1000 / bytesPerSecond);
    s->flags = flags | ((flags & SOUND_STREAM_LOOP) ? uint32_t{SOUND_STREAM_LOOP_MARK} : 0u) | libraryFlags;
    s->info = info;
    s->read = read;
    s->seek = seek;
    s->close = close;
    s->user = user;
    const uint32_t playFlags = s->flags | ((s->flags & SOUND_STREAM_LOOP_MARK) ? uint32_t{SOUND_PLAY_LOOP} : 0u);
    if (total < ring)
        return PlayStreamWhole(s, name, block, is3D, playFlags, out);
    return PlayStreamRing(s, name, block, is3D, playFlags, rate, bits, channels, out);
}

int32_t CSoundManager::PlayStreamWhole(SoundStream* s, const char* name, Sound3DParams* block, bool is3D,
                                       uint32_t playFlags, SoundStream** out)
{
    // The reader opens and closes once more for the load.
    s->close(s->user);
    auto* sound = static_cast<LoadedSound*>(std::calloc(1, sizeof(LoadedSound)));
    if (!sound)
    {
        std::free(s);
        return Fail(SOUND_ERROR_MEMORY, 0);
    }
    if (!LoadSound(name, sound, s->info, s->read, s->close, s->user, 0))
    {
        DropFailedLoad(sound);
        std::free(s);
        return 0;
    }
    if (!(is3D ? Play3D(sound, block, playFlags) : Play2D(sound, playFlags)))
    {
        int32_t code = m_LastError;
        uint32_t detail = m_LastErrorDetail;
        UnloadSound(sound);
        std::free(sound);
        std::free(s);
        return Fail(code, detail);
    }
    s->shortSound = sound;
    *out = s;
    return 1;
}

TimedItem* CSoundManager::MakeStreamItems(SoundStream* s, uint32_t ring, int32_t frame, bool is3D)
{
    const int32_t count = s->partCount;
    const int32_t part = s->partSize;
    auto* items = static_cast<TimedItem*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(TimedItem)));
    if (!items)
        return nullptr;
    for (int32_t k = 0; k < count; ++k)
        items[k] = TimedItem{0x2, k * part + part - 1, StreamRefillCallback, s, 0};
    // The end item must not share its place with a refill item: the order of equal places is not
    // defined.
    int32_t end = static_cast<int32_t>(static_cast<uint32_t>(s->total) % ring);
    for (int32_t k = 0; k < count; ++k)
    {
        int32_t refill = items[k].position;
        if (is3D ? end == refill : end / frame == refill / frame)
        {
            end = is3D ? end - 1 : (end / frame - 1) * frame;
            break;
        }
    }
    items[count] = TimedItem{0x2, end, StreamEndCallback, s, 0};
    return items;
}

int32_t CSoundManager::PlayStreamRing(SoundStream* s, const char* name, Sound3DParams* block, bool is3D,
                                      uint32_t playFlags, uint32_t rate, uint32_t bits, uint32_t channels,
                                      SoundStream** out)
{
    const uint32_t ring = static_cast<uint32_t>(s->partCount) * static_cast<uint32_t>(s->partSize);
    uint8_t* first = nullptr;
    TimedItem* items = nullptr;
    // A failure closes the reader and frees what was made, the ring's record included.
    auto fail = [&](CListLock* held) {
        int32_t code = m_LastError;
        uint32_t detail = m_LastErrorDetail;
        if (held)
            held->Unlock();
        s->close(s->user);
        std::free(first);
        std::free(items);
        std::free(s->scratch);
        if (s->ring)
            RemoveBuffer(s->ring);
        std::free(s);
        return Fail(code, detail);
    };
    const uint32_t request =
        !is3D ? RING_2D : (m_OpenFlags & SOUND_OPEN_EMULATE_3D) ? RING_EMULATED_3D : RING_3D;
    s->ring = CreateRawBuffer(static_cast<int32_t>(ring), rate, bits, channels, request);
    if (!s->ring)
        return fail(nullptr);
    s->ring->flags |= SOUND_BUFFER_STREAMING | SOUND_BUFFER_NOT_REUSABLE;
    if (!(first = static_cast<uint8_t*>(std::malloc(ring))))
    {
        Fail(SOUND_ERROR_MEMORY, 0);
        return fail(nullptr);
    }
    // A reader that cannot tell where it stands (the Ogg reader answers -1) loops from its start.
    int32_t start = s->seek(0, 2, s->user);
    s->dataStart = start < 0 ? 0 : static_cast<uint32_t>(start);
    if (!s->read(first, ring, s->user))
    {
        Fail(SOUND_ERROR_READ_FILE, 0);
        return fail(nullptr);
    }
    s->consumed = static_cast<int32_t>(ring);
    if (!(s->scratch = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(s->partSize)))) ||
        !(items = MakeStreamItems(s, ring, static_cast<int32_t>(bits / 8 * channels), is3D)))
    {
        Fail(SOUND_ERROR_MEMORY, 0);
        return fail(nullptr);
    }
    s->passesLeft = s->total / static_cast<int32_t>(ring);
    if (!WriteBuffer(s->ring, 0, ring, first))
        return fail(nullptr);
    {
        // The first tick sees the ring playing with the stream's marks.
        CListLock lock(this);
        if (!StartTimedList(s->ring, s->partCount + 1, items))
            return fail(&lock);
        if (s->flags & SOUND_STREAM_LOOP_MARK)
            s->ring->flags |= SOUND_BUFFER_STREAM_LOOP;
        s->lastRefill = timeGetTime();
        if (is3D)
        {
            CommitListener();
            SetBuffer3D(s->ring, block);
        }
        if (!PlayBuffer(s->ring, playFlags | SOUND_PLAY_LOOP, 0))
            return fail(&lock);
    }
    std::free(first);
    std::free(items);
    *out = s;
    Trace("Streaming file %s : %x", name, static_cast<unsigned>(reinterpret_cast<uintptr_t>(s->ring)));
    return 1;
}

void CSoundManager::DropFailedLoad(LoadedSound* sound)
{
    // After a failed info call the record keeps its tag and name, to be unloaded; the user value
    // stays the caller's.
    if (sound->tag == SOUND_TAG_LOADED)
    {
        int32_t code = m_LastError;
        uint32_t detail = m_LastErrorDetail;
        sound->user = nullptr;
        UnloadSound(sound);
        Fail(code, detail);
    }
    std::free(sound);
}

bool CSoundManager::IsInTable(const SoundBuffer* buffer) const
{
    for (int32_t i = 0; i < m_BufferTableSize; ++i)
        if (m_BufferTable[i] == buffer)
            return buffer != nullptr;
    return false;
}

void CSoundManager::RemoveBuffer(SoundBuffer* buffer)
{
    ReleaseBuffer(buffer);
    for (int32_t i = 0; i < m_BufferTableSize; ++i)
        if (m_BufferTable[i] == buffer)
        {
            m_BufferTable[i] = nullptr;
            NewGeneration(i);
        }
    delete buffer;
}

int32_t CSoundManager::DestroyStream(SoundStream* stream)
{
    UnloadPlayOnceSounds(false);
    ClearError();
    if (Refuse(stream, SOUND_TAG_STREAM, 1))
        return 0;
    // Stopping fails on a closed manager, which has released the ring already.
    StopSound(stream);
    if (LoadedSound* sound = stream->shortSound)
    {
        if (sound->tag == SOUND_TAG_LOADED)
            UnloadSound(sound);
        std::free(sound);
    }
    else
    {
        // After Close the ring is gone with the table: it is not touched.
        SoundBuffer* ring = IsInTable(stream->ring) ? stream->ring : nullptr;
        if (ring)
            StopTimedList(ring);
        if (stream->close)
            stream->close(stream->user);
        std::free(stream->scratch);
        if (ring)
            RemoveBuffer(ring);
    }
    // A file stream's reader goes with it, also when its sound was loaded whole.
    if (stream->flags & SOUND_STREAM_OWNS_USER)
        std::free(stream->user);
    stream->tag = 0;
    std::free(stream);
    ClearError();
    return 1;
}

// --- What the stream's items do ---

void CSoundManager::StreamRefillCallback(CSoundManager* manager, void* record, uintptr_t value)
{
    auto* ring = static_cast<SoundBuffer*>(record);
    SoundStream* s = StreamOfCurrentItem(ring);
    if (s->notify.refill)
        s->notify.refill(manager, s, reinterpret_cast<uintptr_t>(s->user));
    uint32_t now = timeGetTime();
    uint32_t elapsed = now - s->lastRefill;
    s->lastRefill = now;
    IDirectSoundBuffer* ds = ring->buffer;
    if (elapsed > s->ringDuration)
    {
        // The ticks fell behind by more than a whole ring: the cursor goes to the end of the part
        // about to be refilled (on a frame).
        WAVEFORMATEX format{};
        uint32_t position = static_cast<uint32_t>(value);
        if (SUCCEEDED(ds->GetFormat(&format, sizeof format, nullptr)) && format.nBlockAlign > 1)
            position -= position % format.nBlockAlign;
        ds->SetCurrentPosition(position);
    }
    const int32_t part = s->partSize;
    const int32_t n = std::clamp(s->total - s->consumed, 0, part);
    const uint32_t start = static_cast<uint32_t>(value) - static_cast<uint32_t>(part) + 1;
    // A failed read or write stops the stream: its ring would otherwise go on looping stale sound.
    if (n != 0 && !s->read(s->scratch, static_cast<uint32_t>(n), s->user))
        return StopFromTick(ring);
    if (n == part)
        s->consumed += n;
    else if (s->flags & SOUND_STREAM_LOOP_MARK)
    {
        // The data ends inside this part: the rest comes from its start.
        if (s->notify.loop)
            s->notify.loop(manager, s, reinterpret_cast<uintptr_t>(s->user));
        s->seek(static_cast<int32_t>(s->dataStart), 1, s->user);
        if (!s->read(s->scratch + n, static_cast<uint32_t>(part - n), s->user))
            return StopFromTick(ring);
        s->consumed = part - n;
    }
    else
    {
        s->consumed += n;
        std::memset(s->scratch + n, 0, static_cast<size_t>(part - n));
    }
    HRESULT hr;
    if (CopyToBuffer(ds, start, static_cast<uint32_t>(part), s->scratch, &hr))
        StopFromTick(ring);
}

void CSoundManager::StreamEndCallback(CSoundManager* manager, void* record, uintptr_t)
{
    auto* ring = static_cast<SoundBuffer*>(record);
    SoundStream* s = StreamOfCurrentItem(ring);
    if (s->flags & SOUND_STREAM_LOOP_MARK)
        return;
    if (--s->passesLeft < 0)
    {
        StopFromTick(ring);
        if (s->notify.end)
            s->notify.end(manager, s, reinterpret_cast<uintptr_t>(s->user));
    }
}

// --- Stream records ---

int32_t CSoundManager::GetStreamSize(SoundStream* stream, int32_t* size)
{
    ClearError();
    if (Refuse(stream, SOUND_TAG_STREAM, 1))
        return 0;
    if (!size)
        return Fail(SOUND_ERROR_ARGUMENT, 2);
    CListLock lock(this);
    *size = stream->total;
    return 1;
}

int32_t CSoundManager::GetStreamPosition(SoundStream* stream, int32_t* position)
{
    ClearError();
    if (Refuse(stream, SOUND_TAG_STREAM, 1))
        return 0;
    if (!position)
        return Fail(SOUND_ERROR_ARGUMENT, 2);
    CListLock lock(this);
    *position = stream->consumed;
    return 1;
}

int32_t CSoundManager::SetStreamInfo(SoundStream* stream, const SoundStreamInfo* info)
{
    ClearError();
    if (Refuse(stream, SOUND_TAG_STREAM, 1))
        return 0;
    if (!info)
        return Fail(SOUND_ERROR_ARGUMENT, 2);
    CListLock lock(this);
    stream->dataStart = info->dataStart;
    stream->total = info->total;
    stream->consumed = info->consumed;
    stream->info = info->info;
    stream->read = info->read;
    stream->seek = info->seek;
    stream->close = info->close;
    stream->notify = StreamNotifications{info->end, info->loop, info->refill};
    stream->user = info->user;
    return 1;
}

// --- Fire-and-forget sounds ---

int32_t CSoundManager::PlayOnce(const char* name, SoundInfoProc info, SoundReadProc read, SoundCloseProc close,
                                void* user)
{
    bool loaded;
    return StartPlayOnce(name, info, read, close, user, 0, &loaded);
}

int32_t CSoundManager::StartPlayOnce(const char* name, SoundInfoProc info, SoundReadProc read, SoundCloseProc close,
                                     void* user, uint32_t loadFlags, bool* loaded)
{
    *loaded = false;
    UnloadPlayOnceSounds(false);
    ClearError();
    if (!name)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    if (!info)
        return Fail(SOUND_ERROR_ARGUMENT, 2);
    if (!read)
        return Fail(SOUND_ERROR_ARGUMENT, 3);
    if (!close)
        return Fail(SOUND_ERROR_ARGUMENT, 4);
    auto* sound = static_cast<LoadedSound*>(std::calloc(1, sizeof(LoadedSound)));
    if (!sound)
        return Fail(SOUND_ERROR_MEMORY, 0);
    if (!LoadSound(name, sound, info, read, close, user, loadFlags))
    {
        DropFailedLoad(sound);
        return 0;
    }
    *loaded = true;
    auto fail = [&](CListLock* held) {
        int32_t code = m_LastError;
        uint32_t detail = m_LastErrorDetail;
        if (held)
            held->Unlock();
        UnloadSound(sound);
        std::free(sound);
        return Fail(code, detail);
    };
    SoundBuffer* buffer = GetBuffer(sound, SOUND_REQUEST_2D | SOUND_REQUEST_TIMED_LIST);
    if (!buffer)
        return fail(nullptr);
    // The list's first tick sees the buffer playing (a buffer seen stopped counts as played out).
    CListLock lock(this);
    TimedItem end{0x1, 100, PlayOnceEnd, nullptr, 0};
    if (!StartTimedList(buffer, 1, &end) || !PlayBuffer(buffer, 0, 0))
        return fail(&lock);
    m_PlayOnce.push_back(PlayOnceSound{sound, false});
    return 1;
}

void CSoundManager::PlayOnceEnd(CSoundManager* manager, void* record, uintptr_t)
{
    // Inside the tick of this very buffer: the sound is only marked here.
    const LoadedSound* sound = static_cast<SoundBuffer*>(record)->owner;
    for (PlayOnceSound& p : manager->m_PlayOnce)
        if (p.sound == sound)
            p.ended = true;
}

void CSoundManager::UnloadPlayOnceSounds(bool every)
{
    std::vector<LoadedSound*> gone;
    {
        CListLock lock(this);
        auto kept = std::partition(m_PlayOnce.begin(), m_PlayOnce.end(),
                                   [every](const PlayOnceSound& p) { return !every && !p.ended; });
        for (auto p = kept; p != m_PlayOnce.end(); ++p)
            gone.push_back(p->sound);
        m_PlayOnce.erase(kept, m_PlayOnce.end());
    }
    for (LoadedSound* sound : gone)
    {
        UnloadSound(sound);
        std::free(sound);
    }
}
