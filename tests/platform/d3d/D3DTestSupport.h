// A small rig around the Direct3D device: surfaces fenced with guard bytes (every test checks
// that nothing was written outside a surface), a device with a viewport, and helpers to draw
// quads and triangles of 40-byte pre-transformed vertices.
#pragma once
#include "platform/d3d/Direct3D.h"
#include "platform/d3d/Raster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace d3dtest
{
using d3d::PixelKind;

// The engine's vertex: x, y, z, rhw, diffuse, specular, u0, v0, u1, v1 (format 0x2C4).
struct TLVertex
{
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u0, v0, u1, v1;
};
static_assert(sizeof(TLVertex) == 40, "vertex format 0x2C4");
constexpr DWORD kFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;
static_assert(kFormat == 0x2C4, "vertex format 0x2C4");
constexpr DWORD kFlags = 0x18;

// The DirectDraw pixel format record of a layout.
inline DDPIXELFORMAT FormatOf(PixelKind kind)
{
    // Zeroed first, so a kind the switch does not list comes back with only dwSize set and no
    // flags at all.
    DDPIXELFORMAT f = {};
    f.dwSize = sizeof(f);
    auto rgb = [&f](DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a) {
        // The alpha flag is added only when an alpha mask is given: X1R5G5B5 passes 0 and gets
        // DDPF_RGB alone, while A1R5G5B5 passes 0x8000 and gets both flags.
        f.dwFlags = DDPF_RGB | (a ? DWORD(DDPF_ALPHAPIXELS) : 0u);
        f.dwRGBBitCount = bits;
        f.dwRBitMask = r;
        f.dwGBitMask = g;
        f.dwBBitMask = b;
        f.dwRGBAlphaBitMask = a;
    };
    switch (kind)
    {
    case PixelKind::R5G6B5: rgb(16, 0xF800, 0x07E0, 0x001F, 0); break;
    case PixelKind::X1R5G5B5: rgb(16, 0x7C00, 0x03E0, 0x001F, 0); break;
    case PixelKind::A1R5G5B5: rgb(16, 0x7C00, 0x03E0, 0x001F, 0x8000); break;
    case PixelKind::A4R4G4B4: rgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000); break;
    case PixelKind::X8R8G8B8: rgb(32, 0xFF0000, 0xFF00, 0xFF, 0); break;
    case PixelKind::A8R8G8B8: rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u); break;
    // Depth layouts fill the z fields instead of colour masks; KindOf in the device tests maps
    // records like these back to Z16 and Z32.
    case PixelKind::Z16:
        f.dwFlags = DDPF_ZBUFFER;
        f.dwZBufferBitDepth = 16;
        f.dwZBitMask = 0xFFFF;
        break;
    case PixelKind::Z32:
        f.dwFlags = DDPF_ZBUFFER;
        f.dwZBufferBitDepth = 32;
        f.dwZBitMask = 0xFFFFFFFFu;
        break;
    default: break;
    }
    return f;
}

// A DirectDraw surface in memory with guard bytes on every side of every row, with the texture
// and device-memory interfaces of a DirectDraw surface.
class GuardedSurface final : public IDirectDrawSurface4
{
public:
    // kPad guard bytes sit left and right of every row, and Create adds one whole guard row above
    // and one below the pixels.
    static constexpr size_t kPad = 16;
    static constexpr uint8_t kGuard = 0xA5;

    // Returns with the single reference that m_Refs starts at, owned by the caller; the private
    // constructor and destructor mean every surface lives on the heap and ends through Release.
    static GuardedSurface* Create(uint32_t width, uint32_t height, PixelKind kind, bool bottomUp = false)
    {
        auto* s = new GuardedSurface();
        s->m_Width = width;
        s->m_Height = height;
        s->m_Kind = kind;
        s->m_BottomUp = bottomUp;
        s->m_RowBytes = static_cast<size_t>(width) * d3d::BytesPerPixel(kind);
        s->m_Stride = s->m_RowBytes + 2 * kPad;
        // The whole buffer starts as guard bytes and only the pixel bytes are zeroed. Example:
        // width 2 in X8R8G8B8 gives 8 row bytes, a stride of 40, and for height 1 a buffer of 120
        // bytes of which 8 are pixels.
        s->m_Bytes.assign(s->m_Stride * (height + 2), kGuard);
        for (uint32_t y = 0; y < height; ++y)
            std::memset(s->Row(y), 0, s->m_RowBytes);
        return s;
    }

