// An oracle for the portable family's spans, written from their rules in closed form rather than
// as a stepping loop: the packed coordinates, z and intensity of every pixel of a span, the texel
// each pixel fetches, and the colour rules in channel units (0..31 or 0..63) rather than in place.
// Fixtures keep their values exact in binary, so that the running sums of the spans and the
// products here agree.
#pragma once
#include "render3d/software/FloatToInt.h"
#include "render3d/software/RasterState.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace test
{
struct OraclePixel
{
    uint32_t u = 0, v = 0, z = 0;
    int32_t i = 0;
};

// The first pixel's values at d = (SpanLeft + 1) - X, then per pixel: Linear steps, or the
// FastPerspective blocks of 32 aimed at the exact value after them (floor of the difference / 32)
// and the remainder aimed at SpanRight (the difference times the single-precision 1/r, truncated).
inline std::vector<OraclePixel> OracleWalk(const raster::RasterState& s, const raster::RasterEdge& e,
                                           bool perspective)
{
    using raster::TruncPortable;
    const float d = float(s.SpanLeft + 1) - e.X;
    const int32_t n = s.SpanRight - s.SpanLeft;
    std::vector<OraclePixel> out(size_t(n > 0 ? n : 0));
    const uint32_t z0 = perspective ? uint32_t(TruncPortable(double(d * s.DwDx + e.W) * 2147483648.0))
                                    : uint32_t(TruncPortable(d * s.DwDx + e.W));
    const int32_t i0 = TruncPortable(d * s.DiDx + e.I);
    for (int32_t j = 0; j < n; ++j)
    {
        out[j].z = z0 + uint32_t(j) * uint32_t(s.DwDxFixed);
        out[j].i = int32_t(uint32_t(i0) + uint32_t(j) * uint32_t(s.DiDxFixed));
    }
    if (!perspective)
    {
        const uint32_t u0 = uint32_t(TruncPortable(d * s.DuDx + e.U)) << 6;
        const uint32_t v0 = uint32_t(TruncPortable(d * s.DvDx + e.V)) << 6;
        for (int32_t j = 0; j < n; ++j)
        {
            out[j].u = u0 + uint32_t(j) * uint32_t(s.DuDxFixed);
            out[j].v = v0 + uint32_t(j) * uint32_t(s.DvDxFixed);
        }
        return out;
    }
    const float pu0 = d * s.DuDx + e.U, pv0 = d * s.DvDx + e.V, pw0 = d * s.DwDx + e.W;
    auto exactAt = [&](int block, int32_t& u, int32_t& v) {
        const float pw = pw0 + float(block) * s.DwDx32;
        const double q = 1.0 / double(pw);
        u = TruncPortable(q * double(pu0 + float(block) * s.DuDx32));
        v = TruncPortable(q * double(pv0 + float(block) * s.DvDx32));
    };
    auto floorDiv32 = [](int32_t a, int32_t b) {
        const int64_t diff = int64_t(int32_t(uint32_t(b) - uint32_t(a)));
        return int32_t(diff >= 0 ? diff / 32 : -((-diff + 31) / 32));
    };
    const int blocks = n / 32;
    for (int32_t j = 0; j < n; ++j)
    {
        const int k = j / 32;
        int32_t su, sv, eu, ev, du, dv;
        exactAt(k, su, sv);
        if (k < blocks)
        {
            exactAt(k + 1, eu, ev);
            du = floorDiv32(su, eu);
            dv = floorDiv32(sv, ev);
        }
        else
        {
            const int32_t r = n % 32;
            const float pw = pw0 + float(k) * s.DwDx32, pu = pu0 + float(k) * s.DuDx32,
                        pv = pv0 + float(k) * s.DvDx32;
            const float qe = float(1.0 / double(pw + float(r) * s.DwDx));
            const float recip = float(1.0 / double(r));
            eu = TruncPortable((pu + float(r) * s.DuDx) * qe);
            ev = TruncPortable((pv + float(r) * s.DvDx) * qe);
            du = TruncPortable(float(int32_t(uint32_t(eu) - uint32_t(su))) * recip);
            dv = TruncPortable(float(int32_t(uint32_t(ev) - uint32_t(sv))) * recip);
        }
        const uint32_t within = uint32_t(j % 32);
        out[j].u = (uint32_t(su) << 6) + within * (uint32_t(du) << 6);
        out[j].v = (uint32_t(sv) << 6) + within * (uint32_t(dv) << 6);
    }
    return out;
}

// The texel a pixel fetches: row = v >> (32 - hl), column = (u >> (32 - hl - wl)) mod 2^wl.
inline uint32_t OracleTexelIndex(uint32_t u, uint32_t v, int wl, int hl)
{
    const uint32_t row = hl ? v >> (32 - hl) : 0;
    const uint32_t column = (u >> (32 - hl - wl)) & ((1u << wl) - 1);
    return (row << wl) | column;
}

// A 16-bit layout in channel units.
struct Layout16
{
    int shift[3]; // red, green, blue
    int width[3];
    static Layout16 Of(bool fiveSixFive)
    {
        return fiveSixFive ? Layout16{{11, 5, 0}, {5, 6, 5}} : Layout16{{10, 5, 0}, {5, 5, 5}};
    }
    int32_t Get(uint32_t word, int c) const { return int32_t((word >> shift[c]) & ((1u << width[c]) - 1)); }
    int32_t Max(int c) const { return (1 << width[c]) - 1; }
};

enum class OracleBlend
{
    None,
    Add,
    SrcSubDest,
    DestSubSrc,
    AddVar,
    SrcSubDestVar,
    DestSubSrcVar,
    Var
};

inline OracleBlend OracleBlendOf(uint32_t caps)
{
    const bool var = caps & raster::CAPS_VAR_TRANSPARENCY;
    if (caps & raster::CAPS_ADD_TRANSPARENCY)
        return var ? OracleBlend::AddVar : OracleBlend::Add;
    if (caps & raster::CAPS_SRC_SUB_DEST)
        return var ? OracleBlend::SrcSubDestVar : OracleBlend::SrcSubDest;
    if (caps & raster::CAPS_DEST_SUB_SRC)
        return var ? OracleBlend::DestSubSrcVar : OracleBlend::DestSubSrc;
    return var ? OracleBlend::Var : OracleBlend::None;
}

// floor(a / b) for b > 0.
inline int32_t FloorDiv(int32_t a, int32_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// A 16-bit colour at level f: each channel floor(c x f / 32).
inline uint32_t OracleModulate16(uint32_t colour, const Layout16& l, int32_t f)
{
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c)
        out |= uint32_t(l.Get(colour, c) * f / 32) << l.shift[c];
    return out;
}

// The written word for source s over destination d with factors f[3] (red, green, blue), in
// channel units: the additive rules saturate at the channel's maximum, the subtractive ones at 0,
// the variable ones scale the source by F/16 (Var: mix by F/32, rounding down).
inline uint32_t OracleBlend16(OracleBlend rule, uint32_t s, uint32_t d, const Layout16& l, const int32_t f[3])
{
    if (rule == OracleBlend::None)
        return s;
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c)
    {
        const int32_t sc = l.Get(s, c), dc = l.Get(d, c), max = l.Max(c), F = f[c];
        int32_t r = 0;
        switch (rule)
        {
        case OracleBlend::Add: r = std::min(sc + dc, max); break;
        case OracleBlend::SrcSubDest: r = std::max(sc - dc, 0); break;
        case OracleBlend::DestSubSrc: r = std::max(dc - sc, 0); break;
        case OracleBlend::AddVar: r = std::min(FloorDiv(dc * 16 + sc * F, 16), max); break;
        case OracleBlend::SrcSubDestVar: r = std::max(std::min(sc * F / 16, max) - dc, 0); break;
        case OracleBlend::DestSubSrcVar:
            // Red and green keep the scaled source's fraction until the channel is cut out; blue,
            // whose field starts at bit 0, loses it first.
            r = c == 2 ? std::max(dc - sc * F / 16, 0) : std::max(FloorDiv(dc * 16 - sc * F, 16), 0);
            break;
        case OracleBlend::Var: r = FloorDiv(dc * 32 + (sc - dc) * F, 32); break;
        default: break;
        }
        out |= uint32_t(r) << l.shift[c];
    }
    return out;
}

inline uint32_t OracleLevel(int32_t intensity)
{
    return intensity < 0 ? 0 : std::min<uint32_t>(uint32_t(intensity) >> 10, 31);
}
} // namespace test
