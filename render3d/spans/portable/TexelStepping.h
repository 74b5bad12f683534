// The texture walk that every textured span of the portable family shares, whatever its texel
// size and target: the packed texel coordinates at each pixel of a span, Linear or perspective-
// correct, handed to the span's pixel body in order.
//
// Packed coordinates are 32-bit words: the edge-frame value truncated toward zero and shifted left
// by 6, so that v holds the texel row in its top hl bits and u the column in the wl bits below
// them. Linear spans add the per-pixel steps DuDxFixed and DvDxFixed. FastPerspective spans divide
// exactly at the first pixel, then once per block of 32 pixels, aiming each block at the exact
// value of the pixel after it with a step that is the difference shifted right arithmetically by 5
// (rounding toward minus infinity); the remaining pixels aim at SpanRight with a step truncated
// toward zero. Every block restarts from its own divided value, so no stepping error carries over.
#pragma once
#include "render3d/software/FloatToInt.h"
#include "render3d/software/RasterState.h"

#include <cstdint>

namespace raster
{
// Packed form of an edge-frame value: trunc(value) << 6, wrapping.
inline uint32_t PackCoordinate(double value)
{
    return static_cast<uint32_t>(TruncPortable(value)) << 6;
}

// The step of one block of 32 pixels from start to end (both in edge-frame units, truncated):
// (end - start) >> 5 arithmetically, in packed form.
inline uint32_t BlockStep(int32_t start, int32_t end)
{
    const int32_t difference = static_cast<int32_t>(static_cast<uint32_t>(end) - static_cast<uint32_t>(start));
    // An arithmetic shift written as a floor division, so that it does not rest on how the compiler
    // shifts negative values.
    const int32_t perPixel = difference >= 0 ? difference >> 5 : -static_cast<int32_t>((~static_cast<uint32_t>(difference) >> 5) + 1);
    return static_cast<uint32_t>(perPixel) << 6;
}

// The step of the last r pixels (r of 1 to 31) from start to end: the difference times the
// single-precision 1/r, truncated toward zero, in packed form.
inline uint32_t RemainderStep(int32_t start, int32_t end, float reciprocal)
{
    const int32_t difference = static_cast<int32_t>(static_cast<uint32_t>(end) - static_cast<uint32_t>(start));
    return static_cast<uint32_t>(TruncPortable(float(difference) * reciprocal)) << 6;
}

// Calls run(u, du, v, dv, count) for each stretch of the span that steps linearly, in order: the
// whole span for Linear, each block and the remainder for FastPerspective; u and v are the packed
// coordinates of the stretch's first pixel, du and dv the packed steps from one pixel to the next.
// d is the distance from the left edge to the centre of the first pixel.
template <bool Perspective, class Run>
inline void WalkTexelRuns(const RasterState& s, const RasterEdge& edge, float d, int32_t n, Run&& run)
{
    if constexpr (!Perspective)
    {
        run(PackCoordinate(d * s.DuDx + edge.U), static_cast<uint32_t>(s.DuDxFixed),
            PackCoordinate(d * s.DvDx + edge.V), static_cast<uint32_t>(s.DvDxFixed), n);
    }
    else
    {
        float pu = d * s.DuDx + edge.U;
        float pv = d * s.DvDx + edge.V;
        float pw = d * s.DwDx + edge.W;
        double q = 1.0 / double(pw);
        int32_t su = TruncPortable(q * double(pu));
        int32_t sv = TruncPortable(q * double(pv));
        for (int32_t block = n >> 5; block > 0; --block)
        {
            pw += s.DwDx32;
            pu += s.DuDx32;
            pv += s.DvDx32;
            q = 1.0 / double(pw);
            const int32_t nu = TruncPortable(q * double(pu));
            const int32_t nv = TruncPortable(q * double(pv));
            run(static_cast<uint32_t>(su) << 6, BlockStep(su, nu), static_cast<uint32_t>(sv) << 6, BlockStep(sv, nv),
                32);
            su = nu;
            sv = nv;
        }
        const int32_t r = n & 31;
        if (r == 0)
            return;
        const float rf = float(r);
        const float qe = float(1.0 / double(pw + rf * s.DwDx));
        const float k = float(1.0 / double(r));
        const int32_t eu = TruncPortable((pu + rf * s.DuDx) * qe);
        const int32_t ev = TruncPortable((pv + rf * s.DvDx) * qe);
        run(static_cast<uint32_t>(su) << 6, RemainderStep(su, eu, k), static_cast<uint32_t>(sv) << 6,
            RemainderStep(sv, ev, k), r);
    }
}

// Calls pixel(u, v) for each of the n pixels of the span in order, with the packed coordinates of
// that pixel.
template <bool Perspective, class Pixel>
inline void WalkTexels(const RasterState& s, const RasterEdge& edge, float d, int32_t n, Pixel&& pixel)
{
    WalkTexelRuns<Perspective>(s, edge, d, n, [&pixel](uint32_t u, uint32_t du, uint32_t v, uint32_t dv, int32_t count) {
        for (int32_t x = 0; x < count; ++x)
        {
            pixel(u, v);
            u += du;
            v += dv;
        }
    });
}
} // namespace raster
