// The Lua 4.0 library, error reporting and protected calls on Lua 5.1.
//
// The state holds Lua 4.0's global names only: the base library (with tags, Lua40Tags.cpp),
// io, strings (Lua40Strings.cpp), maths in degrees and debug, written after the 4.0 reference
// manual. Lua 5.1's own library tables are opened to build them, then taken out of the globals.
#include "script/lua40/Lua40.h"
#include "script/lua40/Lua40Internal.h"

#include "core/Log.h"
#include "platform/files/Files.h"
#include "platform/files/HostFile.h"
#include "platform/system/Random.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace lua40
{
namespace detail
{
// Formats the message into a 512-byte buffer, so longer text is cut at 511 characters, then raises
// it as the error value. lua_error does not return, which the unreachable marker tells the
// compiler.
void Raise(lua_State* L, const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    lua_pushstring(L, text);
    lua_error(L);
    __builtin_unreachable();
}

// Names the running C function from stack level 0, or "?" when Lua gives no name. For example,
// tinsert(t, nil, v) raises "bad argument #2 to `tinsert' (number expected, got nil)".
void ArgError(lua_State* L, int arg, const char* extra)
{
    lua_Debug ar;
    const char* name = "?";
    if (lua_getstack(L, 0, &ar))
    {
        lua_getinfo(L, "n", &ar);
        if (ar.name)
            name = ar.name;
    }
    Raise(L, "bad argument #%d to `%s' (%s)", arg, name, extra);
}

namespace
{
// Light user data are reported as plain "userdata" and an index past the top as "no value", so
// both kinds of user datum read alike in messages.
const char* TypeNameOf(lua_State* L, int arg)
{
    int type = lua_type(L, arg);
    if (type == LUA_TNONE)
        return "no value";
    if (type == LUA_TLIGHTUSERDATA)
        return "userdata";
    return lua_typename(L, type);
}
} // namespace

void TypeError(lua_State* L, int arg, const char* expected)
{
    char text[64];
    // Each type name is cut to 10 characters so the whole text fits the 64-byte buffer.
    std::snprintf(text, sizeof(text), "%.10s expected, got %.10s", expected, TypeNameOf(L, arg));
    ArgError(L, arg, text);
}

// The type must match exactly, so a numeric string fails a number check here, unlike CheckNumber.
void CheckType(lua_State* L, int arg, int type)
{
    if (lua_type(L, arg) != type)
        TypeError(L, arg, lua_typename(L, type));
}

void CheckAny(lua_State* L, int arg)
{
    if (lua_type(L, arg) == LUA_TNONE)
        ArgError(L, arg, "value expected");
}

// The buffer must hold at least 64 bytes. Sixteen significant digits print 0.1 as "0.1" and 1e20
// as "1e+20".
void FormatNumber(double value, char* buffer) { std::snprintf(buffer, 64, "%.16g", value); }

// A string is accepted as it is. A number is replaced by its text in place, so later reads of that
// slot see a string. Any other type answers false and leaves the stack unchanged.
bool ToText(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TSTRING)
        return true;
    if (lua_type(L, index) != LUA_TNUMBER)
        return false;
    char buffer[64];
    FormatNumber(lua_tonumber(L, index), buffer);
    // A relative index is made absolute before the push, because the push would shift it.
    // Pseudo-indices such as the registry are left alone.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    lua_pushstring(L, buffer);
    lua_replace(L, index);
    return true;
}

const char* CheckText(lua_State* L, int arg, size_t* length)
{
    if (!ToText(L, arg))
        TypeError(L, arg, "string");
    // Reads the slot after ToText, so the pointer is to the converted string held there.
    return lua_tolstring(L, arg, length);
}

const char* OptText(lua_State* L, int arg, const char* fallback, size_t* length)
{
    // Nil counts as absent, like a missing argument. A null fallback gives a length of 0.
    if (lua_isnoneornil(L, arg))
    {
        if (length)
            *length = fallback ? std::strlen(fallback) : 0;
        return fallback;
    }
    return CheckText(L, arg, length);
}

double CheckNumber(lua_State* L, int arg)
{
    // Numeric strings are accepted and converted, so "10" gives 10.
    if (!lua_isnumber(L, arg))
        TypeError(L, arg, "number");
    return lua_tonumber(L, arg);
}

double OptNumber(lua_State* L, int arg, double fallback)
{
    return lua_isnoneornil(L, arg) ? fallback : CheckNumber(L, arg);
}

namespace
{
long ToLong(double value)
{
    // Values outside plus or minus 2147483648 × 1048576 are clamped to plus or minus 2147483647 ×
    // 1048576. NaN fails both comparisons and goes to the negative bound.
    if (!(value > -2147483648.0 * 1048576.0 && value < 2147483648.0 * 1048576.0))
        return value > 0 ? 2147483647L * 1048576L : -2147483647L * 1048576L;
    return static_cast<long>(value);
}
} // namespace

long CheckLong(lua_State* L, int arg) { return ToLong(CheckNumber(L, arg)); }
long OptLong(lua_State* L, int arg, long fallback) { return lua_isnoneornil(L, arg) ? fallback : CheckLong(L, arg); }

// Answers the raw field "n" when it is a number. Otherwise it answers the largest numeric key with
// a non-nil value, so {[1]=a, [3]=b} gives 3 and an empty table gives 0.
int GetN(lua_State* L, int index)
{
    int raw = PushRaw(L, index);
    lua_pushstring(L, "n");
    lua_rawget(L, raw);
    if (lua_type(L, -1) == LUA_TNUMBER)
    {
        double n = lua_tonumber(L, -1);
        lua_pop(L, 2);
        // The field is clamped to the int range, so n = 1e12 gives 2147483647.
        return static_cast<int>(ToLong(n) > 2147483647L ? 2147483647L : ToLong(n) < -2147483647L ? -2147483647L : ToLong(n));
    }
    lua_pop(L, 1);
    double max = 0;
    lua_pushnil(L);
    while (lua_next(L, raw))
    {
        if (lua_type(L, -2) == LUA_TNUMBER && !lua_isnil(L, -1))
        {
            double key = lua_tonumber(L, -2);
            if (key > max)
                max = key;
        }
        // Only the value is popped, which leaves the key for lua_next to continue from.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return max > 2147483647.0 ? 2147483647 : static_cast<int>(max);
}

// Sets each function of a list ending in a null name as a global of its own name.
void SetFunctions(lua_State* L, const luaL_Reg* functions)
{
    for (; functions->name; ++functions)
    {
        lua_pushcfunction(L, functions->func);
        lua_setglobal(L, functions->name);
    }
}
} // namespace detail

using namespace detail;

namespace
{
// Only the address matters: a light user datum pointing here marks an error that has already been
// reported.
char g_silentKey; // error value of an error that is not reported again

constexpr double RADIANS_PER_DEGREE = 3.14159265358979323846 / 180.0;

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
    // Any status not listed counts as a run-time error.
    default:
        return STATUS_RUN;
    }
}

