/*
 * Implements the list box declared in the header. Lines live in m_Lines, with m_nLineCount kept
 * equal to their number. A selection index and a first visible index are clamped whenever they
 * change, and an owned scroll bar's range is recomputed when the count, size or margins change.
 * Update reads the bar's position, records whether the pointer is over the text area, then handles
 * the wheel, the mouse and, when focused, the keyboard. Draw counts draws since the last update,
 * so hover lighting and wheel scrolling follow only a list its page still updates.
 */
#include "scene/LstBoxItem.h"

#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/FontManager.h"
#include "display/Input.h"
#include "display/TextManager.h"
#include "scene/ItemInput.h"
#include "scene/SliderItem.h"

#include <cstdint>
#include <cstring>

CLstBoxItem::CLstBoxItem() = default;

// Qualified so this class's Release runs, as it would anyway from a destructor.
CLstBoxItem::~CLstBoxItem() { CLstBoxItem::Release(); }

bool CLstBoxItem::Create(const char* name, float x, float y, float width, float height, uint8_t font, float lineHeight,
                         uint32_t selectedColour, uint32_t normalColour, uint32_t disabledColour, int32_t maximumLines,
                         uint32_t hoverColour)
{
    if (!CKeyboardReceiverItem::Init(name, x, y, width, height))
        return false;
    // The text area starts as the whole rectangle because the margins stay zero until SetMargins.
    m_fTextLeft = m_Left;
    m_fTextRight = m_Right;
    m_fTextTop = m_Top;
    m_fTextBottom = m_Bottom;
    m_nFont = font;
    m_fLineHeight = lineHeight;
    m_SelectedColour = selectedColour;
    m_NormalColour = normalColour;
    m_DisabledColour = disabledColour;
    m_nMaximumLines = maximumLines;
    m_HoverColour = hoverColour;
    // Visible lines must be known before the scroll range, which is the count minus the visible
    // lines; without a scroll bar the range step does nothing.
    UpdateVisibleLines();
    UpdateScrollRange();
    if (CKeyboardInput* input = CKeyboardInput::Peek())
        input->Clear();
    return true;
}

void CLstBoxItem::Release()
{
    // The base release comes first, then ClearLines, which still resets the scroll bar's range and
    // position before the bar is deleted below.
    CKeyboardReceiverItem::Release();
    ClearLines();
    if (m_pBackground)
        m_pBackground->Release();
    delete m_pBackground;
    // Nulled after delete, so the destructor's Release after an explicit one deletes nothing
    // twice.
    m_pBackground = nullptr;
    if (m_pScrollBar)
        m_pScrollBar->Release();
    delete m_pScrollBar;
    m_pScrollBar = nullptr;
}

void CLstBoxItem::SetSelectCallback(CLstSelectCallback callback) { m_SelectCallback = std::move(callback); }

// ---- Lines.

bool CLstBoxItem::CanAdd() const { return m_nMaximumLines == -1 || m_nLineCount < m_nMaximumLines; }

void CLstBoxItem::LineAdded()
{
    // Every insertion passes through here, so m_nLineCount stays equal to m_Lines' size. After
    // RefillLines each added line retries the remembered first line: with 5 visible lines and 8
    // remembered, the clamp holds it at the count minus 4 until the 12th line lets 8 stand.
    ++m_nLineCount;
    UpdateScrollRange();
    // The scroll bar takes the place too, now that its range holds it.
    if (m_nRefillFirst > 0)
        SetFirstVisible(m_nRefillFirst);
}

int32_t CLstBoxItem::AddLine(const char* text) { return InsertLine(m_nLineCount, text); }

int32_t CLstBoxItem::AddLineFirst(const char* text) { return InsertLine(0, text); }

int32_t CLstBoxItem::InsertLine(int32_t index, const char* text)
{
    // A refused line leaves the count as it was; a caller sees the refusal only by comparing
    // counts.
    if (!CanAdd())
        return m_nLineCount;
    // Out-of-range indexes clamp: -3 inserts first, and 99 in a 4-line list appends at 4.
    const int32_t at = index <= 0 ? 0 : (index >= m_nLineCount ? m_nLineCount : index);
    m_Lines.insert(m_Lines.begin() + at, text ? text : "");
    LineAdded();
    return m_nLineCount;
}

