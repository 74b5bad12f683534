// Triangle set-up, scan conversion and the per-pixel pipeline: depth test, texture stages,
// specular, alpha test, blending and the writes.
//
// Coverage: pixel centres lie at integer coordinates; a centre on a left or top edge belongs
// to the triangle, one on a right or bottom edge does not, so triangles that share an edge
// cover each pixel once. Every edge is evaluated from its upper end point with the same
// arithmetic in every triangle that uses it. Attributes are planes over the screen; texture
// coordinates are divided by the interpolated reciprocal w per pixel.
#include "platform/d3d/Raster.h"

#include "platform/cpu/Simd.h"
#include "platform/d3d/RasterInternal.h"
#include "platform/d3d/RasterSpan.h"
#include "platform/ddraw/D3DTypes.h"
#include "platform/system/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace d3d
{
using namespace raster;

// Zero marks a layout the rasterizer cannot store; CD3DMemorySurface::Create refuses such kinds.
uint32_t BytesPerPixel(PixelKind kind)
{
    switch (kind)
    {
    case PixelKind::R5G6B5:
    case PixelKind::X1R5G5B5:
    case PixelKind::A1R5G5B5:
    case PixelKind::A4R4G4B4:
    case PixelKind::Z16:
        return 2;
    case PixelKind::X8R8G8B8:
    case PixelKind::A8R8G8B8:
    case PixelKind::Z32:
        return 4;
    default:
        return 0;
    }
}

// Only opaque layouts are colour targets, which is why the blend factors that read destination
// alpha treat it as full.
bool IsTargetKind(PixelKind kind)
{
    return kind == PixelKind::R5G6B5 || kind == PixelKind::X1R5G5B5 || kind == PixelKind::X8R8G8B8;
}

bool IsTextureKind(PixelKind kind)
{
    switch (kind)
    {
    case PixelKind::R5G6B5:
    case PixelKind::X1R5G5B5:
    case PixelKind::A1R5G5B5:
    case PixelKind::A4R4G4B4:
    case PixelKind::X8R8G8B8:
    case PixelKind::A8R8G8B8:
        return true;
    default:
        return false;
    }
}

bool IsDepthKind(PixelKind kind)
{
    return kind == PixelKind::Z16 || kind == PixelKind::Z32;
}

// Maps a DirectDraw pixel-format record to a kind only on an exact match of bit depth and masks;
// anything else gives Unknown.
PixelKind PixelKindFromMasks(uint32_t flags, uint32_t bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    if (flags & DDPF_ZBUFFER)
    {
        // The bit depth and the depth mask (the green word of the record).
        if (bits == 16 && green == 0xFFFF)
            return PixelKind::Z16;
        if (bits == 32 && green == 0xFFFFFFFFu)
            return PixelKind::Z32;
        return PixelKind::Unknown;
    }
    // FOURCC and palette formats are refused even when the RGB flag is also set.
    if (!(flags & DDPF_RGB) || (flags & (DDPF_FOURCC | DDPF_PALETTEINDEXED8)))
        return PixelKind::Unknown;
    // The alpha mask counts only under DDPF_ALPHAPIXELS, so an alpha mask left in an opaque record
    // does not change the kind.
    uint32_t a = (flags & DDPF_ALPHAPIXELS) ? alpha : 0;
    if (bits == 16)
    {
        if (red == 0xF800 && green == 0x07E0 && blue == 0x001F && a == 0)
            return PixelKind::R5G6B5;
        // The 555 masks are split by alpha: no alpha gives X1R5G5B5, the single top bit gives
        // A1R5G5B5, and any other alpha mask gives Unknown.
        if (red == 0x7C00 && green == 0x03E0 && blue == 0x001F)
            return a == 0 ? PixelKind::X1R5G5B5 : (a == 0x8000 ? PixelKind::A1R5G5B5 : PixelKind::Unknown);
        if (red == 0x0F00 && green == 0x00F0 && blue == 0x000F && a == 0xF000)
            return PixelKind::A4R4G4B4;
    }
    if (bits == 32 && red == 0xFF0000 && green == 0xFF00 && blue == 0xFF)
    {
        if (a == 0)
            return PixelKind::X8R8G8B8;
        if (a == 0xFF000000u)
            return PixelKind::A8R8G8B8;
    }
    return PixelKind::Unknown;
}

namespace
{
// Compiled argument sources. The source sits in the low nibble of a compiled argument (resolve
// masks with 0x0F), and the modifier bits below sit above it in the same byte.
enum Source : uint8_t
{
    kSrcDiffuse,
    kSrcCurrent,
    kSrcTexture,
    kSrcFactor,
    kSrcSpecular,
    kSrcWhite,
};
constexpr uint8_t kModComplement = 0x10;
constexpr uint8_t kModReplicate = 0x20;

// Prepare reduces the two blend factors to one of these. Every mode but Generic has fixed factors
// and can take the SSE2 and fused paths.
enum BlendMode : uint8_t
{
    kBlendCopy,
    kBlendLerp,
    kBlendAdd,
    kBlendPremultiplied,
    kBlendGeneric,
};

// Shifts 0, 8, 16 and 24 give the blue, green, red and alpha bytes of an ARGB word.
inline uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// The value a depth 0..1 is stored as.
inline uint32_t QuantizeDepth(float z, bool wide)
{
    // The 32-bit scale needs double precision because a float cannot hold every 32-bit step. For
    // example, z 0.5 on a 16-bit buffer gives 32767.5 + 0.5, stored as 32768.
    if (wide)
        return static_cast<uint32_t>(static_cast<double>(z) * 4294967295.0 + 0.5);
    return static_cast<uint32_t>(z * 65535.0f + 0.5f);
}

// An unknown function code passes, as an always-true comparison would.
inline bool Compare(uint32_t func, uint32_t value, uint32_t reference)
{
    switch (func)
    {
    case D3DCMP_NEVER:
        return false;
    case D3DCMP_LESS:
        return value < reference;
    case D3DCMP_EQUAL:
        return value == reference;
    case D3DCMP_LESSEQUAL:
        return value <= reference;
    case D3DCMP_GREATER:
        return value > reference;
    case D3DCMP_NOTEQUAL:
        return value != reference;
    case D3DCMP_GREATEREQUAL:
        return value >= reference;
    default:
        return true;
    }
}

// live[i] stays set where value(i) compares with the reference as func asks.
template <typename Value>
void CompareLoop(uint32_t func, Value value, uint32_t reference, uint8_t* live, int n)
{
    // Flags are only ever cleared, never set, so earlier tests stay in force. There is one loop
    // per function so the switch stays out of the per-pixel loop. An unknown code leaves the flags
    // as they are.
    switch (func)
    {
    case D3DCMP_NEVER:
        std::memset(live, 0, static_cast<size_t>(n));
        break;
    case D3DCMP_LESS:
        for (int i = 0; i < n; ++i)
            live[i] &= value(i) < reference;
        break;
    case D3DCMP_EQUAL:
        for (int i = 0; i < n; ++i)
            live[i] &= value(i) == reference;
        break;
    case D3DCMP_LESSEQUAL:
        for (int i = 0; i < n; ++i)
            live[i] &= value(i) <= reference;
        break;
    case D3DCMP_GREATER:
        for (int i = 0; i < n; ++i)
            live[i] &= value(i) > reference;
        break;
    case D3DCMP_NOTEQUAL:
        for (int i = 0; i < n; ++i)
            live[i] &= value(i) != reference;
        break;
    case D3DCMP_GREATEREQUAL:
        for (int i = 0; i < n; ++i)
            live[i] &= value(i) >= reference;
        break;
    default:
        break;
    }
}

// The negated comparisons send NaN to lo, and values at or past hi return hi before the cast, so
// the conversion cannot overflow. For example, 2.0 gives 2 (a centre on the top or left edge is
// inside) and 2.3 gives 3.
inline int32_t CeilClamp(double v, int32_t lo, int32_t hi)
{
    if (!(v > lo))
        return lo;
    if (!(v < hi))
        return hi;
    return static_cast<int32_t>(std::ceil(v));
}

using Plane = SpanPlane;

// The x of an edge at a given y, measured from its upper end point so that triangles sharing the
// edge compute identical x values.
struct Edge
{
    double x0, y0, slope;
    double At(double y) const { return x0 + (y - y0) * slope; }
};

inline Edge MakeEdge(double xa, double ya, double xb, double yb)
{
    // From the upper end point, whatever triangle the edge belongs to.
    if (yb < ya)
    {
        std::swap(xa, xb);
        std::swap(ya, yb);
    }
    Edge e;
    e.x0 = xa;
    e.y0 = ya;
    // A horizontal edge gets slope 0; it spans no pixel rows, so its x is never used for a row.
    e.slope = (yb > ya) ? (xb - xa) / (yb - ya) : 0.0;
    return e;
}

// Per-triangle state built by DrawTriangleRows and read by ShadeChunk. The planes are relative to
// (x0, y0), the first vertex, and the flat colours are those of that vertex.
struct TriSetup
{
    double x0, y0;
    Plane z, w, s, t;
    Plane diffuse[4], specular[3];
    bool perspective;
    bool zInRange;
    bool linear;
    bool gouraudDiffuse, gouraudSpecular;
    bool addSpecular;
    uint32_t flatDiffuse, flatSpecular;
};

// Per pixel: channels 0 blue, 1 green, 2 red, 3 alpha, each rounded from its plane.
void ColourRamp(const Plane* planes, int channels, double fx, double fy, int n, uint32_t* out)
{
    int32_t start[4] = {0, 0, 0, 0};
    int32_t step[4] = {0, 0, 0, 0};
    for (int c = 0; c < channels; ++c)
    {
        double v0 = planes[c].At(fx, fy);
        double v1 = planes[c].At(fx + (n - 1), fy);
        // Clamping to 0..255 keeps the fixed-point values inside int32 and each shifted channel
        // inside eight bits.
        v0 = (v0 > 0.0) ? std::min(v0, 255.0) : 0.0; // NaN gives 0
        v1 = (v1 > 0.0) ? std::min(v1, 255.0) : 0.0;
        int32_t f0 = static_cast<int32_t>(v0 * 65536.0 + 0.5);
        int32_t f1 = static_cast<int32_t>(v1 * 65536.0 + 0.5);
        start[c] = f0 + 32768;
        // Integer division truncates the step, so the last pixel can fall a fraction below v1 but
        // never above 255.
        step[c] = n > 1 ? (f1 - f0) / (n - 1) : 0;
    }
    for (int i = 0; i < n; ++i)
    {
        uint32_t b = static_cast<uint32_t>(start[0] + i * step[0]) >> 16;
        uint32_t g = static_cast<uint32_t>(start[1] + i * step[1]) >> 16;
        uint32_t r = static_cast<uint32_t>(start[2] + i * step[2]) >> 16;
        uint32_t a = static_cast<uint32_t>(start[3] + i * step[3]) >> 16;
        out[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
}

inline uint32_t Sat(uint32_t v) { return v > 255 ? 255 : v; }

// One texture operation on n colours; the answer is one of the inputs or dst.
const uint32_t* ApplyOp(uint8_t op, const uint32_t* a, const uint32_t* b, uint32_t* dst, int n)
{
    switch (op)
    {
    case D3DTOP_SELECTARG1:
        return a;
    case D3DTOP_SELECTARG2:
        return b;
    case D3DTOP_MODULATE:
        for (int i = 0; i < n; ++i)
        {
            uint32_t x = a[i], y = b[i];
            dst[i] = Mul8(x & 0xFF, y & 0xFF) | (Mul8(Channel(x, 8), Channel(y, 8)) << 8) |
                     (Mul8(Channel(x, 16), Channel(y, 16)) << 16) | (Mul8(x >> 24, y >> 24) << 24);
        }
        return dst;
    case D3DTOP_MODULATE2X:
    case D3DTOP_MODULATE4X:
    {
        // Each channel becomes (k·x·y + 127) / 255, saturated. For example, x = y = 200 with 2X
        // gives 80127 / 255 = 314, which saturates to 255.
        uint32_t k = op == D3DTOP_MODULATE2X ? 2 : 4;
        for (int i = 0; i < n; ++i)
        {
            uint32_t x = a[i], y = b[i], r = 0;
            for (int shift = 0; shift < 32; shift += 8)
                r |= Sat((k * Channel(x, shift) * Channel(y, shift) + 127) / 255) << shift;
            dst[i] = r;
        }
        return dst;
    }
    case D3DTOP_ADD:
        // Adds all four channels, alpha included, each saturated at 255.
        for (int i = 0; i < n; ++i)
        {
            uint32_t x = a[i], y = b[i], r = 0;
            for (int shift = 0; shift < 32; shift += 8)
                r |= Sat(Channel(x, shift) + Channel(y, shift)) << shift;
            dst[i] = r;
        }
        return dst;
    default:
        return a;
    }
}

// Reading and writing the colour target. A 32-bit target keeps the unused top byte of each
// pixel as it was.
template <PixelKind K>
inline uint32_t ReadTarget(const uint8_t* p)
{
    if constexpr (K == PixelKind::X8R8G8B8)
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    else
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return K == PixelKind::R5G6B5 ? From565(v) : From555(v);
    }
}

template <PixelKind K>
inline void WriteTarget(uint8_t* p, uint32_t c)
{
    if constexpr (K == PixelKind::X8R8G8B8)
    {
        uint32_t old;
        std::memcpy(&old, p, 4);
        // Only the low 24 bits come from the new colour, so whatever the surface kept in the top
        // byte survives drawing.
        uint32_t v = (c & 0xFFFFFF) | (old & 0xFF000000u);
        std::memcpy(p, &v, 4);
    }
    else
    {
        uint16_t v = static_cast<uint16_t>(K == PixelKind::R5G6B5 ? To565(c) : To555(c));
        std::memcpy(p, &v, 2);
    }
}

// The blend factor of one channel on a 0..255 scale, where sc and dc are that channel of the
// source and the destination.
inline uint32_t Factor(uint32_t code, uint32_t sc, uint32_t sa, uint32_t dc)
{
    switch (code)
    {
    case D3DBLEND_ZERO:
        return 0;
    case D3DBLEND_ONE:
        return 255;
    case D3DBLEND_SRCCOLOR:
        return sc;
    case D3DBLEND_INVSRCCOLOR:
        return 255 - sc;
    case D3DBLEND_SRCALPHA:
        return sa;
    case D3DBLEND_INVSRCALPHA:
        return 255 - sa;
    case D3DBLEND_DESTALPHA: // the targets have no alpha: it reads as full
        return 255;
    case D3DBLEND_INVDESTALPHA:
        return 0;
    case D3DBLEND_DESTCOLOR:
        return dc;
    case D3DBLEND_INVDESTCOLOR:
        return 255 - dc;
    case D3DBLEND_SRCALPHASAT: // min(source alpha, 1 - destination alpha)
        // With destination alpha read as full, one minus it is zero, so the minimum is zero.
        return 0;
    default:
        return 0;
    }
}

#if defined(__SSE2__)
// x / 255 for 16-bit lanes up to 65534.
inline __m128i Div255(__m128i x)
{
    // Computes (x + 1 + (x >> 8)) >> 8. For example, 51000 = 200 · 255 gives (51000 + 1 + 199) >>
    // 8 = 200.
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// Each lane's alpha (lane 3 of each pixel) in all four lanes of that pixel.
inline __m128i SpreadAlpha(__m128i c16)
{
    // Shuffle code 0xFF repeats word 3 of each four-word half, which is the alpha of that half's
    // pixel.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(c16, 0xFF), 0xFF);
}

// Four pixels of the lerp, premultiplied or additive blend:
// lerp (s * a + d * (255 - a) + 127) / 255, premultiplied s + (d * (255 - a) + 127) / 255,
// additive s + d, each saturated.
inline __m128i Blend4(uint8_t mode, __m128i s, __m128i d)
{
    // The additive blend needs no widening; saturating byte addition is s + d clamped at 255.
    if (mode == kBlendAdd)
        return _mm_adds_epu8(s, d);
    const __m128i zero = _mm_setzero_si128(), c255 = _mm_set1_epi16(255), c127 = _mm_set1_epi16(127);
    const bool lerp = mode == kBlendLerp;
    __m128i r[2];
    for (int h = 0; h < 2; ++h)
    {
        __m128i s16 = h ? _mm_unpackhi_epi8(s, zero) : _mm_unpacklo_epi8(s, zero);
        __m128i d16 = h ? _mm_unpackhi_epi8(d, zero) : _mm_unpacklo_epi8(d, zero);
        __m128i a = SpreadAlpha(s16);
        // d · (255 − a) + 127 plus s · a is at most 255 · 255 + 127 = 65152, so the sum stays
        // inside an unsigned 16-bit lane before Div255.
        __m128i x = _mm_add_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(c255, a)), c127);
        r[h] = Div255(lerp ? _mm_add_epi16(x, _mm_mullo_epi16(s16, a)) : x);
    }
    __m128i v = _mm_packus_epi16(r[0], r[1]);
    // The premultiplied mode adds the unscaled source after the division, saturating.
    return lerp ? v : _mm_adds_epu8(v, s);
}
#endif

// The blend of n source colours over n destination colours.
void BlendArrays(uint8_t mode, uint32_t srcCode, uint32_t destCode, const uint32_t* src, const uint32_t* dst, int n,
                 uint32_t* out)
{
    // The fixed modes go four pixels at a time under SSE2, and the scalar loop takes the rest from
    // done. For example, n 10 leaves done 8, so the scalar loop handles two pixels.
    int done = 0;
#if defined(__SSE2__)
    if (mode == kBlendLerp || mode == kBlendPremultiplied || mode == kBlendAdd)
    {
        for (int i = 0; i + 4 <= n; i += 4)
        {
            __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Blend4(mode, s, d));
        }
        done = n & ~3;
    }
#endif
    {
        for (int i = done; i < n; ++i)
        {
            uint32_t s = src[i], sa = s >> 24, d = dst[i], r = 0;
            // Only the three colour channels are blended; the output alpha is zero, since the
            // targets do not store it.
            for (int shift = 0; shift < 24; shift += 8)
            {
                uint32_t sc = Channel(s, shift), dc = Channel(d, shift);
                uint32_t fs, fd;
                switch (mode)
                {
                case kBlendLerp:
                    fs = sa;
                    fd = 255 - sa;
                    break;
                case kBlendAdd:
                    fs = fd = 255;
                    break;
                case kBlendPremultiplied:
                    fs = 255;
                    fd = 255 - sa;
                    break;
                default:
                    fs = Factor(srcCode, sc, sa, dc);
                    fd = Factor(destCode, sc, sa, dc);
                    break;
                }
                // Generic factors can sum above 255 (for example ONE and ONE), hence the
                // saturation.
                r |= Sat((sc * fs + dc * fd + 127) / 255) << shift;
            }
            out[i] = r;
        }
    }
}

// Writes only the pixels whose live flag is set. The copy mode never reads the target; the other
// modes read, blend and write back.
template <PixelKind K>
void WriteColours(uint8_t mode, uint32_t srcCode, uint32_t destCode, const uint32_t* src, const uint8_t* live, int n,
                  uint8_t* row)
{
    constexpr int bpp = K == PixelKind::X8R8G8B8 ? 4 : 2;
    if (mode == kBlendCopy)
    {
        for (int i = 0; i < n; ++i)
            if (live[i])
                WriteTarget<K>(row + i * bpp, src[i]);
        return;
    }
    int i0 = 0;
#if defined(__SSE2__)
    if constexpr (K == PixelKind::X8R8G8B8)
    {
        if (mode != kBlendGeneric)
        {
            // Four pixels at a time in place; the top byte and the pixels not drawn stay.
            const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF000000u)), zero = _mm_setzero_si128();
            for (; i0 + 4 <= n; i0 += 4)
            {
                int32_t flags;
                // The four live bytes are read as one word, so a group with no live pixel is
                // skipped without touching the target.
                std::memcpy(&flags, live + i0, 4);
                if (!flags)
                    continue;
                __m128i* p = reinterpret_cast<__m128i*>(row + i0 * 4);
                __m128i d = _mm_loadu_si128(p);
                __m128i r = Blend4(mode, _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i0)), d);
                __m128i m = _mm_cvtsi32_si128(flags);
                // Widens each live byte to fill its pixel's 32-bit lane: bytes to words, then
                // words to double words.
                m = _mm_unpacklo_epi16(_mm_unpacklo_epi8(m, m), _mm_unpacklo_epi8(m, m));
                // The mask is set in live lanes except for the top byte, so dead pixels and every
                // pixel's top byte keep the destination.
                m = _mm_andnot_si128(_mm_cmpeq_epi32(m, zero), _mm_andnot_si128(keep, _mm_set1_epi32(-1)));
                _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(m, r), _mm_andnot_si128(m, d)));
            }
        }
    }
