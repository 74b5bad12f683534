// The fused span routines against the general per-chunk shading, in every form the processor
// has. The reference draws the same scene with the texture colour modulated by white (the same
// colours through the general shading, which the fused routines do not take).
#include "platform/d3d/Raster.h"
#include "platform/ddraw/D3DTypes.h"
#include "support/SimdLevels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using d3d::PixelKind;

namespace
{
// Pseudo-random numbers, the same everywhere.
struct Random
{
    uint32_t x;
    uint32_t Next()
    {
        x = x * 1103515245u + 12345u;
        return x >> 8;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
    float Range(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next() & 0xFFFF) / 65535.0f; }
};

// Pixel memory with a few spare bytes at the end of every row.
struct Image
{
    std::vector<uint8_t> bytes;
    d3d::SurfaceView view;

    Image(uint32_t width, uint32_t height, PixelKind kind, Random& random)
    {
        const std::ptrdiff_t pitch = static_cast<std::ptrdiff_t>(width * d3d::BytesPerPixel(kind)) + 12;
        bytes.resize(static_cast<size_t>(pitch) * height);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random.Next());
        view.bits = bytes.data();
        view.pitch = pitch;
        view.width = width;
        view.height = height;
        view.kind = kind;
    }
};

struct Scene
{
    d3d::RasterState state;
    std::vector<d3d::Vertex> vertices;
};

// Draws the scene into a copy of the target; answers the bytes and whether the fused routines
// were chosen.
std::vector<uint8_t> Draw(const Scene& scene, const Image& target, const Image& texture, const d3d::PixelRect& clip,
                          bool& fused)
{
    Image out = target;
    out.view.bits = out.bytes.data();
    d3d::DrawTarget draw;
    draw.color = out.view;
    draw.texture = texture.view;
    draw.clip = clip;
    d3d::Pipeline pipeline;
    fused = false;
    if (pipeline.Prepare(draw, scene.state))
    {
        fused = pipeline.FusedSpans();
        for (size_t i = 0; i + 2 < scene.vertices.size(); i += 3)
            pipeline.DrawTriangle(scene.vertices[i], scene.vertices[i + 1], scene.vertices[i + 2]);
    }
    return out.bytes;
}

// The first byte where two pictures differ, or -1.
std::ptrdiff_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return static_cast<std::ptrdiff_t>(i);
    return -1;
}

const PixelKind kTargets[] = {PixelKind::X8R8G8B8, PixelKind::R5G6B5, PixelKind::X1R5G5B5};
const PixelKind kTextures[] = {PixelKind::A8R8G8B8, PixelKind::X8R8G8B8, PixelKind::R5G6B5,
                               PixelKind::X1R5G5B5, PixelKind::A1R5G5B5, PixelKind::A4R4G4B4};
// Source and destination factors of the blends the fused routines have (and one they do not).
const DWORD kBlends[][2] = {{D3DBLEND_ONE, D3DBLEND_ZERO},
                            {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                            {D3DBLEND_ONE, D3DBLEND_ONE},
                            {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA},
                            {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO}};
const DWORD kAddressing[] = {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER};
const DWORD kAlphaFuncs[] = {D3DCMP_NEVER,   D3DCMP_LESS,     D3DCMP_EQUAL,        D3DCMP_LESSEQUAL,
                             D3DCMP_GREATER, D3DCMP_NOTEQUAL, D3DCMP_GREATEREQUAL, D3DCMP_ALWAYS};
} // namespace

