#include "script/LuaDebugServer.h"

#include "platform/system/Clock.h"
#include "platform/system/Debug.h"
#include "platform/window/Window.h"
#include "platform/window/WindowLink.h"
#include "script/lua40/Lua40.h"

extern "C" {
#include <lua.h>
}

#include <cstring>

namespace
{
const char* const CAPTION = "Lua Debugger Server";
const char* const CLIENT_TITLE = "LuaDebug Client";
constexpr uint32_t ACK_WAIT_MS = 2000;
constexpr unsigned MB_SETFOREGROUND_FLAG = 0x00010000;

// The link whose hooks are on a state (one state, one link).
CLuaDebugServer* g_pHooked = nullptr;

void PutLe32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}
int32_t GetLe32(const unsigned char* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// A text field of a record: up to its first 0 byte, or the whole field.
std::string FieldText(const unsigned char* field, size_t size)
{
    const void* end = std::memchr(field, 0, size);
    size_t length = end ? static_cast<size_t>(static_cast<const unsigned char*>(end) - field) : size;
    return std::string(reinterpret_cast<const char*>(field), length);
}

// Upper-cases a to z only and keeps at most 259 bytes.
std::string UpperPath(const char* path, size_t length)
{
    length = std::min(length, LUADEBUG_BREAK_FILE_SIZE - 1);
    std::string upper(path, length);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// Fills the answer fields of a variable record from the value on the top of the stack; other
// types leave the record as it is.
void FillAnswer(lua_State* L, unsigned char* record)
{
    unsigned char* value = record + LUADEBUG_VAR_VALUE_OFFSET;
    switch (lua_type(L, -1))
    {
    case LUA_TNUMBER: {
        float f = static_cast<float>(lua_tonumber(L, -1));
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        PutLe32(record, LUADEBUG_TYPE_NUMBER);
        PutLe32(record + LUADEBUG_VAR_SIZE_OFFSET, 4);
        PutLe32(value, bits);
        break;
    }
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        length = std::min(length, LUADEBUG_STRING_MAX);
        PutLe32(record, LUADEBUG_TYPE_STRING);
        PutLe32(record + LUADEBUG_VAR_SIZE_OFFSET, static_cast<uint32_t>(length));
        if (length)
            std::memcpy(value, text, length);
        else
            value[0] = 0;
        break;
    }
    case LUA_TNIL:
        PutLe32(record, LUADEBUG_TYPE_NIL);
        PutLe32(record + LUADEBUG_VAR_SIZE_OFFSET, 0);
        break;
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA: {
        // The record's field is 4 bytes: the low 32 bits of the address.
        uintptr_t address = reinterpret_cast<uintptr_t>(lua_touserdata(L, -1));
        PutLe32(record, LUADEBUG_TYPE_USERDATA);
        PutLe32(record + LUADEBUG_VAR_SIZE_OFFSET, 4);
        PutLe32(value, static_cast<uint32_t>(address));
        break;
    }
    default: break;
    }
}

struct GlobalRead
{
    const std::string* name;
    unsigned char* record;
};

// A global, or the field of a global table for "table.field" (run protected: tag methods may
// raise errors).
int ReadGlobal(lua_State* L)
{
    auto* read = static_cast<GlobalRead*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    const std::string& name = *read->name;
    size_t dot = name.find('.');
    if (dot == std::string::npos)
    {
        lua_getglobal(L, name.c_str());
        FillAnswer(L, read->record);
        return 0;
    }
    lua_getglobal(L, name.substr(0, dot).c_str());
    if (!lua_istable(L, -1))
        return 0;
    lua_getfield(L, -1, name.substr(dot + 1).c_str());
    FillAnswer(L, read->record);
    return 0;
}

// Dispatches one waiting window message; false when there is none. WM_QUIT stays in the queue
// for the program's own loop: a wait of the link never swallows the program's end.
bool DispatchOneMessage()
{
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) || msg.message == WM_QUIT)
        return false;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        return false;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
}

void ShowBox(HWND window, const char* text, unsigned type)
{
    MessageBoxA(window, text, CAPTION, type | MB_SETFOREGROUND_FLAG);
}
} // namespace

CLuaDebugServer::CLuaDebugServer(HWND engineWindow) : m_hEngineWindow(engineWindow) {}

