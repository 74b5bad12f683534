// Helpers of the IX codec's tests: sequences made by the writer, played like the movie player
// plays them (caller-buffer mode: buffers A and B start at 0, frame 0 is decoded with reference A
// into B, then the roles swap every frame).
#pragma once
#include "movie/ix/IxDecoder.h"
#include "movie/ix/IxWriter.h"

#include <cstdint>
#include <vector>

namespace ixtest
{
struct FrameKind
{
    bool key;
    int quality;
};

struct Sequence
{
    std::vector<std::vector<uint8_t>> payloads;
    std::vector<std::vector<uint8_t>> pictures; // the writer's model after each frame
    IxWriterStats stats;
};

// Frames of random plans (every kind the format allows).
inline Sequence RandomSequence(IxFormat format, int width, int height, const std::vector<FrameKind>& frames, uint32_t seed)
{
    Sequence s;
    CIxWriter writer(format, width, height);
    for (const FrameKind& f : frames)
    {
        if (!writer.BeginFrame(f.key, f.quality))
            return s;
        while (!writer.FrameComplete())
            if (!writer.Code(IxRandomPlan(writer, seed)))
                return s;
        s.payloads.push_back(writer.EndFrame());
        s.pictures.push_back(writer.Picture());
    }
    s.stats = writer.Stats();
    return s;
}

class Player
{
public:
    Player(CIxDecoder& decoder) : m_Decoder(decoder)
    {
        const size_t bytes = size_t(decoder.Width()) * size_t(decoder.Height()) * size_t(decoder.BytesPerPixel());
        m_Buffers[0].assign(bytes, 0);
        m_Buffers[1].assign(bytes, 0);
    }
    bool Decode(const std::vector<uint8_t>& payload)
    {
        m_Target = 1 - m_Target;
        return m_Decoder.DecodeFrame(payload.data(), payload.size(), m_Buffers[1 - m_Target].data(),
                                     m_Buffers[m_Target].data());
    }
    const std::vector<uint8_t>& Picture() const { return m_Buffers[m_Target]; }

private:
    CIxDecoder& m_Decoder;
    std::vector<uint8_t> m_Buffers[2];
    int m_Target = 0;
};
} // namespace ixtest
