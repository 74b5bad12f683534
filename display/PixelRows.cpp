/*
 * Moves pixels between memory rows and surfaces: row copies and colour conversions with ordered
 * dithering, fixed-ratio zooms of 640-pixel-wide images, run-length mask merges, per-pixel alpha
 * blends and a clipped frame copy. Row copies go through a PixelRowForms table of kernels chosen
 * by CPU features and cached in an atomic pointer; each Blit function names one kernel by member
 * pointer, and RunRows feeds it one row at a time. The zooms widen source rows with a tap table
 * and then blend the widened rows with the same taps. Destination pitches throughout count pixels,
 * not bytes.
 */
#include "display/PixelRows.h"

#include "platform/cpu/Simd.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace
{
// Read through GetDitherOffsets with row & 3 and column & 3; each entry holds one offset per
// channel, added before the low bits are dropped.
const DitherOffsets kDither[4][4] = {
    {{2, 2, 5}, {4, 6, 3}, {7, 4, 7}, {1, 2, 1}},
    {{7, 6, 3}, {2, 2, 5}, {1, 2, 1}, {4, 6, 4}},
    {{7, 3, 7}, {0, 5, 0}, {5, 1, 2}, {3, 4, 6}},
    {{0, 5, 0}, {6, 3, 6}, {3, 7, 4}, {5, 1, 2}},
};

// Adds the offset, caps the sum at 255, then takes 3 off without going below 0: value 250 with
// offset 7 gives 252, and value 1 with offset 0 gives 0.
inline uint32_t DitherChannel(uint32_t value, uint32_t offset)
{
    value = std::min<uint32_t>(value + offset, 255);
    return value > 3 ? value - 3 : 0;
}

// The first byte becomes the lowest, so RowsDither finds the first stored byte as blue in the low
// byte.
inline uint32_t Load24(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }
inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint16_t Load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// ---- Portable row kernels: a pixel at a time.

void Rows32(const uint8_t* s, uint8_t* d, int32_t n, int32_t, int32_t)
{
    for (int32_t i = 0; i < n; ++i)
        Store32(d + 4 * i, Load32(s + 4 * i) | 0xFF000000u);
}

void Rows16(const uint8_t* s, uint8_t* d, int32_t n, int32_t, int32_t) { std::memmove(d, s, size_t(n) * 2); }

// ColumnMask limits the dither column: 3 walks all four table columns, 1 only the first two. The
// row argument picks the table row.
template <bool Green6, int ColumnMask, int SourceBytes>
void RowsDither(const uint8_t* s, uint8_t* d, int32_t n, int32_t column, int32_t row)
{
    for (int32_t i = 0; i < n; ++i)
    {
        const uint32_t v = SourceBytes == 4 ? Load32(s + 4 * i) : Load24(s + 3 * i);
        const int32_t c = (column + i) & ColumnMask;
        const uint32_t b = v & 0xFF, g = (v >> 8) & 0xFF, r = (v >> 16) & 0xFF;
        Store16(d + 2 * i, Green6 ? DitherTo565(b, g, r, row, c) : DitherTo555(b, g, r, row, c));
    }
}

void Rows565To32(const uint8_t* s, uint8_t* d, int32_t n, int32_t, int32_t)
{
    for (int32_t i = 0; i < n; ++i)
    {
        const uint32_t p = Load16(s + 2 * i);
        // Widens by moving each field to the top of its byte, leaving the low bits and the top
        // byte 0: 0xFFFF becomes 0x00F8FCF8.
        Store32(d + 4 * i, (p & 0xF800) << 8 | (p & 0x07E0) << 5 | (p & 0x001F) << 3);
    }
}

void Rows24To32(const uint8_t* s, uint8_t* d, int32_t n, int32_t, int32_t)
{
    for (int32_t i = 0; i < n; ++i)
        Store32(d + 4 * i, Load24(s + 3 * i) | 0xFF000000u);
}

const PixelRowForms kPortable = {
    "portable",
    Rows32,
    Rows16,
    RowsDither<false, 3, 4>,
    RowsDither<true, 3, 4>,
    Rows565To32,
    Rows24To32,
    RowsDither<false, 3, 3>,
    RowsDither<true, 1, 3>,
};

// Null until SelectPixelRows first runs. Release and acquire let a thread that sees the pointer
// also see the table it points to; threads that race on the first call each select and store.
std::atomic<const PixelRowForms*> g_Forms{nullptr};

const PixelRowForms& Forms()
{
    const PixelRowForms* forms = g_Forms.load(std::memory_order_acquire);
    return forms ? *forms : SelectPixelRows();
}

// The frame of every row copy: row pointers, the dither row, bottom-up placement.
void RunRows(PixelRowKernel kernel, int32_t sourceBytes, int32_t destinationBytes, bool bottomUp,
             const void* source, void* destination, int32_t width, int32_t rows, int32_t pitch)
{
    if (!source || !destination || width <= 0 || rows <= 0)
        return;
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    // Source rows are packed end to end; the destination step is the pitch in pixels times the
    // destination pixel size.
    const ptrdiff_t sourceStride = ptrdiff_t(width) * sourceBytes;
    ptrdiff_t step = ptrdiff_t(pitch) * destinationBytes;
    // d names the area's lowest address. For the bottom-up copies with a negative pitch, it first
    // moves to the highest row, and each step then moves back a row, so source row 0 lands highest
    // in memory. With 3 rows of 32-bit pixels and pitch -640, rows go to byte offsets 5120, 2560
    // and 0.
    if (bottomUp && pitch < 0)
    {
        d += -step * (rows - 1);
    }
    // The dither row counts down from rows & 3, and the dither column starts at 0 on every row.
    for (int32_t y = 0; y < rows; ++y, s += sourceStride, d += step)
        kernel(s, d, width, 0, (rows - y) & 3);
}
} // namespace

