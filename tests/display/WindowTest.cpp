#include "DisplayFixture.h"

#include "core/Entry.h"
#include "display/Draw.h"
#include "platform/system/DirectXErrors.h"
#include "support/Pixels.h"

using test::DisplayTest;

namespace
{
int g_activations = 0;
void CountActivation(CDirectDrawWindow*) { ++g_activations; }
} // namespace

TEST_F(DisplayTest, WindowedOpensAtTheDisplaySizeAndPresentsTheBackBuffer)
{
    CDirectDrawWindow& w = Open(0);
    EXPECT_TRUE(w.open);
    EXPECT_TRUE(w.active); // showing the window activates the application
    EXPECT_EQ(w.flags, 0u);
    EXPECT_EQ(w.clientRect.right - w.clientRect.left, 640);
    EXPECT_EQ(w.clientRect.bottom - w.clientRect.top, 480);
    EXPECT_EQ(MouseClampRect.right, 639);
    EXPECT_EQ(MouseClampRect.bottom, 479);
    // The windowed style has no maximise box and cannot be resized.
    DWORD style = static_cast<DWORD>(GetWindowLongA(Hwnd(), GWL_STYLE));
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_POPUP);
    // A windowed back buffer takes the desktop's format.
    EXPECT_EQ(GetBackBuffer().format.GetId(), uint32_t(PF_X8R8G8B8));
    EXPECT_TRUE(w.IsActive());

    DrawQuadrants(GetBackBuffer());
    w.Flip();
    EXPECT_EQ(Presented(10, 10), 0xFF0000u);
    EXPECT_EQ(Presented(630, 10), 0x00FF00u);
    EXPECT_EQ(Presented(10, 470), 0x0000FFu);
    EXPECT_EQ(Presented(630, 470), 0xFFFFFFu);

    w.Clear(0xFF123456, 0);
    w.Flip();
    EXPECT_EQ(Presented(320, 240), 0x123456u);
}

TEST_F(DisplayTest, FullScreenScalesTheModeToTheDesktopWithItsAspectKept)
{
    SetDesktopSizeForTest(1280, 800);
    CDirectDrawWindow& w = Open(WINDOW_FULLSCREEN, 640, 480, PF_R5G6B5);
    EXPECT_EQ(w.flags, WINDOW_FULLSCREEN);
    EXPECT_TRUE(static_cast<DWORD>(GetWindowLongA(Hwnd(), GWL_STYLE)) & WS_POPUP);
    // The display mode: the screen metrics and the client area are the mode's.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(w.clientRect.right, 640);
    EXPECT_EQ(w.clientRect.bottom, 480);
    EXPECT_EQ(GetBackBuffer().format.GetId(), uint32_t(PF_R5G6B5));

    DrawQuadrants(GetBackBuffer());
    w.Flip();
    // The window has the desktop's pixels: 640 x 480 becomes 1066 x 800 in the middle.
    std::vector<uint32_t> pixels;
    int fw = 0, fh = 0;
    ASSERT_TRUE(GetPresentedFrame(Hwnd(), pixels, fw, fh));
    ASSERT_EQ(fw, 1280);
    ASSERT_EQ(fh, 800);
    EXPECT_EQ(Presented(5, 400), 0u);    // bar on the left
    EXPECT_EQ(Presented(1275, 400), 0u); // bar on the right
    EXPECT_EQ(Presented(200, 100), 0xFF0000u);
    EXPECT_EQ(Presented(1000, 100), 0x00FF00u);
    EXPECT_EQ(Presented(200, 700), 0x0000FFu);
    EXPECT_EQ(Presented(1000, 700), 0xFFFFFFu);

    // Flipping again shows the other buffer of the chain.
    Clear(GetBackBuffer(), 0xFFFFFFFF);
    w.Flip();
    EXPECT_EQ(Presented(200, 100), 0xFFFFFFu);
}

