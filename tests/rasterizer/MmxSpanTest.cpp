// The MMX spans for 15- and 16-bit targets with 16-bit texels, called as their trapezoid routines
// call them (xl and xr in MmxSpanLeft and MmxSpanRight, the left edge in MmxLeftEdge, the row
// pointers and the gradients with their integer forms set), against an oracle written from the
// spans' rules: the coordinates, intensity word and depth of every pixel in closed form, the
// per-channel colour rules, which pixels pass and which write depth. Then the named edge cases,
// and the portable family's spans on the same inputs.
#include "support/Raster.h"

#include "platform/cpu/Estimates.h"
#include "render3d/software/FloatToInt.h"
#include "render3d/software/ModeTable.h"
#include "render3d/software/PalettedTexture.h"
#include "render3d/software/SoftRasterizer.h"
#include "render3d/spans/pentium/PentiumSpans.h"
#include "render3d/spans/portable/PortableRoutines.h"
#include "render3d/spans/portable/PortableSpans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace raster;
using test::GuardedSurface;

namespace
{
RasterState& S() { return g_RasterState; }

constexpr uint32_t kHeight = 3, kRow = 1;

struct Layout
{
    int shift[3];
    int max[3];
    static Layout Of(bool fiveSixFive)
    {
        return fiveSixFive ? Layout{{11, 5, 0}, {31, 63, 31}} : Layout{{10, 5, 0}, {31, 31, 31}};
    }
    int Get(uint32_t p, int c) const { return int(p >> shift[c]) & max[c]; }
};

int FloorDiv32(int a) { return a >= 0 ? a / 32 : -((-a + 31) / 32); }

// The colour rules of the spans, channel by channel.
uint16_t OracleColour(uint32_t caps, uint16_t t, uint16_t d, int k, const Layout& l, const int f[3])
{
    const bool gouraud = caps & CAPS_GOURAUD_MONO, var = caps & CAPS_VAR_TRANSPARENCY;
    const bool add = caps & CAPS_ADD_TRANSPARENCY, ssd = caps & CAPS_SRC_SUB_DEST, dss = caps & CAPS_DEST_SUB_SRC;
    if (!gouraud && !var && !add && !ssd && !dss)
        return t;
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c)
    {
        const int max = l.max[c], dc = l.Get(d, c);
        int sc = l.Get(t, c);
        if (gouraud)
            sc = (sc * k) >> 5;
        const int scaled = std::min(max, c == 1 ? (sc * f[c]) >> 4 : 2 * ((sc * f[c]) >> 5));
        int r = sc;
        if (add)
            r = std::min(max, var ? dc + scaled : dc + sc);
        else if (ssd)
            r = std::max(0, var ? scaled - dc : sc - dc);
        else if (dss)
            r = std::max(0, var ? dc - scaled : dc - sc);
        else if (var)
            r = dc + FloorDiv32((sc - dc) * f[c]);
        out |= uint32_t(r) << l.shift[c];
    }
    return uint16_t(out);
}

struct OraclePixel
{
    uint32_t u, v, z;
    uint16_t word;
};

uint32_t DepthOfTerm(double term)
{
    float f = float(term);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    bits += 31u << 23;
    std::memcpy(&f, &bits, 4);
    return uint32_t(TruncX87(f));
}

// Every pixel's packed coordinates, depth and intensity word, in closed form.
std::vector<OraclePixel> OracleWalk(const RasterState& s, const PackedEdge& e, int32_t xl, int32_t xr,
                                    bool perspective)
{
    const int32_t n = xr - xl;
    const double off = double(xl + 1) - double(e.X);
    std::vector<OraclePixel> out(static_cast<size_t>(n));
    const int32_t i0 = TruncX87(double(e.I) + double(s.DiDx) * off);
    const int16_t step2 = int16_t(s.MmxIStep4[0]);
    uint32_t z0 = perspective ? DepthOfTerm(double(e.W) + double(s.DwDx) * off)
                              : uint32_t(TruncX87(double(e.W) + double(s.DwDx) * off));
    for (int32_t j = 0; j < n; ++j)
    {
        int32_t w = int16_t(uint16_t(uint32_t(i0)));
        if (j & 1)
            w = std::clamp(w + int16_t(uint16_t(s.MmxIStep)), -32768, 32767);
        for (int32_t p = 0; p < j / 2; ++p)
            w = std::clamp(w + step2, -32768, 32767);
        out[size_t(j)].word = uint16_t(w);
        out[size_t(j)].z = z0 + uint32_t(j) * uint32_t(s.MmxZStep);
    }
    if (!perspective)
    {
        const uint32_t u0 = uint32_t(TruncX87(double(e.U) + double(s.DuDx) * off)) << 6;
        const uint32_t v0 = uint32_t(TruncX87(double(e.V) + double(s.DvDx) * off)) << 6;
        for (int32_t j = 0; j < n; ++j)
        {
            out[size_t(j)].u = u0 + uint32_t(j) * uint32_t(s.MmxUStep);
            out[size_t(j)].v = v0 + uint32_t(j) * uint32_t(s.MmxVStep);
        }
        return out;
    }
    int32_t full = n > 32 ? n / 32 : 0, last = n > 32 ? n % 32 : n;
    if (n > 32 && last == 0)
    {
        --full;
        last = 32;
    }
    double w = double(e.W) + double(s.DwDx) * off, u = double(e.U) + double(s.DuDx) * off,
           v = double(e.V) + double(s.DvDx) * off;
    std::vector<int32_t> tu{TruncX87(u * (1.0 / w))}, tv{TruncX87(v * (1.0 / w))};
    float uF = float(u * (1.0 / w)), vF = float(v * (1.0 / w));
    for (int32_t k = 1; k <= full; ++k)
    {
        w += double(s.DwDx32);
        u += double(s.DuDx32);
        v += double(s.DvDx32);
        tu.push_back(TruncX87(u * (1.0 / w)));
        tv.push_back(TruncX87(v * (1.0 / w)));
        uF = float(u * (1.0 / w));
        vF = float(v * (1.0 / w));
    }
    const double rEnd = 1.0 / (w + double(last - 1) * double(s.DwDx));
    const double recip = last > 1 ? double(1.0f / float(last - 1)) : 0.0;
    const uint32_t du = uint32_t(TruncX87(((u + double(last - 1) * double(s.DuDx)) * rEnd - double(uF)) * recip));
    const uint32_t dv = uint32_t(TruncX87(((v + double(last - 1) * double(s.DvDx)) * rEnd - double(vF)) * recip));
    for (int32_t j = 0; j < n; ++j)
    {
        const int32_t k = j / 32, within = j % 32;
        uint32_t su, sv;
        if (k < full)
        {
            su = (uint32_t(tu[size_t(k + 1)] >> 5) - uint32_t(tu[size_t(k)] >> 5)) << 6;
            sv = (uint32_t(tv[size_t(k + 1)] >> 5) - uint32_t(tv[size_t(k)] >> 5)) << 6;
        }
        else
        {
            su = du << 6;
            sv = dv << 6;
        }
        out[size_t(j)].u = (uint32_t(tu[size_t(k)]) << 6) + uint32_t(within) * su;
        out[size_t(j)].v = (uint32_t(tv[size_t(k)]) << 6) + uint32_t(within) * sv;
    }
    return out;
}

// The 52 records of a key with 16-bit (or 8-bit) texels.
std::vector<const RasterMode*> TexturedRecords(uint32_t key, bool texels8)
{
    std::vector<const RasterMode*> out;
    for (const RasterMode* m = GetModeTable(); m != ModeTableEnd(); ++m)
        if (m->Key == key && (m->Caps & CAPS_TEXTURED) && !(m->Caps & CAPS_TEXELS32) &&
            ((m->Caps & CAPS_TEXELS8) != 0) == texels8)
            out.push_back(m);
    return out;
}

// The intensity word of pixel j from the first pixel's intensity i0.
uint16_t WordOf(const RasterState& s, int32_t i0, int32_t j)
{
    int32_t w = int16_t(uint16_t(uint32_t(i0)));
    if (j & 1)
        w = std::clamp(w + int16_t(uint16_t(s.MmxIStep)), -32768, 32767);
    for (int32_t p = 0; p < j / 2; ++p)
        w = std::clamp(w + int16_t(s.MmxIStep4[0]), -32768, 32767);
    return uint16_t(w);
}