bool IsSilent(lua_State* L, int index)
{
    return lua_type(L, index) == LUA_TLIGHTUSERDATA && lua_touserdata(L, index) == &g_silentKey;
}

// Reports an error value that did not pass through a message handler (load errors, memory).
void ReportValue(lua_State* L, int index)
{
    // The index is made absolute first, because the pushes below would shift a relative one.
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    lua_pushcfunction(L, ReportError);
    lua_pushvalue(L, index);
    // ReportError runs here as a plain function with no handler of its own, and its result is
    // dropped.
    lua_pcall(L, 1, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Base library

int Alert(lua_State* L)
{
    const char* text = CheckText(L, 1);
    // The text is written as it is, with no line end added.
    std::fputs(text, stderr);
    return 0;
}

// The default _ERRORMESSAGE: "error: " and the message, then the stack of the Lua functions,
// handed to _ALERT.
int DefaultErrorMessage(lua_State* L)
{
    CheckType(L, 1, LUA_TSTRING);
    // When _ALERT is not a function, the message is dropped and nothing is returned.
    lua_getglobal(L, "_ALERT");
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
    // Starts at level 1 to skip this function and shows at most 12 frames. The counter rises only
    // for frames that are shown.
    for (int level = 1; lua_getstack(L, level, &ar) && shown < 12; ++level)
    {
        lua_getinfo(L, "Snl", &ar);
        // C functions and chunks whose names start with '=', such as the "=io" and "=debug"
        // preludes, are left out of the traceback.
        if (std::strcmp(ar.what, "C") == 0 || ar.source[0] == '=')
            continue;
        if (shown++ == 0)
            luaL_addstring(&buffer, "stack traceback:\n");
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
    lua_call(L, 1, 0);
    return 0;
}

// error(message): a text or a number; without one the error passes silently.
int Error(lua_State* L)
{
    if (lua_isnoneornil(L, 1))
        RaiseSilent(L);
    // A number is accepted and turned into text; a table or other value raises a type error
    // instead.
    CheckText(L, 1);
    // Drops everything above the message, so the message alone is the error value.
    lua_settop(L, 1);
    return lua_error(L);
}

int Assert(lua_State* L)
{
    CheckAny(L, 1);
    // Only nil and false fail, while 0 and the empty string pass. The message is cut to 90
    // characters: assert(nil, "x") raises "assertion failed!  x".
    if (lua_isnil(L, 1) || (lua_isboolean(L, 1) && !lua_toboolean(L, 1)))
        Raise(L, "assertion failed!  %s", std::string(OptText(L, 2, ""), 0, 90).c_str());
    return 0;
}

// Results of dostring and dofile: the chunk's results, the null user datum when it gave none,
// or nil and the name of the error.
int PassResults(lua_State* L, int status, int oldTop)
{
    // The status is used as an index into this list, so the STATUS_ values must follow its order,
    // starting from "ok".
    static const char* const errorNames[] = {"ok", "run-time error", "file error", "syntax error", "memory error",
                                             "error in error handling"};
    if (status == STATUS_OK)
    {
        int results = lua_gettop(L) - oldTop;
        if (results > 0)
            return results;
        // A chunk that returns nothing still answers a value that is not nil, so "if dostring(s)"
        // tests for success.
        lua_pushlightuserdata(L, nullptr);
        return 1;
    }
    lua_settop(L, oldTop);
    lua_pushnil(L);
    lua_pushstring(L, errorNames[status]);
    return 2;
}

int DoStringFunction(lua_State* L)
{
    size_t size = 0;
    const char* text = CheckText(L, 1, &size);
    const char* chunkName = OptText(L, 2, nullptr);
    int oldTop = lua_gettop(L);
    // Without a chunk name the text itself is passed, and Load then names the chunk by its first
    // line.
    int status = DoBuffer(L, text, size, chunkName ? chunkName : text);
    return PassResults(L, status, oldTop);
}

int DoFileFunction(lua_State* L)
{
    const char* path = CheckText(L, 1);
    int oldTop = lua_gettop(L);
    int status = DoFile(L, path);
    return PassResults(L, status, oldTop);
}

// getglobal and setglobal go through the globals' tag methods, as a global in a chunk does.
int GetGlobal(lua_State* L)
{
    CheckText(L, 1);
    PushEnvironment(L);
    lua_pushvalue(L, 1);
    lua_gettable(L, -2);
    return 1;
}

int SetGlobal(lua_State* L)
{
    CheckText(L, 1);
    CheckAny(L, 2);
    lua_settop(L, 2);
    PushEnvironment(L);
    // Moves the environment below the name and value, giving [env, name, value] for settable at
    // index 1.
    lua_insert(L, 1);
    lua_settable(L, 1);
    return 0;
}

int Globals(lua_State* L)
{
    // The current globals are pushed before any change, so globals(t) answers the table that t
    // replaces.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    if (!lua_isnone(L, 1))
    {
        CheckType(L, 1, LUA_TTABLE);
        SetGlobals(L, 1);
    }
    return 1;
}

int RawGet(lua_State* L)
{
    CheckType(L, 1, LUA_TTABLE);
    CheckAny(L, 2);
    // A nil key raises an error instead of answering nil.
    if (lua_isnil(L, 2))
        Raise(L, "table index is nil");
    // Reads the raw store that PushRaw gives for the table, so no tag method runs.
    PushRaw(L, 1);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    return 1;
}

int RawSet(lua_State* L)
{
    CheckType(L, 1, LUA_TTABLE);
    CheckAny(L, 2);
    CheckAny(L, 3);
    int raw = PushRaw(L, 1);
    if (lua_isnil(L, 2))
        Raise(L, "table index is nil");
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, raw);
    // Answers the table itself.
    lua_settop(L, 1);
    return 1;
}

int Next(lua_State* L)
{
    CheckType(L, 1, LUA_TTABLE);
    // A missing key becomes nil, so the walk starts at the first field.
    lua_settop(L, 2);
    PushRaw(L, 1);
    // The stack becomes [t, raw, key], so lua_next takes the key from the top and reads the store
    // at index 2.
    lua_insert(L, 2);
    if (lua_next(L, 2))
        return 2;
    // At the end of the table a single nil is answered.
    lua_pushnil(L);
    return 1;
}

int GetNFunction(lua_State* L)
{
    CheckType(L, 1, LUA_TTABLE);
    lua_pushnumber(L, GetN(L, 1));
    return 1;
}

int TInsert(lua_State* L)
{
    int last = lua_gettop(L);
    CheckType(L, 1, LUA_TTABLE);
    int n = GetN(L, 1);
    // With exactly two arguments the value goes after the last element. Otherwise argument 2 is
    // the position and the last argument is the value.
    int pos = last == 2 ? n + 1 : static_cast<int>(CheckNumber(L, 2));
    int raw = PushRaw(L, 1);
    lua_pushstring(L, "n");
    // "n" is written before the shift, because the loop below counts n down.
    lua_pushnumber(L, n + 1);
    lua_rawset(L, raw);
    // Moves fields pos to n up by one, starting from the top end so nothing is overwritten. With n
    // = 3 and pos = 2, field 3 goes to 4, then 2 goes to 3, and the value is stored at 2.
    for (; n >= pos; --n)
    {
        lua_rawgeti(L, raw, n);
        lua_rawseti(L, raw, n + 1);
    }
    lua_pushvalue(L, last);
    lua_rawseti(L, raw, pos);
    return 0;
}

int TRemove(lua_State* L)
{
    CheckType(L, 1, LUA_TTABLE);
    int n = GetN(L, 1);
    // The position defaults to n. A table of size 0 or less answers no value and is left
    // unchanged.
    int pos = static_cast<int>(OptNumber(L, 2, n));
    if (n <= 0)
        return 0;
    int raw = PushRaw(L, 1);
    // The removed value is pushed first and stays on the stack as the result while the fields
    // above it move down.
    lua_rawgeti(L, raw, pos);
    for (; pos < n; ++pos)
    {
        lua_rawgeti(L, raw, pos + 1);
        lua_rawseti(L, raw, pos);
    }
    lua_pushstring(L, "n");
    lua_pushnumber(L, n - 1);
    lua_rawset(L, raw);
    // Clears the last field, whose value the shift has already copied down.
    lua_pushnil(L);
    lua_rawseti(L, raw, n);
    return 1;
}

int Foreach(lua_State* L)
{
    CheckType(L, 1, LUA_TTABLE);
    CheckType(L, 2, LUA_TFUNCTION);
    int raw = PushRaw(L, 1);
    lua_pushnil(L);
    while (lua_next(L, raw))
    {
        lua_pushvalue(L, 2);
        // With [raw, key, value, f] on the stack, the two pushes from -3 copy the key and then the
        // value, giving f(key, value).
        lua_pushvalue(L, -3);
        lua_pushvalue(L, -3);
        lua_call(L, 2, 1);
        // The first non-nil result ends the walk and is answered. Otherwise the result and the
        // value are popped, leaving the key for lua_next.
        if (!lua_isnil(L, -1))
            return 1;
        lua_pop(L, 2);
    }
    return 0;
}

// foreachi(t, f): every index from 1 to getn(t), holes included.
int Foreachi(lua_State* L)
{
    CheckType(L, 1, LUA_TTABLE);
    CheckType(L, 2, LUA_TFUNCTION);
    int n = GetN(L, 1);
    int raw = PushRaw(L, 1);
    for (int i = 1; i <= n; ++i)
    {
        lua_pushvalue(L, 2);
        lua_pushnumber(L, i);
        // Holes are passed to the function as nil.
        lua_rawgeti(L, raw, i);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1))
            return 1;
        lua_pop(L, 1);
    }
    return 0;
}

