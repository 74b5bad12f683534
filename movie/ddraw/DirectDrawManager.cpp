/*
 * Wraps a DirectDraw 4 display for one window. CheckVersion or EnumerateDevices builds the device
 * list, and Open takes one of those devices and puts the window in full-screen or windowed mode at
 * 640x480x16. SetDisplayMode rebuilds the primary and back buffer pair, which Present then flips
 * or blits. Surfaces, palettes, colour keys, text and bitmaps are made and copied through the
 * manager, and surface records keep their bitmap file so RestoreAllSurfaces can restore, reload or
 * re-create them after a mode or focus change. When hooking is on, the window's procedure is
 * replaced so paint, close, activation and size messages drive the manager. Shared state is
 * guarded by m_Lock, and failures are recorded through Fail for GetLastErrorText to format.
 */
#include "movie/ddraw/DirectDrawManager.h"

#include "platform/gdi/BmpFile.h"
#include "platform/system/Clock.h"
#include "platform/system/Debug.h"
#include "platform/system/DirectXErrors.h"
#include "platform/system/VersionInfo.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
// Pairs an error code with the printf text ReportError shows for it.
struct ErrorText
{
    int32_t code;
    const char* format; // "%s" the prefix, then "%x" the detail where the text has one
};

// Searched linearly by ReportError; a code not listed here is reported as "Undefined error." after
// the prefix.
const ErrorText kErrors[] = {
    {-2010, "%sCan't Open DirectDrawManager twice."},
    {-2020, "%sCan't close not opened DirectDrawManager."},
    {-2030, "%sCan't create directdraw object."},
    {-2040, "%sCan't set cooperative level. (%x)"},
    {-2060, "%sDirectDraw Manager is not open."},
    {-2080, "%sCan't enumerate devices. (%x)"},
    {-2120, "%scannot allocate memory(%x)."},
    {-2130, "%sFatal Error.(%x)"},
    {-2270, "%sCan't get device caps. (%x)"},
    {-2350, "%sDirectDraw has not been initialized."},
    {-2360, "%sBad parameter. (%x)"},
    {-2410, "%sUnsupported DirectDraw Version (%x)."},
    {-2420, "%sWindow error (%x)."},
    {-2430, "%sNo DirectDraw Installed (%x)."},
    {-2440, "%sBad DirectDrawVersion detail (%x)."},
    {-2500, "%sCan't set display mode. (%x)"},
    {-2510, "%sCan't create surface. (%x)"},
    {-2520, "%sCan't get attached surface. (%x)"},
    {-2530, "%sCan't get interface. (%x)"},
    {-2550, "%sCan't flip. (%x)"},
    {-2560, "%sCan't blitfast. (%x)"},
    {-2570, "%sCan't blit. (%x)"},
    {-2580, "%sCan't create clipper. (%x)"},
    {-2590, "%sCan't assign window to clipper. (%x)"},
    {-2600, "%sCan't set clipper. (%x)"},
    {-2610, "%sCan't set clip list. (%x)"},
    {-2620, "%sCan't set color key. (%x)"},
    {-2630, "%sCan't get color key. (%x)"},
    {-2640, "%sCan't enumerate surfaces. (%x)"},
    {-2660, "%sGiven device id is invalid."},
    {-2670, "%sCan't get available memory. (%x)"},
    {-2680, "%sCan't create palette. (%x)"},
    {-2690, "%sCan't set palette. (%x)"},
    {-2700, "%sCan't get palette. (%x)"},
    {-2710, "%sCan't set palette entries. (%x)"},
    {-2720, "%sCan't get palette entries. (%x)"},
    {-2730, "%sCan't lock resource. (%x)"},
    {-2740, "%sCan't get DC. (%x)"},
    {-2750, "%sCan't release DC. (%x)"},
    {-2760, "%sCan't lock surface. (%x)"},
    {-2770, "%sCan't unlock surface. (%x)"},
    {-2780, "%sCan't enumerate 3D devices. (%x)"},
    {-2790, "%sCan't get surface description. (%x)"},
    {-2800, "%sCan't load texture. (%x)"},
    {-2810, "%sCan't get monitor informations. (%x)"},
    {-2820, "%sCan't create font. (%x)"},
};

// Flips retried while the surface is busy, at most this many times.
constexpr int FLIP_BUSY_LIMIT = 100;

// Caps values CreateSurface tries one after another when its caller passes no caps of its own; the
// first creation that succeeds wins.
constexpr DWORD CAPS_VIDEO = 0x10004040;
constexpr DWORD CAPS_AGP = 0x20004040;
constexpr DWORD CAPS_SYSTEM = 0x840;

// A component of bits width to 8 bits, and back; never a negative shift.
uint8_t Widen(DWORD value, int32_t bits)
{
    if (bits <= 0)
        return 0;
    // Fewer than 8 bits shift up and more shift down: a 5-bit 31 becomes 31<<3 = 248, a 10-bit
    // 1023 becomes 1023>>2 = 255.
    return uint8_t(bits <= 8 ? value << (8 - bits) : value >> (bits - 8));
}
DWORD Narrow(uint8_t value, int32_t bits)
{
    if (bits <= 0)
        return 0;
    // The inverse: 255 into 5 bits is 255>>3 = 31, into 10 bits 255<<2 = 1020, so a full byte
    // lands just below the top of a wider field.
    return bits <= 8 ? DWORD(value) >> (8 - bits) : DWORD(value) << (bits - 8);
}

