#include "script/LuaDebugServer.h"

#include "platform/system/Debug.h"

CLuaDebugServer::CLuaDebugServer(HWND engineWindow) : m_hEngineWindow(engineWindow) {}

CLuaDebugServer::~CLuaDebugServer() = default;

void CLuaDebugServer::Connect(lua_State* L)
{
    // No debugger client window can be found on this system: the link stays unconnected.
    (void)L;
    MessageBoxA(m_hEngineWindow, "Lua Debugger client cannot be found.", "Lua Debugger Server",
                MB_RETRYCANCEL | MB_ICONERROR);
}

void CLuaDebugServer::Disconnect()
{
    m_bConnected = false;
    m_pState = nullptr;
}

void CLuaDebugServer::Send(uint32_t kind, uint32_t size, const void* data)
{
    (void)kind;
    (void)size;
    (void)data;
    if (!m_bConnected)
        MessageBoxA(m_hEngineWindow, "no Lua Debugger client connection.", "Lua Debugger Server", MB_ICONWARNING);
}

void CLuaDebugServer::EnterScript(const char* path) { (void)path; }

void CLuaDebugServer::LeaveScript() {}
