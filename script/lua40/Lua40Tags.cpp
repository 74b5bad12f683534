// Lua 4.0's tags and tag methods on Lua 5.1 metatables, the chunks' environment, and the
// helpers that translated code calls.
//
// Every value has a tag: the type's own (user data 0, nil 1, number 2, string 3, table 4,
// function 5) or one made by newtag. Each tag has its 4.0 methods (one per event) and a
// metatable whose metamethods call them as Lua 4.0 does:
//  - the types have per-type metatables (plain tables get theirs from their constructor);
//  - a table given a tag by settag keeps its fields in a store of its own, so that its
//    gettable and settable methods see every read and write, as in Lua 4.0 (rawget, rawset,
//    next and the library's walks read the store);
//  - arithmetic, "unm" and "lt" look for the first operand's method, then the second's, then
//    the nil tag's, and hand the event name as a third argument; "^" always goes through the
//    "pow" method (the number tag's is the power function); ".." converts numbers with "%.16g";
//  - chunks run with an environment table that forwards every global to the current globals,
//    so that globals(t) switches running code too and getglobal/setglobal methods see every
//    access, for the tag of the value concerned.
// Metatables made elsewhere (tolua's types, the io library's files) get a tag when first
// asked for one; their own metamethods stay unless a 4.0 method replaces them.
#include "script/lua40/Lua40.h"
#include "script/lua40/Lua40Internal.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cmath>
#include <cstring>

