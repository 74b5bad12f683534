/*
 * Emulates DirectInput's system keyboard and mouse over input pushed in from outside: the Inject
 * functions feed one shared keyboard state and one shared mouse state, and COM-style device
 * objects read them. DirectInputCreateA makes a CDirectInput, whose CreateDevice hands out a
 * CDevice of kind 1 (keyboard) or 2 (mouse). A device needs SetDataFormat before Acquire, and its
 * reads return kNotAcquired until it is acquired. Keyboard input is queued as events up to a
 * capacity and also kept as a key array; mouse motion, wheel and buttons accumulate until a
 * GetDeviceState call hands them over and clears them. All shared state sits behind one recursive
 * lock, and each read first runs an optional poll hook, outside the lock, so pending input arrives
 * before it is taken.
 */
#include "platform/input/DirectInput.h"
#include "platform/system/RefCounted.h"

#include "platform/input/InputEvents.h"
#include "platform/system/Clock.h"
#include "platform/system/SystemLibraries.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>

// Updated for every injected key, even while the keyboard is not acquired.
void UpdateSystemKeyState(uint8_t scanCode, bool down);
void ResetSystemKeyState();

const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IDirectInputDevice2A = {0x5944E682, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IDirectInputDeviceA = {0x5944E680, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
namespace
{
const GUID kBufferSizeProperty = {1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
}
const GUID* const DIPROP_BUFFERSIZE = &kBufferSizeProperty;

// The last field is the device kind a format belongs to; SetDataFormat accepts a format only on a
// device of that kind.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 256, 1};
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), sizeof(DIMOUSESTATE), 2};

constexpr HRESULT kInputLost = static_cast<HRESULT>(0x8007001Eu);
constexpr HRESULT kNotAcquired = static_cast<HRESULT>(0x8007000Cu);
constexpr HRESULT kInvalidParam = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT kNoInterface = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070002u);

namespace
{
// The state of the two system devices, shared by every device object made on them.
struct KeyboardState
{
    // capacity bounds the queued events; sequence numbers them from 1; lostReads counts the coming
    // reads that fail with kInputLost.
    bool attached = true;
    bool acquired = false;
    size_t capacity = DEFAULT_KEYBOARD_BUFFER;
    std::deque<DIDEVICEOBJECTDATA> events;
    bool overflow = false;
    uint32_t sequence = 0;
    uint8_t keys[256] = {};
    int lostReads = 0;
};
struct MouseState
{
    bool attached = true;
    bool acquired = false;
    int32_t dx = 0, dy = 0, dz = 0;
    uint8_t buttons[4] = {};
    // A button pressed since the last state read: a press and release between two reads still
    // reads as down once, as DirectInput's buffered data would give it.
    uint8_t pressed[4] = {};
    int lostReads = 0;
    uint32_t cooperativeLevel = 0;
    // The last place an absolute pointer gave since the previous read (with the relative motion
    // after it), and the one the last read handed over.
    bool placed = false;
    MOUSEPLACEMENT placement{};
    bool readPlaced = false;
    MOUSEPLACEMENT readPlacement{};
};

// Heap objects that are never deleted, so they stay valid even for calls made while other statics
// are being destroyed.
std::recursive_mutex& LockObject()
{
    static auto* lock = new std::recursive_mutex();
    return *lock;
}
KeyboardState& KeyboardObject()
{
    static auto* keyboard = new KeyboardState();
    return *keyboard;
}
MouseState& MouseObject()
{
    static auto* mouse = new MouseState();
    return *mouse;
}
std::atomic<void (*)()> g_pollHook{nullptr};

// Runs the hook set by SetInputPollHook; callers invoke it before taking the lock.
void Poll()
{
    if (void (*poll)() = g_pollHook.load())
        poll();
}

// Does nothing unless SDL's video subsystem is initialised.
void SetRelativeMouse(bool on)
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

class CDevice final : public IDirectInputDevice2A
{
public:
    explicit CDevice(int kind) : m_Kind(kind) {}