// The K6-2 spans' pixels in closed form: single precision, the reciprocal estimate, the
// saturating conversion; full blocks of 32 aimed at the pixel after them, stepping by
// trunc(difference) >> 5 and restarting from their divided values, then a last segment of
// n AND 31 pixels aimed at its last pixel.
std::vector<OraclePixel> OracleWalkK6(const RasterState& s, const PackedEdge& e, int32_t xl, int32_t xr,
                                      bool perspective)
{
    const int32_t n = xr - xl;
    const float off = float(xl + 1) - e.X;
    std::vector<OraclePixel> out(static_cast<size_t>(n));
    const int32_t i0 = TruncK6(e.I + off * s.DiDx);
    float w = e.W + off * s.DwDx;
    uint32_t z0 = uint32_t(TruncK6(w));
    if (perspective)
    {
        uint32_t bits;
        std::memcpy(&bits, &w, 4);
        bits += 31u << 23;
        float scaled;
        std::memcpy(&scaled, &bits, 4);
        z0 = uint32_t(TruncK6(scaled));
    }
    for (int32_t j = 0; j < n; ++j)
    {
        out[size_t(j)].word = WordOf(s, i0, j);
        out[size_t(j)].z = z0 + uint32_t(j) * uint32_t(s.MmxZStep);
    }
    if (!perspective)
    {
        const uint32_t u0 = uint32_t(TruncK6(e.U + off * s.DuDx)) << 6;
        const uint32_t v0 = uint32_t(TruncK6(e.V + off * s.DvDx)) << 6;
        for (int32_t j = 0; j < n; ++j)
        {
            out[size_t(j)].u = u0 + uint32_t(j) * uint32_t(s.MmxUStep);
            out[size_t(j)].v = v0 + uint32_t(j) * uint32_t(s.MmxVStep);
        }
        return out;
    }
    float a = e.U + off * s.DuDx, b = e.V + off * s.DvDx;
    float us = a * ReciprocalEstimate(w), vs = b * ReciprocalEstimate(w);
    uint32_t pu = uint32_t(TruncK6(us)) << 6, pv = uint32_t(TruncK6(vs)) << 6;
    int32_t j = 0;
    for (int32_t k = 0; k < n / 32; ++k)
    {
        w += s.DwDx32;
        a += s.DuDx32;
        b += s.DvDx32;
        const float ue = a * ReciprocalEstimate(w), ve = b * ReciprocalEstimate(w);
        const uint32_t su = uint32_t(TruncK6(ue - us) >> 5) << 6, sv = uint32_t(TruncK6(ve - vs) >> 5) << 6;
        for (int32_t p = 0; p < 32; ++p, ++j)
        {
            out[size_t(j)].u = pu + uint32_t(p) * su;
            out[size_t(j)].v = pv + uint32_t(p) * sv;
        }
        pu = uint32_t(TruncK6(ue)) << 6;
        pv = uint32_t(TruncK6(ve)) << 6;
        us = ue;
        vs = ve;
    }
    const int32_t m = n % 32;
    uint32_t su = 0, sv = 0;
    if (m >= 2)
    {
        const float length = float(m - 1), reciprocal = 1.0f / float(m - 1);
        const float r = ReciprocalEstimate(w + length * s.DwDx);
        su = uint32_t(TruncK6(((a + length * s.DuDx) * r - us) * reciprocal)) << 6;
        sv = uint32_t(TruncK6(((b + length * s.DvDx) * r - vs) * reciprocal)) << 6;
    }
    for (int32_t p = 0; p < m; ++p, ++j)
    {
        out[size_t(j)].u = pu + uint32_t(p) * su;
        out[size_t(j)].v = pv + uint32_t(p) * sv;
    }
    return out;
}

// One row of a guarded target and z-buffer, a texture and the rasterizer context that set the
// record's texture, target and blend fields. For the 8-bit records the texture is a paletted one
// made by the paletted-texture maker (the colour block in front of the texels); `texels` then
// holds indices and `plain` their colours.
class MmxSpanRig
{
public:
    MmxSpanRig(uint32_t caps, bool fiveSixFive, uint32_t seed, uint32_t width = 80, int wl = 4, int hl = 3)
        : caps(caps & ~uint32_t(CAPS_SPLIT_NARROW)), rng(seed), width(width), wl(wl), hl(hl),
          layout(Layout::Of(fiveSixFive)), target(width, kHeight, CPixelFormat::FromId(Format(fiveSixFive))),
          zbuffer(width, kHeight, CPixelFormat::FromId(PF_Z32))
    {
        span = MmxSpanFor(this->caps);
        const uint32_t w = 1u << wl, h = 1u << hl;
        if (caps & CAPS_TEXELS8)
        {
            uint32_t palette[256];
            for (uint32_t& c : palette)
                c = rng() | 0xFF000000u;
            const std::vector<uint8_t> zeros(w * h, 0);
            paletted = std::make_unique<CPalettedTexture>(zeros.data(), w, h, palette, target.format);
            texture = &paletted->Texture();
            for (uint32_t k = 0; k < 256; ++k)
                std::memcpy(&plain[k], paletted->Block() + 2 * k, 2);
        }
        else
        {
            texture16 = std::make_unique<CBufferSurface>(w, h, CPixelFormat::FromId(Format(fiveSixFive)));
            texture = texture16.get();
        }
        uint16_t values[4];
        for (uint16_t& v : values)
            v = uint16_t(rng() & ((caps & CAPS_TEXELS8) ? 0xFF : 0xFFFF));
        texels.resize(w * h);
        for (uint32_t i = 0; i < w * h; ++i)
        {
            texels[i] = values[rng() % 4];
            SetTexel(i, texels[i]);
        }
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < width; ++x)
                Put16(target, x, y, uint16_t(rng()));
        r.SetProcessor(0);
        r.SetViewport(CScreenRect(0, 0, int32_t(width) - 1, int32_t(kHeight) - 1));
        r.SetTarget(&target);
        r.SetZBuffer(&zbuffer);
        r.SetTexture(texture);
        if (paletted)
            r.SetPalette(&paletted->Palette());
        for (int& f : factors)
            f = int(rng() % 33);
        r.SetBlendFactors(factors[0] / 32.0f, factors[1] / 32.0f, factors[2] / 32.0f, 0.0f);
        r.BeginFrame();
        S().ColorKey = texels[0];
    }

    static uint32_t Format(bool fiveSixFive) { return fiveSixFive ? PF_R5G6B5 : PF_R5G5B5; }

    void SetTexel(uint32_t i, uint16_t value)
    {
        texels[i] = value;
        uint8_t* at = texture->PixelAddress(int32_t(i % (1u << wl)), int32_t(i >> wl));
        if (paletted)
            *at = uint8_t(value);
        else
            std::memcpy(at, &value, 2);
    }

    // The colour of a raw texel before shading: its own, or its palette entry's.
    uint16_t Source(uint16_t t) const { return paletted ? plain[t & 0xFF] : t; }

    static void Put16(CSurface& s, uint32_t x, uint32_t y, uint16_t v)
    {
        std::memcpy(s.PixelAddress(int32_t(x), int32_t(y)), &v, 2);
    }
    static void Put32(CSurface& s, uint32_t x, uint32_t y, uint32_t v)
    {
        std::memcpy(s.PixelAddress(int32_t(x), int32_t(y)), &v, 4);
    }

    bool Perspective() const { return caps & CAPS_FAST_PERSPECTIVE; }

    // Random inputs, as the trapezoid routines leave them, for a span from xl to xr whose left edge
    // lies `lead` before the first pixel's centre.
    void ChooseInputs(int32_t xl, int32_t xr, float lead = 0.5f)
    {
        RasterState& s = S();
        auto uniform = [this](int32_t lo, int32_t hi) { return lo + int32_t(rng() % uint32_t(hi - lo + 1)); };
        edge = PackedEdge();
        edge.X = float(xl + 1) - lead;
        edge.I = float(uniform(0, 32767));
        s.DiDx = float(uniform(-1600, 1600)) * 0.25f;
        if (Perspective())
        {
            edge.W = float(uniform(1 << 14, 1 << 16)) * 0x1p-16f;
            s.DwDx = float(uniform(-64, 64)) * 0x1p-16f;
            edge.U = float(uniform(-(1 << 20), 1 << 20)) * edge.W;
            edge.V = float(uniform(-(1 << 20), 1 << 20)) * edge.W;
            s.DuDx = float(uniform(-(1 << 14), 1 << 14)) * 0.5f;
            s.DvDx = float(uniform(-(1 << 14), 1 << 14)) * 0.5f;
            s.DuDx32 = s.DuDx * 32.0f;
            s.DvDx32 = s.DvDx * 32.0f;
            s.DwDx32 = s.DwDx * 32.0f;
            s.MmxZStep = TruncX87(double(s.DwDx) * 2147483648.0);
        }
        else
        {
            edge.W = float(uniform(1 << 20, 1 << 23)) * 128.0f;
            s.DwDx = float(uniform(-(1 << 16), 1 << 16)) * 2.0f;
            edge.U = float(uniform(-(1 << 22), 1 << 22));
            edge.V = float(uniform(-(1 << 22), 1 << 22));
            s.DuDx = float(uniform(-(1 << 20), 1 << 20)) * 0.5f;
            s.DvDx = float(uniform(-(1 << 20), 1 << 20)) * 0.5f;
            s.MmxZStep = TruncX87(s.DwDx);
        }
        SetIntegerSteps();
        Place(xl, xr);
    }

    // The integer forms of the gradients, as the trapezoid routines store them.
    void SetIntegerSteps()
    {
        RasterState& s = S();
        s.MmxUStep = int32_t(uint32_t(TruncX87(s.DuDx)) << 6);
        s.MmxVStep = int32_t(uint32_t(TruncX87(s.DvDx)) << 6);
        s.MmxUStep2[0] = s.MmxUStep2[1] = int32_t(uint32_t(s.MmxUStep) * 2);
        s.MmxVStep2[0] = s.MmxVStep2[1] = int32_t(uint32_t(s.MmxVStep) * 2);
        s.MmxIStep = uint32_t(TruncX87(s.DiDx)) & 0xFFFF;
        for (uint16_t& w : s.MmxIStep4)
            w = uint16_t(2 * s.MmxIStep);
    }

    void Place(int32_t xl, int32_t xr)
    {
        RasterState& s = S();
        left = xl;
        right = xr;
        s.MmxSpanLeft = xl;
        s.MmxSpanRight = xr;
        s.MmxLeftEdge = &edge;
        s.MmxRightEdge = &rightEdge;
        s.MmxTargetRow = s.TargetPixels + std::ptrdiff_t(kRow) * s.TargetRowBytes;
        s.MmxZRow = s.ZPixels + std::ptrdiff_t(kRow) * s.ZRowBytes;
    }

    uint16_t Pixel(uint32_t x, uint32_t y = kRow) const
    {
        uint16_t v;
        std::memcpy(&v, target.PixelAddress(int32_t(x), int32_t(y)), 2);
        return v;
    }
    uint32_t Depth(uint32_t x, uint32_t y = kRow) const
    {
        uint32_t v;
        std::memcpy(&v, zbuffer.PixelAddress(int32_t(x), int32_t(y)), 4);
        return v;
    }

    uint32_t TexelIndexOf(uint32_t u, uint32_t v) const
    {
        const uint32_t row = hl ? v >> (32 - hl) : 0;
        const uint32_t column = (wl + hl) ? (u >> (32 - hl - wl)) & ((1u << wl) - 1) : 0;
        return (row << wl) | column;
    }

    // Draws the span placed last and compares the target, the z-buffer and the record's hand-over
    // with the oracle.
    void Check(const char* what)
    {
        RasterState& s = S();
        const bool zTest = caps & CAPS_Z_TEST, key = caps & CAPS_OPACITY;
        const bool blends = caps &
                            (CAPS_ADD_TRANSPARENCY | CAPS_SRC_SUB_DEST | CAPS_DEST_SUB_SRC | CAPS_VAR_TRANSPARENCY);
        const std::vector<OraclePixel> walk = k6 ? OracleWalkK6(s, edge, left, right, Perspective())
                                                 : OracleWalk(s, edge, left, right, Perspective());
        if (zTest)
            for (int32_t j = 0; j < right - left; ++j)
                Put32(zbuffer, uint32_t(left + j), kRow, walk[size_t(j)].z + uint32_t(int32_t(rng() % 3) - 1));
        std::vector<uint16_t> pixels(width * kHeight);
        std::vector<uint32_t> zs(width * kHeight);
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                pixels[y * width + x] = Pixel(x, y);
                zs[y * width + x] = Depth(x, y);
            }
        for (int32_t j = 0; j < right - left; ++j)
        {
            const size_t at = kRow * width + size_t(left + j);
            const OraclePixel& p = walk[size_t(j)];
            if (zTest && p.z < zs[at])
                continue;
            const uint16_t t = texels[TexelIndexOf(p.u, p.v)];
            if (key && t == S().ColorKey)
                continue;
            pixels[at] = OracleColour(caps, Source(t), pixels[at], (p.word >> 10) & 31, layout, factors);
            if (zTest && !blends)
                zs[at] = p.z;
        }
        const PackedEdge before = edge;
        span();
        ASSERT_EQ(s.MmxSpanLeft, left + 1) << what;
        ASSERT_EQ(std::memcmp(&before, &edge, sizeof edge), 0) << what;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                ASSERT_EQ(Pixel(x, y), pixels[y * width + x])
                    << what << " pixel " << x << "," << y << " span " << left << ".." << right;
                ASSERT_EQ(Depth(x, y), zs[y * width + x])
                    << what << " z " << x << "," << y << " span " << left << ".." << right;
            }
        ASSERT_TRUE(target.GuardsIntact()) << what;
        ASSERT_TRUE(zbuffer.GuardsIntact()) << what;
    }

    uint32_t caps;
    std::mt19937 rng;
    uint32_t width;
    int wl, hl;
    Layout layout;
    CSoftRasterizer r;
    GuardedSurface target, zbuffer;
    std::unique_ptr<CBufferSurface> texture16;
    std::unique_ptr<CPalettedTexture> paletted;
    CSurface* texture = nullptr;
    uint16_t plain[256] = {};
    std::vector<uint16_t> texels;
    int factors[3] = {};
    PackedEdge edge, rightEdge;
    int32_t left = 0, right = 0;
    RasterRoutine span = nullptr;
    bool k6 = false;

    // The K6-2 span of the rig's caps in place of the Pentium one.
    void UseK6()
    {
        k6 = true;
        span = K6Span16For(caps);
    }
};

