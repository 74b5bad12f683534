/*
 * Drives buttons made of an optional sprite part and an optional text part, which the Create
 * methods allocate and Release frees. Each Update checks visibility, the enabled flag and the
 * cursor, then picks the sprite frame and the text colour and posts "Focus" when the mouse enters
 * or leaves and "Clic" on a left click, which it consumes. SetPos moves the parts by the button's
 * own offset, and PlaceTooltip re-centres a shown tooltip on the button's top edge. The three
 * Create methods differ only in where they put the parts and which bounds they give CItem::Init;
 * CButtonItem2 overrides the text hooks so its text can vanish while pressed.
 */
#include "scene/ButtonItem.h"

#include "core/Core.h"
#include "core/Log.h"
#include "scene/ItemInput.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"

#include <algorithm>
#include <new>

namespace
{
// Frame indices into the sprite sheet; each use compares them with the frame count, so a sheet
// with fewer frames keeps the frame it had.
enum SpriteFace : int32_t
{
    FACE_NORMAL = 0,
    FACE_OVER = 1,
    FACE_DISABLED = 2,
    FACE_PRESSED = 3,
};

// A face is shown only when the sheet has it.
void ShowFace(CSprItem* sprite, int32_t face)
{
    // With a two-frame sheet, face 2 fails 2 > 2 and the sprite stays on its current frame; a null
    // sprite is skipped.
    if (sprite && sprite->m_nFrameCount > face)
        sprite->m_nCurrentFrame = face;
}

// spriteX and spriteY scale the room left in the rectangle; hAlign and vAlign go to the text part.
struct Alignment
{
    int32_t code;
    float spriteX, spriteY; // fractions of the free room (w - sw, h - sh)
    int32_t hAlign, vAlign;
};

// The aligned layout's codes.
const Alignment ALIGNMENTS[] = {
    {0, 0.5f, 0.0f, ALIGN_CENTRE, VALIGN_TOP},    {1, 0.5f, 1.0f, ALIGN_CENTRE, VALIGN_BOTTOM},
    {2, 0.0f, 0.5f, ALIGN_LEFT, VALIGN_CENTRE},   {3, 1.0f, 0.5f, ALIGN_RIGHT, VALIGN_CENTRE},
    {4, 0.5f, 0.5f, ALIGN_CENTRE, VALIGN_CENTRE}, {5, 1.0f, 0.0f, ALIGN_RIGHT, VALIGN_TOP},
    {6, 0.0f, 0.0f, ALIGN_LEFT, VALIGN_TOP},      {9, 0.0f, 1.0f, ALIGN_LEFT, VALIGN_BOTTOM},
    {10, 1.0f, 1.0f, ALIGN_RIGHT, VALIGN_BOTTOM},
};

// Linear search; a code missing from the table (7, 8 or any other) gives null, which the aligned
// Create rejects for a part it was asked to make.
const Alignment* FindAlignment(int32_t code)
{
    for (const Alignment& a : ALIGNMENTS)
        if (a.code == code)
            return &a;
    return nullptr;
}
} // namespace

CButtonBase::CButtonBase(ItemKind kind) : CItem(kind) {}

// Qualified, so this class's Release runs; it ends by releasing the base item.
CButtonBase::~CButtonBase() { CButtonBase::Release(); }

// Deleting the parts and clearing the hover flags leaves the button empty, so a later Create
// starts afresh.
void CButtonBase::Release()
{
    delete m_pSprite;
    m_pSprite = nullptr;
    delete m_pText;
    m_pText = nullptr;
    delete m_pTooltip;
    m_pTooltip = nullptr;
    m_bTooltipShown = false;
    m_bMouseOver = false;
    CItem::Release();
}

bool CButtonBase::MakeSprite(const char* name, const char* file, float x, float y, int32_t refW, int32_t refH,
                             bool zone)
{
    // A nothrow allocation returns null on failure instead of throwing, and the caller logs it.
    m_pSprite = new (std::nothrow) CSprItem();
    if (!m_pSprite)
        return false;
    // A sheet that cannot be loaded is logged by the sprite; the button goes on without a face.
    m_pSprite->Create(name, file, 0, x, y, refW, refH, true, zone);
    return true;
}

