// The software rasterizer's frame: a 1024 x 768 r5g6b5 target with a 32-bit z-buffer, a plane seen
// in perspective and cut into a 32 x 24 grid of quads (1,536 triangles, every pixel covered once),
// a 256 x 256 texture of 16-bit texels repeating over it, the triangles pushed as screen vertices
// through DrawPolygon one by one.
//
// MeshFrame/<record>: the frame drawn with the record, against a plain copy of the 16-bit frame in
// the same loop; "x_copy" is the frame over the copy (goal for the Zi32 FastPerspective frame:
// within 12x).
// MeshClassFrame/<record>: the frame drawn with a record of the Pentium MMX, Pentium II or K6-2
// class (selected through the processor feature word; the 32-bit records on the same frame with an
// x8r8g8b8 target and the texels widened to 32 bits), against the portable class's frame of the same
// request in the same loop: "x_portable" is the class's frame over the portable one (goal: at most
// 0.75 for the Pentium classes, 1.0 for the K6-2 one), "x_copy" the class's frame over the copy of the frame timed after it (goal: within 10x).
// The Pentium III rows: the textured records of key 0x628 serve the Pentium II and III alike; the
// Pentium III's own are the depth-only records, which the Pentium II's scan does not reach
// (Zi32b32AsmMMX3_p3: the grid's depth only, against "Zi32b32C"), and its SSE shadow span. The
// palettised row draws the grid with an 8-bit texture and its colour block
// (Zi32Texture8FastPerspective1516II_p2).
// MeshShadowFrame/<record>: a 1024 x 768 a1r5g5b5 target whose z-buffer holds the grid's depths,
// the grid drawn with a shadow record against a 256 x 256 shadow map, against "ShadowFlatC" in the
// same loop ("x_portable") and the frame copy ("x_copy").
// MeshTriangleSetup/<record>: the same frame with every span replaced by one that draws nothing:
// the class's polygon and trapezoid routines against the portable ones ("x_portable").
// MeshPeer/llvmpipe_*: the Zi32 FastPerspective frame against Mesa's llvmpipe drawing the same
// triangles (GlPeer.h) in the same loop; "x_peer" is our frame over the peer's (goal: at most 0.25
// of the one-thread peer's). The peer with its default threads is informative. After the timing
// the two pictures are compared once (PSNR at least 20 dB: both drew the same scene).
//
// MeshWorld/grid_*: the same plane as the mesh of a 3D world, drawn through CWorld3D::RenderAll on
// the software path (the frame's two copies, the geometry stage, the vertex-format variant and the
// rasterizer), against the frame copy ("x_copy", goal within 15x) and the rasterizer-only frame
// ("x_raster", goal within 1.3x). MeshAttic: the sample's attic at 1024 x 768 (ALDANE_DATA_DIR
// names the data folder) against the frame copy.
//
// Every scene shares the rasterizer's one state, so each row binds its own target, z-buffer,
// texture and viewport before its frames, and checks its picture once after the timing: the grid
// must cover the target (no more than 1% of it left black, "black_pct"); a class's picture must be
// the portable class's (PSNR at least 25 dB, "psnr_db"; a depth-only row's depths as its picture); a
// shadow row must shadow part of the grid ("shadowed_pct") and decide at most 5% of the pixels
// otherwise than the portable span ("differ_pct"); the triangle set-up must hand the spans as many
// rows as the portable routines do ("spans"). A row whose picture is wrong fails with the reason.
//
// ALDANE_BENCH_PICTURES=<folder> writes our grid and the peer's as PPM pictures there.
#include "bench/PairedTiming.h"
#include "bench/peer/GlPeer.h"
#include "core/Core.h"
#include "core/Cpu.h"
#include "display/DirectDrawSurface.h"
#include "display/DirectXLists.h"
#include "platform/window/Window.h"
#include "render3d/direct3d/RenderContext.h"
#include "render3d/direct3d/World3D.h"
#include "resources/FileManager.h"
#include "scene3d/DbScene.h"
#include "display/Surface.h"
#include "render3d/software/ModeTable.h"
#include "render3d/software/PalettedTexture.h"
#include "render3d/software/RasterState.h"
#include "render3d/software/SoftRasterizer.h"
#include "render3d/spans/k6/K6Routines.h"
#include "render3d/spans/pentium/PentiumRoutines.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kWidth = 1024, kHeight = 768;
constexpr uint32_t kColumns = 32, kRows = 24;
constexpr uint32_t kTextureSide = 256;
constexpr uint32_t kTriangles = kColumns * kRows * 2;

struct ScreenVertex
{
    float x, y, rhw, u, v;
};

// The plane's vertex at a grid point. The plane rises away from the viewer: 1/z runs from 0.2 at
// the top of the frame to 1 at its bottom (a camera of 90 degrees across, focal length 512), and the
// texture lies on it in world units (two repeats a unit), so that u/z and v/z, like 1/z, are affine
// in screen space as a plane's are.
ScreenVertex GridVertex(uint32_t column, uint32_t row)
{
    const float x = float(column * (kWidth / kColumns)), y = float(row * (kHeight / kRows));
    const float rhw = 0.2f + 0.8f * y / float(kHeight);
    const float z = 1.0f / rhw;
    const float worldX = (x - kWidth * 0.5f) * z / 512.0f;
    return {x, y, rhw, worldX * 2.0f + 8.0f, z * 2.0f};
}

// Three vertices a triangle, two triangles a quad.
std::vector<ScreenVertex> GridTriangles()
{
    std::vector<ScreenVertex> out;
    out.reserve(kTriangles * 3);
    for (uint32_t r = 0; r < kRows; ++r)
        for (uint32_t c = 0; c < kColumns; ++c)
        {
            const ScreenVertex a = GridVertex(c, r), b = GridVertex(c + 1, r), d = GridVertex(c + 1, r + 1),
                               e = GridVertex(c, r + 1);
            out.insert(out.end(), {a, b, d, a, d, e});
        }
    return out;
}

