// The vector forms of the row kernels: SSE2 for the 16-bit conversions, SSSE3 byte shuffles for
// 24-bit sources, and AVX2 forms of all four. Each converts whole groups of pixels and leaves the
// end of the row to the one-pixel arithmetic; no load reaches past the row.
//
// The SSSE3 and AVX2 forms are compiled for their sets (platform/cpu/SimdTarget.h) and are only
// called when the processor has them; every helper they share with the rest of the program is
// defined above their regions.
#include "display/ConvertRows.h"

#include "platform/cpu/Simd.h"
#include "platform/cpu/SimdTarget.h"

#include <cstring>
#include <immintrin.h>

namespace
{
// ---------------------------------------------------------------------------------------------
// One pixel at a time.

template <int B>
inline uint32_t Load(const uint8_t* p)
{
    if constexpr (B == 2)
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    else if constexpr (B == 3)
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    else
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

template <int B>
inline void Store(uint8_t* p, uint32_t v)
{
    if constexpr (B == 2)
    {
        const uint16_t w = uint16_t(v);
        std::memcpy(p, &w, 2);
    }
    else
        std::memcpy(p, &v, 4);
}

template <RowConversion C>
struct Sizes;
template <>
struct Sizes<RowConversion::Rgb24To32>
{
    static constexpr int kSource = 3, kDest = 4;
    static uint32_t Convert(uint32_t p) { return p; }
};
template <>
struct Sizes<RowConversion::Rgb24To565>
{
    static constexpr int kSource = 3, kDest = 2;
    static uint32_t Convert(uint32_t p) { return rowpixel::To565(p); }
};
template <>
struct Sizes<RowConversion::Rgb565To32>
{
    static constexpr int kSource = 2, kDest = 4;
    static uint32_t Convert(uint32_t p) { return rowpixel::From565(p); }
};
template <>
struct Sizes<RowConversion::Rgb32To565>
{
    static constexpr int kSource = 4, kDest = 2;
    static uint32_t Convert(uint32_t p) { return rowpixel::To565(p); }
};

// Pixels [from, count) of the row.
template <RowConversion C, bool Keyed>
inline void RowEnd(uint8_t* d, const uint8_t* s, uint32_t from, uint32_t count, uint32_t orBits, uint32_t key)
{
    using S = Sizes<C>;
    for (uint32_t x = from; x < count; ++x)
    {
        const uint32_t p = Load<S::kSource>(s + size_t(x) * S::kSource);
        const uint32_t v = (Keyed && p == key) ? 0 : (S::Convert(p) | orBits);
        Store<S::kDest>(d + size_t(x) * S::kDest, v);
    }
}

// ---------------------------------------------------------------------------------------------
// SSE2: 16-bit pixels widened and narrowed in 32-bit lanes.

inline __m128i Keep(__m128i v, __m128i p, __m128i key)
{
    return _mm_andnot_si128(_mm_cmpeq_epi32(p, key), v);
}

inline __m128i Narrow565(__m128i p)
{
    const __m128i r = _mm_and_si128(_mm_srli_epi32(p, 8), _mm_set1_epi32(0xF800));
    const __m128i g = _mm_and_si128(_mm_srli_epi32(p, 5), _mm_set1_epi32(0x07E0));
    const __m128i b = _mm_and_si128(_mm_srli_epi32(p, 3), _mm_set1_epi32(0x001F));
    return _mm_or_si128(_mm_or_si128(r, g), b);
}

// Eight 16-bit values from two vectors of 32-bit lanes holding values below 0x10000.
inline __m128i Pack32To16(__m128i lo, __m128i hi)
{
    lo = _mm_srai_epi32(_mm_slli_epi32(lo, 16), 16);
    hi = _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16);
    return _mm_packs_epi32(lo, hi);
}

// Eight 5:6:5 pixels as the low and high words of 8:8:8 pixels: green and blue (g << 8 | b)
// and red with nothing above it.
inline void Widen565Words(__m128i p, __m128i& greenBlue, __m128i& red)
{
    const __m128i g = _mm_and_si128(_mm_slli_epi16(p, 5), _mm_set1_epi16(short(0xFC00)));
    const __m128i b = _mm_and_si128(_mm_slli_epi16(p, 3), _mm_set1_epi16(0x00F8));
    greenBlue = _mm_or_si128(g, b);
    red = _mm_and_si128(_mm_srli_epi16(p, 8), _mm_set1_epi16(0x00F8));
}

template <bool Keyed>
void Rows565To32Sse2(uint8_t* d, const uint8_t* s, uint32_t n, uint32_t orBits, uint32_t key)
{
    if (Keyed && key > 0xFFFF)
        return Rows565To32Sse2<false>(d, s, n, orBits, key); // no 16-bit pixel equals it
    const __m128i orLow = _mm_set1_epi16(short(orBits & 0xFFFF)), orHigh = _mm_set1_epi16(short(orBits >> 16));
    const __m128i kv = _mm_set1_epi16(short(key));
    uint32_t x = 0;
    for (; x + 8 <= n; x += 8)
    {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + size_t(x) * 2));
        __m128i low, high;
        Widen565Words(p, low, high);
        low = _mm_or_si128(low, orLow);
        high = _mm_or_si128(high, orHigh);
        if (Keyed)
        {
            const __m128i keep = _mm_xor_si128(_mm_cmpeq_epi16(p, kv), _mm_set1_epi16(-1));
            low = _mm_and_si128(low, keep);
            high = _mm_and_si128(high, keep);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + size_t(x) * 4), _mm_unpacklo_epi16(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + size_t(x) * 4 + 16), _mm_unpackhi_epi16(low, high));
    }
    RowEnd<RowConversion::Rgb565To32, Keyed>(d, s, x, n, orBits, key);
}

