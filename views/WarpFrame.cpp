/*
 * Records the panorama's polygons as snapshots of the shared warp rasterizer state, compares two
 * recordings, and replays them over horizontal bands of screen lines split across the thread
 * pool's parts. Add captures one polygon per call from the global state. SameAs decides whether a
 * cached picture still applies. Draw replays everything or only given lines, and AddLinesShowing
 * finds the lines on which a rectangle of a face's texture appears. MergeWarpLines keeps line
 * lists sorted, disjoint and non-empty. After a replay, the shared state's vertex list is left as
 * the last polygon's routine leaves it.
 */
#include "views/WarpFrame.h"

#include "display/ScreenRect.h"
#include "platform/system/ThreadPool.h"
#include "views/WarpRoutines.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace
{
// A vertex of a polygon being cut: screen position, and the reciprocal depth and texture
// coordinates times it, which all vary linearly over the screen.
struct CutVertex
{
    float x, y, w, uw, vw;
};

// Cuts the polygon to where value, a linear function of the screen given at each vertex, is not
// negative.
template <class Value>
void CutPolygon(std::vector<CutVertex>& polygon, Value value)
{
    // A single pass of polygon clipping against one edge. Each vertex with a non-negative value is
    // kept, and a new vertex is inserted wherever an edge changes sign.
    std::vector<CutVertex> out;
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i)
    {
        const CutVertex& a = polygon[i];
        const CutVertex& b = polygon[(i + 1) % n];
        const float va = value(a), vb = value(b);
        if (va >= 0.0f)
            out.push_back(a);
        if ((va >= 0.0f) != (vb >= 0.0f))
        {
            // The signs differ, so va - vb is never zero. For example, va = 2 and vb = -2 give t =
            // 0.5, the edge's midpoint.
            const float t = va / (va - vb);
            out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.w + t * (b.w - a.w),
                           a.uw + t * (b.uw - a.uw), a.vw + t * (b.vw - a.vw)});
        }
    }
    polygon.swap(out);
}

// Exact float comparison: any change in a vertex counts as a different drawing.
bool SameVertices(const SoftVertex* a, const SoftVertex* b, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].rhw != b[i].rhw || a[i].u != b[i].u || a[i].v != b[i].v)
            return false;
    return true;
}

// What makes two recorded states draw the same pixels from the same pictures (the target's
// memory aside: the screen's buffers change places from frame to frame).
bool SameDrawing(const WarpRasterizerState& a, const WarpRasterizerState& b)
{
    // Byte comparison for float and array fields, so 0 and -0 differ while a NaN matches itself.
    auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    return a.polygon == b.polygon && a.trapezoid == b.trapezoid && a.span == b.span && a.capability == b.capability &&
           a.key == b.key && a.target == b.target && a.targetBytesPerLine == b.targetBytesPerLine &&
           a.depthPixels == b.depthPixels && a.depthBytesPerLine == b.depthBytesPerLine && a.clipTop == b.clipTop &&
           a.clipBottom == b.clipBottom && a.clipLeft == b.clipLeft && a.clipRight == b.clipRight &&
           same(a.clipLeftF, b.clipLeftF) && same(a.clipRightF, b.clipRightF) && a.texels == b.texels &&
           a.texturePitch == b.texturePitch && same(a.pitchWord, b.pitchWord) && same(a.uScale, b.uScale) &&
           same(a.vScale, b.vScale) && a.lastRowOffset == b.lastRowOffset && same(a.shiftPair, b.shiftPair) &&
           a.fractionBits == b.fractionBits && same(a.coordinateShift, b.coordinateShift) &&
           a.textureWidth == b.textureWidth && a.textureHeight == b.textureHeight && a.depthTexels == b.depthTexels &&
           same(a.channelWords, b.channelWords) && same(a.channelShift, b.channelShift) &&
           a.maskLines == b.maskLines && a.maskLineCount == b.maskLineCount && a.maskHalfWidth == b.maskHalfWidth &&
           a.maskBlockShift == b.maskBlockShift && a.maskBlockMask == b.maskBlockMask &&
           same(a.depthPlane32, b.depthPlane32) && same(a.depthPlane16, b.depthPlane16) &&
           a.depthOffset16 == b.depthOffset16 && a.simdFeatures == b.simdFeatures;
}
} // namespace

