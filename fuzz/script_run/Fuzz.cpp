// Runs the input as a Lua 4.0 script in a fresh script state holding the engine's commands, on a
// core with no level, display or sound, whose data and settings lie in a private folder. Each run
// has a budget of instructions and of memory (a script that exceeds one ends with an error, as a
// stopped script does), and the functions that reach the host's files and processes outside that
// folder are taken away first.
#include "core/Core.h"
#include "fuzz/FuzzTemp.h"
#include "resources/FileManager.h"
#include "script/ScriptManager.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
constexpr int INSTRUCTION_BUDGET = 200000;
constexpr long MEMORY_BUDGET = 64L << 20;
long g_memory = 0;

void* BudgetAlloc(void*, void* block, size_t oldSize, size_t newSize)
{
    if (newSize == 0)
    {
        std::free(block);
        g_memory -= long(oldSize);
        return nullptr;
    }
    if (newSize > oldSize && g_memory + long(newSize - oldSize) > MEMORY_BUDGET)
        return nullptr;
    void* moved = std::realloc(block, newSize);
    if (moved)
        g_memory += long(newSize) - long(oldSize);
    return moved;
}

void OutOfInstructions(lua_State* L, lua_Debug*) { luaL_error(L, "instruction budget spent"); }

struct Setup
{
    Setup()
    {
        core = CCore::GetCore();
        core->GetFileManager()->SetDevMode(true);
        core->GetFileManager()->SetRootPath(folder.Path().c_str());
        core->SetConfigPath(folder.Path() + "/config.ini");
    }
    fuzz::TempFolder folder;
    CCore* core = nullptr;
};

const char* const HOST_FUNCTIONS[] = {"execute", "exit",    "remove",      "rename",      "openfile",
                                      "writeto", "appendto", "tmpname",    "setcallhook", "setlinehook"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    CScriptManager* manager = setup.core->GetScriptManager();
    if (!manager || !manager->Create(nullptr))
        __builtin_trap();
    lua_State* L = manager->GetLuaState();
    for (const char* name : HOST_FUNCTIONS)
    {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    manager->ExecuteString("_ALERT = function(message) end");
    g_memory = 0;
    lua_setallocf(L, BudgetAlloc, nullptr);
    lua_sethook(L, OutOfInstructions, LUA_MASKCOUNT, INSTRUCTION_BUDGET);
    const std::string text(reinterpret_cast<const char*>(data), size);
    manager->ExecuteString(text.c_str());
    lua_sethook(L, nullptr, 0, 0);
    manager->Destroy();
    return 0;
}
