/*
 * Wraps DirectDraw surfaces and palettes as engine surfaces. Initialize creates a surface whose
 * caps and memory type follow the creation flags and the selected device. It records the created
 * size, format and pitch in the CSurface base, and marks the surface as owning its DirectDraw
 * objects. Lock maps either the surface or one of its mip levels directly, or a system-memory copy
 * that Unlock loads back into that level; a texture whose lock test returns DDERR_UNSUPPORTED uses
 * the copy path. Clear and Blit use the software routines while a surface is locked, and
 * DirectDraw Blt otherwise.
 */
#include "display/DirectDrawSurface.h"

#include "display/Blit.h"
#include "display/DDPixelFormat.h"
#include "display/Direct3D.h"
#include "display/DirectXException.h"
#include "display/DirectXLists.h"
#include "display/Draw.h"
#include "display/Window.h"
#include "platform/system/DirectXErrors.h"

#include <cstring>
#include <new>

namespace
{
bool IsCompressed(const CPixelFormat& format)
{
    // Relies on the compressed ids running without a gap from PF_DXT1 to PF_DXT5.
    for (uint32_t id = PF_DXT1; id <= PF_DXT5; ++id)
        if (format.IsEqual(CPixelFormat::FromId(id)))
            return true;
    return false;
}

// Number of bits needed to write the value (0 for 0).
uint32_t BitLength(uint32_t v)
{
    // Example: 256 has bit length 9, so a 256-pixel side gives nine mip levels, from 256 down to
    // 1.
    uint32_t n = 0;
    while (v)
    {
        ++n;
        v >>= 1;
    }
    return n;
}

// The engine's bounds are inclusive and RECT's are exclusive, so one is added to right and bottom.
RECT ToWin32(const CScreenRect& r) { return RECT{r.left, r.top, r.right + 1, r.bottom + 1}; }

// Steps from a surface down `level` mip levels; each step drops the reference it adds, and a
// step that fails keeps the level reached.
IDirectDrawSurface4* StepDown(IDirectDrawSurface4* top, uint32_t level)
{
    IDirectDrawSurface4* current = top;
    for (uint32_t i = 0; i < level; ++i)
    {
        DDSCAPS2 caps{};
        caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
        IDirectDrawSurface4* next = nullptr;
        if (FAILED(current->GetAttachedSurface(&caps, &next)) || !next)
            break;
        // The added reference is dropped at once, so the returned level holds no reference of its
        // own. The caller must not release it.
        next->Release();
        current = next;
    }
    return current;
}

// Locks a DirectDraw surface, repeating while it is busy (a bounded number of times).
HRESULT LockRetrying(IDirectDrawSurface4* surface, DDSURFACEDESC2& desc)
{
    HRESULT hr = DDERR_SURFACEBUSY;
    // Stops at the first result other than DDERR_SURFACEBUSY, or after TRANSIENT_RETRY_LIMIT
    // tries; the last result is returned.
    for (int attempt = 0; attempt < TRANSIENT_RETRY_LIMIT && hr == DDERR_SURFACEBUSY; ++attempt)
    {
        // The description is cleared and sized again before each try, so a failed try leaves
        // nothing behind.
        std::memset(&desc, 0, sizeof(desc));
        desc.dwSize = sizeof(desc);
        hr = surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    }
    return hr;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Palette

CDirectDrawPalette::~CDirectDrawPalette() { Release(); }

void CDirectDrawPalette::Initialize(uint32_t count)
{
    Release();
    Init(count, 1, CPixelFormat::FromId(PF_X8B8G8R8), 0, 0, 1);
    // Entries take four bytes each and start zeroed. With nothrow, allocation failure leaves
    // pixels null and no DirectDraw palette is created.
    pixels = new (std::nothrow) uint8_t[size_t(count) * 4 + 1]();
    DWORD caps = 0;
    switch (count)
    {
    case 2: caps = DDPCAPS_1BIT; break;
    case 4: caps = DDPCAPS_2BIT; break;
    case 16: caps = DDPCAPS_4BIT; break;
    case 256: caps = DDPCAPS_8BIT | DDPCAPS_ALLOW256; break;
    // Only 2, 4, 16 and 256 entries have a DirectDraw palette type; other counts keep the memory
    // entries only.
    default: return; // other counts keep only the entries
    }
    IDirectDraw4* dd = GetDirectDraw();
    if (!dd || !pixels)
        return;
    HRESULT hr = dd->CreatePalette(caps, reinterpret_cast<PALETTEENTRY*>(pixels), &palette, nullptr);
    if (FAILED(hr))
    {
        palette = nullptr;
        ThrowDirectDrawError("CDirectDrawPalette::Initialize", hr);
    }
}

void CDirectDrawPalette::Release()
{
    delete[] pixels;
    pixels = nullptr;
    if (palette)
        palette->Release();
    palette = nullptr;
    Reset();
}

// Nothing to map: the entries are edited in memory, and Unlock sends them to the palette.
void CDirectDrawPalette::Lock(uint32_t) {}

void CDirectDrawPalette::Unlock()
{
    if (palette && pixels)
        palette->SetEntries(0, 0, width, reinterpret_cast<const PALETTEENTRY*>(pixels));
}

// ---------------------------------------------------------------------------------------------
// Surface

CDirectDrawSurface::CDirectDrawSurface(uint32_t w, uint32_t h, const CPixelFormat& f, uint32_t creationFlags)
{
    Initialize(w, h, f, creationFlags);
}

CDirectDrawSurface::CDirectDrawSurface(IDirectDrawSurface4* existing) { Initialize(existing); }

CDirectDrawSurface::~CDirectDrawSurface() { Release(); }

void CDirectDrawSurface::Initialize(uint32_t w, uint32_t h, const CPixelFormat& f, uint32_t creationFlags)
{
    Release();
    IDirectDraw4* dd = GetDirectDraw();
    if (!dd)
        return;
    bool isTexture = (creationFlags & DDS_TEXTURE) != 0;
    uint32_t levels = 1;
    // Only a texture asked for with DDS_MIPMAPS gets a chain, sized by the smaller side: 256 x 64
    // gives BitLength(64) = 7 levels.
    if (isTexture && (creationFlags & DDS_MIPMAPS))
        levels = BitLength(w < h ? w : h);
    // A zero side makes BitLength return 0, so the count is raised back to one level.
    if (levels == 0)
        levels = 1;

    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwHeight = h;
    desc.dwWidth = w;
    desc.dwMipMapCount = levels;
    desc.ddpfPixelFormat = ToDDPixelFormat(f);
    // Bits 8 to 10 of the creation flags give the texture stage, from 0 to 7.
    desc.dwTextureStage = (creationFlags >> 8) & 7;
    bool compressed = IsCompressed(f);
    DWORD caps = 0, caps2 = 0;
    // Compressed formats are created as textures even when no texture was asked for.
    if (!isTexture && !compressed)
        caps = DDSCAPS_OFFSCREENPLAIN;
    else
    {
        desc.dwFlags |= DDSD_MIPMAPCOUNT | DDSD_TEXTURESTAGE;
        caps = DDSCAPS_MIPMAP | DDSCAPS_COMPLEX | DDSCAPS_TEXTURE | (compressed ? 0 : DDSCAPS_ALLOCONLOAD);
    }
    if ((creationFlags & DDS_ZBUFFER) || (f.flags & PF_FLAG_DEPTH))
        caps |= DDSCAPS_ZBUFFER;
    // Memory choice, first match wins: managed, video, AGP, then for textures the device's
    // preference (non-local video over local video, else system memory), and system memory for the
    // rest.
    if (creationFlags & DDS_MANAGED)
    {
        caps |= DDSCAPS_TEXTURE;
        caps2 |= DDSCAPS2_TEXTUREMANAGE;
    }
    else if (creationFlags & DDS_VIDEO_MEMORY)
        caps |= DDSCAPS_LOCALVIDMEM | DDSCAPS_VIDEOMEMORY;
    else if (creationFlags & DDS_AGP_MEMORY)
        caps |= DDSCAPS_NONLOCALVIDMEM | DDSCAPS_VIDEOMEMORY;
    else if (isTexture && !(creationFlags & DDS_SYSTEM_MEMORY))
    {
        Direct3DDeviceInfo* device = GetCurrentD3DDevice();
        DWORD devCaps = device ? device->Caps().dwDevCaps : 0;
        if (devCaps & D3DDEVCAPS_TEXTURENONLOCALVIDMEM)
            caps |= DDSCAPS_NONLOCALVIDMEM | DDSCAPS_VIDEOMEMORY;
        else if (devCaps & D3DDEVCAPS_TEXTUREVIDEOMEMORY)
            caps |= DDSCAPS_LOCALVIDMEM | DDSCAPS_VIDEOMEMORY;
        else
            caps |= DDSCAPS_SYSTEMMEMORY;
    }
    else
        caps |= DDSCAPS_SYSTEMMEMORY;
    if (creationFlags & DDS_STATIC)
        caps2 |= DDSCAPS2_HINTSTATIC;
    if (creationFlags & DDS_DYNAMIC)
        caps2 |= DDSCAPS2_HINTDYNAMIC;
    if (creationFlags & DDS_ZBUFFER)
        caps2 |= DDSCAPS2_OPAQUE;
    desc.ddsCaps.dwCaps = caps;
    desc.ddsCaps.dwCaps2 = caps2;

    HRESULT hr = dd->CreateSurface(&desc, &surface, nullptr);
    if (FAILED(hr))
    {
        surface = nullptr;
        ThrowDirectDrawError("CDirectDrawSurface::Initialize", hr);
    }
    if (isTexture)
    {
        // A texture must also provide IDirect3DTexture2; without it, the new surface is released
        // and the error thrown.
        hr = surface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&texture));
        if (FAILED(hr))
        {
            texture = nullptr;
            surface->Release();
            surface = nullptr;
            ThrowDirectDrawError("CDirectDrawSurface::Initialize", hr);
        }
        if (!compressed)
            texture->Load(texture);
    }
    DDSURFACEDESC2 created{};
    created.dwSize = sizeof(created);
    hr = surface->GetSurfaceDesc(&created);
    if (FAILED(hr))
    {
        if (texture)
            texture->Release();
        surface->Release();
        surface = nullptr;
        texture = nullptr;
        ThrowDirectDrawError("CDirectDrawSurface::Initialize", hr);
    }
    CPixelFormat createdFormat = FromDDPixelFormat(created.ddpfPixelFormat);
    // The pitch is kept in pixels, divided by the requested format's byte size: a 1280-byte pitch
    // at 16 bits gives 640. Compressed surfaces keep the linear size, and formats under 8 bits get
    // 0.
    uint32_t bytes = f.bitsPerPixel / 8;
    int32_t rowPitch = compressed ? int32_t(created.dwLinearSize) : (bytes ? created.lPitch / int32_t(bytes) : 0);
    CSurface::Init(created.dwWidth, created.dwHeight, createdFormat, rowPitch,
                   (creationFlags & 0x0FFFFFFF) | SURFACE_OWNS_MEMORY, levels);
    if (createdFormat.IsPaletted())
    {
        // One entry per index value: 8 bits give 256 entries.
        palette.Initialize(1u << createdFormat.bitsPerPixel);
        if (palette.palette)
            surface->SetPalette(palette.palette);
    }
    if (isTexture)
    {
        DDSURFACEDESC2 test;
        std::memset(&test, 0, sizeof(test));
        test.dwSize = sizeof(test);
        // A trial lock. DDERR_UNSUPPORTED switches this surface to locking through a system-memory
        // copy; any other failure is ignored.
        hr = surface->Lock(nullptr, &test, DDLOCK_WAIT, nullptr);
        if (hr == DDERR_UNSUPPORTED)
            flags |= DDS_LOCK_THROUGH_COPY;
        else if (SUCCEEDED(hr))
            surface->Unlock(nullptr);
    }
}

