/*
 * Implements the widget tree. A widget holds its rectangle, an owned item, a hint and flags, and
 * passes draw, refresh, update and enable calls on to its item, while a group passes them on to
 * its children in order. For Draw, HitTest and Update, a group converts each child to screen
 * fractions through PlaceChild and the child's anchor, runs the call, then restores the child's
 * relative position and size. Children are owned: deleting a group deletes them, and a deleted
 * child first leaves its parent. The layout methods resize or move children within the parent's
 * relative space.
 */
#include "scene/Widget.h"

#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Draw.h"
#include "resources/StringManager.h"
#include "scene/Item.h"

#include <cstring>

namespace
{
// Buttons and sprites are drawn around their position rather than from their corner.
bool IsCentredItem(const CItem* item) { return item->GetKind() == KIND_BUTTON || item->GetKind() == KIND_SPRITE; }

// Outlines the widget's rectangle on the back buffer, one pixel outside it on each side and
// clipped to the buffer, in one colour when enabled and another when disabled. Fractions are
// scaled by the screen size minus one: on an 800-pixel-wide screen, m_X 0.5 gives 799 * 0.5 - 1 =
// 398.5, truncated to 398. It returns without drawing when there is no core or the back buffer is
// empty.
void DrawFrame(const CWidget& widget)
{
    CCore* core = CCore::PeekCore();
    if (!core)
        return;
    CDirectDrawSurface& back = GetBackBuffer();
    if (back.width == 0 || back.height == 0)
        return;
    const float W = float(core->GetScreenWidth()) - 1.0f, H = float(core->GetScreenHeight()) - 1.0f;
    const CScreenRect rect(int32_t(W * widget.m_X - 1.0f), int32_t(H * widget.m_Y - 1.0f),
                           int32_t(W * (widget.m_X + widget.m_W) + 1.0f), int32_t(H * (widget.m_Y + widget.m_H) + 1.0f));
    const CScreenRect clip(0, 0, int32_t(back.width) - 1, int32_t(back.height) - 1);
    CSurfaceLock lock(back, SURFACE_LOCK_WRITE);
    DrawRectFrameInRect(back, rect, clip, widget.m_bEnabled ? 0xFFFFFF00u : 0xFFFF0000u);
}
} // namespace

CWidget::CWidget(const char* name, float x, float y, float w, float h, int32_t anchor, int32_t hintId, bool sizable,
                 bool frame)
    : m_X(x), m_Y(y), m_W(w), m_H(h), m_nAnchor(anchor), m_Name(name ? name : ""), m_bFrame(frame),
      m_bSizable(sizable)
{
    SetHint(hintId);
}

// Leaving the parent first keeps the group's child list free of a deleted pointer. The item is
// owned, so it is deleted too.
CWidget::~CWidget()
{
    if (m_pParent)
        m_pParent->RemoveChild(this);
    DeleteItem();
}

// A previous item is replaced without being deleted. The default anchor and the placing flag make
// Draw position the new item through GetItemOffset.
void CWidget::AttachItem(CItem* item)
{
    m_pItem = item;
    m_nItemAnchor = ANCHOR_DEFAULT;
    m_bPlaceItem = true;
}

CItem* CWidget::DetachItem()
{
    CItem* item = m_pItem;
    m_pItem = nullptr;
    return item;
}

void CWidget::DeleteItem()
{
    delete m_pItem;
    m_pItem = nullptr;
}

// With m_bPlaceItem set, the item is moved to the widget's corner plus the anchor offset on every
// draw, so it follows SetPos and Move. The frame is drawn even when there is no item, though false
// is returned then.
bool CWidget::Draw()
{
    if (!m_bVisible)
        return false;
    if (m_bFrame)
        DrawFrame(*this);
    if (!m_pItem)
        return false;
    if (m_bPlaceItem)
    {
        float dx, dy;
        GetItemOffset(dx, dy);
        m_pItem->SetPos(m_X + dx, m_Y + dy);
    }
    m_pItem->Draw();
    return true;
}