const DitherOffsets& GetDitherOffsets(int32_t row, int32_t column) { return kDither[row & 3][column & 3]; }

// Red goes to bits 10 to 14, green to bits 5 to 9 and blue to bits 0 to 4, each the top five bits
// of its dithered byte.
uint16_t DitherTo555(uint32_t blue, uint32_t green, uint32_t red, int32_t row, int32_t column)
{
    const DitherOffsets& o = GetDitherOffsets(row, column);
    return uint16_t((DitherChannel(red, o.red) >> 3) << 10 | (DitherChannel(green, o.green) >> 3) << 5 |
                    DitherChannel(blue, o.blue) >> 3);
}

uint16_t DitherTo565(uint32_t blue, uint32_t green, uint32_t red, int32_t row, int32_t column)
{
    const DitherOffsets& o = GetDitherOffsets(row, column);
    return uint16_t((DitherChannel(red, o.red) >> 3) << 11 | (DitherChannel(green, o.green) >> 2) << 5 |
                    DitherChannel(blue, o.blue) >> 3);
}

const PixelRowForms& GetPortablePixelRows() { return kPortable; }

// Prefers SSSE3, then SSE2, then the portable kernels, and stores the choice so later calls
// through Forms skip the feature query; calling it again reselects and overwrites.
const PixelRowForms& SelectPixelRows()
{
    const uint32_t features = GetSimdFeatures();
    const bool hasSse2 = (features & SIMD_SSE2) != 0;
    const bool hasSsse3 = (features & SIMD_SSSE3) != 0;
    const PixelRowForms* forms = hasSsse3 ? GetSsse3PixelRows() : hasSse2 ? GetSse2PixelRows() : &kPortable;
    g_Forms.store(forms, std::memory_order_release);
    return *forms;
}

const PixelRowForms& GetPixelRows() { return Forms(); }

namespace
{
// A row copy through the chosen forms' kernel of that copy.
template <PixelRowKernel PixelRowForms::*Kernel, int32_t SourceBytes, int32_t DestinationBytes, bool BottomUp>
void RowCopy(const void* s, void* d, int32_t w, int32_t rows, int32_t pitch)
{
    RunRows(Forms().*Kernel, SourceBytes, DestinationBytes, BottomUp, s, d, w, rows, pitch);
}
} // namespace

