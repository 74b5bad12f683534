/*
 * Stands in for the Win32 window and message functions on top of SDL. Each window is a
 * WindowRecord whose address serves as its HWND, classes are kept by lowercase name, and posted
 * messages wait in one process-wide queue, all guarded by one recursive mutex. SendMessageA looks
 * the window up under that lock and calls the procedure outside it, so callers that send messages
 * find the window again afterwards, because the procedure may have destroyed it. PumpSystemEvents,
 * run from PeekMessageA and installed as the input poll hook, turns SDL events into posted
 * messages and injected input. PresentPixels paces frames to the refresh rate and draws them into
 * the window's SDL surface on the thread that started video, and other threads hand their frames
 * over to that thread.
 */
#include "platform/window/Window.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/SurfaceDC.h"
#include "platform/window/WindowLink.h"
#include "platform/window/XDisplay.h"

#include "platform/input/InputEvents.h"
#include "platform/input/Keyboard.h"
#include "platform/system/Clock.h"
#include "platform/system/Debug.h"
#include "platform/system/Process.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace
{
struct WindowRecord
{
    // Kept as registered; later class lookups lowercase it again.
    std::string className;
    std::string title;
    // Held without WS_VISIBLE; visibility lives in visible and is merged back only when GWL_STYLE
    // is read.
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
    WNDPROC proc = nullptr;
    // cbWndExtra bytes of zeros, read and written at byte offsets by the window long functions.
    std::vector<uint8_t> extra;
    HINSTANCE instance = nullptr;
    HMENU menu = nullptr;
    // Null after ShutdownVideoAtExit, and every use checks for that.
    SDL_Window* sdl = nullptr;
    bool visible = false;
    bool minimised = false;
    bool fullScreen = false;
    // Starts true, so the first UpdateWindow after ShowWindow sends WM_PAINT.
    bool needsPaint = true;
    // The last frame put into the window's surface, as it was given (its rows one after the
    // other), and where: the rows of the next frame that are the same are not put again. Not
    // valid when the surface may have lost it (a paint is asked, the window changes).
    struct ShownFrame
    {
        // Packed rows of width times bytes per pixel, without the caller's pitch padding.
        std::vector<uint8_t> rows;
        int width = 0, height = 0, bits = 0;
        Uint32 format = 0;
        SDL_Rect target{};
        // A new surface pointer, for example after a resize, makes the kept frame useless even
        // when everything else matches.
        SDL_Surface* screen = nullptr;
        bool valid = false;
    } shown;
    // GetDC reads the window's surface only once this is above zero.
    int presentCount = 0;
    // Zero means no present has been paced yet, so the first one goes at once.
    uint64_t nextPresentNs = 0; // the refresh the next present waits for
    // Filled only while capture is on: the whole window surface as RGB888.
    std::vector<uint32_t> frame;
    int frameWidth = 0, frameHeight = 0;
    LONG_PTR userData = 0;
    // A present handed over by another thread, shown by the pumping thread.
    struct PendingPresent
    {
        // Packed rows; pitch is set to the row size.
        std::vector<uint8_t> pixels;
        int width = 0, height = 0, pitch = 0, bits = 0;
        uint32_t masks[3] = {};
        bool hasDest = false;
        RECT dest{};
    };
    // Holds only the latest frame: a newer handover replaces one the pumping thread has not shown
    // yet.
    std::unique_ptr<PendingPresent> pending;
};

struct ClassRecord
{
    // A copy whose name pointers are redirected into name and menuName below; map nodes do not
    // move, so those pointers stay valid while the entry exists.
    WNDCLASSA cls;
    std::string name;
    std::string menuName;
};

// The containers live as long as the process: windows may be destroyed from exit code.
std::recursive_mutex& LockObject()
{
    // Recursive because functions that hold it call others that take it again, such as
    // SetWindowLongPtrA reading the old value through GetWindowLongPtrA, or InvalidateRect
    // posting.
    static auto* lock = new std::recursive_mutex();
    return *lock;
}
std::vector<std::unique_ptr<WindowRecord>>& WindowList()
{
    static auto* windows = new std::vector<std::unique_ptr<WindowRecord>>();
    return *windows;
}
std::map<std::string, ClassRecord>& ClassMap()
{
    static auto* classes = new std::map<std::string, ClassRecord>();
    return *classes;
}
// One queue for all windows in posting order; PeekMessageA scans it from the front.
std::deque<MSG>& MessageQueue()
{
    static auto* queue = new std::deque<MSG>();
    return *queue;
}
// GetFocus reports it only while the application is active.
HWND g_focus = nullptr;
bool g_appActive = false;
bool g_videoReady = false;
// The thread that started the video subsystem: it pumps the system's events and draws windows.
std::thread::id g_videoThread;
bool g_capture = false;
// The ShowCursor counter; the system cursor is shown only while it is zero or more and a cursor is
// set.
int g_cursorCount = 0;
HCURSOR g_cursor = nullptr;
// When positive, these replace the SDL display in the metrics and work area.
int g_testDesktopWidth = 0, g_testDesktopHeight = 0;
// The virtual display mode; a positive width takes precedence over every other source in
// GetSystemMetrics.
int g_modeWidth = 0, g_modeHeight = 0, g_modeBits = 0;
// Eight slots, where a null slot is free.
void (*g_observers[8])(bool) = {};

// Only their addresses are used, as distinct handles for LoadCursorA and LoadIconA.
char g_arrowCursor, g_appIcon;

// A linear scan that compares pointers only, so a handle to a destroyed window yields null without
// being dereferenced.
WindowRecord* Find(HWND window)
{
    for (auto& w : WindowList())
        if (w.get() == window)
            return w.get();
    return nullptr;
}

// Null becomes an empty string.
std::string Lower(const char* text)
{
    std::string s = text ? text : "";
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Windows whose SDL window is already gone are skipped.
WindowRecord* FromSdl(Uint32 id)
{
    for (auto& w : WindowList())
        if (w->sdl && SDL_GetWindowID(w->sdl) == id)
            return w.get();
    return nullptr;
}

// Set at process end so that EnsureVideo does not start video again.
bool g_exiting = false;

// The part of an area of outW x outH pixels that content of contentW x contentH fills, scaled with
// its aspect kept and centred.
SDL_Rect AspectArea(int outW, int outH, int contentW, int contentH)
{
    // The 64-bit products avoid overflow. Example: 640x480 content in 1920x1080 gives 1920*480 >
    // 1080*640, so the width is 1080*640/480 = 1440, placed at x 240, y 0, with full height.
    SDL_Rect area{0, 0, outW, outH};
    const int64_t sw = outW, sh = outH;
    if (sw * contentH <= sh * contentW)
        area.h = static_cast<int>(sw * contentH / contentW);
    else
        area.w = static_cast<int>(sh * contentW / contentH);
    area.x = (outW - area.w) / 2;
    area.y = (outH - area.h) / 2;
    return area;
}

// At process end the windows' system objects go first, then the video subsystem, so that the
// libraries it loaded release what they hold; window records that remain keep no system object.
void ShutdownVideoAtExit()
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    // Set first, so that nothing called below restarts video.
    g_exiting = true;
    for (auto& w : WindowList())
    {
        ForgetXWindow(w->sdl);
        if (w->sdl)
            SDL_DestroyWindow(w->sdl);
        w->sdl = nullptr;
    }
    if (g_videoReady)
    {
        g_videoReady = false;
        // The hooks go before SDL_Quit, so no later message box or input poll reaches a stopped
        // subsystem.
        SetMessageBoxPresenter(nullptr);
        SetInputPollHook(nullptr);
        SDL_Quit();
    }
}

// The video drivers that draw nowhere (headless runs and tests).
bool IsWindowlessDriver(const char* driver)
{
    // A null driver name is not windowless.
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// Without a display SDL falls back to a driver that draws nowhere: the player is told once, on
// standard error, unless the driver was asked for by name.
void SayWhenThereIsNoWindow()
{
    // Once per process, whatever the number of video starts.
    static bool said = false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (said || !IsWindowlessDriver(driver))
        return;
    // A driver named through the hint was chosen on purpose, so nothing is said.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (asked && *asked)
        return;
    said = true;
    std::fprintf(stderr, "no display found: running without a window (SDL video driver \"%s\")\n", driver);
}

bool EnsureVideo()
{
    // Repeated calls do nothing once video is up; a failed start leaves the flag false, so the
    // next call tries again.
    if (g_videoReady)
        return true;
    if (g_exiting)
        return false;
    // Pixels are drawn in software and copied into the window's own framebuffer: no GPU
    // library is loaded.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // SIGTERM and SIGINT are the program's own (InstallStopSignals): SDL takes none of them, also
    // once a first signal has given one back to the system.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // On an X display a lost display or window ends the program at once, and absolute pointers
    // place the mouse.
    WatchXDisplay();
    SayWhenThereIsNoWindow();
    // On a real display the question boxes are real ones.
    if (!IsWindowlessDriver(SDL_GetCurrentVideoDriver()))
        SetMessageBoxPresenter(&ShowSystemMessageBox);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    g_videoReady = true;
    // PresentPixels compares the calling thread with this one to decide between drawing and
    // handing over.
    g_videoThread = std::this_thread::get_id();
    SetInputPollHook(&PumpSystemEvents);
    // The exit handler is registered only once per process.
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        std::atexit(&ShutdownVideoAtExit);
    }
    return true;
}

} // namespace

