/*
 * Turns one 8 x 8 macroblock of Y, U and V samples, each 16 times its value, into packed 5-5-5,
 * 5-6-5 or 32-bit pixels. The scalar path reads colour-difference terms from tables built once,
 * and the SSE2 path works the same terms out arithmetically. Both paths first range-check every U
 * and V sample, so they write nothing when one fails. They then write 8 pixels per row and step
 * the destination by pitch after each row. IxColourFor picks one of the six public routines by
 * format and variant.
 */
#include "movie/ix/IxColour.h"

#include <cstring>
#include <emmintrin.h>

namespace
{
// Each table spans v or u from -256 to 511, stored at index value + 256, which gives 768 entries.
struct ColourTables
{
    int32_t tv[768], tu[768];
    ColourTables()
    {
        for (int i = kIxColourTableMin; i <= kIxColourTableMax; ++i)
        {
            // For example, v = -1 gives -8 / 10 = 0, and v = 10 gives 168 / 10 = 16.
            tv[i + 256] = (16 * i + 8) / 10; // C++ division rounds toward zero
            tu[i + 256] = i / 3;
        }
    }
};

// Built on first use; a function-local static is initialised once, even when the first calls run
// concurrently.
const ColourTables& Tables()
{
    static const ColourTables tables;
    return tables;
}

// The arithmetic shift drops the factor of 16, so this is the same value that indexes the tables.
inline bool InTables(int32_t sample) { return (sample >> 4) >= kIxColourTableMin && (sample >> 4) <= kIxColourTableMax; }

inline int32_t Saturate(int32_t c) { return c < 0 ? 0 : c > 255 ? 255 : c; }

// The 16-bit packings: the green field never takes its top value.
inline uint16_t Pack555(int32_t r, int32_t g, int32_t b)
{
    // Capping green at 0xF7 keeps the 5-bit field at 30 at most: g = 255 becomes 0xF7 & 0xF8 =
    // 0xF0. Red goes to bits 10 to 14 and blue to bits 0 to 4.
    const int32_t g5 = (g < 0xF7 ? g : 0xF7) & 0xF8;
    return static_cast<uint16_t>(((r & 0xF8) << 7) | (g5 << 2) | ((b & 0xF8) >> 3));
}
inline uint16_t Pack565(int32_t r, int32_t g, int32_t b)
{
    // Here the cap gives 0xFB & 0xFC = 0xF8, a 6-bit green of 62 at most.
    const int32_t g6 = (g < 0xFB ? g : 0xFB) & 0xFC;
    return static_cast<uint16_t>(((r & 0xF8) << 8) | (g6 << 3) | ((b & 0xF8) >> 3));
}
// Gives 0x00RRGGBB; memcpy stores it in host byte order.
inline uint32_t Pack32(int32_t r, int32_t g, int32_t b) { return static_cast<uint32_t>(b | (g << 8) | (r << 16)); }

template <IxFormat F>
bool Convert(const int32_t* y, const int32_t* u, const int32_t* v, uint8_t* destination, size_t pitch)
{
    // All 64 samples are checked before any pixel is written, so a failure leaves the destination
    // as it was.
    for (int i = 0; i < 64; ++i)
        if (!InTables(u[i]) || !InTables(v[i]))
            return false;
    const ColourTables& t = Tables();
    for (int row = 0; row < 8; ++row, destination += pitch)
        for (int column = 0; column < 8; ++column)
        {
            const int i = 8 * row + column;
            // Luma samples larger than 16 bits saturate the channel either way, as clamping does.
            const int32_t luma = (y[i] >> 4) + 128;
            const int32_t tv = t.tv[(v[i] >> 4) + 256];
            const int32_t r = Saturate(luma + tv);
            // The shift of TV floors, so TV = -3 subtracts -2.
            const int32_t g = Saturate(luma - (tv >> 1) - t.tu[(u[i] >> 4) + 256]);
            // Shifting u by 3 rather than 4 doubles the sample, giving the 2 U term.
            const int32_t b = Saturate(luma + (u[i] >> 3));
            if constexpr (F == IxFormat::Rgb32)
            {
                const uint32_t p = Pack32(r, g, b);
                std::memcpy(destination + 4 * column, &p, 4);
            }
            else
            {
                const uint16_t p = F == IxFormat::Rgb555 ? Pack555(r, g, b) : Pack565(r, g, b);
                std::memcpy(destination + 2 * column, &p, 2);
            }
        }
    return true;
}

// Eight 32-bit lanes (two registers) shifted right and packed into 16-bit lanes with saturation.
inline __m128i Pack16(const int32_t* p, int shift)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
    // The 32-to-16-bit pack saturates to -32768..32767, so an out-of-range sample saturates rather
    // than wraps.
    return _mm_packs_epi32(_mm_sra_epi32(a, _mm_cvtsi32_si128(shift)), _mm_sra_epi32(b, _mm_cvtsi32_si128(shift)));
}

