// The device on DirectDraw's own surfaces, and as the display layer finds and opens it.
#include "display/DisplayFixture.h"

#include "platform/d3d/Direct3D.h"

#include <cstring>

namespace
{
// A pretransformed vertex: screen position, z, reciprocal w, diffuse and specular colours, then
// two (u, v) pairs, 40 bytes in all.
struct TLVertex
{
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u0, v0, u1, v1;
};

// A 16-bit RGB format. The alpha-pixels flag is set only when an alpha mask is given.
DDPIXELFORMAT Rgb16(DWORD r, DWORD g, DWORD b, DWORD a)
{
    DDPIXELFORMAT f = {};
    f.dwSize = sizeof(f);
    f.dwFlags = DDPF_RGB | (a ? DWORD(DDPF_ALPHAPIXELS) : 0u);
    f.dwRGBBitCount = 16;
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    f.dwRGBAlphaBitMask = a;
    return f;
}

// On failure the EXPECT records the error and the function returns null without stopping the test.
IDirectDrawSurface4* MakeSurface(IDirectDraw4* dd, DWORD width, DWORD height, const DDPIXELFORMAT& format, DWORD caps,
                                 DWORD caps2 = 0)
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
    EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DD_OK);
    return s;
}

// Writes 16-bit pixels row by row through a lock; false when the surface refuses the lock.
bool Write16(IDirectDrawSurface4* s, const std::vector<uint16_t>& pixels, DWORD width)
{
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    if (FAILED(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr)))
        return false;
    for (size_t i = 0; i < pixels.size(); ++i)
        std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + (i / width) * desc.lPitch + (i % width) * 2, &pixels[i], 2);
    s->Unlock(nullptr);
    return true;
}

// The pixels of a 16- or 32-bit surface, row by row.
std::vector<uint32_t> Read(IDirectDrawSurface4* s, DWORD* bits = nullptr)
{
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // Bytes per pixel come from the surface's own format: 2 for 16 bits, 4 for 32.
    const DWORD bytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
    if (bits)
        *bits = bytes * 8;
    std::vector<uint32_t> out;
    for (DWORD y = 0; y < desc.dwHeight; ++y)
        for (DWORD x = 0; x < desc.dwWidth; ++x)
        {
            uint32_t v = 0;
            std::memcpy(&v, static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * bytes, bytes);
            out.push_back(v);
        }
    s->Unlock(nullptr);
    return out;
}

// Keeps the name of the last device whose hardware description has any flag set. Returning OK goes
// on with the enumeration.
HRESULT FindName(GUID*, char*, char* name, D3DDEVICEDESC* hw, D3DDEVICEDESC*, void* ctx)
{
    if (hw->dwFlags)
        *static_cast<std::string*>(ctx) = name;
    return D3DENUMRET_OK;
}

class D3DBinding : public test::DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        // Runs after the display fixture's setup, so the device is installed into that
        // environment.
        InstallDirect3DDevice();
    }
};
} // namespace

