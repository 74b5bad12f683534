// Win32-shaped windows and their message queue, on SDL2.
//
// A window is a record addressed by its HWND; its procedure receives the messages that the
// engine's window code handles: WM_ACTIVATEAPP when the application gains or loses the focus,
// WM_SIZE, WM_MOVE, WM_PAINT, WM_CLOSE, WM_DESTROY, WM_GETMINMAXINFO, WM_SETCURSOR,
// WM_SYSCOMMAND (Alt+F4 comes as SC_CLOSE), WM_DISPLAYCHANGE, WM_COPYDATA. Posted messages wait
// in one queue read by PeekMessageA and GetMessageA; reading the queue brings in the system's
// events first (window events become messages, keys and the mouse go to the input devices).
//
// Decorations belong to the system's window manager: a window's outer size is its client
// size. Full screen is a desktop-sized window without border; what is presented into it is
// scaled with its aspect kept.
//
// On an X display, a program whose display goes away, or one of whose windows another program
// destroys, ends at once: it says so on standard error and in its log and exits with code 1,
// without its teardown (which would use what is gone). An absolute pointer (a tablet, a remote
// desktop's pointer, a warp by another program) places the mouse where it puts the pointer.
#pragma once
#include "platform/gdi/GdiTypes.h"
#include "platform/system/Types.h"

#include <cstdint>
#include <vector>

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LONG_PTR = intptr_t;
using ATOM = uint16_t;
using HICON = void*;
using HCURSOR = void*;
using HBRUSH = void*;
using HMENU = void*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct MSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
struct WNDCLASSA
{
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
};
struct MINMAXINFO
{
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};
// What WM_WINDOWPOSCHANGED points at: the window's new place and outer size.
struct WINDOWPOS
{
    HWND hwnd;
    HWND hwndInsertAfter;
    int x, y, cx, cy;
    UINT flags;
};
struct COPYDATASTRUCT
{
    uintptr_t dwData;
    DWORD cbData;
    void* lpData;
};

constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_FONTCHANGE = 0x001D;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_DISPLAYCHANGE = 0x007E;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_USER = 0x0400;

constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM SC_SCREENSAVE = 0xF140;
constexpr WPARAM SC_MONITORPOWER = 0xF170;

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWL_WNDPROC = -4;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;
constexpr int GCLP_HCURSOR = -12;
constexpr int GCLP_HICON = -14;
constexpr int GCLP_HICONSM = -34;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_TOPMOST (reinterpret_cast<HWND>(-1))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(-2))

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr UINT SPI_GETWORKAREA = 0x0030;

constexpr uintptr_t IDI_APPLICATION = 0x7F00;
constexpr uintptr_t IDC_ARROW = 0x7F00;
constexpr uintptr_t COLOR_WINDOW = 5;

inline LPARAM MAKELPARAM(int low, int high)
{
    return static_cast<LPARAM>((static_cast<uint32_t>(low) & 0xFFFF) | ((static_cast<uint32_t>(high) & 0xFFFF) << 16));
}
inline int LOWORD(uintptr_t v) { return static_cast<int>(v & 0xFFFF); }
inline int HIWORD(uintptr_t v) { return static_cast<int>((v >> 16) & 0xFFFF); }

// Classes.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
BOOL GetClassInfoA(HINSTANCE instance, const char* className, WNDCLASSA* windowClass);
BOOL UnregisterClassA(const char* className, HINSTANCE instance);
uintptr_t SetClassLongPtrA(HWND window, int index, uintptr_t value);
uintptr_t GetClassLongPtrA(HWND window, int index);

// Windows. CreateWindowExA answers null when the class is unknown or the display cannot open.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL IsIconic(HWND window);
LONG_PTR GetWindowLongPtrA(HWND window, int index);
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LONG GetWindowLongA(HWND window, int index);
LONG SetWindowLongA(HWND window, int index, LONG value);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
HWND SetFocus(HWND window);
HWND GetFocus();
HWND GetActiveWindow();
HMENU GetMenu(HWND window);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL SetWindowTextA(HWND window, const char* text);
int GetWindowTextA(HWND window, char* text, int size);
HWND FindWindowA(const char* className, const char* title);

// Messages.
BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
// Answers 0 for WM_QUIT, 1 for any other message, -1 when no message came within a second.
int GetMessageA(MSG* msg, HWND window, UINT first, UINT last);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Cursor and resources.
HCURSOR SetCursor(HCURSOR cursor);
int ShowCursor(BOOL show);
HICON LoadIconA(HINSTANCE instance, uintptr_t id);
HCURSOR LoadCursorA(HINSTANCE instance, uintptr_t id);

// The desktop.
int GetSystemMetrics(int index);
BOOL SystemParametersInfoA(UINT action, UINT param, void* data, UINT winIni);
// Bits per pixel of the desktop.
int GetDesktopBitsPerPixel();

