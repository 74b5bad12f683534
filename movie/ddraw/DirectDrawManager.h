// The movie player's own DirectDraw library: a manager that opens the display on a window of
// its own, full screen (the platform's exclusive virtual mode) or windowed (the back buffer blitted
// into the window through a clipper), keeps a primary surface and a back buffer, presents by
// flipping or blitting, restores lost surfaces, makes offscreen surfaces from bitmap files
// (surface records that can be reloaded), converts colours to pixel values and draws text.
//
// Every operation answers 1 (or a pointer) on success and 0 (or null) on failure, keeping a last
// error (a code and a detail) that ReportError turns into text. With the trace flag on, the
// library writes its debug lines to the debugger output.
//
// Threads: the movie's display thread presents while the application's thread changes the mode,
// toggles full screen or closes; one lock guards the manager's state, taken by every operation
// (the window's previous procedure is called without it). After the window is closed, a present
// fails with -2350.
//
// The window hook: with the hook-window option, Open replaces the window's procedure by the
// library's and keeps the manager in the window's user data; the procedure hands every message to
// WindowMessage, then to the previous procedure. Close, Destroy, a failing Open and WM_CLOSE
// put the previous procedure and user data back.
#pragma once
#include "platform/ddraw/Direct3D.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/gdi/Gdi.h"
#include "platform/system/Guid.h"
#include "platform/window/Window.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct BmpImage;

// The library's version (the "VEXODD.H" header value its callers are built with).
constexpr int32_t VEXODD_VERSION = 102026;
constexpr const char* DDM_BANNER = "Vexo DirectDraw Library Version 1.02.2 DX6";

// Error codes (ReportError's table).
enum DirectDrawManagerError : int32_t
{
    DDM_ERR_OPEN_TWICE = -2010,
    DDM_ERR_CLOSE_NOT_OPEN = -2020,
    DDM_ERR_CREATE = -2030,
    DDM_ERR_COOPERATIVE = -2040,
    DDM_ERR_NOT_OPEN = -2060,
    DDM_ERR_ENUMERATE_DEVICES = -2080,
    DDM_ERR_MEMORY = -2120,
    DDM_ERR_FATAL = -2130,
    DDM_ERR_CAPS = -2270,
    DDM_ERR_NOT_INITIALISED = -2350,
    DDM_ERR_BAD_PARAMETER = -2360,
    DDM_ERR_VERSION = -2410,
    DDM_ERR_VERSION_WINDOW = -2420,
    DDM_ERR_NOT_INSTALLED = -2430,
    DDM_ERR_VERSION_DETAIL = -2440,
    DDM_ERR_DISPLAY_MODE = -2500,
    DDM_ERR_CREATE_SURFACE = -2510,
    DDM_ERR_ATTACHED_SURFACE = -2520,
    DDM_ERR_INTERFACE = -2530,
    DDM_ERR_FLIP = -2550,
    DDM_ERR_BLITFAST = -2560,
    DDM_ERR_BLIT = -2570,
    DDM_ERR_CREATE_CLIPPER = -2580,
    DDM_ERR_CLIPPER_WINDOW = -2590,
    DDM_ERR_SET_CLIPPER = -2600,
    DDM_ERR_CLIP_LIST = -2610,
    DDM_ERR_SET_COLOUR_KEY = -2620,
    DDM_ERR_GET_COLOUR_KEY = -2630,
    DDM_ERR_ENUMERATE_SURFACES = -2640,
    DDM_ERR_DEVICE_ID = -2660,
    DDM_ERR_MEMORY_INFO = -2670,
    DDM_ERR_CREATE_PALETTE = -2680,
    DDM_ERR_SET_PALETTE = -2690,
    DDM_ERR_GET_PALETTE = -2700,
    DDM_ERR_SET_PALETTE_ENTRIES = -2710,
    DDM_ERR_GET_PALETTE_ENTRIES = -2720,
    DDM_ERR_LOCK_RESOURCE = -2730,
    DDM_ERR_GET_DC = -2740,
    DDM_ERR_RELEASE_DC = -2750,
    DDM_ERR_LOCK = -2760,
    DDM_ERR_UNLOCK = -2770,
    DDM_ERR_ENUMERATE_3D = -2780,
    DDM_ERR_SURFACE_DESC = -2790,
    DDM_ERR_TEXTURE = -2800,
    DDM_ERR_MONITOR = -2810,
    DDM_ERR_FONT = -2820,
};

