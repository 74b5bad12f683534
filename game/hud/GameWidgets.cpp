/*
 * Implements the game's HUD widgets on top of the engine's CWidget and CWidgetGroup, with three
 * local helpers that reach the core: one finds the in-game page, and two create and remove
 * background sprites kept in the core's item list. The held-object frame is filled by SetObject
 * and counts its display time down in Update. In Draw it changes the shared sprite's frame and
 * transparency around the base draw, then restores them. The growing text keeps its whole string
 * in m_Text and gives its text item a rebuilt copy on every append. The picture-and-text group
 * makes two child widgets, and SetPicture lays them out again after each load.
 */
#include "game/hud/GameWidgets.h"

#include "core/Core.h"
#include "game/hud/GameInterface.h"
#include "resources/StringManager.h"
#include "scene/Item.h"
#include "scene/JpegItem.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "views/SprFile.h"

#include <cstdio>
#include <new>

namespace
{
// The in-game page when it is the core's main page.
CGameInterface* GamePage()
{
    // Null when there is no core, or when the main interface is some other page, since
    // dynamic_cast then yields null.
    CCore* core = CCore::PeekCore();
    return core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr;
}

// A background sprite of a frame, added to the core's item list (which owns it from then on).
CSprItem* MakeBackground(const char* format, const std::string& widget, const char* file)
{
    // The sprite's name is the format filled with the widget's name, e.g. "%sFondHold" with "Hand"
    // gives "HandFondHold". snprintf cuts names past 299 characters.
    char name[300];
    std::snprintf(name, sizeof name, format, widget.c_str());
    CCore* core = CCore::PeekCore();
    // No sprite is made without a core, so AddItem below always has one.
    CSprItem* sprite = core ? new (std::nothrow) CSprItem() : nullptr;
    if (!sprite)
        return nullptr;
    sprite->Create(name, file, -1, 0.0f, 0.0f, 1024, 768, true, false);
    core->AddItem(sprite);
    return sprite;
}

// Takes the sprite out of the core's list, which deletes it. One the core has let go already
// (its items go before its pages when it is destroyed) is not there any more.
void RemoveBackground(CSprItem*& sprite)
{
    // A null sprite or a missing core skips RemoveItem. The pointer is cleared either way, so a
    // second call does nothing.
    if (CCore* core = sprite ? CCore::PeekCore() : nullptr)
        core->RemoveItem(sprite);
    sprite = nullptr;
}
} // namespace

// ---- The dialogue area.

CDialogueAreaWidget::CDialogueAreaWidget(const char* name, float x, float y, float w, float h, int32_t anchor,
                                         int32_t hintId, bool sizable, bool frame)
    : CWidget(name, x, y, w, h, anchor, hintId, sizable, frame)
{
}

bool CDialogueAreaWidget::Draw()
{
    // The backdrop is drawn only while visible. The base Draw runs in both cases.
    if (m_bVisible)
        if (CGameInterface* page = GamePage())
            page->DrawInfoBackdrop();
    return CWidget::Draw();
}

void CDialogueAreaWidget::Update(uint32_t time)
{
    // The update time is recorded even while the area is hidden.
    m_nLastUpdate = time;
    if (m_pItem && m_bVisible)
        m_pItem->Update(int32_t(time));
}

// A hidden area reports no hit.
CWidget* CDialogueAreaWidget::HitTest(float x, float y) { return m_bVisible ? CWidget::HitTest(x, y) : nullptr; }

// Same rule as the dialogue area: a hidden panel reports no hit, so the search goes on to other
// widgets.
CWidget* CGaugePanel::HitTest(float x, float y) { return m_bVisible ? CWidgetGroup::HitTest(x, y) : nullptr; }

// ---- The held-object frame.

CHeldObjectWidget::CHeldObjectWidget(const char* name, float x, float y, float w, float h, int32_t anchor,
                                     int32_t hintId, bool sizable, bool frame)
    : CWidget(name, x, y, w, h, anchor, hintId, sizable, frame)
{
    // Either background may stay null, with no core or on failed allocation. Draw and
    // RemoveBackground both check for null.
    m_pHoldBackground = MakeBackground("%sFondHold", m_Name, "spr\\A_Cadre_objet_tenu.SPR");
    m_pTakeBackground = MakeBackground("%sFondTake", m_Name, "spr\\A_prise_objet.SPR");
}

