/*
 * Opens the application window and builds the DirectDraw and Direct3D surfaces behind it.
 * CMSWindowBase::Open registers the window class, creates the window, starts the message-pump task
 * and styles it as a full-screen popup or a fixed-size window; CDirectDrawWindow::Open runs it,
 * then sets the cooperative level and makes the primary, the back buffer and, with Direct3D, the
 * z-buffer, device and viewport. The surface pointers live in file-level globals. The window
 * procedure finds its objects through two window-long slots, and reports activation and display
 * changes to listeners kept as owned clones.
 */
#include "display/Window.h"

#include "core/Entry.h"
#include "core/Scheduler.h"
#include "display/DDPixelFormat.h"
#include "display/Direct3D.h"
#include "display/DirectDrawSurface.h"
#include "display/DirectInput.h"
#include "display/DirectXException.h"
#include "display/DirectXLists.h"
#include "display/Input.h"
#include "platform/system/DirectXErrors.h"

#include <cstring>
#include <memory>

// Each slot owns a clone made by SetWindowListener; g_slotRelease deletes both at static
// destruction.
CWindowListener* ActivationListener = nullptr;
CWindowListener* DisplayChangeListener = nullptr;
// Messages that the window procedure does not answer itself go here instead of to DefWindowProcA
// when it is set.
WNDPROC WindowMessageHook = nullptr;

namespace
{
// The most recently constructed display window; only that window's destructor clears it.
CDirectDrawWindow* g_window = nullptr;
// Set by CDirectDrawWindow::Open and its helpers; ReleaseSurfaces releases and nulls all three, so
// the getters below answer null before Open and after it.
IDirectDrawSurface4* g_primary = nullptr;
IDirectDrawSurface4* g_backSurface = nullptr;
IDirectDrawSurface4* g_zSurface = nullptr;

// The message-pump task; it lives as long as the process.
CTimedTask& PumpTask()
{
    static CTimedTask* task = new CTimedTask();
    return *task;
}

// A static object whose destructor frees the listener clones when the process's statics are
// destroyed.
struct SlotRelease
{
    ~SlotRelease()
    {
        delete ActivationListener;
        delete DisplayChangeListener;
        ActivationListener = DisplayChangeListener = nullptr;
    }
} g_slotRelease;

// An empty slot is skipped, so activation and display changes need no listener.
void CallWindowListener(CWindowListener* const& slot, CDirectDrawWindow* window)
{
    if (slot)
        slot->Call(window);
}

// Both lookups answer null before Open stores the pointers and while they are cleared during
// restyling or teardown; every caller in the window procedure checks for that.
CMSWindowBase* BaseOf(HWND window)
{
    return reinterpret_cast<CMSWindowBase*>(GetWindowLongPtrA(window, WINDOW_SLOT_BASE));
}
CDirectDrawWindow* DisplayOf(HWND window)
{
    return reinterpret_cast<CDirectDrawWindow*>(GetWindowLongPtrA(window, WINDOW_SLOT_DISPLAY));
}

// DirectDraw reads a description only with its size field set, and the zeroing makes every field
// not given here unused.
DDSURFACEDESC2 SurfaceDesc(DWORD flags, DWORD caps)
{
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    desc.dwFlags = flags;
    desc.ddsCaps.dwCaps = caps;
    return desc;
}

// Only failing codes go to ThrowDirectDrawError, tagged with the caller's name; success codes
// pass.
void Check(HRESULT hr, const char* where)
{
    if (FAILED(hr))
        ThrowDirectDrawError(where, hr);
}
} // namespace

void SetWindowListener(CWindowListener*& slot, const CWindowListener* listener)
{
    // The clone is made before the old one is deleted, so passing the slot's own listener still
    // works; a null listener empties the slot. The caller keeps its own object.
    CWindowListener* copy = listener ? listener->Clone() : nullptr;
    delete slot;
    slot = copy;
}

void StopMessagePumpForTest() { PumpTask().Stop(); }

IDirectDrawSurface4* GetPrimarySurface() { return g_primary; }
IDirectDrawSurface4* GetBackBufferSurface() { return g_backSurface; }
IDirectDrawSurface4* GetZBufferSurface() { return g_zSurface; }