void CDirectDrawSurface::Initialize(IDirectDrawSurface4* existing)
{
    Release();
    // Set before the check, so a null surface leaves an empty wrapper.
    surface = existing;
    if (!existing)
        return;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    HRESULT hr = existing->GetSurfaceDesc(&desc);
    if (FAILED(hr))
    {
        surface = nullptr;
        ThrowDirectDrawError("CDirectDrawSurface::Initialize", hr);
    }
    CPixelFormat f = FromDDPixelFormat(desc.ddpfPixelFormat);
    uint32_t bytes = f.bitsPerPixel / 8;
    // Creation flags of 0 leave out SURFACE_OWNS_MEMORY, so Release never releases a wrapped
    // surface.
    CSurface::Init(desc.dwWidth, desc.dwHeight, f, bytes ? desc.lPitch / int32_t(bytes) : 0, 0, 1);
}

void CDirectDrawSurface::Release()
{
    // A zero pitch marks a wrapper that was never initialized, with nothing to unlock or release.
    if (pitch != 0)
    {
        if (IsLocked())
        {
            // Clears the flag bits outside SURFACE_UNLOCK_MASK before unlocking during teardown.
            flags &= SURFACE_UNLOCK_MASK;
            Unlock();
        }
        if (flags & SURFACE_OWNS_MEMORY)
        {
            if (texture)
                texture->Release();
            palette.Release();
            if (surface)
                surface->Release();
        }
    }
    surface = nullptr;
    copy = nullptr;
    texture = nullptr;
    lockedSurface = nullptr;
    Reset();
}