// Squares of 32 texels in two families of gradients, with a dark line around each.
std::vector<uint16_t> GridTexels()
{
    std::vector<uint16_t> texels(size_t(kTextureSide) * kTextureSide);
    for (uint32_t y = 0; y < kTextureSide; ++y)
        for (uint32_t x = 0; x < kTextureSide; ++x)
        {
            const bool odd = ((x / 32) ^ (y / 32)) & 1;
            const bool line = x % 32 == 0 || y % 32 == 0;
            const uint32_t r = line ? 2 : odd ? 31 - y / 16 : x / 8;
            const uint32_t g = line ? 4 : odd ? x / 4 : 63 - y / 4;
            const uint32_t b = line ? 2 : odd ? 8 : 31 - x / 8;
            texels[size_t(y) * kTextureSide + x] = uint16_t(r << 11 | g << 5 | b);
        }
    return texels;
}

// Our side: the rasterizer of the portable class with its surfaces; the 16-bit frame, or with
// pixelBytes 4 the same frame on an x8r8g8b8 target with the texels widened to 32 bits.
class Scene
{
  public:
    explicit Scene(int pixelBytes = 2)
        : bytes(pixelBytes), target(kWidth, kHeight, CPixelFormat::FromId(pixelBytes == 4 ? PF_X8R8G8B8 : PF_R5G6B5)),
          zbuffer(kWidth, kHeight, CPixelFormat::FromId(PF_Z32)),
          texture(kTextureSide, kTextureSide, CPixelFormat::FromId(pixelBytes == 4 ? PF_A8R8G8B8 : PF_R5G6B5)),
          triangles(GridTriangles())
    {
        const std::vector<uint16_t> texels = GridTexels();
        if (bytes == 4)
        {
            uint32_t* wide = reinterpret_cast<uint32_t*>(texture.pixels);
            for (size_t i = 0; i < texels.size(); ++i)
                wide[i] = 0xFF000000u | bench::Rgb565ToRgb(texels[i]);
        }
        else
            std::memcpy(texture.pixels, texels.data(), texels.size() * 2);
        rasterizer.SetProcessor(0);
        // The 8-bit texture: the 16-bit texels' top bits as indices into a palette of grey steps.
        std::vector<uint8_t> indices(texels.size());
        for (size_t i = 0; i < texels.size(); ++i)
            indices[i] = uint8_t((texels[i] >> 11) << 3 | (texels[i] >> 2 & 7));
        uint32_t palette[256];
        for (uint32_t i = 0; i < 256; ++i)
            palette[i] = 0xFF000000u | i * 0x010101u;
        paletted = std::make_unique<CPalettedTexture>(indices.data(), kTextureSide, kTextureSide, palette,
                                                      target.format);
        Bind();
    }

    // This scene's surfaces in the rasterizer's state, which every scene and the world's software
    // path share: the viewport, the target, the z-buffer, the texture (with its palette when the
    // 8-bit one is used), and the frame begun on them.
    void Bind()
    {
        rasterizer.SetViewport(CScreenRect(0, 0, int32_t(kWidth) - 1, int32_t(kHeight) - 1));
        rasterizer.SetTarget(&target);
        rasterizer.SetZBuffer(&zbuffer);
        rasterizer.SetTexture(usePaletted ? &paletted->Texture() : &texture);
        rasterizer.SetPalette(usePaletted ? &paletted->Palette() : nullptr);
        rasterizer.BeginFrame();
    }

    // The 8-bit texture with its palette, or the 16-bit one, bound.
    void UsePaletted(bool on)
    {
        usePaletted = on;
        Bind();
    }

    // Selects the record by its caps for the processor of a feature word (0: the portable class);
    // false when another record answers.
    bool Select(uint32_t caps, const std::string& name, uint32_t features = 0)
    {
        rasterizer.SetProcessor(features);
        rasterizer.Select(caps);
        std::string selected = rasterizer.GetMode()->Name;
        while (!selected.empty() && selected.back() == ' ')
            selected.pop_back();
        return selected == name;
    }

    void Frame()
    {
        raster::RasterState& s = raster::g_RasterState;
        for (uint32_t t = 0; t < kTriangles; ++t)
        {
            s.VertexCursor = s.VertexBuffer;
            for (uint32_t k = 0; k < 3; ++k)
            {
                const ScreenVertex& v = triangles[3 * t + k];
                s.VertexCursor->U = v.u;
                s.VertexCursor->V = v.v;
                const float p[4] = {v.x, v.y, 0.0f, v.rhw};
                rasterizer.PushVertex(p);
            }
            rasterizer.DrawPolygon();
        }
    }

    void Clear()
    {
        std::memset(target.pixels, 0, size_t(kWidth) * kHeight * size_t(bytes));
        std::memset(zbuffer.pixels, 0, size_t(kWidth) * kHeight * 4);
    }

    std::vector<uint32_t> Picture() const
    {
        std::vector<uint32_t> out(size_t(kWidth) * kHeight);
        const uint16_t* p = reinterpret_cast<const uint16_t*>(target.pixels);
        const uint32_t* wide = reinterpret_cast<const uint32_t*>(target.pixels);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = bytes == 4 ? wide[i] & 0xFFFFFF : bench::Rgb565ToRgb(p[i]);
        return out;
    }

    // The z-buffer as a grey picture: the top eight bits of 1/z x 2^31 (the grid's 0.2 to 1 give
    // 51 to 255; 0 where nothing was drawn).
    std::vector<uint32_t> DepthPicture() const
    {
        std::vector<uint32_t> out(size_t(kWidth) * kHeight);
        const uint32_t* z = reinterpret_cast<const uint32_t*>(zbuffer.pixels);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = (z[i] >> 23 & 0xFF) * 0x010101u;
        return out;
    }

