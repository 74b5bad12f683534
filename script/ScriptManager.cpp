/*
 * Hosts one Lua interpreter state for the program and the per-object scripts that run in it.
 * Create opens the state, installs the script package plus three chapter and card functions,
 * attaches a debug server when the core runs as a debugger, and runs the root script. Scripts are
 * kept in a map by handle, and the notify methods look them up and forward events to them. Each
 * call into Lua goes through a small static function run under lua40::CProtectedCall: it gets a
 * plain struct by pointer as its first stack value and writes its results back into that struct.
 * Callers save the stack top before each such call and restore it afterwards. Destroy tears things
 * down in a fixed order: the debug server, then the scripts while the state is still open, then
 * the state itself.
 */
#include "script/ScriptManager.h"

#include "core/Core.h"
#include "core/Log.h"
#include "core/ScriptObjects.h"
#include "script/lua40/Lua40.h"
#include "script/LuaDebugServer.h"
#include "script/Script.h"
#include "script/ScriptFiles.h"
#include "script/ScriptFunction.h"
#include "script/ScriptPackage.h"

#include "platform/system/Process.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <new>

// Set only between a Create in debugger mode and the next Destroy; every user checks it for null
// first.
CLuaDebugServer* g_pLuaDebugServer = nullptr;

namespace
{
// Source name reported to the debug server while the save and load array functions run.
const char* const SAVE_ARRAY_SOURCE = "scp\\savearrays.scp";

// Pairs EnterScript with LeaveScript on every way out of the enclosing block, so the debug server
// sees matched brackets even when the call inside fails.
class DebugBracket
{
public:
    explicit DebugBracket(const char* path)
    {
        if (g_pLuaDebugServer)
            g_pLuaDebugServer->EnterScript(path);
    }
    ~DebugBracket()
    {
        if (g_pLuaDebugServer)
            g_pLuaDebugServer->LeaveScript();
    }
};

// Kind is 'd' for a number held in number, or 's' for a string held in text.
struct NotifyArgument
{
    char kind;
    double number;
    const char* text;
};

// Shared between a Notify caller and CallNotify: the first three fields are inputs, and the last
// three are written by the call.
struct NotifyCall
{
    const char* table; // null: a global function
    const char* function;
    const std::vector<NotifyArgument>* arguments;
    bool isFunction = false;
    int status = 0;
    bool answer = false;
};

// Resolves the target as table.function, or as a global function, and returns early with
// isFunction still false when it is not a function. Otherwise it pushes the arguments in order and
// calls with one result. For example, arguments {'d',2.0} and {'s',"a"} push 2 and "a" and make a
// two-argument call.
int CallNotify(lua_State* L)
{
    NotifyCall* call = static_cast<NotifyCall*>(lua_touserdata(L, 1));
    // Drops the pointer argument so the looked-up value lands at a known index.
    lua_settop(L, 0);
    if (call->table)
    {
        // If the global table is nil, indexing it raises a Lua error, which the protected call
        // turns into a failed status.
        lua_getglobal(L, call->table);
        lua_getfield(L, -1, call->function);
    }
    else
        lua_getglobal(L, call->function);
    if (!lua_isfunction(L, -1))
        return 0;
    call->isFunction = true;
    for (const NotifyArgument& argument : *call->arguments)
    {
        if (argument.kind == 's')
        {
            if (argument.text)
                lua_pushstring(L, argument.text);
            else
                lua_pushnil(L);
        }
        else
            lua_pushnumber(L, argument.number);
    }
    // Holds the status of the script function itself; answer is read only when that call
    // succeeded.
    call->status = lua40::Call(L, static_cast<int>(call->arguments->size()), 1);
    // A truth value counts as a number: true as 1, false as nil.
    if (call->status == lua40::STATUS_OK)
        call->answer = (lua_type(L, -1) == LUA_TNUMBER || lua_isboolean(L, -1)) && lua40::ToNumber(L, -1) != 0.0;
    return 0;
}

// Takes one va_arg per format character and returns false at the first unknown one, so the caller
// skips the call entirely. A null format means no arguments. For example, "is" with 3 and "x"
// yields {'d',3.0} and {'s',"x"}.
bool ReadArguments(const char* format, va_list args, std::vector<NotifyArgument>& out)
{
    for (const char* c = format ? format : ""; *c; ++c)
    {
        switch (*c)
        {
        case 'd':
        case 'f': // a float argument arrives promoted to double
            out.push_back({'d', va_arg(args, double), nullptr});
            break;
        case 'i':
            // The int is widened to double, because every Lua number pushed here is a double.
            out.push_back({'d', static_cast<double>(va_arg(args, int)), nullptr});
            break;
        case 's':
            out.push_back({'s', 0.0, va_arg(args, const char*)});
            break;
        default:
            return false;
        }
    }
    return true;
}

// Shared between CallArray and CallArrayFunction; a null table means the function gets only the
// stream.
struct ArrayCall
{
    FILE* stream;
    const char* function;
    const char* table;
    bool isFunction = false;
    int status = 0;
};

// Calls the global function with the stream as light user data and, when given, the table name,
// expecting no results. A missing function leaves isFunction false.
int CallArrayFunction(lua_State* L)
{
    ArrayCall* call = static_cast<ArrayCall*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    lua_getglobal(L, call->function);
    if (!lua_isfunction(L, -1))
        return 0;
    call->isFunction = true;
    lua_pushlightuserdata(L, call->stream);
    int count = 1;
    if (call->table)
    {
        lua_pushstring(L, call->table);
        ++count;
    }
    call->status = lua40::Call(L, count, 0);
    return 0;
}

// Filled by ReadGlobal; type stays LUA_TNIL if the protected call fails before reading.
struct GlobalRead
{
    const char* name;
    int type = LUA_TNIL;
    double number = 0.0;
    const char* text = nullptr;
};

int ReadGlobal(lua_State* L)
{
    GlobalRead* read = static_cast<GlobalRead*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    lua_getglobal(L, read->name);
    read->type = lua_type(L, -1);
    // Truth values read as in Lua 4.0: true is the number 1, false is nil.
    if (read->type == LUA_TBOOLEAN)
    {
        // For false, the type becomes nil, so the 1.0 is never read: GetValueWithName reads number
        // only for number types.
        read->type = lua_toboolean(L, -1) ? LUA_TNUMBER : LUA_TNIL;
        read->number = 1.0;
    }
    else if (read->type == LUA_TNUMBER)
        read->number = lua_tonumber(L, -1);
    else if (read->type == LUA_TSTRING)
        read->text = lua_tostring(L, -1); // lives while the global keeps its string
    return 0;
}

// Number is a float, matching what SetValueWithName takes from its caller.
struct GlobalWrite
{
    const char* name;
    int kind;
    float number;
    const char* text;
};

// Any kind other than number or string, or a null text, assigns nil to the global.
int WriteGlobal(lua_State* L)
{
    GlobalWrite* write = static_cast<GlobalWrite*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    if (write->kind == SCRIPT_VALUE_NUMBER)
        lua_pushnumber(L, write->number);
    else if (write->kind == SCRIPT_VALUE_STRING && write->text)
        lua_pushstring(L, write->text);
    else
        lua_pushnil(L);
    lua_setglobal(L, write->name);
    return 0;
}

// Run once under a protected call from Create, so an error in the package setup cannot escape as a
// Lua error.
int OpenPackageProtected(lua_State* L)
{
    lua_settop(L, 0);
    OpenScriptPackage(L);
    lua_pushcfunction(L, CScriptFunction::LuaSetCurChapter);
    lua_setglobal(L, "SetCurChapter");
    lua_pushcfunction(L, CScriptFunction::LuaSetCurSubChapter);
    lua_setglobal(L, "SetCurSubChapter");
    lua_pushcfunction(L, CScriptFunction::LuaGetCard);
    lua_setglobal(L, "GetCard");
    return 0;
}

// Clears the three globals that the open step set, then closes the package, in the reverse order
// of opening.
int ClosePackageProtected(lua_State* L)
{
    lua_settop(L, 0);
    lua_pushnil(L);
    lua_setglobal(L, "SetCurChapter");
    lua_pushnil(L);
    lua_setglobal(L, "SetCurSubChapter");
    lua_pushnil(L);
    lua_setglobal(L, "GetCard");
    CloseScriptPackage(L);
    return 0;
}

// The state whose script a stop signal interrupts.
std::atomic<lua_State*> g_InterruptibleState{nullptr};

// Runs at the first instruction after a stop signal: a script that runs on although the program
// was asked to end (the message pump has not taken the request) stops with an error; one that
// starts after the pump took it runs as usual.
void StopHook(lua_State* L, lua_Debug*)
{
    // The hook is removed first, so it fires only once for each stop signal.
    lua_sethook(L, nullptr, 0, 0);
    if (StopRequestPending())
        luaL_error(L, "interrupted");
}

// Called from the signal handler: only sets the hook, as the interpreters do.
void InterruptRunningScript()
{
    if (lua_State* L = g_InterruptibleState.load())
        lua_sethook(L, StopHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
}
} // namespace

// The core's script host is a script manager: the maker is installed with the manager's code, so
// that every program that uses the manager makes one with its core. The symbol also lets a
// program that links the script library without naming the manager pull the maker in (the
// library's link options name it).
extern "C" {
// A const at namespace scope has internal linkage in C++, so this extern declaration is what makes
// the symbol visible to the linker.
extern const int aldane_script_host_maker;
// The comma expression installs the maker during static initialisation and leaves the constant at
// 1. Because of the nothrow new, the maker returns null if allocation fails.
const int aldane_script_host_maker =
    (SetScriptHostMaker([]() -> CScriptHost* { return new (std::nothrow) CScriptManager(); }), 1);
}

// The cast relies on the host having been made by the maker installed above.
CScriptManager* CCore::GetScriptManager() { return static_cast<CScriptManager*>(GetScriptHost()); }

CScriptManager::CScriptManager() = default;

CScriptManager::~CScriptManager() { Destroy(); }

// Calls Destroy first, so a second Create replaces the earlier state and scripts. A null
// rootScript gives a bare state and counts as success.
bool CScriptManager::Create(const char* rootScript)
{
    Destroy();
    lua_State* L = lua40::OpenState();
    if (!L)
        return false;
    m_pLuaState = L;
    // The state is recorded before the stop interrupt is installed, so a signal arriving right
    // after installation finds it.
    g_InterruptibleState = L;
    SetStopInterrupt(&InterruptRunningScript);
    lua40::CProtectedCall(L, OpenPackageProtected, nullptr);

    CCore* core = CCore::GetCore();
    if (core && core->IsDebugger())
    {
        g_pLuaDebugServer = new (std::nothrow) CLuaDebugServer(core->GetWindowHandle());
        if (g_pLuaDebugServer)
            g_pLuaDebugServer->Connect(L);
    }

    if (!rootScript)
        return true;
    m_RootScript = rootScript;
    return RunRootScript(rootScript, false);
}

// In dev mode, runs the file from disk through the common script path, inside a debug bracket.
// Otherwise, runs the contents that ReadScriptData returns. Both paths restore the stack top. The
// reinit flag picks the log text and the trimming of the last byte.
bool CScriptManager::RunRootScript(const char* file, bool reinit)
{
    lua_State* L = m_pLuaState;
    if (!L)
        return false;
    CCore* core = CCore::GetCore();
    int top = lua_gettop(L);
    if (core && core->IsDevMode())
    {
        std::string path;
        // If the path cannot be built, the file is not run and the call fails with STATUS_FILE;
        // the path is still logged.
        bool safe = BuildCommonScriptPath(file, path);
        int status;
        {
            // The bracket closes before the stack is reset, so LeaveScript follows the run
            // directly.
            DebugBracket bracket(path.c_str());
            status = safe ? lua40::DoFile(L, path.c_str()) : lua40::STATUS_FILE;
        }
        lua_settop(L, top);
        if (status != lua40::STATUS_OK)
        {
            if (reinit)
                LogPrintf("CScriptManager::ReInit() : erreur lors de l'exécution de %s", path.c_str());
            else
            {
                LogPrintf("%s", path.c_str());
                LogPrintf("\nErreur ( CScriptManager \\ Create ) : Création de table de script impossible !\n");
            }
            return false;
        }
        return true;
    }
    std::string content;
    if (!ReadScriptData(file, content))
        return false;
    // Running it again leaves out the file's last byte.
    size_t size = content.size();
    // For example, a 100-byte file runs as 99 bytes on a rerun.
    if (reinit && size > 0)
        --size;
    int status = lua40::DoBuffer(L, content.data(), size, nullptr);
    lua_settop(L, top);
    if (status != lua40::STATUS_OK)
    {
        if (reinit)
            LogPrintf("CScriptManager::ReInit() : erreur lors de l'exécution de %s", file);
        else
        {
            LogPrintf("%s", file);
            LogPrintf("\nErreur ( CScriptManager \\ Create ) : Création de table de script impossible !\n");
        }
        return false;
    }
    return true;
}

void CScriptManager::OnDebuggerMessage(void* sender, const COPYDATASTRUCT* block)
{
    if (g_pLuaDebugServer)
        g_pLuaDebugServer->OnClientMessage(sender, block);
}

// Needs an open state and a remembered root script. The root script is rerun in the same state, so
// globals set earlier stay in place.
bool CScriptManager::ReInit()
{
    if (!m_pLuaState || m_RootScript.empty())
        return false;
    return RunRootScript(m_RootScript.c_str(), true);
}

void CScriptManager::Destroy()
{
    // The debug server is messaged, disconnected and deleted before any script or state goes away.
    if (g_pLuaDebugServer)
    {
        g_pLuaDebugServer->Send(3, 0, nullptr);
        g_pLuaDebugServer->Disconnect();
        delete g_pLuaDebugServer;
        g_pLuaDebugServer = nullptr;
    }
    // Each script runs its UnInitialize while the state is still open.
    while (!m_Scripts.empty())
    {
        // Each script is taken out of the map before it is freed, so code run during its
        // destruction never sees a half-removed entry.
        auto first = m_Scripts.begin();
        std::unique_ptr<CScript> script = std::move(first->second);
        m_Scripts.erase(first);
        script.reset();
    }
    if (m_pLuaState)
    {
        lua_State* expected = m_pLuaState;
        // The shared pointer is cleared only if it still names this state; any other state
        // recorded there stays.
        g_InterruptibleState.compare_exchange_strong(expected, nullptr);
        lua40::CProtectedCall(m_pLuaState, ClosePackageProtected, nullptr);
        lua_close(m_pLuaState);
        m_pLuaState = nullptr;
    }
    m_RootPath.clear();
    m_PendingActions.clear();
}

// A null path is logged and ignored, and the previous root path stays.
void CScriptManager::SetRootPath(const char* path)
{
    if (!path)
    {
        LogPrintf("Erreur ( CScriptManager \\ SetRootPath ) : Argument invalide !\n");
        return;
    }
    m_RootPath = path;
}

// A duplicate handle is refused before loading, so an existing script is never replaced.
bool CScriptManager::CreateScript(CScriptObject* owner, int32_t handle, const char* file)
{
    if (!m_pLuaState)
    {
        LogPrintf("Erreur ( CScriptManager \\ CreateScript ) : Erreur objet LUA non ouvert !\n");
        return false;
    }
    if (!file)
    {
        LogPrintf("Erreur ( CScriptManager \\ CreateScript ) : Argument invalide !\n");
        return false;
    }
    if (m_Scripts.count(handle))
    {
        LogPrintf("Erreur ( CScriptManager \\ CreateScript ) : Handle de script déja utilisé !\n");
        return false;
    }
    std::unique_ptr<CScript> script(new (std::nothrow) CScript());
    if (!script)
    {
        LogPrintf("Erreur ( CScriptManager \\ CreateScript ) : Erreur d'allocation mémoire !\n");
        return false;
    }
    char root[260];
    // snprintf cuts a root path longer than 259 characters to fit the buffer.
    std::snprintf(root, sizeof(root), "%s", m_RootPath.c_str());
    // On failure, the unique_ptr frees the half-made script.
    if (!script->Create(owner, file, root))
    {
        LogPrintf("Erreur ( CScriptManager \\ CreateScript ) : Erreur de chargement du script '%s' !\n", file);
        return false;
    }
    // A handler may have filed a script under the handle meanwhile: the first one stays.
    if (m_Scripts.count(handle))
    {
        LogPrintf("Erreur ( CScriptManager \\ CreateScript ) : Handle de script déja utilisé !\n");
        return false;
    }
    m_Scripts[handle] = std::move(script);
    return true;
}

// Silent lookup; FindScript is the logging version used by the forwarding methods.
CScript* CScriptManager::GetScript(int32_t handle) const
{
    auto found = m_Scripts.find(handle);
    return found == m_Scripts.end() ? nullptr : found->second.get();
}

// Logs with the caller's operation name and also rejects an entry whose pointer is null.
CScript* CScriptManager::FindScript(int32_t handle, const char* operation)
{
    auto found = m_Scripts.find(handle);
    if (found == m_Scripts.end())
    {
        LogPrintf("Erreur ( CScriptManager \\ %s ) : Script introuvable !\n", operation);
        return nullptr;
    }
    if (!found->second)
    {
        LogPrintf("Erreur ( CScriptManager \\ %s ) : Pointeur de script invalide !\n", operation);
        return nullptr;
    }
    return found->second.get();
}

// The script is moved out and erased before it is freed.
bool CScriptManager::DestroyScript(int32_t handle)
{
    auto found = m_Scripts.find(handle);
    if (found == m_Scripts.end())
    {
        LogPrintf("Erreur ( CScriptManager \\ DestroyScript ) : Script introuvable !\n");
        return false;
    }
    // Taken out first: its UnInitialize may reach the manager again.
    std::unique_ptr<CScript> script = std::move(found->second);
    m_Scripts.erase(found);
    script.reset();
    return true;
}

// The bool forwarders return false for a missing script or a failed call; the void ones only log
// the missing script.
bool CScriptManager::InitializeScript(int32_t handle)
{
    CScript* script = FindScript(handle, "InitializeScript");
    return script && script->Initialize();
}

bool CScriptManager::UnInitializeScript(int32_t handle)
{
    CScript* script = FindScript(handle, "UnInitializeScript");
    return script && script->UnInitialize();
}

bool CScriptManager::ScriptUpdate(int32_t handle, uint32_t elapsedMs)
{
    CScript* script = FindScript(handle, "ScriptUpdate");
    return script && script->Update(elapsedMs);
}

bool CScriptManager::ZoneClicNotifyScript(int32_t handle, const char* zone, bool inside, bool click)
{
    CScript* script = FindScript(handle, "ZoneClicNotifyScript");
    return script && script->ZoneClicNotify(zone, inside, click);
}

void CScriptManager::SpriteNotifyScript(int32_t handle, const char* sprite, bool inside, bool click)
{
    if (CScript* script = FindScript(handle, "SpriteNotifyScript"))
        script->SpriteNotify(sprite, inside, click);
}

void CScriptManager::SpriteAnimNotifyScript(int32_t handle, const char* sprite, const char* animation, bool start,
                                            bool loop, bool end)
{
    if (CScript* script = FindScript(handle, "SpriteAnimNotifyScript"))
        script->SpriteAnimNotify(sprite, animation, start, loop, end);
}

void CScriptManager::SoundNotifyScript(int32_t handle, const char* sound, bool first, bool second, uint8_t number)
{
    if (CScript* script = FindScript(handle, "SoundNotifyScript"))
        script->SoundNotify(sound, first, second, number);
}

bool CScriptManager::ActionNotifyScript(int32_t handle, const char* item, const char* action, void* userData,
                                        int32_t value)
{
    CScript* script = FindScript(handle, "ActionNotifyScript");
    // The value is reinterpreted as unsigned, so -1 arrives as 4294967295.
    return script && script->ActionNotify(item, action, userData, static_cast<uint32_t>(value));
}

void CScriptManager::WidgetNotifyScript(int32_t handle, const char* widget, const char* event, const char* itemName,
                                        const char* argument)
{
    if (CScript* script = FindScript(handle, "WidgetNotifyScript"))
        script->WidgetNotify(widget, event, itemName, argument);
}

// Copies both strings, so the caller's buffers can go away before the flush. Null strings are
// stored as empty.
void CScriptManager::PostActionNotify(int32_t handle, const char* item, const char* action, void* userData,
                                      int32_t value)
{
    m_PendingActions.push_back({handle, item ? item : "", action ? action : "", userData, value});
}

void CScriptManager::FlushActionNotify()
{
    // The length is taken again before each step: actions posted by the handlers are
    // delivered in this same flush, after the others.
    for (size_t i = 0; i < m_PendingActions.size(); ++i)
    {
        // Taken by value: a handler that posts an action can reallocate the vector, which would
        // invalidate a reference.
        CPendingAction action = m_PendingActions[i];
        // The core sees every action, but only handles other than -1 go on to a script.
        if (CCore* core = CCore::GetCore())
            core->OnCommand(action.m_nScript, action.m_Item.c_str(), action.m_Action.c_str(), action.m_pUserData,
                            action.m_nValue);
        if (action.m_nScript != -1)
            ActionNotifyScript(action.m_nScript, action.m_Item.c_str(), action.m_Action.c_str(), action.m_pUserData,
                               action.m_nValue);
    }
    m_PendingActions.clear();
}

// Calls the function in the script's table with arguments built from format. Returns true only
// when that function exists, runs without error and answers a nonzero number or true.
bool CScriptManager::Notify(int32_t handle, const char* function, const char* format, ...)
{
    CScript* script = FindScript(handle, "Notify");
    if (!script || !m_pLuaState || !function)
        return false;
    std::vector<NotifyArgument> arguments;
    va_list args;
    va_start(args, format);
    bool valid = ReadArguments(format, args, arguments);
    va_end(args);
    if (!valid)
        return false;
    // The table name pointer must stay valid for the whole call, since CallNotify reads it during
    // the lookup.
    NotifyCall call{script->GetTableName().c_str(), function, &arguments};
    int top = lua_gettop(m_pLuaState);
    int status;
    {
        DebugBracket bracket(script->GetPath().c_str());
        status = lua40::CProtectedCall(m_pLuaState, CallNotify, &call);
    }
    lua_settop(m_pLuaState, top);
    if (status != lua40::STATUS_OK)
    {
        LogPrintf("Erreur dans CScriptManager::Notify() : l'exécution d'une fonction du script %s a rencontré une "
                  "erreur !",
                  script->GetTableName().c_str());
        return false;
    }
    return call.isFunction && call.answer;
}

// Same as the handle form, but calls a global function and runs without a debug bracket.
bool CScriptManager::Notify(const char* function, const char* format, ...)
{
    if (!m_pLuaState || !function)
        return false;
    std::vector<NotifyArgument> arguments;
    va_list args;
    va_start(args, format);
    bool valid = ReadArguments(format, args, arguments);
    va_end(args);
    if (!valid)
        return false;
    NotifyCall call{nullptr, function, &arguments};
    int top = lua_gettop(m_pLuaState);
    int status = lua40::CProtectedCall(m_pLuaState, CallNotify, &call);
    lua_settop(m_pLuaState, top);
    if (status != lua40::STATUS_OK)
    {
        LogPrintf("Erreur dans CScriptManager::Notify() : l'exécution de la fonction %s a rencontré une erreur !",
                  function);
        return false;
    }
    return call.isFunction && call.answer;
}

// Returns true whenever the state is open, even for an unsupported type; in that case *kind is
// left unchanged. Strings come back as pointers into the Lua string itself.
bool CScriptManager::GetValueWithName(const char* name, int* kind, CScriptValue* value)
{
    if (!name)
    {
        LogPrintf("Erreur ( CScriptManager \\ GetValueWithName ) : Argument 1 invalide !");
        return false;
    }
    if (!m_pLuaState)
        return false;
    GlobalRead read{name};
    int top = lua_gettop(m_pLuaState);
    // The status is not checked: after a failed read, type is still LUA_TNIL, so the global reads
    // as nil.
    lua40::CProtectedCall(m_pLuaState, ReadGlobal, &read);
    lua_settop(m_pLuaState, top);
    switch (read.type)
    {
    case LUA_TNIL:
        if (kind)
            *kind = SCRIPT_VALUE_NIL;
        break;
    case LUA_TNUMBER:
        if (kind)
            *kind = SCRIPT_VALUE_NUMBER;
        if (value)
            value->m_fNumber = static_cast<float>(read.number);
        break;
    case LUA_TSTRING:
        if (kind)
            *kind = SCRIPT_VALUE_STRING;
        if (value)
            value->m_pText = read.text;
        break;
    default:
        LogPrintf("Erreur ( CScriptManager \\ GetValueWithName ) : Type non supporté par cette fonction !");
        break;
    }
    return true;
}

// value points to a float for a number or to text for a string, and may be null for nil. A kind
// outside the range is logged, and the call returns true without writing anything.
bool CScriptManager::SetValueWithName(const char* name, int kind, const void* value)
{
    if (!name || (!value && kind != SCRIPT_VALUE_NIL))
    {
        LogPrintf("Erreur ( CScriptManager \\ SetValueWithName ) : Argument invalide !");
        return false;
    }
    if (kind < SCRIPT_VALUE_NIL || kind > SCRIPT_VALUE_STRING)
    {
        LogPrintf("Erreur ( CScriptManager \\ SetValueWithName ) : Type %d non supporté par cette fonction !", kind);
        return true;
    }
    if (!m_pLuaState)
        return false;
    GlobalWrite write{name, kind, kind == SCRIPT_VALUE_NUMBER ? *static_cast<const float*>(value) : 0.0f,
                      kind == SCRIPT_VALUE_STRING ? static_cast<const char*>(value) : nullptr};
    int top = lua_gettop(m_pLuaState);
    lua40::CProtectedCall(m_pLuaState, WriteGlobal, &write);
    lua_settop(m_pLuaState, top);
    return true;
}

// Returns the interpreter status as is, or STATUS_ERROR when no state is open.
int CScriptManager::ExecuteString(const char* text)
{
    if (!m_pLuaState)
        return lua40::STATUS_ERROR;
    int top = lua_gettop(m_pLuaState);
    int status = lua40::DoString(m_pLuaState, text);
    lua_settop(m_pLuaState, top);
    return status;
}

// True only when the function exists and both the outer call and the function itself succeed. A
// missing function gives false without a log.
bool CScriptManager::CallArray(FILE* stream, const char* function, const char* tableName)
{
    if (!m_pLuaState)
        return false;
    ArrayCall call{stream, function, tableName};
    // The stream is a live user datum of the scripts only while their function runs.
    RegisterScriptObject(stream, "SaveStream");
    int top = lua_gettop(m_pLuaState);
    int status;
    {
        DebugBracket bracket(SAVE_ARRAY_SOURCE);
        status = lua40::CProtectedCall(m_pLuaState, CallArrayFunction, &call);
    }
    lua_settop(m_pLuaState, top);
    UnregisterScriptObject(stream);
    // A Lua error inside the function also fails the record (the interpreter logged it).
    if (status != lua40::STATUS_OK || call.status != lua40::STATUS_OK)
    {
        LogPrintf("Erreur lors de l'execution de %s", function);
        return false;
    }
    return call.isFunction;
}

// Loading passes no table name, so the script function gets only the stream.
bool CScriptManager::LoadGlobalArray(FILE* stream) { return CallArray(stream, "LoadGlobalArray", nullptr); }

// Accepts when there is no state or no such function. Otherwise, accepts only if the function runs
// without error and answers a nonzero number or true.
bool CScriptManager::AcceptLoadedGame()
{
    if (!m_pLuaState)
        return true;
    const std::vector<NotifyArgument> none;
    NotifyCall call{nullptr, "AcceptLoadedGame", &none};
    int top = lua_gettop(m_pLuaState);
    int status = lua40::CProtectedCall(m_pLuaState, CallNotify, &call);
    lua_settop(m_pLuaState, top);
    if (!call.isFunction && status == lua40::STATUS_OK)
        return true;
    // An error inside the function refuses the game (the interpreter logged it).
    return status == lua40::STATUS_OK && call.status == lua40::STATUS_OK && call.answer;
}

bool CScriptManager::SaveGlobalArray(FILE* stream, const char* tableName)
{
    // A null table name becomes empty, so the save function always gets two arguments.
    return CallArray(stream, "SaveGlobalArray", tableName ? tableName : "");
}

// The remaining methods pass straight through to the static CScriptFunction methods of the same
// names and return their results unchanged.
bool CScriptManager::GetGlobalBool(const char* name, bool& out) { return CScriptFunction::GetGlobalBool(name, out); }

bool CScriptManager::GetGlobalNumber(const char* name, float& out)
{
    return CScriptFunction::GetGlobalNumber(name, out);
}

bool CScriptManager::GetGlobalString(const char* name, std::string& out)
{
    return CScriptFunction::GetGlobalString(name, out);
}

bool CScriptManager::SetGlobalBool(const char* name, bool flag) { return CScriptFunction::SetGlobalBool(name, flag); }

bool CScriptManager::SetGlobalNumber(const char* name, float value)
{
    return CScriptFunction::SetGlobalNumber(name, value);
}

bool CScriptManager::SetGlobalString(const char* name, const char* text)
{
    return CScriptFunction::SetGlobalString(name, text);
}

int CScriptManager::SaveWarpState() { return CScriptFunction::SaveWarpState(); }

int CScriptManager::RestaureWarpState() { return CScriptFunction::RestaureWarpState(); }

int CScriptManager::RestaureOrientation() { return CScriptFunction::RestaureOrientation(); }

int CScriptManager::CenterMouse() { return CScriptFunction::CenterMouse(); }