void CWidget::PreRefresh()
{
    if (m_pItem)
        m_pItem->PreRefresh();
}

void CWidget::Refresh()
{
    if (m_pItem)
        m_pItem->Refresh();
}

// Unchanged coordinates leave m_bChanged as it is.
void CWidget::SetPos(float x, float y)
{
    if (x == m_X && y == m_Y)
        return;
    m_X = x;
    m_Y = y;
    m_bChanged = true;
}

void CWidget::Move(float dx, float dy)
{
    if (dx == 0.0f && dy == 0.0f)
        return;
    m_X += dx;
    m_Y += dy;
    m_bChanged = true;
}

// Factors of 1 answer true without touching m_bChanged. The item receives the new size, not the
// factors.
bool CWidget::Scale(float fx, float fy)
{
    if (!m_bSizable)
        return false;
    if (fx == 1.0f && fy == 1.0f)
        return true;
    m_W *= fx;
    m_H *= fy;
    if (m_pItem)
        m_pItem->SetSize(m_W, m_H);
    m_bChanged = true;
    return true;
}

bool CWidget::SetSize(float w, float h)
{
    if (!m_bSizable)
        return false;
    if (w == m_W && h == m_H)
        return true;
    m_W = w;
    m_H = h;
    if (m_pItem)
        m_pItem->SetSize(w, h);
    m_bChanged = true;
    return true;
}

void CWidget::OnEvent(int32_t, uintptr_t) {}

CWidget* CWidget::HitTest(float x, float y)
{
    if (m_bEnabled && x >= m_X && x < m_X + m_W && y >= m_Y && y < m_Y + m_H)
        return this;
    return nullptr;
}

void CWidget::SetVisible(bool visible) { m_bVisible = visible; }

// For a button or sprite, a widget at x 0.2 that is 0.4 wide, holding an item 0.1 wide, puts the
// item at 0.2 + 0.15 = 0.35 before the item updates. Other items are positioned only in Draw.
void CWidget::Update(uint32_t time)
{
    m_nLastUpdate = time;
    if (!m_pItem)
        return;
    if (m_bPlaceItem && IsCentredItem(m_pItem))
        m_pItem->SetPos(m_X + (m_W - m_pItem->GetWidth()) * 0.5f, m_Y + (m_H - m_pItem->GetHeight()) * 0.5f);
    m_pItem->Update(int32_t(time));
}

void CWidget::Enable(bool enabled)
{
    if (enabled == m_bEnabled)
        return;
    m_bEnabled = enabled;
    if (m_pItem)
        m_pItem->Enable(enabled);
}

CWidget* CWidget::FindByName(const char* name) { return name && m_Name == name ? this : nullptr; }

void CWidget::SetLayout(int32_t kind) { m_nLayout = kind; }

// The text is looked up only when the id changes. Without a core, or with no string for the id,
// the hint ends up empty and m_bHintPresent false.
void CWidget::SetHint(int32_t id)
{
    if (id == m_nHintId)
        return;
    m_nHintId = id;
    const char* text = nullptr;
    if (id != HINT_NONE)
        if (CCore* core = CCore::PeekCore())
            text = core->GetStringManager()->GetString(uint32_t(id));
    m_HintText = text ? text : "";
    m_bHintPresent = !m_HintText.empty();
}

// HINT_LITERAL marks text that came from no string table, so a later SetHint with a table id
// always differs from it and reloads.
void CWidget::SetHintText(const char* text)
{
    if (!text || !*text)
    {
        m_nHintId = HINT_NONE;
        m_HintText.clear();
        m_bHintPresent = false;
        return;
    }
    m_nHintId = HINT_LITERAL;
    m_HintText = text;
    m_bHintPresent = true;
}

