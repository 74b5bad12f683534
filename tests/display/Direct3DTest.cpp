/*
 * Runs display-device selection, Direct3D window setup, viewports and shutdown against in-process
 * Direct3D objects that answer from, and write into, the shared g_fake state. SetUp resets g_fake
 * and installs MakeFake as the Direct3D factory. Each test therefore sets g_fake.devices and any
 * capabilities before calling SelectDisplayDevice, whose enumeration passes through FakeDirect3D.
 * Device, viewport and clear calls are recorded in g_fake for the tests to inspect.
 */
#include "DisplayFixture.h"

#include "platform/system/DirectXErrors.h"
#include "tests/support/TestSupport.h"

#include <cstring>

using test::DisplayTest;

namespace
{
// A Direct3D stand-in: reports the devices a test asks for and records what is done with it.
struct FakeState
{
    // EnumDevices reports these pairs as identifier and name, and stops early when the callback
    // returns false.
    std::vector<std::pair<GUID, std::string>> devices; // reported in order
    // Goes into the hardware description's flags; the software description always gets 1.
    DWORD hardwareFlags = 1;
    // Setting D3DPRASTERCAPS_ZBUFFERLESSHSR here makes window setup create no z-buffer.
    DWORD rasterCaps = 0;
    int zFormatsReported = 0;
    // These hold the flags and colour of the latest Clear2 call only.
    DWORD lastClearFlags = 0;
    DWORD lastClearColour = 0;
    // Written by SetViewport2 and returned by GetViewport2, so a viewport set through the device
    // reads back unchanged.
    D3DVIEWPORT2 viewport{};
    int viewportsAdded = 0;
};
// One global, because the interface methods receive no context of their own; SetUp replaces it
// before every test.
FakeState g_fake;

const GUID kHal = {0x84E63DE0, 0x46AA, 0x11CF, {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}};
const GUID kRgb = {0xA4665C60, 0x2673, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};

// The count starts at 1 for the creator, and Release deletes the object at zero, so every instance
// must be allocated with new.
template <class Base> struct Counted : Base
{
    uint32_t refs = 1;
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override
    {
        uint32_t left = --refs;
        if (!left)
            delete this;
        return left;
    }
};

struct FakeViewport : Counted<IDirect3DViewport3>
{
    HRESULT SetViewport2(D3DVIEWPORT2* v) override
    {
        g_fake.viewport = *v;
        return DD_OK;
    }
    HRESULT GetViewport2(D3DVIEWPORT2* v) override
    {
        *v = g_fake.viewport;
        return DD_OK;
    }
    HRESULT Clear2(DWORD, D3DRECT*, DWORD flags, DWORD colour, D3DVALUE, DWORD) override
    {
        g_fake.lastClearFlags = flags;
        g_fake.lastClearColour = colour;
        return DD_OK;
    }
};

struct FakeDevice : Counted<IDirect3DDevice3>
{
    HRESULT AddViewport(IDirect3DViewport3*) override
    {
        ++g_fake.viewportsAdded;
        return DD_OK;
    }
    HRESULT SetCurrentViewport(IDirect3DViewport3*) override { return DD_OK; }
    // Reports exactly two texture formats, A8R8G8B8 and then R5G6B5, which is why the window test
    // expects a list of two.
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) override
    {
        DDPIXELFORMAT f = ToDDPixelFormat(CPixelFormat::FromId(PF_A8R8G8B8));
        callback(&f, context);
        f = ToDDPixelFormat(CPixelFormat::FromId(PF_R5G6B5));
        callback(&f, context);
        return DD_OK;
    }
};

struct FakeDirect3D : Counted<IDirect3D3>
{
    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) override
    {
        for (auto& d : g_fake.devices)
        {
            D3DDEVICEDESC hw{}, sw{};
            hw.dwFlags = g_fake.hardwareFlags;
            hw.dpcTriCaps.dwRasterCaps = g_fake.rasterCaps;
            sw.dwFlags = 1;
            char description[] = "fake device";
            // Each name is passed as a writable, null-terminated copy.
            std::vector<char> name(d.second.begin(), d.second.end());
            name.push_back(0);
            if (!callback(&d.first, description, name.data(), &hw, &sw, context))
                break;
        }
        return DD_OK;
    }
    // Always reports the single format PF_D16 and counts the calls.
    HRESULT EnumZBufferFormats(REFGUID, LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) override
    {
        ++g_fake.zFormatsReported;
        DDPIXELFORMAT f = ToDDPixelFormat(CPixelFormat::FromId(PF_D16));
        callback(&f, context);
        return DD_OK;
    }
    HRESULT CreateDevice(REFGUID, IDirectDrawSurface4* target, IDirect3DDevice3** out, void*) override
    {
        // Without a target surface the device is refused with D3DERR_INVALID_DEVICE.
        if (!target)
            return D3DERR_INVALID_DEVICE;
        *out = new FakeDevice();
        return DD_OK;
    }
    HRESULT CreateViewport(IDirect3DViewport3** out, void*) override
    {
        *out = new FakeViewport();
        return DD_OK;
    }
};

