// Loaded sounds, the buffer table and its pool, playing and instances.
#include "sound/library/SoundManager.h"

#include "platform/system/Clock.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
constexpr int32_t MAX_TABLE_SIZE = 0xFFFF; // an instance number keeps the index in 16 bits

bool IsOneKind(uint32_t request)
{
    // Exactly one of the 3D and 2D bits must be set: a request with both bits, or with neither,
    // gives false.
    return ((request & SOUND_REQUEST_3D) != 0) != ((request & SOUND_REQUEST_2D) != 0);
}

// Whether a buffer of a sound can serve a request: it exists, is neither paused nor kept out
// of the pool, was made for a timed list exactly when the request is, and is of the kind asked
// for (a 2D request takes a buffer without 3D interface that emulates 3D exactly when the
// request asks for the emulation).
bool IsSimilar(const SoundBuffer* b, uint32_t request)
{
    if (!b || !b->buffer || (b->flags & (SOUND_BUFFER_PAUSED | SOUND_BUFFER_NOT_REUSABLE)))
        return false;
    if (((b->flags & SOUND_BUFFER_TIMED_LIST) != 0) != ((request & SOUND_REQUEST_TIMED_LIST) != 0))
        return false;
    // A 3D request takes any buffer with a 3D interface, whether or not it is flagged as emulated.
    if (request & SOUND_REQUEST_3D)
        return b->buffer3D != nullptr;
    bool emulated = (b->flags & SOUND_BUFFER_EMULATED_3D) != 0;
    return !b->buffer3D && emulated == ((request & SOUND_REQUEST_EMULATED_3D) != 0);
}

char* CopyName(const char* name)
{
    // The copy includes the terminator; null comes back when allocation fails, and name must not
    // be null.
    size_t n = std::strlen(name) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy)
        std::memcpy(copy, name, n);
    return copy;
}
} // namespace

// --- Instance numbers ---

int32_t CSoundManager::InstanceNumber(int32_t index) const
{
    uint32_t generation = static_cast<size_t>(index) < m_Generations.size() ? m_Generations[index] : 0;
    // The generation sits in bits 16 to 30 and the index in the low 16 bits, so bit 31 stays clear
    // and numbers are never negative. For example, index 5 with generation 3 gives 196613.
    return static_cast<int32_t>((generation & 0x7FFF) << 16) | index;
}

int32_t CSoundManager::InstanceSlot(int32_t instance) const
{
    if (instance < 0)
        return -1;
    int32_t index = instance & 0xFFFF;
    if (index >= m_BufferTableSize)
        return -1;
    uint32_t generation = static_cast<size_t>(index) < m_Generations.size() ? m_Generations[index] : 0;
    // Gives -1 for a number that cannot name a slot (negative, or beyond the table) and -2 when
    // the slot has moved to another generation since the number was issued. For example, 196613
    // gives 5 while the generation of slot 5 is 3, and -2 once it is 4.
    return static_cast<uint32_t>(instance >> 16) == (generation & 0x7FFF) ? index : -2;
}

void CSoundManager::NewGeneration(int32_t index)
{
    // The generation array grows on demand, with zeros for the new entries.
    if (static_cast<size_t>(index) >= m_Generations.size())
        m_Generations.resize(static_cast<size_t>(index) + 1, 0);
    uint16_t& g = m_Generations[index];
    g = static_cast<uint16_t>((g + 1) & 0x7FFF);
    // The generations run from 1 to 32767 and wrap from 32767 back to 1, never to 0.
    if (!g)
        g = 1;
}

// --- Loading ---

int32_t CSoundManager::FillBufferDesc(DSBUFFERDESC* desc, uint32_t bytes, uint32_t samplesPerSec, uint32_t bits,
                                      uint32_t channels)
{
    ClearError();
    if (!desc)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    // The format is heap-allocated, and whoever holds desc must free it. UnloadSound does so for a
    // loaded sound, and CreateRawBuffer does so right after creation.
    auto* format = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX)));
    if (!format)
        return Fail(SOUND_ERROR_MEMORY, 1);
    format->wFormatTag = WAVE_FORMAT_PCM;
    format->nChannels = static_cast<WORD>(channels);
    format->nSamplesPerSec = samplesPerSec;
    format->wBitsPerSample = static_cast<WORD>(bits);
    // Bits are divided down to whole bytes first: 16 bits with 2 channels gives 4 bytes per frame,
    // and at 44100 samples per second that is 176400 bytes per second.
    format->nBlockAlign = static_cast<WORD>(bits / 8 * channels);
    format->nAvgBytesPerSec = samplesPerSec * format->nBlockAlign;
    format->cbSize = 18;
    *desc = DSBUFFERDESC{};
    desc->dwSize = DSBUFFERDESC_SIZE;
    // Describes a static buffer with frequency, pan and volume control and the more accurate play
    // cursor. CreateBufferFromDesc adds the 3D, notification and software-location flags a request
    // needs.
    desc->dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME |
                    DSBCAPS_GETCURRENTPOSITION2;
    desc->dwBufferBytes = bytes;
    desc->lpwfxFormat = format;
    return 1;
}

