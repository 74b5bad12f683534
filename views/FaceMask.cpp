/*
 * Keeps a coarse coverage mask with a word of bits for each line, where each bit marks a block of
 * columns whose width is a power of two and bit 63 is the leftmost block. Rectangles and polygons
 * OR runs of bits into lines and widen a box of marked lines and columns. Reset clears only the
 * lines inside that box, and only when something was marked since the last clear. Resize must come
 * first, because it sets the line count and the block width that every marking step divides by.
 */
#include "views/FaceMask.h"

#include <algorithm>
#include <cmath>

void CFaceMask::Resize(uint32_t width, uint32_t lines)
{
    m_Lines.assign(lines, 0);
    ResetBounds();
    m_bDirty = 0;
    // Rounded up, so that the last column still falls in block 63.
    const uint32_t quotient = width / m_nBlocksPerLine + (width % m_nBlocksPerLine != 0 ? 1 : 0);
    m_nBlockWidth = 1;
    // With 64 blocks per line, a width of 1000 gives quotient 16 and block width 16, while 1100
    // gives 18, raised to 32.
    while (m_nBlockWidth < quotient)
        m_nBlockWidth <<= 1;
    m_nLastColumn = int32_t(width) - 1;
}

void CFaceMask::ResetBounds()
{
    // These sentinel extremes let the first ExtendBounds take its values as given.
    m_nFirstLine = std::numeric_limits<int32_t>::max();
    m_nLastLine = std::numeric_limits<int32_t>::min();
    m_nRightColumn = std::numeric_limits<int32_t>::min();
    m_nLeftColumn = std::numeric_limits<int32_t>::max();
}

void CFaceMask::ExtendBounds(int32_t top, int32_t bottom, int32_t left, int32_t right)
{
    m_nFirstLine = std::min(m_nFirstLine, top);
    m_nLastLine = std::max(m_nLastLine, bottom);
    m_nLeftColumn = std::min(m_nLeftColumn, left);
    m_nRightColumn = std::max(m_nRightColumn, right);
    m_bDirty = 1;
}

uint64_t CFaceMask::BlockRun(int32_t left, int32_t right) const
{
    if (left < 0 || right < left)
        return 0;
    const uint32_t last = m_nBlocksPerLine - 1;
    // Columns past the last block fall into it. With block width 16, columns 5 to 40 give blocks 0
    // to 2, so count is 3, and the run 111 shifted left by 61 sets bits 63, 62 and 61.
    const uint32_t a = std::min(uint32_t(left) / m_nBlockWidth, last);
    const uint32_t c = std::min(uint32_t(right) / m_nBlockWidth, last);
    // Bits 63 - a down to 63 - c.
    const uint32_t count = c - a + 1;
    const uint64_t run = count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
    return run << (63 - c);
}

void CFaceMask::AddRect(const CScreenRect& rect)
{
    const int32_t top = std::max(rect.top, 0);
    const int32_t bottom = std::min<int64_t>(rect.bottom, int64_t(m_Lines.size()) - 1);
    const int32_t left = std::max(rect.left, 0);
    const int32_t right = std::min(rect.right, m_nLastColumn);
    if (top > bottom || left > right)
        return;
    ExtendBounds(top, bottom, left, right);
    const uint64_t word = BlockRun(left, right);
    for (int32_t y = top; y <= bottom; ++y)
        m_Lines[size_t(y)] |= word;
}

void CFaceMask::Reset()
{
    if (!m_bDirty)
        return;
    // Only lines from the first to the last marked one can hold bits.
    if (!m_Lines.empty() && m_nFirstLine <= m_nLastLine)
        std::fill(m_Lines.begin() + m_nFirstLine, m_Lines.begin() + m_nLastLine + 1, 0);
    m_bDirty = 0;
    ResetBounds();
}

void CFaceMask::AddPolygon(const CIntPoint* points, int32_t count) { MarkPolygon(points, count, true); }

void CFaceMask::AddConvexPolygon(const CIntPoint* points, int32_t count) { MarkPolygon(points, count, false); }