bool StartWindowSystem()
{
    // Taken so that a start does not race other callers that hold the lock.
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    return EnsureVideo();
}

namespace
{
// Does not check that the window exists; PostMessageA does. A null window is allowed, as for
// WM_QUIT.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m{};
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = timeGetTime();
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    MessageQueue().push_back(m);
}

void ReadPosition(WindowRecord* w)
{
    if (w->sdl)
        SDL_GetWindowPosition(w->sdl, &w->x, &w->y);
}

// The size the window keeps: the procedure may pin it through WM_GETMINMAXINFO.
void ApplyMinMax(HWND window, WindowRecord* w, int& cx, int& cy)
{
    // The defaults allow one pixel up to the screen size. The limits apply only when the procedure
    // returns 0 for WM_GETMINMAXINFO and the window still exists, and each bound is kept at one or
    // more. Example: a drag to 5000 wide on a 1920 screen with default limits keeps 1920.
    MINMAXINFO info{};
    info.ptMaxSize = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    info.ptMaxTrackSize = info.ptMaxSize;
    info.ptMinTrackSize = {1, 1};
    if (SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)) == 0 && Find(window) == w)
    {
        cx = std::clamp<int>(cx, std::max<LONG>(1, info.ptMinTrackSize.x), std::max<LONG>(1, info.ptMaxTrackSize.x));
        cy = std::clamp<int>(cy, std::max<LONG>(1, info.ptMinTrackSize.y), std::max<LONG>(1, info.ptMaxTrackSize.y));
    }
}

void Resized(HWND window, WindowRecord* w, int cx, int cy)
{
    // WM_SIZE is sent synchronously, and only when the size really changed; the kept frame is
    // dropped because the surface may be replaced.
    bool changed = cx != w->width || cy != w->height;
    w->width = cx;
    w->height = cy;
    if (changed)
    {
        w->needsPaint = true, w->shown.valid = false;
        SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cx, cy));
    }
}

// A size the user dragged: the procedure's limits apply.
void UserResized(HWND window, WindowRecord* w, int width, int height)
{
    // Unlike Resized, this posts WM_SIZE. When the limits changed the size, the SDL window is set
    // back to the clamped size, except in full screen.
    int cx = width, cy = height;
    ApplyMinMax(window, w, cx, cy);
    // The procedure may have destroyed the window while it answered.
    if (Find(window) != w)
        return;
    if ((cx != width || cy != height) && w->sdl && !w->fullScreen)
        SDL_SetWindowSize(w->sdl, cx, cy);
    w->width = cx;
    w->height = cy;
    w->needsPaint = true, w->shown.valid = false;
    Post(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cx, cy));
}

void ApplyStyle(WindowRecord* w)
{
    if (!w->sdl)
        return;
    // WS_POPUP or a missing WS_CAPTION gives a borderless window; it can be resized only with
    // WS_THICKFRAME and not as a popup.
    bool popup = (w->style & WS_POPUP) != 0;
    SDL_SetWindowBordered(w->sdl, popup || !(w->style & WS_CAPTION) ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowResizable(w->sdl, (w->style & WS_THICKFRAME) && !popup ? SDL_TRUE : SDL_FALSE);
}

void HandleSdlWindowEvent(const SDL_WindowEvent& e)
{
    // Runs from PumpSystemEvents; most cases post rather than send, so procedures run later, from
    // the message loop.
    WindowRecord* w = FromSdl(e.windowID);
    if (!w)
        return;
    HWND window = w;
    switch (e.event)
    {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // The window that gained focus becomes the focus window.
        g_focus = window;
        SetApplicationActive(true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        SetApplicationActive(false);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        w->minimised = true;
        Post(window, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        w->minimised = false;
        Post(window, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(w->width, w->height));
        break;
    case SDL_WINDOWEVENT_RESTORED:
        w->minimised = false;
        w->needsPaint = true, w->shown.valid = false;
        Post(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->width, w->height));
        Post(window, WM_PAINT, 0, 0);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        // In full screen the SDL window follows the desktop while the logical client size stays as
        // it is.
        if (w->fullScreen)
        {
            // The desktop-sized window keeps the size of the display mode.
            w->needsPaint = true, w->shown.valid = false;
            Post(window, WM_PAINT, 0, 0);
            break;
        }
        UserResized(window, w, e.data1, e.data2);
        break;
    }
    case SDL_WINDOWEVENT_MOVED:
        w->x = e.data1;
        w->y = e.data2;
        Post(window, WM_MOVE, 0, MAKELPARAM(e.data1, e.data2));
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        w->needsPaint = true, w->shown.valid = false;
        Post(window, WM_PAINT, 0, 0);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        Post(window, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

// Buttons other than these give -1 and are ignored.
int MouseButtonIndex(Uint8 button)
{
    switch (button)
    {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
    }
}

// The character that the current SDL layout gives an unshifted key, or 0 when none is known, for
// example before video starts.
uint32_t SdlKeyboardLayout(uint8_t scanCode, bool shifted)
{
    if (shifted)
        return 0; // the shifted characters come from the US table
    int usage = UsbUsageFromScanCode(scanCode);
    if (!usage || !g_videoReady)
        return 0;
    SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(usage));
    // Keycodes with SDLK_SCANCODE_MASK set belong to keys without a character; those and
    // non-positive codes give 0.
    if (key <= 0 || (key & SDLK_SCANCODE_MASK))
        return 0;
    return static_cast<uint32_t>(key);
}
} // namespace

ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    // A name and a procedure are required; names compare without regard to case, and a second
    // registration of a name fails.
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    std::string key = Lower(windowClass->lpszClassName);
    if (ClassMap().count(key))
        return 0;
    ClassRecord& r = ClassMap()[key];
    r.cls = *windowClass;
    r.name = windowClass->lpszClassName;
    r.menuName = windowClass->lpszMenuName ? windowClass->lpszMenuName : "";
    // The copy points at strings this record owns, so the caller's strings need not outlive the
    // call.
    r.cls.lpszClassName = r.name.c_str();
    r.cls.lpszMenuName = windowClass->lpszMenuName ? r.menuName.c_str() : nullptr;
    // Derived from the class count: the first class gets 0xC001.
    return static_cast<ATOM>(0xC000 + ClassMap().size());
}

BOOL GetClassInfoA(HINSTANCE, const char* className, WNDCLASSA* windowClass)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    auto it = ClassMap().find(Lower(className));
    if (it == ClassMap().end())
        return 0;
    if (windowClass)
        *windowClass = it->second.cls;
    return 1;
}

BOOL UnregisterClassA(const char* className, HINSTANCE)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    return ClassMap().erase(Lower(className)) ? 1 : 0;
}