// Assembles a pixel little-endian: with bytes 3, the sequence 0x10 0x20 0x30 gives 0x302010, and
// the higher bytes stay zero.
uint32_t ReadPixel(const uint8_t* p, int32_t bytes)
{
    uint32_t v = 0;
    for (int32_t i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}
// Writes the low bytes of v in the order ReadPixel reads them, so a value read and written back is
// unchanged.
void WritePixel(uint8_t* p, int32_t bytes, uint32_t v)
{
    for (int32_t i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Passed through the void pointer of the device enumeration so DeviceFound can append to the
// manager's list.
struct EnumerationContext
{
    std::vector<DirectDrawDevice>* devices;
};

// Copies each reported driver into a DirectDrawDevice. A null GUID leaves hasGuid false, and Open
// and EnumerateDevices then pass a null GUID to DirectDrawCreate. Null strings become empty
// strings.
BOOL DeviceFound(GUID* guid, char* description, char* name, LPVOID context, void* monitor)
{
    auto* devices = static_cast<EnumerationContext*>(context)->devices;
    DirectDrawDevice device;
    device.hasGuid = guid != nullptr;
    if (guid)
        device.guid = *guid;
    device.description = description ? description : "";
    device.driverName = name ? name : "";
    device.monitor = monitor;
    devices->push_back(std::move(device));
    // A nonzero return asks the enumeration to go on to the next driver.
    return 1;
}

// Records one display mode per call; with refresh rates requested, one size and depth can appear
// once per rate.
HRESULT ModeFound(DDSURFACEDESC2* desc, LPVOID context)
{
    auto* modes = static_cast<std::vector<DirectDrawMode>*>(context);
    DirectDrawMode mode;
    mode.width = int32_t(desc->dwWidth);
    mode.height = int32_t(desc->dwHeight);
    mode.depth = int32_t(desc->ddpfPixelFormat.dwRGBBitCount);
    mode.refresh = int32_t(desc->dwRefreshRate);
    modes->push_back(mode);
    return DDENUMRET_OK;
}

// Copies both device descriptions when present; a null one leaves that member of the record as
// constructed.
HRESULT Device3DFound(GUID* guid, char* description, char* name, D3DDEVICEDESC* hardware, D3DDEVICEDESC* software,
                      LPVOID context)
{
    auto* devices = static_cast<std::vector<Direct3DDeviceRecord>*>(context);
    Direct3DDeviceRecord record;
    if (guid)
        record.guid = *guid;
    record.description = description ? description : "";
    record.name = name ? name : "";
    if (hardware)
        record.hardware = *hardware;
    if (software)
        record.emulation = *software;
    devices->push_back(std::move(record));
    return DDENUMRET_OK;
}

// Keeps the surface pointer as enumerated; RestoreAllSurfaces releases each one after its pass.
HRESULT SurfaceFound(IDirectDrawSurface4* surface, DDSURFACEDESC2*, LPVOID context)
{
    static_cast<std::vector<IDirectDrawSurface4*>*>(context)->push_back(surface);
    return DDENUMRET_OK;
}

// Zeroes the description before asking, so a null surface or a failed call leaves every field
// zero, which callers read as no caps and depth 0.
bool Describe(IDirectDrawSurface4* surface, DDSURFACEDESC2& desc)
{
    desc = DDSURFACEDESC2{};
    desc.dwSize = sizeof desc;
    return surface && SUCCEEDED(surface->GetSurfaceDesc(&desc));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Life

DirectDrawManager::DirectDrawManager() = default;

// Destroy releases what Open made and frees records, devices and the font, so nothing acquired
// outlives the manager.
DirectDrawManager::~DirectDrawManager() { Destroy(); }

// Failure paths funnel here. The code and detail become what GetLastErrorCode, GetLastErrorDetail
// and GetLastErrorText report, and the constant 0 lets callers write return Fail(...).
int32_t DirectDrawManager::Fail(int32_t code, uint32_t detail)
{
    m_nLastError = code;
    m_nLastDetail = detail;
    if (m_bTrace)
    {
        // ReportError truncates to this buffer, so a long message is cut at 255 characters.
        char text[256];
        ReportError(code, detail, text, sizeof text);
        OutputDebugStringA(text);
        OutputDebugStringA("\n");
    }
    return 0;
}

// Printf-style debug output, dropped unless SetTrace turned tracing on; lines longer than 511
// characters are truncated by vsnprintf.
void DirectDrawManager::Trace(const char* format, ...)
{
    if (!m_bTrace)
        return;
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    OutputDebugStringA(line);
    OutputDebugStringA("\n");
}

// version is what the caller was built against, and a mismatch only warns with a message box
// before going on. With probe nonzero, the installed ddraw.dll version is read and checked before
// devices are listed.
int32_t DirectDrawManager::CheckVersion(int32_t version, int32_t probe)
{
    Guard guard(m_Lock);
    if (version != VEXODD_VERSION)
    {
        char text[256];
        std::snprintf(text, sizeof text,
                      "VEXODD.H reports to be at version %d\nand LIBRARY indicates version %d.\nCheck out for "
                      "updated library\nat technical direction offices.",
                      VEXODD_VERSION, version);
        MessageBoxA(nullptr, text, "WARNING...", MB_OK | MB_ICONWARNING);
    }
    // PrintBanner shows this text from now on.
    m_Banner = DDM_BANNER;
    if (probe)
    {
        if (!ReadDDrawVersion())
            return 0;
        if (!ParseVersion(m_DDrawVersion.c_str(), m_Version))
            return Fail(DDM_ERR_VERSION_DETAIL);
        // Example: "4.06.02.0436" parses to 4, 6, 2, 436 and passes; "4.05.01" stops here with
        // detail 5.
        if (m_Version[1] < 6)
            return Fail(DDM_ERR_VERSION, uint32_t(m_Version[1]));
    }
    // The device list is built whether or not the probe ran; EnumerateDevices refuses while the
    // manager is open.
    return EnumerateDevices();
}

// Reads ddraw.dll's FileVersion string through its version resource: first the translation pair,
// then the string table named after that pair.
int32_t DirectDrawManager::ReadDDrawVersion()
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA("ddraw.dll", &handle);
    if (size == 0)
        return Fail(DDM_ERR_NOT_INSTALLED);
    // GetFileVersionInfoA fills this block and VerQueryValueA returns pointers into it, so the
    // block must outlive every read below.
    std::vector<uint8_t> block(size);
    void* value = nullptr;
    UINT length = 0;
    // Fewer than 4 bytes cannot hold the two words copied next.
    if (!GetFileVersionInfoA("ddraw.dll", handle, size, block.data()) ||
        !VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length) || !value || length < 4)
        return Fail(DDM_ERR_VERSION_WINDOW);
    WORD translation[2];
    std::memcpy(translation, value, sizeof translation);
    char query[64];
    // The two words become eight hex digits: the pair 0x1234, 0x00ab names the table "123400ab".
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%4.4x%4.4x\\FileVersion", translation[0], translation[1]);
    if (!VerQueryValueA(block.data(), query, &value, &length) || !value || length == 0)
        return Fail(DDM_ERR_VERSION_WINDOW);
    // The text ends at its terminator or at the value's end, whichever comes first.
    const char* text = static_cast<const char*>(value);
    const uint8_t* blockEnd = block.data() + block.size();
    // length is not trusted alone; the scan is also bounded by what remains of the block after
    // value.
    size_t room = std::min<size_t>(length, size_t(blockEnd - static_cast<const uint8_t*>(value)));
    m_DDrawVersion.assign(text, strnlen(text, room));
    return 1;
}

// Reads up to four dot-separated decimal numbers into numbers and zeroes the unused slots. Text
// after a fourth number and its dot is never read, so "1.2.3.4.5" gives 1, 2, 3, 4 and succeeds.
bool DirectDrawManager::ParseVersion(const char* text, int32_t numbers[4])
{
    for (int i = 0; i < 4; ++i)
        numbers[i] = 0;
    if (!text || !*text)
        return false;
    int count = 0;
    const char* p = text;
    while (*p && count < 4)
    {
        // Each part must start with a digit, so "4..2", ".4" and "4.-2" are all rejected.
        if (*p < '0' || *p > '9')
            return false;
        int64_t value = 0;
        while (*p >= '0' && *p <= '9')
        {
            value = value * 10 + (*p - '0');
            // Checked on each digit, so the int32_t cast never sees more than 0x7FFFFFFF and the
            // 64-bit accumulator never grows past it.
            if (value > 0x7FFFFFFF)
                return false;
            ++p;
        }
        numbers[count++] = int32_t(value);
        // A trailing dot is accepted: "4.6." yields 4 and 6 and succeeds.
        if (*p == '.')
            ++p;
        else if (*p)
            return false;
    }
    // A single number is no version text.
    return count >= 2;
}

// device is taken by address and must be an element of m_Devices as returned by GetDevice;
// otherwise the search below finds no index and the open fails. On success the window is at
// 640x480x16 in the chosen cooperative mode.
int32_t DirectDrawManager::Open(HWND window, DirectDrawDevice* device, int32_t kind, uint32_t flags)
{
    Guard guard(m_Lock);
    if (m_bOpen)
        return Fail(DDM_ERR_OPEN_TWICE);
    if (!window)
        return Fail(DDM_ERR_BAD_PARAMETER, 1);
    if (!device || device->tag != 48)
        return Fail(DDM_ERR_BAD_PARAMETER, 2);
    if (kind != DDM_FULLSCREEN && kind != DDM_WINDOWED)
        return Fail(DDM_ERR_BAD_PARAMETER, 3);
    // The hook goes in before anything else is made, and each failure below undoes it through
    // UnhookWindow or ReleaseAll.
    if (m_bHookWindow)
        HookWindow(window);
    Trace("Selected device = %s", device->description.c_str());
    IDirectDraw* directDraw = nullptr;
    HRESULT hr = DirectDrawCreate(device->hasGuid ? &device->guid : nullptr, &directDraw, nullptr);
    if (FAILED(hr) || !directDraw)
    {
        UnhookWindow();
        return Fail(DDM_ERR_CREATE, uint32_t(hr));
    }
    void* four = nullptr;
    hr = directDraw->QueryInterface(IID_IDirectDraw4, &four);
    // The first interface only leads to IDirectDraw4. QueryInterface adds its own reference, so
    // the first one is dropped whether the query worked or not.
    directDraw->Release();
    if (FAILED(hr) || !four)
    {
        UnhookWindow();
        return Fail(DDM_ERR_INTERFACE, uint32_t(hr));
    }
    m_pDirectDraw = static_cast<IDirectDraw4*>(four);
    m_nCurrentDevice = -1;
    // The match is by pointer, not by contents: a device copied out of the list never matches.
    for (size_t i = 0; i < m_Devices.size(); ++i)
        if (&m_Devices[i] == device)
            m_nCurrentDevice = int32_t(i);
    if (m_nCurrentDevice < 0)
    {
        // ReleaseAll also drops m_pDirectDraw and the hook, returning to the closed state.
        ReleaseAll();
        return Fail(DDM_ERR_DEVICE_ID);
    }
    m_nOpenFlags = flags;
    m_hWindow = window;
    m_bOpen = true;
    m_nUnused = 20;
    m_bFullScreen = false;
    // Zero sizes keep the first SetDisplayMode from taking its nothing-changed shortcut.
    m_nWidth = m_nHeight = m_nDepth = m_nRefresh = 0;
    // SetDisplayMode requires m_bOpen, which is why the flag is already set at this point.
    if (!SetCooperativeMode(window, kind) || !SetDisplayMode(640, 480, 16, 0))
    {
        // The failing step's code and detail are saved and recorded again after ReleaseAll, so
        // they are what the caller reads back.
        const int32_t code = m_nLastError;
        const uint32_t detail = m_nLastDetail;
        ReleaseAll();
        return Fail(code, detail);
    }
    // WM_ACTIVATEAPP keeps m_bActive current afterwards through the hook.
    m_bActive = GetActiveWindow() == window;
    // Starts the one-second window Present uses to compute GetFramesPerSecond.
    m_nFrameCount = 0;
    m_nLastCountTime = timeGetTime();
    return 1;
}

// Drops only what CreateScreenSurfaces and CreateClippers made, leaving the DirectDraw object,
// records and keys in place, so SetDisplayMode can rebuild the screen.
void DirectDrawManager::ReleaseScreenSurfaces()
{
    if (m_pBackClipper)
        m_pBackClipper->Release();
    if (m_pWindowClipper)
        m_pWindowClipper->Release();
    m_pBackClipper = m_pWindowClipper = nullptr;
    // A flip chain's back buffer holds the reference taken when it was found; it goes with its
    // primary.
    if (m_pBackBuffer)
        m_pBackBuffer->Release();
    if (m_pPrimary)
        m_pPrimary->Release();
    m_pPrimary = m_pBackBuffer = nullptr;
    // m_Enumerated holds the surface pointers listed by RestoreAllSurfaces and is emptied with the
    // screen.
    m_Enumerated.clear();
}

// Everything Open made, the hook included; the manager is closed afterwards.
void DirectDrawManager::ReleaseAll()
{
    ReleaseScreenSurfaces();
    // Record surfaces are released, but each record stays allocated with a null surface, so a
    // later LoadInto creates a fresh one for it.
    for (auto& record : m_Records)
        if (record && record->surface)
        {
            record->surface->Release();
            record->surface = nullptr;
        }
    // Key entries name surfaces by pointer and are dropped together with the DirectDraw object.
    m_Keys.clear();
    if (m_pDirectDraw)
    {
        // The display mode is restored and the level set back to normal while the object still
        // exists; IsWindow skips a window already destroyed.
        if (m_bFullScreen)
            m_pDirectDraw->RestoreDisplayMode();
        if (m_hWindow && IsWindow(m_hWindow))
            m_pDirectDraw->SetCooperativeLevel(m_hWindow, DDSCL_NORMAL);
        m_pDirectDraw->Release();
    }
    m_pDirectDraw = nullptr;
    // Full screen replaced the window's styles, so the ones saved on entry are put back.
    if (m_bFullScreen && m_hWindow && IsWindow(m_hWindow))
    {
        SetWindowLongA(m_hWindow, GWL_STYLE, LONG(m_SavedStyle));
        SetWindowLongA(m_hWindow, GWL_EXSTYLE, LONG(m_SavedExStyle));
    }
    UnhookWindow();
    m_bFullScreen = false;
    m_bOpen = false;
    m_hWindow = nullptr;
    m_nCurrentDevice = -1;
    m_nWidth = m_nHeight = m_nDepth = m_nRefresh = 0;
}

// Closing a closed manager is an error; Destroy accepts both states.
int32_t DirectDrawManager::Close()
{
    Guard guard(m_Lock);
    if (!m_bOpen)
        return Fail(DDM_ERR_CLOSE_NOT_OPEN);
    ReleaseAll();
    return 1;
}

// Unlike Close, it also frees the surface records and the device list, so pointers from
// NewSurfaceRecord and GetDevice must not be used afterwards.
int32_t DirectDrawManager::Destroy()
{
    Guard guard(m_Lock);
    if (m_bOpen)
        ReleaseAll();
    // UnhookWindow does nothing when no hook is in place.
    UnhookWindow();
    m_Records.clear();
    m_Devices.clear();
    if (m_hFont)
        DeleteObject(m_hFont);
    m_hFont = nullptr;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The window hook

LRESULT DirectDrawManager::HookProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The manager travels in the window's user data, set by HookWindow; a window without it gets
    // default handling.
    auto* manager = reinterpret_cast<DirectDrawManager*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!manager)
        return DefWindowProcA(window, message, wParam, lParam);
    return manager->WindowMessage(window, message, wParam, lParam);
}

// Subclasses the window. The old procedure and user data are saved for UnhookWindow, and this
// manager is stored in user data before the procedure is swapped, so the first message routed to
// HookProcedure already finds it.
void DirectDrawManager::HookWindow(HWND window)
{
    if (m_bHooked || !window || !IsWindow(window))
        return;
    m_hHookedWindow = window;
    m_pPreviousProcedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
    m_PreviousUserData = GetWindowLongPtrA(window, GWLP_USERDATA);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DirectDrawManager::HookProcedure));
    m_bHooked = true;
}

void DirectDrawManager::UnhookWindow()
{
    if (!m_bHooked)
        return;
    // The flag drops before the checks, so a window that is already gone still counts as unhooked.
    m_bHooked = false;
    HWND window = m_hHookedWindow;
    m_hHookedWindow = nullptr;
    if (!window || !IsWindow(window))
        return;
    // Only our own procedure is replaced back (a later hook stays in place).
    if (GetWindowLongPtrA(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&DirectDrawManager::HookProcedure))
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pPreviousProcedure));
    // The same rule holds for user data: a value set by someone else since the hook is left alone.
    if (GetWindowLongPtrA(window, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this))
        SetWindowLongPtrA(window, GWLP_USERDATA, m_PreviousUserData);
}

