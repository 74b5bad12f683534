// Script text from data files: translated and compiled (never run). The front end must neither
// crash nor loop; what it accepts must keep every line end, so that line numbers stay true, and
// must load as Lua 5.1 (short of Lua 5.1's own size limits).
#include "script/lua40/Lua40.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    std::string translated;
    std::string error;
    if (!lua40::Translate(text, size, std::string(text, std::min<size_t>(size, 64)), translated, error))
    {
        if (error.find("last token read") == std::string::npos && error != "not enough memory")
            std::abort();
        return 0;
    }
    auto lines = [](const char* begin, const char* end) { return std::count(begin, end, '\n'); };
    if (lines(text, text + size) != lines(translated.data(), translated.data() + translated.size()))
        std::abort();
    static lua_State* L = luaL_newstate();
    if (luaL_loadbuffer(L, translated.data(), translated.size(), "fuzz") != 0)
    {
        const char* message = lua_tostring(L, -1);
        // Lua 5.1 counts what 4.0 does not limit the same way; anything else is a fault of ours.
        if (!message || (!std::strstr(message, "too many") && !std::strstr(message, "overflow") &&
                         !std::strstr(message, "complex") && !std::strstr(message, "syntax levels") &&
                         !std::strstr(message, "not enough memory")))
            std::abort();
    }
    lua_settop(L, 0);
    return 0;
}
