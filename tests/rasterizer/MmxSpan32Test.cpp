// The spans for 24- and 32-bit targets with 32-bit texels of the Pentium II/III records (keys 0x828
// and 0x1028) and of the K6-2 records (keys 0x810 and 0x1010), called as their trapezoid routines
// call them (xl and xr in MmxSpanLeft and MmxSpanRight, the left edge in MmxLeftEdge, the rows and
// the integer forms of the gradients set), on guarded rows: against an oracle of every pixel's
// coordinates, depth and intensity word, the named edge cases, each other and the portable family.
// Then every Pentium II/III record drawn through SetProcessor against the portable class.
#include "support/Raster.h"

#include "platform/cpu/Estimates.h"
#include "render3d/software/FloatToInt.h"
#include "render3d/software/ModeTable.h"
#include "render3d/software/SoftRasterizer.h"
#include "render3d/spans/pentium/PentiumRoutines.h"
#include "render3d/spans/pentium/Spans32.h"
#include "render3d/spans/portable/PortableSpans.h"

#include <gtest/gtest.h>

#include <algorithm>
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
constexpr uint32_t kLinear = CAPS_TEXELS32 | CAPS_TEXTURED;
constexpr uint32_t kPerspective = kLinear | CAPS_FAST_PERSPECTIVE | CAPS_INTERPOLATE_W;
constexpr uint32_t kZi32 = CAPS_Z_TEST | CAPS_INTERPOLATE_W | CAPS_ZBUFFER32;
constexpr uint32_t kKey = CAPS_OPACITY, kShade = CAPS_GOURAUD_MONO;

// A family's spans: the Pentium II/III (class byte 0x28) or the K6-2 (0x10).
struct Family
{
    const char* name;
    uint32_t classByte;
    RasterRoutine (*spanFor)(uint32_t caps, uint32_t key);
};
const Family kPentiumII{"II", 0x28, MmxSpan32For};
const Family kK6{"K6", 0x10, K6Span32For};

uint32_t KeyOf(const Family& f, int pixelBytes) { return (pixelBytes == 3 ? 0x800u : 0x1000u) | f.classByte; }

// The sixteen caps of a 24- or 32-bit family.
std::vector<uint32_t> AllCaps()
{
    std::vector<uint32_t> out;
    for (uint32_t z : {0u, uint32_t(kZi32)})
        for (uint32_t base : {kLinear, kPerspective})
            for (uint32_t kind : {0u, kKey, kShade, kKey | kShade})
                out.push_back(base | z | kind);
    return out;
}

// Every byte of a texel at an intensity word's level (0..31; a negative word gives 0).
uint32_t Shade(uint32_t texel, int16_t word)
{
    const uint32_t level = word < 0 ? 0 : uint32_t(word) >> 10;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((((texel >> shift) & 0xFF) * level) >> 5) << shift;
    return out;
}

struct OraclePixel
{
    uint32_t u, v, z;
    int16_t word;
};

uint32_t Depth31(float term)
{
    uint32_t bits;
    std::memcpy(&bits, &term, 4);
    bits += 31u << 23;
    std::memcpy(&term, &bits, 4);
    return uint32_t(TruncX87(term));
}

// The intensity words of a span in closed form: pair p's words are the first pixel's and one step
// on, each moved p times by the pair step, every addition saturating.
int16_t Word(int32_t i0, const RasterState& s, int32_t j)
{
    int32_t w = int16_t(uint16_t(uint32_t(i0)));
    if (j & 1)
        w = std::clamp(w + int16_t(uint16_t(s.MmxIStep)), -32768, 32767);
    for (int32_t p = 0; p < j / 2; ++p)
        w = std::clamp(w + int16_t(s.MmxIStep4[0]), -32768, 32767);
    return int16_t(w);
}

