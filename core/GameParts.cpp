/*
 * Keeps the installed CGameParts pointer; SetGameParts replaces it without deleting.
 */
#include "core/GameParts.h"

namespace
{
CGameParts* g_gameParts = nullptr;
} // namespace

void SetGameParts(CGameParts* parts) { g_gameParts = parts; }

CGameParts* GetGameParts() { return g_gameParts; }
