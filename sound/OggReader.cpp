// Ogg Vorbis files through vorbisfile, with read, seek, close and tell functions over the file
// manager. The PCM is 16-bit signed little-endian.
#include "sound/SoundReaders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace
{
// vorbisfile does all of its I/O through this table, with the reader context as its data source,
// so every read, seek, close and tell goes to the context's DataFileHandle.
const ov_callbacks CALLBACKS = {OggFileRead, OggFileSeek, OggFileClose, OggFileTell};

// Shared open step for loading and streaming. It opens the file, hands it to vorbisfile and works
// out the PCM size as total samples per channel × channels × 2 bytes. For example, 44100 stereo
// samples give 176400 bytes.
int32_t OggOpen(const char* name, uint32_t* bytes, uint32_t* rate, uint32_t* bits, uint32_t* channels, void* context)
{
    auto* c = static_cast<OggReaderContext*>(context);
    if (!c || !c->file.Open(name))
        return 0;
    c->decoder = OggVorbis_File{};
    // A failed open leaves the file with the caller, so only the file is closed here.
    if (ov_open_callbacks(c, &c->decoder, nullptr, 0, CALLBACKS) < 0)
    {
        c->file.Close();
        return 0;
    }
    ogg_int64_t samples = ov_pcm_total(&c->decoder, -1);
    vorbis_info* info = ov_info(&c->decoder, -1);
    uint32_t size = 0;
    if (!info || !OggPcmBytes(samples, info->channels, size))
    {
        // The decoder is open at this point, so OggClose clears it, and that also closes the file.
        OggClose(c);
        return 0;
    }
    if (rate)
        *rate = static_cast<uint32_t>(info->rate);
    if (bits)
        *bits = 16;
    if (channels)
        *channels = static_cast<uint32_t>(info->channels);
    if (bytes)
        *bytes = size;
    return 1;
}

// Streaming read. ov_read gives back at most a part of the request per call, so it is called in a
// loop until the request is full. The arguments 0, 2, 1 ask for little-endian, 2-byte, signed
// samples. Reaching the end or hitting an error fails the whole read, even when part of the buffer
// was already filled.
int32_t OggRead(void* buffer, uint32_t bytes, void* context)
{
    auto* c = static_cast<OggReaderContext*>(context);
    if (!c || !buffer || !c->decoder.datasource)
        return 0;
    auto* out = static_cast<char*>(buffer);
    uint32_t done = 0;
    int section = 0;
    while (done < bytes)
    {
        uint32_t want = bytes - done;
        // The request is capped at 2^30 so that the unsigned count fits the int that ov_read
        // takes.
        long got = ov_read(&c->decoder, out + done, want > 0x40000000u ? 0x40000000 : static_cast<int>(want), 0, 2, 1,
                           &section);
        if (got <= 0)
            return 0;
        done += static_cast<uint32_t>(got);
    }
    return 1;
}
} // namespace

// The size is multiplied in 64 bits, must fit in 32 bits, and must divide back to the sample
// count. For example, 0x80000000 mono samples give 2^32 bytes, which is refused.
bool OggPcmBytes(int64_t samples, int channels, uint32_t& bytes)
{
    if (samples < 0 || channels <= 0)
        return false;
    uint64_t size = static_cast<uint64_t>(channels) * static_cast<uint64_t>(samples) * 2;
    if (size > UINT32_MAX || size / 2 / static_cast<uint64_t>(channels) != static_cast<uint64_t>(samples))
        return false;
    bytes = static_cast<uint32_t>(size);
    return true;
}

OggReaderContext::~OggReaderContext()
{
    OggClose(this);
}

int32_t OggOpenForLoad(const char* name, uint32_t* bytes, uint32_t* rate, uint32_t* bits, uint32_t* channels,
                       void* context)
{
    uint32_t size = 0;
    if (!OggOpen(name, &size, rate, bits, channels, context))
        return 0;
    // The announced size comes from the stream's last position: it is decoded first, so that no
    // buffer larger than what the file's data fills is ever made for it.
    auto* c = static_cast<OggReaderContext*>(context);
    // Decoding goes in 64 KiB steps. The vector grows by the request and then shrinks to what
    // ov_read returned, so it only ever holds decoded bytes.
    constexpr uint32_t CHUNK = 1u << 16;
    c->loaded.clear();
    c->loadedAt = 0;
    int section = 0;
    while (c->loaded.size() < size)
    {
        const size_t done = c->loaded.size();
        const uint32_t want = std::min<uint32_t>(CHUNK, size - uint32_t(done));
        c->loaded.resize(done + want);
        long got = ov_read(&c->decoder, c->loaded.data() + done, int(want), 0, 2, 1, &section);
        if (got <= 0)
        {
            // Fewer samples than announced: the sound cannot be loaded whole.
            OggClose(c);
            return 0;
        }
        c->loaded.resize(done + size_t(got));
    }
    if (bytes)
        *bytes = size;
    return 1;
}