int32_t CLstBoxItem::AddLines(int32_t count, const char* const* texts)
{
    // Each text goes to the top, so texts a, b, c show as c, b, a above the existing lines; a null
    // array adds nothing.
    for (int32_t i = 0; i < count && texts && CanAdd(); ++i)
        AddLineFirst(texts[i]);
    return m_nLineCount;
}

void CLstBoxItem::ClearLines()
{
    m_Lines.clear();
    m_nLineCount = 0;
    m_nSelected = 0;
    if (m_pScrollBar)
        m_pScrollBar->SetRange(0, 0);
    SetFirstVisible(0);
}

const char* CLstBoxItem::GetLine(int32_t index)
{
    // The returned pointer is valid only until the lines next change.
    if (index < 0 || index >= m_nLineCount)
        return "";
    return m_Lines[size_t(index)].c_str();
}

const char* CLstBoxItem::GetSelectedLine() { return GetLine(m_nSelected); }

int32_t CLstBoxItem::FindLine(const char* text) const
{
    if (!text)
        return -1;
    // Linear search with exact comparison; the lowest matching index wins.
    for (int32_t i = 0; i < m_nLineCount; ++i)
        if (m_Lines[size_t(i)] == text)
            return i;
    return -1;
}

// ---- The window of visible lines.

void CLstBoxItem::SetFirstVisible(int32_t index)
{
    // Example: with 10 lines and 4 visible, last is 7, so 9 becomes 7; with more visible lines
    // than lines, last goes negative and the floor below gives 0.
    const int32_t last = m_nLineCount - m_nVisibleLines + 1;
    m_nFirstVisible = index > last ? last : index;
    if (m_nFirstVisible < 0)
        m_nFirstVisible = 0;
    if (m_pScrollBar)
        m_pScrollBar->SetPosition(m_nFirstVisible);
}

void CLstBoxItem::ScrollIntoView()
{
    // Example: with 4 visible and first 2, a selection of 7 gives first 4, putting 7 on the bottom
    // row; a selection of 1 gives first 1.
    if (m_nSelected < m_nFirstVisible)
        SetFirstVisible(m_nSelected);
    if (m_nSelected > m_nFirstVisible + m_nVisibleLines - 1)
        SetFirstVisible(m_nSelected - m_nVisibleLines + 1);
}

void CLstBoxItem::RefillLines()
{
    // Saved before ClearLines resets it to 0; the next Update zeroes m_nRefillFirst, and a saved 0
    // restores nothing.
    const int32_t first = m_nFirstVisible;
    ClearLines();
    m_nRefillFirst = first;
}

void CLstBoxItem::SetLstPos(int32_t index)
{
    // Clamped to [0, count - 1]; on an empty list this gives -1, then 0.
    m_nSelected = index > m_nLineCount - 1 ? m_nLineCount - 1 : index;
    if (m_nSelected < 0)
        m_nSelected = 0;
    ScrollIntoView();
}

void CLstBoxItem::UpdateTextArea()
{
    // The text area is absolute: the item's position plus the margins, in the same screen
    // fractions as m_X and m_Width.
    m_fTextLeft = m_X + m_fMarginLeft;
    m_fTextRight = m_X + m_Width - m_fMarginRight;
    m_fTextTop = m_Y + m_fMarginTop;
    m_fTextBottom = m_Y + m_Height - m_fMarginBottom;
}

void CLstBoxItem::UpdateVisibleLines()
{
    // A list without a line height, or with margins taller than itself, shows no line.
    const float lines = m_fLineHeight > 0.0f ? (m_fTextBottom - m_fTextTop) / m_fLineHeight : 0.0f;
    // Truncation drops a partly fitting line: an area 0.3 tall with 0.07 lines gives 4.28, so 4.
    // The cap keeps sums such as first plus visible lines within int32.
    m_nVisibleLines = lines > 0.0f ? (lines < float(INT32_MAX / 2) ? int32_t(lines) : INT32_MAX / 2) : 0;
}

