/*
 * Implements the keyboard functions on one table of US-layout keys, where each row ties a
 * DirectInput scan code to its USB usage id, its virtual key and the characters it types plain and
 * shifted. The input layer calls UpdateSystemKeyState on every key event to keep a 256-byte state
 * by virtual key. GetKeyboardState copies that state out, and ToAscii reads modifiers from the
 * copy the caller passes in. ToAscii asks the installed layout for a key's character, falls back
 * to the table, and turns characters beyond ASCII into the process's code page through UTF-8. One
 * mutex guards both the key state and the installed layout.
 */
#include "platform/input/Keyboard.h"

#include "platform/input/InputEvents.h"
#include "platform/system/CodePage.h"

#include <array>
#include <cstring>
#include <mutex>

namespace
{
// A plain or shifted value of 0 means the key types nothing. A vk of 0 means the key never changes
// the key state and is never found by a virtual-key lookup.
struct KeyRow
{
    uint8_t scan;
    uint8_t usage; // USB usage id
    uint8_t vk;
    char plain;
    char shifted;
};

// The US layout, one row per key of the standard keyboard.
const KeyRow kKeys[] = {
    {0x01, 41, 0x1B, 27, 27},    {0x02, 30, 0x31, '1', '!'}, {0x03, 31, 0x32, '2', '@'},
    {0x04, 32, 0x33, '3', '#'},  {0x05, 33, 0x34, '4', '$'}, {0x06, 34, 0x35, '5', '%'},
    {0x07, 35, 0x36, '6', '^'},  {0x08, 36, 0x37, '7', '&'}, {0x09, 37, 0x38, '8', '*'},
    {0x0A, 38, 0x39, '9', '('},  {0x0B, 39, 0x30, '0', ')'}, {0x0C, 45, 0xBD, '-', '_'},
    {0x0D, 46, 0xBB, '=', '+'},  {0x0E, 42, 0x08, 8, 8},     {0x0F, 43, 0x09, 9, 9},
    {0x10, 20, 'Q', 'q', 'Q'},   {0x11, 26, 'W', 'w', 'W'},  {0x12, 8, 'E', 'e', 'E'},
    {0x13, 21, 'R', 'r', 'R'},   {0x14, 23, 'T', 't', 'T'},  {0x15, 28, 'Y', 'y', 'Y'},
    {0x16, 24, 'U', 'u', 'U'},   {0x17, 12, 'I', 'i', 'I'},  {0x18, 18, 'O', 'o', 'O'},
    {0x19, 19, 'P', 'p', 'P'},   {0x1A, 47, 0xDB, '[', '{'}, {0x1B, 48, 0xDD, ']', '}'},
    {0x1C, 40, 0x0D, 13, 13},    {0x1D, 224, 0x11, 0, 0},    {0x1E, 4, 'A', 'a', 'A'},
    {0x1F, 22, 'S', 's', 'S'},   {0x20, 7, 'D', 'd', 'D'},   {0x21, 9, 'F', 'f', 'F'},
    {0x22, 10, 'G', 'g', 'G'},   {0x23, 11, 'H', 'h', 'H'},  {0x24, 13, 'J', 'j', 'J'},
    {0x25, 14, 'K', 'k', 'K'},   {0x26, 15, 'L', 'l', 'L'},  {0x27, 51, 0xBA, ';', ':'},
    {0x28, 52, 0xDE, '\'', '"'}, {0x29, 53, 0xC0, '`', '~'}, {0x2A, 225, 0x10, 0, 0},
    {0x2B, 49, 0xDC, '\\', '|'}, {0x2C, 29, 'Z', 'z', 'Z'},  {0x2D, 27, 'X', 'x', 'X'},
    {0x2E, 6, 'C', 'c', 'C'},    {0x2F, 25, 'V', 'v', 'V'},  {0x30, 5, 'B', 'b', 'B'},
    {0x31, 17, 'N', 'n', 'N'},   {0x32, 16, 'M', 'm', 'M'},  {0x33, 54, 0xBC, ',', '<'},
    {0x34, 55, 0xBE, '.', '>'},  {0x35, 56, 0xBF, '/', '?'}, {0x36, 229, 0x10, 0, 0},
    {0x37, 85, 0x6A, '*', '*'},  {0x38, 226, 0x12, 0, 0},    {0x39, 44, 0x20, ' ', ' '},
    {0x3A, 57, 0x14, 0, 0},      {0x3B, 58, 0x70, 0, 0},     {0x3C, 59, 0x71, 0, 0},
    {0x3D, 60, 0x72, 0, 0},      {0x3E, 61, 0x73, 0, 0},     {0x3F, 62, 0x74, 0, 0},
    {0x40, 63, 0x75, 0, 0},      {0x41, 64, 0x76, 0, 0},     {0x42, 65, 0x77, 0, 0},
    {0x43, 66, 0x78, 0, 0},      {0x44, 67, 0x79, 0, 0},     {0x45, 83, 0x90, 0, 0},
    {0x46, 71, 0x91, 0, 0},      {0x47, 95, 0x67, '7', '7'}, {0x48, 96, 0x68, '8', '8'},
    {0x49, 97, 0x69, '9', '9'},  {0x4A, 86, 0x6D, '-', '-'}, {0x4B, 92, 0x64, '4', '4'},
    {0x4C, 93, 0x65, '5', '5'},  {0x4D, 94, 0x66, '6', '6'}, {0x4E, 87, 0x6B, '+', '+'},
    {0x4F, 89, 0x61, '1', '1'},  {0x50, 90, 0x62, '2', '2'}, {0x51, 91, 0x63, '3', '3'},
    {0x52, 98, 0x60, '0', '0'},  {0x53, 99, 0x6E, '.', '.'}, {0x56, 100, 0xE2, '\\', '|'},
    {0x57, 68, 0x7A, 0, 0},      {0x58, 69, 0x7B, 0, 0},     {0x64, 104, 0x7C, 0, 0},
    {0x65, 105, 0x7D, 0, 0},     {0x66, 106, 0x7E, 0, 0},    {0x70, 136, 0x15, 0, 0},
    {0x79, 138, 0x1C, 0, 0},     {0x7B, 139, 0x1D, 0, 0},    {0x7D, 137, 0, 0, 0},
    {0x8D, 103, 0, '=', '='},    {0x9C, 88, 0x0D, 13, 13},   {0x9D, 228, 0x11, 0, 0},
    {0xB3, 133, 0x6C, ',', ','}, {0xB5, 84, 0x6F, '/', '/'}, {0xB7, 70, 0x2C, 0, 0},
    {0xB8, 230, 0x12, 0, 0},     {0xC5, 72, 0x13, 0, 0},     {0xC7, 74, 0x24, 0, 0},
    {0xC8, 82, 0x26, 0, 0},      {0xC9, 75, 0x21, 0, 0},     {0xCB, 80, 0x25, 0, 0},
    {0xCD, 79, 0x27, 0, 0},      {0xCF, 77, 0x23, 0, 0},     {0xD0, 81, 0x28, 0, 0},
    {0xD1, 78, 0x22, 0, 0},      {0xD2, 73, 0x2D, 0, 0},     {0xD3, 76, 0x2E, 0, 0},
    {0xDB, 227, 0x5B, 0, 0},     {0xDC, 231, 0x5C, 0, 0},    {0xDD, 101, 0x5D, 0, 0},
};

// Linear search that returns the first matching row, or nullptr for a code not in the table;
// callers treat a null row as a key that does nothing.
const KeyRow* FindScan(uint8_t scan)
{
    for (const KeyRow& row : kKeys)
        if (row.scan == scan)
            return &row;
    return nullptr;
}

// Left and right variants: the key state keeps both and the generic key.
uint8_t SidedVirtualKey(uint8_t scan)
{
    // Only these six scan codes also set a sided key; every other key answers 0 and updates just
    // its generic virtual key.
    switch (scan)
    {
    case 0x2A: return VK_LSHIFT;
    case 0x36: return VK_RSHIFT;
    case 0x1D: return VK_LCONTROL;
    case 0x9D: return VK_RCONTROL;
    case 0x38: return VK_LMENU;
    case 0xB8: return VK_RMENU;
    default: return 0;
    }
}

std::mutex& LockObject()
{
    // The mutex is allocated and never destroyed, so it stays usable even for calls made while
    // static objects are being torn down.
    static auto* lock = new std::mutex();
    return *lock;
}
// Bit 0x80 is set while the key is down; bit 0x01 flips on each press.
std::array<BYTE, 256> g_vkState{};
// Null means ToAscii uses UsKeyboardLayout.
KeyboardLayoutFunction g_layout = nullptr;
} // namespace