CLuaDebugServer::~CLuaDebugServer()
{
    RemoveHooks();
    if (g_pHooked == this)
        g_pHooked = nullptr;
}

bool CLuaDebugServer::FindClient()
{
    for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT))
    {
        char title[256];
        int length = GetWindowTextA(window, title, static_cast<int>(sizeof title));
        if (length > 0 && std::strstr(title, CLIENT_TITLE))
        {
            m_hClientWindow = window;
            return true;
        }
    }
    return false;
}

void CLuaDebugServer::Connect(lua_State* L)
{
    // The client answers the engine's window: a window it cannot reach would cost every message
    // its full wait for an acknowledge that never comes. The link then stays unconnected, as
    // after Cancel (publishing said why).
    if (!PublishWindow(m_hEngineWindow))
        return;
    while (!FindClient())
    {
        if (MessageBoxA(m_hEngineWindow, "Lua Debugger client cannot be found.", CAPTION,
                        MB_RETRYCANCEL | MB_ICONERROR | MB_SETFOREGROUND_FLAG) != IDRETRY)
            return;
    }
    m_bConnected = true;
    m_pState = L;
    m_pAcknowledge = std::make_unique<CEvent>(true, false);
    m_pResume = std::make_unique<CEvent>(true, false);
    unsigned char number[4];
    PutLe32(number, GetWindowNumber(m_hEngineWindow));
    Send(LUADEBUG_ENGINE_CONNECT, sizeof number, number);
}

void CLuaDebugServer::RemoveHooks()
{
    if (m_pState && g_pHooked == this)
        lua_sethook(m_pState, nullptr, 0, 0);
    if (g_pHooked == this)
        g_pHooked = nullptr;
}

void CLuaDebugServer::Disconnect()
{
    if (!m_bConnected)
        return;
    // Hooks left on the state would call a link that no longer listens (or no longer exists).
    RemoveHooks();
    m_pAcknowledge.reset();
    m_pResume.reset();
    m_bConnected = false;
    m_pState = nullptr;
    m_bBreakPending = m_bStepInto = m_bStepOver = false;
    m_CallStack.clear();
}

bool CLuaDebugServer::ClientAlive() { return IsWindow(m_hClientWindow) != 0; }

void CLuaDebugServer::ClientGone()
{
    if (!m_bConnected)
        return;
    ShowBox(m_hEngineWindow, "Lua Debugger client connection lost.", MB_OK | MB_ICONWARNING);
    Disconnect();
}

void CLuaDebugServer::Send(uint32_t kind, uint32_t size, const void* data)
{
    if (!m_bConnected)
    {
        ShowBox(m_hEngineWindow, "no Lua Debugger client connection.", MB_OK | MB_ICONWARNING);
        return;
    }
    m_pAcknowledge->Reset();
    COPYDATASTRUCT block;
    block.dwData = kind;
    block.cbData = size;
    block.lpData = const_cast<void*>(data);
    SendMessageA(m_hClientWindow, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hEngineWindow),
                 reinterpret_cast<LPARAM>(&block));
    if (!ClientAlive())
    {
        ClientGone();
        return;
    }
    WaitForAcknowledge();
}

void CLuaDebugServer::Post(uint32_t kind, uint32_t size, const void* data)
{
    if (!m_bConnected)
        return;
    COPYDATASTRUCT block;
    block.dwData = kind;
    block.cbData = size;
    block.lpData = const_cast<void*>(data);
    SendMessageA(m_hClientWindow, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hEngineWindow),
                 reinterpret_cast<LPARAM>(&block));
    if (!ClientAlive())
        ClientGone();
}

