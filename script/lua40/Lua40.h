// Lua 4.0 behaviour on the Lua 5.1 interpreter.
//
// The game's scripts are Lua 4.0 chunks. Every chunk passes a Lua 4.0 front end that parses
// the 4.0 grammar and writes Lua 5.1 that behaves as 4.0 (comparisons give 1 or nil, upvalues
// are copies, numbers convert with "%.16g", tag methods fire as 4.0 fires them), the state gets
// the Lua 4.0 global library (strings, maths in degrees, io, debug, tags), truth values cross
// the boundary as 1 or nil, and every call into Lua is protected: an error is logged as
// "\n/** LUA ERROR\n" followed by its message and handed to the global _ERRORMESSAGE, and the
// call that raised it answers a non-zero status. Nothing here ends the process.
#pragma once
#include <cstddef>
#include <string>

struct lua_State;

namespace lua40
{
// Status codes of the Lua 4.0 calls (0 = success).
constexpr int STATUS_OK = 0;
constexpr int STATUS_RUN = 1;    // run-time error
constexpr int STATUS_FILE = 2;   // file cannot be opened or read
constexpr int STATUS_SYNTAX = 3; // syntax error
constexpr int STATUS_MEMORY = 4; // memory error
constexpr int STATUS_ERROR = 5;  // error in the error handler

// Translates a Lua 4.0 chunk into Lua 5.1 source with the same meaning and the same line
// numbers (Lua40Translate.cpp). On a syntax error answers false with Lua 4.0's message, which
// names the chunk after sourceName ("@path" for a file, else the chunk's text).
bool Translate(const char* source, size_t size, const std::string& sourceName, std::string& code,
               std::string& error);
// The same for tools and tests: the Lua 5.1 text, empty on a syntax error.
std::string Translate(const char* source, size_t size);
inline std::string Translate(const std::string& source) { return Translate(source.data(), source.size()); }

// A translated chunk is called with these values, which it keeps in locals of these names:
// the environment of the chunks, then the helpers its code calls.
constexpr int HELPER_COUNT = 9;
extern const char* const HELPER_NAMES[HELPER_COUNT];

// Opens a state with the Lua 4.0 libraries in their order (base, io, string, math, debug),
// holding only Lua 4.0's global names; null when the state cannot be made.
lua_State* OpenState();
void OpenBase(lua_State* L);
void OpenIo(lua_State* L);
void OpenString(lua_State* L);
void OpenMath(lua_State* L);
void OpenDebug(lua_State* L);

// Translates and loads a chunk with the chunks' environment, leaving its function on the stack
// (to be called with the helpers, as DoBuffer does) or its error message; a Lua 4.0 status.
int Load(lua_State* L, const char* buffer, size_t size, const char* chunkName);

// Running chunks. Each translates, loads and calls the chunk under the error reporter and
// answers a Lua 4.0 status; the results stay on the stack on success (DoBuffer and DoString
// leave nothing on the stack on failure).
int DoBuffer(lua_State* L, const char* buffer, size_t size, const char* chunkName);
int DoString(lua_State* L, const char* text);
int DoFile(lua_State* L, const char* path); // Windows or native path, resolved without regard to case

// Protected call of the function below the nargs arguments, under the error reporter; answers a
// Lua 4.0 status. On failure the error value is popped.
int Call(lua_State* L, int nargs, int nresults);
// Runs a C function protected (as lua_cpcall, with the error reporter); a Lua 4.0 status.
int CProtectedCall(lua_State* L, int (*function)(lua_State*), void* userData);

// The error reporter: logs and hands the message to _ERRORMESSAGE; usable as a message handler.
int ReportError(lua_State* L);
// Raises an error that the reporter does not report again (Lua 4.0's error without message).
[[noreturn]] void RaiseSilent(lua_State* L);

// While one is alive, the library's exit does not end the program: it raises an error in the
// chunk that called it. The debugger link holds exits while it runs what a client asked for.
class CExitHold
{
public:
    explicit CExitHold(lua_State* L);
    ~CExitHold();
    CExitHold(const CExitHold&) = delete;
    CExitHold& operator=(const CExitHold&) = delete;

private:
    lua_State* m_pState;
};

// Truth values of Lua 4.0: pushed as 1 or nil; read with true as 1 and false as nil.
void PushTruth(lua_State* L, bool value);
// The value read as a number: nil, false and texts that are not numbers read as 0, true as 1.
double ToNumber(lua_State* L, int index);
// Replaces the booleans among the values from index on by 1 (true) or nil (false).
void NormalizeTruth(lua_State* L, int firstIndex);

// Tags. Every value has a tag: the type's own (0 user data, 1 nil, 2 number, 3 string, 4 table,
// 5 function) or the tag of its metatable.
constexpr int TAG_USERDATA = 0;
constexpr int TAG_NIL = 1;
constexpr int TAG_NUMBER = 2;
constexpr int TAG_STRING = 3;
constexpr int TAG_TABLE = 4;
constexpr int TAG_FUNCTION = 5;
int NewTag(lua_State* L);
// Gives the metatable on the top of the stack a new tag (popped); answers the tag.
int TagMetatable(lua_State* L);
int GetTag(lua_State* L, int index);
} // namespace lua40