struct Place
{
    int32_t left, right;
    float lead;
};
// Spans of 1, 2, 3, 31, 32, 33, 64, 65 and 71 pixels, at even and odd columns, one clipped on
// the left (its edge well before the first pixel's centre).
const Place kPlaces[] = {{0, 1, 0.5f},  {7, 8, 0.25f}, {4, 6, 0.5f},  {5, 8, 0.75f}, {1, 32, 0.5f}, {0, 32, 0.5f},
                         {3, 36, 0.5f}, {8, 72, 0.5f}, {2, 67, 0.5f}, {9, 80, 0.5f}, {6, 45, 3.5f}, {0, 80, 0.125f}};

} // namespace

// The 52 feature sets of the 15/16-bit records with 16-bit texels and the 52 with 8-bit texels
// each have their own span, the same for the MX and the II record of one name, and each record
// runs it.
TEST(MmxSpans16, EveryRecordOfTheTwoFamiliesHasItsSpan)
{
    std::set<RasterRoutine> spans;
    for (bool texels8 : {false, true})
    {
        const std::vector<const RasterMode*> ii = TexturedRecords(0x628, texels8),
                                             mx = TexturedRecords(0x604, texels8);
        ASSERT_EQ(ii.size(), 52u);
        ASSERT_EQ(mx.size(), 52u);
        for (size_t i = 0; i < ii.size(); ++i)
        {
            const RasterRoutine span = MmxSpanFor(ii[i]->Caps);
            ASSERT_NE(span, nullptr) << ii[i]->Name;
            spans.insert(span);
            const std::string stem(ii[i]->Name);
            const RasterMode* twin = nullptr;
            for (const RasterMode* m : mx)
            {
                std::string name(m->Name);
                name.erase(name.find_last_not_of(' ') + 1);
                std::string ownName = stem.substr(0, stem.find_last_not_of(' ') + 1);
                if (name.substr(0, name.size() - 2) == ownName.substr(0, ownName.size() - 2))
                    twin = m;
            }
            ASSERT_NE(twin, nullptr) << ii[i]->Name;
            EXPECT_EQ(MmxSpanFor(twin->Caps), span) << ii[i]->Name;
            for (const RasterMode* m : {ii[i], twin})
                EXPECT_EQ(m->Span, span) << m->Name;
        }
    }
    EXPECT_EQ(spans.size(), 104u);
}

// Every span against the oracle, on 5-6-5 and 5-5-5, on spans of the lengths that exercise the
// pairs and the 32-pixel runs, with stored depths below, equal to and above the span's own.
TEST(MmxSpans16, EverySpanMatchesTheOracleOnBothLayouts)
{
    for (bool texels8 : {false, true})
        for (const RasterMode* m : TexturedRecords(0x628, texels8))
            for (bool fiveSixFive : {true, false})
                for (uint32_t seed = 1; seed <= 2; ++seed)
                {
                    MmxSpanRig rig(m->Caps, fiveSixFive, seed * 131 + m->Caps);
                    for (const Place& p : kPlaces)
                    {
                        rig.ChooseInputs(p.left, p.right, p.lead);
                        rig.Check(m->Name);
                        if (::testing::Test::HasFatalFailure())
                            return;
                    }
                }
}

namespace
{
constexpr uint32_t kTextured = CAPS_TEXTURED;
constexpr uint32_t kPerspectiveCaps = CAPS_TEXTURED | CAPS_FAST_PERSPECTIVE | CAPS_INTERPOLATE_W;
constexpr uint32_t kZi32 = CAPS_Z_TEST | CAPS_INTERPOLATE_W | CAPS_ZBUFFER32;

// A rig whose inputs are set by hand: constant coordinates at texel (0, 0), no depth step.
void FlatInputs(MmxSpanRig& rig, int32_t xl, int32_t xr)
{
    RasterState& s = S();
    rig.edge = PackedEdge();
    rig.edge.X = float(xl) + 0.5f;
    rig.edge.W = 0.5f;
    s.DuDx = s.DvDx = s.DwDx = s.DiDx = 0.0f;
    s.DuDx32 = s.DvDx32 = s.DwDx32 = 0.0f;
    s.MmxZStep = 0;
    rig.SetIntegerSteps();
    rig.Place(xl, xr);
}
} // namespace

// The longest span: 4096 pixels, 127 full runs and a last run of 32, every entry of the run table.
TEST(MmxSpans16, SpanOf4096PixelsFillsEveryRun)
{
    for (uint32_t caps : {kPerspectiveCaps, kPerspectiveCaps | kZi32 | CAPS_GOURAUD_MONO})
    {
        MmxSpanRig rig(caps, true, 4096, 4096);
        rig.ChooseInputs(0, 4096);
        S().DwDx = 0x1p-24f;
        S().DwDx32 = S().DwDx * 32.0f;
        rig.Check("4096 pixels");
    }
}

