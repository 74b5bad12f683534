/*
 * Runs one script file into the core's shared Lua state, then routes engine notifications to
 * handler functions on the global table named after that file. Every entry into Lua goes through
 * lua40::CProtectedCall with a C function, which reads its request struct back from stack slot 1,
 * so errors come back as a status and do not unwind through C++. Each entry is wrapped in
 * DebugBracket so the debugger link's EnterScript/LeaveScript surround it. Create must succeed
 * first: it sets m_TableName, m_Path and the six handler flags that gate the notify methods. A
 * failure that escapes the protected call is handed to _ERRORMESSAGE and logged, and C++
 * exceptions are caught and logged.
 */
#include "script/Script.h"

#include "core/Core.h"
#include "core/Log.h"
#include "core/ScriptObjects.h"
#include "script/lua40/Lua40.h"
#include "script/LuaDebugServer.h"
#include "script/ScriptFiles.h"
#include "script/ScriptManager.h"

extern "C" {
#include <lua.h>
#include <tolua++.h>
}

#include <cctype>
#include <cstring>
#include <exception>

namespace
{
// Text handed to the script's _ERRORMESSAGE when a protected call itself fails; it begins with a
// newline.
const char* const UNRECOVERABLE = "\nthrow ( LUA \\ luaD_breakrun \\ ldo ) : Unable to recover !";

// Null when there is no core; every caller treats a null state as nothing to run and returns its
// default result.
lua_State* State()
{
    CCore* core = CCore::GetCore();
    return core ? core->GetScriptManager()->GetLuaState() : nullptr;
}

// Brackets a call into Lua with the debugger link's hooks.
class DebugBracket
{
public:
    // Scoped object: the destructor's LeaveScript also runs when an exception leaves the scope.
    // Each side checks g_pLuaDebugServer on its own, so nothing is called while no link exists.
    explicit DebugBracket(const std::string& path)
    {
        if (g_pLuaDebugServer)
            g_pLuaDebugServer->EnterScript(path.c_str());
    }
    ~DebugBracket()
    {
        if (g_pLuaDebugServer)
            g_pLuaDebugServer->LeaveScript();
    }
};

// An error that cannot return to Lua reaches _ERRORMESSAGE with this text.
void HandUnrecoverable(lua_State* L)
{
    // The top is saved and restored at the end, so the lookup, a non-function value or anything
    // the call leaves behind is dropped. The raw get skips tag methods, and a failing lua_pcall is
    // ignored.
    int top = lua_gettop(L);
    lua_pushstring(L, "_ERRORMESSAGE");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_isfunction(L, -1))
    {
        lua_pushstring(L, UNRECOVERABLE);
        lua_pcall(L, 1, 0, 0);
    }
    lua_settop(L, top);
}

// Only the field matching kind is read by CallHandler; the other two stay at their zero values.
struct Argument
{
    enum Kind
    {
        Text,
        Number,
        Pointer
    } kind;
    const char* text;
    double number;
    void* pointer;
};

// A null text is pushed as nil, not as an empty string.
Argument TextArg(const char* text) { return {Argument::Text, text, 0.0, nullptr}; }
Argument NumberArg(double number) { return {Argument::Number, nullptr, number, nullptr}; }
// False arrives in the handler as the number 0, not as nil.
Argument FlagArg(bool flag) { return NumberArg(flag ? 1.0 : 0.0); }
Argument PointerArg(void* pointer) { return {Argument::Pointer, nullptr, 0.0, pointer}; }

enum class Outcome
{
    NotFunction,
    Called
};

// Filled in by the caller and read back after the call; resultType stays LUA_TNONE and
// resultNumber 0.0 when no result was asked for or the handler's call failed.
struct HandlerCall
{
    const char* table;
    const char* handler;
    const Argument* arguments;
    int argumentCount;
    int results;
    Outcome outcome = Outcome::NotFunction;
    int status = 0;
    int resultType = LUA_TNONE;
    double resultNumber = 0.0;
};

