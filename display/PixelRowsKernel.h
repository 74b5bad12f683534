// The vector forms of the row copies (PixelRows.h), written once against a set of operations and
// compiled by each form's file (PixelRowsSse2.cpp, PixelRowsSsse3.cpp) with its own: V::kName,
// and V::Load4x24, the load of four 3-byte pixels as four 32-bit lanes B, G, R, 0 (16 bytes are
// read: the kernels keep 4 bytes beyond the pixels in range). Four pixels a step (eight for
// 16-bit sources and for dithered 24-bit ones), the last pixels of a row by the portable kernel;
// each gives exactly the portable kernel's result. Everything here lies in an unnamed namespace,
// so each form keeps its own copy, compiled for its own instruction set. The including file has
// included PixelRows.h, <cstring> and <emmintrin.h> before it (before its target region).

namespace
{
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
inline __m128i Load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store128(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

template <class V>
void Rows32(const uint8_t* s, uint8_t* d, int32_t n, int32_t column, int32_t row)
{
    const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4)
        Store128(d + 4 * i, _mm_or_si128(Load128(s + 4 * i), alpha));
    GetPortablePixelRows().rows32(s + 4 * i, d + 4 * i, n - i, column + i, row);
}

void Rows16(const uint8_t* s, uint8_t* d, int32_t n, int32_t, int32_t) { std::memmove(d, s, size_t(n) * 2); }

template <class V, bool Green6>
void Rows32ToDither(const uint8_t* s, uint8_t* d, int32_t n, int32_t column, int32_t row)
{
    int32_t i = 0;
    if ((column & 3) == 0)
    {
        const __m128i offsets = DitherVector(row, 3);
        for (; i + 4 <= n; i += 4)
            Store4x16(d + 2 * i, Dither4<Green6>(Load128(s + 4 * i), offsets));
    }
    const PixelRowForms& portable = GetPortablePixelRows();
    (Green6 ? portable.rows32To565 : portable.rows32To555)(s + 4 * i, d + 2 * i, n - i, column + i, row);
}

template <class V>
void Rows565To32(const uint8_t* s, uint8_t* d, int32_t n, int32_t column, int32_t row)
{
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m128i p = Load128(s + 2 * i);
        for (int half = 0; half < 2; ++half)
        {
            const __m128i w = half ? _mm_unpackhi_epi16(p, zero) : _mm_unpacklo_epi16(p, zero);
            const __m128i out = _mm_or_si128(
                _mm_or_si128(_mm_slli_epi32(_mm_and_si128(w, _mm_set1_epi32(0xF800)), 8),
                             _mm_slli_epi32(_mm_and_si128(w, _mm_set1_epi32(0x07E0)), 5)),
                _mm_slli_epi32(_mm_and_si128(w, _mm_set1_epi32(0x001F)), 3));
            Store128(d + 4 * (i + 4 * half), out);
        }
    }
    GetPortablePixelRows().rows565To32(s + 2 * i, d + 4 * i, n - i, column + i, row);
}

template <class V>
void Rows24To32(const uint8_t* s, uint8_t* d, int32_t n, int32_t column, int32_t row)
{
    const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    // Six pixels must remain so that the 16-byte load stays inside the row.
    for (; i + 6 <= n; i += 4)
        Store128(d + 4 * i, _mm_or_si128(V::Load4x24(s + 3 * i), alpha));
    GetPortablePixelRows().rows24To32(s + 3 * i, d + 4 * i, n - i, column + i, row);
}

template <class V, bool Green6>
void Rows24ToDither(const uint8_t* s, uint8_t* d, int32_t n, int32_t column, int32_t row)
{
    int32_t i = 0;
    if ((column & 3) == 0)
    {
        const __m128i offsets = DitherVector(row, Green6 ? 1 : 3);
        // Eight pixels a step: two loads, one pack, one store.
        for (; i + 10 <= n; i += 8)
        {
            const __m128i a = DitherLanes<Green6>(V::Load4x24(s + 3 * i), offsets);
            const __m128i b = DitherLanes<Green6>(V::Load4x24(s + 3 * i + 12), offsets);
            Store128(d + 2 * i, _mm_packs_epi32(a, b));
        }
        for (; i + 6 <= n; i += 4)
            Store4x16(d + 2 * i, Dither4<Green6>(V::Load4x24(s + 3 * i), offsets));
    }
    const PixelRowForms& portable = GetPortablePixelRows();
    (Green6 ? portable.rows24To565 : portable.rows24To555)(s + 3 * i, d + 2 * i, n - i, column + i, row);
}

template <class V>
const PixelRowForms kVectorForms = {
    V::kName,
    Rows32<V>,
    Rows16,
    Rows32ToDither<V, false>,
    Rows32ToDither<V, true>,
    Rows565To32<V>,
    Rows24To32<V>,
    Rows24ToDither<V, false>,
    Rows24ToDither<V, true>,
};
} // namespace