int32_t OggOpenForStream(const char* name, uint32_t* bytes, uint32_t* rate, uint32_t* bits, uint32_t* channels,
                         void* context)
{
    return OggOpen(name, bytes, rate, bits, channels, context);
}

// Hands out the next bytes of the decoded PCM and advances loadedAt. A request longer than what
// remains fails without copying anything.
int32_t OggReadForLoad(void* buffer, uint32_t bytes, void* context)
{
    auto* c = static_cast<OggReaderContext*>(context);
    if (!c || !buffer || bytes > c->loaded.size() - c->loadedAt)
        return 0;
    const auto from = c->loaded.begin() + std::ptrdiff_t(c->loadedAt);
    std::copy(from, from + bytes, static_cast<char*>(buffer));
    c->loadedAt += bytes;
    return 1;
}

int32_t OggReadForStream(void* buffer, uint32_t bytes, void* context)
{
    return OggRead(buffer, bytes, context);
}

// Only origin 1 is accepted, and other origins give -1. A missing context or an unopened decoder
// gives 0. The offset goes to ov_raw_seek as a position in the compressed data, and success
// returns that offset.
int32_t OggSeek(int32_t offset, int32_t origin, void* context)
{
    auto* c = static_cast<OggReaderContext*>(context);
    if (!c)
        return 0;
    if (origin != 1)
        return -1;
    if (!c->decoder.datasource)
        return 0;
    return ov_raw_seek(&c->decoder, offset) == 0 ? offset : 0;
}

// Swapping with an empty vector frees the decoded PCM's memory too. The early return for a file
// that is not open lets this run again, for example from the destructor after an earlier close.
void OggClose(void* context)
{
    auto* c = static_cast<OggReaderContext*>(context);
    if (!c)
        return;
    std::vector<char>().swap(c->loaded);
    c->loadedAt = 0;
    if (!c->file.handle)
        return;
    // Clearing an opened decoder closes the file through OggFileClose.
    if (c->decoder.datasource)
        ov_clear(&c->decoder);
    // A zeroed decoder has no datasource, which OggRead and OggSeek take to mean closed.
    c->decoder = OggVorbis_File{};
    c->file.Close();
}

// Returns the number of whole elements read, so a partial element at the end is dropped by the
// division.
size_t OggFileRead(void* buffer, size_t size, size_t count, void* context)
{
    auto* c = static_cast<OggReaderContext*>(context);
    size_t bytes = size * count;
    size_t read = 0;
    if (c && bytes > 0 && buffer && c->file.entry)
        read = c->file.Read(buffer, bytes);
    if (read > 0)
    {
        errno = 0;
        return read / size;
    }
    // vorbisfile tells the end of the data from a read error by the error number.
    errno = !c || c->file.AtEnd() ? 0 : 1;
    return 0;
}

// Offsets outside the 32-bit range are refused with -1, the failure value vorbisfile expects. The
// origin is passed through unchanged.
int OggFileSeek(void* context, ogg_int64_t offset, int origin)
{
    auto* c = static_cast<OggReaderContext*>(context);
    if (!c || !c->file.entry || offset < INT32_MIN || offset > INT32_MAX)
        return -1;
    return c->file.Seek(static_cast<long>(offset), origin) ? 0 : -1;
}

// DataFileHandle::Close zeroes the handle, so the later Close in OggClose does nothing.
int OggFileClose(void* context)
{
    if (auto* c = static_cast<OggReaderContext*>(context))
        c->file.Close();
    return 0;
}

// Returns -1 when no file entry is open.
long OggFileTell(void* context)
{
    auto* c = static_cast<OggReaderContext*>(context);
    return c && c->file.entry ? c->file.Tell() : -1;
}