// Called by the input layer for every key event, acquired or not: the system keyboard state.
void UpdateSystemKeyState(uint8_t scanCode, bool down)
{
    std::lock_guard<std::mutex> guard(LockObject());
    const KeyRow* row = FindScan(scanCode);
    // Unknown keys and rows without a virtual key leave the state unchanged.
    if (!row || !row->vk)
        return;
    auto set = [&](uint8_t vk) {
        if (down)
        {
            // The toggle flips only when the key goes from up to down, so repeated down events
            // while held do not flip it. Caps lock as an example: press 0x00→0x81, release →0x01,
            // press →0x80.
            if (!(g_vkState[vk] & 0x80))
                g_vkState[vk] ^= 0x01; // toggle on each press
            g_vkState[vk] |= 0x80;
        }
        else
            g_vkState[vk] &= static_cast<BYTE>(~0x80);
    };
    set(row->vk);
    // For example, left shift (0x2A) sets both VK_SHIFT and VK_LSHIFT.
    if (uint8_t sided = SidedVirtualKey(scanCode))
        set(sided);
    if (!down && (row->vk == VK_SHIFT || row->vk == VK_CONTROL || row->vk == VK_MENU))
    {
        // The generic key stays down while the other side is held.
        uint8_t left = row->vk == VK_SHIFT ? VK_LSHIFT : row->vk == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
        // This relies on each right variant being the left one plus 1 (0xA0/0xA1, 0xA2/0xA3,
        // 0xA4/0xA5).
        uint8_t right = static_cast<uint8_t>(left + 1);
        // Example: left shift is held while right shift is pressed and released. The release
        // clears VK_SHIFT, but VK_LSHIFT still has 0x80 set, so VK_SHIFT is put back down.
        if ((g_vkState[left] | g_vkState[right]) & 0x80)
            g_vkState[row->vk] |= 0x80;
    }
}