int32_t CSoundManager::LoadSound(const char* name, LoadedSound* sound, SoundInfoProc info, SoundReadProc read,
                                 SoundCloseProc close, void* user, uint32_t flags)
{
    ClearError();
    if (!name)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    if (!sound)
        return Fail(SOUND_ERROR_ARGUMENT, 2);
    if (!info)
        return Fail(SOUND_ERROR_ARGUMENT, 3);
    if (!read)
        return Fail(SOUND_ERROR_ARGUMENT, 4);
    if (!close)
        return Fail(SOUND_ERROR_ARGUMENT, 5);
    *sound = LoadedSound{};
    // Every field was reset just before, so a reused record carries nothing over from its last
    // sound.
    sound->tag = SOUND_TAG_LOADED;
    if (!(sound->name = CopyName(name)))
        return Fail(SOUND_ERROR_MEMORY, 2);
    sound->info = info;
    sound->read = read;
    sound->close = close;
    sound->user = user;
    sound->flags = flags;
    uint32_t bytes = 0, rate = 0, bits = 0, channels = 0;
    // info opens and describes the source; close is called on the failure paths that follow and
    // again once the data has been read.
    if (!info(name, &bytes, &rate, &bits, &channels, user))
        return Fail(SOUND_ERROR_USER_INFO, 0);
    // A size from a file: no buffer can be larger than DSBSIZE_MAX.
    if (bytes == 0 || bytes > DSBSIZE_MAX)
    {
        close(user);
        return Fail(SOUND_ERROR_USER_INFO, 0);
    }
    if (!FillBufferDesc(&sound->desc, bytes, rate, bits, channels))
    {
        close(user);
        std::free(sound->name);
        sound->name = nullptr;
        return 0;
    }
    // A lazy sound keeps only its description; LoadBufferData reads the data again for each buffer
    // fill.
    if (flags & SOUND_LOAD_LAZY)
    {
        close(user);
        return 1;
    }
    // On failure LoadSoundData has already closed the source. Clearing the tag makes later calls
    // refuse the record.
    if (!LoadSoundData(sound, 0))
    {
        sound->tag = 0;
        std::free(sound->desc.lpwfxFormat);
        sound->desc.lpwfxFormat = nullptr;
        std::free(sound->name);
        sound->name = nullptr;
        return 0;
    }
    return 1;
}

int32_t CSoundManager::LoadSoundWithWriter(const char* name, LoadedSound* sound, SoundInfoProc info,
                                           SoundReadProc read, SoundCloseProc close, SoundWriteProc write,
                                           void* user, uint32_t flags)
{
    ClearError();
    if (!name)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    if (!sound)
        return Fail(SOUND_ERROR_ARGUMENT, 2);
    if (!info)
        return Fail(SOUND_ERROR_ARGUMENT, 3);
    if (!read)
        return Fail(SOUND_ERROR_ARGUMENT, 4);
    if (!close)
        return Fail(SOUND_ERROR_ARGUMENT, 5);
    if (!write)
        return Fail(SOUND_ERROR_ARGUMENT, 6);
    *sound = LoadedSound{};
    sound->tag = SOUND_TAG_LOADED;
    if (!(sound->name = CopyName(name)))
        return Fail(SOUND_ERROR_MEMORY, 2);
    sound->writer.info = info;
    sound->writer.read = read;
    sound->writer.close = close;
    sound->writer.write = write;
    sound->user = user;
    // The writer flag sends LoadBufferData to WriteBufferWith. The data is always read here, at
    // once, whatever else flags holds.
    sound->flags = flags | SOUND_LOAD_WRITER;
    uint32_t bytes = 0, rate = 0, bits = 0, channels = 0;
    if (!info(name, &bytes, &rate, &bits, &channels, user))
        return Fail(SOUND_ERROR_USER_INFO, 0);
    if (bytes == 0 || bytes > DSBSIZE_MAX)
    {
        close(user);
        return Fail(SOUND_ERROR_USER_INFO, 0);
    }
    if (!FillBufferDesc(&sound->desc, bytes, rate, bits, channels))
    {
        close(user);
        std::free(sound->name);
        sound->name = nullptr;
        return 0;
    }
    // Undoes everything done after the description: it closes the source, frees the data, the
    // format and the name, and clears the tag.
    auto fail = [&](int32_t code, uint32_t detail) {
        close(user);
        std::free(sound->data);
        sound->data = nullptr;
        sound->tag = 0;
        std::free(sound->desc.lpwfxFormat);
        sound->desc.lpwfxFormat = nullptr;
        std::free(sound->name);
        sound->name = nullptr;
        return Fail(code, detail);
    };
    // Allocates 16 zeroed bytes beyond the data size.
    if (!(sound->data = static_cast<uint8_t*>(std::calloc(size_t{bytes} + 16, 1))))
        return fail(SOUND_ERROR_MEMORY, 1);
    if (!read(sound->data, bytes, user))
        return fail(SOUND_ERROR_USER_READ, 2);
    close(user);
    Trace("\tSound (%s) just loaded...", sound->name);
    return 1;
}

int32_t CSoundManager::LoadSoundData(LoadedSound* sound, int32_t reopen)
{
    ClearError();
    if (Refuse(sound, SOUND_TAG_LOADED, 1))
        return 0;
    uint32_t bytes = sound->desc.dwBufferBytes;
    // When reopening, info is called only to reopen the source. Its values are discarded, and the
    // read uses the size recorded when the sound was loaded.
    if (reopen)
    {
        uint32_t b = 0, rate = 0, bits = 0, channels = 0;
        if (!sound->info(sound->name, &b, &rate, &bits, &channels, sound->user))
            return Fail(SOUND_ERROR_USER_INFO, 0);
    }
    if (!(sound->data = static_cast<uint8_t*>(std::calloc(size_t{bytes} + 16, 1))))
    {
        sound->close(sound->user);
        return Fail(SOUND_ERROR_MEMORY, 1);
    }
    if (!sound->read(sound->data, bytes, sound->user))
    {
        std::free(sound->data);
        sound->data = nullptr;
        sound->close(sound->user);
        return Fail(SOUND_ERROR_USER_READ, 2);
    }
    // Every path out of this method after the allocation closes the source, whether it succeeds or
    // fails.
    sound->close(sound->user);
    return 1;
}

