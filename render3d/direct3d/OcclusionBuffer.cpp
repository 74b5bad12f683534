// The occlusion buffer: its construction, the choice of form at every call and the plain forms of
// the fills.
#include "render3d/direct3d/OcclusionBuffer.h"

#include "core/Cpu.h"
#include "display/Draw.h"
#include "render3d/direct3d/OcclusionForms.h"

#include <algorithm>
#include <emmintrin.h>

using namespace occlusion;

namespace
{
bool IsFormat(const CPixelFormat& format, uint32_t id) { return format.IsEqual(CPixelFormat::FromId(id)); }

// Compares the whole format through IsEqual against the format built from the id, not just the id.
bool IsRefusedSize(uint32_t size)
{
    // Refuses sizes below 16, above 32768, or not a power of two. size & (size - 1) clears the
    // lowest set bit, so it is zero only for powers of two: 48 & 47 = 32 is refused, 64 & 63 = 0
    // is kept. Zero is caught by the kMinSize test first.
    return size < COcclusionBuffer::kMinSize || size > COcclusionBuffer::kMaxSize || (size & (size - 1)) != 0;
}

// Needs a nonzero value. The constructor calls it only with an accepted size, so the result is
// log2(size): 256 gives 8.
uint32_t TrailingZeros(uint32_t value)
{
    uint32_t n = 0;
    while (!(value & 1))
    {
        value >>= 1;
        ++n;
    }
    return n;
}

// Number of significant bits minus one.
uint8_t HighestBit(uint32_t value)
{
    // For the power-of-two pitches of the level tables this is log2, so a row index shifted by it
    // gives the row's first entry: 128 gives 7.
    uint8_t n = 0;
    while (value >>= 1)
        ++n;
    return n;
}

// The truncating conversion with the processor's answer for what does not fit (0x80000000).
int32_t TruncateToInt(double value) { return _mm_cvttsd_si32(_mm_set_sd(value)); }

// The plain form reads whole blocks: the source must be at least as large as the level in both
// directions and a whole multiple of it, or a block would reach past the source or write past
// the level.
bool HasWholeBlocks(const CSurface& level, const CSurface& source)
{
    return level.pixels && source.pixels && level.width && level.height && source.width >= level.width &&
           source.height >= level.height && source.width % level.width == 0 && source.height % level.height == 0;
}

// The packed forms take a square level of whole groups of four entries and a source of exactly
// four times its size.
bool FitsPackedReduction(const CSurface& level, const CSurface& source)
{
    return level.pixels && source.pixels && level.width && level.width == level.height && level.width % 4 == 0 &&
           source.width == 4 * level.width && source.height == 4 * level.height;
}

template <typename T, typename Reduce>
void ReduceBlocks(CSurface& level, const CSurface& source, T start, Reduce reduce)
{
    // The block edges. A 1024 x 768 source into a 256 x 256 level gives bw 4 and bh 3, so each
    // entry is the minimum of a 4 x 3 block.
    const uint32_t bw = source.width / level.width;
    const uint32_t bh = source.height / level.height;
    for (uint32_t r = 0; r < level.height; ++r)
    {
        uint16_t* out = reinterpret_cast<uint16_t*>(level.PixelAddress(0, int32_t(r)));
        for (uint32_t c = 0; c < level.width; ++c)
        {
            // Starts from the largest value of T so that any source value replaces it. A block
            // that holds only that value keeps it.
            T m = start;
            for (uint32_t y = r * bh; y < (r + 1) * bh; ++y)
            {
                const T* row = reinterpret_cast<const T*>(source.PixelAddress(int32_t(c * bw), int32_t(y)));
                for (uint32_t x = 0; x < bw; ++x)
                    if (row[x] < m)
                        m = row[x];
            }
            out[c] = reduce(m);
        }
    }
}

void DownsamplePlain(CSurface& level, const CSurface& source)
{
    if (!IsFormat(level.format, PF_Z16) || !HasWholeBlocks(level, source))
        return;
    // A d32 value is scaled by 32768 and truncated: 0.5 becomes 16384. A block still at 3.4e38
    // does not fit an int32, so the conversion yields 0x80000000, whose low 16 bits make entry 0
    // (infinitely far). A z32 value keeps its top half: 0x12345678 becomes 0x1234.
    if (IsFormat(source.format, PF_D32))
        ReduceBlocks(level, source, 3.4028235e38f,
                     [](float m) { return uint16_t(uint32_t(TruncateToInt(double(m) * 32768.0))); });
    else if (IsFormat(source.format, PF_Z32))
        ReduceBlocks(level, source, 0xFFFFFFFFu, [](uint32_t m) { return uint16_t(m >> 16); });
}

void BuildPyramidPlain(COcclusionBuffer& b)
{
    // Level 1 takes each 2 x 2 group of level-0 entries. The largest goes in the low half and the
    // complement of the smallest in the high half. For entries 10, 20, 30, 40 the cell is
    // 0xFFF50028.
    const uint32_t n1 = b.size >> 1;
    for (uint32_t j = 0; j < n1; ++j)
    {
        uint32_t* out = reinterpret_cast<uint32_t*>(b.levelData[1]) + (size_t(j) << b.levelShift[1]);
        for (uint32_t i = 0; i < n1; ++i)
        {
            const uint16_t e[4] = {b.Entry(2 * i, 2 * j), b.Entry(2 * i + 1, 2 * j), b.Entry(2 * i, 2 * j + 1),
                                   b.Entry(2 * i + 1, 2 * j + 1)};
            const uint16_t hi = *std::max_element(e, e + 4);
            const uint16_t lo = *std::min_element(e, e + 4);
            out[i] = (uint32_t(uint16_t(~lo)) << 16) | hi;
        }
    }
    // Higher levels take a plain maximum of both halves. Because ~ reverses order, the largest
    // complemented half is the complement of the smallest entry. k runs to LevelCount - 1, so the
    // last level written, size >> LevelCount, is 1 x 1.
    for (uint32_t k = 1; k < b.LevelCount(); ++k)
    {
        const uint32_t n = b.size >> (k + 1);
        for (uint32_t j = 0; j < n; ++j)
        {
            uint32_t* out = reinterpret_cast<uint32_t*>(b.levelData[k + 1]) + (size_t(j) << b.levelShift[k + 1]);
            for (uint32_t i = 0; i < n; ++i)
            {
                const uint32_t c[4] = {b.Cell(k, 2 * i, 2 * j), b.Cell(k, 2 * i + 1, 2 * j),
                                       b.Cell(k, 2 * i, 2 * j + 1), b.Cell(k, 2 * i + 1, 2 * j + 1)};
                uint32_t low = 0, high = 0;
                for (uint32_t v : c)
                {
                    low = std::max(low, v & 0xFFFF);
                    high = std::max(high, v >> 16);
                }
                out[i] = (high << 16) | low;
            }
        }
    }
}
} // namespace

