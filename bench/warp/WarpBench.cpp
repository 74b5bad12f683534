// A 1024 x 768 panorama frame through the software path (the cube's software draw and the warp
// renderer, on a cube of 1024-pixel faces, looking at a corner so that three faces show), each
// against a plain copy of the frame's bytes timed in the same loop (bench/PairedTiming.h): the
// counter "x_copy" is the frame over the copy (goal: within 4x in 32 bits, 3x in 16 bits). The
// variants after the processor's own class are there to compare the routine families.
//
// WarpPeer/*: the same frame against Mesa's llvmpipe drawing the same cube (the same corners in the
// camera's space, the same texture coordinates and face pictures, nearest texels) in the same loop;
// "x_peer" is our frame over the peer's (goal: at most 0.3 of the one-thread peer's); the peer with
// its default threads is informative. The two pictures are compared once after the timing.
#include "bench/PairedTiming.h"
#include "bench/peer/GlPeer.h"
#include "core/Cpu.h"
#include "display/Surface.h"
#include "math3d/Camera.h"
#include "platform/cpu/Simd.h"
#include "math3d/Frame.h"
#include "views/CubeRenderer.h"
#include "views/WarpRenderer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr uint32_t kWidth = 1024, kHeight = 768, kFace = 1024;
constexpr float kPi = 3.14159265358979f;

// Six faces of a pattern with a grid, in the target's format, with rows 32 pixels wider than the
// face as the panorama item makes them.
struct Faces
{
    CMemorySurface surfaces[6];
    CSurface* table[6];
    explicit Faces(PixelFormatId id)
    {
        for (int k = 0; k < 6; ++k)
        {
            CMemorySurface& s = surfaces[k];
            s.Initialize(kFace, kFace, CPixelFormat::FromId(id), int32_t(kFace) + 32, 1);
            CSurfaceLock lock(s, SURFACE_LOCK_WRITE);
            for (uint32_t y = 0; y < kFace; ++y)
                for (uint32_t x = 0; x < kFace; ++x)
                {
                    const bool line = x % 128 < 2 || y % 128 < 2;
                    const uint32_t c = line ? 0x202020u : (uint32_t(40 * k + x / 8) << 16 | (y / 4) << 8 | ((x ^ y) & 0xFF));
                    if (s.format.bitsPerPixel == 32)
                        std::memcpy(s.PixelAddress(int32_t(x), int32_t(y)), &c, 4);
                    else
                    {
                        const uint16_t p = uint16_t(((c >> 8) & 0xF800) | ((c >> 5) & 0x7E0) | ((c >> 3) & 0x1F));
                        std::memcpy(s.PixelAddress(int32_t(x), int32_t(y)), &p, 2);
                    }
                }
            table[k] = &s;
        }
    }
};

struct Frame
{
    CMemorySurface target;
    Faces faces;
    CCamera camera;
    CCubeRenderer cube;
    CWarpRenderer renderer;
    explicit Frame(PixelFormatId id) : faces(id)
    {
        target.Initialize(kWidth, kHeight, CPixelFormat::FromId(id));
        camera.SetCenter(kWidth * 0.5f, kHeight * 0.5f);
        camera.SetViewport(CScreenRect(0, 0, kWidth - 1, kHeight - 1));
        camera.SetProjection(76.0f * kPi / 180.0f, kWidth, kHeight, kWidth, kHeight);
        camera.SetNear(1.5f);
        CQuaternion yaw(C3DVector(0, 1, 0), 45.0f * kPi / 180.0f), pitch(C3DVector(1, 0, 0), -35.26f * kPi / 180.0f), q;
        yaw.Multiply(q, pitch);
        camera.m_Frame.SetOrientation(RootFrame, q);
        cube.ResetGeometry(kFace);
        cube.BindWarpRenderer(&renderer);
    }
    void Draw()
    {
        renderer.SetViewport(CScreenRect(0, 0, kWidth - 1, kHeight - 1));
        renderer.SetTarget(&target);
        renderer.SetZBuffer(nullptr);
        CSurfaceLock lock(target, SURFACE_LOCK_WRITE);
        renderer.BeginFrame();
        cube.DrawSoftware(camera, faces.table);
        renderer.EndFrame();
    }
};

Frame& FrameOf(PixelFormatId id)
{
    static std::unique_ptr<Frame> frames[2];
    std::unique_ptr<Frame>& frame = frames[id == PF_X8R8G8B8 ? 0 : 1];
    if (!frame)
        frame = std::make_unique<Frame>(id);
    return *frame;
}