bool CButtonBase::MakeText(const char* name, const char* text, uint8_t font, float x, float y, int32_t hAlign,
                           int32_t vAlign, float width, float height)
{
    m_pText = new (std::nothrow) CTxtItem();
    if (!m_pText)
        return false;
    // The text starts in the normal colour; Update swaps it for the over or disabled colour.
    m_pText->Create(name, text, font, m_nNormalColour, x, y, hAlign, vAlign, width, height);
    return true;
}

void CButtonBase::SetColors(const uint32_t& normal, const uint32_t& over, const uint32_t& disabled)
{
    m_nNormalColour = normal;
    m_nOverColour = over;
    m_nDisabledColour = disabled;
}

bool CButtonBase::IsInside(float x, float y)
{
    // While the sprite follows the button, the point must first lie in the button's own rectangle;
    // then it must hit the sprite or the text. When the sprite does not follow, only the parts are
    // tested.
    if (SpriteFollows() && !CItem::IsInside(x, y))
        return false;
    return (m_pSprite && m_pSprite->IsInside(x, y)) || (m_pText && m_pText->IsInside(x, y));
}

void CButtonBase::SetPos(float x, float y)
{
    // The offset is taken before the base moves, so each part keeps its distance from the button;
    // a sprite that does not follow stays put.
    const float dx = x - m_X, dy = y - m_Y;
    CItem::SetPos(x, y);
    if (m_pSprite && SpriteFollows())
        m_pSprite->SetPos(m_pSprite->GetX() + dx, m_pSprite->GetY() + dy);
    if (m_pText)
        m_pText->SetPos(m_pText->GetX() + dx, m_pText->GetY() + dy);
    // A shown tooltip is placed again against the new position.
    if (m_bTooltipShown)
        PlaceTooltip();
}

// Only the sprite and text are forwarded; the tooltip is not.
void CButtonBase::PreRefresh()
{
    if (m_pSprite)
        m_pSprite->PreRefresh();
    if (m_pText)
        m_pText->PreRefresh();
}

void CButtonBase::Refresh()
{
    if (m_pSprite)
        m_pSprite->Refresh();
    if (m_pText)
        m_pText->Refresh();
}

void CButtonBase::Draw()
{
    // An invisible button draws nothing, tooltip included.
    if (!m_bVisible)
        return;
    if (m_pSprite)
        m_pSprite->Draw();
    if (m_pText)
        m_pText->Draw();
    if (m_bTooltipShown && m_pTooltip)
    {
        // The tooltip is drawn 0.01 higher and its position restored at once, so the position
        // PlaceTooltip set is unchanged.
        const float x = m_pTooltip->GetX(), y = m_pTooltip->GetY();
        m_pTooltip->SetPos(x, y - 0.01f);
        m_pTooltip->Draw();
        m_pTooltip->SetPos(x, y);
    }
}

// The base ignores the pressed flag and only switches to the over colour.
void CButtonBase::ShowOverText(bool)
{
    if (m_pText)
        m_pText->m_nColour = m_nOverColour;
}

void CButtonBase::ShowIdleText()
{
    if (m_pText)
        m_pText->m_nColour = m_nNormalColour;
}