// Changes the class itself, so every window of the class sees the change. Only the cursor and the
// icon can be set, and the small icon shares the one icon field; other indices change nothing and
// return 0.
uintptr_t SetClassLongPtrA(HWND window, int index, uintptr_t value)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    WindowRecord* w = Find(window);
    if (!w)
        return 0;
    auto it = ClassMap().find(Lower(w->className.c_str()));
    if (it == ClassMap().end())
        return 0;
    WNDCLASSA& c = it->second.cls;
    uintptr_t old = 0;
    switch (index)
    {
    case GCLP_HCURSOR:
        old = reinterpret_cast<uintptr_t>(c.hCursor);
        c.hCursor = reinterpret_cast<HCURSOR>(value);
        break;
    case GCLP_HICON:
    case GCLP_HICONSM:
        old = reinterpret_cast<uintptr_t>(c.hIcon);
        c.hIcon = reinterpret_cast<HICON>(value);
        break;
    default:
        break;
    }
    return old;
}

uintptr_t GetClassLongPtrA(HWND window, int index)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    WindowRecord* w = Find(window);
    if (!w)
        return 0;
    auto it = ClassMap().find(Lower(w->className.c_str()));
    if (it == ClassMap().end())
        return 0;
    if (index == GCLP_HCURSOR)
        return reinterpret_cast<uintptr_t>(it->second.cls.hCursor);
    if (index == GCLP_HICON || index == GCLP_HICONSM)
        return reinterpret_cast<uintptr_t>(it->second.cls.hIcon);
    return 0;
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU menu, HINSTANCE instance, void*)
{
    WNDCLASSA cls;
    if (!GetClassInfoA(instance, className, &cls))
        return nullptr;
    // Each side must be 1 to 16384 pixels.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return nullptr;
    if (!EnsureVideo())
        return nullptr;
    auto record = std::make_unique<WindowRecord>();
    record->className = cls.lpszClassName;
    record->title = title ? title : "";
    // Every window starts hidden; ShowWindow shows it.
    record->style = style & ~WS_VISIBLE;
    record->exStyle = exStyle;
    record->proc = cls.lpfnWndProc;
    record->extra.assign(static_cast<size_t>(std::max(0, cls.cbWndExtra)), 0);
    record->instance = instance;
    record->menu = menu;
    record->width = width;
    record->height = height;
    int sx = x == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : x;
    int sy = y == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : y;
    // CW_USEDEFAULT for x leaves the vertical position to SDL too, whatever y holds.
    if (x == CW_USEDEFAULT)
        sy = SDL_WINDOWPOS_UNDEFINED;
    record->sdl = SDL_CreateWindow(record->title.c_str(), sx, sy, width, height, SDL_WINDOW_HIDDEN);
    // The record is freed here by its unique_ptr and never enters the list.
    if (!record->sdl)
        return nullptr;
    WatchXWindow(record->sdl);
    WindowRecord* w = record.get();
    ApplyStyle(w);
    ReadPosition(w);
    {
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        // The window is listed only once its SDL window exists, so Find never returns a half-made
        // record.
        WindowList().push_back(std::move(record));
    }
    HWND window = w;
    // WM_CREATE is sent after listing so the procedure can use the handle; -1 from it destroys the
    // window again.
    if (SendMessageA(window, WM_CREATE, 0, 0) == -1)
    {
        DestroyWindow(window);
        return nullptr;
    }
    return window;
}

BOOL DestroyWindow(HWND window)
{
    WindowRecord* w;
    {
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        w = Find(window);
    }
    if (!w)
        return 0;
    // Sent while the window is still listed, so the procedure can still query it.
    SendMessageA(window, WM_DESTROY, 0, 0);
    WithdrawWindow(window);
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    // The procedure may already have destroyed the window itself; that still counts as success.
    w = Find(window);
    if (!w)
        return 1;
    ForgetXWindow(w->sdl);
    if (w->sdl)
        SDL_DestroyWindow(w->sdl);
    if (g_focus == window)
        g_focus = nullptr;
    // Messages still queued for the window are dropped.
    MessageQueue().erase(std::remove_if(MessageQueue().begin(), MessageQueue().end(), [&](const MSG& m) { return m.hwnd == window; }),
                  MessageQueue().end());
    // Frees the record: the handle is dangling from here on, and Find rejects it.
    WindowList().erase(std::find_if(WindowList().begin(), WindowList().end(), [&](auto& p) { return p.get() == w; }));
    // Without a window the application is no longer the active one: the next window shown brings
    // it to the front again and is told so (a window opened later would otherwise never learn
    // that it is active, and the frames that wait for it would never run).
    if (WindowList().empty())
        g_appActive = false;
    return 1;
}

BOOL IsWindow(HWND window)
{
    {
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        if (Find(window))
            return 1;
    }
    // A handle that is none of this process's windows may be one published by another program.
    return IsRemoteWindow(window) ? IsRemoteWindowAlive(window) : 0;
}

BOOL IsIconic(HWND window)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    WindowRecord* w = Find(window);
    return w && w->minimised ? 1 : 0;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    WindowRecord* w = Find(window);
    if (!w)
        return 0;
    switch (index)
    {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // The style is read back as a 32-bit value and sign-extended, with WS_VISIBLE set from
    // visible.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<int32_t>(w->style | (w->visible ? WS_VISIBLE : 0)));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<int32_t>(w->exStyle));
    case GWLP_USERDATA: return w->userData;
    default:
        // The whole LONG_PTR must fit: with 8 extra bytes and an 8-byte LONG_PTR, index 4 needs 12
        // bytes and reads 0.
        if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size())
            return 0;
        LONG_PTR v;
        std::memcpy(&v, &w->extra[static_cast<size_t>(index)], sizeof(v));
        return v;
    }
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    WindowRecord* w = Find(window);
    if (!w)
        return 0;
    // The old value is read first through the getter, which takes the lock again.
    LONG_PTR old = GetWindowLongPtrA(window, index);
    switch (index)
    {
    case GWLP_WNDPROC:
        // A null procedure is ignored, so the window keeps the one it has.
        if (value)
            w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWL_STYLE:
        // Setting WS_VISIBLE here does not show the window.
        w->style = static_cast<DWORD>(value) & ~WS_VISIBLE;
        ApplyStyle(w);
        break;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
    case GWLP_USERDATA: w->userData = value; break;
    default:
        // An offset out of range writes nothing and returns 0.
        if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size())
            return 0;
        std::memcpy(&w->extra[static_cast<size_t>(index)], &value, sizeof(value));
        break;
    }
    return old;
}

LONG GetWindowLongA(HWND window, int index) { return static_cast<LONG>(GetWindowLongPtrA(window, index)); }
LONG SetWindowLongA(HWND window, int index, LONG value)
{
    // Style values are zero-extended, so a style with its top bit set does not spread into the
    // upper half of LONG_PTR; every other index is sign-extended.
    LONG_PTR v = index == GWL_STYLE || index == GWL_EXSTYLE ? static_cast<LONG_PTR>(static_cast<uint32_t>(value)) : value;
    return static_cast<LONG>(SetWindowLongPtrA(window, index, v));
}

BOOL SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags)
{
    WindowRecord* w;
    {
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        w = Find(window);
    }
    if (!w)
        return 0;
    // The z-order window argument is ignored. In full screen the SDL window stays where it is, but
    // the record still takes the new position.
    if (!(flags & SWP_NOMOVE))
    {
        if (w->sdl && !w->fullScreen)
            SDL_SetWindowPosition(w->sdl, x, y);
        bool moved = x != w->x || y != w->y;
        w->x = x;
        w->y = y;
        if (moved)
            SendMessageA(window, WM_MOVE, 0, MAKELPARAM(x, y));
    }
    // Sizes set by the program are taken as they are; the procedure's limits apply to sizes
    // the user drags.
    if (!(flags & SWP_NOSIZE) && Find(window) == w)
    {
        if (w->sdl && !w->fullScreen)
            SDL_SetWindowSize(w->sdl, cx, cy);
        Resized(window, w, cx, cy);
    }
    // The structure lives only for this send, and the message goes out unless both move and size
    // were skipped.
    if (Find(window) == w && !((flags & SWP_NOMOVE) && (flags & SWP_NOSIZE)))
    {
        WINDOWPOS place{window, nullptr, w->x, w->y, w->width, w->height, flags};
        SendMessageA(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&place));
    }
    return 1;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL)
{
    // The repaint flag is ignored.
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER);
}

