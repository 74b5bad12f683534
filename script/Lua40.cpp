// The Lua 4.0 library, error reporting and protected calls on Lua 5.1.
#include "script/Lua40.h"

#include "core/Log.h"
#include "platform/files/Files.h"
#include "platform/files/HostFile.h"
#include "platform/system/Random.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace lua40
{
namespace
{
// Registry keys (addresses of these objects).
char g_silentKey;     // error value of an error that is not reported again
// Each registry entry is keyed by the address of one of these chars as a light userdata, so only
// the addresses matter and the keys cannot collide with each other; the char values are never
// read.
char g_tagMetaKey;    // tag -> metatable
char g_metaTagKey;    // metatable -> tag
char g_tagMethodsKey; // tag -> {event -> function}
// Stored as a number, set to 5 when the base library opens, so the type tags 0 to 5 are valid from
// the start and the first NewTag returns 6.
char g_lastTagKey;    // last tag given

// Converts degrees to radians: 90 * RADIANS_PER_DEGREE is about 1.5708, whose sine is 1.
constexpr double RADIANS_PER_DEGREE = 3.14159265358979323846 / 180.0;

// Maps a Lua 5.1 status to this library's STATUS_ codes; any unknown code counts as a run-time
// error.
int MapStatus(int status)
{
    switch (status)
    {
    case 0:
        return STATUS_OK;
    case LUA_ERRRUN:
        return STATUS_RUN;
    case LUA_ERRSYNTAX:
        return STATUS_SYNTAX;
    case LUA_ERRMEM:
        return STATUS_MEMORY;
    case LUA_ERRERR:
        return STATUS_ERROR;
    case LUA_ERRFILE:
        return STATUS_FILE;
    default:
        return STATUS_RUN;
    }
}

bool IsSilent(lua_State* L, int index)
{
    // A silent error carries exactly the address of g_silentKey, so other light userdata raised as
    // errors are still reported.
    return lua_type(L, index) == LUA_TLIGHTUSERDATA && lua_touserdata(L, index) == &g_silentKey;
}

// Reports an error value that did not pass through a message handler (load errors, memory).
void ReportValue(lua_State* L, int index)
{
    // Makes a relative index absolute before anything is pushed; with top 3, index -1 becomes 3
    // and still names the same value after the two pushes.
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    lua_pushcfunction(L, ReportError);
    lua_pushvalue(L, index);
    // Run protected with no handler so a failure inside the report cannot escape to the caller;
    // ReportError's result is discarded.
    lua_pcall(L, 1, 0, 0);
}

void GetRegistry(lua_State* L, void* key)
{
    // Leaves exactly one value on the stack, nil when the key was never set.
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// ---------------------------------------------------------------------------------------------
// Base library

int Alert(lua_State* L)
{
    const char* text = luaL_checkstring(L, 1);
    // Written as given, with no newline added.
    std::fputs(text, stderr);
    return 0;
}

// The default _ERRORMESSAGE: "error: " and the message, then the stack of the Lua functions,
// handed to _ALERT.
int DefaultErrorMessage(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TSTRING);
    lua_getglobal(L, "_ALERT");
    // Without a function in _ALERT nothing is shown; the value left on the stack is dropped when
    // this C function returns.
    if (!lua_isfunction(L, -1))
        return 0;
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    luaL_addstring(&buffer, "error: ");
    lua_pushvalue(L, 1);
    luaL_addvalue(&buffer);
    luaL_addstring(&buffer, "\n");
    lua_Debug ar;
    int shown = 0;
    // Level 0 is this function; C frames and chunks whose name starts with '=' (the library's Lua
    // preludes) are skipped, and at most 12 Lua frames are listed.
    for (int level = 1; lua_getstack(L, level, &ar) && shown < 12; ++level)
    {
        lua_getinfo(L, "Snl", &ar);
        if (std::strcmp(ar.what, "C") == 0 || ar.source[0] == '=')
            continue;
        // The header goes in only before the first listed frame, so an error with no Lua frames
        // shows just the message line.
        if (shown++ == 0)
            luaL_addstring(&buffer, "stack traceback:\n");
        // The precision limits on each field keep every formatted line inside the 200 bytes.
        char line[200];
        if (ar.name)
            std::snprintf(line, sizeof(line), "   %d:  function `%.50s' at line %d [%.70s]\n", shown, ar.name,
                          ar.currentline, ar.short_src);
        else if (std::strcmp(ar.what, "main") == 0)
            std::snprintf(line, sizeof(line), "   %d:  main of %.70s at line %d\n", shown, ar.short_src,
                          ar.currentline);
        else
            std::snprintf(line, sizeof(line), "   %d:  function <%d:%.70s> at line %d\n", shown, ar.linedefined,
                          ar.short_src, ar.currentline);
        luaL_addstring(&buffer, line);
    }
    luaL_pushresult(&buffer);
    // Called unprotected; this runs from ReportError's own lua_pcall, which catches an error
    // raised by _ALERT.
    lua_call(L, 1, 0);
    return 0;
}

int Error(lua_State* L)
{
    // error() or error(nil) raises the silent value, which ReportError passes on without logging
    // anything.
    if (lua_isnoneornil(L, 1))
        RaiseSilent(L);
    luaL_checkstring(L, 1);
    // Only the message stays, and lua_error raises it without a position prefix.
    lua_settop(L, 1);
    return lua_error(L);
}

int Assert(lua_State* L)
{
    luaL_checkany(L, 1);
    // nil fails as in Lua 4.0, and a Lua 5.1 false fails too; any other value, including 0,
    // passes.
    if (lua_isnil(L, 1) || (lua_isboolean(L, 1) && !lua_toboolean(L, 1)))
    {
        char message[120];
        // The caller's message is cut to 90 characters; luaL_error adds the position in front.
        std::snprintf(message, sizeof(message), "assertion failed!  %.90s", luaL_optstring(L, 2, ""));
        return luaL_error(L, "%s", message);
    }
    return 0;
}

// Results of dostring and dofile: the chunk's results, the null user datum when it gave none,
// or nil and the name of the error.
int PassResults(lua_State* L, int status, int oldTop)
{
    // Indexed directly by the status code, so the order of these names has to follow the values of
    // the STATUS_ constants.
    static const char* const errorNames[] = {"ok", "run-time error", "file error", "syntax error", "memory error",
                                             "error in error handling"};
    if (status == STATUS_OK)
    {
        // Results are whatever the chunk left above the caller's arguments: "return 1, 2" gives 2.
        int results = lua_gettop(L) - oldTop;
        if (results > 0)
            return results;
        // A chunk returning nothing still yields a non-nil value, so callers can test dostring for
        // success.
        lua_pushlightuserdata(L, nullptr);
        return 1;
    }
    // The error was already reported by DoBuffer, so only nil and the status name are handed back.
    lua_settop(L, oldTop);
    lua_pushnil(L);
    lua_pushstring(L, errorNames[status]);
    return 2;
}

int DoStringFunction(lua_State* L)
{
    size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    // A null name makes DoBuffer name the chunk after its first line.
    const char* chunkName = luaL_optstring(L, 2, nullptr);
    // Taken after the arguments so that PassResults counts only what the chunk returned.
    int oldTop = lua_gettop(L);
    int status = DoBuffer(L, text, size, chunkName);
    return PassResults(L, status, oldTop);
}

int DoFileFunction(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    int oldTop = lua_gettop(L);
    int status = DoFile(L, path);
    return PassResults(L, status, oldTop);
}

int GetGlobal(lua_State* L)
{
    luaL_checkstring(L, 1);
    // Only the name stays as key; lua_gettable honours the globals' metatable, so a getglobal tag
    // method on the nil tag takes part.
    lua_settop(L, 1);
    lua_gettable(L, LUA_GLOBALSINDEX);
    return 1;
}

int SetGlobal(lua_State* L)
{
    luaL_checkstring(L, 1);
    luaL_checkany(L, 2);
    // lua_settable goes through __newindex, so a setglobal tag method sees assignments to new
    // globals.
    lua_settop(L, 2);
    lua_settable(L, LUA_GLOBALSINDEX);
    return 0;
}

int Globals(lua_State* L)
{
    // The answer is always the globals table in use before any change.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    if (!lua_isnone(L, 1))
    {
        luaL_checktype(L, 1, LUA_TTABLE);
        lua_pushvalue(L, 1);
        // Replaces the thread's globals table, which later loaded chunks and the global functions
        // of this library use; Lua functions already created keep the environment they captured.
        lua_replace(L, LUA_GLOBALSINDEX);
    }
    return 1;
}

// The size of a table as Lua 4.0 gives it: its field "n" when that is a number, else its
// largest positive numeric key holding a value.
int GetN(lua_State* L, int index)
{
    // Made absolute because lua_next and the pushes below shift relative indices.
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    lua_pushstring(L, "n");
    lua_rawget(L, index);
    // Read raw so no tag method interferes: {n = 3, "a"} gives 3, and n = 2.7 gives 2.
    if (lua_type(L, -1) == LUA_TNUMBER)
    {
        double n = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return static_cast<int>(n);
    }
    lua_pop(L, 1);
    double max = 0;
    lua_pushnil(L);
    // Walks the whole table, so the cost grows with its size; a key of 1.5 counts as 1.5 and
    // truncates to 1.
    while (lua_next(L, index))
    {
        if (lua_type(L, -2) == LUA_TNUMBER && !lua_isnil(L, -1))
        {
            double key = lua_tonumber(L, -2);
            if (key > max)
                max = key;
        }
        lua_pop(L, 1);
    }
    // Clamped so that a huge numeric key cannot overflow the conversion to int.
    return max > 2147483647.0 ? 2147483647 : static_cast<int>(max);
}

int GetNFunction(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushnumber(L, GetN(L, 1));
    return 1;
}

int TInsert(lua_State* L)
{
    int last = lua_gettop(L);
    luaL_checktype(L, 1, LUA_TTABLE);
    int n = GetN(L, 1);
    // With two arguments the value is appended at n + 1; with three, argument 2 is the position
    // and the last argument is the value.
    int pos = last == 2 ? n + 1 : luaL_checkint(L, 2);
    lua_pushstring(L, "n");
    lua_pushnumber(L, n + 1);
    // Every write is raw, so tag methods of the table never run; "n" is raised first, while n is
    // still the old size.
    lua_rawset(L, 1);
    // Shifts from the top down so nothing is overwritten: n = 3, pos = 2 moves 3 to 4 and 2 to 3,
    // then writes the value at 2.
    for (; n >= pos; --n)
    {
        lua_rawgeti(L, 1, n);
        lua_rawseti(L, 1, n + 1);
    }
    lua_pushvalue(L, last);
    lua_rawseti(L, 1, pos);
    return 0;
}

int TRemove(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    int n = GetN(L, 1);
    // The position defaults to the last element.
    int pos = luaL_optint(L, 2, n);
    // An empty table gives no result at all and is left unchanged.
    if (n <= 0)
        return 0;
    // The removed value is pushed first and stays on the stack as the answer while the later
    // elements move down.
    lua_rawgeti(L, 1, pos);
    for (; pos < n; ++pos)
    {
        lua_rawgeti(L, 1, pos + 1);
        lua_rawseti(L, 1, pos);
    }
    lua_pushstring(L, "n");
    lua_pushnumber(L, n - 1);
    lua_rawset(L, 1);
    // With n = 3 and pos = 1, elements 2 and 3 move to 1 and 2, slot 3 is cleared and n becomes 2.
    lua_pushnil(L);
    lua_rawseti(L, 1, n);
    return 1;
}

// "for k, v in t do": next and the table; the explist of a Lua 5.1 loop passes unchanged.
int ForIn(lua_State* L)
{
    // A lone table gives the generic-for triple of next, the table and nil; upvalue 1 holds the
    // next captured when the base library was opened, so reassigning the global next does not
    // change it.
    if (lua_gettop(L) == 1 && lua_istable(L, 1))
    {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_pushvalue(L, 1);
        lua_pushnil(L);
        return 3;
    }
    // A function in first place is taken to be an explist already (like the results of pairs) and
    // passed through unchanged.
    if (lua_isfunction(L, 1))
        return lua_gettop(L);
    return luaL_error(L, "`for' expression must be a table (a %s value)", luaL_typename(L, 1));
}

// ---------------------------------------------------------------------------------------------
// Tags

int LastTag(lua_State* L)
{
    GetRegistry(L, &g_lastTagKey);
    // lua_tonumber turns a missing entry into 0.
    int tag = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return tag;
}

int AllocateTag(lua_State* L)
{
    // Tags are only ever counted upward and never reused.
    int tag = LastTag(L) + 1;
    lua_pushlightuserdata(L, &g_lastTagKey);
    lua_pushnumber(L, tag);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return tag;
}

// Keeps two maps in step: tag to metatable in an array, and metatable to tag keyed by the table;
// meta must be an absolute index because of the pushes.
void RegisterTag(lua_State* L, int meta, int tag)
{
    GetRegistry(L, &g_tagMetaKey);
    lua_pushvalue(L, meta);
    lua_rawseti(L, -2, tag);
    lua_pop(L, 1);
    GetRegistry(L, &g_metaTagKey);
    lua_pushvalue(L, meta);
    lua_pushnumber(L, tag);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// The type tags 0 to 5 are valid along with every tag handed out since.
bool ValidTag(lua_State* L, int tag) { return tag >= 0 && tag <= LastTag(L); }

int CheckTag(lua_State* L, int arg)
{
    int tag = luaL_checkint(L, arg);
    // luaL_error does not return, so an invalid tag never reaches the caller.
    if (!ValidTag(L, tag))
        luaL_error(L, "%d is not a valid tag", tag);
    return tag;
}

// Pushes the metatable that carries the tag's methods (made on first use for the type tags);
// nil for the tag of tables, which has no metatable of its own.
void PushTagMetatable(lua_State* L, int tag)
{
    GetRegistry(L, &g_tagMetaKey);
    lua_rawgeti(L, -1, tag);
    // A registered metatable, the table tag (each tagged table uses its tag's own metatable) or a
    // tag from 6 up is pushed as found, which may be nil.
    if (!lua_isnil(L, -1) || tag == TAG_TABLE || tag >= 6)
    {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    // A type-wide metatable for user data, nil, numbers, strings or functions.
    switch (tag)
    {
    case TAG_USERDATA:
        lua_pushlightuserdata(L, nullptr);
        break;
    case TAG_NIL:
        lua_pushnil(L);
        break;
    case TAG_NUMBER:
        lua_pushnumber(L, 0);
        break;
    case TAG_STRING:
        lua_pushstring(L, "");
        break;
    default:
        lua_pushcfunction(L, Alert);
        break;
    }
    // When the type has no metatable yet, a new one is created and installed, leaving it on top of
    // the sample.
    if (!lua_getmetatable(L, -1))
    {
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setmetatable(L, -3);
    }
    lua_remove(L, -2); // the sample value
    lua_remove(L, -2); // the tag table
    // Registered so later calls find the metatable directly, and GetTag maps it back to this tag.
    RegisterTag(L, lua_gettop(L), tag);
}

// The 4.0 methods of a tag; made on first use with a copy of the metamethods that its
// metatable had then (restored when a method is removed again).
void PushTagMethods(lua_State* L, int tag)
{
    // The methods table is created on first use of a tag, including a first gettagmethod.
    GetRegistry(L, &g_tagMethodsKey);
    lua_rawgeti(L, -1, tag);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_newtable(L); // originals
        PushTagMetatable(L, tag);
        // For the table tag there is no metatable, so nothing is saved in __orig.
        if (lua_istable(L, -1))
        {
            static const char* const names[] = {"__index", "__newindex", "__add", "__sub", "__mul", "__div",
                                                "__pow",   "__unm",      "__lt",  "__concat", "__gc", "__call"};
            for (const char* name : names)
            {
                lua_getfield(L, -1, name);
                lua_setfield(L, -3, name);
            }
        }
        lua_pop(L, 1);
        // The saved metamethods live inside the methods table under a key that is no event name,
        // so copytagmethods never copies them.
        lua_setfield(L, -2, "__orig");
        lua_pushvalue(L, -1);
        lua_rawseti(L, -3, tag);
    }
    // Drops the registry table and leaves only the methods table.
    lua_remove(L, -2);
}

// Pairs a Lua 4.0 event name with the Lua 5.1 metamethod it is written to.
struct EventMap
{
    const char* event;
    const char* metamethod; // null: handled apart
};

// gettable and index both feed __index; RebuildTag prefers gettable and falls back to index, and
// getglobal and setglobal go through the globals' metatable instead.
const EventMap g_events[] = {{"gettable", "__index"}, {"settable", "__newindex"}, {"index", "__index"},
                             {"getglobal", nullptr},  {"setglobal", nullptr},    {"add", "__add"},
                             {"sub", "__sub"},        {"mul", "__mul"},          {"div", "__div"},
                             {"pow", "__pow"},        {"unm", "__unm"},          {"lt", "__lt"},
                             {"concat", "__concat"},  {"gc", "__gc"},            {"function", "__call"}};

const EventMap* FindEvent(const char* event)
{
    for (const EventMap& map : g_events)
        if (std::strcmp(map.event, event) == 0)
            return &map;
    return nullptr;
}

// getglobal(name, value) for undefined globals, from the globals' __index(t, name).
int GetGlobalBridge(lua_State* L)
{
    // As __index(t, name), argument 2 is the name; the method gets the name and nil and its one
    // result becomes the value read.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 2);
    lua_pushnil(L);
    lua_call(L, 2, 1);
    return 1;
}

// setglobal(name, old value, new value) for new globals, from __newindex(t, name, value).
int SetGlobalBridge(lua_State* L)
{
    // __newindex runs only for absent keys, so the old value passed is nil; the value is stored
    // only if the method stores it.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 2);
    lua_pushnil(L);
    lua_pushvalue(L, 3);
    lua_call(L, 3, 0);
    return 0;
}

// Writes the metamethods of a tag from its 4.0 methods.
void RebuildTag(lua_State* L, int tag)
{
    PushTagMethods(L, tag);
    // Absolute index of the methods table; the settop at the end drops it and everything pushed
    // after it.
    int methods = lua_gettop(L);
    if (tag == TAG_NIL)
    {
        // Undefined globals hold nil: getglobal and setglobal of the nil tag watch them.
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        if (!lua_getmetatable(L, -1))
        {
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_setmetatable(L, -3);
        }
        lua_getfield(L, methods, "getglobal");
        // A missing method stores nil, which clears that field of the globals' metatable.
        if (lua_isfunction(L, -1))
            lua_pushcclosure(L, GetGlobalBridge, 1);
        lua_setfield(L, -2, "__index");
        lua_getfield(L, methods, "setglobal");
        if (lua_isfunction(L, -1))
            lua_pushcclosure(L, SetGlobalBridge, 1);
        lua_setfield(L, -2, "__newindex");
        // Drops the globals' metatable and the globals table.
        lua_pop(L, 2);
    }
    PushTagMetatable(L, tag);
    // Skipped for the table tag, whose PushTagMetatable result is nil.
    if (lua_istable(L, -1))
    {
        int meta = lua_gettop(L);
        lua_getfield(L, methods, "__orig");
        int originals = lua_gettop(L);
        for (const EventMap& map : g_events)
        {
            // getglobal and setglobal were handled above, and index is read only as the fallback
            // of gettable.
            if (!map.metamethod || std::strcmp(map.event, "index") == 0)
                continue;
            lua_getfield(L, methods, map.event);
            // With only an index method set, __index becomes that method.
            if (lua_isnil(L, -1) && std::strcmp(map.event, "gettable") == 0)
            {
                lua_pop(L, 1);
                lua_getfield(L, methods, "index");
            }
            // Neither set: the metamethod saved in __orig comes back, so removing every method
            // returns the metatable to how it was before tag methods were first used.
            if (lua_isnil(L, -1))
            {
                lua_pop(L, 1);
                lua_getfield(L, originals, map.metamethod);
            }
            lua_setfield(L, meta, map.metamethod);
        }
    }
    lua_settop(L, methods - 1);
}

int NewTagFunction(lua_State* L)
{
    // NewTag allocates the number and registers a fresh empty metatable for it.
    lua_pushnumber(L, NewTag(L));
    return 1;
}

int SetTagFunction(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    int tag = CheckTag(L, 2);
    lua_settop(L, 1);
    // The type tags clear the table's metatable; a user tag installs the metatable shared by all
    // tables of that tag, which GetTag maps back.
    if (tag < 6)
        lua_pushnil(L);
    else
        PushTagMetatable(L, tag);
    // The answer is the table itself, left at index 1.
    lua_setmetatable(L, 1);
    return 1;
}

int TagFunction(lua_State* L)
{
    luaL_checkany(L, 1);
    // A boolean answers as the number tag when true and the nil tag when false.
    lua_pushnumber(L, GetTag(L, 1));
    return 1;
}

int SetTagMethodFunction(lua_State* L)
{
    // Invalid tags and event names raise errors before anything is changed; the method must be a
    // function or nil.
    int tag = CheckTag(L, 1);
    const char* event = luaL_checkstring(L, 2);
    if (!FindEvent(event))
        return luaL_error(L, "`%s' is not a valid event name", event);
    luaL_argcheck(L, lua_isnil(L, 3) || lua_isfunction(L, 3), 3, "function or nil expected");
    lua_settop(L, 3);
    PushTagMethods(L, tag);
    // Trace: the stack is tag, event, method, methods table, old method; the new method is set and
    // RebuildTag leaves the stack as it was, so the old method (nil when none) is returned.
    lua_getfield(L, -1, event); // the old method, the answer
    lua_pushvalue(L, 3);
    lua_setfield(L, -3, event);
    // Rewrites the tag's metamethods after every change so the new method takes effect at once.
    RebuildTag(L, tag);
    return 1;
}

int GetTagMethodFunction(lua_State* L)
{
    int tag = CheckTag(L, 1);
    const char* event = luaL_checkstring(L, 2);
    if (!FindEvent(event))
        return luaL_error(L, "`%s' is not a valid event name", event);
    PushTagMethods(L, tag);
    // A raw field of the methods table, nil when no method was set.
    lua_getfield(L, -1, event);
    return 1;
}

int CopyTagMethodsFunction(lua_State* L)
{
    int to = CheckTag(L, 1);
    int from = CheckTag(L, 2);
    // The source is pushed first; when both tags are the same, both pushes give the same table and
    // the copy changes nothing.
    PushTagMethods(L, from);
    int source = lua_gettop(L);
    PushTagMethods(L, to);
    for (const EventMap& map : g_events)
    {
        // Every event is copied, getglobal and setglobal included, but never the target's own
        // __orig.
        lua_getfield(L, source, map.event);
        lua_setfield(L, -2, map.event);
    }
    lua_pop(L, 2);
    RebuildTag(L, to);
    // The answer is the target tag.
    lua_pushnumber(L, to);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Strings

int StrByte(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    long pos = luaL_optlong(L, 2, 1);
    // A negative position counts from the end: with length 5, -1 becomes 5.
    if (pos < 0)
        pos += static_cast<long>(length) + 1;
    // Position 0 or past the end is an argument error.
    luaL_argcheck(L, 0 < pos && static_cast<size_t>(pos) <= length, 2, "out of range");
    // Cast through unsigned char so the code is always 0 to 255.
    lua_pushnumber(L, static_cast<unsigned char>(text[pos - 1]));
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Maths, angles in degrees

int MathSin(lua_State* L)
{
    lua_pushnumber(L, std::sin(luaL_checknumber(L, 1) * RADIANS_PER_DEGREE));
    return 1;
}
int MathCos(lua_State* L)
{
    lua_pushnumber(L, std::cos(luaL_checknumber(L, 1) * RADIANS_PER_DEGREE));
    return 1;
}
int MathTan(lua_State* L)
{
    lua_pushnumber(L, std::tan(luaL_checknumber(L, 1) * RADIANS_PER_DEGREE));
    return 1;
}
int MathAsin(lua_State* L)
{
    // The inverse functions answer in degrees: asin(1) gives 90.
    lua_pushnumber(L, std::asin(luaL_checknumber(L, 1)) / RADIANS_PER_DEGREE);
    return 1;
}
int MathAcos(lua_State* L)
{
    lua_pushnumber(L, std::acos(luaL_checknumber(L, 1)) / RADIANS_PER_DEGREE);
    return 1;
}
int MathAtan(lua_State* L)
{
    lua_pushnumber(L, std::atan(luaL_checknumber(L, 1)) / RADIANS_PER_DEGREE);
    return 1;
}
int MathAtan2(lua_State* L)
{
    lua_pushnumber(L, std::atan2(luaL_checknumber(L, 1), luaL_checknumber(L, 2)) / RADIANS_PER_DEGREE);
    return 1;
}
int MathDeg(lua_State* L)
{
    lua_pushnumber(L, luaL_checknumber(L, 1) / RADIANS_PER_DEGREE);
    return 1;
}
int MathRad(lua_State* L)
{
    lua_pushnumber(L, luaL_checknumber(L, 1) * RADIANS_PER_DEGREE);
    return 1;
}
int MathMod(lua_State* L)
{
    // The sign follows the dividend: mod(-5, 3) gives -2.
    lua_pushnumber(L, std::fmod(luaL_checknumber(L, 1), luaL_checknumber(L, 2)));
    return 1;
}

// The program's one generator (the C library's rand of the original).
int MathRandom(lua_State* L)
{
    // The modulo keeps r below 1, so r is in [0, 1).
    double r = static_cast<double>(CrtRand() % CRT_RAND_MAX) / static_cast<double>(CRT_RAND_MAX);
    switch (lua_gettop(L))
    {
    case 0:
        lua_pushnumber(L, r);
        break;
    case 1: {
        int u = luaL_checkint(L, 1);
        luaL_argcheck(L, 1 <= u, 1, "interval is empty");
        // random(6) gives int(r * 6) + 1, from 1 to 6.
        lua_pushnumber(L, static_cast<int>(r * u) + 1);
        break;
    }
    case 2: {
        int l = luaL_checkint(L, 1);
        int u = luaL_checkint(L, 2);
        luaL_argcheck(L, l <= u, 2, "interval is empty");
        // random(3, 5) gives int(r * 3) + 3, from 3 to 5.
        lua_pushnumber(L, static_cast<int>(r * (u - l + 1)) + l);
        break;
    }
    default:
        return luaL_error(L, "wrong number of arguments");
    }
    return 1;
}

int MathRandomSeed(lua_State* L)
{
    // A negative seed wraps to a large unsigned value.
    CrtSrand(static_cast<unsigned>(luaL_checkint(L, 1)));
    return 0;
}

// Path resolution for the io names (Windows paths, any case).
int ResolvePathFunction(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    char buffer[4096];
    {
        // The string is destroyed in its own block before any Lua call, since a Lua error leaves
        // this function without running destructors; paths longer than the buffer are truncated.
        std::string native = ResolvePath(path);
        std::snprintf(buffer, sizeof(buffer), "%s", native.c_str());
    }
    lua_pushstring(L, buffer);
    return 1;
}

void SetFunctions(lua_State* L, const luaL_Reg* functions)
{
    // Each entry becomes a global; the list ends at the null name.
    for (; functions->name; ++functions)
    {
        lua_pushcfunction(L, functions->func);
        lua_setglobal(L, functions->name);
    }
}

// Aliases global names of Lua 4.0 to functions of a Lua 5.1 library table.
void Alias(lua_State* L, const char* library, const char* const (*pairs)[2], size_t count)
{
    // The library table must already be a global; a field it lacks makes the alias nil.
    lua_getglobal(L, library);
    for (size_t i = 0; i < count; ++i)
    {
        lua_getfield(L, -1, pairs[i][1]);
        lua_setglobal(L, pairs[i][0]);
    }
    lua_pop(L, 1);
}

// Runs a piece of the library written in Lua with the given helpers as its arguments.
void RunPrelude(lua_State* L, const char* name, const char* source, int helpers)
{
    // A load error is raised on to the protected call that opens the library.
    if (luaL_loadbuffer(L, source, std::strlen(source), name) != 0)
        lua_error(L);
    // Moves the chunk below the helpers so they become its "...": with 5 helpers, [h1 … h5, chunk]
    // becomes [chunk, h1 … h5].
    lua_insert(L, -(helpers + 1));
    lua_call(L, helpers, 0);
}

// Helpers arrive as getn, report, silent, tsort, hasoption; call runs f under xpcall with report,
// and on error option "x" returns nil while otherwise the error is raised again silently so it is
// not logged twice; sort copies getn elements so a size held in "n" is respected.
const char* const BASE_PRELUDE = R"lua(
local type, next, select, unpack, xpcall, error, getglobal, setglobal = type, next, select, unpack, xpcall,
      error, getglobal, setglobal
local getn, report, silent, tsort, hasoption = ...
local function pack(...) return {n = select("#", ...), ...} end
function call(f, args, options, ...)
    options = options or ""
    local n = getn(args)
    local seterr = select("#", ...) > 0
    local olderr
    if seterr then
        olderr = getglobal("_ERRORMESSAGE")
        setglobal("_ERRORMESSAGE", (...))
    end
    local results = pack(xpcall(function() return f(unpack(args, 1, n)) end, report))
    if seterr then setglobal("_ERRORMESSAGE", olderr) end
    if not results[1] then
        if hasoption(options, "x") then return nil end
        silent()
    end
    if hasoption(options, "p") then error("obsolete option `p' in `call'") end
    return unpack(results, 2, results.n)
end
function foreach(t, f)
    for k, v in next, t do
        local r = f(k, v)
        if r ~= nil then return r end
    end
end
function foreachi(t, f)
    for i = 1, getn(t) do
        local r = f(i, t[i])
        if r ~= nil then return r end
    end
end
function sort(t, comp)
    local n = getn(t)
    local items = {}
    for i = 1, n do items[i] = t[i] end
    tsort(items, comp)
    for i = 1, n do t[i] = items[i] end
end
)lua";

// Every match is replaced: when the function gives anything other than a string or number, the
// match becomes an empty string.
const char* const STRING_PRELUDE = R"lua(
local sgsub, type = string.gsub, type
function gsub(s, pattern, repl, n)
    if type(repl) == "function" then
        local f = repl
        repl = function(...)
            local r = f(...)
            if type(r) == "string" or type(r) == "number" then return r end
            return ""
        end
    end
    return sgsub(s, pattern, repl, n)
end
)lua";

// _INPUT and _OUTPUT are the current files; redirecting to nil closes a non-standard current file
// and returns to the standard one, and a failed open keeps the current file and returns the
// message; "*w" reads a word one character at a time and seeks back over the space that ends it.
const char* const IO_PRELUDE = R"lua(
local io, os, type, unpack, select, resolve = io, os, type, unpack, select, ...
_STDIN, _STDOUT, _STDERR = io.stdin, io.stdout, io.stderr
_INPUT, _OUTPUT = _STDIN, _STDOUT
local function isfile(f) return io.type(f) == "file" end
local function result(ok, message) if ok then return 1 end return nil, message end
function openfile(name, mode) return io.open(resolve(name), mode) end
function closefile(f) return result(f:close()) end
local function redirect(name, mode, current, standard)
    if name == nil then
        local ok = 1
        if current ~= standard then ok = current:close() and 1 or nil end
        return ok, standard
    end
    local f, message = io.open(resolve(name), mode)
    if not f then return nil, current, message end
    return f, f
end
function readfrom(name)
    local r, f, message = redirect(name, "r", _INPUT, _STDIN)
    _INPUT = f
    return r, message
end
function writeto(name)
    local r, f, message = redirect(name, "w", _OUTPUT, _STDOUT)
    _OUTPUT = f
    return r, message
end
function appendto(name)
    local r, f, message = redirect(name, "a", _OUTPUT, _STDOUT)
    _OUTPUT = f
    return r, message
end
local function readword(f)
    local c = f:read(1)
    while c and c:find("^%s") do c = f:read(1) end
    if not c then return nil end
    local word = c
    while true do
        c = f:read(1)
        if not c then break end
        if c:find("^%s") then f:seek("cur", -1) break end
        word = word .. c
    end
    return word
end
function read(...)
    local f, first = _INPUT, 1
    if isfile((...)) then f, first = (...), 2 end
    local count = select("#", ...)
    if count < first then return f:read("*l") end
    local results = {}
    for i = first, count do
        local format = select(i, ...)
        local value
        if format == "*w" then value = readword(f) else value = f:read(format) end
        results[i - first + 1] = value
        if value == nil then return unpack(results, 1, i - first + 1) end
    end
    return unpack(results, 1, count - first + 1)
end
function write(...)
    local f, first = _OUTPUT, 1
    if isfile((...)) then f, first = (...), 2 end
    local ok, message = f:write(select(first, ...))
    return result(ok, message)
end
function seek(f, whence, offset) return f:seek(whence, offset) end
function flush(f) return result((f or _OUTPUT):flush()) end
function remove(name) return result(os.remove(resolve(name))) end
function rename(from, to) return result(os.rename(resolve(from), resolve(to))) end
function tmpname() return os.tmpname() end
function date(format) return os.date(format or "%c") end
function clock() return os.clock() end
function getenv(name) return os.getenv(name) end
function execute(command) return os.execute(command) end
function exit(code) os.exit(code) end
function setlocale(locale, category) return os.setlocale(locale, category) end
)lua";

// One Lua 5.1 hook serves both Lua 4.0 hooks: the mask is rebuilt on every change, removed when
// both are nil, a tail call reports as "call", and frames of the library chunks are skipped.
const char* const DEBUG_PRELUDE = R"lua(
local sethook = debug.sethook
local callhook, linehook
local getinfo = debug.getinfo
local library = {["=base"] = true, ["=io"] = true, ["=string"] = true, ["=debug"] = true}
local function hook(event, line)
    -- The library's own Lua functions are not seen by the hooks.
    local info = getinfo(2, "S")
    if info and library[info.source] then return end
    if event == "line" then
        if linehook then linehook(line) end
    elseif callhook then
        if event == "call" or event == "tail call" then callhook("call") else callhook("return") end
    end
end
local function update()
    local mask = (callhook and "cr" or "") .. (linehook and "l" or "")
    if mask == "" then sethook() else sethook(hook, mask) end
end
function setcallhook(f)
    local old = callhook
    callhook = f
    update()
    return old
end
function setlinehook(f)
    local old = linehook
    linehook = f
    update()
    return old
end
)lua";

// RaiseSilent raises, so this never returns.
int SilentFunction(lua_State* L) { RaiseSilent(L); }

int HasOption(lua_State* L)
{
    const char* options = luaL_checkstring(L, 1);
    const char* option = luaL_checkstring(L, 2);
    // Only the first character of the option is looked for: ("xp", "x") is true, and an empty
    // option is false.
    lua_pushboolean(L, option[0] && std::strchr(options, option[0]) != nullptr);
    return 1;
}

int OpenBaseProtected(lua_State* L)
{
    // Runs inside CProtectedCall, so its light userdata argument is on the stack until the settop
    // below.
    lua_pushcfunction(L, luaopen_base);
    lua_call(L, 0, 0);
    lua_pushcfunction(L, luaopen_table);
    lua_call(L, 0, 0);
    lua_settop(L, 0);

    // Tag registry: the type tags 0 to 5 exist from the start.
    lua_pushlightuserdata(L, &g_tagMetaKey);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, &g_metaTagKey);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, &g_tagMethodsKey);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, &g_lastTagKey);
    // Last tag 5 makes tags 0 to 5 valid and starts user tags at 6.
    lua_pushnumber(L, 5);
    lua_rawset(L, LUA_REGISTRYINDEX);

    static const luaL_Reg functions[] = {{"_ALERT", Alert},
                                         {"_ERRORMESSAGE", DefaultErrorMessage},
                                         {"error", Error},
                                         {"assert", Assert},
                                         {"dostring", DoStringFunction},
                                         {"dofile", DoFileFunction},
                                         {"getglobal", GetGlobal},
                                         {"setglobal", SetGlobal},
                                         {"globals", Globals},
                                         {"getn", GetNFunction},
                                         {"tinsert", TInsert},
                                         {"tremove", TRemove},
                                         {"newtag", NewTagFunction},
                                         {"settag", SetTagFunction},
                                         {"tag", TagFunction},
                                         {"settagmethod", SetTagMethodFunction},
                                         {"gettagmethod", GetTagMethodFunction},
                                         {"copytagmethods", CopyTagMethodsFunction},
                                         {nullptr, nullptr}};
    SetFunctions(L, functions);
    lua_getglobal(L, "next");
    lua_pushcclosure(L, ForIn, 1);
    lua_setglobal(L, "_FORIN40");
    lua_pushstring(L, "Lua 4.0");
    lua_setglobal(L, "_VERSION");

    // The five helpers are pushed in the order the prelude names them in its "..."; table.sort is
    // fetched and the table removed, and the prelude reads getglobal and setglobal, which must
    // already be globals.
    lua_pushcfunction(L, GetNFunction);
    lua_pushcfunction(L, ReportError);
    lua_pushcfunction(L, SilentFunction);
    lua_getglobal(L, "table");
    lua_getfield(L, -1, "sort");
    lua_remove(L, -2);
    lua_pushcfunction(L, HasOption);
    RunPrelude(L, "=base", BASE_PRELUDE, 5);
    return 0;
}

