// The warp renderer's tests: processors presented through the cpuid override, targets and
// textures made in memory, polygons drawn through the renderer's selection, and pictures compared
// texel by texel.
//
// Textures encode their own texel coordinates (texel (x, y) holds y << 12 | x in 32 bits, y << 8 |
// x in 16), so that every pixel drawn tells which texel it copied; targets start filled with a
// value no texel has.
#pragma once
#include "core/Cpu.h"
#include "display/Surface.h"
#include "platform/cpu/Cpuid.h"
#include "support/Golden.h"
#include "support/TestSupport.h"
#include "views/WarpRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace warptest
{
// Processor feature words, by the bits the class is chosen from.
constexpr uint32_t kFpu = 1u << 0, kCmov = 1u << 15, kMmx = 1u << 23, kSse2 = 1u << 26, k3DNow = 1u << 31;

struct Processor
{
    const char* name;
    const char* vendor;
    uint32_t features; // EDX of leaf 1 (Intel) or of leaf 0x80000001 (AMD)
    WarpCpuClass cpuClass;
};

// One processor per class, as cpuid presents it.
inline const Processor kProcessors[] = {
    {"486SX", "GenuineIntel", 0, WARP_CPU_C},
    {"Pentium", "GenuineIntel", kFpu, WARP_CPU_P5},
    {"PentiumMMX", "GenuineIntel", kFpu | kMmx, WARP_CPU_MMX},
    {"PentiumII", "GenuineIntel", kFpu | kCmov | kMmx, WARP_CPU_PII},
    {"Pentium4", "GenuineIntel", kFpu | kCmov | kMmx | kSse2, WARP_CPU_PIV},
    {"K6-2", "AuthenticAMD", kFpu | kMmx | k3DNow, WARP_CPU_K63D},
    {"Athlon", "AuthenticAMD", kFpu | kCmov | kMmx | k3DNow, WARP_CPU_K7},
};

// Presents a processor to the identification code while it lives, and detects it.
class PresentProcessor
{
public:
    explicit PresentProcessor(const Processor& processor)
    {
        CpuOverride cpu;
        cpu.vendor = processor.vendor;
        cpu.signature = 0x6F6;
        if (std::string(processor.vendor) == "AuthenticAMD")
            cpu.extendedFeatures = processor.features;
        else
            cpu.features = processor.features;
        SetCpuOverride(&cpu);
        ResetCpuDetectionForTest();
        DetectCpu();
    }
    ~PresentProcessor()
    {
        SetCpuOverride(nullptr);
        ResetCpuDetectionForTest();
        DetectCpu();
    }
    PresentProcessor(const PresentProcessor&) = delete;
    PresentProcessor& operator=(const PresentProcessor&) = delete;
};

// A texel's coordinates from a pixel drawn, or none.
struct Texel
{
    int32_t x = -1, y = -1;
    bool Drawn() const { return x >= 0; }
};

constexpr uint32_t kUntouched32 = 0xFEEDFACEu;
constexpr uint32_t kUntouched16 = 0xFFFFu;

inline uint32_t ReadPixel(const CSurface& s, int32_t x, int32_t y)
{
    uint32_t v = 0;
    std::memcpy(&v, s.PixelAddress(x, y), s.BytesPerPixel());
    return v;
}

inline void WritePixel(CSurface& s, int32_t x, int32_t y, uint32_t v) { std::memcpy(s.PixelAddress(x, y), &v, s.BytesPerPixel()); }

// A texture of the given format whose texels encode their coordinates.
inline void FillCoordinates(CMemorySurface& texture)
{
    CSurfaceLock lock(texture, SURFACE_LOCK_WRITE);
    for (int32_t y = 0; y < int32_t(texture.height); ++y)
        for (int32_t x = 0; x < int32_t(texture.width); ++x)
            WritePixel(texture, x, y, texture.format.bitsPerPixel == 16 ? uint32_t(y << 8 | x) : uint32_t(y << 12 | x));
}

inline void FillUntouched(CMemorySurface& target)
{
    CSurfaceLock lock(target, SURFACE_LOCK_WRITE);
    const uint32_t value = target.format.bitsPerPixel == 16 ? kUntouched16 : kUntouched32 & 0xFFFFFF;
    for (int32_t y = 0; y < int32_t(target.height); ++y)
        for (int32_t x = 0; x < int32_t(target.width); ++x)
            WritePixel(target, x, y, target.format.bitsPerPixel == 32 ? kUntouched32 : value);
}

inline Texel DecodeTexel(const CSurface& target, int32_t x, int32_t y)
{
    const uint32_t v = ReadPixel(target, x, y);
    switch (target.format.bitsPerPixel)
    {
    case 16: return v == kUntouched16 ? Texel{} : Texel{int32_t(v & 0xFF), int32_t(v >> 8)};
    case 24: return v == (kUntouched32 & 0xFFFFFF) ? Texel{} : Texel{int32_t(v & 0xFFF), int32_t(v >> 12 & 0xFFF)};
    default: return v == kUntouched32 ? Texel{} : Texel{int32_t(v & 0xFFF), int32_t(v >> 12 & 0xFFF)};
    }
}

// A vertex from screen position, reciprocal depth and texture coordinates.
inline SoftVertex Vertex(float x, float y, float rhw, float u, float v)
{
    SoftVertex s;
    s.x = x;
    s.y = y;
    s.rhw = rhw;
    s.u = u;
    s.v = v;
    return s;
}

// The corners of a square in space (corners at z0 + tilt for its right side) projected onto a
// screen of the given size: a polygon with perspective.
inline std::vector<SoftVertex> PerspectiveQuad(float cx, float cy, float size, float z, float tiltX, float tiltY,
                                               float low = 1.0f / 512.0f, float high = 511.0f / 512.0f)
{
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const float uv[4][2] = {{low, low}, {high, low}, {high, high}, {low, high}};
    std::vector<SoftVertex> out;
    for (int i = 0; i < 4; ++i)
    {
        const float X = corners[i][0], Y = corners[i][1];
        const float depth = z + tiltX * X + tiltY * Y;
        const float focal = size * z;
        out.push_back(Vertex(cx + focal * X / depth, cy + focal * Y / depth, 1.0f / depth, uv[i][0], uv[i][1]));
    }
    return out;
}

// Draws the polygon into the target through the renderer's selection (viewport: the whole
// target unless given). Answers the selected name, "" when nothing was selected.
inline std::string Draw(CWarpRenderer& renderer, CSurface& target, CSurface& texture, const std::vector<SoftVertex>& polygon,
                        uint32_t request = WARP_REQUEST_PANORAMA, const CScreenRect* viewport = nullptr)
{
    WarpRasterizerState& state = GetWarpRasterizerState();
    renderer.SetViewport(viewport ? *viewport : CScreenRect(0, 0, int32_t(target.width) - 1, int32_t(target.height) - 1));
    renderer.SetTarget(&target);
    renderer.SetZBuffer(nullptr);
    CSurfaceLock targetLock(target, SURFACE_LOCK_WRITE);
    renderer.BeginFrame();
    CSurfaceLock textureLock(texture, SURFACE_LOCK_WRITE);
    renderer.SetTexture(&texture);
    renderer.SetDepthTexture(nullptr);
    renderer.SelectRoutine(request);
    state.cursor = state.vertices;
    for (const SoftVertex& v : polygon)
        *state.cursor++ = v;
    std::string name;
    if (state.polygon)
    {
        name = state.routineName;
        state.polygon();
    }
    renderer.EndFrame();
    return name;
}

// How a picture differs from a reference drawn by the portable routines.
struct Difference
{
    int32_t drawn = 0;          // pixels drawn in the reference
    int32_t coverage = 0;       // pixels drawn in one picture only
    int32_t texels = 0;         // pixels drawn in both from different texels
    int32_t farthest = 0;       // the largest texel distance (either axis) among those
    int32_t coverageAway = 0;   // coverage differences with no reference edge next to them
};

inline bool IsEdge(const CSurface& reference, int32_t x, int32_t y)
{
    const bool drawn = DecodeTexel(reference, x, y).Drawn();
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
        {
            const int32_t nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= int32_t(reference.width) || ny >= int32_t(reference.height))
                continue;
            if (DecodeTexel(reference, nx, ny).Drawn() != drawn)
                return true;
        }
    return false;
}

