// The Direct3D objects over the rasterizer.
#include "platform/d3d/Direct3D.h"

#include "platform/d3d/Raster.h"
#include "platform/system/RefCounted.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace d3d;

namespace
{
// Triangle capabilities for the HAL description; fields not set here stay zero, so those features
// are reported as absent.
D3DPRIMCAPS TriangleCaps()
{
    D3DPRIMCAPS c = {};
    c.dwSize = sizeof(D3DPRIMCAPS);
    c.dwMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
    c.dwRasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_SUBPIXEL;
    c.dwZCmpCaps = D3DPCMPCAPS_ALL;
    c.dwSrcBlendCaps = D3DPBLENDCAPS_ALL;
    c.dwDestBlendCaps = D3DPBLENDCAPS_ALL;
    c.dwAlphaCmpCaps = D3DPCMPCAPS_ALL;
    c.dwShadeCaps = D3DPSHADECAPS_COLORFLATRGB | D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARFLATRGB |
                    D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAFLATBLEND |
                    D3DPSHADECAPS_ALPHAGOURAUDBLEND;
    c.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA;
    c.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR | D3DPTFILTERCAPS_MINFPOINT |
                            D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    c.dwTextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP;
    return c;
}

// A zero alpha mask leaves out DDPF_ALPHAPIXELS: r5g6b5 passes 0 and gets DDPF_RGB alone, while
// a1r5g5b5 passes 0x8000 and gets both flags.
DDPIXELFORMAT RgbFormat(DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a)
{
    DDPIXELFORMAT f = {};
    f.dwSize = sizeof(DDPIXELFORMAT);
    f.dwFlags = DDPF_RGB | (a ? DWORD(DDPF_ALPHAPIXELS) : 0u);
    f.dwRGBBitCount = bits;
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    f.dwRGBAlphaBitMask = a;
    return f;
}

// Depth-only formats carry no stencil bits, which is why Clear refuses D3DCLEAR_STENCIL.
DDPIXELFORMAT DepthFormat(DWORD bits, DWORD mask)
{
    DDPIXELFORMAT f = {};
    f.dwSize = sizeof(DDPIXELFORMAT);
    f.dwFlags = DDPF_ZBUFFER;
    f.dwZBufferBitDepth = bits;
    f.dwZBitMask = mask;
    return f;
}

// Texture formats in the order they are reported.
std::vector<DDPIXELFORMAT> TextureFormats()
{
    // A new vector is built on every call; EnumTextureFormats hands out pointers into it that are
    // valid only while the callback runs.
    return {
        RgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u), // a8r8g8b8
        RgbFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000),      // a4r4g4b4
        RgbFormat(16, 0xF800, 0x07E0, 0x001F, 0),           // r5g6b5
        RgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0),           // x8r8g8b8
        RgbFormat(16, 0x7C00, 0x03E0, 0x001F, 0),           // r5g5b5
        RgbFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000),      // a1r5g5b5
    };
}

// Reads one vertex of a pre-transformed format.
struct VertexLayout
{
    // Bytes from one vertex to the next, as MakeLayout computes them; it also counts texture pairs
    // beyond the two that Read keeps.
    uint32_t stride;
    int32_t diffuse;  // offset or -1
    int32_t specular; // offset or -1
    int32_t tex;      // offset of the first pair or -1
    uint32_t texCount;

    // The 16 position bytes are copied into v starting at x, so Vertex must hold the four position
    // floats together from x on. A missing diffuse reads as 0xFFFFFFFF (opaque white) and a
    // missing specular reads as 0. memcpy is used because the source may not be aligned.
    void Read(const uint8_t* p, Vertex& v) const
    {
        std::memcpy(&v.x, p, 16);
        v.diffuse = 0xFFFFFFFFu;
        v.specular = 0;
        if (diffuse >= 0)
            std::memcpy(&v.diffuse, p + diffuse, 4);
        if (specular >= 0)
            std::memcpy(&v.specular, p + specular, 4);
        // Only the first two coordinate sets are kept, each a u then v float 8 bytes apart; any
        // set beyond texCount reads as zero.
        for (uint32_t k = 0; k < 2; ++k)
        {
            if (k < texCount)
            {
                std::memcpy(&v.tu[k], p + tex + 8 * k, 4);
                std::memcpy(&v.tv[k], p + tex + 8 * k + 4, 4);
            }
            else
            {
                v.tu[k] = 0.0f;
                v.tv[k] = 0.0f;
            }
        }
    }
};

