// The Direct3D path of the display: the window, the device states, the texture buffers, the
// colour filter's quad and a transition over a Direct3D back buffer.
#include "CoreFixture.h"

#include "display/ColorFilter.h"
#include "display/Direct3D.h"
#include "display/DirectDrawSurface.h"
#include "display/Transition.h"
#include "platform/d3d/Direct3D.h"
#include "render3d/direct3d/RenderContext.h"

#include <cstring>

using coretest::CoreTest;

namespace
{
class Direct3DTest : public CoreTest
{
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        InstallDirect3DDevice();
    }

    // Lays out the default data folder, writes a config with development mode, the hardware option
    // as given and a 32-bit screen, then creates the core. A failed Create fails the test with the
    // captured log, but the core is still returned.
    CCore* MakeCreatedCore(bool hardware = true)
    {
        BuildData();
        WriteConfig({{"DEVMODE", "1"}, {"bUseHardware", hardware ? "1" : "0"}, {"bUse32BitsScreen", "1"}});
        CCore* core = MakeCore();
        CCoreCreateInfo info = Record();
        EXPECT_TRUE(core->Create(info)) << capture.Text();
        return core;
    }

    // Reads one back-buffer pixel under a read lock. A 16-bit format gives the raw 16-bit value.
    // Otherwise four bytes are copied with memcpy, which needs no alignment, and the top byte is
    // masked off, so callers compare against plain 0xRRGGBB values.
    static uint32_t Back(int x, int y)
    {
        CDirectDrawSurface& s = GetBackBuffer();
        CSurfaceLock lock(s, SURFACE_LOCK_READ);
        uint8_t* p = s.PixelAddress(x, y);
        if (s.format.bitsPerPixel == 16)
            return *reinterpret_cast<uint16_t*>(p);
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v & 0x00FFFFFF;
    }
};
} // namespace

// The hardware option with the installed device must give a Direct3D window. Culling must be off
// and perspective-correct texturing on.
TEST_F(Direct3DTest, HardwareOptionOpensTheDirect3DDisplay)
{
    CCore* core = MakeCreatedCore();
    ASSERT_TRUE(core->IsHardware());
    EXPECT_TRUE(core->GetWindow()->flags & WINDOW_DIRECT3D);
    IDirect3DDevice3* device = GetD3DDevice();
    ASSERT_NE(device, nullptr);
    DWORD value = 0;
    device->GetRenderState(D3DRENDERSTATE_CULLMODE, &value);
    EXPECT_EQ(value, DWORD(D3DCULL_NONE));
    device->GetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, &value);
    EXPECT_EQ(value, 1u);
    // The window's set-up, then the render context's preset, which Create applies after it: the
    // vertex colour on stage 0 and wrapped texture addressing.
    struct StageCase
    {
        D3DTEXTURESTAGESTATETYPE state;
        DWORD value;
    } stages[] = {{D3DTSS_COLOROP, D3DTOP_SELECTARG2}, {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                  {D3DTSS_COLORARG2, D3DTA_DIFFUSE},   {D3DTSS_MAGFILTER, D3DTFG_LINEAR},
                  {D3DTSS_MINFILTER, D3DTFN_LINEAR},   {D3DTSS_ADDRESSU, D3DTADDRESS_WRAP}};
    // Each stage-0 state is read back and compared; a failure prints the state that differed.
    for (const StageCase& c : stages)
    {
        device->GetTextureStageState(0, c.state, &value);
        EXPECT_EQ(value, c.value) << c.state;
    }
    // Texture formats and buffers of the 3D path.
    EXPECT_EQ(core->GetTextureFormat().GetId(), uint32_t(PF_A8R8G8B8));
    EXPECT_EQ(core->GetTextureFormat2().GetId(), uint32_t(PF_A8R8G8B8));
    // Buffer sizes run downward, so index 0 holds the 256 buffer and index 4 the 16 one.
    const uint32_t sizes[] = {256, 128, 64, 32, 16};
    for (int i = 0; i < 5; ++i)
    {
        const CDirectDrawSurface& buffer = core->GetTextureBuffers()[i].m_Surface.texture;
        EXPECT_EQ(buffer.width, sizes[i]);
        EXPECT_EQ(buffer.height, sizes[i]);
        EXPECT_NE(buffer.texture, nullptr);
        EXPECT_EQ(buffer.format.GetId(), uint32_t(PF_A8R8G8B8));
    }
    // A request of 100 is served by the 256 buffer, and an exact 32 by the 32 buffer.
    EXPECT_EQ(core->GetTextureBuffer(100)->texture.width, 256u);
    EXPECT_EQ(core->GetTextureBuffer(32)->texture.width, 32u);
    // A display re-created on the 3D path gets its buffers again.
    EXPECT_TRUE(core->RecreateDisplay());
    EXPECT_EQ(core->GetTextureBuffers()[4].m_Surface.texture.width, 16u);
    core->Destroy();
    // After Destroy a pitch of 0 shows the buffer's surface was released.
    EXPECT_EQ(core->GetTextureBuffers()[0].m_Surface.texture.pitch, 0);
}

TEST_F(Direct3DTest, WithoutTheDeviceTheHardwareOptionFallsBackToSoftware)
{
    // With no factory no device can be made. Create still succeeds, but on the software path.
    SetDirect3DFactory(nullptr);
    CCore* core = MakeCreatedCore();
    EXPECT_FALSE(core->IsHardware());
    EXPECT_FALSE(core->GetWindow()->flags & WINDOW_DIRECT3D);
    EXPECT_EQ(core->GetTextureBuffers()[0].m_Surface.texture.pitch, 0);
    // In software the texture format follows the screen format instead of A8R8G8B8.
    EXPECT_EQ(core->GetTextureFormat().GetId(), core->GetScreenFormat().GetId());
}