#endif
    if (i0 == n)
        return;
    row += i0 * bpp;
    src += i0;
    live += i0;
    n -= i0;
    // The buffers hold kChunk pixels, so n must not exceed kChunk; ShadeChunk never passes more.
    alignas(16) uint32_t dst[kChunk] = {};
    alignas(16) uint32_t out[kChunk];
    // Dead pixels are read and blended as well, which keeps the blend loop uniform; only live ones
    // are written back.
    for (int i = 0; i < n; ++i)
        dst[i] = ReadTarget<K>(row + i * bpp);
    BlendArrays(mode, srcCode, destCode, src, dst, n, out);
    for (int i = 0; i < n; ++i)
        if (live[i])
            WriteTarget<K>(row + i * bpp, out[i]);
}

// The stored value must have the width of the quantized z (16 or 32 bits). LESSEQUAL gets a
// branch-free loop; every other function goes through Compare.
template <typename T>
void DepthTest(uint32_t func, const uint8_t* row, const uint32_t* z, uint8_t* live, int n)
{
    if (func == D3DCMP_LESSEQUAL)
    {
        for (int i = 0; i < n; ++i)
        {
            T stored;
            std::memcpy(&stored, row + i * sizeof(T), sizeof(T));
            live[i] &= z[i] <= stored;
        }
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        T stored;
        std::memcpy(&stored, row + i * sizeof(T), sizeof(T));
        live[i] = live[i] && Compare(func, z[i], stored);
    }
}