    // Both interface ids give the same object, with one more reference.
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return kInvalidParam;
        if (iid == IID_IDirectInputDevice2A || iid == IID_IDirectInputDeviceA)
        {
            AddRef();
            *out = static_cast<IDirectInputDevice2A*>(this);
            return S_OK;
        }
        *out = nullptr;
        return kNoInterface;
    }
    uint32_t AddRef() override { return ++m_Refs; }
    // At zero references the device unacquires first, so the shared state is not left acquired by
    // a deleted object.
    uint32_t Release() override
    {
        uint32_t left = --m_Refs;
        if (left == 0)
        {
            Unacquire();
            delete this;
        }
        return left;
    }
    HRESULT SetDataFormat(const DIDATAFORMAT* format) override
    {
        if (!format || format->kind != m_Kind)
            return kInvalidParam;
        m_FormatSet = true;
        return S_OK;
    }
    // Exactly one of exclusive/non-exclusive and one of foreground/background must be set:
    // EXCLUSIVE|FOREGROUND passes, EXCLUSIVE|NONEXCLUSIVE|FOREGROUND fails. Acquire reads the
    // stored level to choose relative mouse mode.
    HRESULT SetCooperativeLevel(HWND, DWORD flags) override
    {
        bool exclusive = flags & DISCL_EXCLUSIVE, shared = flags & DISCL_NONEXCLUSIVE;
        bool fore = flags & DISCL_FOREGROUND, back = flags & DISCL_BACKGROUND;
        if (exclusive == shared || fore == back)
            return kInvalidParam;
        m_Level = flags;
        if (m_Kind == 2)
        {
            std::lock_guard<std::recursive_mutex> guard(LockObject());
            MouseObject().cooperativeLevel = flags;
        }
        return S_OK;
    }
    // The mouse accepts the size and ignores it. Shrinking the keyboard's capacity drops the
    // oldest queued events: with 10 queued and a capacity of 4, the first 6 go.
    HRESULT SetProperty(REFGUIDPROP property, const DIPROPHEADER* header) override
    {
        if (property != DIPROP_BUFFERSIZE || !header || header->dwSize < sizeof(DIPROPDWORD))
            return kInvalidParam;
        if (m_Kind != 1)
            return S_OK;
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        KeyboardObject().capacity = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        while (KeyboardObject().events.size() > KeyboardObject().capacity)
            KeyboardObject().events.pop_front();
        return S_OK;
    }
    // m_Acquired is set even when the shared device is already held (DI_NOEFFECT), so a second
    // device object can read too. Acquiring the mouse discards motion and presses gathered
    // earlier.
    HRESULT Acquire() override
    {
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        if (!m_FormatSet)
            return kInvalidParam;
        m_Acquired = true;
        if (m_Kind == 1)
        {
            if (KeyboardObject().acquired)
                return DI_NOEFFECT;
            KeyboardObject().acquired = true;
        }
        else
        {
            if (MouseObject().acquired)
                return DI_NOEFFECT;
            MouseObject().acquired = true;
            MouseObject().dx = MouseObject().dy = MouseObject().dz = 0;
            std::memset(MouseObject().pressed, 0, sizeof(MouseObject().pressed));
            MouseObject().placed = MouseObject().readPlaced = false;
            SetRelativeMouse(m_Level & DISCL_EXCLUSIVE);
        }
        return S_OK;
    }
    // Clears the shared flag even when another device object still holds m_Acquired; that object
    // then reads kNotAcquired. Unacquiring the keyboard drops its queue and overflow flag.
    HRESULT Unacquire() override
    {
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        if (!m_Acquired)
            return DI_NOEFFECT;
        m_Acquired = false;
        if (m_Kind == 1)
        {
            KeyboardObject().acquired = false;
            KeyboardObject().events.clear();
            KeyboardObject().overflow = false;
        }
        else
        {
            MouseObject().acquired = false;
            if (m_Level & DISCL_EXCLUSIVE)
                SetRelativeMouse(false);
        }
        return S_OK;
    }
    // Keyboard only. *count is the room on entry and the number taken on return: room 8 with 3
    // queued copies 3 and sets 3. With null data the events are still removed and counted.
    HRESULT GetDeviceData(DWORD objectSize, DIDEVICEOBJECTDATA* data, DWORD* count, DWORD) override
    {
        if (!count || objectSize != sizeof(DIDEVICEOBJECTDATA) || m_Kind != 1)
            return kInvalidParam;
        Poll();
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        // Each pending lost read clears both acquisition flags, so the caller has to Acquire
        // again.
        if (KeyboardObject().lostReads > 0)
        {
            --KeyboardObject().lostReads;
            KeyboardObject().acquired = m_Acquired = false;
            *count = 0;
            return kInputLost;
        }
        if (!m_Acquired || !KeyboardObject().acquired)
        {
            *count = 0;
            return kNotAcquired;
        }
        DWORD n = 0;
        while (n < *count && !KeyboardObject().events.empty())
        {
            if (data)
                data[n] = KeyboardObject().events.front();
            KeyboardObject().events.pop_front();
            ++n;
        }
        *count = n;
        // An overflow is reported once, by the first read after it.
        HRESULT result = KeyboardObject().overflow ? DI_BUFFEROVERFLOW : S_OK;
        KeyboardObject().overflow = false;
        return result;
    }
    // The keyboard path gives 0x80 for each key down and does not consume lost reads; the mouse
    // path returns the motion since the last read and zeroes it, so motions of +3 and -1 read as
    // lX 2.
    HRESULT GetDeviceState(DWORD size, void* state) override
    {
        if (!state)
            return kInvalidParam;
        Poll();
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        if (m_Kind == 1)
        {
            if (size != 256)
                return kInvalidParam;
            if (!m_Acquired || !KeyboardObject().acquired)
                return kNotAcquired;
            for (int i = 0; i < 256; ++i)
                static_cast<uint8_t*>(state)[i] = KeyboardObject().keys[i] ? 0x80 : 0;
            return S_OK;
        }
        if (size != sizeof(DIMOUSESTATE))
            return kInvalidParam;
        if (MouseObject().lostReads > 0)
        {
            --MouseObject().lostReads;
            MouseObject().acquired = m_Acquired = false;
            return kInputLost;
        }
        if (!m_Acquired || !MouseObject().acquired)
            return kNotAcquired;
        DIMOUSESTATE s{};
        s.lX = MouseObject().dx;
        s.lY = MouseObject().dy;
        s.lZ = MouseObject().dz;
        for (int i = 0; i < 4; ++i)
            s.rgbButtons[i] = MouseObject().buttons[i] || MouseObject().pressed[i] ? 0x80 : 0;
        MouseObject().dx = MouseObject().dy = MouseObject().dz = 0;
        std::memset(MouseObject().pressed, 0, sizeof(MouseObject().pressed));
        // Moves the placement gathered since the last read to where TakeMousePlacement finds it.
        MouseObject().readPlaced = MouseObject().placed;
        MouseObject().readPlacement = MouseObject().placement;
        MouseObject().placed = false;
        std::memcpy(state, &s, sizeof(s));
        return S_OK;
    }

private:
    ~CDevice() override = default;
    int m_Kind;
    // Starts at 1: the reference handed to the creator.
    uint32_t m_Refs = 1;
    bool m_FormatSet = false;
    bool m_Acquired = false;
    DWORD m_Level = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;
};