template <bool Keyed>
void Rows32To565Sse2(uint8_t* d, const uint8_t* s, uint32_t n, uint32_t orBits, uint32_t key)
{
    const __m128i orv = _mm_set1_epi32(int(orBits & 0xFFFF)), kv = _mm_set1_epi32(int(key));
    uint32_t x = 0;
    for (; x + 8 <= n; x += 8)
    {
        const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + size_t(x) * 4));
        const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + size_t(x) * 4 + 16));
        __m128i a = _mm_or_si128(Narrow565(p0), orv), b = _mm_or_si128(Narrow565(p1), orv);
        if (Keyed)
        {
            a = Keep(a, p0, kv);
            b = Keep(b, p1, kv);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + size_t(x) * 2), Pack32To16(a, b));
    }
    RowEnd<RowConversion::Rgb32To565, Keyed>(d, s, x, n, orBits, key);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// SSSE3: 24-bit sources spread to 32-bit lanes with byte shuffles, 16 pixels from 48 bytes.

SIMD_TARGET_BEGIN_SSSE3
namespace
{
// Bytes 0-11 of a vector as four pixels with a zero top byte.
inline __m128i Spread24(__m128i v)
{
    const __m128i m = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm_shuffle_epi8(v, m);
}

// The 16 pixels of 48 source bytes.
inline void Load16Pixels24(const uint8_t* s, __m128i p[4])
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
    p[0] = Spread24(a);
    p[1] = Spread24(_mm_alignr_epi8(b, a, 12));
    p[2] = Spread24(_mm_alignr_epi8(c, b, 8));
    p[3] = Spread24(_mm_srli_si128(c, 4));
}

template <bool Keyed>
void Rows24To32Ssse3(uint8_t* d, const uint8_t* s, uint32_t n, uint32_t orBits, uint32_t key)
{
    const __m128i orv = _mm_set1_epi32(int(orBits)), kv = _mm_set1_epi32(int(key));
    uint32_t x = 0;
    for (; x + 16 <= n; x += 16)
    {
        __m128i p[4];
        Load16Pixels24(s + size_t(x) * 3, p);
        for (int i = 0; i < 4; ++i)
        {
            __m128i v = _mm_or_si128(p[i], orv);
            if (Keyed)
                v = _mm_andnot_si128(_mm_cmpeq_epi32(p[i], kv), v);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + size_t(x) * 4 + 16 * i), v);
        }
    }
    RowEnd<RowConversion::Rgb24To32, Keyed>(d, s, x, n, orBits, key);
}