// Looks the handler up in the table and calls it (itself protected: an error of the handler
// ends the call with its status; an error of the lookup ends this function).
int CallHandler(lua_State* L)
{
    // The request pointer is argument 1 as CProtectedCall passes it. Clearing the stack leaves the
    // table at index 1 and the handler at index 2, with the arguments pushed above them.
    HandlerCall* call = static_cast<HandlerCall*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    lua_getglobal(L, call->table);
    lua_getfield(L, -1, call->handler);
    // A missing field (nil) or any other non-function ends here without calling anything; every
    // caller then returns its default.
    if (!lua_isfunction(L, -1))
    {
        call->outcome = Outcome::NotFunction;
        return 0;
    }
    for (int i = 0; i < call->argumentCount; ++i)
    {
        const Argument& argument = call->arguments[i];
        switch (argument.kind)
        {
        case Argument::Text:
            if (argument.text)
                lua_pushstring(L, argument.text);
            else
                lua_pushnil(L);
            break;
        case Argument::Number:
            lua_pushnumber(L, argument.number);
            break;
        case Argument::Pointer:
            lua_pushlightuserdata(L, argument.pointer);
            break;
        }
    }
    call->outcome = Outcome::Called;
    call->status = lua40::Call(L, call->argumentCount, call->results);
    // The result is read only when one was asked for and the handler returned normally; with
    // results set to 1 it is the single value at the top.
    if (call->results > 0 && call->status == lua40::STATUS_OK)
    {
        call->resultType = lua_type(L, -1);
        call->resultNumber = lua40::ToNumber(L, -1);
        // Truth values: true counts as the number 1, false as nil.
        if (call->resultType == LUA_TBOOLEAN)
            call->resultType = call->resultNumber != 0.0 ? LUA_TNUMBER : LUA_TNIL;
    }
    return 0;
}

// Runs one handler; false when the call could not be made (the error escaped the call).
bool RunHandler(lua_State* L, const std::string& path, HandlerCall& call)
{
    // Restoring the saved top after the call drops what CallHandler left behind: the table, the
    // handler and its results.
    int top = lua_gettop(L);
    int status;
    {
        // The bracket closes before HandUnrecoverable runs, so the debugger hooks are already off
        // while _ERRORMESSAGE executes.
        DebugBracket bracket(path);
        status = lua40::CProtectedCall(L, CallHandler, &call);
    }
    lua_settop(L, top);
    // Only an error that escaped CallHandler itself lands here, for example one raised while
    // looking up the table or the field. A handler's own error only sets call.status.
    if (status != lua40::STATUS_OK)
    {
        HandUnrecoverable(L);
        return false;
    }
    return true;
}

void LogHandlerError(const char* handler, const std::string& table)
{
    LogPrintf("Erreur dans CScript::%s() : l'exécution d'une fonction du script %s a rencontré une erreur !", handler,
              table.c_str());
}

struct FunctionCall
{
    const char* table;
    const char* function;
    CScript* self; // sets the table's field "this" first when not null
};

// TABLE.function() as the Lua text "TABLE.function()" would run it.
int CallTableFunction(lua_State* L)
{
    // lua_call is unprotected inside this function, so any error ends up in CProtectedCall's
    // status. That includes calling a missing field, which makes CallLifecycle return false when
    // the table has no such function. When the global is not a table, "this" is skipped and the
    // field lookup itself fails.
    FunctionCall* call = static_cast<FunctionCall*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    lua_getglobal(L, call->table);
    if (call->self && lua_istable(L, 1))
    {
        // "this" is rewritten only by Initialize; UnInitialize passes null, so the field keeps the
        // value from the last Initialize.
        tolua_pushusertype(L, call->self, "CScript");
        lua_setfield(L, 1, "this");
    }
    lua_getfield(L, 1, call->function);
    lua_call(L, 0, 0);
    return 0;
}

struct FlagRead
{
    const char* table;
    bool flags[6];
};

const char* const HANDLER_NAMES[6] = {"ZoneClicNotify", "SoundNotify",  "SpriteAnimNotify",
                                      "SpriteNotify",   "ActionNotify", "WidgetNotify"};

int ReadFlags(lua_State* L)
{
    FlagRead* read = static_cast<FlagRead*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    lua_getglobal(L, read->table);
    if (!lua_istable(L, 1))
        return 0;
    for (int i = 0; i < 6; ++i)
    {
        lua_getfield(L, 1, HANDLER_NAMES[i]);
        // Any non-nil field counts, even a non-function; a notification to it then ends as
        // NotFunction.
        read->flags[i] = !lua_isnil(L, -1);
        lua_pop(L, 1);
    }
    return 0;
}
} // namespace

CScript::CScript() { RegisterScriptObject(this, "CScript"); }

CScript::~CScript()
{
    // Runs even when Create never succeeded; its result is ignored.
    UnInitialize();
    m_bZoneClicNotify = m_bSoundNotify = m_bSpriteAnimNotify = m_bSpriteNotify = m_bActionNotify = m_bWidgetNotify =
        false;
    m_TableName.clear();
    UnregisterScriptObject(this);
}

