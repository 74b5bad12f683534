// The Direct3D objects: enumeration, device creation, states, textures, viewports, scenes and
// the refusals of DrawPrimitive.
#include "D3DTestSupport.h"

#include <string>

using namespace d3dtest;

namespace
{
// Holds the last device reported, with count saying how many calls came.
struct Enumerated
{
    int count = 0;
    GUID guid = {};
    std::string name, description;
    D3DDEVICEDESC hardware = {}, software = {};
};

// Overwrites every field on each call, so after enumeration the struct holds the last device; the
// test expects exactly one, making last and only the same.
HRESULT CollectDevice(GUID* guid, char* description, char* name, D3DDEVICEDESC* hw, D3DDEVICEDESC* sw, void* ctx)
{
    auto* e = static_cast<Enumerated*>(ctx);
    ++e->count;
    e->guid = *guid;
    e->name = name;
    e->description = description;
    e->hardware = *hw;
    e->software = *sw;
    return D3DENUMRET_OK;
}

HRESULT CollectFormat(DDPIXELFORMAT* f, void* ctx)
{
    static_cast<std::vector<DDPIXELFORMAT>*>(ctx)->push_back(*f);
    return D3DENUMRET_OK;
}

// Records one format and then cancels, so the enumeration stops after the first entry.
HRESULT StopAtFirst(DDPIXELFORMAT* f, void* ctx)
{
    static_cast<std::vector<DDPIXELFORMAT>*>(ctx)->push_back(*f);
    return D3DENUMRET_CANCEL;
}

// Classifies through the library's mask function, so tests compare named kinds rather than raw
// masks.
d3d::PixelKind KindOf(const DDPIXELFORMAT& f)
{
    return d3d::PixelKindFromMasks(f.dwFlags, f.dwRGBBitCount, f.dwRBitMask, f.dwGBitMask, f.dwBBitMask,
                                   f.dwRGBAlphaBitMask);
}
} // namespace