// Only the 32-bit, 16-bit and 24-to-32 copies use bottom-up placement; the dithering and 565-to-32
// copies write rows in pitch order.
void BlitRows32(const void* s, void* d, int32_t w, int32_t rows, int32_t pitch) { RowCopy<&PixelRowForms::rows32, 4, 4, true>(s, d, w, rows, pitch); }
void BlitRows16(const void* s, void* d, int32_t w, int32_t rows, int32_t pitch) { RowCopy<&PixelRowForms::rows16, 2, 2, true>(s, d, w, rows, pitch); }
void BlitRows32To555(const void* s, void* d, int32_t w, int32_t rows, int32_t pitch) { RowCopy<&PixelRowForms::rows32To555, 4, 2, false>(s, d, w, rows, pitch); }
void BlitRows32To565(const void* s, void* d, int32_t w, int32_t rows, int32_t pitch) { RowCopy<&PixelRowForms::rows32To565, 4, 2, false>(s, d, w, rows, pitch); }
void BlitRows565To32(const void* s, void* d, int32_t w, int32_t rows, int32_t pitch) { RowCopy<&PixelRowForms::rows565To32, 2, 4, false>(s, d, w, rows, pitch); }
void BlitRows24To32(const void* s, void* d, int32_t w, int32_t rows, int32_t pitch) { RowCopy<&PixelRowForms::rows24To32, 3, 4, true>(s, d, w, rows, pitch); }
void BlitRows24To555(const void* s, void* d, int32_t w, int32_t rows, int32_t pitch) { RowCopy<&PixelRowForms::rows24To555, 3, 2, false>(s, d, w, rows, pitch); }
void BlitRows24To565(const void* s, void* d, int32_t w, int32_t rows, int32_t pitch) { RowCopy<&PixelRowForms::rows24To565, 3, 2, false>(s, d, w, rows, pitch); }

// ---------------------------------------------------------------------------------------------
// Zooms

namespace
{
struct Channel
{
    uint32_t shift, mask;
};

// A pixel layout for the zooms: its channels and its storage.
template <typename Pixel, int Count>
struct Layout
{
    Channel channels[Count];
    uint32_t keptBits; // bits of a blended pixel that are not a channel are 0

