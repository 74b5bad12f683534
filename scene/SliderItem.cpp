/*
 * Runs the list box scroll bar and the value slider from the mouse on each update. The scroll bar
 * owns three sprites, allocated in Create and deleted in Release. OnMouse drives either a thumb
 * drag or the two arrows, and each position change goes through PlaceThumb, which maps the
 * position's ratio onto the track between the arrows. Held arrows repeat by m_nRepeatTime, which
 * grows by a clock shared by all scroll bars. The value slider embeds its thumb, tracks a drag
 * from the grab point, hides the cursor while dragging, and places the thumb from its value at the
 * end of each update.
 */
#include "scene/SliderItem.h"

#include "core/Core.h"
#include "scene/ItemInput.h"

#include <climits>
#include <new>

namespace
{
// The last time a scroll bar was updated, shared by every scroll bar; unset until the first.
bool g_sliderClockSet = false;
// Shared by every scroll bar. Each update adds the time since the last update of any scroll bar,
// not of this one.
int32_t g_sliderLastTime = 0;

// Pressed, under the mouse and at rest; a frame the sheet lacks is not shown.
enum SliderFrame : int32_t
{
    FRAME_REST = 0,
    FRAME_HOVER = 1,
    FRAME_PRESSED = 2,
};

void ShowFrame(CSprItem* sprite, int32_t frame)
{
    // Frames past the sheet's count are ignored, so a one-frame sheet stays at rest.
    if (sprite && sprite->GetFrameCount() > frame)
        sprite->m_nCurrentFrame = frame;
}

float Height(CSprItem* sprite) { return sprite ? sprite->GetHeight() : 0.0f; }

// A still sprite drawn for 800 x 600 at the screen's origin; null when its sheet cannot be loaded.
CSprItem* NewSliderSprite(const char* name, const char* file)
{
    CSprItem* sprite = new (std::nothrow) CSprItem();
    if (!sprite)
        return nullptr;
    if (!sprite->Create(name, file, 1, 0.0f, 0.0f, 800, 600, false, false))
    {
        delete sprite;
        return nullptr;
    }
    sprite->Animate(false);
    sprite->m_nCurrentFrame = FRAME_REST;
    return sprite;
}
} // namespace

CSliderItem::CSliderItem() : CItem(KIND_SLIDER) {}

CSliderItem::~CSliderItem() { CSliderItem::Release(); }

void CSliderItem::Release()
{
    // Each sprite is released, deleted and nulled, so a second Release, as from the destructor,
    // does nothing to them.
    for (CSprItem** sprite : {&m_pUp, &m_pDown, &m_pThumb})
    {
        if (*sprite)
            (*sprite)->Release();
        delete *sprite;
        *sprite = nullptr;
    }
    m_bDragging = false;
    CItem::Release();
}

bool CSliderItem::Create(const char* name, float x, float y, float width, float height, const char* upFile,
                         const char* downFile, const char* thumbFile)
{
    if (!CItem::Init(name, x, y, width, height))
        return false;
    m_pUp = NewSliderSprite(name, upFile);
    // Each sprite is made only when the previous one was. A failure leaves the later pointers
    // null, and Release frees the ones already made.
    m_pDown = m_pUp ? NewSliderSprite(name, downFile) : nullptr;
    m_pThumb = m_pDown ? NewSliderSprite(name, thumbFile) : nullptr;
    if (!m_pThumb)
        return false;
    m_pUp->SetPos(x, y);
    // The down arrow sits with its bottom on the item's bottom. With y 0.1, height 0.5 and an
    // arrow 0.05 tall, its top is at 0.55.
    m_pDown->SetPos(x, y + height - Height(m_pDown));
    m_pThumb->SetPos(x, y + Height(m_pUp));
    m_nPosition = 0;
    return true;
}

void CSliderItem::Draw()
{
    if (!m_bVisible)
        return;
    if (m_pUp)
        m_pUp->Draw();
    if (m_pDown)
        m_pDown->Draw();
    // A range with minimum equal to maximum has nothing to scroll, so the thumb is hidden.
    if (m_pThumb && m_nMinimum != m_nMaximum)
        m_pThumb->Draw();
}

void CSliderItem::Update(int32_t time)
{
    if (!m_bEnabled)
        return;
    CItem::Update(time);
    // The first update of any scroll bar only sets the clock, so it adds no time.
    if (!g_sliderClockSet)
    {
        g_sliderLastTime = time;
        g_sliderClockSet = true;
    }
    // Held long enough, the count stops growing: it only has to pass the repeat delay.
    const int64_t repeat = int64_t(m_nRepeatTime) + (int64_t(time) - g_sliderLastTime);
    // Computed in 64 bits and held at INT32_MAX, so a long hold cannot wrap the count negative and
    // block the repeat.
    m_nRepeatTime = repeat > INT32_MAX ? INT32_MAX : int32_t(repeat);
    g_sliderLastTime = time;
    OnMouse();
}

