// The SSE2 forms of the row copies: four pixels a step (eight for 16-bit sources), the last
// pixels of a row by the portable kernel. Each gives exactly the portable kernel's result.
#include "display/PixelRows.h"

#include <emmintrin.h>
#include <tmmintrin.h>

#include <cstring>

namespace
{
// Four 3-byte pixels at p (16 bytes are read: the caller keeps 4 bytes beyond them in range) as
// four 32-bit lanes B, G, R, 0.
inline __m128i Load4x24(const uint8_t* p)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lane0 = _mm_set_epi32(0, 0, 0, 0x00FFFFFF);
    const __m128i lane1 = _mm_set_epi32(0, 0, 0x00FFFFFF, 0);
    const __m128i lane2 = _mm_set_epi32(0, 0x00FFFFFF, 0, 0);
    const __m128i lane3 = _mm_set_epi32(0x00FFFFFF, 0, 0, 0);
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(v, lane0), _mm_and_si128(_mm_slli_si128(v, 1), lane1)),
                        _mm_or_si128(_mm_and_si128(_mm_slli_si128(v, 2), lane2), _mm_and_si128(_mm_slli_si128(v, 3), lane3)));
}

// The dither offsets of four consecutive columns (starting at a multiple of 4) of a dither row,
// as B, G, R, 0 bytes; columnMask 1 repeats columns 0 and 1.
inline __m128i DitherVector(int32_t row, int32_t columnMask)
{
    alignas(16) uint8_t bytes[16] = {};
    for (int32_t c = 0; c < 4; ++c)
    {
        const DitherOffsets& o = GetDitherOffsets(row, c & columnMask);
        bytes[4 * c] = o.blue;
        bytes[4 * c + 1] = o.green;
        bytes[4 * c + 2] = o.red;
    }
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

// Four 32-bit lanes (B, G, R in the low bytes) dithered into 16-bit pixels, one a lane,
// sign-extended so that signed packing keeps them exact.
template <bool Green6>
inline __m128i DitherLanes(__m128i pixels, __m128i offsets)
{
    const __m128i v = _mm_subs_epu8(_mm_adds_epu8(pixels, offsets), _mm_set1_epi8(3));
    __m128i out;
    if (Green6)
        out = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 8), _mm_set1_epi32(0xF800)),
                                        _mm_and_si128(_mm_srli_epi32(v, 5), _mm_set1_epi32(0x07E0))),
                           _mm_and_si128(_mm_srli_epi32(v, 3), _mm_set1_epi32(0x001F)));
    else
        out = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 9), _mm_set1_epi32(0x7C00)),
                                        _mm_and_si128(_mm_srli_epi32(v, 6), _mm_set1_epi32(0x03E0))),
                           _mm_and_si128(_mm_srli_epi32(v, 3), _mm_set1_epi32(0x001F)));
    return _mm_srai_epi32(_mm_slli_epi32(out, 16), 16);
}

// The same packed into four 16-bit pixels in the low half of the result.
template <bool Green6>
inline __m128i Dither4(__m128i pixels, __m128i offsets)
{
    const __m128i out = DitherLanes<Green6>(pixels, offsets);
    return _mm_packs_epi32(out, out);
}

inline void Store4x16(uint8_t* d, __m128i packed) { _mm_storel_epi64(reinterpret_cast<__m128i*>(d), packed); }

void Rows32(const uint8_t* s, uint8_t* d, int32_t n, int32_t column, int32_t row)
{
    const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i),
                         _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i)), alpha));
    GetPortablePixelRows().rows32(s + 4 * i, d + 4 * i, n - i, column + i, row);
}

void Rows16(const uint8_t* s, uint8_t* d, int32_t n, int32_t, int32_t) { std::memmove(d, s, size_t(n) * 2); }

template <bool Green6>
void Rows32ToDither(const uint8_t* s, uint8_t* d, int32_t n, int32_t column, int32_t row)
{
    int32_t i = 0;
    if ((column & 3) == 0)
    {
        const __m128i offsets = DitherVector(row, 3);
        for (; i + 4 <= n; i += 4)
            Store4x16(d + 2 * i, Dither4<Green6>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i)), offsets));
    }
    const PixelRowForms& portable = GetPortablePixelRows();
    (Green6 ? portable.rows32To565 : portable.rows32To555)(s + 4 * i, d + 2 * i, n - i, column + i, row);
}

