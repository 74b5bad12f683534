// Draws as horizontal bands on the thread pool against the same draws on one thread: random
// scenes of overlapping triangles (blended, depth-tested, Gouraud-shaded, textured through the
// fused spans and the general shading, some refused, some huge), at 1, 2, 3 and 8 threads, the
// target and the depth buffer compared byte for byte, and with the triangles drawn one by one.
#include "platform/d3d/Raster.h"
#include "platform/ddraw/D3DTypes.h"
#include "platform/system/ThreadPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using d3d::PixelKind;

namespace
{
// Linear congruential generator: a fixed seed gives the same scenes on every run.
struct Random
{
    uint32_t x;
    uint32_t Next()
    {
        x = x * 1103515245u + 12345u;
        // The shift drops the weakest low bits, so each result has at most 24 bits and its top
        // byte is zero.
        return x >> 8;
    }
    // 0 to n - 1.
    uint32_t Below(uint32_t n) { return Next() % n; }
    // Uses the low 16 bits, so there are 65536 evenly spaced values from lo to hi inclusive.
    float Range(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next() & 0xFFFF) / 65535.0f; }
};

struct Image
{
    std::vector<uint8_t> bytes;
    d3d::SurfaceView view;

    Image() = default;
    Image(uint32_t width, uint32_t height, PixelKind kind, Random& random)
    {
        // Eight spare bytes per row make the pitch larger than the row. They are filled with noise
        // like the rest and compared byte for byte.
        const std::ptrdiff_t pitch = static_cast<std::ptrdiff_t>(width * d3d::BytesPerPixel(kind)) + 8;
        bytes.resize(static_cast<size_t>(pitch) * height);
        // Noise instead of zeros, so any byte a draw leaves alone or writes differently shows up
        // in the comparison.
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random.Next());
        view.bits = bytes.data();
        view.pitch = pitch;
        view.width = width;
        view.height = height;
        view.kind = kind;
    }
    // Copies must point into their own buffer. Copying the view as-is would leave bits aimed at
    // the other image's bytes.
    Image(const Image& other) { *this = other; }
    Image& operator=(const Image& other)
    {
        bytes = other.bytes;
        view = other.view;
        // A default image, such as the depth buffer of a scene without z, keeps a null bits
        // pointer.
        view.bits = bytes.empty() ? nullptr : bytes.data();
        return *this;
    }
};

struct Scene
{
    d3d::RasterState state;
    Image target, depth, texture;
    d3d::PixelRect clip;
    std::vector<d3d::Vertex> vertices;
};

