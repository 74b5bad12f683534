/*
 * Implements CWarpCache's choice between a whole draw and a partial draw of the panorama. A whole
 * draw renders the frame, then snapshots every row of the target into m_Pixels together with the
 * polygons, face generation, size, depth and paintings it came from. When Fits finds all of those
 * unchanged, Draw copies the snapshot back, redraws only the lines where a painting differs by
 * index, and refreshes the snapshot on those lines. A process-wide atomic switch forces every draw
 * to be whole and disables keeping.
 */
#include "views/WarpCache.h"

#include "display/Surface.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
// Global and atomic, so the switch can be flipped from another thread and affects every cache.
std::atomic<bool> g_WholeFrames{false};

bool SameRect(const CScreenRect& a, const CScreenRect& b)
{
    return a.top == b.top && a.bottom == b.bottom && a.left == b.left && a.right == b.right;
}

// Only the visible pixels of a row, without pitch padding; the snapshot is stored packed at this
// stride.
size_t RowBytes(const CSurface& target) { return size_t(target.width) * (target.format.bitsPerPixel / 8); }

const uint8_t* Row(const CSurface& target, uint32_t y)
{
    // The pitch is counted in pixels and turned into bytes here: for example, a pitch of 1024 at
    // 16 bits gives 2048 bytes per row.
    return static_cast<const uint8_t*>(target.pixels) + size_t(y) * size_t(target.pitch) * (target.format.bitsPerPixel / 8);
}

// The lines where the painting shows on the screen.
void AddPaintLines(const CWarpFrame& frame, const WarpPaint& paint, std::vector<WarpLines>& lines)
{
    for (int32_t face = 0; face < 6; ++face)
        if (paint.onFace[face])
            frame.AddLinesShowing(face, paint.zones[face], CWarpCache::kMarginTexels, lines);
}
} // namespace

// Zones are compared only on faces the painting covers, so leftover rectangles on unused faces do
// not make two paintings differ.
bool WarpPaint::operator==(const WarpPaint& other) const
{
    if (sheet != other.sheet || frame != other.frame)
        return false;
    for (int32_t face = 0; face < 6; ++face)
        if (onFace[face] != other.onFace[face] || (onFace[face] && !SameRect(zones[face], other.zones[face])))
            return false;
    return true;
}

bool CWarpCache::SetWholeFrames(bool on) { return g_WholeFrames.exchange(on); }

bool CWarpCache::Fits(const CWarpFrame& frame, const CSurface& target, uint32_t faces) const
{
    return m_bValid && m_nWholeDraws == 0 && !g_WholeFrames.load() && !frame.IsEmpty() && faces == m_nFaces &&
           target.width == m_nWidth && target.height == m_nHeight && target.format.bitsPerPixel == m_nBits &&
           frame.SameAs(m_Frame);
}

void CWarpCache::Draw(const CWarpFrame& frame, const CSurface& target, uint32_t faces,
                      const std::vector<WarpPaint>& paints)
{
    const size_t rowBytes = RowBytes(target);
    const bool fits = Fits(frame, target, faces);
    // Read after Fits: InvalidateTwice sets 2, so this draw sees 2 and is whole, the next sees 1
    // and is whole, and the count then stays at 0.
    m_nWholeDraws = std::max(m_nWholeDraws - 1, 0);
    if (!target.pixels || rowBytes == 0 || !fits)
    {
        frame.Draw();
        m_nLastLines = target.height;
        m_bValid = false;
        // With whole frames on, nothing is kept and m_bValid stays false, so every draw takes this
        // branch.
        if (!target.pixels || rowBytes == 0 || g_WholeFrames.load())
            return;
        m_Frame = frame;
        m_nFaces = faces;
        m_nWidth = target.width;
        m_nHeight = target.height;
        m_nBits = target.format.bitsPerPixel;
        m_Paints = paints;
        Keep(target, nullptr);
        m_bValid = true;
        return;
    }

    // The lines where this frame's paintings differ from the last's, place by place (paintings
    // that only changed places are both drawn again).
    std::vector<WarpLines> lines;
    // Paintings are matched by index. With 3 now and 2 before, index 2 has only a current
    // painting, so only its lines are added.
    const size_t count = std::max(paints.size(), m_Paints.size());
    for (size_t i = 0; i < count; ++i)
    {
        const WarpPaint* now = i < paints.size() ? &paints[i] : nullptr;
        const WarpPaint* before = i < m_Paints.size() ? &m_Paints[i] : nullptr;
        if (now && before && *now == *before)
            continue;
        if (now)
            AddPaintLines(frame, *now, lines);
        if (before)
            AddPaintLines(frame, *before, lines);
    }
    MergeWarpLines(lines);
    for (WarpLines& l : lines)
    {
        // Clamping to the screen can leave ranges empty or out of order, hence the second merge.
        l.top = std::max(l.top, 0);
        l.bottom = std::min(l.bottom, int32_t(target.height));
    }
    MergeWarpLines(lines);

    // The kept picture, then the lines that changed drawn over it and kept in turn.
    auto* pixels = static_cast<uint8_t*>(target.pixels);
    // Every row is restored because the target may be a different buffer from the one the snapshot
    // came from.
    const size_t pitchBytes = size_t(target.pitch) * (target.format.bitsPerPixel / 8);
    for (uint32_t y = 0; y < target.height; ++y)
        std::memcpy(pixels + y * pitchBytes, m_Pixels.data() + y * rowBytes, rowBytes);
    frame.Draw(lines);
    // Only the redrawn lines are copied back; the other rows of the snapshot already match the
    // screen.
    Keep(target, &lines);
    m_Paints = paints;
    m_nLastLines = 0;
    for (const WarpLines& l : lines)
        m_nLastLines += uint64_t(l.bottom - l.top);
}

void CWarpCache::Keep(const CSurface& target, const std::vector<WarpLines>* lines)
{
    const size_t rowBytes = RowBytes(target);
    m_Pixels.resize(rowBytes * target.height);
    auto keep = [&](uint32_t top, uint32_t bottom) {
        for (uint32_t y = top; y < bottom; ++y)
            std::memcpy(m_Pixels.data() + y * rowBytes, Row(target, y), rowBytes);
    };
    if (!lines)
        return keep(0, target.height);
    for (const WarpLines& l : *lines)
        keep(uint32_t(l.top), uint32_t(l.bottom));
}