// ---------------------------------------------------------------------------------------------
// Window base

CMSWindowBase::~CMSWindowBase() { Destroy(); }

void CMSWindowBase::Open(uint32_t width, uint32_t height, const CPixelFormat&, uint32_t windowFlags,
                         WNDPROC procedure, void (*dispatch)(), const char* windowName)
{
    // A second Open on an open window skips creation, showing and the pump, and only restyles,
    // resizes and re-reads the client rectangle.
    bool wasOpen = open;
    name = windowName;
    flags = windowFlags;
    if (!wasOpen)
    {
        // The class is registered only when no class of this name exists yet; the extra window
        // bytes give room for the two object slots.
        if (!GetClassInfoA(GetInstanceHandle(), name, &windowClass))
        {
            windowClass.style = 3;
            windowClass.lpfnWndProc = procedure;
            windowClass.cbClsExtra = 0;
            windowClass.cbWndExtra = WINDOW_EXTRA_BYTES;
            windowClass.hInstance = GetInstanceHandle();
            windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
            windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
            windowClass.lpszMenuName = name;
            windowClass.lpszClassName = name;
            if (!RegisterClassA(&windowClass))
                throw Aldane::CException("CMSWindowBase::Open, window class registration impossible");
        }
        // The window starts at the whole screen's size; the styling below resizes it.
        window = CreateWindowExA(WS_EX_APPWINDOW, name, name, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                 GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                 GetInstanceHandle(), nullptr);
        if (!window)
            throw Aldane::CException("CMSWindowBase::Open, cannot create window");
        // Each tick of the pump task runs the dispatch function, when one was given.
        CTaskLambda pump([dispatch](CTimedTask*) {
            if (dispatch)
                dispatch();
        });
        PumpTask().SetTickCallback(&pump);
        PumpTask().Start();
    }
    HWND hwnd = static_cast<HWND>(window);
    // Both slots are cleared while the style and position change, so the messages these calls send
    // find no object; the base slot is set again below, and the display slot by the caller.
    SetWindowLongPtrA(hwnd, WINDOW_SLOT_BASE, 0);
    SetWindowLongPtrA(hwnd, WINDOW_SLOT_DISPLAY, 0);
    DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    if (flags & WINDOW_FULLSCREEN)
    {
        // Full screen: the frame is replaced by a popup style and the window moved to the screen's
        // top-left corner.
        style = (style & ~WS_OVERLAPPEDWINDOW) | WS_POPUP;
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(style));
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    else
    {
        style = (style & ~(WS_POPUP | WS_OVERLAPPEDWINDOW)) | (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX);
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(style));
        // The outer size comes from the wanted client size: a 640 x 480 client becomes 640 x 480
        // plus the border, caption and any menu.
        RECT outer{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        AdjustWindowRectEx(&outer, style, GetMenu(hwnd) != nullptr, static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)));
        SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        RECT placed{}, work{};
        GetWindowRect(hwnd, &placed);
        // A window placed above or left of the work area is moved to its top-left corner.
        if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0) && (placed.left < work.left || placed.top < work.top))
            SetWindowPos(hwnd, nullptr, work.left, work.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetWindowLongPtrA(hwnd, WINDOW_SLOT_BASE, reinterpret_cast<LONG_PTR>(this));
    if (!wasOpen)
    {
        SetFocus(hwnd);
        // A show mode of 0 falls back to SW_SHOWNORMAL.
        int show = GetShowMode();
        ShowWindow(hwnd, show ? show : SW_SHOWNORMAL);
        UpdateWindow(hwnd);
    }
    open = true;
    // The client rectangle in screen coordinates is the destination that a windowed Flip copies
    // to.
    ReadClientRect();
}