int32_t CSoundManager::FreeSoundData(LoadedSound* sound)
{
    ClearError();
    if (Refuse(sound, SOUND_TAG_LOADED, 1))
        return 0;
    // Frees only the data; the description and name stay, so the sound can still be loaded back.
    std::free(sound->data);
    sound->data = nullptr;
    return 1;
}

int32_t CSoundManager::LoadBufferData(SoundBuffer* buffer, LoadedSound* sound)
{
    ClearError();
    if (Refuse(buffer, SOUND_TAG_BUFFER, 1) || Refuse(sound, SOUND_TAG_LOADED, 2))
        return 0;
    if (sound->flags & SOUND_LOAD_WRITER)
        return WriteBufferWith(buffer, sound->writer.write, sound->desc.dwBufferBytes, sound->data, sound->user);
    bool lazy = (sound->flags & SOUND_LOAD_LAZY) != 0;
    // A lazy sound is read again here, written into the buffer, then freed, so it holds no data
    // between fills.
    if (lazy && !LoadSoundData(sound, 1))
        return 0;
    int32_t result = WriteBuffer(buffer, 0, sound->desc.dwBufferBytes, sound->data);
    if (lazy)
    {
        // FreeSoundData clears the error state, so the error left by the write is saved first and
        // set again afterwards.
        int32_t code = m_LastError;
        uint32_t detail = m_LastErrorDetail;
        FreeSoundData(sound);
        Fail(code, detail);
    }
    return result;
}

int32_t CSoundManager::UnloadSound(LoadedSound* sound)
{
    ClearError();
    if (Refuse(sound, SOUND_TAG_LOADED, 1))
        return 0;
    // Every buffer record owned by the sound is released, deleted and removed from its slot.
    // Bumping the generation turns any instance number that reached it stale.
    for (int32_t i = 0; i < m_BufferTableSize; ++i)
    {
        SoundBuffer* b = m_BufferTable[i];
        if (b && b->owner == sound)
        {
            ReleaseBuffer(b);
            delete b;
            m_BufferTable[i] = nullptr;
            NewGeneration(i);
        }
    }
    std::free(sound->slots);
    sound->slots = nullptr;
    sound->slotCount = 0;
    sound->instanceCount = 0;
    // A sound that owns its user pointer, such as the reader of a fire-and-forget file sound,
    // frees it here.
    if (sound->flags & SOUND_LOAD_OWNS_USER)
    {
        std::free(sound->user);
        sound->user = nullptr;
    }
    // A lazy sound holds data only during a fill, so there is nothing of its own to free.
    if (!(sound->flags & SOUND_LOAD_LAZY))
        std::free(sound->data);
    sound->data = nullptr;
    std::free(sound->desc.lpwfxFormat);
    sound->desc.lpwfxFormat = nullptr;
    std::free(sound->name);
    sound->name = nullptr;
    sound->tag = 0;
    ClearError();
    return 1;
}

// --- Buffer records and the table ---

SoundBuffer* CSoundManager::InitBufferRecord(SoundBuffer* record)
{
    // Destroys and rebuilds the record in place, so all fields go back to their defaults before
    // the tag is set; record must already hold a constructed SoundBuffer.
    record->~SoundBuffer();
    new (record) SoundBuffer{};
    record->tag = SOUND_TAG_BUFFER;
    return record;
}

SoundBuffer* CSoundManager::AddBuffer(SoundBuffer* record)
{
    int32_t slot = -1;
    // The first empty slot is reused. Otherwise the table grows by one entry, so existing indices
    // never move.
    for (int32_t i = 0; i < m_BufferTableSize && slot < 0; ++i)
        if (!m_BufferTable[i])
            slot = i;
    if (slot < 0)
    {
        // The limit keeps every index within the 16 bits an instance number has for it.
        if (m_BufferTableSize >= MAX_TABLE_SIZE)
        {
            Fail(SOUND_ERROR_FATAL, 1);
            return nullptr;
        }
        auto* grown = static_cast<SoundBuffer**>(
            std::realloc(m_BufferTable, sizeof(SoundBuffer*) * static_cast<size_t>(m_BufferTableSize + 1)));
        if (!grown)
        {
            Fail(SOUND_ERROR_FATAL, 1);
            return nullptr;
        }
        m_BufferTable = grown;
        slot = m_BufferTableSize++;
        m_BufferTable[slot] = nullptr;
    }
    if (!record)
    {
        // A null record means a fresh one is made here; a given record is stored as it is.
        record = new (std::nothrow) SoundBuffer;
        if (!record)
        {
            Fail(SOUND_ERROR_FATAL, 2);
            return nullptr;
        }
        InitBufferRecord(record);
    }
    m_BufferTable[slot] = record;
    // The new generation makes numbers issued for the slot's previous occupant stale.
    NewGeneration(slot);
    return record;
}

