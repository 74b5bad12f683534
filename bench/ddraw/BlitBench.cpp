// DirectDraw's blit and colour fill on a 1024 x 768 frame, each against a plain copy of the
// destination frame's bytes in the same run; the per-pixel loops measured the same way beside.
#include "bench/PairedTiming.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/system/DirectXErrors.h"

#include <cstring>
#include <vector>

namespace
{
// Builds an RGB pixel format; 16 bits take the 5-6-5 masks, and any other depth takes 8-bit masks
// for red, green and blue.
DDPIXELFORMAT Format(DWORD bits)
{
    DDPIXELFORMAT f = {};
    f.dwSize = sizeof(f);
    f.dwFlags = DDPF_RGB;
    f.dwRGBBitCount = bits;
    if (bits == 16)
    {
        f.dwRBitMask = 0xF800;
        f.dwGBitMask = 0x07E0;
        f.dwBBitMask = 0x001F;
    }
    else
    {
        f.dwRBitMask = 0xFF0000;
        f.dwGBitMask = 0xFF00;
        f.dwBBitMask = 0xFF;
    }
    return f;
}

// Returns a new offscreen surface in system memory with the given size and depth; the caller
// releases it.
IDirectDrawSurface4* Make(IDirectDraw4* dd, DWORD width, DWORD height, DWORD bits)
{
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddpfPixelFormat = Format(bits);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface4* s = nullptr;
    dd->CreateSurface(&desc, &s, nullptr);
    return s;
}

// kind 0: same layout unscaled; 1: 16 to 32 bits; 2: 640 x 480 stretched to 1024 x 768; 3: colour fill.
void Blit(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const bool generic = state.range(1) != 0;
    const DWORD bits = DWORD(state.range(2));
    IDirectDraw4* dd = nullptr;
    if (DirectDrawCreate(nullptr, &dd, nullptr) != DD_OK)
    {
        state.SkipWithError("no DirectDraw");
        return;
    }
    // Only kind 1 gives the source its own depth, 16 bits. Kind 2 shrinks the source to 640 x 480,
    // so the blit stretches it onto the 1024 x 768 target.
    const DWORD sourceBits = kind == 1 ? 16 : bits;
    IDirectDrawSurface4* source = kind == 2 ? Make(dd, 640, 480, sourceBits) : Make(dd, 1024, 768, sourceBits);
    IDirectDrawSurface4* target = Make(dd, 1024, 768, bits);
    // The copy moves one destination frame: at 32 bits that is 1024 x 768 x 4 = 3,145,728 bytes,
    // and at 16 bits it is half that.
    const size_t frameBytes = size_t(1024) * 768 * (bits / 8);
    std::vector<uint8_t> from(frameBytes, 0x5A), to(frameBytes);
    // The chosen blit path holds for every Blt in the timed pair, and it is switched off again
    // after the run.
    SetGenericBlitForTest(generic);
    DDBLTFX fx = {};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = 0x00336699;
    bench::RunPaired(
        state, "over_copy",
        [&] {
            // Kind 3 fills the whole target with fx.dwFillColor and reads no source; the other
            // kinds blit the whole source rectangle onto the whole target.
            if (kind == 3)
                target->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
            else
                target->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr);
        },
        [&] { std::memcpy(to.data(), from.data(), frameBytes); });
    SetGenericBlitForTest(false);
    source->Release();
    target->Release();
    dd->Release();
}
} // namespace

// 4 kinds x 2 paths x 2 depths make 16 cases, timed manually by the paired run.
BENCHMARK(Blit)
    ->ArgNames({"kind", "generic", "bits"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}, {16, 32}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