COcclusionBuffer::COcclusionBuffer(uint32_t requested)
{
    if (IsRefusedSize(requested))
        return;
    size = requested;
    maxX = maxY = float(size) - 1.0f;
    // Number of pyramid levels, log2(size): 256 gives levels 1..8, with level 8 one cell.
    m_nLevels = TrailingZeros(size);
    depthSurface.Initialize(size, size, CPixelFormat::FromId(PF_Z16), int32_t(size), 1);
    pyramidSurface.Initialize(size / 2, size / 2, CPixelFormat::FromId(PF_A8R8G8B8), int32_t(size / 2), m_nLevels);

    depthSurface.LockWithFlags(SURFACE_LOCK_WRITE, 0);
    pyramidSurface.LockWithFlags(SURFACE_LOCK_WRITE, 0);
    levelData[0] = depthSurface.pixels;
    levelPitch[0] = depthSurface.pitch;
    levelData[1] = pyramidSurface.pixels;
    levelPitch[1] = pyramidSurface.pitch;
    // Each level follows the previous one in the pyramid memory, which holds pitch * pitch cells
    // of 4 bytes. For size 256, level 1 has pitch 128, so level 2 starts 65536 bytes later with
    // pitch 64.
    for (uint32_t k = 2; k <= m_nLevels; ++k)
    {
        levelData[k] = levelData[k - 1] + size_t(levelPitch[k - 1]) * size_t(levelPitch[k - 1]) * 4;
        levelPitch[k] = levelPitch[k - 1] / 2;
    }
    for (uint32_t k = 0; k <= m_nLevels; ++k)
        levelShift[k] = HighestBit(uint32_t(levelPitch[k]));
    depthSurface.flags &= SURFACE_UNLOCK_MASK;
    depthSurface.Unlock();
    pyramidSurface.flags &= SURFACE_UNLOCK_MASK;
    pyramidSurface.Unlock();
}

