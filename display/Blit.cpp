/*
 * Converts and copies pixels between locked surfaces of differing formats, and shows surfaces in a
 * window. ConvertPixels picks the path by format: a plain row copy for equal formats, an RGB
 * channel remap, palette expansion through a 256-entry lookup, or a float-to-integer depth copy.
 * The RGB remap uses the shared row kernels when one matches and per-size templates otherwise. The
 * Blit entry points take the surface locks around the conversion, which covers the top-left
 * overlap of both surfaces. Window output goes through a replaceable procedure that by default
 * builds a top-down copy for the window layer; a keyed rectangle copy and a cell-mask darkening
 * complete the file.
 */
#include "display/Blit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "display/ConvertRows.h"
#include "platform/cpu/Simd.h"
#include "platform/window/Window.h"

namespace
{
// ---------------------------------------------------------------------------------------------
// Pixel access by size: 24-bit pixels are three bytes, lowest first.

template <int B>
inline uint32_t ReadPixel(const uint8_t* p);
template <>
inline uint32_t ReadPixel<1>(const uint8_t* p)
{
    return *p;
}
template <>
inline uint32_t ReadPixel<2>(const uint8_t* p)
{
    uint16_t v;
    // memcpy reads the two bytes whatever the alignment of p, in the machine's byte order.
    std::memcpy(&v, p, 2);
    return v;
}
template <>
inline uint32_t ReadPixel<3>(const uint8_t* p)
{
    // Assembles three bytes lowest first: bytes 0x11, 0x22, 0x33 give 0x332211, with the top byte
    // 0.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}
template <>
inline uint32_t ReadPixel<4>(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

template <int B>
inline void WritePixel(uint8_t* p, uint32_t v);
template <>
inline void WritePixel<1>(uint8_t* p, uint32_t v)
{
    *p = uint8_t(v);
}
template <>
inline void WritePixel<2>(uint8_t* p, uint32_t v)
{
    uint16_t w = uint16_t(v);
    std::memcpy(p, &w, 2);
}
template <>
inline void WritePixel<3>(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}
template <>
inline void WritePixel<4>(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// The size is chosen at run time for palette entries; sizes other than 1 to 4 read as 0.
uint32_t ReadPixelAnySize(const uint8_t* p, uint32_t bytes)
{
    switch (bytes)
    {
    case 1: return ReadPixel<1>(p);
    case 2: return ReadPixel<2>(p);
    case 3: return ReadPixel<3>(p);
    case 4: return ReadPixel<4>(p);
    default: return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Channel alignment, computed once per call: ((P & sourceMask) >> right << left) & destMask.

struct ChannelMap
{
    uint32_t sourceMask = 0;
    uint32_t destMask = 0;
    uint32_t right = 0;
    uint32_t left = 0;

    uint32_t operator()(uint32_t p) const { return ((p & sourceMask) >> right << left) & destMask; }
};

// Aligns the top of the source channel with the top of the destination channel, using the sum of
// GetMaskShift and GetMaskWidth for each mask. If these give 5:6:5 red 0xF800 a top of 16 and
// 8:8:8 red 0xFF0000 a top of 24, then 5:6:5 to 8:8:8 shifts left by 8. The five red bits then
// fill the top of the red byte with zeros below; the reverse shifts right by 8 and the destination
// mask drops the low three bits.
ChannelMap MakeChannel(uint32_t sourceMask, uint32_t destMask)
{
    ChannelMap c;
    int d = (GetMaskShift(sourceMask) + GetMaskWidth(sourceMask)) - (GetMaskShift(destMask) + GetMaskWidth(destMask));
    c.sourceMask = sourceMask;
    c.destMask = destMask;
    // Shifting a 32-bit value by 32 or more is undefined, so a distance that large clears the
    // source mask instead and the channel maps to 0.
    if (d >= 32 || d <= -32)
        c.sourceMask = 0; // the whole channel falls off the value
    else if (d > 0)
        c.right = uint32_t(d);
    else
        c.left = uint32_t(-d);
    return c;
}

struct RgbPlan
{
    ChannelMap red, green, blue, alpha;
    uint32_t destAlpha = 0; // OR-ed into pixels of a source without alpha
    uint32_t key = 0;
};

// Takes the destination format first. The key is kept raw, since it is compared with unconverted
// source pixels.
RgbPlan MakePlan(const CPixelFormat& d, const CPixelFormat& s, uint32_t key)
{
    RgbPlan plan;
    plan.red = MakeChannel(s.redMask, d.redMask);
    plan.green = MakeChannel(s.greenMask, d.greenMask);
    plan.blue = MakeChannel(s.blueMask, d.blueMask);
    plan.alpha = MakeChannel(s.alphaMask, d.alphaMask);
    plan.destAlpha = d.alphaMask;
    plan.key = key;
    return plan;
}

// The per-pixel rules of the RGB conversion.
enum RgbMode
{
    MODE_ALPHA_TO_ALPHA, // both formats have alpha: four channels
    MODE_ALPHA_DROPPED,  // the source has alpha, the destination not: three channels
    MODE_OPAQUE,         // no source alpha: three channels and the destination's opaque alpha
    MODE_OPAQUE_KEYED,   // the same, pixels equal to the key become 0
};

struct CopyArea
{
    uint8_t* dest;
    const uint8_t* src;
    ptrdiff_t destRow; // bytes from one row to the next
    ptrdiff_t srcRow;
    uint32_t width;
    uint32_t height;
};

// One row of the generic conversion, written so that the compiler can vectorize it: the
// channel masks and shifts are locals and the rows cannot alias.
template <int SB, int DB, RgbMode M>
void ConvertRgbRow(uint8_t* __restrict d, const uint8_t* __restrict s, uint32_t width, const RgbPlan& plan)
{
    const uint32_t rs = plan.red.sourceMask, rr = plan.red.right, rl = plan.red.left, rd = plan.red.destMask;
    const uint32_t gs = plan.green.sourceMask, gr = plan.green.right, gl = plan.green.left, gd = plan.green.destMask;
    const uint32_t bs = plan.blue.sourceMask, br = plan.blue.right, bl = plan.blue.left, bd = plan.blue.destMask;
    const uint32_t as = plan.alpha.sourceMask, ar = plan.alpha.right, al = plan.alpha.left, ad = plan.alpha.destMask;
    const uint32_t destAlpha = plan.destAlpha, key = plan.key;
    for (uint32_t x = 0; x < width; ++x)
    {
        const uint32_t p = ReadPixel<SB>(s + size_t(x) * SB);
        // Each channel is masked, aligned and cut to its destination mask. A narrower destination
        // channel loses the low source bits, and a wider one gets zeros at the bottom.
        uint32_t v = (((p & rs) >> rr << rl) & rd) | (((p & gs) >> gr << gl) & gd) | (((p & bs) >> br << bl) & bd);
        if (M == MODE_ALPHA_TO_ALPHA)
            v |= ((p & as) >> ar << al) & ad;
        else if (M != MODE_ALPHA_DROPPED)
            v |= destAlpha;
        if (M == MODE_OPAQUE_KEYED)
            v = p == key ? 0 : v;
        WritePixel<DB>(d + size_t(x) * DB, v);
    }
}

template <int SB, int DB, RgbMode M>
void ConvertRgbRows(const CopyArea& a, const RgbPlan& plan)
{
    const uint32_t width = a.width, height = a.height;
    // Row starts come from the byte strides of the area, so pitches wider than the copied width
    // are skipped over.
    for (uint32_t y = 0; y < height; ++y)
        ConvertRgbRow<SB, DB, M>(a.dest + ptrdiff_t(y) * a.destRow, a.src + ptrdiff_t(y) * a.srcRow, width, plan);
}

using RgbRowsProc = void (*)(const CopyArea&, const RgbPlan&);

template <int SB, int DB>
RgbRowsProc PickMode(RgbMode mode)
{
    switch (mode)
    {
    case MODE_ALPHA_TO_ALPHA: return ConvertRgbRows<SB, DB, MODE_ALPHA_TO_ALPHA>;
    case MODE_ALPHA_DROPPED: return ConvertRgbRows<SB, DB, MODE_ALPHA_DROPPED>;
    case MODE_OPAQUE: return ConvertRgbRows<SB, DB, MODE_OPAQUE>;
    default: return ConvertRgbRows<SB, DB, MODE_OPAQUE_KEYED>;
    }
}

template <int SB>
RgbRowsProc PickDest(uint32_t destBytes, RgbMode mode)
{
    switch (destBytes)
    {
    case 1: return PickMode<SB, 1>(mode);
    case 2: return PickMode<SB, 2>(mode);
    case 3: return PickMode<SB, 3>(mode);
    case 4: return PickMode<SB, 4>(mode);
    default: return nullptr;
    }
}

// Together with PickDest and PickMode, this turns run-time sizes and the mode into one of the 64
// instantiated row procedures. A size other than 8, 16, 24 or 32 bits gives null, and the caller
// then converts nothing.
RgbRowsProc PickRgbConverter(uint32_t sourceBits, uint32_t destBits, RgbMode mode)
{
    if (destBits != 8 && destBits != 16 && destBits != 24 && destBits != 32)
        return nullptr;
    switch (sourceBits)
    {
    case 8: return PickDest<1>(destBits / 8, mode);
    case 16: return PickDest<2>(destBits / 8, mode);
    case 24: return PickDest<3>(destBits / 8, mode);
    case 32: return PickDest<4>(destBits / 8, mode);
    default: return nullptr;
    }
}

// Palette expansion: every index maps to one destination value, computed once per call.
template <int DB>
void ExpandIndexRows(const CopyArea& a, const uint32_t* lookup)
{
    for (uint32_t y = 0; y < a.height; ++y)
    {
        const uint8_t* s = a.src + ptrdiff_t(y) * a.srcRow;
        uint8_t* d = a.dest + ptrdiff_t(y) * a.destRow;
        // Each source byte is an index 0..255, so the 256-entry lookup covers every value without
        // a bound check.
        for (uint32_t x = 0; x < a.width; ++x, d += DB)
            WritePixel<DB>(d, lookup[s[x]]);
    }
}

bool HasPixels(const CSurface& s)
{
    return s.pixels != nullptr;
}

CopyArea MakeArea(CSurface& d, CSurface& s)
{
    // The area is the overlap of both surfaces from their top-left corners: a 640 x 480 source
    // onto a 320 x 240 destination covers the top-left 320 x 240. Pitches count pixels and become
    // byte strides through each surface's own pixel size.
    CopyArea a;
    a.dest = d.pixels;
    a.src = s.pixels;
    a.destRow = ptrdiff_t(d.pitch) * ptrdiff_t(d.BytesPerPixel());
    a.srcRow = ptrdiff_t(s.pitch) * ptrdiff_t(s.BytesPerPixel());
    a.width = std::min(d.width, s.width);
    a.height = std::min(d.height, s.height);
    return a;
}

void CopyRows(CSurface& d, CSurface& s)
{
    const CopyArea a = MakeArea(d, s);
    // Formats are equal on this path, so the destination's pixel size serves both rows.
    const size_t rowBytes = size_t(a.width) * d.BytesPerPixel();
    if (rowBytes == 0 || a.height == 0)
        return;
    // When both pitches equal the copied width, the rows lie back to back and one memmove moves
    // them all. memmove stays correct if the blocks overlap.
    if (d.pitch >= 0 && uint32_t(d.pitch) == a.width && s.pitch >= 0 && uint32_t(s.pitch) == a.width)
    {
        std::memmove(a.dest, a.src, rowBytes * a.height);
        return;
    }
    for (uint32_t y = 0; y < a.height; ++y)
        std::memmove(a.dest + ptrdiff_t(y) * a.destRow, a.src + ptrdiff_t(y) * a.srcRow, rowBytes);
}

// The conversions with row kernels: 24-bit 8:8:8, 32-bit 8:8:8 (any alpha) and 5:6:5 sources
// and destinations, by their masks.
bool FindRowConversion(const CPixelFormat& s, const CPixelFormat& d, RowConversion& conversion)
{
    const auto is888 = [](const CPixelFormat& f, uint32_t bits) {
        // A 24-bit format must have no alpha mask; a 32-bit one may have any.
        return f.bitsPerPixel == bits && f.redMask == 0xFF0000u && f.greenMask == 0xFF00u && f.blueMask == 0xFFu &&
               (bits == 32 || f.alphaMask == 0);
    };
    const auto is565 = [](const CPixelFormat& f) {
        return f.bitsPerPixel == 16 && f.redMask == 0xF800u && f.greenMask == 0x07E0u && f.blueMask == 0x001Fu &&
               f.alphaMask == 0;
    };
    // Only these four pairs have kernels. Any other pair returns false, and ConvertRgb falls back
    // to the templates.
    if (is888(s, 24) && is888(d, 32))
        conversion = RowConversion::Rgb24To32;
    else if (is888(s, 24) && is565(d))
        conversion = RowConversion::Rgb24To565;
    else if (is565(s) && is888(d, 32))
        conversion = RowConversion::Rgb565To32;
    else if (is888(s, 32) && is565(d))
        conversion = RowConversion::Rgb32To565;
    else
        return false;
    return true;
}

void ConvertRgb(CSurface& d, CSurface& s, bool keyed, uint32_t key)
{
    RgbMode mode;
    // The mode follows the alpha of both formats. The key counts only when the source has no
    // alpha, so a keyed conversion from an alpha source converts every pixel.
    if (s.format.HasAlpha())
        mode = d.format.HasAlpha() ? MODE_ALPHA_TO_ALPHA : MODE_ALPHA_DROPPED;
    else
        mode = keyed ? MODE_OPAQUE_KEYED : MODE_OPAQUE;
    const RgbPlan plan = MakePlan(d.format, s.format, key);
    const CopyArea area = MakeArea(d, s);
    RowConversion conversion;
    // Alpha-to-alpha never uses a row kernel. PickRowKernel may also return null for the pair and
    // the features, which falls through to the generic templates.
    if (mode != MODE_ALPHA_TO_ALPHA && FindRowConversion(s.format, d.format, conversion))
        if (RowKernel kernel = PickRowKernel(conversion, mode == MODE_OPAQUE_KEYED, GetSimdFeatures()))
        {
            // Kernels get the bits to OR into each pixel: the destination's alpha mask for opaque
            // sources, nothing when alpha is dropped.
            const uint32_t orBits = mode == MODE_ALPHA_DROPPED ? 0 : plan.destAlpha;
            for (uint32_t y = 0; y < area.height; ++y)
                kernel(area.dest + ptrdiff_t(y) * area.destRow, area.src + ptrdiff_t(y) * area.srcRow, area.width,
                       orBits, key);
            return;
        }
    RgbRowsProc proc = PickRgbConverter(s.format.bitsPerPixel, d.format.bitsPerPixel, mode);
    if (!proc)
        return;
    proc(area, plan);
}

void ExpandPalette(CSurface& d, CSurface& s, CSurface& pal, bool keyed, uint32_t key)
{
    // Needs an 8-bit source, a palette with pixels, 16-, 24- or 32-bit entries and a destination
    // of 8 to 32 bits. Anything else leaves the destination unchanged.
    if (s.format.bitsPerPixel != 8 || !HasPixels(pal))
        return;
    const uint32_t entryBits = pal.format.bitsPerPixel;
    if (entryBits != 16 && entryBits != 24 && entryBits != 32)
        return;
    const uint32_t destBits = d.format.bitsPerPixel;
    if (destBits != 8 && destBits != 16 && destBits != 24 && destBits != 32)
        return;

    // Entries are contiguous from the palette's first pixel; its width x height entries exist.
    const uint64_t entryCount = uint64_t(pal.width) * pal.height;
    const uint32_t entryBytes = entryBits / 8;
    const RgbPlan plan = MakePlan(d.format, pal.format, key);
    const bool sameFormat = pal.format.IsEqual(d.format);

    uint32_t lookup[256];
    for (uint32_t index = 0; index < 256; ++index)
    {
        // Indexes past the palette's entries read as 0: a 16 x 1 palette gives real entries to
        // indexes 0..15 only.
        const uint32_t entry = index < entryCount ? ReadPixelAnySize(pal.pixels + size_t(index) * entryBytes, entryBytes) : 0;
        uint32_t v;
        // Same format and no key store the entry raw. Otherwise the entry is remapped: an alpha
        // source with a key keeps the three colour channels without the alpha mask, and an index
        // equal to the key becomes 0. Every other index gets the channels plus the destination's
        // alpha mask.
        if (sameFormat && !keyed)
            v = entry;
        else if (s.format.HasAlpha() && keyed)
            v = plan.red(entry) | plan.green(entry) | plan.blue(entry);
        else if (index == key)
            v = 0;
        else
            v = plan.red(entry) | plan.green(entry) | plan.blue(entry) | plan.destAlpha;
        lookup[index] = v;
    }

    const CopyArea a = MakeArea(d, s);
    // destBits was checked above, so the default case is 32 bits.
    switch (destBits)
    {
    case 8: ExpandIndexRows<1>(a, lookup); break;
    case 16: ExpandIndexRows<2>(a, lookup); break;
    case 24: ExpandIndexRows<3>(a, lookup); break;
    default: ExpandIndexRows<4>(a, lookup); break;
    }
}

// Float to integer truncated toward zero, the low 32 bits kept (NaN gives 0).
uint32_t TruncateToBits(double v)
{
    if (std::isnan(v))
        return 0;
    // Clamping to plus or minus 9e18 keeps the conversion to int64_t defined. The unsigned casts
    // then keep the low 32 bits of the two's complement value, so 0.5 x 2^31 gives 0x40000000.
    v = std::max(-9.0e18, std::min(9.0e18, v));
    return uint32_t(uint64_t(int64_t(v)));
}

uint16_t FloatDepth16(float f)
{
    // Packs a depth as a 5-bit exponent over an 11-bit mantissa: v is f x 2^31, e the index of its
    // top bit and m the 11 bits under it, the top bit implied. f = 0.5 gives v = 0x40000000, e =
    // 30, m = 0 and 0xF000; f = 1.0 gives 0x80000000 and 0xF800.
    const uint32_t v = TruncateToBits(double(f) * 2147483648.0);
    if (v == 0)
        return 0;
    // __builtin_clz is undefined for 0, which the return above keeps out.
    const int e = 31 - __builtin_clz(v);
    // When the top bit sits below bit 11, the value is shifted up instead, so the mantissa still
    // holds the bits under the top one, followed by zeros.
    const uint32_t m = e >= 11 ? (v >> (e - 11)) & 0x7FF : (v << (11 - e)) & 0x7FF;
    return uint16_t(uint32_t(e) << 11 | m);
}

// Shows an uncompressed device-independent bitmap at the top left of the window's client
// area: 16-bit pixels are 5:5:5, 24-bit ones blue, green and red bytes, 32-bit ones 0x00RRGGBB;
// rows run top-down when the header's height is negative, bottom-up otherwise. Other layouts
// (indexed pixels, compressed bitmaps) show nothing.
void PresentBitmap(HWND window, const BitmapInfoHeader& header, const void* pixels, int32_t pitchInBytes)
{
    // 16-bit bitmaps are taken as 5:5:5, while 24- and 32-bit ones keep the 8:8:8 masks set here.
    uint32_t red = 0xFF0000, green = 0xFF00, blue = 0xFF;
    if (header.bitCount == 16)
    {
        red = 0x7C00;
        green = 0x3E0;
        blue = 0x1F;
    }
    else if (header.bitCount != 24 && header.bitCount != 32)
        return;
    const int64_t rows = header.height < 0 ? -int64_t(header.height) : int64_t(header.height);
    // Only uncompressed bitmaps with a positive width, at least one row and pixels go on.
    if (header.compression != 0 || header.width <= 0 || rows == 0 || !pixels)
        return;
    // One tight top-down copy: the window layer takes rows in that order only.
    const size_t rowBytes = size_t(header.width) * (header.bitCount / 8);
    std::vector<uint8_t> picture(rowBytes * size_t(rows));
    const uint8_t* first = static_cast<const uint8_t*>(pixels);
    for (int64_t i = 0; i < rows; ++i)
    {
        // A bottom-up bitmap stores its top row last, so picture row i takes stored row rows - 1 -
        // i: with 3 rows, row 0 comes from stored row 2. pitchInBytes is the distance between
        // stored rows.
        const int64_t from = header.height < 0 ? i : rows - 1 - i;
        std::memcpy(picture.data() + size_t(i) * rowBytes, first + from * pitchInBytes, rowBytes);
    }
    RECT dest{0, 0, header.width, int32_t(rows)};
    PresentPixels(window, picture.data(), header.width, int(rows), int(rowBytes), header.bitCount, red, green,
                  blue, &dest);
}

// The default presenter. SetSurfaceToWindowProc swaps it, and a null procedure makes ShowInWindow
// draw nothing.
SurfaceToWindowProc g_SurfaceToWindow = PresentBitmap;

void ShowInWindow(HWND window, CSurface& surface, const BitmapInfoHeader& requested)
{
    // The surface stays read-locked while the presenter reads its pixels, and the lock is released
    // even when nothing is drawn.
    CSurfaceLock lock(surface, SURFACE_LOCK_READ);
    // The bitmap never reaches past the surface's rows and pixels.
    BitmapInfoHeader header = requested;
    const uint32_t headerBytes = header.bitCount / 8;
    if (g_SurfaceToWindow && surface.pixels)
    {
        // The width limit is the surface row's bytes counted in the header's pixel size, so a
        // 640-pixel 16-bit surface shown with a 32-bit header allows 320 pixels. A header under 8
        // bits keeps its width, which avoids a division by 0.
        const int64_t widthLimit = headerBytes ? int64_t(surface.width) * surface.BytesPerPixel() / headerBytes
                                               : int64_t(header.width);
        const int64_t heightLimit = surface.height;
        header.width = int32_t(std::min<int64_t>(header.width, widthLimit));
        // A negative (top-down) height is clamped by its magnitude and keeps its sign.
        if (header.height < 0)
            header.height = int32_t(-std::min<int64_t>(-int64_t(header.height), heightLimit));
        else
            header.height = int32_t(std::min<int64_t>(header.height, heightLimit));
        // The pitch is passed in bytes, because surface pitches count pixels.
        g_SurfaceToWindow(window, header, surface.pixels, surface.pitch * int32_t(surface.BytesPerPixel()));
    }
    lock.Release();
}
} // namespace

// ---------------------------------------------------------------------------------------------

void ConvertPixels(CSurface& destination, CSurface& source, CSurface* palette, bool keyed, uint32_t key)
{
    // The caller holds the locks. The paths are tried in order, and an equal format without a key
    // copies rows, so a keyed copy between equal RGB formats takes the RGB path. A paletted source
    // needs an RGB palette and destination. Two depth formats use CopyDepth, and any other pair
    // leaves the destination unchanged.
    if (!HasPixels(destination) || !HasPixels(source))
        return;
    const CPixelFormat& d = destination.format;
    const CPixelFormat& s = source.format;

    if (d.IsEqual(s) && !keyed)
        CopyRows(destination, source);
    else if (d.IsRgb() && s.IsRgb())
        ConvertRgb(destination, source, keyed, key);
    else if (palette && palette->format.IsRgb() && s.IsPaletted() && d.IsRgb())
        ExpandPalette(destination, source, *palette, keyed, key);
    else if (d.IsDepth() && s.IsDepth())
        CopyDepth(destination, source);
}

void CopyDepth(CSurface& destination, CSurface& source)
{
    // The source must be 32 bits, read as one float per pixel, and the two surfaces must not both
    // be integer. A 16-bit non-integer destination gets FloatDepth16 and a 16-bit integer one gets
    // f x 65535, so 0.5 gives 32767. A 32-bit integer destination gets f x 2^31; other
    // destinations are left alone.
    if (!HasPixels(destination) || !HasPixels(source) || source.format.bitsPerPixel != 32)
        return;
    const bool destInteger = (destination.format.flags & PF_FLAG_INTEGER) != 0;
    const bool sourceInteger = (source.format.flags & PF_FLAG_INTEGER) != 0;
    if (destInteger && sourceInteger)
        return;
    const uint32_t destBits = destination.format.bitsPerPixel;
    if (destBits != 16 && (destBits != 32 || !destInteger))
        return;

    const CopyArea a = MakeArea(destination, source);
    for (uint32_t y = 0; y < a.height; ++y)
    {
        const uint8_t* s = a.src + ptrdiff_t(y) * a.srcRow;
        uint8_t* d = a.dest + ptrdiff_t(y) * a.destRow;
        for (uint32_t x = 0; x < a.width; ++x, s += 4)
        {
            float f;
            std::memcpy(&f, s, 4);
            if (!destInteger)
                WritePixel<2>(d + x * 2, FloatDepth16(f));
            else if (destBits == 32)
                WritePixel<4>(d + x * 4, TruncateToBits(double(f) * 2147483648.0));
            else
                WritePixel<2>(d + x * 2, TruncateToBits(double(f) * 65535.0));
        }
    }
}

void BlitSurface(CSurface& destination, CSurface& source)
{
    // The destination is write-locked and the source read-locked around the conversion, and both
    // are released explicitly.
    CSurfaceLock destLock(destination, SURFACE_LOCK_WRITE);
    CSurfaceLock sourceLock(source, SURFACE_LOCK_READ);
    ConvertPixels(destination, source, nullptr, false, 0);
    destLock.Release();
    sourceLock.Release();
}

void BlitSurfaceKeyed(CSurface& destination, CSurface& source, uint32_t key)
{
    // The key is compared with raw source pixels, so it is in the source's format.
    CSurfaceLock destLock(destination, SURFACE_LOCK_WRITE);
    CSurfaceLock sourceLock(source, SURFACE_LOCK_READ);
    ConvertPixels(destination, source, nullptr, true, key);
    destLock.Release();
    sourceLock.Release();
}

void BlitSurfaceWithPalette(CSurface& destination, CSurface& source, CSurface& palette)
{
    // The palette is read-locked as well, because ExpandPalette reads its entries.
    CSurfaceLock destLock(destination, SURFACE_LOCK_WRITE);
    CSurfaceLock sourceLock(source, SURFACE_LOCK_READ);
    CSurfaceLock paletteLock(palette, SURFACE_LOCK_READ);
    ConvertPixels(destination, source, &palette, false, 0);
    destLock.Release();
    sourceLock.Release();
    paletteLock.Release();
}

void BlitSurfaceWithPaletteKeyed(CSurface& destination, CSurface& source, CSurface& palette, uint32_t key)
{
    // On the palette path the key is compared with palette indexes, not colours.
    CSurfaceLock destLock(destination, SURFACE_LOCK_WRITE);
    CSurfaceLock sourceLock(source, SURFACE_LOCK_READ);
    CSurfaceLock paletteLock(palette, SURFACE_LOCK_READ);
    ConvertPixels(destination, source, &palette, true, key);
    destLock.Release();
    sourceLock.Release();
    paletteLock.Release();
}

namespace
{
template <int B>
void CopyKeyedRect(CSurface& d, int32_t dl, int32_t dt, CSurface& s, int32_t sl, int32_t st, int32_t columns,
                   int32_t rows, uint32_t key)
{
    // Copies raw pixels of equal formats and skips those equal to the key. Both rectangles arrive
    // already clipped.
    for (int32_t i = 0; i < rows; ++i)
    {
        const uint8_t* sp = s.PixelAddress(sl, st + i);
        uint8_t* dp = d.PixelAddress(dl, dt + i);
        for (int32_t j = 0; j < columns; ++j, sp += B, dp += B)
        {
            const uint32_t p = ReadPixel<B>(sp);
            if (p != key)
                WritePixel<B>(dp, p);
        }
    }
}
} // namespace

void BlitColorKeyed(CSurface& destination, const CScreenRect& destinationRect, CSurface& source,
                    const CScreenRect& sourceRect, uint32_t keyColour)
{
    CSurfaceLock destLock(destination, SURFACE_LOCK_WRITE);
    CSurfaceLock sourceLock(source, SURFACE_LOCK_READ);

    const CPixelFormat& df = destination.format;
    const CPixelFormat& sf = source.format;
    const bool sizesOk = (df.bitsPerPixel == 16 || df.bitsPerPixel == 32) && (sf.bitsPerPixel == 16 || sf.bitsPerPixel == 32);
    if (df.IsRgb() && sf.IsRgb() && sizesOk && HasPixels(destination) && HasPixels(source))
    {
        const auto outside = [](const CScreenRect& r, const CSurface& s) {
            // A rectangle lies outside when it misses the surface on any side or the surface is
            // empty; rectangles are inclusive.
            return s.width == 0 || s.height == 0 || r.top > int64_t(s.height) - 1 || r.bottom < 0 || r.right < 0 ||
                   r.left > int64_t(s.width) - 1;
        };
        // The key colour is packed in the source format. For 16-bit pixels only its low 16 bits
        // can match what ReadPixel<2> returns, hence the mask below.
        const uint32_t key = PackColor(sf, keyColour);
        // Nothing is copied unless both rectangles touch their surfaces and the formats are equal;
        // the locks are released either way.
        if (!outside(destinationRect, destination) && !outside(sourceRect, source) && df.IsEqual(sf))
        {
            int64_t dl = destinationRect.left, dt = destinationRect.top;
            int64_t sl = sourceRect.left, st = sourceRect.top;
            // A start above or left of a surface moves both starts so that the pixels keep
            // their places relative to each other.
            if (dl < 0) { sl -= dl; dl = 0; }
            if (dt < 0) { st -= dt; dt = 0; }
            // Example: a destination left of -5 with a source left of 10 gives 0 and 15, and a
            // source left of -3 with a destination left of 4 gives 7 and 0.
            if (sl < 0) { dl -= sl; sl = 0; }
            if (st < 0) { dt -= st; st = 0; }
            const int64_t dr = std::min<int64_t>(destinationRect.right, int64_t(destination.width) - 1);
            const int64_t db = std::min<int64_t>(destinationRect.bottom, int64_t(destination.height) - 1);
            const int64_t sr = std::min<int64_t>(sourceRect.right, int64_t(source.width) - 1);
            const int64_t sb = std::min<int64_t>(sourceRect.bottom, int64_t(source.height) - 1);
            // Columns and rows are the smaller of the clipped destination and source spans,
            // inclusive, hence the + 1. A destination spanning 0..99 and a source spanning 20..49
            // copy 30 columns.
            const int64_t columns = std::min(dr - dl + 1, sr - sl + 1);
            const int64_t rows = std::min(db - dt + 1, sb - st + 1);
            if (columns > 0 && rows > 0)
            {
                if (df.bitsPerPixel == 16)
                    CopyKeyedRect<2>(destination, int32_t(dl), int32_t(dt), source, int32_t(sl), int32_t(st),
                                     int32_t(columns), int32_t(rows), key & 0xFFFF);
                else
                    CopyKeyedRect<4>(destination, int32_t(dl), int32_t(dt), source, int32_t(sl), int32_t(st),
                                     int32_t(columns), int32_t(rows), key);
            }
        }
    }
    destLock.Release();
    sourceLock.Release();
}

// ---------------------------------------------------------------------------------------------

BitmapInfoHeader MakeBitmapHeader(const CSurface& surface)
{
    // Describes the whole surface top-down through a negative height, with the bit count rounded
    // down to a multiple of 8.
    BitmapInfoHeader h;
    h.width = int32_t(surface.width);
    h.height = -int32_t(surface.height);
    h.bitCount = uint16_t(surface.format.bitsPerPixel & ~7u);
    return h;
}

SurfaceToWindowProc SetSurfaceToWindowProc(SurfaceToWindowProc proc)
{
    // Returns the previous procedure so that a caller can put it back.
    SurfaceToWindowProc old = g_SurfaceToWindow;
    g_SurfaceToWindow = proc;
    return old;
}

void DrawSurfaceToWindow(HWND window, CSurface& surface)
{
    ShowInWindow(window, surface, MakeBitmapHeader(surface));
}

void DrawSurfaceToWindowWithHeader(HWND window, CSurfaceWithHeader& record)
{
    // A record without a surface draws nothing. Its own header is clamped to the surface like any
    // other.
    if (record.surface)
        ShowInWindow(window, *record.surface, record.header);
}

// ---------------------------------------------------------------------------------------------

void DarkenMaskedCells(CSurface& destination, CSurface*, CSurface& source, const CCellMask& mask)
{
    CSurfaceLock destLock(destination, SURFACE_LOCK_WRITE | SURFACE_LOCK_OTHER);
    CSurfaceLock sourceLock(source, SURFACE_LOCK_READ);

    if (HasPixels(destination) && HasPixels(source) && mask.rows && destination.format.bitsPerPixel == 16 &&
        source.format.bitsPerPixel == 16 && source.width && source.height && destination.width &&
        destination.height && mask.cellSize > 0 && mask.columns > 0)
    {
        // sx and sy scale source coordinates to the destination. A 320 x 240 source on a 640 x 480
        // destination gives 2, so source pixel x covers destination columns 2x and 2x + 1.
        const float sx = float(destination.width) / float(source.width);
        const float sy = float(destination.height) / float(source.height);
        const uint32_t R = destination.format.redMask, G = destination.format.greenMask;
        // Each channel is halved without bleeding into the next lower one: the mask clears the top
        // bit of each field, which receives the low bit of the field above. For 5:6:5 it is
        // 0x7BEF, and white 0xFFFF becomes 0x7BEF.
        const uint16_t half = uint16_t(((R >> 1) & R) | ((G >> 1) & G) | 0xF);
        const int64_t lastColumn = int64_t(destination.width) - 1;
        const int64_t lastRow = int64_t(destination.height) - 1;
        // Mask rows are 64-bit, so at most 64 cell columns count.
        const int32_t columns = std::min(mask.columns, 64);

        // Darkens destination columns [x0, x1) and rows [y0, y1), clipped to the surface.
        const auto darken = [&](int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
            x0 = std::max<int64_t>(x0, 0);
            y0 = std::max<int64_t>(y0, 0);
            // The exclusive ends become inclusive and are clipped to the last column and row.
            x1 = std::min(x1 - 1, lastColumn);
            y1 = std::min(y1 - 1, lastRow);
            for (int64_t y = y0; y <= y1; ++y)
            {
                uint8_t* p = destination.PixelAddress(int32_t(x0), int32_t(y));
                for (int64_t x = x0; x <= x1; ++x, p += 2)
                    WritePixel<2>(p, (ReadPixel<2>(p) >> 1) & half);
            }
        };

        const int32_t firstRow = std::max(mask.firstRow, 0);
        // Mask rows are indexed by source row and limited to firstRow..lastRow inside the source.
        // Source row r covers destination rows floor(r x sy) to floor((r + 1) x sy) - 1.
        for (int32_t r = firstRow; r <= mask.lastRow && uint32_t(r) < source.height; ++r)
        {
            const uint64_t bits = mask.rows[r];
            const int64_t y0 = int64_t(std::floor(float(r) * sy));
            const int64_t y1 = int64_t(std::floor(float(r + 1) * sy));
            int32_t b = 0;
            while (b < 64)
            {
                if (!((bits >> b) & 1))
                {
                    ++b;
                    continue;
                }
                // c becomes the length of the run of set bits starting at bit b.
                int32_t c = 0;
                while (b + c < 64 && ((bits >> (b + c)) & 1))
                    ++c;
                // Bit 0 is the rightmost cell column. With 10 columns, cell size 8 and bits 1 and
                // 2 set (b = 1, c = 2), the run covers source columns 56 to 71.
                const int64_t firstX = int64_t(mask.cellSize) * (columns - b - c);
                const int64_t endX = int64_t(mask.cellSize) * (columns - b);
                bool darkened = false;
                bool previousDark = false;
                float lastRight = 0.0f;
                for (int64_t x = std::max<int64_t>(firstX, 0); x < endX && x < int64_t(source.width); ++x)
                {
                    const uint32_t p = ReadPixel<2>(source.PixelAddress(int32_t(x), r));
                    // A source pixel other than 0x0FFF counts as dark. Each dark pixel and the
                    // pixel right after it darken their destination blocks, so a dark stretch
                    // grows by one source pixel to the right.
                    const bool dark = p != 0x0FFF;
                    if (dark || previousDark)
                    {
                        const float left = float(x) * sx;
                        const float right = float(x + 1) * sx;
                        darken(int64_t(std::floor(left)), int64_t(std::floor(right)), y0, y1);
                        darkened = true;
                        lastRight = right;
                    }
                    previousDark = dark;
                }
                // A run reaching the right edge of the masked area darkens one block more.
                if (b == 0 && darkened)
                    darken(int64_t(std::floor(lastRight)), int64_t(std::floor(lastRight + sx)), y0, y1);
                // Moves past the run just handled.
                b += c;
            }
        }
    }
    destLock.Release();
    sourceLock.Release();
}
