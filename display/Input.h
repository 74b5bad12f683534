// The input state written by the message pump every pass and read by everyone, the listener
// slots it calls, and the pump itself.
#pragma once
#include "core/Callback.h"
#include "display/ScreenRect.h"

#include <cstdint>

// The record a listener is called with; it carries nothing: listeners read the globals below,
// which are up to date when they run.
struct CInputEvent
{
};
using CInputListener = CCallback<CInputEvent*>;
using CInputListenerFunction = CFunctionCallback<CInputEvent*>;
using CInputListenerLambda = CLambdaCallback<CInputEvent*>;

extern uint8_t KeyState[256];       // 1 while the key of that scan code is down
extern uint32_t LastScanCode;       // code of the last key event processed
extern int32_t MouseDeltaX, MouseDeltaY, MouseDeltaZ; // movement of this pass
extern int32_t MouseX, MouseY;      // position in pixels, within MouseClampRect: moved by the
                                    // relative motion, put where an absolute pointer places it
extern int32_t MouseWheel;          // sum of MouseDeltaZ since start
extern uint32_t MouseButtons;       // bit n while button n (0 to 3) is down
extern uint32_t MousePreviousButtons;
extern uint32_t MouseLastButton;    // the bit of the last button that changed
extern float MouseSensitivityX, MouseSensitivityY;
extern CScreenRect MouseClampRect;  // inclusive bounds
// Set while a recorded sequence plays the mouse back: the pump still reads the device's
// movement of the pass, but leaves the position and the buttons to the replay, so that a
// replayed press lasts until the replay lets it go.
extern bool MouseReplaying;

// Listener slots: each holds one function object (owned) or null. A slot is read again after
// every call, so a listener may replace or clear a slot.
extern CInputListener* KeyDownListener;
extern CInputListener* KeyUpListener;
extern CInputListener* MouseMoveListener;
extern CInputListener* MousePressListener;
extern CInputListener* MouseReleaseListener;
// Puts a copy of the listener into the slot (null empties it) and deletes the previous one.
void SetInputListener(CInputListener*& slot, const CInputListener* listener);

// One pass of the message pump: reads the keyboard and the mouse into the globals above while
// the window is open, active and not being opened, then dispatches every queued window
// message. WM_QUIT ends the program through the quit handler.
void DXDispatch();

// Where the player's pointer rests while it is an absolute one (a tablet, a virtual machine's or a
// remote desktop's pointer, which places the mouse rather than moving it): true with the place the
// pump gave MouseX and MouseY, until relative motion comes after it.
bool GetAbsolutePointer(int32_t& x, int32_t& y);
// Whether the key of that engine index (display/DirectInput.h) was pressed since the last call for
// it: a press read from the keyboard's buffer, also one let go again within the same read, so that
// a tap shorter than a pass of the pump is not lost. Each press is answered once; a key held down
// is one press.
bool TakeKeyPress(int index);
// Whether the pointer has not moved (no relative motion, no new place on either axis) since the
// player last pressed or let go a mouse button or pressed a key: it rests where it was when the
// player last did something. True before any input.
bool IsPointerStillSinceInput();
// The engine's own move of the mouse (centring it on a change of screen, putting it back where it
// was before a line): MouseX and MouseY become (x, y). The engine cannot move an absolute pointer:
// while there is one, the mouse stays where that pointer rests.
void SetMousePosition(int32_t x, int32_t y);
// Where the player's hand put the pointer: MouseX and MouseY less the engine's own moves of the
// mouse since an absolute pointer last placed it. Two presses made without moving the mouse are
// at the same place here, whatever the engine did with the mouse between them.
void GetPlayerPointer(int32_t& x, int32_t& y);

// What WM_QUIT does: ExitApplication by default. Tests install their own; null restores it.
void SetQuitHandler(void (*handler)(int code));

// Test support: every input global back to its start value, the slots emptied.
void ResetInputStateForTest();
