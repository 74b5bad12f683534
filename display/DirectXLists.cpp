/*
 * Keeps the DirectDraw driver list, the display modes of the chosen driver, and the Direct3D
 * device, texture-format and z-buffer-format lists, together with the DirectDraw object. The lists
 * live between the first AcquireDirectXLists and the last ReleaseDirectXLists; outside that span
 * the getters return an empty static list. Drivers are enumerated once. CDirectDraw::Driver shuts
 * down the current DirectX objects, creates the new DirectDraw object, lists its modes and then
 * initializes Direct3D.
 */
#include "display/DirectXLists.h"

#include "display/DDPixelFormat.h"
#include "display/Direct3D.h"
#include "display/DirectXException.h"
#include "display/Window.h"
#include "platform/system/DirectXErrors.h"

#include <cstring>

namespace
{
int g_listRefs = 0;
DirectDrawDriverList* g_drivers = nullptr;
DisplayModeList* g_modes = nullptr;
Direct3DDeviceList* g_devices = nullptr;
PixelFormatList* g_textureFormats = nullptr;
PixelFormatList* g_zBufferFormats = nullptr;
bool g_driversEnumerated = false;
DirectDrawDriverInfo* g_currentDriver = nullptr;
IDirectDraw4* g_directDraw = nullptr;

// Each driver is created only to read its capabilities and released again. A driver that cannot be
// created is skipped, and enumeration always continues.
BOOL EnumDriverCallback(GUID* guid, char* description, char* name, LPVOID, void*)
{
    IDirectDraw* first = nullptr;
    if (FAILED(DirectDrawCreate(guid, &first, nullptr)) || !first)
        return 1; // a driver that cannot be created is left out
    IDirectDraw4* dd = nullptr;
    if (FAILED(first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd))) || !dd)
    {
        first->Release();
        return 1;
    }
    DirectDrawDriverList& list = GetDriverList();
    list.emplace_back();
    DirectDrawDriverInfo& info = list.back();
    // The GUID is copied because the callback's pointer is only borrowed; a null GUID stays null.
    info.guid = guid ? new GUID(*guid) : nullptr;
    info.description = description ? description : "";
    info.name = name ? name : "";
    info.driverCaps.dwSize = sizeof(DDCAPS);
    info.emulationCaps.dwSize = sizeof(DDCAPS);
    dd->GetCaps(&info.driverCaps, &info.emulationCaps);
    dd->Release();
    first->Release();
    return 1;
}

HRESULT EnumModeCallback(DDSURFACEDESC2* desc, LPVOID)
{
    // DDEDM_REFRESHRATES lists a mode once per refresh rate, and no rate is stored here, so
    // entries with the same size and format can repeat.
    DisplayModeInfo mode;
    mode.width = desc->dwWidth;
    mode.height = desc->dwHeight;
    mode.format = FromDDPixelFormat(desc->ddpfPixelFormat);
    GetDisplayModeList().push_back(mode);
    return DDENUMRET_OK;
}

template <class T> T& ListOrEmpty(T* list)
{
    // Before the first acquire or after the last release, callers see an empty list.
    static T* empty = new T();
    if (list)
        return *list;
    empty->clear();
    return *empty;
}
} // namespace

void AcquireDirectXLists()
{
    if (g_listRefs++ == 0)
    {
        g_drivers = new DirectDrawDriverList();
        g_modes = new DisplayModeList();
        g_devices = new Direct3DDeviceList();
        g_textureFormats = new PixelFormatList();
        g_zBufferFormats = new PixelFormatList();
    }
}

void ReleaseDirectXLists()
{
    if (g_listRefs <= 0)
        return;
    if (--g_listRefs == 0)
    {
        // DirectX objects are shut down before the lists that describe them are deleted.
        ShutdownDirectX();
        g_currentDriver = nullptr;
        delete g_drivers;
        delete g_modes;
        delete g_devices;
        delete g_textureFormats;
        delete g_zBufferFormats;
        g_drivers = nullptr;
        g_modes = nullptr;
        g_devices = nullptr;
        g_textureFormats = g_zBufferFormats = nullptr;
    }
}

DirectDrawDriverList& GetDriverList() { return ListOrEmpty(g_drivers); }
DisplayModeList& GetDisplayModeList() { return ListOrEmpty(g_modes); }
Direct3DDeviceList& GetD3DDeviceList() { return ListOrEmpty(g_devices); }
PixelFormatList& GetTextureFormatList() { return ListOrEmpty(g_textureFormats); }
PixelFormatList& GetZBufferFormatList() { return ListOrEmpty(g_zBufferFormats); }

// Dependents go first: viewport, device, the window's surfaces, Direct3D, and then DirectDraw.
void ShutdownDirectX()
{
    ReleaseViewport();
    ReleaseD3DDevice();
    if (CDirectDrawWindow* window = CDirectDrawWindow::GetWindow())
        window->ReleaseSurfaces();
    ReleaseDirect3D();
    ReleaseDirectDraw();
}

DirectDrawDriverList::iterator EnumerateDirectDrawDrivers()
{
    if (!g_driversEnumerated)
    {
        GetDriverList().clear();
        // Set before enumerating, so drivers are listed only once until
        // ForgetDirectDrawDriversForTest.
        g_driversEnumerated = true;
        DirectDrawEnumerateExA(&EnumDriverCallback, nullptr,
                               DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES |
                                   DDENUM_NONDISPLAYDEVICES);
    }
    return GetDriverList().begin();
}

DirectDrawDriverList::iterator GetDriverListEnd() { return GetDriverList().end(); }

void CDirectDraw::Driver(DirectDrawDriverInfo& driver)
{
    // The acquire makes the release only undo itself, so lists held by other callers survive. With
    // no other holder, the release also runs a second shutdown and deletes the lists.
    AcquireDirectXLists();
    ShutdownDirectX();
    ReleaseDirectXLists();
    // Recorded before creation, so it names the requested driver even if creation throws.
    g_currentDriver = &driver;
    IDirectDraw* first = nullptr;
    HRESULT hr = DirectDrawCreate(driver.guid, &first, nullptr);
    if (FAILED(hr))
        ThrowDirectDrawError("CDirectDraw::Driver", hr);
    hr = first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&g_directDraw));
    first->Release();
    if (FAILED(hr))
    {
        // Nulled so that ReleaseDirectDraw and GetDirectDraw do not see an interface that was not
        // obtained.
        g_directDraw = nullptr;
        ThrowDirectDrawError("CDirectDraw::Driver", hr);
    }
    // Cleared so the modes of a previous driver do not stay in the list.
    GetDisplayModeList().clear();
    g_directDraw->EnumDisplayModes(DDEDM_REFRESHRATES | DDEDM_STANDARDVGAMODES, nullptr, nullptr, &EnumModeCallback);
    CDirect3D::Initialize();
}

DirectDrawDriverInfo* GetCurrentDirectDrawDriver() { return g_currentDriver; }
IDirectDraw4* GetDirectDraw() { return g_directDraw; }

void ReleaseDirectDraw()
{
    if (g_directDraw)
        g_directDraw->Release();
    g_directDraw = nullptr;
}

void ForgetDirectDrawDriversForTest()
{
    g_driversEnumerated = false;
    g_currentDriver = nullptr;
    GetDriverList().clear();
}