void CButtonBase::Update(int32_t time)
{
    // The base update runs first, even for an invisible button.
    CItem::Update(time);
    if (!m_bVisible)
        return;
    // A disabled button hides its tooltip and shows the disabled face and colour; m_bMouseOver is
    // left alone, so no "Focus" is posted while disabled.
    if (!m_bEnabled)
    {
        m_bTooltipShown = false;
        ShowFace(m_pSprite, FACE_DISABLED);
        if (m_pText)
            m_pText->m_nColour = m_nDisabledColour;
        return;
    }
    CCore* core = CCore::PeekCore();
    // Without a cursor, the tooltip hides, but faces, colours and the hover flag stay as they
    // were.
    if (!iteminput::CursorOn(core))
    {
        m_bTooltipShown = false;
        return;
    }
    bool focusDue = false, click = false;
    if (IsInside(iteminput::MouseFx(core), iteminput::MouseFy(core)))
    {
        // Focus is due only on the first update that finds the mouse inside.
        if (!m_bMouseOver)
            m_bMouseOver = focusDue = true;
        const bool leftDown = iteminput::Down(core, iteminput::LEFT);
        // A click hides the tooltip for this update and is taken, so later items do not see it.
        if (iteminput::LeftClick(core))
        {
            click = true;
            m_bTooltipShown = false;
            iteminput::TakeLeft(core);
        }
        else
            m_bTooltipShown = true;
        // The pressed face while the button is held (a new press or an old one).
        if (m_pSprite && (leftDown || click) && m_pSprite->m_nFrameCount > FACE_PRESSED)
            m_pSprite->m_nCurrentFrame = FACE_PRESSED;
        else
            ShowFace(m_pSprite, FACE_OVER);
        // The pressed state lets CButtonItem2 hide its text while the button is held.
        ShowOverText(leftDown || click);
        // "Clic" goes out after the face and colour are set.
        if (click)
            NotifyScript("Clic", m_UserData, 0);
    }
    else
    {
        m_bTooltipShown = false;
        // Leaving posts "Focus" with 0 once, on the first update the mouse is outside.
        if (m_bMouseOver)
        {
            m_bMouseOver = false;
            focusDue = true;
        }
        // The normal face needs at least one frame.
        if (m_pSprite && m_pSprite->m_nFrameCount > 0)
            m_pSprite->m_nCurrentFrame = FACE_NORMAL;
        ShowIdleText();
    }
    // The argument reads m_bMouseOver after it was set: 1 on entering, 0 on leaving.
    if (focusDue)
        NotifyScript("Focus", m_UserData, m_bMouseOver ? 1 : 0);
}

// The message names the class by the item's kind; allocation selects the allocation-failure text.
const char* CButtonBase::TipMessages(bool allocation) const
{
    if (m_Kind == KIND_BUTTON2)
        return allocation ? "Erreur( CButtonItem2 \\ AddTips ) : Erreur allocation tips !\n"
                          : "Erreur( CButtonItem2 \\ AddTips ) : Erreur creations tooltip.\n";
    return allocation ? "Erreur( CButtonItem \\ AddTips ) : Erreur allocation tips !\n"
                      : "Erreur( CButtonItem \\ AddTips ) : Erreur creations tips !\n";
}

bool CButtonBase::AddTips(const char* text)
{
    // A null text removes the tooltip; it always succeeds.
    if (!text)
    {
        delete m_pTooltip;
        m_pTooltip = nullptr;
        m_bTooltipShown = false;
        return true;
    }
    // An existing tooltip is reused and only given the new text.
    if (m_pTooltip)
        m_pTooltip->SetText(text);
    else
    {
        m_pTooltip = new (std::nothrow) CTxtItem();
        if (!m_pTooltip)
        {
            LogPrintf("%s", TipMessages(true));
            return false;
        }
        // The tooltip is made white at the origin; PlaceTooltip moves it.
        if (!m_pTooltip->Create("ToolTips", text, 0, 0xFFFFFFFFu, 0.0f, 0.0f, ALIGN_READING, VALIGN_TOP, -1.0f,
                                -1.0f))
        {
            LogPrintf("%s", TipMessages(false));
            // A tooltip that fails to create is deleted, so m_pTooltip never points to a half-made
            // one.
            delete m_pTooltip;
            m_pTooltip = nullptr;
            return false;
        }
    }
    // Placement follows each text change, since the size may have changed; m_bTooltipShown is not
    // set here.
    PlaceTooltip();
    return true;
}

