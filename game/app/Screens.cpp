#include "game/app/Screens.h"

#include "core/Log.h"

bool CUnavailableScreen::Init()
{
    LogPrintf("Erreur( CGameApp \\ CreateScreen ) : écran %s non disponible !\n", m_Screen.c_str());
    return false;
}

void CComics::SetFrameTime(int32_t panel, int32_t ms)
{
    m_FrameTimes[panel] = ms;
    const auto previous = m_FrameEndTimes.find(panel - 1);
    const int32_t start = panel == 0 || previous == m_FrameEndTimes.end() ? 0 : previous->second;
    m_FrameEndTimes[panel] = int32_t(int64_t(start) + ms);
}

void CComics::SetFrameText(int32_t panel, int32_t textId, int32_t kind) { m_FrameTexts[panel] = {textId, kind}; }