// Accepts only pre-transformed XYZRHW vertices with optional diffuse, specular and up to 8 texture
// pairs, packed in that order. For XYZRHW|DIFFUSE|SPECULAR|TEX1 that gives diffuse at 16, specular
// at 20, tex at 24 and a stride of 32. For XYZRHW|TEX2 it gives tex at 16 and a stride of 32.
bool MakeLayout(DWORD fvf, VertexLayout& layout)
{
    if ((fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZRHW)
        return false;
    // Any bit outside the allowed fields (normals, untransformed positions and so on) rejects the
    // format instead of silently mis-reading the stride.
    if (fvf & ~(D3DFVF_POSITION_MASK | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK))
        return false;
    uint32_t texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (texCount > 8)
        return false;
    uint32_t offset = 16;
    layout.diffuse = -1;
    layout.specular = -1;
    layout.tex = -1;
    if (fvf & D3DFVF_DIFFUSE)
    {
        layout.diffuse = static_cast<int32_t>(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR)
    {
        layout.specular = static_cast<int32_t>(offset);
        offset += 4;
    }
    if (texCount)
        layout.tex = static_cast<int32_t>(offset);
    layout.texCount = texCount;
    layout.stride = offset + 8 * texCount;
    return true;
}

// The memory of a surface as the rasterizer sees it.
HRESULT ViewOf(IDirect3DSurfaceMemory* memory, SurfaceView& view)
{
    // Cleared first, so a failed GetDeviceMemory leaves an empty view instead of stale fields.
    view = SurfaceView();
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    HRESULT hr = memory->GetDeviceMemory(&desc);
    if (FAILED(hr))
        return hr;
    const DDPIXELFORMAT& f = desc.ddpfPixelFormat;
    view.bits = static_cast<uint8_t*>(desc.lpSurface);
    view.pitch = desc.lPitch;
    view.width = desc.dwWidth;
    view.height = desc.dwHeight;
    view.kind = PixelKindFromMasks(f.dwFlags, f.dwRGBBitCount, f.dwRBitMask, f.dwGBitMask, f.dwBBitMask,
                                   f.dwRGBAlphaBitMask);
    // The memory must hold the rows it claims.
    if (!view.bits || view.width > 0x10000 || view.height > 0x10000 ||
        (view.kind != PixelKind::Unknown &&
         static_cast<std::ptrdiff_t>(view.width * BytesPerPixel(view.kind)) > (view.pitch < 0 ? -view.pitch : view.pitch)))
        view.kind = PixelKind::Unknown;
    // A surface that failed the check still returns D3D_OK with kind Unknown. Callers catch it by
    // kind, as CreateDevice does through IsTargetKind and IsDepthKind. For example, width 640 at 4
    // bytes needs 2560, which exceeds a pitch of 2048, so the kind becomes Unknown. A negative
    // pitch is compared by its size.
    return D3D_OK;
}

// The device-memory interface of a surface, or null.
IDirect3DSurfaceMemory* MemoryOf(IDirectDrawSurface4* surface)
{
    // On success the returned interface carries a reference that the caller must Release, as every
    // caller here does.
    void* memory = nullptr;
    if (!surface || FAILED(surface->QueryInterface(IID_IDirect3DSurfaceMemory, &memory)))
        return nullptr;
    return static_cast<IDirect3DSurfaceMemory*>(memory);
}

class CDeviceImpl;
class CViewportImpl;

// The viewports of this layer alive now: a device takes no other.
std::vector<CViewportImpl*>& LiveViewports()
{
    // Registry of the viewports created by CreateViewport: the constructor adds each one and the
    // destructor removes it. AddViewport checks against this list before treating a pointer as a
    // CViewportImpl.
    static std::vector<CViewportImpl*> live;
    return live;
}

class CViewportImpl final : public TRefCounted<IDirect3DViewport3>
{
public:
    CViewportImpl() { LiveViewports().push_back(this); }

    HRESULT SetViewport2(D3DVIEWPORT2* data) override;
    HRESULT GetViewport2(D3DVIEWPORT2* data) override;
    HRESULT Clear2(DWORD count, D3DRECT* rects, DWORD flags, DWORD colour, D3DVALUE z, DWORD stencil) override;

    PixelRect Rect() const;
    // Set by AddViewport and cleared by DeleteViewport and by the device's destructor; no
    // reference is held, and while it is non-null AddViewport refuses the viewport.
    CDeviceImpl* m_Device = nullptr;
    // False until SetViewport2 succeeds; Clear2, GetViewport2 and DrawPrimitive refuse to use the
    // data until then.
    bool m_Set = false;
    D3DVIEWPORT2 m_Data = {};

private:
    ~CViewportImpl() override
    {
        auto& live = LiveViewports();
        // find always succeeds here because the constructor added this pointer.
        live.erase(std::find(live.begin(), live.end(), this));
    }
};

class CDeviceImpl final : public TRefCounted<IDirect3DDevice3>
{
public:
    CDeviceImpl(IDirect3D3* owner, IDirectDrawSurface4* target, IDirect3DSurfaceMemory* targetMemory,
                IDirectDrawSurface4* depth, IDirect3DSurfaceMemory* depthMemory);

    HRESULT AddViewport(IDirect3DViewport3* viewport) override;
    HRESULT SetCurrentViewport(IDirect3DViewport3* viewport) override;
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) override;
    HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* software) override;
    HRESULT GetDirect3D(IDirect3D3** out) override;
    HRESULT GetRenderTarget(IDirectDrawSurface4** out) override;
    HRESULT DeleteViewport(IDirect3DViewport3* viewport) override;
    HRESULT GetCurrentViewport(IDirect3DViewport3** out) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DTexture2* texture) override;
    HRESULT GetTexture(DWORD stage, IDirect3DTexture2** out) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, LPVOID vertices, DWORD count,
                          DWORD flags) override;

    HRESULT Clear(const PixelRect& viewport, DWORD count, const D3DRECT* rects, DWORD flags, DWORD colour,
                  D3DVALUE z);

