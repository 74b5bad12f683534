/*
 * Builds the tables that map engine key indices to virtual-key and scan-code values and back. It
 * also owns the DirectInput object, its list of attached devices, and the keyboard and mouse
 * devices the window creates. A static initializer zeroes KeyState and makes the virtual-key
 * tables current. Creating the keyboard switches to the scan-code tables, so KeyCodes always
 * indexes KeyState by whichever code kind the input source writes. A reference count is raised by
 * each including unit's static init object. Its last release tears down the devices, the list and
 * the DirectInput object, so the next DriverBegin creates them again.
 */
#include "display/DirectInput.h"

#include "core/Entry.h"
#include "display/DirectXException.h"
#include "display/Input.h"
#include "display/Window.h"
#include "platform/input/Keyboard.h"
#include "platform/system/DirectXErrors.h"

#include <cstring>
#include <map>

namespace
{
// One engine key per row; the row's position in kKeyRows is its engine index.
struct KeyRow
{
    const char* name;
    // Copied into the virtual-key tables (kind 0).
    uint8_t vk;
    // Copied into the scan-code tables (kind 1).
    uint8_t dik;
};

// Engine key indices 1 to 123.
const KeyRow kKeyRows[KEY_INDEX_COUNT] = {
    {"", 0x00, 0x00},
    {"escape", 0x1B, 0x01},        {"one", 0x31, 0x02},           {"two", 0x32, 0x03},
    {"three", 0x33, 0x04},         {"four", 0x34, 0x05},          {"five", 0x35, 0x06},
    {"six", 0x36, 0x07},           {"seven", 0x37, 0x08},         {"eight", 0x38, 0x09},
    {"nine", 0x39, 0x0A},          {"zero", 0x30, 0x0B},          {"minus", 0xFF, 0x0C},
    {"equals", 0xFF, 0x0D},        {"backspace", 0x08, 0x0E},     {"tab", 0x09, 0x0F},
    {"q", 0x51, 0x10},             {"w", 0x57, 0x11},             {"e", 0x45, 0x12},
    {"r", 0x52, 0x13},             {"t", 0x54, 0x14},             {"y", 0x59, 0x15},
    {"u", 0x55, 0x16},             {"i", 0x49, 0x17},             {"o", 0x4F, 0x18},
    {"p", 0x50, 0x19},             {"leftBracket", 0xFF, 0x1A},   {"rightBracket", 0xFF, 0x1B},
    {"enter", 0x0D, 0x1C},         {"leftControl", 0xA2, 0x1D},   {"a", 0x41, 0x1E},
    {"s", 0x53, 0x1F},             {"d", 0x44, 0x20},             {"f", 0x46, 0x21},
    {"g", 0x47, 0x22},             {"h", 0x48, 0x23},             {"j", 0x4A, 0x24},
    {"k", 0x4B, 0x25},             {"l", 0x4C, 0x26},             {"semicolon", 0xFF, 0x27},
    {"apostrophe", 0xFF, 0x28},    {"grave", 0xFF, 0x29},         {"leftShift", 0xA0, 0x2A},
    {"backslash", 0xFF, 0x2B},     {"z", 0x5A, 0x2C},             {"x", 0x58, 0x2D},
    {"c", 0x43, 0x2E},             {"v", 0x56, 0x2F},             {"b", 0x42, 0x30},
    {"n", 0x4E, 0x31},             {"m", 0x4D, 0x32},             {"comma", 0xFF, 0x33},
    {"period", 0xFF, 0x34},        {"slash", 0xFF, 0x35},         {"rightShift", 0xA1, 0x36},
    {"numpadMultiply", 0x6A, 0x37}, {"leftAlt", 0xA4, 0x38},      {"space", 0x20, 0x39},
    {"capital", 0x14, 0x3A},       {"f1", 0x70, 0x3B},            {"f2", 0x71, 0x3C},
    {"f3", 0x72, 0x3D},            {"f4", 0x73, 0x3E},            {"f5", 0x74, 0x3F},
    {"f6", 0x75, 0x40},            {"f7", 0x76, 0x41},            {"f8", 0x77, 0x42},
    {"f9", 0x78, 0x43},            {"f10", 0x79, 0x44},           {"numLock", 0x90, 0x45},
    {"scrollLock", 0x91, 0x46},    {"numpadSeven", 0x67, 0x47},   {"numpadEight", 0x68, 0x48},
    {"numpadNine", 0x69, 0x49},    {"numpadSubtract", 0x6D, 0x4A}, {"numpadFour", 0x64, 0x4B},
    {"numpadFive", 0x65, 0x4C},    {"numpadSix", 0x66, 0x4D},     {"numpadAdd", 0x6B, 0x4E},
    {"numpadOne", 0x61, 0x4F},     {"numpadTwo", 0x62, 0x50},     {"numpadThree", 0x63, 0x51},
    {"numpadZero", 0x60, 0x52},    {"numapdDecimal", 0x6E, 0x53}, {"f11", 0x7A, 0x57},
    {"f12", 0x7B, 0x58},           {"f13", 0x7C, 0x64},           {"f14", 0x7D, 0x65},
    {"f15", 0x7E, 0x66},           {"kana", 0xFF, 0x70},          {"convert", 0xFF, 0x79},
    {"noConvert", 0xFF, 0x7B},     {"yen", 0xFF, 0x7D},           {"numpadEquals", 0xFF, 0x8D},
    {"circumflex", 0xFF, 0x90},    {"at", 0xFF, 0x91},            {"colon", 0xFF, 0x92},
    {"underline", 0xFF, 0x93},     {"kanji", 0xFF, 0x94},         {"stop", 0xFF, 0x95},
    {"ax", 0xFF, 0x96},            {"unlabeled", 0xFF, 0x97},     {"numpadEnter", 0x6C, 0x9C},
    {"rightControl", 0xA3, 0x9D},  {"numpadComma", 0x6E, 0xB3},   {"numpadDivide", 0x6F, 0xB5},
    {"sysrq", 0xFF, 0xB7},         {"rightAlt", 0xA5, 0xB8},      {"home", 0x24, 0xC7},
    {"up", 0x26, 0xC8},            {"pageUp", 0x21, 0xC9},        {"left", 0x25, 0xCB},
    {"right", 0x27, 0xCD},         {"end", 0x23, 0xCF},           {"down", 0x28, 0xD0},
    {"pageDown", 0x22, 0xD1},      {"insert", 0x2D, 0xD2},        {"erase", 0x2E, 0xD3},
    {"leftWindows", 0x5B, 0xDB},   {"rightWindows", 0x5C, 0xDC},  {"appMenu", 0x5D, 0xDD},
    {"control", 0x11, 0x1D},       {"alt", 0x12, 0x38},           {"shift", 0x10, 0x2A},
};

// Forward tables map an index to a code and reverse tables map a code to an index, each stored per
// kind; the name maps cover indices 1 and up.
struct KeyTables
{
    uint8_t codes[2][KEY_INDEX_COUNT];
    // 256 entries so that every 8-bit code can be looked up without a range check.
    uint8_t indices[2][256];
    std::map<int, std::string> names;
    std::map<std::string, int> byName;
};

KeyTables& Tables()
{
    // Allocated once and never deleted, so the tables stay usable from other static initializers
    // and destructors whatever their order.
    static KeyTables* tables = [] {
        auto* t = new KeyTables();
        std::memset(t->codes, 0, sizeof(t->codes));
        std::memset(t->indices, 0, sizeof(t->indices));
        for (int i = 0; i < KEY_INDEX_COUNT; ++i)
        {
            t->codes[0][i] = kKeyRows[i].vk;
            t->codes[1][i] = kKeyRows[i].dik;
        }
        // Walking up the indices, a code used by several indices keeps the highest.
        for (int kind = 0; kind < 2; ++kind)
            for (int i = 0; i < KEY_INDEX_COUNT; ++i)
                t->indices[kind][t->codes[kind][i]] = static_cast<uint8_t>(i);
        // Starts at 1, so index 0 has no name and GetKeyName(0) gives "".
        for (int i = 1; i < KEY_INDEX_COUNT; ++i)
            t->names[i] = kKeyRows[i].name;
        for (int i = 1; i < KEY_INDEX_COUNT; ++i)
            t->byName[kKeyRows[i].name] = i;
        return t;
    }();
    return *tables;
}

// Counts AcquireDirectInput calls not yet matched by ReleaseDirectInput.
int g_inputRefs = 0;
DirectInputDeviceList* g_devices = nullptr;
IDirectInput7* g_directInput = nullptr;
// Set only after a successful create and enumeration, so a DriverBegin that throws is retried on
// the next call.
bool g_created = false;

// Copies each enumerated instance into the list while one exists; continuing makes DirectInput
// report every attached device.
BOOL EnumDeviceCallback(const DIDEVICEINSTANCEA* instance, LPVOID)
{
    if (instance && g_devices)
        g_devices->push_back(*instance);
    return DIENUM_CONTINUE;
}

// DriverBegin and DriverEnd both come through here, so they always give iterators into the same
// list; with no list that list is a shared static one that is emptied on each call.
DirectInputDeviceList& DeviceList()
{
    static auto* empty = new DirectInputDeviceList();
    if (g_devices)
        return *g_devices;
    empty->clear();
    return *empty;
}

// Its constructor runs during this unit's dynamic initialization. KeyCodes, KeyIndices and
// KeyTableKind are constant-initialized, so the SelectKeyTables call here is not overwritten when
// their definitions are reached.
struct KeyTablesInit
{
    KeyTablesInit()
    {
        std::memset(KeyState, 0, sizeof(KeyState));
        Tables();
        SelectKeyTables(KEY_TABLE_VIRTUAL);
    }
} g_keyTablesInit;
} // namespace