size_t FrameBytes(PixelFormatId id) { return size_t(kWidth) * kHeight * (id == PF_X8R8G8B8 ? 4 : 2); }

void Warp(benchmark::State& state, PixelFormatId id, uint32_t features, uint32_t simd = ~0u)
{
    CSimdFeatureScope vectors(simd);
    Frame& frame = FrameOf(id);
    frame.renderer.SetProcessorClass(features ? features : CpuFeatures);
    std::vector<uint8_t> from(FrameBytes(id), 0x5A), to(from.size());
    bench::RunPaired(
        state, "x_copy", [&] { frame.Draw(); },
        [&] {
            std::memcpy(to.data(), from.data(), from.size());
            benchmark::DoNotOptimize(to.data());
        });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FrameBytes(id)));
    state.SetLabel(std::string(GetWarpRasterizerState().routineName) + " " + SimdLevelName(GetSimdFeatures()));
}

// The frame's pixels as 0xRRGGBB, rows from the top.
std::vector<uint32_t> Picture(CMemorySurface& target)
{
    CSurfaceLock lock(target, SURFACE_LOCK_READ);
    std::vector<uint32_t> out(size_t(kWidth) * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            const uint8_t* p = target.PixelAddress(int32_t(x), int32_t(y));
            if (target.format.bitsPerPixel == 32)
            {
                uint32_t v;
                std::memcpy(&v, p, 4);
                out[size_t(y) * kWidth + x] = v & 0xFFFFFF;
            }
            else
            {
                uint16_t v;
                std::memcpy(&v, p, 2);
                out[size_t(y) * kWidth + x] = bench::Rgb565ToRgb(v);
            }
        }
    return out;
}

// The cube as the peer draws it: each face's corners taken in the camera's space where the
// software draw has them, as clip coordinates of the camera's projection (so that the peer clips
// at its own near plane what lies behind), two triangles a face, and the face pictures as textures.
struct PeerCube
{
    uint32_t batch = 0;
    uint32_t textures[6] = {};
    bool present[6] = {};
};

bool PreparePeerCube(bench::CGlPeer& peer, Frame& frame, PixelFormatId id, PeerCube& cube, std::string& why)
{
    const bench::PeerFormat format = id == PF_X8R8G8B8 ? bench::PeerFormat::X8R8G8B8 : bench::PeerFormat::R5G6B5;
    if (!peer.SetTarget(kWidth, kHeight, format, false, why))
        return false;
    const CCamera& camera = frame.camera;
    frame.cube.TransformCorners(frame.camera);
    constexpr float kNear = 1.0f, kFar = 100.0f;
    std::vector<bench::PeerVertex> vertices;
    for (int f = 0; f < 6; ++f)
    {
        bench::PeerVertex corner[4];
        for (int k = 0; k < 4; ++k)
        {
            const C3DVector& p = frame.cube.GetCameraCorner(frame.cube.GetFaceCorner(f, k));
            // Screen x = FocalX x / z + CenterX, and likewise y (downwards).
            const float sx = camera.m_FocalX * p.x + camera.m_CenterX * p.z;
            const float sy = camera.m_FocalY * p.y + camera.m_CenterY * p.z;
            corner[k] = {2.0f * sx / kWidth - p.z, p.z - 2.0f * sy / kHeight,
                         (kFar + kNear) / (kFar - kNear) * p.z - 2.0f * kFar * kNear / (kFar - kNear), p.z,
                         frame.cube.GetU(f, k), frame.cube.GetV(f, k)};
        }
        vertices.insert(vertices.end(), {corner[0], corner[1], corner[2], corner[0], corner[2], corner[3]});
        // The face's picture, rows packed.
        CMemorySurface& face = frame.faces.surfaces[f];
        CSurfaceLock lock(face, SURFACE_LOCK_READ);
        const size_t rowBytes = size_t(kFace) * (face.format.bitsPerPixel / 8);
        std::vector<uint8_t> texels(rowBytes * kFace);
        for (uint32_t y = 0; y < kFace; ++y)
            std::memcpy(&texels[rowBytes * y], face.PixelAddress(0, int32_t(y)), rowBytes);
        if (format == bench::PeerFormat::X8R8G8B8)
            for (size_t i = 3; i < texels.size(); i += 4)
                texels[i] = 0xFF;
        cube.textures[f] = peer.AddTexture(kFace, kFace, format, texels.data());
    }
    cube.batch = peer.AddTriangles(vertices);
    return true;
}