TEST_F(D3DBinding, DrawsIntoDirectDrawSurfacesWithManagedTextures)
{
    IDirectDraw4* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    IDirect3D3* d3d = nullptr;
    ASSERT_EQ(dd->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&d3d)), DD_OK);
    std::string name;
    d3d->EnumDevices(&FindName, &name);
    // The hardware device must be reported as "Direct3D HAL".
    EXPECT_EQ(name, "Direct3D HAL");

    // A 4 x 2 r5g6b5 target with a 16-bit z-buffer attached.
    IDirectDrawSurface4* back =
        MakeSurface(dd, 4, 2, Rgb16(0xF800, 0x07E0, 0x001F, 0), DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN);
    DDPIXELFORMAT z = {};
    z.dwSize = sizeof(z);
    z.dwFlags = DDPF_ZBUFFER;
    z.dwZBufferBitDepth = 16;
    z.dwZBitMask = 0xFFFF;
    IDirectDrawSurface4* zbuffer = MakeSurface(dd, 4, 2, z, DDSCAPS_ZBUFFER);
    ASSERT_EQ(back->AddAttachedSurface(zbuffer), DD_OK);
    IDirect3DDevice3* device = nullptr;
    // The device is created on a target that already has the z-buffer attached, which is what
    // turns z on by itself.
    ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, back, &device, nullptr), DD_OK);
    DWORD zEnable = 0;
    device->GetRenderState(D3DRENDERSTATE_ZENABLE, &zEnable);
    EXPECT_EQ(zEnable, 1u) << "the attached z-buffer is used";
    IDirect3DViewport3* viewport = nullptr;
    ASSERT_EQ(d3d->CreateViewport(&viewport, nullptr), DD_OK);
    device->AddViewport(viewport);
    device->SetCurrentViewport(viewport);
    // The viewport and its clip volume cover the whole 4 x 2 target, with z from 0 to 1.
    D3DVIEWPORT2 vp = {sizeof(vp), 0, 0, 4, 2, -1, 1, 2, 2, 0, 1};
    viewport->SetViewport2(&vp);
    // In r5g6b5 the clear colour's blue becomes 0x001F, and z 1.0 fills the z-buffer with 0xFFFF.
    // Both values stay where nothing is drawn.
    EXPECT_EQ(viewport->Clear2(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0), DD_OK);

    // A managed a4r4g4b4 texture filled through a lock: red, transparent, green, white.
    IDirectDrawSurface4* texture =
        MakeSurface(dd, 2, 1, Rgb16(0x0F00, 0x00F0, 0x000F, 0xF000), DDSCAPS_TEXTURE, DDSCAPS2_TEXTUREMANAGE);
    // a4r4g4b4: 0xFF00 is opaque red, and 0x0FFF has zero alpha, so the alpha test below drops it.
    ASSERT_TRUE(Write16(texture, {0xFF00, 0x0FFF}, 2));
    IDirect3DTexture2* texture2 = nullptr;
    ASSERT_EQ(texture->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&texture2)), DD_OK);
    device->SetTexture(0, texture2);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_ALPHAREF, 1);
    // With reference 1 and greater-or-equal, only texels with alpha 0 fail.
    device->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);

    // The application holds a lock on the target: the device draws all the same.
    DDSURFACEDESC2 held = {};
    held.dwSize = sizeof(held);
    ASSERT_EQ(back->Lock(nullptr, &held, DDLOCK_WAIT, nullptr), DD_OK);
    // Two triangles covering x 0 to 4 and y 0 to 1. Only the centres of row 0 are inside, because
    // the top edge counts and the bottom edge does not. u runs 0 to 1, so the left half samples
    // red and the right half the dropped texel.
    TLVertex q[6] = {{0, 0, 0.5f, 1, 0, 0, 0, 0, 0, 0}, {4, 0, 0.5f, 1, 0, 0, 1, 0, 0, 0},
                     {4, 1, 0.5f, 1, 0, 0, 1, 1, 0, 0}, {4, 1, 0.5f, 1, 0, 0, 1, 1, 0, 0},
                     {0, 0, 0.5f, 1, 0, 0, 0, 0, 0, 0}, {0, 1, 0.5f, 1, 0, 0, 0, 1, 0, 0}};
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0x2C4, q, 6, 0x18), DD_OK);
    device->EndScene();
    back->Unlock(nullptr);
    // Row 0 is red, then clear blue where the alpha test dropped pixels. Row 1 is untouched.
    EXPECT_EQ(Read(back), (std::vector<uint32_t>{0xF800, 0xF800, 0x001F, 0x001F, 0x001F, 0x001F, 0x001F, 0x001F}));
    // z 0.5 is stored as 0x8000 only where a pixel passed. Dropped pixels do not write z either.
    EXPECT_EQ(Read(zbuffer), (std::vector<uint32_t>{0x8000, 0x8000, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}));

    // A texture the driver will not lock is filled through a system-memory copy and loaded.
    SetTextureLockUnsupportedForTest(true);
    IDirectDrawSurface4* locked =
        MakeSurface(dd, 2, 1, Rgb16(0x0F00, 0x00F0, 0x000F, 0xF000), DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY);
    EXPECT_FALSE(Write16(locked, {0xF0F0, 0xF0F0}, 2));
    IDirectDrawSurface4* copy = MakeSurface(dd, 2, 1, Rgb16(0x0F00, 0x00F0, 0x000F, 0xF000),
                                            DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY);
    // 0xF0F0 is opaque green in a4r4g4b4.
    ASSERT_TRUE(Write16(copy, {0xF0F0, 0xF0F0}, 2));
    IDirect3DTexture2 *to = nullptr, *from = nullptr;
    locked->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&to));
    copy->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&from));
    // Load copies the system-memory texture into the texture that cannot be locked.
    ASSERT_EQ(to->Load(from), DD_OK);
    device->SetTexture(0, to);
    for (TLVertex& v : q)
        v.y += 1;
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0x2C4, q, 6, 0x18);
    device->EndScene();
    // Index 4 is row 1, column 0. Full green in r5g6b5 is 0x07E0.
    EXPECT_EQ(Read(back)[4], 0x07E0u) << "green from the loaded texture";

    // Each interface obtained here holds a reference that is dropped before the DirectDraw object
    // goes.
    from->Release();
    to->Release();
    copy->Release();
    locked->Release();
    texture2->Release();
    texture->Release();
    viewport->Release();
    device->Release();
    zbuffer->Release();
    back->Release();
    d3d->Release();
    dd->Release();
}

