// A 1024 x 768 panorama frame through the software path (the cube's software draw and the warp
// renderer, on a cube of 1024-pixel faces, looking at a corner so that three faces show), against
// a plain copy of the frame's bytes in the same run: compare Warp32_* with Copy32 (goal within 4x)
// and Warp16_* with Copy16 (goal within 3x). The variants after the processor's own class are
// there to compare the routine families.
#include "core/Cpu.h"
#include "display/Surface.h"
#include "math3d/Camera.h"
#include "platform/cpu/Simd.h"
#include "math3d/Frame.h"
#include "views/CubeRenderer.h"
#include "views/WarpRenderer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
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

void Warp(benchmark::State& state, PixelFormatId id, uint32_t features, uint32_t simd = ~0u)
{
    CSimdFeatureScope vectors(simd);
    static std::unique_ptr<Frame> frames[2];
    std::unique_ptr<Frame>& frame = frames[id == PF_X8R8G8B8 ? 0 : 1];
    if (!frame)
        frame = std::make_unique<Frame>(id);
    frame->renderer.SetProcessorClass(features ? features : CpuFeatures);
    for (auto _ : state)
    {
        frame->Draw();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * (id == PF_X8R8G8B8 ? 4 : 2));
    state.SetLabel(std::string(GetWarpRasterizerState().routineName) + " " + SimdLevelName(GetSimdFeatures()));
}

void Copy(benchmark::State& state, uint32_t bytesPerPixel)
{
    std::vector<uint8_t> from(size_t(kWidth) * kHeight * bytesPerPixel, 0x5A), to(from.size());
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}

// Feature words of the classes: 0 is the processor's own.
constexpr uint32_t kOwn = 0;
constexpr uint32_t kPentium = 1, kPentiumII = 1 | 1u << 15 | 1u << 23, kK7 = 1 | 1u << 15 | 1u << 23 | 1u << 31;
} // namespace

BENCHMARK_CAPTURE(Copy, Copy32, 4);
BENCHMARK_CAPTURE(Warp, Warp32_Own, PF_X8R8G8B8, kOwn);
BENCHMARK_CAPTURE(Warp, Warp32_Own_SSE2, PF_X8R8G8B8, kOwn, SIMD_SSE2);
BENCHMARK_CAPTURE(Warp, Warp32_Own_NoVectors, PF_X8R8G8B8, kOwn, 0);
BENCHMARK_CAPTURE(Warp, Warp32_Portable, PF_X8R8G8B8, 1u << 30);
BENCHMARK_CAPTURE(Warp, Warp32_K7, PF_X8R8G8B8, kK7);
BENCHMARK_CAPTURE(Copy, Copy16, 2);
BENCHMARK_CAPTURE(Warp, Warp16_Own, PF_R5G6B5, kOwn);
BENCHMARK_CAPTURE(Warp, Warp16_Own_SSE2, PF_R5G6B5, kOwn, SIMD_SSE2);
BENCHMARK_CAPTURE(Warp, Warp16_Pentium, PF_R5G6B5, kPentium);
BENCHMARK_CAPTURE(Warp, Warp16_PentiumII, PF_R5G6B5, kPentiumII);
BENCHMARK_CAPTURE(Warp, Warp16_Portable, PF_R5G6B5, 1u << 30);
BENCHMARK_CAPTURE(Warp, Warp16_K7, PF_R5G6B5, kK7);

BENCHMARK_MAIN();