void CLstBoxItem::UpdateScrollRange()
{
    if (!m_pScrollBar)
        return;
    // Example: 12 lines with 5 visible give the range 0 to 7.
    if (m_nLineCount > m_nVisibleLines)
        m_pScrollBar->SetRange(0, m_nLineCount - m_nVisibleLines);
    else
        m_pScrollBar->SetRange(0, 0);
}

// ---- Background, scroll bar, place and size.

void CLstBoxItem::SetBackground(CItem* item)
{
    // Handing over the owned item again keeps it; any other item replaces and deletes the old one.
    if (m_pBackground && m_pBackground != item)
    {
        m_pBackground->Release();
        delete m_pBackground;
    }
    m_pBackground = item;
    if (item)
        item->SetPos(m_Left, m_Top);
}

void CLstBoxItem::FitToBackground()
{
    if (m_pBackground)
        SetSize(m_pBackground->GetWidth(), m_pBackground->GetHeight());
}

void CLstBoxItem::SetMargins(float left, float top, float right, float bottom)
{
    m_fMarginLeft = left;
    m_fMarginTop = top;
    m_fMarginRight = right;
    m_fMarginBottom = bottom;
    UpdateTextArea();
    UpdateVisibleLines();
    UpdateScrollRange();
}

void CLstBoxItem::SetScrollBar(CSliderItem* slider)
{
    if (m_pScrollBar && m_pScrollBar != slider)
    {
        m_pScrollBar->Release();
        delete m_pScrollBar;
    }
    m_pScrollBar = slider;
}

void CLstBoxItem::SetPos(float x, float y)
{
    // The offset is taken before CItem::SetPos changes m_X, and the children move by it, so a bar
    // placed beside the list stays beside it.
    const float dx = x - m_X, dy = y - m_Y;
    for (CItem* item : {static_cast<CItem*>(m_pBackground), static_cast<CItem*>(m_pScrollBar)})
        if (item)
            item->SetPos(item->GetX() + dx, item->GetY() + dy);
    CItem::SetPos(x, y);
    UpdateTextArea();
}

void CLstBoxItem::SetSize(float width, float height)
{
    // A new size changes the text area and the visible line count, so the scroll range follows.
    CItem::SetSize(width, height);
    UpdateTextArea();
    UpdateVisibleLines();
    UpdateScrollRange();
}

// ---- Frames.

void CLstBoxItem::PostClic() { NotifyScript("Clic", m_UserData, 0); }

void CLstBoxItem::Update(int32_t time)
{
    // Whether the previous update was the last one before this frame's: the page kept updating
    // the list, so the wheel's turn since then was made over it.
    const bool followed = m_nDrawsSinceUpdate <= 1;
    // Draw counts up from zero here, so a draw with no update in between lights nothing.
    m_nDrawsSinceUpdate = 0;
    m_bPointerOver = false;
    // The remembered refill position lasts only until this update; lines added later scroll
    // normally.
    m_nRefillFirst = 0;
    if (!m_bEnabled)
    {
        // Forgetting the wheel position means a turn made while disabled is never scrolled after
        // the list is enabled again.
        m_bWheelSeen = false;
        return;
    }
    // The receiver's update without its keyboard read: the keyboard is read once, last.
    CItem::Update(time);
    if (m_pBackground)
        m_pBackground->Update(time);
    if (m_pScrollBar)
    {
        m_pScrollBar->Update(time);
        // During the update the bar decides the first visible line, so dragging it scrolls;
        // SetFirstVisible writes the other way.
        m_nFirstVisible = m_pScrollBar->GetPosition();
    }
    CCore* core = CCore::PeekCore();
    if (iteminput::CursorOn(core))
    {
        const float mx = iteminput::MouseFx(core), my = iteminput::MouseFy(core);
        m_bPointerOver = mx >= m_fTextLeft && mx <= m_fTextRight && my >= m_fTextTop && my <= m_fTextBottom;
    }
    // The wheel goes before the mouse, so a click in the same frame picks from the scrolled lines.
    OnWheel(followed);
    if (!m_pScrollBar || !m_pScrollBar->IsDragging())
        OnMouse();
    if (HasFocus())
        OnKeyboard(time);
}