void CMSWindowBase::ReadClientRect()
{
    HWND hwnd = static_cast<HWND>(window);
    RECT client{};
    // On failure the previous client rectangle is kept.
    if (!GetClientRect(hwnd, &client))
        return;
    POINT topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
    ClientToScreen(hwnd, &topLeft);
    ClientToScreen(hwnd, &bottomRight);
    clientRect = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void CMSWindowBase::Destroy()
{
    if (!window)
        return;
    HWND hwnd = static_cast<HWND>(window);
    // The base slot is cleared before DestroyWindow, so the messages it sends find no object.
    // Window and open flag are reset, so a second call does nothing.
    SetWindowLongPtrA(hwnd, WINDOW_SLOT_BASE, 0);
    DestroyWindow(hwnd);
    window = nullptr;
    open = false;
}

// ---------------------------------------------------------------------------------------------
// Application window

CDirectDrawWindow::CDirectDrawWindow() { g_window = this; }

CDirectDrawWindow::~CDirectDrawWindow()
{
    // The display slot is cleared before DirectX shuts down, so messages that come meanwhile no
    // longer reach this object.
    if (window)
        SetWindowLongPtrA(static_cast<HWND>(window), WINDOW_SLOT_DISPLAY, 0);
    ShutdownDirectX();
    if (g_window == this)
        g_window = nullptr;
}

CDirectDrawWindow* CDirectDrawWindow::GetWindow() { return g_window; }

void CDirectDrawWindow::Open(uint32_t width, uint32_t height, const CPixelFormat& format, uint32_t windowFlags,
                             const CPixelFormat& zFormat, const char* title)
{
    // While opening is set, WM_ACTIVATEAPP only records the active state.
    opening = true;
    DirectDrawDriverInfo* driver = GetCurrentDirectDrawDriver();
    // A driver that cannot render into a window forces full screen; with no current Direct3D
    // device the Direct3D flag is dropped.
    if (driver && !(driver->driverCaps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED))
        windowFlags |= WINDOW_FULLSCREEN;
    Direct3DDeviceInfo* device = GetCurrentD3DDevice();
    if (!device)
        windowFlags &= ~WINDOW_DIRECT3D;
    IDirectDraw4* dd = GetDirectDraw();
    if (!dd)
    {
        opening = false;
        ThrowDirectDrawError("CDirectDrawWindow::Open", DDERR_NOTINITIALIZED);
    }

    CMSWindowBase::Open(width, height, format, windowFlags, &CDirectDrawWindow::WindowProc, &DXDispatch, title);
    HWND hwnd = static_cast<HWND>(window);
    SetWindowLongPtrA(hwnd, WINDOW_SLOT_DISPLAY, reinterpret_cast<LONG_PTR>(this));
    CreateKeyboard(flags);
    CreateMouse(flags);
    // The clamp rectangle is inclusive: 640 x 480 gives (0, 0, 639, 479).
    MouseClampRect = CScreenRect(0, 0, static_cast<int32_t>(width) - 1, static_cast<int32_t>(height) - 1);

    // Only the Direct3D surfaces use this choice: video memory for a hardware device, system
    // memory otherwise.
    DWORD memory = device && device->IsHardware() ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;
    bool blitMode = false;
    if (flags & WINDOW_FULLSCREEN)
    {
        Check(dd->SetCooperativeLevel(hwnd, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT),
              "CDirectDrawWindow::Open");
        // A refresh rate of 0 leaves the rate to DirectDraw.
        Check(dd->SetDisplayMode(width, height, format.bitsPerPixel, 0, 0), "CDirectDrawWindow::Open");
        if (flags & WINDOW_DIRECT3D)
        {
            // A flip chain with one back buffer that Direct3D can render into. The z-buffer is
            // attached to the back buffer before the device is created on it.
            DDSURFACEDESC2 desc = SurfaceDesc(DDSD_CAPS | DDSD_BACKBUFFERCOUNT,
                                              memory | DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX |
                                                  DDSCAPS_3DDEVICE);
            desc.dwBackBufferCount = 1;
            Check(dd->CreateSurface(&desc, &g_primary, nullptr), "CDirectDrawWindow::Open");
            DDSCAPS2 caps{};
            caps.dwCaps = DDSCAPS_BACKBUFFER;
            Check(g_primary->GetAttachedSurface(&caps, &g_backSurface), "CDirectDrawWindow::Open");
            GetBackBuffer().Initialize(g_backSurface);
            CreateZBuffer(width, height, zFormat);
            CreateD3DDevice();
            CreateViewport(width, height);
        }
        else if (flags & WINDOW_BLIT_MODE)
        {
            // The flags are replaced as a whole, so full screen is no longer set: Flip then copies
            // with Blt, and ReleaseSurfaces releases the separate back buffer.
            flags = WINDOW_BLIT_MODE;
            blitMode = true;
        }
        else
        {
            HRESULT hr = DDERR_GENERIC;
            // Tries a chain with two back buffers, then one; the loop stops at the first success,
            // and both failing falls back to blit mode.
            for (DWORD count = 2; count >= 1 && FAILED(hr); --count)
            {
                DDSURFACEDESC2 desc = SurfaceDesc(DDSD_CAPS | DDSD_BACKBUFFERCOUNT,
                                                  DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX);
                desc.dwBackBufferCount = count;
                hr = dd->CreateSurface(&desc, &g_primary, nullptr);
                if (FAILED(hr))
                    g_primary = nullptr;
            }
            if (FAILED(hr))
            {
                flags = WINDOW_BLIT_MODE;
                blitMode = true;
            }
            else
            {
                DDSCAPS2 caps{};
                caps.dwCaps = DDSCAPS_BACKBUFFER;
                Check(g_primary->GetAttachedSurface(&caps, &g_backSurface), "CDirectDrawWindow::Open");
                GetBackBuffer().Initialize(g_backSurface);
            }
        }
        if (blitMode)
        {
            // Blit mode: a lone primary surface plus a system-memory back buffer of the mode's
            // size.
            DDSURFACEDESC2 desc = SurfaceDesc(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE);
            Check(dd->CreateSurface(&desc, &g_primary, nullptr), "CDirectDrawWindow::Open");
            DDSURFACEDESC2 back = SurfaceDesc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_SYSTEMMEMORY);
            back.dwWidth = width;
            back.dwHeight = height;
            Check(dd->CreateSurface(&back, &g_backSurface, nullptr), "CDirectDrawWindow::Open");
            GetBackBuffer().Initialize(g_backSurface);
        }
    }
    else
    {
        // Windowed: the back buffer is an off-screen surface of the client size, copied to the
        // window by Flip.
        Check(dd->SetCooperativeLevel(hwnd, DDSCL_NORMAL), "CDirectDrawWindow::Open");
        if (flags & WINDOW_DIRECT3D)
        {
            DDSURFACEDESC2 desc = SurfaceDesc(DDSD_CAPS, memory | DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE);
            Check(dd->CreateSurface(&desc, &g_primary, nullptr), "CDirectDrawWindow::Open");
            DDSURFACEDESC2 back = SurfaceDesc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT,
                                              memory | DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN);
            back.dwWidth = width;
            back.dwHeight = height;
            Check(dd->CreateSurface(&back, &g_backSurface, nullptr), "CDirectDrawWindow::Open");
            GetBackBuffer().Initialize(g_backSurface);
            CreateZBuffer(width, height, zFormat);
            CreateD3DDevice();
            CreateViewport(width, height);
        }
        else
        {
            DDSURFACEDESC2 desc = SurfaceDesc(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE);
            Check(dd->CreateSurface(&desc, &g_primary, nullptr), "CDirectDrawWindow::Open");
            DDSURFACEDESC2 back = SurfaceDesc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_SYSTEMMEMORY);
            back.dwWidth = width;
            back.dwHeight = height;
            Check(dd->CreateSurface(&back, &g_backSurface, nullptr), "CDirectDrawWindow::Open");
            GetBackBuffer().Initialize(g_backSurface);
        }
        // The clipper keeps the windowed copy inside the window's visible region.
        CreateClipper();
    }
    opening = false;
    // Clears the new back buffer, and the z-buffer when one was made, to 0.
    Clear(0, 0);
}