void ResetSystemKeyState()
{
    std::lock_guard<std::mutex> guard(LockObject());
    g_vkState.fill(0);
}

bool GetKeyboardState(BYTE* state)
{
    // The caller's buffer must hold 256 bytes.
    if (!state)
        return false;
    std::lock_guard<std::mutex> guard(LockObject());
    std::memcpy(state, g_vkState.data(), 256);
    return true;
}

UINT MapVirtualKeyA(UINT code, UINT mapType)
{
    if (mapType == MAPVK_VK_TO_VSC)
    {
        // The generic shift, control and alt keys map to their left-side scan codes.
        if (code == VK_LSHIFT || code == VK_SHIFT)
            return 0x2A;
        if (code == VK_RSHIFT)
            return 0x36;
        if (code == VK_LCONTROL || code == VK_CONTROL)
            return 0x1D;
        if (code == VK_LMENU || code == VK_MENU)
            return 0x38;
        // The first row with this vk wins, and a code of 0 never matches. Example: VK 0x26 is
        // found on row 0xC8 and answers 0x48.
        for (const KeyRow& row : kKeys)
            if (row.vk == code && code != 0)
                return row.scan & 0x7F; // the scan code without the extended mark
        return 0;
    }
    if (mapType == MAPVK_VSC_TO_VK)
    {
        // Only the low byte of the code is looked up.
        const KeyRow* row = FindScan(static_cast<uint8_t>(code & 0xFF));
        return row ? row->vk : 0;
    }
    // Any other map type answers 0.
    return 0;
}

uint32_t UsKeyboardLayout(uint8_t scanCode, bool shifted)
{
    const KeyRow* row = FindScan(scanCode);
    if (!row)
        return 0;
    // Casting through uint8_t keeps a char value from being sign-extended.
    return static_cast<uint8_t>(shifted ? row->shifted : row->plain);
}

void SetKeyboardLayout(KeyboardLayoutFunction layout)
{
    std::lock_guard<std::mutex> guard(LockObject());
    g_layout = layout;
}