CHeldObjectWidget::~CHeldObjectWidget()
{
    // Only drops the object pointer. The object itself is not deleted here.
    LetObjectGo();
    RemoveBackground(m_pHoldBackground);
    RemoveBackground(m_pTakeBackground);
}

void CHeldObjectWidget::LetObjectGo()
{
    m_pItem = nullptr;
    m_nItemAnchor = ANCHOR_DEFAULT;
    m_bPlaceItem = true;
}

void CHeldObjectWidget::SetObject(CItem* object, int32_t alignment, bool follows, bool overlayOff, int32_t remaining,
                                  bool emptied, bool holding)
{
    m_pItem = object;
    m_nItemAnchor = alignment;
    m_bPlaceItem = follows;
    m_bOverlayOff = overlayOff;
    m_nRemaining = remaining;
    m_bEmptied = emptied;
    m_bHolding = holding;
    // The object's time starts at the frame's next update: a frame left without updates (under
    // another page, say) would otherwise count that pause against the object's three seconds.
    m_nLastTime = 0;
}

void CHeldObjectWidget::Update(uint32_t time)
{
    const uint32_t now = time;
    // Zero means the countdown has not started, so the first update takes "now" as its start and
    // counts no elapsed time.
    if (m_nLastTime == 0)
        m_nLastTime = now;
    // Once the time left reaches zero or below, the taken object is let go a single time.
    // m_bEmptied stops the reset from repeating on later updates.
    if (m_nRemaining <= 0)
    {
        if (!m_bEmptied)
        {
            LetObjectGo();
            m_bEmptied = true;
            m_bOverlayOff = false;
            m_nRemaining = 0;
            m_nLastTime = 0;
            m_nTransparency = 0;
        }
    }
    else if (m_bHolding)
    {
        // A held object is opaque, and m_nRemaining is never decreased here, so it never times
        // out.
        m_nTransparency = OPAQUE;
        if (!m_bOverlayOff && m_pItem)
            m_pItem->Update(int32_t(m_nLastTime));
    }
    else
    {
        if (!m_bOverlayOff && m_pOverlay)
            m_pOverlay->Update(int32_t(now));
        // Transparency rises 0.031 per millisecond, so 1000 ms gives 31 = OPAQUE. Example:
        // remaining 2500 gives shown 500, so 500 × 0.031 = 15.5, which truncates to 15. From 1000
        // to 2000 ms shown it stays 31. With remaining 400 it is 12. Remaining may drop below zero
        // after the subtraction below, and the next update's first branch catches that.
        const int32_t shown = TAKEN_TIME - m_nRemaining;
        if (shown < FADE_TIME)
            m_nTransparency = int32_t(float(shown) * 0.031f);
        else if (m_nRemaining < FADE_TIME)
            m_nTransparency = int32_t(float(m_nRemaining) * 0.031f);
        else
            m_nTransparency = OPAQUE;
        // Wrapping unsigned difference: the clock may pass 2^32 between two frames.
        m_nRemaining -= int32_t(now - m_nLastTime);
    }
    // Updated with the current time on every call. After the object is let go the pointer is null
    // and nothing runs.
    if (m_pItem)
        m_pItem->Update(int32_t(now));
    m_nLastTime = now;
    m_nLastUpdate = time;
}