void CLstBoxItem::OnWheel(bool heard)
{
    constexpr int32_t NOTCH = 120;
    // The first update after a gap, or after being disabled, only records the wheel's position.
    const int32_t turned = m_bWheelSeen && heard ? MouseWheel - m_nWheelSeen : 0;
    m_bWheelSeen = true;
    m_nWheelSeen = MouseWheel;
    CCore* core = CCore::PeekCore();
    const float mx = iteminput::MouseFx(core), my = iteminput::MouseFy(core);
    const bool over =
        iteminput::CursorOn(core) && (IsInside(mx, my) || (m_pScrollBar && m_pScrollBar->IsInside(mx, my)));
    if (!over || (m_pScrollBar && m_pScrollBar->IsDragging()))
    {
        m_nWheelRest = 0;
        return;
    }
    m_nWheelRest += turned;
    // Division truncates towards zero, so partial notches keep their sign: rest 0 plus a turn of
    // 300 gives 2 lines and a rest of 60; a later turn of -180 gives -1 line and a rest of 0.
    const int32_t lines = m_nWheelRest / NOTCH;
    m_nWheelRest -= lines * NOTCH;
    // The wheel stops where the last line shows at the bottom, as the scroll bar does.
    const int32_t last = m_nLineCount > m_nVisibleLines ? m_nLineCount - m_nVisibleLines : 0;
    const int32_t first = m_nFirstVisible - lines;
    if (lines != 0)
        SetFirstVisible(first < 0 ? 0 : first > last ? last : first);
}

void CLstBoxItem::OnMouse()
{
    CCore* core = CCore::PeekCore();
    if (!iteminput::CursorOn(core))
        return;
    const float mx = iteminput::MouseFx(core), my = iteminput::MouseFy(core);
    // Only the text area takes clicks; the margins and the scroll bar do not.
    if (mx < m_fTextLeft || mx > m_fTextRight || my < m_fTextTop || my > m_fTextBottom)
        return;
    if (!iteminput::LeftClick(core))
        return;
    // Clic is posted for every click in the area, even on the selected line or below the last
    // line.
    PostClic();
    if (!HasFocus())
    {
        SetFocus(true);
        if (CKeyboardInput* input = CKeyboardInput::Peek())
            input->Clear();
    }
    // The selection stays -1 when the click falls below the last line shown.
    m_nSelected = -1;
    const float sh = iteminput::ScreenHeight(core);
    // Both values are converted to pixels and truncated as in Draw, so rows match what is painted:
    // with a 600-pixel screen and 0.05 lines, rows are 30 pixels tall, and a click 0.12 below the
    // top is pixel 72, row 2.
    const int32_t t = int32_t(sh * (my - m_fTextTop));
    const int32_t lineHeight = int32_t(sh * m_fLineHeight);
    int32_t top = 0;
    for (int32_t k = 0; k < m_nVisibleLines && m_nFirstVisible + k < m_nLineCount; ++k, top += lineHeight)
        if (t >= top && t < top + lineHeight)
        {
            m_nSelected = m_nFirstVisible + k;
            break;
        }
}