int ToAscii(UINT virtualKey, UINT scanCode, const BYTE* keyState, WORD* result, UINT /*flags*/)
{
    if (!result)
        return 0;
    uint8_t scan = static_cast<uint8_t>(scanCode & 0xFF);
    // The scan code takes priority over the virtual key; the virtual key is only mapped when the
    // scan code is 0 or not in the table.
    const KeyRow* row = scan ? FindScan(scan) : nullptr;
    if (!row && virtualKey)
    {
        scan = static_cast<uint8_t>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
        row = scan ? FindScan(scan) : nullptr;
    }
    if (!row)
        return 0;
    // Modifiers come from the caller's keyState, not from g_vkState; a null keyState means no
    // modifiers are active.
    bool shift = keyState && (keyState[VK_SHIFT] & 0x80);
    bool caps = keyState && (keyState[VK_CAPITAL] & 0x01);
    bool control = keyState && (keyState[VK_CONTROL] & 0x80);
    bool alt = keyState && (keyState[VK_MENU] & 0x80);
    // Example: control with C (vk 0x43) types 3. When alt is also held, the key falls through to
    // the layout instead.
    if (control && !alt)
    {
        // Control with a letter types its control character.
        if (row->vk >= 'A' && row->vk <= 'Z')
        {
            *result = static_cast<WORD>(row->vk - 'A' + 1);
            return 1;
        }
    }
    KeyboardLayoutFunction layout;
    {
        std::lock_guard<std::mutex> guard(LockObject());
        // The layout is copied while the lock is held and called after it is released.
        layout = g_layout ? g_layout : UsKeyboardLayout;
    }
    uint32_t plain = layout(scan, false);
    if (plain == 0)
        plain = UsKeyboardLayout(scan, false);
    if (plain == 0)
        return 0;
    uint32_t c = plain;
    // Letters are a–z and the range 0xE0–0xFE except 0xF7. Shift and caps lock cancel each other
    // out, and a letter is uppercased by subtracting 32 (for example 'a'→'A', 0xE9→0xC9).
    bool letter = (plain >= 'a' && plain <= 'z') || (plain >= 0xE0 && plain <= 0xFE && plain != 0xF7);
    if (letter)
    {
        if (shift != caps)
            c = plain >= 'a' && plain <= 'z' ? plain - 32 : plain - 0x20;
    }
    else if (shift)
    {
        uint32_t s = layout(scan, true);
        // The US shifted character is used only when the plain character is ASCII, so a non-US key
        // whose layout gives no shifted character keeps its plain one.
        if (s == 0 && plain < 0x80)
            s = UsKeyboardLayout(scan, true);
        if (s)
            c = s;
    }
    if (c < 0x80)
    {
        *result = static_cast<WORD>(c);
        return 1;
    }
    // Outside ASCII: the character in the process's code page, when it has one.
    std::string utf8;
    // UTF-8 uses two bytes below 0x800 and three below 0x10000; higher values are refused.
    // Example: 0xE9 becomes 0xC3 0xA9.
    if (c < 0x800)
    {
        utf8 += static_cast<char>(0xC0 | (c >> 6));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        utf8 += static_cast<char>(0xE0 | (c >> 12));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
        return 0;
    std::string narrow = FromUtf8(utf8);
    // A lone '?' is taken to mean the code page lacks the character.
    if (narrow.size() == 1 && narrow[0] != '?')
    {
        *result = static_cast<uint8_t>(narrow[0]);
        return 1;
    }
    // The first byte goes in the low half of the word and the second in the high half; the
    // function answers 2.
    if (narrow.size() == 2)
    {
        // A double-byte character: both bytes in the result word.
        *result = static_cast<WORD>(static_cast<uint8_t>(narrow[0]) | (static_cast<uint8_t>(narrow[1]) << 8));
        return 2;
    }
    return 0;
}

uint8_t ScanCodeFromUsbUsage(int usage)
{
    // Answers the first row with this usage id, or 0 when no row has it.
    for (const KeyRow& row : kKeys)
        if (row.usage == usage)
            return row.scan;
    return 0;
}

int UsbUsageFromScanCode(uint8_t scanCode)
{
    const KeyRow* row = FindScan(scanCode);
    // Answers usage 0 for a scan code that is not in the table.
    return row ? row->usage : 0;
}