// Eight 24-bit pixels (24 bytes, no more read) as green-blue words (g << 8 | b) and red words,
// from two loads 8 bytes apart: pixels 0-4 lie in bytes 0-14 of the first, 5-7 in bytes 7-15 of
// the second.
inline void Load8Pixels24Words(const uint8_t* s, __m128i& greenBlue, __m128i& red)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
    greenBlue = _mm_or_si128(_mm_shuffle_epi8(a, _mm_setr_epi8(0, 1, 3, 4, 6, 7, 9, 10, 12, 13, -1, -1, -1, -1, -1, -1)),
                             _mm_shuffle_epi8(b, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 7, 8, 10, 11, 13, 14)));
    red = _mm_or_si128(_mm_shuffle_epi8(a, _mm_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, 14, -1, -1, -1, -1, -1, -1, -1)),
                       _mm_shuffle_epi8(b, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 9, -1, 12, -1, 15, -1)));
}

// 5:6:5 words from green-blue and red words.
inline __m128i Narrow565Words(__m128i greenBlue, __m128i red)
{
    const __m128i g = _mm_and_si128(_mm_srli_epi16(greenBlue, 5), _mm_set1_epi16(0x07E0));
    const __m128i b = _mm_srli_epi16(_mm_and_si128(greenBlue, _mm_set1_epi16(0x00F8)), 3);
    const __m128i r = _mm_slli_epi16(_mm_and_si128(red, _mm_set1_epi16(0x00F8)), 8);
    return _mm_or_si128(_mm_or_si128(r, g), b);
}

template <bool Keyed>
void Rows24To565Ssse3(uint8_t* d, const uint8_t* s, uint32_t n, uint32_t orBits, uint32_t key)
{
    if (Keyed && key > 0xFFFFFF)
        return Rows24To565Ssse3<false>(d, s, n, orBits, key); // no 24-bit pixel equals it
    const __m128i orv = _mm_set1_epi16(short(orBits & 0xFFFF));
    const __m128i keyLow = _mm_set1_epi16(short(key & 0xFFFF)), keyHigh = _mm_set1_epi16(short(key >> 16));
    uint32_t x = 0;
    for (; x + 8 <= n; x += 8)
    {
        __m128i gb, red;
        Load8Pixels24Words(s + size_t(x) * 3, gb, red);
        __m128i v = _mm_or_si128(Narrow565Words(gb, red), orv);
        if (Keyed)
            v = _mm_andnot_si128(_mm_and_si128(_mm_cmpeq_epi16(gb, keyLow), _mm_cmpeq_epi16(red, keyHigh)), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + size_t(x) * 2), v);
    }
    RowEnd<RowConversion::Rgb24To565, Keyed>(d, s, x, n, orBits, key);
}
} // namespace
SIMD_TARGET_END

// ---------------------------------------------------------------------------------------------
// AVX2: the same in 256-bit registers.

SIMD_TARGET_BEGIN_AVX2
namespace
{
inline __m256i Keep8(__m256i v, __m256i p, __m256i key)
{
    return _mm256_andnot_si256(_mm256_cmpeq_epi32(p, key), v);
}

inline __m256i Narrow565x8(__m256i p)
{
    const __m256i r = _mm256_and_si256(_mm256_srli_epi32(p, 8), _mm256_set1_epi32(0xF800));
    const __m256i g = _mm256_and_si256(_mm256_srli_epi32(p, 5), _mm256_set1_epi32(0x07E0));
    const __m256i b = _mm256_and_si256(_mm256_srli_epi32(p, 3), _mm256_set1_epi32(0x001F));
    return _mm256_or_si256(_mm256_or_si256(r, g), b);
}

// Sixteen 16-bit values in order from two vectors of eight 32-bit lanes below 0x10000.
inline __m256i Pack32To16x16(__m256i lo, __m256i hi)
{
    return _mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), 0xD8);
}

// Eight 24-bit pixels (24 bytes; 28 are read) spread to 32-bit lanes.
inline __m256i Load8Pixels24(const uint8_t* s)
{
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12));
    const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    const __m256i m = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5,
                                       -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm256_shuffle_epi8(v, m);
}

