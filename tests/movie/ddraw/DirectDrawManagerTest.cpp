// The movie player's DirectDraw library over the platform's display: version check, devices,
// opening full screen and windowed with the window hook, presenting, the restore paths over lost
// surfaces, colours and palettes, bitmaps, the error texts and the flat functions.
#include "movie/ddraw/DirectDrawFlat.h"
#include "movie/ddraw/DirectDrawManager.h"
#include "platform/gdi/BmpFile.h"
#include "platform/system/Debug.h"
#include "platform/system/DirectXErrors.h"
#include "platform/system/VersionInfo.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Set by the window class's own procedure, so tests can tell which messages reach it through the
// manager's hook.
int g_previousCalls = 0;
UINT g_lastPrevious = 0;
LRESULT CALLBACK_Previous(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ++g_previousCalls;
    g_lastPrevious = message;
    // DefWindowProcA destroys the window on WM_CLOSE, which the close test relies on.
    return DefWindowProcA(window, message, wParam, lParam);
}

// Swallows WM_CLOSE so the window survives, letting a test check the unhooking without the window
// being destroyed.
LRESULT KeepOnClose(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
        return 0;
    return CALLBACK_Previous(window, message, wParam, lParam);
}

// Formats code and detail through ReportError into a buffer bigger than size, prefilled with 'x',
// and returns the text up to its terminator.
std::string Text(int32_t code, uint32_t detail, size_t size = 256)
{
    std::vector<char> text(size + 8, 'x');
    DirectDrawManager::ReportError(code, detail, text.data(), size);
    return text.data();
}

void WriteBitmap(const std::string& path, const BmpImage& image)
{
    std::vector<uint8_t> bytes;
    // ASSERT in a void helper ends only this helper; the calling test goes on.
    ASSERT_TRUE(WriteBmp(image, bytes));
    test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// Red is x * 16, green y * 16, blue 0x40; pixel (3, 2) is 0x302040, the value later tests look
// for.
BmpImage Gradient(int w, int h)
{
    BmpImage image;
    image.width = w;
    image.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.pixels.push_back(uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | 0x40u);
    return image;
}

uint32_t PixelAt(IDirectDrawSurface4* surface, int x, int y)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    // 0xDEADBEEF on a failed lock makes any pixel comparison fail.
    if (FAILED(surface->Lock(nullptr, &desc, 0, nullptr)))
        return 0xDEADBEEF;
    const int bytes = int(desc.ddpfPixelFormat.dwRGBBitCount / 8);
    // Rows are addressed by the locked pitch, which can be wider than width times the pixel size.
    const uint8_t* p = static_cast<const uint8_t*>(desc.lpSurface) + size_t(y) * size_t(desc.lPitch) + size_t(x * bytes);
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    surface->Unlock(nullptr);
    return v;
}

class DirectDrawManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts from a fresh emulated display with a 1280 x 1024 desktop.
        ResetDirectDrawForTest();
        SetDesktopSizeForTest(1280, 1024);
        // Message boxes are recorded as "caption|text" and answered at once, so a warning never
        // blocks a test.
        SetMessageBoxHandler([this](const std::string& text, const std::string& caption, unsigned) {
            m_Boxes.push_back(caption + "|" + text);
            return IDOK;
        });
        WNDCLASSA cls{};
        cls.lpfnWndProc = &CALLBACK_Previous;
        cls.lpszClassName = "DirectDrawManagerTest";
        ASSERT_NE(RegisterClassA(&cls), 0);
        m_Window = CreateWindowExA(0, "DirectDrawManagerTest", "movie", WS_OVERLAPPEDWINDOW, 10, 10, 320, 240,
                                   nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_Window, nullptr);
        // 1234 marks the window's own user data; the manager takes that slot while hooked, and the
        // tests check that it comes back.
        SetWindowLongPtrA(m_Window, GWLP_USERDATA, 1234);
        SetApplicationActive(true);
        g_previousCalls = 0;
    }
    void TearDown() override
    {
        // The manager goes first, so its close and unhook run while the test window and display
        // state still exist.
        m_Manager.reset();
        ResetWindowsForTest();
        SetDesktopSizeForTest(0, 0);
        // The null version text undoes any text a test set for ddraw.dll.
        SetFileVersionText("ddraw.dll", nullptr);
        SetMessageBoxHandler({});
        ResetDirectDrawForTest();
    }
    DirectDrawManager& Manager()
    {
        // Created on first use, so tests that build their own manager never make this one.
        if (!m_Manager)
            m_Manager = std::make_unique<DirectDrawManager>();
        return *m_Manager;
    }
    // Checked, enumerated and open on the first device.
    void OpenManager(int32_t kind, uint32_t flags = 0)
    {
        ASSERT_EQ(Manager().CheckVersion(VEXODD_VERSION, 1), 1);
        ASSERT_EQ(Manager().Open(m_Window, Manager().GetDevice(0), kind, flags), 1)
            << Manager().GetLastErrorCode();
    }
    bool Hooked() const
    {
        // Any procedure other than the class's own counts as hooked, so this check only holds
        // while the window keeps CALLBACK_Previous.
        return GetWindowLongPtrA(m_Window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&CALLBACK_Previous);
    }

    HWND m_Window = nullptr;
    std::unique_ptr<DirectDrawManager> m_Manager;
    std::vector<std::string> m_Boxes;
    test::TempDir m_Dir;
};
} // namespace