template <typename T>
void DepthWrite(uint8_t* row, const uint32_t* z, const uint8_t* live, int n)
{
    for (int i = 0; i < n; ++i)
        if (live[i])
        {
            // A 16-bit buffer's quantized values are at most 65535, so the narrowing keeps them
            // whole.
            T v = static_cast<T>(z[i]);
            std::memcpy(row + i * sizeof(T), &v, sizeof(T));
        }
}

// The opaque white read by texture arguments when no texture is sampled.
const uint32_t kWhite[kChunk] = {
#define W4 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu
    W4, W4, W4, W4, W4, W4, W4, W4, W4, W4, W4, W4, W4, W4, W4, W4,
#undef W4
};
} // namespace

// Copies the target and state, clips, and settles the depth, texture, stage and blend set-up once,
// so that the draws decode nothing. A false return leaves m_Ready false, which makes every draw do
// nothing.
bool Pipeline::Prepare(const DrawTarget& target, const RasterState& state)
{
    m_Ready = false;
    m_Target = target;
    m_State = state;
    const SurfaceView& color = target.color;
    // Colour targets are limited to 0x10000 pixels per side, the same limit as textures.
    if (!color.Valid() || !IsTargetKind(color.kind) || color.width > 0x10000 || color.height > 0x10000)
        return false;
    PixelRect clip = target.clip;
    clip.left = std::max(clip.left, 0);
    clip.top = std::max(clip.top, 0);
    // A clip rectangle outside the surface leaves it empty, and the draw set-up then fails below.
    clip.right = std::min<int64_t>(clip.right, color.width);
    clip.bottom = std::min<int64_t>(clip.bottom, color.height);

    const SurfaceView& depth = target.depth;
    bool hasDepth = depth.Valid() && IsDepthKind(depth.kind) && state.zEnable;
    m_DepthTest = hasDepth;
    m_DepthWrite = hasDepth && state.zWrite;
    if (hasDepth)
    {
        // A z-buffer smaller than the target limits drawing to the part they share, so depth rows
        // are never read past their end.
        clip.right = std::min<int64_t>(clip.right, depth.width);
        clip.bottom = std::min<int64_t>(clip.bottom, depth.height);
    }
    if (clip.left >= clip.right || clip.top >= clip.bottom)
        return false;
    m_Clip = clip;

    const SurfaceView& texture = target.texture;
    bool hasTexture = texture.Valid() && IsTextureKind(texture.kind) && texture.width <= 0x10000 &&
                      texture.height <= 0x10000;
    const StageSetup& s0 = state.stages[0];
    if (hasTexture)
    {
        m_Texture.bits = texture.bits;
        m_Texture.pitch = texture.pitch;
        m_Texture.width = static_cast<int32_t>(texture.width);
        m_Texture.height = static_cast<int32_t>(texture.height);
        m_Texture.kind = texture.kind;
        m_Texture.addressU = s0.addressU;
        m_Texture.addressV = s0.addressV;
        // A power of two has a single bit set, so size & (size − 1) is zero; for example, 256 &
        // 255 = 0.
        bool pow2 = (texture.width & (texture.width - 1)) == 0 && (texture.height & (texture.height - 1)) == 0;
        // Any address mode other than mirror, clamp or border is treated as wrap.
        bool wrapU = s0.addressU != D3DTADDRESS_MIRROR && s0.addressU != D3DTADDRESS_CLAMP &&
                     s0.addressU != D3DTADDRESS_BORDER;
        bool wrapV = s0.addressV != D3DTADDRESS_MIRROR && s0.addressV != D3DTADDRESS_CLAMP &&
                     s0.addressV != D3DTADDRESS_BORDER;
        m_Texture.fastWrap = pow2 && wrapU && wrapV;
    }
    // Only the low 16 bits choose the coordinate set. Index 1 selects the second set; every other
    // index selects the first.
    m_TexCoordSet = (s0.texCoordIndex & 0xFFFF) == 1 ? 1 : 0;
    // Any filter code at or above the linear one counts as linear.
    m_LinearMag = s0.magFilter >= D3DTFG_LINEAR;
    m_LinearMin = s0.minFilter >= D3DTFN_LINEAR;

    // The stages that run: up to the first disabled (or unknown) colour operation.
    m_SampleTexture = false;
    m_UseDiffuse = false;
    m_UseSpecularArg = false;
    m_StageCount = 0;
    bool currentIsDiffuse = true;
    // Stages are compiled in order and the loop stops at the first colour operation outside
    // SELECTARG1..ADD, so no later stage runs even if it is enabled.
    for (int i = 0; i < kStageCount; ++i)
    {
        const StageSetup& st = state.stages[i];
        if (st.colorOp < D3DTOP_SELECTARG1 || st.colorOp > D3DTOP_ADD)
            break;
        Stage& out = m_Stages[m_StageCount++];
        out.colorOp = static_cast<uint8_t>(st.colorOp);
        // An alpha operation outside the range leaves alpha to pass through from the previous
        // result.
        out.alphaOp = (st.alphaOp >= D3DTOP_SELECTARG1 && st.alphaOp <= D3DTOP_ADD)
                          ? static_cast<uint8_t>(st.alphaOp)
                          : static_cast<uint8_t>(D3DTOP_DISABLE);
        auto compile = [&](uint32_t arg, bool used) -> uint8_t {
            uint8_t mods = static_cast<uint8_t>(arg & (D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE));
            uint8_t src;
            switch (arg & D3DTA_SELECTMASK)
            {
            case D3DTA_DIFFUSE:
                src = kSrcDiffuse;
                break;
            case D3DTA_TEXTURE:
                // Only stage 0 samples the texture; a texture argument anywhere else, or with no
                // valid texture, reads white.
                src = (i == 0 && hasTexture) ? kSrcTexture : kSrcWhite;
                break;
            case D3DTA_TFACTOR:
                src = kSrcFactor;
                break;
            case D3DTA_SPECULAR:
                src = kSrcSpecular;
                break;
            default:
                src = kSrcCurrent;
                break;
            }
            // At stage 0 the current colour is the diffuse colour.
            if (src == kSrcCurrent && i == 0)
                src = kSrcDiffuse;
            // Only arguments the operation reads set the needs. For example, a SELECTARG1 stage
            // does not cause its second argument's source to be sampled or interpolated.
            if (used)
            {
                m_SampleTexture |= src == kSrcTexture;
                m_UseDiffuse |= src == kSrcDiffuse || (src == kSrcCurrent && currentIsDiffuse);
                m_UseSpecularArg |= src == kSrcSpecular;
            }
            return static_cast<uint8_t>(src | mods);
        };
        auto uses = [](uint8_t op, int arg) { return op == D3DTOP_SELECTARG1 ? arg == 1 : op == D3DTOP_SELECTARG2 ? arg == 2 : true; };
        out.colorArg1 = compile(st.colorArg1, uses(out.colorOp, 1));
        out.colorArg2 = compile(st.colorArg2, uses(out.colorOp, 2));
        bool alphaRuns = out.alphaOp != D3DTOP_DISABLE;
        out.alphaArg1 = compile(st.alphaArg1, alphaRuns && uses(out.alphaOp, 1));
        out.alphaArg2 = compile(st.alphaArg2, alphaRuns && uses(out.alphaOp, 2));
        if (!alphaRuns && currentIsDiffuse)
            m_UseDiffuse = true; // the alpha passes through from the diffuse colour
        // From stage 1 on, the current colour is the previous stage's output.
        currentIsDiffuse = false;
    }
    // With no stage, ShadeChunk's result is the diffuse colour itself.
    if (m_StageCount == 0)
        m_UseDiffuse = true;
    m_AddSpecular = state.specular;
    // A whole row of the factor lets it be read like any other argument array.
    for (int i = 0; i < kChunk; ++i)
        m_FactorRow[i] = state.textureFactor;

    // Blending.
    uint32_t src = state.srcBlend, dst = state.destBlend;
    // The BOTH codes set both factors and override the destination factor given.
    if (src == D3DBLEND_BOTHSRCALPHA)
    {
        src = D3DBLEND_SRCALPHA;
        dst = D3DBLEND_INVSRCALPHA;
    }
    else if (src == D3DBLEND_BOTHINVSRCALPHA)
    {
        src = D3DBLEND_INVSRCALPHA;
        dst = D3DBLEND_SRCALPHA;
    }
    // Codes out of range fall back to ONE and ZERO, which is a plain copy.
    if (src < D3DBLEND_ZERO || src > D3DBLEND_SRCALPHASAT)
        src = D3DBLEND_ONE;
    if (dst < D3DBLEND_ZERO || dst > D3DBLEND_SRCALPHASAT)
        dst = D3DBLEND_ZERO;
    m_SrcBlend = src;
    m_DestBlend = dst;
    // The mode follows from the factor pair. For example, SRCALPHA with INVSRCALPHA is Lerp, and
    // blending turned off or ONE with ZERO is Copy.
    if (!state.alphaBlend || (src == D3DBLEND_ONE && dst == D3DBLEND_ZERO))
        m_BlendMode = kBlendCopy;
    else if (src == D3DBLEND_SRCALPHA && dst == D3DBLEND_INVSRCALPHA)
        m_BlendMode = kBlendLerp;
    else if (src == D3DBLEND_ONE && dst == D3DBLEND_ONE)
        m_BlendMode = kBlendAdd;
    else if (src == D3DBLEND_ONE && dst == D3DBLEND_INVSRCALPHA)
        m_BlendMode = kBlendPremultiplied;
    else
        m_BlendMode = kBlendGeneric;

    PrepareSpans(state);
    m_Ready = true;
    return true;
}