HRESULT MakeFake(IDirectDraw4*, IDirect3D3** out)
{
    *out = new FakeDirect3D();
    return DD_OK;
}

class Direct3DTest : public DisplayTest
{
protected:
    // The base setup runs first; then the state is reset and the factory installed, so no earlier
    // test's devices or counts remain.
    void SetUp() override
    {
        DisplayTest::SetUp();
        g_fake = FakeState();
        SetDirect3DFactory(&MakeFake);
    }
};
} // namespace

// With no factory no device can be listed. Selection fails, yet the DirectDraw driver stays
// chosen.
TEST_F(Direct3DTest, WithoutADirect3DLayerNoDeviceIsOffered)
{
    SetDirect3DFactory(nullptr);
    EXPECT_FALSE(SelectDisplayDevice("display", "Direct3D HAL"));
    EXPECT_NE(GetCurrentDirectDrawDriver(), nullptr); // the driver stays selected
    EXPECT_EQ(GetCurrentD3DDevice(), nullptr);
    EXPECT_TRUE(GetD3DDeviceList().empty());
}

TEST_F(Direct3DTest, TheNullDeviceEndsTheDeviceList)
{
    // Enumeration stops at the null device, so the HAL after it is never listed and cannot be
    // selected.
    g_fake.devices = {{kRgb, "RGB Emulation"}, {IID_IDirect3DNullDevice, "Null"}, {kHal, "Direct3D HAL"}};
    EXPECT_FALSE(SelectDisplayDevice("display", "Direct3D HAL"));
    ASSERT_EQ(GetD3DDeviceList().size(), 1u);
    EXPECT_EQ(GetD3DDeviceList().front().name, "RGB Emulation");
}

TEST_F(Direct3DTest, SelectingTheDeviceLogsItAndListsItsZBufferFormats)
{
    test::TempDir dir;
    g_fake.devices = {{kRgb, "RGB Emulation"}, {kHal, "Direct3D HAL"}};
    test::DebugCapture capture;
    // The log goes to the capture while stdout is captured, so the test can check that nothing is
    // printed.
    SetLogWithoutCore(true);
    testing::internal::CaptureStdout();
    const bool selected = SelectDisplayDevice("display", "Direct3D HAL");
    const std::string printed = testing::internal::GetCapturedStdout();
    SetLogWithoutCore(false);
    ASSERT_TRUE(selected);
    ASSERT_NE(GetCurrentD3DDevice(), nullptr);
    EXPECT_EQ(GetCurrentD3DDevice()->name, "Direct3D HAL");
    EXPECT_NE(capture.Text().find("fake device"), std::string::npos);
    EXPECT_NE(capture.Text().find("Formats disponibles pour le ZBuffer : "), std::string::npos);
    ASSERT_EQ(GetZBufferFormatList().size(), 1u);
    EXPECT_EQ(GetZBufferFormatList().front().GetId(), uint32_t(PF_D16));
    // The log gets the heading and the formats, one a line; nothing goes to the standard output.
    EXPECT_EQ(printed, "");
    EXPECT_NE(capture.Text().find("d16\n"), std::string::npos);
    // Selecting again rebuilds the z-buffer list from empty.
    SetCurrentD3DDevice(GetCurrentD3DDevice());
    EXPECT_EQ(GetZBufferFormatList().size(), 1u);
    // Releasing Direct3D clears the selection but keeps the list.
    ReleaseDirect3D();
    EXPECT_EQ(GetCurrentD3DDevice(), nullptr);
    EXPECT_EQ(GetD3DDeviceList().size(), 2u);
    // Names are exact.
    EXPECT_FALSE(SelectDisplayDevice("Display", "Direct3D HAL"));
    EXPECT_FALSE(SelectDisplayDevice("display", "direct3d hal"));
}

