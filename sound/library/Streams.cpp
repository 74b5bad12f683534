// Streams: what the game's sound objects call of them.
//
// Streaming is not built yet: a stream cannot be created (the arguments are checked, then the
// creation fails with -1130), so a streamed sound plays nothing and its play answers false.
#include "sound/library/SoundManager.h"

int32_t CSoundManager::CreateStream(const char* name, uint32_t, SoundStream** stream, SoundInfoProc info,
                                    SoundReadProc read, SoundSeekProc seek, SoundCloseProc close, void*)
{
    ClearError();
    if (!name)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    if (!info || !read || !seek || !close)
        return Fail(SOUND_ERROR_ARGUMENT, 4);
    if (stream)
        *stream = nullptr;
    return Fail(SOUND_ERROR_FATAL, 0);
}

int32_t CSoundManager::CreateStream3D(const char* name, Sound3DParams*, uint32_t flags, SoundStream** stream,
                                      SoundInfoProc info, SoundReadProc read, SoundSeekProc seek,
                                      SoundCloseProc close, void* user)
{
    return CreateStream(name, flags, stream, info, read, seek, close, user);
}

int32_t CSoundManager::DestroyStream(SoundStream* stream)
{
    ClearError();
    if (Refuse(stream, SOUND_TAG_STREAM, 1))
        return 0;
    return 1;
}
