// A fresh core with an open script state, a loose data folder and its own config.ini for every test.
#pragma once
#include "core/Core.h"
#include "core/Log.h"
#include "resources/FileManager.h"
#include "script/lua40/Lua40.h"
#include "script/ScriptManager.h"
#include "support/TestSupport.h"

extern "C" {
#include <lua.h>
}

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scripttest
{
struct RecordedCommand
{
    int32_t script;
    std::string item;
    std::string action;
    void* userData;
    int32_t value;
};

// A core that records the actions reaching its command hook.
class RecordingCore : public CCore
{
public:
    void OnCommand(int32_t script, const char* item, const char* action, void* userData, int32_t value) override
    {
        commands.push_back({script, item ? item : "", action ? action : "", userData, value});
    }
    std::vector<RecordedCommand> commands;
};

class ScriptFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core = new RecordingCore();
        CCore::SetCore(core);
        core->SetLog(true);
        OpenLog(nullptr, false, true);
        core->GetFileManager()->SetDevMode(true);
        core->GetFileManager()->SetRootPath(dir.Path().c_str());
        // The options the scripts write stay in the test's folder, away from the built programs' config.ini.
        core->SetConfigPath(dir / "config.ini");
        manager = core->GetScriptManager();
        ASSERT_TRUE(manager->Create(nullptr));
        L = manager->GetLuaState();
        ASSERT_NE(L, nullptr);
        // Keep the default error printer quiet: tests read the log.
        Run("_ALERT = function(message) end");
        capture.Clear();
    }

    void TearDown() override
    {
        manager->Destroy();
        CCore::SetCore(nullptr);
    }

    // Writes a data file under the common loose folder ("Scp\Name.scp" -> CMN/CMN/Scp/Name.scp).
    void WriteData(const std::string& name, const std::string& text)
    {
        std::string path = dir.Path() + "/CMN/CMN/" + name;
        for (char& c : path)
            if (c == '\\')
                c = '/';
        test::MakeDirs(path.substr(0, path.find_last_of('/')));
        test::WriteFile(path, text);
    }

    int Run(const std::string& text) { return manager->ExecuteString(text.c_str()); }

    // A global as text: nil, a number as %.14g, a string, true/false, or the type's name.
    std::string Global(const char* name)
    {
        lua_getglobal(L, name);
        std::string text;
        switch (lua_type(L, -1))
        {
        case LUA_TNIL:
            text = "nil";
            break;
        case LUA_TNUMBER: {
            char buffer[64];
            std::snprintf(buffer, sizeof(buffer), "%.14g", lua_tonumber(L, -1));
            text = buffer;
            break;
        }
        case LUA_TSTRING:
            text.assign(lua_tostring(L, -1), lua_strlen(L, -1));
            break;
        case LUA_TBOOLEAN:
            text = lua_toboolean(L, -1) ? "true" : "false";
            break;
        default:
            text = lua_typename(L, lua_type(L, -1));
            break;
        }
        lua_pop(L, 1);
        return text;
    }

    std::string LogText() const { return capture.Text(); }

    test::TempDir dir;
    test::DebugCapture capture;
    RecordingCore* core = nullptr;
    CScriptManager* manager = nullptr;
    lua_State* L = nullptr;
};
} // namespace scripttest