// Offsets are in the widget's own fractions. Buttons and sprites are offset to where their centre
// goes rather than their corner. With the default anchor, a widget 0.4 wide and an item 0.1 wide
// give dx = 0.15 for a corner-drawn item and dx = 0.2 for a centred one. Negative results, which
// arise when the item is larger than the widget, are clamped to 0.
void CWidget::GetItemOffset(float& dx, float& dy)
{
    dx = dy = 0.0f;
    if (!m_pItem)
        return;
    const float iw = m_pItem->GetWidth(), ih = m_pItem->GetHeight();
    const bool centred = IsCentredItem(m_pItem);
    switch (m_nItemAnchor)
    {
    // Anchor 0 uses the stored item offsets unchanged.
    case 0:
        dx = m_fItemOffsetX;
        dy = m_fItemOffsetY;
        break;
    case 1:
        dx = (m_W - iw) * 0.5f;
        dy = (m_H - ih) * 0.5f;
        break;
    case 9:
        dx = (m_W - iw) * 0.5f - (centred ? iw * 0.5f : 0.0f);
        dy = centred ? -ih * 0.5f : 0.0f;
        break;
    case 10:
        dx = m_W - iw - (centred ? iw * 0.5f : 0.0f);
        dy = centred ? -ih * 0.5f : 0.0f;
        break;
    case 11:
        dx = centred ? m_W * 0.5f : m_fItemOffsetX;
        dy = centred ? m_H - ih * 0.5f : m_H - ih;
        break;
    default:
        dx = centred ? m_W * 0.5f : (m_W - iw) * 0.5f;
        dy = centred ? m_H * 0.5f : (m_H - ih) * 0.5f;
        break;
    }
    if (dx < 0.0f)
        dx = 0.0f;
    if (dy < 0.0f)
        dy = 0.0f;
}

// ---- Groups.

CWidgetGroup::CWidgetGroup(const char* name, float x, float y, float w, float h, int32_t anchor, int32_t hintId,
                           bool sizable, bool frame)
    : CWidget(name, x, y, w, h, anchor, hintId, sizable, frame)
{
}

// The list is swapped out and each child's parent cleared before the child is deleted, so the
// child's destructor does not call RemoveChild on this group while it is being destroyed.
CWidgetGroup::~CWidgetGroup()
{
    std::deque<CWidget*> children;
    children.swap(m_Children);
    for (CWidget* child : children)
    {
        child->m_pParent = nullptr;
        delete child;
    }
}

void CWidgetGroup::PlaceChild(CWidget* child)
{
    const float px = m_X, py = m_Y, pw = m_W, ph = m_H;
    const float centreX = px + (1.0f - child->m_W) * pw * 0.5f, centreY = py + (1.0f - child->m_H) * ph * 0.5f;
    const float right = px + (1.0f - child->m_W) * pw, bottom = py + (1.0f - child->m_H) * ph;
    const float relX = px + child->m_X * pw, relY = py + child->m_Y * ph;
    float x, y;
    switch (child->m_nAnchor)
    {
    case 0: x = relX, y = relY; break;
    case 1:
    case 16: x = centreX, y = centreY; break;
    case 2: x = centreX, y = relY; break;
    case 3: x = centreX, y = bottom; break;
    case 4: x = centreX, y = py; break;
    case 5: x = relX, y = centreY; break;
    case 6: x = px, y = centreY; break;
    case 7: x = right, y = centreY; break;
    case 8: x = px, y = relY; break;
    case 9: x = relX, y = py; break;
    case 10: x = right, y = relY; break;
    case 11: x = relX, y = bottom; break;
    case 12: x = px, y = bottom; break;
    case 13: x = right, y = bottom; break;
    case 14: x = px, y = py; break;
    case 15: x = right, y = py; break;
    default: x = child->m_X, y = child->m_Y; break;
    }
    child->m_fPlacedX = x;
    child->m_fPlacedY = y;
}

