/*
 * Keeps one keyboard object that takes over the display layer's key listeners while any receiver
 * is counted. The free listener functions forward to that object through g_input, so they do
 * nothing once it is gone. A key down maps the last scan code to an engine key index, then to an
 * edit code or a character, and appends it to a first-in first-out queue; Repeat appends the last
 * code again while its key is held. Receivers count themselves in Init and uncount in Release, and
 * the last one uncounted deletes the object; the focused receiver is kept in g_focused.
 */
#include "scene/KeyboardInput.h"

#include "display/DirectInput.h"
#include "display/Input.h"

#include <cstring>
#include <new>

namespace
{
CKeyboardInput* g_input = nullptr;

// The last time Repeat was given, shared by the whole program; unset until the first call.
bool g_repeatClockSet = false;
uint32_t g_repeatLastTime = 0;

CKeyboardReceiverItem* g_focused = nullptr;
int32_t g_receiverCount = 0;

// The special keys by engine key index.
struct EditKey
{
    int32_t keyIndex;
    int32_t code;
};
constexpr EditKey kEditKeys[] = {
    {14, EDIT_BACKSPACE}, {117, EDIT_ERASE},    {28, EDIT_ENTER},      {108, EDIT_HOME},  {113, EDIT_END},
    {102, EDIT_NUMPAD_ENTER}, {111, EDIT_LEFT}, {112, EDIT_RIGHT},     {109, EDIT_UP},    {114, EDIT_DOWN},
    {116, EDIT_INSERT},   {110, EDIT_PAGE_UP},  {115, EDIT_PAGE_DOWN}, {15, EDIT_TAB},    {1, EDIT_ESCAPE},
};

void KeyDownListenerFunction(CInputEvent*)
{
    if (g_input)
        g_input->OnKeyDown();
}

void KeyUpListenerFunction(CInputEvent*)
{
    if (g_input)
        g_input->OnKeyUp();
}

// The clone is owned by the keyboard object and deleted with it, so the saved listener outlives
// what is later set in the slot.
CInputListener* CopyOf(const CInputListener* listener)
{
    return listener ? static_cast<CInputListener*>(listener->Clone()) : nullptr;
}
} // namespace

CKeyboardInput* CKeyboardInput::Get()
{
    if (g_input)
        return g_input;
    // On failure nothing is saved or replaced.
    CKeyboardInput* input = new (std::nothrow) CKeyboardInput();
    if (!input)
        return nullptr;
    input->m_pSavedKeyDown = CopyOf(KeyDownListener);
    input->m_pSavedKeyUp = CopyOf(KeyUpListener);
    const CInputListenerFunction down(&KeyDownListenerFunction);
    const CInputListenerFunction up(&KeyUpListenerFunction);
    SetInputListener(KeyDownListener, &down);
    SetInputListener(KeyUpListener, &up);
    input->Clear();
    // Set last: until then the forwarding functions just installed call nothing.
    g_input = input;
    return input;
}

CKeyboardInput* CKeyboardInput::Peek() { return g_input; }

void CKeyboardInput::Release()
{
    if (!g_input)
        return;
    CKeyboardInput* input = g_input;
    // Cleared before the listeners are restored and the object deleted, so a forwarded key event
    // never reaches a deleted object.
    g_input = nullptr;
    SetInputListener(KeyDownListener, input->m_pSavedKeyDown);
    SetInputListener(KeyUpListener, input->m_pSavedKeyUp);
    delete input;
}

CKeyboardInput::~CKeyboardInput()
{
    delete m_pSavedKeyDown;
    delete m_pSavedKeyUp;
}

void CKeyboardInput::Clear()
{
    m_nCount = 0;
    m_nReadPos = 0;
    std::memset(m_Queue, 0, sizeof m_Queue);
}

void CKeyboardInput::Push(int32_t code)
{
    if (code == 0)
        return;
    if (m_nCount == QUEUE_SIZE)
    {
        if (m_nReadPos == 0)
            return;
        // Room is made by moving the unread codes to the front.
        std::memmove(m_Queue, m_Queue + m_nReadPos, size_t(m_nCount - m_nReadPos) * sizeof m_Queue[0]);
        std::memset(m_Queue + (m_nCount - m_nReadPos), 0, size_t(m_nReadPos) * sizeof m_Queue[0]);
        m_nCount -= m_nReadPos;
        m_nReadPos = 0;
    }
    m_Queue[m_nCount++] = code;
    // Every push, a repeat included, restarts the wait, so a held key repeats once per interval of
    // more than 200 ms.
    m_nRepeatCode = code;
    m_nRepeatTime = 0;
}