    // Every interface shares the surface's one count: success adds a reference to the surface
    // whichever face is handed out. An unknown id, or the memory id after SetNoDeviceMemory(true),
    // leaves *out null and returns DDERR_UNSUPPORTED.
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        if (iid == IID_IDirectDrawSurface4)
            *out = static_cast<IDirectDrawSurface4*>(this);
        else if (iid == IID_IDirect3DTexture2)
            *out = static_cast<IDirect3DTexture2*>(&m_Texture);
        else if (iid == IID_IDirect3DSurfaceMemory && !m_NoDeviceMemory)
            *out = static_cast<IDirect3DSurfaceMemory*>(&m_Memory);
        if (!*out)
            return DDERR_UNSUPPORTED;
        AddRef();
        return D3D_OK;
    }
    uint32_t AddRef() override { return ++m_Refs; }
    uint32_t Release() override
    {
        // The count is copied before the delete so the return never reads a freed object.
        uint32_t refs = --m_Refs;
        if (refs == 0)
            delete this;
        return refs;
    }
    // Ignores the rectangle, flags and event and always describes the whole surface, with
    // lpSurface at the top visible row; a lost surface fails before anything is written. Unlock
    // has nothing to undo because no copy is made.
    HRESULT Lock(RECT*, DDSURFACEDESC2* desc, DWORD, HANDLE) override
    {
        if (m_Lost)
            return DDERR_SURFACELOST;
        Describe(desc);
        return D3D_OK;
    }
    HRESULT Unlock(RECT*) override { return D3D_OK; }
    // The same description as Lock but with no pixel pointer, so pixel memory is reached only
    // through Lock or GetDeviceMemory.
    HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) override
    {
        Describe(desc);
        desc->lpSurface = nullptr;
        return D3D_OK;
    }
    HRESULT Blt(RECT*, IDirectDrawSurface4*, RECT*, DWORD, DDBLTFX*) override { return DDERR_UNSUPPORTED; }
    HRESULT Flip(IDirectDrawSurface4*, DWORD) override { return DDERR_UNSUPPORTED; }
    // Only a z-buffer request finds anything, and only after AttachDepth; the caller receives its
    // own reference and must release it.
    HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface4** out) override
    {
        *out = nullptr;
        if (!(caps->dwCaps & DDSCAPS_ZBUFFER) || !m_Depth)
            return DDERR_NOTFOUND;
        m_Depth->AddRef();
        *out = m_Depth;
        return D3D_OK;
    }
    HRESULT AddAttachedSurface(IDirectDrawSurface4*) override { return DDERR_UNSUPPORTED; }
    HRESULT SetPalette(IDirectDrawPalette*) override { return DDERR_UNSUPPORTED; }
    HRESULT GetPalette(IDirectDrawPalette**) override { return DDERR_UNSUPPORTED; }
    HRESULT SetClipper(IDirectDrawClipper*) override { return DDERR_UNSUPPORTED; }
    HRESULT GetDC(HDC*) override { return DDERR_UNSUPPORTED; }
    HRESULT ReleaseDC(HDC) override { return DDERR_UNSUPPORTED; }
    HRESULT IsLost() override { return m_Lost ? DDERR_SURFACELOST : D3D_OK; }
    // Clears the lost flag only; the pixel contents are kept as they were.
    HRESULT Restore() override
    {
        m_Lost = false;
        return D3D_OK;
    }

    // The surface keeps no reference on its z-buffer: the test owns both.
    void AttachDepth(GuardedSurface* depth) { m_Depth = depth; }
    void SetLost(bool lost) { m_Lost = lost; }
    // The surface answers no device-memory interface (a surface of another DirectDraw).
    void SetNoDeviceMemory(bool on) { m_NoDeviceMemory = on; }
    uint32_t Refs() const { return m_Refs; }
    IDirect3DTexture2* Texture() { return &m_Texture; }

    // For bottom-up storage, bits still points at the top visible row and the negative pitch walks
    // backwards through the buffer: with height 4, y 0 is storage row 4 and y 1 is one stride
    // earlier.
    d3d::SurfaceView View()
    {
        d3d::SurfaceView v;
        v.bits = Row(0);
        v.pitch = m_BottomUp ? -static_cast<std::ptrdiff_t>(m_Stride) : static_cast<std::ptrdiff_t>(m_Stride);
        v.width = m_Width;
        v.height = m_Height;
        v.kind = m_Kind;
        return v;
    }

    // Scans all height+2 rows across the full stride; only bytes in rows 1..height and columns
    // kPad..kPad+rowBytes-1 may differ from kGuard. Both row orders use the same pixel block, so
    // one scan covers them.
    bool GuardsIntact() const
    {
        for (size_t r = 0; r < m_Height + 2; ++r)
            for (size_t i = 0; i < m_Stride; ++i)
            {
                bool inside = r >= 1 && r <= m_Height && i >= kPad && i < kPad + m_RowBytes;
                if (!inside && m_Bytes[r * m_Stride + i] != kGuard)
                    return false;
            }
        return true;
    }

    // Copies BytesPerPixel bytes into a zeroed 32-bit value, so a 16-bit pixel reads with its
    // upper half zero. There is no bounds check: x and y must lie inside the surface.
    uint32_t Get(uint32_t x, uint32_t y) const
    {
        uint32_t v = 0;
        std::memcpy(&v, Row(y) + x * d3d::BytesPerPixel(m_Kind), d3d::BytesPerPixel(m_Kind));
        return v;
    }
    // Copies only the first BytesPerPixel bytes of v, through the same row mapping as Get.
    void Set(uint32_t x, uint32_t y, uint32_t v)
    {
        std::memcpy(Row(y) + x * d3d::BytesPerPixel(m_Kind), &v, d3d::BytesPerPixel(m_Kind));
    }
    // Writes pixels only and leaves the guards alone; the tests use it to reset the target between
    // draws.
    void Fill(uint32_t v)
    {
        for (uint32_t y = 0; y < m_Height; ++y)
            for (uint32_t x = 0; x < m_Width; ++x)
                Set(x, y, v);
    }
    // Row by row from the top, each pixel as a number.
    std::vector<uint32_t> Pixels() const
    {
        // Goes through Get, so the order is logical top-down even when storage is bottom-up.
        std::vector<uint32_t> out;
        for (uint32_t y = 0; y < m_Height; ++y)
            for (uint32_t x = 0; x < m_Width; ++x)
                out.push_back(Get(x, y));
        return out;
    }

