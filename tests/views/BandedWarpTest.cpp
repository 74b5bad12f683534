// The warp's polygons drawn as horizontal bands on the thread pool against the polygon routine
// run once: every processor class, target and texture depth, filtered and masked, at 1, 2, 3 and
// 8 threads, the targets compared byte for byte.
#include "WarpFixture.h"

#include "platform/system/ThreadPool.h"
#include "views/FaceMask.h"

#include <memory>

using namespace warptest;

namespace
{
struct Mode
{
    PixelFormatId target, texture;
};
const Mode kModes[] = {{PF_R5G6B5, PF_R5G6B5}, {PF_X8R8G8B8, PF_X8R8G8B8}, {PF_R8G8B8, PF_X8R8G8B8}};

// Polygons on a 96 x 72 screen: perspective quads, a fan, a clipped triangle, flat tops and
// bottoms, a sliver, and a polygon whose middle vertex lies on a band's edge.
std::vector<std::vector<SoftVertex>> Polygons()
{
    std::vector<std::vector<SoftVertex>> out;
    out.push_back(PerspectiveQuad(48.3f, 36.1f, 30.0f, 4.0f, 1.5f, 0.7f));
    out.push_back(PerspectiveQuad(30.7f, 45.2f, 40.0f, 3.0f, -1.1f, 1.9f));
    out.push_back(PerspectiveQuad(60.0f, 15.0f, 45.0f, 5.0f, 0.0f, -2.5f));
    out.push_back({Vertex(5.2f, 3.7f, 0.5f, 0.01f, 0.02f), Vertex(90.1f, 14.3f, 0.25f, 0.97f, 0.1f),
                   Vertex(85.5f, 66.6f, 0.2f, 0.9f, 0.95f), Vertex(40.4f, 71.2f, 0.3f, 0.5f, 0.99f),
                   Vertex(2.3f, 40.9f, 0.45f, 0.03f, 0.6f)});
    out.push_back({Vertex(-20.5f, -9.25f, 0.5f, 0.0f, 0.0f), Vertex(110.0f, 30.5f, 0.3f, 0.99f, 0.5f),
                   Vertex(10.25f, 120.0f, 0.2f, 0.2f, 0.99f)});
    out.push_back({Vertex(3.5f, 5.5f, 1.0f, 0.1f, 0.1f), Vertex(80.5f, 5.5f, 0.5f, 0.9f, 0.1f),
                   Vertex(40.25f, 70.75f, 0.25f, 0.5f, 0.9f)});
    out.push_back({Vertex(40.25f, 2.75f, 0.25f, 0.5f, 0.05f), Vertex(80.5f, 60.5f, 0.5f, 0.9f, 0.9f),
                   Vertex(3.5f, 60.5f, 1.0f, 0.1f, 0.9f)});
    out.push_back({Vertex(1.1f, 1.3f, 0.5f, 0.01f, 0.01f), Vertex(95.2f, 40.9f, 0.5f, 0.99f, 0.01f),
                   Vertex(94.8f, 43.1f, 0.5f, 0.99f, 0.1f)});
    out.push_back({Vertex(10.6f, 0.4f, 0.8f, 0.2f, 0.3f), Vertex(12.6f, 71.4f, 0.1f, 0.25f, 0.8f),
                   Vertex(70.1f, 26.5f, 0.4f, 0.22f, 0.5f)});
    return out;
}

// Draws the polygon through a renderer of the processor's class, with the polygon routine run
// once (banded false) or through the bands.
std::vector<uint8_t> DrawPicture(const Processor& processor, const Mode& mode, const std::vector<SoftVertex>& polygon,
                                 uint32_t request, const CFaceMask* mask, bool banded)
{
    PresentProcessor present(processor);
    CWarpRenderer renderer;
    CMemorySurface target(96, 72, CPixelFormat::FromId(mode.target));
    // FillUntouched runs on the target in both the one-pass and the banded draw, so pixels the
    // polygon never reaches are compared as well.
    FillUntouched(target);
    CMemorySurface texture(64, 64, CPixelFormat::FromId(mode.texture));
    FillCoordinates(texture);
    // The rasterizer state is shared by every draw, so each call must refill it before drawing.
    WarpRasterizerState& state = GetWarpRasterizerState();
    renderer.SetViewport(CScreenRect(0, 0, 95, 71));
    renderer.SetTarget(&target);
    renderer.SetZBuffer(nullptr);
    if (mask)
        renderer.SetMask(*mask);
    {
        CSurfaceLock targetLock(target, SURFACE_LOCK_WRITE);
        renderer.BeginFrame();
        CSurfaceLock textureLock(texture, SURFACE_LOCK_WRITE);
        renderer.SetTexture(&texture);
        renderer.SetDepthTexture(nullptr);
        renderer.SelectRoutine(request);
        // Reset the cursor to the start of the vertex array before copying, so no vertices from an
        // earlier draw stay in the list; the second test later reads the array from its start up
        // to the cursor.
        state.cursor = state.vertices;
        for (const SoftVertex& v : polygon)
            *state.cursor++ = v;
        // If SelectRoutine left no polygon routine, the one-pass picture is just the target as
        // FillUntouched prepared it.
        if (banded)
            DrawWarpPolygon();
        else if (state.polygon)
            state.polygon();
        renderer.EndFrame();
    }
    CSurfaceLock lock(target, SURFACE_LOCK_READ);
    // Only width times bytes per pixel is taken from each row, for example 96 x 4 = 384 bytes in
    // X8R8G8B8. Copying row by row this way leaves out any row padding, so only pixels are
    // compared.
    const size_t row = size_t(target.width) * target.BytesPerPixel();
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < int32_t(target.height); ++y)
    {
        const uint8_t* p = static_cast<const uint8_t*>(target.PixelAddress(0, y));
        bytes.insert(bytes.end(), p, p + row);
    }
    return bytes;
}
} // namespace