// Chooses a fused span routine when the draw only passes texels through, with an optional alpha
// test and a fixed blend; otherwise every pixel goes through ShadeChunk.
void Pipeline::PrepareSpans(const RasterState& state)
{
    m_Fused = false;
    // The texture's colour and alpha as they are, nothing else read, no depth.
    const Stage& st = m_Stages[0];
    if (!m_SampleTexture || m_StageCount != 1 || m_DepthTest || m_DepthWrite || m_UseDiffuse || m_UseSpecularArg ||
        st.colorOp != D3DTOP_SELECTARG1 || st.colorArg1 != kSrcTexture || st.alphaOp != D3DTOP_SELECTARG1 ||
        st.alphaArg1 != kSrcTexture || m_BlendMode == kBlendGeneric)
        return;

    const TextureInfo& tex = m_Texture;
    // Byte offsets of texels fit in 32 bits.
    const int64_t bytes = static_cast<int64_t>(tex.pitch < 0 ? -tex.pitch : tex.pitch) * tex.height;
    if (bytes >= (int64_t(1) << 31))
        return;
    // Clamp and border accept any size. Wrap and mirror need a power of two so a coordinate can be
    // masked; the other sizes stay on the general path. For example, size 256 gives mask 255 and
    // mirror shift 31 − 8 = 23.
    const auto axis = [](int32_t size, uint32_t mode, SpanAxis& a) {
        const bool pow2 = (size & (size - 1)) == 0;
        a.last = size - 1;
        if (mode == D3DTADDRESS_CLAMP || mode == D3DTADDRESS_BORDER)
            return true; // mask -1, no mirror
        if (!pow2)
            return false;
        a.mask = size - 1;
        if (mode == D3DTADDRESS_MIRROR)
        {
            a.mirror = -1;
            a.mirrorShift = 31 - __builtin_ctz(static_cast<uint32_t>(size));
        }
        return true;
    };
    SpanDraw d;
    if (!axis(tex.width, tex.addressU, d.u) || !axis(tex.height, tex.addressV, d.v))
        return;
    d.bits = tex.bits;
    d.pitch = tex.pitch;
    d.kind = tex.kind;
    // An X8R8G8B8 texture's top byte is unused, so ORing in 0xFF000000 makes its texels read as
    // opaque.
    d.texelOr = tex.kind == PixelKind::X8R8G8B8 ? 0xFF000000u : 0u;

    // The alpha test as the range of alphas that pass, or the range that fails.
    if (state.alphaTest)
    {
        const int32_t ref = static_cast<int32_t>(state.alphaRef & 0xFF);
        d.alphaTest = true;
        switch (state.alphaFunc)
        {
        case D3DCMP_NEVER: d.alphaLo = 256; d.alphaHi = -1; break;
        case D3DCMP_LESS: d.alphaLo = 0; d.alphaHi = ref - 1; break;
        case D3DCMP_EQUAL: d.alphaLo = ref; d.alphaHi = ref; break;
        case D3DCMP_LESSEQUAL: d.alphaLo = 0; d.alphaHi = ref; break;
        case D3DCMP_GREATER: d.alphaLo = ref + 1; d.alphaHi = 255; break;
        case D3DCMP_NOTEQUAL: d.alphaLo = ref; d.alphaHi = ref; d.alphaInvert = -1; break;
        case D3DCMP_GREATEREQUAL: d.alphaLo = ref; d.alphaHi = 255; break;
        default: d.alphaTest = false; break; // always passes
        }
    }

    // Prepare accepts only the three target kinds, so the default here is X8R8G8B8.
    SpanTarget target;
    switch (m_Target.color.kind)
    {
    case PixelKind::R5G6B5: target = SpanTarget::R5G6B5; break;
    case PixelKind::X1R5G5B5: target = SpanTarget::X1R5G5B5; break;
    default: target = SpanTarget::X8R8G8B8; break;
    }
    SpanBlend blend;
    switch (m_BlendMode)
    {
    case kBlendCopy: blend = SpanBlend::Copy; break;
    case kBlendLerp: blend = SpanBlend::Lerp; break;
    case kBlendAdd: blend = SpanBlend::Add; break;
    // Generic was excluded above, so the default can only be Premultiplied.
    default: blend = SpanBlend::Premultiplied; break;
    }
    SpanTexels texels;
    if (BytesPerPixel(tex.kind) == 2)
        texels = SpanTexels::Texel16;
    else if (tex.fastWrap)
        texels = SpanTexels::Argb32Wrap;
    else
        texels = SpanTexels::Argb32;
    m_SpanDraw = d;
    m_Spans = PickSpanProcs(target, blend, texels, GetSimdFeatures());
    // The filter is chosen per triangle, so the fused path is used only when both the point and
    // the linear routines exist.
    m_Fused = m_Spans.point && m_Spans.linear;
}

