// DirectInput-shaped keyboard and mouse. The keyboard is buffered (events with DirectInput
// scan codes), the mouse gives an immediate state (relative motion, wheel, four buttons).
// Events come from the window layer's event pump or from tests through the Inject functions
// of platform/input/InputEvents.h; a device collects events only while it is acquired.
#pragma once
#include "platform/system/Guid.h"
#include "platform/system/Types.h"

#include <cstddef>

using LPVOID = void*;
using BOOL = int;

constexpr DWORD DIRECTINPUT_VERSION = 0x0700;

constexpr HRESULT DI_BUFFEROVERFLOW = 1; // success: events were lost
constexpr HRESULT DI_NOEFFECT = 1;

constexpr DWORD DI8DEVTYPE_NONE = 0;
constexpr DWORD DIDEVTYPE_MOUSE = 2;
constexpr DWORD DIDEVTYPE_KEYBOARD = 3;
constexpr DWORD DIEDFL_ATTACHEDONLY = 1;
constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;

constexpr DWORD DISCL_EXCLUSIVE = 0x1;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x2;
constexpr DWORD DISCL_FOREGROUND = 0x4;
constexpr DWORD DISCL_BACKGROUND = 0x8;

constexpr DWORD DIPH_DEVICE = 0;

extern const GUID GUID_SysKeyboard;
extern const GUID GUID_SysMouse;
extern const IID IID_IDirectInputDevice2A;
extern const IID IID_IDirectInputDeviceA;

struct DIDEVICEINSTANCEA
{
    DWORD dwSize;
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType;
    char tszInstanceName[260];
    char tszProductName[260];
    GUID guidFFDriver;
    WORD wUsagePage;
    WORD wUsage;
};

struct DIDEVICEOBJECTDATA
{
    DWORD dwOfs;      // the key's scan code
    DWORD dwData;     // 0x80 pressed, 0 released
    DWORD dwTimeStamp;
    DWORD dwSequence;
};

struct DIMOUSESTATE
{
    int32_t lX;
    int32_t lY;
    int32_t lZ;
    BYTE rgbButtons[4];
};

// A data format is known by its identity: the keyboard's 256 keys or the mouse state.
struct DIDATAFORMAT
{
    DWORD dwSize;
    DWORD dwDataSize;
    int kind; // 1 keyboard, 2 mouse
};
extern const DIDATAFORMAT c_dfDIKeyboard;
extern const DIDATAFORMAT c_dfDIMouse;

struct DIPROPHEADER
{
    DWORD dwSize;
    DWORD dwHeaderSize;
    DWORD dwObj;
    DWORD dwHow;
};
struct DIPROPDWORD
{
    DIPROPHEADER diph;
    DWORD dwData;
};
// Property identifiers (the buffer size is the only one used).
using REFGUIDPROP = const GUID*;
extern const GUID* const DIPROP_BUFFERSIZE;

class IDirectInputDevice2A
{
public:
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT SetProperty(REFGUIDPROP property, const DIPROPHEADER* header) = 0;
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    // Reads at most *count buffered events (each objectSize bytes) and removes them; *count
    // becomes the number read. DI_BUFFEROVERFLOW when events were lost since the last read.
    virtual HRESULT GetDeviceData(DWORD objectSize, DIDEVICEOBJECTDATA* data, DWORD* count, DWORD flags) = 0;
    // The immediate state: for the mouse the motion since the last call and the buttons; for
    // the keyboard 256 bytes with 0x80 for each key down. A mouse button pressed since the last
    // read reads as down even when it was released since.
    virtual HRESULT GetDeviceState(DWORD size, void* state) = 0;

protected:
    virtual ~IDirectInputDevice2A() = default;
};
using IDirectInputDeviceA = IDirectInputDevice2A;

using LPDIENUMDEVICESCALLBACKA = BOOL (*)(const DIDEVICEINSTANCEA* instance, LPVOID context);

class IDirectInput7
{
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID context, DWORD flags) = 0;
    virtual HRESULT CreateDevice(REFGUID instance, IDirectInputDeviceA** device, void* outer) = 0;

protected:
    virtual ~IDirectInput7() = default;
};
using IDirectInputA = IDirectInput7;

HRESULT DirectInputCreateA(HINSTANCE instance, DWORD version, IDirectInputA** out, void* outer);

// Beyond DirectInput, whose mouse only moves: an absolute pointer (a tablet, a virtual machine's
// or a remote desktop's pointer) places it. A mouse state read hands over, with its motion, the
// last place given since the previous read, in client pixels of the window the pointer is over,
// and the relative motion that came after it (already counted in the read's motion, as is the
// pointer's own move). TakeMousePlacement answers it once, after the read: false when the read
// had none.
struct MOUSEPLACEMENT
{
    int32_t x, y;
    int32_t afterX, afterY;
};
bool TakeMousePlacement(MOUSEPLACEMENT& placement);
