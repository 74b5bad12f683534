// The Direct3D mesh path's submission: a world drawn through CWorld3D::RenderAll on the hardware
// path between BeginFrame and EndFrame, into a device that takes each batch (its vertex count and
// bytes summed) but does not rasterize it.
//
// MeshSubmit/grid: the rasterizer benchmark's grid plane (32 x 24 quads, 1,536 triangles) as one
// textured mesh seen by the world's default camera at 1024 x 768; MeshSubmit/attic: the sample's
// attic world (when ALDANE_DATA_DIR holds the laid-out sample data). Each against a plain copy of
// the batch bytes the frame writes (40 per vertex) in the same loop; "x_copy" is the frame over
// the copy (goal: within 5x).
// MeshSubmitFrame/grid_cpu_device: the same frame drawn by the CPU Direct3D device into an r5g6b5
// back buffer with a 16-bit z-buffer (informative).
#include "bench/PairedTiming.h"
#include "core/Core.h"
#include "display/Direct3D.h"
#include "display/DirectDrawSurface.h"
#include "display/DirectXLists.h"
#include "platform/d3d/Direct3D.h"
#include "platform/files/Reader.h"
#include "platform/window/Window.h"
#include "render3d/direct3d/RenderContext.h"
#include "render3d/direct3d/World3D.h"
#include "scene3d/DbScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// Takes the batches: counts their vertices and sums a word of each so that nothing is skipped.
class CountingDevice final : public IDirect3DDevice3
{
public:
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT AddViewport(IDirect3DViewport3*) override { return D3D_OK; }
    HRESULT SetCurrentViewport(IDirect3DViewport3*) override { return D3D_OK; }
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK, LPVOID) override { return D3D_OK; }
    HRESULT BeginScene() override { return D3D_OK; }
    HRESULT EndScene() override { return D3D_OK; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return D3D_OK; }
    HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return D3D_OK; }
    HRESULT SetTexture(DWORD, IDirect3DTexture2*) override { return D3D_OK; }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return D3D_OK; }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE, DWORD, LPVOID vertices, DWORD count, DWORD) override
    {
        const auto* v = static_cast<const CBatchVertex*>(vertices);
        for (DWORD i = 0; i < count; i += 64)
            checksum += v[i].diffuse;
        this->vertices += count;
        return D3D_OK;
    }

    uint64_t vertices = 0;
    uint32_t checksum = 0;
};

// The viewport of the counting device: takes the frame's rectangle.
class CountingViewport final : public IDirect3DViewport3
{
public:
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT SetViewport2(D3DVIEWPORT2* viewport) override
    {
        desc = *viewport;
        return D3D_OK;
    }
    HRESULT GetViewport2(D3DVIEWPORT2* viewport) override
    {
        *viewport = desc;
        return D3D_OK;
    }
    HRESULT Clear2(DWORD, D3DRECT*, DWORD, DWORD, D3DVALUE, DWORD) override { return D3D_OK; }

    D3DVIEWPORT2 desc{};
};

// The grid plane: a floor 50 units under the camera from z = 60 to z = 1500, its texture
// repeating every 64 units.
CDbScene GridScene()
{
    CDbScene scene;
    CDbMesh& m = scene.m_Meshes["Grid"];
    m.m_Name = "Grid";
    for (uint32_t r = 0; r <= kRows; ++r)
        for (uint32_t c = 0; c <= kColumns; ++c)
            m.m_Vertices.push_back(
                C3DVector(-600.0f + 1200.0f * float(c) / kColumns, 50.0f, 1500.0f - 1440.0f * float(r) / kRows));
    auto corner = [&](uint32_t c, uint32_t r) {
        const uint16_t i = uint16_t(r * (kColumns + 1) + c);
        m.m_FaceIndices.push_back(i);
        m.m_CornerNormals.push_back(C3DVector(0, -1, 0));
        const C3DVector& v = m.m_Vertices[i];
        m.m_TexCoords1.push_back(CDbPair{v.x / 64.0f, v.z / 64.0f});
    };
    for (uint32_t r = 0; r < kRows; ++r)
        for (uint32_t c = 0; c < kColumns; ++c)
        {
            corner(c, r), corner(c + 1, r + 1), corner(c + 1, r);
            corner(c, r), corner(c, r + 1), corner(c + 1, r + 1);
        }
    m.m_VertexCount = uint32_t(m.m_Vertices.size());
    m.m_FaceCount = uint32_t(m.m_FaceIndices.size() / 3);
    m.m_CornerCount = uint32_t(m.m_FaceIndices.size());
    m.m_FaceMaterials.assign(m.m_FaceCount, 0);
    m.m_MaterialNames = {"Boards"};
    m.m_Box.m_Center = C3DVector(0, 50, 780);
    m.m_Box.m_Axis[0] = C3DVector(1, 0, 0);
    m.m_Box.m_Axis[1] = C3DVector(0, 1, 0);
    m.m_Box.m_Axis[2] = C3DVector(0, 0, 1);
    m.m_Box.m_HalfLength[0] = 600;
    m.m_Box.m_HalfLength[1] = 1;
    m.m_Box.m_HalfLength[2] = 720;
    m.m_Box.m_Radius = 940;
    CDbMaterial& material = scene.m_Materials["Boards"];
    material.m_Name = "Boards";
    material.m_TextureName = "boards.tga";
    material.m_Colors[0] = material.m_Colors[1] = 0xFFFFFFFFu;
    CDbNode& node = scene.m_Nodes["Grid"];
    node.m_Name = "Grid";
    node.m_MeshName = "Grid";
    return scene;
}