// Covers every row of the clip rectangle.
void Pipeline::DrawTriangle(const Vertex& a, const Vertex& b, const Vertex& c) const
{
    DrawTriangleRows(a, b, c, m_Clip.top, m_Clip.bottom);
}

// Vertices come in consecutive triples, one triangle each. The box over all finite coordinates
// sizes the work; non-finite vertices are skipped because DrawTriangleRows rejects their triangles
// anyway.
void Pipeline::DrawTriangles(const Vertex* vertices, size_t triangles) const
{
    if (!m_Ready || triangles == 0)
        return;
    // The rows and columns the draw may cover.
    double minY = m_Clip.bottom, maxY = m_Clip.top, minX = m_Clip.right, maxX = m_Clip.left;
    for (size_t i = 0; i < triangles * 3; ++i)
    {
        const double y = vertices[i].y, x = vertices[i].x;
        if (std::isfinite(y))
        {
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        if (std::isfinite(x))
        {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
        }
    }
    // For example, vertices with y from 10.2 to 50.7 under a 0..480 clip give rows 11 to 51.
    const int32_t top = CeilClamp(minY, m_Clip.top, m_Clip.bottom);
    const int32_t bottom = CeilClamp(maxY, m_Clip.top, m_Clip.bottom);
    const int32_t left = CeilClamp(minX, m_Clip.left, m_Clip.right);
    const int32_t right = CeilClamp(maxX, m_Clip.left, m_Clip.right);
    // As many bands as the pixels of the box the draw covers are worth.
    CThreadPool& pool = CThreadPool::Get();
    const uint32_t bands =
        bottom > top ? pool.PartsForPixels(uint64_t(bottom - top) * uint64_t(std::max(right - left, 1))) : 0;
    // A single band draws on the calling thread over the whole clip.
    if (bands <= 1)
    {
        for (size_t i = 0; i < triangles; ++i)
            DrawTriangleRows(vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2], m_Clip.top, m_Clip.bottom);
        return;
    }
    // Each band draws every triangle in order over its own rows (of the target and the depth
    // buffer): the pixels are those of the whole draw in one pass.
    const int64_t rows = int64_t(bottom) - top;
    pool.Run(bands, [&](uint32_t band) {
        // The bands split the rows without overlap. For example, 100 rows in 3 bands give 0–33,
        // 33–66 and 66–100, so no two threads touch the same row of the target or the depth
        // buffer, and each row still sees the triangles in order.
        const int32_t first = int32_t(top + rows * band / bands);
        const int32_t end = int32_t(top + rows * (band + 1) / bands);
        for (size_t i = 0; i < triangles; ++i)
            DrawTriangleRows(vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2], first, end);
    });
}