template <bool Keyed>
void Rows24To32Avx2(uint8_t* d, const uint8_t* s, uint32_t n, uint32_t orBits, uint32_t key)
{
    const __m256i orv = _mm256_set1_epi32(int(orBits)), kv = _mm256_set1_epi32(int(key));
    uint32_t x = 0;
    // A group reads 4 bytes past its pixels: it stops while 2 pixels remain after it.
    for (; x + 10 <= n; x += 8)
    {
        const __m256i p = Load8Pixels24(s + size_t(x) * 3);
        __m256i v = _mm256_or_si256(p, orv);
        if (Keyed)
            v = Keep8(v, p, kv);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + size_t(x) * 4), v);
    }
    RowEnd<RowConversion::Rgb24To32, Keyed>(d, s, x, n, orBits, key);
}

// Sixteen 24-bit pixels (48 bytes, no more read) as green-blue words (g << 8 | b) and red
// words: each lane gathers eight pixels from two loads 8 bytes apart.
inline void Load16Pixels24Words(const uint8_t* s, __m256i& greenBlue, __m256i& red)
{
    const __m256i a = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 24)), 1);
    const __m256i b = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32)), 1);
    // Pixels 0-4 of a group lie in bytes 0-14 of a, pixels 5-7 in bytes 7-15 of b.
    const __m256i gbA = _mm256_setr_epi8(0, 1, 3, 4, 6, 7, 9, 10, 12, 13, -1, -1, -1, -1, -1, -1, 0, 1, 3, 4, 6, 7, 9,
                                         10, 12, 13, -1, -1, -1, -1, -1, -1);
    const __m256i gbB = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 7, 8, 10, 11, 13, 14, -1, -1, -1, -1,
                                         -1, -1, -1, -1, -1, -1, 7, 8, 10, 11, 13, 14);
    const __m256i rA = _mm256_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, 14, -1, -1, -1, -1, -1, -1, -1, 2, -1, 5, -1, 8,
                                        -1, 11, -1, 14, -1, -1, -1, -1, -1, -1, -1);
    const __m256i rB = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 9, -1, 12, -1, 15, -1, -1, -1, -1, -1,
                                        -1, -1, -1, -1, -1, -1, 9, -1, 12, -1, 15, -1);
    greenBlue = _mm256_or_si256(_mm256_shuffle_epi8(a, gbA), _mm256_shuffle_epi8(b, gbB));
    red = _mm256_or_si256(_mm256_shuffle_epi8(a, rA), _mm256_shuffle_epi8(b, rB));
}

template <bool Keyed>
void Rows24To565Avx2(uint8_t* d, const uint8_t* s, uint32_t n, uint32_t orBits, uint32_t key)
{
    if (Keyed && key > 0xFFFFFF)
        return Rows24To565Avx2<false>(d, s, n, orBits, key); // no 24-bit pixel equals it
    const __m256i orv = _mm256_set1_epi16(short(orBits & 0xFFFF));
    const __m256i keyLow = _mm256_set1_epi16(short(key & 0xFFFF)), keyHigh = _mm256_set1_epi16(short(key >> 16));
    uint32_t x = 0;
    for (; x + 16 <= n; x += 16)
    {
        __m256i gb, red;
        Load16Pixels24Words(s + size_t(x) * 3, gb, red);
        const __m256i g = _mm256_and_si256(_mm256_srli_epi16(gb, 5), _mm256_set1_epi16(0x07E0));
        const __m256i b = _mm256_srli_epi16(_mm256_and_si256(gb, _mm256_set1_epi16(0x00F8)), 3);
        const __m256i r = _mm256_slli_epi16(_mm256_and_si256(red, _mm256_set1_epi16(0x00F8)), 8);
        __m256i v = _mm256_or_si256(_mm256_or_si256(r, g), _mm256_or_si256(b, orv));
        if (Keyed)
            v = _mm256_andnot_si256(
                _mm256_and_si256(_mm256_cmpeq_epi16(gb, keyLow), _mm256_cmpeq_epi16(red, keyHigh)), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + size_t(x) * 2), v);
    }
    RowEnd<RowConversion::Rgb24To565, Keyed>(d, s, x, n, orBits, key);
}