TEST_F(DisplayTest, ModesAreOfferedFrom640x480To1280x1024InBothDepths)
{
    auto driver = EnumerateDirectDrawDrivers();
    ASSERT_NE(driver, GetDriverListEnd());
    EXPECT_EQ(driver->name, "display");
    EXPECT_EQ(driver->guid, nullptr);
    EXPECT_TRUE(driver->driverCaps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED);
    CDirectDraw::Driver(*driver);
    size_t first = GetDisplayModeList().size();
    EXPECT_EQ(first, 10u);
    bool has640 = false, has1280 = false;
    for (const DisplayModeInfo& m : GetDisplayModeList())
    {
        EXPECT_TRUE(m.format.GetId() == PF_R5G6B5 || m.format.GetId() == PF_X8R8G8B8);
        has640 |= m.width == 640 && m.height == 480;
        has1280 |= m.width == 1280 && m.height == 1024;
    }
    EXPECT_TRUE(has640 && has1280);
    // Selecting the driver again rebuilds the list from empty.
    CDirectDraw::Driver(*driver);
    EXPECT_EQ(GetDisplayModeList().size(), first);
    // The enumeration ran once: the second call only answers the first position.
    EXPECT_EQ(&*EnumerateDirectDrawDrivers(), &*driver);
}

TEST_F(DisplayTest, AnUnsupportedModeThrowsWithTheOperation)
{
    try
    {
        Open(WINDOW_FULLSCREEN, 700, 500);
        FAIL() << "no exception";
    }
    catch (const Aldane::CDirectDrawException& e)
    {
        EXPECT_STREQ(e.what(), "Direct Draw (DDERR_INVALIDMODE) : CDirectDrawWindow::Open\n");
        EXPECT_EQ(e.m_Code, DDERR_INVALIDMODE);
    }
}

TEST_F(DisplayTest, WithoutADisplayNoDriverIsFoundAndNothingOpens)
{
    SetDirectDrawAvailableForTest(false);
    EXPECT_EQ(EnumerateDirectDrawDrivers(), GetDriverListEnd());
    EXPECT_FALSE(SelectDisplayDevice("display", "Direct3D HAL"));
    EXPECT_FALSE(ReportScreenFormat("display", 640, 480));
    // A window opened without a driver selected fails with the DirectDraw exception.
    CDirectDrawWindow w;
    EXPECT_THROW(w.Open(640, 480, CPixelFormat::FromId(PF_R5G6B5), 0, CPixelFormat(), "x"),
                 Aldane::CDirectDrawException);
}

TEST_F(DisplayTest, FallbacksOfTheFullScreenChain)
{
    // Blit mode keeps only the blit-mode flag and copies into the client area.
    CDirectDrawWindow& w = Open(WINDOW_FULLSCREEN | WINDOW_BLIT_MODE);
    EXPECT_EQ(w.flags, WINDOW_BLIT_MODE);
    DrawQuadrants(GetBackBuffer());
    w.Flip();
    EXPECT_EQ(Presented(512 - 100, 384 - 100), 0xFF0000u);
    m_Window.reset();
    ShutdownDirectX();

    // A driver refusing both flip chains ends in blit mode.
    SetMaxFlipBackBuffersForTest(0);
    CDirectDrawWindow& w2 = Open(WINDOW_FULLSCREEN);
    EXPECT_EQ(w2.flags, WINDOW_BLIT_MODE);
    m_Window.reset();
    ShutdownDirectX();

    // One accepting a single back buffer keeps the flip chain.
    SetMaxFlipBackBuffersForTest(1);
    CDirectDrawWindow& w3 = Open(WINDOW_FULLSCREEN);
    EXPECT_EQ(w3.flags, WINDOW_FULLSCREEN);
}