private:
    ~CDeviceImpl() override;
    void BuildRasterState(RasterState& out) const;

    // Owner and target are AddRef'd by the constructor. The two memory interfaces and m_Depth
    // arrive already holding references from CreateDevice, which the device adopts. All of them
    // are released in the destructor.
    IDirect3D3* m_Owner;
    IDirectDrawSurface4* m_Target;
    IDirect3DSurfaceMemory* m_TargetMemory;
    IDirectDrawSurface4* m_Depth;
    IDirect3DSurfaceMemory* m_DepthMemory;
    std::vector<CViewportImpl*> m_Viewports;
    // Borrowed from m_Viewports, which holds the reference; DeleteViewport clears it before
    // releasing.
    CViewportImpl* m_Current = nullptr;
    bool m_InScene = false;
    // Resized, not rebuilt, on each draw, so its capacity is reused from one draw to the next.
    std::vector<Vertex> m_Batch; // the triangles of the draw in progress
    // Indexed directly by the state value; index 0 is never accepted by Set/GetRenderState.
    DWORD m_RenderStates[D3DRENDERSTATE_COUNT] = {};
    DWORD m_StageStates[D3DMAXTEXTURESTAGES][D3DTSS_COUNT] = {};
    IDirect3DTexture2* m_Textures[D3DMAXTEXTURESTAGES] = {};
    // World, view and projection, stored at state - 1.
    D3DMATRIX m_Transforms[3] = {};
};

class CDirect3DImpl final : public TRefCounted<IDirect3D3>
{
public:
    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) override;
    HRESULT EnumZBufferFormats(REFGUID device, LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) override;
    HRESULT CreateDevice(REFGUID device, IDirectDrawSurface4* target, IDirect3DDevice3** out, void* outer) override;
    HRESULT CreateViewport(IDirect3DViewport3** out, void* outer) override;

private:
    ~CDirect3DImpl() override = default;
};
} // namespace

// Describes the one device this layer offers. dwFVFCaps 2 matches the two coordinate sets
// VertexLayout keeps, and wMaxSimultaneousTextures 1 matches SetTexture taking a texture only on
// stage 0.
D3DDEVICEDESC GetD3DHalDescription()
{
    D3DDEVICEDESC d = {};
    d.dwSize = sizeof(D3DDEVICEDESC);
    d.dwFlags = D3DDD_COLORMODEL | D3DDD_DEVCAPS | D3DDD_TRANSFORMCAPS | D3DDD_LIGHTINGCAPS | D3DDD_BCLIPPING |
                D3DDD_LINECAPS | D3DDD_TRICAPS | D3DDD_DEVICERENDERBITDEPTH | D3DDD_DEVICEZBUFFERBITDEPTH |
                D3DDD_MAXBUFFERSIZE | D3DDD_MAXVERTEXCOUNT;
    d.dcmColorModel = D3DCOLOR_RGB;
    d.dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY |
                  D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP |
                  D3DDEVCAPS_HWRASTERIZATION;
    d.dtcTransformCaps.dwSize = sizeof(D3DTRANSFORMCAPS);
    d.bClipping = 1;
    d.dlcLightingCaps.dwSize = sizeof(D3DLIGHTINGCAPS);
    d.dpcLineCaps.dwSize = sizeof(D3DPRIMCAPS);
    d.dpcTriCaps = TriangleCaps();
    d.dwDeviceRenderBitDepth = DDBD_16 | DDBD_32;
    d.dwDeviceZBufferBitDepth = DDBD_16 | DDBD_32;
    d.dwMaxVertexCount = D3DMAXNUMVERTICES;
    d.dwMinTextureWidth = 1;
    d.dwMinTextureHeight = 1;
    d.dwMaxTextureWidth = 4096;
    d.dwMaxTextureHeight = 4096;
    d.dwMaxTextureRepeat = 32768;
    d.dwMaxAnisotropy = 1;
    d.dwFVFCaps = 2; // texture coordinate sets
    d.dwTextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                        D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD;
    d.wMaxTextureBlendStages = kStageCount;
    d.wMaxSimultaneousTextures = 1;
    return d;
}