TEST(D3DSpans, EveryFormDrawsTheGeneralShadingsPixels)
{
    // Random combinations of target, texture layout and size, addressing, filters, blend, alpha
    // test and perspective, each with triangles reaching past the clip rectangle, long spans,
    // slivers and strong perspective. Alpha values cluster at 0, the test's reference and 255.
    Random random{77};
    int fusedScenes = 0;
    for (int round = 0; round < 240; ++round)
    {
        Scene scene;
        d3d::RasterState& st = scene.state;
        d3d::StageSetup& s0 = st.stages[0];
        s0.colorOp = D3DTOP_SELECTARG1;
        s0.colorArg1 = D3DTA_TEXTURE;
        s0.alphaOp = D3DTOP_SELECTARG1;
        s0.alphaArg1 = D3DTA_TEXTURE;
        s0.addressU = kAddressing[random.Below(4)];
        s0.addressV = kAddressing[random.Below(4)];
        s0.magFilter = random.Below(2) ? D3DTFG_LINEAR : D3DTFG_POINT;
        s0.minFilter = random.Below(3) ? s0.magFilter : (random.Below(2) ? D3DTFN_LINEAR : D3DTFN_POINT);
        const DWORD* blend = kBlends[random.Below(5)];
        st.alphaBlend = random.Below(6) != 0;
        st.srcBlend = blend[0];
        st.destBlend = blend[1];
        st.alphaTest = random.Below(2) != 0;
        st.alphaFunc = kAlphaFuncs[random.Below(8)];
        st.alphaRef = random.Below(3) == 0 ? 0x100 + random.Below(256) : random.Below(256);
        st.perspective = random.Below(4) != 0;
        st.specular = random.Below(2) != 0;
        st.zEnable = false;
        st.cullMode = D3DCULL_NONE;

        const PixelKind targetKind = kTargets[random.Below(3)];
        const PixelKind textureKind = kTextures[random.Below(6)];
        const uint32_t sizes[] = {1, 2, 8, 16, 64, 5, 12};
        const uint32_t tw = sizes[random.Below(7)], th = sizes[random.Below(7)];
        const uint32_t width = 20 + random.Below(60), height = 4 + random.Below(20);
        Image target(width, height, targetKind, random);
        Image texture(tw, th, textureKind, random);
        // Alphas of 0, of the reference and of 255 are frequent.
        if (d3d::BytesPerPixel(textureKind) == 4)
            for (uint32_t y = 0; y < th; ++y)
                for (uint32_t x = 0; x < tw; ++x)
                {
                    uint8_t& a = texture.bytes[y * texture.view.pitch + x * 4 + 3];
                    const uint32_t pick = random.Below(4);
                    a = pick == 0 ? 0 : pick == 1 ? static_cast<uint8_t>(st.alphaRef) : pick == 2 ? 255 : a;
                }
        d3d::PixelRect clip;
        clip.left = static_cast<int32_t>(random.Below(4));
        clip.top = static_cast<int32_t>(random.Below(3));
        clip.right = static_cast<int32_t>(width - random.Below(4));
        clip.bottom = static_cast<int32_t>(height - random.Below(3));

        for (int tri = 0; tri < 6; ++tri)
            for (int k = 0; k < 3; ++k)
            {
                d3d::Vertex v;
                v.x = random.Range(-8.0f, static_cast<float>(width) + 8.0f);
                v.y = random.Range(-4.0f, static_cast<float>(height) + 4.0f);
                v.z = random.Range(0.0f, 1.0f);
                v.rhw = random.Range(0.05f, 1.0f);
                v.diffuse = 0xFFFFFFFF;
                v.specular = random.Below(3) == 0 ? 0x00102030u : 0u;
                v.tu[0] = random.Range(-2.0f, 3.0f);
                v.tv[0] = random.Range(-2.0f, 3.0f);
                v.tu[1] = v.tv[1] = 0;
                scene.vertices.push_back(v);
            }

        // The reference: the texture modulated by white, through the general shading.
        Scene reference = scene;
        reference.state.stages[0].colorOp = D3DTOP_MODULATE;
        reference.state.stages[0].colorArg2 = D3DTA_DIFFUSE;
        bool fused = false;
        const std::vector<uint8_t> expected = Draw(reference, target, texture, clip, fused);
        ASSERT_FALSE(fused);

        test::ForEachSimdLevel([&](uint32_t level) {
            bool chosen = false;
            const std::vector<uint8_t> got = Draw(scene, target, texture, clip, chosen);
            if (level == 0 && chosen)
                ++fusedScenes;
            const std::ptrdiff_t at = FirstDifference(got, expected);
            ASSERT_EQ(at, -1) << "row " << at / target.view.pitch << " byte " << at % target.view.pitch << ", round "
                              << round << " " << SimdLevelName(level) << " target "
                                     << static_cast<int>(targetKind) << " texture " << static_cast<int>(textureKind)
                                     << " " << tw << "x" << th << (chosen ? " fused" : " general");
        });
    }
    // Most combinations take the fused routines (the others: a blend they do not have, a
    // power-of-two-only addressing on another size).
    EXPECT_GT(fusedScenes, 120);
}