TEST(DirectDrawErrorText, CodesOfTheTableAndOthers)
{
    const struct
    {
        int32_t code;
        uint32_t detail;
        const char* text;
    } cases[] = {
        {-2040, 0x88760091u, "Direct Draw Manager Error -2040\tCan't set cooperative level. (88760091)"},
        {5, 0, "Direct Draw Manager Error    5\tUndefined error."},
        {-2010, 7, "Direct Draw Manager Error -2010\tCan't Open DirectDrawManager twice."},
        {-2120, 0x10, "Direct Draw Manager Error -2120\tcannot allocate memory(10)."},
        {-2410, 5, "Direct Draw Manager Error -2410\tUnsupported DirectDraw Version (5)."},
        {-2660, 3, "Direct Draw Manager Error -2660\tGiven device id is invalid."},
        {-2820, 0, "Direct Draw Manager Error -2820\tCan't create font. (0)"},
        {-2000, 0, "Direct Draw Manager Error -2000\tUndefined error."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.code, c.detail), c.text) << c.code;
}

TEST(DirectDrawErrorText, WritesWithinTheCallersSize)
{
    std::vector<char> text(40, 'x');
    // With size 12 only 11 characters fit before the terminator; the return value is the length
    // written.
    const int32_t length = DirectDrawManager::ReportError(-2040, 0x88760091u, text.data(), 12);
    EXPECT_EQ(length, 11);
    EXPECT_EQ(std::string(text.data()), "Direct Draw");
    EXPECT_EQ(text[12], 'x'); // nothing past the size
    // A null buffer writes nothing and returns 0.
    EXPECT_EQ(DirectDrawManager::ReportError(-2040, 0, nullptr, 10), 0);
}

TEST(DirectDrawVersion, ParsesUpToFourNumbers)
{
    int32_t n[4];
    // Parts are read as decimal, so "06" is 6 and "0436" is 436.
    EXPECT_TRUE(DirectDrawManager::ParseVersion("4.06.02.0436", n));
    EXPECT_EQ(n[0], 4);
    EXPECT_EQ(n[1], 6);
    EXPECT_EQ(n[3], 436);
    // Refused: one number alone, empty parts, non-digits, a dash, and a part too large to hold.
    for (const char* bad : {"", "4", "4.x", "a.b", "4..6", "4.6-1", "99999999999.1"})
        EXPECT_FALSE(DirectDrawManager::ParseVersion(bad, n)) << bad;
    EXPECT_FALSE(DirectDrawManager::ParseVersion(nullptr, n));
}

TEST_F(DirectDrawManagerTest, CheckVersionReadsDDrawsVersionAndFindsTheDisplay)
{
    ASSERT_EQ(Manager().CheckVersion(VEXODD_VERSION, 1), 1);
    // The emulated ddraw.dll reports this version unless a test sets another text.
    EXPECT_STREQ(Manager().GetDDrawVersionText(), "4.06.02.0436");
    EXPECT_TRUE(m_Boxes.empty());
    ASSERT_EQ(Manager().GetDeviceCount(), 1);
    DirectDrawDevice* device = Manager().GetDevice(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->tag, 48);
    EXPECT_FALSE(device->hasGuid);
    EXPECT_EQ(device->driverName, "display");
    bool small = false, large = false;
    for (const DirectDrawMode& mode : device->modes)
    {
        EXPECT_EQ(mode.tag, 20);
        EXPECT_TRUE(mode.depth == 16 || mode.depth == 32);
        small = small || (mode.width == 640 && mode.height == 480 && mode.depth == 16);
        // The mode list includes 640 x 480 at 16 bits and the desktop's own 1280 x 1024 at 32.
        large = large || (mode.width == 1280 && mode.height == 1024 && mode.depth == 32);
    }
    EXPECT_TRUE(small && large);
    EXPECT_EQ(Manager().GetDevice(1), nullptr);
    // An index past the device count returns null and sets the device-id error.
    EXPECT_EQ(Manager().GetLastErrorCode(), DDM_ERR_DEVICE_ID);
}

TEST_F(DirectDrawManagerTest, CheckVersionRefusesOldOrMissingDDraw)
{
    const struct
    {
        const char* version;
        int32_t code;
        uint32_t detail;
    } cases[] = {
        {"4.05.00.0155", DDM_ERR_VERSION, 5},
        {"", DDM_ERR_NOT_INSTALLED, 0},
        {"four.six", DDM_ERR_VERSION_DETAIL, 0},
        {"4", DDM_ERR_VERSION_DETAIL, 0},
    };
    for (const auto& c : cases)
    {
        SetFileVersionText("ddraw.dll", c.version);
        DirectDrawManager manager;
        EXPECT_EQ(manager.CheckVersion(VEXODD_VERSION, 1), 0) << c.version;
        EXPECT_EQ(manager.GetLastErrorCode(), c.code) << c.version;
        EXPECT_EQ(manager.GetLastErrorDetail(), c.detail) << c.version;
    }
    // Without the probe the version is not read.
    SetFileVersionText("ddraw.dll", "");
    DirectDrawManager manager;
    // With the probe argument 0 the empty version text is never read, so the check passes.
    EXPECT_EQ(manager.CheckVersion(VEXODD_VERSION, 0), 1);
}

