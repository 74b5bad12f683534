// The Direct3D 6 objects the engine draws with: IDirect3D3 (device enumeration, z-buffer
// formats, device and viewport creation), IDirect3DDevice3 (states, textures, scenes,
// DrawPrimitive of pre-transformed triangles), IDirect3DViewport3 and IDirect3DTexture2. One
// device is offered, "Direct3D HAL", our CPU rasterizer drawing into DirectDraw surfaces.
//
// Objects are reference counted like their COM models: Release deletes at zero. Result codes
// are those of DirectX (their numbers in namespace d3d, D3DTypes.h).
#pragma once
#include "platform/d3d/D3DTypes.h"
#include "platform/d3d/Raster.h"

#include <cstdint>
#include <vector>

class IDirect3D3;
class IDirect3DDevice3;
class IDirect3DViewport3;
class IDirect3DTexture2;

// What the device needs of a DirectDraw surface: its top level's memory while the device
// draws into it or samples it, and the z-buffer attached to it. DirectDraw surfaces implement
// it. The device keeps a reference on every surface it holds.
class IDirect3DSurfaceMemory
{
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // The memory for the length of one device call; DDERR_SURFACELOST when the surface is lost.
    // The memory may be read and written until EndDeviceAccess.
    virtual HRESULT BeginDeviceAccess(d3d::SurfaceView& view) = 0;
    virtual void EndDeviceAccess() = 0;
    // The z-buffer attached to this surface, or null (no reference is added).
    virtual IDirect3DSurfaceMemory* GetAttachedDepth() = 0;

protected:
    virtual ~IDirect3DSurfaceMemory() = default;
};

using LPD3DENUMDEVICESCALLBACK = HRESULT (*)(GUID* guid, char* description, char* name, D3DDEVICEDESC* hardware,
                                             D3DDEVICEDESC* software, void* context);
using LPD3DENUMPIXELFORMATSCALLBACK = HRESULT (*)(DDPIXELFORMAT* format, void* context);

// The name and description the device is enumerated with.
constexpr const char* kD3DHalDeviceName = "Direct3D HAL";
constexpr const char* kD3DHalDeviceDescription = "CPU rasterizer behind Direct3D HAL";

// The descriptions the device is enumerated with (hardware, then emulation).
D3DDEVICEDESC GetD3DHalDescription();
D3DDEVICEDESC GetD3DEmulationDescription();

// Creates the Direct3D object (what IDirectDraw4 answers for IID_IDirect3D3).
HRESULT Direct3DCreate(IDirect3D3** out);
// The texture interface of a texture surface (what a DirectDraw surface answers for
// IID_IDirect3DTexture2). It holds a reference on the surface.
HRESULT CreateDirect3DTexture(IDirect3DSurfaceMemory* surface, IDirect3DTexture2** out);

class IDirect3D3
{
public:
    ULONG AddRef();
    ULONG Release();
    // Reports "Direct3D HAL" (identifier IID_IDirect3DHALDevice).
    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void* context);
    // The 16- and 32-bit z-buffer formats of the device.
    HRESULT EnumZBufferFormats(REFCLSID device, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context);
    // A device drawing into the target, with the z-buffer attached to the target when there is one.
    HRESULT CreateDevice(REFCLSID device, IDirect3DSurfaceMemory* target, IDirect3DDevice3** out,
                         void* outer = nullptr);
    HRESULT CreateViewport(IDirect3DViewport3** out, void* outer = nullptr);

private:
    friend HRESULT Direct3DCreate(IDirect3D3**);
    IDirect3D3() = default;
    ~IDirect3D3() = default;
    ULONG m_Refs = 1;
};

class IDirect3DTexture2
{
public:
    ULONG AddRef();
    ULONG Release();
    // Copies the source texture's pixels into this one (same size and format).
    HRESULT Load(IDirect3DTexture2* source);
    IDirect3DSurfaceMemory* GetSurface() const { return m_Surface; }

private:
    friend HRESULT CreateDirect3DTexture(IDirect3DSurfaceMemory*, IDirect3DTexture2**);
    explicit IDirect3DTexture2(IDirect3DSurfaceMemory* surface);
    ~IDirect3DTexture2();
    ULONG m_Refs = 1;
    IDirect3DSurfaceMemory* m_Surface;
};

class IDirect3DViewport3
{
public:
    ULONG AddRef();
    ULONG Release();
    HRESULT SetViewport2(D3DVIEWPORT2* data);
    HRESULT GetViewport2(D3DVIEWPORT2* data);
    // Clears the rectangles (none: the whole viewport), each clipped to the viewport, in the
    // target (D3DCLEAR_TARGET) and the z-buffer (D3DCLEAR_ZBUFFER).
    HRESULT Clear2(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil);

private:
    friend class IDirect3D3;
    friend class IDirect3DDevice3;
    IDirect3DViewport3() = default;
    ~IDirect3DViewport3() = default;
    d3d::PixelRect Rect() const;
    ULONG m_Refs = 1;
    IDirect3DDevice3* m_Device = nullptr;
    bool m_Set = false;
    D3DVIEWPORT2 m_Data = {};
};

class IDirect3DDevice3
{
public:
    ULONG AddRef();
    ULONG Release();
    HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* software);
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context);
    HRESULT GetDirect3D(IDirect3D3** out);
    HRESULT GetRenderTarget(IDirect3DSurfaceMemory** out);

    HRESULT AddViewport(IDirect3DViewport3* viewport);
    HRESULT DeleteViewport(IDirect3DViewport3* viewport);
    HRESULT SetCurrentViewport(IDirect3DViewport3* viewport);
    HRESULT GetCurrentViewport(IDirect3DViewport3** out);

    HRESULT BeginScene();
    HRESULT EndScene();

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value);
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value);
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value);
    // Stage 0 only (the device samples one texture); null unbinds.
    HRESULT SetTexture(DWORD stage, IDirect3DTexture2* texture);
    HRESULT GetTexture(DWORD stage, IDirect3DTexture2** out);
    // Stored and given back; pre-transformed vertices do not use them.
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix);

    // Triangle lists, strips and fans of pre-transformed vertices (D3DFVF_XYZRHW with optional
    // diffuse, specular and texture coordinates), at most D3DMAXNUMVERTICES, between
    // BeginScene and EndScene, clipped to the current viewport.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices, DWORD count, DWORD flags);

private:
    friend class IDirect3D3;
    friend class IDirect3DViewport3;
    IDirect3DDevice3(IDirect3D3* owner, IDirect3DSurfaceMemory* target, IDirect3DSurfaceMemory* depth);
    ~IDirect3DDevice3();
    void BuildRasterState(d3d::RasterState& out) const;
    HRESULT Clear(const d3d::PixelRect& viewport, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                  D3DVALUE z);

    ULONG m_Refs = 1;
    IDirect3D3* m_Owner;
    IDirect3DSurfaceMemory* m_Target;
    IDirect3DSurfaceMemory* m_Depth;
    std::vector<IDirect3DViewport3*> m_Viewports;
    IDirect3DViewport3* m_Current = nullptr;
    bool m_InScene = false;
    DWORD m_RenderStates[D3DRENDERSTATE_COUNT] = {};
    DWORD m_StageStates[D3DMAXTEXTURESTAGES][D3DTSS_COUNT] = {};
    IDirect3DTexture2* m_Textures[D3DMAXTEXTURESTAGES] = {};
    D3DMATRIX m_Transforms[3] = {};
};