void CDirectDrawWindow::CreateZBuffer(uint32_t width, uint32_t height, const CPixelFormat& zFormat)
{
    Direct3DDeviceInfo* device = GetCurrentD3DDevice();
    // No z-buffer is made without a device, for a z format with neither depth nor stencil, or when
    // the device removes hidden surfaces without one.
    if (!device || !(zFormat.flags & (PF_FLAG_DEPTH | PF_FLAG_STENCIL)))
        return;
    DWORD memory = device->IsHardware() ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;
    if (device->Caps().dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_ZBUFFERLESSHSR)
        return;
    IDirectDraw4* dd = GetDirectDraw();
    if (!dd)
        ThrowDirectDrawError("CDirectDrawWindow::CreateZBuffer", DDERR_NOTINITIALIZED);
    DDSURFACEDESC2 desc = SurfaceDesc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, memory | DDSCAPS_ZBUFFER);
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddpfPixelFormat = ToDDPixelFormat(zFormat);
    Check(dd->CreateSurface(&desc, &g_zSurface, nullptr), "CDirectDrawWindow::CreateZBuffer");
    Check(g_backSurface->AddAttachedSurface(g_zSurface), "CDirectDrawWindow::CreateZBuffer");
    GetZBuffer().Initialize(g_zSurface);
}