int OpenIoProtected(lua_State* L)
{
    lua_pushcfunction(L, luaopen_io);
    lua_call(L, 0, 0);
    lua_pushcfunction(L, luaopen_os);
    lua_call(L, 0, 0);
    lua_settop(L, 0);
    // The prelude's resolve is the only helper.
    lua_pushcfunction(L, ResolvePathFunction);
    RunPrelude(L, "=io", IO_PRELUDE, 1);
    return 0;
}

int OpenStringProtected(lua_State* L)
{
    lua_pushcfunction(L, luaopen_string);
    lua_call(L, 0, 0);
    lua_settop(L, 0);
    static const char* const pairs[][2] = {{"strlen", "len"},     {"strsub", "sub"},   {"strlower", "lower"},
                                           {"strupper", "upper"}, {"strchar", "char"}, {"strrep", "rep"},
                                           {"strfind", "find"},   {"format", "format"}};
    Alias(L, "string", pairs, sizeof(pairs) / sizeof(pairs[0]));
    // strbyte is its own function so that negative positions and a single result follow StrByte.
    lua_pushcfunction(L, StrByte);
    lua_setglobal(L, "strbyte");
    // Runs after the string library opens so the global gsub can wrap string.gsub.
    RunPrelude(L, "=string", STRING_PRELUDE, 0);
    return 0;
}