TEST_F(Direct3DTest, ColourFilterDrawsAnAdditiveQuad)
{
    CCore* core = MakeCreatedCore();
    ASSERT_TRUE(core->IsHardware());
    // The expected values are 24-bit colours read by Back, so a 32-bit back buffer is required.
    ASSERT_EQ(GetBackBuffer().format.bitsPerPixel, 32u);
    // The quad adds each channel and saturates, and the colour's alpha byte plays no part. For
    // example, 0x404040 plus 0x102030 gives 0x506070 for alphas 00, FF and 80. Red 0xFF plus 0x80
    // clamps to 0xFF, giving 0xFF8080.
    struct Case
    {
        uint32_t colour, fill, expected;
    } cases[] = {
        {0x00404040, 0xFF102030, 0x506070}, {0xFF404040, 0xFF102030, 0x506070},
        {0x80404040, 0xFF102030, 0x506070}, {0x00000000, 0xFF102030, 0x102030},
        {0x00FF0000, 0xFF808080, 0xFF8080}, {0x00030303, 0xFFF0F0F0, 0xF3F3F3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour);
        CColorFilter filter;
        EXPECT_TRUE(filter.SetColor(c.colour));
        EXPECT_EQ(filter.m_Surface.pitch, 0); // no system-memory copy on this path
        Clear(GetBackBuffer(), c.fill);
        filter.Draw();
        // The top-left corner, the middle and the bottom-right corner of the 640x480 buffer must
        // all be covered.
        for (auto [x, y] : {std::pair{0, 0}, std::pair{320, 240}, std::pair{639, 479}})
            EXPECT_EQ(Back(x, y), c.expected) << x << "," << y;
        CRenderContext* context = core->GetRenderContext();
        // The filter leaves the render context on a constant colour and alpha equal to the
        // filter's colour, with no batch pending.
        EXPECT_EQ(context->m_bUseConstantColor, 1);
        EXPECT_EQ(context->m_bUseConstantAlpha, 1);
        EXPECT_EQ(context->m_nConstantColor, c.colour);
        EXPECT_EQ(context->BatchCount(), 0u);
        EXPECT_EQ(context->m_BatchFlags, 0u);
    }
    // The value starts at 1, so reading 0 proves the device reported blending off.
    DWORD value = 1;
    GetD3DDevice()->GetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, 0u);
}

TEST_F(Direct3DTest, CrossFadeOverADirect3DBackBuffer)
{
    CCore* core = MakeCreatedCore();
    ASSERT_TRUE(core->IsHardware());
    // Start takes the black frame. The white clear then becomes the new frame. At 0 ms black
    // shows, at 500 ms 0x7E, and by 2000 ms the fade reaches 0xFE and Draw reports it finished.
    Clear(GetBackBuffer(), 0xFF000000);
    CCrossFade fade;
    fade.Start();
    Clear(GetBackBuffer(), 0xFFFFFFFF);
    fade.Update(0);
    EXPECT_FALSE(fade.Draw());
    EXPECT_EQ(Back(5, 5), 0x000000u);
    fade.Update(500);
    EXPECT_FALSE(fade.Draw());
    EXPECT_EQ(Back(5, 5), 0x7E7E7Eu);
    fade.Update(2000);
    EXPECT_TRUE(fade.Draw());
    EXPECT_EQ(Back(5, 5), 0xFEFEFEu);
}

TEST_F(Direct3DTest, AlphaRectBlendsOneTexturedQuad)
{
    CCore* core = MakeCreatedCore();
    ASSERT_TRUE(core->IsHardware());
    ASSERT_EQ(GetBackBuffer().format.bitsPerPixel, 32u);
    Clear(GetBackBuffer(), 0xFF204060u);
    core->DrawAlphaRect(GetBackBuffer(), RECT{10, 10, 20, 20}, 0x80FF0000u);
    // Source one, destination inverse source alpha: the colour plus about half the pixel.
    const uint32_t inside = Back(15, 15);
    auto channel = [](uint32_t v, int shift) { return int((v >> shift) & 0xFF); };
    EXPECT_EQ(channel(inside, 16), 0xFF);
    EXPECT_NEAR(channel(inside, 8), 0x20, 1);
    EXPECT_NEAR(channel(inside, 0), 0x30, 1);
    // Pixels outside the rectangle keep the cleared colour. The right and bottom edges at 20 leave
    // (25,25) outside.
    EXPECT_EQ(Back(5, 5), 0x204060u);
    EXPECT_EQ(Back(25, 25), 0x204060u);
    // The device is left as the display draws: no blending, z writes on, no texture.
    IDirect3DDevice3* device = GetD3DDevice();
    DWORD value = 0;
    device->GetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, 0u);
    device->GetRenderState(D3DRENDERSTATE_ZWRITEENABLE, &value);
    EXPECT_EQ(value, 1u);
    // The pointer is preset to a non-null value so that reading nullptr shows GetTexture really
    // wrote it.
    IDirect3DTexture2* texture = reinterpret_cast<IDirect3DTexture2*>(1);
    device->GetTexture(0, &texture);
    EXPECT_EQ(texture, nullptr);
}