// Every pixel of a Pentium II span: Linear from the start values by the fixed steps; FastPerspective
// from the exact values at every 32nd pixel, each full run stepping by the difference of its two
// boundaries, the last run toward its own last pixel.
std::vector<OraclePixel> PentiumWalk(const RasterState& s, const PackedEdge& e, int32_t xl, int32_t xr,
                                     bool perspective)
{
    const int32_t n = xr - xl;
    const double off = double(xl + 1) - double(e.X);
    std::vector<OraclePixel> out(static_cast<size_t>(n));
    const int32_t i0 = TruncX87(double(e.I) + double(s.DiDx) * off);
    const uint32_t z0 = perspective ? Depth31(float(double(e.W) + double(s.DwDx) * off))
                                    : uint32_t(TruncX87(double(e.W) + double(s.DwDx) * off));
    for (int32_t j = 0; j < n; ++j)
    {
        out[size_t(j)].word = Word(i0, s, j);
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
    // The exact values at pixel 32k.
    auto at = [&](int32_t pixel, double& exactU, double& exactV) {
        const int32_t k = pixel / 32, rest = pixel % 32;
        double w = double(e.W) + double(s.DwDx) * off, u = double(e.U) + double(s.DuDx) * off,
               v = double(e.V) + double(s.DvDx) * off;
        for (int32_t i = 0; i < k; ++i)
        {
            w += double(s.DwDx32);
            u += double(s.DuDx32);
            v += double(s.DvDx32);
        }
        w += double(rest) * double(s.DwDx);
        u += double(rest) * double(s.DuDx);
        v += double(rest) * double(s.DvDx);
        exactU = u * (1.0 / w);
        exactV = v * (1.0 / w);
    };
    std::vector<uint32_t> tu, tv;
    for (int32_t k = 0; k <= full; ++k)
    {
        double u, v;
        at(32 * k, u, v);
        tu.push_back(uint32_t(TruncX87(u)));
        tv.push_back(uint32_t(TruncX87(v)));
    }
    double uStart, vStart, uEnd, vEnd;
    at(32 * full, uStart, vStart);
    at(32 * full + last - 1, uEnd, vEnd);
    const double recip = last > 1 ? double(1.0f / float(last - 1)) : 0.0;
    const uint32_t du = uint32_t(TruncX87((uEnd - double(float(uStart))) * recip)) << 6;
    const uint32_t dv = uint32_t(TruncX87((vEnd - double(float(vStart))) * recip)) << 6;
    for (int32_t j = 0; j < n; ++j)
    {
        const int32_t k = j / 32, within = j % 32;
        const uint32_t su = k < full ? ((tu[size_t(k + 1)] >> 5) - (tu[size_t(k)] >> 5)) << 6 : du;
        const uint32_t sv = k < full ? ((tv[size_t(k + 1)] >> 5) - (tv[size_t(k)] >> 5)) << 6 : dv;
        out[size_t(j)].u = (tu[size_t(k)] << 6) + uint32_t(within) * su;
        out[size_t(j)].v = (tv[size_t(k)] << 6) + uint32_t(within) * sv;
    }
    return out;
}

// Every pixel of a K6 Linear span: single precision and the saturating conversion.
std::vector<OraclePixel> K6LinearWalk(const RasterState& s, const PackedEdge& e, int32_t xl, int32_t xr)
{
    const int32_t n = xr - xl;
    const float d = float(xl + 1) - e.X;
    std::vector<OraclePixel> out(static_cast<size_t>(n));
    const int32_t i0 = TruncK6(e.I + s.DiDx * d);
    const uint32_t z0 = uint32_t(TruncK6(e.W + s.DwDx * d));
    const uint32_t u0 = uint32_t(TruncK6(e.U + s.DuDx * d)) << 6;
    const uint32_t v0 = uint32_t(TruncK6(e.V + s.DvDx * d)) << 6;
    for (int32_t j = 0; j < n; ++j)
        out[size_t(j)] = {u0 + uint32_t(j) * uint32_t(s.MmxUStep), v0 + uint32_t(j) * uint32_t(s.MmxVStep),
                          z0 + uint32_t(j) * uint32_t(s.MmxZStep), Word(i0, s, j)};
    return out;
}

// Every pixel of a K6 FastPerspective span: the values divided (by the reciprocal estimate) at
// every 32nd pixel; pixel j of block b from block b's divided start plus (j mod 32) steps of the
// truncated float difference to the next boundary over 32; the remainder from its divided start
// toward its last pixel.
std::vector<OraclePixel> K6PerspectiveWalk(const RasterState& s, const PackedEdge& e, int32_t xl, int32_t xr)
{
    const int32_t n = xr - xl, blocks = n >> 5, m = n & 31;
    const float d = float(xl + 1) - e.X;
    std::vector<float> w{e.W + s.DwDx * d}, u{e.U + s.DuDx * d}, v{e.V + s.DvDx * d};
    for (int32_t b = 0; b < blocks; ++b)
    {
        w.push_back(w.back() + s.DwDx32);
        u.push_back(u.back() + s.DuDx32);
        v.push_back(v.back() + s.DvDx32);
    }
    auto divided = [](float a, float q) { return a * ReciprocalEstimate(q); };
    const int32_t i0 = TruncK6(e.I + s.DiDx * d);
    const uint32_t z0 = Depth31(w[0]);
    std::vector<OraclePixel> out(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j)
    {
        const size_t b = size_t(j / 32);
        const float uS = divided(u[b], w[b]), vS = divided(v[b], w[b]);
        uint32_t su, sv;
        if (int32_t(b) < blocks)
        {
            su = uint32_t(TruncK6(divided(u[b + 1], w[b + 1]) - uS) >> 5) << 6;
            sv = uint32_t(TruncK6(divided(v[b + 1], w[b + 1]) - vS) >> 5) << 6;
        }
        else
        {
            const float a = float(m - 1), k = m > 1 ? 1.0f / float(m - 1) : 0.0f;
            const float r = ReciprocalEstimate(w[b] + a * s.DwDx);
            su = uint32_t(TruncK6(((u[b] + a * s.DuDx) * r - uS) * k)) << 6;
            sv = uint32_t(TruncK6(((v[b] + a * s.DvDx) * r - vS) * k)) << 6;
        }
        const uint32_t within = uint32_t(j % 32);
        out[size_t(j)] = {(uint32_t(TruncK6(uS)) << 6) + within * su, (uint32_t(TruncK6(vS)) << 6) + within * sv,
                          z0 + uint32_t(j) * uint32_t(s.MmxZStep), Word(i0, s, j)};
    }
    return out;
}

// One row of a guarded 24- or 32-bit target and z-buffer, a texture of 32-bit texels and the
// rasterizer context that set the record's texture and target fields.
class Rig
{
public:
    Rig(const Family& family, uint32_t caps, int pixelBytes, uint32_t seed, uint32_t width = 80, int wl = 4,
        int hl = 3)
        : family(family), caps(caps), pixelBytes(pixelBytes), rng(seed), width(width), wl(wl), hl(hl),
          target(width, kHeight, CPixelFormat::FromId(pixelBytes == 3 ? PF_R8G8B8 : PF_X8R8G8B8)),
          zbuffer(width, kHeight, CPixelFormat::FromId(PF_Z32))
    {
        span = family.spanFor(caps, KeyOf(family, pixelBytes));
        const uint32_t w = 1u << wl, h = 1u << hl;
        texture = std::make_unique<CBufferSurface>(w, h, CPixelFormat::FromId(PF_A8R8G8B8));
        uint32_t values[4];
        for (uint32_t& v : values)
            v = rng();
        texels.resize(w * h);
        for (uint32_t i = 0; i < w * h; ++i)
            SetTexel(i, values[rng() % 4]);
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < width; ++x)
                PutPixel(x, y, rng());
        r.SetProcessor(0);
        r.SetViewport(CScreenRect(0, 0, int32_t(width) - 1, int32_t(kHeight) - 1));
        r.SetTarget(&target);
        r.SetZBuffer(&zbuffer);
        r.SetTexture(texture.get());
        r.BeginFrame();
        S().ColorKey = texels[0];
    }

    void SetTexel(uint32_t i, uint32_t value)
    {
        texels[i] = value;
        std::memcpy(texture->PixelAddress(int32_t(i % (1u << wl)), int32_t(i >> wl)), &value, 4);
    }
    void FillTexture(uint32_t value)
    {
        for (uint32_t i = 0; i < texels.size(); ++i)
            SetTexel(i, value);
    }

    void PutPixel(uint32_t x, uint32_t y, uint32_t v)
    {
        std::memcpy(target.PixelAddress(int32_t(x), int32_t(y)), &v, size_t(pixelBytes));
    }
    void PutDepth(uint32_t x, uint32_t v) { std::memcpy(zbuffer.PixelAddress(int32_t(x), int32_t(kRow)), &v, 4); }
    uint32_t Pixel(uint32_t x, uint32_t y = kRow) const { return target.Pixel(x, y); }
    uint32_t Depth(uint32_t x, uint32_t y = kRow) const { return zbuffer.Pixel(x, y); }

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
        SetDerived();
        Place(xl, xr);
    }

    // Inputs exact in binary in every family's arithmetic: small integers and halves, the left
    // edge half a pixel before the first centre.
    void ExactInputs(int32_t xl, int32_t xr)
    {
        RasterState& s = S();
        auto uniform = [this](int32_t lo, int32_t hi) { return lo + int32_t(rng() % uint32_t(hi - lo + 1)); };
        edge = PackedEdge();
        edge.X = float(xl) + 0.5f;
        edge.I = float(uniform(4096, 28672));
        s.DiDx = float(uniform(-64, 64)) * 0.5f;
        if (Perspective())
        {
            edge.W = float(uniform(1 << 14, 1 << 15)) * 0x1p-15f;
            s.DwDx = float(uniform(-16, 16)) * 0x1p-15f;
            edge.U = float(uniform(-(1 << 18), 1 << 18)) * edge.W;
            edge.V = float(uniform(-(1 << 18), 1 << 18)) * edge.W;
            s.DuDx = float(uniform(-(1 << 12), 1 << 12)) * 0.5f;
            s.DvDx = float(uniform(-(1 << 12), 1 << 12)) * 0.5f;
            s.MmxZStep = TruncX87(double(s.DwDx) * 2147483648.0);
        }
        else
        {
            edge.W = float(uniform(1 << 12, 1 << 13)) * 1024.0f;
            s.DwDx = float(uniform(-256, 256)) * 2.0f;
            edge.U = float(uniform(-(1 << 20), 1 << 20));
            edge.V = float(uniform(-(1 << 20), 1 << 20));
            s.DuDx = float(uniform(-(1 << 12), 1 << 12)) * 0.5f;
            s.DvDx = float(uniform(-(1 << 12), 1 << 12)) * 0.5f;
            s.MmxZStep = TruncX87(s.DwDx);
        }
        SetDerived();
        Place(xl, xr);
    }

    // Constant inputs at texel (0, 0), no depth step, intensity i.
    void FlatInputs(int32_t xl, int32_t xr, float i = 0.0f)
    {
        RasterState& s = S();
        edge = PackedEdge();
        edge.X = float(xl) + 0.5f;
        edge.W = 0.5f;
        edge.I = i;
        s.DuDx = s.DvDx = s.DwDx = s.DiDx = 0.0f;
        s.MmxZStep = 0;
        SetDerived();
        Place(xl, xr);
    }

    // The 32-pixel gradients and the integer forms, as the trapezoid routines store them.
    void SetDerived()
    {
        RasterState& s = S();
        s.DuDx32 = s.DuDx * 32.0f;
        s.DvDx32 = s.DvDx * 32.0f;
        s.DwDx32 = s.DwDx * 32.0f;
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

    uint32_t TexelIndexOf(uint32_t u, uint32_t v) const
    {
        const uint32_t row = hl ? v >> (32 - hl) : 0;
        const uint32_t column = (wl + hl) ? (u >> (32 - hl - wl)) & ((1u << wl) - 1) : 0;
        return (row << wl) | column;
    }

    std::vector<uint32_t> Pixels() const
    {
        std::vector<uint32_t> out;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < width; ++x)
                out.push_back(Pixel(x, y));
        return out;
    }
    std::vector<uint32_t> Depths() const
    {
        std::vector<uint32_t> out;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < width; ++x)
                out.push_back(Depth(x, y));
        return out;
    }

    // Draws the span placed last and compares the target and the z-buffer, every byte of them,
    // with the oracle's walk; the stored depths of the span lie one below, at and one above the
    // span's own.
    void Check(const std::vector<OraclePixel>& walk, const char* what)
    {
        const bool zTest = caps & CAPS_Z_TEST, key = caps & CAPS_OPACITY, shade = caps & CAPS_GOURAUD_MONO;
        if (zTest)
            for (int32_t j = 0; j < right - left; ++j)
                PutDepth(uint32_t(left + j), walk[size_t(j)].z + uint32_t(int32_t(rng() % 3) - 1));
        std::vector<uint32_t> pixels = Pixels(), zs = Depths();
        const uint32_t pixelMask = pixelBytes == 3 ? 0xFFFFFFu : 0xFFFFFFFFu;
        for (int32_t j = 0; j < right - left; ++j)
        {
            const size_t at = kRow * width + size_t(left + j);
            const OraclePixel& p = walk[size_t(j)];
            if (zTest && p.z < zs[at])
                continue;
            const uint32_t t = texels[TexelIndexOf(p.u, p.v)];
            if (key && t == S().ColorKey)
                continue;
            pixels[at] = (shade ? Shade(t, p.word) : t) & pixelMask;
            if (zTest)
                zs[at] = p.z;
        }
        const PackedEdge before = edge;
        span();
        ASSERT_EQ(std::memcmp(&before, &edge, sizeof edge), 0) << what;
        const std::vector<uint32_t> gotPixels = Pixels(), gotDepths = Depths();
        for (size_t i = 0; i < pixels.size(); ++i)
        {
            ASSERT_EQ(gotPixels[i], pixels[i])
                << what << " pixel " << i % width << "," << i / width << " span " << left << ".." << right;
            ASSERT_EQ(gotDepths[i], zs[i])
                << what << " z " << i % width << "," << i / width << " span " << left << ".." << right;
        }
        ASSERT_TRUE(target.GuardsIntact()) << what;
        ASSERT_TRUE(zbuffer.GuardsIntact()) << what;
    }

    const Family& family;
    uint32_t caps;
    int pixelBytes;
    std::mt19937 rng;
    uint32_t width;
    int wl, hl;
    CSoftRasterizer r;
    GuardedSurface target, zbuffer;
    std::unique_ptr<CBufferSurface> texture;
    std::vector<uint32_t> texels;
    PackedEdge edge, rightEdge;
    int32_t left = 0, right = 0;
    RasterRoutine span = nullptr;
};