TEST_F(DirectDrawManagerTest, AnotherHeaderVersionWarnsAndGoesOn)
{
    // A mismatched header number only warns: one box is shown and the check still returns 1.
    EXPECT_EQ(Manager().CheckVersion(102025, 1), 1);
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes[0], "WARNING...|VEXODD.H reports to be at version 102026\nand LIBRARY indicates version "
                          "102025.\nCheck out for updated library\nat technical direction offices.");
}

TEST_F(DirectDrawManagerTest, OpenRefusesBadArgumentsAndLeavesTheWindowAsItWas)
{
    ASSERT_EQ(Manager().CheckVersion(VEXODD_VERSION, 1), 1);
    DirectDrawDevice* device = Manager().GetDevice(0);
    // The copy has the right tag but is not one of the manager's own records, so it fails the
    // device-id check rather than the parameter check.
    DirectDrawDevice stranger = *device; // a record of the right kind that is not in the table
    DirectDrawDevice untagged = *device;
    untagged.tag = 0;
    const struct
    {
        HWND window;
        DirectDrawDevice* device;
        int32_t kind;
        int32_t code;
        uint32_t detail;
    } cases[] = {
        {nullptr, device, 2, DDM_ERR_BAD_PARAMETER, 1}, {m_Window, nullptr, 2, DDM_ERR_BAD_PARAMETER, 2},
        {m_Window, &untagged, 2, DDM_ERR_BAD_PARAMETER, 2}, {m_Window, device, 3, DDM_ERR_BAD_PARAMETER, 3},
        {m_Window, device, 0, DDM_ERR_BAD_PARAMETER, 3},    {m_Window, &stranger, 2, DDM_ERR_DEVICE_ID, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Manager().Open(c.window, c.device, c.kind, 0), 0);
        EXPECT_EQ(Manager().GetLastErrorCode(), c.code);
        EXPECT_EQ(Manager().GetLastErrorDetail(), c.detail);
        // A failing Open unhooks: the window keeps its procedure and its user data.
        EXPECT_FALSE(Hooked());
        EXPECT_EQ(GetWindowLongPtrA(m_Window, GWLP_USERDATA), 1234);
    }
    // Close without a successful Open fails with its own code.
    EXPECT_EQ(Manager().Close(), 0);
    EXPECT_EQ(Manager().GetLastErrorCode(), DDM_ERR_CLOSE_NOT_OPEN);
    // A display that cannot be made: -2030, unhooked.
    SetDirectDrawAvailableForTest(false);
    EXPECT_EQ(Manager().Open(m_Window, device, 2, 0), 0);
    EXPECT_EQ(Manager().GetLastErrorCode(), DDM_ERR_CREATE);
    EXPECT_FALSE(Hooked());
}

TEST_F(DirectDrawManagerTest, WindowedOpenBlitsTheBackBufferIntoTheWindow)
{
    OpenManager(DDM_WINDOWED);
    EXPECT_TRUE(Hooked());
    // While hooked, the window's user data holds the manager's address.
    EXPECT_EQ(GetWindowLongPtrA(m_Window, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&Manager()));
    // A second Open on an open manager is refused.
    EXPECT_EQ(Manager().Open(m_Window, Manager().GetDevice(0), 2, 0), 0);
    EXPECT_EQ(Manager().GetLastErrorCode(), DDM_ERR_OPEN_TWICE);
    EXPECT_EQ(Manager().IsFullScreen(), 0);
    EXPECT_EQ(Manager().GetWidth(), 640);
    EXPECT_EQ(Manager().GetHeight(), 480);
    // Windowed mode takes its depth from the desktop, while its size comes from the first mode.
    EXPECT_EQ(Manager().GetDepth(), 32); // the desktop's
    // The window's client area fits the mode.
    RECT client{};
    GetClientRect(m_Window, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    IDirectDrawSurface4* back = Manager().GetBackBuffer();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Manager().HasCaps(back, DDSCAPS_OFFSCREENPLAIN), 1);
    EXPECT_EQ(Manager().Clear(back, 0x00FF0000u), 1);
    const int before = GetDirectDrawPresentCount();
    // Each Present adds exactly one to the display's present count.
    EXPECT_EQ(Manager().Present(), 1);
    EXPECT_EQ(GetDirectDrawPresentCount(), before + 1);
    // Messages reach the previous procedure through the hook.
    SendMessageA(m_Window, WM_USER, 0, 0);
    EXPECT_EQ(g_lastPrevious, WM_USER);
    EXPECT_EQ(Manager().Close(), 1);
    EXPECT_FALSE(Hooked());
    // Close restores both the window procedure and the user data.
    EXPECT_EQ(GetWindowLongPtrA(m_Window, GWLP_USERDATA), 1234);
}

