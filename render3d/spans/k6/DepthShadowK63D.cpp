// The depth-only and shadow routines of the K6-2 family on the Pentium triangle template: single
// precision rounding to nearest, every division by the 14-bit reciprocal estimate, every
// conversion the saturating pf2id rule.
#include "render3d/spans/k6/DepthShadowK63D.h"

#include "render3d/spans/pentium/DepthShadow.h"

namespace raster
{
namespace
{
using Math = cpumath::K6Math;
using pentium::DepthOnlyMember;
using pentium::DesignK6;
using pentium::ShadowMember;

// The K6-2 shadow span over the handed line: q in two pairs of columns (all four carried),
// single precision, both reciprocals the 14-bit estimate; pixels without a stored depth skipped
// before any arithmetic.
template <class Sink>
void ShadowLineK6(const RasterState& s, Sink&& sink)
{
    const int32_t xl = s.MmxSpanLeft;
    const int32_t xr = s.MmxSpanRight;
    const uint8_t* zRow = s.MmxZRow;
    if (!zRow || xl >= xr)
        return;
    const float(&m)[4][4] = s.ShadowMatrix;
    const float x0 = float(xl);
    float q[4];
    for (int k = 0; k < 4; ++k)
        q[k] = x0 * m[1][k] + s.ShadowLine[k];
    for (int32_t x = xl; x < xr; ++x)
    {
        const int32_t zs = pentium::StoredDepth(zRow, x);
        if (zs > 0)
        {
            const float t = pentium::kShadowDepthScale * ReciprocalEstimate(float(zs));
            const float h = t * q[0] + m[3][0];
            const float hu = t * q[2] + m[3][2];
            const float hv = t * q[3] + m[3][3];
            const float r = ReciprocalEstimate(h);
            const int32_t u = TruncK6(hu * r + s.ShadowOffsetU);
            const int32_t v = TruncK6(hv * r + s.ShadowOffsetV);
            if (!(u & s.NegTextureWidth) && !(v & s.NegTextureHeight))
                sink(x, u, v, TruncK6(r * pentium::kLightDepthScale));
        }
        for (int k = 0; k < 4; ++k)
            q[k] += m[1][k];
    }
}
} // namespace

void PolygonDepthOnlyK63D() { pentium::DrawPolygon<Math, DepthOnlyMember, DesignK6>(); }
void TrapezoidDepthOnlyK63D() { pentium::DrawTrapezoids<Math, DepthOnlyMember, DesignK6>(); }
void PolygonShadowFlatK63D() { pentium::DrawPolygon<Math, ShadowMember, DesignK6>(); }
void TrapezoidShadowFlatK63D() { pentium::DrawShadowTrapezoids<Math, DesignK6, 0xF>(); }

void SpanZi32b32K63D() { pentium::DepthSpan<Math, 4>(); }
void SpanZi32b15K63D() { pentium::DepthSpan<Math, 2>(); }

void SpanShadowFlatK63D()
{
    const RasterState& s = g_RasterState;
    if (!s.MmxTargetRow || !s.TexelBase)
        return;
    ShadowLineK6(s, pentium::ShadowPainter(s));
}

std::vector<ShadowSample> TraceShadowFlatK63D()
{
    std::vector<ShadowSample> out;
    ShadowLineK6(g_RasterState, [&](int32_t x, int32_t u, int32_t v, int32_t d) { out.push_back({x, u, v, d}); });
    return out;
}
} // namespace raster