Scene MakeScene(Random& random)
{
    Scene scene;
    d3d::RasterState& st = scene.state;
    d3d::StageSetup& s0 = st.stages[0];
    s0.colorOp = D3DTOP_SELECTARG1;
    s0.colorArg1 = D3DTA_TEXTURE;
    s0.alphaOp = D3DTOP_SELECTARG1;
    s0.alphaArg1 = D3DTA_TEXTURE;
    // One scene in three modulates the texture by the diffuse colour. The rest select the texel
    // alone.
    if (random.Below(3) == 0)
    {
        // The general shading: the texture modulated by Gouraud colours.
        s0.colorOp = D3DTOP_MODULATE;
        s0.colorArg2 = D3DTA_DIFFUSE;
        s0.alphaOp = D3DTOP_MODULATE;
        s0.alphaArg2 = D3DTA_DIFFUSE;
    }
    s0.magFilter = random.Below(2) ? D3DTFG_LINEAR : D3DTFG_POINT;
    // The minifying filter follows the magnifying one, so a scene is wholly bilinear or wholly
    // point-sampled.
    s0.minFilter = s0.magFilter == D3DTFG_LINEAR ? D3DTFN_LINEAR : D3DTFN_POINT;
    st.alphaBlend = random.Below(4) != 0;
    st.srcBlend = D3DBLEND_SRCALPHA;
    st.destBlend = random.Below(2) ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE;
    st.alphaTest = random.Below(2) != 0;
    st.alphaFunc = D3DCMP_GREATEREQUAL;
    // Reference 0 to 199, so the test passes from every texel up to none below 200.
    st.alphaRef = random.Below(200);
    st.specular = random.Below(4) == 0;
    st.cullMode = D3DCULL_NONE;
    st.zEnable = random.Below(3) == 0;
    st.zWrite = random.Below(4) != 0;
    st.zFunc = D3DCMP_LESSEQUAL;

    const PixelKind targets[] = {PixelKind::X8R8G8B8, PixelKind::R5G6B5, PixelKind::X1R5G5B5};
    // Width 40 to 179 and height 30 to 229 pixels.
    const uint32_t width = 40 + random.Below(140), height = 30 + random.Below(200);
    scene.target = Image(width, height, targets[random.Below(3)], random);
    // The depth buffer exists only when z is enabled. Otherwise draw.depth gets a null view.
    if (st.zEnable)
        scene.depth = Image(width, height, random.Below(2) ? PixelKind::Z16 : PixelKind::Z32, random);
    scene.texture = Image(16, 16, PixelKind::A8R8G8B8, random);
    // Each edge of the clip is pulled in by up to 5 pixels horizontally and up to 8 vertically.
    scene.clip = {int32_t(random.Below(6)), int32_t(random.Below(9)), int32_t(width - random.Below(6)),
                  int32_t(height - random.Below(9))};

    // 1 to 24 triangles of three vertices each.
    const int triangles = 1 + int(random.Below(24));
    for (int tri = 0; tri < triangles; ++tri)
        for (int k = 0; k < 3; ++k)
        {
            d3d::Vertex v;
            // Positions reach 20 pixels past each side of the target, so many triangles cross the
            // clip.
            v.x = random.Range(-20.0f, float(width) + 20.0f);
            v.y = random.Range(-20.0f, float(height) + 20.0f);
            v.z = random.Range(-0.1f, 1.1f);
            v.rhw = random.Range(0.05f, 1.0f);
            // Next has a zero top byte, so alpha is 0 unless the OR sets it to 0xFF: half the
            // vertices are opaque, half wholly transparent.
            v.diffuse = random.Next() | (random.Below(2) ? 0xFF000000u : 0u);
            v.specular = random.Below(2) ? 0x00102030u : 0u;
            v.tu[0] = random.Range(-1.0f, 2.0f);
            v.tv[0] = random.Range(-1.0f, 2.0f);
            v.tu[1] = v.tv[1] = 0;
            scene.vertices.push_back(v);
        }
    // Now and then a refused vertex, or a triangle far larger than the target.
    if (random.Below(5) == 0)
        scene.vertices[3 * random.Below(triangles)].y = std::numeric_limits<float>::quiet_NaN();
    if (random.Below(5) == 0)
    {
        // Rewrites one random triangle to span millions of pixels, far past the target on every
        // side.
        d3d::Vertex* v = &scene.vertices[3 * random.Below(triangles)];
        v[0].x = -1e6f;
        v[0].y = -3e5f;
        v[1].x = 2e6f;
        v[1].y = 10.5f;
        v[2].y = 1e6f;
    }
    return scene;
}

struct Picture
{
    std::vector<uint8_t> target, depth;
    // Empty depth vectors compare equal, so scenes without z compare on the target alone.
    bool operator==(const Picture& o) const { return target == o.target && depth == o.depth; }
};

// The scene drawn into copies of its target and depth buffer, all its triangles in one call or
// one by one.
Picture Draw(const Scene& scene, bool together)
{
    // Copies, so every draw of one scene starts from the same noise.
    Image target = scene.target, depth = scene.depth;
    d3d::DrawTarget draw;
    draw.color = target.view;
    draw.depth = depth.view;
    draw.texture = scene.texture.view;
    draw.clip = scene.clip;
    d3d::Pipeline pipeline;
    // When Prepare refuses the state, the untouched copies are returned, and every thread count
    // must then agree on them as well.
    if (pipeline.Prepare(draw, scene.state))
    {
        const size_t triangles = scene.vertices.size() / 3;
        if (together)
            pipeline.DrawTriangles(scene.vertices.data(), triangles);
        else
            for (size_t i = 0; i < triangles; ++i)
                pipeline.DrawTriangle(scene.vertices[3 * i], scene.vertices[3 * i + 1], scene.vertices[3 * i + 2]);
    }
    // The depth vector is empty when the scene has no z-buffer.
    return {target.bytes, depth.bytes};
}
} // namespace

