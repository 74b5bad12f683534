/*
 * Finds a DirectDraw driver and a Direct3D device by exact name, selects them, and writes what was
 * found to the log. Both public operations check the DirectX version first, which a test can
 * override. Both select the driver before anything else, so a later failure still leaves it
 * selected.
 */
#include "display/DeviceSelection.h"

#include "core/Log.h"
#include "display/Direct3D.h"
#include "display/DirectXLists.h"

#include <cstdio>

namespace
{
// Zero means no override, so GetDirectXVersion falls back to the probe.
uint32_t g_testVersion = 0;

// The engine runs on DirectX 7 interfaces; the platform layer offers them all.
uint32_t ProbeDirectXVersion() { return 0x700; }

DirectDrawDriverInfo* FindDriver(const std::string& driverName)
{
    // Returns the first driver whose name matches exactly, as a pointer into the driver list.
    for (auto it = EnumerateDirectDrawDrivers(); it != GetDriverListEnd(); ++it)
        if (it->name == driverName)
            return &*it;
    return nullptr;
}
} // namespace

uint32_t GetDirectXVersion() { return g_testVersion ? g_testVersion : ProbeDirectXVersion(); }
void SetDirectXVersionForTest(uint32_t version) { g_testVersion = version; }

bool SelectDisplayDevice(const std::string& driverName, const std::string& deviceName)
{
    if (GetDirectXVersion() < 0x700)
        return false;
    DirectDrawDriverInfo* driver = FindDriver(driverName);
    if (!driver)
        return false;
    // The driver is selected before the device is searched for. A missing device therefore returns
    // false with this driver still selected.
    CDirectDraw::Driver(*driver);
    Direct3DDeviceInfo* device = nullptr;
    for (Direct3DDeviceInfo& info : GetD3DDeviceList())
        if (info.name == deviceName)
        {
            device = &info;
            break;
        }
    if (!device)
        return false;
    // The texts come from the driver: they are logged as texts, never used as formats.
    LogPrintf("%s", device->description.c_str());
    LogPrintf("%s", device->name.c_str());
    // SetCurrentD3DDevice rebuilds the z-buffer-format list. It must run before the loop below, or
    // that loop would log the previous device's formats.
    SetCurrentD3DDevice(device);
    LogPrintf("Formats disponibles pour le ZBuffer : ");
    for (const CPixelFormat& format : GetZBufferFormatList())
        LogPrintf("%s\n", format.GetDescription().c_str());
    return true;
}

bool ReportScreenFormat(const std::string& driverName, int screenWidth, int screenHeight)
{
    if (GetDirectXVersion() < 0x700)
        return false;
    char resolution[256];
    // Built once and logged again before the format text of each matching mode.
    std::snprintf(resolution, sizeof(resolution), "Resolution : %d %d", screenWidth, screenHeight);
    DirectDrawDriverInfo* driver = FindDriver(driverName);
    if (!driver)
        return false;
    CDirectDraw::Driver(*driver);
    for (const DisplayModeInfo& mode : GetDisplayModeList())
    {
        // Only modes of exactly the screen size are considered; among those, only the four 16-bit
        // RGB layouts below produce a log line.
        if (static_cast<int>(mode.width) != screenWidth || static_cast<int>(mode.height) != screenHeight)
            continue;
        const char* text = nullptr;
        switch (mode.format.GetId())
        {
        case PF_R5G5B5: text = "Pixel format rgb555"; break;
        case PF_B5G5R5: text = "Pixel format bgr555"; break;
        case PF_R5G6B5: text = "Pixel format rgb565"; break;
        case PF_B5G6R5: text = "Pixel format bgr565"; break;
        default: break;
        }
        if (text)
        {
            LogPrintf("%s", resolution);
            LogPrintf("%s", text);
        }
    }
    // True whenever the driver was found, even if no mode matched.
    return true;
}
