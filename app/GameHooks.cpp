// The application hooks of the program, bound at static initialisation.
#include "core/Entry.h"
#include "core/Log.h"

#include <cstdio>

namespace
{
void OnStart(void*) {}

void OnEnd(void*) {}

void OnException(const std::exception& e)
{
    LogPrintf("%s", e.what());
    std::fprintf(stderr, "%s\n", e.what());
}

CAppHookBinder g_hooks(OnStart, OnEnd, OnException);
} // namespace