// The depth of a FastPerspective span's first pixel: 1/z of 0.5 gives 0x40000000, 1/z of 1.0 the
// conversion's out-of-range value 0x80000000, which passes against every depth below it; a
// Linear span's depth term of 0 gives 0. Equal depths pass, smaller ones leave pixel and depth.
TEST(MmxSpans16, DepthRulesOfTheZTestedSpans)
{
    MmxSpanRig rig(kPerspectiveCaps | kZi32, true, 7);
    const struct
    {
        float w;
        uint32_t stored, expected;
    } cases[] = {{0.5f, 0, 0x40000000},          {1.0f, 0, 0x80000000},          {1.0f, 0x7FFFFFFF, 0x80000000},
                 {1.0f, 0x80000000, 0x80000000}, {1.0f, 0x80000001, 0x80000001}, {0.25f, 0x20000000, 0x20000000}};
    for (const auto& c : cases)
    {
        FlatInputs(rig, 10, 11);
        rig.edge.W = c.w;
        MmxSpanRig::Put32(rig.zbuffer, 10, kRow, c.stored);
        MmxSpanRig::Put16(rig.target, 10, kRow, 0x1234);
        rig.span();
        EXPECT_EQ(rig.Depth(10), c.expected) << c.w << " over " << c.stored;
        EXPECT_EQ(rig.Pixel(10),
                  c.expected == c.stored && c.stored != 0x80000000 && c.w != 0.25f ? 0x1234 : rig.texels[0])
            << c.w << " over " << c.stored;
    }
    MmxSpanRig linear(kTextured | kZi32, true, 8);
    FlatInputs(linear, 3, 9);
    linear.edge.W = 0.0f;
    for (uint32_t x = 3; x < 9; ++x)
        MmxSpanRig::Put32(linear.zbuffer, x, kRow, 0);
    linear.span();
    for (uint32_t x = 3; x < 9; ++x)
    {
        EXPECT_EQ(linear.Depth(x), 0u);
        EXPECT_EQ(linear.Pixel(x), linear.texels[0]);
    }
}

// The blending z-tested spans test depth and never write it, also where they draw.
TEST(MmxSpans16, BlendingSpansLeaveTheZRowAsItWas)
{
    for (uint32_t blend :
         {uint32_t(CAPS_ADD_TRANSPARENCY), uint32_t(CAPS_SRC_SUB_DEST),
          uint32_t(CAPS_VAR_TRANSPARENCY | CAPS_GOURAUD_MONO), uint32_t(CAPS_VAR_TRANSPARENCY | CAPS_DEST_SUB_SRC)})
    {
        MmxSpanRig rig(kTextured | kZi32 | blend, true, 9);
        FlatInputs(rig, 0, 40);
        rig.edge.W = 1000.0f;
        for (uint32_t x = 0; x < 40; ++x)
            MmxSpanRig::Put32(rig.zbuffer, x, kRow, x * 50);
        rig.span();
        for (uint32_t x = 0; x < 40; ++x)
            EXPECT_EQ(rig.Depth(x), x * 50);
    }
}

// Intensity: a rising intensity stops at 32767 (k = 31, never wrapping to dark); the words come
// from bits 10 to 14, so a negative word (an intensity extrapolated below 0) and a word above
// 32767 still give a factor of 0..31.
TEST(MmxSpans16, IntensityWordsSaturateAndKeepTheirLevelInRange)
{
    MmxSpanRig rig(kTextured | CAPS_GOURAUD_MONO, true, 10);
    for (uint32_t i = 0; i < rig.texels.size(); ++i)
        rig.SetTexel(i, 0xFFFF);
    const struct
    {
        float i, didx;
        int k;
    } cases[] = {{32700.0f, 100.9f, 31}, {-3000.0f, 0.0f, 29}, {40000.0f, 0.0f, 7}, {31744.0f, -3.2f, 30}};
    for (const auto& c : cases)
    {
        FlatInputs(rig, 0, 40);
        rig.edge.I = c.i;
        S().DiDx = c.didx;
        rig.SetIntegerSteps();
        rig.span();
        const uint16_t expected = uint16_t(((31 * c.k) >> 5) << 11 | ((63 * c.k) >> 5) << 5 | ((31 * c.k) >> 5));
        EXPECT_EQ(rig.Pixel(39), expected) << c.i;
        if (c.didx > 0)
        {
            EXPECT_EQ(rig.Pixel(0), 0xF7BE) << c.i;
        }
    }
}

// A one-texel texture: every pixel of every kind of span reads texel 0.
TEST(MmxSpans16, OneTexelTextureIsReadEverywhere)
{
    for (uint32_t caps : {kTextured, kPerspectiveCaps, kTextured | kZi32})
    {
        MmxSpanRig rig(caps, false, 11, 80, 0, 0);
        rig.ChooseInputs(2, 77);
        rig.Check("1 x 1");
        if (caps & CAPS_Z_TEST)
            continue;
        for (uint32_t x = 2; x < 77; ++x)
            ASSERT_EQ(rig.Pixel(x), rig.texels[0]);
    }
}

// Opacity with intensity: a pair whose first texel is the key changes only its second pixel,
// shaded with its own word; the rest of the span is shaded as if nothing had been keyed.
TEST(MmxSpans16, KeyedFirstTexelOfAPairLeavesOnlyThatPixel)
{
    MmxSpanRig rig(kTextured | CAPS_OPACITY | CAPS_GOURAUD_MONO, true, 12);
    for (uint32_t i = 0; i < rig.texels.size(); ++i)
        rig.SetTexel(i, i == 0 ? 0x0000 : 0xFFFF);
    S().ColorKey = 0;
    FlatInputs(rig, 4, 10);
    S().DuDx = 524288.0f; // one column of the 16 x 8 texture per pixel: 2^(26 - 3 - 4) units
    rig.edge.U = 0.0f;
    rig.edge.I = 8192.0f;
    S().DiDx = 1024.0f;
    rig.SetIntegerSteps();
    for (uint32_t x = 4; x < 10; ++x)
        MmxSpanRig::Put16(rig.target, x, kRow, 0x1111);
    rig.span();
    EXPECT_EQ(rig.Pixel(4), 0x1111);
    // The second pixel's word is 8192 + 512 (the first centre) + 1024: k = 9.
    const int k = 9;
    EXPECT_EQ(rig.Pixel(5), uint16_t(((31 * k) >> 5) << 11 | ((63 * k) >> 5) << 5 | ((31 * k) >> 5)));
}

// Additive blending saturates every channel: red 16, green 32, blue 16 onto itself gives 0xFFFF.
TEST(MmxSpans16, AddTransparencySaturatesToWhite)
{
    MmxSpanRig rig(kTextured | CAPS_ADD_TRANSPARENCY, true, 13);
    for (uint32_t i = 0; i < rig.texels.size(); ++i)
        rig.SetTexel(i, 0x8410);
    FlatInputs(rig, 0, 33);
    for (uint32_t x = 0; x < 33; ++x)
        MmxSpanRig::Put16(rig.target, x, kRow, 0x8410);
    rig.span();
    for (uint32_t x = 0; x < 33; ++x)
        EXPECT_EQ(rig.Pixel(x), 0xFFFF);
}

// A span of no pixel (outside the trapezoid routines' contract) writes nothing.
TEST(MmxSpans16, EmptySpanWritesNothing)
{
    MmxSpanRig rig(kPerspectiveCaps | kZi32, true, 14);
    FlatInputs(rig, 20, 20);
    const uint16_t before = rig.Pixel(20);
    rig.span();
    EXPECT_EQ(rig.Pixel(20), before);
    EXPECT_EQ(S().MmxSpanLeft, 21);
    EXPECT_TRUE(rig.target.GuardsIntact());
}

// ---- 8-bit texels ------------------------------------------------------------------------------

namespace
{
constexpr uint32_t kTexels8 = CAPS_TEXELS8 | CAPS_TEXTURED;

// White in the target's format at shade level k, channel by channel.
uint16_t ShadedWhite565(int k) { return uint16_t(((31 * k) >> 5) << 11 | ((63 * k) >> 5) << 5 | ((31 * k) >> 5)); }

// An 8-bit rig whose palette entry `index` is white and whose texels alternate the indices a and
// b along u (one column per pixel from column 0 at the first pixel), constant along the span.
void AlternatingTexels(MmxSpanRig& rig, uint8_t a, uint8_t b, int32_t xl, int32_t xr)
{
    for (uint32_t i = 0; i < rig.texels.size(); ++i)
        rig.SetTexel(i, (i & 1) ? b : a);
    FlatInputs(rig, xl, xr);
    S().DuDx = 524288.0f; // one column of the 16 x 8 texture per pixel
    S().DuDx32 = S().DuDx * 32.0f;
    rig.edge.U = 0.0f;
    rig.edge.W = 1.0f; // FastPerspective: divided by 1
    rig.SetIntegerSteps();
}

// The palette entries as the target's pixels, written into the colour block's PlainColors (and
// the shade rows with them, by the maker's rule).
void SetPlainColour(MmxSpanRig& rig, uint8_t index, uint16_t colour)
{
    uint8_t* block = rig.paletted->Palette().pixels;
    std::memcpy(block + 2 * index, &colour, 2);
    rig.plain[index] = colour;
    for (int k = 0; k < 32; ++k)
    {
        const uint16_t shaded = uint16_t((((colour & 0xF800) * k) >> 5 & 0xF800) |
                                         (((colour & 0x07E0) * k) >> 5 & 0x07E0) |
                                         (((colour & 0x001F) * k) >> 5 & 0x001F));
        std::memcpy(block + 1536 + 512 * k + 2 * index, &shaded, 2);
    }
}
} // namespace