TEST_F(DisplayTest, ADriverThatCannotDrawInAWindowForcesFullScreenAndNoDeviceDropsDirect3D)
{
    SetCanRenderWindowedForTest(false);
    CDirectDrawWindow& w = Open(WINDOW_DIRECT3D);
    EXPECT_EQ(w.flags, WINDOW_FULLSCREEN);
    EXPECT_EQ(GetD3DDevice(), nullptr);
    // Without a viewport the clear fills the back buffer whatever the z-only flag says.
    w.Clear(0xFFFFFFFF, 1);
    GetBackBuffer().LockWithFlags(SURFACE_LOCK_READ, 0);
    uint16_t first = *reinterpret_cast<uint16_t*>(GetBackBuffer().pixels);
    GetBackBuffer().flags &= SURFACE_UNLOCK_MASK;
    GetBackBuffer().Unlock();
    EXPECT_EQ(first, 0xFFFF);
}

TEST_F(DisplayTest, ReopeningKeepsTheWindowAndChangesItsStyle)
{
    CDirectDrawWindow& w = Open(0);
    HWND first = Hwnd();
    auto driver = EnumerateDirectDrawDrivers();
    CDirectDraw::Driver(*driver); // shuts the display down first
    EXPECT_EQ(GetPrimarySurface(), nullptr);
    Open(WINDOW_FULLSCREEN);
    EXPECT_EQ(Hwnd(), first);
    EXPECT_TRUE(static_cast<DWORD>(GetWindowLongA(Hwnd(), GWL_STYLE)) & WS_POPUP);
    EXPECT_NE(GetPrimarySurface(), nullptr);
    CDirectDraw::Driver(*driver);
    Open(0);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024); // the mode is gone with the exclusive display
    EXPECT_EQ(w.clientRect.right - w.clientRect.left, 640);
}

TEST_F(DisplayTest, AWindowOpenedAfterTheLastOneWasDestroyedIsActive)
{
    EXPECT_TRUE(Open(0).active);
    // The application's last window goes: the application is no longer the active one.
    m_Window.reset();
    EXPECT_FALSE(IsApplicationActive());
    // The next window shown brings it to the front again, and is told so: its frames run.
    CDirectDrawWindow& second = Open(0);
    EXPECT_TRUE(second.active);
    EXPECT_TRUE(IsApplicationActive());
}

TEST_F(DisplayTest, DeactivationLosesFullScreenSurfacesAndActivationRestoresThem)
{
    CWindowListenerFunction listener(&CountActivation);
    SetWindowListener(ActivationListener, &listener);
    g_activations = 0;
    CDirectDrawWindow& w = Open(WINDOW_FULLSCREEN);
    EXPECT_TRUE(IsKeyboardAcquired());
    EXPECT_TRUE(IsMouseAcquired());

    SetApplicationActive(false);
    EXPECT_FALSE(w.active);
    EXPECT_FALSE(w.IsActive());
    EXPECT_EQ(g_activations, 1);
    EXPECT_FALSE(IsKeyboardAcquired());
    EXPECT_FALSE(IsMouseAcquired());
    EXPECT_EQ(GetPrimarySurface()->IsLost(), DDERR_SURFACELOST);
    // Presenting while inactive gives up quietly; drawing throws the lost surface.
    int presented = GetDirectDrawPresentCount();
    EXPECT_NO_THROW(w.Flip());
    EXPECT_EQ(GetDirectDrawPresentCount(), presented);
    EXPECT_THROW(Clear(GetBackBuffer(), 0), Aldane::CDirectDrawException);
    // The same state again does nothing at all.
    SendMessageA(Hwnd(), WM_ACTIVATEAPP, 0, 0);
    EXPECT_EQ(g_activations, 1);

    GetBackBuffer().Restore(); // refused while inactive: still lost
    EXPECT_EQ(GetBackBufferSurface()->IsLost(), DDERR_SURFACELOST);
    SetApplicationActive(true);
    EXPECT_TRUE(w.IsActive());
    EXPECT_EQ(g_activations, 2);
    EXPECT_TRUE(IsKeyboardAcquired());
    EXPECT_EQ(GetPrimarySurface()->IsLost(), DD_OK);
    EXPECT_NO_THROW(w.Flip());
    EXPECT_EQ(Presented(512, 384), 0u); // cleared to black on activation
}