void CButtonBase::PlaceTooltip()
{
    if (!m_pTooltip)
        return;
    // The layout is computed first so the width and height are current.
    m_pTooltip->ReCalcLayout(false);
    const float tw = m_pTooltip->GetWidth(), th = m_pTooltip->GetHeight();
    // Centred over the button, then kept in [0.0078125, 0.95]: a button at x 0.9, width 0.1, with
    // a tooltip 0.1 wide gives tx 0.9; 0.9 + 0.1 > 0.95, so tx becomes 0.85.
    float tx = m_X + m_Width / 2.0f - tw / 2.0f;
    if (tx < 0.0078125f)
        tx = 0.0078125f;
    else if (tx + tw > 0.95f)
        tx = 0.95f - tw;
    // Centred on the button's top edge, kept between 0.001 and 1 - th.
    float ty = m_Y - th / 2.0f;
    if (ty < 0.001f)
        ty = 0.001f;
    else if (ty + th > 1.0f)
        ty = 1.0f - th;
    m_pTooltip->SetPos(tx, ty);
    // The layout is computed again after the move.
    m_pTooltip->ReCalcLayout(false);
    // The tooltip rectangle widened by 0.003125 on each side and moved up by 0.0041666.
    m_TipBack[0] = tx - 0.003125f;
    m_TipBack[1] = ty - 0.0041666f;
    m_TipBack[2] = tx + tw + 0.003125f;
    m_TipBack[3] = ty + th - 0.0041666f;
}

// ---- CButtonItem.

CButtonItem::CButtonItem() : CButtonBase(KIND_BUTTON) {}

bool CButtonItem::Create(const char* name, const char* spriteFile, const char* text, uint8_t font, float gap, float x,
                         float y, int32_t referenceWidth, int32_t referenceHeight, float textOffsetY, int32_t layout)
{
    // Both null is rejected; empty strings pass here but make no part below.
    if (!spriteFile && !text)
    {
        LogPrintf("Erreur( CButtonItem \\ Create ) : Erreur vous ne pouvez pas créer de bouton sans texte ni sprite !\n");
        return false;
    }
    // Width starts from the item's current width, height from zero.
    float width = m_Width, height = 0.0f;
    const bool withSprite = spriteFile && *spriteFile, withText = text && *text;
    if (withSprite)
    {
        if (!MakeSprite(name, spriteFile, x, y, referenceWidth, referenceHeight, false))
        {
            LogPrintf("Erreur( CButtonItem \\ Create ) : Erreur creation du bouton !\n");
            return false;
        }
        width = m_pSprite->GetWidth();
        height = m_pSprite->GetHeight();
    }
    if (withText)
    {
        if (!MakeText(name, text, font, x, y + textOffsetY, ALIGN_READING, VALIGN_TOP, -1.0f, -1.0f))
        {
            LogPrintf("Erreur( CButtonItem \\ Create ) : Erreur creation du bouton !\n");
            return false;
        }
        // Text width and gap add to the width; the height is the taller part. A sprite 0.1 by
        // 0.05, text 0.2 by 0.03 and gap 0.01 give 0.31 by 0.05.
        width += m_pText->GetWidth() + gap;
        height = std::max(height, m_pText->GetHeight());
    }
    if (m_pSprite)
    {
        const float sw = m_pSprite->GetWidth(), sh = m_pSprite->GetHeight();
        // The sprite is centred vertically in the computed height.
        m_pSprite->SetPos(x, y + (height - sh) / 2.0f);
        if (m_pText)
        {
            const float tw = m_pText->GetWidth(), th = m_pText->GetHeight();
            // Layout 3 puts the text after the sprite: x 0.1, sw 0.1, gap 0.01 give 0.21.
            if (layout == 3)
                m_pText->SetPos(x + sw + gap, y + textOffsetY);
            else if (layout == 4)
                m_pText->SetPos(x + gap + (sw - tw) / 2.0f, y + textOffsetY - (sh - th) / 2.0f);
            else
                m_pText->SetPos(x + gap, y + textOffsetY);
        }
    }
    else if (m_pText)
        m_pText->SetPos(x, y);
    // Init runs last with the computed bounds; parts made before a failure stay until Release.
    if (!CItem::Init(name, x, y, width, height))
    {
        LogPrintf("Erreur( CButtonItem \\ Create ) : Erreur appel fonction de base !\n");
        return false;
    }
    return true;
}