    // Calls weigh once per channel, masks the result to the channel's width and places it at the
    // channel's shift; bits outside every channel come out 0.
    template <typename Weigh>
    Pixel Blend(Weigh weigh) const
    {
        uint32_t out = 0;
        for (const Channel& c : channels)
            out |= (weigh(c) & c.mask) << c.shift;
        return Pixel(out);
    }
};

// 555 holds three 5-bit fields at bits 0, 5 and 10; 565 widens the middle one to 6 bits and moves
// the top one to bit 11; the 32-bit layout blends all four bytes, the top one included.
const Layout<uint16_t, 3> k555 = {{{0, 31}, {5, 31}, {10, 31}}, 0};
const Layout<uint16_t, 3> k565 = {{{0, 31}, {5, 63}, {11, 31}}, 0};
const Layout<uint32_t, 4> k32 = {{{0, 255}, {8, 255}, {16, 255}, {24, 255}}, 0};

// One step of a zoom: output k of a group is sum(weight x value) >> shift of one or two inputs;
// a single input at full weight is that input's word.
struct ZoomTap
{
    uint8_t first, second;
    uint8_t firstWeight, secondWeight;
    bool copy;
};
// Each group turns in source pixels into out pixels; the two weights of each blending tap sum to 1
// << shift.
struct ZoomShape
{
    int32_t in, out, shift;
    ZoomTap taps[8];
};
// 640 / 4 x 5 gives 800, and 640 / 5 x 8 gives 1024 below. Copy taps pass a pixel through, and the
// others blend two neighbours: the second 800 output is 1/4 of input 0 plus 3/4 of input 1.
const ZoomShape kTo800 = {4, 5, 2, {{0, 0, 0, 0, true}, {0, 1, 1, 3, false}, {1, 2, 2, 2, false},
                                     {2, 3, 3, 1, false}, {3, 3, 0, 0, true}}};
const ZoomShape kTo1024 = {5, 8, 3, {{0, 0, 0, 0, true}, {0, 1, 5, 3, false}, {1, 1, 0, 0, true},
                                      {1, 2, 1, 7, false}, {2, 3, 7, 1, false}, {3, 3, 0, 0, true},
                                      {3, 4, 3, 5, false}, {4, 4, 0, 0, true}}};

template <typename Pixel, typename L>
Pixel Tap(const L& layout, const ZoomTap& tap, int32_t shift, Pixel a, Pixel b)
{
    if (tap.copy)
        return a;
    return layout.Blend([&](const Channel& c) {
        // 565 green with weights 1 and 3 and shift 2: inputs 63 and 0 give 63 >> 2 = 15.
        return ((uint32_t(a) >> c.shift & c.mask) * tap.firstWeight + (uint32_t(b) >> c.shift & c.mask) * tap.secondWeight) >>
               shift;
    });
}

template <typename Pixel, typename L>
void ZoomRow(const L& layout, const ZoomShape& shape, const Pixel* in, Pixel* out, int32_t groups)
{
    for (int32_t g = 0; g < groups; ++g, in += shape.in, out += shape.out)
        for (int32_t k = 0; k < shape.out; ++k)
        {
            const ZoomTap& tap = shape.taps[k];
            out[k] = Tap<Pixel>(layout, tap, shape.shift, in[tap.first], in[tap.second]);
        }
}

// The whole zoom: each group of source rows is widened into row buffers, then the buffered rows
// give the destination rows with the same weights.
template <typename Pixel, typename L, typename Convert>
void Zoom(const L& layout, const ZoomShape& shape, const void* source, size_t sourceBytes, void* destination,
          int32_t rows, int32_t pitch, Convert convert)
{
    if (!source || !destination || rows <= 0)
        return;
    const int32_t sourceWidth = 640, width = 640 / shape.in * shape.out;
    const uint8_t* s = static_cast<const uint8_t*>(source);
    Pixel* d = static_cast<Pixel*>(destination);
    std::vector<Pixel> converted(sourceWidth), buffer(size_t(shape.in) * width);
    // Only whole groups are made, so rows past the last full group are not read: 480 rows give 600
    // rows at 800 and 768 at 1024.
    for (int32_t group = 0; group < rows / shape.in; ++group)
    {
        // First pass: each source row of the group is converted to Pixel and widened into its own
        // buffer row.
        for (int32_t r = 0; r < shape.in; ++r, s += sourceWidth * sourceBytes)
        {
            for (int32_t x = 0; x < sourceWidth; ++x)
                converted[x] = convert(s + x * sourceBytes);
            ZoomRow(layout, shape, converted.data(), &buffer[size_t(r) * width], sourceWidth / shape.in);
        }
        // Second pass: each output row blends the two buffered rows named by the same tap, so the
        // vertical ratio matches the horizontal one.
        for (int32_t k = 0; k < shape.out; ++k, d += pitch)
        {
            const ZoomTap& tap = shape.taps[k];
            const Pixel* a = &buffer[size_t(tap.first) * width];
            const Pixel* b = &buffer[size_t(tap.second) * width];
            for (int32_t x = 0; x < width; ++x)
                d[x] = Tap<Pixel>(layout, tap, shape.shift, a[x], b[x]);
        }
    }
}

uint16_t Word16(const uint8_t* p) { return Load16(p); }
uint32_t Word32(const uint8_t* p) { return Load32(p); }
// Reads the blue, green and red bytes in that order and keeps their top 5, 6 and 5 bits, with no
// dithering.
uint16_t From24To565(const uint8_t* p) { return uint16_t((p[2] >> 3) << 11 | (p[1] >> 2) << 5 | p[0] >> 3); }
uint32_t From24To32(const uint8_t* p) { return Load24(p) | 0xFF000000u; }
} // namespace