bool CScript::Create(CScriptObject* owner, const char* path, const char* rootBuffer)
{
    char upper[1024];
    // snprintf truncates paths longer than 1023 characters before upper-casing.
    std::snprintf(upper, sizeof(upper), "%s", path ? path : "");
    for (char* c = upper; *c; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    // rootBuffer is only checked for null and is not otherwise used here.
    if (!rootBuffer || upper[0] == '\0')
        return false;
    // The owner is stored before the duplicate check, so a second Create replaces the owner and
    // still returns false.
    m_pOwner = owner;
    // m_TableName is set below before anything runs, so after any failed attempt every later
    // Create on this object returns false here.
    if (!m_TableName.empty())
        return false;

    const char* component = std::strrchr(upper, '\\');
    component = component ? component + 1 : upper;
    size_t length = std::strlen(component);
    // The last path component loses its final four characters: "SCRIPTS\\MENU.LUA" gives "MENU". A
    // component shorter than four, such as "AB", is kept whole.
    m_TableName = length < 4 ? std::string(component) : std::string(component, length - 4);

    lua_State* L = State();
    if (!L)
        return false;
    int status = lua40::STATUS_OK;
    try
    {
        CCore* core = CCore::GetCore();
        // In dev mode the file is run from the common data folder, and only this branch is wrapped
        // for the debugger. An unsafe name gets STATUS_FILE without running, but m_Path is still
        // set.
        if (core && core->IsDevMode())
        {
            bool safe = BuildCommonScriptPath(upper, m_Path);
            DebugBracket bracket(m_Path);
            int top = lua_gettop(L);
            status = safe ? lua40::DoFile(L, m_Path.c_str()) : lua40::STATUS_FILE;
            lua_settop(L, top);
        }
        else
        {
            // Outside dev mode the upper-cased name itself is the path. The content is read
            // through the file manager and run as a buffer with no chunk name; a read failure
            // returns false without logging.
            m_Path = upper;
            std::string content;
            if (!ReadScriptData(m_Path.c_str(), content))
                return false;
            int top = lua_gettop(L);
            status = lua40::DoBuffer(L, content.data(), content.size(), nullptr);
            lua_settop(L, top);
        }
    }
    catch (const std::exception&)
    {
        LogPrintf("Erreur ( CScript \\ Create ) : L'execution du script %s a rencontrée une erreur !\n", m_Path.c_str());
        return false;
    }
    // A script that failed to run leaves every handler flag as it was (false for a new object).
    if (status != lua40::STATUS_OK)
        return false;

    FlagRead read{m_TableName.c_str(), {false, false, false, false, false, false}};
    int top = lua_gettop(L);
    // The status is ignored: on an error the flags keep whatever was read before it, and the rest
    // stay false.
    lua40::CProtectedCall(L, ReadFlags, &read);
    lua_settop(L, top);
    m_bZoneClicNotify = read.flags[0];
    m_bSoundNotify = read.flags[1];
    m_bSpriteAnimNotify = read.flags[2];
    m_bSpriteNotify = read.flags[3];
    m_bActionNotify = read.flags[4];
    m_bWidgetNotify = read.flags[5];
    return true;
}

bool CScript::Initialize() { return CallLifecycle("Initialize", this); }

bool CScript::UnInitialize() { return CallLifecycle("UnInitialize", nullptr); }

// Calls TABLE.name() (with the table's "this" set to the object, when one is given).
bool CScript::CallLifecycle(const char* name, CScript* self)
{
    lua_State* L = State();
    if (!L)
        return false;
    try
    {
        FunctionCall call{m_TableName.c_str(), name, self};
        DebugBracket bracket(m_Path);
        int top = lua_gettop(L);
        int status = lua40::CProtectedCall(L, CallTableFunction, &call);
        lua_settop(L, top);
        // True only when the function existed and returned normally.
        return status == lua40::STATUS_OK;
    }
    catch (const std::exception&)
    {
        // The same "Destroy" text is logged for both Initialize and UnInitialize.
        LogPrintf("Erreur ( CScript \\ Destroy ) : L'execution d'une fonction du script %s a rencontrée une erreur !\n",
                  m_TableName.c_str());
        return false;
    }
}

// No flag gates Update: it is attempted on every call. No state, an escaped error or no function
// all return true.
bool CScript::Update(uint32_t elapsedMs)
{
    lua_State* L = State();
    if (!L)
        return true;
    try
    {
        Argument arguments[] = {NumberArg(elapsedMs)};
        HandlerCall call{m_TableName.c_str(), "Update", arguments, 1, 1};
        if (!RunHandler(L, m_Path, call))
        {
            LogHandlerError("Update", m_TableName);
            return true;
        }
        if (call.outcome == Outcome::NotFunction)
            return true;
        // Any result whose number is 0 returns false; every other number returns true.
        return call.resultNumber != 0.0;
    }
    catch (const std::exception&)
    {
        LogHandlerError("Update", m_TableName);
        return true;
    }
}

bool CScript::ZoneClicNotify(const char* zone, bool inside, bool click)
{
    lua_State* L = State();
    // The flag comes from Create; with it off the zone's move is allowed (true) without entering
    // Lua.
    if (!m_bZoneClicNotify || !L)
        return true;
    try
    {
        Argument arguments[] = {TextArg(zone), FlagArg(inside), FlagArg(click)};
        HandlerCall call{m_TableName.c_str(), "ZoneClicNotify", arguments, 3, 1};
        if (!RunHandler(L, m_Path, call))
        {
            LogHandlerError("ZoneClicNotify", m_TableName);
            return true;
        }
        if (call.outcome == Outcome::NotFunction)
            return true;
        return call.resultNumber != 0.0;
    }
    catch (const std::exception&)
    {
        LogHandlerError("ZoneClicNotify", m_TableName);
        return true;
    }
}

void CScript::SpriteNotify(const char* sprite, bool inside, bool click)
{
    lua_State* L = State();
    if (!m_bSpriteNotify || !L)
        return;
    try
    {
        Argument arguments[] = {TextArg(sprite), FlagArg(inside), FlagArg(click)};
        // No result is requested, so only the escaped-error path is logged and the handler's own
        // failure passes silently.
        HandlerCall call{m_TableName.c_str(), "SpriteNotify", arguments, 3, 0};
        if (!RunHandler(L, m_Path, call))
            LogHandlerError("SpriteNotify", m_TableName);
    }
    catch (const std::exception&)
    {
        LogHandlerError("SpriteNotify", m_TableName);
    }
}

void CScript::SpriteAnimNotify(const char* sprite, const char* animation, bool start, bool loop, bool end)
{
    lua_State* L = State();
    if (!m_bSpriteAnimNotify || !L)
        return;
    try
    {
        Argument arguments[] = {TextArg(sprite), TextArg(animation), FlagArg(start), FlagArg(loop), FlagArg(end)};
        HandlerCall call{m_TableName.c_str(), "SpriteAnimNotify", arguments, 5, 0};
        if (!RunHandler(L, m_Path, call))
            LogHandlerError("SpriteAnimNotify", m_TableName);
    }
    catch (const std::exception&)
    {
        LogHandlerError("SpriteAnimNotify", m_TableName);
    }
}

void CScript::SoundNotify(const char* sound, bool first, bool second, uint8_t number)
{
    lua_State* L = State();
    if (!m_bSoundNotify || !L)
        return;
    try
    {
        // The 8-bit number arrives as a Lua number from 0 to 255.
        Argument arguments[] = {TextArg(sound), FlagArg(first), FlagArg(second), NumberArg(number)};
        HandlerCall call{m_TableName.c_str(), "SoundNotify", arguments, 4, 0};
        if (!RunHandler(L, m_Path, call))
            LogHandlerError("SoundNotify", m_TableName);
    }
    catch (const std::exception&)
    {
        LogHandlerError("SoundNotify", m_TableName);
    }
}

bool CScript::ActionNotify(const char* item, const char* action, void* userData, uint32_t value)
{
    lua_State* L = State();
    // With the flag off the action is allowed. Once the flag is on, a missing function or an
    // escaped error refuses it (false).
    if (!m_bActionNotify || !L)
        return true;
    try
    {
        // userData is pushed as a light user datum; a null pointer is pushed too, not turned into
        // nil.
        Argument arguments[] = {TextArg(item), TextArg(action), PointerArg(userData), NumberArg(value)};
        HandlerCall call{m_TableName.c_str(), "ActionNotify", arguments, 4, 1};
        if (!RunHandler(L, m_Path, call))
        {
            LogHandlerError("ActionNotify", m_TableName);
            return false;
        }
        if (call.outcome == Outcome::NotFunction)
            return false;
        return !(call.resultType == LUA_TNUMBER && call.resultNumber == 0.0);
    }
    catch (const std::exception&)
    {
        LogHandlerError("ActionNotify", m_TableName);
        return false;
    }
}

void CScript::WidgetNotify(const char* widget, const char* event, const char* itemName, const char* argument)
{
    lua_State* L = State();
    if (!m_bWidgetNotify || !L)
        return;
    try
    {
        // A null itemName becomes "", so the handler always gets a string third; null widget,
        // event or argument arrive as nil.
        Argument arguments[] = {TextArg(widget), TextArg(event), TextArg(itemName ? itemName : ""),
                                TextArg(argument)};
        HandlerCall call{m_TableName.c_str(), "WidgetNotify", arguments, 4, 0};
        if (!RunHandler(L, m_Path, call))
        {
            LogHandlerError("WidgetNotify", m_TableName);
            return;
        }
        // Of all the notifications, WidgetNotify alone logs a handler that exists as a field but
        // is not a function.
        if (call.outcome == Outcome::NotFunction)
            LogPrintf("Erreur dans CScript::WidgetNotify() : script %s, fonction introuvable !", m_TableName.c_str());
    }
    catch (const std::exception&)
    {
        LogHandlerError("WidgetNotify", m_TableName);
    }
}