int32_t CSoundManager::GetInstanceIndex(SoundBuffer* buffer)
{
    if (!buffer || buffer->tag != SOUND_TAG_BUFFER)
        return -1;
    // Uses a linear search; the result is -1 for an untagged record or one that is not in the
    // table.
    for (int32_t i = 0; i < m_BufferTableSize; ++i)
        if (m_BufferTable[i] == buffer)
            return i;
    return -1;
}

int32_t CSoundManager::IsBuffer3D(SoundBuffer* buffer)
{
    return buffer && (buffer->buffer3D || (buffer->flags & SOUND_BUFFER_EMULATED_3D)) ? 1 : 0;
}

int32_t CSoundManager::AttachRequest(SoundBuffer* buffer, uint32_t request)
{
    if (request & SOUND_REQUEST_3D)
    {
        void* out = nullptr;
        // A 3D request needs the 3D interface on top of the plain buffer.
        HRESULT hr = buffer->buffer->QueryInterface(IID_IDirectSound3DBuffer, &out);
        if (FAILED(hr))
        {
            // Without its 3D interface the buffer is of no use: it does not stay in the record.
            buffer->buffer->Release();
            buffer->buffer = nullptr;
            return Fail(SOUND_ERROR_3D_INTERFACE, static_cast<uint32_t>(hr));
        }
        buffer->buffer3D = static_cast<IDirectSound3DBuffer*>(out);
        out = nullptr;
        // The property set is optional; without it the buffer cannot carry EAX properties.
        if (SUCCEEDED(buffer->buffer->QueryInterface(IID_IKsPropertySet, &out)))
            buffer->propertySet = static_cast<IKsPropertySet*>(out);
        // The first 3D buffer made while no probe has run (bit 0x1 still set) runs the probe.
        if (m_EnvironmentSupport & 0x1)
            ProbeEax(buffer);
    }
    if (request & SOUND_REQUEST_TIMED_LIST)
        buffer->flags |= SOUND_BUFFER_TIMED_LIST;
    if (request & SOUND_REQUEST_EMULATED_3D)
        buffer->flags |= SOUND_BUFFER_EMULATED_3D;
    return 1;
}

int32_t CSoundManager::CreateBufferFromDesc(DSBUFFERDESC* desc, SoundBuffer* buffer, uint32_t request)
{
    ClearError();
    if (NotOpen())
        return 0;
    if (!desc)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    if (Refuse(buffer, SOUND_TAG_BUFFER, 2))
        return 0;
    if (!IsOneKind(request))
        return Fail(SOUND_ERROR_ARGUMENT, 3);
    // Adjust the description for this creation only.
    DWORD original = desc->dwFlags;
    // Mutes at maximum distance unless the manager was opened with the no-mute flag.
    if (request & SOUND_REQUEST_3D)
        desc->dwFlags |= DSBCAPS_CTRL3D | ((m_OpenFlags & SOUND_OPEN_NO_3D_MUTE) ? 0 : DSBCAPS_MUTE3DATMAXDISTANCE);
    // With software buffers, the static flag gives way to software location.
    if (m_SoftwareBuffers && (desc->dwFlags & DSBCAPS_STATIC))
        desc->dwFlags = (desc->dwFlags & ~DSBCAPS_STATIC) | DSBCAPS_LOCSOFTWARE;
    if (request & SOUND_REQUEST_TIMED_LIST)
        desc->dwFlags |= DSBCAPS_CTRLPOSITIONNOTIFY;
    HRESULT hr = m_DirectSound->CreateSoundBuffer(desc, &buffer->buffer, nullptr);
    // The description can belong to a loaded sound and be shared by all its buffers, so its flags
    // are put back whether or not creation succeeded.
    desc->dwFlags = original;
    if (FAILED(hr))
    {
        buffer->buffer = nullptr;
        return Fail(SOUND_ERROR_ALLOCATE, static_cast<uint32_t>(hr));
    }
    if (!AttachRequest(buffer, request))
        return 0;
    // The record remembers what it added, so ReleaseBuffer subtracts exactly that amount. A
    // failing AttachRequest returns before anything is counted.
    buffer->countedBytes = desc->dwBufferBytes;
    m_BufferBytes += static_cast<int32_t>(desc->dwBufferBytes);
    ClearError();
    return 1;
}

int32_t CSoundManager::CreateBufferForSound(LoadedSound* sound, SoundBuffer* buffer, uint32_t request)
{
    ClearError();
    if (Refuse(sound, SOUND_TAG_LOADED, 1) || Refuse(buffer, SOUND_TAG_BUFFER, 2))
        return 0;
    if (!IsOneKind(request))
        return Fail(SOUND_ERROR_ARGUMENT, 3);
    return CreateBufferFromDesc(&sound->desc, buffer, request);
}

SoundBuffer* CSoundManager::CreateRawBuffer(int32_t bytes, uint32_t samplesPerSec, uint32_t bits,
                                            uint32_t channels, uint32_t request)
{
    ClearError();
    if (NotOpen())
        return nullptr;
    if (bytes <= 0)
    {
        Fail(SOUND_ERROR_ARGUMENT, 1);
        return nullptr;
    }
    if (!IsOneKind(request))
    {
        Fail(SOUND_ERROR_ARGUMENT, 5);
        return nullptr;
    }
    // The record takes its table slot before the device buffer is made; the caller fills it
    // afterwards with WriteBuffer.
    SoundBuffer* record = AddBuffer(nullptr);
    if (!record)
        return nullptr;
    DSBUFFERDESC desc;
    if (!FillBufferDesc(&desc, static_cast<uint32_t>(bytes), samplesPerSec, bits, channels))
        return nullptr;
    int32_t ok = CreateBufferFromDesc(&desc, record, request);
    std::free(desc.lpwfxFormat);
    return ok ? record : nullptr;
}

