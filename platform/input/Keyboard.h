// The Win32 keyboard functions of text entry: the keyboard state by virtual key, the mapping
// between virtual keys and scan codes, and the character a key types in the keyboard layout.
#pragma once
#include "platform/system/Types.h"

#include <cstdint>

using UINT = uint32_t;

constexpr UINT MAPVK_VK_TO_VSC = 0;
constexpr UINT MAPVK_VSC_TO_VK = 1;

constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_F4 = 0x73;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;

// 256 bytes by virtual key: bit 0x80 while the key is down, bit 0x01 toggled (caps lock).
bool GetKeyboardState(BYTE* state);
// MAPVK_VK_TO_VSC: the scan code of a virtual key; MAPVK_VSC_TO_VK: the virtual key of a scan
// code (left and right shift, control and alt give the generic key). 0 when none.
UINT MapVirtualKeyA(UINT code, UINT mapType);
// Translates a key into its character in the layout: answers 1 and writes the character (in
// the process's code page) into *result, or 0 when the key types nothing. Control keys type
// their control character (enter 13, backspace 8, tab 9, escape 27).
int ToAscii(UINT virtualKey, UINT scanCode, const BYTE* keyState, WORD* result, UINT flags);

// The layout: the Unicode character a scan code types without (shifted false) or with shift.
// The window layer installs one read from the system; without it a US layout is used.
using KeyboardLayoutFunction = uint32_t (*)(uint8_t scanCode, bool shifted);
void SetKeyboardLayout(KeyboardLayoutFunction layout);
uint32_t UsKeyboardLayout(uint8_t scanCode, bool shifted);

// Between the system's key numbers (USB usage ids, as SDL numbers them) and scan codes.
uint8_t ScanCodeFromUsbUsage(int usage);
int UsbUsageFromScanCode(uint8_t scanCode);