void WarpPeer(benchmark::State& state, PixelFormatId id, bool oneThread)
{
    std::string why;
    bench::CGlPeer* peer = bench::CGlPeer::Get(oneThread, why);
    Frame& frame = FrameOf(id);
    // The peer's cube is made once for each peer opened and format (the benchmark runs several
    // times).
    static bench::CGlPeer* prepared = nullptr;
    static std::pair<PixelFormatId, bool> preparedFor;
    static PeerCube cube;
    if (peer && (peer != prepared || preparedFor != std::make_pair(id, oneThread)))
    {
        prepared = PreparePeerCube(*peer, frame, id, cube, why) ? peer : nullptr;
        preparedFor = {id, oneThread};
        if (!prepared)
            peer = nullptr;
    }
    if (!peer)
    {
        state.SkipWithError(("no peer: " + why).c_str());
        return;
    }
    frame.renderer.SetProcessorClass(CpuFeatures);
    auto peerFrame = [&] {
        for (int f = 0; f < 6; ++f)
            peer->Draw(cube.batch, uint32_t(6 * f), 6, cube.textures[f], bench::PeerDraw());
        peer->Finish();
    };
    bench::RunPaired(state, "x_peer", [&] { frame.Draw(); }, peerFrame);
    state.SetLabel(peer->Renderer());

    frame.Draw();
    peerFrame();
    const double psnr = bench::Psnr(Picture(frame.target), peer->ReadPixels());
    state.counters["psnr_db"] = std::isinf(psnr) ? 99.0 : psnr;
    if (psnr < 20.0)
        state.SkipWithError("our picture and the peer's differ (PSNR below 20 dB)");
}

// Feature words of the classes: 0 is the processor's own.
constexpr uint32_t kOwn = 0;
constexpr uint32_t kPentium = 1, kPentiumII = 1 | 1u << 15 | 1u << 23, kK7 = 1 | 1u << 15 | 1u << 23 | 1u << 31;
} // namespace

BENCHMARK_CAPTURE(Warp, Warp32_Own, PF_X8R8G8B8, kOwn)->UseManualTime();
BENCHMARK_CAPTURE(Warp, Warp32_Own_SSE2, PF_X8R8G8B8, kOwn, SIMD_SSE2)->UseManualTime();
BENCHMARK_CAPTURE(Warp, Warp32_Own_NoVectors, PF_X8R8G8B8, kOwn, 0)->UseManualTime();
BENCHMARK_CAPTURE(Warp, Warp32_Portable, PF_X8R8G8B8, 1u << 30)->UseManualTime();
BENCHMARK_CAPTURE(Warp, Warp32_K7, PF_X8R8G8B8, kK7)->UseManualTime();
BENCHMARK_CAPTURE(Warp, Warp16_Own, PF_R5G6B5, kOwn)->UseManualTime();
BENCHMARK_CAPTURE(Warp, Warp16_Own_SSE2, PF_R5G6B5, kOwn, SIMD_SSE2)->UseManualTime();
BENCHMARK_CAPTURE(Warp, Warp16_Pentium, PF_R5G6B5, kPentium)->UseManualTime();
BENCHMARK_CAPTURE(Warp, Warp16_PentiumII, PF_R5G6B5, kPentiumII)->UseManualTime();
BENCHMARK_CAPTURE(Warp, Warp16_Portable, PF_R5G6B5, 1u << 30)->UseManualTime();
BENCHMARK_CAPTURE(Warp, Warp16_K7, PF_R5G6B5, kK7)->UseManualTime();
BENCHMARK_CAPTURE(WarpPeer, Warp32_llvmpipe_1thread, PF_X8R8G8B8, true)->UseManualTime();
BENCHMARK_CAPTURE(WarpPeer, Warp16_llvmpipe_1thread, PF_R5G6B5, true)->UseManualTime();
BENCHMARK_CAPTURE(WarpPeer, Warp32_llvmpipe_default_threads, PF_X8R8G8B8, false)->UseManualTime();
BENCHMARK_CAPTURE(WarpPeer, Warp16_llvmpipe_default_threads, PF_R5G6B5, false)->UseManualTime();

BENCHMARK_MAIN();