// Each reference picture is drawn once at one thread. The banded draw of the same case must then
// match it byte for byte at every thread count.
TEST(BandedWarpTest, EveryClassDrawsThePixelsOfOnePass)
{
    CPixelsPerPartScope small(1); // every thread gets lines of these small polygons
    CFaceMask mask;
    mask.Resize(96, 72);
    mask.AddRect(CScreenRect(3, 5, 40, 50));
    mask.AddRect(CScreenRect(45, 10, 50, 70));
    mask.AddRect(CScreenRect(60, 2, 95, 20));
    const auto polygons = Polygons();
    // There are three modes, three request and mask pairs and nine polygons, so each processor
    // class runs 81 reference cases. Each case is drawn banded four times.
    for (const Processor& p : kProcessors)
        for (const Mode& mode : kModes)
            for (auto [request, m] : {std::pair<uint32_t, const CFaceMask*>{WARP_REQUEST_PANORAMA, nullptr},
                                      {WARP_REQUEST_PANORAMA | WARP_REQUEST_FILTER, nullptr},
                                      {WARP_REQUEST_PANORAMA, &mask}})
                    for (size_t k = 0; k < polygons.size(); ++k)
                    {
                        std::vector<uint8_t> once;
                        {
                            CThreadCountScope one(1);
                            once = DrawPicture(p, mode, polygons[k], request, m, false);
                        }
                        for (uint32_t threads : {1u, 2u, 3u, 8u})
                        {
                            CThreadCountScope scope(threads);
                            // ASSERT stops at the first mismatch. Its message names the class,
                            // target, request, mask, polygon and thread count, so the failing case
                            // can be found.
                            ASSERT_EQ(DrawPicture(p, mode, polygons[k], request, m, true), once)
                                << p.name << ", target " << int(mode.target) << ", request " << std::hex << request
                                << std::dec << (m ? ", masked" : "") << ", polygon " << k << ", " << threads << " threads";
                        }
                    }
}

// Draw one perspective quad in the second mode, first in one pass at one thread and then banded at
// four threads. The vertex list left behind must match byte for byte.
TEST(BandedWarpTest, TheVertexListIsLeftAsOnePassLeavesIt)
{
    CPixelsPerPartScope small(1); // every thread gets lines of these small polygons
    const Mode mode = kModes[1];
    const auto polygon = Polygons()[0];
    std::vector<SoftVertex> once, banded;
    for (bool bands : {false, true})
    {
        CThreadCountScope scope(bands ? 4 : 1);
        DrawPicture(kProcessors[4], mode, polygon, WARP_REQUEST_PANORAMA, nullptr, bands);
        const WarpRasterizerState& state = GetWarpRasterizerState();
        (bands ? banded : once).assign(&state.vertices[0], static_cast<const SoftVertex*>(state.cursor));
    }
    // The counts are compared first so that the memcmp loop never reads past the shorter list.
    ASSERT_EQ(banded.size(), once.size());
    for (size_t i = 0; i < once.size(); ++i)
        EXPECT_TRUE(std::memcmp(&banded[i], &once[i], sizeof(SoftVertex)) == 0) << i;
}
