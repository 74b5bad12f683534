/*
 * Turns a movie's APC sound into PCM: Open reads the first chunk's header and keeps the stream,
 * then Decode turns each chunk's codes into PCM, with DecodeFirst skipping the header first.
 * Decoding before a successful Open gives silence and false.
 */
#include "movie/player/VmvSound.h"

#include "movie/player/VmvFormat.h"

#include <algorithm>
#include <cstring>

bool CVmvSoundStream::Open(const uint8_t* payload, uint32_t size)
{
    // Cleared first so a failed reopen leaves the stream closed.
    m_bOpen = false;
    if (!payload || size < APC_HEADER_SIZE || Adpcm_Init(ADPCM_VERSION) != ADPCM_OK)
        return false;
    int32_t rate = 0, stereo = 0;
    uint32_t pcmSize = 0;
    if (Adpcm_GetInfo(payload, &pcmSize, &rate, &stereo) != ADPCM_OK ||
        Adpcm_OpenStream(payload, &m_Stream) != ADPCM_OK)
        return false;
    m_nPcmSize = pcmSize;
    m_nBytesPerFrame = VmvSoundBytesPerFrame(size);
    m_bOpen = true;
    return true;
}

bool CVmvSoundStream::Decode(const uint8_t* data, uint32_t size, uint8_t* out, uint32_t bytes)
{
    // Zeroed before any check, so each early return still leaves silence in out.
    if (bytes)
        std::memset(out, 0, bytes);
    if (!m_bOpen)
        return false;
    if (!data)
        return true;
    // A mono byte holds two sample frames, a stereo byte one.
    const uint64_t held = Stereo() ? uint64_t(size) : uint64_t(size) * 2;
    // Stereo, bytes 4000, size 800: min(4000 / 4, 800) = 800 frames.
    const int32_t frames = int32_t(std::min<uint64_t>(bytes / FrameBytes(), held));
    if (frames == 0)
        return true;
    m_Stream.input = data;
    m_Stream.phase = 0;
    int16_t* pcm = reinterpret_cast<int16_t*>(out);
    int32_t shortfall = 0;
    return Adpcm_DecodeStream(&pcm, &m_Stream, frames, &shortfall) == ADPCM_OK;
}

bool CVmvSoundStream::DecodeFirst(const uint8_t* payload, uint32_t size, uint8_t* out, uint32_t bytes)
{
    if (size < APC_HEADER_SIZE)
    {
        if (bytes)
            std::memset(out, 0, bytes);
        return false;
    }
    return Decode(payload + APC_HEADER_SIZE, size - uint32_t(APC_HEADER_SIZE), out, bytes);
}
