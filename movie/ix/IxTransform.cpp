#include "movie/ix/IxTransform.h"

#include "movie/ix/IxSse2.h"

namespace
{
// One line x0..x7 (stride apart) in place. Every value stays far inside 32 bits for any block
// the coefficient tokens can code, so nothing wraps.
inline void TransformLine(int32_t* p, int stride)
{
    const int32_t x0 = p[0], x1 = p[stride], x2 = p[2 * stride], x3 = p[3 * stride];
    const int32_t x4 = p[4 * stride], x5 = p[5 * stride], x6 = p[6 * stride], x7 = p[7 * stride];
    // Even part.
    const int32_t t10 = x0 + x4, t11 = x0 - x4, t13 = x2 + x6;
    const int32_t t12 = ((3 * (x2 - x6)) >> 1) - t13;
    const int32_t e0 = t10 + t13, e3 = t10 - t13, e1 = t11 + t12, e2 = t11 - t12;
    // Odd part.
    const int32_t z13 = x5 + x3, z10 = x5 - x3, z11 = x1 + x7, z12 = x1 - x7;
    const int32_t o7 = z11 + z13;
    const int32_t u11 = (3 * (z11 - z13)) >> 1;
    const int32_t z5 = 30 * (z10 + z12);
    const int32_t u10 = (17 * z12 - z5) >> 4;
    const int32_t u12 = (z5 - 40 * z10) >> 4;
    const int32_t o6 = u12 - o7, o5 = u11 - o6, o4 = u10 + o5;
    p[0] = e0 + o7;
    p[7 * stride] = e0 - o7;
    p[stride] = e1 + o6;
    p[6 * stride] = e1 - o6;
    p[2 * stride] = e2 + o5;
    p[5 * stride] = e2 - o5;
    p[4 * stride] = e3 + o4;
    p[3 * stride] = e3 - o4;
}

// Lines above the highest bit of a mask hold only zeros in the first pass and stay zero.
inline int LinesUsed(uint8_t mask) { return 32 - __builtin_clz(static_cast<unsigned>(mask) | 1u); }

inline bool ColumnsFirst(uint8_t rowMask, uint8_t columnMask)
{
    return static_cast<int8_t>(rowMask) >= static_cast<int8_t>(columnMask);
}

// Eight lines side by side: x[i] holds four lanes of the line's i-th value.
inline void TransformLanes(__m128i* x)
{
    auto times3 = [](__m128i v) { return _mm_add_epi32(v, _mm_slli_epi32(v, 1)); };
    const __m128i t10 = _mm_add_epi32(x[0], x[4]), t11 = _mm_sub_epi32(x[0], x[4]);
    const __m128i t13 = _mm_add_epi32(x[2], x[6]);
    const __m128i t12 = _mm_sub_epi32(_mm_srai_epi32(times3(_mm_sub_epi32(x[2], x[6])), 1), t13);
    const __m128i e0 = _mm_add_epi32(t10, t13), e3 = _mm_sub_epi32(t10, t13);
    const __m128i e1 = _mm_add_epi32(t11, t12), e2 = _mm_sub_epi32(t11, t12);
    const __m128i z13 = _mm_add_epi32(x[5], x[3]), z10 = _mm_sub_epi32(x[5], x[3]);
    const __m128i z11 = _mm_add_epi32(x[1], x[7]), z12 = _mm_sub_epi32(x[1], x[7]);
    const __m128i o7 = _mm_add_epi32(z11, z13);
    const __m128i u11 = _mm_srai_epi32(times3(_mm_sub_epi32(z11, z13)), 1);
    const __m128i s = _mm_add_epi32(z10, z12);
    const __m128i z5 = _mm_sub_epi32(_mm_slli_epi32(s, 5), _mm_slli_epi32(s, 1));          // 30 s
    const __m128i z12x17 = _mm_add_epi32(_mm_slli_epi32(z12, 4), z12);                     // 17 z12
    const __m128i z10x40 = _mm_add_epi32(_mm_slli_epi32(z10, 5), _mm_slli_epi32(z10, 3)); // 40 z10
    const __m128i u10 = _mm_srai_epi32(_mm_sub_epi32(z12x17, z5), 4);
    const __m128i u12 = _mm_srai_epi32(_mm_sub_epi32(z5, z10x40), 4);
    const __m128i o6 = _mm_sub_epi32(u12, o7), o5 = _mm_sub_epi32(u11, o6), o4 = _mm_add_epi32(u10, o5);
    x[0] = _mm_add_epi32(e0, o7);
    x[7] = _mm_sub_epi32(e0, o7);
    x[1] = _mm_add_epi32(e1, o6);
    x[6] = _mm_sub_epi32(e1, o6);
    x[2] = _mm_add_epi32(e2, o5);
    x[5] = _mm_sub_epi32(e2, o5);
    x[4] = _mm_add_epi32(e3, o4);
    x[3] = _mm_sub_epi32(e3, o4);
}

// An 8 x 8 block as lo[r] = columns 0-3 and hi[r] = columns 4-7 of row r.
struct Block
{
    __m128i lo[8], hi[8];