namespace
{
// The portable span of the same caps drawn on the rig's row with the portable hand-over, from the
// same left edge and gradients.
void DrawPortable(MmxSpanRig& rig, RasterEdge& edge)
{
    RasterState& s = S();
    const bool perspective = rig.Perspective();
    edge = RasterEdge();
    edge.X = rig.edge.X;
    edge.W = rig.edge.W;
    edge.U = rig.edge.U;
    edge.V = rig.edge.V;
    edge.I = rig.edge.I;
    s.CurrentEdge = &edge;
    s.SpanLeft = rig.left;
    s.SpanRight = rig.right;
    s.TargetRow = s.TargetPixels + std::ptrdiff_t(kRow) * s.TargetRowBytes;
    s.ZRow = s.ZPixels + std::ptrdiff_t(kRow) * s.ZRowBytes;
    s.DuDxFixed = int32_t(uint32_t(TruncPortable(s.DuDx)) << 6);
    s.DvDxFixed = int32_t(uint32_t(TruncPortable(s.DvDx)) << 6);
    s.DwDxFixed = perspective ? TruncPortable(double(s.DwDx) * 2147483648.0) : TruncPortable(s.DwDx);
    s.DiDxFixed = TruncPortable(s.DiDx);
    PortableSpanFor(rig.caps, 0x0601)();
}

// Inputs exact in binary in both families' arithmetic (float sums in the portable spans, double in
// these): small integers and halves, the left edge half a pixel before the first centre.
void ExactInputs(MmxSpanRig& rig, int32_t xl, int32_t xr)
{
    RasterState& s = S();
    auto uniform = [&rig](int32_t lo, int32_t hi) { return lo + int32_t(rig.rng() % uint32_t(hi - lo + 1)); };
    rig.edge = PackedEdge();
    rig.edge.X = float(xl) + 0.5f;
    rig.edge.I = float(uniform(4096, 28672));
    s.DiDx = float(uniform(-64, 64)) * 0.5f;
    if (rig.Perspective())
    {
        rig.edge.W = float(uniform(1 << 14, 1 << 15)) * 0x1p-15f;
        s.DwDx = float(uniform(-16, 16)) * 0x1p-15f;
        rig.edge.U = float(uniform(-(1 << 18), 1 << 18)) * rig.edge.W;
        rig.edge.V = float(uniform(-(1 << 18), 1 << 18)) * rig.edge.W;
        s.DuDx = float(uniform(-(1 << 12), 1 << 12)) * 0.5f;
        s.DvDx = float(uniform(-(1 << 12), 1 << 12)) * 0.5f;
        s.DuDx32 = s.DuDx * 32.0f;
        s.DvDx32 = s.DvDx * 32.0f;
        s.DwDx32 = s.DwDx * 32.0f;
        s.MmxZStep = TruncX87(double(s.DwDx) * 2147483648.0);
    }
    else
    {
        rig.edge.W = float(uniform(1 << 12, 1 << 13)) * 1024.0f;
        s.DwDx = float(uniform(-256, 256)) * 2.0f;
        rig.edge.U = float(uniform(-(1 << 20), 1 << 20));
        rig.edge.V = float(uniform(-(1 << 20), 1 << 20));
        s.DuDx = float(uniform(-(1 << 12), 1 << 12)) * 0.5f;
        s.DvDx = float(uniform(-(1 << 12), 1 << 12)) * 0.5f;
        s.MmxZStep = TruncX87(s.DwDx);
    }
    rig.SetIntegerSteps();
    rig.Place(xl, xr);
}

struct RowCopy
{
    std::vector<uint16_t> pixels;
    std::vector<uint32_t> depths;
};

RowCopy Row(const MmxSpanRig& rig)
{
    RowCopy out;
    for (uint32_t x = 0; x < rig.width; ++x)
    {
        out.pixels.push_back(rig.Pixel(x));
        out.depths.push_back(rig.Depth(x));
    }
    return out;
}

void Restore(MmxSpanRig& rig, const RowCopy& row)
{
    for (uint32_t x = 0; x < rig.width; ++x)
    {
        MmxSpanRig::Put16(rig.target, x, kRow, row.pixels[x]);
        MmxSpanRig::Put32(rig.zbuffer, x, kRow, row.depths[x]);
    }
}
} // namespace

// Against the portable family on exact inputs: the Linear spans without a Var blend give the same
// pixels and depths; the Linear Var kinds are within one unit per channel (the two families round
// the scaled texel differently), DestSubSrcVar within two.
TEST(MmxSpans16, LinearSpansMatchThePortableFamily)
{
    for (bool texels8 : {false, true})
        for (const RasterMode* m : TexturedRecords(0x628, texels8))
        {
            // AddTransparency with GouraudMono has no portable record.
            if ((m->Caps & CAPS_FAST_PERSPECTIVE) || !PortableSpanFor(m->Caps, 0x0601))
                continue;
            const bool var = m->Caps & CAPS_VAR_TRANSPARENCY;
            // DestSubSrcVar subtracts 2 floor(s f / 32) here and the portable family's ceil(s f / 16)
            // (the fraction kept until the channel is cut out): two units apart at most.
            const int slack = (m->Caps & CAPS_DEST_SUB_SRC) ? 2 : 1;
            for (bool fiveSixFive : {true, false})
            {
                MmxSpanRig rig(m->Caps, fiveSixFive, 77 + m->Caps);
                for (const Place& p : kPlaces)
                {
                    ExactInputs(rig, p.left, p.right);
                    for (int32_t x = p.left; x < p.right; ++x)
                        MmxSpanRig::Put32(rig.zbuffer, uint32_t(x), kRow, rig.rng() % 2 ? 0u : 0xFFFFFFFFu);
                    const RowCopy before = Row(rig);
                    rig.span();
                    const RowCopy mmx = Row(rig);
                    Restore(rig, before);
                    RasterEdge portableEdge;
                    DrawPortable(rig, portableEdge);
                    const RowCopy portable = Row(rig);
                    for (uint32_t x = 0; x < rig.width; ++x)
                    {
                        ASSERT_EQ(mmx.depths[x], portable.depths[x]) << m->Name << " x " << x;
                        if (!var)
                        {
                            ASSERT_EQ(mmx.pixels[x], portable.pixels[x]) << m->Name << " x " << x;
                            continue;
                        }
                        for (int c = 0; c < 3; ++c)
                            ASSERT_LE(
                                std::abs(rig.layout.Get(mmx.pixels[x], c) - rig.layout.Get(portable.pixels[x], c)),
                                slack)
                                << m->Name << " x " << x << " channel " << c;
                    }
                }
            }
        }
}

// FastPerspective: the two families aim their 32-pixel runs differently, so the texel of a pixel
// may differ by one column and one row; the pixels that pass the depth test are the same.
TEST(MmxSpans16, PerspectiveSpansReadTexelsWithinOneOfThePortableFamily)
{
    for (uint32_t caps : {kPerspectiveCaps, kPerspectiveCaps | kZi32, kPerspectiveCaps | CAPS_TEXELS8,
                          kPerspectiveCaps | kZi32 | CAPS_TEXELS8})
    {
        MmxSpanRig rig(caps, true, 99);
        // Each texel says where it is: column in the low byte, row in the high byte (an 8-bit
        // texel through its palette entry).
        for (uint32_t i = 0; i < rig.texels.size(); ++i)
        {
            const uint16_t where = uint16_t((i >> 4) << 8 | (i & 15));
            if (caps & CAPS_TEXELS8)
            {
                rig.SetTexel(i, uint16_t(i));
                SetPlainColour(rig, uint8_t(i), where);
            }
            else
                rig.SetTexel(i, where);
        }
        for (int round = 0; round < 20; ++round)
            for (const Place& p : kPlaces)
            {
                ExactInputs(rig, p.left, p.right);
                for (int32_t x = p.left; x < p.right; ++x)
                    MmxSpanRig::Put32(rig.zbuffer, uint32_t(x), kRow, 0);
                const RowCopy before = Row(rig);
                rig.span();
                const RowCopy mmx = Row(rig);
                Restore(rig, before);
                RasterEdge portableEdge;
                DrawPortable(rig, portableEdge);
                const RowCopy portable = Row(rig);
                for (int32_t x = p.left; x < p.right; ++x)
                {
                    const uint16_t a = mmx.pixels[size_t(x)], b = portable.pixels[size_t(x)];
                    const int dc = std::abs((a & 15) - (b & 15)), dr = std::abs((a >> 8) - (b >> 8));
                    ASSERT_LE(std::min(dc, 16 - dc), 1) << "x " << x << " span " << p.left << ".." << p.right;
                    ASSERT_LE(std::min(dr, 8 - dr), 1) << "x " << x << " span " << p.left << ".." << p.right;
                }
            }
    }
}