void ZoomTo800_555(const void* s, void* d, int32_t rows, int32_t pitch) { Zoom<uint16_t>(k555, kTo800, s, 2, d, rows, pitch, Word16); }
void ZoomTo800_565(const void* s, void* d, int32_t rows, int32_t pitch) { Zoom<uint16_t>(k565, kTo800, s, 2, d, rows, pitch, Word16); }
void ZoomTo1024_555(const void* s, void* d, int32_t rows, int32_t pitch) { Zoom<uint16_t>(k555, kTo1024, s, 2, d, rows, pitch, Word16); }
void ZoomTo1024_565(const void* s, void* d, int32_t rows, int32_t pitch) { Zoom<uint16_t>(k565, kTo1024, s, 2, d, rows, pitch, Word16); }
void ZoomTo800_32(const void* s, void* d, int32_t rows, int32_t pitch) { Zoom<uint32_t>(k32, kTo800, s, 4, d, rows, pitch, Word32); }
void ZoomTo1024_32(const void* s, void* d, int32_t rows, int32_t pitch) { Zoom<uint32_t>(k32, kTo1024, s, 4, d, rows, pitch, Word32); }
void ZoomTo800_24To565(const void* s, void* d, int32_t rows, int32_t pitch)
{
    Zoom<uint16_t>(k565, kTo800, s, 3, d, rows, pitch, From24To565);
}
void ZoomTo800_24To32(const void* s, void* d, int32_t rows, int32_t pitch)
{
    Zoom<uint32_t>(k32, kTo800, s, 3, d, rows, pitch, From24To32);
}

// ---------------------------------------------------------------------------------------------
// Mask merge and alpha blends

namespace
{
// value x level / 31 for every level and byte value.
struct LevelTables
{
    // Entry [level][v] is v x level / 31 truncated, so level 31 keeps v and level 0 gives 0.
    uint8_t table[32][256];
    LevelTables()
    {
        for (int level = 0; level < 32; ++level)
            for (int v = 0; v < 256; ++v)
                table[level][v] = uint8_t(v * level / 31);
    }
};
const LevelTables& Levels()
{
    static const LevelTables tables;
    return tables;
}

template <typename Pixel, typename L>
void MergeMask(const L& layout, const uint8_t* mask, size_t maskSize, const void* picture, void* destination,
               int32_t width, int32_t height, int32_t pitch)
{
    if (!mask || !picture || !destination || width <= 0 || height <= 0)
        return;
    const LevelTables& levels = Levels();
    const Pixel* s = static_cast<const Pixel*>(picture);
    Pixel* d = static_cast<Pixel*>(destination);
    const uint64_t total = uint64_t(width) * uint64_t(height);
    uint64_t p = 0;
    // The mask is pairs of bytes: a count byte covering count + 1 pixels (1 to 256), then a level
    // capped at 31. An odd last byte is ignored, and the walk stops when either the mask or the
    // picture runs out.
    for (size_t i = 0; i + 1 < maskSize && p < total; i += 2)
    {
        const uint32_t level = std::min<uint32_t>(mask[i + 1], 31);
        for (uint32_t c = uint32_t(mask[i]) + 1; c > 0 && p < total; --c, ++p)
        {
            // p runs through the picture in raster order; the picture is packed at width pixels
            // per row, while destination row y starts y x pitch pixels in.
            const int64_t x = int64_t(p % uint64_t(width)), y = int64_t(p / uint64_t(width));
            Pixel& out = d[y * pitch + x];
            const Pixel in = s[p];
            if (level == 0)
                continue;
            if (level == 31)
            {
                out = in;
                continue;
            }
            // Each channel is in x level / 31 plus out x (31 - level) / 31, each truncated, so the
            // sum never exceeds the channel maximum: level 16 with in 31 and out 0 gives 16.
            out = layout.Blend([&](const Channel& ch) {
                return uint32_t(levels.table[level][uint32_t(in) >> ch.shift & ch.mask]) +
                       levels.table[31 - level][uint32_t(out) >> ch.shift & ch.mask];
            });
        }
    }
}

// s 255, d 0 and alpha 128 give 127.
inline uint32_t AlphaChannel(uint32_t s, uint32_t d, uint32_t alpha)
{
    // d + (s - d) x alpha / 256, rounded down.
    return uint32_t(int32_t(d) + ((int32_t(s) - int32_t(d)) * int32_t(alpha) >> 8));
}
} // namespace

