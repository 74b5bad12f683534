// The application hooks of the program, bound at static initialisation.
#include "core/Entry.h"
#include "game/app/GameApp.h"

namespace
{
CAppHookBinder g_hooks(&CGameApp::OnStart, &CGameApp::OnEnd, &CGameApp::OnException);
} // namespace
