// What DirectX offers, in five process-wide lists: the DirectDraw drivers, the display modes of
// the selected driver, its Direct3D devices, the texture formats of the created Direct3D device
// and the z-buffer formats of the selected device; the selection of a driver, which creates
// the IDirectDraw4 every other part uses; and the ordered release of every DirectX object.
#pragma once
#include "display/PixelFormat.h"
#include "platform/ddraw/Direct3D.h"
#include "platform/ddraw/DirectDraw.h"

#include <list>
#include <string>

struct DirectDrawDriverInfo
{
    DirectDrawDriverInfo() = default;
    DirectDrawDriverInfo(const DirectDrawDriverInfo&) = delete;
    DirectDrawDriverInfo& operator=(const DirectDrawDriverInfo&) = delete;
    ~DirectDrawDriverInfo() { delete guid; }

    GUID* guid = nullptr; // null for the primary display driver
    std::string description;
    std::string name;     // "display" for the primary display driver
    DDCAPS driverCaps{};
    DDCAPS emulationCaps{};
};

struct DisplayModeInfo
{
    uint32_t width = 0;
    uint32_t height = 0;
    CPixelFormat format;
};

struct Direct3DDeviceInfo
{
    Direct3DDeviceInfo() = default;
    Direct3DDeviceInfo(const Direct3DDeviceInfo&) = delete;
    Direct3DDeviceInfo& operator=(const Direct3DDeviceInfo&) = delete;
    ~Direct3DDeviceInfo() { delete guid; }

    // A hardware device has a non-zero flags word in its hardware description.
    bool IsHardware() const { return hardwareDesc.dwFlags != 0; }
    // The description whose capability words count: the hardware one for a hardware device.
    const D3DDEVICEDESC& Caps() const { return IsHardware() ? hardwareDesc : softwareDesc; }

    GUID* guid = nullptr;
    std::string description;
    std::string name; // "Direct3D HAL" for the hardware device
    D3DDEVICEDESC hardwareDesc{};
    D3DDEVICEDESC softwareDesc{};
};

using DirectDrawDriverList = std::list<DirectDrawDriverInfo>;
using DisplayModeList = std::list<DisplayModeInfo>;
using Direct3DDeviceList = std::list<Direct3DDeviceInfo>;
using PixelFormatList = std::list<CPixelFormat>;

// Counted acquire and release of the lists: the first acquire creates the five empty lists,
// the last release runs ShutdownDirectX and destroys them.
void AcquireDirectXLists();
void ReleaseDirectXLists();

// Every source file that uses the lists holds one of these.
static struct CDirectXListsInit
{
    CDirectXListsInit() { AcquireDirectXLists(); }
    ~CDirectXListsInit() { ReleaseDirectXLists(); }
} s_DirectXListsInit;

DirectDrawDriverList& GetDriverList();
DisplayModeList& GetDisplayModeList();
Direct3DDeviceList& GetD3DDeviceList();
PixelFormatList& GetTextureFormatList();
PixelFormatList& GetZBufferFormatList();

// Releases the viewport, the device, the window's surfaces, Direct3D and DirectDraw, in that
// order; safe when nothing exists. The lists keep their contents.
void ShutdownDirectX();

// The driver list, enumerated on the first call of the run.
DirectDrawDriverList::iterator EnumerateDirectDrawDrivers();
DirectDrawDriverList::iterator GetDriverListEnd();

class CDirectDraw
{
public:
    // Shuts everything down, makes the driver current, creates its IDirectDraw4, rebuilds the
    // display modes and initialises Direct3D. Throws Aldane::CDirectDrawException.
    static void Driver(DirectDrawDriverInfo& driver);
};

DirectDrawDriverInfo* GetCurrentDirectDrawDriver();
// The IDirectDraw4 of the current driver, or null.
IDirectDraw4* GetDirectDraw();
void ReleaseDirectDraw();

// Test support: the next EnumerateDirectDrawDrivers enumerates again; no driver is current.
void ForgetDirectDrawDriversForTest();
