// Kinds shared by the IX codec's decoder, its block transfers and its writer.
#pragma once
#include <cstdint>

// The output pixel format fixed at set-up; the value is the format's number.
enum class IxFormat : uint8_t
{
    Rgb555 = 15, // red bits 10-14, green 5-9, blue 0-4, bit 15 zero
    Rgb565 = 16, // red bits 11-15, green 5-10, blue 0-4
    Rgb32 = 32,  // 0x00RRGGBB
};

inline int IxBytesPerPixel(IxFormat format) { return format == IxFormat::Rgb32 ? 4 : 2; }

// The largest picture width: the long-vector column wrap covers x - hx from -1024 to 1023.
constexpr int kIxMaxWidth = 1024;

// Block shapes, in the order of the transfer routine table.
enum class IxShape : uint8_t
{
    Block8x8,
    Block4x8,
    Block8x4,
    Block4x4,
    Block2x4,
    Block4x2,
    Block2x2,
};
constexpr int kIxShapeCount = 7;

struct IxShapeSize
{
    uint8_t width, height;
};
constexpr IxShapeSize kIxShapeSizes[kIxShapeCount] = {{8, 8}, {4, 8}, {8, 4}, {4, 4}, {2, 4}, {4, 2}, {2, 2}};

inline IxShapeSize IxSizeOf(IxShape shape) { return kIxShapeSizes[static_cast<int>(shape)]; }

// How a block transfer turns its source. Destination pixel (r, c) of a w x h block takes source
// pixel: Copy (r, c); MirrorLeftRight (r, w-1-c); MirrorTopBottom (h-1-r, c); HalfTurn
// (h-1-r, w-1-c); AntiDiagonal (w-1-c, h-1-r); QuarterClockwise (w-1-c, r); QuarterCounterClockwise
// (c, h-1-r); Transpose (c, r). The last four read a source h wide and w high.
enum class IxOrientation : uint8_t
{
    Copy,
    MirrorLeftRight,
    MirrorTopBottom,
    HalfTurn,
    AntiDiagonal,
    QuarterClockwise,
    QuarterCounterClockwise,
    Transpose,
};
constexpr int kIxOrientationCount = 8;

inline bool IxTurnsAxes(IxOrientation o) { return static_cast<int>(o) >= 4; }

// Where destination pixel (r, c) of a w x h block reads its source, in the source region's own
// rows and columns.
inline void IxSourcePixel(IxOrientation o, int w, int h, int r, int c, int& sr, int& sc)
{
    switch (o)
    {
    case IxOrientation::Copy: sr = r, sc = c; break;
    case IxOrientation::MirrorLeftRight: sr = r, sc = w - 1 - c; break;
    case IxOrientation::MirrorTopBottom: sr = h - 1 - r, sc = c; break;
    case IxOrientation::HalfTurn: sr = h - 1 - r, sc = w - 1 - c; break;
    case IxOrientation::AntiDiagonal: sr = w - 1 - c, sc = h - 1 - r; break;
    case IxOrientation::QuarterClockwise: sr = w - 1 - c, sc = r; break;
    case IxOrientation::QuarterCounterClockwise: sr = c, sc = h - 1 - r; break;
    case IxOrientation::Transpose: sr = c, sc = r; break;
    }
}

// The routine variants the decoder chooses from; each gives the portable one's results.
enum class IxVariant : uint8_t
{
    Portable,
    Sse2,
};

// The best variant this processor runs (through the processor identification, so tests can
// present a processor without SSE2).
IxVariant IxBestVariant();

// A pixel of the output format widened to 8-bit channels by bit replication (5-bit c becomes
// c << 3 | c >> 2, 6-bit g becomes g << 2 | g >> 4).
struct IxRgb
{
    uint8_t r, g, b;
};

inline IxRgb IxPixelToRgb(IxFormat format, uint32_t pixel)
{
    auto five = [](uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
    switch (format)
    {
    case IxFormat::Rgb555: return IxRgb{five((pixel >> 10) & 31), five((pixel >> 5) & 31), five(pixel & 31)};
    case IxFormat::Rgb565:
        return IxRgb{five((pixel >> 11) & 31), static_cast<uint8_t>((((pixel >> 5) & 63) << 2) | (((pixel >> 5) & 63) >> 4)),
                     five(pixel & 31)};
    case IxFormat::Rgb32: break;
    }
    return IxRgb{static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel)};
}