BOOL ShowWindow(HWND window, int command)
{
    WindowRecord* w;
    {
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        w = Find(window);
    }
    if (!w)
        return 0;
    // Every path returns whether the window was visible before the call.
    BOOL wasVisible = w->visible ? 1 : 0;
    switch (command)
    {
    case SW_HIDE:
        w->visible = false;
        if (w->sdl)
            SDL_HideWindow(w->sdl);
        return wasVisible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        w->visible = true;
        if (w->sdl)
        {
            SDL_ShowWindow(w->sdl);
            SDL_MinimizeWindow(w->sdl);
        }
        // WM_SIZE with SIZE_MINIMIZED goes out only on the change into the minimised state.
        if (!w->minimised)
        {
            w->minimised = true;
            SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        return wasVisible;
    default:
        break;
    }
    // Any other command shows the window and restores it when it was minimised.
    w->visible = true;
    if (w->sdl)
        SDL_ShowWindow(w->sdl);
    if (w->minimised)
    {
        if (w->sdl)
            SDL_RestoreWindow(w->sdl);
        w->minimised = false;
        SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->width, w->height));
    }
    // Nothing is posted here; UpdateWindow or a later present handles the paint.
    w->needsPaint = true, w->shown.valid = false;
    if (!g_focus)
        g_focus = window;
    // Showing a window of an inactive application brings the application to the front.
    if (!g_appActive)
        SetApplicationActive(true);
    return wasVisible;
}

BOOL UpdateWindow(HWND window)
{
    WindowRecord* w;
    {
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        w = Find(window);
    }
    if (!w)
        return 0;
    // Sends WM_PAINT synchronously, and only to a visible window that needs painting.
    if (w->visible && w->needsPaint)
        SendMessageA(window, WM_PAINT, 0, 0);
    return 1;
}

// The rectangle is ignored: the whole window needs painting.
BOOL InvalidateRect(HWND window, const RECT*, BOOL)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    WindowRecord* w = Find(window);
    if (!w)
        return 0;
    // WM_PAINT is posted only on the change from clean, so repeated invalidations queue a single
    // message until the window is validated again, which DefWindowProcA does for WM_PAINT.
    if (!w->needsPaint)
        Post(window, WM_PAINT, 0, 0);
    w->needsPaint = true, w->shown.valid = false;
    return 1;
}

BOOL ValidateRect(HWND window, const RECT*)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    WindowRecord* w = Find(window);
    if (!w)
        return 0;
    // A WM_PAINT already queued stays in the queue.
    w->needsPaint = false;
    return 1;
}

HWND SetFocus(HWND window)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    HWND old = g_focus;
    // Null clears the focus; an unknown window leaves the focus as it is, yet the old one is still
    // returned.
    if (!window || Find(window))
        g_focus = window;
    return old;
}

HWND GetFocus()
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    return g_appActive ? g_focus : nullptr;
}

HWND GetActiveWindow() { return GetFocus(); }

HMENU GetMenu(HWND window)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    WindowRecord* w = Find(window);
    return w ? w->menu : nullptr;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    WindowRecord* w = Find(window);
    if (!w || !rect)
        return 0;
    *rect = {0, 0, w->minimised ? 0 : w->width, w->minimised ? 0 : w->height};
    return 1;
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    WindowRecord* w = Find(window);
    if (!w || !rect)
        return 0;
    *rect = {w->x, w->y, w->x + w->width, w->y + w->height};
    return 1;
}

BOOL ClientToScreen(HWND window, POINT* point)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    WindowRecord* w = Find(window);
    if (!w || !point)
        return 0;
    // The client origin is taken to be the window's position.
    point->x += w->x;
    point->y += w->y;
    return 1;
}

BOOL ScreenToClient(HWND window, POINT* point)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    WindowRecord* w = Find(window);
    if (!w || !point)
        return 0;
    point->x -= w->x;
    point->y -= w->y;
    return 1;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD)
{
    // The window manager draws the frame outside the window: outer and client sizes agree.
    return rect ? 1 : 0;
}

BOOL SetWindowTextA(HWND window, const char* text)
{
    std::string title;
    {
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        WindowRecord* w = Find(window);
        if (!w)
            return 0;
        w->title = text ? text : "";
        if (w->sdl)
            SDL_SetWindowTitle(w->sdl, w->title.c_str());
        // Copied under the lock so that the notice below runs without it.
        title = w->title;
    }
    // A published window's title file follows (the link's lock is never taken under the windows').
    OnWindowTitleChanged(window, title);
    return 1;
}

int GetWindowTextA(HWND window, char* text, int size)
{
    if (IsRemoteWindow(window))
        return GetRemoteWindowText(window, text, size);
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    WindowRecord* w = Find(window);
    if (!w || !text || size <= 0)
        return 0;
    // Truncated to size - 1 and always terminated: title "Game" with size 3 gives "Ga" and returns
    // 2.
    int n = static_cast<int>(std::min<size_t>(w->title.size(), static_cast<size_t>(size - 1)));
    std::memcpy(text, w->title.data(), static_cast<size_t>(n));
    text[n] = 0;
    return n;
}

HWND FindWindowA(const char* className, const char* title)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    for (auto& w : WindowList())
    {
        // A null argument matches any window; class names match without regard to case, titles
        // exactly; the first window created wins.
        if (className && Lower(className) != Lower(w->className.c_str()))
            continue;
        if (title && w->title != title)
            continue;
        return w.get();
    }
    return nullptr;
}

namespace
{
void ShowHandedOverPresents();
}