void CDirectDrawWindow::CreateD3DDevice()
{
    IDirect3D3* d3d = GetDirect3D();
    Direct3DDeviceInfo* device = GetCurrentD3DDevice();
    // A current device without a GUID cannot be created and is reported as an invalid device.
    if (!d3d || !device || !device->guid)
        ThrowDirectDrawError("CDirectDrawWindow::CreateD3DDevice", D3DERR_INVALID_DEVICE);
    IDirect3DDevice3* created = nullptr;
    // The device renders into the back buffer, so Open calls this after CreateZBuffer; the texture
    // formats are then read from the new device.
    Check(d3d->CreateDevice(*device->guid, g_backSurface, &created, nullptr), "CDirectDrawWindow::CreateD3DDevice");
    SetD3DDevice(created);
    CollectTextureFormats(created);
}

void CDirectDrawWindow::CreateViewport(uint32_t width, uint32_t height)
{
    // The description is kept in the shared viewport description, which Clear reads later for its
    // rectangle.
    D3DVIEWPORT2& v = GetD3DViewportDesc();
    std::memset(&v, 0, sizeof(v));
    v.dwSize = sizeof(D3DVIEWPORT2);
    v.dwX = 0;
    v.dwY = 0;
    v.dwWidth = width;
    v.dwHeight = height;
    // The clip volume spans -1 to 1 on both axes with y up (top at 1, height 2), and depth 0 to 1.
    v.dvClipX = -1.0f;
    v.dvClipY = 1.0f;
    v.dvClipWidth = 2.0f;
    v.dvClipHeight = 2.0f;
    v.dvMinZ = 0.0f;
    v.dvMaxZ = 1.0f;
    IDirect3D3* d3d = GetDirect3D();
    IDirect3DDevice3* device = GetD3DDevice();
    if (!d3d || !device)
        ThrowDirectDrawError("CDirectDrawWindow::CreateViewport", D3DERR_INVALID_DEVICE);
    IDirect3DViewport3* viewport = nullptr;
    Check(d3d->CreateViewport(&viewport, nullptr), "CDirectDrawWindow::CreateViewport");
    // The viewport is stored before it is added and made current, so it is recorded even if a
    // later step throws.
    SetD3DViewport(viewport);
    Check(device->AddViewport(viewport), "CDirectDrawWindow::CreateViewport");
    Check(device->SetCurrentViewport(viewport), "CDirectDrawWindow::CreateViewport");
    Check(viewport->SetViewport2(&v), "CDirectDrawWindow::CreateViewport");
}

void CDirectDrawWindow::CreateClipper()
{
    IDirectDrawClipper* clipper = nullptr;
    Check(DirectDrawCreateClipper(0, &clipper, nullptr), "CDirectDrawWindow::Open");
    // The local reference is released whatever the outcome; the result of attaching it is checked
    // only after that.
    HRESULT hr = clipper->SetHWnd(0, static_cast<HWND>(window));
    if (SUCCEEDED(hr))
        hr = g_primary->SetClipper(clipper);
    clipper->Release();
    Check(hr, "CDirectDrawWindow::Open");
}

