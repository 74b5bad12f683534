// The portable and 3DNow! members of the warp family and the lookups of every member; the x87
// members are in WarpRoutinesX87.cpp.
#include "views/WarpRoutines.h"

#include "views/WarpSpan.h"
#include "views/WarpTriangle.h"
#include "views/WarpFrame.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace warp;

namespace
{
using WP = WarpPixel;
constexpr WarpCoordinates kFixed8 = WarpCoordinates::Fixed8;
constexpr WarpCoordinates kFixed15 = WarpCoordinates::Fixed15;

// The members with portable and with 3DNow! arithmetic, by kind; null for the x87 kinds.
WarpRoutine OwnSpanRoutine(WarpSpanKind kind)
{
    // Portable kinds are instantiated with 8-bit fixed coordinates and K6 kinds with 15-bit ones.
    // Every other kind, including Count, returns null so that GetWarpSpanRoutine asks the x87
    // lookup.
    switch (kind)
    {
    case WarpSpanKind::Portable16: return DrawSpan<PortableMath, kFixed8, WP::Copy16, 1>;
    case WarpSpanKind::Portable16Filtered: return DrawSpan<PortableMath, kFixed8, WP::Filter16, 1>;
    case WarpSpanKind::Portable32: return DrawSpan<PortableMath, kFixed8, WP::Copy32, 1>;
    case WarpSpanKind::Portable24: return DrawSpan<PortableMath, kFixed8, WP::Copy24, 1>;
    case WarpSpanKind::Portable32Filtered: return DrawSpan<PortableMath, kFixed8, WP::Filter32, 1>;
    case WarpSpanKind::Portable24Filtered: return DrawSpan<PortableMath, kFixed8, WP::Filter24, 1>;
    case WarpSpanKind::PortableDepth32: return DrawSpan<PortableMath, kFixed8, WP::Depth32, 1>;
    case WarpSpanKind::PortableDepth16: return DrawSpan<PortableMath, kFixed8, WP::Depth16, 1>;
    case WarpSpanKind::K6_16: return DrawSpan<K6Math, kFixed15, WP::Copy16, 2>;
    case WarpSpanKind::K6_32: return DrawSpan<K6Math, kFixed15, WP::Copy32, 2>;
    case WarpSpanKind::K6_24: return DrawSpan<K6Math, kFixed15, WP::Copy24, 2>;
    case WarpSpanKind::K6Depth32: return DrawSpan<K6Math, kFixed15, WP::Depth32, 2>;
    case WarpSpanKind::K6Depth16: return DrawSpan<K6Math, kFixed15, WP::Depth16, 2>;
    default: return nullptr;
    }
}
} // namespace

namespace
{
// The band's own state on a thread drawing a band.
thread_local WarpRasterizerState* t_pBandState = nullptr;
} // namespace

// While a thread's band pointer is set, every set-up or routine call on that thread reads and
// writes the band's state. Otherwise all callers share the one static state.
WarpRasterizerState& GetWarpRasterizerState()
{
    static WarpRasterizerState state;
    WarpRasterizerState* band = t_pBandState;
    return band ? *band : state;
}

// The outer band pointer is saved and restored, so nested calls unwind correctly. own.polygon is
// called without a check and must be set; it reaches own through GetWarpRasterizerState.
void RunWarpPolygonOn(WarpRasterizerState& own)
{
    WarpRasterizerState* const outer = t_pBandState;
    t_pBandState = &own;
    own.polygon();
    t_pBandState = outer;
}

void DrawWarpPolygon()
{
    WarpRasterizerState& state = GetWarpRasterizerState();
    if (!state.polygon)
        return;
    // The count is the distance of the cursor past the first vertex. Below 3 or above
    // kVertexCount, the routine runs directly on the current state; a count in range goes through
    // a CWarpFrame instead.
    const ptrdiff_t count = state.cursor - state.vertices;
    if (count < 3 || count > WarpRasterizerState::kVertexCount)
        return state.polygon();
    CWarpFrame frame;
    frame.Add(-1);
    frame.Draw();
}

WarpRoutine GetWarpPolygonRoutine(WarpFamily family)
{
    // The portable and K6-2 families are instantiated here; every other family comes from the x87
    // lookup.
    switch (family)
    {
    case WarpFamily::Portable: return DrawPolygon<PortableMath>;
    case WarpFamily::K62: return DrawPolygon<K6Math>;
    default: return X87PolygonRoutine(family);
    }
}

WarpRoutine GetWarpTrapezoidRoutine(WarpFamily family, bool masked)
{
    switch (family)
    {
    // The portable trapezoid has no masked form, so the masked argument is ignored for it.
    case WarpFamily::Portable: return DrawTrapezoid<PortableMath, false>;
    case WarpFamily::K62: return masked ? DrawTrapezoid<K6Math, true> : DrawTrapezoid<K6Math, false>;
    default: return X87TrapezoidRoutine(family, masked);
    }
}

WarpRoutine GetWarpSpanRoutine(WarpSpanKind kind)
{
    // The own members are tried first; a null hands the kind to the x87 lookup.
    if (WarpRoutine routine = OwnSpanRoutine(kind))
        return routine;
    return X87SpanRoutine(kind);
}

WarpSpanFormat GetWarpSpanFormat(WarpSpanKind kind)
{
    // Each kind gives two byte sizes that SelectRoutine compares with the source and destination
    // surfaces, then the depth flag that picks those surfaces, then a flag set for the Packed and
    // K6 kinds. Count, or a value outside the enumeration, gives zero sizes and both flags false.
    switch (kind)
    {
    case WarpSpanKind::Portable16:
    case WarpSpanKind::Portable16Filtered:
    case WarpSpanKind::Pentium16: return {2, 2, false, false};
    case WarpSpanKind::Portable32:
    case WarpSpanKind::Portable32Filtered: return {4, 4, false, false};
    case WarpSpanKind::Portable24:
    case WarpSpanKind::Portable24Filtered: return {4, 3, false, false};
    case WarpSpanKind::PortableDepth32: return {4, 4, true, false};
    case WarpSpanKind::PortableDepth16: return {4, 2, true, false};
    case WarpSpanKind::Packed16:
    case WarpSpanKind::Packed16Filtered:
    case WarpSpanKind::K6_16: return {2, 2, false, true};
    case WarpSpanKind::Packed32:
    case WarpSpanKind::Packed32Filtered:
    case WarpSpanKind::K6_32: return {4, 4, false, true};
    case WarpSpanKind::Packed24:
    case WarpSpanKind::Packed24Filtered:
    case WarpSpanKind::K6_24: return {4, 3, false, true};
    case WarpSpanKind::PackedDepth32:
    case WarpSpanKind::PackedDepthCopy32:
    case WarpSpanKind::K6Depth32: return {4, 4, true, true};
    case WarpSpanKind::PackedDepth16:
    case WarpSpanKind::WideDepth16:
    case WarpSpanKind::K6Depth16: return {4, 2, true, true};
    case WarpSpanKind::Count: break;
    }
    return {0, 0, false, false};
}