namespace lua40
{
namespace detail
{
const char* const EVENT_NAMES[EVENT_COUNT] = {"gettable", "settable", "index", "getglobal", "setglobal",
                                              "add",      "sub",      "mul",   "div",       "pow",
                                              "unm",      "lt",       "concat", "gc",       "function"};

namespace
{
// Registry keys (addresses of these objects).
char g_tagMetaKey;     // tag -> metatable
char g_metaTagKey;     // metatable -> tag
char g_methodsKey;     // tag -> {event index -> method}
char g_ownedKey;       // metatable -> true for the metatables made here
char g_originalsKey;   // foreign metatable -> its own metamethods
char g_lastTagKey;     // last tag given
char g_environmentKey; // the chunks' environment table
char g_helpersKey;     // the helpers of translated code
char g_storeKey;       // key of a tagged table's store (a light user datum)

const char* const METAMETHODS[EVENT_COUNT] = {"__index", "__newindex", nullptr, nullptr,  nullptr,
                                              "__add",   "__sub",      "__mul", "__div",  nullptr,
                                              "__unm",   "__lt",       nullptr, "__gc",   "__call"};

// Events each type's tag accepts (Lua 4.0's table); tags from newtag accept all. getglobal is
// accepted only on the nil tag, setglobal also on the function tag.
const char VALID_EVENTS[6][EVENT_COUNT] = {
    {1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, // user data
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, // nil
    {1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1}, // number
    {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, // string
    {0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1}, // table
    {1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, // function
};
const char* const TYPE_NAMES[6] = {"userdata", "nil", "number", "string", "table", "function"};

void GetRegistry(lua_State* L, void* key)
{
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void SetRegistry(lua_State* L, void* key)
{
    lua_pushlightuserdata(L, key);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int Absolute(lua_State* L, int index) { return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1; }

int LastTag(lua_State* L)
{
    GetRegistry(L, &g_lastTagKey);
    int tag = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return tag;
}

int AllocateTag(lua_State* L)
{
    int tag = LastTag(L) + 1;
    lua_pushnumber(L, tag);
    SetRegistry(L, &g_lastTagKey);
    return tag;
}

void PushMethods(lua_State* L, int tag)
{
    GetRegistry(L, &g_methodsKey);
    lua_rawgeti(L, -1, tag);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_rawseti(L, -3, tag);
    }
    lua_remove(L, -2);
}

void PushTagMetatable(lua_State* L, int tag)
{
    GetRegistry(L, &g_tagMetaKey);
    lua_rawgeti(L, -1, tag);
    lua_remove(L, -2);
}

void RegisterTag(lua_State* L, int meta, int tag, bool owned)
{
    meta = Absolute(L, meta);
    GetRegistry(L, &g_tagMetaKey);
    lua_pushvalue(L, meta);
    lua_rawseti(L, -2, tag);
    lua_pop(L, 1);
    GetRegistry(L, &g_metaTagKey);
    lua_pushvalue(L, meta);
    lua_pushnumber(L, tag);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    GetRegistry(L, owned ? &g_ownedKey : &g_originalsKey);
    lua_pushvalue(L, meta);
    if (owned)
        lua_pushboolean(L, 1);
    else
    {
        // Keep the metamethods it came with.
        lua_newtable(L);
        for (const char* name : METAMETHODS)
        {
            if (!name)
                continue;
            lua_getfield(L, meta, name);
            lua_setfield(L, -2, name);
        }
    }
    lua_rawset(L, -3);
    lua_pop(L, 1);
    PushMethods(L, tag);
    lua_pop(L, 1);
}

bool IsOwned(lua_State* L, int meta)
{
    GetRegistry(L, &g_ownedKey);
    lua_pushvalue(L, meta);
    lua_rawget(L, -2);
    bool owned = lua_toboolean(L, -1) != 0;
    lua_pop(L, 2);
    return owned;
}

// The store of a tagged table (pushed), or nothing when the table keeps its own fields.
bool PushStore(lua_State* L, int index)
{
    lua_pushlightuserdata(L, &g_storeKey);
    lua_rawget(L, index);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

int CallMethodForOne(lua_State* L, int nargs)
{
    lua_call(L, nargs, 1);
    return 1;
}

// gettable of a tagged table: its gettable method, else its field, else its index method.
int StoreGet(lua_State* L)
{
    lua_rawgeti(L, lua_upvalueindex(1), EVENT_GETTABLE);
    if (!lua_isnil(L, -1))
    {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        return CallMethodForOne(L, 2);
    }
    lua_pop(L, 1);
    if (lua_isnil(L, 2))
        Raise(L, "table index is nil");
    if (PushStore(L, 1))
    {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1))
            return 1;
    }
    lua_rawgeti(L, lua_upvalueindex(1), EVENT_INDEX);
    if (lua_isnil(L, -1))
        return 1;
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    return CallMethodForOne(L, 2);
}

// Reads of plain tables that find no field: a nil key is refused, as every table read refuses
// it; otherwise the table tag's index method, if any.
int PlainIndex(lua_State* L)
{
    if (lua_isnil(L, 2))
        Raise(L, "table index is nil");
    lua_rawgeti(L, lua_upvalueindex(1), EVENT_INDEX);
    if (lua_isnil(L, -1))
        return 1;
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    return CallMethodForOne(L, 2);
}

// settable of a tagged table: its settable method, else its store.
int StoreSet(lua_State* L)
{
    lua_rawgeti(L, lua_upvalueindex(1), EVENT_SETTABLE);
    if (!lua_isnil(L, -1))
    {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        lua_call(L, 3, 0);
        return 0;
    }
    lua_pop(L, 1);
    if (!PushStore(L, 1))
        return 0;
    if (lua_isnil(L, 2))
        Raise(L, "table index is nil");
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, -3);
    return 0;
}

const char* TypeName(lua_State* L, int index)
{
    int type = lua_type(L, index);
    return type == LUA_TLIGHTUSERDATA ? "userdata" : lua_typename(L, type);
}

// Arithmetic, "unm" and "lt" of values without a number meaning: the 4.0 method found for
// the two operands, given the event name.
int BinaryEvent(lua_State* L)
{
    Event event = static_cast<Event>(lua_tointeger(L, lua_upvalueindex(1)));
    lua_settop(L, 2);
    if (event == EVENT_UNM)
    {
        lua_pushnil(L);
        lua_replace(L, 2);
    }
    PushBinaryMethod(L, 1, 2, event);
    if (lua_isnil(L, -1))
    {
        if (event == EVENT_LT)
            Raise(L, "attempt to compare %s with %s", TypeName(L, 1), TypeName(L, 2));
        Raise(L, "attempt to perform arithmetic on a %s value", TypeName(L, lua_isnumber(L, 1) ? 2 : 1));
    }
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushstring(L, EVENT_NAMES[event]);
    return CallMethodForOne(L, 3);
}

// Whether any tag has a method for the event.
bool AnyMethod(lua_State* L, Event event)
{
    int last = LastTag(L);
    for (int tag = 0; tag <= last; ++tag)
    {
        PushTagMethod(L, tag, event);
        bool found = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (found)
            return true;
    }
    return false;
}

// Writes the metamethods of one metatable from its tag's methods.
void WriteMetatable(lua_State* L, int tag, int meta, const bool anyMethod[EVENT_COUNT])
{
    bool owned = IsOwned(L, meta);
    bool tagged = tag > TAG_FUNCTION && owned; // a table with a store
    int originals = 0;
    if (!owned)
    {
        GetRegistry(L, &g_originalsKey);
        lua_pushvalue(L, meta);
        lua_rawget(L, -2);
        lua_remove(L, -2);
        originals = lua_gettop(L);
    }
    PushMethods(L, tag);
    int methods = lua_gettop(L);
    for (int e = 0; e < EVENT_COUNT; ++e)
    {
        const char* name = METAMETHODS[e];
        if (!name || e == EVENT_GC)
            continue;
        Event event = static_cast<Event>(e);
        if (tagged && (event == EVENT_GETTABLE || event == EVENT_SETTABLE))
        {
            lua_pushvalue(L, methods);
            lua_pushcclosure(L, event == EVENT_GETTABLE ? StoreGet : StoreSet, 1);
        }
        else if (event == EVENT_GETTABLE && tag == TAG_TABLE && owned)
        {
            lua_pushvalue(L, methods);
            lua_pushcclosure(L, PlainIndex, 1);
        }
        else if (event == EVENT_ADD || event == EVENT_SUB || event == EVENT_MUL || event == EVENT_DIV ||
                 event == EVENT_UNM || event == EVENT_LT)
        {
            lua_rawgeti(L, methods, e);
            bool own = !lua_isnil(L, -1);
            lua_pop(L, 1);
            if (own || (owned && anyMethod[e]))
            {
                lua_pushinteger(L, e);
                lua_pushcclosure(L, BinaryEvent, 1);
            }
            else
                lua_pushnil(L);
        }
        else
        {
            // gettable, settable, function: the method itself.
            lua_rawgeti(L, methods, e);
        }
        if (lua_isnil(L, -1) && originals)
        {
            lua_pop(L, 1);
            lua_getfield(L, originals, name);
        }
        lua_setfield(L, meta, name);
    }
    lua_settop(L, methods - 1 - (originals ? 1 : 0));
}

// Rewrites every metatable after a change of methods.
void RebuildAll(lua_State* L)
{
    bool anyMethod[EVENT_COUNT];
    for (int e = 0; e < EVENT_COUNT; ++e)
        anyMethod[e] = AnyMethod(L, static_cast<Event>(e));
    int last = LastTag(L);
    for (int tag = 0; tag <= last; ++tag)
    {
        PushTagMetatable(L, tag);
        if (lua_istable(L, -1))
            WriteMetatable(L, tag, lua_gettop(L), anyMethod);
        lua_pop(L, 1);
    }
    // Globals: the environment forwards to the current globals, through the methods when
    // there are some.
    GetRegistry(L, &g_environmentKey);
    lua_getmetatable(L, -1);
    if (anyMethod[EVENT_GETGLOBAL])
        lua_getfield(L, -1, "getglobal");
    else
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_setfield(L, -2, "__index");
    if (anyMethod[EVENT_SETGLOBAL])
        lua_getfield(L, -1, "setglobal");
    else
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_setfield(L, -2, "__newindex");
    lua_pop(L, 2);
}

// The environment's reads when a getglobal method exists: method(name, value) for the tag of
// the global's value.
int GlobalGet(lua_State* L)
{
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    int globals = PushRaw(L, -1);
    lua_pushvalue(L, 2);
    lua_rawget(L, globals);
    int value = lua_gettop(L);
    PushTagMethod(L, GetTag(L, value), EVENT_GETGLOBAL);
    if (lua_isnil(L, -1))
    {
        lua_pushvalue(L, value);
        return 1;
    }
    lua_pushvalue(L, 2);
    lua_pushvalue(L, value);
    return CallMethodForOne(L, 2);
}

// The environment's writes when a setglobal method exists: method(name, old, new) for the
// tag of the old value.
int GlobalSet(lua_State* L)
{
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    int globals = PushRaw(L, -1);
    lua_pushvalue(L, 2);
    lua_rawget(L, globals);
    int old = lua_gettop(L);
    PushTagMethod(L, GetTag(L, old), EVENT_SETGLOBAL);
    if (lua_isnil(L, -1))
    {
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        lua_rawset(L, globals);
        return 0;
    }
    lua_pushvalue(L, 2);
    lua_pushvalue(L, old);
    lua_pushvalue(L, 3);
    lua_call(L, 3, 0);
    return 0;
}

int CheckTag(lua_State* L, int arg)
{
    int tag = static_cast<int>(CheckNumber(L, arg));
    if (tag < 0 || tag > LastTag(L))
        Raise(L, "%d is not a valid tag", tag);
    return tag;
}

// The event of a name, refusing the names Lua 4.0 refuses.
Event CheckEvent(lua_State* L, const char* name, int tag)
{
    static const char* const deprecated[] = {"le", "gt", "lte", "gte"};
    for (const char* old : deprecated)
        if (std::strcmp(name, old) == 0)
            Raise(L, "event `%.50s' is deprecated", name);
    for (int e = 0; e < EVENT_COUNT; ++e)
        if (std::strcmp(name, EVENT_NAMES[e]) == 0)
        {
            if (e == EVENT_GC && tag == TAG_TABLE)
                Raise(L, "event `gc' for tables is deprecated");
            return static_cast<Event>(e);
        }
    Raise(L, "`%.50s' is not a valid event name", name);
}

// ---------------------------------------------------------------------------------------------
// Library functions

int NewTagFunction(lua_State* L)
{
    lua_pushnumber(L, NewTag(L));
    return 1;
}

int SetTagFunction(lua_State* L)
{
    CheckType(L, 1, LUA_TTABLE);
    int tag = static_cast<int>(CheckNumber(L, 2));
    if (tag <= TAG_FUNCTION || tag > LastTag(L))
        Raise(L, "tag %d was not created by `newtag'", tag);
    lua_settop(L, 1);
    PushTagMetatable(L, tag);
    int meta = lua_gettop(L);
    if (IsOwned(L, meta) && !PushStore(L, 1))
    {
        // Move the fields into a store, so that every access reaches the tag's methods.
        lua_newtable(L);
        int store = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, 1))
        {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, store);
        }
        lua_pushnil(L);
        while (lua_next(L, store))
        {
            lua_pop(L, 1);
            lua_pushvalue(L, -1);
            lua_pushnil(L);
            lua_rawset(L, 1);
        }
        lua_pushlightuserdata(L, &g_storeKey);
        lua_pushvalue(L, store);
        lua_rawset(L, 1);
    }
    lua_settop(L, meta);
    lua_setmetatable(L, 1);
    return 1;
}

int TagFunction(lua_State* L)
{
    CheckAny(L, 1);
    lua_pushnumber(L, GetTag(L, 1));
    return 1;
}

int SetTagMethodFunction(lua_State* L)
{
    int tag = CheckTag(L, 1);
    const char* name = CheckText(L, 2);
    if (!lua_isnil(L, 3) && !lua_isfunction(L, 3))
        ArgError(L, 3, "function or nil expected");
    if (std::strcmp(name, "gc") == 0)
        Raise(L, "deprecated use: cannot set the `gc' tag method from Lua");
    Event event = CheckEvent(L, name, tag);
    if (tag <= TAG_FUNCTION && !VALID_EVENTS[tag][event])
        Raise(L, "cannot change `%.20s' tag method for type `%.20s'%.20s", EVENT_NAMES[event], TYPE_NAMES[tag],
              tag == TAG_TABLE || tag == TAG_USERDATA ? " with default tag" : "");
    lua_settop(L, 3);
    PushMethods(L, tag);
    lua_rawgeti(L, -1, event); // the old method is the answer
    lua_pushvalue(L, 3);
    lua_rawseti(L, -3, event);
    RebuildAll(L);
    return 1;
}

int GetTagMethodFunction(lua_State* L)
{
    int tag = CheckTag(L, 1);
    const char* name = CheckText(L, 2);
    if (std::strcmp(name, "gc") == 0)
        Raise(L, "deprecated use: cannot get the `gc' tag method from Lua");
    Event event = CheckEvent(L, name, tag);
    PushTagMethod(L, tag, event);
    return 1;
}

int CopyTagMethodsFunction(lua_State* L)
{
    int to = CheckTag(L, 1);
    int from = CheckTag(L, 2);
    PushMethods(L, from);
    int source = lua_gettop(L);
    PushMethods(L, to);
    for (int e = 0; e < EVENT_COUNT; ++e)
    {
        if (to <= TAG_FUNCTION && !VALID_EVENTS[to][e])
            continue;
        lua_rawgeti(L, source, e);
        lua_rawseti(L, -2, e);
    }
    lua_pop(L, 2);
    RebuildAll(L);
    lua_pushnumber(L, to);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Helpers of translated code

// _40T(t): a table from a constructor, with the metatable of plain tables.
int PlainTable(lua_State* L)
{
    lua_settop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_setmetatable(L, 1);
    return 1;
}

// _40cat(a, b, ...): Lua 4.0's concatenation of several values, right to left by pairs.
int Concat(lua_State* L)
{
    int total = lua_gettop(L);
    while (total > 1)
    {
        if (!ToText(L, total - 1) || !ToText(L, total))
        {
            PushBinaryMethod(L, total - 1, total, EVENT_CONCAT);
            if (lua_isnil(L, -1))
                Raise(L, "attempt to concat a %s value", TypeName(L, ToText(L, total - 1) ? total : total - 1));
            lua_pushvalue(L, total - 1);
            lua_pushvalue(L, total);
            lua_pushstring(L, "concat");
            lua_call(L, 3, 1);
            lua_replace(L, total - 1);
            lua_settop(L, --total);
            continue;
        }
        int n = 2;
        while (n < total && ToText(L, total - n))
            ++n;
        lua_concat(L, n);
        total -= n - 1;
    }
    if (total == 1)
        ToText(L, 1);
    return 1;
}

// _40pow(a, b): the "pow" method found for the operands.
int Power(lua_State* L)
{
    lua_settop(L, 2);
    PushBinaryMethod(L, 1, 2, EVENT_POW);
    if (lua_isnil(L, -1))
        Raise(L, "undefined operation");
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushstring(L, "pow");
    return CallMethodForOne(L, 3);
}

// _40fi(t): "for k, v in t" walks the table's own fields.
int ForTable(lua_State* L)
{
    if (!lua_istable(L, 1))
        Raise(L, "`for' table must be a table");
    lua_pushvalue(L, lua_upvalueindex(1)); // next
    PushRaw(L, 1);
    lua_pushnil(L);
    return 3;
}

double ForNumber(lua_State* L, int index, const char* what)
{
    if (!lua_isnumber(L, index))
        Raise(L, "`for' %s must be a number", what);
    return lua_tonumber(L, index);
}

// _40fp(start, limit, step): a numeric loop whose body assigns its index.
int ForPrepare(lua_State* L)
{
    double step = lua_isnoneornil(L, 3) ? 1.0 : ForNumber(L, 3, "step");
    double limit = ForNumber(L, 2, "limit");
    double start = ForNumber(L, 1, "initial value");
    lua_pushnumber(L, start);
    lua_pushnumber(L, limit);
    lua_pushnumber(L, step);
    return 3;
}

// _40fn(index, step): the next index.
int ForNext(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TNUMBER)
        Raise(L, "`for' index must be a number");
    lua_pushnumber(L, lua_tonumber(L, 1) + lua_tonumber(L, 2));
    return 1;
}

// _40pk(...): the table "arg" of a vararg function.
int Pack(lua_State* L)
{
    int n = lua_gettop(L);
    lua_createtable(L, n, 1);
    lua_insert(L, 1);
    for (int i = n; i >= 1; --i)
        lua_rawseti(L, 1, i);
    lua_pushnumber(L, n);
    lua_setfield(L, 1, "n");
    PushTagMetatable(L, TAG_TABLE);
    lua_setmetatable(L, 1);
    return 1;
}

// _40self(object, name, ...): a method call whose name Lua 5.1 reserves.
int CallSelf(lua_State* L)
{
    int n = lua_gettop(L);
    lua_pushvalue(L, 2);
    lua_gettable(L, 1);
    lua_replace(L, 2);
    lua_pushvalue(L, 1);
    lua_insert(L, 3);
    lua_call(L, n - 1, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// The type tags' metatables. Plain tables get theirs from their constructors.
void MakeTypeMetatables(lua_State* L)
{
    for (int tag = 0; tag <= TAG_FUNCTION; ++tag)
    {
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
        case TAG_TABLE:
            lua_newtable(L);
            break;
        default:
            lua_pushcfunction(L, Pack);
            break;
        }
        lua_newtable(L);
        if (tag != TAG_TABLE)
        {
            lua_pushvalue(L, -1);
            lua_setmetatable(L, -3);
        }
        RegisterTag(L, -1, tag, true);
        lua_pop(L, 2);
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------

void PushTagMethod(lua_State* L, int tag, Event event)
{
    GetRegistry(L, &g_methodsKey);
    lua_rawgeti(L, -1, tag);
    if (lua_istable(L, -1))
        lua_rawgeti(L, -1, event);
    else
        lua_pushnil(L);
    lua_replace(L, -3);
    lua_pop(L, 1);
}

void PushBinaryMethod(lua_State* L, int first, int second, Event event)
{
    first = Absolute(L, first);
    second = Absolute(L, second);
    PushTagMethod(L, GetTag(L, first), event);
    if (!lua_isnil(L, -1))
        return;
    lua_pop(L, 1);
    PushTagMethod(L, GetTag(L, second), event);
    if (!lua_isnil(L, -1))
        return;
    lua_pop(L, 1);
    PushTagMethod(L, TAG_NIL, event);
}

int PushRaw(lua_State* L, int index)
{
    index = Absolute(L, index);
    if (lua_istable(L, index) && PushStore(L, index))
        return lua_gettop(L);
    lua_pushvalue(L, index);
    return lua_gettop(L);
}

void PushEnvironment(lua_State* L) { GetRegistry(L, &g_environmentKey); }

void SetGlobals(lua_State* L, int index)
{
    index = Absolute(L, index);
    lua_pushvalue(L, index);
    lua_replace(L, LUA_GLOBALSINDEX);
    RebuildAll(L);
}

void PushHelpers(lua_State* L)
{
    GetRegistry(L, &g_helpersKey);
    for (int i = 1; i <= HELPER_COUNT; ++i)
        lua_rawgeti(L, -i, i);
    lua_remove(L, -(HELPER_COUNT + 1));
}

void RestoreStringMetatable(lua_State* L)
{
    lua_pushstring(L, "");
    PushTagMetatable(L, TAG_STRING);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

void TagFiles(lua_State* L)
{
    luaL_getmetatable(L, "FILE*");
    if (lua_istable(L, -1))
    {
        TagMetatable(L);
        AllocateTag(L); // the tag of closed files
    }
    else
        lua_pop(L, 1);
}

void OpenTags(lua_State* L)
{
    lua_newtable(L);
    SetRegistry(L, &g_tagMetaKey);
    lua_newtable(L);
    SetRegistry(L, &g_metaTagKey);
    lua_newtable(L);
    SetRegistry(L, &g_methodsKey);
    lua_newtable(L);
    SetRegistry(L, &g_ownedKey);
    lua_newtable(L);
    SetRegistry(L, &g_originalsKey);
    lua_pushnumber(L, TAG_FUNCTION);
    SetRegistry(L, &g_lastTagKey);
    MakeTypeMetatables(L);

    // The chunks' environment.
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, GlobalGet);
    lua_setfield(L, -2, "getglobal");
    lua_pushcfunction(L, GlobalSet);
    lua_setfield(L, -2, "setglobal");
    lua_setmetatable(L, -2);
    SetRegistry(L, &g_environmentKey);

    // The helpers, in the order of HELPER_NAMES.
    lua_createtable(L, HELPER_COUNT, 0);
    PushEnvironment(L);
    lua_rawseti(L, -2, 1);
    PushTagMetatable(L, TAG_TABLE);
    lua_pushcclosure(L, PlainTable, 1);
    lua_rawseti(L, -2, 2);
    lua_pushcfunction(L, Concat);
    lua_rawseti(L, -2, 3);
    lua_pushcfunction(L, Power);
    lua_rawseti(L, -2, 4);
    lua_getglobal(L, "next");
    lua_pushcclosure(L, ForTable, 1);
    lua_rawseti(L, -2, 5);
    lua_pushcfunction(L, ForPrepare);
    lua_rawseti(L, -2, 6);
    lua_pushcfunction(L, ForNext);
    lua_rawseti(L, -2, 7);
    lua_pushcfunction(L, Pack);
    lua_rawseti(L, -2, 8);
    lua_pushcfunction(L, CallSelf);
    lua_rawseti(L, -2, 9);
    SetRegistry(L, &g_helpersKey);

    static const luaL_Reg functions[] = {{"newtag", NewTagFunction},
                                         {"settag", SetTagFunction},
                                         {"tag", TagFunction},
                                         {"settagmethod", SetTagMethodFunction},
                                         {"gettagmethod", GetTagMethodFunction},
                                         {"copytagmethods", CopyTagMethodsFunction},
                                         {nullptr, nullptr}};
    SetFunctions(L, functions);
    RebuildAll(L);
}
} // namespace detail

// ---------------------------------------------------------------------------------------------

using namespace detail;

int NewTag(lua_State* L)
{
    int tag = AllocateTag(L);
    lua_newtable(L);
    RegisterTag(L, -1, tag, true);
    lua_pop(L, 1);
    RebuildAll(L);
    return tag;
}

int TagMetatable(lua_State* L)
{
    int meta = lua_gettop(L);
    GetRegistry(L, &g_metaTagKey);
    lua_pushvalue(L, meta);
    lua_rawget(L, -2);
    int tag = lua_isnumber(L, -1) ? static_cast<int>(lua_tonumber(L, -1)) : -1;
    lua_settop(L, meta);
    if (tag < 0)
    {
        tag = AllocateTag(L);
        RegisterTag(L, meta, tag, false);
    }
    lua_settop(L, meta - 1);
    return tag;
}

int GetTag(lua_State* L, int index)
{
    int type = lua_type(L, index);
    if ((type == LUA_TTABLE || type == LUA_TUSERDATA) && lua_getmetatable(L, index))
    {
        GetRegistry(L, &g_metaTagKey);
        lua_pushvalue(L, -2);
        lua_rawget(L, -2);
        int tag = lua_isnumber(L, -1) ? static_cast<int>(lua_tonumber(L, -1)) : -1;
        lua_pop(L, 3);
        if (tag >= 0)
            return tag;
    }
    switch (type)
    {
    case LUA_TNIL:
    case LUA_TNONE:
        return TAG_NIL;
    case LUA_TBOOLEAN:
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
        return TAG_USERDATA;
    }
}
} // namespace lua40