int OpenMathProtected(lua_State* L)
{
    lua_pushcfunction(L, luaopen_math);
    lua_call(L, 0, 0);
    lua_settop(L, 0);
    static const char* const pairs[][2] = {{"abs", "abs"},     {"ceil", "ceil"},   {"floor", "floor"},
                                           {"frexp", "frexp"}, {"ldexp", "ldexp"}, {"sqrt", "sqrt"},
                                           {"min", "min"},     {"max", "max"},     {"log", "log"},
                                           {"log10", "log10"}, {"exp", "exp"}};
    Alias(L, "math", pairs, sizeof(pairs) / sizeof(pairs[0]));
    static const luaL_Reg functions[] = {{"sin", MathSin},       {"cos", MathCos},   {"tan", MathTan},
                                         {"asin", MathAsin},     {"acos", MathAcos}, {"atan", MathAtan},
                                         {"atan2", MathAtan2},   {"deg", MathDeg},   {"rad", MathRad},
                                         {"mod", MathMod},       {"random", MathRandom},
                                         {"randomseed", MathRandomSeed}, {nullptr, nullptr}};
    // The trigonometry globals take and give degrees, while the aliased functions are the
    // radian-free math functions unchanged.
    SetFunctions(L, functions);
    lua_pushnumber(L, 3.14159265358979323846);
    lua_setglobal(L, "PI");
    return 0;
}

