#include "movie/ix/IxEncoder.h"

#include <algorithm>

namespace
{
uint64_t Distance(IxRgb a, IxRgb b)
{
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return uint64_t(dr * dr + dg * dg + db * db);
}

// The leaf plan that fits with the least error, or none.
struct Candidate
{
    IxPlan plan;
    uint64_t error = UINT64_MAX;
};
} // namespace

CIxEncoder::CIxEncoder(IxFormat format, int width, int height, const IxEncoderOptions& options)
    : m_Writer(format, width, height), m_Options(options)
{
}

std::vector<uint8_t> CIxEncoder::Encode(const uint32_t* picture)
{
    const bool key = m_Frame == 0 || (m_Options.keyInterval > 0 && m_Frame % m_Options.keyInterval == 0);
    if (!m_Writer.BeginFrame(key, std::clamp(m_Options.quality, 1, 100)))
        return {};
    ++m_Frame;
    const int width = m_Writer.Width();
    while (!m_Writer.FrameComplete())
    {
        IxRgb target[64];
        for (int i = 0; i < 64; ++i)
        {
            const uint32_t p = picture[size_t(m_Writer.Y() + i / 8) * size_t(width) + size_t(m_Writer.X() + i % 8)];
            target[i] = IxRgb{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
        }
        m_Writer.Code(key ? PlanKey(target) : PlanPredicted(target));
    }
    return m_Writer.EndFrame();
}

uint64_t CIxEncoder::CopyError(const IxPlan& leaf, const IxRgb target[64]) const
{
    const IxSourceRegion region = m_Writer.SourceOf(leaf, IxShape::Block8x8, 0, 0);
    if (!m_Writer.Inside(region) || m_Writer.Overlaps(region, IxShape::Block8x8, 0, 0))
        return UINT64_MAX;
    const std::vector<uint8_t>& source = region.newPicture ? m_Writer.Picture() : m_Writer.Reference();
    uint64_t error = 0;
    for (int i = 0; i < 64; ++i)
    {
        // Plain copies only: the source pixel of destination pixel i.
        const int64_t at = int64_t(region.sy + i / 8) * m_Writer.Width() + region.sx + i % 8;
        const uint32_t p = m_Writer.PixelAt(source, int(at % m_Writer.Width()), int(at / m_Writer.Width()));
        error += Distance(IxPixelToRgb(m_Writer.Format(), p), target[i]);
    }
    return error;
}

IxPlan CIxEncoder::Transform(const IxRgb target[64], uint64_t& error)
{
    IxQuantisedBlocks blocks = IxQuantiseMacroblock(target, m_Writer.Quant());
    uint32_t pixels[64];
    // Colour differences that would leave the decoder's tables lose their detail, then their
    // whole colour.
    for (int attempt = 0; !m_Writer.TransformPixels(blocks, pixels); ++attempt)
        for (int b = attempt == 0 ? 1 : 0; b < 3; ++b)
            std::fill(blocks[size_t(b)].begin() + (attempt < 2 ? 1 : 0), blocks[size_t(b)].end(), 0);
    error = 0;
    for (int i = 0; i < 64; ++i)
        error += Distance(IxPixelToRgb(m_Writer.Format(), pixels[i]), target[i]);
    return IxPlan::MakeTransform(blocks);
}

IxPlan CIxEncoder::PlanKey(const IxRgb target[64])
{
    uint64_t error;
    Candidate best{Transform(target, error), error};
    // The neighbour to the left or above, copied whole (cheaper than coefficients when as close).
    const int x = m_Writer.X(), y = m_Writer.Y();
    if (x >= 8)
    {
        IxPlan left = IxPlan::MakeLong(136, 0);
        if (const uint64_t e = CopyError(left, target); e <= best.error)
            best = Candidate{left, e};
    }
    if (y >= 8)
    {
        IxPlan above = IxPlan::MakeLong(128, 8);
        if (const uint64_t e = CopyError(above, target); e <= best.error)
            best = Candidate{above, e};
    }
    return best.plan;
}

IxPlan CIxEncoder::PlanPredicted(const IxRgb target[64])
{
    Candidate best{IxPlan::MakeUnchanged(), CopyError(IxPlan::MakeUnchanged(), target)};
    if (best.error == 0)
        return best.plan;
    // A long vector into the reference: source (x + dx, y + dy) is hx = 128 - dx, vy = 64 - dy.
    const int range = std::clamp(m_Options.searchRange, 0, 63);
    for (int dy = -range; dy <= range; ++dy)
        for (int dx = -range; dx <= range; ++dx)
        {
            IxPlan plan = IxPlan::MakeLong(uint8_t(128 - dx), uint8_t(64 - dy));
            if (const uint64_t e = CopyError(plan, target); e < best.error)
                best = Candidate{plan, e};
        }
    // Copies as close as a transform-coded block would be (within a small margin) are kept.
    uint64_t error;
    IxPlan transform = Transform(target, error);
    if (best.error <= error + 64 * 12)
        return best.plan;
    return transform;
}
