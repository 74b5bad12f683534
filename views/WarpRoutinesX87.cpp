// The members of the warp family with x87 arithmetic: the Pentium and Pentium II polygon and
// trapezoid routines, "warpP5", and the packed span routines of the MMX, Pentium II and Pentium 4
// classes. Their arithmetic is 53-bit with every rounding towards zero: the polygon routine sets
// that rounding mode for the time it draws (its trapezoid and span routines run inside it) and
// puts the caller's back when it returns. This file is built with -frounding-math, so that the
// compiler keeps every operation where it stands.
#include "views/WarpRoutines.h"

#include "platform/cpu/FloatRounding.h"
#include "views/WarpSpan.h"
#include "views/WarpTriangle.h"

using namespace warp;

namespace
{
using WP = WarpPixel;
constexpr WarpCoordinates kFixed8 = WarpCoordinates::Fixed8;
constexpr WarpCoordinates kFixed15 = WarpCoordinates::Fixed15;

// Kept out of line, so that none of the polygon's arithmetic moves out of the rounding guard.
template <WarpFamily kFamily>
__attribute__((noinline)) void X87PolygonBody()
{
    DrawPolygon<X87Math>();
}

template <WarpFamily kFamily>
void X87Polygon()
{
    CScopedRoundTowardZero rounding;
    X87PolygonBody<kFamily>();
}

template <WarpFamily kFamily, bool kMasked>
void X87Trapezoid()
{
    DrawTrapezoid<X87Math, kMasked>();
}
} // namespace

namespace warp
{
WarpRoutine X87PolygonRoutine(WarpFamily family)
{
    switch (family)
    {
    case WarpFamily::Pentium: return X87Polygon<WarpFamily::Pentium>;
    case WarpFamily::PentiumII: return X87Polygon<WarpFamily::PentiumII>;
    default: return nullptr;
    }
}

WarpRoutine X87TrapezoidRoutine(WarpFamily family, bool masked)
{
    switch (family)
    {
    case WarpFamily::Pentium:
        return masked ? X87Trapezoid<WarpFamily::Pentium, true> : X87Trapezoid<WarpFamily::Pentium, false>;
    case WarpFamily::PentiumII:
        return masked ? X87Trapezoid<WarpFamily::PentiumII, true> : X87Trapezoid<WarpFamily::PentiumII, false>;
    default: return nullptr;
    }
}

WarpRoutine X87SpanRoutine(WarpSpanKind kind)
{
    switch (kind)
    {
    case WarpSpanKind::Pentium16: return DrawSpan<X87Math, kFixed8, WP::Copy16, 1>;
    case WarpSpanKind::Packed16: return DrawSpan<X87Math, kFixed15, WP::Copy16, 4>;
    case WarpSpanKind::Packed16Filtered: return DrawSpan<X87Math, kFixed15, WP::Filter16, 2>;
    case WarpSpanKind::Packed32: return DrawSpan<X87Math, kFixed15, WP::Copy32, 4>;
    case WarpSpanKind::Packed24: return DrawSpan<X87Math, kFixed15, WP::Copy24, 4>;
    case WarpSpanKind::Packed32Filtered: return DrawSpan<X87Math, kFixed15, WP::Filter32, 2>;
    case WarpSpanKind::Packed24Filtered: return DrawSpan<X87Math, kFixed15, WP::Filter24, 2>;
    case WarpSpanKind::PackedDepth16: return DrawSpan<X87Math, kFixed15, WP::Depth16, 2>;
    case WarpSpanKind::PackedDepth32: return DrawSpan<X87Math, kFixed15, WP::Depth32, 2>;
    case WarpSpanKind::PackedDepthCopy32: return DrawSpan<X87Math, kFixed15, WP::DepthCopy32, 2>;
    case WarpSpanKind::WideDepth16: return DrawSpan<X87Math, kFixed15, WP::Depth16, 4>;
    default: return nullptr;
    }
}
} // namespace warp