void PumpSystemEvents()
{
    // A stop asked by a signal is a close of the first window, once there is one.
    if (StopRequestPending())
    {
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        // The request is taken only when a window exists to receive the close, so it stays pending
        // until then.
        if (!WindowList().empty() && TakeStopRequest())
            Post(WindowList().front().get(), WM_CLOSE, 0, 0);
    }
    // Without video only the stop request is handled.
    if (!g_videoReady)
        return;
    // Frames handed over by other threads are drawn before new events are read.
    if (std::this_thread::get_id() == g_videoThread)
        ShowHandedOverPresents();
    SDL_Event e;
    // Bounded: at most what is pending now, and never more than a few thousand per call.
    for (int n = 0; n < 4096 && SDL_PollEvent(&e); ++n)
    {
        switch (e.type)
        {
        case SDL_WINDOWEVENT:
            HandleSdlWindowEvent(e.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Key repeats are dropped, and so are keys that have no scan code.
            if (!e.key.repeat)
                if (uint8_t scan = ScanCodeFromUsbUsage(e.key.keysym.scancode))
                    InjectKeyboardKey(scan, e.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEMOTION:
            // Only relative motion is injected here.
            InjectMouseMotion(e.motion.xrel, e.motion.yrel);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int b = MouseButtonIndex(e.button.button);
            if (b >= 0)
                InjectMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_MOUSEWHEEL: {
            int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            // One notch is 120 units; a flipped wheel is negated back.
            InjectMouseWheel(y * 120);
            break;
        }
        case SDL_DISPLAYEVENT: {
            std::lock_guard<std::recursive_mutex> guard(LockObject());
            for (auto& w : WindowList())
                Post(w.get(), WM_DISPLAYCHANGE, static_cast<WPARAM>(GetDesktopBitsPerPixel()),
                     MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
            break;
        }
        case SDL_QUIT: {
            // The system asks the program to end: as a close of its first window.
            std::lock_guard<std::recursive_mutex> guard(LockObject());
            if (!WindowList().empty())
                Post(WindowList().front().get(), WM_CLOSE, 0, 0);
            break;
        }
        default:
            // Other events go to the X display handling.
            HandleQueuedXEvent(e);
            break;
        }
    }
}

void InjectKeyboardKey(uint8_t scanCode, bool down)
{
    // The key state is updated first, so the Alt test below sees this key too.
    InjectKeyEvent(scanCode, down);
    BYTE state[256];
    GetKeyboardState(state);
    HWND focus = GetFocus();
    if (!focus)
        return;
    UINT vk = MapVirtualKeyA(scanCode, MAPVK_VSC_TO_VK);
    bool alt = (state[VK_MENU] & 0x80) != 0;
    // With Alt held, or for Alt itself, the system key messages are used.
    UINT message = alt || vk == VK_MENU ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    // Repeat count 1, the scan code's low seven bits at bit 16, its top bit as the extended flag
    // at bit 24, Alt at bit 29, and bits 30 and 31 set on release. Example: scan code 0x1E pressed
    // without Alt gives 0x001E0001.
    LPARAM lParam = 1 | (static_cast<LPARAM>(scanCode & 0x7F) << 16) | ((scanCode & 0x80) ? (1 << 24) : 0) |
                    (alt ? (1 << 29) : 0) | (down ? 0 : (static_cast<LPARAM>(3) << 30));
    Post(focus, message, vk, lParam);
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove)
{
    PumpSystemEvents();
    // Packets other programs sent to the published windows reach their procedures here.
    ServeWindowLinks();
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    for (auto it = MessageQueue().begin(); it != MessageQueue().end(); ++it)
    {
        // Messages for other windows are skipped, but WM_QUIT, posted without a window, always
        // passes the window filter.
        if (window && it->hwnd != window && it->message != WM_QUIT)
            continue;
        // When first and last are both zero, every message matches.
        if ((first || last) && (it->message < first || it->message > last))
            continue;
        if (msg)
            *msg = *it;
        // The loop returns right after the erase, so the invalid iterator is never used.
        if (remove & PM_REMOVE)
            MessageQueue().erase(it);
        return 1;
    }
    return 0;
}

int GetMessageA(MSG* msg, HWND window, UINT first, UINT last)
{
    MSG m{};
    double start = 0;
    // Polls every 10 ms; after more than a second since the first empty poll it gives up and
    // returns -1.
    for (int i = 0;; ++i)
    {
        if (PeekMessageA(&m, window, first, last, PM_REMOVE))
            break;
        if (i == 0)
            start = timeGetTime();
        if (timeGetTime() - start > 1000.0)
            return -1;
        // PeekMessageA pumps the system's events; SDL's own wait is not used, as its wake-up
        // (a message another thread sends to a window of ours) can reach a window being destroyed.
        Sleep(10);
    }
    if (msg)
        *msg = m;
    // WM_QUIT gives 0, and any other message gives 1.
    return m.message == WM_QUIT ? 0 : 1;
}

// Makes no character messages; it only reports whether the message is a key-down.
BOOL TranslateMessage(const MSG* msg) { return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN); }

LRESULT DispatchMessageA(const MSG* msg)
{
    // Messages without a window, such as WM_QUIT, are not dispatched.
    if (!msg || !msg->hwnd)
        return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    {
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        // A handle that is none of this process's windows is refused, while a null window is
        // accepted.
        if (window && !Find(window))
            return 0;
    }
    Post(window, message, wParam, lParam);
    return 1;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc;
    bool found;
    {
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        WindowRecord* w = Find(window);
        found = w != nullptr;
        // The procedure is read under the lock and called without it, so it may call back into any
        // function here, including DestroyWindow.
        proc = w ? w->proc : nullptr;
    }
    // Another program's window (the link's lock is never taken under the windows').
    if (!found)
        return IsRemoteWindow(window) ? SendToRemoteWindow(window, message, wParam, lParam) : 0;
    return proc ? proc(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

// The exit code travels in wParam.
void PostQuitMessage(int exitCode) { Post(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CLOSE:
        // The default close destroys the window.
        DestroyWindow(window);
        return 0;
    case WM_PAINT:
        // Validating lets the next InvalidateRect post WM_PAINT again.
        ValidateRect(window, nullptr);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4, seen through the context bit, becomes SC_CLOSE and so a WM_CLOSE through the
        // window's procedure.
        if (wParam == static_cast<WPARAM>(VK_F4) && (lParam & (1 << 29)))
            SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of the command are masked off.
        switch (wParam & 0xFFF0)
        {
        case SC_CLOSE: SendMessageA(window, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); return 0;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); return 0;
        default: return 0;
        }
    case WM_SETCURSOR: {
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        WindowRecord* w = Find(window);
        if (w)
        {
            auto it = ClassMap().find(Lower(w->className.c_str()));
            if (it != ClassMap().end() && it->second.cls.hCursor)
                SetCursor(it->second.cls.hCursor);
        }
        return 0;
    }
    case WM_ERASEBKGND:
        // 1 tells the caller the background was erased.
        return 1;
    default:
        return 0;
    }
}

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return procedure ? procedure(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

// Only whether a cursor is set matters: the system cursor is shown or hidden, and the handle's
// shape is not used.
HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old = g_cursor;
    g_cursor = cursor;
    if (g_videoReady)
        SDL_ShowCursor(cursor && g_cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return old;
}

int ShowCursor(BOOL show)
{
    // Example: from 0, ShowCursor(FALSE) gives -1 and hides the cursor; ShowCursor(TRUE) gives 0
    // and shows it again if a cursor is set.
    g_cursorCount += show ? 1 : -1;
    if (g_videoReady)
        SDL_ShowCursor(g_cursorCount >= 0 && g_cursor ? SDL_ENABLE : SDL_DISABLE);
    return g_cursorCount;
}

// Every call returns the same handle, whatever is asked.
HICON LoadIconA(HINSTANCE, uintptr_t) { return &g_appIcon; }
HCURSOR LoadCursorA(HINSTANCE, uintptr_t) { return &g_arrowCursor; }

int GetSystemMetrics(int index)
{
    // Only the screen width and height are known; every other index gives 0.
    if (index != SM_CXSCREEN && index != SM_CYSCREEN)
        return 0;
    // The virtual mode wins, then the test desktop, then display 0 of SDL, which may start video;
    // a failure gives 0.
    if (g_modeWidth > 0)
        return index == SM_CXSCREEN ? g_modeWidth : g_modeHeight;
    if (g_testDesktopWidth > 0)
        return index == SM_CXSCREEN ? g_testDesktopWidth : g_testDesktopHeight;
    if (!EnsureVideo())
        return 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return 0;
    return index == SM_CXSCREEN ? mode.w : mode.h;
}

BOOL SystemParametersInfoA(UINT action, UINT, void* data, UINT)
{
    if (action != SPI_GETWORKAREA || !data)
        return 0;
    RECT* r = static_cast<RECT*>(data);
    *r = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // The usable bounds of display 0 replace the screen size only without a test desktop and with
    // video running.
    if (g_testDesktopWidth <= 0 && g_videoReady)
    {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
            *r = {usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    }
    return 1;
}

int GetDesktopBitsPerPixel()
{
    if (g_modeBits > 0)
        return g_modeBits;
    if (g_testDesktopWidth > 0 || !EnsureVideo())
        return 32;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return 32;
    int bpp = SDL_BITSPERPIXEL(mode.format);
    // A 24-bit desktop is reported as 32.
    return bpp == 24 ? 32 : bpp;
}

bool IsApplicationActive()
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    return g_appActive;
}

void SetApplicationActive(bool active)
{
    std::vector<HWND> windows;
    void (*observers[8])(bool);
    {
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        // Nothing happens when the state does not change.
        if (g_appActive == active)
            return;
        g_appActive = active;
        for (auto& w : WindowList())
            windows.push_back(w.get());
        // Windows and observers are copied under the lock and called without it, so they may call
        // back in.
        std::memcpy(observers, g_observers, sizeof(observers));
    }
    // Observers hear first, then each window that existed at the switch gets WM_ACTIVATEAPP; a
    // window destroyed in between is no longer found by SendMessageA.
    for (auto* observer : observers)
        if (observer)
            observer(active);
    for (HWND window : windows)
        SendMessageA(window, WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

bool AddActivationObserver(void (*observer)(bool active))
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    // An observer already added counts as added; false only when all eight slots are taken.
    for (auto*& slot : g_observers)
        if (slot == observer)
            return true;
    for (auto*& slot : g_observers)
        if (!slot)
        {
            slot = observer;
            return true;
        }
    return false;
}

void RemoveActivationObserver(void (*observer)(bool active))
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    // Clears every slot that holds it.
    for (auto*& slot : g_observers)
        if (slot == observer)
            slot = nullptr;
}

namespace
{
// -1 means no override, and 0 turns pacing off.
int g_testRefreshRate = -1;
// Zero, the default, means windowless runs are not paced.
int g_windowlessRefreshRate = 0;

int RefreshRate(WindowRecord* w)
{
    if (g_testRefreshRate >= 0)
        return g_testRefreshRate;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || IsWindowlessDriver(driver))
        return g_windowlessRefreshRate;
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(w->sdl);
    // The display's current refresh rate, or DEFAULT_REFRESH_RATE when it cannot be read.
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return DEFAULT_REFRESH_RATE;
}

// The milliseconds the window's present waits now; its next refresh moves on.
uint32_t PaceWindow(WindowRecord* w)
{
    int rate = RefreshRate(w);
    uint64_t frequency = 0, count = 0;
    // Without a rate or a counter there is no wait, and the schedule is left as it is.
    if (rate <= 0 || !QueryPerformanceFrequency(&frequency) || frequency == 0 || !QueryPerformanceCounter(&count))
        return 0;
    // Split into whole seconds and remainder to avoid overflow: frequency 10,000,000 and count
    // 25,000,000 give 2,000,000,000 + 5,000,000 * 10^9 / 10^7 = 2,500,000,000 ns.
    uint64_t now = count / frequency * 1000000000ull + count % frequency * 1000000000ull / frequency;
    PresentPace pace = PacePresent(now, w->nextPresentNs, rate);
    w->nextPresentNs = pace.nextNs;
    return pace.waitMs;
}
} // namespace

int GetPresentRefreshRate(HWND window)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    WindowRecord* w = Find(window);
    // 0 for an unknown window or one without an SDL window.
    return w && w->sdl ? RefreshRate(w) : 0;
}

PresentPace PacePresent(uint64_t nowNs, uint64_t nextNs, int refreshRate)
{
    constexpr uint64_t HALF_MS = 500000ull;
    if (refreshRate <= 0)
        return {0, 0};
    // Integer division: 60 Hz gives 16,666,666 ns.
    uint64_t period = 1000000000ull / static_cast<uint64_t>(refreshRate);
    // The first present, a late one, or a refresh further away than one period (the clock
    // went back): this present goes at once. A wait is rounded to the nearest millisecond, so
    // the present after it may come up to half a millisecond early: that is no clock going back.
    if (nextNs == 0 || nowNs >= nextNs || nextNs - nowNs > period + HALF_MS)
        return {0, nowNs + period};
    // Example at 60 Hz: next 1,000,000,000 and now 990,000,000 wait (10,000,000 + 500,000) /
    // 1,000,000 = 10 ms, and the next refresh becomes 1,016,666,666. It moves on from the schedule
    // rather than from now, so rounding does not pile up.
    uint32_t wait = static_cast<uint32_t>((nextNs - nowNs + HALF_MS) / 1000000ull);
    return {wait, nextNs + period};
}

void SetWindowlessRefreshRate(int refreshRate)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    // Zero or less turns pacing off.
    g_windowlessRefreshRate = refreshRate > 0 ? refreshRate : 0;
}

void SetPresentRefreshRateForTest(int refreshRate)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    g_testRefreshRate = refreshRate;
}

