// The writer of ".SPR" sheets and ".SPW" sprite warps from pictures in memory: datatool, the
// tests and the sample's build make every sprite file through it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace spr
{
// A picture: width x height pixels 0xAARRGGBB, rows top to bottom. Alpha 0 is transparent, 255
// opaque, anything between is blended.
struct Picture
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct SheetFrameSource
{
    Picture picture;
    int16_t offsetX = 0; // the frame's top-left pixel is drawn at the drawing point + offset
    int16_t offsetY = 0;
};

// The part of a warp frame on one face: the picture and where its top-left pixel lies on the face.
struct WarpPartSource
{
    int32_t face = 0; // 0 to 5
    int32_t x = 0;
    int32_t y = 0;
    Picture picture;
};

struct WarpFrameSource
{
    std::vector<WarpPartSource> parts; // at most one per face; none = the frame shows nothing
};

// The file's bytes; empty, with the cause in why, when the frames cannot be written (no frame,
// a picture of 0 or more than 8192 pixels a side, a part off its face or a face given twice, a
// face size other than 512, 768 or 1024).
std::vector<uint8_t> WriteSheet(const std::vector<SheetFrameSource>& frames, std::string* why = nullptr);
std::vector<uint8_t> WriteWarp(uint32_t faceSize, const std::vector<WarpFrameSource>& frames,
                               std::string* why = nullptr);
} // namespace spr