void CDirectDrawSurface::Lock(uint32_t level)
{
    DDSURFACEDESC2 desc;
    if (!surface)
        ThrowDirectDrawError("CDirectDrawSurface::Lock", DDERR_NOTINITIALIZED);
    if (!(flags & DDS_LOCK_THROUGH_COPY))
    {
        // For a texture, the level is reached through the mip chain; a level past its end locks
        // the last level there is.
        IDirectDrawSurface4* target = (flags & DDS_TEXTURE) ? StepDown(surface, level) : surface;
        // Recorded so Unlock unlocks the same level.
        lockedSurface = target;
        HRESULT hr = LockRetrying(target, desc);
        if (FAILED(hr))
        {
            lockedSurface = nullptr;
            ThrowDirectDrawError("CDirectDrawSurface::Lock", hr);
        }
    }
    else
    {
        IDirectDraw4* dd = GetDirectDraw();
        if (!dd)
            ThrowDirectDrawError("CDirectDrawSurface::Lock", DDERR_NOTINITIALIZED);
        DDSURFACEDESC2 copyDesc{};
        copyDesc.dwSize = sizeof(copyDesc);
        copyDesc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        // The copy has the size of the level, never below 1: 256 at level 3 gives 32, and 4 at
        // level 3 gives 1.
        copyDesc.dwWidth = width >> level ? width >> level : 1;
        copyDesc.dwHeight = height >> level ? height >> level : 1;
        copyDesc.ddpfPixelFormat = ToDDPixelFormat(format);
        copyDesc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
        HRESULT hr = dd->CreateSurface(&copyDesc, &copy, nullptr);
        if (FAILED(hr))
        {
            copy = nullptr;
            ThrowDirectDrawError("CDirectDrawSurface::Lock", hr);
        }
        hr = LockRetrying(copy, desc);
        if (FAILED(hr))
        {
            copy->Release();
            copy = nullptr;
            ThrowDirectDrawError("CDirectDrawSurface::Lock", hr);
        }
    }
    // The surface's size is replaced by the locked level's size until Unlock restores it.
    savedWidth = width;
    savedHeight = height;
    if (desc.dwFlags & DDSD_PITCH)
    {
        width = desc.dwWidth;
        height = desc.dwHeight;
        uint32_t bytes = format.bitsPerPixel / 8;
        // Converted to pixels when the lock reports a pitch; otherwise a linear size is kept as it
        // stands.
        pitch = bytes ? desc.lPitch / int32_t(bytes) : desc.lPitch;
    }
    else if (desc.dwFlags & DDSD_LINEARSIZE)
        pitch = int32_t(desc.dwLinearSize);
    lockedLevel = level;
    pixels = static_cast<uint8_t*>(desc.lpSurface);
}

