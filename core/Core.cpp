#include "core/Core.h"

#include <new>

namespace
{
CCore* g_core = nullptr;

struct CoreRelease
{
    ~CoreRelease()
    {
        delete g_core;
        g_core = nullptr;
    }
} g_coreRelease;
} // namespace

CCore::CCore() = default;

CCore::~CCore()
{
    // The scripts go first: their UnInitialize may still log through the core.
    m_ScriptManager.Destroy();
    if (g_core == this)
        g_core = nullptr;
}

void CCore::OnCommand(int32_t script, const char* item, const char* action, void* userData, int32_t value)
{
    // The cursor slots belong to the core's cursor code; nothing else answers an action here.
    (void)script;
    (void)item;
    (void)action;
    (void)userData;
    (void)value;
}

CCore* CCore::GetCore()
{
    if (!g_core)
        g_core = new (std::nothrow) CCore();
    return g_core;
}

void CCore::SetCore(CCore* core)
{
    if (core == g_core)
        return;
    CCore* old = g_core;
    g_core = nullptr;
    delete old;
    g_core = core;
}