// Open's kinds and flags.
constexpr int32_t DDM_FULLSCREEN = 1;
constexpr int32_t DDM_WINDOWED = 2;
constexpr uint32_t DDM_OPEN_3D = 1;        // 3D-capable surfaces, one back buffer, multithreaded level
constexpr uint32_t DDM_OPEN_3D_CAPS = 2;   // with DDM_OPEN_3D: 3D device caps on the screen surfaces

// Need flags of the restore function.
constexpr uint32_t DDM_RESTORE_RELOAD = 1;
constexpr uint32_t DDM_RESTORE_RECREATE = 2;
constexpr uint32_t DDM_RESTORE_COLOUR_KEY = 4;
constexpr uint32_t DDM_RESTORE_COLOUR_KEY_IF_ANY = 8;

struct DirectDrawMode
{
    int32_t tag = 20;
    int32_t width = 0, height = 0;
    int32_t depth = 0;
    int32_t refresh = 0;
};

struct Direct3DDeviceRecord
{
    int32_t tag = 520;
    GUID guid{};
    std::string description, name;
    D3DDEVICEDESC hardware{}, emulation{};
};

// The monitor a device shows on (the primary display driver has none).
struct DirectDrawMonitorInfo
{
    DWORD cbSize = 40;
    RECT rcMonitor{};
    RECT rcWork{};
    DWORD dwFlags = 0;
};

struct DirectDrawDevice
{
    int32_t tag = 48;
    bool hasGuid = false; // false: the primary display driver
    GUID guid{};
    std::string description, driverName;
    void* monitor = nullptr;
    DirectDrawMonitorInfo monitorInfo;
    DDCAPS hardwareCaps{}, emulationCaps{};
    std::vector<DirectDrawMode> modes;
    std::vector<Direct3DDeviceRecord> devices3D;
};

// The 56-byte description of a surface's pixels: masks, the position of each mask's lowest bit
// and its width (0 and 0 for an empty mask), the depth.
struct DirectDrawPixelFormat
{
    DWORD redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
    int32_t redShift = 0, greenShift = 0, blueShift = 0, alphaShift = 0;
    int32_t redBits = 0, greenBits = 0, blueBits = 0, alphaBits = 0;
    int32_t depth = 0;
    int32_t reserved = 0;
};
static_assert(sizeof(DirectDrawPixelFormat) == 56, "the pixel format record is 56 bytes");

class DirectDrawManager;
struct DirectDrawSurfaceRecord;

// A record's own reload: fills the (re-created) surface from the record's bitmap; 1 on success.
using DirectDrawReloadFunction = int32_t (*)(DirectDrawManager* manager, DirectDrawSurfaceRecord* record);
// Called for a surface without a record that cannot come back by itself, with the need flags.
using DirectDrawRestoreFunction = void (*)(DirectDrawManager* manager, IDirectDrawSurface4* surface, uint32_t needs);
// Called once the screen surfaces are made.
using DirectDrawSurfacesCreatedFunction = void (*)(DirectDrawManager* manager);

// A surface made from a bitmap file (CDDSURFACE), which the library can make again.
struct DirectDrawSurfaceRecord
{
    int32_t tag = 40;
    IDirectDrawSurface4* surface = nullptr;
    std::string bitmapFile;
    DirectDrawReloadFunction reload = nullptr;
    bool hasColourKey = false;
    uint8_t keyRed = 0, keyGreen = 0, keyBlue = 0;
    DWORD keyFlags = 0;
    DWORD caps = 0;
};