void MergeMask555(const uint8_t* mask, size_t size, const void* picture, void* d, int32_t w, int32_t h, int32_t pitch)
{
    MergeMask<uint16_t>(k555, mask, size, picture, d, w, h, pitch);
}
void MergeMask565(const uint8_t* mask, size_t size, const void* picture, void* d, int32_t w, int32_t h, int32_t pitch)
{
    MergeMask<uint16_t>(k565, mask, size, picture, d, w, h, pitch);
}
void MergeMask32(const uint8_t* mask, size_t size, const void* picture, void* d, int32_t w, int32_t h, int32_t pitch)
{
    MergeMask<uint32_t>(k32, mask, size, picture, d, w, h, pitch);
}

namespace
{
// Every pixel of the rows through blend(source pixel, its alpha, destination pixel).
template <typename Pixel, typename Blend>
void AlphaBlendRows(const void* source, void* destination, int32_t width, int32_t rows, int32_t pitch, Blend blend)
{
    if (!source || !destination || width <= 0 || rows <= 0)
        return;
    const uint32_t* s = static_cast<const uint32_t*>(source);
    Pixel* row = static_cast<Pixel*>(destination);
    // The source is packed 32-bit pixels with alpha in the top byte; s runs straight through them
    // while the destination rows step by pitch.
    for (int32_t y = 0; y < rows; ++y, row += pitch)
        for (int32_t x = 0; x < width; ++x, ++s)
            row[x] = blend(*s, *s >> 24, uint32_t(row[x]));
}
} // namespace

void AlphaBlend32(const void* source, void* destination, int32_t width, int32_t rows, int32_t pitch)
{
    AlphaBlendRows<uint32_t>(source, destination, width, rows, pitch, [](uint32_t s, uint32_t a, uint32_t d) {
        uint32_t out = d & 0xFF000000u;
        for (uint32_t shift = 0; shift < 24; shift += 8)
            out |= AlphaChannel(s >> shift & 0xFF, d >> shift & 0xFF, a) << shift;
        return out;
    });
}

void AlphaBlend32To565(const void* source, void* destination, int32_t width, int32_t rows, int32_t pitch)
{
    AlphaBlendRows<uint16_t>(source, destination, width, rows, pitch, [](uint32_t s, uint32_t a, uint32_t d) {
        // Each 565 field is widened to a byte with zero low bits, blended with the source byte,
        // then cut back to 5 or 6 bits, so with alpha 0 the destination pixel comes back
        // unchanged.
        const uint32_t r = AlphaChannel(s >> 16 & 0xFF, (d >> 11) << 3, a);
        const uint32_t g = AlphaChannel(s >> 8 & 0xFF, (d >> 5 & 0x3F) << 2, a);
        const uint32_t b = AlphaChannel(s & 0xFF, (d & 0x1F) << 3, a);
        return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
    });
}

bool CopyFrameToSurface(const void* frame, int32_t frameWidth, int32_t frameHeight, int32_t bytesPerPixel,
                        void* surface, int32_t surfaceWidth, int32_t surfaceHeight, int32_t surfacePitch, int32_t x,
                        int32_t y)
{
    if (!frame || !surface || (bytesPerPixel != 2 && bytesPerPixel != 4) || frameWidth <= 0 || frameHeight <= 0)
        return false;
    // The rectangle (x, y, frame size) clipped to the surface; the frame part follows it.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + frameWidth, surfaceWidth);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + frameHeight, surfaceHeight);
    if (left >= right || top >= bottom)
        return false;
    const uint8_t* s = static_cast<const uint8_t*>(frame);
    uint8_t* d = static_cast<uint8_t*>(surface);
    // Each surface row reads frame row row - y from column left - x: with x = -10, a frame 100
    // wide and a surface 640 wide, each row copies 90 pixels starting at frame column 10.
    for (int64_t row = top; row < bottom; ++row)
        std::memcpy(d + (row * surfacePitch + left) * bytesPerPixel,
                    s + ((row - y) * frameWidth + (left - x)) * bytesPerPixel, size_t(right - left) * bytesPerPixel);
    return true;
}