void COcclusionBuffer::SetScreenSize(uint32_t width, uint32_t height)
{
    // Maps screen pixels to level-0 entries: a 256 buffer on a 1024-wide screen gives 0.25.
    scaleX = float(size) / float(width);
    scaleY = float(size) / float(height);
}

void COcclusionBuffer::Clear()
{
    if (!size)
        return;
    const uint32_t features = CpuFeatures;
    // The SSE bit picks 16-byte streamed stores and the MMX-extensions bit alone picks 8-byte
    // ones. With neither, the surface is filled through FillSurface.
    if (features & (FEATURE_SSE | FEATURE_MMXEXT))
    {
        CSurfaceLock lock(depthSurface, SURFACE_LOCK_READ);
        if (features & FEATURE_SSE)
            ClearStream16(*this);
        else
            ClearStream8(*this);
        return;
    }
    FillSurface(depthSurface, 0);
}

void COcclusionBuffer::Downsample(CSurface& level, CSurface& source)
{
    CSurfaceLock levelLock(level, SURFACE_LOCK_WRITE);
    CSurfaceLock sourceLock(source, SURFACE_LOCK_READ);
    const uint32_t features = CpuFeatures;
    // Only a z16 level over a square z32 source exactly four times its size takes a packed form,
    // and only on an MMX class. Every other pair, d32 sources included, goes to the plain form.
    if ((features & (FEATURE_MMXEXT | FEATURE_MMX)) && IsFormat(level.format, PF_Z16) &&
        IsFormat(source.format, PF_Z32) && FitsPackedReduction(level, source))
    {
        if (features & FEATURE_MMXEXT)
            DownsampleZ32PackedMin(level, source);
        else
            DownsampleZ32CompareSelect(level, source);
    }
    else
        DownsamplePlain(level, source);
    levelLock.Release();
    sourceLock.Release();
}

void COcclusionBuffer::BuildPyramid()
{
    if (!size)
        return;
    const uint32_t features = CpuFeatures;
    // When a packed form runs, level 0 is locked for reading; otherwise it is locked for writing.
    const bool packed = (features & (FEATURE_MMXEXT | FEATURE_MMX)) != 0;
    CSurfaceLock depthLock(depthSurface, packed ? SURFACE_LOCK_READ : SURFACE_LOCK_WRITE);
    CSurfaceLock pyramidLock(pyramidSurface, SURFACE_LOCK_WRITE);
    // The MMX-extensions bit takes precedence over plain MMX; with neither, the plain comparisons
    // build the levels.
    if (features & FEATURE_MMXEXT)
        BuildPyramidPackedMinMax(*this);
    else if (features & FEATURE_MMX)
        BuildPyramidCompareSelect(*this);
    else
        BuildPyramidPlain(*this);
    depthLock.Release();
    pyramidLock.Release();
}

uint8_t COcclusionBuffer::Test(float left, float top, float right, float bottom, float depth) const
{
    // An empty buffer answers 1, possibly visible. Otherwise the first present feature decides the
    // form, in the order SSE, 3DNow!, CMOV, plain.
    if (!size)
        return 1;
    const uint32_t features = CpuFeatures;
    if (features & FEATURE_SSE)
        return TestSse(*this, left, top, right, bottom, depth);
    if (features & FEATURE_3DNOW)
        return Test3DNow(*this, left, top, right, bottom, depth);
    if (features & FEATURE_CMOV)
        return TestCmov(*this, left, top, right, bottom, depth);
    return TestPlain(*this, left, top, right, bottom, depth);
}