class DirectDrawManager
{
public:
    DirectDrawManager();
    // Closes an open manager first.
    ~DirectDrawManager();
    DirectDrawManager(const DirectDrawManager&) = delete;
    DirectDrawManager& operator=(const DirectDrawManager&) = delete;

    // Life
    int32_t CheckVersion(int32_t version, int32_t probe);
    int32_t Open(HWND window, DirectDrawDevice* device, int32_t kind, uint32_t flags);
    int32_t Close();
    // Closes when open, unhooks, forgets devices and records.
    int32_t Destroy();

    // Devices
    int32_t EnumerateDevices();
    int32_t GetDeviceCount();
    DirectDrawDevice* GetDevice(int32_t index);
    int32_t GetCurrentDevice();
    const DirectDrawMonitorInfo* GetMonitorInfo(int32_t index);

    // Screen
    int32_t SetDisplayMode(int32_t width, int32_t height, int32_t depth, int32_t refresh);
    int32_t SetDisplayModeRecord(const DirectDrawMode* mode);
    int32_t SetDisplaySize(int32_t width, int32_t height);
    int32_t SetFullScreen();
    int32_t SetWindowed();
    int32_t ToggleFullScreen();
    int32_t Present();
    // Locks the back buffer and keeps the manager's lock until UnlockBackBuffer, so that the
    // buffer cannot go (a mode change, WM_CLOSE) while another thread writes into it. 0 with
    // nothing held when there is no back buffer (-2350) or it cannot be locked (-2760).
    int32_t LockBackBuffer(DDSURFACEDESC2* description);
    int32_t UnlockBackBuffer();
    IDirectDrawSurface4* GetPrimarySurface();
    IDirectDrawSurface4* GetBackBuffer();
    int32_t GetWidth();
    int32_t GetHeight();
    int32_t GetDepth();
    int32_t GetRefresh();
    int32_t GetFramesPerSecond();
    int32_t IsFullScreen();
    int32_t IsActive();
    int32_t SetVerticalSync(int32_t on);
    int32_t GetVerticalSync();
    int32_t SetHookWindow(int32_t on);
    int32_t SetSurfacesCreatedFunction(DirectDrawSurfacesCreatedFunction function);
    int32_t SetRestoreFunction(DirectDrawRestoreFunction function);
    // Handles a message of the manager's window and passes it to the previous procedure.
    LRESULT WindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Surfaces
    // caps 0: video memory, then AGP memory, then system memory.
    IDirectDrawSurface4* CreateSurface(int32_t width, int32_t height, DWORD caps);
    IDirectDrawSurface4* CreateSurfaceFromDescription(DDSURFACEDESC2* description);
    DirectDrawSurfaceRecord* NewSurfaceRecord();
    int32_t ReleaseSurfaceRecord(DirectDrawSurfaceRecord* record);
    int32_t LoadBitmap(DirectDrawSurfaceRecord* record, const char* file, DWORD caps);
    int32_t LoadBitmapWithReload(DirectDrawSurfaceRecord* record, const char* file, DWORD caps,
                                 DirectDrawReloadFunction reload);
    // Stretches a bitmap (or its source rectangle) over the whole surface: a GDI bitmap through
    // device contexts, or a bitmap as read from its file (an 8-bit surface takes its indices).
    int32_t CopyBitmap(IDirectDrawSurface4* surface, HBITMAP bitmap, const RECT* source);
    int32_t CopyBitmap(IDirectDrawSurface4* surface, const BmpImage& bitmap, const RECT* source);
    DirectDrawSurfaceRecord* FindSurfaceRecord(IDirectDrawSurface4* surface);
    int32_t GetSurfaceSize(IDirectDrawSurface4* surface, int32_t* width, int32_t* height, int32_t* pitch);
    int32_t HasCaps(IDirectDrawSurface4* surface, DWORD caps);
    int32_t LockSurface(IDirectDrawSurface4* surface, DDSURFACEDESC2* description);
    int32_t UnlockSurface(IDirectDrawSurface4* surface);
    HDC GetSurfaceDC(IDirectDrawSurface4* surface);
    int32_t ReleaseSurfaceDC(IDirectDrawSurface4* surface, HDC dc);
    // Rectangles null: whole surfaces.
    int32_t Blit(IDirectDrawSurface4* target, const RECT* targetRect, IDirectDrawSurface4* source,
                 const RECT* sourceRect);
    // The source rectangle in percentages (0 to 100) of the source's size; -2360 outside them.
    int32_t BlitPercent(IDirectDrawSurface4* target, const RECT* targetRect, IDirectDrawSurface4* source,
                        int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Copies the source's pixels except those equal to the source's colour key (same formats).
    int32_t BlitColourKey(IDirectDrawSurface4* target, int32_t x, int32_t y, IDirectDrawSurface4* source);
    int32_t CopyRecord(DirectDrawSurfaceRecord* target, DirectDrawSurfaceRecord* source);
    int32_t SetColourKeyRgb(IDirectDrawSurface4* surface, uint8_t red, uint8_t green, uint8_t blue);
    int32_t SetColourKeyValue(IDirectDrawSurface4* surface, DWORD key);
    int32_t GetColourKey(IDirectDrawSurface4* surface, DWORD* key);
    int32_t Clear(IDirectDrawSurface4* surface, DWORD colour);
    int32_t RestoreSurface(IDirectDrawSurface4* surface);
    int32_t RestoreAllSurfaces();

    // Colours and palettes
    int32_t GetPixelFormat(IDirectDrawSurface4* surface, DirectDrawPixelFormat* format);
    DWORD RgbToPixel(IDirectDrawSurface4* surface, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    int32_t PixelToRgb(DWORD pixel, const DirectDrawPixelFormat* format, uint8_t* red, uint8_t* green, uint8_t* blue,
                       uint8_t* alpha);
    IDirectDrawPalette* CreatePalette(const PALETTEENTRY* entries);
    int32_t SetPalette(IDirectDrawSurface4* surface, IDirectDrawPalette* palette);
    IDirectDrawPalette* GetPalette(IDirectDrawSurface4* surface);
    int32_t SetPaletteEntries(IDirectDrawPalette* palette, int32_t start, int32_t count, const PALETTEENTRY* entries);
    int32_t GetPaletteEntries(IDirectDrawPalette* palette, int32_t start, int32_t count, PALETTEENTRY* entries);
    // The 256 entries of a bitmap file's colour table (a colour cube without a file or table).
    IDirectDrawPalette* LoadBitmapPalette(const char* file);

    // Text and textures
    int32_t CreateFont(const char* face, int32_t height, int32_t weight, int32_t italic);
    int32_t MeasureText(const char* text, int32_t* width, int32_t* height);
    int32_t DrawText(IDirectDrawSurface4* surface, const char* text, int32_t x, int32_t y, COLORREF colour);
    IDirectDrawSurface4* CreateTextSurface(const char* text, COLORREF colour, COLORREF background);
    IDirectDrawSurface4* LoadTexture(const char* file, DWORD options);
    int32_t GetAvailableVideoMemory(DWORD* total, DWORD* free);

    // Errors
    // The last error's text ("Direct Draw Manager Error %4d\t" and the code's text) into text of
    // size bytes, always terminated; answers the length written.
    static int32_t ReportError(int32_t code, uint32_t detail, char* text, size_t size);
    int32_t GetLastErrorCode();
    uint32_t GetLastErrorDetail();
    int32_t GetLastErrorText(char* text, size_t size);
    int32_t SetTrace(int32_t on);
    int32_t PrintBanner();
    // The default restore function: traces what the surface needs.
    static void ReportRestore(DirectDrawManager* manager, IDirectDrawSurface4* surface, uint32_t needs);

    // Parses a version text ("4.06.02.0436") into up to four numbers; false when it cannot be split.
    static bool ParseVersion(const char* text, int32_t numbers[4]);
    const char* GetDDrawVersionText() { return m_DDrawVersion.c_str(); }

private:
    using Guard = std::lock_guard<std::recursive_mutex>;
    int32_t Fail(int32_t code, uint32_t detail = 0);
    void Trace(const char* format, ...);
    int32_t ReadDDrawVersion();
    int32_t SetCooperativeMode(HWND window, int32_t kind);
    int32_t CreateScreenSurfaces();
    int32_t CreateClippers();
    void ReleaseScreenSurfaces();
    void ReleaseAll();
    int32_t FindMode(int32_t width, int32_t height, int32_t depth, DirectDrawMode& mode);
    void FitWindow(int32_t width, int32_t height);
    void HookWindow(HWND window);
    void UnhookWindow();
    int32_t RecreateFromBitmap(DirectDrawSurfaceRecord* record);
    int32_t GetSurfaceBits(IDirectDrawSurface4* surface);
    int32_t ReloadRecord(DirectDrawSurfaceRecord* record);
    int32_t ApplyColourKey(DirectDrawSurfaceRecord* record);
    int32_t LoadInto(DirectDrawSurfaceRecord* record, const char* file, DWORD caps, DirectDrawReloadFunction reload);
    static LRESULT HookProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::recursive_mutex m_Lock;
    const char* m_Banner = nullptr;
    std::string m_DDrawVersion;
    int32_t m_Version[4] = {};
    int32_t m_nFrameCount = 0;
    uint32_t m_nLastCountTime = 0;
    int32_t m_nFramesPerSecond = 0;
    bool m_bActive = false;
    bool m_bOpen = false;
    bool m_bTrace = false;
    int32_t m_nLastError = 0;
    uint32_t m_nLastDetail = 0;
    uint32_t m_nOpenFlags = 0;
    bool m_bHookWindow = true;
    DirectDrawRestoreFunction m_pRestore = &DirectDrawManager::ReportRestore;
    DirectDrawSurfacesCreatedFunction m_pSurfacesCreated = nullptr;
    bool m_bDepthChanged = false;
    int32_t m_nUnused = 0;
    int32_t m_nWidth = 0, m_nHeight = 0, m_nDepth = 0, m_nRefresh = 0;
    bool m_bFullScreen = false;
    bool m_bBlitMode = false;
    bool m_bVerticalSync = true;
    bool m_bInChange = false;
    RECT m_ClipRect{};
    HFONT m_hFont = nullptr;
    IDirectDraw4* m_pDirectDraw = nullptr;
    IDirectDrawSurface4* m_pPrimary = nullptr;
    IDirectDrawSurface4* m_pBackBuffer = nullptr;
    IDirectDrawClipper* m_pBackClipper = nullptr;
    IDirectDrawClipper* m_pWindowClipper = nullptr;
    std::vector<IDirectDrawSurface4*> m_Enumerated; // the surfaces met by the last enumeration
    std::vector<std::unique_ptr<DirectDrawSurfaceRecord>> m_Records; // empty slots are reused
    // Colour keys of surfaces without a record.
    std::vector<std::pair<IDirectDrawSurface4*, DWORD>> m_Keys;
    HWND m_hWindow = nullptr;
    DWORD m_SavedStyle = 0, m_SavedExStyle = 0;
    int32_t m_nCurrentDevice = -1;
    std::vector<DirectDrawDevice> m_Devices;
    bool m_bHooked = false;
    HWND m_hHookedWindow = nullptr;
    WNDPROC m_pPreviousProcedure = nullptr;
    LONG_PTR m_PreviousUserData = 0;
};
