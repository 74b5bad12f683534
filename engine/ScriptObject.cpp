/*
 * Binds a named object to a script run by the core's script host. Create stores the name, value,
 * screen size and host. Without a script file it succeeds with handle -1; otherwise it takes a new
 * handle and asks the host to create the script. Release destroys that script and clears the host
 * pointer, so a second Release does not destroy it again.
 */
#include "core/ScriptObject.h"

#include "core/Core.h"
#include "core/ScriptHost.h"

CScriptObject::CScriptObject() = default;

// The qualified call runs this class's Release even from the destructor, with no virtual dispatch.
CScriptObject::~CScriptObject() { CScriptObject::Release(); }

bool CScriptObject::Init() { return false; }

bool CScriptObject::Create(const char* name, const char* scriptFile, float value)
{
    if (scriptFile)
        m_ScriptFile = scriptFile;
    m_Name = name ? name : "";
    m_fValue = value;
    CCore* core = CCore::GetCore();
    if (core)
    {
        m_nScreenWidth = core->GetScreenWidth();
        m_nScreenHeight = core->GetScreenHeight();
        m_pScriptManager = core->GetScriptHost();
    }
    if (m_ScriptFile.empty())
    {
        m_nScript = -1;
        return true;
    }
    m_nScript = GetNewScriptHandle();
    return m_pScriptManager && m_pScriptManager->CreateScript(this, m_nScript, m_ScriptFile.c_str());
}

void CScriptObject::Release()
{
    if (m_pScriptManager && m_nScript != -1)
    {
        m_pScriptManager->DestroyScript(m_nScript);
        m_pScriptManager = nullptr;
    }
    m_bCloseRequested = 0;
}

void CScriptObject::PreRefresh() {}

bool CScriptObject::PlayAnimSpriteNoTimeReset(const char*, const char*, int32_t) { return false; }
