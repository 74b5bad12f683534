// The application window: CMSWindowBase owns the window itself (class, creation, style and
// placement, client rectangle, minimised and active states); CDirectDrawWindow adds the
// display (cooperative level, display mode, primary surface and back buffer, clipper, and for
// Direct3D the z-buffer, device and viewport) and its window procedure.
#pragma once
#include "core/Callback.h"
#include "display/PixelFormat.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/window/Window.h"

#include <cstdint>

// Window flags.
constexpr uint32_t WINDOW_FULLSCREEN = 0x1;
constexpr uint32_t WINDOW_DIRECT3D = 0x2;
constexpr uint32_t WINDOW_SHARED_MOUSE = 0x4;
constexpr uint32_t WINDOW_BLIT_MODE = 0x20;

// The window's extra bytes: the CMSWindowBase pointer, then the CDirectDrawWindow pointer.
constexpr int WINDOW_SLOT_BASE = 0;
constexpr int WINDOW_SLOT_DISPLAY = static_cast<int>(sizeof(void*));
constexpr int WINDOW_EXTRA_BYTES = 2 * static_cast<int>(sizeof(void*));

class CDirectDrawWindow;
using CWindowListener = CCallback<CDirectDrawWindow*>;
using CWindowListenerFunction = CFunctionCallback<CDirectDrawWindow*>;
using CWindowListenerLambda = CLambdaCallback<CDirectDrawWindow*>;

// Called with the window on deactivation and, after the surfaces are restored, on activation.
extern CWindowListener* ActivationListener;
// Called with the window when the desktop mode changes under a windowed display.
extern CWindowListener* DisplayChangeListener;
// Messages the window procedure does not handle go here instead of DefWindowProcA when set.
extern WNDPROC WindowMessageHook;
void SetWindowListener(CWindowListener*& slot, const CWindowListener* listener);
// Test support: takes the message pump off the scheduler (opening a window starts it again).
void StopMessagePumpForTest();

class CMSWindowRoot
{
public:
    virtual ~CMSWindowRoot() = default;
};

class CMSWindowBase : public CMSWindowRoot
{
public:
    CMSWindowBase() = default;
    ~CMSWindowBase() override = 0;

    // Creates the window (or re-styles it when open) and starts the message pump task with the
    // dispatch function. Throws Aldane::CException when the class or the window cannot be made.
    void Open(uint32_t width, uint32_t height, const CPixelFormat& format, uint32_t windowFlags, WNDPROC procedure,
              void (*dispatch)(), const char* windowName);
    void Destroy();
    // Reads the client rectangle in screen coordinates into clientRect.
    void ReadClientRect();

    const char* name = nullptr;
    bool open = false;
    bool minimised = false;
    bool active = false;
    uint32_t flags = 0;
    HWND window = nullptr;
    WNDCLASSA windowClass{};
    RECT clientRect{0, 0, 0, 0};
};

class CDirectDrawWindow : public CMSWindowBase
{
public:
    CDirectDrawWindow();
    ~CDirectDrawWindow() override;

    // The one window, or null.
    static CDirectDrawWindow* GetWindow();

    // Opens the display. A DirectDraw driver must have been selected. Throws
    // Aldane::CDirectDrawException (and Aldane::CException from the window base).
    void Open(uint32_t width, uint32_t height, const CPixelFormat& format, uint32_t windowFlags,
              const CPixelFormat& zFormat, const char* title);
    // Presents the back buffer.
    void Flip();
    // Fills the back buffer (or the viewport) with the 0xAARRGGBB colour; zOnly clears only the
    // z-buffer when there is a viewport.
    void Clear(uint32_t colour, int zOnly);
    bool IsActive() const;
    // Releases the back buffer, the z-buffer and the primary surface.
    void ReleaseSurfaces();

    void CreateZBuffer(uint32_t width, uint32_t height, const CPixelFormat& zFormat);
    void CreateD3DDevice();
    void CreateViewport(uint32_t width, uint32_t height);
    void CreateClipper();
    void CreateKeyboard(uint32_t windowFlags);
    void CreateMouse(uint32_t windowFlags);

    static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    bool opening = false;
};

// The DirectDraw surfaces of the display (null when absent).
IDirectDrawSurface4* GetPrimarySurface();
IDirectDrawSurface4* GetBackBufferSurface();
IDirectDrawSurface4* GetZBufferSurface();

// Bounds of the retries of transient states, so that no loop waits forever.
constexpr int TRANSIENT_RETRY_LIMIT = 1000;
