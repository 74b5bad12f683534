// The engine core singleton.
#pragma once
#include "resources/FileManager.h"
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

    // The data's version (major, minor, build), written by the file list and a script command.
    void SetGameVersion(int major, int minor, int build)
    {
        m_nGameVersion[0] = major;
        m_nGameVersion[1] = minor;
        m_nGameVersion[2] = build;
    }
    const int* GetGameVersion() const { return m_nGameVersion; }
    bool IsDevMode() const { return m_bDevMode; }

    // Action hook, called by the script manager for every queued action before the action
    // reaches its script; the action "SetCursor" selects the cursor slot of the value.
    virtual void OnCommand(int32_t script, const char* item, const char* action, void* userData, int32_t value);

    CScriptManager* GetScriptManager() { return &m_ScriptManager; }
    CFileManager* GetFileManager() { return &m_FileManager; }

    bool m_bLog = false;      // option "LOG" is "1"
    bool m_bDebugger = false; // option "DEBUGGER": the Lua debugger link is wanted
    bool m_bDevMode = false;  // option "DEVMODE" is "1": loose data files, development keys, no disc prompt
    int m_nGameVersion[3] = {0, 0, 0};

    CScriptManager m_ScriptManager;
    CFileManager m_FileManager{this};
};