void MergeWarpLines(std::vector<WarpLines>& lines)
{
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const WarpLines& l) { return l.top >= l.bottom; }),
                lines.end());
    std::sort(lines.begin(), lines.end(), [](const WarpLines& a, const WarpLines& b) { return a.top < b.top; });
    size_t kept = 0;
    for (const WarpLines& l : lines)
    {
        // Touching ranges also join: [0,5) followed by [5,8) becomes [0,8).
        if (kept > 0 && l.top <= lines[kept - 1].bottom)
            lines[kept - 1].bottom = std::max(lines[kept - 1].bottom, l.bottom);
        else
            lines[kept++] = l;
    }
    lines.resize(kept);
}

void CWarpFrame::Add(int32_t face)
{
    const WarpRasterizerState& state = GetWarpRasterizerState();
    const std::ptrdiff_t count = state.cursor - state.vertices;
    // Nothing is recorded when there is no polygon routine, or when the vertex count lies outside
    // 3 to kVertexCount.
    if (!state.polygon || count < 3 || count > WarpRasterizerState::kVertexCount)
        return;
    Polygon& polygon = m_Polygons.emplace_back();
    polygon.face = face;
    polygon.count = int32_t(count);
    polygon.state = state;
    // The copied cursor still points into the shared state's array, so it is re-pointed into this
    // copy's own vertices.
    polygon.state.cursor = polygon.state.vertices + count;
}

bool CWarpFrame::SameAs(const CWarpFrame& other) const
{
    if (m_Polygons.size() != other.m_Polygons.size())
        return false;
    for (size_t i = 0; i < m_Polygons.size(); ++i)
    {
        const Polygon &a = m_Polygons[i], &b = other.m_Polygons[i];
        if (a.face != b.face || a.count != b.count || !SameDrawing(a.state, b.state) ||
            !SameVertices(a.state.vertices, b.state.vertices, a.count))
            return false;
    }
    return true;
}

WarpLines CWarpFrame::Extent(const Polygon& polygon)
{
    // The vertices are moved by half a pixel when drawn.
    const WarpRasterizerState& state = polygon.state;
    // The result starts as the clip range and is narrowed to the vertices' rows; if any y is not
    // finite, the whole clip range is used.
    int64_t top = state.clipTop, bottom = state.clipBottom;
    float minY = state.vertices[0].y, maxY = minY;
    for (int32_t i = 1; i < polygon.count; ++i)
    {
        minY = std::min(minY, state.vertices[i].y);
        maxY = std::max(maxY, state.vertices[i].y);
    }
    if (std::isfinite(minY) && std::isfinite(maxY))
    {
        top = std::max<int64_t>(top, int64_t(std::max(std::floor(minY), -4e9f)));
        bottom = std::min<int64_t>(bottom, int64_t(std::min(std::ceil(maxY), 4e9f)) + 2);
    }
    // Bottom is raised to top when the clip excludes the polygon, giving an empty range rather
    // than an inverted one.
    return {int32_t(top), int32_t(std::max(top, bottom))};
}

void CWarpFrame::Draw() const
{
    std::vector<WarpLines> pieces;
    for (const Polygon& polygon : m_Polygons)
        pieces.push_back(Extent(polygon));
    MergeWarpLines(pieces);
    DrawPieces(pieces);
}

void CWarpFrame::Draw(const std::vector<WarpLines>& lines) const
{
    std::vector<WarpLines> extents;
    for (const Polygon& polygon : m_Polygons)
        extents.push_back(Extent(polygon));
    MergeWarpLines(extents);
    std::vector<WarpLines> pieces;
    for (const WarpLines& l : lines)
        for (const WarpLines& e : extents)
            pieces.push_back({std::max(l.top, e.top), std::min(l.bottom, e.bottom)});
    MergeWarpLines(pieces);
    DrawPieces(pieces);
}