namespace
{
bool PresentNow(HWND window, const void* pixels, int width, int height, int pitchBytes, int bitsPerPixel,
                uint32_t redMask, uint32_t greenMask, uint32_t blueMask, const RECT* dest);

// Another thread's present: copied into the window's pending frame for the pumping thread.
bool HandOverPresent(HWND window, const void* pixels, int width, int height, int pitchBytes, int bitsPerPixel,
                     uint32_t redMask, uint32_t greenMask, uint32_t blueMask, const RECT* dest)
{
    // Only 16 and 32 bits per pixel are taken, and a row must fit in the pitch.
    if (!pixels || width <= 0 || height <= 0 || pitchBytes <= 0 || (bitsPerPixel != 16 && bitsPerPixel != 32) ||
        int64_t(width) * (bitsPerPixel / 8) > pitchBytes)
        return false;
    // The copy is made before taking the lock, so the caller's buffer may be reused as soon as
    // this returns.
    auto frame = std::make_unique<WindowRecord::PendingPresent>();
    const size_t rowBytes = size_t(width) * size_t(bitsPerPixel / 8);
    frame->pixels.resize(rowBytes * size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(&frame->pixels[size_t(y) * rowBytes], static_cast<const uint8_t*>(pixels) + size_t(y) * size_t(pitchBytes),
                    rowBytes);
    frame->width = width;
    frame->height = height;
    frame->pitch = int(rowBytes);
    frame->bits = bitsPerPixel;
    frame->masks[0] = redMask;
    frame->masks[1] = greenMask;
    frame->masks[2] = blueMask;
    frame->hasDest = dest != nullptr;
    if (dest)
        frame->dest = *dest;
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    WindowRecord* w = Find(window);
    // False when the window is gone or has no SDL window.
    if (!w || !w->sdl)
        return false;
    w->pending = std::move(frame);
    return true;
}

// Shows what other threads handed over (on the pumping thread).
void ShowHandedOverPresents()
{
    std::vector<std::pair<HWND, std::unique_ptr<WindowRecord::PendingPresent>>> frames;
    {
        // Frames are moved out under the lock, so each is shown once, and then drawn without it,
        // as PresentNow takes the lock itself.
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        for (auto& w : WindowList())
            if (w->pending)
                frames.emplace_back(w.get(), std::move(w->pending));
    }
    for (auto& [window, f] : frames)
        PresentNow(window, f->pixels.data(), f->width, f->height, f->pitch, f->bits, f->masks[0], f->masks[1],
                   f->masks[2], f->hasDest ? &f->dest : nullptr);
}
} // namespace

bool PresentPixels(HWND window, const void* pixels, int width, int height, int pitchBytes, int bitsPerPixel,
                   uint32_t redMask, uint32_t greenMask, uint32_t blueMask, const RECT* dest)
{
    bool handOver;
    {
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        // Before video starts, or on the video thread, the frame is drawn here; a handover returns
        // true once the frame is queued, not when it is shown.
        handOver = g_videoReady && std::this_thread::get_id() != g_videoThread;
    }
    if (handOver)
        return HandOverPresent(window, pixels, width, height, pitchBytes, bitsPerPixel, redMask, greenMask, blueMask,
                               dest);
    return PresentNow(window, pixels, width, height, pitchBytes, bitsPerPixel, redMask, greenMask, blueMask, dest);
}

namespace
{
bool SameShown(const WindowRecord::ShownFrame& shown, int width, int height, int bits, Uint32 format,
               const SDL_Rect& target, SDL_Surface* screen)
{
    // Everything, down to the surface pointer, must match for the kept rows to describe what the
    // surface holds.
    return shown.valid && shown.width == width && shown.height == height && shown.bits == bits &&
           shown.format == format && shown.screen == screen && shown.target.x == target.x &&
           shown.target.y == target.y && shown.target.w == target.w && shown.target.h == target.h;
}

// Keeps the frame as the one the window's surface shows.
void KeepShown(WindowRecord::ShownFrame& shown, const void* pixels, int width, int height, int pitchBytes, int bits,
               Uint32 format, const SDL_Rect& target, SDL_Surface* screen)
{
    // The rows are packed, dropping the caller's pitch padding.
    const size_t rowBytes = size_t(width) * size_t(bits / 8);
    shown.rows.resize(rowBytes * size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(shown.rows.data() + size_t(y) * rowBytes, static_cast<const uint8_t*>(pixels) + size_t(y) * pitchBytes,
                    rowBytes);
    shown.width = width, shown.height = height, shown.bits = bits, shown.format = format;
    shown.target = target;
    shown.screen = screen;
    shown.valid = true;
}

// When the surface shows a frame of the same layout at the same place: true, with the runs of
// rows of this frame that differ from it (in the surface's pixels), which are kept as shown.
bool ChangedRows(WindowRecord::ShownFrame& shown, const void* pixels, int width, int height, int pitchBytes,
                 int bits, Uint32 format, const SDL_Rect& target, SDL_Surface* screen, std::vector<SDL_Rect>& changed)
{
    if (!SameShown(shown, width, height, bits, format, target, screen))
        return false;
    const size_t rowBytes = size_t(width) * size_t(bits / 8);
    // Kept rows are updated while comparing, so on return the kept frame equals this one.
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* row = static_cast<const uint8_t*>(pixels) + size_t(y) * pitchBytes;
        uint8_t* kept = shown.rows.data() + size_t(y) * rowBytes;
        if (std::memcmp(row, kept, rowBytes) == 0)
            continue;
        std::memcpy(kept, row, rowBytes);
        // Adjacent changed rows join one rectangle. Example: rows 3, 4, 5 and 9 differing at
        // target (0,0), width 640, give {0,3,640,3} and {0,9,640,1}; an identical frame gives
        // none.
        if (!changed.empty() && changed.back().y + changed.back().h == target.y + y)
            ++changed.back().h;
        else
            changed.push_back({target.x, target.y + y, width, 1});
    }
    return true;
}

bool PresentNow(HWND window, const void* pixels, int width, int height, int pitchBytes, int bitsPerPixel,
                uint32_t redMask, uint32_t greenMask, uint32_t blueMask, const RECT* dest)
{
    std::unique_lock<std::recursive_mutex> guard(LockObject());
    WindowRecord* w = Find(window);
    if (!w || !w->sdl || !pixels || width <= 0 || height <= 0)
        return false;
    // A minimised window counts as presented without drawing, and presentCount stays unchanged.
    if (w->minimised)
        return true;
    if (uint32_t wait = PaceWindow(w))
    {
        // The wait for the refresh, without holding the windows.
        guard.unlock();
        // The window is found again after the sleep, since it may have been destroyed or minimised
        // meanwhile.
        Sleep(wait);
        guard.lock();
        w = Find(window);
        if (!w || !w->sdl)
            return false;
        if (w->minimised)
            return true;
    }
    // Masks that match no SDL format fail the present.
    Uint32 format = SDL_MasksToPixelFormatEnum(bitsPerPixel, redMask, greenMask, blueMask, 0);
    if (format == SDL_PIXELFORMAT_UNKNOWN)
        return false;
    // The frame goes once, copied or converted (and scaled in full screen), into the window's
    // own surface, which SDL then shows.
    SDL_Surface* screen = SDL_GetWindowSurface(w->sdl);
    if (!screen || screen->w <= 0 || screen->h <= 0)
        return false;
    SDL_Surface* picture =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(pixels), width, height, bitsPerPixel, pitchBytes, format);
    if (!picture)
        return false;
    const int outW = screen->w, outH = screen->h;
    // The logical client area (what the program knows) on the window's pixels: the same in a
    // window, scaled with the aspect kept in full screen.
    int logicalW = std::max(1, w->width), logicalH = std::max(1, w->height);
    SDL_Rect area{0, 0, outW, outH};
    // In a window with dest, area is the whole window at 1:1; in full screen, or without dest, the
    // logical size (with dest) or the picture (without) is fitted with its aspect kept. Example: a
    // 320x240 picture without dest in a 640x480 window fills it, scaled.
    if (w->fullScreen || !dest)
        area = AspectArea(outW, outH, dest ? logicalW : width, dest ? logicalH : height);
    SDL_Rect target = area;
    if (dest)
    {
        // dest is in logical client coordinates. Full-screen example: logical 640x480 on 1920x1080
        // gives area 1440x1080 at x 240, scale 2.25, so dest {0,0,640,480} becomes target
        // {240,0,1440,1080}.
        double sx = double(area.w) / (w->fullScreen ? logicalW : outW);
        double sy = double(area.h) / (w->fullScreen ? logicalH : outH);
        if (!w->fullScreen)
            sx = sy = 1.0;
        target.x = area.x + static_cast<int>(dest->left * sx);
        target.y = area.y + static_cast<int>(dest->top * sy);
        target.w = static_cast<int>(dest->right * sx) - static_cast<int>(dest->left * sx);
        target.h = static_cast<int>(dest->bottom * sy) - static_cast<int>(dest->top * sy);
    }
    // What the picture leaves of the window is black.
    const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
    // Bands above, below, left and right of the target, each clamped to zero size.
    const SDL_Rect bands[4] = {
        {0, 0, outW, std::max(0, target.y)},
        {0, target.y + target.h, outW, std::max(0, outH - (target.y + target.h))},
        {0, target.y, std::max(0, target.x), target.h},
        {target.x + target.w, target.y, std::max(0, outW - (target.x + target.w)), target.h},
    };
    for (const SDL_Rect& band : bands)
        if (band.w > 0 && band.h > 0)
            SDL_FillRect(screen, &band, black);
    // A plain copy: the picture's alpha is not blended.
    SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
    // Unscaled, only the rows that differ from the frame the surface already shows go into it.
    const bool unscaled = target.w == width && target.h == height;
    std::vector<SDL_Rect> changed;
    const bool partial = unscaled && ChangedRows(w->shown, pixels, width, height, pitchBytes, bitsPerPixel, format,
                                                 target, screen, changed);
    int drawn = 0;
    if (partial)
    {
        for (SDL_Rect& rows : changed)
        {
            SDL_Rect from{0, rows.y - target.y, width, rows.h};
            // The source rows start at the run's offset within the target.
            drawn |= SDL_BlitSurface(picture, &from, screen, &rows);
        }
    }
    else
    {
        SDL_Rect placed = target;
        drawn = unscaled ? SDL_BlitSurface(picture, nullptr, screen, &placed)
                         : SDL_BlitScaled(picture, nullptr, screen, &placed);
        // Only a full unscaled copy that succeeded is kept; a scaled frame never is.
        if (drawn == 0 && unscaled)
            KeepShown(w->shown, pixels, width, height, pitchBytes, bitsPerPixel, format, target, screen);
        else
            w->shown.valid = false;
    }
    SDL_FreeSurface(picture);
    // A failed copy leaves the surface unknown, so the next present draws everything.
    if (drawn != 0)
    {
        w->shown.valid = false;
        return false;
    }
    if (g_capture)
    {
        // The capture holds the whole window surface, black bands included.
        w->frame.assign(static_cast<size_t>(outW) * static_cast<size_t>(outH), 0);
        if (SDL_ConvertPixels(outW, outH, screen->format->format, screen->pixels, screen->pitch, SDL_PIXELFORMAT_RGB888,
                              w->frame.data(), outW * 4) == 0)
        {
            w->frameWidth = outW;
            w->frameHeight = outH;
        }
        else
            w->frameWidth = w->frameHeight = 0;
    }
    // The whole surface after a full draw, nothing for an identical frame, or just the changed
    // runs.
    const int updated = !partial ? SDL_UpdateWindowSurface(w->sdl)
                        : changed.empty() ? 0
                                          : SDL_UpdateWindowSurfaceRects(w->sdl, changed.data(), int(changed.size()));
    if (updated != 0)
    {
        w->shown.valid = false;
        return false;
    }
    ++w->presentCount;
    // A present counts as a paint.
    w->needsPaint = false;
    return true;
}
} // namespace

