// Lua 4.0 scripts on the Lua 5.1 interpreter, each measured against plain Lua 5.1 in the same
// run (the ratio is the figure to read):
//  - Load/Translated40 against Load/Plain51: translating and loading a 5,000-line script, and
//    luaL_loadbuffer of the same text (it is valid in both languages);
//  - Load/Paired: the same two loads one after the other in every iteration, their ratio the
//    counter "translated_over_plain" (bench/PairedTiming.h);
//  - Compare/Translated40 against Compare/Plain51: a tight loop whose comparisons give values
//    (1 or nil in the translated code, booleans in plain Lua 5.1) and steer branches.
#include "bench/PairedTiming.h"
#include "script/lua40/Lua40.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// A script of the kind a level holds, valid as Lua 4.0 and as Lua 5.1, of 5,000 lines.
const std::string& LargeScript()
{
    static const std::string text = [] {
        std::string s;
        int line = 0;
        for (int n = 0; line < 5000; ++n)
        {
            std::string i = std::to_string(n);
            const char* block[] = {
                "-- Scene handler ", "function SCENE_", "(item, action, data, value)\n",
                "    local count = 0\n",
                "    if action == \"Clic\" and value > 2 or item == \"Door\" then\n",
                "        count = count + value * 2 - 1\n",
                "        PlaySound(\"amb_wind\", 0.5, count)\n",
                "    elseif action ~= \"Over\" then\n",
                "        SetCursor(1)\n",
                "    end\n",
                "    local t = { name = \"item", "\", x = 10, y = 20.5, open = value >= 3 }\n",
                "    for k = 1, 10 do count = count + k end\n",
                "    while count > 100 do count = count / 2 end\n",
                "    Log(\"scene \" .. item .. \": \" .. action)\n",
                "    return count < 50, t\n",
                "end\n",
            };
            s += block[0] + i + "\n" + block[1] + i + block[2];
            for (size_t b = 3; b < sizeof(block) / sizeof(block[0]); ++b)
            {
                s += block[b];
                if (b == 10)
                    s += i;
            }
            line += 15;
        }
        return s;
    }();
    return text;
}

void LoadTranslated40(benchmark::State& state)
{
    const std::string& text = LargeScript();
    lua_State* L = lua40::OpenState();
    for (auto _ : state)
    {
        int status = lua40::Load(L, text.data(), text.size(), "=bench");
        if (status != lua40::STATUS_OK)
            state.SkipWithError("translation failed");
        lua_settop(L, 0);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    lua_close(L);
}

void LoadPlain51(benchmark::State& state)
{
    const std::string& text = LargeScript();
    lua_State* L = luaL_newstate();
    for (auto _ : state)
    {
        if (luaL_loadbuffer(L, text.data(), text.size(), "=bench") != 0)
            state.SkipWithError("load failed");
        lua_settop(L, 0);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    lua_close(L);
}

void LoadPaired(benchmark::State& state)
{
    const std::string& text = LargeScript();
    lua_State* translated = lua40::OpenState();
    lua_State* plain = luaL_newstate();
    bool failed = false;
    bench::RunPaired(
        state, "translated_over_plain",
        [&] {
            failed |= lua40::Load(translated, text.data(), text.size(), "=bench") != lua40::STATUS_OK;
            lua_settop(translated, 0);
        },
        [&] {
            failed |= luaL_loadbuffer(plain, text.data(), text.size(), "=bench") != 0;
            lua_settop(plain, 0);
        });
    if (failed)
        state.SkipWithError("load failed");
    lua_close(translated);
    lua_close(plain);
}

// Comparisons as values and as conditions, in the same text for both.
const char* const COMPARE_LOOP = "local n = 0 local limit = 500000\n"
                                 "for i = 1, 1000000 do\n"
                                 "  local below = i < limit\n"
                                 "  local same = i == limit\n"
                                 "  if below and not same then n = n + 1 end\n"
                                 "  if i >= limit then n = n - 1 end\n"
                                 "end\n"
                                 "return n\n";

void CompareTranslated40(benchmark::State& state)
{
    lua_State* L = lua40::OpenState();
    for (auto _ : state)
    {
        if (lua40::DoString(L, COMPARE_LOOP) != lua40::STATUS_OK)
            state.SkipWithError("run failed");
        lua_settop(L, 0);
    }
    lua_close(L);
}

void ComparePlain51(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    for (auto _ : state)
    {
        if (luaL_loadstring(L, COMPARE_LOOP) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            state.SkipWithError("run failed");
        lua_settop(L, 0);
    }
    lua_close(L);
}
} // namespace

BENCHMARK(LoadTranslated40)->Name("Load/Translated40")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadPlain51)->Name("Load/Plain51")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadPaired)->Name("Load/Paired")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CompareTranslated40)->Name("Compare/Translated40")->Unit(benchmark::kMillisecond);
BENCHMARK(ComparePlain51)->Name("Compare/Plain51")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