int OpenDebugProtected(lua_State* L)
{
    lua_pushcfunction(L, luaopen_debug);
    lua_call(L, 0, 0);
    lua_settop(L, 0);
    static const char* const pairs[][2] = {{"getinfo", "getinfo"}, {"getlocal", "getlocal"}, {"setlocal", "setlocal"}};
    Alias(L, "debug", pairs, sizeof(pairs) / sizeof(pairs[0]));
    RunPrelude(L, "=debug", DEBUG_PRELUDE, 0);
    return 0;
}

void OpenProtected(lua_State* L, int (*function)(lua_State*))
{
    // A failure is only logged; the state stays usable with that library partly opened.
    if (CProtectedCall(L, function, nullptr) != STATUS_OK)
        LogPrintf("%s", "\n/** LUA ERROR\nLua library cannot be opened");
}

int Panic(lua_State* L)
{
    // Reached only for an error outside every protected call; the engine makes none.
    LogPrintf("%s%s", "\n/** LUA ERROR\n", lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
    return 0;
}
} // namespace

// ---------------------------------------------------------------------------------------------

int ReportError(lua_State* L)
{
    // Passed through untouched so that silent errors are never logged.
    if (IsSilent(L, 1))
        return 1;
    const char* message = lua_tostring(L, 1);
    LogPrintf("%s%s", "\n/** LUA ERROR\n", message ? message : "(no message)");
    lua_pushstring(L, "_ERRORMESSAGE");
    // Read raw so tag methods on the globals cannot intervene.
    lua_rawget(L, LUA_GLOBALSINDEX);
    // Only a string or number message reaches _ERRORMESSAGE; other error values are logged as "(no
    // message)".
    if (lua_isfunction(L, -1) && message)
    {
        lua_pushstring(L, message);
        // A failure of _ERRORMESSAGE itself is dropped.
        if (lua_pcall(L, 1, 0, 0) != 0)
            lua_pop(L, 1);
    }
    // Returns the error value unchanged, and it becomes the error result of the protected call.
    lua_settop(L, 1);
    return 1;
}