// Draws the part of one triangle that lies in rows rowTop..rowBottom, clipped to the clip
// rectangle. It is called per band from several threads at once, so it only reads the pipeline's
// members.
void Pipeline::DrawTriangleRows(const Vertex& a, const Vertex& b, const Vertex& c, int32_t rowTop,
                                int32_t rowBottom) const
{
    if (!m_Ready)
        return;
    rowTop = std::max(rowTop, m_Clip.top);
    rowBottom = std::min(rowBottom, m_Clip.bottom);
    if (rowTop >= rowBottom)
        return;
    const Vertex* v[3] = {&a, &b, &c};
    double X[3], Y[3];
    for (int k = 0; k < 3; ++k)
    {
        X[k] = v[k]->x;
        Y[k] = v[k]->y;
        // A non-finite vertex drops the whole triangle.
        if (!std::isfinite(X[k]) || !std::isfinite(Y[k]))
            return;
    }
    const double dx1 = X[1] - X[0], dy1 = Y[1] - Y[0];
    const double dx2 = X[2] - X[0], dy2 = Y[2] - Y[0];
    // Twice the signed area. Its sign gives the winding and it is the divisor of every attribute
    // plane.
    const double area2 = dx1 * dy2 - dx2 * dy1;
    if (!(area2 > 0.0) && !(area2 < 0.0))
        return; // degenerate, or too large to set up
    if (!std::isfinite(area2))
        return;
    // Positive area is clockwise on the screen (y grows downwards).
    if (m_State.cullMode == D3DCULL_CW && area2 > 0.0)
        return;
    if (m_State.cullMode == D3DCULL_CCW && area2 < 0.0)
        return;

    // Nothing of it inside the clip rectangle.
    const double minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    const double minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    // The triangle's bounding box misses the clip columns or this band's rows.
    if (maxX <= m_Clip.left || minX >= m_Clip.right || maxY <= rowTop || minY >= rowBottom)
        return;

    TriSetup t;
    t.x0 = X[0];
    t.y0 = Y[0];
    const double inv = 1.0 / area2;
    // Solves for an attribute's screen gradient from the two edge vectors out of vertex 0. For
    // example, values 0, 10, 0 at (0,0), (10,0), (0,10) give area2 100, dx 1 and dy 0.
    auto plane = [&](double a0, double a1, double a2) {
        Plane p;
        double d1 = a1 - a0, d2 = a2 - a0;
        p.a0 = a0;
        p.dx = (d1 * dy2 - d2 * dy1) * inv;
        p.dy = (d2 * dx1 - d1 * dx2) * inv;
        return p;
    };

    // When every vertex z lies in 0..1, every interpolated z does too, so only other triangles
    // need per-pixel z clipping; those need the z plane even without a depth test.
    t.zInRange = true;
    for (int k = 0; k < 3; ++k)
        t.zInRange = t.zInRange && v[k]->z >= 0.0f && v[k]->z <= 1.0f;
    bool needDepth = m_DepthTest || !t.zInRange;
    if (needDepth)
        t.z = plane(a.z, b.z, c.z);

    if (m_SampleTexture)
    {
        const int set = m_TexCoordSet;
        const double W = m_Texture.width, H = m_Texture.height;
        double S[3], T[3], R[3];
        bool perspective = m_State.perspective;
        for (int k = 0; k < 3; ++k)
        {
            // Texture coordinates are scaled to texels; for example, tu 0.5 on a 256-wide texture
            // is 128.
            S[k] = static_cast<double>(v[k]->tu[set]) * W;
            T[k] = static_cast<double>(v[k]->tv[set]) * H;
            R[k] = v[k]->rhw;
            // Perspective correction is used only if every rhw is positive and finite; otherwise
            // the coordinates are interpolated affinely.
            perspective = perspective && R[k] > 0.0 && std::isfinite(R[k]);
        }
        t.perspective = perspective;
        if (perspective)
        {
            t.w = plane(R[0], R[1], R[2]);
            // s·rhw and t·rhw are linear on the screen; ShadeChunk divides them by the
            // interpolated rhw per pixel.
            t.s = plane(S[0] * R[0], S[1] * R[1], S[2] * R[2]);
            t.t = plane(T[0] * R[0], T[1] * R[1], T[2] * R[2]);
        }
        else
        {
            t.s = plane(S[0], S[1], S[2]);
            t.t = plane(T[0], T[1], T[2]);
        }
        if (m_LinearMag == m_LinearMin)
            t.linear = m_LinearMag;
        else
        {
            // Minification when a pixel covers more than one texel.
            double texels = std::fabs((S[1] - S[0]) * (T[2] - T[0]) - (S[2] - S[0]) * (T[1] - T[0]));
            t.linear = texels > std::fabs(area2) ? m_LinearMin : m_LinearMag;
        }
    }

    const bool flat = m_State.flatShade;
    t.flatDiffuse = a.diffuse;
    // Diffuse is interpolated only if a stage reads it, shading is not flat and the colours
    // differ; otherwise every pixel takes the first vertex's colour.
    t.gouraudDiffuse = m_UseDiffuse && !flat && !(a.diffuse == b.diffuse && a.diffuse == c.diffuse);
    if (t.gouraudDiffuse)
        for (int ch = 0; ch < 4; ++ch)
            t.diffuse[ch] = plane(Channel(a.diffuse, ch * 8), Channel(b.diffuse, ch * 8), Channel(c.diffuse, ch * 8));
    const bool needSpecular = m_UseSpecularArg || m_AddSpecular;
    t.flatSpecular = a.specular;
    t.gouraudSpecular = needSpecular && !flat && !(a.specular == b.specular && a.specular == c.specular);
    // Specular carries only colour channels; its alpha byte is never used.
    if (t.gouraudSpecular)
        for (int ch = 0; ch < 3; ++ch)
            t.specular[ch] =
                plane(Channel(a.specular, ch * 8), Channel(b.specular, ch * 8), Channel(c.specular, ch * 8));
    // Adding an all-zero specular changes nothing, so it is skipped, which also lets the triangle
    // take the fused path.
    t.addSpecular = m_AddSpecular && (t.gouraudSpecular ? ((a.specular | b.specular | c.specular) & 0xFFFFFF) != 0
                                                        : (t.flatSpecular & 0xFFFFFF) != 0);

    // Scan conversion: vertices from top to bottom, the long edge on one side, the two short
    // edges on the other.
    int i0 = 0, i1 = 1, i2 = 2;
    // Three compare-and-swaps order the indices by y.
    if (Y[i1] < Y[i0])
        std::swap(i0, i1);
    if (Y[i2] < Y[i1])
        std::swap(i1, i2);
    if (Y[i1] < Y[i0])
        std::swap(i0, i1);
    // For example, i0 (0,0), i1 (5,5), i2 (0,10) give cross 50 > 0: the middle vertex lies to the
    // right, so the long edge i0–i2 is on the left.
    const double cross = (X[i1] - X[i0]) * (Y[i2] - Y[i0]) - (X[i2] - X[i0]) * (Y[i1] - Y[i0]);
    if (!(cross > 0.0) && !(cross < 0.0))
        return;
    const bool longIsLeft = cross > 0.0;
    const Edge longEdge = MakeEdge(X[i0], Y[i0], X[i2], Y[i2]);
    const Edge upper = MakeEdge(X[i0], Y[i0], X[i1], Y[i1]);
    const Edge lower = MakeEdge(X[i1], Y[i1], X[i2], Y[i2]);
    // The fused span routine of the triangle, when it has one.
    SpanProc span = nullptr;
    SpanTriangle spanTriangle;
    // The fused routines neither clip z per pixel nor add specular, so such triangles keep to
    // ShadeChunk.
    if (m_Fused && t.zInRange && !t.addSpecular)
    {
        span = t.linear ? m_Spans.linear : m_Spans.point;
        // Without perspective the w plane is constant, so dividing by it changes nothing.
        spanTriangle = {t.x0, t.y0, t.s, t.t, t.perspective ? t.w : SpanPlane{1, 0, 0}, t.perspective,
                        t.linear ? 0.5f : 0.0f};
    }
    const SurfaceView& color = m_Target.color;
    // Each row's span depends on the row alone, so any band of rows draws that band's pixels of the
    // whole triangle.
    const int32_t yTop = CeilClamp(Y[i0], rowTop, rowBottom);
    const int32_t yMid = CeilClamp(Y[i1], rowTop, rowBottom);
    const int32_t yEnd = CeilClamp(Y[i2], rowTop, rowBottom);
    for (int32_t y = yTop; y < yEnd; ++y)
    {
        // Rows above the middle vertex take the upper short edge, and the rest take the lower one.
        const Edge& shortEdge = y < yMid ? upper : lower;
        double xl = longEdge.At(y), xr = shortEdge.At(y);
        if (!longIsLeft)
            std::swap(xl, xr);
        // An empty span, or one with NaN ends, draws nothing.
        if (!(xl < xr))
            continue;
        // Columns in [xl, xr) are drawn; for example, 3.0 to 7.0 covers pixels 3 to 6.
        int32_t left = CeilClamp(xl, m_Clip.left, m_Clip.right);
        int32_t right = CeilClamp(xr, m_Clip.left, m_Clip.right);
        if (span)
        {
            if (left < right)
                span(m_SpanDraw, spanTriangle, y, left, right, color.bits + y * color.pitch);
            continue;
        }
        // Long spans are shaded in pieces of at most kChunk pixels.
        for (int32_t x = left; x < right; x += kChunk)
            ShadeChunk(&t, y, x, std::min<int32_t>(kChunk, right - x));
    }
}