// sort(t [, comp]) over the raw fields 1 to getn(t).
int Sort(lua_State* L)
{
    CheckType(L, 1, LUA_TTABLE);
    if (!lua_isnoneornil(L, 2))
        CheckType(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    int n = GetN(L, 1);
    int raw = PushRaw(L, 1);
    // The fields are copied into a fresh table, so table.sort works on a plain table with exactly
    // these n entries. The sorted values are then written back raw.
    lua_createtable(L, n > 0 ? n : 0, 0);
    int items = lua_gettop(L);
    for (int i = 1; i <= n; ++i)
    {
        lua_rawgeti(L, raw, i);
        lua_rawseti(L, items, i);
    }
    lua_pushvalue(L, lua_upvalueindex(1)); // table.sort
    lua_pushvalue(L, items);
    // With no comparison function, table.sort uses its own less-than.
    if (lua_isnil(L, 2))
        lua_call(L, 1, 0);
    else
    {
        lua_pushvalue(L, 2);
        lua_call(L, 2, 0);
    }
    for (int i = 1; i <= n; ++i)
    {
        lua_rawgeti(L, items, i);
        lua_rawseti(L, raw, i);
    }
    return 0;
}

int ToStringFunction(lua_State* L)
{
    CheckAny(L, 1);
    char buffer[80];
    switch (lua_type(L, 1))
    {
    case LUA_TNUMBER:
        FormatNumber(lua_tonumber(L, 1), buffer);
        break;
    case LUA_TSTRING:
        lua_settop(L, 1);
        return 1;
    case LUA_TTABLE:
        std::snprintf(buffer, sizeof(buffer), "table: %p", lua_topointer(L, 1));
        break;
    case LUA_TFUNCTION:
        std::snprintf(buffer, sizeof(buffer), "function: %p", lua_topointer(L, 1));
        break;
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA:
        // User data also show the tag that GetTag finds for them, and light user data print the
        // same way.
        std::snprintf(buffer, sizeof(buffer), "userdata(%d): %p", GetTag(L, 1), lua_touserdata(L, 1));
        break;
    case LUA_TBOOLEAN:
        // Booleans print as the package's truth values, "1" for true and "nil" for false.
        std::snprintf(buffer, sizeof(buffer), "%s", lua_toboolean(L, 1) ? "1" : "nil");
        break;
    default:
        std::snprintf(buffer, sizeof(buffer), "nil");
        break;
    }
    lua_pushstring(L, buffer);
    return 1;
}

// print: the tostring of the current globals for every argument.
int Print(lua_State* L)
{
    int n = lua_gettop(L);
    // tostring is looked up in the current environment, so a script's own tostring is the one
    // print uses.
    PushEnvironment(L);
    lua_getfield(L, -1, "tostring");
    int tostring = lua_gettop(L);
    for (int i = 1; i <= n; ++i)
    {
        lua_pushvalue(L, tostring);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        // A number result is accepted and turned into text; anything else raises.
        if (!ToText(L, -1))
            Raise(L, "`tostring' must return a string to `print'");
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        if (i > 1)
            std::fputc('\t', stdout);
        std::fwrite(text, 1, length, stdout);
        lua_pop(L, 1);
    }
    std::fputc('\n', stdout);
    return 0;
}

// call(f, args [, options [, errorhandler]]).
int CallFunction(lua_State* L)
{
    const char* options = OptText(L, 3, "");
    CheckType(L, 2, LUA_TTABLE);
    int n = GetN(L, 2);
    // Argument 4 takes effect even when it is nil; only an absent argument leaves _ERRORMESSAGE
    // untouched.
    bool setHandler = !lua_isnone(L, 4);
    lua_settop(L, 4);
    int oldHandler = 0;
    if (setHandler)
    {
        // The old handler is kept on the stack at oldHandler and restored after the call, whether
        // it succeeds or fails.
        lua_getglobal(L, "_ERRORMESSAGE");
        oldHandler = lua_gettop(L);
        lua_pushvalue(L, 4);
        lua_setglobal(L, "_ERRORMESSAGE");
    }
    // ReportError reports the failure inside the call, so the raise below is silent and nothing is
    // reported twice.
    lua_pushcfunction(L, ReportError);
    int handler = lua_gettop(L);
    lua_pushvalue(L, 1);
    // Checks room for the n arguments plus 20 more slots before pushing them.
    if (n > 0 && !lua_checkstack(L, n + 20))
        Raise(L, "too many arguments");
    // The arguments are the raw fields: a tagged table keeps them in its store.
    int store = PushRaw(L, 2);
    for (int i = 1; i <= n; ++i)
        lua_rawgeti(L, store, i);
    // Removing the store leaves the function and its arguments directly above the handler for
    // lua_pcall.
    lua_remove(L, store);
    int status = lua_pcall(L, n, LUA_MULTRET, handler);
    if (setHandler)
    {
        lua_pushvalue(L, oldHandler);
        lua_setglobal(L, "_ERRORMESSAGE");
    }
    if (status != 0)
    {
        // A memory error bypasses the message handler, so its value is reported here.
        if (status == LUA_ERRMEM)
            ReportValue(L, -1);
        // With option 'x', a failure answers nil instead of raising.
        if (std::strchr(options, 'x'))
        {
            lua_pushnil(L);
            return 1;
        }
        RaiseSilent(L);
    }
    // Option 'p' is checked only on this success path, after the call has run.
    if (std::strchr(options, 'p'))
        Raise(L, "obsolete option `p' in `call'");
    // The results are everything above the handler slot, since the call consumed the function and
    // its arguments.
    return lua_gettop(L) - handler;
}

int CollectGarbage(lua_State* L)
{
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

int GcInfo(lua_State* L)
{
    // The first value is the memory in use in kilobytes, as lua_gc counts it; the second is twice
    // that.
    lua_pushnumber(L, lua_gc(L, LUA_GCCOUNT, 0));
    lua_pushnumber(L, 2 * lua_gc(L, LUA_GCCOUNT, 0));
    return 2;
}

// ---------------------------------------------------------------------------------------------
// Files

bool IsFile(lua_State* L, int index)
{
    // A file is a full user datum whose metatable is the one registered as "FILE*".
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return false;
    luaL_getmetatable(L, "FILE*");
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

// write([file,] ...): numbers as "%.16g"; answers the file, or nil, the error and its number.
int Write(lua_State* L)
{
    int arg = 1;
    // Whether a file came first or _OUTPUT was inserted, the file sits at index 1 and the values
    // start at 2.
    int fileIndex = 1;
    if (!IsFile(L, 1))
    {
        lua_getglobal(L, "_OUTPUT");
        lua_insert(L, 1);
        if (!IsFile(L, 1))
            Raise(L, "`_OUTPUT' is not a valid file handle");
    }
    ++arg;
    // The user datum holds the FILE pointer, and a null pointer marks a closed file.
    FILE* file = *static_cast<FILE**>(lua_touserdata(L, fileIndex));
    if (!file)
        Raise(L, "attempt to use a closed file");
    bool ok = true;
    int last = lua_gettop(L);
    for (; arg <= last; ++arg)
    {
        if (lua_type(L, arg) == LUA_TNUMBER)
        {
            char buffer[64];
            FormatNumber(lua_tonumber(L, arg), buffer);
            // Once a write fails, later values are still checked but no longer written, and errno
            // is read after the loop.
            ok = ok && std::fputs(buffer, file) >= 0;
        }
        else
        {
            size_t length = 0;
            const char* text = CheckText(L, arg, &length);
            ok = ok && std::fwrite(text, 1, length, file) == length;
        }
    }
    if (!ok)
    {
        const int code = errno;
        lua_pushnil(L);
        lua_pushstring(L, std::strerror(code));
        lua_pushnumber(L, code);
        return 3;
    }
    // Success answers the file, so writes can be chained.
    lua_pushvalue(L, fileIndex);
    return 1;
}

// Maths, angles in degrees

int MathSin(lua_State* L)
{
    // The argument is in degrees: sin(90) gives 1.
    lua_pushnumber(L, std::sin(CheckNumber(L, 1) * RADIANS_PER_DEGREE));
    return 1;
}
int MathCos(lua_State* L)
{
    lua_pushnumber(L, std::cos(CheckNumber(L, 1) * RADIANS_PER_DEGREE));
    return 1;
}
int MathTan(lua_State* L)
{
    lua_pushnumber(L, std::tan(CheckNumber(L, 1) * RADIANS_PER_DEGREE));
    return 1;
}
int MathAsin(lua_State* L)
{
    // The result is in degrees: asin(1) gives 90.
    lua_pushnumber(L, std::asin(CheckNumber(L, 1)) / RADIANS_PER_DEGREE);
    return 1;
}
int MathAcos(lua_State* L)
{
    lua_pushnumber(L, std::acos(CheckNumber(L, 1)) / RADIANS_PER_DEGREE);
    return 1;
}
int MathAtan(lua_State* L)
{
    lua_pushnumber(L, std::atan(CheckNumber(L, 1)) / RADIANS_PER_DEGREE);
    return 1;
}
int MathAtan2(lua_State* L)
{
    // Arguments are y then x, with the result in degrees: atan2(1, -1) gives 135.
    lua_pushnumber(L, std::atan2(CheckNumber(L, 1), CheckNumber(L, 2)) / RADIANS_PER_DEGREE);
    return 1;
}
int MathDeg(lua_State* L)
{
    lua_pushnumber(L, CheckNumber(L, 1) / RADIANS_PER_DEGREE);
    return 1;
}
int MathRad(lua_State* L)
{
    lua_pushnumber(L, CheckNumber(L, 1) * RADIANS_PER_DEGREE);
    return 1;
}
int MathMod(lua_State* L)
{
    // fmod keeps the sign of the first argument: mod(-7, 3) gives -1.
    lua_pushnumber(L, std::fmod(CheckNumber(L, 1), CheckNumber(L, 2)));
    return 1;
}

// The program's one generator (the C library's rand of the original).
int MathRandom(lua_State* L)
{
    // The remainder is below CRT_RAND_MAX, so r stays below 1.
    double r = static_cast<double>(CrtRand() % CRT_RAND_MAX) / static_cast<double>(CRT_RAND_MAX);
    switch (lua_gettop(L))
    {
    case 0:
        lua_pushnumber(L, r);
        break;
    case 1: {
        int u = static_cast<int>(CheckNumber(L, 1));
        if (u < 1)
            ArgError(L, 1, "interval is empty");
        // random(6) with r = 0.5 gives int(3) + 1 = 4, and the result stays within 1 to u.
        lua_pushnumber(L, static_cast<int>(r * u) + 1);
        break;
    }
    case 2: {
        int l = static_cast<int>(CheckNumber(L, 1));
        int u = static_cast<int>(CheckNumber(L, 2));
        if (l > u)
            ArgError(L, 2, "interval is empty");
        // random(3, 5) with r = 0.5 gives int(1.5) + 3 = 4.
        lua_pushnumber(L, static_cast<int>(r * (u - l + 1)) + l);
        break;
    }
    default:
        Raise(L, "wrong number of arguments");
    }
    return 1;
}

int MathRandomSeed(lua_State* L)
{
    // Negative seeds wrap around when cast to unsigned.
    CrtSrand(static_cast<unsigned>(static_cast<int>(CheckNumber(L, 1))));
    return 0;
}


int MathPow(lua_State* L)
{
    lua_pushnumber(L, std::pow(CheckNumber(L, 1), CheckNumber(L, 2)));
    return 1;
}

// Path resolution for the io names (Windows paths, any case).
int ResolvePathFunction(lua_State* L)
{
    const char* path = CheckText(L, 1);
    std::string native = ResolvePath(path);
    lua_pushlstring(L, native.data(), native.size());
    return 1;
}

// The registry's count of the exit holds on a state.
char g_exitHoldKey;

int ExitHolds(lua_State* L)
{
    lua_pushlightuserdata(L, &g_exitHoldKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    // An unset key reads as nil, which lua_tonumber turns into 0 holds.
    const int holds = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return holds;
}

void SetExitHolds(lua_State* L, int holds)
{
    lua_pushlightuserdata(L, &g_exitHoldKey);
    lua_pushnumber(L, holds);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// exit([code]): ends the program with the code (0 without one), unless exits are held.
int Exit(lua_State* L)
{
    // A code that is not a number raises a type error before the holds are checked.
    const int code = lua_isnoneornil(L, 1) ? EXIT_SUCCESS : static_cast<int>(CheckNumber(L, 1));
    if (ExitHolds(L) > 0)
        Raise(L, "exit is refused here");
    // Flushes every output stream first, since std::exit does not run the destructors of objects
    // on the stack.
    std::fflush(nullptr);
    std::exit(code);
}

// The system's text for an error number.
int SystemReason(lua_State* L)
{
    lua_pushstring(L, std::strerror(static_cast<int>(CheckNumber(L, 1))));
    return 1;
}

// Lua 5.1's string library gives strings a metatable of its own; Lua 4.0's strings keep the
// one they have (their tag's). Opens the library around the strings' metatable.
void OpenLua51StringLibrary(lua_State* L)
{
    // Keeps the metatable strings had before, or nil, so the one that luaopen_string installs is
    // replaced by it again.
    lua_pushstring(L, "");
    if (!lua_getmetatable(L, -1))
        lua_pushnil(L);
    lua_pushcfunction(L, luaopen_string);
    lua_call(L, 0, 0);
    // Setting a metatable on one string sets it for all strings, and nil removes the library's.
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

// Aliases global names of Lua 4.0 to functions of a Lua 5.1 library table.
void Alias(lua_State* L, const char* library, const char* const (*pairs)[2], size_t count)
{
    lua_getglobal(L, library);
    for (size_t i = 0; i < count; ++i)
    {
        // In each pair the global name comes first and the library field second.
        lua_getfield(L, -1, pairs[i][1]);
        lua_setglobal(L, pairs[i][0]);
    }
    lua_pop(L, 1);
}

// Runs a piece of the library written in Lua with the given helpers as its arguments; its
// functions see the globals as the chunks do.
void RunPrelude(lua_State* L, const char* name, const char* source, int helpers)
{
    // A load error is raised into the protected opening call.
    if (luaL_loadbuffer(L, source, std::strlen(source), name) != 0)
        lua_error(L);
    PushEnvironment(L);
    // The prelude's functions share the chunks' environment, so the globals it defines are the
    // ones scripts see.
    lua_setfenv(L, -2);
    // Moves the chunk below its helpers, whose number must equal the values pushed before the
    // call.
    lua_insert(L, -(helpers + 1));
    lua_call(L, helpers, 0);
}

// The io part is written in Lua. It sets up the standard streams and _INPUT/_OUTPUT, which
// readfrom, writeto and appendto change; a nil name closes the current file unless it is standard
// and goes back to the standard one. It also defines read, with a "*w" word format, and the os
// functions under their 4.0 names. Failures answer nil, the system's reason and the error number.
const char* const IO_PRELUDE = R"lua(
local io, os, unpack, select, find, resolve, reason = ...
local type = io.type
_STDIN, _STDOUT, _STDERR = io.stdin, io.stdout, io.stderr
_INPUT, _OUTPUT = _STDIN, _STDOUT
local function isfile(f) return type(f) == "file" end
-- A failure answers nil, the system's reason alone (the 5.1 library puts the file's name before
-- it) and the error number.
local function failure(message, code) return nil, code and reason(code) or message, code end
local function result(ok, message, code) if ok then return 1 end return failure(message, code) end
local function open(name, mode)
    local f, message, code = io.open(resolve(name), mode)
    if f then return f end
    return failure(message, code)
end
function openfile(name, mode) return open(name, mode) end
function closefile(f) return result(f:close()) end
local function redirect(name, mode, current, standard)
    if name == nil then
        local ok = 1
        if current ~= standard then ok = current:close() and 1 or nil end
        return ok, standard
    end
    local f, message, code = open(name, mode)
    if not f then return nil, current, message, code end
    return f, f
end
function readfrom(name)
    local r, f, message, code = redirect(name, "r", _INPUT, _STDIN)
    _INPUT = f
    return r, message, code
end
function writeto(name)
    local r, f, message, code = redirect(name, "w", _OUTPUT, _STDOUT)
    _OUTPUT = f
    return r, message, code
end
function appendto(name)
    local r, f, message, code = redirect(name, "a", _OUTPUT, _STDOUT)
    _OUTPUT = f
    return r, message, code
end
local function readword(f)
    local c = f:read(1)
    while c and find(c, "^%s") do c = f:read(1) end
    if not c then return nil end
    local word = c
    while true do
        c = f:read(1)
        if not c then break end
        if find(c, "^%s") then f:seek("cur", -1) break end
        word = word .. c
    end
    return word
end
-- read([file,] formats...): the values read up to the first that fails (that one is left out).
function read(...)
    local f, first = _INPUT, 1
    local count = select("#", ...)
    if count > 0 and isfile((...)) then f, first = (...), 2 end
    if count < first then
        local line = f:read("*l")
        if line == nil then return end
        return line
    end
    local results, got = {}, 0
    for i = first, count do
        local format = select(i, ...)
        local value
        if format == "*w" then value = readword(f) else value = f:read(format) end
        if value == nil then break end
        got = got + 1
        results[got] = value
    end
    return unpack(results, 1, got)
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
function setlocale(locale, category) return os.setlocale(locale, category) end
)lua";

// The debug part is written in Lua. One hook serves both setcallhook and setlinehook; it is set
// only while at least one of them is present and skips frames from the library's own sources.
// getlocal and setlocal count only locals whose names do not start with "_40", with the level
// raised by one for the prelude's own frame.
const char* const DEBUG_PRELUDE = R"lua(
local sethook, getinfo, dgetlocal, dsetlocal, find = ...
local callhook, linehook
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
-- The locals of the translation's own ("_40...") are not the script's: they are skipped.
local function actual(level, n)
    local i, seen = 1, 0
    while true do
        local name = dgetlocal(level + 1, i)
        if not name then return nil end
        if not find(name, "^_40") then
            seen = seen + 1
            if seen == n then return i end
        end
        i = i + 1
    end
end
function getlocal(level, n)
    local i = actual(level + 1, n)
    if i then
        local name, value = dgetlocal(level + 1, i)
        return name, value
    end
end
function setlocal(level, n, value)
    local i = actual(level + 1, n)
    if i then
        local name = dsetlocal(level + 1, i, value)
        return name
    end
end
)lua";

int OpenBaseProtected(lua_State* L)
{
    lua_pushcfunction(L, luaopen_base);
    lua_call(L, 0, 0);
    lua_pushcfunction(L, luaopen_table);
    lua_call(L, 0, 0);
    // Drops the light user datum that CProtectedCall passes, leaving an empty stack for OpenTags.
    lua_settop(L, 0);
    OpenTags(L);

    static const luaL_Reg functions[] = {{"_ALERT", Alert},
                                         {"_ERRORMESSAGE", DefaultErrorMessage},
                                         {"error", Error},
                                         {"assert", Assert},
                                         {"call", CallFunction},
                                         {"collectgarbage", CollectGarbage},
                                         {"gcinfo", GcInfo},
                                         {"dostring", DoStringFunction},
                                         {"dofile", DoFileFunction},
                                         {"getglobal", GetGlobal},
                                         {"setglobal", SetGlobal},
                                         {"globals", Globals},
                                         {"rawget", RawGet},
                                         {"rawset", RawSet},
                                         {"rawgettable", RawGet},
                                         {"rawsettable", RawSet},
                                         {"next", Next},
                                         {"getn", GetNFunction},
                                         {"tinsert", TInsert},
                                         {"tremove", TRemove},
                                         {"foreach", Foreach},
                                         {"foreachi", Foreachi},
                                         {"tostring", ToStringFunction},
                                         {"print", Print},
                                         {nullptr, nullptr}};
    SetFunctions(L, functions);
    lua_getglobal(L, "table");
    lua_getfield(L, -1, "sort");
    // table.sort is held as the closure's upvalue, so sort keeps working after RemoveLua51Names
    // takes table out of the globals.
    lua_pushcclosure(L, Sort, 1);
    lua_setglobal(L, "sort");
    lua_pop(L, 1);
    lua_pushstring(L, "Lua 4.0");
    lua_setglobal(L, "_VERSION");
    return 0;
}

int OpenIoProtected(lua_State* L)
{
    lua_pushcfunction(L, luaopen_io);
    lua_call(L, 0, 0);
    lua_pushcfunction(L, luaopen_os);
    lua_call(L, 0, 0);
    // Clears the argument from CProtectedCall.
    lua_settop(L, 0);
    // This creates the global string table whose find the prelude receives, while the strings'
    // metatable is kept.
    OpenLua51StringLibrary(L);
    TagFiles(L);
    // The seven values pushed here match, in order, the prelude's "io, os, unpack, select, find,
    // resolve, reason".
    lua_getglobal(L, "io");
    lua_getglobal(L, "os");
    lua_getglobal(L, "unpack");
    lua_getglobal(L, "select");
    lua_getglobal(L, "string");
    lua_getfield(L, -1, "find");
    // Keeps only string.find, removing the table beneath it.
    lua_remove(L, -2);
    lua_pushcfunction(L, ResolvePathFunction);
    lua_pushcfunction(L, SystemReason);
    RunPrelude(L, "=io", IO_PRELUDE, 7);
    // write and exit are C functions, set after the prelude has run.
    lua_pushcfunction(L, Write);
    lua_setglobal(L, "write");
    lua_pushcfunction(L, Exit);
    lua_setglobal(L, "exit");
    return 0;
}

int OpenStringProtected(lua_State* L)
{
    lua_pushcfunction(L, luaopen_string);
    lua_call(L, 0, 0);
    lua_settop(L, 0);
    OpenStringLibrary(L);
    RestoreStringMetatable(L);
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
    // These names map unchanged to the 5.1 functions; the angle functions, mod and random are
    // replaced below.
    Alias(L, "math", pairs, sizeof(pairs) / sizeof(pairs[0]));
    static const luaL_Reg functions[] = {{"sin", MathSin},       {"cos", MathCos},   {"tan", MathTan},
                                         {"asin", MathAsin},     {"acos", MathAcos}, {"atan", MathAtan},
                                         {"atan2", MathAtan2},   {"deg", MathDeg},   {"rad", MathRad},
                                         {"mod", MathMod},       {"random", MathRandom},
                                         {"randomseed", MathRandomSeed}, {nullptr, nullptr}};
    SetFunctions(L, functions);
    lua_pushnumber(L, 3.14159265358979323846);
    lua_setglobal(L, "PI");
    // "^" is the number tag's "pow" method.
    lua_getglobal(L, "settagmethod");
    // "^" is bound only when settagmethod exists as a global; otherwise the lookup is popped.
    if (lua_isfunction(L, -1))
    {
        lua_pushnumber(L, TAG_NUMBER);
        lua_pushstring(L, "pow");
        lua_pushcfunction(L, MathPow);
        lua_call(L, 3, 0);
    }
    else
        lua_pop(L, 1);
    return 0;
}

int OpenDebugProtected(lua_State* L)
{
    lua_pushcfunction(L, luaopen_debug);
    lua_call(L, 0, 0);
    lua_settop(L, 0);
    OpenLua51StringLibrary(L);
    lua_getglobal(L, "debug");
    // Index 1 is the debug table, because the stack was emptied and the string opening leaves it
    // balanced.
    lua_getfield(L, 1, "getinfo");
    // getinfo also becomes a global of its own.
    lua_setglobal(L, "getinfo");
    lua_getfield(L, 1, "sethook");
    // These four debug functions and the find below are the five prelude helpers, in the prelude's
    // order.
    lua_getfield(L, 1, "getinfo");
    lua_getfield(L, 1, "getlocal");
    lua_getfield(L, 1, "setlocal");
    lua_getglobal(L, "string");
    lua_getfield(L, -1, "find");
    lua_remove(L, -2);
    RunPrelude(L, "=debug", DEBUG_PRELUDE, 5);
    return 0;
}

// Lua 5.1's own names, taken out once the 4.0 library is built on them.
void RemoveLua51Names(lua_State* L)
{
    static const char* const names[] = {"_G",      "pairs",   "ipairs",      "select",   "unpack",   "pcall",
                                        "xpcall",  "setmetatable", "getmetatable", "rawequal", "setfenv",
                                        "getfenv", "load",    "loadstring",  "loadfile", "module",   "require",
                                        "package", "coroutine", "string",    "table",    "math",     "io",
                                        "os",      "debug",   "newproxy"};
    // Runs after every opening, since the openings read several of these globals.
    for (const char* name : names)
    {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    // The loaders keep their tables in the registry; the names are gone from the globals.
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    if (lua_istable(L, -1))
    {
        lua_pushnil(L);
        // _G is also cleared from the loaded table so the globals cannot be reached there either.
        lua_setfield(L, -2, "_G");
    }
    lua_pop(L, 1);
}

void OpenProtected(lua_State* L, int (*function)(lua_State*))
{
    // A failed opening is logged, and the state is still used for the following openings.
    if (CProtectedCall(L, function, nullptr) != STATUS_OK)
        LogPrintf("%s", "\n/** LUA ERROR\nLua library cannot be opened");
}

int Panic(lua_State* L)
{
    // Reached only for an error outside every protected call; the engine makes none.
    LogPrintf("%s%s", "\n/** LUA ERROR\n", lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
    // After the panic function returns, Lua 5.1 ends the program.
    return 0;
}
} // namespace

// ---------------------------------------------------------------------------------------------

int ReportError(lua_State* L)
{
    // A silent error passes through unchanged and is not logged.
    if (IsSilent(L, 1))
        return 1;
    const char* message = lua_tostring(L, 1);
    LogPrintf("%s%s", "\n/** LUA ERROR\n", message ? message : "(no message)");
    lua_pushstring(L, "_ERRORMESSAGE");
    // The handler is read raw from the global table, not from the current environment, so no tag
    // method runs.
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_isfunction(L, -1) && message)
    {
        lua_pushstring(L, message);
        // An error raised inside _ERRORMESSAGE is dropped, so reporting itself never raises.
        if (lua_pcall(L, 1, 0, 0) != 0)
            lua_pop(L, 1);
    }
    // Answers the original error value, so lua_pcall hands it back unchanged.
    lua_settop(L, 1);
    return 1;
}

void RaiseSilent(lua_State* L)
{
    // Raising this marker in place of a message makes ReportError let the error pass without a
    // report.
    lua_pushlightuserdata(L, &g_silentKey);
    lua_error(L);
    __builtin_unreachable();
}

int Call(lua_State* L, int nargs, int nresults)
{
    // base is the function's index. With top 5 and two arguments, the function is at 3; the
    // handler is inserted at 3 and the function moves to 4.
    int base = lua_gettop(L) - nargs;
    lua_pushcfunction(L, ReportError);
    lua_insert(L, base);
    int status = lua_pcall(L, nargs, nresults, base);
    // Memory errors bypass the message handler, so they are reported here.
    if (status == LUA_ERRMEM)
        ReportValue(L, -1);
    lua_remove(L, base);
    // On failure the error value is popped too, so only the results of a success remain.
    if (status != 0)
        lua_pop(L, 1);
    return MapStatus(status);
}

int CProtectedCall(lua_State* L, int (*function)(lua_State*), void* userData)
{
    int top = lua_gettop(L);
    lua_pushcfunction(L, ReportError);
    lua_pushcfunction(L, function);
    // The light user datum becomes the function's only argument, at index 1.
    lua_pushlightuserdata(L, userData);
    int status = lua_pcall(L, 1, 0, top + 1);
    if (status == LUA_ERRMEM)
        ReportValue(L, -1);
    // The stack returns to its height before the call in every case, so any results of the
    // function are dropped.
    lua_settop(L, top);
    return MapStatus(status);
}

int Load(lua_State* L, const char* buffer, size_t size, const char* chunkName)
{
    // This byte starts a precompiled chunk; such chunks are refused with a syntax error.
    if (size > 0 && buffer[0] == '\033')
    {
        // Precompiled chunks are not run: the scripts are read as text only.
        lua_pushstring(L, "binary chunks are not accepted");
        return STATUS_SYNTAX;
    }
    // Without a name the chunk is named by its first line, as the messages show it.
    std::string name;
    // A name starting with '@' names a file and is kept whole.
    if (chunkName && chunkName[0] == '@')
        name = chunkName;
    else
    {
        const char* text = chunkName ? chunkName : buffer;
        size_t length = chunkName ? std::strlen(chunkName) : size;
        size_t end = 0;
        // Stops at the first line end, a zero byte or 200 characters. With no name, the text "x =
        // 1\ny = 2" is named "x = 1".
        while (end < length && end < 200 && text[end] != '\n' && text[end] != '\r' && text[end] != '\0')
            ++end;
        name.assign(text, end);
    }
    std::string source;
    std::string error;
    // Translate gets the full chunk name, or the whole text when there is none.
    std::string sourceName = chunkName ? std::string(chunkName) : std::string(buffer, size);
    // A failed translation leaves its message on the stack and counts as a syntax error.
    if (!Translate(buffer, size, sourceName, source, error))
    {
        lua_pushlstring(L, error.data(), error.size());
        return STATUS_SYNTAX;
    }
    int status = luaL_loadbuffer(L, source.data(), source.size(), name.c_str());
    // A load error leaves its message on the stack.
    if (status != 0)
        return MapStatus(status);
    PushEnvironment(L);
    // Every chunk runs in the environment that PushEnvironment gives.
    lua_setfenv(L, -2);
    return STATUS_OK;
}

int DoBuffer(lua_State* L, const char* buffer, size_t size, const char* chunkName)
{
    int top = lua_gettop(L);
    int status = Load(L, buffer, size, chunkName);
    if (status != STATUS_OK)
    {
        // Loading runs no handler, so its error is reported here before the stack is reset.
        ReportValue(L, -1);
        lua_settop(L, top);
        return status;
    }
    // The chunk is called with the HELPER_COUNT values from PushHelpers as its arguments.
    PushHelpers(L);
    int result = Call(L, HELPER_COUNT, LUA_MULTRET);
    // On success the chunk's results stay above the old top, where PassResults counts them.
    if (result != STATUS_OK)
        lua_settop(L, top);
    return result;
}

int DoString(lua_State* L, const char* text)
{
    // A null text answers a file error without touching the stack.
    if (!text)
        return STATUS_FILE;
    return DoBuffer(L, text, std::strlen(text), text);
}

int DoFile(lua_State* L, const char* path)
{
    if (!path)
        return STATUS_FILE;
    std::string content;
    {
        FILE* file = OpenFile(path, "rb");
        if (!file)
            return STATUS_FILE;
        std::vector<unsigned char> bytes;
        bool read = ReadFileToEnd(file, bytes);
        // The file is closed before the read result is checked, whichever way the read went.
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
    // The '@' prefix makes Load keep the path as the chunk name.
    std::string chunkName = std::string("@") + path;
    return DoBuffer(L, content.data(), content.size(), chunkName.c_str());
}

lua_State* OpenState()
{
    lua_State* L = luaL_newstate();
    if (!L)
        return nullptr;
    // The panic function is set before any opening, so an error outside every protected call is
    // logged.
    lua_atpanic(L, Panic);
    OpenBase(L);
    OpenIo(L);
    OpenString(L);
    OpenMath(L);
    OpenDebug(L);
    // Must follow every opening, since they read io, os, string, table, select and unpack from the
    // globals.
    RemoveLua51Names(L);
    return L;
}

void OpenBase(lua_State* L) { OpenProtected(L, OpenBaseProtected); }
void OpenIo(lua_State* L) { OpenProtected(L, OpenIoProtected); }
void OpenString(lua_State* L) { OpenProtected(L, OpenStringProtected); }
void OpenMath(lua_State* L) { OpenProtected(L, OpenMathProtected); }
void OpenDebug(lua_State* L) { OpenProtected(L, OpenDebugProtected); }

// Each hold raises the state's count by one and its destructor lowers it, so with nested holds
// exit stays refused until the outermost one ends.
CExitHold::CExitHold(lua_State* L) : m_pState(L) { SetExitHolds(L, ExitHolds(L) + 1); }

CExitHold::~CExitHold() { SetExitHolds(m_pState, ExitHolds(m_pState) - 1); }

// The package's truth values: 1 for true, nil for false.
void PushTruth(lua_State* L, bool value)
{
    if (value)
        lua_pushnumber(L, 1);
    else
        lua_pushnil(L);
}

double ToNumber(lua_State* L, int index)
{
    // Booleans become 1 or 0; any other value that is not a number gives lua_tonumber's 0.
    if (lua_isboolean(L, index))
        return lua_toboolean(L, index) ? 1.0 : 0.0;
    return lua_tonumber(L, index);
}

// Replaces each boolean from firstIndex to the top with 1 or nil, so the values handed on carry
// only the package's truth values.
void NormalizeTruth(lua_State* L, int firstIndex)
{
    int top = lua_gettop(L);
    for (int i = firstIndex; i <= top; ++i)
    {
        if (!lua_isboolean(L, i))
            continue;
        PushTruth(L, lua_toboolean(L, i) != 0);
        lua_replace(L, i);
    }
}
} // namespace lua40
