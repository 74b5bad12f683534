// The link to an external Lua debugger program.
//
// Only what the script host calls is here: the link is made when the option "DEBUGGER" is on,
// every call from the engine into Lua is bracketed by EnterScript and LeaveScript, and the
// script manager sends the closing message when it is destroyed. Without a debugger client
// the link stays unconnected and the brackets do nothing.
#pragma once
#include "platform/system/Types.h"

#include <cstdint>

struct lua_State;

class CLuaDebugServer
{
public:
    explicit CLuaDebugServer(HWND engineWindow);
    virtual ~CLuaDebugServer();

    // Looks for the client window; stays unconnected when there is none.
    void Connect(lua_State* L);
    void Disconnect();
    // Sends a message and waits for its acknowledge; without a connection shows
    // "no Lua Debugger client connection." and returns.
    void Send(uint32_t kind, uint32_t size, const void* data);
    void EnterScript(const char* path);
    void LeaveScript();
    bool IsConnected() const { return m_bConnected; }

private:
    bool m_bConnected = false;
    HWND m_hEngineWindow;
    lua_State* m_pState = nullptr;
};
