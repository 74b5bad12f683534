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
    if (g_core == this)
        g_core = nullptr;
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
