// Seeing what the MMX-class polygon and trapezoid routines hand over: a span that records each call
// (its columns, line, edges and gradients), a trapezoid routine that records what the polygon
// routine left it before running the real one, and a 64 x 48 r5g6b5 target with a z-buffer and a
// 64 x 64 texture to draw polygons of test vertices on.
#pragma once
#include "support/Raster.h"

#include "render3d/software/SoftRasterizer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace triangleprobe
{
using namespace raster;

inline RasterState& S() { return g_RasterState; }

struct Vertex
{
    float x, y, w = 1.0f, u = 0.0f, v = 0.0f, i = 0.0f;
};

// One span call: the columns, the lines MmxTargetRow and MmxZRow point at, the two edges as they
// stood and the gradients.
struct Call
{
    int32_t left = 0, right = 0, line = -1, zLine = -1;
    PackedEdge edge, rightEdge;
    float dudx = 0, dvdx = 0, dwdx = 0, didx = 0;

    // A value of the left edge carried to the centre of the first pixel.
    double AtFirstPixel(float value, float gradient) const
    {
        return double(value) + double(gradient) * ((double(left) + 1.0) - double(edge.X));
    }
};

inline std::vector<Call>& SpanCalls()
{
    static std::vector<Call> calls;
    return calls;
}

inline int32_t LineOf(const uint8_t* row, const uint8_t* base, int32_t rowBytes)
{
    return row && base && rowBytes ? int32_t((row - base) / rowBytes) : -1;
}

inline void RecordingSpan()
{
    const RasterState& s = S();
    Call call;
    call.left = s.MmxSpanLeft;
    call.right = s.MmxSpanRight;
    call.line = LineOf(s.MmxTargetRow, s.TargetPixels, s.TargetRowBytes);
    call.zLine = LineOf(s.MmxZRow, s.ZPixels, s.ZRowBytes);
    call.edge = *s.MmxLeftEdge;
    call.rightEdge = *s.MmxRightEdge;
    call.dudx = s.DuDx;
    call.dvdx = s.DvDx;
    call.dwdx = s.DwDx;
    call.didx = s.DiDx;
    SpanCalls().push_back(call);
}

// What each trapezoid call was handed by its polygon routine.
struct TrapezoidCall
{
    int32_t firstLine = 0, partEnd = 0;
    bool second = false; // a second trapezoid was left
};

inline std::vector<TrapezoidCall>& TrapezoidCalls()
{
    static std::vector<TrapezoidCall> calls;
    return calls;
}

// The family's trapezoid routine that RecordingTrapezoid runs after recording.
inline RasterRoutine g_trapezoid = nullptr;

inline void RecordingTrapezoid()
{
    const RasterState& s = S();
    TrapezoidCalls().push_back({s.MmxLeftEdge->FirstLine, s.MmxPartEnd, s.MmxNextLeftEdge != nullptr});
    g_trapezoid();
}

using Coverage = std::map<std::pair<int, int>, int>;

constexpr uint32_t kLinear = 0x8;            // Textured
constexpr uint32_t kPerspective = 0x20000A;  // + FastPerspective, InterpolateW
constexpr uint32_t kZLinear = 0x10E;         // Zi32 Textured
constexpr uint32_t kZPerspective = 0x20010E; // Zi32 FastPerspective
constexpr uint32_t kGouraud = CAPS_GOURAUD_MONO;
inline const uint32_t kAllCaps[] = {kLinear,  kLinear | kGouraud,  kPerspective,  kPerspective | kGouraud,
                                    kZLinear, kZLinear | kGouraud, kZPerspective, kZPerspective | kGouraud};

// The target, z-buffer and texture, and polygons drawn on them by the routines a test installs.
class TriangleSurfaces
{
public:
    TriangleSurfaces()
        : target(64, 48, CPixelFormat::FromId(PF_R5G6B5)), zbuffer(64, 48, CPixelFormat::FromId(PF_Z32)),
          texture(64, 64, CPixelFormat::FromId(PF_R5G6B5))
    {
        test::FillCoordinateTexture(texture);
        r.SetProcessor(0);
        r.SetViewport(CScreenRect(0, 0, 63, 47));
        r.SetTarget(&target);
        r.SetZBuffer(&zbuffer);
        r.SetTexture(&texture);
        r.BeginFrame();
    }

    // The polygon and trapezoid routines of a processor family for caps, selected under its class's
    // feature word, with the recording trapezoid and span.
    void Install(uint32_t classByte, uint32_t caps, RasterRoutine polygon, RasterRoutine trapezoid)
    {
        r.SetProcessor(test::RasterClassOfByte(classByte).features);
        r.Select(caps);
        S().PolygonRoutine = polygon;
        g_trapezoid = trapezoid;
        S().TrapezoidRoutine = RecordingTrapezoid;
        S().SpanRoutine = RecordingSpan;
    }

    void Push(const std::vector<Vertex>& vertices)
    {
        S().VertexCursor = S().VertexBuffer;
        for (const Vertex& v : vertices)
        {
            S().VertexCursor->U = v.u;
            S().VertexCursor->V = v.v;
            const float terms[3] = {0.0f, 0.0f, v.i};
            r.SetVertexColor(terms);
            const float p[4] = {v.x, v.y, 0.0f, v.w};
            r.PushVertex(p);
        }
    }

    // The span calls of one polygon.
    std::vector<Call> Draw(const std::vector<Vertex>& vertices)
    {
        SpanCalls().clear();
        TrapezoidCalls().clear();
        Push(vertices);
        S().PolygonRoutine();
        return SpanCalls();
    }

    static Coverage CoverageOf(const std::vector<Call>& calls)
    {
        Coverage count;
        for (const Call& call : calls)
            for (int x = call.left; x < call.right; ++x)
                ++count[{call.line, x}];
        return count;
    }

    CSoftRasterizer r;
    test::GuardedSurface target, zbuffer;
    CBufferSurface texture;
};

// The distance of (cx, cy) from the nearest edge line of the polygon.
inline double EdgeDistance(const std::vector<Vertex>& p, double cx, double cy)
{
    double best = 1e9;
    for (size_t i = 0; i < p.size(); ++i)
    {
        const Vertex& a = p[i];
        const Vertex& b = p[(i + 1) % p.size()];
        const double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
        const double length = std::sqrt(ex * ex + ey * ey);
        if (length > 0)
            best = std::min(best, std::fabs((cx - a.x) * ey - (cy - a.y) * ex) / length);
    }
    return best;
}
} // namespace triangleprobe