TEST(D3DSpans, OnlyTheirStatesTakeTheFusedRoutines)
{
    Random random{5};
    Image target(16, 4, PixelKind::X8R8G8B8, random);
    Image texture(8, 8, PixelKind::A8R8G8B8, random);
    Image depth(16, 4, PixelKind::Z16, random);
    d3d::RasterState base;
    base.stages[0].colorOp = D3DTOP_SELECTARG1;
    base.stages[0].colorArg1 = D3DTA_TEXTURE;
    base.stages[0].alphaOp = D3DTOP_SELECTARG1;
    base.stages[0].alphaArg1 = D3DTA_TEXTURE;
    base.zEnable = false;
    struct Case
    {
        const char* name;
        void (*change)(d3d::RasterState&);
        bool withDepth;
        bool fused;
    };
    const Case cases[] = {
        {"texture colour and alpha", [](d3d::RasterState&) {}, false, true},
        {"depth buffer off", [](d3d::RasterState&) {}, true, true},
        {"depth tested", [](d3d::RasterState& s) { s.zEnable = true; }, true, false},
        {"modulated", [](d3d::RasterState& s) { s.stages[0].colorOp = D3DTOP_MODULATE; }, false, false},
        {"alpha from diffuse", [](d3d::RasterState& s) { s.stages[0].alphaArg1 = D3DTA_DIFFUSE; }, false, false},
        {"complemented", [](d3d::RasterState& s) { s.stages[0].colorArg1 |= D3DTA_COMPLEMENT; }, false, false},
        {"second stage",
         [](d3d::RasterState& s) {
             s.stages[1].colorOp = D3DTOP_SELECTARG1;
             s.stages[1].colorArg1 = D3DTA_CURRENT;
         },
         false, false},
        {"general blend",
         [](d3d::RasterState& s) {
             s.alphaBlend = true;
             s.srcBlend = D3DBLEND_DESTCOLOR;
         },
         false, false},
        {"mirrored 8 x 8", [](d3d::RasterState& s) { s.stages[0].addressU = D3DTADDRESS_MIRROR; }, false, true},
    };
    for (const Case& c : cases)
    {
        d3d::RasterState state = base;
        c.change(state);
        d3d::DrawTarget draw;
        draw.color = target.view;
        draw.texture = texture.view;
        if (c.withDepth)
            draw.depth = depth.view;
        draw.clip = {0, 0, 16, 4};
        d3d::Pipeline pipeline;
        ASSERT_TRUE(pipeline.Prepare(draw, state)) << c.name;
        EXPECT_EQ(pipeline.FusedSpans(), c.fused) << c.name;
    }
    // Wrapping or mirroring a size that is not a power of two is left to the general shading.
    Image odd(6, 8, PixelKind::A8R8G8B8, random);
    d3d::DrawTarget draw;
    draw.color = target.view;
    draw.texture = odd.view;
    draw.clip = {0, 0, 16, 4};
    d3d::Pipeline pipeline;
    ASSERT_TRUE(pipeline.Prepare(draw, base));
    EXPECT_FALSE(pipeline.FusedSpans());
    d3d::RasterState clamped = base;
    clamped.stages[0].addressU = D3DTADDRESS_CLAMP;
    ASSERT_TRUE(pipeline.Prepare(draw, clamped));
    EXPECT_TRUE(pipeline.FusedSpans());
}