void CDirectDrawSurface::Unlock()
{
    if (!(flags & DDS_LOCK_THROUGH_COPY))
    {
        if (lockedSurface)
        {
            HRESULT hr = lockedSurface->Unlock(nullptr);
            if (FAILED(hr))
                ThrowDirectDrawError("CDirectDrawSurface::Unlock", hr);
        }
        width = savedWidth;
        height = savedHeight;
        lockedSurface = nullptr;
        return;
    }
    if (!copy)
        return;
    HRESULT hr = copy->Unlock(nullptr);
    if (FAILED(hr))
        ThrowDirectDrawError("CDirectDrawSurface::Unlock", hr);
    IDirect3DTexture2* from = nullptr;
    IDirect3DTexture2* to = nullptr;
    hr = copy->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&from));
    if (SUCCEEDED(hr))
        hr = StepDown(surface, lockedLevel)->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&to));
    if (SUCCEEDED(hr))
        hr = to->Load(from);
    if (to)
        to->Release();
    if (from)
        from->Release();
    // The copy is released and the size restored before any failure is thrown, so a failed load
    // leaves nothing locked.
    copy->Release();
    copy = nullptr;
    width = savedWidth;
    height = savedHeight;
    if (FAILED(hr))
        ThrowDirectDrawError("CDirectDrawSurface::Unlock", hr);
}

