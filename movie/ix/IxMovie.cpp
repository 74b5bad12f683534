/*
 * Lays out a movie as bytes: a zeroed 64-byte header with width, height, frame count and frame
 * duration stored little-endian, then one record per frame whose 4-byte size counts itself and all
 * its chunks. Each chunk gets an 8-byte head (size, two tag bytes, index, padding count) followed
 * by its payload, zero-padded to a multiple of 4.
 */
#include "movie/ix/IxMovie.h"

#include <algorithm>
#include <cstddef>

namespace
{
void PutLe(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + size_t(i)] = uint8_t(value >> (8 * i));
}
} // namespace

std::vector<IxMovieChunk> IxMovieFrame(std::vector<uint8_t> payload)
{
    return {IxMovieChunk{{'I', 'X'}, 0, std::move(payload)}};
}

std::vector<uint8_t> IxBuildMovie(int width, int height, const std::vector<std::vector<IxMovieChunk>>& frames,
                                  uint16_t frameDuration)
{
    std::vector<uint8_t> out(64, 0);
    PutLe(out, 8, uint32_t(width), 2);
    PutLe(out, 10, uint32_t(height), 2);
    PutLe(out, 16, uint32_t(frames.size()), 2);
    PutLe(out, 24, frameDuration, 2);
    for (const auto& frame : frames)
    {
        const size_t record = out.size();
        out.resize(record + 4);
        for (const IxMovieChunk& chunk : frame)
        {
            const size_t at = out.size();
            const uint32_t size = uint32_t(8 + chunk.payload.size());
            // Rounds up to a multiple of 4: a 5-byte payload gives size 13 and aligned 16, so byte
            // 7 records 3 padding bytes.
            const uint32_t aligned = (size + 3) & ~3u;
            out.resize(at + aligned, 0);
            PutLe(out, at, size, 4);
            out[at + 4] = uint8_t(chunk.tag[0]);
            out[at + 5] = uint8_t(chunk.tag[1]);
            out[at + 6] = chunk.index;
            out[at + 7] = uint8_t(aligned - size);
            std::copy(chunk.payload.begin(), chunk.payload.end(), out.begin() + long(at + 8));
        }
        // Written once all chunks are appended, so the record size includes its own 4 bytes and
        // every chunk's padding.
        PutLe(out, record, uint32_t(out.size() - record), 4);
    }
    return out;
}