struct Place
{
    int32_t left, right;
    float lead;
};
// Spans of 1, 2, 3, 31, 32, 33, 64, 65 and 71 pixels, at even and odd columns, one clipped on the
// left (its edge well before the first pixel's centre), one reaching the row's last pixel.
const Place kPlaces[] = {{0, 1, 0.5f},  {7, 8, 0.25f}, {4, 6, 0.5f},  {5, 8, 0.75f}, {1, 32, 0.5f}, {0, 32, 0.5f},
                         {3, 36, 0.5f}, {8, 72, 0.5f}, {2, 67, 0.5f}, {9, 80, 0.5f}, {6, 45, 3.5f}, {0, 80, 0.125f}};
} // namespace

// Each family has sixteen spans per target depth, thirty-two in all, none shared; every record of
// keys 0x828 and 0x1028 draws with its own span behind the Pentium II polygon and trapezoid
// routines of its interpolation kind. The K6 spans exist for their keys only.
TEST(MmxSpans32, EveryRecordHasItsOwnSpan)
{
    for (const Family* f : {&kPentiumII, &kK6})
    {
        std::set<RasterRoutine> spans;
        for (int bytes : {3, 4})
            for (uint32_t caps : AllCaps())
            {
                const RasterRoutine span = f->spanFor(caps, KeyOf(*f, bytes));
                ASSERT_NE(span, nullptr) << f->name << " " << caps;
                EXPECT_EQ(f->spanFor(caps | CAPS_SPLIT_NARROW, KeyOf(*f, bytes)), span);
                spans.insert(span);
            }
        EXPECT_EQ(spans.size(), 32u) << f->name;
        EXPECT_EQ(f->spanFor(kLinear, (0x0600u | f->classByte)), nullptr);
        EXPECT_EQ(f->spanFor(kLinear | CAPS_ADD_TRANSPARENCY, KeyOf(*f, 4)), nullptr);
    }
    EXPECT_EQ(MmxSpan32For(kLinear, 0x1010), nullptr);
    EXPECT_EQ(K6Span32For(kLinear, 0x1028), nullptr);

    int records = 0;
    for (const RasterMode* m = GetModeTable(); m != ModeTableEnd(); ++m)
    {
        if (m->Key != 0x828 && m->Key != 0x1028)
            continue;
        ++records;
        EXPECT_EQ(m->Span, MmxSpan32For(m->Caps, m->Key)) << m->Name;
        EXPECT_EQ(m->Polygon, PentiumPolygonFor(m->Caps, m->Key & 0xFF)) << m->Name;
        EXPECT_EQ(m->Trapezoid, PentiumTrapezoidFor(m->Caps, m->Key & 0xFF)) << m->Name;
    }
    EXPECT_EQ(records, 32);
}