inline Difference Compare(const CSurface& picture, const CSurface& reference)
{
    Difference d;
    for (int32_t y = 0; y < int32_t(reference.height); ++y)
        for (int32_t x = 0; x < int32_t(reference.width); ++x)
        {
            const Texel a = DecodeTexel(picture, x, y), b = DecodeTexel(reference, x, y);
            d.drawn += b.Drawn();
            if (a.Drawn() != b.Drawn())
            {
                ++d.coverage;
                d.coverageAway += !IsEdge(reference, x, y);
                continue;
            }
            if (!a.Drawn() || (a.x == b.x && a.y == b.y))
                continue;
            ++d.texels;
            d.farthest = std::max({d.farthest, std::abs(a.x - b.x), std::abs(a.y - b.y)});
        }
    return d;
}

// A picture as text: one row per line, each pixel its texel as two hex digits (x then y), ".."
// where nothing was drawn. For textures of at most 16 x 16 texels.
inline std::string TexelPicture(const CSurface& target)
{
    std::ostringstream out;
    out << target.width << " " << target.height << "\n";
    for (int32_t y = 0; y < int32_t(target.height); ++y)
    {
        for (int32_t x = 0; x < int32_t(target.width); ++x)
        {
            const Texel t = DecodeTexel(target, x, y);
            static const char kHex[] = "0123456789abcdef";
            out << (x ? " " : "");
            if (t.Drawn())
                out << kHex[t.x & 15] << kHex[t.y & 15];
            else
                out << "..";
        }
        out << "\n";
    }
    return out.str();
}

// Compares a text picture with the file golden/NAME.txt; ALDANE_UPDATE_GOLDEN=1 rewrites it.
inline void ExpectGoldenText(const std::string& name, const std::string& drawn)
{
    test::ExpectGoldenFile(ALDANE_VIEWS_GOLDEN_DIR, name, drawn);
}
} // namespace warptest