// Whether every sample >> 4 of the 64 lies inside -256..511.
inline bool InTablesSse2(const int32_t* p)
{
    // A lane is flagged when low > s or s > high. Any flagged lane sets bits in the byte mask,
    // which fails the check.
    const __m128i low = _mm_set1_epi32(kIxColourTableMin), high = _mm_set1_epi32(kIxColourTableMax);
    __m128i out = _mm_setzero_si128();
    for (int i = 0; i < 64; i += 4)
    {
        const __m128i s = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), 4);
        out = _mm_or_si128(out, _mm_or_si128(_mm_cmpgt_epi32(low, s), _mm_cmpgt_epi32(s, high)));
    }
    return _mm_movemask_epi8(out) == 0;
}

// The three channels of one row of 8 pixels, saturated to 0..255 in 16-bit lanes.
struct Channels
{
    __m128i r, g, b;
};

inline Channels RowChannels(const int32_t* y, const int32_t* u, const int32_t* v)
{
    const __m128i zero = _mm_setzero_si128();
    // Saturating add, so a luma already at 32767 stays there.
    const __m128i luma = _mm_adds_epi16(Pack16(y, 4), _mm_set1_epi16(128));
    const __m128i vs = Pack16(v, 4), us = Pack16(u, 4), u3 = Pack16(u, 3);
    // TV = (16 v + 8) / 10 and TU = u / 3 toward zero, by multiplying high: exact over -256..511.
    const __m128i n = _mm_add_epi16(_mm_slli_epi16(vs, 4), _mm_set1_epi16(8));
    // mulhi by 26215 and a shift of 2 floor n / 10. Subtracting n >> 15 (-1 for negative n) turns
    // floor into rounding toward zero. Example n = 168: 168 * 26215 >> 16 = 67, and 67 >> 2 = 16.
    // For n = -8: -4, then -1, then +1 gives 0.
    const __m128i tv = _mm_sub_epi16(_mm_srai_epi16(_mm_mulhi_epi16(n, _mm_set1_epi16(26215)), 2), _mm_srai_epi16(n, 15));
    // 21846 / 65536 is just over 1/3. For u = -1: the floor gives -1, and the correction makes it
    // 0, as -1 / 3 does.
    const __m128i tu = _mm_sub_epi16(_mm_mulhi_epi16(us, _mm_set1_epi16(21846)), _mm_srai_epi16(us, 15));
    const __m128i r = _mm_adds_epi16(luma, tv);
    const __m128i g = _mm_subs_epi16(_mm_subs_epi16(luma, _mm_srai_epi16(tv, 1)), tu);
    const __m128i b = _mm_adds_epi16(luma, u3);
    // Saturate to 0..255 through unsigned bytes, then back to 16-bit lanes.
    return Channels{_mm_unpacklo_epi8(_mm_packus_epi16(r, r), zero), _mm_unpacklo_epi8(_mm_packus_epi16(g, g), zero),
                    _mm_unpacklo_epi8(_mm_packus_epi16(b, b), zero)};
}