// Fills a description of the system keyboard or mouse; the usage page and usages follow the HID
// generic desktop numbering.
void FillInstance(DIDEVICEINSTANCEA& d, bool keyboard)
{
    std::memset(&d, 0, sizeof(d));
    d.dwSize = sizeof(d);
    d.guidInstance = keyboard ? GUID_SysKeyboard : GUID_SysMouse;
    d.guidProduct = d.guidInstance;
    // Type in the low byte, subtype in the next (DirectInput 7 numbering).
    d.dwDevType = keyboard ? (DIDEVTYPE_KEYBOARD | (4 << 8)) : (DIDEVTYPE_MOUSE | (2 << 8));
    std::strcpy(d.tszInstanceName, keyboard ? "Keyboard" : "Mouse");
    std::strcpy(d.tszProductName, keyboard ? "Keyboard" : "Mouse");
    d.wUsagePage = 1;
    d.wUsage = keyboard ? 6 : 2;
}

class CDirectInput final : public TRefCounted<IDirectInput7>
{
public:
    // Lists the mouse, then the keyboard; devType 0 means both, and DIENUM_STOP from the mouse's
    // callback skips the keyboard. The callbacks run outside the lock.
    HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID context, DWORD) override
    {
        if (!callback)
            return kInvalidParam;
        bool keyboard, mouse;
        {
            std::lock_guard<std::recursive_mutex> guard(LockObject());
            keyboard = KeyboardObject().attached;
            mouse = MouseObject().attached;
        }
        DIDEVICEINSTANCEA instance;
        if (mouse && (devType == 0 || devType == DIDEVTYPE_MOUSE))
        {
            FillInstance(instance, false);
            if (callback(&instance, context) == DIENUM_STOP)
                return S_OK;
        }
        if (keyboard && (devType == 0 || devType == DIDEVTYPE_KEYBOARD))
        {
            FillInstance(instance, true);
            callback(&instance, context);
        }
        return S_OK;
    }
    // An unknown id, or a device marked detached, gives kNotFound; the new object carries one
    // reference for the caller.
    HRESULT CreateDevice(REFGUID instance, IDirectInputDeviceA** device, void*) override
    {
        if (!device)
            return kInvalidParam;
        *device = nullptr;
        std::lock_guard<std::recursive_mutex> guard(LockObject());
        int kind = 0;
        if (instance == GUID_SysKeyboard && KeyboardObject().attached)
            kind = 1;
        else if (instance == GUID_SysMouse && MouseObject().attached)
            kind = 2;
        if (!kind)
            return kNotFound;
        CDevice* created = new (std::nothrow) CDevice(kind);
        if (!created)
            return static_cast<HRESULT>(0x8007000Eu);
        *device = created;
        return S_OK;
    }

private:
    ~CDirectInput() override = default;
};
} // namespace