    // The picture of one frame drawn from clear buffers with the record selected for the features.
    std::vector<uint32_t> FramePicture(uint32_t caps, const std::string& name, uint32_t features, bool depth = false)
    {
        Bind();
        Select(caps, name, features);
        Clear();
        Frame();
        return depth ? DepthPicture() : Picture();
    }

    int bytes;
    bool usePaletted = false;
    CSoftRasterizer rasterizer;
    CBufferSurface target, zbuffer, texture;
    std::vector<ScreenVertex> triangles;
    std::unique_ptr<CPalettedTexture> paletted;
};

// ---- The check of a row's picture, once after its timing: a wrong picture fails the row.

double BlackShare(const std::vector<uint32_t>& picture)
{
    size_t black = 0;
    for (uint32_t pixel : picture)
        black += (pixel & 0xFFFFFF) == 0;
    return picture.empty() ? 1.0 : double(black) / double(picture.size());
}

// The grid covers every pixel once and no texel is black: at most 1% of the frame may stay black
// (another scene gives its own bound).
bool CheckCovered(benchmark::State& state, const std::vector<uint32_t>& picture, double maxBlack = 0.01)
{
    const double black = BlackShare(picture);
    state.counters["black_pct"] = black * 100.0;
    if (black <= maxBlack)
        return true;
    state.SkipWithError(
        ("the frame left " + std::to_string(int(black * 100.0 + 0.5)) + "% of the target black").c_str());
    return false;
}

// Our picture against the reference drawn the same way: PSNR at least 25 dB (the K6-2 class's
// approximate reciprocals move some texels; a picture drawn elsewhere or not at all is far below).
bool CheckSame(benchmark::State& state, const std::vector<uint32_t>& ours, const std::vector<uint32_t>& reference,
               const char* what)
{
    const double psnr = bench::Psnr(ours, reference);
    state.counters["psnr_db"] = std::isinf(psnr) ? 99.0 : psnr;
    if (psnr >= 25.0)
        return true;
    state.SkipWithError((std::string("the picture differs from ") + what + " (PSNR below 25 dB)").c_str());
    return false;
}

struct Record
{
    const char* name;
    uint32_t caps;
};
const Record kZi32Perspective = {"Zi32Texture1516FastPerspective1516C",
                                 raster::CAPS_FAST_PERSPECTIVE | raster::CAPS_TEXTURED | raster::CAPS_Z_TEST |
                                     raster::CAPS_INTERPOLATE_W};
const Record kLinear = {"Texture1516Linear1516C", raster::CAPS_TEXTURED};

Scene& OurScene()
{
    static Scene scene;
    return scene;
}

Scene& OurScene32()
{
    static Scene scene(4);
    return scene;
}