// Every span of both families against the oracle, on both target depths and on a small and a
// large texture, on the lengths that exercise the pairs and the 32-pixel runs.
TEST(MmxSpans32, EverySpanMatchesTheOracle)
{
    for (const Family* f : {&kPentiumII, &kK6})
        for (uint32_t caps : AllCaps())
        {
            const bool perspective = caps & CAPS_FAST_PERSPECTIVE;
            for (int bytes : {3, 4})
                for (uint32_t seed = 1; seed <= 2; ++seed)
                {
                    // The second texture's columns are 2^10 units of U wide: a step short by a few
                    // units shows in its texels.
                    const int side = seed == 1 ? 4 : 8;
                    Rig rig(*f, caps, bytes, seed * 131 + caps + uint32_t(bytes), 80, side, side == 4 ? 3 : 8);
                    for (const Place& p : kPlaces)
                    {
                        rig.ChooseInputs(p.left, p.right, p.lead);
                        const std::string what = std::string(f->name) + " caps " + std::to_string(caps) + " bytes " +
                                                 std::to_string(bytes);
                        if (f == &kPentiumII)
                            rig.Check(PentiumWalk(S(), rig.edge, p.left, p.right, perspective), what.c_str());
                        else if (perspective)
                            rig.Check(K6PerspectiveWalk(S(), rig.edge, p.left, p.right), what.c_str());
                        else
                            rig.Check(K6LinearWalk(S(), rig.edge, p.left, p.right), what.c_str());
                        if (::testing::Test::HasFatalFailure())
                            return;
                    }
                }
        }
}