// previous is read under the lock but called after the guard's scope ends, so the lock is not held
// while the original procedure runs.
LRESULT DirectDrawManager::WindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC previous;
    {
        Guard guard(m_Lock);
        previous = m_pPreviousProcedure;
        switch (message)
        {
        case WM_PAINT:
            // Only windowed mode redraws from the back buffer on paint.
            if (m_bOpen && !m_bFullScreen && m_pBackBuffer)
                Present();
            break;
        case WM_CLOSE:
            // Only a close of the window this manager presents into or has hooked is handled.
            if (window == m_hWindow || window == m_hHookedWindow)
            {
                // The window goes: nothing may present into it, nor reach this manager through it.
                ReleaseScreenSurfaces();
                m_hWindow = nullptr;
                UnhookWindow();
            }
            break;
        case WM_ACTIVATEAPP:
            // A nonzero wParam means the application gains focus, and surfaces lost while it was
            // away are restored then.
            m_bActive = wParam != 0;
            if (m_bActive && m_bOpen)
                RestoreAllSurfaces();
            break;
        case WM_WINDOWPOSCHANGED:
            // m_bInChange is set while this manager resizes the window itself (FitWindow and the
            // mode change below), so the WM_WINDOWPOSCHANGED those calls send does not start a
            // second change.
            if (m_bOpen && !m_bFullScreen && m_hWindow && !m_bInChange)
            {
                RECT client{};
                GetClientRect(m_hWindow, &client);
                const int32_t w = client.right - client.left, h = client.bottom - client.top;
                // Example: dragging the client from 640x480 to 800x600 rebuilds the screen
                // surfaces at 800x600; a zero-sized client, as when minimised, is ignored.
                if (w > 0 && h > 0 && (w != m_nWidth || h != m_nHeight))
                {
                    m_bInChange = true;
                    const int32_t keepWidth = m_nWidth, keepHeight = m_nHeight;
                    m_nWidth = m_nHeight = 0; // a forced change
                    // If the change fails, the old numbers are put back.
                    if (!SetDisplayMode(w, h, m_nDepth, m_nRefresh))
                    {
                        m_nWidth = keepWidth;
                        m_nHeight = keepHeight;
                    }
                    m_bInChange = false;
                }
                message = 0; // passed on as a message that changes nothing
            }
            break;
        case WM_DISPLAYCHANGE:
            // A desktop change alters the depth windowed surfaces must match; zeroing the size
            // makes SetDisplayMode rebuild them at the same size with the new desktop depth.
            if (m_bOpen && !m_bFullScreen && !m_bInChange)
            {
                m_bInChange = true;
                const int32_t w = m_nWidth, h = m_nHeight;
                m_nWidth = m_nHeight = 0;
                SetDisplayMode(w, h, m_nDepth, m_nRefresh);
                m_bInChange = false;
            }
            break;
        default:
            break;
        }
    }
    if (previous)
        return CallWindowProcA(previous, window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Devices

int32_t DirectDrawManager::EnumerateDevices()
{
    // Rebuilding the list while open would move the device that m_nCurrentDevice indexes, so it is
    // refused.
    Guard guard(m_Lock);
    if (m_bOpen)
        return Fail(DDM_ERR_OPEN_TWICE);
    // Pointers from earlier GetDevice calls become invalid here.
    m_Devices.clear();
    EnumerationContext context{&m_Devices};
    // Attached secondary displays and non-display devices are listed too.
    HRESULT hr = DirectDrawEnumerateExA(&DeviceFound, &context,
                                        DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES);
    if (FAILED(hr))
        return Fail(DDM_ERR_ENUMERATE_DEVICES, uint32_t(hr));
    // Each device is opened briefly through its own DirectDraw object to read its caps, modes and
    // 3D devices. Any failure stops the whole enumeration, keeping the devices found so far in
    // m_Devices.
    for (DirectDrawDevice& device : m_Devices)
    {
        Trace("Found device %s, driver %s, lpguid %x", device.description.c_str(), device.driverName.c_str(),
              device.hasGuid ? 1u : 0u);
        IDirectDraw* directDraw = nullptr;
        hr = DirectDrawCreate(device.hasGuid ? &device.guid : nullptr, &directDraw, nullptr);
        if (FAILED(hr) || !directDraw)
            return Fail(DDM_ERR_ENUMERATE_DEVICES, uint32_t(hr));
        void* four = nullptr;
        hr = directDraw->QueryInterface(IID_IDirectDraw4, &four);
        directDraw->Release();
        if (FAILED(hr) || !four)
            return Fail(DDM_ERR_ENUMERATE_DEVICES, uint32_t(hr));
        auto* dd = static_cast<IDirectDraw4*>(four);
        device.hardwareCaps = DDCAPS{};
        device.hardwareCaps.dwSize = sizeof(DDCAPS);
        // Both caps structures start zeroed with dwSize set, as GetCaps needs.
        device.emulationCaps = device.hardwareCaps;
        hr = dd->GetCaps(&device.hardwareCaps, &device.emulationCaps);
        if (FAILED(hr))
        {
            dd->Release();
            return Fail(DDM_ERR_CAPS, uint32_t(hr));
        }
        device.modes.clear();
        // Both standard VGA modes and refresh rates are requested, so the list may hold entries
        // that differ only in refresh.
        hr = dd->EnumDisplayModes(DDEDM_REFRESHRATES | DDEDM_STANDARDVGAMODES, nullptr, &device.modes, &ModeFound);
        if (FAILED(hr))
        {
            dd->Release();
            return Fail(DDM_ERR_ENUMERATE_SURFACES, uint32_t(hr));
        }
        device.devices3D.clear();
        void* d3dInterface = nullptr;
        // A driver without IDirect3D3 is not an error; its devices3D list just stays empty.
        hr = dd->QueryInterface(IID_IDirect3D3, &d3dInterface);
        if (SUCCEEDED(hr) && d3dInterface)
        {
            auto* d3d = static_cast<IDirect3D3*>(d3dInterface);
            hr = d3d->EnumDevices(&Device3DFound, &device.devices3D);
            d3d->Release();
            if (FAILED(hr))
            {
                dd->Release();
                return Fail(DDM_ERR_ENUMERATE_3D, uint32_t(hr));
            }
        }
        dd->Release();
    }
    return 1;
}

int32_t DirectDrawManager::GetDeviceCount()
{
    Guard guard(m_Lock);
    return int32_t(m_Devices.size());
}

// The pointer points into m_Devices and stays valid until the next EnumerateDevices or Destroy; it
// is what Open expects.
DirectDrawDevice* DirectDrawManager::GetDevice(int32_t index)
{
    Guard guard(m_Lock);
    if (index < 0 || size_t(index) >= m_Devices.size())
    {
        Fail(DDM_ERR_DEVICE_ID);
        return nullptr;
    }
    return &m_Devices[size_t(index)];
}

int32_t DirectDrawManager::GetCurrentDevice()
{
    Guard guard(m_Lock);
    return m_nCurrentDevice;
}

const DirectDrawMonitorInfo* DirectDrawManager::GetMonitorInfo(int32_t index)
{
    Guard guard(m_Lock);
    DirectDrawDevice* device = GetDevice(index);
    if (!device)
        return nullptr;
    // A device enumerated without a monitor handle has no monitor information to give.
    if (!device->monitor)
    {
        Fail(DDM_ERR_MONITOR);
        return nullptr;
    }
    return &device->monitorInfo;
}

// ---------------------------------------------------------------------------------------------
// Screen

int32_t DirectDrawManager::SetCooperativeMode(HWND window, int32_t kind)
{
    // Full screen asks for an exclusive, full-screen level with reboot allowed; windowed uses the
    // normal level.
    DWORD level = kind == DDM_FULLSCREEN ? DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT : DDSCL_NORMAL;
    if (m_nOpenFlags & DDM_OPEN_3D)
        level |= 0x800; // multithreaded
    const bool wasFullScreen = m_bFullScreen;
    if (kind == DDM_FULLSCREEN && !wasFullScreen)
    {
        // The window's own styles are kept only once, on entering: entering again keeps them.
        m_SavedStyle = DWORD(GetWindowLongA(window, GWL_STYLE));
        m_SavedExStyle = DWORD(GetWindowLongA(window, GWL_EXSTYLE));
    }
    HRESULT hr = m_pDirectDraw->SetCooperativeLevel(window, level);
    if (FAILED(hr))
        return Fail(DDM_ERR_COOPERATIVE, uint32_t(hr));
    if (kind == DDM_FULLSCREEN)
    {
        // The saved styles are masked and combined with fixed bits before being applied; the
        // originals stay saved for the return to a window.
        SetWindowLongA(window, GWL_STYLE, LONG((m_SavedStyle & 0x6F00FFFFu) | 0x10000000u));
        SetWindowLongA(window, GWL_EXSTYLE, LONG((m_SavedExStyle & 0xFFF9F86Eu) | 8u));
        m_bFullScreen = true;
    }
    else
    {
        // Only a switch out of full screen restores the saved styles; a windowed call on a
        // windowed manager leaves the window as it is.
        if (wasFullScreen)
        {
            SetWindowLongA(window, GWL_STYLE, LONG(m_SavedStyle));
            SetWindowLongA(window, GWL_EXSTYLE, LONG(m_SavedExStyle));
        }
        m_bFullScreen = false;
    }
    // A change of level can lose surfaces, so every surface is checked at once; during Open this
    // runs before any screen surface exists.
    RestoreAllSurfaces();
    return 1;
}

// Picks, among the current device's modes at depth, the one with the largest area whose width and
// height are both strictly below the desktop's. Example: a 1024x768 desktop with 16-bit modes
// 640x480, 800x600 and 1024x768 gives 800x600.
int32_t DirectDrawManager::FindMode(int32_t width, int32_t height, int32_t depth, DirectDrawMode& mode)
{
    if (m_nCurrentDevice < 0)
        return 0;
    const int32_t desktopW = GetSystemMetrics(SM_CXSCREEN), desktopH = GetSystemMetrics(SM_CYSCREEN);
    bool found = false;
    for (const DirectDrawMode& m : m_Devices[size_t(m_nCurrentDevice)].modes)
        if (m.depth == depth && m.width < desktopW && m.height < desktopH &&
            (!found || int64_t(m.width) * m.height > int64_t(mode.width) * mode.height))
        {
            mode = m;
            found = true;
        }
    (void)width;
    (void)height;
    return found ? 1 : 0;
}

// Sizes the window so its client area is width by height and keeps its top-left corner inside the
// work area.
void DirectDrawManager::FitWindow(int32_t width, int32_t height)
{
    if (!m_hWindow)
        return;
    RECT outer{0, 0, width, height};
    // AdjustWindowRectEx turns the client rectangle into the outer one for the window's current
    // styles and menu.
    AdjustWindowRectEx(&outer, DWORD(GetWindowLongA(m_hWindow, GWL_STYLE)), GetMenu(m_hWindow) != nullptr,
                       DWORD(GetWindowLongA(m_hWindow, GWL_EXSTYLE)));
    SetWindowLongA(m_hWindow, GWL_EXSTYLE, LONG(DWORD(GetWindowLongA(m_hWindow, GWL_EXSTYLE)) & ~WS_EX_TOPMOST));
    RECT place{}, work{};
    GetWindowRect(m_hWindow, &place);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // Example: a window at (-40, 20) in a work area (0, 0, 1920, 1040) moves to (0, 20), and one
    // whose left edge is at 1920 or beyond moves to x 0.
    int32_t x = std::max(place.left, work.left), y = std::max(place.top, work.top);
    if (x >= work.right)
        x = work.left;
    if (y >= work.bottom)
        y = work.top;
    // The WM_WINDOWPOSCHANGED sent by SetWindowPos must not start the hook's own resize.
    m_bInChange = true;
    SetWindowPos(m_hWindow, HWND_NOTOPMOST, x, y, outer.right - outer.left, outer.bottom - outer.top, SWP_NOZORDER);
    m_bInChange = false;
}

// In full screen it changes the real display mode. In a window it keeps the desktop mode, takes
// the desktop depth and sizes only the back buffer and the window. Either way the screen surfaces
// are rebuilt and every surface is checked for restoring.
int32_t DirectDrawManager::SetDisplayMode(int32_t width, int32_t height, int32_t depth, int32_t refresh)
{
    Guard guard(m_Lock);
    if (!m_bOpen || !m_pDirectDraw)
        return Fail(DDM_ERR_NOT_OPEN);
    if (width <= 0 || height <= 0)
        return Fail(DDM_ERR_BAD_PARAMETER, width <= 0 ? 1 : 2);
    // When nothing changes and the screen exists, nothing is rebuilt; callers that need a rebuild
    // zero m_nWidth and m_nHeight first.
    if (width == m_nWidth && height == m_nHeight && depth == m_nDepth && refresh == m_nRefresh && m_pPrimary)
        return 1;
    // Surfaces made for the old mode are released before the mode changes.
    ReleaseScreenSurfaces();
    if (m_bFullScreen)
    {
        HRESULT hr = m_pDirectDraw->SetDisplayMode(DWORD(width), DWORD(height), DWORD(depth), DWORD(refresh), 0);
        if (FAILED(hr))
            return Fail(DDM_ERR_DISPLAY_MODE, uint32_t(hr));
        // m_bDepthChanged makes RestoreAllSurfaces re-create system-memory surfaces that are not
        // lost; the first mode, with the depth still 0, sets nothing.
        if (depth != m_nDepth && m_nDepth)
            m_bDepthChanged = true;
    }
    else
    {
        DDSURFACEDESC2 display{};
        display.dwSize = sizeof display;
        m_pDirectDraw->GetDisplayMode(&display);
        const int32_t desktopDepth = int32_t(display.ddpfPixelFormat.dwRGBBitCount);
        if (desktopDepth != m_nDepth && m_nDepth)
            m_bDepthChanged = true;
        // A window's requested depth is replaced, because the back buffer must match the desktop.
        depth = desktopDepth;
        // A window larger than the desktop is shrunk to the largest listed mode below the desktop
        // size, as FindMode chooses it.
        if (int32_t(display.dwWidth) < width || int32_t(display.dwHeight) < height)
        {
            DirectDrawMode mode;
            if (!FindMode(width, height, depth, mode))
                return Fail(DDM_ERR_DISPLAY_MODE);
            width = mode.width;
            height = mode.height;
        }
    }
    m_nWidth = width;
    m_nHeight = height;
    m_nDepth = depth;
    m_nRefresh = refresh;
    // On failure the size is zeroed, so the next call cannot take the shortcut above with
    // half-built surfaces.
    if (!CreateScreenSurfaces())
    {
        m_nWidth = m_nHeight = 0;
        return 0;
    }
    RestoreAllSurfaces();
    // The window is sized after the surfaces, so its client area matches the back buffer.
    if (!m_bFullScreen)
        FitWindow(width, height);
    return 1;
}

// Applies a mode record's size, depth and refresh through SetDisplayMode, which takes the lock
// itself.
int32_t DirectDrawManager::SetDisplayModeRecord(const DirectDrawMode* mode)
{
    if (!mode || mode->tag != 20)
        return Fail(DDM_ERR_BAD_PARAMETER, 1);
    return SetDisplayMode(mode->width, mode->height, mode->depth, mode->refresh);
}

// Keeps depth and refresh, though in a window the depth is replaced by the desktop's anyway.
int32_t DirectDrawManager::SetDisplaySize(int32_t width, int32_t height)
{
    Guard guard(m_Lock);
    return SetDisplayMode(width, height, m_nDepth, m_nRefresh);
}

// Builds either a flip chain (a primary with attached back buffers) or a plain primary plus an
// offscreen back buffer of m_nWidth by m_nHeight. The second is used in a window, or when the
// chain cannot be made. m_bBlitMode tells Present which of the two it has.
int32_t DirectDrawManager::CreateScreenSurfaces()
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    HRESULT hr = DD_OK;
    m_bBlitMode = false;
    if (m_bFullScreen)
    {
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.ddsCaps.dwCaps = 0x218;
        if ((m_nOpenFlags & (DDM_OPEN_3D | DDM_OPEN_3D_CAPS)) == (DDM_OPEN_3D | DDM_OPEN_3D_CAPS))
            desc.ddsCaps.dwCaps |= DDSCAPS_3DDEVICE;
        // Two back buffers for plain 2D, one when 3D was requested at Open; if two cannot be had,
        // one is tried before flipping is given up.
        desc.dwBackBufferCount = (m_nOpenFlags & DDM_OPEN_3D) ? 1 : 2;
        hr = m_pDirectDraw->CreateSurface(&desc, &m_pPrimary, nullptr);
        if (FAILED(hr) && desc.dwBackBufferCount == 2)
        {
            desc.dwBackBufferCount = 1;
            hr = m_pDirectDraw->CreateSurface(&desc, &m_pPrimary, nullptr);
        }
        if (SUCCEEDED(hr))
        {
            DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
            // The back-buffer cap selects the surface drawn into next; the reference is kept for
            // ReleaseScreenSurfaces.
            hr = m_pPrimary->GetAttachedSurface(&caps, &m_pBackBuffer);
            if (FAILED(hr))
                return Fail(DDM_ERR_ATTACHED_SURFACE, uint32_t(hr));
            m_pBackBuffer->AddRef();
        }
        else
            m_bBlitMode = true;
    }
    // Also taken in full screen when the chain failed; there, Present blits the whole back buffer
    // onto the primary.
    if (!m_bFullScreen || m_bBlitMode)
    {
        desc = DDSURFACEDESC2{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        hr = m_pDirectDraw->CreateSurface(&desc, &m_pPrimary, nullptr);
        if (FAILED(hr))
            return Fail(DDM_ERR_CREATE_SURFACE, uint32_t(hr));
        desc = DDSURFACEDESC2{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = DWORD(m_nWidth);
        desc.dwHeight = DWORD(m_nHeight);
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        // The 3D device cap needs both 3D flags, as in the chain case.
        if ((m_nOpenFlags & (DDM_OPEN_3D | DDM_OPEN_3D_CAPS)) == (DDM_OPEN_3D | DDM_OPEN_3D_CAPS))
            desc.ddsCaps.dwCaps |= DDSCAPS_3DDEVICE;
        hr = m_pDirectDraw->CreateSurface(&desc, &m_pBackBuffer, nullptr);
        if (FAILED(hr))
            return Fail(DDM_ERR_CREATE_SURFACE, uint32_t(hr));
        m_bBlitMode = true;
    }
    // A failure here leaves the primary and back buffer in place; the next SetDisplayMode or
    // ReleaseAll releases them.
    if (!CreateClippers())
        return 0;
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    // A colour fill with a zeroed fx clears the new back buffer to pixel value 0 before the first
    // frame.
    m_pBackBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    // The callback runs after each rebuild of the screen, once the back buffer exists and is
    // cleared.
    if (m_pSurfacesCreated)
        m_pSurfacesCreated(this);
    return 1;
}

// The back buffer always gets a clipper. Only a window adds a second one bound to the window, so
// blits into the primary stay inside the window's visible region.
int32_t DirectDrawManager::CreateClippers()
{
    HRESULT hr = m_pDirectDraw->CreateClipper(0, &m_pBackClipper, nullptr);
    if (FAILED(hr))
        return Fail(DDM_ERR_CREATE_CLIPPER, uint32_t(hr));
    // The back buffer's clip list is its whole surface: one rectangle.
    m_ClipRect = RECT{0, 0, m_nWidth, m_nHeight};
    hr = m_pBackBuffer->SetClipper(m_pBackClipper);
    if (FAILED(hr))
        return Fail(DDM_ERR_SET_CLIPPER, uint32_t(hr));
    if (!m_bFullScreen)
    {
        hr = m_pDirectDraw->CreateClipper(0, &m_pWindowClipper, nullptr);
        if (FAILED(hr))
            return Fail(DDM_ERR_CREATE_CLIPPER, uint32_t(hr));
        hr = m_pWindowClipper->SetHWnd(0, m_hWindow);
        if (FAILED(hr))
            return Fail(DDM_ERR_CLIPPER_WINDOW, uint32_t(hr));
        hr = m_pPrimary->SetClipper(m_pWindowClipper);
        if (FAILED(hr))
            return Fail(DDM_ERR_SET_CLIPPER, uint32_t(hr));
    }
    return 1;
}

// Also works from full screen back into full screen; zeroing the size after the level change makes
// SetDisplayMode set the mode and rebuild.
int32_t DirectDrawManager::SetFullScreen()
{
    Guard guard(m_Lock);
    if (!m_bOpen || !m_hWindow)
        return Fail(DDM_ERR_NOT_OPEN);
    // Full screen again sets the level and the mode again; the window's own styles stay kept.
    const int32_t w = m_nWidth, h = m_nHeight, d = m_nDepth == 32 ? 32 : 16, r = m_nRefresh;
    // Screen surfaces go before the cooperative level changes, so none is held across it.
    ReleaseScreenSurfaces();
    if (!SetCooperativeMode(m_hWindow, DDM_FULLSCREEN))
        return 0;
    m_nWidth = m_nHeight = 0;
    return SetDisplayMode(w, h, d, r);
}

// A windowed manager is left untouched, and the call succeeds.
int32_t DirectDrawManager::SetWindowed()
{
    Guard guard(m_Lock);
    if (!m_bOpen || !m_hWindow)
        return Fail(DDM_ERR_NOT_OPEN);
    if (!m_bFullScreen)
        return 1;
    const int32_t w = m_nWidth, h = m_nHeight, d = m_nDepth, r = m_nRefresh;
    ReleaseScreenSurfaces();
    // The desktop mode comes back before the level drops to normal; SetDisplayMode then sizes the
    // window from the last full-screen size.
    m_pDirectDraw->RestoreDisplayMode();
    if (!SetCooperativeMode(m_hWindow, DDM_WINDOWED))
        return 0;
    m_nWidth = m_nHeight = 0;
    return SetDisplayMode(w, h, d, r);
}

// Both branches take m_Lock again on the same thread.
int32_t DirectDrawManager::ToggleFullScreen()
{
    Guard guard(m_Lock);
    return m_bFullScreen ? SetWindowed() : SetFullScreen();
}

// Shows the back buffer by flipping the chain or blitting it onto the primary, then counts the
// frame.
int32_t DirectDrawManager::Present()
{
    Guard guard(m_Lock);
    if (!m_bOpen)
        return Fail(DDM_ERR_NOT_OPEN);
    if (!m_pPrimary || !m_pBackBuffer || !m_hWindow)
        return Fail(DDM_ERR_NOT_INITIALISED);
    HRESULT hr;
    if (!m_bBlitMode)
    {
        int tries = 0;
        // Retried while the surface reports busy, up to FLIP_BUSY_LIMIT attempts, and the last
        // result decides. With vertical sync off, the flag is DDFLIP_WAIT alone.
        do
            hr = m_pPrimary->Flip(nullptr, m_bVerticalSync ? 8 : DDFLIP_WAIT);
        while (hr == DDERR_SURFACEBUSY && ++tries < FLIP_BUSY_LIMIT);
        if (FAILED(hr))
            return Fail(DDM_ERR_FLIP, uint32_t(hr));
    }
    else
    {
        // Full screen blits onto the whole primary, because to stays null.
        RECT target{0, 0, m_nWidth, m_nHeight};
        RECT* to = nullptr;
        if (!m_bFullScreen)
        {
            // The client rectangle is turned into screen coordinates, then made relative to the
            // device's monitor: a client at screen x 1930 on a monitor whose left edge is 1920
            // gives x 10.
            GetClientRect(m_hWindow, &target);
            POINT topLeft{target.left, target.top}, bottomRight{target.right, target.bottom};
            ClientToScreen(m_hWindow, &topLeft);
            ClientToScreen(m_hWindow, &bottomRight);
            target = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
            const DirectDrawDevice* device =
                m_nCurrentDevice >= 0 ? &m_Devices[size_t(m_nCurrentDevice)] : nullptr;
            if (device && device->monitor)
            {
                target.left -= device->monitorInfo.rcMonitor.left;
                target.right -= device->monitorInfo.rcMonitor.left;
                target.top -= device->monitorInfo.rcMonitor.top;
                target.bottom -= device->monitorInfo.rcMonitor.top;
            }
            to = &target;
        }
        // The vertical blank of this display: a wait that returns at once.
        hr = m_pPrimary->Blt(to, m_pBackBuffer, nullptr, DDBLT_WAIT, nullptr);
        if (FAILED(hr))
            return Fail(DDM_ERR_BLITFAST, uint32_t(hr));
    }
    // A frame is counted only after a flip or blit that succeeded.
    ++m_nFrameCount;
    const uint32_t now = timeGetTime();
    // Unsigned subtraction stays correct when timeGetTime wraps. After more than 1000 ms the count
    // becomes the rate: 61 frames in 1010 ms give 61.
    if (now - m_nLastCountTime > 1000)
    {
        m_nFramesPerSecond = m_nFrameCount;
        m_nFrameCount = 0;
        m_nLastCountTime = now;
    }
    return 1;
}

// m_Lock stays held from a successful lock until UnlockBackBuffer, so other threads calling
// guarded methods wait while the caller writes pixels. Failure paths release the lock before
// returning.
int32_t DirectDrawManager::LockBackBuffer(DDSURFACEDESC2* description)
{
    m_Lock.lock();
    if (!description || !m_pBackBuffer)
    {
        // A null description counts as a bad parameter; a missing back buffer counts as not
        // initialised.
        const int32_t answer = Fail(description ? DDM_ERR_NOT_INITIALISED : DDM_ERR_BAD_PARAMETER, description ? 0 : 1);
        m_Lock.unlock();
        return answer;
    }
    *description = DDSURFACEDESC2{};
    description->dwSize = sizeof *description;
    HRESULT hr = m_pBackBuffer->Lock(nullptr, description, DDLOCK_WAIT, nullptr);
    if (FAILED(hr))
    {
        Fail(DDM_ERR_LOCK, uint32_t(hr));
        m_Lock.unlock();
        return 0;
    }
    return 1;
}

int32_t DirectDrawManager::UnlockBackBuffer()
{
    // Called only after a LockBackBuffer that succeeded: the lock is held.
    HRESULT hr = m_pBackBuffer ? m_pBackBuffer->Unlock(nullptr) : DD_OK;
    const int32_t answer = FAILED(hr) ? Fail(DDM_ERR_UNLOCK, uint32_t(hr)) : 1;
    m_Lock.unlock();
    return answer;
}

// No reference is added to the returned pointer; the next screen rebuild or ReleaseAll releases
// it.
IDirectDrawSurface4* DirectDrawManager::GetPrimarySurface()
{
    Guard guard(m_Lock);
    return m_pPrimary;
}
IDirectDrawSurface4* DirectDrawManager::GetBackBuffer()
{
    Guard guard(m_Lock);
    return m_pBackBuffer;
}
int32_t DirectDrawManager::GetWidth()
{
    Guard guard(m_Lock);
    return m_nWidth;
}
int32_t DirectDrawManager::GetHeight()
{
    Guard guard(m_Lock);
    return m_nHeight;
}
int32_t DirectDrawManager::GetDepth()
{
    Guard guard(m_Lock);
    return m_nDepth;
}
int32_t DirectDrawManager::GetRefresh()
{
    Guard guard(m_Lock);
    return m_nRefresh;
}
int32_t DirectDrawManager::GetFramesPerSecond()
{
    Guard guard(m_Lock);
    return m_nFramesPerSecond;
}
int32_t DirectDrawManager::IsFullScreen()
{
    Guard guard(m_Lock);
    return m_bFullScreen ? 1 : 0;
}
int32_t DirectDrawManager::IsActive()
{
    Guard guard(m_Lock);
    return m_bActive ? 1 : 0;
}
int32_t DirectDrawManager::SetVerticalSync(int32_t on)
{
    Guard guard(m_Lock);
    m_bVerticalSync = on != 0;
    return 1;
}
int32_t DirectDrawManager::GetVerticalSync()
{
    Guard guard(m_Lock);
    return m_bVerticalSync ? 1 : 0;
}
// Read only by Open, so it must be set before Open to take effect.
int32_t DirectDrawManager::SetHookWindow(int32_t on)
{
    Guard guard(m_Lock);
    m_bHookWindow = on != 0;
    return 1;
}
int32_t DirectDrawManager::SetSurfacesCreatedFunction(DirectDrawSurfacesCreatedFunction function)
{
    Guard guard(m_Lock);
    m_pSurfacesCreated = function;
    return 1;
}
int32_t DirectDrawManager::SetRestoreFunction(DirectDrawRestoreFunction function)
{
    Guard guard(m_Lock);
    // A null function selects ReportRestore, which only traces what the surface needs.
    m_pRestore = function ? function : &DirectDrawManager::ReportRestore;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Surfaces

IDirectDrawSurface4* DirectDrawManager::CreateSurface(int32_t width, int32_t height, DWORD caps)
{
    // The caller owns the returned surface. Caps the caller gives are tried once; with none, the
    // three caps values above are tried in order, the first success is traced and returned, and
    // the last failure's HRESULT is recorded.
    Guard guard(m_Lock);
    if (!m_pDirectDraw)
    {
        Fail(DDM_ERR_NOT_OPEN);
        return nullptr;
    }
    if (width <= 0 || height <= 0)
    {
        Fail(DDM_ERR_BAD_PARAMETER, width <= 0 ? 1 : 2);
        return nullptr;
    }
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = DWORD(width);
    desc.dwHeight = DWORD(height);
    IDirectDrawSurface4* surface = nullptr;
    HRESULT hr;
    if (caps)
    {
        desc.ddsCaps.dwCaps = caps;
        hr = m_pDirectDraw->CreateSurface(&desc, &surface, nullptr);
        if (SUCCEEDED(hr))
        {
            Trace("\tSurface %x created where user asked", unsigned(reinterpret_cast<uintptr_t>(surface)));
            return surface;
        }
        Fail(DDM_ERR_CREATE_SURFACE, uint32_t(hr));
        return nullptr;
    }
    const struct
    {
        DWORD caps;
        const char* line;
    } places[] = {{CAPS_VIDEO, "\tSurface %x created in video memory"},
                  {CAPS_AGP, "\tSurface %x created in agp memory"},
                  {CAPS_SYSTEM, "\tSurface %x created in system memory"}};
    // Starts as a failure, so a loop that never succeeds still has an error to record.
    hr = DDERR_GENERIC;
    for (const auto& place : places)
    {
        desc.ddsCaps.dwCaps = place.caps;
        hr = m_pDirectDraw->CreateSurface(&desc, &surface, nullptr);
        if (SUCCEEDED(hr))
        {
            Trace(place.line, unsigned(reinterpret_cast<uintptr_t>(surface)));
            return surface;
        }
    }
    Fail(DDM_ERR_CREATE_SURFACE, uint32_t(hr));
    return nullptr;
}

IDirectDrawSurface4* DirectDrawManager::CreateSurfaceFromDescription(DDSURFACEDESC2* description)
{
    // The description goes to DirectDraw as given, so dwSize and the flags are the caller's to
    // fill.
    Guard guard(m_Lock);
    if (!m_pDirectDraw)
    {
        Fail(DDM_ERR_NOT_OPEN);
        return nullptr;
    }
    if (!description)
    {
        Fail(DDM_ERR_BAD_PARAMETER, 1);
        return nullptr;
    }
    IDirectDrawSurface4* surface = nullptr;
    HRESULT hr = m_pDirectDraw->CreateSurface(description, &surface, nullptr);
    if (FAILED(hr))
    {
        Fail(DDM_ERR_CREATE_SURFACE, uint32_t(hr));
        return nullptr;
    }
    return surface;
}

DirectDrawSurfaceRecord* DirectDrawManager::NewSurfaceRecord()
{
    // Records live in unique_ptr slots, so a record's address stays valid when m_Records grows;
    // empty slots are reused before the vector grows.
    Guard guard(m_Lock);
    for (auto& slot : m_Records)
        if (!slot)
        {
            slot = std::make_unique<DirectDrawSurfaceRecord>();
            return slot.get();
        }
    m_Records.push_back(std::make_unique<DirectDrawSurfaceRecord>());
    return m_Records.back().get();
}

int32_t DirectDrawManager::ReleaseSurfaceRecord(DirectDrawSurfaceRecord* record)
{
    // Matched by address, and a pointer not in the table fails. The slot becomes empty for
    // NewSurfaceRecord to reuse.
    Guard guard(m_Lock);
    for (auto& slot : m_Records)
        if (slot && slot.get() == record)
        {
            if (record->surface)
                record->surface->Release();
            slot.reset();
            return 1;
        }
    return Fail(DDM_ERR_BAD_PARAMETER, 1);
}

DirectDrawSurfaceRecord* DirectDrawManager::FindSurfaceRecord(IDirectDrawSurface4* surface)
{
    // Linear search by surface pointer. A null result tells RestoreSurface and the colour-key
    // methods that the surface has no record.
    Guard guard(m_Lock);
    if (!surface)
        return nullptr;
    for (auto& slot : m_Records)
        if (slot && slot->surface == surface)
            return slot.get();
    return nullptr;
}

int32_t DirectDrawManager::LoadBitmap(DirectDrawSurfaceRecord* record, const char* file, DWORD caps)
{
    // Keeps whatever reload function the record already had; LoadBitmapWithReload replaces it.
    Guard guard(m_Lock);
    return LoadInto(record, file, caps, record ? record->reload : nullptr);
}

int32_t DirectDrawManager::LoadBitmapWithReload(DirectDrawSurfaceRecord* record, const char* file, DWORD caps,
                                                DirectDrawReloadFunction reload)
{
    Guard guard(m_Lock);
    return LoadInto(record, file, caps, reload);
}

int32_t DirectDrawManager::LoadInto(DirectDrawSurfaceRecord* record, const char* file, DWORD caps,
                                    DirectDrawReloadFunction reload)
{
    // A record that already has a surface keeps it, and the bitmap is scaled into it. Only a
    // record without a surface gets one sized to the bitmap, with its caps remembered for
    // re-creation.
    if (!record || record->tag != 40)
        return Fail(DDM_ERR_BAD_PARAMETER, 1);
    if (!file || !*file)
        return Fail(DDM_ERR_BAD_PARAMETER, 2);
    // The file as a DIB section.
    HBITMAP bitmap =
        static_cast<HBITMAP>(LoadImageA(nullptr, file, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    BITMAP info{};
    // A GetObjectA failure counts as an unreadable file, just like a failed load.
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info))
    {
        if (bitmap)
            DeleteObject(bitmap);
        Trace("\tCan't load bitmap %s", file);
        return Fail(DDM_ERR_LOCK_RESOURCE);
    }
    if (!record->surface)
    {
        // A negative height marks a top-down bitmap; its size is the absolute value.
        record->surface = CreateSurface(info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight, caps);
        if (!record->surface)
        {
            DeleteObject(bitmap);
            return 0;
        }
        record->caps = caps;
    }
    if (record->bitmapFile != file)
        record->bitmapFile = file;
    // The file and reload function are remembered so RestoreSurface can reload the surface after
    // it is lost.
    record->reload = reload;
    int32_t done;
    // Deeper surfaces take the DIB through GDI, which converts its colours to the surface format.
    if (GetSurfaceBits(record->surface) <= 8)
    {
        // An 8-bit surface takes the file's own indices.
        BmpImage image;
        done = ReadBmpFile(file, image) ? CopyBitmap(record->surface, image, nullptr) : Fail(DDM_ERR_LOCK_RESOURCE);
    }
    else
        done = CopyBitmap(record->surface, bitmap, nullptr);
    // The DIB is freed on both paths after the copy.
    DeleteObject(bitmap);
    return done;
}

// Returns 0 for a null surface or a failed description, which LoadInto then treats as an indexed
// surface.
int32_t DirectDrawManager::GetSurfaceBits(IDirectDrawSurface4* surface)
{
    DDSURFACEDESC2 desc;
    return Describe(surface, desc) ? int32_t(desc.ddpfPixelFormat.dwRGBBitCount) : 0;
}

int32_t DirectDrawManager::CopyBitmap(IDirectDrawSurface4* surface, HBITMAP bitmap, const RECT* source)
{
    // Stretches the source rectangle of the bitmap over the whole surface with StretchBlt through
    // a surface DC.
    Guard guard(m_Lock);
    BITMAP info{};
    if (!surface)
        return Fail(DDM_ERR_BAD_PARAMETER, 1);
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info))
        return Fail(DDM_ERR_BAD_PARAMETER, 2);
    const LONG height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    RECT from = source ? *source : RECT{0, 0, info.bmWidth, height};
    // The rectangle must be non-empty and inside the bitmap: for a 64x32 bitmap, {0, 0, 64, 32}
    // passes and {0, 0, 65, 32} fails with detail 3.
    if (from.left < 0 || from.top < 0 || from.right > info.bmWidth || from.bottom > height || from.left >= from.right ||
        from.top >= from.bottom)
        return Fail(DDM_ERR_BAD_PARAMETER, 3);
    int32_t w = 0, h = 0;
    if (!GetSurfaceSize(surface, &w, &h, nullptr))
        return 0;
    HDC memory = CreateCompatibleDC(nullptr);
    if (!memory)
        return Fail(DDM_ERR_GET_DC);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    HDC dc = GetSurfaceDC(surface);
    int32_t done = 0;
    if (dc)
    {
        // COLORONCOLOR drops rows and columns when shrinking instead of blending them.
        SetStretchBltMode(dc, COLORONCOLOR);
        done = StretchBlt(dc, 0, 0, w, h, memory, from.left, from.top, from.right - from.left, from.bottom - from.top,
                          SRCCOPY)
                   ? 1
                   : Fail(DDM_ERR_BLIT);
        // The surface DC goes back before the memory DC is taken apart.
        ReleaseSurfaceDC(surface, dc);
    }
    // The bitmap is deselected before DeleteDC, so it returns to the caller unselected.
    SelectObject(memory, previous);
    DeleteDC(memory);
    return done;
}

int32_t DirectDrawManager::CopyBitmap(IDirectDrawSurface4* surface, const BmpImage& bitmap, const RECT* source)
{
    // A software copy that scales by nearest sample to the surface's full size and converts each
    // 0xRRGGBB pixel to the surface's format.
    Guard guard(m_Lock);
    if (!surface)
        return Fail(DDM_ERR_BAD_PARAMETER, 1);
    RECT from = source ? *source : RECT{0, 0, bitmap.width, bitmap.height};
    if (from.left < 0 || from.top < 0 || from.right > bitmap.width || from.bottom > bitmap.height ||
        from.left >= from.right || from.top >= from.bottom)
        return Fail(DDM_ERR_BAD_PARAMETER, 3);
    DirectDrawPixelFormat format;
    if (!GetPixelFormat(surface, &format))
        return 0;
    // The palette once (an 8-bit surface takes the bitmap's indices or the nearest entry).
    const bool indexed = format.depth <= 8;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    HRESULT hr = surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    if (FAILED(hr))
        return Fail(DDM_ERR_LOCK, uint32_t(hr));
    const int32_t w = int32_t(desc.dwWidth), h = int32_t(desc.dwHeight), bytes = format.depth / 8;
    const int32_t fromW = from.right - from.left, fromH = from.bottom - from.top;
    auto* pixels = static_cast<uint8_t*>(desc.lpSurface);
    for (int32_t y = 0; y < h; ++y)
    {
        // Nearest source row: with 100 source rows and a 50-row surface, surface row 1 reads row
        // from.top + 2; columns are mapped the same way.
        const int32_t sy = from.top + int32_t(int64_t(y) * fromH / h);
        // Rows are stepped by lPitch, which can exceed the width times bytes.
        uint8_t* row = pixels + size_t(y) * size_t(desc.lPitch);
        for (int32_t x = 0; x < w; ++x)
        {
            const int32_t sx = from.left + int32_t(int64_t(x) * fromW / w);
            const size_t at = size_t(sy) * size_t(bitmap.width) + size_t(sx);
            DWORD value;
            if (indexed && !bitmap.indices.empty())
                value = bitmap.indices[at];
            else
            {
                const uint32_t c = bitmap.pixels[at];
                const uint8_t r = uint8_t(c >> 16), g = uint8_t(c >> 8), b = uint8_t(c);
                // Example for a 5-6-5 surface: 0xFF8040 gives 31<<11 | 32<<5 | 8 = 0xFC08, and any
                // alpha bits are set in full.
                value = indexed ? 0
                                : ((Narrow(r, format.redBits) << format.redShift) & format.redMask) |
                                      ((Narrow(g, format.greenBits) << format.greenShift) & format.greenMask) |
                                      ((Narrow(b, format.blueBits) << format.blueShift) & format.blueMask) |
                                      format.alphaMask;
            }
            WritePixel(row + size_t(x) * size_t(bytes), bytes, value);
        }
    }
    surface->Unlock(nullptr);
    return 1;
}

int32_t DirectDrawManager::GetSurfaceSize(IDirectDrawSurface4* surface, int32_t* width, int32_t* height,
                                          int32_t* pitch)
{
    // Any of the three outputs may be null; one description serves all of them.
    Guard guard(m_Lock);
    DDSURFACEDESC2 desc;
    if (!surface)
        return Fail(DDM_ERR_BAD_PARAMETER, 1);
    if (!Describe(surface, desc))
        return Fail(DDM_ERR_SURFACE_DESC);
    if (width)
        *width = int32_t(desc.dwWidth);
    if (height)
        *height = int32_t(desc.dwHeight);
    if (pitch)
        *pitch = desc.lPitch;
    return 1;
}

int32_t DirectDrawManager::HasCaps(IDirectDrawSurface4* surface, DWORD caps)
{
    // True only when every bit of caps is set on the surface; a null or undescribable surface
    // records an error and also gives 0.
    Guard guard(m_Lock);
    DDSURFACEDESC2 desc;
    if (!Describe(surface, desc))
        return Fail(DDM_ERR_SURFACE_DESC);
    return (desc.ddsCaps.dwCaps & caps) == caps ? 1 : 0;
}

int32_t DirectDrawManager::LockSurface(IDirectDrawSurface4* surface, DDSURFACEDESC2* description)
{
    // Unlike LockBackBuffer, this does not keep m_Lock while the surface is locked; UnlockSurface
    // must follow.
    Guard guard(m_Lock);
    if (!surface || !description)
        return Fail(DDM_ERR_BAD_PARAMETER, surface ? 2 : 1);
    *description = DDSURFACEDESC2{};
    description->dwSize = sizeof *description;
    HRESULT hr = surface->Lock(nullptr, description, DDLOCK_WAIT, nullptr);
    return FAILED(hr) ? Fail(DDM_ERR_LOCK, uint32_t(hr)) : 1;
}

int32_t DirectDrawManager::UnlockSurface(IDirectDrawSurface4* surface)
{
    Guard guard(m_Lock);
    if (!surface)
        return Fail(DDM_ERR_BAD_PARAMETER, 1);
    HRESULT hr = surface->Unlock(nullptr);
    return FAILED(hr) ? Fail(DDM_ERR_UNLOCK, uint32_t(hr)) : 1;
}

HDC DirectDrawManager::GetSurfaceDC(IDirectDrawSurface4* surface)
{
    // The DC must be handed back through ReleaseSurfaceDC before the surface is used again.
    Guard guard(m_Lock);
    HDC dc = nullptr;
    if (!surface)
    {
        Fail(DDM_ERR_BAD_PARAMETER, 1);
        return nullptr;
    }
    HRESULT hr = surface->GetDC(&dc);
    if (FAILED(hr))
    {
        Fail(DDM_ERR_GET_DC, uint32_t(hr));
        return nullptr;
    }
    return dc;
}

int32_t DirectDrawManager::ReleaseSurfaceDC(IDirectDrawSurface4* surface, HDC dc)
{
    Guard guard(m_Lock);
    if (!surface)
        return Fail(DDM_ERR_BAD_PARAMETER, 1);
    HRESULT hr = surface->ReleaseDC(dc);
    return FAILED(hr) ? Fail(DDM_ERR_RELEASE_DC, uint32_t(hr)) : 1;
}

int32_t DirectDrawManager::Blit(IDirectDrawSurface4* target, const RECT* targetRect, IDirectDrawSurface4* source,
                                const RECT* sourceRect)
{
    // Null rectangles mean whole surfaces, and DirectDraw stretches when the two sizes differ.
    Guard guard(m_Lock);
    if (!target || !source)
        return Fail(DDM_ERR_BAD_PARAMETER, target ? 3 : 1);
    RECT to = targetRect ? *targetRect : RECT{}, from = sourceRect ? *sourceRect : RECT{};
    HRESULT hr = target->Blt(targetRect ? &to : nullptr, source, sourceRect ? &from : nullptr, DDBLT_WAIT, nullptr);
    return FAILED(hr) ? Fail(DDM_ERR_BLIT, uint32_t(hr)) : 1;
}

int32_t DirectDrawManager::BlitPercent(IDirectDrawSurface4* target, const RECT* targetRect,
                                       IDirectDrawSurface4* source, int32_t left, int32_t top, int32_t right,
                                       int32_t bottom)
{
    // Percentages run from 0 to 100 of the source size: a 200x100 source with 10, 20, 60, 80 gives
    // the rectangle {20, 20, 120, 80}.
    Guard guard(m_Lock);
    const int32_t percents[4] = {left, top, right, bottom};
    for (int i = 0; i < 4; ++i)
        if (percents[i] < 0 || percents[i] > 100)
            return Fail(DDM_ERR_BAD_PARAMETER, uint32_t(4 + i));
    if (left >= right || top >= bottom)
        return Fail(DDM_ERR_BAD_PARAMETER, left >= right ? 6u : 7u);
    int32_t w = 0, h = 0;
    if (!source)
        return Fail(DDM_ERR_BAD_PARAMETER, 3);
    if (!GetSurfaceSize(source, &w, &h, nullptr))
        return 0;
    // Integer division can collapse a thin range: a width of 1 with 0 and 50 gives 0 and 0, which
    // is rejected next.
    RECT from{w * left / 100, h * top / 100, w * right / 100, h * bottom / 100};
    if (from.right <= from.left || from.bottom <= from.top)
        return Fail(DDM_ERR_BAD_PARAMETER, 6);
    return Blit(target, targetRect, source, &from);
}

int32_t DirectDrawManager::GetColourKey(IDirectDrawSurface4* surface, DWORD* key)
{
    // A record's key is kept as a colour and converted with the surface's current pixel format on
    // each read, so it follows a depth change; other surfaces use the raw value set by
    // SetColourKeyValue.
    Guard guard(m_Lock);
    if (!surface || !key)
        return Fail(DDM_ERR_BAD_PARAMETER, surface ? 2 : 1);
    if (DirectDrawSurfaceRecord* record = FindSurfaceRecord(surface); record && record->hasColourKey)
    {
        *key = RgbToPixel(surface, record->keyRed, record->keyGreen, record->keyBlue, 0);
        return 1;
    }
    for (const auto& [s, value] : m_Keys)
        if (s == surface)
        {
            *key = value;
            return 1;
        }
    return Fail(DDM_ERR_GET_COLOUR_KEY);
}

int32_t DirectDrawManager::BlitColourKey(IDirectDrawSurface4* target, int32_t x, int32_t y,
                                         IDirectDrawSurface4* source)
{
    // A pixel-by-pixel copy of the whole source to (x, y) that skips pixels equal to the source's
    // key and clips each pixel against the target. One surface on both sides is refused because
    // both are locked at once.
    Guard guard(m_Lock);
    if (!target || !source || target == source)
        return Fail(DDM_ERR_BAD_PARAMETER, target ? 4 : 1);
    DWORD key = 0;
    if (!GetColourKey(source, &key))
        return 0;
    DDSURFACEDESC2 to{}, from{};
    to.dwSize = from.dwSize = sizeof to;
    HRESULT hr = target->Lock(nullptr, &to, DDLOCK_WAIT, nullptr);
    if (FAILED(hr))
        return Fail(DDM_ERR_LOCK, uint32_t(hr));
    hr = source->Lock(nullptr, &from, DDLOCK_WAIT, nullptr);
    if (FAILED(hr))
    {
        target->Unlock(nullptr);
        return Fail(DDM_ERR_LOCK, uint32_t(hr));
    }
    // Both surfaces must have the same whole number of bytes per pixel, because no format
    // conversion is done.
    const int32_t bytes = int32_t(from.ddpfPixelFormat.dwRGBBitCount / 8);
    if (bytes != int32_t(to.ddpfPixelFormat.dwRGBBitCount / 8) || bytes <= 0)
    {
        source->Unlock(nullptr);
        target->Unlock(nullptr);
        return Fail(DDM_ERR_BLIT);
    }
    for (int32_t row = 0; row < int32_t(from.dwHeight); ++row)
    {
        const int32_t ty = y + row;
        // Example: x = -3 skips source columns 0 to 2; rows outside the target are skipped the
        // same way.
        if (ty < 0 || ty >= int32_t(to.dwHeight))
            continue;
        for (int32_t column = 0; column < int32_t(from.dwWidth); ++column)
        {
            const int32_t tx = x + column;
            if (tx < 0 || tx >= int32_t(to.dwWidth))
                continue;
            const uint8_t* p = static_cast<const uint8_t*>(from.lpSurface) + size_t(row) * size_t(from.lPitch) +
                               size_t(column) * size_t(bytes);
            // Matching uses the full pixel value, including bits outside the colour masks.
            const uint32_t v = ReadPixel(p, bytes);
            if (v != key)
                WritePixel(static_cast<uint8_t*>(to.lpSurface) + size_t(ty) * size_t(to.lPitch) +
                               size_t(tx) * size_t(bytes),
                           bytes, v);
        }
    }
    source->Unlock(nullptr);
    target->Unlock(nullptr);
    return 1;
}

int32_t DirectDrawManager::CopyRecord(DirectDrawSurfaceRecord* target, DirectDrawSurfaceRecord* source)
{
    // Scales the source record's whole surface onto the target's through Blit.
    Guard guard(m_Lock);
    if (!target || !source || target->tag != 40 || source->tag != 40)
        return Fail(DDM_ERR_BAD_PARAMETER, target && target->tag == 40 ? 2 : 1);
    return Blit(target->surface, nullptr, source->surface, nullptr);
}

int32_t DirectDrawManager::SetColourKeyRgb(IDirectDrawSurface4* surface, uint8_t red, uint8_t green, uint8_t blue)
{
    // A surface with a record keeps the colour itself and converts it only when read. Other
    // surfaces get the value in their current format now, stored by SetColourKeyValue.
    Guard guard(m_Lock);
    if (!surface)
        return Fail(DDM_ERR_BAD_PARAMETER, 1);
    if (DirectDrawSurfaceRecord* record = FindSurfaceRecord(surface))
    {
        record->hasColourKey = true;
        record->keyRed = red;
        record->keyGreen = green;
        record->keyBlue = blue;
        record->keyFlags = 8; // source colour key
        return 1;
    }
    return SetColourKeyValue(surface, RgbToPixel(surface, red, green, blue, 0));
}

int32_t DirectDrawManager::SetColourKeyValue(IDirectDrawSurface4* surface, DWORD key)
{
    // One entry per surface: an existing entry is overwritten, otherwise one is appended. Entries
    // are kept by the manager, read by GetColourKey and cleared by ReleaseAll.
    Guard guard(m_Lock);
    if (!surface)
        return Fail(DDM_ERR_BAD_PARAMETER, 1);
    for (auto& [s, value] : m_Keys)
        if (s == surface)
        {
            value = key;
            return 1;
        }
    m_Keys.emplace_back(surface, key);
    return 1;
}

int32_t DirectDrawManager::ApplyColourKey(DirectDrawSurfaceRecord* record)
{
    // A record's key is kept as a colour: it stands for the re-created surface as it is.
    return record && record->hasColourKey ? 1 : 0;
}

int32_t DirectDrawManager::Clear(IDirectDrawSurface4* surface, DWORD colour)
{
    // colour is a raw pixel value in the surface's format; RgbToPixel gives one from red, green
    // and blue.
    Guard guard(m_Lock);
    if (!surface)
        return Fail(DDM_ERR_BAD_PARAMETER, 1);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = colour;
    HRESULT hr = surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    return FAILED(hr) ? Fail(DDM_ERR_BLIT, uint32_t(hr)) : 1;
}

int32_t DirectDrawManager::ReloadRecord(DirectDrawSurfaceRecord* record)
{
    // A user reload function does the whole job. Otherwise the remembered file is loaded again
    // into the existing surface with the remembered caps.
    if (record->reload)
        return record->reload(this, record);
    // The name is copied, so the pointer handed to LoadInto does not point into the string
    // LoadInto may assign.
    const std::string file = record->bitmapFile;
    return LoadInto(record, file.c_str(), record->caps, nullptr);
}

int32_t DirectDrawManager::RecreateFromBitmap(DirectDrawSurfaceRecord* record)
{
    // The old surface is dropped in every case, and the new one is made with the remembered caps
    // at the bitmap file's size.
    if (record->surface)
        record->surface->Release();
    record->surface = nullptr;
    int32_t done;
    if (record->reload)
    {
        Trace("\tCDDSURFACE so Recreate surface at %x and ask user to reload bitmap %s ",
              unsigned(reinterpret_cast<uintptr_t>(record)), record->bitmapFile.c_str());
        // With a user reload function, the file is loaded only to learn its size; the user
        // function fills the new surface.
        HBITMAP bitmap = static_cast<HBITMAP>(
            LoadImageA(nullptr, record->bitmapFile.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
        BITMAP info{};
        const bool known = bitmap && GetObjectA(bitmap, sizeof info, &info);
        if (bitmap)
            DeleteObject(bitmap);
        if (!known)
            return Fail(DDM_ERR_LOCK_RESOURCE);
        record->surface = CreateSurface(info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight, record->caps);
        done = record->surface ? record->reload(this, record) : 0;
    }
    else
    {
        Trace("\tCDDSURFACE so Recreate surface at %x and reload bitmap %s ",
              unsigned(reinterpret_cast<uintptr_t>(record)), record->bitmapFile.c_str());
        const std::string file = record->bitmapFile;
        // LoadInto finds a record without a surface and creates one sized to the file.
        done = LoadInto(record, file.c_str(), record->caps, nullptr);
    }
    if (done && record->hasColourKey)
        ApplyColourKey(record);
    return done;
}

int32_t DirectDrawManager::RestoreSurface(IDirectDrawSurface4* surface)
{
    // Chooses for one surface between Restore, reload, re-create, or passing the work to the
    // restore function with flags naming what is missing.
    Guard guard(m_Lock);
    if (!surface)
        return Fail(DDM_ERR_BAD_PARAMETER, 1);
    DDSURFACEDESC2 desc;
    // The result is not checked: a surface that cannot be described counts as neither flip chain
    // nor system memory.
    Describe(surface, desc);
    const bool chain = (desc.ddsCaps.dwCaps & DDSCAPS_FLIP) != 0;
    DirectDrawSurfaceRecord* record = FindSurfaceRecord(surface);
    if (surface->IsLost() == DDERR_SURFACELOST)
    {
        Trace("\tRestoring Surface : %x", unsigned(reinterpret_cast<uintptr_t>(surface)));
        if (chain)
            Trace("\tThis surface is part of complex flipping chain...");
        HRESULT hr = surface->Restore();
        // DDERR_WRONGMODE means the surface was made for another display mode and cannot be
        // restored in place; only a record remembers enough to re-create it.
        if (hr == DDERR_WRONGMODE)
        {
            if (record)
                return RecreateFromBitmap(record);
            Trace("\tIt's not a CDDSURFACE can't recreate and reload bitmap");
            m_pRestore(this, surface, DDM_RESTORE_RECREATE | DDM_RESTORE_COLOUR_KEY_IF_ANY | 16);
            return 1;
        }
        // A restored surface has its memory back but not its contents, hence the reload.
        if (SUCCEEDED(hr))
        {
            if (record)
            {
                Trace(record->reload ? "\tCDDSURFACE so ask user Reloading bitmap %s" : "\tCDDSURFACE so Reloading bitmap %s",
                      record->bitmapFile.c_str());
                return ReloadRecord(record);
            }
            Trace("\tIt's not a CDDSURFACE can't reload bitmap");
            m_pRestore(this, surface, DDM_RESTORE_RELOAD);
            return 1;
        }
        return Fail(DDM_ERR_FATAL, uint32_t(hr));
    }
    Trace("\tSurface : %x is not lost", unsigned(reinterpret_cast<uintptr_t>(surface)));
    // Taken only while m_bDepthChanged, set by a mode change to a new depth.
    if ((desc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY) && m_bDepthChanged)
    {
        Trace("\tbut it's a system memory surface and bpp has changed");
        // Screen and flip-chain surfaces are left alone, because SetDisplayMode rebuilds them.
        if (chain || surface == m_pPrimary || surface == m_pBackBuffer)
            return 1;
        if (record)
            return RecreateFromBitmap(record);
        bool keyed = false;
        // The flags passed to the restore function differ for a surface with an entry in m_Keys.
        for (const auto& entry : m_Keys)
            keyed = keyed || entry.first == surface;
        m_pRestore(this, surface, keyed ? 6 : 2);
    }
    return 1;
}

int32_t DirectDrawManager::RestoreAllSurfaces()
{
    // Lists every existing surface of the DirectDraw object and runs RestoreSurface on each. It
    // still goes through the rest after a failure, but returns 0 if any failed.
    Guard guard(m_Lock);
    if (!m_pDirectDraw)
        return Fail(DDM_ERR_NOT_OPEN);
    std::vector<IDirectDrawSurface4*> surfaces;
    // DOESEXIST with ALL walks the surfaces that currently exist.
    HRESULT hr = m_pDirectDraw->EnumSurfaces(DDENUMSURFACES_DOESEXIST | DDENUMSURFACES_ALL, nullptr, &surfaces,
                                             &SurfaceFound);
    if (FAILED(hr))
        return Fail(DDM_ERR_ENUMERATE_SURFACES, uint32_t(hr));
    m_Enumerated = surfaces;
    Trace("\nThere are %d surfaces used", int(surfaces.size()));
    int32_t result = 1;
    for (size_t i = 0; i < surfaces.size(); ++i)
    {
        Trace("Processing surface %d", int(i));
        // A surface re-created by an earlier step is no longer the one met by the enumeration.
        bool stillThere = surfaces[i] == m_pPrimary || surfaces[i] == m_pBackBuffer;
        for (auto& slot : m_Records)
            stillThere = stillThere || (slot && slot->surface == surfaces[i]);
        if (!RestoreSurface(surfaces[i]))
            result = 0;
        (void)stillThere;
    }
    // Each enumerated pointer carries a reference from the enumeration, dropped once the pass is
    // over.
    for (IDirectDrawSurface4* surface : surfaces)
        surface->Release();
    m_Enumerated.clear();
    // The depth change is handled once; later passes leave system-memory surfaces alone.
    m_bDepthChanged = false;
    return result;
}

void DirectDrawManager::ReportRestore(DirectDrawManager* manager, IDirectDrawSurface4* surface, uint32_t needs)
{
    // Default restore function: it traces which needs flags are set and does nothing else, so the
    // surface stays unrestored.
    if (!manager)
        return;
    manager->Trace("\tCannot restore surface %x and no user function defined...",
                   unsigned(reinterpret_cast<uintptr_t>(surface)));
    if (needs & DDM_RESTORE_RELOAD)
        manager->Trace("\tSurface only need to be reloaded in surface");
    if (needs & DDM_RESTORE_RECREATE)
        manager->Trace("\tSurface need to be deleted, recreated and bitmap reloaded");
    if (needs & DDM_RESTORE_COLOUR_KEY)
        manager->Trace("\tSurface need color key to be redefined");
    if (needs & DDM_RESTORE_COLOUR_KEY_IF_ANY)
        manager->Trace("\tSurface need color key to be redefined if any was defined before");
}

// ---------------------------------------------------------------------------------------------
// Colours and palettes

int32_t DirectDrawManager::GetPixelFormat(IDirectDrawSurface4* surface, DirectDrawPixelFormat* format)
{
    // For an RGB surface the masks come straight from the description, and alpha only when the
    // format has alpha pixels. Each mask goes to MaskPlace with its shift and bit-count fields,
    // the fields PixelToRgb and RgbToPixel read.
    Guard guard(m_Lock);
    if (!surface || !format)
        return Fail(DDM_ERR_BAD_PARAMETER, surface ? 2 : 1);
    DDSURFACEDESC2 desc;
    if (!Describe(surface, desc))
        return Fail(DDM_ERR_SURFACE_DESC);
    const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
    *format = DirectDrawPixelFormat{};
    format->depth = int32_t(pf.dwRGBBitCount);
    if (!(pf.dwFlags & DDPF_RGB))
        return 1; // a palette-indexed surface has no masks
    format->redMask = pf.dwRBitMask;
    format->greenMask = pf.dwGBitMask;
    format->blueMask = pf.dwBBitMask;
    format->alphaMask = (pf.dwFlags & DDPF_ALPHAPIXELS) ? pf.dwRGBAlphaBitMask : 0;
    MaskPlace(format->redMask, format->redShift, format->redBits);
    MaskPlace(format->greenMask, format->greenShift, format->greenBits);
    MaskPlace(format->blueMask, format->blueShift, format->blueBits);
    MaskPlace(format->alphaMask, format->alphaShift, format->alphaBits);
    return 1;
}

int32_t DirectDrawManager::PixelToRgb(DWORD pixel, const DirectDrawPixelFormat* format, uint8_t* red, uint8_t* green,
                                      uint8_t* blue, uint8_t* alpha)
{
    // Each component is masked, shifted down and widened to 8 bits, and null outputs are skipped.
    // For 5-6-5, 0xFC08 gives red 31<<3 = 248, green 32<<2 = 128 and blue 8<<3 = 64.
    if (!format)
        return Fail(DDM_ERR_BAD_PARAMETER, 2);
    if (red)
        *red = Widen((pixel & format->redMask) >> format->redShift, format->redBits);
    if (green)
        *green = Widen((pixel & format->greenMask) >> format->greenShift, format->greenBits);
    if (blue)
        *blue = Widen((pixel & format->blueMask) >> format->blueShift, format->blueBits);
    if (alpha)
        *alpha = Widen((pixel & format->alphaMask) >> format->alphaShift, format->alphaBits);
    return 1;
}

DWORD DirectDrawManager::RgbToPixel(IDirectDrawSurface4* surface, uint8_t red, uint8_t green, uint8_t blue,
                                    uint8_t alpha)
{
    // An indexed surface yields the index of the first palette entry equal to the colour exactly.
    // An RGB surface gets each component narrowed and shifted into its mask. 0 is returned when
    // the format cannot be read.
    Guard guard(m_Lock);
    DirectDrawPixelFormat format;
    if (!GetPixelFormat(surface, &format))
        return 0;
    if (format.depth <= 8)
    {
        PALETTEENTRY entries[256] = {};
        DWORD count = 0;
        IDirectDrawPalette* palette = nullptr;
        if (SUCCEEDED(surface->GetPalette(&palette)) && palette)
        {
            // The entry count is two to the depth: 256 for 8 bits, 16 for 4 bits.
            count = 1u << std::min(format.depth, 8);
            palette->GetEntries(0, 0, count, entries);
            palette->Release();
        }
        for (DWORD i = 0; i < count; ++i)
            if (entries[i].peRed == red && entries[i].peGreen == green && entries[i].peBlue == blue)
                return i;
        return count;
    }
    // Only a warning; the packing below goes on with the masks as they are.
    if (format.redBits + format.greenBits + format.blueBits + format.alphaBits != format.depth)
        Trace("\twarning : Surface total r(%d)g(%d)b(%d)a(%d) count differs from rgbcount (%d)", format.redBits,
              format.greenBits, format.blueBits, format.alphaBits, format.depth);
    return ((Narrow(red, format.redBits) << format.redShift) & format.redMask) |
           ((Narrow(green, format.greenBits) << format.greenShift) & format.greenMask) |
           ((Narrow(blue, format.blueBits) << format.blueShift) & format.blueMask) |
           ((Narrow(alpha, format.alphaBits) << format.alphaShift) & format.alphaMask);
}

IDirectDrawPalette* DirectDrawManager::CreatePalette(const PALETTEENTRY* entries)
{
    // entries must hold 256 entries, and they are copied to a local array before DirectDraw sees
    // them. The caller owns the returned palette.
    Guard guard(m_Lock);
    if (!m_pDirectDraw)
    {
        Fail(DDM_ERR_NOT_OPEN);
        return nullptr;
    }
    if (!entries)
    {
        Fail(DDM_ERR_BAD_PARAMETER, 1);
        return nullptr;
    }
    PALETTEENTRY copy[256];
    std::memcpy(copy, entries, sizeof copy);
    IDirectDrawPalette* palette = nullptr;
    HRESULT hr = m_pDirectDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, copy, &palette, nullptr);
    if (FAILED(hr))
    {
        Fail(DDM_ERR_CREATE_PALETTE, uint32_t(hr));
        return nullptr;
    }
    return palette;
}

int32_t DirectDrawManager::SetPalette(IDirectDrawSurface4* surface, IDirectDrawPalette* palette)
{
    Guard guard(m_Lock);
    if (!surface)
        return Fail(DDM_ERR_BAD_PARAMETER, 1);
    HRESULT hr = surface->SetPalette(palette);
    return FAILED(hr) ? Fail(DDM_ERR_SET_PALETTE, uint32_t(hr)) : 1;
}

IDirectDrawPalette* DirectDrawManager::GetPalette(IDirectDrawSurface4* surface)
{
    Guard guard(m_Lock);
    IDirectDrawPalette* palette = nullptr;
    if (!surface)
    {
        Fail(DDM_ERR_BAD_PARAMETER, 1);
        return nullptr;
    }
    HRESULT hr = surface->GetPalette(&palette);
    if (FAILED(hr))
    {
        Fail(DDM_ERR_GET_PALETTE, uint32_t(hr));
        return nullptr;
    }
    return palette;
}

int32_t DirectDrawManager::SetPaletteEntries(IDirectDrawPalette* palette, int32_t start, int32_t count,
                                             const PALETTEENTRY* entries)
{
    Guard guard(m_Lock);
    // The range must fit in 256: start 250 with count 10 reaches 260 and fails with detail 2. The
    // 64-bit sum keeps a huge count from wrapping.
    if (!palette || !entries || start < 0 || count <= 0 || start + int64_t(count) > 256)
        return Fail(DDM_ERR_BAD_PARAMETER, !palette ? 1 : !entries ? 4 : 2);
    HRESULT hr = palette->SetEntries(0, DWORD(start), DWORD(count), entries);
    return FAILED(hr) ? Fail(DDM_ERR_SET_PALETTE_ENTRIES, uint32_t(hr)) : 1;
}

int32_t DirectDrawManager::GetPaletteEntries(IDirectDrawPalette* palette, int32_t start, int32_t count,
                                             PALETTEENTRY* entries)
{
    Guard guard(m_Lock);
    if (!palette || !entries || start < 0 || count <= 0 || start + int64_t(count) > 256)
        return Fail(DDM_ERR_BAD_PARAMETER, !palette ? 1 : !entries ? 4 : 2);
    HRESULT hr = palette->GetEntries(0, DWORD(start), DWORD(count), entries);
    return FAILED(hr) ? Fail(DDM_ERR_GET_PALETTE_ENTRIES, uint32_t(hr)) : 1;
}

IDirectDrawPalette* DirectDrawManager::LoadBitmapPalette(const char* file)
{
    // Without a readable file palette, a fixed ramp is built from the index bits: 3 for red, 3 for
    // green and 2 for blue.
    Guard guard(m_Lock);
    PALETTEENTRY entries[256];
    BmpImage bitmap;
    const bool fromFile = file && *file && ReadBmpFile(file, bitmap) && !bitmap.palette.empty();
    // Ramp example: index 37 gives red 1*255/7 = 36, green 36 and blue 85, and index 255 gives
    // white.
    for (int i = 0; i < 256; ++i)
    {
        if (fromFile)
        {
            // File colours are 0xRRGGBB, and a palette shorter than 256 is padded with black.
            const uint32_t c = size_t(i) < bitmap.palette.size() ? bitmap.palette[size_t(i)] : 0;
            entries[i] = PALETTEENTRY{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 0};
        }
        else
            entries[i] = PALETTEENTRY{uint8_t(((i >> 5) & 7) * 255 / 7), uint8_t(((i >> 2) & 7) * 255 / 7),
                                      uint8_t((i & 3) * 85), 0};
    }
    return CreatePalette(entries);
}

// ---------------------------------------------------------------------------------------------
// Text and textures

int32_t DirectDrawManager::CreateFont(const char* face, int32_t height, int32_t weight, int32_t italic)
{
    // The old font is deleted only after the new one exists, so a failed call keeps the previous
    // font; a null face means Arial.
    Guard guard(m_Lock);
    HFONT font = CreateFontA(height, 0, 0, 0, weight, italic ? 1 : 0, 0, 0, ANSI_CHARSET, 0, 0, DEFAULT_QUALITY,
                             DEFAULT_PITCH, face ? face : "Arial");
    if (!font)
        return Fail(DDM_ERR_FONT);
    if (m_hFont)
        DeleteObject(m_hFont);
    m_hFont = font;
    return 1;
}

int32_t DirectDrawManager::MeasureText(const char* text, int32_t* width, int32_t* height)
{
    Guard guard(m_Lock);
    if (!text)
        return Fail(DDM_ERR_BAD_PARAMETER, 1);
    // The text methods make a default font on first use: Arial at -12, which GDI takes as a
    // 12-unit character height.
    if (!m_hFont && !CreateFont("Arial", -12, FW_NORMAL, 0))
        return 0;
    // A memory DC compatible with the screen is enough to measure with.
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return Fail(DDM_ERR_GET_DC);
    SelectObject(dc, m_hFont);
    SIZE size{};
    // At most 4096 characters are measured, and longer text is cut.
    const int length = int(strnlen(text, 4096));
    const BOOL done = GetTextExtentPoint32A(dc, text, length, &size);
    DeleteDC(dc);
    if (!done)
        return Fail(DDM_ERR_FONT);
    if (width)
        *width = size.cx;
    if (height)
        *height = size.cy;
    return 1;
}

int32_t DirectDrawManager::DrawText(IDirectDrawSurface4* surface, const char* text, int32_t x, int32_t y,
                                   COLORREF colour)
{
    Guard guard(m_Lock);
    if (!surface || !text)
        return Fail(DDM_ERR_BAD_PARAMETER, surface ? 2 : 1);
    if (!m_hFont && !CreateFont("Arial", -12, FW_NORMAL, 0))
        return 0;
    HDC dc = GetSurfaceDC(surface);
    if (!dc)
        return 0;
    // Transparent mode leaves the surface behind the glyphs as it was.
    SelectObject(dc, m_hFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    const BOOL done = TextOutA(dc, x, y, text, int(strnlen(text, 4096)));
    ReleaseSurfaceDC(surface, dc);
    return done ? 1 : Fail(DDM_ERR_FONT);
}

IDirectDrawSurface4* DirectDrawManager::CreateTextSurface(const char* text, COLORREF colour, COLORREF background)
{
    Guard guard(m_Lock);
    int32_t w = 0, h = 0;
    // MeasureText rejects null text; a zero measure is raised to 1 for the surface size.
    if (!MeasureText(text, &w, &h))
        return nullptr;
    IDirectDrawSurface4* surface = CreateSurface(std::max(1, w), std::max(1, h), 0);
    if (!surface)
        return nullptr;
    // The background is converted to the new surface's pixel format before filling.
    Clear(surface, RgbToPixel(surface, GetRValue(background), GetGValue(background), GetBValue(background), 0));
    if (!DrawText(surface, text, 0, 0, colour))
    {
        // The surface was made here, so it is released on failure; on success the caller owns it.
        surface->Release();
        return nullptr;
    }
    return surface;
}

IDirectDrawSurface4* DirectDrawManager::LoadTexture(const char* file, DWORD options)
{
    // Reads the file into memory, makes a texture surface of the same size, and converts the
    // pixels in software through CopyBitmap.
    Guard guard(m_Lock);
    BmpImage bitmap;
    if (!file || !ReadBmpFile(file, bitmap))
    {
        Fail(DDM_ERR_TEXTURE);
        return nullptr;
    }
    // options: extra caps of the texture (system memory by default).
    IDirectDrawSurface4* surface =
        CreateSurface(bitmap.width, bitmap.height, DDSCAPS_TEXTURE | (options ? options : DDSCAPS_SYSTEMMEMORY));
    if (!surface)
        return nullptr;
    if (!CopyBitmap(surface, bitmap, nullptr))
    {
        surface->Release();
        Fail(DDM_ERR_TEXTURE);
        return nullptr;
    }
    return surface;
}

int32_t DirectDrawManager::GetAvailableVideoMemory(DWORD* total, DWORD* free)
{
    // Reads the totals from the open object's hardware caps; either output may be null.
    Guard guard(m_Lock);
    if (!m_pDirectDraw)
        return Fail(DDM_ERR_NOT_OPEN);
    DDCAPS caps{};
    caps.dwSize = sizeof caps;
    HRESULT hr = m_pDirectDraw->GetCaps(&caps, nullptr);
    if (FAILED(hr))
        return Fail(DDM_ERR_MEMORY_INFO, uint32_t(hr));
    if (total)
        *total = caps.dwVidMemTotal;
    if (free)
        *free = caps.dwVidMemFree;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Errors

int32_t DirectDrawManager::ReportError(int32_t code, uint32_t detail, char* text, size_t size)
{
    // Writes the prefix and the table text for code, and returns the characters stored without the
    // terminator. Example: code -2040 with detail 0x1f gives "Direct Draw Manager Error
    // -2040\tCan't set cooperative level. (1f)".
    if (!text || size == 0)
        return 0;
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "Direct Draw Manager Error %4d\t", code);
    const char* format = "%sUndefined error.";
    for (const ErrorText& entry : kErrors)
        if (entry.code == code)
            format = entry.format;
    // Each table text has the prefix and at most one detail, in that order.
    int written;
    // Texts without %x are printed without the detail, so no argument goes unused.
    if (std::strstr(format, "%x"))
        written = std::snprintf(text, size, format, prefix, detail);
    else
        written = std::snprintf(text, size, format, prefix);
    if (written < 0)
    {
        text[0] = 0;
        return 0;
    }
    // snprintf reports the untruncated length, so it is clamped to what was stored: with size 16
    // and 50 characters wanted, 15.
    return int32_t(std::min<size_t>(size_t(written), size - 1));
}

int32_t DirectDrawManager::GetLastErrorCode()
{
    Guard guard(m_Lock);
    return m_nLastError;
}
uint32_t DirectDrawManager::GetLastErrorDetail()
{
    Guard guard(m_Lock);
    return m_nLastDetail;
}
int32_t DirectDrawManager::GetLastErrorText(char* text, size_t size)
{
    Guard guard(m_Lock);
    return ReportError(m_nLastError, m_nLastDetail, text, size);
}
int32_t DirectDrawManager::SetTrace(int32_t on)
{
    Guard guard(m_Lock);
    // Also decides whether Fail prints each error as it is recorded.
    m_bTrace = on != 0;
    return 1;
}
int32_t DirectDrawManager::PrintBanner()
{
    Guard guard(m_Lock);
    // m_Banner is set by CheckVersion; before that, DDM_BANNER is printed directly.
    OutputDebugStringA(m_Banner ? m_Banner : DDM_BANNER);
    OutputDebugStringA("\n");
    return 1;
}
