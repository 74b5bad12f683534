#include "display/Input.h"

#include "core/Entry.h"
#include "display/DirectInput.h"
#include "display/DirectXException.h"
#include "display/Window.h"
#include "platform/system/DirectXErrors.h"

#include <cstring>

uint8_t KeyState[256] = {};
uint32_t LastScanCode = 0;
int32_t MouseDeltaX = 0, MouseDeltaY = 0, MouseDeltaZ = 0;
int32_t MouseX = 0, MouseY = 0;
int32_t MouseWheel = 0;
uint32_t MouseButtons = 0;
uint32_t MousePreviousButtons = 0;
uint32_t MouseLastButton = 0;
bool MouseReplaying = false;
float MouseSensitivityX = 1.0f, MouseSensitivityY = 1.0f;
CScreenRect MouseClampRect;

CInputListener* KeyDownListener = nullptr;
CInputListener* KeyUpListener = nullptr;
CInputListener* MouseMoveListener = nullptr;
CInputListener* MousePressListener = nullptr;
CInputListener* MouseReleaseListener = nullptr;

namespace
{
void (*g_quitHandler)(int) = nullptr;

// Where an absolute pointer put the mouse last, while no relative motion came after it.
bool g_pointerAbsolute = false;
int32_t g_pointerX = 0, g_pointerY = 0;
// The passes in which the pointer moved, and their count at the player's last press or release
// of a button or press of a key.
uint32_t g_pointerMoves = 0;
uint32_t g_pointerMovesAtInput = 0;
// The engine's own moves of the mouse (SetMousePosition) added up since an absolute pointer last
// placed it.
int32_t g_engineMoveX = 0, g_engineMoveY = 0;

// The keys pressed since TakeKeyPress last asked for them, by scan code.
uint8_t g_keyPresses[256] = {};

// Messages dispatched in one pass at most, so that a procedure that keeps posting cannot hold
// the loop; the rest wait for the next pass.
constexpr int kMessagesPerPass = 4096;

struct ListenerRelease
{
    ~ListenerRelease()
    {
        for (CInputListener** slot :
             {&KeyDownListener, &KeyUpListener, &MouseMoveListener, &MousePressListener, &MouseReleaseListener})
        {
            delete *slot;
            *slot = nullptr;
        }
    }
} g_listenerRelease;

void Notify(CInputListener* const& slot)
{
    CInputEvent event;
    if (slot)
        slot->Call(&event);
}

bool IsTransientInputError(HRESULT hr) { return hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED; }

void ReadKeyboard(IDirectInputDevice2A* keyboard)
{
    DIDEVICEOBJECTDATA events[256];
    DWORD count = 256;
    HRESULT hr = keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), events, &count, 0);
    // A lost or unacquired device is acquired and read again, a bounded number of times; when
    // it stays lost this pass reads nothing from it.
    for (int attempt = 0; attempt < TRANSIENT_RETRY_LIMIT && IsTransientInputError(hr); ++attempt)
    {
        keyboard->Acquire();
        count = 256;
        hr = keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), events, &count, 0);
    }
    if (IsTransientInputError(hr))
        return;
    if (FAILED(hr))
        ThrowDirectInputError("DXDispatch, keyboard handling", hr);
    for (DWORD i = 0; i < count && i < 256; ++i)
    {
        uint32_t code = events[i].dwOfs & 0xFF;
        const bool wasDown = KeyState[code] != 0;
        KeyState[code] = events[i].dwData ? 1 : 0;
        LastScanCode = code;
        if (events[i].dwData & 0x80)
        {
            if (!wasDown)
                g_keyPresses[code] = 1;
            g_pointerMovesAtInput = g_pointerMoves;
            Notify(KeyDownListener);
        }
        else
            Notify(KeyUpListener);
    }
}