// The longest span: 4096 pixels, 127 full runs and a last run of 32.
TEST(MmxSpans32, SpanOf4096Pixels)
{
    for (uint32_t caps : {kPerspective, kPerspective | kZi32 | kShade | kKey})
        for (int bytes : {3, 4})
        {
            Rig rig(kPentiumII, caps, bytes, 4096, 4096);
            rig.ChooseInputs(0, 4096);
            S().DwDx = 0x1p-24f;
            rig.SetDerived();
            rig.Check(PentiumWalk(S(), rig.edge, 0, 4096, true), "4096 pixels");
        }
}

// Intensity on every byte of the texel, 24- and 32-bit, both families, Linear and FastPerspective:
// full intensity turns 255 into 247, the top byte too on 32-bit targets; below 1024 every byte is
// 0 and the pixel is still written; a rising intensity stops at 32767; a negative intensity (a
// negative vertex term, or a start truncated just below 0) gives level 0, never a level of 32 to 63
// whose products would spill into the neighbouring byte. A 24-bit span leaves the byte at 3 xr.
TEST(MmxSpans32, IntensityLevels)
{
    const struct
    {
        float i, didx;
        uint32_t texel;
        uint32_t first, last; // the first and the last pixel of a span of 6
    } cases[] = {
        {32767.0f, 0.0f, 0xFFFFFFFF, 0xF7F7F7F7, 0xF7F7F7F7},
        {1023.0f, 0.0f, 0xFFFFFFFF, 0, 0},
        {32700.0f, 100.9f, 0xFFFFFFFF, 0xF7F7F7F7, 0xF7F7F7F7},
        {-3000.0f, 0.0f, 0xFFFFFFFF, 0, 0},
        {-1.75f, 0.0f, 0x80402010, 0, 0},
        {16384.0f, 0.0f, 0x80402010, 0x40201008, 0x40201008},
        {-1500.0f, 1024.0f, 0xFFFFFFFF, 0, 0x1F1F1F1F},
    };
    for (const Family* f : {&kPentiumII, &kK6})
        for (uint32_t base : {kLinear, kPerspective})
            for (int bytes : {3, 4})
                for (const auto& c : cases)
                {
                    Rig rig(*f, base | kShade, bytes, 10);
                    rig.FillTexture(c.texel);
                    rig.FlatInputs(10, 16, c.i);
                    S().DiDx = c.didx;
                    rig.SetDerived();
                    rig.PutPixel(16, kRow, 0xABABABAB);
                    rig.span();
                    const uint32_t mask = bytes == 3 ? 0xFFFFFFu : 0xFFFFFFFFu;
                    EXPECT_EQ(rig.Pixel(10), c.first & mask) << f->name << " " << c.i << " bytes " << bytes;
                    EXPECT_EQ(rig.Pixel(15), c.last & mask) << f->name << " " << c.i << " bytes " << bytes;
                    EXPECT_EQ(rig.Pixel(16), 0xABABABABu & mask);
                    EXPECT_TRUE(rig.target.GuardsIntact());
                }
}

// Per pixel: an equal depth passes and is written; a nearer stored depth or a keyed texel leaves
// pixel and depth, while the other pixel of the pair is still drawn with its own colour; the z
// entry of column x is 4x bytes in on both depths.
TEST(MmxSpans32, DepthTiesAndKeyedTexelsPixelByPixel)
{
    for (const Family* f : {&kPentiumII, &kK6})
        for (uint32_t base : {kLinear, kPerspective})
            for (int bytes : {3, 4})
            {
                Rig rig(*f, base | kZi32 | kKey, bytes, 12);
                // Texel column j at pixel 4 + j: columns 0 and 5 hold the key.
                for (uint32_t i = 0; i < rig.texels.size(); ++i)
                    rig.SetTexel(i, (i % 16 == 0 || i % 16 == 5) ? 0x00FF00FFu : 0x01010101u * (i % 16));
                S().ColorKey = 0x00FF00FF;
                rig.FlatInputs(4, 12);
                // One texel column (2^19 units) per pixel, from half a column in.
                rig.edge.W = base == kPerspective ? 0.5f : 1000.0f;
                S().DuDx = base == kPerspective ? 262144.0f : 524288.0f;
                rig.SetDerived();
                const uint32_t z = base == kPerspective ? 0x40000000u : 1000u;
                // Stored: tie, nearer, farther, tie, ...
                const uint32_t stored[8] = {z, z + 1, z - 1, z, z, z + 1, 0, z};
                for (uint32_t j = 0; j < 8; ++j)
                {
                    rig.PutDepth(4 + j, stored[j]);
                    rig.PutPixel(4 + j, kRow, 0x11111111);
                }
                rig.span();
                const uint32_t mask = bytes == 3 ? 0xFFFFFFu : 0xFFFFFFFFu;
                for (uint32_t j = 0; j < 8; ++j)
                {
                    const bool keyed = j == 0 || j == 5, nearer = stored[j] > z;
                    const bool drawn = !keyed && !nearer;
                    EXPECT_EQ(rig.Pixel(4 + j), drawn ? (0x01010101u * j) & mask : 0x11111111u & mask)
                        << f->name << " " << base << " bytes " << bytes << " pixel " << j;
                    EXPECT_EQ(rig.Depth(4 + j), drawn ? z : stored[j]) << f->name << " pixel " << j;
                }
                EXPECT_TRUE(rig.zbuffer.GuardsIntact());
            }
}