// Only dwSize is set, so the software description reports no capabilities.
D3DDEVICEDESC GetD3DEmulationDescription()
{
    D3DDEVICEDESC d = {};
    d.dwSize = sizeof(D3DDEVICEDESC);
    return d;
}


// The DirectDraw object is not used; the caller receives the new object as created, with no extra
// AddRef.
HRESULT CreateDirect3D(IDirectDraw4*, IDirect3D3** out)
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = new CDirect3DImpl();
    return D3D_OK;
}

void InstallDirect3DDevice()
{
    SetDirect3DFactory(&CreateDirect3D);
}

// ---------------------------------------------------------------------------------------------
// IDirect3D3

HRESULT CDirect3DImpl::EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context)
{
    // Reports exactly one device; the callback's answer is ignored since there is nothing more to
    // enumerate.
    if (!callback)
        return DDERR_INVALIDPARAMS;
    // A local copy, so the callback gets a writable GUID without touching the shared constant.
    GUID guid = IID_IDirect3DHALDevice;
    char description[64];
    char name[32];
    // The names are copied into local buffers, truncated to 63 and 31 characters and always
    // terminated.
    std::strncpy(description, kD3DHalDeviceDescription, sizeof(description) - 1);
    description[sizeof(description) - 1] = 0;
    std::strncpy(name, kD3DHalDeviceName, sizeof(name) - 1);
    name[sizeof(name) - 1] = 0;
    D3DDEVICEDESC hardware = GetD3DHalDescription();
    D3DDEVICEDESC software = GetD3DEmulationDescription();
    callback(&guid, description, name, &hardware, &software, context);
    return D3D_OK;
}

HRESULT CDirect3DImpl::EnumZBufferFormats(REFGUID device, LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context)
{
    if (!callback || device != IID_IDirect3DHALDevice)
        return DDERR_INVALIDPARAMS;
    // A 16-bit and a 32-bit depth format, in that order; the callback can stop after the first by
    // returning D3DENUMRET_CANCEL.
    DDPIXELFORMAT formats[] = {DepthFormat(16, 0xFFFF), DepthFormat(32, 0xFFFFFFFFu)};
    for (DDPIXELFORMAT& f : formats)
        if (callback(&f, context) == D3DENUMRET_CANCEL)
            break;
    return D3D_OK;
}

// Aggregation is refused. The target must expose device memory of a kind IsTargetKind accepts, and
// an attached z-buffer, if there is one, must pass IsDepthKind. Each failure path releases exactly
// what has been acquired up to that point.
HRESULT CDirect3DImpl::CreateDevice(REFGUID device, IDirectDrawSurface4* target, IDirect3DDevice3** out, void* outer)
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (outer || !target || device != IID_IDirect3DHALDevice)
        return DDERR_INVALIDPARAMS;
    IDirect3DSurfaceMemory* targetMemory = MemoryOf(target);
    if (!targetMemory)
        return DDERR_INVALIDPARAMS;
    SurfaceView view;
    HRESULT hr = ViewOf(targetMemory, view);
    if (SUCCEEDED(hr) && !IsTargetKind(view.kind))
        hr = DDERR_INVALIDPIXELFORMAT;
    if (FAILED(hr))
    {
        targetMemory->Release();
        return hr;
    }
    // The z-buffer attached to the target, if any.
    IDirectDrawSurface4* depth = nullptr;
    IDirect3DSurfaceMemory* depthMemory = nullptr;
    DDSCAPS2 caps = {DDSCAPS_ZBUFFER, 0, 0, 0};
    if (SUCCEEDED(target->GetAttachedSurface(&caps, &depth)) && depth)
    {
        depthMemory = MemoryOf(depth);
        // view is reused for the depth check; the target's view has already served its purpose.
        hr = depthMemory ? ViewOf(depthMemory, view) : DDERR_INVALIDPIXELFORMAT;
        if (SUCCEEDED(hr) && !IsDepthKind(view.kind))
            hr = DDERR_INVALIDPIXELFORMAT;
        if (FAILED(hr))
        {
            if (depthMemory)
                depthMemory->Release();
            depth->Release();
            targetMemory->Release();
            return hr;
        }
    }
    *out = new CDeviceImpl(this, target, targetMemory, depth, depthMemory);
    return D3D_OK;
}

HRESULT CDirect3DImpl::CreateViewport(IDirect3DViewport3** out, void* outer)
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (outer)
        return DDERR_INVALIDPARAMS;
    *out = new CViewportImpl();
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// IDirect3DViewport3

HRESULT CViewportImpl::SetViewport2(D3DVIEWPORT2* data)
{
    // The size must match exactly, and the whole record is copied.
    if (!data || data->dwSize != sizeof(D3DVIEWPORT2))
        return DDERR_INVALIDPARAMS;
    m_Data = *data;
    m_Set = true;
    return D3D_OK;
}

