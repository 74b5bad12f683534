// Choosing the DirectDraw driver and the Direct3D device by name, and reporting what was found
// in the log.
#pragma once
#include <cstdint>
#include <string>

// The installed DirectX version (0x700 for DirectX 7); both operations refuse below 0x700.
uint32_t GetDirectXVersion();
// Test support: pretend another version is installed (0 goes back to the probe).
void SetDirectXVersionForTest(uint32_t version);

// Selects the driver and the device of those names (exact comparison): logs the device's
// description and name, selects it and lists its z-buffer formats. False when either is
// missing (a found driver stays selected). Throws Aldane::CDirectDrawException from the driver
// selection.
bool SelectDisplayDevice(const std::string& driverName, const std::string& deviceName);
// Selects the driver of that name and logs the 16-bit pixel format of each display mode of the
// screen size. False when the driver is missing.
bool ReportScreenFormat(const std::string& driverName, int screenWidth, int screenHeight);