void CSliderItem::ResetRepeatClockForTest()
{
    g_sliderClockSet = false;
    g_sliderLastTime = 0;
}

void CSliderItem::OnMouse()
{
    CCore* core = CCore::PeekCore();
    const bool down = iteminput::Down(core, iteminput::LEFT);
    // Releasing the button makes the next press step at once, because the count is then past
    // REPEAT_DELAY.
    if (!down)
        m_nRepeatTime = REPEAT_DELAY + 1;
    if (!iteminput::CursorOn(core))
        return;
    const float mx = iteminput::MouseFx(core), my = iteminput::MouseFy(core);
    if (m_pThumb && m_nMinimum != m_nMaximum)
    {
        const bool onThumb = m_pThumb->IsInside(mx, my);
        if (m_bDragging)
        {
            if (down)
            {
                const float top = m_Y + Height(m_pUp);
                const float track = (m_Y + m_Height - Height(m_pDown)) - top;
                // The thumb's top is the mouse less the grab offset. Its share of the track sets
                // the position. Example: top 0.15, track 0.4, mouse 0.35 and offset 0 give t 0.5.
                // With range 0..10 that is position 0 + int(5 + 0.5), which is 5.
                float t = track > 0.0f ? ((my - m_fGrabOffset) - top) / track : 0.0f;
                t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
                m_nPosition = m_nMinimum + int32_t(t * float(m_nMaximum - m_nMinimum) + 0.5f);
                PlaceThumb();
            }
            else
            {
                m_bDragging = false;
                ShowFrame(m_pThumb, onThumb ? FRAME_HOVER : FRAME_REST);
            }
        }
        else if (onThumb && down)
        {
            ShowFrame(m_pThumb, FRAME_PRESSED);
            m_bDragging = true;
            // The offset keeps the thumb where it was grabbed under the cursor instead of jumping
            // its top to the mouse.
            m_fGrabOffset = my - m_pThumb->GetY();
        }
        else
            ShowFrame(m_pThumb, onThumb ? FRAME_HOVER : FRAME_REST);
    }
    // While dragging, the arrows neither step nor change frames.
    if (m_bDragging)
        return;
    OnArrow(m_pUp, -1, m_pUp && m_pUp->IsInside(mx, my), down);
    OnArrow(m_pDown, 1, m_pDown && m_pDown->IsInside(mx, my), down);
}

void CSliderItem::OnArrow(CSprItem* arrow, int32_t step, bool inside, bool down)
{
    if (!arrow)
        return;
    if (!inside)
    {
        ShowFrame(arrow, FRAME_REST);
        return;
    }
    if (!down)
    {
        ShowFrame(arrow, FRAME_HOVER);
        return;
    }
    ShowFrame(arrow, FRAME_PRESSED);
    // A held arrow steps once the count passes REPEAT_DELAY and then restarts from 0, so it steps
    // about once every 200 ms of update time.
    if (m_nRepeatTime <= REPEAT_DELAY)
        return;
    m_nRepeatTime = 0;
    // Steps stop at the ends, so the position stays within the range.
    if ((step < 0 && m_nPosition > m_nMinimum) || (step > 0 && m_nPosition < m_nMaximum))
    {
        m_nPosition += step;
        PlaceThumb();
    }
}

float CSliderItem::GetRatio()
{
    if (m_nMaximum == m_nMinimum)
        return 0.0f;
    // Example: range 0..10 with position 5 gives 0.5.
    return float(m_nPosition) / float(m_nMaximum - m_nMinimum);
}

void CSliderItem::PlaceThumb()
{
    if (m_nMinimum == m_nMaximum || !m_pThumb)
        return;
    const float upHeight = Height(m_pUp);
    // The free run of the thumb's top, between the up arrow and the thumb's lowest place above the
    // down arrow. Example: height 0.5, arrows 0.05 each and thumb 0.1 give 0.3, so ratio 0.5 puts
    // the thumb 0.15 below the up arrow.
    const float track = m_Height - upHeight - Height(m_pDown) - Height(m_pThumb);
    m_pThumb->SetPos(m_X, m_Y + upHeight + GetRatio() * track);
}