// GouraudMono with 8-bit texels reads the ShadeLevels row of each pixel's intensity word: the
// level changes every 1,024 units, 32767 gives row 31, a word that went negative or above 32767
// still gives a row of 0..31 (bits 10 to 14); Linear and FastPerspective, z-tested or not.
TEST(MmxSpans8, GouraudmonoLevelsGoThroughTheShadeRows)
{
    const struct
    {
        float i;
        int level;
    } cases[] = {{0.0f, 0},      {1023.0f, 0},   {1024.0f, 1}, {16383.0f, 15},
                 {32767.0f, 31}, {-3000.0f, 29}, {40000.0f, 7}};
    for (uint32_t caps : {kTexels8 | CAPS_GOURAUD_MONO, kTexels8 | kPerspectiveCaps | CAPS_GOURAUD_MONO,
                          kTexels8 | kZi32 | CAPS_GOURAUD_MONO | CAPS_OPACITY})
    {
        MmxSpanRig rig(caps, true, 21);
        for (uint32_t i = 0; i < rig.texels.size(); ++i)
            rig.SetTexel(i, 200);
        SetPlainColour(rig, 200, 0xFFFF);
        S().ColorKey = 7;
        for (const auto& c : cases)
        {
            FlatInputs(rig, 3, 40);
            rig.edge.I = c.i;
            for (uint32_t x = 3; x < 40; ++x)
                MmxSpanRig::Put32(rig.zbuffer, x, kRow, 0);
            rig.span();
            for (uint32_t x = 3; x < 40; ++x)
                ASSERT_EQ(rig.Pixel(x), ShadedWhite565(c.level)) << caps << " intensity " << c.i << " x " << x;
        }
        // A rising intensity reaches row 31 and stays there.
        FlatInputs(rig, 0, 65);
        rig.edge.I = 30000.0f;
        S().DiDx = 100.9f;
        rig.SetIntegerSteps();
        rig.span();
        EXPECT_EQ(rig.Pixel(0), ShadedWhite565(29)) << caps;
        EXPECT_EQ(rig.Pixel(64), ShadedWhite565(31)) << caps;
        EXPECT_TRUE(rig.target.GuardsIntact());
    }
}

// The key is tested on the raw index, before any lookup: a keyed index is skipped at every
// intensity, with and without the z test; without Opacity the same index is drawn (and added)
// like any other.
TEST(MmxSpans8, KeyIsTheRawIndex)
{
    const struct
    {
        uint32_t caps;
        bool keyed;
    } cases[] = {
        {kTexels8 | CAPS_OPACITY, true},
        {kTexels8 | CAPS_OPACITY | CAPS_GOURAUD_MONO, true},
        {kTexels8 | kPerspectiveCaps | CAPS_OPACITY | CAPS_GOURAUD_MONO, true},
        {kTexels8 | kZi32 | CAPS_OPACITY, true},
        {kTexels8 | kZi32 | CAPS_OPACITY | CAPS_GOURAUD_MONO, true},
        {kTexels8 | CAPS_VAR_TRANSPARENCY | CAPS_OPACITY | CAPS_GOURAUD_MONO, true},
        {kTexels8 | kZi32 | CAPS_VAR_TRANSPARENCY | CAPS_OPACITY | CAPS_GOURAUD_MONO, true},
        {kTexels8 | CAPS_ADD_TRANSPARENCY, false},
        {kTexels8 | kZi32 | CAPS_ADD_TRANSPARENCY, false},
    };
    for (const auto& c : cases)
        for (float intensity : {0.0f, 16384.0f, 32767.0f})
        {
            MmxSpanRig rig(c.caps, true, 22);
            AlternatingTexels(rig, 9, 0, 0, 32);
            SetPlainColour(rig, 9, 0x0841);
            SetPlainColour(rig, 0, 0x0841); // the key's own colour: nothing tells them apart but the index
            S().ColorKey = 0;
            rig.r.SetBlendFactors(0.5f, 0.5f, 0.5f, 0.0f);
            rig.edge.I = intensity;
            if (c.caps & CAPS_Z_TEST)
                rig.edge.W = 1000.0f; // Linear depth 1000 over stored zeros: every pixel passes
            for (uint32_t x = 0; x < 32; ++x)
            {
                MmxSpanRig::Put16(rig.target, x, kRow, 0x1111);
                MmxSpanRig::Put32(rig.zbuffer, x, kRow, 0);
            }
            rig.span();
            for (uint32_t x = 1; x < 32; x += 2)
            {
                if (c.keyed)
                {
                    EXPECT_EQ(rig.Pixel(x), 0x1111) << c.caps << " x " << x;
                    EXPECT_EQ(rig.Depth(x), 0u) << c.caps << " x " << x;
                }
                else
                {
                    EXPECT_EQ(rig.Pixel(x), 0x1952) << c.caps << " x " << x; // 0x1111 + 0x0841
                    EXPECT_EQ(rig.Depth(x), 0u) << c.caps << " blending kinds leave depth";
                }
            }
            // The other index is drawn at every intensity, with its depth where the kind writes it.
            EXPECT_NE(rig.Pixel(0), 0x1111) << c.caps;
            const bool writesDepth = (c.caps & CAPS_Z_TEST) &&
                                     !(c.caps & (CAPS_VAR_TRANSPARENCY | CAPS_ADD_TRANSPARENCY));
            EXPECT_EQ(rig.Depth(0), writesDepth ? 1000u : 0u) << c.caps;
        }
}

// The pair loop's four cases under the z test: a pair whose two pixels fail, whose first fails,
// whose second fails, and whose two pass; every pixel is tested with the depth of its own
// position, and the depth-writing kinds store it only where they draw.
TEST(MmxSpans8, PairLoopTestsEachPixelWithItsOwnDepth)
{
    // Stored depths relative to each pixel's own: +1 fails, 0 and -1 pass (equal passes).
    const struct
    {
        const char* what;
        int first, second;
    } pairs[] = {{"both fail", 1, 1}, {"first fails", 1, 0}, {"second fails", -1, 1}, {"both pass", 0, -1}};
    for (uint32_t caps :
         {kTexels8 | kZi32 | CAPS_OPACITY, kTexels8 | kZi32 | kPerspectiveCaps, kTexels8 | kZi32 | CAPS_SRC_SUB_DEST})
        for (int32_t xl : {4, 5})
        {
            MmxSpanRig rig(caps, true, 23);
            for (uint32_t i = 0; i < rig.texels.size(); ++i)
                rig.SetTexel(i, 3);
            SetPlainColour(rig, 3, 0xF81F);
            S().ColorKey = 200;
            FlatInputs(rig, xl, xl + 19);
            rig.edge.W = (caps & CAPS_FAST_PERSPECTIVE) ? 0.25f : 1048576.0f;
            S().DwDx = (caps & CAPS_FAST_PERSPECTIVE) ? 0x1p-20f : 3000.0f;
            S().DwDx32 = S().DwDx * 32.0f;
            S().MmxZStep = (caps & CAPS_FAST_PERSPECTIVE) ? TruncX87(double(S().DwDx) * 2147483648.0)
                                                          : TruncX87(S().DwDx);
            const std::vector<OraclePixel> walk = OracleWalk(S(), rig.edge, xl, xl + 19, rig.Perspective());
            for (int32_t j = 0; j < 19; ++j)
            {
                const auto& p = pairs[(j / 2) % 4];
                const int delta = (j & 1) ? p.second : p.first;
                MmxSpanRig::Put32(rig.zbuffer, uint32_t(xl + j), kRow, walk[size_t(j)].z + uint32_t(delta));
                MmxSpanRig::Put16(rig.target, uint32_t(xl + j), kRow, 0x0000);
            }
            rig.span();
            const bool writesDepth = !(caps & CAPS_SRC_SUB_DEST);
            for (int32_t j = 0; j < 19; ++j)
            {
                const auto& p = pairs[(j / 2) % 4];
                const int delta = (j & 1) ? p.second : p.first;
                const bool passes = delta <= 0;
                const uint32_t x = uint32_t(xl + j);
                EXPECT_EQ(rig.Pixel(x), passes ? 0xF81F : 0x0000) << caps << " " << p.what << " x " << x;
                EXPECT_EQ(rig.Depth(x),
                          passes && writesDepth ? walk[size_t(j)].z : walk[size_t(j)].z + uint32_t(delta))
                    << caps << " " << p.what << " x " << x;
            }
            EXPECT_TRUE(rig.target.GuardsIntact());
            EXPECT_TRUE(rig.zbuffer.GuardsIntact());
        }
}

namespace
{
// A 64 x 48 5-6-5 target and z-buffer with guard bytes, and a 16 x 16 paletted texture whose
// palette entry says where its texel is (red twice the column, green four times the row), drawn
// through the rasterizer context as the draw paths do: SetProcessor, Select, DrawPolygon.
struct ClassDrawFixture
{
    ClassDrawFixture()
        : target(64, 48, CPixelFormat::FromId(PF_R5G6B5)), zbuffer(64, 48, CPixelFormat::FromId(PF_Z32))
    {
        uint8_t indices[256];
        uint32_t palette[256];
        for (uint32_t i = 0; i < 256; ++i)
        {
            indices[i] = uint8_t(i);
            palette[i] = 0xFF000000u | ((i & 15) * 2) << 19 | ((i >> 4) * 4) << 10 | 0x80;
        }
        texture = std::make_unique<CPalettedTexture>(indices, 16, 16, palette, target.format);
    }

