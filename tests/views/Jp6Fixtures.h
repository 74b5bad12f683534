// JP6 panoramas made in memory for the tests: faces are solid-colour JPEG pictures encoded by
// the project's encoder; chunked files come from the loader's writer, the older versions are
// laid out field by field.
#pragma once
#include "display/Surface.h"
#include "platform/jpeg/Jpeg.h"
#include "views/JP6Loader.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace jp6test
{
struct Rgb
{
    uint8_t r, g, b;
};

// Six colours far apart, one per record.
inline const Rgb kColours[6] = {{240, 16, 16}, {16, 240, 16}, {16, 16, 240}, {240, 240, 16}, {16, 240, 240}, {240, 16, 240}};

inline std::vector<unsigned char> SolidJpeg(int width, int height, Rgb colour)
{
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    for (size_t i = 0; i < rgb.size(); i += 3)
    {
        rgb[i] = colour.r;
        rgb[i + 1] = colour.g;
        rgb[i + 2] = colour.b;
    }
    std::vector<unsigned char> jpeg;
    JpegEncode(rgb.data(), width, height, width * 3, JPEG_COLOR_RGB, 95, jpeg);
    return jpeg;
}

inline void Put32(std::vector<unsigned char>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(v >> (8 * i));
}

// A version-0x20000 or -0x20001 file laid out by hand: record k holds jpegs[k] (for 0x20001
// wrapped in a chunk with the given tag).
inline std::vector<unsigned char> HandMadeJp6(uint32_t version, int width, int height,
                                              const std::vector<std::vector<unsigned char>>& jpegs,
                                              const char* firstTag = "JPG")
{
    std::vector<unsigned char> out(JP6_HEADER_SIZE, 0);
    std::memcpy(out.data(), "JP6", 4);
    Put32(out, 4, version);
    out[8] = uint8_t(width);
    out[9] = uint8_t(width >> 8);
    out[10] = uint8_t(height);
    out[11] = uint8_t(height >> 8);
    out[12] = 24;
    out[13] = 6;
    for (size_t k = 0; k < 6; ++k)
    {
        const size_t offset = out.size();
        if (version & 1)
        {
            out.resize(offset + 8);
            std::memcpy(&out[offset], firstTag, std::strlen(firstTag));
            Put32(out, offset + 4, uint32_t(jpegs[k].size() + 4));
        }
        out.insert(out.end(), jpegs[k].begin(), jpegs[k].end());
        const size_t record = 14 + k * 16;
        Put32(out, record, 16);
        Put32(out, record + 4, uint32_t(offset));
        Put32(out, record + 8, uint32_t(out.size() - offset));
        Put32(out, record + 12, 0x40u + (1u << k));
    }
    return out;
}

// A chunked file from the writer: record k holds jpegs[k].
inline std::vector<unsigned char> WrittenJp6(int width, int height, const std::vector<std::vector<unsigned char>>& jpegs)
{
    uint8_t unused[3] = {};
    CBufferSurface picture(uint32_t(width), uint32_t(height), CPixelFormat::FromId(PF_R8G8B8), unused);
    std::vector<unsigned char> bytes;
    CJP6Loader writer;
    writer.Init("v2.00.00");
    writer.Create(&bytes, picture);
    for (const auto& jpeg : jpegs)
        writer.AddChunk(JP6_FACE_JPEG, jpeg.data(), int32_t(jpeg.size()));
    writer.Finish();
    writer.Close();
    return bytes;
}

inline std::vector<std::vector<unsigned char>> SixFaces(int width, int height)
{
    std::vector<std::vector<unsigned char>> faces;
    for (const Rgb& c : kColours)
        faces.push_back(SolidJpeg(width, height, c));
    return faces;
}

// The centre pixel of a 24-bit picture as (r, g, b).
inline Rgb Centre(CSurface& picture)
{
    const uint8_t* p = picture.PixelAddress(int32_t(picture.width / 2), int32_t(picture.height / 2));
    return {p[2], p[1], p[0]};
}

inline bool Near(Rgb a, Rgb b)
{
    auto close = [](int x, int y) { return x - y <= 6 && y - x <= 6; };
    return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}
} // namespace jp6test
