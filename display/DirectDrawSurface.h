// The surface that lives in DirectDraw: off-screen pictures, textures with their mip chains,
// the back buffer and the z-buffer; and the palette, a surface whose pixels are its entries.
#pragma once
#include "display/ScreenRect.h"
#include "display/Surface.h"
#include "platform/ddraw/Direct3D.h"
#include "platform/ddraw/DirectDraw.h"

#include <cstdint>

// Creation flags.
enum : uint32_t
{
    DDS_TEXTURE = 0x1,
    DDS_SYSTEM_MEMORY = 0x2,
    DDS_VIDEO_MEMORY = 0x4,
    DDS_AGP_MEMORY = 0x8,
    DDS_MANAGED = 0x10,
    DDS_STATIC = 0x20,
    DDS_DYNAMIC = 0x40,
    DDS_ZBUFFER = 0x80,
    DDS_STAGE_MASK = 0x700,
    DDS_MIPMAPS = 0x100000,
    DDS_LOCK_THROUGH_COPY = 0x1000000,
};

class CDirectDrawPalette : public CSurface
{
public:
    CDirectDrawPalette() = default;
    ~CDirectDrawPalette() override;

    // count entries of four bytes (red, green, blue, flags); 2, 4, 16 or 256 get a DirectDraw
    // palette, other counts only the entries.
    void Initialize(uint32_t count);
    void Release();
    void Lock(uint32_t level) override;
    // Uploads the entries into the DirectDraw palette.
    void Unlock() override;

    IDirectDrawPalette* palette = nullptr;
};

class CDirectDrawSurface : public CSurface
{
public:
    CDirectDrawSurface() = default;
    CDirectDrawSurface(uint32_t width, uint32_t height, const CPixelFormat& format, uint32_t creationFlags);
    explicit CDirectDrawSurface(IDirectDrawSurface4* existing);
    ~CDirectDrawSurface() override;

    // Creates the DirectDraw surface; without a DirectDraw object only releases the old one.
    void Initialize(uint32_t width, uint32_t height, const CPixelFormat& format, uint32_t creationFlags);
    // Wraps a surface made elsewhere: not owned, one level, flags 0.
    void Initialize(IDirectDrawSurface4* existing);
    void Release();

    void Lock(uint32_t level) override;
    void Unlock() override;

    HDC GetDC();
    void ReleaseDC(HDC dc);
    // Restores the surface when DirectDraw reports it lost (its pixels are not brought back).
    void Restore();

    IDirectDrawSurface4* surface = nullptr;
    IDirectDrawSurface4* copy = nullptr;
    IDirectDrawSurface4* lockedSurface = nullptr;
    uint32_t savedWidth = 0;
    uint32_t savedHeight = 0;
    uint32_t lockedLevel = 0;
    CDirectDrawPalette palette;
    IDirect3DTexture2* texture = nullptr;
};

// The back buffer, the usual target of 2D drawing, and the z-buffer.
CDirectDrawSurface& GetBackBuffer();
CDirectDrawSurface& GetZBuffer();

// Fills the whole surface, or the rectangle (inclusive bounds), with a 0xAARRGGBB colour.
void Clear(CDirectDrawSurface& surface, uint32_t colour);
void Clear(CDirectDrawSurface& surface, const CScreenRect& rect, uint32_t colour);
// Copies the whole source onto the whole destination, or between rectangles (inclusive
// bounds), stretching when the sizes differ.
void Blit(CDirectDrawSurface& destination, CDirectDrawSurface& source, uint32_t blitFlags);
void Blit(CDirectDrawSurface& destination, const CScreenRect& destinationRect, CDirectDrawSurface& source,
          const CScreenRect& sourceRect, uint32_t blitFlags);
