#include "scene/TxtItem.h"

#include "core/Core.h"
#include "core/Log.h"
#include "display/FontManager.h"

namespace
{
int32_t Px(float value, int32_t size) { return int32_t(float(size) * value + 0.5f); }
} // namespace

CTxtItem::CTxtItem() : CItem(KIND_TEXT) {}
CTxtItem::~CTxtItem() = default;

bool CTxtItem::Create(const char* name, const char* text, uint8_t font, const uint32_t& colour, float x, float y,
                      int32_t hAlign, int32_t vAlign, float width, float height)
{
    if (!text)
    {
        LogPrintf("Erreur ( CTxtItem \\ Create ) : Erreur argument invalide !");
        return false;
    }
    SetText(text);
    m_nFont = font;
    m_nColour = colour;
    m_nHAlign = hAlign;
    m_nVAlign = vAlign;
    if (!Init(name, x, y, width, height))
    {
        LogPrintf("Erreur ( CTxtItem \\ Create ) : Erreur appel createur de base !");
        return false;
    }
    return true;
}

bool CTxtItem::SetText(const char* text)
{
    m_Text = text && *text ? text : " ";
    return true;
}

void CTxtItem::Draw()
{
    if (!IsVisible())
        return;
    CCore* core = CCore::GetCore();
    CFontManager* fonts = core ? core->GetFontManager() : nullptr;
    if (!fonts)
    {
        LogPrintf("Erreur ( CTxtItem \\ OnPaint ) : Pointeur pFontManager invalide !");
        return;
    }
    const int32_t sw = core->GetScreenWidth(), sh = core->GetScreenHeight();
    fonts->PaintText(m_pTarget, m_Text.c_str(), m_nFont, m_nColour, Px(GetX(), sw), Px(GetY(), sh),
                     GetWidth() > 0.0f ? Px(GetWidth(), sw) : sw, GetHeight() > 0.0f ? Px(GetHeight(), sh) : sh,
                     m_nHAlign, m_nVAlign, false);
}