TEST_F(DirectDrawManagerTest, AfterTheWindowClosesAPresentFails)
{
    OpenManager(DDM_WINDOWED);
    // The window's own procedure destroys it on WM_CLOSE.
    SendMessageA(m_Window, WM_CLOSE, 0, 0);
    // The message passes through the hook to CALLBACK_Previous, whose default handling destroys
    // the window.
    EXPECT_FALSE(IsWindow(m_Window));
    EXPECT_EQ(Manager().Present(), 0);
    EXPECT_EQ(Manager().GetLastErrorCode(), DDM_ERR_NOT_INITIALISED);
    // Close still succeeds after the window is gone.
    EXPECT_EQ(Manager().Close(), 1);
}

TEST_F(DirectDrawManagerTest, WindowCloseUnhooksBeforeThePreviousProcedureRuns)
{
    // Installed before Open, so the manager's hook chains to KeepOnClose and unhooking must
    // restore it.
    SetWindowLongPtrA(m_Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KeepOnClose));
    OpenManager(DDM_WINDOWED);
    // WM_CLOSE handled by the manager, the window kept (a previous procedure that ignores it).
    SendMessageA(m_Window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(IsWindow(m_Window));
    EXPECT_EQ(GetWindowLongPtrA(m_Window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&KeepOnClose));
    // The procedure and user data are back even though the window was never destroyed.
    EXPECT_EQ(GetWindowLongPtrA(m_Window, GWLP_USERDATA), 1234);
    EXPECT_EQ(Manager().Present(), 0);
    EXPECT_EQ(Manager().GetLastErrorCode(), DDM_ERR_NOT_INITIALISED);
}

TEST_F(DirectDrawManagerTest, DestroyingAnOpenManagerClosesAndUnhooks)
{
    // The flat functions wrap a manager made with DDM_Create.
    DirectDrawManager* manager = DDM_Create();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(DDM_CheckVersion(manager, VEXODD_VERSION, 1), 1);
    ASSERT_EQ(DDM_Open(manager, m_Window, DDM_GetDevice(manager, 0), DDM_WINDOWED, 0), 1);
    EXPECT_TRUE(Hooked());
    // Destroying an open manager closes it, which also unhooks.
    DDM_Destroy(manager);
    EXPECT_FALSE(Hooked());
    EXPECT_EQ(GetWindowLongPtrA(m_Window, GWLP_USERDATA), 1234);
    // The window's messages go on to its own procedure.
    SendMessageA(m_Window, WM_USER + 1, 0, 0);
    EXPECT_EQ(g_lastPrevious, WM_USER + 1);
}

TEST_F(DirectDrawManagerTest, FullScreenFlipsAndKeepsTheWindowsStylesOnce)
{
    // WS_VISIBLE is masked off because showing the window changes it independently of the manager.
    const DWORD style = DWORD(GetWindowLongA(m_Window, GWL_STYLE)) & ~WS_VISIBLE;
    const DWORD exStyle = DWORD(GetWindowLongA(m_Window, GWL_EXSTYLE));
    OpenManager(DDM_FULLSCREEN);
    EXPECT_EQ(Manager().IsFullScreen(), 1);
    EXPECT_EQ(Manager().GetDepth(), 16);
    // The emulated mode change shows up in the system metrics while full screen.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640); // the virtual mode
    DirectDrawPixelFormat format;
    ASSERT_EQ(Manager().GetPixelFormat(Manager().GetBackBuffer(), &format), 1);
    EXPECT_EQ(format.greenMask, 0x07E0u);
    // Full screen presents through a flip chain, so the back buffer carries the back-buffer caps.
    EXPECT_EQ(Manager().HasCaps(Manager().GetBackBuffer(), DDSCAPS_BACKBUFFER), 1);
    const int before = GetDirectDrawPresentCount();
    EXPECT_EQ(Manager().Present(), 1);
    EXPECT_EQ(GetDirectDrawPresentCount(), before + 1);
    EXPECT_EQ(DWORD(GetWindowLongA(m_Window, GWL_STYLE)) & ~WS_VISIBLE, (style & 0x6F00FFFFu) & ~WS_VISIBLE);
    // Entering again keeps what the window had before the first time.
    EXPECT_EQ(Manager().SetFullScreen(), 1);
    ASSERT_EQ(Manager().ToggleFullScreen(), 1);
    EXPECT_EQ(Manager().IsFullScreen(), 0);
    EXPECT_EQ(DWORD(GetWindowLongA(m_Window, GWL_STYLE)) & ~WS_VISIBLE, style);
    EXPECT_EQ(DWORD(GetWindowLongA(m_Window, GWL_EXSTYLE)), exStyle);
    // Leaving full screen brings the metrics back to the desktop's size.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280); // the host's mode never changed
    ASSERT_EQ(Manager().ToggleFullScreen(), 1);
    EXPECT_EQ(Manager().IsFullScreen(), 1);
    ASSERT_EQ(Manager().ToggleFullScreen(), 1);
    EXPECT_EQ(DWORD(GetWindowLongA(m_Window, GWL_STYLE)) & ~WS_VISIBLE, style);
}

