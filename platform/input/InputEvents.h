// Raw input reaching the DirectInput-shaped devices. The window layer's event pump feeds
// these from the system's events; tests call them directly.
#pragma once
#include <cstdint>

// A key by its DirectInput scan code (extended keys carry 0x80).
void InjectKeyEvent(uint8_t scanCode, bool down);
// Relative motion in mickeys.
void InjectMouseMotion(int dx, int dy);
// An absolute pointer (a tablet, a virtual machine's or a remote desktop's pointer) placed the
// mouse at (x, y), in client pixels of the window it is over, moving it by (dx, dy) pixels: the
// move counts as motion, and the place goes with the next state read (TakeMousePlacement).
void InjectMousePlacement(int x, int y, int dx, int dy);
// Button 0 left, 1 right, 2 middle, 3 the fourth button.
void InjectMouseButton(int button, bool down);
// Wheel motion in DirectInput units (120 per notch; positive away from the user).
void InjectMouseWheel(int dz);

// The window layer installs a poll that brings pending system events in before a device is
// read; null removes it.
void SetInputPollHook(void (*poll)());

// Test control.
// Makes the next `count` reads of the keyboard (or mouse) answer DIERR_INPUTLOST; the device
// is unacquired as a lost device is.
void SetInputLostForTest(bool keyboard, int count);
// Which devices the enumeration reports (both by default).
void SetInputDevicesAttached(bool keyboard, bool mouse);
// Empties every buffer and state and reattaches both devices.
void ResetInputForTest();
// True while the named device is acquired.
bool IsKeyboardAcquired();
bool IsMouseAcquired();
// The cooperative level last set on the mouse (0 before any).
uint32_t GetMouseCooperativeLevel();

// Capacity of the keyboard buffer when no buffer size property was set.
constexpr int DEFAULT_KEYBOARD_BUFFER = 256;