const uint8_t* KeyCodes = nullptr;
const uint8_t* KeyIndices = nullptr;
int KeyTableKind = KEY_TABLE_VIRTUAL;

DirectInputDeviceList::iterator CDirectInput::DriverBegin()
{
    if (!g_created)
    {
        // A failure throws before g_created is set, leaving the object to be created on a later
        // call.
        HRESULT hr = DirectInputCreateA(GetInstanceHandle(), DIRECTINPUT_VERSION, &g_directInput, nullptr);
        if (FAILED(hr))
            ThrowDirectInputError("CDirectInput::DriverBegin", hr);
        if (!g_devices)
            g_devices = new DirectInputDeviceList();
        g_devices->clear();
        // Only attached devices are listed; the list is cleared first so a recreation does not
        // duplicate entries.
        g_directInput->EnumDevices(0, &EnumDeviceCallback, nullptr, DIEDFL_ATTACHEDONLY);
        g_created = true;
    }
    return DeviceList().begin();
}

DirectInputDeviceList::iterator CDirectInput::DriverEnd() { return DeviceList().end(); }
IDirectInput7* CDirectInput::GetObject() { return g_directInput; }

void AcquireDirectInput()
{
    // Only the first acquire creates the list; later ones just count.
    if (g_inputRefs++ == 0 && !g_devices)
        g_devices = new DirectInputDeviceList();
}