namespace
{
// The portable span of the same caps drawn on the rig's row with the portable hand-over.
void DrawPortable(Rig& rig, RasterEdge& edge)
{
    RasterState& s = S();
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
    s.DwDxFixed = rig.Perspective() ? TruncPortable(double(s.DwDx) * 2147483648.0) : TruncPortable(s.DwDx);
    s.DiDxFixed = TruncPortable(s.DiDx);
    PortableSpanFor(rig.caps, rig.pixelBytes == 3 ? 0x0801u : 0x1001u)();
}

struct Row
{
    std::vector<uint32_t> pixels, depths;
};

// The row drawn from `before` by span, or by the portable span of the rig's caps for null.
Row Draw(Rig& rig, const Row& before, RasterRoutine span)
{
    for (uint32_t x = 0; x < rig.width; ++x)
    {
        rig.PutPixel(x, kRow, before.pixels[x]);
        rig.PutDepth(x, before.depths[x]);
    }
    RasterEdge portableEdge;
    if (span)
        span();
    else
        DrawPortable(rig, portableEdge);
    Row out;
    for (uint32_t x = 0; x < rig.width; ++x)
    {
        out.pixels.push_back(rig.Pixel(x));
        out.depths.push_back(rig.Depth(x));
    }
    return out;
}

int WrapDistance(int a, int b, int period)
{
    const int d = std::abs(a - b) % period;
    return std::min(d, period - d);
}
} // namespace

// Against the portable family on exact inputs: the Linear spans of both families give the same
// pixels and depths, except the top byte of a 32-bit Gouraudmono pixel (shaded here, cleared
// there); FastPerspective texels lie within one column and one row of the portable family's.
TEST(MmxSpans32, AgainstThePortableFamily)
{
    for (const Family* f : {&kPentiumII, &kK6})
        for (uint32_t caps : AllCaps())
            for (int bytes : {3, 4})
            {
                Rig rig(*f, caps, bytes, 77 + caps + uint32_t(bytes));
                const bool perspective = caps & CAPS_FAST_PERSPECTIVE;
                if (perspective)
                    for (uint32_t i = 0; i < rig.texels.size(); ++i)
                        rig.SetTexel(i, 0x00800000u | (i >> 4) << 8 | (i & 15)); // row, column
                // The families may pick neighbouring texels: no key on the perspective fixtures.
                S().ColorKey = perspective ? 0x12345678u : rig.texels[3];
                for (int round = 0; round < (perspective ? 10 : 1); ++round)
                    for (const Place& p : kPlaces)
                    {
                        rig.ExactInputs(p.left, p.right);
                        Row before;
                        for (uint32_t x = 0; x < rig.width; ++x)
                        {
                            before.pixels.push_back(rig.rng() & (rig.pixelBytes == 3 ? 0xFFFFFFu : 0xFFFFFFFFu));
                            before.depths.push_back(rig.rng() % 2 ? 0u : 0xFFFFFFFFu);
                        }
                        const Row here = Draw(rig, before, rig.span), there = Draw(rig, before, nullptr);
                        for (uint32_t x = 0; x < rig.width; ++x)
                        {
                            const std::string what = std::string(f->name) + " caps " + std::to_string(caps) +
                                                     " bytes " + std::to_string(bytes) + " x " + std::to_string(x);
                            ASSERT_EQ(here.pixels[x] == before.pixels[x], there.pixels[x] == before.pixels[x])
                                << what;
                            if (perspective)
                            {
                                if (caps & kShade)
                                    continue;
                                const uint32_t a = here.pixels[x], b = there.pixels[x];
                                ASSERT_LE(WrapDistance(int(a & 15), int(b & 15), 16), 1) << what;
                                ASSERT_LE(WrapDistance(int(a >> 8 & 7), int(b >> 8 & 7), 8), 1) << what;
                                continue;
                            }
                            ASSERT_EQ(here.depths[x], there.depths[x]) << what;
                            const bool drawn = here.pixels[x] != before.pixels[x];
                            if (bytes == 4 && (caps & kShade) && drawn)
                            {
                                ASSERT_EQ(here.pixels[x] & 0xFFFFFF, there.pixels[x] & 0xFFFFFF) << what;
                                ASSERT_EQ(there.pixels[x] >> 24, 0u) << what;
                                continue;
                            }
                            ASSERT_EQ(here.pixels[x], there.pixels[x]) << what;
                        }
                    }
            }
}

// The Gouraudmono top byte side by side: 0xFFFFFFFF at full intensity is 0xF7F7F7F7 here and
// 0x00F7F7F7 in the portable family.
TEST(MmxSpans32, TopByteShadedHereAndClearedByThePortableFamily)
{
    for (const Family* f : {&kPentiumII, &kK6})
    {
        Rig rig(*f, kLinear | kShade, 4, 5);
        rig.FillTexture(0xFFFFFFFF);
        rig.FlatInputs(0, 3, 32767.0f);
        Row before{std::vector<uint32_t>(rig.width, 0), std::vector<uint32_t>(rig.width, 0)};
        EXPECT_EQ(Draw(rig, before, rig.span).pixels[1], 0xF7F7F7F7u) << f->name;
        EXPECT_EQ(Draw(rig, before, nullptr).pixels[1], 0x00F7F7F7u) << f->name;
    }
}

