// Sprite-warp files for the tests, written by the project's own writer: frame k of a warp shows a
// square of its own colour on every face (or on the faces asked for), so that whichever face the
// camera sees shows which frame is painted.
#pragma once
#include "platform/spr/SprWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test
{
// The colour of frame k: distinct, opaque, never black.
inline uint32_t SpwFrameColour(int32_t frame)
{
    static const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u,
                                       0xFFFF00FFu, 0xFF00FFFFu, 0xFFFF8000u, 0xFF8000FFu};
    return colours[size_t(frame) % (sizeof colours / sizeof colours[0])];
}

// frames frames, each a side x side square of its colour at (x, y) of every face.
inline std::string SpwSquares(int32_t frames, int32_t x = 0, int32_t y = 0, int32_t side = 16,
                              uint32_t faceSize = 512)
{
    std::vector<spr::WarpFrameSource> sources(static_cast<size_t>(frames));
    for (int32_t k = 0; k < frames; ++k)
        for (int32_t face = 0; face < 6; ++face)
        {
            spr::Picture picture;
            picture.width = picture.height = side;
            picture.pixels.assign(size_t(side) * size_t(side), SpwFrameColour(k));
            sources[size_t(k)].parts.push_back({face, x, y, picture});
        }
    const std::vector<uint8_t> bytes = spr::WriteWarp(faceSize, sources);
    return std::string(bytes.begin(), bytes.end());
}

// A sheet of frames frames, each a side x side square of its colour.
inline std::string SprSquares(int32_t frames, int32_t side = 8)
{
    std::vector<spr::SheetFrameSource> sources(static_cast<size_t>(frames));
    for (int32_t k = 0; k < frames; ++k)
    {
        sources[size_t(k)].picture.width = sources[size_t(k)].picture.height = side;
        sources[size_t(k)].picture.pixels.assign(size_t(side) * size_t(side), SpwFrameColour(k));
    }
    const std::vector<uint8_t> bytes = spr::WriteSheet(sources);
    return std::string(bytes.begin(), bytes.end());
}
} // namespace test
