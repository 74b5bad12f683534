// A 1024 x 768 frame drawn the way the panorama draws it: six large textured quads in
// perspective, bilinear, alpha-tested and alpha-blended (and, for the plain copy path, point
// sampled and neither tested nor blended), in each form of the span routines the processor
// allows, against a plain copy of the frame's bytes timed in the same loop. Each benchmark is
// named for the states it draws with and its form; the counter "x_copy" is the frame's median
// time over the copy's. The frame is checked against the portable form's after the timed loop.
//
// D3DPeer/<look>/llvmpipe_*: the frame in the processor's own form against Mesa's llvmpipe drawing
// the same quads (the same vertices as clip coordinates, the same texels, filtering, alpha test and
// blend) in the same loop; "x_peer" is our frame over the peer's (goal: at most 0.3 of the
// one-thread peer's); the peer with its default threads is informative. The two pictures are
// compared once after the timing.
#include "bench/PairedTiming.h"
#include "bench/peer/GlPeer.h"
#include "platform/cpu/Simd.h"
#include "platform/d3d/Direct3D.h"
#include "platform/d3d/Raster.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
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

// The states of a frame.
struct Look
{
    const char* name;
    d3d::PixelKind target;
    bool translucent; // texel alphas below 255
    bool plain;       // point sampled, no alpha test, no blending
};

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

constexpr uint32_t kFace = 1024;

