/*
 * Hands out script handles from a counter starting at 0 and stores the single script host maker.
 */
#include "core/ScriptHost.h"

namespace
{
int32_t g_nextScriptHandle = 0;
ScriptHostMaker g_scriptHostMaker = nullptr;
} // namespace

int32_t GetNewScriptHandle() { return g_nextScriptHandle++; }

void SetScriptHostMaker(ScriptHostMaker maker) { g_scriptHostMaker = maker; }

ScriptHostMaker GetScriptHostMaker() { return g_scriptHostMaker; }