TEST_F(D3DBinding, TheDisplayFindsAndOpensTheDevice)
{
    ASSERT_TRUE(SelectDisplayDevice("display", "Direct3D HAL"));
    Direct3DDeviceInfo* info = GetCurrentD3DDevice();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsHardware());
    std::vector<uint32_t> zIds;
    for (const CPixelFormat& f : GetZBufferFormatList())
        zIds.push_back(f.GetId());
    // The z formats, in order: 16 bits, then 32.
    EXPECT_EQ(zIds, (std::vector<uint32_t>{PF_D16, PF_D32}));

    // A 640 x 480 Direct3D window with a 16-bit z-buffer.
    CDirectDrawWindow& w = Open(WINDOW_DIRECT3D, 640, 480, PF_R5G6B5, PF_D16);
    IDirect3DDevice3* device = GetD3DDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_NE(GetZBufferSurface(), nullptr);
    std::vector<uint32_t> textureIds;
    for (const CPixelFormat& f : GetTextureFormatList())
        textureIds.push_back(f.GetId());
    // The texture formats the device offers, in this order.
    EXPECT_EQ(textureIds,
              (std::vector<uint32_t>{PF_A8R8G8B8, PF_A4R4G4B4, PF_R5G6B5, PF_X8R8G8B8, PF_R5G5B5, PF_A1R5G5B5}));

    // The window's clear and a tinted quad over the whole screen, as the colour filter draws it.
    w.Clear(0xFF808080, 0);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    // Red diffuse, modulated by the stage and added to the grey clear with ONE / ONE blending. The
    // alpha byte is 0 but does not matter, because the source factor is ONE.
    TLVertex q[6] = {{0, 0, 0.5f, 0.5f, 0x00FF0000, 0, 0, 0, 0, 0},     {640, 0, 0.5f, 0.5f, 0x00FF0000, 0, 1, 0, 0, 0},
                     {640, 480, 0.5f, 0.5f, 0x00FF0000, 0, 1, 1, 0, 0}, {640, 480, 0.5f, 0.5f, 0x00FF0000, 0, 1, 1, 0, 0},
                     {0, 0, 0.5f, 0.5f, 0x00FF0000, 0, 0, 0, 0, 0},     {0, 480, 0.5f, 0.5f, 0x00FF0000, 0, 0, 1, 0, 0}};
    ASSERT_EQ(device->BeginScene(), DD_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0x2C4, q, 6, 0x18), DD_OK);
    EXPECT_EQ(device->EndScene(), DD_OK);
    // A window takes the desktop's format: 16 or 32 bits.
    DWORD bits = 0;
    std::vector<uint32_t> pixels = Read(GetBackBufferSurface(), &bits);
    ASSERT_EQ(pixels.size(), 640u * 480u);
    // In 32 bits, 0x80 + 0xFF saturates red: 0x808080 becomes 0xFF8080. In r5g6b5 grey is 0x8410
    // (red 16, green 32, blue 16), and saturating red to 31 gives 0xFC10.
    const uint32_t tinted = bits == 16 ? 0xFC10u : 0xFF8080u;
    EXPECT_EQ(pixels.front(), tinted);
    EXPECT_EQ(pixels.back(), tinted);
    // The first pixel, the last pixel and the centre pixel must all show the same tint.
    EXPECT_EQ(pixels[240 * 640 + 320], tinted);
}