void WritePicture(const char* name, const std::vector<uint32_t>& pixels)
{
    const char* folder = std::getenv("ALDANE_BENCH_PICTURES");
    if (!folder)
        return;
    const std::string path = std::string(folder) + "/" + name + ".ppm";
    if (!bench::WritePpm(path, pixels, kWidth, kHeight))
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

void MeshFrame(benchmark::State& state, Record record)
{
    Scene& scene = OurScene();
    scene.Bind();
    if (!scene.Select(record.caps, record.name))
    {
        state.SkipWithError((std::string("the caps do not select ") + record.name).c_str());
        return;
    }
    scene.Clear();
    std::vector<uint16_t> from(size_t(kWidth) * kHeight, 0x5A5A), to(from.size());
    bench::RunPaired(
        state, "x_copy", [&] { scene.Frame(); },
        [&] {
            std::memcpy(to.data(), from.data(), from.size() * 2);
            benchmark::DoNotOptimize(to.data());
        });
    state.SetItemsProcessed(int64_t(state.iterations()) * kTriangles);
    const std::vector<uint32_t> picture = scene.FramePicture(record.caps, record.name, 0);
    if (record.caps == kZi32Perspective.caps)
        WritePicture("mesh_grid", picture);
    CheckCovered(state, picture);
}

struct ClassRecord
{
    const char* name;
    uint32_t caps;
    uint32_t features; // the processor feature word that selects the record's class
    const char* portable;
    bool wide = false;     // the 32-bit frame
    bool paletted = false; // drawn with the 8-bit texture
};
constexpr uint32_t kPentiumMmxFeatures = 0x00800001, kPentiumIIFeatures = 0x00808001;
constexpr uint32_t kPentiumIIIFeatures = 0x02C08001, kK6Features = 0x80800001;
const ClassRecord kClassZi32PerspectiveMX = {"Zi32Texture16FastPerspective1516MX", kZi32Perspective.caps,
                                             kPentiumMmxFeatures, kZi32Perspective.name};
const ClassRecord kClassZi32PerspectiveII = {"Zi32Texture16FastPerspective1516II", kZi32Perspective.caps,
                                             kPentiumIIFeatures, kZi32Perspective.name};
const ClassRecord kClassLinearMX = {"Texture16Linear1516MX", kLinear.caps, kPentiumMmxFeatures, kLinear.name};
const ClassRecord kClassLinearII = {"Texture16Linear1516II", kLinear.caps, kPentiumIIFeatures, kLinear.name};
const ClassRecord kClassZi32Perspective32II = {"Zi32Texture32FastPerspective32AsmPII",
                                               kZi32Perspective.caps | raster::CAPS_TEXELS32, kPentiumIIFeatures,
                                               "Zi32Texture32FastPerspective32C", true};
const ClassRecord kClassLinear32II = {"Texture32Linear32AsmPII", kLinear.caps | raster::CAPS_TEXELS32,
                                      kPentiumIIFeatures, "Texture32Linear32C", true};
const ClassRecord kClassZi32PerspectiveIII = {"Zi32Texture16FastPerspective1516II", kZi32Perspective.caps,
                                              kPentiumIIIFeatures, kZi32Perspective.name};
const ClassRecord kClassLinearIII = {"Texture16Linear1516II", kLinear.caps, kPentiumIIIFeatures, kLinear.name};
const ClassRecord kClassDepthIII = {"Zi32b32AsmMMX3", 0x106, kPentiumIIIFeatures, "Zi32b32C"};
const ClassRecord kClassDepthK6 = {"Zi32b32AsmMMX3", 0x106, kK6Features, "Zi32b32C"};
const ClassRecord kClassPalettedII = {"Zi32Texture8FastPerspective1516II",
                                      kZi32Perspective.caps | raster::CAPS_TEXELS8, kPentiumIIFeatures,
                                      "Zi32Texture8FastPerspective1516C", false, true};
const ClassRecord kClassZi32PerspectiveK6 = {"Zi32Texture16FastPerspective1516K63D", kZi32Perspective.caps,
                                             kK6Features, kZi32Perspective.name};
const ClassRecord kClassLinearK6 = {"Texture16Linear1516K63D", kLinear.caps, kK6Features, kLinear.name};

void MeshClassFrame(benchmark::State& state, ClassRecord record)
{
    Scene& scene = record.wide ? OurScene32() : OurScene();
    struct Texture
    {
        Scene& scene;
        explicit Texture(Scene& s, bool paletted) : scene(s) { scene.UsePaletted(paletted); }
        ~Texture() { scene.UsePaletted(false); }
    } texture(scene, record.paletted);
    if (!scene.Select(record.caps, record.portable) || !scene.Select(record.caps, record.name, record.features))
    {
        state.SkipWithError((std::string("the caps do not select ") + record.name).c_str());
        return;
    }
    scene.Clear();
    auto classFrame = [&] {
        scene.Select(record.caps, record.name, record.features);
        scene.Frame();
    };
    auto portableFrame = [&] {
        scene.Select(record.caps, record.portable);
        scene.Frame();
    };
    // The copy of a frame of the target's size.
    std::vector<uint16_t> from(size_t(kWidth) * kHeight * size_t(scene.bytes / 2), 0x5A5A), to(from.size());
    auto copyFrame = [&] {
        std::memcpy(to.data(), from.data(), from.size() * 2);
        benchmark::DoNotOptimize(to.data());
    };
    // The three in one loop, so that each ratio compares times taken side by side.
    std::vector<double> k, p, c;
    for (auto _ : state)
    {
        const double tk = bench::Seconds(classFrame);
        p.push_back(bench::Seconds(portableFrame));
        c.push_back(bench::Seconds(copyFrame));
        k.push_back(tk);
        state.SetIterationTime(tk);
    }
    const double mk = bench::Median(k), mp = bench::Median(p), mc = bench::Median(c);
    state.counters["kernel_us"] = mk * 1e6;
    state.counters["portable_us"] = mp * 1e6;
    state.counters["copy_us"] = mc * 1e6;
    state.counters["x_portable"] = mp > 0 ? mk / mp : 0.0;
    state.counters["x_copy"] = mc > 0 ? mk / mc : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kTriangles);
    // A depth-only record draws into the z-buffer alone: its depths are its picture.
    const bool depthOnly = !(record.caps & raster::CAPS_TEXTURED);
    const std::vector<uint32_t> ours = scene.FramePicture(record.caps, record.name, record.features, depthOnly);
    WritePicture((std::string("mesh_grid_") + record.name + (depthOnly ? "_depth" : "")).c_str(), ours);
    const std::vector<uint32_t> portable = scene.FramePicture(record.caps, record.portable, 0, depthOnly);
    if (CheckCovered(state, ours))
        CheckSame(state, ours, portable, record.portable);
}

// The shadow frame: the grid's depths in the z-buffer, its triangles drawn again with a shadow
// record. The terms project the pixel (x, y) at eye depth t to map column x / 4 and row y / 3 at
// light depth 32767 / t; the map holds occluders of a pattern in blocks of 8 texels.
class ShadowScene
{
public:
    ShadowScene()
        : target(kWidth, kHeight, CPixelFormat::FromId(PF_A1R5G5B5)),
          zbuffer(kWidth, kHeight, CPixelFormat::FromId(PF_Z32)),
          map(kTextureSide, kTextureSide, CPixelFormat::FromId(PF_Z16)), triangles(GridTriangles())
    {
        uint16_t* texels = reinterpret_cast<uint16_t*>(map.pixels);
        for (uint32_t v = 0; v < kTextureSide; ++v)
            for (uint32_t u = 0; u < kTextureSide; ++u)
                texels[size_t(v) * kTextureSide + u] = uint16_t(((u / 8) * 7919u + (v / 8) * 104729u) * 40503u);
        rasterizer.SetProcessor(0);
        rasterizer.SetColor(0xFF000000u);
        // The grid's depths: the depth-only records serve 5-6-5 targets, so they are drawn with a
        // target of that format in front of this scene's z-buffer.
        Bind();
        CBufferSurface depthTarget(kWidth, kHeight, CPixelFormat::FromId(PF_R5G6B5));
        rasterizer.SetTarget(&depthTarget);
        rasterizer.BeginFrame();
        std::memset(zbuffer.pixels, 0, size_t(kWidth) * kHeight * 4);
        rasterizer.Select(0x106);
        depthsDrawn = std::string(rasterizer.GetMode()->Name).rfind("Zi32b32", 0) == 0;
        Frame();
        rasterizer.SetTarget(&target);
        rasterizer.BeginFrame();
    }