TEST(D3DDevice, EnumeratesOneHardwareDevice)
{
    // Its own Direct3D object rather than a rig, so the final Release can show the count reaching
    // zero.
    IDirect3D3* d3d = nullptr;
    ASSERT_EQ(CreateDirect3D(nullptr, &d3d), D3D_OK);
    Enumerated e;
    EXPECT_EQ(d3d->EnumDevices(CollectDevice, &e), D3D_OK);
    EXPECT_EQ(e.count, 1);
    EXPECT_EQ(e.name, "Direct3D HAL");
    EXPECT_FALSE(e.description.empty());
    EXPECT_TRUE(e.guid == IID_IDirect3DHALDevice);
    EXPECT_FALSE(e.guid == IID_IDirect3DNullDevice);
    // A hardware device: its hardware description has flags; the emulation one has none.
    EXPECT_EQ(e.hardware.dwSize, 252u);
    EXPECT_NE(e.hardware.dwFlags, 0u);
    EXPECT_EQ(e.software.dwSize, 252u);
    EXPECT_EQ(e.software.dwFlags, 0u);
    // What the render context and the window look at.
    const D3DPRIMCAPS& tri = e.hardware.dpcTriCaps;
    // Each required source blend bit is checked on its own, and the failing bit is printed.
    for (DWORD bit : {0x10u, 0x20u, 0x800u})
        EXPECT_NE(tri.dwSrcBlendCaps & bit, 0u) << bit;
    EXPECT_NE(tri.dwDestBlendCaps & 0x20u, 0u);
    EXPECT_NE(tri.dwAlphaCmpCaps & 0x3u, 0u);
    EXPECT_EQ(tri.dwRasterCaps & D3DPRASTERCAPS_ZBUFFERLESSHSR, 0u) << "a z-buffer is wanted";
    EXPECT_NE(e.hardware.dwDeviceZBufferBitDepth & DDBD_16, 0u);
    // Matches the 65535 limit that DrawPrimitiveRefusals drives against.
    EXPECT_EQ(e.hardware.dwMaxVertexCount, 65535u);
    // A null callback is refused rather than skipped.
    EXPECT_EQ(d3d->EnumDevices(nullptr, nullptr), DDERR_INVALIDPARAMS);
    // Zero shows that enumeration left no reference behind.
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST(D3DDevice, ZBufferAndTextureFormats)
{
    Rig rig(2, 2);
    std::vector<DDPIXELFORMAT> z;
    EXPECT_EQ(rig.d3d->EnumZBufferFormats(IID_IDirect3DHALDevice, CollectFormat, &z), D3D_OK);
    // Expected in order 16-bit then 32-bit, both flagged as z-buffers.
    ASSERT_EQ(z.size(), 2u);
    EXPECT_EQ(z[0].dwFlags, DDPF_ZBUFFER);
    EXPECT_EQ(z[0].dwZBufferBitDepth, 16u);
    EXPECT_EQ(z[0].dwZBitMask, 0xFFFFu);
    EXPECT_EQ(z[1].dwZBufferBitDepth, 32u);
    EXPECT_EQ(KindOf(z[0]), PixelKind::Z16);
    EXPECT_EQ(KindOf(z[1]), PixelKind::Z32);
    z.clear();
    // Cancelling after the first format still counts as success.
    EXPECT_EQ(rig.d3d->EnumZBufferFormats(IID_IDirect3DHALDevice, StopAtFirst, &z), D3D_OK);
    EXPECT_EQ(z.size(), 1u);
    // Only the hardware device guid has z formats; the null device guid is refused.
    EXPECT_EQ(rig.d3d->EnumZBufferFormats(IID_IDirect3DNullDevice, CollectFormat, &z), DDERR_INVALIDPARAMS);

    std::vector<DDPIXELFORMAT> t;
    EXPECT_EQ(rig.device->EnumTextureFormats(CollectFormat, &t), D3D_OK);
    std::vector<PixelKind> kinds;
    for (const DDPIXELFORMAT& f : t)
        kinds.push_back(KindOf(f));
    // A vector comparison, so the exact enumeration order is part of the check.
    EXPECT_EQ(kinds, (std::vector<PixelKind>{PixelKind::A8R8G8B8, PixelKind::A4R4G4B4, PixelKind::R5G6B5,
                                              PixelKind::X8R8G8B8, PixelKind::X1R5G5B5, PixelKind::A1R5G5B5}));
}

TEST(D3DDevice, CreationChecksTheSurfaces)
{
    IDirect3D3* d3d = nullptr;
    ASSERT_EQ(CreateDirect3D(nullptr, &d3d), D3D_OK);
    IDirect3DDevice3* device = nullptr;
    GuardedSurface* target = GuardedSurface::Create(4, 4, PixelKind::R5G6B5);
    // A null-device guid is refused and the out pointer is left null.
    EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DNullDevice, target, &device, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, nullptr, &device, nullptr), DDERR_INVALIDPARAMS);

    GuardedSurface* texture = GuardedSurface::Create(4, 4, PixelKind::A4R4G4B4);
    // An A4R4G4B4 surface is not accepted as a render target.
    EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, texture, &device, nullptr), DDERR_INVALIDPIXELFORMAT);
    GuardedSurface* notDepth = GuardedSurface::Create(4, 4, PixelKind::R5G6B5);
    target->AttachDepth(notDepth);
    // The attached surface has a colour layout where a z layout is expected, so creation fails on
    // it.
    EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, target, &device, nullptr), DDERR_INVALIDPIXELFORMAT);
    target->AttachDepth(nullptr);
    target->SetLost(true);
    // A lost target fails with its own code before anything else.
    EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, target, &device, nullptr), DDERR_SURFACELOST);
    target->SetLost(false);
    target->SetNoDeviceMemory(true);
    // With the device-memory interface withheld, the device has no way to reach the pixels.
    EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, target, &device, nullptr), DDERR_INVALIDPARAMS)
        << "a surface whose memory the device cannot reach";
    target->SetNoDeviceMemory(false);
    // After every refused attempt the count is still the one from Create.
    EXPECT_EQ(target->Refs(), 1u) << "failed creations keep no reference";

    // The device holds references on its target and on the Direct3D object.
    ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, target, &device, nullptr), D3D_OK);
    EXPECT_GT(target->Refs(), 1u);
    // Preset to 1 so an out-parameter left untouched would fail the check.
    DWORD z = 1;
    device->GetRenderState(D3DRENDERSTATE_ZENABLE, &z);
    EXPECT_EQ(z, 0u) << "no z-buffer attached";
    IDirectDrawSurface4* rt = nullptr;
    EXPECT_EQ(device->GetRenderTarget(&rt), D3D_OK);
    EXPECT_EQ(rt, target);
    // GetRenderTarget added a reference, which is given back here.
    rt->Release();
    // The Direct3D object survives at 1 because the device holds it; releasing the device then
    // returns the target to its single reference.
    EXPECT_EQ(d3d->Release(), 1u);
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(target->Refs(), 1u);
    EXPECT_EQ(target->Release(), 0u);
    texture->Release();
    notDepth->Release();
}

