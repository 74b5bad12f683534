// Register shuffles shared by the IX codec's SSE2 routines.
#pragma once
#include <emmintrin.h>

// Transposes four rows of four 32-bit lanes.
inline void IxTranspose4x32(__m128i& a, __m128i& b, __m128i& c, __m128i& d)
{
    // Interleaving gives ab0 = a0 b0 a1 b1 and ab1 = a2 b2 a3 b3; the 64-bit unpacks below then
    // join matching halves of ab and cd, so a becomes a0 b0 c0 d0, the first column.
    const __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
    const __m128i cd0 = _mm_unpacklo_epi32(c, d), cd1 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(ab0, cd0);
    b = _mm_unpackhi_epi64(ab0, cd0);
    c = _mm_unpacklo_epi64(ab1, cd1);
    d = _mm_unpackhi_epi64(ab1, cd1);
}

// Transposes an 8 x 8 block of 32-bit values held as lo[r] = columns 0-3, hi[r] = columns 4-7.
inline void IxTranspose8x8x32(__m128i* lo, __m128i* hi)
{
    // The diagonal quadrants (rows 0-3 by columns 0-3, rows 4-7 by columns 4-7) are transposed in
    // place and stay where they are.
    IxTranspose4x32(lo[0], lo[1], lo[2], lo[3]);
    IxTranspose4x32(hi[4], hi[5], hi[6], hi[7]);
    // The off-diagonal quadrants are transposed where they stand, then the loop below swaps them,
    // because rows 0-3's columns 4-7 must become rows 4-7's columns 0-3.
    IxTranspose4x32(hi[0], hi[1], hi[2], hi[3]);
    IxTranspose4x32(lo[4], lo[5], lo[6], lo[7]);
    for (int i = 0; i < 4; ++i)
    {
        const __m128i t = hi[i];
        hi[i] = lo[4 + i];
        lo[4 + i] = t;
    }
}

// Transposes eight rows of eight 16-bit lanes.
inline void IxTranspose8x8x16(__m128i* r)
{
    // Three rounds of unpacks at 16, 32 and 64 bits each double the run taken from one source row,
    // so after the last round r[j] holds element j of every input row in order.
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}
