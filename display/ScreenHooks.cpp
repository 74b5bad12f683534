/*
 * Keeps one process-wide hook record; GetEngineScreen answers false while no getScreen hook is
 * installed.
 */
#include "display/ScreenHooks.h"

namespace
{
CScreenHooks g_hooks;
} // namespace

void SetScreenHooks(const CScreenHooks& hooks) { g_hooks = hooks; }

const CScreenHooks& GetScreenHooks() { return g_hooks; }

bool GetEngineScreen(CScreenInfo& screen) { return g_hooks.getScreen && g_hooks.getScreen(screen); }
