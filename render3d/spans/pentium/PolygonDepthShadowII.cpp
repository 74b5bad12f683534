// The depth-only and shadow polygon and trapezoid routines of the Pentium II family (records of
// keys 0x628, 0x2008 and 0x2020) and their spans: the depth-only spans, shared with the Pentium
// MMX record "Zi32b15AsmMMX3", the x87 span of "ShadowFlatPII" and the SSE span of
// "ShadowFlatP!!!". Everything runs inside the polygon routine's round-toward-zero guard, the SSE
// span inside its own MXCSR guard besides; this file is built with -frounding-math, so that the
// compiler keeps every operation inside them.
#include "render3d/spans/pentium/DepthShadowRoutines.h"

#include "platform/cpu/FloatRounding.h"
#include "render3d/spans/pentium/DepthShadow.h"

#include <xmmintrin.h>

namespace raster
{
namespace
{
using Math = cpumath::X87Math;
using pentium::DepthOnlyMember;
using pentium::DesignII;
using pentium::ShadowMember;

template <class M>
__attribute__((noinline)) void PolygonBody()
{
    pentium::DrawPolygon<Math, M, DesignII>();
}

template <class M>
void Polygon()
{
    CScopedRoundTowardZero rounding;
    PolygonBody<M>();
}

// The x87 shadow span over the handed line; sink(x, u, v, d) for every pixel that projects into
// the map. The running terms q stay in 53-bit precision for the whole line.
template <class Sink>
void ShadowLineX87(const RasterState& s, Sink&& sink)
{
    const int32_t xl = s.MmxSpanLeft;
    const int32_t xr = s.MmxSpanRight;
    const uint8_t* zRow = s.MmxZRow;
    if (!zRow || xl >= xr)
        return;
    const float(&m)[4][4] = s.ShadowMatrix;
    const double x0 = double(xl);
    double q0 = x0 * double(m[1][0]) + double(s.ShadowLine[0]);
    double q2 = x0 * double(m[1][2]) + double(s.ShadowLine[2]);
    double q3 = x0 * double(m[1][3]) + double(s.ShadowLine[3]);
    for (int32_t x = xl; x < xr; ++x)
    {
        const int32_t zs = pentium::StoredDepth(zRow, x);
        // No depth stored, or one of 1/z >= 1 (top bit set): no point to project.
        if (zs > 0)
        {
            const double t = double(pentium::kShadowDepthScale) / double(zs);
            const double h = double(m[3][0]) + q0 * t;
            const double r = 1.0 / h;
            const int32_t u = TruncX87((double(m[3][2]) + q2 * t) * r + double(s.ShadowOffsetU));
            if (!(u & s.NegTextureWidth))
            {
                const int32_t v = TruncX87((double(m[3][3]) + q3 * t) * r + double(s.ShadowOffsetV));
                if (!(v & s.NegTextureHeight))
                    sink(x, u, v, TruncX87(r * double(pentium::kLightDepthScale)));
            }
        }
        q0 += double(m[1][0]);
        q2 += double(m[1][2]);
        q3 += double(m[1][3]);
    }
}

// The SSE shadow span over the handed line: the four columns of q in one register, single
// precision; both reciprocals by RCPSS; conversions truncating. Runs under MXCSR 0x7F80 (rounding
// toward zero, every exception masked), set by the caller's guard.
template <class Sink>
void ShadowLineSse(const RasterState& s, Sink&& sink)
{
    const int32_t xl = s.MmxSpanLeft;
    const int32_t xr = s.MmxSpanRight;
    const uint8_t* zRow = s.MmxZRow;
    if (!zRow || xl >= xr)
        return;
    const __m128 row1 = _mm_loadu_ps(s.ShadowMatrix[1]);
    const __m128 row3 = _mm_loadu_ps(s.ShadowMatrix[3]);
    const __m128 offsets = _mm_setr_ps(0.0f, 0.0f, s.ShadowOffsetU, s.ShadowOffsetV);
    const __m128 depthScale = _mm_set_ss(pentium::kShadowDepthScale);
    const __m128 lightScale = _mm_set_ss(pentium::kLightDepthScale);
    __m128 q = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(float(xl)), row1), _mm_loadu_ps(s.ShadowLine));
    for (int32_t x = xl; x < xr; ++x)
    {
        const int32_t zs = pentium::StoredDepth(zRow, x);
        if (zs > 0)
        {
            const __m128 t = _mm_mul_ss(depthScale, _mm_rcp_ss(_mm_cvtsi32_ss(_mm_setzero_ps(), zs)));
            const __m128 h = _mm_add_ps(row3, _mm_mul_ps(q, _mm_shuffle_ps(t, t, 0)));
            const __m128 r = _mm_rcp_ss(h);
            const __m128 uv = _mm_add_ps(_mm_mul_ps(h, _mm_shuffle_ps(r, r, 0)), offsets);
            const int32_t u = _mm_cvttss_si32(_mm_shuffle_ps(uv, uv, 2));
            if (!(u & s.NegTextureWidth))
            {
                const int32_t v = _mm_cvttss_si32(_mm_shuffle_ps(uv, uv, 3));
                if (!(v & s.NegTextureHeight))
                    sink(x, u, v, _mm_cvttss_si32(_mm_mul_ss(r, lightScale)));
            }
        }
        q = _mm_add_ps(q, row1);
    }
}

__attribute__((noinline)) void TraceBody(std::vector<ShadowSample>& out)
{
    ShadowLineX87(g_RasterState, [&](int32_t x, int32_t u, int32_t v, int32_t d) { out.push_back({x, u, v, d}); });
}

__attribute__((noinline)) void TraceSseBody(std::vector<ShadowSample>& out)
{
    ShadowLineSse(g_RasterState, [&](int32_t x, int32_t u, int32_t v, int32_t d) { out.push_back({x, u, v, d}); });
}

__attribute__((noinline)) void ShadowSseBody()
{
    const RasterState& s = g_RasterState;
    ShadowLineSse(s, pentium::ShadowPainter(s));
}
} // namespace

void PolygonDepthOnlyII() { Polygon<DepthOnlyMember>(); }
void TrapezoidDepthOnlyII() { pentium::DrawTrapezoids<Math, DepthOnlyMember, DesignII>(); }
void PolygonShadowFlatII() { Polygon<ShadowMember>(); }
void TrapezoidShadowFlatII() { pentium::DrawShadowTrapezoids<Math, DesignII, 0xD>(); }

void SpanZi32b32AsmMMX3() { pentium::DepthSpan<Math, 4>(); }
void SpanZi32b15AsmMMX3() { pentium::DepthSpan<Math, 2>(); }

void SpanShadowFlatPII()
{
    const RasterState& s = g_RasterState;
    if (!s.MmxTargetRow || !s.TexelBase)
        return;
    ShadowLineX87(s, pentium::ShadowPainter(s));
}

void SpanShadowFlatP3()
{
    const RasterState& s = g_RasterState;
    if (!s.MmxTargetRow || !s.TexelBase)
        return;
    CScopedMxcsr sse(CScopedMxcsr::kSseGeometry);
    ShadowSseBody();
}

std::vector<ShadowSample> TraceShadowFlatPII()
{
    std::vector<ShadowSample> out;
    CScopedRoundTowardZero rounding;
    TraceBody(out);
    return out;
}

std::vector<ShadowSample> TraceShadowFlatP3()
{
    std::vector<ShadowSample> out;
    CScopedMxcsr sse(CScopedMxcsr::kSseGeometry);
    TraceSseBody(out);
    return out;
}
} // namespace raster