TEST(BandedDeviceTest, BandsDrawThePixelsOfOneThread)
{
    // Fixed seed: the 60 rounds are the same scenes every run, so a failing round number can be
    // replayed.
    Random random{4521};
    for (int round = 0; round < 60; ++round)
    {
        const Scene scene = MakeScene(random);
        Picture expected;
        {
            // The reference: one thread, one triangle per call. The batched call on one thread
            // must match it before any bands are tried.
            CThreadCountScope one(1);
            expected = Draw(scene, false);
            ASSERT_TRUE(Draw(scene, true) == expected) << "round " << round;
        }
        for (uint32_t threads : {2u, 3u, 8u})
        {
            CThreadCountScope scope(threads);
            // One pixel per part forces splitting into bands even on these targets of a few
            // thousand pixels.
            CPixelsPerPartScope small(1); // bands even for these small pictures
            ASSERT_TRUE(Draw(scene, true) == expected) << "round " << round << ", " << threads << " threads";
        }
    }
}

TEST(BandedDeviceTest, AFullFrameOfBlendedQuadsIsTheSameAtEveryThreadCount)
{
    // The panorama's frame on the device: perspective quads, bilinear, alpha-tested and blended,
    // over a 320 x 240 target, as one draw per quad.
    Random random{99};
    Scene scene;
    scene.target = Image(320, 240, PixelKind::X8R8G8B8, random);
    scene.texture = Image(64, 64, PixelKind::A8R8G8B8, random);
    scene.clip = {0, 0, 320, 240};
    d3d::RasterState& st = scene.state;
    st.stages[0].colorOp = st.stages[0].alphaOp = D3DTOP_SELECTARG1;
    st.stages[0].colorArg1 = st.stages[0].alphaArg1 = D3DTA_TEXTURE;
    st.stages[0].magFilter = D3DTFG_LINEAR;
    st.stages[0].minFilter = D3DTFN_LINEAR;
    st.alphaBlend = st.alphaTest = true;
    st.srcBlend = D3DBLEND_SRCALPHA;
    st.destBlend = D3DBLEND_INVSRCALPHA;
    st.alphaFunc = D3DCMP_GREATEREQUAL;
    st.alphaRef = 1;
    st.cullMode = D3DCULL_NONE;
    for (int f = 0; f < 6; ++f)
    {
        // A 3 x 2 grid of cells 320 / 3 wide and 120 high. For example f = 4 gives x0 = 106.67 and
        // y0 = 120.
        const float x0 = float(f % 3) * 320 / 3.0f, y0 = float(f / 3) * 120, x1 = x0 + 320 / 3.0f, y1 = y0 + 120;
        // A different rhw at each corner makes the texture mapping perspective-correct rather than
        // affine.
        const float w[4] = {1.0f, 0.6f, 0.3f, 0.7f};
        // Fields in order: x, y, z, rhw, diffuse, specular, tu[2], tv[2]. Only tu[0] and tv[0]
        // vary, from 0 to 1 across the cell. The diffuse colour is 0, which the stage ignores
        // because it selects the texture.
        d3d::Vertex c[4] = {{x0, y0, 0, w[0], 0, 0, {0, 0}, {0, 0}},
                            {x1, y0, 0, w[1], 0, 0, {1, 0}, {0, 0}},
                            {x1, y1, 0, w[2], 0, 0, {1, 0}, {1, 0}},
                            {x0, y1, 0, w[3], 0, 0, {0, 0}, {1, 0}}};
        // Two triangles per quad, 0-1-2 and 2-0-3, sharing the diagonal from corner 0 to corner 2.
        for (int k : {0, 1, 2, 2, 0, 3})
            scene.vertices.push_back(c[k]);
    }
    Picture expected;
    {
        CThreadCountScope one(1);
        expected = Draw(scene, false);
    }
    // This list includes one thread, which checks the batched draw against the per-triangle
    // reference.
    for (uint32_t threads : {1u, 2u, 3u, 8u})
    {
        CThreadCountScope scope(threads);
        CPixelsPerPartScope small(1); // bands even for these small pictures
        EXPECT_TRUE(Draw(scene, true) == expected) << threads << " threads";
    }
}
