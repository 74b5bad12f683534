// The occlusion test in the arithmetic of each processor class.
//
// Every form scales the rectangle into level-0 entries, clamps it to the buffer, finds the smallest
// level at which it falls in one cell and descends from there. The forms differ in how they
// multiply and convert (x87 doubles, SSE singles rounding toward zero, 3DNow! singles rounding to
// nearest), in how they find the level (halving, or the highest differing bit) and in the order
// in which they scan a row; the order never changes the answer, since a cell that would answer
// "visible" leaves a descendant inside the rectangle that answers the same at every finer level.
//
// What the rectangle's caller promises is checked here: an empty rectangle, or one with a value
// that is not a number, answers "possibly visible"; coordinates past the buffer are clamped to
// it and the depth to 16 bits, so the level never passes log2(size) and no cell lies outside its
// level.
#include "render3d/direct3d/OcclusionForms.h"

#include "platform/cpu/FamilyMath.h"

#include <algorithm>
#include <cstdint>
#include <emmintrin.h>

namespace occlusion
{
namespace
{
// The rectangle in level-0 entries (inclusive) and the depth in the 16-bit unit.
struct Region
{
    uint32_t x0, y0, x1, y1;
    uint16_t depth;
};

enum class Scan
{
    LeftToRight,
    RightToLeft,
};

// Depth 1/z to the 16-bit unit, truncated; false for a depth that is not a number.
bool DepthUnit(float depth, uint16_t& out)
{
    if (depth != depth)
        return false;
    const double d = std::min(std::max(double(depth) * 32768.0, 0.0), 65535.0);
    out = uint16_t(d);
    return true;
}

// Smallest number of halvings after which both coordinate pairs agree.
uint32_t LevelByHalving(const Region& r)
{
    uint32_t x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1, level = 0;
    while (x0 != x1 || y0 != y1)
    {
        x0 >>= 1;
        y0 >>= 1;
        x1 >>= 1;
        y1 >>= 1;
        ++level;
    }
    return level;
}

// One more than the highest bit in which the coordinates of a pair differ.
uint32_t LevelByHighestBit(const Region& r)
{
    const uint32_t differ = std::max(r.x0 ^ r.x1, r.y0 ^ r.y1);
    return differ ? 32 - uint32_t(__builtin_clz(differ)) : 0;
}

// The first cell of the row span whose smallest entry is not nearer than the depth: -1 when
// there is none, else 1 when it answers "visible" (all its entries are at most the depth), 0
// when it leaves the question open.
template <Scan order>
int FirstOpenCell(const uint32_t* row, uint32_t x0, uint32_t x1, uint16_t d, uint16_t notD)
{
    for (uint32_t n = 0; n <= x1 - x0; ++n)
    {
        const uint32_t cell = row[order == Scan::LeftToRight ? x0 + n : x1 - n];
        if ((cell >> 16) >= notD)
            return (cell & 0xFFFF) <= d ? 1 : 0;
    }
    return -1;
}

template <Scan order>
uint8_t Descend(const COcclusionBuffer& b, const Region& r, uint32_t level)
{
    const uint16_t d = r.depth;
    const uint16_t notD = uint16_t(~d);
    if (level == 0)
        return b.Entry(r.x0, r.y0) <= d ? 1 : 0;

    const uint32_t top = b.Cell(level, r.x0 >> level, r.y0 >> level);
    if ((top >> 16) < notD)
        return 0;
    if ((top & 0xFFFF) <= d)
        return 1;
    for (uint32_t l = level; l-- > 1;)
    {
        int found = -1;
        for (uint32_t y = r.y0 >> l; y <= (r.y1 >> l) && found < 0; ++y)
        {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(b.levelData[l]) + (size_t(y) << b.levelShift[l]);
            found = FirstOpenCell<order>(row, r.x0 >> l, r.x1 >> l, d, notD);
        }
        if (found < 0)
            return 0;
        if (found == 1)
            return 1;
    }
    return 1;
}

// The scaled rectangle in doubles (exact products of the singles, as the x87 unit gives them)
// clamped to the buffer and truncated. False for an empty rectangle or one that is not a number.
bool RegionOfDoubles(const COcclusionBuffer& b, const double s[4], float depth, Region& r)
{
    if (!(s[0] <= s[2] && s[1] <= s[3]) || !DepthUnit(depth, r.depth))
        return false;
    const double mx = b.maxX, my = b.maxY;
    r.x0 = uint32_t(std::min(std::max(0.0, s[0]), mx));
    r.y0 = uint32_t(std::min(std::max(0.0, s[1]), my));
    r.x1 = uint32_t(std::max(std::min(s[2], mx), 0.0));
    r.y1 = uint32_t(std::max(std::min(s[3], my), 0.0));
    return true;
}

// ---- 3DNow! operations: single-precision products rounded to nearest; the maximum, minimum and
// saturating conversion are the shared ones (platform/cpu/FamilyMath.h).
float PfMul(float a, float b) { return a * b; }
using cpumath::Pf2Id;
using cpumath::PfMax;
using cpumath::PfMin;

// ---- SSE: the products are taken with the rounding toward zero that the SSE forms run under,
// set around the multiplication alone. The product is a separate call so that the compiler
// cannot move it across the change of rounding mode.
class RoundTowardZero
{
public:
    RoundTowardZero() : m_nSaved(_mm_getcsr()) { _mm_setcsr((m_nSaved & ~0x6000u) | 0x6000u); }
    ~RoundTowardZero() { _mm_setcsr(m_nSaved); }
    RoundTowardZero(const RoundTowardZero&) = delete;
    RoundTowardZero& operator=(const RoundTowardZero&) = delete;

private:
    uint32_t m_nSaved;
};

__attribute__((noinline)) __m128 MultiplyPacked(__m128 a, __m128 b) { return _mm_mul_ps(a, b); }
} // namespace

uint8_t TestPlain(const COcclusionBuffer& b, float left, float top, float right, float bottom, float depth)
{
    const double s[4] = {double(left) * b.scaleX, double(top) * b.scaleY, double(right) * b.scaleX,
                         double(bottom) * b.scaleY};
    Region r;
    if (!RegionOfDoubles(b, s, depth, r))
        return 1;
    return Descend<Scan::LeftToRight>(b, r, LevelByHalving(r));
}

uint8_t TestCmov(const COcclusionBuffer& b, float left, float top, float right, float bottom, float depth)
{
    const double s[4] = {double(left) * b.scaleX, double(top) * b.scaleY, double(right) * b.scaleX,
                         double(bottom) * b.scaleY};
    Region r;
    if (!RegionOfDoubles(b, s, depth, r))
        return 1;
    return Descend<Scan::RightToLeft>(b, r, LevelByHighestBit(r));
}

uint8_t Test3DNow(const COcclusionBuffer& b, float left, float top, float right, float bottom, float depth)
{
    const float sl = PfMul(left, b.scaleX), st = PfMul(top, b.scaleY);
    const float sr = PfMul(right, b.scaleX), sb = PfMul(bottom, b.scaleY);
    Region r;
    if (!(sl <= sr && st <= sb) || !DepthUnit(depth, r.depth))
        return 1;
    r.x0 = uint32_t(Pf2Id(PfMin(PfMax(0.0f, sl), b.maxX)));
    r.y0 = uint32_t(Pf2Id(PfMin(PfMax(0.0f, st), b.maxY)));
    r.x1 = uint32_t(Pf2Id(PfMax(PfMin(sr, b.maxX), 0.0f)));
    r.y1 = uint32_t(Pf2Id(PfMax(PfMin(sb, b.maxY), 0.0f)));
    return Descend<Scan::RightToLeft>(b, r, LevelByHighestBit(r));
}

uint8_t TestSse(const COcclusionBuffer& b, float left, float top, float right, float bottom, float depth)
{
    __m128 scaled;
    {
        RoundTowardZero rounding;
        scaled = MultiplyPacked(_mm_setr_ps(left, top, right, bottom),
                                _mm_setr_ps(b.scaleX, b.scaleY, b.scaleX, b.scaleY));
    }
    // Ordered: left <= right and top <= bottom, none of them a NaN.
    const __m128 lower = _mm_movelh_ps(scaled, scaled);
    const __m128 upper = _mm_movehl_ps(scaled, scaled);
    Region r;
    if ((_mm_movemask_ps(_mm_cmple_ps(lower, upper)) & 3) != 3 || !DepthUnit(depth, r.depth))
        return 1;
    const __m128 limit = _mm_setr_ps(b.maxX, b.maxY, b.maxX, b.maxY);
    const __m128 zero = _mm_setzero_ps();
    const __m128 firsts = _mm_min_ps(_mm_max_ps(scaled, zero), limit);
    const __m128 lasts = _mm_max_ps(_mm_min_ps(scaled, limit), zero);
    alignas(16) int32_t first[4], last[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(first), _mm_cvttps_epi32(firsts));
    _mm_store_si128(reinterpret_cast<__m128i*>(last), _mm_cvttps_epi32(lasts));
    r.x0 = uint32_t(first[0]);
    r.y0 = uint32_t(first[1]);
    r.x1 = uint32_t(last[2]);
    r.y1 = uint32_t(last[3]);
    return Descend<Scan::RightToLeft>(b, r, LevelByHighestBit(r));
}
} // namespace occlusion
