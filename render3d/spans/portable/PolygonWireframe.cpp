// "wireframe": the outline of each fan triangle in white, through the display's line drawing,
// clipped to the viewport. Each triangle's edges are drawn from vertex 0 to vertex i - 1, from
// i - 1 to i and from i to 0.
#include "display/Draw.h"
#include "render3d/software/FloatToInt.h"
#include "render3d/spans/portable/PortableRoutines.h"

namespace raster
{
namespace
{
CIntPoint Plot(const SoftVertex& v)
{
    return CIntPoint(TruncPortable(v.X), TruncPortable(v.Y));
}

void Line(const SoftVertex& from, const SoftVertex& to, const RasterState& s)
{
    CScreenRect clip;
    clip.top = s.ClipTop;
    clip.bottom = s.ClipBottomEnd - 1;
    clip.right = s.ClipRightEnd - 1;
    clip.left = TruncPortable(s.ClipLeftF);
    DrawLineInRect(*s.TargetSurface, Plot(from), Plot(to), clip, 0xFFFFFFFFu);
}
} // namespace

void PolygonWireframe()
{
    const RasterState& s = g_RasterState;
    const SoftVertex* v = s.VertexBuffer;
    const int count = static_cast<int>(s.VertexCursor - v);
    if (count < 3 || !s.TargetSurface)
        return;
    for (int i = 2; i < count; ++i)
    {
        Line(v[0], v[i - 1], s);
        Line(v[i - 1], v[i], s);
        Line(v[i], v[0], s);
    }
}
} // namespace raster