    // Draws the polygon with the record that caps select under the feature word; the record.
    const RasterMode* Draw(uint32_t features, uint32_t caps, const std::vector<std::array<float, 6>>& polygon)
    {
        for (uint32_t y = 0; y < target.height; ++y)
            for (uint32_t x = 0; x < target.width; ++x)
            {
                MmxSpanRig::Put16(target, x, y, kBackground);
                MmxSpanRig::Put32(zbuffer, x, y, 0);
            }
        CSoftRasterizer r;
        r.SetProcessor(features);
        r.SetViewport(CScreenRect(0, 0, 63, 47));
        r.SetTarget(&target);
        r.SetZBuffer(&zbuffer);
        r.SetTexture(&texture->Texture());
        r.SetPalette(&texture->Palette());
        r.SetColorKeyIndex(0x37);
        r.SetBlendFactors(0.25f, 0.5f, 0.75f, 0.0f);
        r.BeginFrame();
        r.Select(caps);
        S().VertexCursor = S().VertexBuffer;
        for (const auto& v : polygon)
        {
            S().VertexCursor->U = v[3];
            S().VertexCursor->V = v[4];
            const float terms[3] = {0.0f, 0.0f, v[5]};
            r.SetVertexColor(terms);
            const float p[4] = {v[0], v[1], 0.0f, v[2]};
            r.PushVertex(p);
        }
        r.DrawPolygon();
        r.EndFrame();
        return r.GetMode();
    }

    std::vector<uint32_t> Pixels(const test::GuardedSurface& s) const
    {
        std::vector<uint32_t> out;
        for (uint32_t y = 0; y < s.height; ++y)
            for (uint32_t x = 0; x < s.width; ++x)
                out.push_back(s.Pixel(x, y));
        return out;
    }

    static constexpr uint16_t kBackground = 0x0001; // no palette entry nor shade of one
    test::GuardedSurface target, zbuffer;
    std::unique_ptr<CPalettedTexture> texture;
};
} // namespace

// Every 8-bit record of the two families, selected through SetProcessor with the Pentium MMX and
// the Pentium II feature words, draws with its own routines on guarded surfaces, and against the
// portable family on polygons exact in binary whose edges avoid pixel centres: the Linear kinds
// without a Var blend give the same pixels and depths, the Linear Var kinds are within a unit per
// channel (two for DestSubSrcVar), and the FastPerspective kinds cover the same pixels, the plain
// ones with texels within one column and one row.
TEST(MmxSpans8, EveryRecordDrawsThroughItsClassLikeThePortableFamily)
{
    // x, y, w, u, v, intensity
    const std::vector<std::vector<std::array<float, 6>>> polygons = {
        {{8.25f, 4.25f, 1.0f, 0.125f, 0.0625f, 0.5f},
         {56.25f, 36.25f, 1.0f, 0.875f, 0.5625f, 0.5f},
         {8.25f, 36.25f, 1.0f, 0.125f, 0.5625f, 0.5f}},
        {{-7.75f, -4.25f, 1.0f, 0.0f, 0.0f, 0.75f},
         {32.25f, -4.25f, 1.0f, 0.625f, 0.0f, 0.75f},
         {72.25f, 27.75f, 1.0f, 1.25f, 0.5f, 0.75f},
         {-7.75f, 59.75f, 1.0f, 0.0f, 1.0f, 0.75f}},
    };
    const Layout layout = Layout::Of(true);
    ClassDrawFixture f;
    for (const RasterMode* m : TexturedRecords(0x628, true))
    {
        const uint32_t caps = m->Caps & ~uint32_t(CAPS_SPLIT_NARROW);
        const bool perspective = caps & CAPS_FAST_PERSPECTIVE, var = caps & CAPS_VAR_TRANSPARENCY;
        const bool blends = caps &
                            (CAPS_ADD_TRANSPARENCY | CAPS_SRC_SUB_DEST | CAPS_DEST_SUB_SRC | CAPS_VAR_TRANSPARENCY);
        const int slack = (caps & CAPS_DEST_SUB_SRC) ? 2 : 1;
        for (const auto& polygon : polygons)
        {
            const RasterMode* portableMode = f.Draw(0x00000001, caps, polygon);
            const std::vector<uint32_t> portable = f.Pixels(f.target), portableZ = f.Pixels(f.zbuffer);
            const bool compare = portableMode != GetModeTable();
            for (uint32_t features : {0x00800001u, 0x00808001u})
            {
                const RasterMode* own = f.Draw(features, caps, polygon);
                ASSERT_EQ(own->Key, features == 0x00800001u ? 0x604u : 0x628u) << m->Name;
                ASSERT_EQ(own->Span, MmxSpanFor(caps)) << m->Name;
                ASSERT_TRUE(f.target.GuardsIntact()) << m->Name;
                ASSERT_TRUE(f.zbuffer.GuardsIntact()) << m->Name;
                const std::vector<uint32_t> pixels = f.Pixels(f.target), depths = f.Pixels(f.zbuffer);
                ASSERT_GT(std::count_if(pixels.begin(), pixels.end(),
                                        [](uint32_t p) { return p != ClassDrawFixture::kBackground; }),
                          300)
                    << m->Name;
                if (!compare)
                    continue; // AddTransparency with GouraudMono has no portable record
                for (size_t i = 0; i < pixels.size(); ++i)
                {
                    if (!perspective)
                    {
                        ASSERT_EQ(depths[i], portableZ[i]) << m->Name << " at " << i;
                        if (!var)
                            ASSERT_EQ(pixels[i], portable[i]) << m->Name << " at " << i;
                        else
                            for (int c = 0; c < 3; ++c)
                                ASSERT_LE(std::abs(layout.Get(pixels[i], c) - layout.Get(portable[i], c)), slack)
                                    << m->Name << " at " << i;
                        continue;
                    }
                    if (!blends)
                    {
                        ASSERT_EQ(pixels[i] != ClassDrawFixture::kBackground,
                                  portable[i] != ClassDrawFixture::kBackground)
                            << m->Name << " at " << i;
                    }
                    if (!blends && !(caps & CAPS_GOURAUD_MONO) && pixels[i] != ClassDrawFixture::kBackground &&
                        portable[i] != ClassDrawFixture::kBackground)
                    {
                        const int dc = std::abs(layout.Get(pixels[i], 0) - layout.Get(portable[i], 0)) / 2;
                        const int dr = std::abs(layout.Get(pixels[i], 1) - layout.Get(portable[i], 1)) / 4;
                        ASSERT_LE(std::min(dc, 16 - dc), 1) << m->Name << " at " << i;
                        ASSERT_LE(std::min(dr, 16 - dr), 1) << m->Name << " at " << i;
                    }
                }
            }
        }
    }
}

// The 8-bit spans of the processor families read the colour block in front of the texels: a
// palette surface elsewhere (however large) makes their records draw "wireframe", while the
// portable family, which reads the palette surface, still draws.
TEST(MmxSpans8, PaletteAwayFromTheTexelsSelectsWireframe)
{
    ClassDrawFixture f;
    std::vector<uint8_t> away(CPalettedTexture::kBlockBytes);
    std::memcpy(away.data(), f.texture->Block(), away.size());
    CBufferSurface palette(CPalettedTexture::kBlockBytes / 2, 1, f.target.format, away.data());
    const uint32_t caps = kTexels8 | kPerspectiveCaps;
    for (uint32_t features : {0x00000001u, 0x00800001u, 0x00808001u, 0x02C08001u})
    {
        CSoftRasterizer r;
        r.SetProcessor(features);
        r.SetTarget(&f.target);
        r.SetZBuffer(&f.zbuffer);
        r.SetTexture(&f.texture->Texture());
        r.SetPalette(&palette);
        r.Select(caps);
        const bool portable = features == 0x00000001u;
        EXPECT_EQ(r.GetMode() == GetModeTable(), !portable) << features;
        // Once the block is in front again, the same request finds the family's record (the
        // selection is not kept from before), and loses it with another texture.
        r.SetPalette(&f.texture->Palette());
        r.Select(caps);
        EXPECT_EQ(r.GetMode()->Span, portable ? r.GetMode()->Span : MmxSpanFor(caps)) << features;
        EXPECT_NE(r.GetMode(), GetModeTable()) << features;
        CBufferSurface elsewhere(16, 16, CPixelFormat::FromId(PF_PALETTE8));
        r.SetTexture(&elsewhere);
        r.Select(caps);
        EXPECT_EQ(r.GetMode() == GetModeTable(), !portable) << features;
    }
}

// ---- K6-2 ---------------------------------------------------------------------------------------