int32_t CSoundManager::DuplicateBuffer(SoundBuffer* buffer, SoundBuffer* source, uint32_t request)
{
    ClearError();
    if (NotOpen())
        return 0;
    if (Refuse(buffer, SOUND_TAG_BUFFER, 1) || Refuse(source, SOUND_TAG_BUFFER, 2))
        return 0;
    if (!IsOneKind(request))
        return Fail(SOUND_ERROR_ARGUMENT, 3);
    // Duplication is used only with software buffers. Otherwise the call returns 0 with no error
    // set, and GetBuffer goes on to create a buffer of its own.
    if (!m_SoftwareBuffers || !source->buffer)
        return 0;
    if (FAILED(m_DirectSound->DuplicateSoundBuffer(source->buffer, &buffer->buffer)))
    {
        buffer->buffer = nullptr;
        return 0;
    }
    if (!AttachRequest(buffer, request))
        return 0;
    // A duplicate shares its source's memory, so it adds nothing to the byte total.
    buffer->countedBytes = 0;
    ClearError();
    return 1;
}

int32_t CSoundManager::ReleaseBuffer(SoundBuffer* buffer)
{
    ClearError();
    if (Refuse(buffer, SOUND_TAG_BUFFER, 1))
        return 0;
    // The total counts what creations added; a duplicate added nothing.
    m_BufferBytes -= static_cast<int32_t>(buffer->countedBytes);
    buffer->countedBytes = 0;
    if (buffer->buffer3D)
    {
        if (buffer->propertySet)
            buffer->propertySet->Release();
        buffer->buffer3D->Release();
        buffer->propertySet = nullptr;
        buffer->buffer3D = nullptr;
    }
    // The timed list is stopped before the device buffer is released.
    StopTimedList(buffer);
    // All flags are cleared, paused and held included. The record stays tagged and in its slot,
    // ready to receive a new device buffer.
    buffer->flags = 0;
    if (buffer->buffer)
        buffer->buffer->Release();
    buffer->buffer = nullptr;
    return 1;
}

int32_t CSoundManager::WriteBuffer(SoundBuffer* buffer, uint32_t offset, uint32_t bytes, const void* source)
{
    ClearError();
    if (NotOpen() || Refuse(buffer, SOUND_TAG_BUFFER, 1))
        return 0;
    if (!source)
        return Fail(SOUND_ERROR_ARGUMENT, 4);
    if (!buffer->buffer)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    HRESULT hr = S_OK;
    // CopyToBuffer returns an error code, 0 on success, and passes the HRESULT back as the detail.
    int32_t code = CopyToBuffer(buffer->buffer, offset, bytes, source, &hr);
    return code ? Fail(code, static_cast<uint32_t>(hr)) : 1;
}

int32_t CSoundManager::CopyToBuffer(IDirectSoundBuffer* buffer, uint32_t offset, uint32_t bytes, const void* source,
                                    HRESULT* result)
{
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // Lock can split the range at the end of the buffer into two pieces. The source is read in one
    // run: n1 bytes go to p1 and the next n2 bytes to p2. For example, in a 100-byte buffer,
    // offset 80 with 40 bytes gives two pieces of 20.
    HRESULT hr = buffer->Lock(offset, bytes, &p1, &n1, &p2, &n2, 0);
    *result = hr;
    // A lost buffer is restored once and the lock tried again; a second failure is reported as
    // lost.
    if (hr == DSERR_BUFFERLOST)
    {
        hr = buffer->Restore();
        if (SUCCEEDED(hr))
            hr = buffer->Lock(offset, bytes, &p1, &n1, &p2, &n2, 0);
        *result = hr;
        if (FAILED(hr))
            return SOUND_ERROR_LOST;
    }
    else if (FAILED(hr))
        return SOUND_ERROR_LOCK;
    std::memcpy(p1, source, n1);
    if (p2 && n2)
        std::memcpy(p2, static_cast<const uint8_t*>(source) + n1, n2);
    *result = hr = buffer->Unlock(p1, n1, p2, n2);
    return FAILED(hr) ? SOUND_ERROR_UNLOCK : 0;
}

int32_t CSoundManager::WriteBufferWith(SoundBuffer* buffer, SoundWriteProc write, uint32_t bytes, const void* data,
                                       void* user)
{
    ClearError();
    if (NotOpen() || Refuse(buffer, SOUND_TAG_BUFFER, 1))
        return 0;
    if (!write)
        return Fail(SOUND_ERROR_ARGUMENT, 4);
    if (!buffer->buffer)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    HRESULT hr = buffer->buffer->Lock(0, bytes, &p1, &n1, &p2, &n2, 0);
    if (hr == DSERR_BUFFERLOST)
    {
        hr = buffer->buffer->Restore();
        if (SUCCEEDED(hr))
            hr = buffer->buffer->Lock(0, bytes, &p1, &n1, &p2, &n2, 0);
        if (FAILED(hr))
            return Fail(SOUND_ERROR_LOST, static_cast<uint32_t>(hr));
    }
    else if (FAILED(hr))
        return Fail(SOUND_ERROR_LOCK, static_cast<uint32_t>(hr));
    // The write callback gets only the first locked region; a second region is reported through
    // Trace and is not written.
    write(p1, data, n1, user);
    if (p2 && n2)
        Trace("Problem : should not have two buffers portions");
    hr = buffer->buffer->Unlock(p1, n1, p2, n2);
    return FAILED(hr) ? Fail(SOUND_ERROR_UNLOCK, static_cast<uint32_t>(hr)) : 1;
}