namespace
{
// How often the vertical direction of travel changes along the outline from the point at index
// start back to it; edges of zero height are passed over.
int32_t DirectionChanges(const CIntPoint* points, int32_t count, int32_t start)
{
    int32_t changes = 0, direction = 0;
    for (int32_t k = 0; k < count; ++k)
    {
        const CIntPoint& from = points[(start + k) % count];
        const CIntPoint& to = points[(start + k + 1) % count];
        const int32_t d = to.y > from.y ? 1 : to.y < from.y ? -1 : 0;
        if (d == 0)
            continue;
        // A y-monotone outline goes down once and up once, giving one change. The walk is cyclic,
        // so the edge back to start counts. A W-shaped outline gives three.
        if (direction != 0 && d != direction)
            ++changes;
        direction = d;
    }
    return changes;
}

// One side of the outline, walked edge by edge downwards from the topmost point.
struct Chain
{
    const CIntPoint* points;
    int32_t count;
    int32_t step; // +1 through the following points, -1 through the preceding ones
    int32_t from, to;
    int32_t edges = 1;

    // Adding n keeps the index non-negative when s is -1.
    Chain(const CIntPoint* p, int32_t n, int32_t s, int32_t top)
        : points(p), count(n), step(s), from(top), to((top + s + n) % n)
    {
    }
    void Next()
    {
        from = to;
        to = (to + step + count) % count;
        ++edges;
    }
    // The x range of the current edge on line y: one point of a sloped edge, the whole of a flat one.
    void Range(int32_t y, float& low, float& high) const
    {
        const CIntPoint& a = points[from];
        const CIntPoint& b = points[to];
        if (a.y == b.y)
        {
            low = float(std::min(a.x, b.x));
            high = float(std::max(a.x, b.x));
            return;
        }
        const float slope = float(b.x - a.x) / float(b.y - a.y);
        low = high = float(a.x) + slope * float(y - a.y);
    }
};
} // namespace

void CFaceMask::MarkPolygon(const CIntPoint* points, int32_t count, bool splitWhenNotMonotone)
{
    if (!points || count < 1 || m_Lines.empty())
        return;
    int32_t minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y, top = 0;
    for (int32_t i = 1; i < count; ++i)
    {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        if (points[i].y < minY)
        {
            minY = points[i].y;
            top = i;
        }
        maxY = std::max(maxY, points[i].y);
    }
    const int32_t lastLine = int32_t(m_Lines.size()) - 1;
    // The polygon is skipped when its box starts below the last line or at or past the last
    // column, or ends at line or column 0 or before it.
    if (!(minY <= lastLine && minX < m_nLastColumn && maxY >= 1 && maxX >= 1))
        return;

    // Two chains from the top cannot bound a non-monotone outline, so it is cut into a fan of
    // triangles from point 0, and each triangle is marked on its own.
    if (splitWhenNotMonotone && count > 3 && DirectionChanges(points, count, top) > 1)
    {
        for (int32_t i = 1; i + 1 < count; ++i)
        {
            const CIntPoint triangle[3] = {points[0], points[i], points[i + 1]};
            AddPolygon(triangle, 3);
        }
        return;
    }

    Chain forward(points, count, 1, top), backward(points, count, -1, top);
    const int32_t lastY = std::min(maxY, lastLine);
    for (int32_t y = minY; y <= lastY; ++y)
    {
        // Each chain moves on to the edge that reaches this line, until the two have met.
        while (points[forward.to].y < y && forward.edges + backward.edges < count)
            forward.Next();
        while (points[backward.to].y < y && forward.edges + backward.edges < count)
            backward.Next();
        if (y < 0)
            continue;
        float lowA, highA, lowB, highB;
        forward.Range(y, lowA, highA);
        backward.Range(y, lowB, highB);
        // The span is the union of both chains' ranges.
        const float left = std::min(lowA, lowB), right = std::max(highA, highB);
        if (!(left <= float(m_nLastColumn)) || !(right >= 0.0f))
            continue;
        const int32_t l = int32_t(std::max(left, 0.0f));
        const int32_t r = int32_t(std::min(right, float(m_nLastColumn)));
        m_Lines[size_t(y)] |= BlockRun(l, r);
    }
    ExtendBounds(std::max(minY, 0), std::min(maxY, lastLine), std::max(minX, 0), std::min(maxX, m_nLastColumn));
}