HRESULT CViewportImpl::GetViewport2(D3DVIEWPORT2* data)
{
    if (!data)
        return DDERR_INVALIDPARAMS;
    if (!m_Set)
        return D3DERR_VIEWPORTDATANOTSET;
    *data = m_Data;
    return D3D_OK;
}

PixelRect CViewportImpl::Rect() const
{
    // X + width is summed in 64 bits and clamped, so a huge width cannot wrap. For example, dwX
    // 0x7FFFFFF0 plus width 0x100 gives 0x800000F0, which clamps to INT32_MAX.
    auto clamp = [](int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX)); };
    PixelRect r;
    r.left = clamp(m_Data.dwX);
    r.top = clamp(m_Data.dwY);
    r.right = clamp(static_cast<int64_t>(m_Data.dwX) + m_Data.dwWidth);
    r.bottom = clamp(static_cast<int64_t>(m_Data.dwY) + m_Data.dwHeight);
    return r;
}

// The stencil value is ignored; Clear refuses the stencil flag anyway.
HRESULT CViewportImpl::Clear2(DWORD count, D3DRECT* rects, DWORD flags, DWORD colour, D3DVALUE z, DWORD)
{
    if (!m_Device)
        return D3DERR_VIEWPORTHASNODEVICE;
    if (!m_Set)
        return D3DERR_VIEWPORTDATANOTSET;
    if (count && !rects)
        return DDERR_INVALIDPARAMS;
    return m_Device->Clear(Rect(), count, rects, flags, colour, z);
}

// ---------------------------------------------------------------------------------------------
// IDirect3DDevice3

CDeviceImpl::CDeviceImpl(IDirect3D3* owner, IDirectDrawSurface4* target, IDirect3DSurfaceMemory* targetMemory,
                         IDirectDrawSurface4* depth, IDirect3DSurfaceMemory* depthMemory)
    : m_Owner(owner), m_Target(target), m_TargetMemory(targetMemory), m_Depth(depth), m_DepthMemory(depthMemory)
{
    // The memory interfaces already hold references from CreateDevice, so only owner and target
    // are AddRef'd here.
    m_Owner->AddRef();
    m_Target->AddRef();

    // The documented defaults of a Direct3D 6 device.
    DWORD* rs = m_RenderStates;
    rs[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 1;
    // The z-test is on by default only when CreateDevice found a z-buffer.
    rs[D3DRENDERSTATE_ZENABLE] = depth ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    rs[D3DRENDERSTATE_ALPHATESTENABLE] = 0;
    rs[D3DRENDERSTATE_LASTPIXEL] = 1;
    rs[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    rs[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRENDERSTATE_ALPHAREF] = 0;
    rs[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRENDERSTATE_DITHERENABLE] = 0;
    rs[D3DRENDERSTATE_ALPHABLENDENABLE] = 0;
    rs[D3DRENDERSTATE_FOGENABLE] = 0;
    rs[D3DRENDERSTATE_SPECULARENABLE] = 1;
    rs[D3DRENDERSTATE_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRENDERSTATE_STENCILMASK] = 0xFFFFFFFFu;
    rs[D3DRENDERSTATE_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs[D3DRENDERSTATE_TEXTUREFACTOR] = 0xFFFFFFFFu;
    // Stage 0 modulates the texture with the current colour and takes alpha from the texture;
    // every later stage starts disabled. Each stage reads the coordinate set matching its own
    // index.
    for (DWORD s = 0; s < D3DMAXTEXTURESTAGES; ++s)
    {
        DWORD* ts = m_StageStates[s];
        ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_TEXCOORDINDEX] = s;
        ts[D3DTSS_ADDRESS] = D3DTADDRESS_WRAP;
        ts[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        ts[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        ts[D3DTSS_MAGFILTER] = D3DTFG_POINT;
        ts[D3DTSS_MINFILTER] = D3DTFN_POINT;
        ts[D3DTSS_MIPFILTER] = D3DTFP_NONE;
        ts[D3DTSS_MAXANISOTROPY] = 1;
    }
    // The matrices start at zero, so setting the diagonal makes all three identity.
    for (D3DMATRIX& m : m_Transforms)
        m._11 = m._22 = m._33 = m._44 = 1.0f;
}

CDeviceImpl::~CDeviceImpl()
{
    for (CViewportImpl* v : m_Viewports)
    {
        // The back pointer is cleared before Release, so a viewport that survives reports
        // D3DERR_VIEWPORTHASNODEVICE from Clear2.
        v->m_Device = nullptr;
        v->Release();
    }
    for (IDirect3DTexture2*& t : m_Textures)
        if (t)
            t->Release();
    if (m_DepthMemory)
        m_DepthMemory->Release();
    if (m_Depth)
        m_Depth->Release();
    m_TargetMemory->Release();
    m_Target->Release();
    m_Owner->Release();
}

HRESULT CDeviceImpl::GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* software)
{
    // Either pointer may be null, but not both.
    if (!hardware && !software)
        return DDERR_INVALIDPARAMS;
    if (hardware)
        *hardware = GetD3DHalDescription();
    if (software)
        *software = GetD3DEmulationDescription();
    return D3D_OK;
}

HRESULT CDeviceImpl::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context)
{
    if (!callback)
        return DDERR_INVALIDPARAMS;
    // The temporary vector lives for the whole loop, so the pointers stay valid for each callback.
    for (DDPIXELFORMAT& f : TextureFormats())
        if (callback(&f, context) == D3DENUMRET_CANCEL)
            break;
    return D3D_OK;
}

HRESULT CDeviceImpl::GetDirect3D(IDirect3D3** out)
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    // AddRef before handing out, so the caller's Release balances it.
    m_Owner->AddRef();
    *out = m_Owner;
    return D3D_OK;
}

HRESULT CDeviceImpl::GetRenderTarget(IDirectDrawSurface4** out)
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    m_Target->AddRef();
    *out = m_Target;
    return D3D_OK;
}

