// The Direct3D objects reached from a DirectDraw object: IDirect3D3 with its device and
// z-buffer enumerations, the device that draws pre-transformed triangles, its viewport, and
// the texture interface of texture surfaces. Names, records and values are in
// platform/ddraw/D3DTypes.h.
//
// The Direct3D device is drawn on the CPU by platform/d3d, which installs its factory with
// SetDirect3DFactory (InstallDirect3DDevice). Without one, IDirectDraw4::QueryInterface
// (IID_IDirect3D3) gives an IDirect3D3 that reports no device, so callers take their software
// path.
#pragma once
#include "platform/ddraw/D3DTypes.h"
#include "platform/ddraw/DirectDraw.h"

#include <cstdint>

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

// What the Direct3D device reads of a surface: the memory of its top level while it draws into
// it or samples it, taken without the application's lock. Surfaces answer QueryInterface with
// IID_IDirect3DSurfaceMemory.
class IDirect3DSurfaceMemory
{
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    // Width, height, pitch, pixel format and lpSurface of the surface as it is now (a flip moves
    // the memory); DDERR_SURFACELOST while it is lost.
    virtual HRESULT GetDeviceMemory(DDSURFACEDESC2* desc) = 0;

protected:
    virtual ~IDirect3DSurfaceMemory() = default;
};

class IDirect3DViewport3
{
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual HRESULT SetViewport2(D3DVIEWPORT2* viewport) = 0;
    virtual HRESULT GetViewport2(D3DVIEWPORT2* viewport) = 0;
    // Clears the rectangles (none: the whole viewport), each clipped to the viewport.
    virtual HRESULT Clear2(DWORD count, D3DRECT* rects, DWORD flags, DWORD colour, D3DVALUE z, DWORD stencil) = 0;

protected:
    virtual ~IDirect3DViewport3() = default;
};

using LPD3DENUMPIXELFORMATSCALLBACK = HRESULT (*)(DDPIXELFORMAT* format, LPVOID context);

class IDirect3D3;

// The device. Operations that an implementation does not offer answer DDERR_UNSUPPORTED.
class IDirect3DDevice3
{
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual HRESULT AddViewport(IDirect3DViewport3* viewport) = 0;
    virtual HRESULT SetCurrentViewport(IDirect3DViewport3* viewport) = 0;
    virtual HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) = 0;

    virtual HRESULT GetCaps(D3DDEVICEDESC*, D3DDEVICEDESC*) { return kUnsupported; }
    virtual HRESULT GetDirect3D(IDirect3D3**) { return kUnsupported; }
    virtual HRESULT GetRenderTarget(IDirectDrawSurface4**) { return kUnsupported; }
    virtual HRESULT DeleteViewport(IDirect3DViewport3*) { return kUnsupported; }
    virtual HRESULT GetCurrentViewport(IDirect3DViewport3**) { return kUnsupported; }
    virtual HRESULT BeginScene() { return kUnsupported; }
    virtual HRESULT EndScene() { return kUnsupported; }
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) { return kUnsupported; }
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD*) { return kUnsupported; }
    virtual HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) { return kUnsupported; }
    virtual HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) { return kUnsupported; }
    virtual HRESULT SetTexture(DWORD, IDirect3DTexture2*) { return kUnsupported; }
    virtual HRESULT GetTexture(DWORD, IDirect3DTexture2**) { return kUnsupported; }
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) { return kUnsupported; }
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) { return kUnsupported; }
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE, DWORD, LPVOID, DWORD, DWORD) { return kUnsupported; }

protected:
    virtual ~IDirect3DDevice3() = default;
    static constexpr HRESULT kUnsupported = DDERR_UNSUPPORTED;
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
extern const IID IID_IDirect3DSurfaceMemory;

// Makes the IDirect3D3 of a DirectDraw object. Installed by the 3D layer; null removes it.
using Direct3DFactory = HRESULT (*)(IDirectDraw4* directDraw, IDirect3D3** out);
void SetDirect3DFactory(Direct3DFactory factory);