// Full screen is a borderless window covering the desktop. Leaving sets the SDL window back to the
// logical size the record holds, and entering then sets the logical size to the screen metrics
// through SetWindowPos, outside the lock because it sends messages; the flag is already set, so
// the SDL size is left alone there.
void SetWindowFullScreen(HWND window, bool fullScreen)
{
    WindowRecord* w;
    {
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        w = Find(window);
        if (!w || w->fullScreen == fullScreen)
            return;
        w->fullScreen = fullScreen;
        if (w->sdl)
        {
            // A borderless window covering the desktop (no mode change of the real screen).
            int desktopW = g_testDesktopWidth, desktopH = g_testDesktopHeight;
            SDL_DisplayMode mode;
            if (desktopW <= 0 && SDL_GetDesktopDisplayMode(0, &mode) == 0)
            {
                desktopW = mode.w;
                desktopH = mode.h;
            }
            SDL_SetWindowBordered(w->sdl, fullScreen ? SDL_FALSE : SDL_TRUE);
            if (fullScreen && desktopW > 0)
            {
                SDL_SetWindowPosition(w->sdl, 0, 0);
                SDL_SetWindowSize(w->sdl, desktopW, desktopH);
            }
            else if (!fullScreen)
                SDL_SetWindowSize(w->sdl, w->width, w->height);
        }
    }
    if (fullScreen)
        SetWindowPos(window, nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), SWP_NOZORDER);
}