void CSliderItem::SetRange(int32_t minimum, int32_t maximum)
{
    m_nMinimum = minimum;
    // The maximum never falls below the minimum, so ranges and clamps below stay well formed.
    m_nMaximum = maximum < minimum ? minimum : maximum;
    if (m_nMinimum == m_nMaximum)
    {
        m_bDragging = false;
        ShowFrame(m_pThumb, FRAME_REST);
    }
}

void CSliderItem::SetPosition(int32_t position)
{
    m_nPosition = position < m_nMinimum ? m_nMinimum : (position > m_nMaximum ? m_nMaximum : position);
    PlaceThumb();
}

void CSliderItem::SetSize(float width, float height)
{
    CItem::SetSize(width, height);
    // The new height is used here, because m_Y is unchanged by a resize.
    if (m_pDown)
        m_pDown->SetPos(m_X, m_Y + height - Height(m_pDown));
    PlaceThumb();
}

void CSliderItem::SetPos(float x, float y)
{
    // The offset is taken before CItem::SetPos, while m_X and m_Y still hold the old point.
    const float dx = x - m_X, dy = y - m_Y;
    for (CSprItem* sprite : {m_pUp, m_pDown, m_pThumb})
        if (sprite)
            sprite->SetPos(sprite->GetX() + dx, sprite->GetY() + dy);
    CItem::SetPos(x, y);
}

CVerticalSliderItem::CVerticalSliderItem() : CItem(KIND_VERTICAL_SLIDER) {}

// A slider that goes while its thumb is held (its page closed under the drag) gives the cursor
// back, which nothing else would.
CVerticalSliderItem::~CVerticalSliderItem()
{
    // Only a drag hid the cursor, so only a drag in progress restores it.
    if (!m_bDragging)
        return;
    if (CCore* core = CCore::PeekCore())
        core->EnableCursor(true);
}

bool CVerticalSliderItem::Create(const char* name, const char* file, float x, float y, float width, float height)
{
    if (!CItem::Init(name, x, y, width, height))
        return false;
    if (!m_Thumb.Create(name, file, 0, x, y, 640, 480, false, false))
        return false;
    // Centred across the item: width 0.1 with a thumb 0.04 wide puts the thumb at x + 0.03.
    m_Thumb.SetPos(x + (width - m_Thumb.GetWidth()) / 2.0f, y);
    return true;
}

void CVerticalSliderItem::Draw()
{
    if (m_bVisible)
        m_Thumb.Draw();
}

bool CVerticalSliderItem::IsInside(float x, float y) { return m_Thumb.IsInside(x, y); }

void CVerticalSliderItem::SetPos(float x, float y)
{
    CItem::SetPos(x, y);
    m_Thumb.SetPos(x, y);
}

void CVerticalSliderItem::SetValue(float value)
{
    m_fValue = value < m_fMinimum ? m_fMinimum : (value > m_fMaximum ? m_fMaximum : value);
}

void CVerticalSliderItem::Update(int32_t time)
{
    CItem::Update(time);
    CCore* core = CCore::PeekCore();
    const bool down = iteminput::Down(core, iteminput::LEFT);
    const float my = iteminput::MouseFy(core);
    if (m_bDragging)
    {
        if (down)
        {
            // The mouse's move since the grab, scaled by iteminput::ScreenHeight, is added to the
            // value held at the grab. SetValue then keeps the result within the range. "Scroll" is
            // posted on each update while the button is held.
            SetValue((my - m_fDragStartY) * iteminput::ScreenHeight(core) + m_fDragStartValue);
            NotifyScript("Scroll", m_UserData, 0);
        }
        else
        {
            // Releasing the button ends the drag and shows the cursor again.
            m_bDragging = false;
            if (core)
                core->EnableCursor(true);
        }
    }
    else if (down && m_Thumb.IsInside(iteminput::MouseFx(core), my))
    {
        m_fDragStartY = my;
        m_fDragStartValue = m_fValue;
        // The cursor is hidden for as long as the thumb is held.
        if (core)
            core->EnableCursor(false);
        m_bDragging = true;
    }
    // Runs on every update, so the thumb follows any value set by SetValue as well as a drag.
    PlaceThumb();
}

void CVerticalSliderItem::PlaceThumb()
{
    // An empty range has no share to place the thumb by: it stays at the top.
    const float range = m_fMaximum - m_fMinimum;
    // Example: range 0..100 with value 25 gives share 0.25. With item height 0.4 the thumb sits
    // 0.1 below the item's top.
    const float share = range != 0.0f ? (m_fValue - m_fMinimum) / range : 0.0f;
    m_Thumb.SetPos(m_X + (m_Width - m_Thumb.GetWidth()) / 2.0f, m_Y + share * m_Height);
}