bool CButtonItem::Create(const char* name, const char* spriteFile, int32_t spriteAlign, const char* text,
                         uint8_t font, int32_t textAlign, float x, float y, float width, float height, bool pixelHit)
{
    // Init runs first with the caller's rectangle, so it holds even if a part fails later.
    if (!CItem::Init(name, x, y, width, height))
    {
        LogPrintf("Erreur( CButtonItem \\ Create ) : Erreur appel fonction de base !\n");
        return false;
    }
    if (!spriteFile && !text)
    {
        LogPrintf("Erreur( CButtonItem \\ Create ) : Erreur vous ne pouvez pas créer de bouton sans texte ni sprite !\n");
        return false;
    }
    const Alignment* spriteAlignment = FindAlignment(spriteAlign);
    const Alignment* textAlignment = FindAlignment(textAlign);
    if ((spriteFile && !spriteAlignment) || (text && !textAlignment))
    {
        LogPrintf("Erreur( CButtonItem \\ Create ) : Erreur creation du bouton !\n");
        return false;
    }
    if (spriteFile)
    {
        // The reference size is fixed at 640 by 480 in this layout.
        if (!MakeSprite(name, spriteFile, x, y, 640, 480, false))
        {
            LogPrintf("Erreur( CButtonItem \\ Create ) : Erreur creation du bouton !\n");
            return false;
        }
        m_pSprite->m_bPixelHit = pixelHit;
        const float sw = m_pSprite->GetWidth(), sh = m_pSprite->GetHeight();
        // Width 0.3, sw 0.1, height 0.1, sh 0.04 and code 3 (1.0, 0.5) put the sprite at x + 0.2,
        // y + 0.03.
        m_pSprite->SetPos(x + (width - sw) * spriteAlignment->spriteX, y + (height - sh) * spriteAlignment->spriteY);
    }
    if (text)
    {
        if (!MakeText(name, text, font, x, y, textAlignment->hAlign, textAlignment->vAlign, -1.0f, -1.0f))
        {
            LogPrintf("Erreur( CButtonItem \\ Create ) : Erreur creation du bouton !\n");
            return false;
        }
        // The text covers the whole rectangle so its own alignment places it.
        m_pText->SetSize(width, height);
    }
    return true;
}

// ---- CButtonItem2.

CButtonItem2::CButtonItem2() : CButtonBase(KIND_BUTTON2) {}

void CButtonItem2::ShowOverText(bool leftDown)
{
    if (!m_pText)
        return;
    // Pressed with the hide flag: the text is hidden; otherwise it is shown in the over colour.
    if (leftDown && m_bHideTextPressed)
    {
        m_pText->SetVisible(false);
        return;
    }
    m_pText->SetVisible(true);
    m_pText->m_nColour = m_nOverColour;
}

void CButtonItem2::ShowIdleText()
{
    CButtonBase::ShowIdleText();
    // Leaving makes hidden text visible again.
    if (m_pText && m_bHideTextPressed)
        m_pText->SetVisible(true);
}

