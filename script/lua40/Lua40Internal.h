// What the files of the Lua 4.0 layer share: 4.0-style argument checks and errors, number
// text, raw access to tables whose fields live behind a tag, and the parts of the library
// that each file opens.
#pragma once
#include <cstddef>

struct lua_State;
struct luaL_Reg;

namespace lua40
{
namespace detail
{
// Raises an error whose message is the formatted text, without a position (Lua 4.0's errors
// from the library carry none).
[[noreturn]] void Raise(lua_State* L, const char* format, ...) __attribute__((format(printf, 2, 3)));
// "bad argument #N to `name' (extra)".
[[noreturn]] void ArgError(lua_State* L, int arg, const char* extra);
// "T expected, got U" as a bad argument.
[[noreturn]] void TypeError(lua_State* L, int arg, const char* expected);

void CheckType(lua_State* L, int arg, int type);
void CheckAny(lua_State* L, int arg);
// A text argument; a number is converted in place with "%.16g".
const char* CheckText(lua_State* L, int arg, size_t* length = nullptr);
const char* OptText(lua_State* L, int arg, const char* fallback, size_t* length = nullptr);
double CheckNumber(lua_State* L, int arg);
double OptNumber(lua_State* L, int arg, double fallback);
long CheckLong(lua_State* L, int arg);
long OptLong(lua_State* L, int arg, long fallback);

// A number as Lua 4.0 writes it ("%.16g"); the buffer holds at least 64 characters.
void FormatNumber(double value, char* buffer);
// The value converted to a string in place when it is a number; false when it is neither.
bool ToText(lua_State* L, int index);

// Pushes the table that holds the fields of the table at index (itself, or the store of a
// tagged table); answers its absolute index.
int PushRaw(lua_State* L, int index);
// Lua 4.0's getn over the raw fields.
int GetN(lua_State* L, int index);

// Tag methods, by event.
enum Event
{
    EVENT_GETTABLE,
    EVENT_SETTABLE,
    EVENT_INDEX,
    EVENT_GETGLOBAL,
    EVENT_SETGLOBAL,
    EVENT_ADD,
    EVENT_SUB,
    EVENT_MUL,
    EVENT_DIV,
    EVENT_POW,
    EVENT_UNM,
    EVENT_LT,
    EVENT_CONCAT,
    EVENT_GC,
    EVENT_FUNCTION,
    EVENT_COUNT
};
extern const char* const EVENT_NAMES[EVENT_COUNT];
// Pushes the method of the tag for the event (nil when none).
void PushTagMethod(lua_State* L, int tag, Event event);
// Pushes the method that a binary event uses for the two values: the first's, the second's,
// then the one of the nil tag (nil when none).
void PushBinaryMethod(lua_State* L, int first, int second, Event event);

// Sets up tags, the environment of the chunks and the helpers of translated code.
void OpenTags(lua_State* L);
// The table that every translated chunk has as its environment: reads and writes go to the
// current globals, through their getglobal and setglobal methods.
void PushEnvironment(lua_State* L);
// Makes the table at index the globals of everything that runs.
void SetGlobals(lua_State* L, int index);
// Pushes the values handed to each translated chunk (HELPER_COUNT of them).
void PushHelpers(lua_State* L);
// Strings get their tag's metatable back (the string library sets one of its own).
void RestoreStringMetatable(lua_State* L);
// Gives the io library's files their tags (the first two after the types').
void TagFiles(lua_State* L);

void SetFunctions(lua_State* L, const luaL_Reg* functions);
void OpenStringLibrary(lua_State* L);
} // namespace detail
} // namespace lua40