HDC CDirectDrawSurface::GetDC()
{
    if (!surface)
        ThrowDirectDrawError("CDirectDrawSurface::GetDC", DDERR_NOTINITIALIZED);
    HDC dc = nullptr;
    HRESULT hr = DDERR_WASSTILLDRAWING;
    // Repeats only while the surface is still drawing, at most TRANSIENT_RETRY_LIMIT times.
    for (int attempt = 0; attempt < TRANSIENT_RETRY_LIMIT && hr == DDERR_WASSTILLDRAWING; ++attempt)
        hr = surface->GetDC(&dc);
    if (FAILED(hr))
        ThrowDirectDrawError("CDirectDrawSurface::GetDC", hr);
    return dc;
}

void CDirectDrawSurface::ReleaseDC(HDC dc)
{
    if (!surface)
        ThrowDirectDrawError("CDirectDrawSurface::ReleaseDC", DDERR_NOTINITIALIZED);
    HRESULT hr = surface->ReleaseDC(dc);
    if (FAILED(hr))
        ThrowDirectDrawError("CDirectDrawSurface::ReleaseDC", hr);
}

void CDirectDrawSurface::Restore()
{
    // Only a lost surface is restored; its contents must then be drawn again by the caller.
    if (surface && surface->IsLost() == DDERR_SURFACELOST)
        surface->Restore();
}

CDirectDrawSurface& GetBackBuffer()
{
    // Created on first use and never deleted, so its destructor does not run at program exit.
    static CDirectDrawSurface* backBuffer = new CDirectDrawSurface();
    return *backBuffer;
}

CDirectDrawSurface& GetZBuffer()
{
    static CDirectDrawSurface* zBuffer = new CDirectDrawSurface();
    return *zBuffer;
}

// ---------------------------------------------------------------------------------------------
// Fills and copies

void Clear(CDirectDrawSurface& surface, uint32_t colour)
{
    // A locked surface is filled through its mapped memory rather than with Blt.
    if (surface.IsLocked())
    {
        FillSurface(surface, colour);
        return;
    }
    if (!surface.surface)
        ThrowDirectDrawError("Clear", DDERR_NOTINITIALIZED);
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    // The colour is packed into the surface's own pixel format before the fill.
    fx.dwFillColor = PackColor(surface.format, colour);
    HRESULT hr = surface.surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    if (FAILED(hr))
        ThrowDirectDrawError("Clear", hr);
}

void Clear(CDirectDrawSurface& surface, const CScreenRect& rect, uint32_t colour)
{
    if (surface.IsLocked())
    {
        FillRect(surface, rect, colour);
        return;
    }
    if (!surface.surface)
        ThrowDirectDrawError("Clear", DDERR_NOTINITIALIZED);
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = PackColor(surface.format, colour);
    RECT r = ToWin32(rect);
    HRESULT hr = surface.surface->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    if (FAILED(hr))
        ThrowDirectDrawError("Clear", hr);
}

void Blit(CDirectDrawSurface& destination, CDirectDrawSurface& source, uint32_t blitFlags)
{
    // If either surface is locked, the copy is done in software on the mapped memory.
    if (destination.IsLocked() || source.IsLocked())
    {
        BlitSurface(destination, source);
        return;
    }
    if (!destination.surface || !source.surface)
        ThrowDirectDrawError("Blit", DDERR_NOTINITIALIZED);
    HRESULT hr = destination.surface->Blt(nullptr, source.surface, nullptr, blitFlags, nullptr);
    if (FAILED(hr))
        ThrowDirectDrawError("Blit", hr);
}

void Blit(CDirectDrawSurface& destination, const CScreenRect& destinationRect, CDirectDrawSurface& source,
          const CScreenRect& sourceRect, uint32_t blitFlags)
{
    if (destination.IsLocked() || source.IsLocked())
    {
        BlitSurface(destination, source);
        return;
    }
    if (!destination.surface || !source.surface)
        ThrowDirectDrawError("Blit", DDERR_NOTINITIALIZED);
    RECT d = ToWin32(destinationRect), s = ToWin32(sourceRect);
    HRESULT hr = destination.surface->Blt(&d, source.surface, &s, blitFlags, nullptr);
    if (FAILED(hr))
        ThrowDirectDrawError("Blit", hr);
}