TEST_F(DisplayTest, AWindowedDisplayKeepsItsSurfacesWhenDeactivated)
{
    CDirectDrawWindow& w = Open(0);
    SetApplicationActive(false);
    EXPECT_EQ(GetPrimarySurface()->IsLost(), DD_OK);
    EXPECT_FALSE(w.IsActive()); // the window is not active, DirectDraw is fine
    Clear(GetBackBuffer(), 0xFF00FF00);
    w.Flip();
    EXPECT_EQ(Presented(100, 100), 0x00FF00u);
}

TEST_F(DisplayTest, WhileOpeningActivationOnlyChangesTheFlag)
{
    CDirectDrawWindow& w = Open(0);
    SetApplicationActive(false);
    CWindowListenerFunction listener(&CountActivation);
    SetWindowListener(ActivationListener, &listener);
    g_activations = 0;
    w.opening = true;
    SetApplicationActive(true);
    EXPECT_TRUE(w.active);
    EXPECT_EQ(g_activations, 0);
    EXPECT_FALSE(IsKeyboardAcquired());
    w.opening = false;
}

TEST_F(DisplayTest, WindowMessages)
{
    CDirectDrawWindow& w = Open(0);
    HWND h = Hwnd();
    // Minimised: no presentation until restored.
    SendMessageA(h, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_TRUE(w.minimised);
    int presented = GetPresentCount(h);
    w.Flip();
    EXPECT_EQ(GetPresentCount(h), presented);
    SendMessageA(h, WM_SIZE, 7, 0); // other values leave the flag
    EXPECT_TRUE(w.minimised);
    SendMessageA(h, WM_SIZE, SIZE_MAXIMIZED, 0);
    EXPECT_FALSE(w.minimised);

    // WM_PAINT presents a windowed display.
    presented = GetPresentCount(h);
    SendMessageA(h, WM_PAINT, 0, 0);
    EXPECT_EQ(GetPresentCount(h), presented + 1);

    // The size is pinned.
    MINMAXINFO info{};
    EXPECT_EQ(SendMessageA(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.ptMaxTrackSize.x, 640);
    EXPECT_EQ(info.ptMinTrackSize.y, 480);
    InjectUserResize(h, 800, 700);
    DXDispatch();
    EXPECT_EQ(w.clientRect.right - w.clientRect.left, 640);

    // Screen saver and monitor power-off are refused; the background needs no erasing.
    EXPECT_EQ(SendMessageA(h, WM_SYSCOMMAND, SC_SCREENSAVE | 3, 0), 0);
    EXPECT_EQ(SendMessageA(h, WM_SYSCOMMAND, SC_MONITORPOWER, 2), 0);
    EXPECT_EQ(SendMessageA(h, WM_ERASEBKGND, 0, 0), 1);
    EXPECT_TRUE(IsWindow(h));

    // Unhandled messages reach the hook when one is installed.
    static UINT hooked = 0;
    WindowMessageHook = [](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        hooked = message;
        return 42;
    };
    EXPECT_EQ(SendMessageA(h, WM_USER + 5, 0, 0), 42);
    EXPECT_EQ(hooked, WM_USER + 5);
    WindowMessageHook = nullptr;
}

TEST_F(DisplayTest, FullScreenPaintDoesNotFlip)
{
    Open(WINDOW_FULLSCREEN);
    int presented = GetDirectDrawPresentCount();
    SendMessageA(Hwnd(), WM_PAINT, 0, 0);
    EXPECT_EQ(GetDirectDrawPresentCount(), presented);
}

TEST_F(DisplayTest, CloseAndAltF4EndThroughTheQuitMessage)
{
    Open(0);
    // Alt+F4 becomes a close request, the window is destroyed and the quit message ends the
    // pump; the message posted behind the quit is not dispatched.
    InjectKeyboardKey(0x38, true);
    InjectKeyboardKey(0x3E, true);
    DXDispatch();
    EXPECT_EQ(test::g_quitCount, 1);
    EXPECT_FALSE(IsWindow(Hwnd()));
    m_Window->window = nullptr;
}

TEST_F(DisplayTest, QuitStopsTheMessageLoop)
{
    Open(0);
    static int userMessages = 0;
    userMessages = 0;
    WindowMessageHook = [](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_USER)
            ++userMessages;
        return 0;
    };
    PostMessageA(Hwnd(), WM_USER, 0, 0);
    PostQuitMessage(0);
    PostMessageA(Hwnd(), WM_USER, 0, 0);
    DXDispatch();
    EXPECT_EQ(userMessages, 1);
    EXPECT_EQ(test::g_quitCount, 1);
    WindowMessageHook = nullptr;
}

TEST_F(DisplayTest, TheRealQuitEndsTheProcessThroughTheEndHook)
{
    EXPECT_EXIT(
        {
            SetQuitHandler(nullptr);
            Open(0);
            SendMessageA(Hwnd(), WM_CLOSE, 0, 0);
            for (int i = 0; i < 10; ++i)
                DXDispatch();
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DisplayTest, AWindowedWindowLeftOfOrAboveTheWorkAreaIsMovedToItsEdge)
{
    CDirectDrawWindow& w = Open(0);
    auto driver = EnumerateDirectDrawDrivers();
    struct Case
    {
        int x, y;
        LONG left, top;
    } cases[] = {
        {-50, -30, 0, 0}, // above and to the left
        {-5, 40, 0, 0},   // to the left only: both edges are taken
        {30, -1, 0, 0},   // above only
        {30, 40, 30, 40}, // inside: stays where it is
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        SetWindowPos(Hwnd(), nullptr, c.x, c.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        CDirectDraw::Driver(*driver);
        Open(0);
        RECT outer{};
        ASSERT_TRUE(GetWindowRect(Hwnd(), &outer));
        EXPECT_EQ(outer.left, c.left);
        EXPECT_EQ(outer.top, c.top);
        EXPECT_EQ(w.clientRect.left, c.left);
        EXPECT_EQ(w.clientRect.top, c.top);
    }
}

TEST_F(DisplayTest, BlitModeReleasesItsSeparateBackBuffer)
{
    CDirectDrawWindow& w = Open(WINDOW_FULLSCREEN | WINDOW_BLIT_MODE);
    ASSERT_EQ(w.flags, WINDOW_BLIT_MODE);
    IDirectDrawSurface4* back = GetBackBufferSurface();
    ASSERT_NE(back, nullptr);
    back->AddRef();
    w.ReleaseSurfaces();
    EXPECT_EQ(GetBackBufferSurface(), nullptr);
    EXPECT_EQ(GetPrimarySurface(), nullptr);
    EXPECT_EQ(GetBackBuffer().surface, nullptr);
    // Only the reference taken here is left.
    EXPECT_EQ(back->Release(), 0u);
}

TEST_F(DisplayTest, AWindowThatCannotBeCreatedThrowsTheWindowBaseText)
{
    // A desktop larger than any window the system can make: creation fails.
    SetDesktopSizeForTest(20000, 20000);
    try
    {
        Open(0);
        FAIL() << "no exception";
    }
    catch (const Aldane::CDirectXException&)
    {
        FAIL() << "a DirectX exception";
    }
    catch (const Aldane::CException& e)
    {
        EXPECT_STREQ(e.what(), "CMSWindowBase::Open, cannot create window");
    }
    EXPECT_FALSE(m_Window->open);
    EXPECT_EQ(m_Window->window, nullptr);
}