bool CButtonItem2::Create(const char* name, float x, float y, const char* spriteFile, const char* text, uint8_t font,
                          float textWidth, int32_t hLayout, int32_t vLayout, float gap, bool pixelHit,
                          bool hideTextPressed, bool spriteAtPoint)
{
    if (!spriteFile && !text)
    {
        LogPrintf("Erreur( CButtonItem2 \\ Create ) : Erreur, vous ne pouvez pas créer de bouton sans texte et sans "
                  "sprite.\n");
        return false;
    }
    m_bHideTextPressed = hideTextPressed;
    m_bSpriteAtPoint = spriteAtPoint;
    CCore* core = CCore::PeekCore();
    // The screen size in pixels is the sprite's reference size.
    const int32_t sw_px = int32_t(iteminput::ScreenWidth(core)), sh_px = int32_t(iteminput::ScreenHeight(core));
    float sw = 0.0f, sh = 0.0f;
    if (spriteFile)
    {
        // Unless spriteAtPoint, the sprite sits at the origin and, as SpriteFollows is then false,
        // does not move with the button.
        if (!MakeSprite(name, spriteFile, spriteAtPoint ? x : 0.0f, spriteAtPoint ? y : 0.0f, sw_px, sh_px, true))
        {
            LogPrintf("Erreur( CButtonItem2 \\ Create ) : Erreur creation du bouton.\n");
            return false;
        }
        m_pSprite->m_bPixelHit = pixelHit;
        sw = m_pSprite->GetWidth();
        sh = m_pSprite->GetHeight();
    }
    if (text)
    {
        // The text starts at the sprite's top-left, taking (x, y) as the sprite's centre.
        const float left = m_pSprite ? x - sw / 2.0f : x, top = m_pSprite ? y - sh / 2.0f : y;
        if (!MakeText(name, text, font, left, top, ALIGN_LEFT, VALIGN_TOP, textWidth, -1.0f))
        {
            LogPrintf("Erreur( CButtonItem2 \\ Create ) : Erreur creation du bouton.\n");
            return false;
        }
    }
    float left = x, top = y, width = -1.0f, height = -1.0f;
    if (m_pSprite && m_pText)
    {
        const float tw = m_pText->GetWidth(), th = m_pText->GetHeight();
        float tx = m_pText->GetX(), ty = m_pText->GetY();
        // hLayout sets the side: 0 right, 1 left, 2 above, 3 below, 4 centred on the sprite.
        switch (hLayout)
        {
        case 0: tx += sw + gap; break;
        case 1: tx -= tw + gap; break;
        case 2: ty -= th + gap; break;
        case 3: ty += sh + gap; break;
        case 4:
            tx += (sw - tw) / 2.0f;
            ty += (sh - th) / 2.0f;
            break;
        default: break;
        }
        // vLayout sets the cross-axis: 0 centred, 2 the far edge, others the near edge. With
        // hLayout 0, sh 0.06, th 0.02 and vLayout 0, the text moves down 0.02.
        if (hLayout == 0 || hLayout == 1)
            ty += vLayout == 0 ? (sh - th) / 2.0f : vLayout == 2 ? sh - th : 0.0f;
        else if (hLayout == 2 || hLayout == 3)
            tx += vLayout == 0 ? (sw - tw) / 2.0f : vLayout == 2 ? sw - tw : 0.0f;
        m_pText->SetPos(tx, ty);
        // The bounds' corner takes the sprite's position as its centre.
        left = std::min(m_pSprite->GetX() - sw / 2.0f, tx);
        top = std::min(m_pSprite->GetY() - sh / 2.0f, ty);
        // The width and height leave out the gap; an hLayout outside 0 to 4 keeps them at -1.
        if (hLayout == 0 || hLayout == 1)
            width = tw + sw, height = std::max(sh, th);
        else if (hLayout == 2 || hLayout == 3)
            width = std::max(sw, tw), height = th + sh;
        else if (hLayout == 4)
            width = std::max(sw, tw), height = std::max(sh, th);
    }
    else if (m_pSprite)
    {
        left = m_pSprite->GetX() - sw / 2.0f;
        top = m_pSprite->GetY() - sh / 2.0f;
        width = sw;
        height = sh;
    }
    else
    {
        // A lone text keeps (x, y) as the corner, where MakeText put it.
        width = m_pText->GetWidth();
        height = m_pText->GetHeight();
    }
    if (!CItem::Init(name, left, top, width, height))
    {
        LogPrintf("Erreur( CButtonItem2 \\ Create ) : Erreur appel fonction de base.\n");
        return false;
    }
    return true;
}