    void Load(const int32_t* p)
    {
        for (int r = 0; r < 8; ++r)
        {
            lo[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8 * r));
            hi[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8 * r + 4));
        }
    }
    void Store(int32_t* p) const
    {
        for (int r = 0; r < 8; ++r)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8 * r), lo[r]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8 * r + 4), hi[r]);
        }
    }
    // Down every column: the rows are the line's values, the lanes the columns.
    void TransformColumns()
    {
        TransformLanes(lo);
        TransformLanes(hi);
    }
    void Transpose() { IxTranspose8x8x32(lo, hi); }
};
} // namespace

namespace
{
// When the first pass leaves a single line (only column 0, or only row 0, held values), the
// second pass turns each line into copies of its first value: the block is that line repeated.
bool SingleLine(int32_t* block, uint8_t rowMask, uint8_t columnMask, bool columnsFirst)
{
    if (columnsFirst && columnMask == 1)
    {
        TransformLine(block, 8);
        for (int r = 0; r < 8; ++r)
            for (int c = 1; c < 8; ++c)
                block[8 * r + c] = block[8 * r];
        return true;
    }
    if (!columnsFirst && rowMask == 1)
    {
        TransformLine(block, 1);
        for (int r = 1; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                block[8 * r + c] = block[c];
        return true;
    }
    return false;
}
} // namespace

void IxInverseTransform(int32_t* block, uint8_t rowMask, uint8_t columnMask)
{
    if (rowMask == 1 && columnMask == 1)
    {
        const int32_t v = block[0];
        for (int i = 0; i < 64; ++i)
            block[i] = v;
        return;
    }
    const bool columnsFirst = ColumnsFirst(rowMask, columnMask);
    if (SingleLine(block, rowMask, columnMask, columnsFirst))
        return;
    if (columnsFirst)
    {
        for (int c = 0, used = LinesUsed(columnMask); c < used; ++c)
            TransformLine(block + c, 8);
        for (int r = 0; r < 8; ++r)
            TransformLine(block + 8 * r, 1);
    }
    else
    {
        for (int r = 0, used = LinesUsed(rowMask); r < used; ++r)
            TransformLine(block + 8 * r, 1);
        for (int c = 0; c < 8; ++c)
            TransformLine(block + c, 8);
    }
}

void IxInverseTransformSse2(int32_t* block, uint8_t rowMask, uint8_t columnMask)
{
    if (rowMask == 1 && columnMask == 1)
    {
        const __m128i v = _mm_set1_epi32(block[0]);
        for (int i = 0; i < 64; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(block + i), v);
        return;
    }
    const bool columnsFirst = ColumnsFirst(rowMask, columnMask);
    if (SingleLine(block, rowMask, columnMask, columnsFirst))
        return;
    // The first pass skips the half of the lines (columns or rows 4-7) that holds only zeros.
    Block b;
    b.Load(block);
    if (columnsFirst)
    {
        TransformLanes(b.lo);
        if (columnMask >= 16)
            TransformLanes(b.hi);
        b.Transpose();
        b.TransformColumns();
        b.Transpose();
    }
    else
    {
        b.Transpose();
        TransformLanes(b.lo);
        if (rowMask >= 16)
            TransformLanes(b.hi);
        b.Transpose();
        b.TransformColumns();
    }
    b.Store(block);
}

IxTransformRoutine IxTransformFor(IxVariant variant)
{
    return variant == IxVariant::Sse2 ? IxInverseTransformSse2 : IxInverseTransform;
}
