// Script text from data files: translated and compiled (never run), the translation must
// neither crash nor loop, and must keep every line end so that line numbers stay true.
#include "script/Lua40.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    std::string translated = lua40::Translate(text, size);
    auto lines = [](const char* begin, const char* end) { return std::count(begin, end, '\n'); };
    if (lines(text, text + size) != lines(translated.data(), translated.data() + translated.size()))
        std::abort();
    static lua_State* L = luaL_newstate();
    luaL_loadbuffer(L, translated.data(), translated.size(), "fuzz");
    lua_settop(L, 0);
    return 0;
}