void RaiseSilent(lua_State* L)
{
    // The error value is the key's address, which IsSilent recognises.
    lua_pushlightuserdata(L, &g_silentKey);
    lua_error(L);
    __builtin_unreachable();
}

int Call(lua_State* L, int nargs, int nresults)
{
    // Index of the function to call: with top 5 and 2 arguments it is 3, and the handler inserted
    // there moves the function to 4.
    int base = lua_gettop(L) - nargs;
    lua_pushcfunction(L, ReportError);
    lua_insert(L, base);
    int status = lua_pcall(L, nargs, nresults, base);
    // Lua 5.1 does not run the message handler for memory errors, so they are reported here.
    if (status == LUA_ERRMEM)
        ReportValue(L, -1);
    lua_remove(L, base);
    // On failure the error value is dropped, so the stack ends just below where the function was.
    if (status != 0)
        lua_pop(L, 1);
    return MapStatus(status);
}

int CProtectedCall(lua_State* L, int (*function)(lua_State*), void* userData)
{
    int top = lua_gettop(L);
    lua_pushcfunction(L, ReportError);
    lua_pushcfunction(L, function);
    lua_pushlightuserdata(L, userData);
    // The handler sits at top + 1 and the function at top + 2, with userData as its only argument.
    int status = lua_pcall(L, 1, 0, top + 1);
    if (status == LUA_ERRMEM)
        ReportValue(L, -1);
    // Everything above the caller's stack is dropped on success and failure alike.
    lua_settop(L, top);
    return MapStatus(status);
}

