/*
 * Logs the name of a screen that cannot be made and always fails its init.
 */
#include "game/app/Screens.h"

#include "core/Log.h"

bool CUnavailableScreen::Init()
{
    LogPrintf("Erreur( CGameApp \\ CreateScreen ) : écran %s non disponible !\n", m_Screen.c_str());
    return false;
}