TEST_F(DirectDrawManagerTest, FlipChainsFallBackToBlits)
{
    // With no flip back buffers allowed, full screen falls back to an offscreen back buffer that
    // is blitted on Present.
    SetMaxFlipBackBuffersForTest(0);
    OpenManager(DDM_FULLSCREEN);
    EXPECT_EQ(Manager().HasCaps(Manager().GetBackBuffer(), DDSCAPS_OFFSCREENPLAIN), 1);
    EXPECT_EQ(Manager().Present(), 1);
}

TEST_F(DirectDrawManagerTest, ABusyFlipIsRetriedABoundedNumberOfTimes)
{
    OpenManager(DDM_FULLSCREEN);
    SetSurfaceBusyForTest(0, 3, 0);
    // A few busy answers are retried through and the present succeeds.
    EXPECT_EQ(Manager().Present(), 1);
    SetSurfaceBusyForTest(0, 1000000, 0);
    // A million busy answers exhaust the retries; the flip error carries the busy code as its
    // detail.
    EXPECT_EQ(Manager().Present(), 0);
    EXPECT_EQ(Manager().GetLastErrorCode(), DDM_ERR_FLIP);
    EXPECT_EQ(Manager().GetLastErrorDetail(), uint32_t(DDERR_SURFACEBUSY));
    // Reset so later presents in the process are not refused.
    SetSurfaceBusyForTest(0, 0, 0);
}

