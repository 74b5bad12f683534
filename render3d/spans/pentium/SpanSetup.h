// The set-up arithmetic of the MMX-class span families, a parameter of the span frames (the 15/16-bit
// frame SpanFrame.h and the 24/32-bit frame SpanFrame32.h): the family's reals and conversion, and
// how it cuts a FastPerspective line into runs of linear packed coordinates (shifted left by 6)
// that the frame's pixel work draws one after the other.
#pragma once
#include "platform/cpu/FamilyMath.h"
#include "render3d/software/FloatToInt.h"
#include "render3d/software/RasterState.h"

#include <cstdint>
#include <cstring>

namespace raster::pentium
{
// One run of pixels with linear packed coordinates.
struct Run
{
    int32_t count;
    uint32_t u, v, du, dv;
};

// The Pentium MMX and II/III families: doubles (the x87 at 53 bits, under the polygon routine's
// truncating rounding) converted through TruncX87. They divide exactly at every 32nd pixel and at
// the last pixel, keeping the start of every run in the run table before the first pixel is drawn;
// each full run steps from its boundary toward the next by the difference of the two boundaries,
// each shifted down by 5 first, so that the error of the steps never carries into the next run; the
// last run is aimed at its own last pixel, so that a span of 32k pixels ends with a run of 32.
struct SetupX87
{
    using Math = cpumath::X87Math;
    using Real = double;
    static int32_t Trunc(Real value) { return TruncX87(value); }

    template <class Draw>
    static void PerspectiveRuns(RasterState& s, double w, double u, double v, int32_t n, const Draw& draw)
    {
        double r = 1.0 / w;
        s.MmxRunTable[0][0] = Trunc(u * r);
        s.MmxRunTable[0][1] = Trunc(v * r);
        float uStart = float(u * r), vStart = float(v * r);
        int32_t full = 0, last = n;
        if (n > 32)
        {
            full = n >> 5;
            last = n & 31;
            if (last == 0)
            {
                --full;
                last = 32;
            }
        }
        for (int32_t k = 1; k <= full; ++k)
        {
            w += double(s.DwDx32);
            u += double(s.DuDx32);
            v += double(s.DvDx32);
            r = 1.0 / w;
            s.MmxRunTable[k][0] = Trunc(u * r);
            s.MmxRunTable[k][1] = Trunc(v * r);
            if (k == full)
            {
                uStart = float(u * r);
                vStart = float(v * r);
            }
        }
        const double length = double(MmxRunOffset(last));
        const double reciprocal = double(MmxRunReciprocal(last));
        const double rEnd = 1.0 / (w + length * double(s.DwDx));
        const double uEnd = (u + length * double(s.DuDx)) * rEnd;
        const double vEnd = (v + length * double(s.DvDx)) * rEnd;
        const uint32_t du = uint32_t(Trunc((uEnd - double(uStart)) * reciprocal));
        const uint32_t dv = uint32_t(Trunc((vEnd - double(vStart)) * reciprocal));

        for (int32_t k = 0; k < full; ++k)
        {
            const uint32_t u0 = uint32_t(s.MmxRunTable[k][0]), v0 = uint32_t(s.MmxRunTable[k][1]);
            const uint32_t u1 = uint32_t(s.MmxRunTable[k + 1][0]), v1 = uint32_t(s.MmxRunTable[k + 1][1]);
            draw(Run{32, u0 << 6, v0 << 6, ((u1 >> 5) - (u0 >> 5)) << 6, ((v1 >> 5) - (v0 >> 5)) << 6});
        }
        draw(Run{last, uint32_t(s.MmxRunTable[full][0]) << 6, uint32_t(s.MmxRunTable[full][1]) << 6, du << 6,
                 dv << 6});
    }
};

// The K6-2 family: single precision, every division the 14-bit reciprocal estimate, every
// conversion the saturating pf2id (TruncK6). Each full block of 32 pixels is aimed at the pixel
// after it and steps by the truncated difference shifted down by 5 (toward minus infinity), the
// next block starting from the divided value; only the n AND 31 pixels after the full blocks form a
// last segment, aimed at its own last pixel.
struct SetupK6
{
    using Math = cpumath::K6Math;
    using Real = float;
    static int32_t Trunc(Real value) { return TruncK6(value); }

    template <class Draw>
    static void PerspectiveRuns(RasterState& s, float w, float u, float v, int32_t n, const Draw& draw)
    {
        float r = Math::Reciprocal(w);
        float uStart = u * r, vStart = v * r;
        uint32_t pu = uint32_t(Trunc(uStart)) << 6, pv = uint32_t(Trunc(vStart)) << 6;
        for (int32_t block = 0; block < (n >> 5); ++block)
        {
            w += s.DwDx32;
            u += s.DuDx32;
            v += s.DvDx32;
            r = Math::Reciprocal(w);
            const float uEnd = u * r, vEnd = v * r;
            const uint32_t su = uint32_t(Trunc(uEnd - uStart) >> 5) << 6;
            const uint32_t sv = uint32_t(Trunc(vEnd - vStart) >> 5) << 6;
            draw(Run{32, pu, pv, su, sv});
            uStart = uEnd;
            vStart = vEnd;
            pu = uint32_t(Trunc(uEnd)) << 6;
            pv = uint32_t(Trunc(vEnd)) << 6;
        }
        const int32_t m = n & 31;
        if (m == 1)
            draw(Run{1, pu, pv, 0, 0});
        else if (m >= 2)
        {
            const float a = MmxRunOffset(m), k = MmxRunReciprocal(m);
            r = Math::Reciprocal(w + a * s.DwDx);
            const float uEnd = (u + a * s.DuDx) * r, vEnd = (v + a * s.DvDx) * r;
            const uint32_t su = uint32_t(Trunc((uEnd - uStart) * k)) << 6;
            const uint32_t sv = uint32_t(Trunc((vEnd - vStart) * k)) << 6;
            draw(Run{m, pu, pv, su, sv});
        }
    }
};

// 1/z times 2^31 by adding 31 to the exponent of its single-precision value, then converted by the
// family's rule (for a term of 1 or more: the integer indefinite on the x87, 0x7FFFFFFF on the K6-2).
template <class Setup>
uint32_t DepthOfTerm(float term)
{
    uint32_t bits;
    std::memcpy(&bits, &term, 4);
    bits += 0x0F800000u;
    float scaled;
    std::memcpy(&scaled, &bits, 4);
    return uint32_t(Setup::Trunc(typename Setup::Real(scaled)));
}
} // namespace raster::pentium