// Accepts versions from 0x0300 up to DIRECTINPUT_VERSION; the result carries one reference for the
// caller.
HRESULT DirectInputCreateA(HINSTANCE, DWORD version, IDirectInputA** out, void*)
{
    if (!out)
        return kInvalidParam;
    *out = nullptr;
    if (version < 0x0300 || version > DIRECTINPUT_VERSION)
        return static_cast<HRESULT>(0x8007047Eu); // old version
    CDirectInput* created = new (std::nothrow) CDirectInput();
    if (!created)
        return static_cast<HRESULT>(0x8007000Eu);
    *out = created;
    return S_OK;
}

namespace
{
// dinput.dll's function, for the programs that look it up by name.
[[maybe_unused]] const bool g_exportsRegistered = [] {
    RegisterSystemLibraryExport("dinput.dll", "DirectInputCreateA", reinterpret_cast<FARPROC>(&DirectInputCreateA));
    return true;
}();
} // namespace

// While the keyboard is not acquired the key array and queue stay untouched. With the queue full
// the key array is still updated, so the state read stays current even though the event is lost.
void InjectKeyEvent(uint8_t scanCode, bool down)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    UpdateSystemKeyState(scanCode, down);
    if (!KeyboardObject().acquired)
        return;
    KeyboardObject().keys[scanCode] = down ? 1 : 0;
    if (KeyboardObject().events.size() >= KeyboardObject().capacity)
    {
        // The buffer keeps the oldest events; later ones are lost and the next read says so.
        KeyboardObject().overflow = true;
        return;
    }
    DIDEVICEOBJECTDATA e;
    e.dwOfs = scanCode;
    e.dwData = down ? 0x80 : 0;
    e.dwTimeStamp = timeGetTime();
    // The first queued event gets sequence 1.
    e.dwSequence = ++KeyboardObject().sequence;
    KeyboardObject().events.push_back(e);
}

void InjectMouseMotion(int dx, int dy)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    MouseState& mouse = MouseObject();
    if (!mouse.acquired)
        return;
    mouse.dx += dx;
    mouse.dy += dy;
    // Motion after a placement is added to it, so afterX and afterY give how far the pointer moved
    // after that place.
    if (mouse.placed)
    {
        mouse.placement.afterX += dx;
        mouse.placement.afterY += dy;
    }
}

// The motion is added before the placement is reset, so it counts in dx and dy but not in afterX
// and afterY; the recursive lock lets InjectMouseMotion lock again.
void InjectMousePlacement(int x, int y, int dx, int dy)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    if (!MouseObject().acquired)
        return;
    InjectMouseMotion(dx, dy);
    MouseObject().placed = true;
    MouseObject().placement = {x, y, 0, 0};
}

// Hands a placement over once; the next call returns false until another state read carries one.
bool TakeMousePlacement(MOUSEPLACEMENT& placement)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    MouseState& mouse = MouseObject();
    if (!mouse.readPlaced)
        return false;
    mouse.readPlaced = false;
    placement = mouse.readPlacement;
    return true;
}

void InjectMouseButton(int button, bool down)
{
    // Only buttons 0 to 3 exist; others are ignored.
    if (button < 0 || button > 3)
        return;
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    if (!MouseObject().acquired)
        return;
    MouseObject().buttons[button] = down ? 1 : 0;
    if (down)
        MouseObject().pressed[button] = 1;
}

void InjectMouseWheel(int dz)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    if (!MouseObject().acquired)
        return;
    MouseObject().dz += dz;
}

void SetInputPollHook(void (*poll)()) { g_pollHook.store(poll); }

// count is how many coming reads fail with kInputLost.
void SetInputLostForTest(bool keyboard, int count)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    (keyboard ? KeyboardObject().lostReads : MouseObject().lostReads) = count;
}

// Detached devices are neither listed nor created; device objects already made keep working.
void SetInputDevicesAttached(bool keyboard, bool mouse)
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    KeyboardObject().attached = keyboard;
    MouseObject().attached = mouse;
}

// Everything else returns to its defaults, attached devices and a zero cooperative level included.
void ResetInputForTest()
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    bool keyboardAcquired = KeyboardObject().acquired, mouseAcquired = MouseObject().acquired;
    size_t capacity = KeyboardObject().capacity;
    KeyboardObject() = KeyboardState();
    MouseObject() = MouseState();
    // Device objects that live on keep their acquisition.
    KeyboardObject().acquired = keyboardAcquired;
    KeyboardObject().capacity = capacity;
    MouseObject().acquired = mouseAcquired;
    ResetSystemKeyState();
}

bool IsKeyboardAcquired()
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    return KeyboardObject().acquired;
}

bool IsMouseAcquired()
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    return MouseObject().acquired;
}

uint32_t GetMouseCooperativeLevel()
{
    std::lock_guard<std::recursive_mutex> guard(LockObject());
    return MouseObject().cooperativeLevel;
}
