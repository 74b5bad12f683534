// The packed forms of the occlusion buffer's fills, written for the MMX classes with the
// processor's 128-bit registers: streaming clears, the 4 x 4 reduction of a "z32" depth surface
// and the pyramid built sixteen level-0 columns a step.
//
// The packed forms compare depths as signed 16-bit numbers, which agrees with the plain form's
// unsigned comparisons for every depth below 0x8000; a source depth from 0x80000000 up is taken
// as 0x7FFF by the reduction. The two MMX classes differ in how they take a minimum or a maximum:
// the MMX extensions have the packed instructions, plain MMX compares and selects.
#include "render3d/direct3d/OcclusionForms.h"

#include <cstring>
#include <emmintrin.h>

namespace occlusion
{
namespace
{
struct PackedMinMax
{
    static __m128i Min(__m128i a, __m128i b) { return _mm_min_epi16(a, b); }
    static __m128i Max(__m128i a, __m128i b) { return _mm_max_epi16(a, b); }
    static constexpr bool kStreams = true; // non-temporal stores and prefetches
};

struct CompareSelect
{
    static __m128i Min(__m128i a, __m128i b)
    {
        const __m128i greater = _mm_cmpgt_epi16(a, b);
        return _mm_or_si128(_mm_and_si128(greater, b), _mm_andnot_si128(greater, a));
    }
    static __m128i Max(__m128i a, __m128i b)
    {
        const __m128i greater = _mm_cmpgt_epi16(a, b);
        return _mm_or_si128(_mm_and_si128(greater, a), _mm_andnot_si128(greater, b));
    }
    static constexpr bool kStreams = false;
};

__m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Four source values (one row of a block's columns) to their top 16 bits, saturated to 0x7FFF,
// packed with the next four.
__m128i TopHalves(const uint8_t* p)
{
    return _mm_packs_epi32(_mm_srli_epi32(Load(p), 16), _mm_srli_epi32(Load(p + 16), 16));
}

// The minimum of lanes 0-3 into lane 0 and of lanes 4-7 into lane 4.
template <typename Ops>
__m128i MinOfFours(__m128i v)
{
    const __m128i pairs = Ops::Min(v, _mm_srli_epi64(v, 32));
    return Ops::Min(pairs, _mm_srli_epi64(pairs, 16));
}

template <typename Ops>
void DownsampleZ32(CSurface& level, const CSurface& source)
{
    const uint32_t n = level.width;
    for (uint32_t r = 0; r < n; ++r)
    {
        const uint8_t* rows[4];
        for (int k = 0; k < 4; ++k)
            rows[k] = source.PixelAddress(0, int32_t(4 * r + uint32_t(k)));
        uint8_t* out = level.PixelAddress(0, int32_t(r));
        for (uint32_t c = 0; c < n; c += 4)
        {
            // Sixteen source columns make four entries.
            const size_t at = size_t(c) * 16;
            __m128i left = TopHalves(rows[0] + at), right = TopHalves(rows[0] + at + 32);
            for (int k = 1; k < 4; ++k)
            {
                if (Ops::kStreams)
                    _mm_prefetch(reinterpret_cast<const char*>(rows[k] + at + 256), _MM_HINT_NTA);
                left = Ops::Min(left, TopHalves(rows[k] + at));
                right = Ops::Min(right, TopHalves(rows[k] + at + 32));
            }
            left = MinOfFours<Ops>(left);
            right = MinOfFours<Ops>(right);
            const uint64_t four = uint64_t(uint16_t(_mm_extract_epi16(left, 0))) |
                                  uint64_t(uint16_t(_mm_extract_epi16(left, 4))) << 16 |
                                  uint64_t(uint16_t(_mm_extract_epi16(right, 0))) << 32 |
                                  uint64_t(uint16_t(_mm_extract_epi16(right, 4))) << 48;
            uint8_t* entry = out + size_t(c) * 2;
            if (Ops::kStreams)
                _mm_stream_si64(reinterpret_cast<long long*>(entry), static_cast<long long>(four));
            else
                std::memcpy(entry, &four, sizeof four);
        }
    }
}

// Four cells of level 1 from the per-column maximum and minimum of two level-0 rows (eight
// columns): the larger of each column pair in the low half, the complement of the smaller above.
template <typename Ops>
__m128i LevelOneCells(__m128i largest, __m128i smallest)
{
    const __m128i high = Ops::Max(largest, _mm_srli_epi32(largest, 16));
    const __m128i low = Ops::Min(smallest, _mm_srli_epi32(smallest, 16));
    const __m128i complement = _mm_xor_si128(low, _mm_set1_epi32(-1));
    return _mm_or_si128(_mm_and_si128(high, _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(complement, 16));
}

template <typename Ops>
void BuildLevelOne(COcclusionBuffer& b)
{
    for (uint32_t j = 0; j < b.size / 2; ++j)
    {
        const uint16_t* upper = reinterpret_cast<const uint16_t*>(b.levelData[0]) +
                                (size_t(2 * j) << b.levelShift[0]);
        const uint16_t* lower = upper + (size_t(1) << b.levelShift[0]);
        uint32_t* out = reinterpret_cast<uint32_t*>(b.levelData[1]) + (size_t(j) << b.levelShift[1]);
        for (uint32_t x = 0; x < b.size; x += 16)
        {
            if (Ops::kStreams)
            {
                _mm_prefetch(reinterpret_cast<const char*>(upper + x + 64), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(lower + x + 64), _MM_HINT_T0);
            }
            const __m128i a0 = Load(upper + x), a1 = Load(upper + x + 8);
            const __m128i b0 = Load(lower + x), b1 = Load(lower + x + 8);
            Store(out + x / 2, LevelOneCells<Ops>(Ops::Max(a0, b0), Ops::Min(a0, b0)));
            Store(out + x / 2 + 4, LevelOneCells<Ops>(Ops::Max(a1, b1), Ops::Min(a1, b1)));
        }
    }
}

// Level k + 1 from level k, eight cells of level k (four of the next) a step; level k at least
// eight wide. One signed maximum combines both halves of the cells.
template <typename Ops>
void BuildLevelWide(COcclusionBuffer& b, uint32_t k)
{
    const uint32_t n = b.size >> (k + 1);
    for (uint32_t j = 0; j < n; ++j)
    {
        const uint32_t* upper = reinterpret_cast<const uint32_t*>(b.levelData[k]) +
                                (size_t(2 * j) << b.levelShift[k]);
        const uint32_t* lower = upper + (size_t(1) << b.levelShift[k]);
        uint32_t* out = reinterpret_cast<uint32_t*>(b.levelData[k + 1]) + (size_t(j) << b.levelShift[k + 1]);
        for (uint32_t i = 0; i < n; i += 4)
        {
            const __m128 first = _mm_castsi128_ps(Ops::Max(Load(upper + 2 * i), Load(lower + 2 * i)));
            const __m128 second = _mm_castsi128_ps(Ops::Max(Load(upper + 2 * i + 4), Load(lower + 2 * i + 4)));
            const __m128i evens = _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
            const __m128i odds = _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
            Store(out + i, Ops::Max(evens, odds));
        }
    }
}

// The fixed steps to the 2 x 2 and the 1 x 1 level, cell by cell.
template <typename Ops>
void BuildLevelNarrow(COcclusionBuffer& b, uint32_t k)
{
    const uint32_t n = b.size >> (k + 1);
    for (uint32_t j = 0; j < n; ++j)
    {
        uint32_t* out = reinterpret_cast<uint32_t*>(b.levelData[k + 1]) + (size_t(j) << b.levelShift[k + 1]);
        for (uint32_t i = 0; i < n; ++i)
        {
            const __m128i top = Ops::Max(_mm_cvtsi32_si128(int32_t(b.Cell(k, 2 * i, 2 * j))),
                                         _mm_cvtsi32_si128(int32_t(b.Cell(k, 2 * i + 1, 2 * j))));
            const __m128i bottom = Ops::Max(_mm_cvtsi32_si128(int32_t(b.Cell(k, 2 * i, 2 * j + 1))),
                                            _mm_cvtsi32_si128(int32_t(b.Cell(k, 2 * i + 1, 2 * j + 1))));
            out[i] = uint32_t(_mm_cvtsi128_si32(Ops::Max(top, bottom)));
        }
    }
}

template <typename Ops>
void BuildPyramidPacked(COcclusionBuffer& b)
{
    BuildLevelOne<Ops>(b);
    uint32_t k = 1;
    for (; k < b.LevelCount() && (b.size >> k) >= 8; ++k)
        BuildLevelWide<Ops>(b, k);
    for (; k < b.LevelCount(); ++k)
        BuildLevelNarrow<Ops>(b, k);
}
} // namespace

void ClearStream16(COcclusionBuffer& b)
{
    const size_t bytes = size_t(b.size) * b.size * 2;
    const __m128i zero = _mm_setzero_si128();
    for (size_t at = 0; at < bytes; at += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(b.levelData[0] + at), zero);
}

void ClearStream8(COcclusionBuffer& b)
{
    const size_t bytes = size_t(b.size) * b.size * 2;
    for (size_t at = 0; at < bytes; at += 8)
        _mm_stream_si64(reinterpret_cast<long long*>(b.levelData[0] + at), 0);
}

void DownsampleZ32PackedMin(CSurface& level, const CSurface& source) { DownsampleZ32<PackedMinMax>(level, source); }

void DownsampleZ32CompareSelect(CSurface& level, const CSurface& source)
{
    DownsampleZ32<CompareSelect>(level, source);
}

void BuildPyramidPackedMinMax(COcclusionBuffer& b) { BuildPyramidPacked<PackedMinMax>(b); }

void BuildPyramidCompareSelect(COcclusionBuffer& b) { BuildPyramidPacked<CompareSelect>(b); }
} // namespace occlusion