// Shades one run of n pixels of row y from column x in the order depth, texture, diffuse and
// specular, stages, specular add, alpha test, colour write and depth write. The live flags carry
// each pixel's survival from one step to the next.
void Pipeline::ShadeChunk(const void* setup, int32_t y, int32_t x, int n) const
{
    const TriSetup& t = *static_cast<const TriSetup*>(setup);
    // The planes are measured from vertex 0, so each plane is evaluated at the pixel's offset from
    // it.
    const double fx = x - t.x0;
    const double fy = y - t.y0;

    alignas(16) uint8_t live[kChunk];
    std::memset(live, 1, static_cast<size_t>(n));
    alignas(16) uint32_t zq[kChunk];

    uint8_t* depthRow = nullptr;
    if (m_DepthTest || !t.zInRange)
    {
        const float z0 = static_cast<float>(t.z.At(fx, fy));
        const float dz = static_cast<float>(t.z.dx);
        const bool wide = m_Target.depth.kind == PixelKind::Z32;
        if (t.zInRange)
        {
            for (int i = 0; i < n; ++i)
            {
                float z = z0 + static_cast<float>(i) * dz;
                // Clamping guards against float rounding pushing a pixel's z slightly outside
                // 0..1.
                z = z < 0.0f ? 0.0f : (z > 1.0f ? 1.0f : z);
                zq[i] = QuantizeDepth(z, wide);
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                float z = z0 + static_cast<float>(i) * dz;
                bool in = z >= 0.0f && z <= 1.0f; // NaN is outside
                live[i] = in;
                zq[i] = in ? QuantizeDepth(z, wide) : 0;
            }
        }
        if (m_DepthTest)
        {
            const SurfaceView& d = m_Target.depth;
            depthRow = d.bits + y * d.pitch + static_cast<std::ptrdiff_t>(x) * BytesPerPixel(d.kind);
            if (wide)
                DepthTest<uint32_t>(m_State.zFunc, depthRow, zq, live, n);
            else
                DepthTest<uint16_t>(m_State.zFunc, depthRow, zq, live, n);
        }
        // If every pixel has failed, the chunk ends before any texture, colour or depth work.
        bool any = false;
        for (int i = 0; i < n; ++i)
            any = any || live[i];
        if (!any)
            return;
    }

    alignas(16) uint32_t tex[kChunk];
    if (m_SampleTexture)
    {
        alignas(16) float s[kChunk];
        alignas(16) float tt[kChunk];
        // The linear filter gets the same half-texel offset that the fused routines are given.
        const float off = t.linear ? 0.5f : 0.0f;
        const float s0 = static_cast<float>(t.s.At(fx, fy)), ds = static_cast<float>(t.s.dx);
        const float t0 = static_cast<float>(t.t.At(fx, fy)), dt = static_cast<float>(t.t.dx);
        // The coordinate count is rounded up to a multiple of four for ToFixed; for example, n 10
        // gives 12, and the extra entries are never sampled.
        const int n4 = (n + 3) & ~3;
        if (t.perspective)
        {
            const float w0 = static_cast<float>(t.w.At(fx, fy)), dw = static_cast<float>(t.w.dx);
            for (int i = 0; i < n4; ++i)
            {
                const float fi = static_cast<float>(i);
                // The perspective division, done once per pixel.
                const float rw = 1.0f / (w0 + fi * dw);
                s[i] = (s0 + fi * ds) * rw - off;
                tt[i] = (t0 + fi * dt) * rw - off;
            }
        }
        else
        {
            for (int i = 0; i < n4; ++i)
            {
                const float fi = static_cast<float>(i);
                s[i] = s0 + fi * ds - off;
                tt[i] = t0 + fi * dt - off;
            }
        }
        alignas(16) int32_t fs[kChunk];
        alignas(16) int32_t ft[kChunk];
        ToFixed(s, n4, fs);
        ToFixed(tt, n4, ft);
        SampleTexture(m_Texture, t.linear, fs, ft, n, tex);
    }

    alignas(16) uint32_t dif[kChunk];
    if (m_UseDiffuse)
    {
        if (t.gouraudDiffuse)
            ColourRamp(t.diffuse, 4, fx, fy, n, dif);
        else
            std::fill(dif, dif + n, t.flatDiffuse);
    }
    alignas(16) uint32_t spec[kChunk];
    const bool needSpecular = m_UseSpecularArg || t.addSpecular;
    if (needSpecular)
    {
        if (t.gouraudSpecular)
            ColourRamp(t.specular, 3, fx, fy, n, spec);
        else
            std::fill(spec, spec + n, t.flatSpecular & 0xFFFFFF);
    }

    // Texture stages.
    alignas(16) uint32_t scratch[2][7][kChunk];
    // The stages start from the diffuse colour.
    const uint32_t* current = dif;
    for (int si = 0; si < m_StageCount; ++si)
    {
        const Stage& st = m_Stages[si];
        // Stages alternate between two scratch sets because a stage's current input lives in the
        // previous stage's set. Slots 0–3 hold modified arguments (at most two for colour and two
        // for alpha), slot 4 the colour result, 5 the alpha result and 6 the merge.
        uint32_t(*buf)[kChunk] = scratch[si & 1];
        int used = 0;
        auto resolve = [&](uint8_t arg) -> const uint32_t* {
            const uint32_t* p;
            switch (arg & 0x0F)
            {
            case kSrcDiffuse:
                p = dif;
                break;
            case kSrcTexture:
                p = tex;
                break;
            case kSrcFactor:
                p = m_FactorRow;
                break;
            case kSrcSpecular:
                p = spec;
                break;
            case kSrcWhite:
                p = kWhite;
                break;
            default:
                p = current;
                break;
            }
            // Replication comes before the complement. For example, alpha 0x40 becomes 0x40404040
            // and then 0xBFBFBFBF.
            if (arg & (kModComplement | kModReplicate))
            {
                uint32_t* o = buf[used++];
                for (int i = 0; i < n; ++i)
                {
                    uint32_t c = p[i];
                    if (arg & kModReplicate)
                        c = (c >> 24) * 0x01010101u;
                    if (arg & kModComplement)
                        c = ~c;
                    o[i] = c;
                }
                p = o;
            }
            return p;
        };
        // The argument an operation ignores is left null and never resolved, so it costs no
        // scratch buffer.
        auto operand = [&](uint8_t op, uint8_t a1, uint8_t a2, const uint32_t** r1, const uint32_t** r2) {
            *r1 = op == D3DTOP_SELECTARG2 ? nullptr : resolve(a1);
            *r2 = op == D3DTOP_SELECTARG1 ? nullptr : resolve(a2);
        };
        const uint32_t *c1, *c2;
        operand(st.colorOp, st.colorArg1, st.colorArg2, &c1, &c2);
        const uint32_t* colour = ApplyOp(st.colorOp, c1, c2, buf[4], n);
        const uint32_t* alpha = current;
        if (st.alphaOp != D3DTOP_DISABLE)
        {
            // An alpha operation identical to the colour operation reuses the colour result
            // instead of computing it again.
            if (st.alphaOp == st.colorOp && st.alphaArg1 == st.colorArg1 && st.alphaArg2 == st.colorArg2)
                alpha = colour;
            else
            {
                const uint32_t *a1, *a2;
                operand(st.alphaOp, st.alphaArg1, st.alphaArg2, &a1, &a2);
                alpha = ApplyOp(st.alphaOp, a1, a2, buf[5], n);
            }
        }
        // The colour result supplies RGB and the alpha result supplies the top byte; when the two
        // are the same array no merge is needed.
        if (colour == alpha)
            current = colour;
        else
        {
            uint32_t* merged = buf[6];
            for (int i = 0; i < n; ++i)
                merged[i] = (colour[i] & 0x00FFFFFFu) | (alpha[i] & 0xFF000000u);
            current = merged;
        }
    }

    alignas(16) uint32_t out[kChunk];
    // Specular is added to RGB with saturation; alpha is kept.
    if (t.addSpecular)
    {
        for (int i = 0; i < n; ++i)
        {
            uint32_t c = current[i], s = spec[i], r = c & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8)
                r |= Sat(Channel(c, shift) + Channel(s, shift)) << shift;
            out[i] = r;
        }
        current = out;
    }

    // Pixels that fail the alpha test lose their live flag, so they write neither colour nor
    // depth.
    if (m_State.alphaTest)
        CompareLoop(
            m_State.alphaFunc, [current](int i) { return current[i] >> 24; }, m_State.alphaRef & 0xFF, live, n);

    const SurfaceView& color = m_Target.color;
    uint8_t* row = color.bits + y * color.pitch + static_cast<std::ptrdiff_t>(x) * BytesPerPixel(color.kind);
    switch (color.kind)
    {
    case PixelKind::R5G6B5:
        WriteColours<PixelKind::R5G6B5>(m_BlendMode, m_SrcBlend, m_DestBlend, current, live, n, row);
        break;
    case PixelKind::X1R5G5B5:
        WriteColours<PixelKind::X1R5G5B5>(m_BlendMode, m_SrcBlend, m_DestBlend, current, live, n, row);
        break;
    default:
        WriteColours<PixelKind::X8R8G8B8>(m_BlendMode, m_SrcBlend, m_DestBlend, current, live, n, row);
        break;
    }
    // Prepare sets depth writing only together with the depth test, so depthRow is set here. Only
    // pixels that passed every test store their z.
    if (m_DepthWrite)
    {
        if (m_Target.depth.kind == PixelKind::Z32)
            DepthWrite<uint32_t>(depthRow, zq, live, n);
        else
            DepthWrite<uint16_t>(depthRow, zq, live, n);
    }
}