TEST(D3DDevice, RenderAndStageStates)
{
    Rig rig(2, 2);
    IDirect3DDevice3* d = rig.device;
    // Defaults of a fresh device (the rig changed only culling and stage 0's operations).
    struct Default
    {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    for (Default e : {Default{D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL}, Default{D3DRENDERSTATE_ZWRITEENABLE, 1},
                      Default{D3DRENDERSTATE_ALPHABLENDENABLE, 0}, Default{D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
                      Default{D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO}, Default{D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS},
                      Default{D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1}, Default{D3DRENDERSTATE_SPECULARENABLE, 1},
                      Default{D3DRENDERSTATE_FOGENABLE, 0}, Default{D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD}})
    {
        // A sentinel, so a getter that reports success without writing is caught.
        DWORD v = 0xDEAD;
        EXPECT_EQ(d->GetRenderState(e.state, &v), D3D_OK);
        EXPECT_EQ(v, e.value) << e.state;
    }
    DWORD v = 0;
    EXPECT_EQ(d->SetRenderState(D3DRENDERSTATE_ALPHAREF, 63), D3D_OK);
    EXPECT_EQ(d->GetRenderState(D3DRENDERSTATE_ALPHAREF, &v), D3D_OK);
    EXPECT_EQ(v, 63u);
    // State 0 and state 256 both fall outside the accepted range.
    EXPECT_EQ(d->SetRenderState(static_cast<D3DRENDERSTATETYPE>(0), 1), DDERR_INVALIDPARAMS);
    EXPECT_EQ(d->SetRenderState(static_cast<D3DRENDERSTATETYPE>(256), 1), DDERR_INVALIDPARAMS);
    EXPECT_EQ(d->GetRenderState(D3DRENDERSTATE_ZENABLE, nullptr), DDERR_INVALIDPARAMS);

    // Stage 1's colour op defaults to disabled, and a stage's texture coordinate index defaults to
    // its own stage number (stage 2 gives 2).
    d->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTOP_DISABLE));
    d->GetTextureStageState(0, D3DTSS_MAGFILTER, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTFG_POINT));
    d->GetTextureStageState(2, D3DTSS_TEXCOORDINDEX, &v);
    EXPECT_EQ(v, 2u);
    // The combined address state sets both ADDRESSU and ADDRESSV.
    EXPECT_EQ(d->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_MIRROR), D3D_OK);
    d->GetTextureStageState(0, D3DTSS_ADDRESSU, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTADDRESS_MIRROR));
    d->GetTextureStageState(0, D3DTSS_ADDRESSV, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTADDRESS_MIRROR));
    // Stage 8 and stage state 24 are both refused.
    EXPECT_EQ(d->SetTextureStageState(8, D3DTSS_COLOROP, 1), DDERR_INVALIDPARAMS);
    EXPECT_EQ(d->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(24), 1), DDERR_INVALIDPARAMS);

    // Only two entries are set and the rest stay zero; an unset transform such as the world one
    // reads back as identity.
    D3DMATRIX m = {};
    m._11 = 2.0f;
    m._43 = -5.0f;
    EXPECT_EQ(d->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &m), D3D_OK);
    D3DMATRIX back = {};
    EXPECT_EQ(d->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &back), D3D_OK);
    EXPECT_EQ(back._11, 2.0f);
    EXPECT_EQ(back._43, -5.0f);
    EXPECT_EQ(d->GetTransform(D3DTRANSFORMSTATE_WORLD, &back), D3D_OK);
    EXPECT_EQ(back._11, 1.0f) << "identity until set";
    EXPECT_EQ(d->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(4), &m), DDERR_INVALIDPARAMS);
    EXPECT_EQ(d->SetTransform(D3DTRANSFORMSTATE_VIEW, nullptr), DDERR_INVALIDPARAMS);
}