bool CHeldObjectWidget::Draw()
{
    if (!m_bVisible || !m_pItem)
        return false;
    // An object that is not a sprite is drawn without any change to its frame or transparency.
    CSprItem* sprite = m_pItem->GetKind() == KIND_SPRITE ? static_cast<CSprItem*>(m_pItem) : nullptr;
    // The frame and transparency are saved so the object, which is shared with its owner, is left
    // as it was found after drawing.
    const int32_t frame = sprite ? sprite->m_nCurrentFrame : 0;
    const int32_t transparency = sprite && sprite->m_pSprite ? sprite->m_pSprite->GetTransparency() : OPAQUE;
    CSprItem* background = m_bHolding ? m_pHoldBackground : m_pTakeBackground;
    if (sprite)
    {
        // A taken object is drawn at frame index 2 whenever its sprite has more than two frames.
        if (!m_bHolding && sprite->GetFrameCount() > 2)
            sprite->m_nCurrentFrame = 2;
        sprite->SetTransparency(m_bHolding ? OPAQUE : m_nTransparency);
    }
    if (background)
    {
        // The frame's picture is centred on the widget, as the object is.
        background->SetPos(m_X + m_W * 0.5f, m_Y + m_H * 0.5f);
        background->Draw();
    }
    CWidget::Draw();
    if (sprite)
    {
        // The saved frame is put back only when it is a valid index.
        if (frame >= 0 && frame < sprite->GetFrameCount())
            sprite->m_nCurrentFrame = frame;
        sprite->SetTransparency(transparency);
    }
    // The overlay goes on top of the object, and only for a taken object that has the overlay
    // switched on.
    if (!m_bHolding && !m_bOverlayOff && m_pOverlay)
        m_pOverlay->Draw();
    return true;
}

// ---- The growing text.

CGameTextWidget::CGameTextWidget(const char* name, float x, float y, float w, float h, int32_t anchor,
                                 int32_t hintId, bool sizable, bool frame)
    : CWidget(name, x, y, w, h, anchor, hintId, sizable, frame)
{
    // If allocation or Create fails, the widget has no item. GetTextItem then returns null and
    // AddText returns false.
    CTxtItem* text = new (std::nothrow) CTxtItem();
    if (!text)
        return;
    // The text gets the first of m_Colours, and the shadow and backdrop get the other two below.
    if (!text->Create("Text", "", 1, m_Colours[0], m_X, m_Y, ALIGN_LEFT, VALIGN_TOP, m_W, m_H))
    {
        delete text;
        return;
    }
    text->m_nShadowColour = m_Colours[1];
    text->m_nBackdropColour = m_Colours[2];
    AttachItem(text);
}

CGameTextWidget::~CGameTextWidget() { m_Text.clear(); }

CTxtItem* CGameTextWidget::GetTextItem() const
{
    // Null when there is no item or when the item is some other kind.
    return m_pItem && m_pItem->GetKind() == KIND_TEXT ? static_cast<CTxtItem*>(m_pItem) : nullptr;
}

void CGameTextWidget::PreRefresh()
{
    if (m_pItem)
        m_pItem->PreRefresh();
}

void CGameTextWidget::Refresh()
{
    if (m_pItem)
        m_pItem->Refresh();
}

void CGameTextWidget::Update(uint32_t time) { m_nLastUpdate = time; }

// Rebuilds the whole text on each call. Example: m_Text "A\r\n" plus text "B" as a new paragraph
// gives "A\r\n\r\nB\r\n", a blank line between the two.
bool CGameTextWidget::AddText(int32_t textId, bool newParagraph)
{
    CTxtItem* item = GetTextItem();
    if (!item)
        return false;
    const char* added = nullptr;
    // With no core or an unknown id, the added text is empty, but the line break is still
    // appended.
    if (CCore* core = CCore::PeekCore())
        added = core->GetStringManager()->GetString(uint32_t(textId));
    if (!added)
        added = "";
    // The localised text is an argument, never the format; snprintf cuts what passes the buffer.
    char buffer[TEXT_CAPACITY];
    if (newParagraph)
        std::snprintf(buffer, sizeof buffer, "%s%c%c%s%c%c", m_Text.c_str(), '\r', '\n', added, '\r', '\n');
    else
        std::snprintf(buffer, sizeof buffer, "%s%s%c%c", m_Text.c_str(), added, '\r', '\n');
    item->SetText(buffer);
    item->ComputeHeight(false);
    // m_Text keeps the cut copy, at most 511 characters. Once it is full, later appends add
    // nothing.
    m_Text = buffer;
    return true;
}

// Only the stored string is cleared. The text item keeps what it shows until the next AddText
// replaces it.
void CGameTextWidget::ClearText() { m_Text.clear(); }

// ---- The picture with its text.