template <bool Keyed>
void Rows565To32Avx2(uint8_t* d, const uint8_t* s, uint32_t n, uint32_t orBits, uint32_t key)
{
    if (Keyed && key > 0xFFFF)
        return Rows565To32Avx2<false>(d, s, n, orBits, key); // no 16-bit pixel equals it
    const __m256i orLow = _mm256_set1_epi16(short(orBits & 0xFFFF)), orHigh = _mm256_set1_epi16(short(orBits >> 16));
    const __m256i kv = _mm256_set1_epi16(short(key));
    uint32_t x = 0;
    for (; x + 16 <= n; x += 16)
    {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + size_t(x) * 2));
        const __m256i g = _mm256_and_si256(_mm256_slli_epi16(p, 5), _mm256_set1_epi16(short(0xFC00)));
        const __m256i b = _mm256_and_si256(_mm256_slli_epi16(p, 3), _mm256_set1_epi16(0x00F8));
        __m256i low = _mm256_or_si256(_mm256_or_si256(g, b), orLow);
        __m256i high = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(p, 8), _mm256_set1_epi16(0x00F8)), orHigh);
        if (Keyed)
        {
            const __m256i hit = _mm256_cmpeq_epi16(p, kv);
            low = _mm256_andnot_si256(hit, low);
            high = _mm256_andnot_si256(hit, high);
        }
        // In-lane interleaving gives pixels 0-3 and 8-11, then 4-7 and 12-15.
        const __m256i a = _mm256_unpacklo_epi16(low, high), c = _mm256_unpackhi_epi16(low, high);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + size_t(x) * 4), _mm256_permute2x128_si256(a, c, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + size_t(x) * 4 + 32),
                            _mm256_permute2x128_si256(a, c, 0x31));
    }
    RowEnd<RowConversion::Rgb565To32, Keyed>(d, s, x, n, orBits, key);
}

template <bool Keyed>
void Rows32To565Avx2(uint8_t* d, const uint8_t* s, uint32_t n, uint32_t orBits, uint32_t key)
{
    const __m256i orv = _mm256_set1_epi32(int(orBits & 0xFFFF)), kv = _mm256_set1_epi32(int(key));
    uint32_t x = 0;
    for (; x + 16 <= n; x += 16)
    {
        const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + size_t(x) * 4));
        const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + size_t(x) * 4 + 32));
        __m256i a = _mm256_or_si256(Narrow565x8(p0), orv), b = _mm256_or_si256(Narrow565x8(p1), orv);
        if (Keyed)
        {
            a = Keep8(a, p0, kv);
            b = Keep8(b, p1, kv);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + size_t(x) * 2), Pack32To16x16(a, b));
    }
    RowEnd<RowConversion::Rgb32To565, Keyed>(d, s, x, n, orBits, key);
}
} // namespace
SIMD_TARGET_END

// ---------------------------------------------------------------------------------------------

namespace
{
struct KernelEntry
{
    RowConversion conversion;
    uint32_t needs; // the sets the kernel is compiled for
    RowKernel plain, keyed;
};

// Best first.
const KernelEntry kKernels[] = {
    {RowConversion::Rgb24To32, SIMD_AVX2, Rows24To32Avx2<false>, Rows24To32Avx2<true>},
    {RowConversion::Rgb24To32, SIMD_SSSE3, Rows24To32Ssse3<false>, Rows24To32Ssse3<true>},
    {RowConversion::Rgb24To565, SIMD_AVX2, Rows24To565Avx2<false>, Rows24To565Avx2<true>},
    {RowConversion::Rgb24To565, SIMD_SSSE3, Rows24To565Ssse3<false>, Rows24To565Ssse3<true>},
    {RowConversion::Rgb565To32, SIMD_AVX2, Rows565To32Avx2<false>, Rows565To32Avx2<true>},
    {RowConversion::Rgb565To32, SIMD_SSE2, Rows565To32Sse2<false>, Rows565To32Sse2<true>},
    {RowConversion::Rgb32To565, SIMD_AVX2, Rows32To565Avx2<false>, Rows32To565Avx2<true>},
    {RowConversion::Rgb32To565, SIMD_SSE2, Rows32To565Sse2<false>, Rows32To565Sse2<true>},
};
} // namespace

RowKernel PickRowKernel(RowConversion conversion, bool keyed, uint32_t simdFeatures)
{
    for (const KernelEntry& e : kKernels)
        if (e.conversion == conversion && (simdFeatures & e.needs) == e.needs)
            return keyed ? e.keyed : e.plain;
    return nullptr;
}