void CDirectDrawWindow::Flip()
{
    // Nothing is presented while minimised or before the surfaces exist.
    if (minimised || !g_primary || !g_backSurface)
        return;
    HRESULT hr = DD_OK;
    for (int attempt = 0; attempt < TRANSIENT_RETRY_LIMIT; ++attempt)
    {
        if (!(flags & WINDOW_FULLSCREEN))
            hr = g_primary->Blt(&clientRect, g_backSurface, nullptr, DDBLT_WAIT, nullptr);
        else
        {
            hr = DDERR_SURFACEBUSY;
            // A busy flip is retried up to the limit before the result is judged.
            for (int busy = 0; busy < TRANSIENT_RETRY_LIMIT && hr == DDERR_SURFACEBUSY; ++busy)
                hr = g_primary->Flip(nullptr, DDFLIP_WAIT);
        }
        // A lost surface leads to restoring all surfaces and another attempt; any other result
        // ends the loop.
        if (hr != DDERR_SURFACELOST)
            break;
        IDirectDraw4* dd = GetDirectDraw();
        if (!dd || FAILED(dd->RestoreAllSurfaces()))
            return; // the display comes back when the application is active again
    }
    // A surface still lost after every attempt is dropped silently; other failures throw.
    if (hr == DDERR_SURFACELOST)
        return;
    if (FAILED(hr))
        ThrowDirectDrawError("CDirectDrawWindow::Flip", hr);
}

void CDirectDrawWindow::Clear(uint32_t colour, int zOnly)
{
    IDirect3DViewport3* viewport = GetD3DViewport();
    // Without a viewport the back buffer is filled with the colour in software, and the z-only
    // flag plays no part.
    if (!viewport)
    {
        ::Clear(GetBackBuffer(), colour);
        return;
    }
    const D3DVIEWPORT2& v = GetD3DViewportDesc();
    D3DRECT rect{static_cast<LONG>(v.dwX), static_cast<LONG>(v.dwY), static_cast<LONG>(v.dwX + v.dwWidth),
                 static_cast<LONG>(v.dwY + v.dwHeight)};
    // The z-buffer is cleared to depth 1 when one exists, the target unless zOnly: zOnly with no
    // z-buffer clears nothing.
    DWORD what = g_zSurface ? D3DCLEAR_ZBUFFER : 0;
    if (!zOnly)
        what |= D3DCLEAR_TARGET;
    if (!what)
        return;
    HRESULT hr = viewport->Clear2(1, &rect, what, colour, 1.0f, 0);
    if (FAILED(hr))
        ThrowDirectDrawError("CDirectDrawWindow::Clear", hr);
}

bool CDirectDrawWindow::IsActive() const
{
    IDirectDraw4* dd = GetDirectDraw();
    // Also false while the cooperative level is not DD_OK, for example after the desktop mode
    // changed under a windowed display.
    return active && dd && dd->TestCooperativeLevel() == DD_OK;
}