// The operation answers true to stop the walk. For a sizable child, scaling by the group's size
// turns its relative size into the absolute one while the operation runs. The saved values are
// restored after each operation, so a nested group forwards with its absolute rectangle and is
// still relative afterwards.
template <typename Operation> bool CWidgetGroup::ForEachPlaced(bool lastFirst, Operation operation)
{
    // A copy: an operation may add or remove children (the message box, a dragged item).
    const std::deque<CWidget*> children = m_Children;
    const size_t count = children.size();
    for (size_t i = 0; i < count; ++i)
    {
        CWidget* child = children[lastFirst ? count - 1 - i : i];
        const float x = child->m_X, y = child->m_Y, w = child->m_W, h = child->m_H;
        PlaceChild(child);
        child->SetPos(child->m_fPlacedX, child->m_fPlacedY);
        child->Scale(m_W, m_H);
        const bool stop = operation(child);
        child->SetSize(w, h);
        child->SetPos(x, y);
        if (stop)
            return true;
    }
    return false;
}

// The group's own frame and item come first, then the children from first to last, so later
// children paint over earlier ones.
bool CWidgetGroup::Draw()
{
    if (!m_bVisible)
        return false;
    const bool drawn = CWidget::Draw();
    ForEachPlaced(false, [](CWidget* child) {
        child->Draw();
        return false;
    });
    return drawn;
}

// PreRefresh and Refresh need no placement, so the children are walked directly.
void CWidgetGroup::PreRefresh()
{
    CWidget::PreRefresh();
    for (CWidget* child : m_Children)
        child->PreRefresh();
}

void CWidgetGroup::Refresh()
{
    CWidget::Refresh();
    for (CWidget* child : m_Children)
        child->Refresh();
}

void CWidgetGroup::OnEvent(int32_t code, uintptr_t argument)
{
    for (CWidget* child : m_Children)
        child->OnEvent(code, argument);
}

// Children are tested from last to first, the reverse of draw order, so the topmost one answers.
// The group itself answers only when no child does.
CWidget* CWidgetGroup::HitTest(float x, float y)
{
    CWidget* found = nullptr;
    ForEachPlaced(true, [&](CWidget* child) {
        found = child->HitTest(x, y);
        return found != nullptr;
    });
    return found ? found : CWidget::HitTest(x, y);
}

void CWidgetGroup::SetVisible(bool visible)
{
    CWidget::SetVisible(visible);
    for (CWidget* child : m_Children)
        child->SetVisible(visible);
}

void CWidgetGroup::Update(uint32_t time)
{
    CWidget::Update(time);
    ForEachPlaced(false, [time](CWidget* child) {
        child->Update(time);
        return false;
    });
}

void CWidgetGroup::Enable(bool enabled)
{
    if (enabled == m_bEnabled)
        return;
    m_bEnabled = enabled;
    for (CWidget* child : m_Children)
        child->Enable(enabled);
}

// Searches depth-first in child order; the first match wins.
CWidget* CWidgetGroup::FindByName(const char* name)
{
    for (CWidget* child : m_Children)
        if (CWidget* found = child->FindByName(name))
            return found;
    return nullptr;
}