void Rows565To32(const uint8_t* s, uint8_t* d, int32_t n, int32_t column, int32_t row)
{
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * i));
        for (int half = 0; half < 2; ++half)
        {
            const __m128i w = half ? _mm_unpackhi_epi16(p, zero) : _mm_unpacklo_epi16(p, zero);
            const __m128i out = _mm_or_si128(
                _mm_or_si128(_mm_slli_epi32(_mm_and_si128(w, _mm_set1_epi32(0xF800)), 8),
                             _mm_slli_epi32(_mm_and_si128(w, _mm_set1_epi32(0x07E0)), 5)),
                _mm_slli_epi32(_mm_and_si128(w, _mm_set1_epi32(0x001F)), 3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * (i + 4 * half)), out);
        }
    }
    GetPortablePixelRows().rows565To32(s + 2 * i, d + 4 * i, n - i, column + i, row);
}

void Rows24To32(const uint8_t* s, uint8_t* d, int32_t n, int32_t column, int32_t row)
{
    const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    // Six pixels must remain so that the 16-byte load stays inside the row.
    for (; i + 6 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), _mm_or_si128(Load4x24(s + 3 * i), alpha));
    GetPortablePixelRows().rows24To32(s + 3 * i, d + 4 * i, n - i, column + i, row);
}

template <bool Green6>
void Rows24ToDither(const uint8_t* s, uint8_t* d, int32_t n, int32_t column, int32_t row)
{
    int32_t i = 0;
    if ((column & 3) == 0)
    {
        const __m128i offsets = DitherVector(row, Green6 ? 1 : 3);
        for (; i + 6 <= n; i += 4)
            Store4x16(d + 2 * i, Dither4<Green6>(Load4x24(s + 3 * i), offsets));
    }
    const PixelRowForms& portable = GetPortablePixelRows();
    (Green6 ? portable.rows24To565 : portable.rows24To555)(s + 3 * i, d + 2 * i, n - i, column + i, row);
}

// ---- SSSE3: one byte shuffle widens four 3-byte pixels.

__attribute__((target("ssse3"))) inline __m128i Shuffle4x24(const uint8_t* p)
{
    const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), order);
}

__attribute__((target("ssse3"))) void Ssse3Rows24To32(const uint8_t* s, uint8_t* d, int32_t n, int32_t column,
                                                      int32_t row)
{
    const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 6 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), _mm_or_si128(Shuffle4x24(s + 3 * i), alpha));
    GetPortablePixelRows().rows24To32(s + 3 * i, d + 4 * i, n - i, column + i, row);
}

template <bool Green6>
__attribute__((target("ssse3"))) void Ssse3Rows24ToDither(const uint8_t* s, uint8_t* d, int32_t n, int32_t column,
                                                          int32_t row)
{
    int32_t i = 0;
    if ((column & 3) == 0)
    {
        const __m128i offsets = DitherVector(row, Green6 ? 1 : 3);
        // Eight pixels a step: two shuffles, one pack, one store.
        for (; i + 10 <= n; i += 8)
        {
            const __m128i a = DitherLanes<Green6>(Shuffle4x24(s + 3 * i), offsets);
            const __m128i b = DitherLanes<Green6>(Shuffle4x24(s + 3 * i + 12), offsets);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * i), _mm_packs_epi32(a, b));
        }
        for (; i + 6 <= n; i += 4)
            Store4x16(d + 2 * i, Dither4<Green6>(Shuffle4x24(s + 3 * i), offsets));
    }
    const PixelRowForms& portable = GetPortablePixelRows();
    (Green6 ? portable.rows24To565 : portable.rows24To555)(s + 3 * i, d + 2 * i, n - i, column + i, row);
}

const PixelRowForms kSse2 = {
    "sse2",
    Rows32,
    Rows16,
    Rows32ToDither<false>,
    Rows32ToDither<true>,
    Rows565To32,
    Rows24To32,
    Rows24ToDither<false>,
    Rows24ToDither<true>,
};

const PixelRowForms kSsse3 = {
    "ssse3",
    Rows32,
    Rows16,
    Rows32ToDither<false>,
    Rows32ToDither<true>,
    Rows565To32,
    Ssse3Rows24To32,
    Ssse3Rows24ToDither<false>,
    Ssse3Rows24ToDither<true>,
};
} // namespace

const PixelRowForms* GetSse2PixelRows() { return &kSse2; }
const PixelRowForms* GetSsse3PixelRows() { return &kSsse3; }