int DoBuffer(lua_State* L, const char* buffer, size_t size, const char* chunkName)
{
    int top = lua_gettop(L);
    int status = 0;
    // Byte 27 starts a Lua binary chunk; such a buffer is rejected as a syntax error.
    if (size > 0 && buffer[0] == '\033')
    {
        // Precompiled chunks are not run: the scripts are read as text only.
        lua_pushstring(L, "binary chunks are not accepted");
        status = LUA_ERRSYNTAX;
    }
    else
    {
        // Without a name the chunk is named by its first line, as the messages show it.
        std::string name;
        if (chunkName)
            name = chunkName;
        else
        {
            size_t end = 0;
            // Up to 200 bytes of the first line: "x = 1\ny = 2" is named "x = 1".
            while (end < size && end < 200 && buffer[end] != '\n' && buffer[end] != '\r' && buffer[end] != '\0')
                ++end;
            name.assign(buffer, end);
        }
        std::string source = Translate(buffer, size);
        status = luaL_loadbuffer(L, source.data(), source.size(), name.c_str());
    }
    // No message handler runs for load errors, so they are reported here and the stack is
    // restored.
    if (status != 0)
    {
        ReportValue(L, -1);
        lua_settop(L, top);
        return MapStatus(status);
    }
    int result = Call(L, 0, LUA_MULTRET);
    // On success the chunk's results stay above the old top.
    if (result != STATUS_OK)
        lua_settop(L, top);
    return result;
}