TEST_F(Direct3DTest, ADirect3DWindowHasAZBufferADeviceAndAViewport)
{
    g_fake.devices = {{kHal, "Direct3D HAL"}};
    ASSERT_TRUE(SelectDisplayDevice("display", "Direct3D HAL"));
    CDirectDrawWindow& w = Open(WINDOW_DIRECT3D, 640, 480, PF_R5G6B5, PF_D16);
    EXPECT_EQ(w.flags, WINDOW_DIRECT3D);
    EXPECT_NE(GetD3DDevice(), nullptr);
    EXPECT_NE(GetZBufferSurface(), nullptr);
    EXPECT_EQ(GetZBuffer().format.GetId(), uint32_t(PF_D16));
    EXPECT_EQ(g_fake.viewportsAdded, 1);
    EXPECT_EQ(GetTextureFormatList().size(), 2u);
    // The viewport covers the whole window, and clip X starts at -1.
    EXPECT_EQ(g_fake.viewport.dwWidth, 640u);
    EXPECT_EQ(g_fake.viewport.dvClipX, -1.0f);

    // A zero second argument clears target and z-buffer; 1 clears the z-buffer only.
    w.Clear(0xFF102030, 0);
    EXPECT_EQ(g_fake.lastClearFlags, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    EXPECT_EQ(g_fake.lastClearColour, 0xFF102030u);
    w.Clear(0, 1);
    EXPECT_EQ(g_fake.lastClearFlags, D3DCLEAR_ZBUFFER);

    // Rectangles include their right and bottom edges, so 0..639 by 0..479 gives 640 by 480.
    CDirect3DViewport::Viewport(CScreenRect(0, 0, 639, 479));
    EXPECT_EQ(g_fake.viewport.dwWidth, 640u);
    EXPECT_EQ(g_fake.viewport.dwHeight, 480u);
    CScreenRect back = CDirect3DViewport::Viewport();
    EXPECT_EQ(back.top, 0);
    EXPECT_EQ(back.bottom, 479);
    EXPECT_EQ(back.right, 639);
    EXPECT_EQ(back.left, 0);
    CDirect3DViewport::Viewport(CScreenRect(10, 20, 109, 69));
    back = CDirect3DViewport::Viewport();
    EXPECT_EQ(back.left, 10);
    EXPECT_EQ(back.bottom, 69);

    // Everything goes in order and nothing is left.
    ShutdownDirectX();
    EXPECT_EQ(GetD3DDevice(), nullptr);
    EXPECT_EQ(GetD3DViewport(), nullptr);
    EXPECT_EQ(GetPrimarySurface(), nullptr);
    EXPECT_EQ(GetDirectDraw(), nullptr);
    ShutdownDirectX(); // twice is harmless
}

TEST_F(Direct3DTest, ADeviceThatNeedsNoZBufferGetsNone)
{
    g_fake.devices = {{kHal, "Direct3D HAL"}};
    g_fake.rasterCaps = D3DPRASTERCAPS_ZBUFFERLESSHSR;
    ASSERT_TRUE(SelectDisplayDevice("display", "Direct3D HAL"));
    CDirectDrawWindow& w = Open(WINDOW_DIRECT3D | WINDOW_FULLSCREEN, 640, 480, PF_R5G6B5, PF_D16);
    EXPECT_EQ(GetZBufferSurface(), nullptr);
    // A value no clear would write, so an unchanged 0xFF proves that Clear2 was never called.
    g_fake.lastClearFlags = 0xFF;
    w.Clear(0, 1); // z only, with a viewport and no z-buffer: nothing
    EXPECT_EQ(g_fake.lastClearFlags, 0xFFu);
    Clear(GetBackBuffer(), 0xFF00FF00);
    w.Flip();
    // Flip presents the back buffer; the top byte of the fill is absent from the presented pixel.
    EXPECT_EQ(Presented(512, 384), 0x00FF00u);
}

TEST_F(DisplayTest, DirectXBelowSevenIsRefusedAtOnce)
{
    // A reported version of 0x600 makes both calls fail before any driver is selected.
    SetDirectXVersionForTest(0x600);
    EXPECT_FALSE(SelectDisplayDevice("display", "Direct3D HAL"));
    EXPECT_FALSE(ReportScreenFormat("display", 640, 480));
    EXPECT_EQ(GetCurrentDirectDrawDriver(), nullptr);
}

TEST_F(DisplayTest, ReportScreenFormatLogsThe16BitModesOfTheScreenSize)
{
    test::DebugCapture capture;
    SetLogWithoutCore(true);
    EXPECT_TRUE(ReportScreenFormat("display", 640, 480));
    // An unknown mode logs nothing but still returns true; a name in another case returns false.
    EXPECT_TRUE(ReportScreenFormat("display", 1000, 480)); // no such mode: nothing, still true
    EXPECT_FALSE(ReportScreenFormat("Display", 640, 480));
    SetLogWithoutCore(false);
    std::string text = capture.Text();
    EXPECT_NE(text.find("Resolution : 640 480"), std::string::npos);
    EXPECT_NE(text.find("Pixel format rgb565"), std::string::npos);
    EXPECT_EQ(text.find("Resolution : 1000 480"), std::string::npos);
    size_t count = 0;
    for (size_t at = text.find("Pixel format"); at != std::string::npos; at = text.find("Pixel format", at + 1))
        ++count;
    EXPECT_EQ(count, 1u); // one 16-bit 640 x 480 mode at one refresh rate
}
