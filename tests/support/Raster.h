// Test support shared by the software rasterizer's tests: the processor classes presented through
// the kept feature word, surfaces with guard bytes around every row, a texture whose texels say
// where they are, and a span that records what it was handed.
#pragma once
#include "core/Cpu.h"
#include "display/Surface.h"
#include "render3d/software/RasterState.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace test
{
// The feature words of the processor classes (as datatool mesh-view and raster-select name them)
// and the class byte each gives the rasterizer; "none" is a processor without a floating-point
// unit, the only one that reaches the portable byte itself.
struct RasterClass
{
    const char* name;
    uint32_t features;
    uint32_t classByte;
};
inline const RasterClass kRasterClasses[] = {
    {"none", 0x00000000, 0x01}, {"portable", 0x00000001, 0x02}, {"mmx", 0x00800001, 0x04},
    {"p2", 0x00808001, 0x08},   {"k6", 0x80800001, 0x10},       {"p3", 0x02C08001, 0x20},
};
inline const RasterClass& RasterClassOfByte(uint32_t classByte)
{
    for (const RasterClass& c : kRasterClasses)
        if (c.classByte == classByte)
            return c;
    return kRasterClasses[0];
}

// Replaces the kept processor feature word for the scope (detection has run first, so that it
// does not overwrite the word later).
class ScopedCpuFeatures
{
  public:
    explicit ScopedCpuFeatures(uint32_t features)
    {
        DetectCpu();
        m_saved = CpuFeatures;
        CpuFeatures = features;
    }
    ~ScopedCpuFeatures() { CpuFeatures = m_saved; }
    ScopedCpuFeatures(const ScopedCpuFeatures&) = delete;
    ScopedCpuFeatures& operator=(const ScopedCpuFeatures&) = delete;

  private:
    uint32_t m_saved = 0;
};

// A surface of width x height pixels whose rows are framed by guard bytes: each row has `guard`
// pixels of guard on both sides (the pitch covers them) and the block has guard rows before the
// first row and after the last. Everything outside the pixels is filled with kGuardByte.
class GuardedSurface : public CBufferSurface
{
  public:
    static constexpr uint8_t kGuardByte = 0xA5;

    GuardedSurface(uint32_t width, uint32_t height, const CPixelFormat& format, uint32_t guard = 8)
        : m_guard(guard)
    {
        const uint32_t bytes = format.bitsPerPixel / 8;
        m_pitch = width + 2 * guard;
        m_rowBytes = size_t(m_pitch) * bytes;
        m_block.assign(m_rowBytes * (height + 2 * guard), kGuardByte);
        Initialize(width, height, format, m_block.data() + m_rowBytes * guard + size_t(guard) * bytes);
        pitch = int32_t(m_pitch);
        for (uint32_t y = 0; y < height; ++y)
            std::memset(PixelAddress(0, int32_t(y)), 0, size_t(width) * bytes);
    }

    // True when no byte outside the pixels changed.
    bool GuardsIntact() const
    {
        const uint32_t bytes = format.bitsPerPixel / 8;
        const size_t first = m_rowBytes * m_guard + size_t(m_guard) * bytes;
        for (size_t i = 0; i < m_block.size(); ++i)
        {
            const bool inside = i >= first && (i - first) / m_rowBytes < height &&
                                (i - first) % m_rowBytes < size_t(width) * bytes;
            if (!inside && m_block[i] != kGuardByte)
                return false;
        }
        return true;
    }

    // Pixel value (little-endian, bytes per pixel).
    uint32_t Pixel(uint32_t x, uint32_t y) const
    {
        const uint8_t* p = PixelAddress(int32_t(x), int32_t(y));
        uint32_t v = 0;
        for (uint32_t b = 0; b < format.bitsPerPixel / 8; ++b)
            v |= uint32_t(p[b]) << (8 * b);
        return v;
    }

    uint32_t CountNonZero() const
    {
        uint32_t n = 0;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                n += Pixel(x, y) != 0;
        return n;
    }

  private:
    uint32_t m_guard;
    uint32_t m_pitch = 0;
    size_t m_rowBytes = 0;
    std::vector<uint8_t> m_block;
};

// A texture whose texel at (column, row) holds (row << 8) | column in 16-bit formats (sides up to
// 256), (row << 16) | column in 32-bit formats, the column in 8-bit ones.
inline void FillCoordinateTexture(CSurface& texture)
{
    const uint32_t bytes = texture.format.bitsPerPixel / 8;
    for (uint32_t y = 0; y < texture.height; ++y)
        for (uint32_t x = 0; x < texture.width; ++x)
        {
            const uint32_t v = bytes == 4 ? (y << 16) | x : bytes == 2 ? (y << 8) | x : x;
            uint8_t* p = texture.PixelAddress(int32_t(x), int32_t(y));
            for (uint32_t b = 0; b < bytes; ++b)
                p[b] = uint8_t(v >> (8 * b));
        }
}

// What a span was handed on one call.
struct ProbeCall
{
    int32_t left = 0, right = 0; // SpanLeft, SpanRight
    raster::RasterEdge edge;     // the left edge as it stood
    uint8_t* targetRow = nullptr;
    uint8_t* zRow = nullptr;
    int32_t line = -1; // the target line TargetRow points at
    uint32_t caps = 0; // CurrentCaps during the call
};

inline std::vector<ProbeCall>& ProbeCalls()
{
    static std::vector<ProbeCall> calls;
    return calls;
}

// A span of the portable family's interface that records its inputs and draws nothing.
inline void ProbeSpan()
{
    const raster::RasterState& s = raster::g_RasterState;
    ProbeCall call;
    call.left = s.SpanLeft;
    call.right = s.SpanRight;
    if (s.CurrentEdge)
        call.edge = *s.CurrentEdge;
    call.targetRow = s.TargetRow;
    call.zRow = s.ZRow;
    if (s.TargetPixels && s.TargetRowBytes)
        call.line = int32_t((s.TargetRow - s.TargetPixels) / s.TargetRowBytes);
    call.caps = s.CurrentCaps;
    ProbeCalls().push_back(call);
}
} // namespace test