void ReleaseDirectInput()
{
    // Unmatched releases are ignored, so the count never goes below zero.
    if (g_inputRefs <= 0)
        return;
    if (--g_inputRefs == 0)
    {
        // The devices are released before the DirectInput object that created them.
        GetKeyboardDevice().Release();
        GetMouseDevice().Release();
        delete g_devices;
        g_devices = nullptr;
        if (g_directInput)
            g_directInput->Release();
        g_directInput = nullptr;
        // Cleared so that the next DriverBegin recreates the object and enumerates devices again.
        g_created = false;
    }
}

void CDirectInputDevice::Driver(const DIDEVICEINSTANCEA& instance)
{
    // Any device held before is unacquired and released first, so calling this twice does not
    // leak.
    Release();
    IDirectInput7* di = CDirectInput::GetObject();
    // The object exists only after a successful DriverBegin.
    if (!di)
        ThrowDirectInputError("CDirectInputDevice::Driver", DIERR_NOTINITIALIZED);
    IDirectInputDeviceA* first = nullptr;
    HRESULT hr = di->CreateDevice(instance.guidInstance, &first, nullptr);
    if (FAILED(hr))
        ThrowDirectInputError("CDirectInputDevice::Driver", hr);
    // The base interface is released whether or not the query succeeds, so it is never leaked.
    hr = first->QueryInterface(IID_IDirectInputDevice2A, reinterpret_cast<void**>(&device));
    first->Release();
    if (FAILED(hr))
    {
        // Reset so that Release and later null checks do not touch an interface that was not
        // obtained.
        device = nullptr;
        ThrowDirectInputError("CDirectInputDevice::Driver", hr);
    }
}

void CDirectInputDevice::Release()
{
    if (!device)
        return;
    // Unacquired before release so the device stops delivering input first.
    device->Unacquire();
    device->Release();
    device = nullptr;
}

CDirectInputDevice& GetKeyboardDevice()
{
    // Never deleted, so no destructor runs at exit; these devices are released only by
    // ReleaseDirectInput or the test reset.
    static CDirectInputDevice* keyboard = new CDirectInputDevice();
    return *keyboard;
}

CDirectInputDevice& GetMouseDevice()
{
    static CDirectInputDevice* mouse = new CDirectInputDevice();
    return *mouse;
}

namespace
{
// Finds the first listed device of a type (low byte of the device type).
const DIDEVICEINSTANCEA* FindDevice(DWORD type)
{
    // The first call enumerates devices. The returned pointer stays valid while the list is
    // unchanged, which holds until the last ReleaseDirectInput or the test reset.
    for (auto it = CDirectInput::DriverBegin(); it != CDirectInput::DriverEnd(); ++it)
        if ((it->dwDevType & 0xFF) == type)
            return &*it;
    return nullptr;
}
} // namespace

