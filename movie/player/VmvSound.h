// The sound of a movie: one APC stream cut into per-frame slices. The first frame's sound chunk
// holds the APC header and the sound of frames 0 to 31 (32 slices); every later frame's chunk one
// slice, the sound heard while the frame 31 places later is shown. A slice is 4 x L bytes of
// 16-bit PCM, L being the ADPCM bytes per frame.
#pragma once
#include "sound/apc/Adpcm.h"

#include <cstdint>

// The count of slices the first frame's chunk carries.
constexpr uint32_t VMV_SOUND_LEAD_SLICES = 32;

class CVmvSoundStream
{
public:
    // Opens the stream on the first frame's chunk (its payload starts with the APC header);
    // false when the payload is not APC sound (magic, version, size) or the library refuses.
    bool Open(const uint8_t* payload, uint32_t size);
    bool IsOpen() const { return m_bOpen; }

    // ADPCM bytes per frame, and the PCM bytes of one slice (4 x L).
    uint32_t BytesPerFrame() const { return m_nBytesPerFrame; }
    uint32_t SliceBytes() const { return 4 * m_nBytesPerFrame; }
    int32_t SampleRate() const { return m_Stream.sampleRate; }
    bool Stereo() const { return m_Stream.stereo != 0; }
    int32_t Samples() const { return m_Stream.samples; }
    uint32_t PcmSize() const { return m_nPcmSize; }
    // 2 x stereo + 2: the PCM bytes of one sample frame.
    uint32_t FrameBytes() const { return Stereo() ? 4 : 2; }

    // Decodes bytes of PCM into out from codes that start at data (size bytes there): as many
    // sample frames as bytes hold, fewer when the codes or the stream's samples run out, the rest
    // of out silent. Null data gives silence and leaves the stream where it was.
    bool Decode(const uint8_t* data, uint32_t size, uint8_t* out, uint32_t bytes);
    // The first chunk's sound: the codes after the header.
    bool DecodeFirst(const uint8_t* payload, uint32_t size, uint8_t* out, uint32_t bytes);

private:
    AdpcmStream m_Stream{};
    uint32_t m_nBytesPerFrame = 0;
    uint32_t m_nPcmSize = 0;
    bool m_bOpen = false;
};