// The application's activation: true while one of its windows has the focus. A change sends
// WM_ACTIVATEAPP to every window, after the activation observers have run. Showing a window
// activates the application. The event pump calls this for focus changes; tests call it.
bool IsApplicationActive();
void SetApplicationActive(bool active);
// At most 8 observers; answers false when full. The display layer observes this to lose its
// surfaces when the application loses the focus.
bool AddActivationObserver(void (*observer)(bool active));
void RemoveActivationObserver(void (*observer)(bool active));

// Starts the window system as the first window does, so that message boxes can be shown before
// any window exists (a refusal at start-up): on a real display the error and question boxes of
// MessageBoxA are then real ones. False without a window system.
bool StartWindowSystem();

// A key from the system or a test: goes to the input devices, and becomes WM_KEYDOWN/WM_KEYUP
// (WM_SYSKEYDOWN/WM_SYSKEYUP while Alt is held) for the focus window.
void InjectKeyboardKey(uint8_t scanCode, bool down);
// Brings the system's pending events in (done by PeekMessageA and by every input read).
void PumpSystemEvents();

// Presentation. The pixels (width x height, pitchBytes per row, 16 or 32 bits with the given
// masks) are shown in the window: scaled into dest (client coordinates, right and bottom
// exclusive), or when dest is null into the whole client area with the aspect kept (black
// bars). Answers false when the window cannot show them. Nothing is shown while minimised.
// The system's window is drawn only on the thread that brings its events in: a present from
// another thread (a movie's display thread) is copied and handed over, and shown by the next
// PumpSystemEvents of that thread (PeekMessageA, GetMessageA, input reads); the latest frame
// handed over wins. The window's present count counts presents shown.
bool PresentPixels(HWND window, const void* pixels, int width, int height, int pitchBytes, int bitsPerPixel,
                   uint32_t redMask, uint32_t greenMask, uint32_t blueMask, const RECT* dest);
// Pacing. In a window on a real display a present waits for the display's refresh, as a flip
// waits for the vertical blank: a window's presents come at most once per refresh period (the
// display's refresh rate, DEFAULT_REFRESH_RATE when it does not say). Without a display (the
// offscreen and dummy video drivers) presents follow the window-less rate: 0 unless the program
// sets one, so that they do not wait.
constexpr int DEFAULT_REFRESH_RATE = 60;
// The rate a window's presents follow; 0 when they do not wait.
int GetPresentRefreshRate(HWND window);
// The rate presents follow without a display (0: they do not wait). The program sets the rate a
// display gives when it does not say, so that a headless run paces its frames as a window does
// instead of taking a whole processor; programs that drive frames themselves (the tests) leave
// it at 0.
void SetWindowlessRefreshRate(int refreshRate);
// One present's pacing at nowNs (nanoseconds of the performance counter) for a window whose
// next refresh is due at nextNs (0 before its first present): the milliseconds to wait, and
// the refresh due after this present. A late present goes at once and the refreshes start
// again from it.
struct PresentPace
{
    uint32_t waitMs;
    uint64_t nextNs;
};
PresentPace PacePresent(uint64_t nowNs, uint64_t nextNs, int refreshRate);
// Test support: every window follows this rate (0: no waiting); -1 goes back to the display's.
void SetPresentRefreshRateForTest(int refreshRate);
// Full screen: a borderless window covering the desktop; false restores the window. A
// full-screen window keeps its own (logical) client size, the size of the display mode, and
// what is presented into it is scaled to the desktop with the aspect kept.
void SetWindowFullScreen(HWND window, bool fullScreen);
// The display mode of a full-screen program: the screen metrics become the mode's, and every
// full-screen window takes its size. 0 x 0 goes back to the desktop. Every window then gets
// WM_DISPLAYCHANGE.
void SetVirtualDisplayMode(int width, int height, int bitsPerPixel);
// Test support: keep a copy of each presented frame (0x00RRGGBB at the client size).
void SetPresentCapture(bool on);
bool GetPresentedFrame(HWND window, std::vector<uint32_t>& pixels, int& width, int& height);
// A device context over the last frame presented into the window, at its client size (black
// before the first present): reading it (BitBlt from it) reads that frame; drawing into it
// changes a copy, not the window. Null for an unknown window. GetDC(null) answers a device
// context without pixels (text is measured there). ReleaseDC ends it (answers 1, else 0).
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// Number of frames presented into the window since it was created.
int GetPresentCount(HWND window);

// The user drags the window to a new size (the procedure's WM_GETMINMAXINFO limits apply;
// WM_SIZE is posted).
void InjectUserResize(HWND window, int width, int height);
// Test support: pretend the desktop has this size (0, 0 goes back to the system's).
void SetDesktopSizeForTest(int width, int height);
// Destroys every window, empties the queue, forgets the classes and the activation.
void ResetWindowsForTest();