TEST(D3DDevice, BoundTextureOutlivesTheCallersReferences)
{
    Rig rig(2, 1);
    // Kept out of the rig's list, so the rig never releases this surface.
    GuardedSurface* surface = GuardedSurface::Create(1, 1, PixelKind::A8R8G8B8);
    surface->Set(0, 0, 0xFF0000FF);
    IDirect3DTexture2* texture = nullptr;
    // References so far: 1 from Create, 2 after QueryInterface.
    ASSERT_EQ(surface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&texture)), D3D_OK);
    // The device adds its own reference, making 3.
    EXPECT_EQ(rig.device->SetTexture(0, texture), D3D_OK);
    // Only stage 0 takes a texture, though unbinding stage 1 with null is accepted.
    EXPECT_EQ(rig.device->SetTexture(1, texture), DDERR_INVALIDPARAMS) << "one texture stage";
    EXPECT_EQ(rig.device->SetTexture(1, nullptr), D3D_OK);
    IDirect3DTexture2* got = nullptr;
    // GetTexture adds one (4) and the Release after it returns to 3, so the two caller releases
    // leave 2 and then 1, the device's.
    EXPECT_EQ(rig.device->GetTexture(0, &got), D3D_OK);
    EXPECT_EQ(got, texture);
    got->Release();
    // The caller lets go of both; the device still draws with the texture.
    EXPECT_EQ(texture->Release(), 2u);
    EXPECT_EQ(surface->Release(), 1u);
    // SELECTARG1 shows the texel: 0xFF0000FF in A8R8G8B8 lands on the X8R8G8B8 target as 0x0000FF.
    rig.Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    rig.Quad(0, 0, 2, 1, 0);
    EXPECT_EQ(rig.Px(1, 0), 0x0000FFu);
    EXPECT_EQ(rig.device->SetTexture(0, nullptr), D3D_OK); // the last references go
}