private:
    // The two faces are objects inside the surface that carry the other interfaces. They forward
    // reference counting to the surface, so a Release through any face counts against the same
    // m_Refs and can delete the whole surface.
    struct TextureFace final : IDirect3DTexture2
    {
        GuardedSurface* s;
        explicit TextureFace(GuardedSurface* surface) : s(surface) {}
        HRESULT QueryInterface(REFIID iid, void** out) override { return s->QueryInterface(iid, out); }
        uint32_t AddRef() override { return s->AddRef(); }
        uint32_t Release() override { return s->Release(); }
        HRESULT Load(IDirect3DTexture2*) override { return DDERR_UNSUPPORTED; }
        // Hands back the owning surface without adding a reference.
        IDirectDrawSurface4* GetSurface() override { return s; }
    };
    struct MemoryFace final : IDirect3DSurfaceMemory
    {
        GuardedSurface* s;
        explicit MemoryFace(GuardedSurface* surface) : s(surface) {}
        uint32_t AddRef() override { return s->AddRef(); }
        uint32_t Release() override { return s->Release(); }
        // Device memory is simply the Lock description, so a lost surface answers
        // DDERR_SURFACELOST here as well.
        HRESULT GetDeviceMemory(DDSURFACEDESC2* desc) override { return s->Lock(nullptr, desc, 0, nullptr); }
    };

    // The faces are given this pointer at construction, so they never outlive or point away from
    // their surface.
    GuardedSurface() : m_Texture(this), m_Memory(this) {}
    ~GuardedSurface() override = default;
    uint8_t* Row(uint32_t y)
    {
        // Skips the top guard row: top-down y goes to storage row y+1, bottom-up y goes to
        // height-y. With height 3 and bottom-up, y 0 is row 3 and y 2 is row 1, so guard rows 0
        // and height+1 are never returned for y below height.
        size_t r = m_BottomUp ? (m_Height - y) : (y + 1);
        return m_Bytes.data() + r * m_Stride + kPad;
    }
    // Casts away const only to reuse the mapping; the mapping itself writes nothing.
    const uint8_t* Row(uint32_t y) const { return const_cast<GuardedSurface*>(this)->Row(y); }
    void Describe(DDSURFACEDESC2* desc)
    {
        // The whole struct is zeroed so every field outside dwFlags reads as zero to the device.
        std::memset(desc, 0, sizeof(*desc));
        desc->dwSize = sizeof(*desc);
        desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_LPSURFACE;
        desc->dwWidth = m_Width;
        desc->dwHeight = m_Height;
        // Taken from View so the pitch is negative for bottom-up storage, matching lpSurface at
        // the top visible row.
        desc->lPitch = static_cast<LONG>(View().pitch);
        desc->lpSurface = Row(0);
        desc->ddpfPixelFormat = FormatOf(m_Kind);
    }

    TextureFace m_Texture;
    MemoryFace m_Memory;
    // Starts at one: this is the reference Create hands back.
    uint32_t m_Refs = 1;
    uint32_t m_Width = 0, m_Height = 0;
    PixelKind m_Kind = PixelKind::Unknown;
    bool m_BottomUp = false;
    size_t m_RowBytes = 0, m_Stride = 0;
    std::vector<uint8_t> m_Bytes;
    // Not counted; see AttachDepth.
    GuardedSurface* m_Depth = nullptr;
    bool m_Lost = false;
    bool m_NoDeviceMemory = false;
};

