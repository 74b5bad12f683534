/*
 * Finds the core's main interface page, and that same page seen as an in-game page, when one
 * exists.
 */
#include "game/inventory/InGamePage.h"

#include "core/Core.h"
#include "scene/Interface.h"

CInterface* GetInGameInterface()
{
    CCore* core = CCore::PeekCore();
    return core ? core->GetMainInterface() : nullptr;
}

IInGamePage* GetInGamePage() { return dynamic_cast<IInGamePage*>(GetInGameInterface()); }
