// APC files through the APC library: loaded whole and decoded at once, or streamed chunk by
// chunk through one decoding run that starts again from the saved header once it has ended.
#include "sound/SoundReaders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
ApcLoadContext* LoadContext(void* context)
{
    return context ? static_cast<ApcLoadContext*>(static_cast<ApcContext*>(context)) : nullptr;
}

ApcStreamContext* StreamContext(void* context)
{
    return context ? static_cast<ApcStreamContext*>(static_cast<ApcContext*>(context)) : nullptr;
}

// Closes the file and frees the buffer of a context whose open failed.
int32_t Abandon(ApcContext* c)
{
    ApcClose(c);
    return 0;
}
} // namespace

ApcContext::~ApcContext()
{
    ApcClose(this);
}

int32_t ApcOpenForLoad(const char* name, uint32_t* bytes, uint32_t* rate, uint32_t* bits, uint32_t* channels,
                       void* context)
{
    ApcLoadContext* c = LoadContext(context);
    if (!c || !c->file.Open(name))
        return 0;
    long size = c->file.Size();
    if (size < static_cast<long>(APC_HEADER_SIZE) || size > INT32_MAX)
        return Abandon(c);
    c->size = static_cast<uint32_t>(size);
    c->buffer = static_cast<uint8_t*>(std::malloc(c->size));
    if (!c->buffer || c->file.Read(c->buffer, c->size) != c->size)
        return Abandon(c);
    uint32_t pcm = 0;
    int32_t frequency = 0, stereo = 0;
    if (Adpcm_GetInfo(c->buffer, &pcm, &frequency, &stereo) != ADPCM_OK)
        return Abandon(c);
    // The header's count (as it stands, not as its 32-bit PCM size) must be covered by the codes
    // that the file holds.
    ApcHeader header;
    std::memcpy(&header, c->buffer, sizeof header);
    if (header.samples < 0 || ApcEncodedBytes(uint64_t(header.samples), stereo != 0) > c->size ||
        uint64_t(header.samples) * (stereo ? 4u : 2u) != pcm)
        return Abandon(c);
    if (bytes)
        *bytes = pcm;
    if (rate)
        *rate = static_cast<uint32_t>(frequency);
    if (bits)
        *bits = 16;
    if (channels)
        *channels = stereo ? 2 : 1;
    return 1;
}

int32_t ApcReadForLoad(void* buffer, uint32_t bytes, void* context)
{
    ApcLoadContext* c = LoadContext(context);
    if (!c || !buffer || !c->buffer)
        return 0;
    return Adpcm_Decode(c->buffer, c->size, buffer, bytes) == ADPCM_OK ? 1 : 0;
}

int32_t ApcOpenForStream(const char* name, uint32_t* bytes, uint32_t* rate, uint32_t* bits, uint32_t* channels,
                         void* context)
{
    ApcStreamContext* c = StreamContext(context);
    if (!c || !c->file.Open(name))
        return 0;
    c->header = ApcHeader{};
    if (c->file.Read(&c->header, sizeof c->header) != sizeof c->header)
        return Abandon(c);
    uint32_t pcm = 0;
    int32_t frequency = 0, stereo = 0;
    if (Adpcm_GetInfo(&c->header, &pcm, &frequency, &stereo) != ADPCM_OK)
        return Abandon(c);
    c->bitsPerSample = 16;
    c->channels = stereo ? 2 : 1;
    c->reopen = 1;
    std::free(c->buffer);
    c->buffer = nullptr;
    if (bytes)
        *bytes = pcm;
    if (rate)
        *rate = static_cast<uint32_t>(frequency);
    if (bits)
        *bits = c->bitsPerSample;
    if (channels)
        *channels = c->channels;
    return 1;
}

int32_t ApcReadForStream(void* buffer, uint32_t bytes, void* context)
{
    ApcStreamContext* c = StreamContext(context);
    if (!c || !buffer || bytes > INT32_MAX || c->channels < 1 || c->channels > 2)
        return 0;
    int32_t frames = static_cast<int32_t>(bytes >> (c->bitsPerSample / 8 + c->channels - 2));
    size_t room = c->reopen ? APC_HEADER_SIZE : 0;
    size_t codes = (static_cast<size_t>(bytes) + 3) >> 2;
    std::free(c->buffer);
    c->buffer = static_cast<uint8_t*>(std::malloc(room + codes + 1));
    if (!c->buffer)
        return 0;
    size_t got = codes ? c->file.Read(c->buffer + room, codes) : 0;
    if (c->reopen)
    {
        std::memcpy(c->buffer, &c->header, sizeof c->header);
        if (Adpcm_OpenStream(c->buffer, &c->stream) != ADPCM_OK)
        {
            std::free(c->buffer);
            c->buffer = nullptr;
            return 0;
        }
        c->reopen = 0;
    }
    else
    {
        c->stream.input = c->buffer;
        c->stream.phase = 0;
    }
    // The codes of the frames this read decodes must all have come from the file: a short read
    // (a file cut before the end its header announces) decodes nothing.
    int32_t decoded = c->stream.samplesLeft < frames ? c->stream.samplesLeft : frames;
    size_t needed = c->stream.stereo ? static_cast<size_t>(decoded) : (static_cast<size_t>(decoded) + 1) / 2;
    int32_t shortfall = 0;
    if (got >= needed)
    {
        int16_t* out = static_cast<int16_t*>(buffer);
        Adpcm_DecodeStream(&out, &c->stream, frames, &shortfall);
    }
    std::free(c->buffer);
    c->buffer = nullptr;
    if (got < needed || shortfall)
        return 0;
    if (c->stream.samplesLeft == 0)
        c->reopen = 1;
    return 1;
}

int32_t ApcSeek(int32_t offset, int32_t origin, void* context)
{
    ApcStreamContext* c = StreamContext(context);
    if (!c)
        return 0;
    int whence = origin == 1 ? SEEK_SET : origin == 2 ? SEEK_CUR : origin == 4 ? SEEK_END : -1;
    if (whence < 0)
        return -1;
    return c->file.Seek(offset, whence) ? 1 : 0;
}

void ApcClose(void* context)
{
    auto* c = static_cast<ApcContext*>(context);
    if (!c)
        return;
    c->file.Close();
    std::free(c->buffer);
    c->buffer = nullptr;
}