bool AtticScene(CDbScene& scene)
{
    const char* data = std::getenv("ALDANE_DATA_DIR");
    const std::string path = std::string(data ? data : ALDANE_BENCH_DATA_DIR) + "/CMN/CMN/Db/Attic3D.db";
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    CFileSource source(file);
    CReader in(source);
    bool ok = true;
    try
    {
        scene.Load(in);
    }
    catch (...)
    {
        ok = false;
    }
    std::fclose(file);
    return ok;
}

// A core on the hardware path, the display's back buffer, the device and a render context with
// the world built from the scene.
class Host
{
public:
    Host(const CDbScene& scene, IDirect3DDevice3* device)
    {
        core = new CCore();
        CCore::SetCore(core);
        core->SetHardware(true);
        core->SetScreenWidth(uint16_t(kWidth));
        core->SetScreenHeight(uint16_t(kHeight));
        // No texture file is read: each material gets the checkerboard in this format, opaque, so
        // that the grid is drawn now rather than deferred.
        core->SetTextureFormat(CPixelFormat::FromId(PF_R5G6B5));
        SetDesktopSizeForTest(int(kWidth), int(kHeight));
        if (!device)
        {
            InstallDirect3DDevice();
            CDirectDraw::Driver(*EnumerateDirectDrawDrivers());
            SetCurrentD3DDevice(&GetD3DDeviceList().front());
        }
        else
        {
            // A frame's viewport is always there: without one each BeginFrame would throw.
            CDirectDraw::Driver(*EnumerateDirectDrawDrivers());
            SetD3DViewport(&countingViewport);
        }
        CDirectDrawSurface& back = GetBackBuffer();
        back.Initialize(kWidth, kHeight, CPixelFormat::FromId(PF_R5G6B5), DDS_SYSTEM_MEMORY);
        if (!device)
        {
            depth.Initialize(kWidth, kHeight, CPixelFormat::FromId(PF_Z16), DDS_ZBUFFER);
            back.surface->AddAttachedSurface(depth.surface);
            GetDirect3D()->CreateDevice(IID_IDirect3DHALDevice, back.surface, &cpuDevice, nullptr);
            GetDirect3D()->CreateViewport(&viewport, nullptr);
            cpuDevice->AddViewport(viewport);
            cpuDevice->SetCurrentViewport(viewport);
            SetD3DViewport(viewport);
            device = cpuDevice;
        }
        SetD3DDevice(device);
        context = std::make_unique<CRenderContext>();
        context->Init();
        world = std::make_unique<CWorld3D>("bench", context.get());
        world->Build(scene);
        context->ClearLights();
        world->AddLights();
    }
    ~Host()
    {
        world.reset();
        context.reset();
        SetD3DDevice(nullptr);
        SetD3DViewport(nullptr);
        if (viewport)
            viewport->Release();
        if (cpuDevice)
            cpuDevice->Release();
        depth.Release();
        GetBackBuffer().Release();
        CCore::SetCore(nullptr);
        SetDesktopSizeForTest(0, 0);
    }

    void Frame()
    {
        context->BeginFrame();
        world->RenderAll(false);
        context->EndFrame();
    }

    CCore* core = nullptr;
    CDirectDrawSurface depth;
    IDirect3DDevice3* cpuDevice = nullptr;
    IDirect3DViewport3* viewport = nullptr;
    CountingViewport countingViewport;
    std::unique_ptr<CRenderContext> context;
    std::unique_ptr<CWorld3D> world;
};

void Submission(benchmark::State& state, const CDbScene& scene)
{
    CountingDevice device;
    Host host(scene, &device);
    host.Frame();
    const uint64_t perFrame = device.vertices;
    if (perFrame == 0)
    {
        state.SkipWithError("the world draws nothing");
        return;
    }
    std::vector<CBatchVertex> source(perFrame), target(perFrame);
    std::memcpy(source.data(), host.context->BatchStart(), sizeof(CBatchVertex) * std::min<uint64_t>(perFrame, 1000));
    bench::RunPaired(
        state, "x_copy", [&] { host.Frame(); },
        [&] { std::memcpy(target.data(), source.data(), sizeof(CBatchVertex) * perFrame); });
    state.counters["vertices"] = double(perFrame);
    benchmark::DoNotOptimize(device.checksum);
}

void Grid(benchmark::State& state) { Submission(state, GridScene()); }

void Attic(benchmark::State& state)
{
    CDbScene scene;
    if (!AtticScene(scene))
    {
        state.SkipWithError("no laid-out sample data");
        return;
    }
    Submission(state, scene);
}

void GridCpuDevice(benchmark::State& state)
{
    Host host(GridScene(), nullptr);
    for (auto _ : state)
    {
        host.viewport->Clear2(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        host.Frame();
    }
}
} // namespace

BENCHMARK(Grid)->Name("MeshSubmit/grid")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Attic)->Name("MeshSubmit/attic")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(GridCpuDevice)->Name("MeshSubmitFrame/grid_cpu_device")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
