// The warp routine family: the polygon, trapezoid and span routines that the renderer's selection
// puts into the shared state's slots (views/WarpRenderer.h), looked up by family and kind.
//
// Each routine family has a polygon routine and a plain and a masked trapezoid routine (the
// portable family has no masked one); the span routines are listed by kind, several selection
// names sharing one routine. Processor-specific members are written with SSE2 or as portable code
// reproducing their arithmetic (views/WarpMath.h), so every member runs on any x86-64 processor.
#pragma once
#include "views/WarpState.h"

#include <cstdint>

enum class WarpFamily : uint8_t
{
    Portable,  // any class
    Pentium,   // x87 arithmetic
    PentiumII, // x87 arithmetic with conditional moves
    K62,       // 3DNow! arithmetic
};

enum class WarpSpanKind : uint8_t
{
    // Portable ("warpC", "warp32C", "warp24C", "warp32BFC", "warp24BFC", "warpZC").
    Portable16,
    Portable16Filtered,
    Portable32,
    Portable24,
    Portable32Filtered,
    Portable24Filtered,
    PortableDepth32,
    PortableDepth16,
    // "warpP5": the 16-bit copy with x87 arithmetic.
    Pentium16,
    // Packed, x87 arithmetic: "warpMMX" = "warp16PII" = "warpPII"; "warp16BFPII" = "warpBFPII" =
    // "warpBFPII(OnK7)"; "warp32PII", "warp24PII", "warp32BFPII", "warp24BFPII"; the depth forms of
    // "warpZMMX" and "warpZPII" (16 bits, the 32-bit plane, the 32-bit copy); "warpZPIV".
    Packed16,
    Packed16Filtered,
    Packed32,
    Packed24,
    Packed32Filtered,
    Packed24Filtered,
    PackedDepth16,
    PackedDepth32,
    PackedDepthCopy32,
    WideDepth16,
    // Packed, 3DNow! arithmetic: "warpK63D", "warp32K63D", "warp24K63D", "warpZK63D" (32 and 16).
    K6_16,
    K6_32,
    K6_24,
    K6Depth32,
    K6Depth16,
    Count,
};

// Runs the polygon slot on the vertex list, as horizontal bands on the thread pool
// (views/WarpFrame.h) when the polygon is big enough: each band draws with a copy of the state
// limited to its lines, and the pixels are those of the slot run once. Does nothing when the slot
// is empty.
void DrawWarpPolygon();
// Runs a copy's polygon slot with the copy as the routines' state on this thread (a band's).
void RunWarpPolygonOn(WarpRasterizerState& own);

WarpRoutine GetWarpPolygonRoutine(WarpFamily family);
// The portable family answers its plain routine for masked too.
WarpRoutine GetWarpTrapezoidRoutine(WarpFamily family, bool masked);
WarpRoutine GetWarpSpanRoutine(WarpSpanKind kind);

// Whether a family has a masked trapezoid routine.
inline bool WarpFamilyHasMask(WarpFamily family) { return family != WarpFamily::Portable; }

// What a span kind reads and writes: bytes per texel and per pixel, and whether it is a depth form
// (reading the depth texture, writing the depth buffer).
struct WarpSpanFormat
{
    int32_t texelBytes;
    int32_t pixelBytes;
    bool depth;
    bool packed; // coordinates with 15 fraction bits (the packed classes' texture scales)
};
WarpSpanFormat GetWarpSpanFormat(WarpSpanKind kind);

namespace warp
{
// The routines with x87 arithmetic, built apart (their file follows the rounding mode).
WarpRoutine X87PolygonRoutine(WarpFamily family);
WarpRoutine X87TrapezoidRoutine(WarpFamily family, bool masked);
WarpRoutine X87SpanRoutine(WarpSpanKind kind);
} // namespace warp