TEST(D3DDevice, ViewportDescriptionAndClear)
{
    Rig rig(6, 4, PixelKind::R5G6B5, PixelKind::Z16);
    // The window's 640 x 480 description is kept as given.
    D3DVIEWPORT2 vp = {sizeof(D3DVIEWPORT2), 0, 0, 640, 480, -1.0f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f};
    EXPECT_EQ(rig.viewport->SetViewport2(&vp), D3D_OK);
    D3DVIEWPORT2 back = {};
    EXPECT_EQ(rig.viewport->GetViewport2(&back), D3D_OK);
    EXPECT_EQ(std::memcmp(&back, &vp, sizeof(vp)), 0);
    // A size other than sizeof(D3DVIEWPORT2) is refused.
    vp.dwSize = 40;
    EXPECT_EQ(rig.viewport->SetViewport2(&vp), DDERR_INVALIDPARAMS);
    EXPECT_EQ(rig.viewport->SetViewport2(nullptr), DDERR_INVALIDPARAMS);

    // Clearing the viewport's rectangle (pixels 1..3 x 1..2), and a rectangle clipped to it.
    rig.SetViewport(1, 1, 3, 2);
    // The viewport covers x 1..3 and y 1..2. Red 0x00FF0000 becomes 0xF800 in R5G6B5, and z 1.0
    // becomes 0xFFFF.
    EXPECT_EQ(rig.viewport->Clear2(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FF0000, 1.0f, 0), D3D_OK);
    // The rectangle {3,0,10,10} clipped to the viewport leaves only column 3 in rows 1..2; green
    // 0xFF00FF00 becomes 0x07E0.
    D3DRECT r = {3, 0, 10, 10};
    EXPECT_EQ(rig.viewport->Clear2(1, &r, D3DCLEAR_TARGET, 0xFF00FF00, 0, 0), D3D_OK);
    EXPECT_EQ(rig.target->Pixels(), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0,                     //
                                                            0, 0xF800, 0xF800, 0x07E0, 0, 0,     //
                                                            0, 0xF800, 0xF800, 0x07E0, 0, 0,     //
                                                            0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rig.depth->Get(1, 1), 0xFFFFu);
    // A pixel outside the viewport keeps its zero depth.
    EXPECT_EQ(rig.depth->Get(0, 0), 0u);
    // Only the z-buffer.
    EXPECT_EQ(rig.viewport->Clear2(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
    EXPECT_EQ(rig.depth->Get(3, 2), 0x8000u);
    EXPECT_EQ(rig.Px(3, 2), 0x07E0u);
    // A count of 1 with null rectangles is refused.
    EXPECT_EQ(rig.viewport->Clear2(1, nullptr, D3DCLEAR_TARGET, 0, 0, 0), DDERR_INVALIDPARAMS);
}

TEST(D3DDevice, ViewportRefusals)
{
    IDirect3D3* d3d = nullptr;
    CreateDirect3D(nullptr, &d3d);
    IDirect3DViewport3* vp = nullptr;
    // A standalone viewport, never added to any device.
    ASSERT_EQ(d3d->CreateViewport(&vp, nullptr), D3D_OK);
    D3DVIEWPORT2 data = {};
    EXPECT_EQ(vp->GetViewport2(&data), D3DERR_VIEWPORTDATANOTSET);
    EXPECT_EQ(vp->Clear2(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0), D3DERR_VIEWPORTHASNODEVICE);
    vp->Release();
    d3d->Release();

    Rig rig(2, 2);
    // This rig was built without a depth surface.
    EXPECT_EQ(rig.viewport->Clear2(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1, 0), D3DERR_ZBUFFER_NOTPRESENT);
    EXPECT_EQ(rig.device->AddViewport(rig.viewport), DDERR_INVALIDPARAMS) << "already added";
    // A stack object whose counting stubs return a constant 1, so nothing is freed; the device
    // refuses any viewport it did not create.
    struct Foreign final : IDirect3DViewport3
    {
        uint32_t AddRef() override { return 1; }
        uint32_t Release() override { return 1; }
        HRESULT SetViewport2(D3DVIEWPORT2*) override { return D3D_OK; }
        HRESULT GetViewport2(D3DVIEWPORT2*) override { return D3D_OK; }
        HRESULT Clear2(DWORD, D3DRECT*, DWORD, DWORD, D3DVALUE, DWORD) override { return D3D_OK; }
    } foreign;
    EXPECT_EQ(rig.device->AddViewport(&foreign), DDERR_INVALIDPARAMS) << "not one of this layer";
    EXPECT_EQ(rig.device->SetCurrentViewport(&foreign), DDERR_INVALIDPARAMS);
    IDirect3DViewport3* current = nullptr;
    // GetCurrentViewport adds a reference, released just after.
    EXPECT_EQ(rig.device->GetCurrentViewport(&current), D3D_OK);
    EXPECT_EQ(current, rig.viewport);
    current->Release();
    // Without a current viewport nothing is drawn.
    EXPECT_EQ(rig.device->DeleteViewport(rig.viewport), D3D_OK);
    EXPECT_EQ(rig.device->GetCurrentViewport(&current), D3DERR_NOCURRENTVIEWPORT);
    EXPECT_EQ(rig.Quad(0, 0, 2, 2, 0xFFFFFF), D3DERR_NOCURRENTVIEWPORT);
    EXPECT_EQ(rig.Px(0, 0), 0u);
    EXPECT_EQ(rig.viewport->Clear2(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0), D3DERR_VIEWPORTHASNODEVICE);
}

TEST(D3DDevice, ScenesBracketDrawing)
{
    Rig rig(2, 2);
    // EndScene without BeginScene is refused, as is drawing outside a scene; nothing reaches the
    // target.
    EXPECT_EQ(rig.device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
    auto quad = Rig::QuadVertices(0, 0, 2, 2, 0xFFFFFF);
    EXPECT_EQ(rig.device->DrawPrimitive(D3DPT_TRIANGLELIST, kFormat, quad.data(), 6, kFlags),
              D3DERR_SCENE_NOT_IN_SCENE);
    EXPECT_EQ(rig.Px(0, 0), 0u);
    EXPECT_EQ(rig.device->BeginScene(), D3D_OK);
    // The nested BeginScene is refused, but the first scene stays open, so the draw after it
    // succeeds.
    EXPECT_EQ(rig.device->BeginScene(), D3DERR_SCENE_IN_SCENE);
    EXPECT_EQ(rig.device->DrawPrimitive(D3DPT_TRIANGLELIST, kFormat, quad.data(), 6, kFlags), D3D_OK);
    EXPECT_EQ(rig.device->EndScene(), D3D_OK);
    EXPECT_EQ(rig.Px(1, 1), 0xFFFFFFu);
}

TEST(D3DDevice, DrawPrimitiveRefusals)
{
    Rig rig(4, 4);
    // Every vertex defaults to (0,0), so past the first three each triangle has zero area and any
    // count draws only the triangle (0,0),(4,0),(0,4).
    std::vector<TLVertex> many(65536, TLVertex{0, 0, 0.5f, 1, 0xFFFFFF, 0, 0, 0, 0, 0});
    many[0] = {0, 0, 0.5f, 1, 0xFFFFFF, 0, 0, 0, 0, 0};
    many[1] = {4, 0, 0.5f, 1, 0xFFFFFF, 0, 0, 0, 0, 0};
    many[2] = {0, 4, 0.5f, 1, 0xFFFFFF, 0, 0, 0, 0, 0};
    IDirect3DDevice3* d = rig.device;
    d->BeginScene();
    struct Case
    {
        const char* name;
        D3DPRIMITIVETYPE type;
        DWORD format;
        void* vertices;
        DWORD count;
        HRESULT expected;
    };
    // All refusals are tried inside one open scene, so only the call's own checks can reject them.
    const Case cases[] = {
        {"more than 65535 vertices", D3DPT_TRIANGLELIST, kFormat, many.data(), 65536, DDERR_INVALIDPARAMS},
        {"no vertices", D3DPT_TRIANGLELIST, kFormat, nullptr, 3, DDERR_INVALIDPARAMS},
        {"points", D3DPT_POINTLIST, kFormat, many.data(), 3, D3DERR_INVALIDPRIMITIVETYPE},
        {"lines", D3DPT_LINELIST, kFormat, many.data(), 2, D3DERR_INVALIDPRIMITIVETYPE},
        {"untransformed", D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_DIFFUSE, many.data(), 3,
         D3DERR_INVALIDVERTEXTYPE},
        {"normals", D3DPT_TRIANGLELIST, kFormat | D3DFVF_NORMAL, many.data(), 3, D3DERR_INVALIDVERTEXTYPE},
        {"nine texture sets", D3DPT_TRIANGLELIST, D3DFVF_XYZRHW | 0x900, many.data(), 3,
         D3DERR_INVALIDVERTEXTYPE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d->DrawPrimitive(c.type, c.format, c.vertices, c.count, kFlags), c.expected) << c.name;
    d->EndScene();
    EXPECT_EQ(rig.Px(0, 0), 0u) << "nothing drawn by a refused call";

    // 65535 vertices are drawn; a count that is not a multiple of 3 draws its whole triangles.
    EXPECT_EQ(rig.Draw(std::vector<TLVertex>(many.begin(), many.begin() + 65535)), D3D_OK);
    EXPECT_EQ(rig.Px(0, 0), 0xFFFFFFu);
    rig.target->Fill(0);
    // Five vertices give one whole triangle and two leftovers that are ignored; (1,1) is inside
    // since 1+1 < 4, and (3,3) is outside since 3+3 > 4.
    EXPECT_EQ(rig.Draw(std::vector<TLVertex>(many.begin(), many.begin() + 5)), D3D_OK);
    EXPECT_EQ(rig.Px(1, 1), 0xFFFFFFu);
    EXPECT_EQ(rig.Px(3, 3), 0u);
    // Two vertices make no triangle, yet the call still succeeds.
    EXPECT_EQ(rig.Draw(std::vector<TLVertex>(many.begin(), many.begin() + 2)), D3D_OK);
}

TEST(D3DDevice, OtherPreTransformedFormats)
{
    // x, y, z, rhw, diffuse, specular, one texture pair (32 bytes); and position alone (diffuse
    // white).
    Rig rig(2, 1);
    // 32 bytes, matching D3DFVF_TLVERTEX's single texture pair.
    struct V32
    {
        float x, y, z, rhw;
        uint32_t diffuse, specular;
        float u, v;
    };
    V32 a[3] = {{0, 0, 0.5f, 1, 0x112233, 0, 0, 0}, {1, 0, 0.5f, 1, 0x112233, 0, 0, 0}, {0, 1, 0.5f, 1, 0x112233, 0, 0, 0}};
    rig.device->BeginScene();
    // Flags are 0 here, not kFlags; the triangle (0,0),(1,0),(0,1) covers pixel (0,0).
    EXPECT_EQ(rig.device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, a, 3, 0), D3D_OK);
    // Position only; the triangle (1,0),(2,0),(1,1) covers pixel (1,0).
    float b[3][4] = {{1, 0, 0.5f, 1}, {2, 0, 0.5f, 1}, {1, 1, 0.5f, 1}};
    EXPECT_EQ(rig.device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZRHW, b, 3, 0), D3D_OK);
    rig.device->EndScene();
    EXPECT_EQ(rig.Px(0, 0), 0x112233u);
    EXPECT_EQ(rig.Px(1, 0), 0xFFFFFFu);
}

TEST(D3DDevice, LostSurfacesRefuseDrawing)
{
    Rig rig(2, 2, PixelKind::X8R8G8B8, PixelKind::Z16);
    // A lost target refuses both drawing and clearing.
    rig.target->SetLost(true);
    EXPECT_EQ(rig.Quad(0, 0, 2, 2, 0xFFFFFF), DDERR_SURFACELOST);
    EXPECT_EQ(rig.viewport->Clear2(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFF, 1, 0), DDERR_SURFACELOST);
    rig.target->SetLost(false);
    // A lost z-buffer alone is enough to refuse a draw.
    rig.depth->SetLost(true);
    EXPECT_EQ(rig.Quad(0, 0, 2, 2, 0xFFFFFF), DDERR_SURFACELOST);
    rig.depth->SetLost(false);
    // None of the refused calls wrote a pixel.
    EXPECT_EQ(rig.Px(0, 0), 0u);
}