// The texels of a face, 0xAARRGGBB row by row.
std::vector<uint32_t> FaceTexels(int face, bool translucent)
{
    std::vector<uint32_t> texels(size_t(kFace) * kFace);
    uint32_t seed = 0x12345u + static_cast<uint32_t>(face);
    for (uint32_t y = 0; y < kFace; ++y)
        for (uint32_t x = 0; x < kFace; ++x)
        {
            seed = seed * 1103515245u + 12345u;
            uint32_t alpha = translucent ? 0x80 + ((seed >> 24) & 0x7F) : 0xFF;
            texels[y * kFace + x] = (alpha << 24) | ((x * 7 + y * 3 + face * 40) & 0xFF) << 16 | ((x ^ y) & 0xFF) << 8 |
                                    ((seed >> 8) & 0xFF);
        }
    return texels;
}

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

    explicit Scene(const Look& look)
    {
        const d3d::PixelKind targetKind = look.target;
        const bool translucent = look.translucent;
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
        if (look.plain)
        {
            device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 0);
            device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
            device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
            device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
        }

        // Six 1024 x 1024 face textures; a 768 picture in the top-left corner of each.
        // Managed textures, filled through a lock.
        for (int f = 0; f < 6; ++f)
        {
            IDirectDrawSurface4* s = MakeSurface(dd, 1024, 1024, Rgb(32, look.plain ? 0 : 0xFF000000u),
                                                 DDSCAPS_TEXTURE, DDSCAPS2_TEXTUREMANAGE);
            {
                Locked lock(s);
                const std::vector<uint32_t> texels = FaceTexels(f, translucent);
                for (uint32_t y = 0; y < kFace; ++y)
                    for (uint32_t x = 0; x < kFace; ++x)
                        lock.Set(x, y, texels[y * kFace + x]);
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

    // The target's pixels.
    std::vector<uint8_t> Pixels()
    {
        Locked lock(target);
        const size_t row = kWidth * (lock.desc.ddpfPixelFormat.dwRGBBitCount / 8);
        std::vector<uint8_t> out(row * kHeight);
        for (uint32_t y = 0; y < kHeight; ++y)
            std::memcpy(out.data() + y * row, static_cast<uint8_t*>(lock.desc.lpSurface) + y * lock.desc.lPitch, row);
        return out;
    }

    void Clear()
    {
        Locked lock(target);
        for (uint32_t y = 0; y < kHeight; ++y)
            std::memset(static_cast<uint8_t*>(lock.desc.lpSurface) + y * lock.desc.lPitch, 0x40,
                        kWidth * (lock.desc.ddpfPixelFormat.dwRGBBitCount / 8));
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

void RunFrame(benchmark::State& state, const Look& look, uint32_t level)
{
    Scene scene(look);
    std::vector<uint8_t> expected;
    {
        CSimdFeatureScope portable(0);
        scene.Clear();
        scene.Frame();
        expected = scene.Pixels();
    }
    CSimdFeatureScope scope(level);
    const size_t frameBytes = static_cast<size_t>(kWidth) * kHeight * d3d::BytesPerPixel(look.target);
    std::vector<uint8_t> a(frameBytes, 1), b(frameBytes, 2);
    bench::RunPaired(
        state, "x_copy", [&] { scene.Frame(); },
        [&] {
            std::memcpy(b.data(), a.data(), frameBytes);
            benchmark::DoNotOptimize(b.data());
        });
    scene.Clear();
    scene.Frame();
    if (scene.Pixels() != expected)
        state.SkipWithError("the frame differs from the portable form's");
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The target's pixels as 0xRRGGBB.
std::vector<uint32_t> Rgb(const std::vector<uint8_t>& pixels, d3d::PixelKind kind)
{
    std::vector<uint32_t> out(size_t(kWidth) * kHeight);
    for (size_t i = 0; i < out.size(); ++i)
    {
        if (kind == d3d::PixelKind::R5G6B5)
            out[i] = bench::Rgb565ToRgb(uint32_t(pixels[2 * i]) | uint32_t(pixels[2 * i + 1]) << 8);
        else
            out[i] = uint32_t(pixels[4 * i]) | uint32_t(pixels[4 * i + 1]) << 8 | uint32_t(pixels[4 * i + 2]) << 16;
    }
    return out;
}

// The look as the peer draws it: the six quads' vertices as clip coordinates and the faces'
// texels, made once for each peer opened and look (the benchmark runs several times).
struct PeerScene
{
    const bench::CGlPeer* peer = nullptr;
    const Look* look = nullptr;
    bool oneThread = false;
    uint32_t batch = 0;
    uint32_t textures[6] = {};
};

bool PreparePeer(bench::CGlPeer& peer, const Look& look, const Scene& scene, PeerScene& out, std::string& why)
{
    if (out.peer == &peer && out.look == &look && out.oneThread == peer.OneThread())
        return true;
    out.peer = nullptr;
    const bench::PeerFormat format =
        look.target == d3d::PixelKind::R5G6B5 ? bench::PeerFormat::R5G6B5 : bench::PeerFormat::X8R8G8B8;
    if (!peer.SetTarget(kWidth, kHeight, format, false, why))
        return false;
    std::vector<bench::PeerVertex> vertices;
    for (int f = 0; f < 6; ++f)
    {
        // Direct3D's pixel centres lie on whole coordinates, OpenGL's half a pixel further.
        for (const TLVertex& v : scene.quads[f])
            vertices.push_back(bench::ScreenToClip(v.x + 0.5f, v.y + 0.5f, v.z, v.rhw, v.u0, v.v0, kWidth, kHeight));
        const std::vector<uint32_t> texels = FaceTexels(f, look.translucent);
        out.textures[f] = peer.AddTexture(kFace, kFace, bench::PeerFormat::X8R8G8B8, texels.data());
    }
    out.batch = peer.AddTriangles(vertices);
    out.peer = &peer;
    out.look = &look;
    out.oneThread = peer.OneThread();
    return true;
}

void RunPeer(benchmark::State& state, const Look& look, bool oneThread)
{
    std::string why;
    bench::CGlPeer* peer = bench::CGlPeer::Get(oneThread, why);
    Scene scene(look);
    static PeerScene peerScene;
    if (!peer || !PreparePeer(*peer, look, scene, peerScene, why))
    {
        state.SkipWithError(("no peer: " + why).c_str());
        return;
    }
    bench::PeerDraw how;
    how.linear = !look.plain;
    how.alphaTest = !look.plain;
    how.blend = !look.plain;
    auto peerFrame = [&] {
        for (int f = 0; f < 6; ++f)
            peer->Draw(peerScene.batch, uint32_t(6 * f), 6, peerScene.textures[f], how);
        peer->Finish();
    };
    bench::RunPaired(state, "x_peer", [&] { scene.Frame(); }, peerFrame);
    state.SetLabel(peer->Renderer());

    // Both over the same cleared frame.
    scene.Clear();
    scene.Frame();
    const std::vector<uint32_t> ours = Rgb(scene.Pixels(), look.target);
    scene.Clear();
    peer->Clear(Rgb(scene.Pixels(), look.target)[0]);
    peerFrame();
    const double psnr = bench::Psnr(ours, peer->ReadPixels());
    state.counters["psnr_db"] = std::isinf(psnr) ? 99.0 : psnr;
    if (psnr < 20.0)
        state.SkipWithError("our picture and the peer's differ (PSNR below 20 dB)");
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

const Look kLooks[] = {
    {"panorama:bilinear,lerp,alphatest,A8R8G8B8->X8R8G8B8", d3d::PixelKind::X8R8G8B8, false, false},
    {"translucent:bilinear,lerp,alphatest,A8R8G8B8->X8R8G8B8", d3d::PixelKind::X8R8G8B8, true, false},
    {"panorama:bilinear,lerp,alphatest,A8R8G8B8->R5G6B5", d3d::PixelKind::R5G6B5, false, false},
    {"translucent:bilinear,lerp,alphatest,A8R8G8B8->R5G6B5", d3d::PixelKind::R5G6B5, true, false},
    {"plain:point,copy,X8R8G8B8->X8R8G8B8", d3d::PixelKind::X8R8G8B8, false, true},
    {"plain:point,copy,X8R8G8B8->R5G6B5", d3d::PixelKind::R5G6B5, false, true},
};
} // namespace

int main(int argc, char** argv)
{
    for (const Look& look : kLooks)
        for (uint32_t level : {0u, uint32_t(SIMD_SSE2), kSimdLevels[4]})
        {
            if ((GetProcessorSimdFeatures() & level) != level)
                continue;
            const std::string name = std::string("D3DFrame/") + look.name + "/" + SimdLevelName(level);
            benchmark::RegisterBenchmark(name.c_str(), RunFrame, look, level)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    for (bool oneThread : {true, false})
        for (const Look& look : kLooks)
        {
            const std::string name = std::string("D3DPeer/") + look.name +
                                     (oneThread ? "/llvmpipe_1thread" : "/llvmpipe_default_threads");
            benchmark::RegisterBenchmark(name.c_str(), RunPeer, look, oneThread)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