// --- The pool ---

SoundBuffer* CSoundManager::FindSimilarBuffer(LoadedSound* sound, uint32_t request)
{
    if (!sound || sound->tag != SOUND_TAG_LOADED)
        return nullptr;
    // Walks the sound's slot list, passing over -1 entries and indices outside the table, and
    // returns the first match whether or not it is playing.
    for (int32_t s = 0; s < sound->slotCount; ++s)
    {
        int32_t index = sound->slots[s];
        if (index >= 0 && index < m_BufferTableSize && IsSimilar(m_BufferTable[index], request))
            return m_BufferTable[index];
    }
    return nullptr;
}

SoundBuffer* CSoundManager::FindReadyBuffer(LoadedSound* sound, uint32_t request)
{
    if (!sound || sound->tag != SOUND_TAG_LOADED)
        return nullptr;
    for (int32_t s = 0; s < sound->slotCount; ++s)
    {
        int32_t index = sound->slots[s];
        // Like FindSimilarBuffer, but the buffer must also be free.
        if (index >= 0 && index < m_BufferTableSize && IsSimilar(m_BufferTable[index], request) &&
            IsBufferFree(m_BufferTable[index]))
            return m_BufferTable[index];
    }
    ClearError();
    return nullptr;
}

SoundBuffer* CSoundManager::FindOldestFreeBuffer()
{
    uint32_t now = timeGetTime();
    SoundBuffer* oldest = nullptr;
    uint32_t age = 0;
    for (int32_t i = 0; i < m_BufferTableSize; ++i)
    {
        SoundBuffer* b = m_BufferTable[i];
        if (!b || !b->buffer || (b->flags & (SOUND_BUFFER_PAUSED | SOUND_BUFFER_NOT_REUSABLE)) || !IsBufferFree(b))
            continue;
        // Unsigned subtraction keeps ages right across a wrap of timeGetTime: a start at
        // 4294967290 with now at 10 gives an age of 16.
        uint32_t a = now - b->startTime;
        if (!oldest || a > age)
        {
            oldest = b;
            age = a;
        }
    }
    ClearError();
    return oldest;
}

SoundBuffer* CSoundManager::FindFirstBuffer(uint32_t request)
{
    ClearError();
    if (!IsOneKind(request))
    {
        Fail(SOUND_ERROR_ARGUMENT, 1);
        return nullptr;
    }
    for (int32_t i = 0; i < m_BufferTableSize; ++i)
    {
        SoundBuffer* b = m_BufferTable[i];
        // Only the presence of a 3D interface counts, so an emulated buffer answers a 2D request
        // here.
        if (b && b->buffer && ((b->buffer3D != nullptr) == ((request & SOUND_REQUEST_3D) != 0)))
            return b;
    }
    return nullptr;
}

SoundBuffer* CSoundManager::GetBuffer(LoadedSound* sound, uint32_t request)
{
    ClearError();
    if (NotOpen() || Refuse(sound, SOUND_TAG_LOADED, 1))
        return nullptr;
    // The steps run in order: a free buffer of this sound, then a duplicate of one of its buffers,
    // then the oldest free buffer in the table, and finally a new slot.
    if (SoundBuffer* ready = FindReadyBuffer(sound, request))
        return ready;
    Trace("Can't find ready CSM buffer of specified type with that sound");
    if (SoundBuffer* similar = FindSimilarBuffer(sound, request))
    {
        // The duplicate gets a record and a table slot of its own, and shares its device memory
        // with the similar buffer.
        SoundBuffer* record = new (std::nothrow) SoundBuffer;
        if (record)
        {
            InitBufferRecord(record);
            if (DuplicateBuffer(record, similar, request))
            {
                Trace("Duplicating similar buffer.");
                if (AddBuffer(record))
                {
                    record->owner = sound;
                    if (AddInstance(record, sound))
                        return record;
                    return nullptr;
                }
                // If no slot could be added, the duplicate is released and its record deleted.
                ReleaseBuffer(record);
            }
            delete record;
        }
    }
    SoundBuffer* record = nullptr;
    // Reuse begins only once adding this sound's size would reach the threshold. The 64-bit sum
    // cannot overflow: a total of 900000 plus 200000 against a threshold of 1000000 reuses a
    // buffer.
    if (static_cast<int64_t>(m_BufferBytes) + sound->desc.dwBufferBytes >= m_ReuseThreshold &&
        (record = FindOldestFreeBuffer()))
    {
        Trace("Founded other CSM 2D/3D buffer no more used %p", static_cast<void*>(record));
        // The reused record leaves its old owner's slot list and loses its device buffer, and its
        // new generation makes the old instance numbers stale.
        if (record->owner)
            RemoveInstance(record, record->owner);
        ReleaseBuffer(record);
        record->owner = nullptr;
        NewGeneration(GetInstanceIndex(record));
    }
    else
    {
        Trace("cannot find another CSM 2D/3D buffer");
        if (!(record = AddBuffer(nullptr)))
            return nullptr;
        Trace("Creating new CSM buffer of specified type at %p (%d)", static_cast<void*>(record), m_BufferTableSize);
    }
    // A record that fails here keeps its slot but has no device buffer, and the error set by the
    // failing call is what the caller sees.
    if (!CreateBufferForSound(sound, record, request))
        return nullptr;
    Trace("DS Sound buffer of specified type created at %p", static_cast<void*>(record->buffer));
    if (!LoadBufferData(record, sound))
        return nullptr;
    record->owner = sound;
    if (!AddInstance(record, sound))
        return nullptr;
    return record;
}