HRESULT CDeviceImpl::AddViewport(IDirect3DViewport3* viewport)
{
    // Only viewports of this Direct3D layer can be added.
    const auto& live = LiveViewports();
    auto found = std::find(live.begin(), live.end(), viewport);
    if (!viewport || found == live.end() || (*found)->m_Device)
        return DDERR_INVALIDPARAMS;
    CViewportImpl* v = *found;
    v->AddRef();
    v->m_Device = this;
    m_Viewports.push_back(v);
    return D3D_OK;
}

HRESULT CDeviceImpl::DeleteViewport(IDirect3DViewport3* viewport)
{
    auto it = std::find(m_Viewports.begin(), m_Viewports.end(), viewport);
    if (!viewport || it == m_Viewports.end())
        return DDERR_INVALIDPARAMS;
    CViewportImpl* v = *it;
    m_Viewports.erase(it);
    // The current viewport is dropped first, because the Release below may destroy the viewport.
    if (m_Current == v)
        m_Current = nullptr;
    v->m_Device = nullptr;
    v->Release();
    return D3D_OK;
}

HRESULT CDeviceImpl::SetCurrentViewport(IDirect3DViewport3* viewport)
{
    auto it = std::find(m_Viewports.begin(), m_Viewports.end(), viewport);
    if (!viewport || it == m_Viewports.end())
        return DDERR_INVALIDPARAMS;
    // Only viewports added to this device can become current; no extra reference is taken.
    m_Current = *it;
    return D3D_OK;
}

HRESULT CDeviceImpl::GetCurrentViewport(IDirect3DViewport3** out)
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = m_Current;
    // *out is written as null when there is no current viewport, alongside the error.
    if (!m_Current)
        return D3DERR_NOCURRENTVIEWPORT;
    m_Current->AddRef();
    return D3D_OK;
}

HRESULT CDeviceImpl::BeginScene()
{
    if (m_InScene)
        return D3DERR_SCENE_IN_SCENE;
    // A plain flag: DrawPrimitive needs it set, while Clear does not check it.
    m_InScene = true;
    return D3D_OK;
}

HRESULT CDeviceImpl::EndScene()
{
    if (!m_InScene)
        return D3DERR_SCENE_NOT_IN_SCENE;
    m_InScene = false;
    return D3D_OK;
}

HRESULT CDeviceImpl::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    // State 0 and states past the table are refused; values are stored without checking.
    if (state == 0 || state >= D3DRENDERSTATE_COUNT)
        return DDERR_INVALIDPARAMS;
    m_RenderStates[state] = value;
    return D3D_OK;
}

HRESULT CDeviceImpl::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (!value || state == 0 || state >= D3DRENDERSTATE_COUNT)
        return DDERR_INVALIDPARAMS;
    *value = m_RenderStates[state];
    return D3D_OK;
}

HRESULT CDeviceImpl::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value)
{
    if (stage >= D3DMAXTEXTURESTAGES || state == 0 || state >= D3DTSS_COUNT)
        return DDERR_INVALIDPARAMS;
    m_StageStates[stage][state] = value;
    // D3DTSS_ADDRESS also writes U and V, so a later read of ADDRESSU reflects it; setting U or V
    // afterwards leaves ADDRESS as it was.
    if (state == D3DTSS_ADDRESS)
    {
        m_StageStates[stage][D3DTSS_ADDRESSU] = value;
        m_StageStates[stage][D3DTSS_ADDRESSV] = value;
    }
    return D3D_OK;
}

HRESULT CDeviceImpl::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value)
{
    if (!value || stage >= D3DMAXTEXTURESTAGES || state == 0 || state >= D3DTSS_COUNT)
        return DDERR_INVALIDPARAMS;
    *value = m_StageStates[stage][state];
    return D3D_OK;
}

