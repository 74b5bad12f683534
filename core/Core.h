// The engine core singleton.
#pragma once
#include "script/ScriptManager.h"

#include <cstdint>

class CCore
{
public:
    CCore();
    virtual ~CCore();

    // The singleton; a plain core is built and installed when there is none yet.
    static CCore* GetCore();
    // Deletes the present singleton and installs the object.
    static void SetCore(CCore* core);

    // Action hook, called by the script manager for every queued action before the action
    // reaches its script; the action "SetCursor" selects the cursor slot of the value.
    virtual void OnCommand(int32_t script, const char* item, const char* action, void* userData, int32_t value);

    CScriptManager* GetScriptManager() { return &m_ScriptManager; }

    bool m_bLog = false;      // option "LOG" is "1"
    bool m_bDebugger = false; // option "DEBUGGER": the Lua debugger link is wanted
    bool m_bDevMode = false;  // option "DEVMODE": loose data files

    CScriptManager m_ScriptManager;
};
