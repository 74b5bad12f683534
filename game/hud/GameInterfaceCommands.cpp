// The in-game page's text commands: the table that scripts reach with SendCommandInterface.
#include "game/hud/GameInterface.h"

const char* CGameInterface::SendCommand(const char* name, const char* arguments)
{
    (void)name;
    (void)arguments;
    return nullptr;
}

void CGameInterface::LookAt(const char* itemName, bool smooth)
{
    (void)itemName;
    (void)smooth;
}