TEST_F(DirectDrawManagerTest, PresentsFromAnotherThreadWhileTheModeChanges)
{
    OpenManager(DDM_WINDOWED);
    std::atomic<bool> stop{false};
    std::atomic<int> presented{0};
    // Presents in a loop on its own thread, counting successes, while the main thread changes
    // modes underneath it.
    std::thread display([&] {
        while (!stop)
        {
            if (Manager().Present())
                ++presented;
            std::this_thread::yield();
        }
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits, for at most 10 s, for one successful present, so the mode changes overlap real
    // presenting.
    while (presented == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(Manager().ToggleFullScreen(), 1);
        // Alternates between 640 x 480 and 800 x 600, toggling full screen on each pass.
        EXPECT_EQ(Manager().SetDisplayMode(i % 2 ? 800 : 640, i % 2 ? 600 : 480, 16, 0), 1);
        PumpSystemEvents();
    }
    // The thread is stopped only after Close, so its presents also race with the teardown.
    SendMessageA(m_Window, WM_CLOSE, 0, 0);
    EXPECT_EQ(Manager().Close(), 1);
    stop = true;
    display.join();
    EXPECT_GT(presented.load(), 0);
}

TEST_F(DirectDrawManagerTest, PixelFormatsAndColours)
{
    OpenManager(DDM_FULLSCREEN);
    IDirectDrawSurface4* back = Manager().GetBackBuffer();
    DirectDrawPixelFormat format;
    ASSERT_EQ(Manager().GetPixelFormat(back, &format), 1);
    EXPECT_EQ(format.redShift, 11);
    EXPECT_EQ(format.redBits, 5);
    EXPECT_EQ(format.greenBits, 6);
    EXPECT_EQ(format.alphaShift, 0); // no alpha: shift 0, count 0
    EXPECT_EQ(format.alphaBits, 0);
    // Each component keeps its top bits: 0x80 >> 3 = 0x10 red, 0x40 >> 2 = 0x10 green, 0x20 >> 3 =
    // 0x04 blue.
    EXPECT_EQ(Manager().RgbToPixel(back, 255, 255, 255, 0), 0xFFFFu);
    EXPECT_EQ(Manager().RgbToPixel(back, 0x80, 0x40, 0x20, 0), (0x10u << 11) | (0x10u << 5) | 0x04u);
    uint8_t r, g, b, a;
    ASSERT_EQ(Manager().PixelToRgb(0xF800u, &format, &r, &g, &b, &a), 1);
    // Widening back gives 0xF8, not 0xFF: the low bits stay zero, unlike in the bitmap reader.
    EXPECT_EQ(r, 0xF8);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(a, 0);

    // Components wider than 8 bits (2-10-10-10) shift down, never by a negative count.
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = desc.dwHeight = 4;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
    desc.ddpfPixelFormat.dwRGBBitCount = 32;
    desc.ddpfPixelFormat.dwRBitMask = 0x3FF00000u;
    desc.ddpfPixelFormat.dwGBitMask = 0x000FFC00u;
    desc.ddpfPixelFormat.dwBBitMask = 0x000003FFu;
    desc.ddpfPixelFormat.dwRGBAlphaBitMask = 0xC0000000u;
    IDirectDrawSurface4* wide = Manager().CreateSurfaceFromDescription(&desc);
    ASSERT_NE(wide, nullptr);
    ASSERT_EQ(Manager().GetPixelFormat(wide, &format), 1);
    EXPECT_EQ(format.redBits, 10);
    EXPECT_EQ(format.alphaShift, 30);
    // 10-bit components shift down by 2: red 0x3FF gives 0xFF and blue 0x200 gives 0x80; alpha
    // bits of 0 give 0.
    ASSERT_EQ(Manager().PixelToRgb(0x3FF00000u | 0x200u, &format, &r, &g, &b, &a), 1);
    EXPECT_EQ(r, 0xFF);
    EXPECT_EQ(b, 0x80);
    EXPECT_EQ(a, 0);
    // Going up, 255 becomes 0x3FC in red, 0x80 becomes 0x200 in blue, and alpha 0xFF fills both
    // top bits.
    EXPECT_EQ(Manager().RgbToPixel(wide, 255, 0, 0x80, 0xFF), 0x3FC00000u | 0x200u | 0xC0000000u);
    wide->Release();
}

TEST_F(DirectDrawManagerTest, PalettesOnEightBitSurfaces)
{
    OpenManager(DDM_WINDOWED);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = 4;
    desc.dwHeight = 2;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_PALETTEINDEXED8 | DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = 8;
    IDirectDrawSurface4* surface = Manager().CreateSurfaceFromDescription(&desc);
    ASSERT_NE(surface, nullptr);
    // Without a file: the colour cube.
    IDirectDrawPalette* cube = Manager().LoadBitmapPalette(nullptr);
    ASSERT_NE(cube, nullptr);
    PALETTEENTRY entries[256];
    ASSERT_EQ(Manager().GetPaletteEntries(cube, 0, 256, entries), 1);
    EXPECT_EQ(entries[0xFF].peRed, 255);
    EXPECT_EQ(entries[0xFF].peBlue, 255);
    EXPECT_EQ(entries[0x20].peRed, 36);
    EXPECT_EQ(entries[0x02].peBlue, 170);
    // From a bitmap's colour table, red and blue in their places.
    BmpImage image;
    image.width = 4;
    image.height = 2;
    image.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456};
    image.indices = {0, 1, 2, 3, 4, 4, 3, 2};
    WriteBitmap(m_Dir / "paletted.bmp", image);
    IDirectDrawPalette* palette = Manager().LoadBitmapPalette((m_Dir / "paletted.bmp").c_str());
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(Manager().SetPalette(surface, palette), 1);
    // Lookup finds the exact colour's index in the palette set on the surface.
    EXPECT_EQ(Manager().RgbToPixel(surface, 0xFF, 0, 0, 0), 1u);
    EXPECT_EQ(Manager().RgbToPixel(surface, 0x12, 0x34, 0x56, 0), 4u);
    EXPECT_EQ(Manager().RgbToPixel(surface, 1, 2, 3, 0), 256u); // none matches: the count
    // The bitmap's indices go into the 8-bit surface as they are.
    ASSERT_TRUE(ReadBmpFile((m_Dir / "paletted.bmp").c_str(), image));
    ASSERT_EQ(Manager().CopyBitmap(surface, image, nullptr), 1);
    EXPECT_EQ(PixelAt(surface, 1, 0), 1u);
    // The indices go in row by row from the top: row 1 starts with index 4.
    EXPECT_EQ(PixelAt(surface, 0, 1), 4u);
    // Entries 250 to 259 run past the 256-entry palette, so the call is refused.
    EXPECT_EQ(Manager().SetPaletteEntries(palette, 250, 10, entries), 0);
    EXPECT_EQ(Manager().GetLastErrorCode(), DDM_ERR_BAD_PARAMETER);
    palette->Release();
    cube->Release();
    surface->Release();
}

TEST_F(DirectDrawManagerTest, BitmapsLoadIntoRecordsAndBadFilesFail)
{
    OpenManager(DDM_WINDOWED);
    WriteBitmap(m_Dir / "picture.bmp", Gradient(8, 4));
    DirectDrawSurfaceRecord* record = Manager().NewSurfaceRecord();
    ASSERT_NE(record, nullptr);
    // New records come back already tagged.
    EXPECT_EQ(record->tag, 40);
    ASSERT_EQ(Manager().LoadBitmap(record, (m_Dir / "picture.bmp").c_str(), 0), 1);
    ASSERT_NE(record->surface, nullptr);
    // A surface maps back to the record that loaded it.
    EXPECT_EQ(Manager().FindSurfaceRecord(record->surface), record);
    int32_t w = 0, h = 0;
    ASSERT_EQ(Manager().GetSurfaceSize(record->surface, &w, &h, nullptr), 1);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);
    // The 32-bit desktop keeps the gradient's 0x302040 unchanged.
    EXPECT_EQ(PixelAt(record->surface, 3, 2), 0x00302040u); // 32-bit desktop
    // A blit of a part given in percentages; outside 0..100 the blit is refused.
    IDirectDrawSurface4* target = Manager().CreateSurface(4, 4, 0);
    ASSERT_NE(target, nullptr);
    // 50 to 100 across takes the right half of the source (x 4 to 7), stretched over the 4 x 4
    // target. Target (0, 0) is source x 4, y 0: red 0x40, green 0, blue 0x40.
    EXPECT_EQ(Manager().BlitPercent(target, nullptr, record->surface, 50, 0, 100, 100), 1);
    EXPECT_EQ(PixelAt(target, 0, 0), 0x00400040u);
    const int32_t bad[][4] = {{-1, 0, 100, 100}, {0, 0, 101, 100}, {0, -5, 100, 100}, {0, 0, 100, 200}};
    for (const auto& p : bad)
    {
        EXPECT_EQ(Manager().BlitPercent(target, nullptr, record->surface, p[0], p[1], p[2], p[3]), 0);
        EXPECT_EQ(Manager().GetLastErrorCode(), DDM_ERR_BAD_PARAMETER);
    }
    // A record's surface keyed on a colour: the key's pixels stay what was there.
    ASSERT_EQ(Manager().Clear(target, 0x00ABCDEFu), 1);
    ASSERT_EQ(Manager().SetColourKeyRgb(record->surface, 0x00, 0x00, 0x40), 1);
    // Source (0, 0) is the key colour 0x000040, so the target keeps 0xABCDEF there; (1, 0)
    // receives source x 1, 0x100040.
    EXPECT_EQ(Manager().BlitColourKey(target, 0, 0, record->surface), 1);
    EXPECT_EQ(PixelAt(target, 0, 0), 0x00ABCDEFu);
    EXPECT_EQ(PixelAt(target, 1, 0), 0x00100040u);
    target->Release();
    // Damaged files fail cleanly and leave the record as it was.
    DirectDrawSurfaceRecord* other = Manager().NewSurfaceRecord();
    test::WriteFile(m_Dir / "bad.bmp", "BM not a bitmap");
    // A failed load leaves the record's surface null.
    EXPECT_EQ(Manager().LoadBitmap(other, (m_Dir / "bad.bmp").c_str(), 0), 0);
    EXPECT_EQ(Manager().GetLastErrorCode(), DDM_ERR_LOCK_RESOURCE);
    EXPECT_EQ(other->surface, nullptr);
    EXPECT_EQ(Manager().LoadBitmap(other, nullptr, 0), 0);
    EXPECT_EQ(Manager().LoadBitmap(nullptr, "x.bmp", 0), 0);
    EXPECT_EQ(Manager().ReleaseSurfaceRecord(other), 1);
    // A second release of the same record fails.
    EXPECT_EQ(Manager().ReleaseSurfaceRecord(other), 0) << "released once only";
    // A new record after a release starts empty.
    DirectDrawSurfaceRecord* fresh = Manager().NewSurfaceRecord();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->surface, nullptr);
}