// --- Playing ---

int32_t CSoundManager::PlayBuffer(SoundBuffer* buffer, uint32_t playFlags, uint32_t keep)
{
    ClearError();
    if (NotOpen() || Refuse(buffer, SOUND_TAG_BUFFER, 1))
        return 0;
    if (!buffer->buffer)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    // The loop and defaults bits describe this play only; the other bits add up.
    buffer->flags = (buffer->flags & ~(SOUND_PLAY_LOOP | SOUND_PLAY_DEFAULTS)) | playFlags;
    int32_t position = 0;
    // The defaults flag applies the manager's stored pan, volume, frequency and start position.
    if (playFlags & SOUND_PLAY_DEFAULTS)
    {
        SetBufferPan(buffer, m_DefaultPan);
        SetBufferVolume(buffer, m_DefaultVolume);
        SetBufferFrequency(buffer, m_DefaultFrequency);
        position = m_DefaultPosition;
    }
    else
    {
        // Keep bit 0x1 keeps the pan and 0x2 the volume. Play3D in emulation passes both, so the
        // values Emulate3D just set survive, while the frequency is always reset.
        if (!(keep & 0x1))
            SetBufferPan(buffer, 0);
        if (!(keep & 0x2))
            SetBufferVolume(buffer, 100);
        SetBufferFrequency(buffer, 0);
    }
    // Without the defaults flag every play starts at position 0.
    SetBufferPosition(buffer, static_cast<uint32_t>(position));
    HRESULT hr = buffer->buffer->Play(0, 0, (playFlags & SOUND_PLAY_LOOP) ? DSBPLAY_LOOPING : 0);
    if (FAILED(hr))
        return Fail(SOUND_ERROR_PLAY, static_cast<uint32_t>(hr));
    // The start time is what FindOldestFreeBuffer ages buffers by.
    buffer->startTime = timeGetTime();
    {
        // A timed list knows its buffer was started: once it stops by itself it has played out.
        CListLock lock(this);
        if (buffer->listActive)
            buffer->listSawPlaying = 1;
    }
    return 1;
}

int32_t CSoundManager::Play2D(LoadedSound* sound, uint32_t playFlags)
{
    ClearError();
    if (NotOpen() || Refuse(sound, SOUND_TAG_LOADED, 1))
        return 0;
    Trace("Playing 2D sound %s", sound->name);
    SoundBuffer* buffer = GetBuffer(sound, SOUND_REQUEST_2D);
    if (!buffer || !PlayBuffer(buffer, playFlags, 0))
        return 0;
    int32_t index = GetInstanceIndex(buffer);
    // Each play bumps the slot's generation, so numbers from earlier plays of this buffer go stale
    // and only m_LastInstance reaches it.
    NewGeneration(index);
    m_LastInstance = InstanceNumber(index);
    Trace("Playing DS 2D sound buffer at %p. Sound instance=%d", static_cast<void*>(buffer->buffer), m_LastInstance);
    return 1;
}

int32_t CSoundManager::Play3D(LoadedSound* sound, Sound3DParams* block, uint32_t playFlags)
{
    ClearError();
    if (NotOpen() || Refuse(sound, SOUND_TAG_LOADED, 1) || Refuse(block, SOUND_TAG_3D, 2) || Not3D())
        return 0;
    Trace("Playing 3D sound %s", sound->name);
    bool emulate = (m_OpenFlags & SOUND_OPEN_EMULATE_3D) != 0;
    SoundBuffer* buffer =
        GetBuffer(sound, emulate ? SOUND_REQUEST_2D | SOUND_REQUEST_EMULATED_3D : SOUND_REQUEST_3D);
    if (!buffer)
        return 0;
    // The block is applied and the listener committed before Play, so the first samples already
    // come out in place; errors from either are not checked.
    SetBuffer3D(buffer, block);
    CommitListener();
    if (!PlayBuffer(buffer, playFlags, emulate ? 0x3 : 0))
        return 0;
    int32_t index = GetInstanceIndex(buffer);
    NewGeneration(index);
    m_LastInstance = InstanceNumber(index);
    Trace("Playing DS 3D sound buffer at %p. Sound instance=%d", static_cast<void*>(buffer->buffer), m_LastInstance);
    return 1;
}

int32_t CSoundManager::PlayLoadedSound(LoadedSound* sound, uint32_t playFlags, int32_t* instance)
{
    ClearError();
    if (!instance)
        return Fail(SOUND_ERROR_ARGUMENT, 3);
    *instance = 0;
    // The held flag keeps the buffer as an instance for the caller. The number stays 0 when the
    // play fails.
    if (!Play2D(sound, playFlags | SOUND_PLAY_HELD))
        return 0;
    *instance = m_LastInstance;
    return 1;
}

