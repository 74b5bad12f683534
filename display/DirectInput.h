// The DirectInput object with its list of attached devices, the keyboard and mouse devices,
// and the key tables between engine key indices (1 to 123), scan codes and virtual keys.
#pragma once
#include "platform/input/DirectInput.h"

#include <cstdint>
#include <list>
#include <string>

using DirectInputDeviceList = std::list<DIDEVICEINSTANCEA>;

class CDirectInput
{
public:
    // The first device of the list; creates the DirectInput object and fills the list on the
    // first call. Throws Aldane::CDirectInputException ("CDirectInput::DriverBegin").
    static DirectInputDeviceList::iterator DriverBegin();
    static DirectInputDeviceList::iterator DriverEnd();
    static IDirectInput7* GetObject();
};

// Counted acquire and release of the device list; the last release destroys it and releases
// the DirectInput object.
void AcquireDirectInput();
void ReleaseDirectInput();

static struct CDirectInputInit
{
    CDirectInputInit() { AcquireDirectInput(); }
    ~CDirectInputInit() { ReleaseDirectInput(); }
} s_DirectInputInit;

class CDirectInputDevice
{
public:
    CDirectInputDevice() = default;
    ~CDirectInputDevice() { Release(); }
    CDirectInputDevice(const CDirectInputDevice&) = delete;
    CDirectInputDevice& operator=(const CDirectInputDevice&) = delete;

    // Creates the device of that instance. Throws Aldane::CDirectInputException
    // ("CDirectInputDevice::Driver").
    void Driver(const DIDEVICEINSTANCEA& instance);
    // Unacquires and releases the device.
    void Release();

    IDirectInputDevice2A* device = nullptr;
};

CDirectInputDevice& GetKeyboardDevice();
CDirectInputDevice& GetMouseDevice();

// Key tables.
constexpr int KEY_INDEX_COUNT = 124; // indices 0 to 123; 0 is no key
constexpr int KEY_TABLE_VIRTUAL = 0;
constexpr int KEY_TABLE_SCANCODE = 1;

// The current forward table (engine index -> code), its reverse table (code -> index) and kind.
extern const uint8_t* KeyCodes;
extern const uint8_t* KeyIndices;
extern int KeyTableKind;

// 0 selects the virtual-key tables, 1 the scan-code tables; other values change nothing.
void SelectKeyTables(int kind);
// The fixed tables by kind.
const uint8_t* GetKeyCodeTable(int kind);
const uint8_t* GetKeyIndexTable(int kind);
// The engine's name of a key index ("" for none) and the index of a name (0 for none).
const char* GetKeyName(int index);
int GetKeyIndex(const std::string& name);
// KeyState of the key's code in the current tables.
bool IsKeyDown(int index);

// The character typed by the key of LastScanCode in the keyboard layout, as a signed 8-bit
// value widened to an int (characters 128 to 255 are negative), or 0.
int GetCharFromScanCode();

// Test support: releases both devices and the DirectInput object and empties the list, so that
// the next window opening creates them again; the virtual-key tables become current.
void ResetDirectInputForTest();
