// The core singleton's storage: the installed core, replaced by SetCore and deleted when the
// process ends. GetCore builds a plain core with the maker that the engine installs beside the
// constructor (engine/Core.cpp); without the engine there is no plain core.
//
// Teardown order: every way out of the program (the end of the scheduler, ExitApplication, an
// exception, a fatal ExitProcess) ends in ExitProcess, which releases the core first, before
// std::exit destroys any static; the core's teardown may use every process-wide table. The
// static release below only serves a process that returns from main with a core left (a test).
#include "core/Core.h"

#include "platform/system/Process.h"

namespace
{
CCore* g_core = nullptr;
// The maker of the plain core, installed by the engine; null in a program without it.
CCore* (*g_plainCoreMaker)() = nullptr;
bool g_constructing = false;
bool g_released = false;

// Deletes the core for good: no later GetCore builds another.
void ReleaseCoreForExit()
{
    CCore* core = g_core;
    delete core;
    g_core = nullptr;
    g_released = true;
}

struct CoreRelease
{
    ~CoreRelease() { ReleaseCoreForExit(); }
} g_coreRelease;

// A core is installed: the exit releases it.
void Installed()
{
    if (g_core)
        SetExitCleanup(&ReleaseCoreForExit);
}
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
        Installed();
    }
    return g_core;
}

CCore* CCore::PeekCore() { return g_core; }

void CCore::SetPlainCoreMaker(CCore* (*make)()) { g_plainCoreMaker = make; }

CCore* CCore::GetCore() { return g_plainCoreMaker ? MakeSingleton(g_plainCoreMaker) : g_core; }

void CCore::SetCore(CCore* core)
{
    if (core == g_core)
        return;
    // The old core stays the singleton while it is destroyed.
    delete g_core;
    g_core = core;
    Installed();
}
