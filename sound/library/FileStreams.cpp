// Streams and fire-and-forget sounds of WAV files read by the library itself (the reader of
// SoundFiles.cpp, out of the selected archive when there is one).
#include "sound/library/SoundManager.h"

#include <cstdlib>

namespace
{
constexpr size_t MMIO_NAME_SIZE = 260;

SoundReader* NewReader(CSoundManager* manager)
{
    auto* reader = static_cast<SoundReader*>(std::calloc(1, sizeof(SoundReader)));
    if (reader)
    {
        reader->firstOpen = 1;
        reader->manager = manager;
    }
    return reader;
}
} // namespace

int32_t CSoundManager::CreateFileStream(const char* name, uint32_t flags, SoundStream** stream)
{
    return OpenFileStream(nullptr, name, nullptr, false, flags, stream);
}

int32_t CSoundManager::CreateFileStream3D(const char* name, Sound3DParams* block, uint32_t flags,
                                          SoundStream** stream)
{
    return OpenFileStream(nullptr, name, block, true, flags, stream);
}

int32_t CSoundManager::CreateFileStreamWithCallbacks(const StreamNotifications* notifications, const char* name,
                                                     uint32_t flags, SoundStream** stream)
{
    return OpenFileStream(notifications, name, nullptr, false, flags, stream);
}

int32_t CSoundManager::CreateFileStream3DWithCallbacks(const StreamNotifications* notifications, const char* name,
                                                       Sound3DParams* block, uint32_t flags, SoundStream** stream)
{
    return OpenFileStream(notifications, name, block, true, flags, stream);
}

int32_t CSoundManager::OpenFileStream(const StreamNotifications* notifications, const char* name,
                                      Sound3DParams* block, bool is3D, uint32_t flags, SoundStream** stream)
{
    ClearError();
    if (!name)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    SoundReader* reader = NewReader(this);
    if (!reader)
        return Fail(SOUND_ERROR_MEMORY, 0);
    char converted[MMIO_NAME_SIZE];
    MakeMmioName(name, converted);
    // The stream owns its reader from the start (0x400), so that no tick sees it without the mark.
    if (!OpenStream(notifications, converted, block, is3D, flags, stream, MmioInfo, MmioRead, MmioSeek, MmioClose,
                    reader, SOUND_STREAM_OWNS_USER))
    {
        std::free(reader);
        return 0;
    }
    return 1;
}

int32_t CSoundManager::PlayOnceFile(const char* name)
{
    ClearError();
    if (!name)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    SoundReader* reader = NewReader(this);
    if (!reader)
        return Fail(SOUND_ERROR_MEMORY, 0);
    char converted[MMIO_NAME_SIZE];
    MakeMmioName(name, converted);
    // Once loaded, the sound owns the reader (0x400) and unloading it frees the reader.
    bool loaded = false;
    if (!StartPlayOnce(converted, MmioInfo, MmioRead, MmioClose, reader, SOUND_LOAD_OWNS_USER, &loaded))
    {
        if (!loaded)
            std::free(reader);
        return 0;
    }
    return 1;
}
