// The portable trapezoid routine: the triangle's gradients along x once, then line by line the
// clipped span between the left and the right edge, the upper section and then the lower.
#include "render3d/spans/portable/PortableRoutines.h"

#include "render3d/software/FloatToInt.h"

#include <algorithm>
#include <cstddef>

namespace raster
{
namespace
{
// 2^31: in the perspective case the w gradient becomes a fixed value with 31 fraction bits, so
// 0.001 gives 2147483.
constexpr float kTwoPow31 = 2147483648.0f;

// Row start of line y in a buffer that may be absent.
uint8_t* RowStart(uint8_t* base, int32_t y, int32_t rowBytes)
{
    // The y offset is widened to ptrdiff_t before the multiply; an absent buffer stays null here
    // and NextRow keeps it null.
    return base ? base + ptrdiff_t(y) * rowBytes : nullptr;
}

uint8_t* NextRow(uint8_t* row, int32_t rowBytes)
{
    return row ? row + rowBytes : nullptr;
}

// Keeps only the integer part, scaled by 64: 2.9 gives 128 and -1.7 gives -64.
int32_t FixedStep(float gradient)
{
    // trunc(gradient) << 6, without shifting a negative value.
    return static_cast<int32_t>(static_cast<uint32_t>(TruncPortable(gradient)) << 6);
}

// Draws the current line's span, then moves the rows and edge values one line down; w, u, v and i
// advance on the left edge only, and the right edge supplies just x.
void StepLine(RasterState& s, RasterEdge& left, RasterEdge& right)
{
    const uint32_t caps = s.CurrentCaps;
    // Both ends are truncated and clipped, so left.X 10.7 and right.X 10.9 both give 10 and the
    // line draws nothing.
    const int32_t xl = std::max(TruncPortable(s.ClipLeftF), TruncPortable(left.X));
    int32_t xr = TruncPortable(right.X);
    if (xr >= s.ClipRightEnd)
        xr = s.ClipRightEnd;
    s.SpanLeft = xl;
    s.SpanRight = xr;
    // Rows and edges advance even for an empty or skipped span, so the next line starts in the
    // right place.
    if (xl < xr && s.SpanRoutine)
        s.SpanRoutine();
    s.TargetRow = NextRow(s.TargetRow, s.TargetRowBytes);
    right.X += right.DxDy;
    left.X += left.DxDy;
    if (caps & (CAPS_Z_TEST | CAPS_INTERPOLATE_W))
        s.ZRow = NextRow(s.ZRow, s.ZRowBytes);
    if (caps & CAPS_INTERPOLATE_W)
        left.W += left.DwDy;
    if (caps & CAPS_TEXTURED)
    {
        left.U += left.DuDy;
        left.V += left.DvDy;
    }
    if (caps & CAPS_GOURAUD_MONO)
        left.I += left.DiDy;
    // Keeps ShadowLine[k] equal to y times ShadowMatrix[0][k] plus ShadowMatrix[2][k] for the line
    // about to be drawn; component 1 is left alone.
    if (caps & CAPS_SHADOW_PLANES)
        for (int k : {0, 2, 3})
            s.ShadowLine[k] += s.ShadowMatrix[0][k];
}

// Runs lines from up to but not including to; from >= to draws nothing.
void RunLines(RasterState& s, int32_t from, int32_t to, RasterEdge& left, RasterEdge& right)
{
    for (int32_t y = from; y < to; ++y)
        StepLine(s, left, right);
}

void ComputeGradients(RasterState& s, const RasterEdge& l, const RasterEdge& r, int32_t y0)
{
    const uint32_t caps = s.CurrentCaps;
    const bool perspective = (caps & CAPS_FAST_PERSPECTIVE) && (caps & CAPS_INTERPOLATE_W);
    // An x gradient is the change between the edges per line divided by the change in width per
    // line: left DxDy 0, right DxDy 2, DuDy 0 and 4 give DuDx 2.
    const float invDx = 1.0f / (r.DxDy - l.DxDy);
    if (caps & CAPS_INTERPOLATE_W)
    {
        s.DwDx = (r.DwDy - l.DwDy) * invDx;
        s.DwDx32 = s.DwDx * 32.0f;
        // With perspective, the step is scaled by 2^31 in double before truncating; without it, it
        // is simply truncated.
        s.DwDxFixed = perspective ? TruncPortable(double(s.DwDx) * kTwoPow31) : TruncPortable(s.DwDx);
    }
    if (caps & CAPS_TEXTURED)
    {
        s.DuDx = (r.DuDy - l.DuDy) * invDx;
        s.DvDx = (r.DvDy - l.DvDy) * invDx;
        // Perspective keeps u and v steps over 32 pixels; the affine path keeps integer steps
        // times 64.
        if (perspective)
        {
            s.DuDx32 = s.DuDx * 32.0f;
            s.DvDx32 = s.DvDx * 32.0f;
        }
        else
        {
            s.DuDxFixed = FixedStep(s.DuDx);
            s.DvDxFixed = FixedStep(s.DvDx);
        }
    }
    if (caps & CAPS_GOURAUD_MONO)
    {
        s.DiDx = (r.DiDy - l.DiDy) * invDx;
        s.DiDxFixed = TruncPortable(s.DiDx);
    }
    if (caps & CAPS_SHADOW_PLANES)
        for (int k : {0, 2, 3})
            s.ShadowLine[k] = float(y0) * s.ShadowMatrix[0][k] + s.ShadowMatrix[2][k];
}
} // namespace

// Gradients come from the first edge pair and serve both sections; the upper section stops where
// the earlier edge ends, and the lower one runs with the next pair up to the next left edge's end
// line.
void TrapezoidC()
{
    RasterState& s = g_RasterState;
    RasterEdge* l = s.LeftEdgeList;
    RasterEdge* r = s.RightEdgeList;
    if (!l || !r)
        return;
    const int32_t y0 = l->FirstLine;
    s.CurrentEdge = l;
    s.TargetRow = RowStart(s.TargetPixels, y0, s.TargetRowBytes);
    s.ZRow = RowStart(s.ZPixels, y0, s.ZRowBytes);
    ComputeGradients(s, *l, *r, y0);
    // A left edge ending at 40 and a right one at 25 give upper lines y0 to 24, with the lower
    // section starting at 25.
    const int32_t end = std::min(l->EndLine, r->EndLine);
    RunLines(s, y0, end, *l, *r);
    if (s.NextLeftEdge && s.NextRightEdge)
    {
        s.CurrentEdge = s.NextLeftEdge;
        DrawSectionC(end, s.NextLeftEdge->EndLine, s.NextLeftEdge, s.NextRightEdge);
    }
}

void DrawSectionC(int32_t from, int32_t to, RasterEdge* left, RasterEdge* right)
{
    RasterState& s = g_RasterState;
    if (from >= to)
        return;
    // The rows continue from the upper section; set from the line itself, they stay on it even
    // when the upper section had no line.
    s.TargetRow = RowStart(s.TargetPixels, from, s.TargetRowBytes);
    if (s.CurrentCaps & (CAPS_Z_TEST | CAPS_INTERPOLATE_W))
        s.ZRow = RowStart(s.ZPixels, from, s.ZRowBytes);
    RunLines(s, from, to, *left, *right);
}
} // namespace raster