    // This scene's surfaces, colour and shadow terms in the rasterizer's shared state.
    void Bind()
    {
        rasterizer.SetViewport(CScreenRect(0, 0, int32_t(kWidth) - 1, int32_t(kHeight) - 1));
        rasterizer.SetTarget(&target);
        rasterizer.SetZBuffer(&zbuffer);
        rasterizer.SetTexture(&map);
        rasterizer.SetPalette(nullptr);
        rasterizer.BeginFrame();
        float m[16] = {};
        m[0 * 4 + 3] = 1.0f / 3.0f;
        m[1 * 4 + 2] = 0.25f;
        m[2 * 4 + 0] = 1.0f;
        rasterizer.SetShadowTerms(m, -0.5f, -0.5f, 255.5f, 255.5f, 0.0f, 0.0f, 64);
    }

    // The shadows of one frame of the record on a white target: shadowed pixels black, the others
    // white.
    std::vector<uint32_t> FramePicture(const std::string& name, uint32_t features)
    {
        Bind();
        Select(name, features);
        uint16_t* pixels = reinterpret_cast<uint16_t*>(target.pixels);
        std::fill(pixels, pixels + size_t(kWidth) * kHeight, uint16_t(0x7FFF));
        Frame();
        std::vector<uint32_t> out(size_t(kWidth) * kHeight);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = (pixels[i] & 0x7FFF) == 0x7FFF ? 0xFFFFFFu : (pixels[i] & 0x7FFF) == 0 ? 0u : 0x808080u;
        return out;
    }

    bool Select(const std::string& name, uint32_t features)
    {
        rasterizer.SetProcessor(features);
        rasterizer.Select(raster::CAPS_FLAT | raster::CAPS_INTERPOLATE_W | raster::CAPS_Z_TEST |
                          raster::CAPS_SHADOW_MAP | raster::CAPS_ZBUFFER32 | raster::CAPS_SHADOW_PLANES);
        std::string selected = rasterizer.GetMode()->Name;
        while (!selected.empty() && selected.back() == ' ')
            selected.pop_back();
        return selected == name;
    }

    void Frame()
    {
        raster::RasterState& s = raster::g_RasterState;
        for (uint32_t t = 0; t < kTriangles; ++t)
        {
            s.VertexCursor = s.VertexBuffer;
            for (uint32_t k = 0; k < 3; ++k)
            {
                const ScreenVertex& v = triangles[3 * t + k];
                const float p[4] = {v.x, v.y, 0.0f, v.rhw};
                rasterizer.PushVertex(p);
            }
            rasterizer.DrawPolygon();
        }
    }

    CSoftRasterizer rasterizer;
    CBufferSurface target, zbuffer, map;
    std::vector<ScreenVertex> triangles;
    bool depthsDrawn = false;
};

struct ShadowRecord
{
    const char* name;
    uint32_t features;
    const char* label; // the row's name
};
const ShadowRecord kShadowII = {"ShadowFlatPII", kPentiumIIFeatures, "ShadowFlatPII"};
const ShadowRecord kShadowIII = {"ShadowFlatP!!!", kPentiumIIIFeatures, "ShadowFlatP3"};
const ShadowRecord kShadowK6 = {"ShadowFlatK63D", kK6Features, "ShadowFlatK63D"};

void MeshShadowFrame(benchmark::State& state, ShadowRecord record)
{
    static ShadowScene scene;
    if (!scene.depthsDrawn)
    {
        state.SkipWithError("no depth-only record drew the grid's depths");
        return;
    }
    scene.Bind();
    if (!scene.Select("ShadowFlatC", 0) || !scene.Select(record.name, record.features))
    {
        state.SkipWithError((std::string("the caps do not select ") + record.name).c_str());
        return;
    }
    std::vector<uint16_t> from(size_t(kWidth) * kHeight, 0x5A5A), to(from.size());
    auto classFrame = [&] {
        scene.Select(record.name, record.features);
        scene.Frame();
    };
    auto portableFrame = [&] {
        scene.Select("ShadowFlatC", 0);
        scene.Frame();
    };
    auto copyFrame = [&] {
        std::memcpy(to.data(), from.data(), from.size() * 2);
        benchmark::DoNotOptimize(to.data());
    };
    std::vector<double> k, p, c;
    for (auto _ : state)
    {
        const double tk = bench::Seconds(classFrame);
        p.push_back(bench::Seconds(portableFrame));
        c.push_back(bench::Seconds(copyFrame));
        k.push_back(tk);
        state.SetIterationTime(tk);
    }
    const double mk = bench::Median(k), mp = bench::Median(p), mc = bench::Median(c);
    state.counters["kernel_us"] = mk * 1e6;
    state.counters["portable_us"] = mp * 1e6;
    state.counters["copy_us"] = mc * 1e6;
    state.counters["x_portable"] = mp > 0 ? mk / mp : 0.0;
    state.counters["x_copy"] = mc > 0 ? mk / mc : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kTriangles);
    // Some of the grid in shadow and some not, and the shadows the portable span's.
    const std::vector<uint32_t> ours = scene.FramePicture(record.name, record.features);
    WritePicture((std::string("mesh_shadow_") + record.label).c_str(), ours);
    const double shadowed = BlackShare(ours);
    state.counters["shadowed_pct"] = shadowed * 100.0;
    if (shadowed < 0.01 || shadowed > 0.99)
    {
        state.SkipWithError("the frame shadows all of the grid or none of it");
        return;
    }
    // Pixels in shadow or not: the share that the portable span decides otherwise, at most 5%. A pixel
    // that projects within the family's rounding of a map texel's edge may go either way (about 2%
    // of this frame); shadows of other depths or another map differ on about half of it.
    const std::vector<uint32_t> portable = scene.FramePicture("ShadowFlatC", 0);
    size_t differ = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        differ += ours[i] != portable[i];
    const double share = double(differ) / double(ours.size());
    state.counters["differ_pct"] = share * 100.0;
    if (share > 0.05)
        state.SkipWithError(("the shadows differ from ShadowFlatC's on " + std::to_string(int(share * 100.0 + 0.5)) +
                             "% of the frame (more than 5%)")
                                .c_str());
}

