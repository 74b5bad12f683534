// The Direct3D objects reached from a DirectDraw object: IDirect3D3 with its device and
// z-buffer enumerations, and the few device, viewport and texture calls of the display layer.
//
// The Direct3D device is drawn on the CPU by the 3D layer, which installs its factory with
// SetDirect3DFactory. Without one, IDirectDraw4::QueryInterface(IID_IDirect3D3) gives an
// IDirect3D3 that reports no device, so callers take their software path.
#pragma once
#include "platform/ddraw/DirectDraw.h"

#include <cstdint>

using D3DVALUE = float;

// The device description (DirectX 6 layout, the fields the display layer reads).
struct D3DPRIMCAPS
{
    DWORD dwSize;
    DWORD dwMiscCaps;
    DWORD dwRasterCaps;
    DWORD dwZCmpCaps;
    DWORD dwSrcBlendCaps;
    DWORD dwDestBlendCaps;
    DWORD dwAlphaCmpCaps;
    DWORD dwShadeCaps;
    DWORD dwTextureCaps;
    DWORD dwTextureFilterCaps;
    DWORD dwTextureBlendCaps;
    DWORD dwTextureAddressCaps;
    DWORD dwStippleWidth;
    DWORD dwStippleHeight;
};

struct D3DDEVICEDESC
{
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwColorModel;
    DWORD dwDevCaps;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    DWORD dwDeviceRenderBitDepth;
    DWORD dwDeviceZBufferBitDepth;
    DWORD dwMaxBufferSize;
    DWORD dwMaxVertexCount;
    DWORD dwMinTextureWidth, dwMinTextureHeight;
    DWORD dwMaxTextureWidth, dwMaxTextureHeight;
};

constexpr DWORD D3DDEVCAPS_TEXTUREVIDEOMEMORY = 0x200;
constexpr DWORD D3DDEVCAPS_TEXTURENONLOCALVIDMEM = 0x1000;
constexpr DWORD D3DPRASTERCAPS_ZBUFFERLESSHSR = 0x8000;

struct D3DVIEWPORT2
{
    DWORD dwSize;
    DWORD dwX;
    DWORD dwY;
    DWORD dwWidth;
    DWORD dwHeight;
    D3DVALUE dvClipX;
    D3DVALUE dvClipY;
    D3DVALUE dvClipWidth;
    D3DVALUE dvClipHeight;
    D3DVALUE dvMinZ;
    D3DVALUE dvMaxZ;
};

struct D3DRECT
{
    LONG x1, y1, x2, y2;
};

constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
constexpr DWORD D3DCLEAR_STENCIL = 0x4;

class IDirect3DTexture2
{
public:
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    // Copies the source texture's pixels into this one (same size and format).
    virtual HRESULT Load(IDirect3DTexture2* source) = 0;
    // The surface the texture is an interface of (no reference added).
    virtual IDirectDrawSurface4* GetSurface() = 0;

protected:
    virtual ~IDirect3DTexture2() = default;
};

class IDirect3DViewport3
{
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual HRESULT SetViewport2(D3DVIEWPORT2* viewport) = 0;
    virtual HRESULT GetViewport2(D3DVIEWPORT2* viewport) = 0;
    virtual HRESULT Clear2(DWORD count, D3DRECT* rects, DWORD flags, DWORD colour, D3DVALUE z, DWORD stencil) = 0;

protected:
    virtual ~IDirect3DViewport3() = default;
};

using LPD3DENUMPIXELFORMATSCALLBACK = HRESULT (*)(DDPIXELFORMAT* format, LPVOID context);

class IDirect3DDevice3
{
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual HRESULT AddViewport(IDirect3DViewport3* viewport) = 0;
    virtual HRESULT SetCurrentViewport(IDirect3DViewport3* viewport) = 0;
    virtual HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) = 0;

protected:
    virtual ~IDirect3DDevice3() = default;
};

using LPD3DENUMDEVICESCALLBACK = HRESULT (*)(GUID* guid, char* description, char* name, D3DDEVICEDESC* hardware,
                                             D3DDEVICEDESC* software, LPVOID context);

class IDirect3D3
{
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) = 0;
    virtual HRESULT EnumZBufferFormats(REFGUID device, LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) = 0;
    virtual HRESULT CreateDevice(REFGUID device, IDirectDrawSurface4* target, IDirect3DDevice3** out, void* outer) = 0;
    virtual HRESULT CreateViewport(IDirect3DViewport3** out, void* outer) = 0;

protected:
    virtual ~IDirect3D3() = default;
};

// The identifier of the null device, which the engine never lists.
extern const GUID IID_IDirect3DNullDevice;

// Makes the IDirect3D3 of a DirectDraw object. Installed by the 3D layer; null removes it.
using Direct3DFactory = HRESULT (*)(IDirectDraw4* directDraw, IDirect3D3** out);
void SetDirect3DFactory(Direct3DFactory factory);
