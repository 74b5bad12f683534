// The polygon and trapezoid routines of the processor-specific families (Pentium MMX, Pentium II
// and K6-2), one template for every member: the arithmetic (platform/cpu/FamilyMath.h) and the
// design of the family are its parameters, the member's features (z test, FastPerspective,
// Gouraudmono, depth only) choose which values are prepared, interpolated and handed to the spans.
//
// The polygon routine draws the buffer as a fan around vertex 0. Every vertex is prepared once in
// place: half a pixel on x and y, the texture scales on u and v (times 1/z in the FastPerspective
// members), 1/z times 2^31 by an addition to its exponent in the z-tested Linear members, the
// intensity clamped to 1.0 and scaled to 32767. Each triangle is classified by the integer lines of
// its vertices, clipped in y, and its edges (PackedEdge: LongEdge, UpperEdge, LowerEdge) are built
// at the centre of their first line; the trapezoid routine then computes the gradients along x
// once per triangle and walks the one or two trapezoids line by line, calling the span for every
// line that keeps a pixel. A line is drawn when its centre lies in (top, bottom], a pixel when its
// centre lies in (left, right].
//
// Arithmetic of the x87 families: doubles under a round-toward-zero guard (the polygon routine
// sets it and puts the caller's mode back when it returns; its trapezoid and span routines run
// inside it), stores into the single-precision fields rounding toward zero, every conversion to an
// integer through the family's conversion function, so that a collinear triangle's infinite or
// undefined gradients give the integer indefinite and never undefined behaviour.
//
// Arithmetic of the K6-2 family: single precision rounded to nearest, every division a product
// with the 14-bit reciprocal estimate, every conversion the saturating pf2id; it sets no rounding
// mode.
//
// Hand-over between the routines (RasterState): the polygon routine leaves the left and right
// edge of the first trapezoid in MmxLeftEdge and MmxRightEdge, its end line in MmxPartEnd, the
// second trapezoid's edges in MmxNextLeftEdge and MmxNextRightEdge (MmxNextLeftEdge null for
// none) and the first line's rows in MmxTargetRow and MmxZRow. The trapezoid routine hands each
// span xl in MmxSpanLeft (also SpanFirstX), xr in MmxSpanRight and the two edges in MmxLeftEdge
// and MmxRightEdge.
//
// Only the routine files include this.
#pragma once
#include "render3d/software/FloatToInt.h"
#include "render3d/software/RasterState.h"
#include "platform/cpu/FamilyMath.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace raster::pentium
{
// The bit pattern of a value as another type of the same size (std::bit_cast of C++20).
template <class To, class From>
inline To BitCast(const From& from)
{
    static_assert(sizeof(To) == sizeof(From), "same size");
    To to;
    std::memcpy(&to, &from, sizeof(To));
    return to;
}

// The features of one member.
template <bool kZTest, bool kFastPerspective, bool kGouraudmono, bool kDepthOnlyMember = false>
struct Member
{
    static constexpr bool kZ = kZTest;
    static constexpr bool kPerspective = kFastPerspective;
    static constexpr bool kGouraud = kGouraudmono;
    static constexpr bool kDepthOnly = kDepthOnlyMember;
    static constexpr bool kTexture = !kDepthOnly;
    static constexpr bool kW = kZ || kPerspective || kDepthOnly;
    // 1/z times 2^31 at the vertices: the z-tested Linear members and the depth-only one.
    static constexpr bool kScaledW = (kZ && !kPerspective) || kDepthOnly;
    static constexpr bool kTargetRows = !kDepthOnly;
    static constexpr bool kZRows = kZ || kDepthOnly;
};

// The family's conversion of a real to a 32-bit integer, truncating toward zero.
template <class Math>
struct Conversion;

template <>
struct Conversion<cpumath::X87Math>
{
    // fistp under the truncating control word: NaN and values out of range give the integer
    // indefinite 0x80000000.
    static int32_t Trunc(double value) { return TruncX87(value); }
};

template <>
struct Conversion<cpumath::K6Math>
{
    // pf2id: values beyond the 32-bit range saturate, NaN gives 0.
    static int32_t Trunc(float value) { return TruncK6(value); }
};

template <class Math>
inline int32_t ToInt(typename Math::Real value)
{
    return Conversion<Math>::Trunc(value);
}

// xr = min(trunc(right x), ClipRightEnd).
inline int32_t LastColumnOfX87(int32_t xr, const RasterState& s) { return xr > s.ClipRightEnd ? s.ClipRightEnd : xr; }

// The comparisons of the Pentium MMX design: no FCOMI, so floats are compared by their
// single-precision bit patterns with integer compares.
struct DesignMX
{
    // a > b: with a's sign clear by the patterns as signed integers; a negative and b not gives
    // a < b; both negative, a >= b exactly when a's pattern is at most b's as unsigned.
    static bool Greater(float a, float b)
    {
        const int32_t ia = BitCast<int32_t>(a);
        const int32_t ib = BitCast<int32_t>(b);
        if (ia >= 0)
            return ia > ib;
        if (ib >= 0)
            return false;
        return BitCast<uint32_t>(a) < BitCast<uint32_t>(b);
    }
    // When everything above the middle vertex lies above the viewport: the edge with the smaller
    // x on the common first line is the left one.
    static bool LowerEdgeIsLeft(const PackedEdge& lower, const PackedEdge& longEdge)
    {
        return Greater(longEdge.X, lower.X);
    }
    // xl = max(trunc(left x), ClipLeft) with compare and branch.
    template <class Math>
    static int32_t FirstColumn(const RasterState& s, const PackedEdge& left)
    {
        int32_t xl = ToInt<Math>(left.X);
        if (xl < s.ClipLeft)
            xl = s.ClipLeft;
        return xl;
    }
    template <class Math>
    static int32_t LastColumn(const RasterState& s, const PackedEdge& right)
    {
        return LastColumnOfX87(ToInt<Math>(right.X), s);
    }
    // Two edges leaving the top vertex: the one with the greater slope lies right.
    static bool UpperIsRight(const PackedEdge& upper, const PackedEdge& longEdge, const SoftVertex&,
                             const SoftVertex&, const SoftVertex&)
    {
        return Greater(upper.DxDy, longEdge.DxDy);
    }
    // Flat top: the edge from q is the left one when the edge from p has the greater x.
    static bool FlatTopQIsLeft(const PackedEdge& fromP, const PackedEdge& fromQ) { return Greater(fromP.X, fromQ.X); }
    // Flat bottom: the edge to the vertex with the smaller x is the left one; equal x, the table's
    // choice.
    static bool FlatBottomQIsLeft(const SoftVertex& p, const SoftVertex& q, const PackedEdge&, const PackedEdge&,
                                  bool tieToQ)
    {
        if (Greater(p.X, q.X))
            return true;
        if (Greater(q.X, p.X))
            return false;
        return tieToQ;
    }
};

// The comparisons of the Pentium II design: FCOMI, FCMOV and CMOV, plain comparisons here.
struct DesignII
{
    // Two edges arriving at the same bottom vertex: the one with the greater slope lies left.
    static bool LowerEdgeIsLeft(const PackedEdge& lower, const PackedEdge& longEdge)
    {
        return lower.DxDy > longEdge.DxDy;
    }
    // xl = trunc(max(ClipLeftF, left x)): the edge's x only when ClipLeftF is below it (a NaN x
    // gives ClipLeftF). An x beyond the 32-bit range converts to the integer indefinite, far left
    // of the viewport: xl is kept at ClipLeft, so that no span starts outside the viewport.
    template <class Math>
    static int32_t FirstColumn(const RasterState& s, const PackedEdge& left)
    {
        const float x = s.ClipLeftF < left.X ? left.X : s.ClipLeftF;
        const int32_t xl = ToInt<Math>(x);
        return xl < s.ClipLeft ? s.ClipLeft : xl;
    }
    template <class Math>
    static int32_t LastColumn(const RasterState& s, const PackedEdge& right)
    {
        return LastColumnOfX87(ToInt<Math>(right.X), s);
    }
    // Two edges leaving the top vertex: the one with the greater slope lies right; equal slopes,
    // the upper edge is the left one.
    static bool UpperIsRight(const PackedEdge& upper, const PackedEdge& longEdge, const SoftVertex&,
                             const SoftVertex&, const SoftVertex&)
    {
        return upper.DxDy > longEdge.DxDy;
    }
    static bool FlatTopQIsLeft(const PackedEdge& fromP, const PackedEdge& fromQ) { return fromP.X > fromQ.X; }
    static bool FlatBottomQIsLeft(const SoftVertex& p, const SoftVertex& q, const PackedEdge&, const PackedEdge&,
                                  bool tieToQ)
    {
        if (p.X > q.X)
            return true;
        if (q.X > p.X)
            return false;
        return tieToQ;
    }
};

// The comparisons of the K6-2 design: the values themselves (both zeros equal), so that a choice
// never depends on the sign of what is compared. The first comparison is the family's own (x at
// the first line when the upper part is clipped and in flat triangles, slopes at the top vertex
// otherwise); where it ties, the geometry decides, so that a triangle and its mirror image get
// the same sides: the slopes for two edges from or to one vertex, the side of the middle vertex
// for the long edge.
struct DesignK6
{
    // Two edges arriving at the bottom vertex: the smaller x at the first line is the left one;
    // equal x, the greater slope.
    static bool LowerEdgeIsLeft(const PackedEdge& lower, const PackedEdge& longEdge)
    {
        if (longEdge.X != lower.X)
            return longEdge.X > lower.X;
        return lower.DxDy > longEdge.DxDy;
    }
    // xl = trunc(max(ClipLeftF, left x)) and xr = trunc(min(ClipRightF, right x)), pfmax and pfmin
    // with the bound first so that a NaN x gives the bound, pf2id saturating: an x beyond the
    // 32-bit range gives an empty span, never one outside the viewport.
    template <class Math>
    static int32_t FirstColumn(const RasterState& s, const PackedEdge& left)
    {
        return cpumath::Pf2Id(cpumath::PfMax(s.ClipLeftF, left.X));
    }
    template <class Math>
    static int32_t LastColumn(const RasterState& s, const PackedEdge& right)
    {
        return cpumath::Pf2Id(cpumath::PfMin(s.ClipRightEndF, right.X));
    }
    // Two edges leaving the top vertex: the long edge is the right one when its slope is greater;
    // equal slopes, the side of the middle vertex against the long edge decides.
    static bool UpperIsRight(const PackedEdge& upper, const PackedEdge& longEdge, const SoftVertex& top,
                             const SoftVertex& middle, const SoftVertex& bottom)
    {
        if (upper.DxDy != longEdge.DxDy)
            return !(longEdge.DxDy > upper.DxDy);
        const double across = (double(middle.X) - top.X) * (double(bottom.Y) - top.Y);
        const double along = (double(bottom.X) - top.X) * (double(middle.Y) - top.Y);
        return across > along;
    }
    // Flat top: the smaller x at the first line is the left edge; equal x, the greater slope (both
    // arrive at the bottom vertex).
    static bool FlatTopQIsLeft(const PackedEdge& fromP, const PackedEdge& fromQ)
    {
        if (fromP.X != fromQ.X)
            return fromP.X > fromQ.X;
        return fromQ.DxDy > fromP.DxDy;
    }
    // Flat bottom: the edge to the vertex with the smaller x is the left one; equal x, the smaller
    // slope (both leave the top vertex).
    static bool FlatBottomQIsLeft(const SoftVertex& p, const SoftVertex& q, const PackedEdge& toP,
                                  const PackedEdge& toQ, bool)
    {
        if (p.X != q.X)
            return p.X > q.X;
        return toQ.DxDy < toP.DxDy;
    }
};

// The start of line `line` in a buffer that may be absent.
inline uint8_t* RowStart(uint8_t* base, int32_t line, int32_t rowBytes)
{
    return base ? base + ptrdiff_t(line) * rowBytes : nullptr;
}

inline uint8_t* NextRow(uint8_t* row, int32_t rowBytes) { return row ? row + rowBytes : nullptr; }

// The mutable record behind a hand-over pointer (always one of MmxEdges).
inline PackedEdge* EdgeRecord(RasterState& s, const PackedEdge* edge)
{
    const ptrdiff_t index = edge - s.MmxEdges;
    return index >= 0 && index < 3 ? &s.MmxEdges[index] : nullptr;
}

// 1/z times 2^31 by adding 31 to the exponent of its single-precision pattern: exact for normal
// values, 0 becomes 2^-96.
inline float ScaleByTwoPow31(float w) { return BitCast<float>(BitCast<uint32_t>(w) + 0x0F800000u); }

template <class Math, class M>
void PrepareVertex(SoftVertex& v, const RasterState& s)
{
    using R = typename Math::Real;
    v.X = float(R(v.X) + R(0.5));
    v.Y = float(R(v.Y) + R(0.5));
    if constexpr (M::kTexture)
    {
        R u = R(v.U) * R(s.UScale);
        R t = R(v.V) * R(s.VScale);
        if constexpr (M::kPerspective)
        {
            u *= R(v.W);
            t *= R(v.W);
        }
        v.U = float(u);
        v.V = float(t);
    }
    if constexpr (M::kScaledW)
        v.W = ScaleByTwoPow31(v.W);
    if constexpr (M::kGouraud)
    {
        // No lower clamp; a NaN stays NaN.
        float c = v.Term2;
        if (c > 1.0f)
            c = 1.0f;
        v.Term2 = float(R(c) * R(32767.0));
    }
}

// The edge from the upper vertex p to the lower vertex q over lines [first, end), its values at
// the centre of line first; with full = false only the lines, X and DxDy.
template <class Math, class M>
void BuildEdge(PackedEdge& edge, const SoftVertex& p, const SoftVertex& q, int32_t first, int32_t end, bool full)
{
    using R = typename Math::Real;
    const R inv = Math::Reciprocal(R(q.Y) - R(p.Y));
    const R dy = R(int64_t(first) + 1) - R(p.Y);
    const R dxdy = (R(q.X) - R(p.X)) * inv;
    edge.FirstLine = first;
    edge.EndLine = end;
    edge.DxDy = float(dxdy);
    edge.X = float(R(p.X) + dxdy * dy);
    if (!full)
        return;
    if constexpr (M::kW)
    {
        const R slope = (R(q.W) - R(p.W)) * inv;
        edge.DwDy = float(slope);
        edge.W = float(R(p.W) + slope * dy);
    }
    if constexpr (M::kTexture)
    {
        const R du = (R(q.U) - R(p.U)) * inv;
        const R dv = (R(q.V) - R(p.V)) * inv;
        edge.DuDy = float(du);
        edge.DvDy = float(dv);
        edge.U = float(R(p.U) + du * dy);
        edge.V = float(R(p.V) + dv * dy);
    }
    if constexpr (M::kGouraud)
    {
        const R di = (R(q.Term2) - R(p.Term2)) * inv;
        edge.DiDy = float(di);
        edge.I = float(R(p.Term2) + di * dy);
    }
}

// trunc(gradient) shifted left by 6, modulo 2^32.
template <class Math>
int32_t FixedStep(typename Math::Real gradient)
{
    return int32_t(uint32_t(ToInt<Math>(gradient)) << 6);
}

// The gradients along x, once per triangle, in the float and integer forms the member's spans
// read. Every integer form is truncated from the gradient as computed, not from its float copy.
template <class Math, class M>
void ComputeGradients(RasterState& s, const PackedEdge& left, const PackedEdge& right)
{
    using R = typename Math::Real;
    const R inv = Math::Reciprocal(R(right.DxDy) - R(left.DxDy));
    if constexpr (M::kTexture)
    {
        const R du = (R(right.DuDy) - R(left.DuDy)) * inv;
        const R dv = (R(right.DvDy) - R(left.DvDy)) * inv;
        s.DuDx = float(du);
        s.DvDx = float(dv);
        if constexpr (M::kPerspective)
        {
            s.DuDx32 = float(du * R(32.0));
            s.DvDx32 = float(dv * R(32.0));
        }
        else
        {
            s.MmxUStep = FixedStep<Math>(du);
            s.MmxVStep = FixedStep<Math>(dv);
            s.MmxUStep2[0] = s.MmxUStep2[1] = int32_t(uint32_t(s.MmxUStep) * 2u);
            s.MmxVStep2[0] = s.MmxVStep2[1] = int32_t(uint32_t(s.MmxVStep) * 2u);
        }
    }
    if constexpr (M::kW)
    {
        // The x87 depth-only members divide once, exactly: an integral gradient stays integral.
        R dw;
        if constexpr (M::kDepthOnly && std::is_same_v<Math, cpumath::X87Math>)
            dw = (R(right.DwDy) - R(left.DwDy)) / (R(right.DxDy) - R(left.DxDy));
        else
            dw = (R(right.DwDy) - R(left.DwDy)) * inv;
        s.DwDx = float(dw);
        if constexpr (M::kPerspective)
            s.DwDx32 = float(dw * R(32.0));
        if constexpr (M::kZRows)
        {
            // FastPerspective: 1/z still unscaled; Linear and depth only: already times 2^31.
            if constexpr (M::kPerspective)
                s.MmxZStep = ToInt<Math>(dw * R(2147483648.0));
            else
                s.MmxZStep = ToInt<Math>(dw);
            const uint32_t z = uint32_t(s.MmxZStep);
            s.MmxZStepSwapped = (z << 16) | (z >> 16);
        }
    }
    if constexpr (M::kGouraud)
    {
        const R di = (R(right.DiDy) - R(left.DiDy)) * inv;
        s.DiDx = float(di);
        const uint32_t step = uint32_t(ToInt<Math>(di));
        s.MmxIStep = step & 0xFFFFu;
        const uint16_t pair = uint16_t(step * 2u);
        for (uint16_t& word : s.MmxIStep4)
            word = pair;
    }
}

// One line further down: every value the member interpolates on the left edge.
template <class Math, class M>
void StepLeftEdge(PackedEdge& e)
{
    using R = typename Math::Real;
    e.X = float(R(e.X) + R(e.DxDy));
    if constexpr (M::kW)
        e.W = float(R(e.W) + R(e.DwDy));
    if constexpr (M::kTexture)
    {
        e.U = float(R(e.U) + R(e.DuDy));
        e.V = float(R(e.V) + R(e.DvDy));
    }
    if constexpr (M::kGouraud)
        e.I = float(R(e.I) + R(e.DiDy));
}

template <class Math>
void StepRightEdge(PackedEdge& e)
{
    using R = typename Math::Real;
    e.X = float(R(e.X) + R(e.DxDy));
}

// One line: its columns clipped to the viewport, the span when one pixel is left, the rows on.
template <class Math, class M, class Design>
void DrawLine(RasterState& s, const PackedEdge& left, const PackedEdge& right)
{
    const int32_t xl = Design::template FirstColumn<Math>(s, left);
    const int32_t xr = Design::template LastColumn<Math>(s, right);
    s.MmxSpanLeft = xl;
    s.MmxSpanRight = xr;
    if (xl < xr && s.SpanRoutine)
    {
        s.MmxLeftEdge = &left;
        s.MmxRightEdge = &right;
        s.SpanRoutine();
    }
    if constexpr (M::kTargetRows)
        s.MmxTargetRow = NextRow(s.MmxTargetRow, s.TargetRowBytes);
    if constexpr (M::kZRows)
        s.MmxZRow = NextRow(s.MmxZRow, s.ZRowBytes);
}

// The trapezoid routine: the gradients once, then the first trapezoid's lines and, when the
// polygon routine left one, the second's. A trapezoid whose line count is not positive (outside
// the polygon routines' contract, an empty viewport) draws nothing and ends the triangle.
template <class Math, class M, class Design>
void DrawTrapezoids()
{
    RasterState& s = g_RasterState;
    PackedEdge* left = EdgeRecord(s, s.MmxLeftEdge);
    PackedEdge* right = EdgeRecord(s, s.MmxRightEdge);
    if (!left || !right)
        return;
    ComputeGradients<Math, M>(s, *left, *right);
    s.MmxLinesLeft = s.MmxPartEnd - left->FirstLine;
    for (;;)
    {
        if (s.MmxLinesLeft <= 0)
        {
            s.MmxNextLeftEdge = nullptr;
            return;
        }
        for (;;)
        {
            DrawLine<Math, M, Design>(s, *left, *right);
            if (--s.MmxLinesLeft <= 0)
                break;
            StepRightEdge<Math>(*right);
            StepLeftEdge<Math, M>(*left);
        }
        // The right edge goes on into the second trapezoid, or is replaced.
        StepRightEdge<Math>(*right);
        PackedEdge* nextLeft = s.MmxNextLeftEdge;
        PackedEdge* nextRight = s.MmxNextRightEdge;
        s.MmxNextLeftEdge = nullptr;
        if (!nextLeft || !nextRight)
            return;
        if (nextLeft == left)
            StepLeftEdge<Math, M>(*left);
        left = nextLeft;
        right = nextRight;
        s.MmxLinesLeft = right->EndLine - s.MmxPartEnd;
    }
}

// Which vertices of a triangle are top, middle and bottom, from the integer lines of A (vertex
// 0), B (the previous vertex) and C (the new one); the first matching row decides.
enum class Shape
{
    General,
    FlatTop,    // p and q on the top line, bottom below
    FlatBottom, // top above, p and q on the bottom line
    Empty,
};

struct Classified
{
    Shape shape = Shape::Empty;
    int top = 0, middle = 0, bottom = 0; // General: vertex slots 0 (A), 1 (B), 2 (C)
    int p = 0, q = 0;                    // flat: the two vertices sharing a line, p earlier
    int apex = 0;                        // flat: the vertex alone on its line
    bool tieToQ = false;                 // flat bottom, equal x: the edge to q is the left one
};

inline Classified Classify(int32_t a, int32_t b, int32_t c)
{
    auto general = [](int t, int m, int bt) {
        Classified k;
        k.shape = Shape::General;
        k.top = t;
        k.middle = m;
        k.bottom = bt;
        return k;
    };
    auto flat = [](Shape shape, int p, int q, int apex, bool tieToQ) {
        Classified k;
        k.shape = shape;
        k.p = p;
        k.q = q;
        k.apex = apex;
        k.tieToQ = tieToQ;
        return k;
    };
    if (a > b)
    {
        if (b > c)
            return general(2, 1, 0);
        if (b == c)
            return flat(Shape::FlatTop, 1, 2, 0, false);
        if (a > c)
            return general(1, 2, 0);
        if (a == c)
            return flat(Shape::FlatBottom, 0, 2, 1, true);
        return general(1, 0, 2);
    }
    if (a < b)
    {
        if (b < c)
            return general(0, 1, 2);
        if (b == c)
            return flat(Shape::FlatBottom, 1, 2, 0, true);
        if (a < c)
            return general(0, 2, 1);
        if (a == c)
            return flat(Shape::FlatTop, 0, 2, 1, false);
        return general(2, 0, 1);
    }
    if (b < c)
        return flat(Shape::FlatTop, 0, 1, 2, false);
    if (b == c)
        return Classified();
    return flat(Shape::FlatBottom, 0, 1, 2, false);
}

// Leaves the triangle's trapezoids in the hand-over fields and calls the trapezoid routine.
template <class M>
void HandOver(RasterState& s, PackedEdge* left, PackedEdge* right, int32_t end, PackedEdge* nextLeft,
              PackedEdge* nextRight)
{
    s.MmxLeftEdge = left;
    s.MmxRightEdge = right;
    s.MmxPartEnd = end;
    s.MmxNextLeftEdge = nextLeft;
    s.MmxNextRightEdge = nextLeft ? nextRight : nullptr;
    if constexpr (M::kTargetRows)
        s.MmxTargetRow = RowStart(s.TargetPixels, left->FirstLine, s.TargetRowBytes);
    if constexpr (M::kZRows)
        s.MmxZRow = RowStart(s.ZPixels, left->FirstLine, s.ZRowBytes);
    if (s.TrapezoidRoutine)
        s.TrapezoidRoutine();
    s.MmxNextLeftEdge = nullptr;
}

template <class Math, class M, class Design>
void DrawGeneral(RasterState& s, const SoftVertex& top, const SoftVertex& middle, const SoftVertex& bottom,
                 int32_t rTop, int32_t rMiddle, int32_t rBottom)
{
    PackedEdge& longEdge = s.MmxEdges[0];
    PackedEdge& upperEdge = s.MmxEdges[1];
    PackedEdge& lowerEdge = s.MmxEdges[2];
    const int32_t first = rTop > s.ClipTop ? rTop : s.ClipTop;
    const int32_t middleLine = rMiddle < s.ClipBottomEnd ? rMiddle : s.ClipBottomEnd;
    const int32_t end = rBottom < s.ClipBottomEnd ? rBottom : s.ClipBottomEnd;
    BuildEdge<Math, M>(longEdge, top, bottom, first, end, true);
    if (middleLine <= s.ClipTop)
    {
        // Everything above the middle vertex lies above the viewport: one trapezoid with the
        // middle-to-bottom edge.
        BuildEdge<Math, M>(upperEdge, middle, bottom, s.ClipTop, end, true);
        if (Design::LowerEdgeIsLeft(upperEdge, longEdge))
            HandOver<M>(s, &upperEdge, &longEdge, end, nullptr, nullptr);
        else
            HandOver<M>(s, &longEdge, &upperEdge, end, nullptr, nullptr);
        return;
    }
    BuildEdge<Math, M>(upperEdge, top, middle, first, middleLine, true);
    const bool upperRight = Design::UpperIsRight(upperEdge, longEdge, top, middle, bottom);
    PackedEdge* left = upperRight ? &longEdge : &upperEdge;
    PackedEdge* right = upperRight ? &upperEdge : &longEdge;
    if (middleLine == s.ClipBottomEnd)
    {
        HandOver<M>(s, left, right, middleLine, nullptr, nullptr);
        return;
    }
    // The lower short edge: a right edge needs its x only.
    BuildEdge<Math, M>(lowerEdge, middle, bottom, middleLine, end, !upperRight);
    if (upperRight)
        HandOver<M>(s, left, right, middleLine, &longEdge, &lowerEdge);
    else
        HandOver<M>(s, left, right, middleLine, &lowerEdge, &longEdge);
}

template <class Math, class M, class Design>
void DrawTriangle(RasterState& s, const SoftVertex* const (&v)[3], const int32_t (&rows)[3])
{
    const Classified k = Classify(rows[0], rows[1], rows[2]);
    switch (k.shape)
    {
    case Shape::Empty:
        return;
    case Shape::General: {
        const int32_t rTop = rows[k.top];
        const int32_t rBottom = rows[k.bottom];
        if (rTop >= s.ClipBottomEnd || rBottom <= s.ClipTop)
            return;
        DrawGeneral<Math, M, Design>(s, *v[k.top], *v[k.middle], *v[k.bottom], rTop, rows[k.middle], rBottom);
        return;
    }
    case Shape::FlatTop: {
        const int32_t rTop = rows[k.p];
        const int32_t rBottom = rows[k.apex];
        if (rTop >= s.ClipBottomEnd || rBottom <= s.ClipTop)
            return;
        const int32_t first = rTop > s.ClipTop ? rTop : s.ClipTop;
        const int32_t end = rBottom < s.ClipBottomEnd ? rBottom : s.ClipBottomEnd;
        PackedEdge& fromP = s.MmxEdges[0];
        PackedEdge& fromQ = s.MmxEdges[1];
        BuildEdge<Math, M>(fromP, *v[k.p], *v[k.apex], first, end, true);
        BuildEdge<Math, M>(fromQ, *v[k.q], *v[k.apex], first, end, true);
        if (Design::FlatTopQIsLeft(fromP, fromQ))
            HandOver<M>(s, &fromQ, &fromP, end, nullptr, nullptr);
        else
            HandOver<M>(s, &fromP, &fromQ, end, nullptr, nullptr);
        return;
    }
    case Shape::FlatBottom: {
        const int32_t rTop = rows[k.apex];
        const int32_t rBottom = rows[k.p];
        if (rTop >= s.ClipBottomEnd || rBottom <= s.ClipTop)
            return;
        const int32_t first = rTop > s.ClipTop ? rTop : s.ClipTop;
        const int32_t end = rBottom < s.ClipBottomEnd ? rBottom : s.ClipBottomEnd;
        PackedEdge& toP = s.MmxEdges[0];
        PackedEdge& toQ = s.MmxEdges[1];
        BuildEdge<Math, M>(toP, *v[k.apex], *v[k.p], first, end, true);
        BuildEdge<Math, M>(toQ, *v[k.apex], *v[k.q], first, end, true);
        if (Design::FlatBottomQIsLeft(*v[k.p], *v[k.q], toP, toQ, k.tieToQ))
            HandOver<M>(s, &toQ, &toP, end, nullptr, nullptr);
        else
            HandOver<M>(s, &toP, &toQ, end, nullptr, nullptr);
        return;
    }
    }
}

// The polygon routine's work: vertices 0 and 1 prepared at entry, every further one when it
// becomes the third vertex of a triangle; each vertex's integer line computed once.
template <class Math, class M, class Design>
void DrawPolygon()
{
    RasterState& s = g_RasterState;
    SoftVertex* v = s.VertexBuffer;
    const ptrdiff_t count = s.VertexCursor - v;
    if (count < 2)
        return;
    PrepareVertex<Math, M>(v[0], s);
    PrepareVertex<Math, M>(v[1], s);
    int32_t rows[3] = {ToInt<Math>(v[0].Y), ToInt<Math>(v[1].Y), 0};
    for (ptrdiff_t k = 2; k < count; ++k)
    {
        PrepareVertex<Math, M>(v[k], s);
        rows[2] = ToInt<Math>(v[k].Y);
        const SoftVertex* const triangle[3] = {&v[0], &v[k - 1], &v[k]};
        DrawTriangle<Math, M, Design>(s, triangle, rows);
        rows[1] = rows[2];
    }
}
} // namespace raster::pentium
