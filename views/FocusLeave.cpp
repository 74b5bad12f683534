#include "views/FocusLeave.h"

#include "core/Core.h"
#include "core/ScriptHost.h"

#include <string>

void NotifyPreviousFocusLeft(CCore* core, CScriptHost* manager, int32_t script)
{
    const std::string previous = core->m_PrevFocusName;
    if (previous.empty())
        return;
    if (manager)
    {
        const std::string name = previous.size() > 3 ? previous.substr(3) : std::string();
        if (previous.compare(0, 3, "SPW") == 0)
            manager->SpriteNotifyScript(script, name.c_str(), false, false);
        else
            manager->ZoneClicNotifyScript(script, name.c_str(), false, false);
    }
    core->m_PrevFocusName.clear();
}