int32_t CKeyboardInput::Pop()
{
    if (m_nReadPos == m_nCount)
        return 0;
    const int32_t code = m_Queue[m_nReadPos];
    m_Queue[m_nReadPos++] = 0;
    // Once all are read both go back to 0, so the queue restarts at the front without moving
    // codes.
    if (m_nReadPos == m_nCount)
        m_nReadPos = m_nCount = 0;
    return code;
}

void CKeyboardInput::Repeat(uint32_t time)
{
    if (!m_bEnabled)
        return;
    if (!g_repeatClockSet)
    {
        // The first call only sets the clock, so it counts no elapsed time.
        g_repeatLastTime = time;
        g_repeatClockSet = true;
    }
    if (m_nRepeatCode != 0)
    {
        // Unsigned arithmetic: after a push at 1000, calls at 1150 and 1260 add 150 then 110; 260
        // exceeds 200 and pushes again.
        m_nRepeatTime += time - g_repeatLastTime;
        if (m_nRepeatTime > REPEAT_DELAY)
            Push(m_nRepeatCode);
    }
    // Advanced even with no repeating code, so time before a key press is never counted for it.
    g_repeatLastTime = time;
}

void CKeyboardInput::ResetRepeatClockForTest()
{
    g_repeatClockSet = false;
    g_repeatLastTime = 0;
}

int32_t CKeyboardInput::EditCodeOfKey(int32_t keyIndex)
{
    for (const EditKey& key : kEditKeys)
        if (key.keyIndex == keyIndex)
            return key.code;
    return EDIT_NONE;
}

void CKeyboardInput::OnKeyDown()
{
    if (!m_bEnabled)
        return;
    // The layout's character comes as a signed byte: 128 to 255 arrive negative.
    const int32_t character = GetCharFromScanCode() & 0xFF;
    const int32_t keyIndex = KeyIndices ? KeyIndices[LastScanCode & 0xFF] : 0;
    // An edit key wins over its character: index 28 pushes EDIT_ENTER. Other characters below 32
    // are dropped.
    if (const int32_t code = EditCodeOfKey(keyIndex))
    {
        m_nRepeatKey = keyIndex;
        Push(code);
    }
    else if (character >= 32)
    {
        m_nRepeatKey = keyIndex;
        Push(character);
    }
}

// Not gated by m_bEnabled, so releasing the key stops its repeat even while disabled.
void CKeyboardInput::OnKeyUp()
{
    const int32_t keyIndex = KeyIndices ? KeyIndices[LastScanCode & 0xFF] : 0;
    if (keyIndex == m_nRepeatKey)
    {
        m_nRepeatCode = 0;
        m_nRepeatKey = 0;
    }
}

CKeyboardReceiverItem::CKeyboardReceiverItem() : CItem(KIND_KEYBOARD_RECEIVER) {}

CKeyboardReceiverItem::~CKeyboardReceiverItem() { CKeyboardReceiverItem::Release(); }

bool CKeyboardReceiverItem::Init(const char* name, float x, float y, float width, float height)
{
    if (!CItem::Init(name, x, y, width, height))
        return false;
    SetFocus(true);
    // The flag keeps a second Init from counting this receiver twice.
    if (!m_bCounted)
    {
        CKeyboardInput::Get();
        m_bCounted = true;
        ++g_receiverCount;
    }
    return true;
}

void CKeyboardReceiverItem::Release()
{
    CItem::Release();
    if (g_focused == this)
        g_focused = nullptr;
    m_bHasFocus = false;
    if (m_bCounted)
    {
        m_bCounted = false;
        if (--g_receiverCount == 0)
            CKeyboardInput::Release();
    }
}

void CKeyboardReceiverItem::Update(int32_t time)
{
    // A disabled receiver skips the base update too, so its last update time stays as it was.
    if (!m_bEnabled)
        return;
    CItem::Update(time);
    if (HasFocus())
        OnKeyboard(time);
}

void CKeyboardReceiverItem::SetFocus(bool flag)
{
    if (flag)
    {
        // The previous holder's flag is cleared directly, bypassing its SetFocus override.
        if (g_focused && g_focused != this)
            g_focused->m_bHasFocus = false;
        g_focused = this;
    }
    // False leaves g_focused as it is; only Release clears it.
    m_bHasFocus = flag;
}

void CKeyboardReceiverItem::OnKeyboard(int32_t time)
{
    if (CKeyboardInput* input = CKeyboardInput::Peek())
        input->Repeat(uint32_t(time));
}

CKeyboardReceiverItem* CKeyboardReceiverItem::GetFocused() { return g_focused; }

int32_t CKeyboardReceiverItem::GetReceiverCount() { return g_receiverCount; }
