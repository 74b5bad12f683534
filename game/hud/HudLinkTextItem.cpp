/*
 * Lays link text out justified from the top, then fits an item made with height -1 to its text.
 */
#include "game/hud/HudLinkTextItem.h"

#include "core/Core.h"
#include "scene/ItemInput.h"

bool CHudLinkTextItem::SetTextFit(const char* text)
{
    const bool built = BuildTextLink(text, ALIGN_JUSTIFIED, VALIGN_TOP);
    // The text height in pixels is divided by the screen height, giving a fraction of the screen.
    if (m_Height == -1.0f)
        m_Height = float(m_nTextHeight) / iteminput::ScreenHeight(CCore::PeekCore());
    return built;
}