CPictureTextWidget::CPictureTextWidget(const char* name, float x, float y, float w, float h, int32_t anchor,
                                       int32_t hintId, bool sizable, bool frame)
    : CWidgetGroup(name, x, y, w, h, anchor, hintId, sizable, frame)
{
    // Both children start at 0.65 of the group's width in relative units. SetPicture resizes the
    // picture and lays them out again.
    m_pText = new (std::nothrow) CGameTextWidget("WText", 0.0f, 0.0f, 0.65f, 1.0f, ANCHOR_RELATIVE, HINT_NONE, true,
                                                 false);
    m_pPicture = new (std::nothrow) CWidget("WPicture", 0.0f, 0.0f, 0.65f, 1.0f, ANCHOR_RELATIVE, HINT_NONE, true,
                                            false);
    // The picture item starts empty, and SetPicture loads the file into a fresh one.
    if (m_pPicture)
    {
        if (CJpegItem* picture = new (std::nothrow) CJpegItem())
        {
            m_pPicture->AttachItem(picture);
            m_pPicture->m_nItemAnchor = ANCHOR_CENTRE;
            m_pPicture->m_bPlaceItem = true;
        }
    }
    AddChild(m_pText, false);
    AddChild(m_pPicture, false);
}

bool CPictureTextWidget::SetPicture(const char* file)
{
    if (!m_pPicture)
        return false;
    // The old item is deleted before the new one is made, so a failed allocation leaves the
    // picture widget with no item.
    m_pPicture->DeleteItem();
    CJpegItem* picture = new (std::nothrow) CJpegItem();
    if (!picture)
        return false;
    CCore* core = CCore::PeekCore();
    // The item is attached even if loading fails, and the load result is what the call returns.
    const bool loaded = picture->Create("Picture", file, core ? core->GetWindow() : nullptr, 0.0f, 0.0f);
    m_pPicture->AttachItem(picture);
    m_pPicture->m_nItemAnchor = ANCHOR_CENTRE;
    // The width becomes twice the picture's width, and the height is kept.
    m_pPicture->SetSize(picture->GetWidth() * 2.0f, m_pPicture->m_H);
    if (m_pText)
        if (CTxtItem* text = m_pText->GetTextItem())
        {
            // The text is realigned to reading order and vertical centre only once a picture is
            // set.
            text->m_nHAlign = ALIGN_READING;
            text->m_nVAlign = VALIGN_CENTRE;
        }
    // Two layouts are applied in turn: equal heights first, then spreading across.
    SetLayout(LAYOUT_SAME_HEIGHT);
    SetLayout(LAYOUT_SPREAD_ACROSS);
    return loaded;
}

// ---- The clamped frame.

CFrameClampWidget::CFrameClampWidget(const char* name, float x, float y, float w, float h, int32_t anchor,
                                     int32_t hintId, bool sizable, bool frame)
    : CWidget(name, x, y, w, h, anchor, hintId, sizable, frame)
{
}

CFrameClampWidget::~CFrameClampWidget()
{
    m_pItem = nullptr;
    m_nItemAnchor = ANCHOR_DEFAULT;
    m_bPlaceItem = true;
}

bool CFrameClampWidget::Draw()
{
    CSprItem* sprite = m_pItem && m_pItem->GetKind() == KIND_SPRITE ? static_cast<CSprItem*>(m_pItem) : nullptr;
    // A non-sprite item, or an animated one, is drawn unchanged.
    if (!sprite || m_bAnimate)
        return CWidget::Draw();
    const int32_t frame = sprite->m_nCurrentFrame;
    // Clamped only when the sprite has more than three frames. A three-frame sprite keeps its
    // current frame.
    if (sprite->GetFrameCount() > CLAMPED_FRAME)
        sprite->m_nCurrentFrame = CLAMPED_FRAME;
    const bool drawn = CWidget::Draw();
    // The frame is put back so the sprite's own state is unchanged by drawing.
    sprite->m_nCurrentFrame = frame;
    return drawn;
}

void CFrameClampWidget::Update(uint32_t time)
{
    m_nLastUpdate = time;
    // The item advances only while animated, so a clamped sprite does not run on in the
    // background.
    if (m_pItem && m_bAnimate)
        m_pItem->Update(int32_t(time));
}
