// A headless screen for the interface items and pages: a 640 x 480 back buffer in 32 bits,
// the engine's fonts, the sprite library over a loose data folder, an open script state, and a
// core that records the item actions reaching its hook. The mouse and the click latches are
// driven by hand, one frame at a time.
#pragma once
#include "display/DisplayFixture.h"

#include "core/Core.h"
#include "core/Log.h"
#include "display/Draw.h"
#include "display/FontManager.h"
#include "display/Input.h"
#include "display/PixelFormat.h"
#include "platform/spr/SprWriter.h"
#include "resources/FileManager.h"
#include "resources/StringManager.h"
#include "resources/StringTable.h"
#include "scene/SprLib.h"
#include "script/ScriptManager.h"
#include "support/TestSupport.h"

extern "C" {
#include <lua.h>
}

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace pagetest
{
inline const FontRecord kFonts[] = {{"Arial", -12, 400, 0}, {"Arial", -20, 700, 0}};

struct Action
{
    int32_t script;
    std::string item, action;
    int32_t value;
};

class RecordingCore : public CCore
{
public:
    void OnCommand(int32_t script, const char* item, const char* action, void*, int32_t value) override
    {
        actions.push_back({script, item ? item : "", action ? action : "", value});
    }
    // The screen transitions asked for; none is made.
    CTransition* CreateTransition(int32_t code) override
    {
        transitions.push_back(code);
        return nullptr;
    }
    std::vector<Action> actions;
    std::vector<int32_t> transitions;
};

// One frame of the mouse: its position in pixels and the buttons down.
struct MouseFrame
{
    int32_t x, y;
    bool left = false;
    bool right = false;
};

class InterfaceTest : public test::DisplayTest
{
protected:
    void SetUp() override
    {
        test::DisplayTest::SetUp();
        // The core first: installing it deletes a core an earlier test left, and a core's
        // teardown lets the display go.
        core = new RecordingCore();
        CCore::SetCore(core);
        auto driver = EnumerateDirectDrawDrivers();
        ASSERT_NE(driver, GetDriverListEnd());
        CDirectDraw::Driver(*driver);
        core->SetScreenWidth(640);
        core->SetScreenHeight(480);
        core->SetScreenFormat(CPixelFormat::FromId(PF_X8R8G8B8));
        GetBackBuffer().Initialize(640, 480, core->GetScreenFormat(), DDS_SYSTEM_MEMORY);
        Clear(GetBackBuffer(), 0xFF000000u);
        core->GetFontManager()->SetScreenSize(640, 480);
        ASSERT_TRUE(core->GetFontManager()->CreateFonts(2, kFonts, 0));
        CFileManager* files = core->GetFileManager();
        files->SetDevMode(true);
        files->SetRootPath(dir.Path().c_str());
        core->SetDevMode(true);
        InitializeSprLib();
        scripts = core->GetScriptManager();
        ASSERT_TRUE(scripts->Create(nullptr));
        scripts->ExecuteString("_ALERT = function(message) end");
        MouseX = MouseY = 0;
    }
    void TearDown() override
    {
        scripts->Destroy();
        ReleaseSprLib();
        GetBackBuffer().Release();
        CCore::SetCore(nullptr);
        test::DisplayTest::TearDown();
    }

    // Writes a data file under the common loose folder ("Spr\X.SPR" -> CMN/CMN/Spr/X.SPR).
    void WriteData(const std::string& name, const std::string& bytes)
    {
        std::string path = dir.Path() + "/CMN/CMN/" + name;
        for (char& c : path)
            if (c == '\\')
                c = '/';
        test::MakeDirs(path.substr(0, path.find_last_of('/')));
        test::WriteFile(path, bytes);
    }

    // A sheet of frames of w x h pixels, frame i filled with colours[i]; a colour with alpha 0
    // gives a transparent frame, and hole makes the frame's left half transparent. A centred
    // sheet draws its frames around the drawing point.
    void WriteSheet(const std::string& name, int32_t w, int32_t h, const std::vector<uint32_t>& colours,
                    bool hole = false, bool centred = false)
    {
        std::vector<spr::SheetFrameSource> frames(colours.size());
        for (size_t i = 0; i < colours.size(); ++i)
        {
            frames[i].picture = {w, h, std::vector<uint32_t>(size_t(w) * size_t(h), colours[i])};
            if (centred)
            {
                frames[i].offsetX = int16_t(-w / 2);
                frames[i].offsetY = int16_t(-h / 2);
            }
            if (hole)
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w / 2; ++x)
                        frames[i].picture.pixels[size_t(y) * size_t(w) + size_t(x)] = 0;
        }
        const std::vector<uint8_t> bytes = spr::WriteSheet(frames);
        ASSERT_FALSE(bytes.empty());
        WriteData(name, std::string(bytes.begin(), bytes.end()));
    }

    // The core's string table from records.
    void LoadStrings(const std::vector<CStringRecord>& records)
    {
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(BuildStringFile(records, bytes, nullptr));
        WriteData("Txt\\Strings.bin", std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(core->GetStringManager()->Load("Txt\\Strings.bin"));
    }

    // Loads a script whose table records every widget event in EVENTS and every sprite
    // notification in SPRITES; answers its handle.
    int32_t LoadRecorder(const std::string& table)
    {
        WriteRecorder(table);
        const int32_t handle = GetNewScriptHandle();
        EXPECT_TRUE(scripts->CreateScript(nullptr, handle, ("Scp\\" + table + ".scp").c_str()));
        return handle;
    }
    // Writes "Scp\TABLE.scp" holding the recording table.
    void WriteRecorder(const std::string& table)
    {
        const std::string text = table + " = {}\n"
                                         "function " +
                                 table +
                                 ".WidgetNotify(widget, event, item, argument)\n"
                                 "  EVENTS = (EVENTS or '') .. '" +
                                 table +
                                 ":' .. widget .. ':' .. event .. ':' .. (item or 'nil') .. ':' .. argument .. ';'\n"
                                 "end\n"
                                 "function " +
                                 table +
                                 ".SpriteNotify(sprite, inside, click)\n"
                                 "  SPRITES = (SPRITES or '') .. sprite .. ':' .. inside .. ':' .. click .. ';'\n"
                                 "end\n";
        WriteData("Scp\\" + table + ".scp", text);
    }

    std::string Global(const char* name)
    {
        lua_State* L = scripts->GetLuaState();
        lua_getglobal(L, name);
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "nil";
        lua_pop(L, 1);
        return text;
    }
    void ClearEvents() { scripts->ExecuteString("EVENTS = nil SPRITES = nil"); }

    // Latches the buttons as the game's pre-frame hook does: this frame's, then the last.
    void Latch(const MouseFrame& frame)
    {
        MouseX = frame.x;
        MouseY = frame.y;
        core->GetClickLatches()[3] = previous[0];
        core->GetClickLatches()[4] = previous[1];
        core->GetClickLatches()[0] = previous[0] = frame.left ? 1 : 0;
        core->GetClickLatches()[1] = previous[1] = frame.right ? 1 : 0;
    }
    // The item actions posted since the last call, as "item:action:value;".
    std::string Actions()
    {
        scripts->FlushActionNotify();
        std::string text;
        for (const Action& a : core->actions)
            text += a.item + ":" + a.action + ":" + std::to_string(a.value) + ";";
        core->actions.clear();
        return text;
    }
    uint32_t Pixel(int x, int y)
    {
        CSurfaceLock lock(GetBackBuffer(), SURFACE_LOCK_READ);
        uint32_t v = 0;
        std::memcpy(&v, GetBackBuffer().PixelAddress(x, y), 4);
        return v & 0xFFFFFF;
    }

    // With ALDANE_E2E_PICTURES=<folder>, the back buffer written there as a PPM picture to look at.
    void Shot(const std::string& name)
    {
        const char* folder = std::getenv("ALDANE_E2E_PICTURES");
        if (!folder)
            return;
        std::string bytes = "P6\n640 480\n255\n";
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
            {
                const uint32_t p = Pixel(x, y);
                bytes += char(p >> 16), bytes += char(p >> 8), bytes += char(p);
            }
        test::WriteFile(std::string(folder) + "/" + name + ".ppm", bytes);
    }

    RecordingCore* core = nullptr;
    CScriptManager* scripts = nullptr;
    test::TempDir dir;
    uint8_t previous[2] = {0, 0};
};
} // namespace pagetest
