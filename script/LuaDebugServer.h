// The link to an external Lua debugger program, a window whose title contains
// "LuaDebug Client" in another program, reached through WM_COPYDATA messages.
//
// The link exists only when the option "DEBUGGER" is on. The engine announces every script file
// it is about to run (kind 4), stops the script at breakpoints and steps and says where (kind 5),
// answers the client's reads and assignments of variables (kinds 6 then 1) and says when the
// script manager goes (kind 3); the client sets and clears breakpoints and resumes the script.
// While the script is stopped the engine keeps dispatching window messages (the client's come
// through its window procedure), but the game does not advance.
//
// Records as the client sends them are checked: one shorter than its size is ignored, and a name
// or value without a terminator ends at the end of its field. A client whose connection closes
// is gone as if it had said so. Reads and assignments run protected: a Lua error there never
// unwinds through the hooks, and an exit they call is refused.
#pragma once
#include "platform/system/Event.h"
#include "platform/system/Types.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

struct lua_State;
struct lua_Debug;
struct COPYDATASTRUCT;

// Message kinds, from the engine to the client.
constexpr uint32_t LUADEBUG_ENGINE_ACK = 1; // the variable record again, after kind 6
constexpr uint32_t LUADEBUG_ENGINE_CONNECT = 2;
constexpr uint32_t LUADEBUG_ENGINE_CLOSE = 3;
constexpr uint32_t LUADEBUG_ENGINE_SCRIPT = 4;
constexpr uint32_t LUADEBUG_ENGINE_BREAK = 5;
constexpr uint32_t LUADEBUG_ENGINE_VARIABLE = 6;
// From the client to the engine.
constexpr uint32_t LUADEBUG_CLIENT_ACK = 1;
constexpr uint32_t LUADEBUG_CLIENT_GOING = 2;
constexpr uint32_t LUADEBUG_CLIENT_ADD_BREAK = 3;
constexpr uint32_t LUADEBUG_CLIENT_NOTHING = 4;
constexpr uint32_t LUADEBUG_CLIENT_READ = 5;
constexpr uint32_t LUADEBUG_CLIENT_ASSIGN = 6;
constexpr uint32_t LUADEBUG_CLIENT_REMOVE_BREAK = 7;
constexpr uint32_t LUADEBUG_CLIENT_STEP_OVER = 8;
constexpr uint32_t LUADEBUG_CLIENT_STEP_INTO = 9;
constexpr uint32_t LUADEBUG_CLIENT_RUN = 10;

// Break record: the file (upper-cased path, zero-terminated) in 260 bytes, then the line.
constexpr size_t LUADEBUG_BREAK_FILE_SIZE = 260;
constexpr size_t LUADEBUG_BREAK_RECORD_SIZE = 264;
// Variable record: type at 0, name (268 bytes) at 4, size at 272, value (4100 bytes) at 276.
// The value of a user datum is the low 32 bits of its address: the field keeps its 4 bytes.
constexpr size_t LUADEBUG_VAR_NAME_OFFSET = 4;
constexpr size_t LUADEBUG_VAR_NAME_SIZE = 268;
constexpr size_t LUADEBUG_VAR_SIZE_OFFSET = 272;
constexpr size_t LUADEBUG_VAR_VALUE_OFFSET = 276;
constexpr size_t LUADEBUG_VAR_VALUE_SIZE = 4100;
constexpr size_t LUADEBUG_VAR_RECORD_SIZE = 4376;
constexpr size_t LUADEBUG_STRING_MAX = 4096;
// Value types of the variable record.
constexpr int32_t LUADEBUG_TYPE_NUMBER = 4;
constexpr int32_t LUADEBUG_TYPE_STRING = 5;
constexpr int32_t LUADEBUG_TYPE_NIL = 6;
constexpr int32_t LUADEBUG_TYPE_USERDATA = 7;

class CLuaDebugServer
{
public:
    explicit CLuaDebugServer(HWND engineWindow);
    virtual ~CLuaDebugServer();

    // Publishes the engine window and looks for the client window; when none is found asks
    // Retry or Cancel, and stays unconnected after Cancel. A window that cannot be published
    // leaves the link unconnected without a search (the client could not answer it).
    void Connect(lua_State* L);
    void Disconnect();
    // Sends a message and waits for its acknowledge (at most 2000 ms after the message was
    // answered); without a connection shows "no Lua Debugger client connection." and returns.
    void Send(uint32_t kind, uint32_t size, const void* data);
    // Sends a message without waiting for an acknowledge; nothing without a connection.
    void Post(uint32_t kind, uint32_t size, const void* data);
    // The brackets around every call from the engine into Lua.
    void EnterScript(const char* path);
    void LeaveScript();
    // A message of the client, handed on by the engine window's procedure.
    void OnClientMessage(HWND sender, const COPYDATASTRUCT* block);

    bool IsConnected() const { return m_bConnected; }
    HWND GetClientWindow() const { return m_hClientWindow; }
    // The breakpoint count of a file's line (0: no breakpoint).
    int32_t GetBreakpointCount(const std::string& file, int32_t line) const;

private:
    static void Hook(lua_State* L, lua_Debug* ar);
    void OnCall(lua_State* L, lua_Debug* ar);
    void OnLine(lua_State* L, lua_Debug* ar);
    bool FindClient();
    void WaitForAcknowledge();
    void WaitForResume();
    // Whether nothing the client sends can reach the link any more: the engine's window, which
    // the client answers, is gone (a close, the stop signals' among them, destroys it), or the
    // program's quit message waits for its own loop. The waits end then.
    bool EngineEnding();
    // The client is gone (it said so, or its connection closed): box, then disconnect.
    void ClientGone();
    bool ClientAlive();
    void AnswerVariable(unsigned char* record);
    void RemoveHooks();

    std::map<std::string, std::map<int32_t, int32_t>> m_Breakpoints;
    bool m_bConnected = false;
    HWND m_hClientWindow = nullptr;
    HWND m_hEngineWindow;
    std::unique_ptr<CEvent> m_pResume;
    std::unique_ptr<CEvent> m_pAcknowledge;
    lua_State* m_pState = nullptr;
    bool m_bBreakPending = false;
    bool m_bStepInto = false;
    bool m_bStepOver = false;
    std::deque<bool> m_CallStack;
    // The line hook keeps the breakpoint lines of the source it saw last until the source or the
    // breakpoints change.
    const char* m_pCachedSource = nullptr;
    const std::map<int32_t, int32_t>* m_pCachedLines = nullptr;
    std::string m_CachedFile;
    bool m_bCacheValid = false;
};