// A device on a target (with an optional z-buffer) and a viewport over the whole target,
// with culling off and stage 0 showing the diffuse colour, as the engine sets it up.
class Rig
{
public:
    // The depth surface is attached before CreateDevice so the device can find it through
    // GetAttachedSurface, and the viewport is added before it is made current. Failures are
    // recorded with EXPECT and construction carries on.
    Rig(uint32_t width, uint32_t height, PixelKind kind = PixelKind::X8R8G8B8, PixelKind depthKind = PixelKind::Unknown,
        bool bottomUp = false)
    {
        target = GuardedSurface::Create(width, height, kind, bottomUp);
        if (depthKind != PixelKind::Unknown)
        {
            depth = GuardedSurface::Create(width, height, depthKind);
            target->AttachDepth(depth);
        }
        EXPECT_EQ(CreateDirect3D(nullptr, &d3d), D3D_OK);
        EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, target, &device, nullptr), D3D_OK);
        EXPECT_EQ(d3d->CreateViewport(&viewport, nullptr), D3D_OK);
        EXPECT_EQ(device->AddViewport(viewport), D3D_OK);
        EXPECT_EQ(device->SetCurrentViewport(viewport), D3D_OK);
        SetViewport(0, 0, width, height);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        Stage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        Stage(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        // SELECTARG2 picks the diffuse colour, so quads show their vertex colour even while a
        // texture is bound; tests that want texels switch COLOROP to SELECTARG1.
        Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        Stage(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        Stage(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        Stage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    }
    // The guards are checked before any Release, while every surface is still alive. Textures are
    // released here because Texture keeps the reference from Create, and the device goes before
    // the target and depth it refers to.
    ~Rig()
    {
        EXPECT_TRUE(target->GuardsIntact()) << "a write outside the target";
        if (depth)
        {
            EXPECT_TRUE(depth->GuardsIntact()) << "a write outside the z-buffer";
        }
        for (GuardedSurface* t : textures)
        {
            EXPECT_TRUE(t->GuardsIntact()) << "a write outside a texture";
            t->Release();
        }
        viewport->Release();
        device->Release();
        d3d->Release();
        target->Release();
        if (depth)
            depth->Release();
    }
    // A copy would release the same objects a second time.
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    void SetViewport(DWORD x, DWORD y, DWORD w, DWORD h)
    {
        // Fields in order: size, x, y, width, height, clip x -1, clip y 1, clip width 2, clip
        // height 2, min z 0, max z 1.
        D3DVIEWPORT2 vp = {sizeof(D3DVIEWPORT2), x, y, w, h, -1.0f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f};
        EXPECT_EQ(viewport->SetViewport2(&vp), D3D_OK);
    }
    // State and Stage wrap the setters and expect D3D_OK, so a refused state shows up as a failed
    // expectation.
    void State(D3DRENDERSTATETYPE s, DWORD v) { EXPECT_EQ(device->SetRenderState(s, v), D3D_OK); }
    void Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE s, DWORD v)
    {
        EXPECT_EQ(device->SetTextureStageState(stage, s, v), D3D_OK);
    }

    // A texture of the given texels (row by row) bound to stage 0.
    GuardedSurface* Texture(uint32_t width, uint32_t height, PixelKind kind, const std::vector<uint32_t>& texels)
    {
        GuardedSurface* s = GuardedSurface::Create(width, height, kind);
        // Texel i goes to (i % width, i / width); with width 2, i 3 lands at (1, 1). Extra texels
        // are ignored and missing ones stay zero.
        for (uint32_t i = 0; i < texels.size() && i < width * height; ++i)
            s->Set(i % width, i / width, texels[i]);
        // Replaces whatever was bound at stage 0; the rig keeps its own reference in textures.
        EXPECT_EQ(device->SetTexture(0, s->Texture()), D3D_OK);
        textures.push_back(s);
        return s;
    }

    // Brackets the call in a scene and returns DrawPrimitive's result, not the scene calls'; even
    // a refused draw still ends the scene.
    HRESULT Draw(std::vector<TLVertex> v, D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST)
    {
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        HRESULT hr = device->DrawPrimitive(type, kFormat, v.data(), static_cast<DWORD>(v.size()), kFlags);
        EXPECT_EQ(device->EndScene(), D3D_OK);
        return hr;
    }

    // Two triangles (c0 c1 c2, c2 c0 c3) as the engine's vertex batch makes them; corners go
    // clockwise from (x0, y0).
    static std::vector<TLVertex> QuadVertices(float x0, float y0, float x1, float y1, uint32_t diffuse, float u0 = 0,
                                              float v0 = 0, float u1 = 1, float v1 = 1, float z = 0.5f,
                                              float rhw = 1.0f)
    {
        TLVertex c0 = {x0, y0, z, rhw, diffuse, 0, u0, v0, 0, 0};
        TLVertex c1 = {x1, y0, z, rhw, diffuse, 0, u1, v0, 0, 0};
        TLVertex c2 = {x1, y1, z, rhw, diffuse, 0, u1, v1, 0, 0};
        TLVertex c3 = {x0, y1, z, rhw, diffuse, 0, u0, v1, 0, 0};
        // For (0,0)-(2,1): c0 (0,0), c1 (2,0), c2 (2,1), c3 (0,1); both triangles share the c0-c2
        // diagonal. Specular and the second texture pair are zero.
        return {c0, c1, c2, c2, c0, c3};
    }
    // Always uses rhw 1; QuadVertices is needed for any other rhw.
    HRESULT Quad(float x0, float y0, float x1, float y1, uint32_t diffuse, float u0 = 0, float v0 = 0, float u1 = 1,
                 float v1 = 1, float z = 0.5f)
    {
        return Draw(QuadVertices(x0, y0, x1, y1, diffuse, u0, v0, u1, v1, z));
    }

    // Goes through Get, so coordinates are logical even on a bottom-up target.
    uint32_t Px(uint32_t x, uint32_t y) const { return target->Get(x, y); }

    // Each object holds one reference owned by the rig and released in the destructor.
    IDirect3D3* d3d = nullptr;
    IDirect3DDevice3* device = nullptr;
    IDirect3DViewport3* viewport = nullptr;
    GuardedSurface* target = nullptr;
    GuardedSurface* depth = nullptr;
    // Filled by Texture and released in the destructor after their guards are checked.
    std::vector<GuardedSurface*> textures;
};
} // namespace d3dtest