HRESULT CDeviceImpl::SetTexture(DWORD stage, IDirect3DTexture2* texture)
{
    // Only stage 0 takes a texture, though any stage may be set to null. The AddRef comes before
    // the Release, so setting the same texture again cannot drop its count to zero.
    if (stage >= D3DMAXTEXTURESTAGES || (stage != 0 && texture))
        return DDERR_INVALIDPARAMS;
    if (texture)
        texture->AddRef();
    if (m_Textures[stage])
        m_Textures[stage]->Release();
    m_Textures[stage] = texture;
    return D3D_OK;
}

HRESULT CDeviceImpl::GetTexture(DWORD stage, IDirect3DTexture2** out)
{
    if (!out || stage >= D3DMAXTEXTURESTAGES)
        return DDERR_INVALIDPARAMS;
    *out = m_Textures[stage];
    if (*out)
        (*out)->AddRef();
    return D3D_OK;
}

HRESULT CDeviceImpl::SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    if (!matrix || state < D3DTRANSFORMSTATE_WORLD || state > D3DTRANSFORMSTATE_PROJECTION)
        return DDERR_INVALIDPARAMS;
    // Matrices are only stored and handed back; drawing takes pre-transformed vertices, and
    // BuildRasterState does not read them.
    m_Transforms[state - 1] = *matrix;
    return D3D_OK;
}

HRESULT CDeviceImpl::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    if (!matrix || state < D3DTRANSFORMSTATE_WORLD || state > D3DTRANSFORMSTATE_PROJECTION)
        return DDERR_INVALIDPARAMS;
    *matrix = m_Transforms[state - 1];
    return D3D_OK;
}

void CDeviceImpl::BuildRasterState(RasterState& out) const
{
    const DWORD* rs = m_RenderStates;
    // Values are copied as they are, without checking. States that are not copied here, such as
    // fill mode, fog, dither, stencil and the mip filter, are stored and reported back but have no
    // effect on drawing.
    out.zEnable = rs[D3DRENDERSTATE_ZENABLE] != D3DZB_FALSE;
    out.zWrite = rs[D3DRENDERSTATE_ZWRITEENABLE] != 0;
    out.zFunc = rs[D3DRENDERSTATE_ZFUNC];
    out.alphaBlend = rs[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
    out.srcBlend = rs[D3DRENDERSTATE_SRCBLEND];
    out.destBlend = rs[D3DRENDERSTATE_DESTBLEND];
    out.alphaTest = rs[D3DRENDERSTATE_ALPHATESTENABLE] != 0;
    out.alphaFunc = rs[D3DRENDERSTATE_ALPHAFUNC];
    out.alphaRef = rs[D3DRENDERSTATE_ALPHAREF];
    out.textureFactor = rs[D3DRENDERSTATE_TEXTUREFACTOR];
    out.perspective = rs[D3DRENDERSTATE_TEXTUREPERSPECTIVE] != 0;
    out.specular = rs[D3DRENDERSTATE_SPECULARENABLE] != 0;
    out.flatShade = rs[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;
    out.cullMode = rs[D3DRENDERSTATE_CULLMODE];
    // Only the first kStageCount stages reach the rasterizer.
    for (int s = 0; s < kStageCount; ++s)
    {
        const DWORD* ts = m_StageStates[s];
        StageSetup& st = out.stages[s];
        st.colorOp = ts[D3DTSS_COLOROP];
        st.colorArg1 = ts[D3DTSS_COLORARG1];
        st.colorArg2 = ts[D3DTSS_COLORARG2];
        st.alphaOp = ts[D3DTSS_ALPHAOP];
        st.alphaArg1 = ts[D3DTSS_ALPHAARG1];
        st.alphaArg2 = ts[D3DTSS_ALPHAARG2];
        st.texCoordIndex = ts[D3DTSS_TEXCOORDINDEX];
        st.addressU = ts[D3DTSS_ADDRESSU];
        st.addressV = ts[D3DTSS_ADDRESSV];
        st.magFilter = ts[D3DTSS_MAGFILTER];
        st.minFilter = ts[D3DTSS_MINFILTER];
    }
}

HRESULT CDeviceImpl::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, LPVOID vertices, DWORD count, DWORD)
{
    // The checks run in this order, so a bad count, primitive type or vertex format is reported
    // ahead of scene and viewport errors; the flags are ignored.
    if (count > D3DMAXNUMVERTICES || (count && !vertices))
        return DDERR_INVALIDPARAMS;
    if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP && type != D3DPT_TRIANGLEFAN)
        return D3DERR_INVALIDPRIMITIVETYPE;
    VertexLayout layout;
    if (!MakeLayout(vertexFormat, layout))
        return D3DERR_INVALIDVERTEXTYPE;
    if (!m_InScene)
        return D3DERR_SCENE_NOT_IN_SCENE;
    if (!m_Current)
        return D3DERR_NOCURRENTVIEWPORT;
    if (!m_Current->m_Set)
        return D3DERR_VIEWPORTDATANOTSET;

    // A list draws its whole triangles; vertices left over are ignored.
    const DWORD triangles = type == D3DPT_TRIANGLELIST ? count / 3 : (count >= 3 ? count - 2 : 0);
    if (triangles == 0)
        return D3D_OK;

    DrawTarget draw;
    // The surfaces' memory is asked for on every draw; nothing is kept from the last call.
    HRESULT hr = ViewOf(m_TargetMemory, draw.color);
    if (FAILED(hr))
        return hr;
    // Triangles are clipped to the current viewport's rectangle.
    draw.clip = m_Current->Rect();
    if (m_DepthMemory)
    {
        hr = ViewOf(m_DepthMemory, draw.depth);
        if (FAILED(hr))
            return hr;
    }
    // A texture whose memory cannot be had reads as no texture (opaque white).
    if (m_Textures[0])
        if (IDirect3DSurfaceMemory* memory = MemoryOf(m_Textures[0]->GetSurface()))
        {
            if (FAILED(ViewOf(memory, draw.texture)))
                draw.texture = SurfaceView();
            memory->Release();
        }

    RasterState state;
    BuildRasterState(state);
    Pipeline pipeline;
    // If Prepare refuses, nothing is drawn but the call still reports success.
    if (!pipeline.Prepare(draw, state))
        return D3D_OK;

    // The batch's triangles are read, then drawn together.
    const uint8_t* base = static_cast<const uint8_t*>(vertices);
    const uint32_t stride = layout.stride;
    m_Batch.resize(static_cast<size_t>(triangles) * 3);
    for (DWORD i = 0; i < triangles; ++i)
    {
        DWORD a, b, c;
        switch (type)
        {
        case D3DPT_TRIANGLELIST:
            a = 3 * i;
            b = a + 1;
            c = a + 2;
            break;
        case D3DPT_TRIANGLESTRIP:
            // Every other triangle is read backwards so that all keep one winding.
            a = (i & 1) ? i + 1 : i;
            b = (i & 1) ? i : i + 1;
            c = i + 2;
            break;
        default:
            a = 0;
            b = i + 1;
            c = i + 2;
            break;
        }
        Vertex* v = &m_Batch[static_cast<size_t>(i) * 3];
        // The highest vertex read is count - 1, so the caller's buffer must hold count * stride
        // bytes.
        layout.Read(base + static_cast<size_t>(a) * stride, v[0]);
        layout.Read(base + static_cast<size_t>(b) * stride, v[1]);
        layout.Read(base + static_cast<size_t>(c) * stride, v[2]);
    }
    pipeline.DrawTriangles(m_Batch.data(), triangles);
    return D3D_OK;
}