namespace
{
// Collects every needs value the manager passes to the restore function.
std::vector<uint32_t> g_restoreNeeds;
void RecordRestore(DirectDrawManager*, IDirectDrawSurface4*, uint32_t needs) { g_restoreNeeds.push_back(needs); }
int g_reloads = 0;
int32_t CountReload(DirectDrawManager* manager, DirectDrawSurfaceRecord* record)
{
    ++g_reloads;
    // Its return value is the reload's result; clearing to 0x1234 stands in for reloading the
    // bitmap.
    return manager->Clear(record->surface, 0x1234);
}
} // namespace

TEST_F(DirectDrawManagerTest, LostSurfacesAreRestoredOrMadeAgainFromTheirBitmaps)
{
    OpenManager(DDM_FULLSCREEN);
    Manager().SetRestoreFunction(&RecordRestore);
    g_restoreNeeds.clear();
    g_reloads = 0;
    WriteBitmap(m_Dir / "picture.bmp", Gradient(8, 4));
    DirectDrawSurfaceRecord* record = Manager().NewSurfaceRecord();
    ASSERT_EQ(Manager().LoadBitmap(record, (m_Dir / "picture.bmp").c_str(), 0), 1);
    ASSERT_EQ(Manager().SetColourKeyRgb(record->surface, 0, 0, 0x40), 1);
    DirectDrawSurfaceRecord* user = Manager().NewSurfaceRecord();
    ASSERT_EQ(Manager().LoadBitmapWithReload(user, (m_Dir / "picture.bmp").c_str(), 0, &CountReload), 1);
    IDirectDrawSurface4* plain = Manager().CreateSurface(4, 4, 0);
    ASSERT_NE(plain, nullptr);

    // Inactive: the exclusive display's surfaces are lost and cannot come back; those with a
    // bitmap are made again, the others are the restore function's.
    SetApplicationActive(false);
    EXPECT_EQ(plain->IsLost(), DDERR_SURFACELOST);
    IDirectDrawSurface4* before = record->surface;
    // The bitmap record's surface is made again, so its pointer changes.
    Manager().RestoreAllSurfaces();
    EXPECT_NE(record->surface, before);
    EXPECT_EQ(record->surface->IsLost(), DD_OK);
    // The bitmap is loaded again into the 16-bit display: (0x30 >> 3) << 11 | (0x20 >> 2) << 5 |
    // (0x40 >> 3) = 0x3108.
    EXPECT_EQ(PixelAt(record->surface, 3, 2), 0x3108u); // 5-6-5 of 0x302040
    EXPECT_TRUE(record->hasColourKey);
    // The record loaded with a reload function is restored by that function, exactly once.
    EXPECT_EQ(g_reloads, 1);
    ASSERT_FALSE(g_restoreNeeds.empty());
    // Every surface left to the restore function is reported with the same needs value.
    for (uint32_t needs : g_restoreNeeds)
        EXPECT_EQ(needs, 26u);

    // Active again (WM_ACTIVATEAPP restores all): a restored surface with a record is reloaded,
    // one without asks for its bitmap.
    g_restoreNeeds.clear();
    // Activating the application sends WM_ACTIVATEAPP, which restores the lost surfaces.
    SetApplicationActive(true);
    EXPECT_EQ(plain->IsLost(), DD_OK);
    EXPECT_EQ(Manager().IsActive(), 1);
    ASSERT_FALSE(g_restoreNeeds.empty());
    for (uint32_t needs : g_restoreNeeds)
        EXPECT_EQ(needs, 1u);
    plain->Release();
}