int DoString(lua_State* L, const char* text)
{
    // A null text counts as a file error.
    if (!text)
        return STATUS_FILE;
    return DoBuffer(L, text, std::strlen(text), nullptr);
}

int DoFile(lua_State* L, const char* path)
{
    if (!path)
        return STATUS_FILE;
    std::string content;
    {
        // Read in binary mode as whole bytes; the file is closed before the read result is
        // checked, so a failed read still closes it.
        FILE* file = OpenFile(path, "rb");
        if (!file)
            return STATUS_FILE;
        std::vector<unsigned char> bytes;
        bool read = ReadFileToEnd(file, bytes);
        std::fclose(file);
        if (!read)
            return STATUS_FILE;
        content.assign(bytes.begin(), bytes.end());
    }
    // A first line starting with '#' is skipped (its line end kept for the line numbers).
    if (!content.empty() && content[0] == '#')
    {
        size_t end = content.find('\n');
        content.erase(0, end == std::string::npos ? content.size() : end);
    }
    // The "@" prefix makes Lua show the name as a file path in messages.
    std::string chunkName = std::string("@") + path;
    return DoBuffer(L, content.data(), content.size(), chunkName.c_str());
}

lua_State* OpenState()
{
    lua_State* L = luaL_newstate();
    if (!L)
        return nullptr;
    // The panic function is set before anything else so even an unprotected error while opening is
    // logged.
    lua_atpanic(L, Panic);
    // Base opens first so that ReportError finds _ERRORMESSAGE and _ALERT when a later library
    // fails.
    OpenBase(L);
    OpenIo(L);
    OpenString(L);
    OpenMath(L);
    OpenDebug(L);
    return L;
}