// The span of the set-up rows: draws nothing and counts its calls.
uint64_t g_spanCalls = 0;
void SpanDrawingNothing() { ++g_spanCalls; }

void MeshTriangleSetup(benchmark::State& state, ClassRecord record)
{
    Scene& scene = OurScene();
    const uint32_t classByte = record.features == kPentiumMmxFeatures ? raster::CLASS_PENTIUM_MMX
                                                                      : raster::CLASS_PENTIUM_II;
    raster::RasterState& s = raster::g_RasterState;
    auto classFrame = [&] {
        scene.Select(record.caps, record.name, record.features);
        const bool k6 = record.features == kK6Features;
        s.PolygonRoutine = k6 ? raster::K6PolygonFor(record.caps) : raster::PentiumPolygonFor(record.caps, classByte);
        s.TrapezoidRoutine = k6 ? raster::K6TrapezoidFor(record.caps)
                                : raster::PentiumTrapezoidFor(record.caps, classByte);
        s.SpanRoutine = SpanDrawingNothing;
        scene.Frame();
    };
    auto portableFrame = [&] {
        scene.Select(record.caps, record.portable);
        s.SpanRoutine = SpanDrawingNothing;
        scene.Frame();
    };
    scene.Bind();
    if (!scene.Select(record.caps, record.portable) || !scene.Select(record.caps, record.name, record.features))
    {
        state.SkipWithError((std::string("the caps do not select ") + record.name).c_str());
        return;
    }
    bench::RunPaired(state, "x_portable", classFrame, portableFrame);
    state.SetItemsProcessed(int64_t(state.iterations()) * kTriangles);
    // The set-up's picture: the rows it hands the spans, as many as the portable routines hand them
    // (within 1%: rows whose pixel centres lie on an edge may go either way).
    g_spanCalls = 0;
    classFrame();
    const uint64_t classSpans = g_spanCalls;
    g_spanCalls = 0;
    portableFrame();
    const uint64_t portableSpans = g_spanCalls;
    state.counters["spans"] = double(classSpans);
    if (classSpans == 0 || std::llabs(int64_t(classSpans) - int64_t(portableSpans)) * 100 > int64_t(portableSpans))
        state.SkipWithError(("the set-up handed " + std::to_string(classSpans) +
                             " rows to the spans, the portable one " + std::to_string(portableSpans))
                                .c_str());
    // Another request in between, so that the next selection of these caps loads the table's
    // routines again instead of keeping the replaced ones.
    scene.Select(0, "");
}

// The peer's side: the same triangles as clip coordinates, the same texture repeating with
// nearest texels, a 5-6-5 target with a 16-bit depth buffer and the depth test on.
struct PeerScene
{
    uint32_t batch = 0, texture = 0;
};

bool PreparePeer(bench::CGlPeer& peer, PeerScene& scene, std::string& why)
{
    if (!peer.SetTarget(kWidth, kHeight, bench::PeerFormat::R5G6B5, true, why))
        return false;
    const std::vector<uint16_t> texels = GridTexels();
    scene.texture = peer.AddTexture(kTextureSide, kTextureSide, bench::PeerFormat::R5G6B5, texels.data());
    std::vector<bench::PeerVertex> vertices;
    for (const ScreenVertex& v : GridTriangles())
        vertices.push_back(bench::ScreenToClip(v.x, v.y, 1.0f - v.rhw, v.rhw, v.u, v.v, kWidth, kHeight));
    scene.batch = peer.AddTriangles(vertices);
    return true;
}

void MeshPeer(benchmark::State& state, bool oneThread)
{
    std::string why;
    bench::CGlPeer* peer = bench::CGlPeer::Get(oneThread, why);
    // The peer's scene is made once for each peer opened (the benchmark is run several times).
    static bench::CGlPeer* prepared = nullptr;
    static bool preparedOneThread = false;
    static PeerScene peerScene;
    if (peer && (peer != prepared || preparedOneThread != oneThread))
    {
        prepared = PreparePeer(*peer, peerScene, why) ? peer : nullptr;
        preparedOneThread = oneThread;
        if (!prepared)
            peer = nullptr;
    }
    if (!peer)
    {
        state.SkipWithError(("no peer: " + why).c_str());
        return;
    }
    Scene& scene = OurScene();
    scene.Bind();
    if (!scene.Select(kZi32Perspective.caps, kZi32Perspective.name))
    {
        state.SkipWithError("the caps do not select the Zi32 FastPerspective record");
        return;
    }
    bench::PeerDraw how;
    how.repeat = true;
    how.depthTest = true;
    auto peerFrame = [&] {
        peer->Clear(0);
        peer->Draw(peerScene.batch, 0, kTriangles * 3, peerScene.texture, how);
        peer->Finish();
    };
    scene.Clear();
    bench::RunPaired(
        state, "x_peer", [&] { scene.Frame(); }, peerFrame);
    state.SetLabel(peer->Renderer() + ", " + std::to_string(peer->ProcessThreads()) + " threads in the process");

    const std::vector<uint32_t> ours = scene.FramePicture(kZi32Perspective.caps, kZi32Perspective.name, 0);
    peerFrame();
    const std::vector<uint32_t> theirs = peer->ReadPixels();
    const double psnr = bench::Psnr(ours, theirs);
    state.counters["psnr_db"] = std::isinf(psnr) ? 99.0 : psnr;
    if (oneThread)
        WritePicture("mesh_grid_peer", theirs);
    if (psnr < 20.0)
        state.SkipWithError("our picture and the peer's differ (PSNR below 20 dB)");
    else
        CheckCovered(state, ours);
}