void SetVirtualDisplayMode(int width, int height, int bitsPerPixel)
{
    std::vector<HWND> fullScreen, all;
    {
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        // A width or height of zero or less turns the mode off; an unchanged mode does nothing.
        bool on = width > 0 && height > 0;
        if (on == (g_modeWidth > 0) && width == g_modeWidth && height == g_modeHeight && bitsPerPixel == g_modeBits)
            return;
        g_modeWidth = on ? width : 0;
        g_modeHeight = on ? height : 0;
        g_modeBits = on ? bitsPerPixel : 0;
        for (auto& w : WindowList())
        {
            all.push_back(w.get());
            if (w->fullScreen)
                fullScreen.push_back(w.get());
        }
    }
    // Example: SetVirtualDisplayMode(640, 480, 16) makes these 640 and 480, resizes the
    // full-screen windows to that, and posts WM_DISPLAYCHANGE with 16 to every window.
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    for (HWND window : fullScreen)
        SetWindowPos(window, nullptr, 0, 0, cx, cy, SWP_NOZORDER);
    for (HWND window : all)
        Post(window, WM_DISPLAYCHANGE, static_cast<WPARAM>(GetDesktopBitsPerPixel()), MAKELPARAM(cx, cy));
}

void SetPresentCapture(bool on)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    g_capture = on;
}

bool GetPresentedFrame(HWND window, std::vector<uint32_t>& pixels, int& width, int& height)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    WindowRecord* w = Find(window);
    // False until a present succeeded while capture was on.
    if (!w || w->frameWidth <= 0)
        return false;
    pixels = w->frame;
    width = w->frameWidth;
    height = w->frameHeight;
    return true;
}

namespace
{
// The pixels behind the window device contexts handed out, by device context.
std::map<HDC, std::vector<uint32_t>>& WindowDCPixels()
{
    // Keeps each buffer alive while its device context exists; ReleaseDC frees it.
    static auto* pixels = new std::map<HDC, std::vector<uint32_t>>();
    return *pixels;
}
} // namespace

HDC GetDC(HWND window)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    // Without a window, a memory device context is made.
    if (!window)
        return CreateCompatibleDC(nullptr);
    WindowRecord* w = Find(window);
    if (!w)
        return nullptr;
    const int width = w->minimised ? 0 : w->width, height = w->minimised ? 0 : w->height;
    std::vector<uint32_t> pixels(static_cast<size_t>(std::max(0, width)) * static_cast<size_t>(std::max(0, height)), 0);
    // Before the first present the pixels stay black.
    SDL_Surface* screen = w->sdl && w->presentCount > 0 ? SDL_GetWindowSurface(w->sdl) : nullptr;
    if (screen && screen->w > 0 && screen->h > 0 && width > 0 && height > 0)
    {
        // The window's own pixels hold the last present; a full-screen window's are scaled.
        std::vector<uint32_t> shown(static_cast<size_t>(screen->w) * static_cast<size_t>(screen->h), 0);
        if (SDL_ConvertPixels(screen->w, screen->h, screen->format->format, screen->pixels, screen->pitch,
                              SDL_PIXELFORMAT_RGB888, shown.data(), screen->w * 4) == 0)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    // Nearest-pixel sampling of the whole surface at the logical size: logical 640
                    // wide on a 1920 surface reads x 100 from surface column 300.
                    const int sx = static_cast<int>(static_cast<int64_t>(x) * screen->w / width);
                    const int sy = static_cast<int>(static_cast<int64_t>(y) * screen->h / height);
                    pixels[static_cast<size_t>(y) * width + x] = shown[static_cast<size_t>(sy) * screen->w + sx];
                }
    }
    // The context draws into a copy: ReleaseDC frees it without putting it on the window.
    HDC dc = CreateSurfaceDC(pixels.data(), width * 4, width, height, 32, 0, 0, 0);
    if (dc)
        WindowDCPixels()[dc] = std::move(pixels);
    return dc;
}

int ReleaseDC(HWND, HDC dc)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    // The window argument is ignored; the buffer goes only when the delete succeeds.
    if (!DeleteDC(dc))
        return 0;
    WindowDCPixels().erase(dc);
    return 1;
}

int GetPresentCount(HWND window)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    WindowRecord* w = Find(window);
    return w ? w->presentCount : 0;
}

void InjectUserResize(HWND window, int width, int height)
{
    WindowRecord* w;
    {
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        w = Find(window);
    }
    // Goes the same way as a size the user dragged; sizes of zero or less are ignored.
    if (w && width > 0 && height > 0)
        UserResized(window, w, width, height);
}

void SetDesktopSizeForTest(int width, int height)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    // Zero or less turns the test desktop off.
    g_testDesktopWidth = width;
    g_testDesktopHeight = height;
}

void ResetWindowsForTest()
{
    for (;;)
    {
        HWND w;
        {
            std::lock_guard<std::recursive_mutex> guard(LockObject());
            if (WindowList().empty())
                break;
            // The lock is released for each DestroyWindow since that sends messages; the newest
            // window goes first.
            w = WindowList().back().get();
        }
        DestroyWindow(w);
    }
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    MessageQueue().clear();
    ClassMap().clear();
    g_focus = nullptr;
    g_appActive = false;
    g_cursorCount = 0;
    g_cursor = nullptr;
    // Observers, capture, the test desktop and the windowless rate are not reset.
    g_modeWidth = g_modeHeight = g_modeBits = 0;
    g_testRefreshRate = -1;
    if (g_videoReady)
    {
        SDL_Event e;
        // Drops the SDL events still pending, so none reaches the next test.
        while (SDL_PollEvent(&e))
        {
        }
    }
}

void PlacePointer(SDL_Window* window, double x, double y, double dx, double dy)
{
    // The window's pixels are its client area, or in full screen hold it scaled with its aspect
    // kept.
    double scaleX = 1.0, scaleY = 1.0, left = 0.0, top = 0.0;
    {
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        WindowRecord* w = nullptr;
        for (auto& record : WindowList())
            if (record->sdl == window)
                w = record.get();
        if (!w)
            return;
        // Example: logical 640x480 on 1920x1080 gives area x 240, width 1440, scale 640/1440, so
        // pointer x 960 maps to (960 - 240) * 0.444 = 320.
        if (w->fullScreen)
        {
            int outW = 0, outH = 0;
            SDL_GetWindowSize(window, &outW, &outH);
            const int logicalW = std::max(1, w->width), logicalH = std::max(1, w->height);
            const SDL_Rect area = AspectArea(outW, outH, logicalW, logicalH);
            if (area.w <= 0 || area.h <= 0)
                return;
            scaleX = double(logicalW) / area.w;
            scaleY = double(logicalH) / area.h;
            left = area.x;
            top = area.y;
        }
    }
    // Positions are floored and movements rounded; a window that is not ours is ignored.
    InjectMousePlacement(static_cast<int>(std::floor((x - left) * scaleX)), static_cast<int>(std::floor((y - top) * scaleY)),
                         static_cast<int>(std::lround(dx * scaleX)), static_cast<int>(std::lround(dy * scaleY)));
}

namespace
{
struct LayoutInstaller
{
    // A static object, so the layout is installed before main runs; until video starts the layout
    // gives 0.
    LayoutInstaller() { SetKeyboardLayout(&SdlKeyboardLayout); }
} g_layoutInstaller;
} // namespace

std::vector<HWND> ListOwnTopWindows()
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    std::vector<HWND> list;
    // A snapshot in creation order: windows may be destroyed once the lock is released.
    for (auto& w : WindowList())
        list.push_back(w.get());
    return list;
}