void CDirectDrawWindow::ReleaseSurfaces()
{
    GetBackBuffer().Release();
    GetZBuffer().Release();
    // In full screen the back buffer belongs to the primary's flip chain and is not released on
    // its own here.
    if (!(flags & WINDOW_FULLSCREEN) && g_backSurface)
        g_backSurface->Release();
    if (g_zSurface)
        g_zSurface->Release();
    if (g_primary)
        g_primary->Release();
    g_primary = g_backSurface = g_zSurface = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Window procedure

LRESULT CDirectDrawWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_MOVE:
    case WM_SIZE:
        if (CMSWindowBase* base = BaseOf(hwnd))
        {
            if (message == WM_SIZE)
            {
                // Other size types leave the minimised flag as it was.
                if (wParam == SIZE_MINIMIZED)
                    base->minimised = true;
                else if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED)
                    base->minimised = false;
            }
            // Re-reading the client rectangle keeps a windowed Flip aimed at the window's new
            // place.
            base->ReadClientRect();
        }
        return 0;
    // Activation is handled through WM_ACTIVATEAPP; this message goes neither to the hook nor to
    // the default procedure.
    case WM_ACTIVATE:
        return 0;
    case WM_PAINT:
        if (CDirectDrawWindow* display = DisplayOf(hwnd))
            if (!(display->flags & WINDOW_FULLSCREEN))
                display->Flip();
        // The default procedure still handles the paint request after the windowed back buffer has
        // been copied.
        DefWindowProcA(hwnd, message, wParam, lParam);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased without painting it, so the drawn picture is not
        // covered.
        return 1;
    case WM_ACTIVATEAPP: {
        CMSWindowBase* base = BaseOf(hwnd);
        if (!base)
            return 0;
        bool nowActive = wParam != 0;
        // Only a change of state is acted on; the new state is recorded before the display checks,
        // so it is kept even while opening.
        if (nowActive == base->active)
            return 0;
        base->active = nowActive;
        CDirectDrawWindow* display = DisplayOf(hwnd);
        if (!display || display->opening)
            return 0;
        if (nowActive)
        {
            if (IDirectInputDevice2A* keyboard = GetKeyboardDevice().device)
                keyboard->Acquire();
            if (IDirectInputDevice2A* mouse = GetMouseDevice().device)
                mouse->Acquire();
            IDirectDraw4* dd = GetDirectDraw();
            if (!dd)
                return 0;
            // Wait, a bounded number of times, until DirectDraw lets the display draw again.
            HRESULT hr = DDERR_NOEXCLUSIVEMODE;
            // Polls while another application still holds or is giving up exclusive mode; the loop
            // ends early on any other answer.
            for (int poll = 0; poll < TRANSIENT_RETRY_LIMIT; ++poll)
            {
                hr = dd->TestCooperativeLevel();
                if (hr != DDERR_NOEXCLUSIVEMODE && hr != DDERR_EXCLUSIVEMODEALREADYSET)
                    break;
            }
            // Surfaces are restored and the listener told only when drawing is allowed again; a
            // full-screen display also clears its back buffer.
            if (hr == DD_OK)
            {
                dd->RestoreAllSurfaces();
                CallWindowListener(ActivationListener, display);
                if (display->flags & WINDOW_FULLSCREEN)
                    display->Clear(0, 0);
            }
        }
        else
        {
            if (IDirectInputDevice2A* keyboard = GetKeyboardDevice().device)
                keyboard->Unacquire();
            if (IDirectInputDevice2A* mouse = GetMouseDevice().device)
                mouse->Unacquire();
            // The listener is called on losing activation as well; the base's active flag already
            // holds the new state.
            CallWindowListener(ActivationListener, display);
        }
        return 0;
    }
    case WM_SETCURSOR:
        if (CMSWindowBase* base = BaseOf(hwnd))
            if (base->active)
                SetCursor(nullptr);
        return 0;
    case WM_GETMINMAXINFO: {
        CMSWindowBase* base = BaseOf(hwnd);
        // During creation or while minimised the default limits apply.
        if (!base || base->minimised)
            return DefWindowProcA(hwnd, message, wParam, lParam);
        RECT outer{};
        GetWindowRect(hwnd, &outer);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        if (info)
        {
            // Minimum, maximum and tracking sizes are all the current outer size, so the window
            // cannot be resized or maximised to another size.
            POINT size{outer.right - outer.left, outer.bottom - outer.top};
            info->ptMaxSize = size;
            info->ptMaxTrackSize = size;
            info->ptMinTrackSize = size;
        }
        return 0;
    }
    case WM_DISPLAYCHANGE:
        if (CDirectDrawWindow* display = DisplayOf(hwnd))
            if (!(display->flags & WINDOW_FULLSCREEN))
            {
                IDirectDraw4* dd = GetDirectDraw();
                // Only a windowed display whose cooperative level reports the wrong mode calls the
                // listener and then presents again.
                if (dd && dd->TestCooperativeLevel() == DDERR_WRONGMODE)
                {
                    CallWindowListener(DisplayChangeListener, display);
                    display->Flip();
                }
            }
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of the command are masked off; screen-saver and monitor-power requests
        // are refused, other commands go on.
        if ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER)
            return 0;
        break;
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
        return 0;
    default:
        break;
    }
    // Messages that fall out of the switch go to the hook when it is set, otherwise to the default
    // procedure.
    if (WindowMessageHook)
        return WindowMessageHook(hwnd, message, wParam, lParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