// ---- The same plane as a mesh of a 3D world, drawn by the software path ---------------------------

// A core on the software path, an r5g6b5 back buffer of the frame's size and the render context
// built and initialised as the core does; the portable class. ALDANE_DATA_DIR (the sample's data
// folder) lets the attic world find its textures.
class WorldHost
{
public:
    WorldHost()
    {
        CpuFeatures = 0x00000001;
        SetDesktopSizeForTest(int(kWidth), int(kHeight));
        CDirectDraw::Driver(*EnumerateDirectDrawDrivers());
        core = new CCore();
        CCore::SetCore(core);
        core->SetHardware(false);
        core->SetScreenWidth(uint16_t(kWidth));
        core->SetScreenHeight(uint16_t(kHeight));
        core->SetTextureFormat(CPixelFormat::FromId(PF_R5G6B5));
        if (const char* data = std::getenv("ALDANE_DATA_DIR"))
        {
            core->SetDevMode(true);
            CFileManager* files = core->GetFileManager();
            files->SetDevMode(true);
            files->SetRootPath((std::string(data) + "/").c_str());
            files->SetDataFolder("");
        }
        GetBackBuffer().Initialize(kWidth, kHeight, CPixelFormat::FromId(PF_R5G6B5), DDS_SYSTEM_MEMORY);
        context = std::make_unique<CRenderContext>();
        context->Init();
        grid = std::make_unique<CWorld3D>("grid", context.get());
        CCamera camera;
        SetupDefaultCamera(camera, int32_t(kWidth), int32_t(kHeight));
        grid->Build(GridScene(camera));
        // The grid's texture is the rasterizer frame's own, in the software path's layout.
        CDirectDrawSurface& texture = context->m_Textures["grid.tga"].m_Surface;
        texture.Initialize(kTextureSide, kTextureSide, CPixelFormat::FromId(PF_R5G6B5), DDS_SYSTEM_MEMORY);
        const std::vector<uint16_t> texels = GridTexels();
        CSurfaceLock lock(texture, SURFACE_LOCK_WRITE);
        for (uint32_t y = 0; y < kTextureSide; ++y)
            std::memcpy(texture.PixelAddress(0, int32_t(y)), &texels[size_t(y) * kTextureSide], kTextureSide * 2);
    }

    // The grid's vertices placed in the camera's space so that they project onto the rasterizer
    // frame's screen vertices (depths times 100, beyond the near plane), with its coordinates.
    static CDbScene GridScene(const CCamera& camera)
    {
        CDbScene scene;
        CDbMaterial& material = scene.m_Materials["Grid"];
        material.m_Name = "Grid";
        material.m_TextureName = "grid.tga";
        material.m_Colors[1] = 0xFFFFFFFFu;
        CDbMesh& m = scene.m_Meshes["Grid"];
        m.m_Name = "Grid";
        for (uint32_t r = 0; r <= kRows; ++r)
            for (uint32_t c = 0; c <= kColumns; ++c)
            {
                const ScreenVertex v = GridVertex(c, r);
                const float z = 100.0f / v.rhw;
                m.m_Vertices.push_back(C3DVector((v.x - camera.m_CenterX) * z / camera.m_FocalX,
                                                 (v.y - camera.m_CenterY) * z / camera.m_FocalY, z));
            }
        auto at = [](uint32_t c, uint32_t r) { return uint16_t(r * (kColumns + 1) + c); };
        for (uint32_t r = 0; r < kRows; ++r)
            for (uint32_t c = 0; c < kColumns; ++c)
            {
                // Wound to face the camera: a, d, b and a, e, d.
                const uint32_t a[2] = {c, r}, b[2] = {c + 1, r}, d[2] = {c + 1, r + 1}, e[2] = {c, r + 1};
                for (const uint32_t* corner : {a, d, b, a, e, d})
                {
                    m.m_FaceIndices.push_back(at(corner[0], corner[1]));
                    const ScreenVertex v = GridVertex(corner[0], corner[1]);
                    m.m_TexCoords1.push_back(CDbPair{v.u, v.v});
                }
            }
        m.m_VertexCount = uint32_t(m.m_Vertices.size());
        m.m_FaceCount = uint32_t(m.m_FaceIndices.size() / 3);
        m.m_CornerCount = uint32_t(m.m_FaceIndices.size());
        m.m_FaceMaterials.assign(m.m_FaceCount, 0);
        m.m_MaterialNames = {"Grid"};
        m.m_CornerNormals.assign(m.m_CornerCount, C3DVector(0, -1, 0));
        m.m_Box.m_Center = C3DVector(0, 0, 300);
        m.m_Box.m_Axis[0] = C3DVector(1, 0, 0);
        m.m_Box.m_Axis[1] = C3DVector(0, 1, 0);
        m.m_Box.m_Axis[2] = C3DVector(0, 0, 1);
        m.m_Box.m_HalfLength[0] = m.m_Box.m_HalfLength[1] = m.m_Box.m_HalfLength[2] = 2000.0f;
        m.m_Box.m_Radius = 3500.0f;
        CDbNode& n = scene.m_Nodes["Grid"];
        n.m_Name = "Grid";
        n.m_MeshName = "Grid";
        return scene;
    }

    // The sample's attic from the data folder, or null.
    CWorld3D* Attic()
    {
        if (!attic && std::getenv("ALDANE_DATA_DIR"))
        {
            attic = context->CreateWorld("attic", "db\\Attic3D.db");
            if (attic)
            {
                context->ClearLights();
                attic->AddLights();
            }
        }
        return attic;
    }

    void Frame(CWorld3D& world)
    {
        context->BeginFrame();
        world.RenderAll(false);
        context->EndFrame();
    }