// The K6 spans on the lines of the Pentium II ones: texels within one column and one row (the K6
// divides by the 14-bit reciprocal estimate and aims its last run differently), depths within the
// estimate's error, the same pixels drawn; the Linear spans give the same bytes on exact inputs.
TEST(MmxSpans32, K6SpansFollowThePentiumIIOnes)
{
    for (uint32_t caps : AllCaps())
        for (int bytes : {3, 4})
        {
            Rig k6(kK6, caps, bytes, 300 + caps);
            const RasterRoutine ii = MmxSpan32For(caps, KeyOf(kPentiumII, bytes));
            const bool perspective = caps & CAPS_FAST_PERSPECTIVE;
            for (uint32_t i = 0; i < k6.texels.size(); ++i)
                k6.SetTexel(i, 0x00800000u | (i >> 4) << 8 | (i & 15));
            S().ColorKey = perspective ? 0x12345678u : k6.texels[3];
            for (int round = 0; round < 10; ++round)
                for (const Place& p : kPlaces)
                {
                    k6.ExactInputs(p.left, p.right);
                    Row before;
                    for (uint32_t x = 0; x < k6.width; ++x)
                    {
                        before.pixels.push_back(0);
                        before.depths.push_back(k6.rng() % 4 ? 0u : 0xFFFFFFFFu);
                    }
                    const Row a = Draw(k6, before, k6.span), b = Draw(k6, before, ii);
                    for (uint32_t x = 0; x < k6.width; ++x)
                    {
                        const std::string what = "caps " + std::to_string(caps) + " bytes " + std::to_string(bytes) +
                                                 " x " + std::to_string(x);
                        ASSERT_EQ(a.pixels[x] == 0, b.pixels[x] == 0) << what;
                        const int64_t dz = int64_t(a.depths[x]) - int64_t(b.depths[x]);
                        ASSERT_LE(std::abs(dz), int64_t(b.depths[x] >> 13) + 1) << what;
                        if (!perspective)
                        {
                            ASSERT_EQ(a.pixels[x], b.pixels[x]) << what;
                            continue;
                        }
                        if (caps & kShade)
                            continue;
                        ASSERT_LE(WrapDistance(int(a.pixels[x] & 15), int(b.pixels[x] & 15), 16), 1) << what;
                        ASSERT_LE(WrapDistance(int(a.pixels[x] >> 8 & 7), int(b.pixels[x] >> 8 & 7), 8), 1) << what;
                    }
                }
        }
}

// The K6 blocks: a span of 32 is one block toward the pixel after it; of 33 the block and its last
// pixel at the value re-anchored after the block; of 2, the step is the whole difference between
// the two pixels' divided coordinates. Each fixture's u grows by one texel column per pixel.
TEST(MmxSpans32, K6BlocksAndRemainder)
{
    for (int32_t n : {32, 33, 2, 1, 34, 65})
    {
        Rig rig(kK6, kPerspective, 4, 9, 80, 4, 0);
        for (uint32_t i = 0; i < 16; ++i)
            rig.SetTexel(i, i);
        rig.FlatInputs(0, n);
        // 1/z = 0.5, u/z grows by half a column (2^22 units) per pixel, starting a quarter of a column in.
        rig.edge.W = 0.5f;
        rig.edge.U = 0.5f * 0x1p20f;
        S().DuDx = 0.5f * 0x1p22f;
        rig.SetDerived();
        rig.span();
        for (int32_t x = 0; x < n; ++x)
            ASSERT_EQ(rig.Pixel(uint32_t(x)), uint32_t(x % 16)) << "span " << n << " pixel " << x;
    }
}

namespace
{
struct PolygonVertex
{
    float x, y;
};

// A 64 x 48 guarded target of 24 or 32 bits with a 32-bit z-buffer and a 64 x 64 texture whose
// texels say where they are (row in byte 1, column in byte 0, 0x80 in byte 2, 0xFF on top), drawn
// through the rasterizer context for a processor feature word.
class PolygonFixture
{
public:
    explicit PolygonFixture(int pixelBytes)
        : target(64, 48, CPixelFormat::FromId(pixelBytes == 3 ? PF_R8G8B8 : PF_X8R8G8B8)),
          zbuffer(64, 48, CPixelFormat::FromId(PF_Z32)), texture(64, 64, CPixelFormat::FromId(PF_A8R8G8B8))
    {
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x)
            {
                const uint32_t texel = 0xFF800000u | y << 8 | x;
                std::memcpy(texture.PixelAddress(int32_t(x), int32_t(y)), &texel, 4);
            }
    }

    // Draws the polygon with the record of caps that the feature word selects; the key of that
    // record.
    uint32_t Draw(uint32_t features, uint32_t caps, const std::vector<PolygonVertex>& polygon)
    {
        for (GuardedSurface* s : {&target, &zbuffer})
            for (uint32_t y = 0; y < s->height; ++y)
                std::memset(s->PixelAddress(0, int32_t(y)), 0, size_t(s->width) * s->format.bitsPerPixel / 8);
        CSoftRasterizer r;
        r.SetProcessor(features);
        r.SetViewport(CScreenRect(0, 0, 63, 47));
        r.SetTarget(&target);
        r.SetZBuffer(&zbuffer);
        r.SetTexture(&texture);
        r.BeginFrame();
        r.Select(caps);
        S().VertexCursor = S().VertexBuffer;
        for (const PolygonVertex& v : polygon)
        {
            S().VertexCursor->U = v.x / 64.0f;
            S().VertexCursor->V = v.y / 64.0f;
            const float terms[3] = {0.0f, 0.0f, 1.0f};
            r.SetVertexColor(terms);
            const float p[4] = {v.x, v.y, 0.0f, 0.5f};
            r.PushVertex(p);
        }
        r.DrawPolygon();
        return r.GetMode() ? r.GetMode()->Key : 0;
    }