void OpenBase(lua_State* L) { OpenProtected(L, OpenBaseProtected); }
void OpenIo(lua_State* L) { OpenProtected(L, OpenIoProtected); }
void OpenString(lua_State* L) { OpenProtected(L, OpenStringProtected); }
void OpenMath(lua_State* L) { OpenProtected(L, OpenMathProtected); }
void OpenDebug(lua_State* L) { OpenProtected(L, OpenDebugProtected); }

void PushTruth(lua_State* L, bool value)
{
    // The Lua 4.0 truth values: 1 for true and nil for false.
    if (value)
        lua_pushnumber(L, 1);
    else
        lua_pushnil(L);
}

double ToNumber(lua_State* L, int index)
{
    // Booleans count as 1 and 0; lua_tonumber gives 0 for any other value that is not a number.
    if (lua_isboolean(L, index))
        return lua_toboolean(L, index) ? 1.0 : 0.0;
    return lua_tonumber(L, index);
}

void NormalizeTruth(lua_State* L, int firstIndex)
{
    int top = lua_gettop(L);
    // Every boolean from firstIndex to the top is replaced in place: true, "a", false becomes 1,
    // "a", nil.
    for (int i = firstIndex; i <= top; ++i)
    {
        if (!lua_isboolean(L, i))
            continue;
        PushTruth(L, lua_toboolean(L, i) != 0);
        lua_replace(L, i);
    }
}

int NewTag(lua_State* L)
{
    int tag = AllocateTag(L);
    // The new tag's own empty metatable, the one settag installs on tables of that tag.
    lua_newtable(L);
    RegisterTag(L, lua_gettop(L), tag);
    lua_pop(L, 1);
    return tag;
}

int TagMetatable(lua_State* L)
{
    // Takes the metatable on top of the stack and pops it before returning.
    int meta = lua_gettop(L);
    GetRegistry(L, &g_metaTagKey);
    lua_pushvalue(L, meta);
    lua_rawget(L, -2);
    // A metatable seen for the first time gets a new tag, so the same metatable always answers the
    // same tag.
    int tag = lua_isnumber(L, -1) ? static_cast<int>(lua_tonumber(L, -1)) : -1;
    lua_settop(L, meta);
    if (tag < 0)
    {
        tag = AllocateTag(L);
        RegisterTag(L, meta, tag);
    }
    lua_settop(L, meta - 1);
    return tag;
}

int GetTag(lua_State* L, int index)
{
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    if (lua_type(L, index) == LUA_TTABLE || lua_type(L, index) == LUA_TUSERDATA)
    {
        // A metatable that is not in the map falls through to the type tag.
        if (lua_getmetatable(L, index))
        {
            GetRegistry(L, &g_metaTagKey);
            lua_pushvalue(L, -2);
            lua_rawget(L, -2);
            int tag = lua_isnumber(L, -1) ? static_cast<int>(lua_tonumber(L, -1)) : -1;
            // Pops the tag, the map and the metatable.
            lua_pop(L, 3);
            if (tag >= 0)
                return tag;
        }
    }
    switch (lua_type(L, index))
    {
    case LUA_TNIL:
        return TAG_NIL;
    case LUA_TBOOLEAN:
        // Matches PushTruth: true counts as a number and false as nil.
        return lua_toboolean(L, index) ? TAG_NUMBER : TAG_NIL;
    case LUA_TNUMBER:
        return TAG_NUMBER;
    case LUA_TSTRING:
        return TAG_STRING;
    case LUA_TTABLE:
        return TAG_TABLE;
    case LUA_TFUNCTION:
        return TAG_FUNCTION;
    default:
        // Light user data and any other type fall to the user data tag.
        return TAG_USERDATA;
    }
}
} // namespace lua40