bool CLuaDebugServer::EngineEnding()
{
    if (!IsWindow(m_hEngineWindow))
        return true;
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

void CLuaDebugServer::WaitForAcknowledge()
{
    uint32_t start = timeGetTime();
    for (;;)
    {
        if (!m_bConnected)
            return;
        if (!DispatchOneMessage() && m_bConnected && m_pAcknowledge->Wait(1))
            return;
        // An acknowledgement addressed to a window that is gone never comes: the program goes on
        // to its end without waiting for it at every message.
        if (!m_bConnected || EngineEnding())
            return;
        if (!ClientAlive())
        {
            ClientGone();
            return;
        }
        if (timeGetTime() - start > ACK_WAIT_MS)
            return;
    }
}

void CLuaDebugServer::WaitForResume()
{
    if (!m_bConnected)
        return;
    m_pResume->Reset();
    for (;;)
    {
        if (!DispatchOneMessage() && m_bConnected && m_pResume->Wait(1))
            return;
        // A client that went away leaves the script running on, and so does a program asked to
        // end while it is stopped (its window closed, its quit message posted): the script runs
        // on, so that the program reaches its own loop and ends.
        if (!m_bConnected)
            return;
        if (EngineEnding())
        {
            m_bBreakPending = m_bStepInto = m_bStepOver = false;
            return;
        }
        if (!ClientAlive())
        {
            ClientGone();
            return;
        }
    }
}

void CLuaDebugServer::EnterScript(const char* path)
{
    if (!m_bConnected || !m_pState)
        return;
    lua_sethook(m_pState, &CLuaDebugServer::Hook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE, 0);
    g_pHooked = this;
    std::string upper = UpperPath(path ? path : "", path ? std::strlen(path) : 0);
    Send(LUADEBUG_ENGINE_SCRIPT, static_cast<uint32_t>(upper.size() + 1), upper.c_str());
}

void CLuaDebugServer::LeaveScript()
{
    if (!m_bConnected)
        return;
    RemoveHooks();
}

void CLuaDebugServer::Hook(lua_State* L, lua_Debug* ar)
{
    CLuaDebugServer* self = g_pHooked;
    if (!self || !self->m_bConnected || self->m_pState != L)
        return;
    if (ar->event == LUA_HOOKLINE)
        self->OnLine(L, ar);
    else
        self->OnCall(L, ar);
}

void CLuaDebugServer::OnCall(lua_State*, lua_Debug* ar)
{
    if (ar->event == LUA_HOOKCALL)
    {
        // A stop pending at the call is kept for the return as a step over is: a line with two
        // calls (the Lua 4.0 front end's helpers make many) still stops at its next line.
        m_CallStack.push_back(m_bStepOver || m_bBreakPending);
        m_bBreakPending = m_bStepInto;
    }
    else
    {
        // A return, and each tail call's own return, so that the saved values stay balanced.
        if (m_CallStack.empty())
            m_bBreakPending = false;
        else
        {
            m_bBreakPending = m_CallStack.back();
            m_CallStack.pop_back();
        }
    }
    m_bStepInto = false;
    m_bStepOver = false;
}

void CLuaDebugServer::OnLine(lua_State* L, lua_Debug* ar)
{
    // Nothing can stop: no need to know where the script is.
    if (!m_bBreakPending && m_Breakpoints.empty())
        return;
    if (!lua_getinfo(L, "S", ar) || !ar->source || ar->source[0] != '@')
        return;
    const char* source = ar->source + 1;
    if (!m_bCacheValid || source != m_pCachedSource || m_CachedFile.compare(0, std::string::npos, source) != 0)
    {
        // The cache keeps the raw source beside the breakpoint lines found for it.
        std::string upper = UpperPath(source, std::strlen(source));
        auto it = m_Breakpoints.find(upper);
        m_pCachedLines = it == m_Breakpoints.end() ? nullptr : &it->second;
        m_pCachedSource = source;
        m_CachedFile = source;
        m_bCacheValid = true;
    }
    int32_t line = ar->currentline;
    if (m_pCachedLines && m_pCachedLines->count(line))
        m_bBreakPending = true;
    if (!m_bBreakPending)
        return;
    unsigned char record[LUADEBUG_BREAK_RECORD_SIZE] = {};
    std::string upper = UpperPath(source, std::strlen(source));
    std::memcpy(record, upper.data(), upper.size());
    PutLe32(record + LUADEBUG_BREAK_FILE_SIZE, static_cast<uint32_t>(line));
    m_bBreakPending = m_bStepInto = m_bStepOver = false;
    Post(LUADEBUG_ENGINE_BREAK, sizeof record, record);
    WaitForResume();
}

int32_t CLuaDebugServer::GetBreakpointCount(const std::string& file, int32_t line) const
{
    auto it = m_Breakpoints.find(file);
    if (it == m_Breakpoints.end())
        return 0;
    auto at = it->second.find(line);
    return at == it->second.end() ? 0 : at->second;
}

void CLuaDebugServer::AnswerVariable(unsigned char* record)
{
    lua_State* L = m_pState;
    std::string name = FieldText(record + LUADEBUG_VAR_NAME_OFFSET, LUADEBUG_VAR_NAME_SIZE);
    int top = lua_gettop(L);
    bool found = false;
    // The locals of the function the script runs in come first.
    lua_Debug ar;
    if (lua_getstack(L, 0, &ar))
    {
        for (int i = 1;; ++i)
        {
            const char* local = lua_getlocal(L, &ar, i);
            if (!local)
                break;
            if (name == local)
            {
                FillAnswer(L, record);
                found = true;
            }
            lua_pop(L, 1);
            if (found)
                break;
        }
    }
    if (!found)
    {
        GlobalRead read{&name, record};
        lua40::CProtectedCall(L, ReadGlobal, &read);
    }
    lua_settop(L, top);
    Send(LUADEBUG_ENGINE_VARIABLE, LUADEBUG_VAR_RECORD_SIZE, record);
    Post(LUADEBUG_ENGINE_ACK, LUADEBUG_VAR_RECORD_SIZE, record);
}

void CLuaDebugServer::OnClientMessage(HWND, const COPYDATASTRUCT* block)
{
    if (!block || !m_bConnected)
        return;
    const auto* data = static_cast<const unsigned char*>(block->lpData);
    uint32_t size = data ? block->cbData : 0;
    switch (block->dwData)
    {
    case LUADEBUG_CLIENT_ACK: m_pAcknowledge->Set(); break;
    case LUADEBUG_CLIENT_GOING: ClientGone(); break;
    case LUADEBUG_CLIENT_ADD_BREAK:
    case LUADEBUG_CLIENT_REMOVE_BREAK: {
        if (size < LUADEBUG_BREAK_RECORD_SIZE)
            break;
        std::string file = FieldText(data, LUADEBUG_BREAK_FILE_SIZE);
        int32_t line = GetLe32(data + LUADEBUG_BREAK_FILE_SIZE);
        m_bCacheValid = false;
        if (block->dwData == LUADEBUG_CLIENT_ADD_BREAK)
        {
            ++m_Breakpoints[file][line];
            break;
        }
        auto it = m_Breakpoints.find(file);
        if (it == m_Breakpoints.end())
            break;
        auto at = it->second.find(line);
        if (at == it->second.end())
            break;
        if (--at->second <= 0)
            it->second.erase(at);
        if (it->second.empty())
            m_Breakpoints.erase(it);
        break;
    }
    case LUADEBUG_CLIENT_READ:
    case LUADEBUG_CLIENT_ASSIGN: {
        if (size < LUADEBUG_VAR_RECORD_SIZE || !m_pState)
            break;
        // What a client reads or assigns never ends the program (a tag method or the value's
        // text may call exit): the run and its exit status stay the script's own.
        lua40::CExitHold hold(m_pState);
        unsigned char record[LUADEBUG_VAR_RECORD_SIZE];
        std::memcpy(record, data, sizeof record);
        if (block->dwData == LUADEBUG_CLIENT_ASSIGN)
        {
            std::string text = FieldText(record + LUADEBUG_VAR_NAME_OFFSET, LUADEBUG_VAR_NAME_SIZE) + " = " +
                               FieldText(record + LUADEBUG_VAR_VALUE_OFFSET, LUADEBUG_VAR_VALUE_SIZE);
            int top = lua_gettop(m_pState);
            int status = lua40::DoString(m_pState, text.c_str());
            lua_settop(m_pState, top);
            if (status != lua40::STATUS_OK || !m_bConnected)
                break;
        }
        AnswerVariable(record);
        break;
    }
    case LUADEBUG_CLIENT_STEP_OVER:
        m_bBreakPending = true;
        m_bStepInto = false;
        m_bStepOver = true;
        m_pResume->Set();
        break;
    case LUADEBUG_CLIENT_STEP_INTO:
        m_bBreakPending = m_bStepInto = m_bStepOver = true;
        m_pResume->Set();
        break;
    case LUADEBUG_CLIENT_RUN:
        m_bBreakPending = m_bStepInto = m_bStepOver = false;
        m_pResume->Set();
        break;
    default: break;
    }
}