void CDirectDrawWindow::CreateKeyboard(uint32_t)
{
    CDirectInputDevice& keyboard = GetKeyboardDevice();
    // A keyboard already created is kept and its settings are not changed.
    if (keyboard.device)
        return;
    const DIDEVICEINSTANCEA* instance = FindDevice(DIDEVTYPE_KEYBOARD);
    if (!instance)
        ThrowDirectInputError("CDirectDrawWindow::CreateKeyboard", DIERR_NOTFOUND);
    keyboard.Driver(*instance);
    keyboard.device->SetDataFormat(&c_dfDIKeyboard);
    keyboard.device->SetCooperativeLevel(static_cast<HWND>(window), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    DIPROPDWORD property{};
    property.diph.dwSize = sizeof(DIPROPDWORD);
    property.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    property.diph.dwObj = 0;
    property.diph.dwHow = DIPH_DEVICE;
    // Asks DirectInput to buffer up to 256 keyboard events.
    property.dwData = 256;
    keyboard.device->SetProperty(DIPROP_BUFFERSIZE, &property.diph);
    keyboard.device->Acquire();
    // From here on, KeyCodes gives scan codes, so IsKeyDown reads KeyState at the scan code of a
    // key.
    SelectKeyTables(KEY_TABLE_SCANCODE);
}

void CDirectDrawWindow::CreateMouse(uint32_t windowFlags)
{
    CDirectInputDevice& mouse = GetMouseDevice();
    if (mouse.device)
        return;
    const DIDEVICEINSTANCEA* instance = FindDevice(DIDEVTYPE_MOUSE);
    if (!instance)
        ThrowDirectInputError("CDirectDrawWindow::CreateMouse", DIERR_NOTFOUND);
    mouse.Driver(*instance);
    mouse.device->SetDataFormat(&c_dfDIMouse);
    // With WINDOW_SHARED_MOUSE the mouse is shared with other applications; otherwise it is taken
    // exclusively. Both settings apply only while the window is in the foreground.
    DWORD level = (windowFlags & WINDOW_SHARED_MOUSE) ? (DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)
                                                      : (DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    mouse.device->SetCooperativeLevel(static_cast<HWND>(window), level);
    mouse.device->Acquire();
}

void SelectKeyTables(int kind)
{
    // Any other kind is ignored, so the current tables and KeyTableKind stay as they were.
    if (kind != KEY_TABLE_VIRTUAL && kind != KEY_TABLE_SCANCODE)
        return;
    KeyTables& t = Tables();
    KeyCodes = t.codes[kind];
    KeyIndices = t.indices[kind];
    KeyTableKind = kind;
}

// Any kind other than the scan-code kind gives the virtual-key table; for example, 5 gives the
// same table as 0.
const uint8_t* GetKeyCodeTable(int kind) { return Tables().codes[kind == KEY_TABLE_SCANCODE ? 1 : 0]; }
const uint8_t* GetKeyIndexTable(int kind) { return Tables().indices[kind == KEY_TABLE_SCANCODE ? 1 : 0]; }

const char* GetKeyName(int index)
{
    auto& names = Tables().names;
    auto it = names.find(index);
    return it == names.end() ? "" : it->second.c_str();
}

int GetKeyIndex(const std::string& name)
{
    auto& byName = Tables().byName;
    auto it = byName.find(name);
    return it == byName.end() ? 0 : it->second;
}

bool IsKeyDown(int index)
{
    // Out-of-range indices, and calls before any tables are selected, report the key as up.
    if (index < 0 || index >= KEY_INDEX_COUNT || !KeyCodes)
        return false;
    // With the scan-code tables current, index 1 (escape) reads KeyState at the entry stored for
    // it in codes[1].
    return KeyState[KeyCodes[index]] != 0;
}

int GetCharFromScanCode()
{
    BYTE state[256];
    GetKeyboardState(state);
    WORD result = 0;
    // The code is read according to the current table kind. With virtual keys it is taken as a
    // virtual key and its scan code is derived; with scan codes the virtual key is derived
    // instead.
    UINT code = LastScanCode & 0xFF;
    if (KeyTableKind == KEY_TABLE_VIRTUAL)
        ToAscii(code, MapVirtualKeyA(code, MAPVK_VK_TO_VSC), state, &result, 0);
    else
        ToAscii(MapVirtualKeyA(code, MAPVK_VSC_TO_VK), code, state, &result, 0);
    // Control characters below 32 give 0. Values from 128 to 255 turn negative in the int8_t cast;
    // for example, 233 becomes -23.
    if (result >= 32 && result < 256)
        return static_cast<int8_t>(result & 0xFF);
    return 0;
}

// g_inputRefs is not changed, and the list stays allocated but empty, so the next DriverBegin
// creates the object again and refills it.
void ResetDirectInputForTest()
{
    GetKeyboardDevice().Release();
    GetMouseDevice().Release();
    if (g_directInput)
        g_directInput->Release();
    g_directInput = nullptr;
    g_created = false;
    if (g_devices)
        g_devices->clear();
    SelectKeyTables(KEY_TABLE_VIRTUAL);
}