void CWarpFrame::DrawPieces(const std::vector<WarpLines>& pieces) const
{
    if (m_Polygons.empty())
        return;
    uint64_t pixels = 0;
    int32_t width = 0;
    // The widest clip width stands in for each line's width when the thread pool estimates the
    // work.
    for (const Polygon& polygon : m_Polygons)
        width = std::max(width, polygon.state.clipRight - polygon.state.clipLeft);
    for (const WarpLines& piece : pieces)
        pixels += uint64_t(piece.bottom - piece.top) * uint64_t(std::max(width, 1));
    CThreadPool& pool = CThreadPool::Get();
    // The warp copies a texel a pixel: on several cores its bands' own set-up and memory traffic
    // cost more processor time than they save below a million pixels or so, so a frame of the
    // game's screen (1024 x 768 at most) is drawn by the caller alone.
    constexpr uint64_t kWarpPixelsPerPart = 1 << 20;
    const uint32_t parts = pool.PartsForPixels(pixels, kWarpPixelsPerPart);

    // The vertex list as the last polygon's routine leaves it, kept by the first part.
    const Polygon& last = m_Polygons.back();
    SoftVertex left[WarpRasterizerState::kVertexCount];
    bool kept = false;
    auto run = [&](const Polygon& polygon, int32_t top, int32_t bottom, bool keep) {
        // Each call works on its own copy of the state, so parts running at the same time do not
        // share vertex lists or bands.
        WarpRasterizerState own = polygon.state;
        own.cursor = own.vertices + polygon.count;
        own.bandTop = top;
        own.bandBottom = bottom;
        RunWarpPolygonOn(own);
        if (keep)
        {
            std::copy(own.vertices, own.vertices + polygon.count, left);
            kept = true;
        }
    };
    pool.Run(parts, [&](uint32_t part) {
        for (const WarpLines& piece : pieces)
        {
            const int64_t lines = int64_t(piece.bottom) - piece.top;
            const int32_t top = int32_t(piece.top + lines * part / parts);
            const int32_t bottom = int32_t(piece.top + lines * (part + 1) / parts);
            if (top >= bottom)
                continue;
            for (const Polygon& polygon : m_Polygons)
                run(polygon, top, bottom, part == 0 && &polygon == &last);
        }
    });
    // When part 0 ran nothing, for example because there were no pieces, the last polygon is run
    // once more with a band whose top lies past its bottom, just to obtain its vertex list.
    if (!kept)
        run(last, INT32_MAX, INT32_MIN, true);
    WarpRasterizerState& shared = GetWarpRasterizerState();
    // Hands the last routine's vertex list back to the shared state, as a direct draw of the last
    // polygon would have left it.
    std::copy(left, left + last.count, shared.vertices);
    shared.cursor = shared.vertices + last.count;
}

void CWarpFrame::AddLinesShowing(int32_t face, const CScreenRect& texels, int32_t margin,
                                 std::vector<WarpLines>& lines) const
{
    for (const Polygon& polygon : m_Polygons)
    {
        const WarpRasterizerState& state = polygon.state;
        if (polygon.face != face || state.textureWidth <= 0 || state.textureHeight <= 0)
            continue;
        // The rectangle in texture coordinates (0 to 1 over the picture).
        const float w = float(state.textureWidth), h = float(state.textureHeight);
        // The rectangle's right and bottom edges are inclusive, hence the +1. For example, texels
        // 10 to 19 with a margin of 4 on a 256-wide texture give u from 6/256 to 24/256.
        const float u0 = float(texels.left - margin) / w, u1 = float(texels.right + 1 + margin) / w;
        const float v0 = float(texels.top - margin) / h, v1 = float(texels.bottom + 1 + margin) / h;
        std::vector<CutVertex> cut;
        for (int32_t i = 0; i < polygon.count; ++i)
        {
            const SoftVertex& v = state.vertices[i];
            // The texture coordinates are multiplied by rhw because u·rhw and v·rhw, unlike u and
            // v, vary linearly across the screen, so cuts and interpolation stay exact.
            cut.push_back({v.x, v.y, v.rhw, v.u * v.rhw, v.v * v.rhw});
        }
        // With w positive, u ≥ u0 is the same test as uw − u0·w ≥ 0, so the four cuts keep the
        // part of the polygon inside the rectangle.
        CutPolygon(cut, [u0](const CutVertex& c) { return c.uw - u0 * c.w; });
        CutPolygon(cut, [u1](const CutVertex& c) { return u1 * c.w - c.uw; });
        CutPolygon(cut, [v0](const CutVertex& c) { return c.vw - v0 * c.w; });
        CutPolygon(cut, [v1](const CutVertex& c) { return v1 * c.w - c.vw; });
        if (cut.empty())
            continue;
        float minY = cut[0].y, maxY = minY;
        for (const CutVertex& c : cut)
        {
            minY = std::min(minY, c.y);
            maxY = std::max(maxY, c.y);
        }
        if (!std::isfinite(minY) || !std::isfinite(maxY))
        {
            // Non-finite cut positions fall back to the polygon's whole extent.
            lines.push_back(Extent(polygon));
            continue;
        }
        // Two lines more on each side: the routines move the vertices by half a pixel and step
        // their edges line by line.
        const WarpLines extent = Extent(polygon);
        // The result stays within the polygon's own extent.
        const int64_t top = std::max<int64_t>(extent.top, int64_t(std::max(std::floor(minY), -4e9f)) - 2);
        const int64_t bottom = std::min<int64_t>(extent.bottom, int64_t(std::min(std::ceil(maxY), 4e9f)) + 3);
        if (top < bottom)
            lines.push_back({int32_t(top), int32_t(bottom)});
    }
}