TEST_F(DirectDrawManagerTest, TheDefaultRestoreFunctionTracesTheNeeds)
{
    test::DebugCapture capture;
    DirectDrawManager manager;
    manager.SetTrace(1);
    // With tracing on, the default function writes a line for each need set; a null surface shows
    // as 0.
    DirectDrawManager::ReportRestore(&manager, nullptr, 1 | 2 | 4 | 8);
    const std::string text = capture.Text();
    EXPECT_NE(text.find("Cannot restore surface 0 and no user function defined..."), std::string::npos);
    EXPECT_NE(text.find("\tSurface only need to be reloaded in surface"), std::string::npos);
    EXPECT_NE(text.find("\tSurface need to be deleted, recreated and bitmap reloaded"), std::string::npos);
    EXPECT_NE(text.find("\tSurface need color key to be redefined if any was defined before"), std::string::npos);
}

TEST_F(DirectDrawManagerTest, WindowedBackBufferFollowsTheClientArea)
{
    OpenManager(DDM_WINDOWED);
    // Resizing the window makes the manager rebuild the back buffer at its new size.
    SetWindowPos(m_Window, nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(Manager().GetWidth(), 800);
    EXPECT_EQ(Manager().GetHeight(), 600);
    int32_t w = 0, h = 0;
    ASSERT_EQ(Manager().GetSurfaceSize(Manager().GetBackBuffer(), &w, &h, nullptr), 1);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(Manager().Present(), 1);
}

TEST_F(DirectDrawManagerTest, FlatFunctionsForwardAndRefuseANullManager)
{
    EXPECT_GT(kDirectDrawFlatCount, 60);
    EXPECT_STREQ(kDirectDrawFlatNames[0], "DDM_CheckVersion");
    // With a null manager, each flat function refuses and returns 0 or null.
    EXPECT_EQ(DDM_CheckVersion(nullptr, VEXODD_VERSION, 1), 0);
    EXPECT_EQ(DDM_Present(nullptr), 0);
    EXPECT_EQ(DDM_GetBackBuffer(nullptr), nullptr);
    EXPECT_EQ(DDM_GetDevice(nullptr, 0), nullptr);
    DirectDrawManager* manager = DDM_Create();
    ASSERT_EQ(DDM_CheckVersion(manager, VEXODD_VERSION, 1), 1);
    EXPECT_EQ(DDM_GetDeviceCount(manager), 1);
    // Present before Open fails with the not-open code.
    EXPECT_EQ(DDM_Present(manager), 0);
    EXPECT_EQ(DDM_GetLastErrorCode(manager), DDM_ERR_NOT_OPEN);
    char text[128];
    EXPECT_GT(DDM_GetLastErrorText(manager, text, sizeof text), 0);
    EXPECT_STREQ(text, "Direct Draw Manager Error -2060\tDirectDraw Manager is not open.");
    DDM_Destroy(manager);
    // Destroying a null manager does nothing.
    DDM_Destroy(nullptr);
}

TEST_F(DirectDrawManagerTest, TextOnSurfaces)
{
    OpenManager(DDM_WINDOWED);
    ASSERT_EQ(Manager().CreateFont("Arial", -16, FW_BOLD, 0), 1);
    int32_t w = 0, h = 0;
    ASSERT_EQ(Manager().MeasureText("Aldane", &w, &h), 1);
    // The measured box is large enough to scan for ink below.
    EXPECT_GT(w, 20);
    EXPECT_GT(h, 10);
    IDirectDrawSurface4* surface = Manager().CreateTextSurface("Aldane", RGB(255, 255, 255), RGB(0, 0, 0));
    ASSERT_NE(surface, nullptr);
    bool ink = false;
    for (int y = 0; y < h && !ink; ++y)
        for (int x = 0; x < w && !ink; ++x)
            ink = PixelAt(surface, x, y) != 0;
    EXPECT_TRUE(ink);
    surface->Release();
}