void CLstBoxItem::OnKeyboard(int32_t time)
{
    CKeyboardInput* input = CKeyboardInput::Peek();
    if (!input)
        return;
    input->Repeat(uint32_t(time));
    // On an empty list last is -1, so Down never moves.
    const int32_t last = m_nLineCount - 1;
    for (int32_t code; (code = input->Pop()) != 0;)
    {
        switch (code)
        {
        case EDIT_ENTER:
        case EDIT_NUMPAD_ENTER:
        {
            PostClic();
            // The callback may destroy the list: nothing of it is touched afterwards.
            if (m_SelectCallback)
            {
                // The callable and the text are copied to locals so the call runs on copies that
                // outlive the list; any keys still queued stay unread this frame.
                const CLstSelectCallback callback = m_SelectCallback;
                const std::string text = m_nSelected >= 0 ? GetLine(m_nSelected) : "";
                callback(m_nSelected, text.c_str());
            }
            return;
        }
        case EDIT_HOME:
            if (m_nLineCount < 1)
                break;
            if (m_nSelected != 0)
                PostClic();
            m_nSelected = 0;
            SetFirstVisible(0);
            break;
        case EDIT_END:
            if (m_nLineCount < 1)
                break;
            if (m_nSelected != last)
                PostClic();
            m_nSelected = last;
            // Puts the last line on the bottom row: 20 lines with 6 visible give first 14.
            SetFirstVisible(m_nLineCount - m_nVisibleLines);
            break;
        case EDIT_UP:
            if (m_nSelected < 1)
                break;
            PostClic();
            --m_nSelected;
            ScrollIntoView();
            break;
        case EDIT_DOWN:
            if (m_nSelected >= last)
                break;
            PostClic();
            ++m_nSelected;
            ScrollIntoView();
            break;
        case EDIT_PAGE_UP:
            if (m_nLineCount < 1)
                break;
            if (m_nSelected != 0)
                PostClic();
            // Moves up a window less one line and puts the selection on the bottom row: with 6
            // visible, selection 12 becomes 7 with first 2.
            m_nSelected = m_nSelected + 1 - m_nVisibleLines;
            if (m_nSelected < 0)
                m_nSelected = 0;
            SetFirstVisible(m_nSelected - m_nVisibleLines + 1);
            break;
        case EDIT_PAGE_DOWN:
            if (m_nLineCount < 1)
                break;
            if (m_nSelected != last)
                PostClic();
            // With 6 visible, selection 7 becomes 12 and is shown on the top row, as far as the
            // clamp allows.
            m_nSelected = m_nSelected + m_nVisibleLines - 1;
            if (m_nSelected > last)
                m_nSelected = last;
            SetFirstVisible(m_nSelected);
            break;
        default:
            break;
        }
    }
}

void CLstBoxItem::Draw()
{
    // The pointer lights a line only when this list heard it at its update since the last draw.
    const bool lit = m_bPointerOver && m_nDrawsSinceUpdate == 0;
    // Capped so a list drawn many times without updates cannot overflow the counter.
    if (m_nDrawsSinceUpdate < INT32_MAX)
        ++m_nDrawsSinceUpdate;
    if (!m_bVisible)
        return;
    if (m_pBackground)
        m_pBackground->Draw();
    if (m_pScrollBar)
        m_pScrollBar->Draw();
    CCore* core = CCore::PeekCore();
    CFontManager* fonts = core ? core->GetFontManager() : nullptr;
    // Without a font manager the background and scroll bar still draw, but no text does.
    if (!fonts)
        return;
    const float sw = iteminput::ScreenWidth(core), sh = iteminput::ScreenHeight(core);
    const int32_t left = int32_t(sw * m_fTextLeft);
    const int32_t top = int32_t(sh * m_fTextTop);
    const int32_t lineHeight = int32_t(sh * m_fLineHeight);
    const int32_t width = int32_t(sw * (m_fTextRight - m_fTextLeft));
    CSurface* target = m_pTarget ? m_pTarget : &GetBackBuffer();
    for (int32_t k = 0; k < m_nVisibleLines && m_nFirstVisible + k < m_nLineCount; ++k)
    {
        const int32_t line = m_nFirstVisible + k;
        const int32_t boxTop = top + k * lineHeight;
        // Hover compares the raw mouse pixels with the same truncated rows OnMouse uses.
        const bool hovered = lit && MouseX >= left && MouseX < left + width && MouseY >= boxTop &&
                             MouseY < boxTop + lineHeight;
        // A disabled list overrides everything, then the selected line, then hover.
        const uint32_t colour = !m_bEnabled           ? m_DisabledColour
                                : line == m_nSelected ? m_SelectedColour
                                : hovered             ? m_HoverColour
                                                      : m_NormalColour;
        const char* text = m_Lines[size_t(line)].c_str();
        // The shadow is drawn first, one pixel to the right, so the text covers all but its edge.
        if (m_bShadow)
            fonts->PaintText(target, text, m_nFont, SHADOW_COLOUR, left + 1, boxTop, width, lineHeight,
                             TEXT_HALIGN_READING, TEXT_VALIGN_TOP, false);
        fonts->PaintText(target, text, m_nFont, colour, left, boxTop, width, lineHeight, TEXT_HALIGN_READING,
                         TEXT_VALIGN_TOP, false);
    }
}