    // The picture of one frame of the world drawn on a black back buffer (the software path draws
    // over what the buffer holds).
    std::vector<uint32_t> FramePicture(CWorld3D& world)
    {
        {
            CDirectDrawSurface& back = GetBackBuffer();
            CSurfaceLock lock(back, SURFACE_LOCK_WRITE);
            for (uint32_t y = 0; y < kHeight; ++y)
                std::memset(back.PixelAddress(0, int32_t(y)), 0, size_t(kWidth) * 2);
        }
        Frame(world);
        return Picture();
    }

    std::vector<uint32_t> Picture()
    {
        std::vector<uint32_t> out(size_t(kWidth) * kHeight);
        CDirectDrawSurface& back = GetBackBuffer();
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                uint16_t v;
                std::memcpy(&v, back.PixelAddress(int32_t(x), int32_t(y)), 2);
                out[size_t(y) * kWidth + x] = bench::Rgb565ToRgb(v);
            }
        return out;
    }

    CCore* core = nullptr;
    std::unique_ptr<CRenderContext> context;
    std::unique_ptr<CWorld3D> grid;
    CWorld3D* attic = nullptr;
};

WorldHost& OurWorld()
{
    static WorldHost host;
    return host;
}

// The rasterizer-only frame of the same triangles, its surfaces set again after the world's frame.
void RasterFrame(Scene& scene)
{
    scene.Bind();
    scene.rasterizer.Select(kZi32Perspective.caps);
    std::memset(scene.zbuffer.pixels, 0, size_t(kWidth) * kHeight * 4);
    scene.Frame();
}

// MeshWorld/grid_*: the grid as a world's mesh through CWorld3D::RenderAll on the software path
// (the frame's two copies, the geometry stage, the variant, the rasterizer) against the plain
// frame copy ("x_copy", goal within 15x) and against the rasterizer-only frame of the same
// triangles ("x_raster", goal within 1.3x).
void MeshWorld(benchmark::State& state, bool againstRaster)
{
    WorldHost& host = OurWorld();
    std::vector<uint16_t> from(size_t(kWidth) * kHeight, 0x5A5A), to(from.size());
    auto copy = [&] {
        std::memcpy(to.data(), from.data(), from.size() * 2);
        benchmark::DoNotOptimize(to.data());
    };
    if (againstRaster)
    {
        Scene& scene = OurScene();
        bench::RunPaired(
            state, "x_raster", [&] { host.Frame(*host.grid); }, [&] { RasterFrame(scene); });
    }
    else
        bench::RunPaired(
            state, "x_copy", [&] { host.Frame(*host.grid); }, copy);
    state.SetItemsProcessed(int64_t(state.iterations()) * kTriangles);
    const std::vector<uint32_t> picture = host.FramePicture(*host.grid);
    WritePicture("mesh_world_grid", picture);
    CheckCovered(state, picture);
}

// MeshWorld/attic: the sample's attic at 1024 x 768 against the frame copy.
void MeshAttic(benchmark::State& state)
{
    WorldHost& host = OurWorld();
    CWorld3D* attic = host.Attic();
    if (!attic)
    {
        state.SkipWithError("ALDANE_DATA_DIR names no data folder with db\\Attic3D.db");
        return;
    }
    std::vector<uint16_t> from(size_t(kWidth) * kHeight, 0x5A5A), to(from.size());
    bench::RunPaired(
        state, "x_copy", [&] { host.Frame(*attic); },
        [&] {
            std::memcpy(to.data(), from.data(), from.size() * 2);
            benchmark::DoNotOptimize(to.data());
        });
    const std::vector<uint32_t> picture = host.FramePicture(*attic);
    WritePicture("mesh_world_attic", picture);
    // The floor, the chest and a box fill the lower third of the view (about 68% stays black, as
    // nothing is drawn above them): a frame that draws nothing or elsewhere leaves it all black.
    CheckCovered(state, picture, 0.8);
}
} // namespace

BENCHMARK_CAPTURE(MeshFrame, Zi32Texture1516FastPerspective1516C, kZi32Perspective)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshFrame, Texture1516Linear1516C, kLinear)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshClassFrame, Zi32Texture16FastPerspective1516MX, kClassZi32PerspectiveMX)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshClassFrame, Zi32Texture16FastPerspective1516II, kClassZi32PerspectiveII)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshClassFrame, Texture16Linear1516MX, kClassLinearMX)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshClassFrame, Texture16Linear1516II, kClassLinearII)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshClassFrame, Zi32Texture32FastPerspective32AsmPII, kClassZi32Perspective32II)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshClassFrame, Texture32Linear32AsmPII, kClassLinear32II)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshClassFrame, Zi32Texture16FastPerspective1516II_p3, kClassZi32PerspectiveIII)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshClassFrame, Texture16Linear1516II_p3, kClassLinearIII)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshClassFrame, Zi32b32AsmMMX3_p3, kClassDepthIII)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshClassFrame, Zi32b32AsmMMX3_k6, kClassDepthK6)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshClassFrame, Zi32Texture8FastPerspective1516II_p2, kClassPalettedII)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshShadowFrame, ShadowFlatPII, kShadowII)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshShadowFrame, ShadowFlatP3, kShadowIII)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshShadowFrame, ShadowFlatK63D, kShadowK6)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshTriangleSetup, Zi32Texture16FastPerspective1516MX, kClassZi32PerspectiveMX)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshClassFrame, Zi32Texture16FastPerspective1516K63D, kClassZi32PerspectiveK6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshClassFrame, Texture16Linear1516K63D, kClassLinearK6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshTriangleSetup, Zi32Texture16FastPerspective1516K63D, kClassZi32PerspectiveK6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshTriangleSetup, Zi32Texture16FastPerspective1516II, kClassZi32PerspectiveII)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshPeer, llvmpipe_1thread, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshPeer, llvmpipe_default_threads, false)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(MeshWorld, grid_x_copy, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshWorld, grid_x_raster, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MeshAttic)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
