// The portable polygon routine: the fan, the vertex preparation, the sorting of each triangle's
// vertices and the set-up of its three edges.
#include "render3d/spans/portable/PortableRoutines.h"

#include "render3d/software/FloatToInt.h"

#include <algorithm>
#include <utility>

namespace raster
{
namespace
{
// This is 2^31. Without fast perspective, W is scaled by it once per vertex so the spans truncate
// it straight into 32-bit z; perspective spans apply the same factor themselves.
constexpr float kTwoPow31 = 2147483648.0f;

bool IsFastPerspective(uint32_t caps)
{
    return (caps & CAPS_FAST_PERSPECTIVE) && (caps & CAPS_INTERPOLATE_W);
}

// Changes the vertex in place, so each vertex must be prepared exactly once; PolygonC keeps to
// that.
void PrepareVertex(SoftVertex& v, const RasterState& s)
{
    const uint32_t caps = s.CurrentCaps;
    v.X += 0.5f;
    v.Y += 0.5f;
    v.U *= s.UScale;
    v.V *= s.VScale;
    if (IsFastPerspective(caps))
    {
        v.U *= v.W;
        v.V *= v.W;
    }
    else
        v.W *= kTwoPow31;
    // Intensities above 1 become 32767; 0.5 becomes 16383.5.
    if (caps & CAPS_GOURAUD_MONO)
        v.Term2 = std::min(v.Term2, 1.0f) * 32767.0f;
}

// Orders A, B, C (vertex 0, the previous vertex, the new one) into top, middle and bottom.
void SortVertices(const SoftVertex* a, const SoftVertex* b, const SoftVertex* c, const SoftVertex*& top,
                  const SoftVertex*& middle, const SoftVertex*& bottom)
{
    if (a->Y > b->Y)
    {
        if (b->Y > c->Y)
            top = c, middle = b, bottom = a;
        else if (c->Y > a->Y)
            top = b, middle = a, bottom = c;
        else
            top = b, middle = c, bottom = a;
    }
    else
    {
        if (b->Y < c->Y)
            top = a, middle = b, bottom = c;
        else if (c->Y < a->Y)
            top = c, middle = a, bottom = b;
        else
            top = a, middle = c, bottom = b;
    }
    // On equal Y the left vertex of a flat top becomes top, and the right vertex of a flat bottom
    // becomes middle, with the left one as bottom.
    if (middle->Y == top->Y && middle->X < top->X)
        std::swap(top, middle);
    if (middle->Y == bottom->Y && middle->X < bottom->X)
        std::swap(middle, bottom);
}

void DrawTriangle(const SoftVertex* a, const SoftVertex* b, const SoftVertex* c, RasterState& s)
{
    const SoftVertex *top, *middle, *bottom;
    SortVertices(a, b, c, top, middle, bottom);

    RasterEdge longEdge, upper, lower;
    // The long edge spans the whole triangle; if it covers no visible line, nothing is drawn.
    SetupEdgeC(*top, *bottom, longEdge, false);
    if (longEdge.IsEmpty())
        return;
    SetupEdgeC(*top, *middle, upper, false);
    if (upper.IsEmpty())
    {
        SetupEdgeC(*middle, *bottom, lower, false);
        s.NextLeftEdge = nullptr;
        s.NextRightEdge = nullptr;
        if (longEdge.X < lower.X)
            s.LeftEdgeList = &longEdge, s.RightEdgeList = &lower;
        else
            s.LeftEdgeList = &lower, s.RightEdgeList = &longEdge;
    }
    else
    {
        // Both edges leave the top vertex from the same line, so the one with the smaller slope
        // lies to the left below it.
        if (longEdge.DxDy < upper.DxDy)
            s.LeftEdgeList = &longEdge, s.RightEdgeList = &upper;
        else
            s.LeftEdgeList = &upper, s.RightEdgeList = &longEdge;
        // A middle vertex right of both others makes the lower edge a right edge: x alone.
        const bool xOnly = top->X < middle->X && bottom->X < middle->X;
        SetupEdgeC(*middle, *bottom, lower, xOnly);
        if (lower.IsEmpty())
            s.NextLeftEdge = nullptr, s.NextRightEdge = nullptr;
        else if (s.LeftEdgeList->EndLine > s.RightEdgeList->EndLine)
            s.NextLeftEdge = s.LeftEdgeList, s.NextRightEdge = &lower;
        else
            s.NextLeftEdge = &lower, s.NextRightEdge = s.RightEdgeList;
    }
    if (s.TrapezoidRoutine)
        s.TrapezoidRoutine();
    // The edges live only for this call.
    s.LeftEdgeList = s.RightEdgeList = s.NextLeftEdge = s.NextRightEdge = nullptr;
}
} // namespace

void SetupEdgeC(const SoftVertex& a, const SoftVertex& b, RasterEdge& edge, bool xOnly)
{
    const RasterState& s = g_RasterState;
    // DxDy is set first, so every early return leaves the edge marked empty with its other fields
    // untouched.
    edge.DxDy = FLT_MAX;
    if (TruncPortable(a.Y) == TruncPortable(b.Y))
        return;
    const SoftVertex* p = &a;
    const SoftVertex* q = &b;
    if (q->Y < p->Y)
        std::swap(p, q);
    const int32_t top = TruncPortable(p->Y);
    // Computed in 64 bits; edges that start on or below the last clip line are rejected.
    const int64_t lastRow = int64_t(s.ClipBottomEnd) - 1;
    if (top >= lastRow)
        return;
    const int32_t bottom = TruncPortable(q->Y);
    if (bottom <= s.ClipTop)
        return;
    const float invDy = 1.0f / (q->Y - p->Y);
    // Clamped to the clip: with ClipBottomEnd 480, a bottom of 500 gives EndLine 480.
    edge.EndLine = bottom >= lastRow ? s.ClipBottomEnd : bottom;
    edge.FirstLine = std::max(top, s.ClipTop);
    // Distance from the upper vertex to the centre of the first drawn line, which is larger when
    // ClipTop clipped the start.
    const float d = float(edge.FirstLine + 1) - p->Y;
    edge.DxDy = (q->X - p->X) * invDy;
    edge.X = p->X + edge.DxDy * d;
    if (xOnly)
        return;
    const uint32_t caps = s.CurrentCaps;
    if (caps & CAPS_INTERPOLATE_W)
    {
        edge.DwDy = (q->W - p->W) * invDy;
        edge.W = p->W + edge.DwDy * d;
    }
    if (caps & CAPS_TEXTURED)
    {
        edge.DuDy = (q->U - p->U) * invDy;
        edge.U = p->U + edge.DuDy * d;
        edge.DvDy = (q->V - p->V) * invDy;
        edge.V = p->V + edge.DvDy * d;
    }
    if (caps & CAPS_GOURAUD_MONO)
    {
        edge.DiDy = (q->Term2 - p->Term2) * invDy;
        edge.I = p->Term2 + edge.DiDy * d;
    }
}

void PolygonC()
{
    RasterState& s = g_RasterState;
    SoftVertex* v = s.VertexBuffer;
    const int count = static_cast<int>(s.VertexCursor - v);
    // The first two vertices are prepared up front, as the first fan triangle needs them.
    for (int i = 0; i < count && i < 2; ++i)
        PrepareVertex(v[i], s);
    for (int i = 2; i < count; ++i)
    {
        PrepareVertex(v[i], s);
        // Fan triangle (0, i - 1, i); fewer than three vertices draw nothing.
        DrawTriangle(&v[0], &v[i - 1], &v[i], s);
    }
}
} // namespace raster
