#include "views/FocusLeave.h"

#include "core/Core.h"
#include "core/ScriptHost.h"
#include "scene/Item.h"

namespace
{
// The hover or click notification of the item named by focus, by the focus's kind.
void NotifyFocusScript(CScriptHost* manager, int32_t script, const std::string& focus, bool inside, bool click)
{
    const std::string name = focus.size() > 3 ? focus.substr(3) : std::string();
    if (focus.compare(0, 3, "SPW") == 0)
        manager->SpriteNotifyScript(script, name.c_str(), inside, click);
    else
        manager->ZoneClicNotifyScript(script, name.c_str(), inside, click);
}

// The mouse has come onto an item of the scene: the item it was on before (the core's previous
// focus) hears first that it was left. Sends the leave to the script and forgets the previous
// focus; nothing when there is none.
void NotifyPreviousFocusLeft(CCore* core, CScriptHost* manager, int32_t script)
{
    const std::string previous = core->GetPrevFocusName();
    if (previous.empty())
        return;
    if (manager)
        NotifyFocusScript(manager, script, previous, false, false);
    core->SetPrevFocusName("");
}
} // namespace

bool TakeMouseFocus(CCore* core, CItem& item, int32_t cursor, const std::string& focus)
{
    if (!core->IsFocusTaken())
    {
        if (cursor != -1)
        {
            if (item.GetScript() != -1)
                item.NotifyScript("SetCursor", 0, cursor);
            else
                core->SetCurCursor(cursor);
        }
        core->SetFocusTaken(true);
    }
    // Another item took the mouse in this frame.
    if (!core->GetFocusName().empty())
        return false;
    core->SetFocusName(focus);
    return true;
}

void NotifyFocusEntered(CCore* core, CScriptHost* manager, int32_t script, const std::string& focus)
{
    if (script == -1 || core->GetPrevFocusName() == focus)
        return;
    // The mouse has just come onto the item: what it comes from hears that it left first.
    NotifyPreviousFocusLeft(core, manager, script);
    if (manager)
        NotifyFocusScript(manager, script, focus, true, false);
}

void LeaveMouseFocus(CCore* core, int32_t script, const std::string& focus)
{
    if (!core || script == -1 || core->GetPrevFocusName() != focus)
        return;
    if (CScriptHost* manager = core->GetScriptHost())
        NotifyFocusScript(manager, script, focus, false, false);
    core->SetPrevFocusName("");
}