void ReadMouse(IDirectInputDevice2A* mouse)
{
    DIMOUSESTATE state{};
    HRESULT hr = mouse->GetDeviceState(sizeof(state), &state);
    for (int attempt = 0; attempt < TRANSIENT_RETRY_LIMIT && IsTransientInputError(hr); ++attempt)
    {
        mouse->Acquire();
        hr = mouse->GetDeviceState(sizeof(state), &state);
    }
    if (IsTransientInputError(hr))
        return;
    if (FAILED(hr))
        ThrowDirectInputError("DXDispatch, mouse handling", hr);
    MouseDeltaX = state.lX;
    MouseDeltaY = state.lY;
    MouseDeltaZ = state.lZ;
    // An absolute pointer (a tablet, a remote desktop's pointer) places the mouse where it is;
    // relative motion goes on from there.
    MOUSEPLACEMENT placement{};
    const bool placed = TakeMousePlacement(placement);
    if (state.lX || state.lY || state.lZ || placed)
        Notify(MouseMoveListener);
    if (MouseReplaying)
        return;
    if (placed)
    {
        g_engineMoveX = g_engineMoveY = 0;
        MouseX = placement.x + static_cast<int32_t>(MouseSensitivityX * static_cast<float>(placement.afterX));
        MouseY = placement.y + static_cast<int32_t>(MouseSensitivityY * static_cast<float>(placement.afterY));
    }
    else
    {
        MouseX += static_cast<int32_t>(MouseSensitivityX * static_cast<float>(state.lX));
        MouseY += static_cast<int32_t>(MouseSensitivityY * static_cast<float>(state.lY));
    }
    if (MouseX < MouseClampRect.left)
        MouseX = MouseClampRect.left;
    else if (MouseX > MouseClampRect.right)
        MouseX = MouseClampRect.right;
    if (MouseY < MouseClampRect.top)
        MouseY = MouseClampRect.top;
    else if (MouseY > MouseClampRect.bottom)
        MouseY = MouseClampRect.bottom;
    // The pointer moved: relative motion, or an absolute pointer placed somewhere new (on either
    // axis).
    const bool wasAbsolute = g_pointerAbsolute;
    if (state.lX || state.lY || (placed && (!wasAbsolute || MouseX != g_pointerX || MouseY != g_pointerY)))
        ++g_pointerMoves;
    // The pointer is an absolute one while its last motion was a placement.
    if (placed)
    {
        g_pointerAbsolute = placement.afterX == 0 && placement.afterY == 0;
        g_pointerX = MouseX;
        g_pointerY = MouseY;
    }
    else if (state.lX || state.lY)
        g_pointerAbsolute = false;
    MouseWheel += state.lZ;
    uint32_t buttons = 0;
    for (int n = 0; n < 4; ++n)
        if (state.rgbButtons[n] & 0x80)
            buttons |= 1u << n;
    MouseButtons = buttons;
    for (int n = 0; n < 4; ++n)
    {
        uint32_t bit = 1u << n;
        if ((MouseButtons & bit) && !(MousePreviousButtons & bit))
        {
            MouseLastButton = bit;
            g_pointerMovesAtInput = g_pointerMoves;
            Notify(MousePressListener);
        }
        else if (!(MouseButtons & bit) && (MousePreviousButtons & bit))
        {
            MouseLastButton = bit;
            g_pointerMovesAtInput = g_pointerMoves;
            Notify(MouseReleaseListener);
        }
    }
    MousePreviousButtons = MouseButtons;
}
} // namespace

void SetInputListener(CInputListener*& slot, const CInputListener* listener)
{
    CInputListener* copy = listener ? static_cast<CInputListener*>(listener->Clone()) : nullptr;
    delete slot;
    slot = copy;
}

void DXDispatch()
{
    CDirectDrawWindow* window = CDirectDrawWindow::GetWindow();
    if (window && window->active && !window->opening)
    {
        if (IDirectInputDevice2A* keyboard = GetKeyboardDevice().device)
            ReadKeyboard(keyboard);
        if (IDirectInputDevice2A* mouse = GetMouseDevice().device)
            ReadMouse(mouse);
    }
    MSG msg;
    for (int n = 0; n < kMessagesPerPass && PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); ++n)
    {
        int result = GetMessageA(&msg, nullptr, 0, 0);
        if (result == 0)
        {
            if (g_quitHandler)
                g_quitHandler(0);
            else
                ExitApplication(0);
            return;
        }
        if (result < 0)
            return;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void SetQuitHandler(void (*handler)(int code)) { g_quitHandler = handler; }

bool GetAbsolutePointer(int32_t& x, int32_t& y)
{
    if (!g_pointerAbsolute)
        return false;
    x = g_pointerX;
    y = g_pointerY;
    return true;
}

void SetMousePosition(int32_t x, int32_t y)
{
    const int32_t oldX = MouseX, oldY = MouseY;
    MouseX = g_pointerAbsolute ? g_pointerX : x;
    MouseY = g_pointerAbsolute ? g_pointerY : y;
    g_engineMoveX += MouseX - oldX;
    g_engineMoveY += MouseY - oldY;
}

void GetPlayerPointer(int32_t& x, int32_t& y)
{
    x = MouseX - g_engineMoveX;
    y = MouseY - g_engineMoveY;
}

bool TakeKeyPress(int index)
{
    if (index <= 0 || index >= KEY_INDEX_COUNT || !KeyCodes)
        return false;
    uint8_t& pressed = g_keyPresses[KeyCodes[index]];
    const bool answer = pressed != 0;
    pressed = 0;
    return answer;
}

bool IsPointerStillSinceInput() { return g_pointerMoves == g_pointerMovesAtInput; }

void ResetInputStateForTest()
{
    std::memset(KeyState, 0, sizeof(KeyState));
    std::memset(g_keyPresses, 0, sizeof(g_keyPresses));
    LastScanCode = 0;
    MouseDeltaX = MouseDeltaY = MouseDeltaZ = 0;
    MouseX = MouseY = MouseWheel = 0;
    MouseButtons = MousePreviousButtons = MouseLastButton = 0;
    MouseReplaying = false;
    MouseSensitivityX = MouseSensitivityY = 1.0f;
    MouseClampRect = CScreenRect();
    g_pointerAbsolute = false;
    g_pointerX = g_pointerY = 0;
    g_pointerMoves = g_pointerMovesAtInput = 0;
    g_engineMoveX = g_engineMoveY = 0;
    for (CInputListener** slot :
         {&KeyDownListener, &KeyUpListener, &MouseMoveListener, &MousePressListener, &MouseReleaseListener})
        SetInputListener(*slot, nullptr);
}