    std::vector<uint32_t> Pixels(const GuardedSurface& s) const
    {
        std::vector<uint32_t> out;
        for (uint32_t y = 0; y < s.height; ++y)
            for (uint32_t x = 0; x < s.width; ++x)
                out.push_back(s.Pixel(x, y));
        return out;
    }

    GuardedSurface target, zbuffer;
    CBufferSurface texture;
};
} // namespace

// Every record of keys 0x828 and 0x1028 drawn through SetProcessor with the Pentium II and the
// Pentium III feature words (the records serve both classes) on guarded 24- and 32-bit targets,
// against the portable class on polygons whose vertices and gradients are exact in binary and
// whose edges avoid pixel centres: the same pixels drawn with the same depths; the Linear records
// give the same bytes (but the top byte of a 32-bit Gouraudmono pixel, shaded here, cleared
// there), the FastPerspective ones texels within one column and one row.
TEST(MmxSpans32, EveryRecordDrawnThroughTheProcessorClasses)
{
    const std::vector<std::vector<PolygonVertex>> polygons = {
        {{8.25f, 4.25f}, {56.25f, 36.25f}, {8.25f, 36.25f}},
        {{24.25f, 36.25f}, {48.25f, 20.25f}, {8.25f, 4.25f}},
        {{-7.75f, -4.25f}, {32.25f, -4.25f}, {72.25f, 27.75f}, {-7.75f, 59.75f}},
    };
    int records = 0;
    for (const RasterMode* m = GetModeTable(); m != ModeTableEnd(); ++m)
    {
        if (m->Key != 0x828 && m->Key != 0x1028)
            continue;
        ++records;
        const int bytes = m->Key == 0x828 ? 3 : 4;
        const uint32_t caps = m->Caps & ~uint32_t(CAPS_SPLIT_NARROW);
        const bool perspective = caps & CAPS_FAST_PERSPECTIVE, shade = caps & CAPS_GOURAUD_MONO;
        PolygonFixture f(bytes);
        for (const auto& polygon : polygons)
        {
            ASSERT_EQ(f.Draw(0, caps, polygon), (m->Key & 0xFF00) | CLASS_PORTABLE) << m->Name;
            const std::vector<uint32_t> portable = f.Pixels(f.target), portableZ = f.Pixels(f.zbuffer);
            for (uint32_t classByte : {CLASS_PENTIUM_II, CLASS_PENTIUM_III})
            {
                ASSERT_EQ(f.Draw(test::RasterClassOfByte(classByte).features, caps, polygon), m->Key) << m->Name;
                EXPECT_EQ(S().SpanRoutine, MmxSpan32For(caps, m->Key)) << m->Name;
                ASSERT_TRUE(f.target.GuardsIntact()) << m->Name;
                ASSERT_TRUE(f.zbuffer.GuardsIntact()) << m->Name;
                const std::vector<uint32_t> here = f.Pixels(f.target), hereZ = f.Pixels(f.zbuffer);
                uint32_t drawn = 0;
                for (size_t i = 0; i < here.size(); ++i)
                {
                    const std::string what = std::string(m->Name) + " class " + std::to_string(classByte) +
                                             " pixel " + std::to_string(i % 64) + "," + std::to_string(i / 64);
                    ASSERT_EQ(here[i] == 0, portable[i] == 0) << what;
                    ASSERT_EQ(hereZ[i], portableZ[i]) << what;
                    drawn += here[i] != 0;
                    if (here[i] == 0)
                        continue;
                    if (bytes == 4)
                    {
                        ASSERT_EQ(here[i] >> 24, shade ? 0xF7u : 0xFFu) << what;
                    }
                    if (!perspective)
                    {
                        ASSERT_EQ(here[i] & 0xFFFFFF, portable[i] & 0xFFFFFF) << what;
                        continue;
                    }
                    ASSERT_LE(std::abs(int(here[i] & 0xFF) - int(portable[i] & 0xFF)), 1) << what;
                    ASSERT_LE(std::abs(int(here[i] >> 8 & 0xFF) - int(portable[i] >> 8 & 0xFF)), 1) << what;
                }
                EXPECT_GT(drawn, 300u) << m->Name;
            }
        }
    }
    EXPECT_EQ(records, 32);
}

// A span of no pixel or of a negative length (outside the trapezoid routines' contract) writes
// nothing, in either family.
TEST(MmxSpans32, EmptySpanWritesNothing)
{
    for (const Family* f : {&kPentiumII, &kK6})
        for (int bytes : {3, 4})
            for (int32_t xr : {20, 19, -5})
            {
                Rig rig(*f, kPerspective | kZi32 | kShade, bytes, 14);
                rig.FlatInputs(20, xr, 32767.0f);
                const std::vector<uint32_t> pixels = rig.Pixels(), depths = rig.Depths();
                rig.span();
                EXPECT_EQ(rig.Pixels(), pixels) << f->name;
                EXPECT_EQ(rig.Depths(), depths) << f->name;
            }
}
