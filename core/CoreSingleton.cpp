// The core singleton's storage: the installed core, replaced by SetCore and deleted by the
// process-wide release at exit. GetCore, which builds a plain core, lives with the constructor
// in core/engine.
#include "core/Core.h"

namespace
{
CCore* g_core = nullptr;
bool g_constructing = false;
bool g_released = false;

struct CoreRelease
{
    ~CoreRelease()
    {
        CCore* core = g_core;
        delete core;
        g_core = nullptr;
        g_released = true;
    }
} g_coreRelease;
} // namespace

CCoreSingletonGuard::~CCoreSingletonGuard()
{
    // Every member of the core is gone by now.
    if (g_core && static_cast<CCoreSingletonGuard*>(g_core) == this)
        g_core = nullptr;
}

CCore* CCore::MakeSingleton(CCore* (*make)())
{
    if (!g_core && !g_constructing && !g_released)
    {
        g_constructing = true;
        g_core = make();
        g_constructing = false;
    }
    return g_core;
}

CCore* CCore::PeekCore() { return g_core; }

void CCore::SetCore(CCore* core)
{
    if (core == g_core)
        return;
    // The old core stays the singleton while it is destroyed.
    delete g_core;
    g_core = core;
}
