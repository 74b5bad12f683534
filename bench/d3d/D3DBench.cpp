// A 1024 x 768 frame drawn the way the panorama draws it: six large textured quads in
// perspective, bilinear, alpha-tested and alpha-blended, against a plain copy of the frame.
// The counter "x_copy" is the frame's time over the copy's, measured in the same run.
#include "platform/d3d/Direct3D.h"
#include "platform/d3d/Raster.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;

struct TLVertex
{
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u0, v0, u1, v1;
};

// Seconds for one plain copy of a frame of that many bytes (best of a few).
double CopySeconds(size_t bytes)
{
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    double best = 1e9;
    for (int round = 0; round < 20; ++round)
    {
        auto t0 = std::chrono::steady_clock::now();
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

DDPIXELFORMAT Rgb(DWORD bits, DWORD alpha)
{
    DDPIXELFORMAT f = {};
    f.dwSize = sizeof(f);
    f.dwFlags = DDPF_RGB | (alpha ? DWORD(DDPF_ALPHAPIXELS) : 0u);
    f.dwRGBBitCount = bits;
    f.dwRBitMask = bits == 16 ? 0xF800 : 0xFF0000;
    f.dwGBitMask = bits == 16 ? 0x07E0 : 0xFF00;
    f.dwBBitMask = bits == 16 ? 0x001F : 0xFF;
    f.dwRGBAlphaBitMask = alpha;
    return f;
}

IDirectDrawSurface4* MakeSurface(IDirectDraw4* dd, DWORD width, DWORD height, const DDPIXELFORMAT& format, DWORD caps,
                                 DWORD caps2)
{
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddpfPixelFormat = format;
    desc.ddsCaps.dwCaps = caps;
    desc.ddsCaps.dwCaps2 = caps2;
    IDirectDrawSurface4* s = nullptr;
    dd->CreateSurface(&desc, &s, nullptr);
    return s;
}

// Writes a 32-bit texel through a lock of the surface.
struct Locked
{
    IDirectDrawSurface4* surface;
    DDSURFACEDESC2 desc = {};
    explicit Locked(IDirectDrawSurface4* s) : surface(s)
    {
        desc.dwSize = sizeof(desc);
        surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    }
    ~Locked() { surface->Unlock(nullptr); }
    void Set(uint32_t x, uint32_t y, uint32_t v)
    {
        std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * 4, &v, 4);
    }
};

struct Scene
{
    IDirectDraw4* dd = nullptr;
    IDirect3D3* d3d = nullptr;
    IDirect3DDevice3* device = nullptr;
    IDirect3DViewport3* viewport = nullptr;
    IDirectDrawSurface4* target = nullptr;
    std::vector<IDirectDrawSurface4*> faces;
    std::vector<IDirect3DTexture2*> textures;
    std::vector<TLVertex> quads[6];

    Scene(d3d::PixelKind targetKind, bool translucent)
    {
        InstallDirect3DDevice();
        DirectDrawCreate(nullptr, &dd, nullptr);
        dd->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&d3d));
        target = MakeSurface(dd, kWidth, kHeight, Rgb(targetKind == d3d::PixelKind::R5G6B5 ? 16 : 32, 0),
                             DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY, 0);
        d3d->CreateDevice(IID_IDirect3DHALDevice, target, &device, nullptr);
        d3d->CreateViewport(&viewport, nullptr);
        device->AddViewport(viewport);
        device->SetCurrentViewport(viewport);
        D3DVIEWPORT2 vp = {sizeof(D3DVIEWPORT2), 0, 0, kWidth, kHeight, -1, 1, 2, 2, 0, 1};
        viewport->SetViewport2(&vp);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
        device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
        device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 1);
        device->SetRenderState(D3DRENDERSTATE_ALPHAREF, 1);
        device->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);

        // Six 1024 x 1024 face textures; a 768 picture in the top-left corner of each.
        // Managed textures, filled through a lock.
        for (int f = 0; f < 6; ++f)
        {
            IDirectDrawSurface4* s =
                MakeSurface(dd, 1024, 1024, Rgb(32, 0xFF000000u), DDSCAPS_TEXTURE, DDSCAPS2_TEXTUREMANAGE);
            {
                Locked lock(s);
                uint32_t seed = 0x12345u + static_cast<uint32_t>(f);
                for (uint32_t y = 0; y < 1024; ++y)
                    for (uint32_t x = 0; x < 1024; ++x)
                    {
                        seed = seed * 1103515245u + 12345u;
                        uint32_t alpha = translucent ? 0x80 + ((seed >> 24) & 0x7F) : 0xFF;
                        lock.Set(x, y, (alpha << 24) | ((x * 7 + y * 3 + f * 40) & 0xFF) << 16 |
                                           ((x ^ y) & 0xFF) << 8 | ((seed >> 8) & 0xFF));
                    }
            }
            IDirect3DTexture2* t = nullptr;
            s->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&t));
            faces.push_back(s);
            textures.push_back(t);
        }
        // A 3 x 2 grid of quads covering the frame, each in perspective (rhw between 0.3 and
        // 1 at its corners), about one texel per pixel as a 768-pixel face seen at 1024 x 768.
        const float lo = 1.0f / 512, hi = lo + 0.35f;
        const float cw = kWidth / 3.0f, ch = kHeight / 2.0f;
        for (int f = 0; f < 6; ++f)
        {
            float x0 = (f % 3) * cw, y0 = (f / 3) * ch, x1 = x0 + cw, y1 = y0 + ch;
            float w[4] = {1.0f, 0.6f, 0.3f, 0.7f};
            TLVertex c[4] = {{x0, y0, 1 - w[0], w[0], 0, 0, lo, lo, 0, 0},
                             {x1, y0, 1 - w[1], w[1], 0, 0, hi, lo, 0, 0},
                             {x1, y1, 1 - w[2], w[2], 0, 0, hi, hi, 0, 0},
                             {x0, y1, 1 - w[3], w[3], 0, 0, lo, hi, 0, 0}};
            quads[f] = {c[0], c[1], c[2], c[2], c[0], c[3]};
        }
    }

    void Frame()
    {
        device->BeginScene();
        for (int f = 0; f < 6; ++f)
        {
            device->SetTexture(0, textures[f]);
            device->DrawPrimitive(D3DPT_TRIANGLELIST, 0x2C4, quads[f].data(), 6, 0x18);
        }
        device->EndScene();
    }

    ~Scene()
    {
        device->SetTexture(0, nullptr);
        for (IDirect3DTexture2* t : textures)
            t->Release();
        for (IDirectDrawSurface4* s : faces)
            s->Release();
        viewport->Release();
        device->Release();
        d3d->Release();
        target->Release();
        dd->Release();
    }
};

void RunFrame(benchmark::State& state, d3d::PixelKind kind, bool translucent)
{
    Scene scene(kind, translucent);
    const size_t frameBytes = static_cast<size_t>(kWidth) * kHeight * d3d::BytesPerPixel(kind);
    const double copy = CopySeconds(frameBytes);
    double total = 0;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        scene.Frame();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    state.counters["x_copy"] = (total / static_cast<double>(state.iterations())) / copy;
}

void BM_CopyFrame32(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(kWidth) * kHeight * 4;
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    for (auto _ : state)
    {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_PanoramaFrame32(benchmark::State& state) { RunFrame(state, d3d::PixelKind::X8R8G8B8, false); }
void BM_TranslucentFrame32(benchmark::State& state) { RunFrame(state, d3d::PixelKind::X8R8G8B8, true); }
void BM_PanoramaFrame16(benchmark::State& state) { RunFrame(state, d3d::PixelKind::R5G6B5, false); }
void BM_TranslucentFrame16(benchmark::State& state) { RunFrame(state, d3d::PixelKind::R5G6B5, true); }
} // namespace

BENCHMARK(BM_CopyFrame32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanoramaFrame32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslucentFrame32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanoramaFrame16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslucentFrame16)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
