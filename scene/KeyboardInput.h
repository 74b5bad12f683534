// Keyboard entry for interface items.
//
// While at least one keyboard receiver lives, the one CKeyboardInput object replaces the display
// layer's key-down and key-up listeners (and puts the earlier ones back when the last receiver
// goes). Each key press becomes one code in a queue of 256: the special keys of the edit table
// give edit codes 1 to 15, any other key the character the keyboard layout gives it (32 to 255).
// The last code pushed repeats every 200 ms while its key stays down. The receiver that holds the
// focus reads the queue in its update; at most one receiver has the focus.
#pragma once
#include "display/Input.h"
#include "scene/Item.h"

#include <cstdint>

// The codes a special key pushes.
enum KeyboardEditCode : int32_t
{
    EDIT_NONE = 0,
    EDIT_BACKSPACE = 1,
    EDIT_ERASE = 2,
    EDIT_ENTER = 3,
    EDIT_HOME = 4,
    EDIT_END = 5,
    EDIT_NUMPAD_ENTER = 6,
    EDIT_LEFT = 7,
    EDIT_RIGHT = 8,
    EDIT_UP = 9,
    EDIT_DOWN = 10,
    EDIT_INSERT = 11,
    EDIT_PAGE_UP = 12,
    EDIT_PAGE_DOWN = 13,
    EDIT_TAB = 14,
    EDIT_ESCAPE = 15,
};

class CKeyboardInput
{
public:
    static constexpr int32_t QUEUE_SIZE = 256;
    static constexpr uint32_t REPEAT_DELAY = 200; // ms a held key waits before it repeats

    // The object, made when missing: the display layer's key listeners are saved and replaced
    // by this object's, and the queue starts empty. Null only when it cannot be allocated.
    static CKeyboardInput* Get();
    // The object, or null when none lives; never makes it.
    static CKeyboardInput* Peek();
    // Puts the saved listeners back and deletes the object; nothing when none lives.
    static void Release();

    // The queue emptied and zeroed.
    void Clear();
    // Appends a code (0 is ignored) and makes it the repeating code. A full queue moves its unread
    // codes to the front first; a full queue of which nothing was read drops the code.
    void Push(int32_t code);
    // The next unread code, or 0 when all were read.
    int32_t Pop();
    // Pushes the repeating code again once more than 200 ms passed since it was last pushed. Time
    // in ms, measured against one last time shared by the whole program.
    void Repeat(uint32_t time);

    // The listeners: a key pressed (the display layer's last scan code) pushes its code; the
    // repeating key released stops the repeat.
    void OnKeyDown();
    void OnKeyUp();

    // The edit code of an engine key index, 0 for a key outside the edit table.
    static int32_t EditCodeOfKey(int32_t keyIndex);
    // The number of codes waiting to be read.
    int32_t GetUnreadCount() const { return m_nCount - m_nReadPos; }
    // Test support: the program-wide last time of Repeat forgotten, as at start.
    static void ResetRepeatClockForTest();

    bool m_bEnabled = true;
    int32_t m_nCount = 0;
    int32_t m_nReadPos = 0;
    int32_t m_nRepeatCode = 0;
    int32_t m_nRepeatKey = 0;
    uint32_t m_nRepeatTime = 0;
    int32_t m_Queue[QUEUE_SIZE] = {};
    CInputListener* m_pSavedKeyDown = nullptr; // owned copies; null when the slot was empty
    CInputListener* m_pSavedKeyUp = nullptr;

private:
    CKeyboardInput() = default;
    ~CKeyboardInput();
    CKeyboardInput(const CKeyboardInput&) = delete;
    CKeyboardInput& operator=(const CKeyboardInput&) = delete;
};

// The base of the items that read the keyboard (kind 4). The last receiver initialised, or the
// last given the focus, holds it; releasing it leaves none focused.
class CKeyboardReceiverItem : public CItem
{
public:
    CKeyboardReceiverItem();
    ~CKeyboardReceiverItem() override;

    // Takes the focus from the focused receiver and counts this receiver; the first one counted
    // makes the keyboard input object.
    bool Init(const char* name, float x, float y, float width, float height) override;
    // Gives up the focus when it holds it; the first release of a counted receiver uncounts it,
    // and the last one uncounted deletes the keyboard input object.
    void Release() override;
    // When enabled: the item's update and, when focused, the keyboard.
    void Update(int32_t time) override;

    virtual bool HasFocus() { return m_bHasFocus; }
    // True takes the focus from the focused receiver; the flag is stored either way.
    virtual void SetFocus(bool flag);
    // Reads the keyboard in this frame: the repeat only, here.
    virtual void OnKeyboard(int32_t time);

    // The focused receiver (null when none) and the number of receivers counted.
    static CKeyboardReceiverItem* GetFocused();
    static int32_t GetReceiverCount();

protected:
    bool m_bHasFocus = false;

private:
    bool m_bCounted = false;
};