template <IxFormat F>
bool ConvertSse2(const int32_t* y, const int32_t* u, const int32_t* v, uint8_t* destination, size_t pitch)
{
    if (!InTablesSse2(u) || !InTablesSse2(v))
        return false;
    const __m128i top = _mm_set1_epi16(0xF8);
    for (int row = 0; row < 8; ++row, destination += pitch)
    {
        const Channels c = RowChannels(y + 8 * row, u + 8 * row, v + 8 * row);
        if constexpr (F == IxFormat::Rgb32)
        {
            // Each 16-bit lane holds blue low and green high. Interleaving with red, whose high
            // byte is zero, gives the bytes b, g, r, 0 per pixel: pixels 0 to 3 first, then 4 to
            // 7.
            const __m128i bg = _mm_or_si128(c.b, _mm_slli_epi16(c.g, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), _mm_unpacklo_epi16(bg, c.r));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 16), _mm_unpackhi_epi16(bg, c.r));
        }
        else
        {
            const __m128i red = _mm_and_si128(c.r, top), blue = _mm_srli_epi16(_mm_and_si128(c.b, top), 3);
            __m128i p;
            if constexpr (F == IxFormat::Rgb555)
            {
                // The same 0xF7 cap as Pack555, so both paths give identical pixels.
                const __m128i g5 = _mm_and_si128(_mm_min_epi16(c.g, _mm_set1_epi16(0xF7)), top);
                p = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(red, 7), _mm_slli_epi16(g5, 2)), blue);
            }
            else
            {
                const __m128i g6 = _mm_and_si128(_mm_min_epi16(c.g, _mm_set1_epi16(0xFB)), _mm_set1_epi16(0xFC));
                p = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(red, 8), _mm_slli_epi16(g6, 3)), blue);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), p);
        }
    }
    return true;
}
} // namespace

// No range check here; the index must be in -256..511.
int32_t IxColourTv(int32_t v) { return Tables().tv[v + 256]; }
int32_t IxColourTu(int32_t u) { return Tables().tu[u + 256]; }

bool IxYuvToRgb15(const int32_t* y, const int32_t* u, const int32_t* v, uint8_t* d, size_t pitch)
{
    return Convert<IxFormat::Rgb555>(y, u, v, d, pitch);
}
bool IxYuvToRgb16(const int32_t* y, const int32_t* u, const int32_t* v, uint8_t* d, size_t pitch)
{
    return Convert<IxFormat::Rgb565>(y, u, v, d, pitch);
}
bool IxYuvToRgb32(const int32_t* y, const int32_t* u, const int32_t* v, uint8_t* d, size_t pitch)
{
    return Convert<IxFormat::Rgb32>(y, u, v, d, pitch);
}
bool IxYuvToRgb15Sse2(const int32_t* y, const int32_t* u, const int32_t* v, uint8_t* d, size_t pitch)
{
    return ConvertSse2<IxFormat::Rgb555>(y, u, v, d, pitch);
}
bool IxYuvToRgb16Sse2(const int32_t* y, const int32_t* u, const int32_t* v, uint8_t* d, size_t pitch)
{
    return ConvertSse2<IxFormat::Rgb565>(y, u, v, d, pitch);
}
bool IxYuvToRgb32Sse2(const int32_t* y, const int32_t* u, const int32_t* v, uint8_t* d, size_t pitch)
{
    return ConvertSse2<IxFormat::Rgb32>(y, u, v, d, pitch);
}

IxColourRoutine IxColourFor(IxFormat format, IxVariant variant)
{
    // Any variant other than Sse2 gets the scalar routines.
    const bool sse2 = variant == IxVariant::Sse2;
    switch (format)
    {
    case IxFormat::Rgb555: return sse2 ? IxYuvToRgb15Sse2 : IxYuvToRgb15;
    case IxFormat::Rgb565: return sse2 ? IxYuvToRgb16Sse2 : IxYuvToRgb16;
    case IxFormat::Rgb32: break;
    }
    // Rgb32, and any format value none of the cases name, get the 32-bit routines.
    return sse2 ? IxYuvToRgb32Sse2 : IxYuvToRgb32;
}