namespace
{
// Cuts the rectangle to the surface and reports whether any pixel is left.
bool ClipToSurface(const SurfaceView& s, PixelRect& r)
{
    if (!s.Valid())
        return false;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = static_cast<int32_t>(std::min<int64_t>(r.right, s.width));
    r.bottom = static_cast<int32_t>(std::min<int64_t>(r.bottom, s.height));
    return r.left < r.right && r.top < r.bottom;
}

// Writes the value into every pixel of the rectangle, row by row through the pitch.
template <typename T>
void FillRows(const SurfaceView& s, const PixelRect& r, T value)
{
    for (int32_t y = r.top; y < r.bottom; ++y)
    {
        uint8_t* row = s.bits + y * s.pitch + static_cast<std::ptrdiff_t>(r.left) * sizeof(T);
        for (int32_t x = 0; x < r.right - r.left; ++x)
            std::memcpy(row + x * sizeof(T), &value, sizeof(T));
    }
}
} // namespace

// Only colour-target kinds are filled. A 32-bit fill sets the top byte to zero, whereas drawing
// keeps it.
void FillColor(const SurfaceView& surface, PixelRect rect, uint32_t argb)
{
    if (!IsTargetKind(surface.kind) || !ClipToSurface(surface, rect))
        return;
    switch (surface.kind)
    {
    case PixelKind::R5G6B5:
        FillRows<uint16_t>(surface, rect, static_cast<uint16_t>(To565(argb)));
        break;
    case PixelKind::X1R5G5B5:
        FillRows<uint16_t>(surface, rect, static_cast<uint16_t>(To555(argb)));
        break;
    default:
        FillRows<uint32_t>(surface, rect, argb & 0xFFFFFF);
        break;
    }
}

// The fill is clamped and quantized as drawing is, so a buffer cleared to 1.0 holds the same value
// a pixel with z 1.0 would.
void FillDepth(const SurfaceView& surface, PixelRect rect, float z)
{
    if (!IsDepthKind(surface.kind) || !ClipToSurface(surface, rect))
        return;
    z = z > 0.0f ? (z < 1.0f ? z : 1.0f) : 0.0f; // NaN gives 0
    if (surface.kind == PixelKind::Z32)
        FillRows<uint32_t>(surface, rect, QuantizeDepth(z, true));
    else
        FillRows<uint16_t>(surface, rect, static_cast<uint16_t>(QuantizeDepth(z, false)));
}
} // namespace d3d