// The 104 feature sets of the K6-2 records of key 0x610 each have their own span, none of them a
// Pentium span.
TEST(K6Spans16, EveryRecordHasItsOwnSpan)
{
    std::set<RasterRoutine> spans;
    for (bool texels8 : {false, true})
    {
        const std::vector<const RasterMode*> records = TexturedRecords(0x610, texels8);
        ASSERT_EQ(records.size(), 52u);
        for (const RasterMode* m : records)
        {
            const RasterRoutine span = K6Span16For(m->Caps);
            ASSERT_NE(span, nullptr) << m->Name;
            EXPECT_NE(span, MmxSpanFor(m->Caps)) << m->Name;
            spans.insert(span);
        }
    }
    EXPECT_EQ(spans.size(), 104u);
    EXPECT_EQ(K6Span16For(CAPS_TEXTURED | CAPS_TEXELS32), nullptr);
}

// Every K6-2 span against the closed form of its stepping, on 5-6-5 and 5-5-5, on the span lengths
// of the pairs and the 32-pixel blocks (1, 2, 3, 31, 32, 33, 64, 65, 71 ...), with stored depths
// below, equal to and above the span's own.
TEST(K6Spans16, EverySpanMatchesTheOracleOnBothLayouts)
{
    for (bool texels8 : {false, true})
        for (const RasterMode* m : TexturedRecords(0x610, texels8))
            for (bool fiveSixFive : {true, false})
            {
                MmxSpanRig rig(m->Caps, fiveSixFive, 313 + m->Caps);
                rig.UseK6();
                for (const Place& p : kPlaces)
                {
                    rig.ChooseInputs(p.left, p.right, p.lead);
                    rig.Check(m->Name);
                    if (::testing::Test::HasFatalFailure())
                        return;
                }
            }
}

// The first z of a FastPerspective span is 1/z times 2^31 by the exponent, converted with
// saturation: a depth term of 1 or more gives 0x7FFFFFFF (never the x87's 0x80000000), which a
// stored 0x7FFFFFFF ties with and 0x80000000 beats.
TEST(K6Spans16, DepthTermOfOneOrMoreSaturates)
{
    const struct
    {
        float w;
        uint32_t stored, expected;
        bool drawn;
    } cases[] = {{0.5f, 0, 0x40000000, true},          {0.25f, 0, 0x20000000, true},
                 {1.0f, 0, 0x7FFFFFFF, true},          {3.0f, 0, 0x7FFFFFFF, true},
                 {1.0f, 0x7FFFFFFF, 0x7FFFFFFF, true}, {1.0f, 0x80000000, 0x80000000, false}};
    for (uint32_t texels : {0u, uint32_t(CAPS_TEXELS8)})
    {
        MmxSpanRig rig(kPerspectiveCaps | kZi32 | texels, true, 31);
        rig.UseK6();
        for (const auto& c : cases)
        {
            FlatInputs(rig, 10, 11);
            rig.edge.W = c.w;
            MmxSpanRig::Put32(rig.zbuffer, 10, kRow, c.stored);
            MmxSpanRig::Put16(rig.target, 10, kRow, 0x1234);
            rig.span();
            EXPECT_EQ(rig.Depth(10), c.expected) << c.w << " over " << c.stored;
            EXPECT_EQ(rig.Pixel(10), c.drawn ? rig.Source(rig.texels[0]) : 0x1234) << c.w << " over " << c.stored;
        }
    }
}

// Against the Pentium II spans on the same lines and inputs exact in binary: the Linear spans give
// the same pixels and depths bit for bit (the same kernels on the same source and destination
// pairs, Var kinds included); the FastPerspective spans read texels within one column and one row
// and give the same depths below the saturation.
TEST(K6Spans16, MatchThePentiumIISpansOnTheSameLines)
{
    for (bool texels8 : {false, true})
        for (const RasterMode* m : TexturedRecords(0x610, texels8))
        {
            const uint32_t caps = m->Caps & ~uint32_t(CAPS_SPLIT_NARROW);
            const bool perspective = caps & CAPS_FAST_PERSPECTIVE;
            const bool plain = !(caps & (CAPS_GOURAUD_MONO | CAPS_ADD_TRANSPARENCY | CAPS_SRC_SUB_DEST |
                                         CAPS_DEST_SUB_SRC | CAPS_VAR_TRANSPARENCY));
            if (perspective && !plain)
                continue; // nothing to hold them to but the oracle
            MmxSpanRig rig(caps, true, 555 + caps);
            rig.UseK6();
            // Each texel says where it is: column in the low byte, row in the high byte.
            for (uint32_t i = 0; i < rig.texels.size(); ++i)
            {
                const uint16_t where = uint16_t((i >> 4) << 8 | (i & 15));
                if (texels8)
                {
                    rig.SetTexel(i, uint16_t(i));
                    SetPlainColour(rig, uint8_t(i), where);
                }
                else
                    rig.SetTexel(i, where);
            }
            S().ColorKey = rig.texels[5];
            for (int round = 0; round < 4; ++round)
                for (const Place& p : kPlaces)
                {
                    ExactInputs(rig, p.left, p.right);
                    for (int32_t x = p.left; x < p.right; ++x)
                        MmxSpanRig::Put32(rig.zbuffer, uint32_t(x), kRow, rig.rng() % 2 ? 0u : 0x30000000u);
                    const RowCopy before = Row(rig);
                    rig.span();
                    const RowCopy k6 = Row(rig);
                    Restore(rig, before);
                    rig.Place(p.left, p.right);
                    MmxSpanFor(caps)();
                    const RowCopy ii = Row(rig);
                    Restore(rig, before);
                    for (int32_t x = p.left; x < p.right; ++x)
                    {
                        const size_t at = size_t(x);
                        if (!perspective)
                        {
                            ASSERT_EQ(k6.pixels[at], ii.pixels[at]) << m->Name << " x " << x;
                            ASSERT_EQ(k6.depths[at], ii.depths[at]) << m->Name << " x " << x;
                            continue;
                        }
                        // Where both wrote depth (a keyed texel of one family may be the
                        // neighbour of the other's), below the saturation.
                        if (k6.depths[at] != before.depths[at] && ii.depths[at] != before.depths[at] &&
                            k6.depths[at] < 0x7FFFFFFF && ii.depths[at] < 0x7FFFFFFF)
                        {
                            ASSERT_EQ(k6.depths[at], ii.depths[at]) << m->Name << " x " << x;
                        }
                        if (!plain || k6.pixels[at] == before.pixels[at] || ii.pixels[at] == before.pixels[at])
                            continue;
                        const uint16_t a = k6.pixels[at], b = ii.pixels[at];
                        const int dc = std::abs((a & 15) - (b & 15)), dr = std::abs((a >> 8) - (b >> 8));
                        ASSERT_LE(std::min(dc, 16 - dc), 1) << m->Name << " x " << x;
                        ASSERT_LE(std::min(dr, 8 - dr), 1) << m->Name << " x " << x;
                    }
                }
        }
}

// The pixels that the K6-2 spans place by a division lie at their exact perspective-correct
// column (the reciprocal estimate is far within a texel here): the first pixel of every span and
// of every full block, the lone pixel after full blocks (33, 65 pixels) and the last pixel of a
// last segment of two or more (2, 31 pixels).
TEST(K6Spans16, DividedPixelsLieAtTheirExactColumns)
{
    const struct
    {
        int32_t length;
        std::vector<int32_t> divided;
    } cases[] = {{1, {0}}, {2, {0, 1}}, {31, {0, 30}}, {32, {0}}, {33, {0, 32}}, {65, {0, 32, 64}}, {64, {0, 32}}};
    for (uint32_t caps : {kPerspectiveCaps, kPerspectiveCaps | kZi32, kPerspectiveCaps | CAPS_TEXELS8})
    {
        MmxSpanRig rig(caps, true, 77, 80);
        rig.UseK6();
        for (uint32_t i = 0; i < rig.texels.size(); ++i)
        {
            rig.SetTexel(i, uint16_t(i & 15));
            if (caps & CAPS_TEXELS8)
                SetPlainColour(rig, uint8_t(i & 15), uint16_t(i & 15));
        }
        for (const auto& c : cases)
        {
            const int32_t xl = 3;
            FlatInputs(rig, xl, xl + c.length);
            const double texel = 524288.0; // 2^19 coordinate units per column of the 16 x 8 texture
            rig.edge.W = 0.5f;
            S().DwDx = 0.01f;
            rig.edge.U = float(0.15 * texel);
            S().DuDx = float(0.2 * texel);
            S().DwDx32 = S().DwDx * 32.0f;
            S().DuDx32 = S().DuDx * 32.0f;
            rig.SetIntegerSteps();
            for (int32_t x = xl; x < xl + c.length; ++x)
                MmxSpanRig::Put32(rig.zbuffer, uint32_t(x), kRow, 0);
            rig.span();
            for (int32_t j : c.divided)
            {
                const double off = 0.5 + j;
                const double column = (double(rig.edge.U) + double(S().DuDx) * off) /
                                      (double(rig.edge.W) + double(S().DwDx) * off) / texel;
                if (std::fabs(column - std::floor(column + 0.5)) < 0.01)
                    continue; // too near a boundary to tell
                EXPECT_EQ(rig.Pixel(uint32_t(xl + j)) & 15, uint16_t(int(std::floor(column)) & 15))
                    << c.length << " pixels, pixel " << j;
            }
            EXPECT_TRUE(rig.target.GuardsIntact());
        }
    }
}
