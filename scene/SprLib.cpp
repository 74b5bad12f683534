#include "scene/SprLib.h"

namespace
{
bool g_initialized = false;
}

void InitializeSprLib()
{
    if (g_initialized)
        return;
    g_initialized = true;
}

void ReleaseSprLib() { g_initialized = false; }

bool IsSprLibInitialized() { return g_initialized; }