int32_t CSoundManager::PlayLoadedSound3D(LoadedSound* sound, Sound3DParams* block, uint32_t playFlags,
                                         int32_t* instance)
{
    ClearError();
    // The block is checked first (argument 2), then the instance pointer (argument 4), then
    // whether the manager is open and in 3D.
    if (Refuse(block, SOUND_TAG_3D, 2))
        return 0;
    if (!instance)
        return Fail(SOUND_ERROR_ARGUMENT, 4);
    if (NotOpen() || Not3D())
        return 0;
    *instance = 0;
    if (!Play3D(sound, block, playFlags | SOUND_PLAY_HELD))
        return 0;
    *instance = m_LastInstance;
    return 1;
}

// --- Instances ---

SoundBuffer* CSoundManager::InstanceBuffer(int32_t instance, int32_t* result)
{
    *result = 0;
    int32_t index = InstanceSlot(instance);
    if (index == -1)
    {
        *result = Fail(SOUND_ERROR_ARGUMENT, 1);
        return nullptr;
    }
    if (index == -2)
    {
        // The number belongs to a play that its buffer no longer plays.
        *result = Fail(SOUND_ERROR_UNAVAILABLE, 0);
        return nullptr;
    }
    // An emptied slot gives null with a result of 0.
    return m_BufferTable[index];
}

SoundBuffer* CSoundManager::AvailableInstance(int32_t instance, int32_t* result)
{
    SoundBuffer* b = InstanceBuffer(instance, result);
    if (!b)
        return nullptr;
    // With kept instances any live number counts. Otherwise the buffer must be playing, lost or
    // paused; a buffer that has stopped is released and reported unavailable.
    if (m_OpenFlags & SOUND_OPEN_KEEP_INSTANCES)
        return b;
    DWORD status = 0;
    if (b->buffer && SUCCEEDED(b->buffer->GetStatus(&status)) &&
        (status & (DSBSTATUS_PLAYING | DSBSTATUS_BUFFERLOST)))
        return b;
    if (b->flags & SOUND_BUFFER_PAUSED)
        return b;
    ReleaseInstance(instance);
    *result = Fail(SOUND_ERROR_UNAVAILABLE, 0);
    return nullptr;
}

int32_t CSoundManager::ReleaseInstance(int32_t instance)
{
    ClearError();
    int32_t result;
    SoundBuffer* b = InstanceBuffer(instance, &result);
    if (!b)
        return result;
    // Only the held mark is cleared; the buffer and its device buffer stay.
    b->flags &= ~SOUND_PLAY_HELD;
    return 1;
}

int32_t CSoundManager::FreeAllInstances(int32_t* instances, int32_t* count, int32_t capacity)
{
    ClearError();
    if (!instances)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    if (!count)
        return Fail(SOUND_ERROR_ARGUMENT, 2);
    *count = 0;
    // Works only when instances are kept. It collects held buffers that are neither paused nor
    // playing and clears their held mark.
    if (!(m_OpenFlags & SOUND_OPEN_KEEP_INSTANCES))
        return 0;
    for (int32_t i = 0; i < m_BufferTableSize; ++i)
    {
        SoundBuffer* b = m_BufferTable[i];
        if (!b || !(b->flags & SOUND_BUFFER_HELD) || (b->flags & SOUND_BUFFER_PAUSED) || IsBufferPlaying(b))
            continue;
        // Buffers beyond capacity stay held and are only traced, so a later call can collect them.
        if (*count < capacity)
        {
            instances[(*count)++] = InstanceNumber(i);
            b->flags &= ~SOUND_PLAY_HELD;
        }
        else
            Trace("FreeAllInstaces : No enough memory to store freed instances");
    }
    ClearError();
    return 1;
}

int32_t CSoundManager::AddInstance(SoundBuffer* buffer, LoadedSound* sound)
{
    ClearError();
    if (Refuse(buffer, SOUND_TAG_BUFFER, 1) || Refuse(sound, SOUND_TAG_LOADED, 2))
        return 0;
    int32_t slot = -1;
    // A -1 entry is reused. Otherwise the list grows by one, so slotCount is the list's length and
    // instanceCount the number of entries in use.
    for (int32_t s = 0; s < sound->slotCount && slot < 0; ++s)
        if (sound->slots[s] == -1)
            slot = s;
    if (slot < 0)
    {
        auto* grown = static_cast<int32_t*>(
            std::realloc(sound->slots, sizeof(int32_t) * static_cast<size_t>(sound->slotCount + 1)));
        if (!grown)
            return Fail(SOUND_ERROR_FATAL, 2);
        sound->slots = grown;
        slot = sound->slotCount++;
    }
    int32_t index = GetInstanceIndex(buffer);
    sound->slots[slot] = index;
    ++sound->instanceCount;
    Trace("Adding buffer %d for sound %s (current=%d,max=%d)", index, sound->name, sound->instanceCount,
          sound->slotCount);
    return 1;
}

int32_t CSoundManager::RemoveInstance(SoundBuffer* buffer, LoadedSound* sound)
{
    ClearError();
    if (Refuse(buffer, SOUND_TAG_BUFFER, 1) || Refuse(sound, SOUND_TAG_LOADED, 2))
        return 0;
    int32_t index = GetInstanceIndex(buffer);
    // The entry becomes -1 and the list keeps its length. A buffer that is not in the list still
    // gets 1.
    for (int32_t s = 0; s < sound->slotCount; ++s)
        if (sound->slots[s] == index)
        {
            --sound->instanceCount;
            Trace("Suppressing buffer %d for sound %s (current=%d,max=%d)", index, sound->name,
                  sound->instanceCount, sound->slotCount);
            sound->slots[s] = -1;
            break;
        }
    return 1;
}