// Child sizes are relative to this group, so 1.0 is its full width or height. Spread layouts leave
// equal gaps before, between and after the children: heights 0.2 and 0.3 leave 0.5, giving gaps of
// 0.5 / 3 ≈ 0.167 and tops at 0.167 and 0.533. Stack-down places children from the top with
// m_fSpacing after each, and only when the heights plus spacing total less than 1. A layout that
// does not fit leaves positions unchanged, and the same-size kinds go through SetSize, which
// non-sizable children refuse.
void CWidgetGroup::SetLayout(int32_t kind)
{
    CWidget::SetLayout(kind);
    const float n = float(m_Children.size());
    float widest = 0.0f, tallest = 0.0f, sumW = 0.0f, sumH = 0.0f, sumSpaced = 0.0f;
    for (CWidget* child : m_Children)
    {
        widest = child->m_W > widest ? child->m_W : widest;
        tallest = child->m_H > tallest ? child->m_H : tallest;
        sumW += child->m_W;
        sumH += child->m_H;
        sumSpaced += child->m_H + m_fSpacing;
    }
    switch (kind)
    {
    case LAYOUT_SAME_HEIGHT:
        for (CWidget* child : m_Children)
            child->SetSize(child->m_W, tallest);
        break;
    case LAYOUT_SAME_WIDTH:
        for (CWidget* child : m_Children)
            child->SetSize(widest, child->m_H);
        break;
    case LAYOUT_SAME_SIZE:
        for (CWidget* child : m_Children)
            child->SetSize(widest, tallest);
        break;
    case LAYOUT_SPREAD_DOWN:
        if (sumH < 1.0f)
        {
            const float gap = (1.0f - sumH) / (n + 1.0f);
            float y = gap;
            for (CWidget* child : m_Children)
            {
                child->SetPos(child->m_X, y);
                y += child->m_H + gap;
            }
        }
        break;
    case LAYOUT_SPREAD_ACROSS:
        if (sumW < 1.0f)
        {
            const float gap = (1.0f - sumW) / (n + 1.0f);
            float x = gap;
            for (CWidget* child : m_Children)
            {
                child->SetPos(x, child->m_Y);
                x += child->m_W + gap;
            }
        }
        break;
    case LAYOUT_STACK_DOWN:
        if (1.0f - sumSpaced > 0.0f)
        {
            float y = 0.0f;
            for (CWidget* child : m_Children)
            {
                child->SetPos(child->m_X, y);
                y += child->m_H + m_fSpacing;
            }
        }
        break;
    default:
        break;
    }
}

// Uses the same sums as SetLayout but moves nothing. The spread kinds accept a total of exactly
// 1.0, while stack-down needs the total to be under 1.
bool CWidgetGroup::CanLayout(int32_t kind)
{
    CWidget::SetLayout(kind);
    float sumW = 0.0f, sumH = 0.0f, sumSpaced = 0.0f;
    for (CWidget* child : m_Children)
    {
        sumW += child->m_W;
        sumH += child->m_H;
        sumSpaced += child->m_H + m_fSpacing;
    }
    switch (kind)
    {
    case LAYOUT_SPREAD_DOWN: return 1.0f - sumH >= 0.0f;
    case LAYOUT_SPREAD_ACROSS: return 1.0f - sumW >= 0.0f;
    case LAYOUT_STACK_DOWN: return 1.0f - sumSpaced > 0.0f;
    default: return true;
    }
}

// Size example: a group 0.5 wide, an item whose GetSizeX is 0.1 and a child width of -1 give a
// width of 0.2; when the group's width is 0 the negative width is kept. A child coming from
// another group leaves it first, so it is never in two lists. atFront puts the child first in
// drawing order, under the others, and last in hit testing.
void CWidgetGroup::AddChild(CWidget* child, bool atFront)
{
    if (!child)
        return;
    if (child->m_pItem && (child->m_W < 0.0f || child->m_H < 0.0f))
    {
        const float w = child->m_W < 0.0f && m_W != 0.0f ? child->m_pItem->GetSizeX() / m_W : child->m_W;
        const float h = child->m_H < 0.0f && m_H != 0.0f ? child->m_pItem->GetSizeY() / m_H : child->m_H;
        child->SetSize(w, h);
    }
    if (child->m_pParent)
        child->m_pParent->RemoveChild(child);
    child->m_pParent = this;
    PlaceChild(child);
    if (atFront)
        m_Children.push_front(child);
    else
        m_Children.push_back(child);
}

// Only the first matching entry is removed; a child that is not held leaves everything unchanged.
void CWidgetGroup::RemoveChild(CWidget* child)
{
    for (auto it = m_Children.begin(); it != m_Children.end(); ++it)
        if (*it == child)
        {
            m_Children.erase(it);
            child->m_pParent = nullptr;
            return;
        }
}