// Each rectangle is clipped to the viewport, and a count of 0 clears the whole viewport. With a
// viewport of 0,0,640,480, the rectangle -10,20,100,500 becomes 0,20,100,480, and a rectangle that
// clips to nothing is skipped. Views are fetched only for the buffers named in flags.
HRESULT CDeviceImpl::Clear(const PixelRect& viewport, DWORD count, const D3DRECT* rects, DWORD flags, DWORD colour,
                           D3DVALUE z)
{
    if ((flags & D3DCLEAR_ZBUFFER) && !m_DepthMemory)
        return D3DERR_ZBUFFER_NOTPRESENT;
    if (flags & D3DCLEAR_STENCIL)
        return DDERR_INVALIDPARAMS; // the z-buffers have no stencil bits
    SurfaceView target, depth;
    if (flags & D3DCLEAR_TARGET)
    {
        HRESULT hr = ViewOf(m_TargetMemory, target);
        if (FAILED(hr))
            return hr;
    }
    if (flags & D3DCLEAR_ZBUFFER)
    {
        HRESULT hr = ViewOf(m_DepthMemory, depth);
        if (FAILED(hr))
            return hr;
    }
    const D3DRECT whole = {viewport.left, viewport.top, viewport.right, viewport.bottom};
    const DWORD n = count ? count : 1;
    for (DWORD i = 0; i < n; ++i)
    {
        const D3DRECT& r = count ? rects[i] : whole;
        PixelRect pr;
        pr.left = std::max(r.x1, viewport.left);
        pr.top = std::max(r.y1, viewport.top);
        pr.right = std::min(r.x2, viewport.right);
        pr.bottom = std::min(r.y2, viewport.bottom);
        if (pr.left >= pr.right || pr.top >= pr.bottom)
            continue;
        if (flags & D3DCLEAR_TARGET)
            FillColor(target, pr, colour);
        if (flags & D3DCLEAR_ZBUFFER)
            FillDepth(depth, pr, z);
    }
    return D3D_OK;
}
