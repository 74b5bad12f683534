// A started game on the sample's first level whose puzzle screens run on empty module and page
// scripts written into the data copy, so that what a page does follows from the page alone. The
// scene's and the in-game interface's scripts record what reaches them ("item:action:value;").
#pragma once
#include "GameFixture.h"
#include "display/Input.h"
#include "game/hud/GameInterface.h"
#include "game/puzzles/PuzzleModules.h"
#include "scene/Widget.h"
#include "script/ScriptManager.h"

#include <cctype>
#include <string>
#include <vector>

namespace gametest
{
// Subclasses name the screen scripts to blank; PrepareData writes them before the game starts,
// SetUp loads the first level, and the helpers below drive the mouse a frame at a time and read
// script globals.
class PuzzlePlay : public StartedGame
{
protected:
    // The screens' scripts (paths under Scp) to write empty.
    virtual std::vector<std::string> Scripts() const = 0;

    std::string ExtraOptions() const override { return "sLoadAndSet=Save.001\r\n"; }
    void PrepareData() override
    {
        const auto scp = dir / "Datas/CMN/CMN/Scp";
        for (const std::string& path : Scripts())
        {
            // The table name is the file name less its last four characters, upper-cased:
            // "Puzzles/RobinetInterface.scp" gives "ROBINETINTERFACE". A path with no '/' is used
            // whole, since npos + 1 is 0.
            std::string table = path.substr(path.rfind('/') + 1);
            table = table.substr(0, table.size() - 4);
            for (char& c : table)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            const std::string file = scp + "/" + path;
            // The folder is made first so the write has a parent to land in.
            test::MakeDirs(file.substr(0, file.rfind('/')));
            test::WriteFile(file, table + " = {}\n"
                                          "function " + table + ".Initialize() return 1 end\n"
                                          "function " + table + ".UnInitialize() end\n"
                                          "function " + table + ".Update(ms) return 1 end\n"
                                          "function " + table + ".ActionNotify(i, a, d, v) return 1 end\n");
        }
    }
    void SetUp() override
    {
        StartedGame::SetUp();
        if (HasFatalFailure())
            return;
        // The fake clock makes each Step a fixed tick, so frame counts in the tests stand for
        // fixed times.
        UseFakeClock();
        MouseX = MouseY = 0;
        MouseButtons = 0;
        Step(10);
        ASSERT_EQ(Lua("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', '')"), 0);
        // At most 50 frames are waited for the level and its scene; the assertion after it catches
        // a level that never arrives.
        for (int i = 0; i < 50 && !(game->IsCurLevel() && game->PeekCurScene()); ++i)
            Step();
        ASSERT_NE(game->PeekCurScene(), nullptr);
        hud = dynamic_cast<CGameInterface*>(game->GetMainInterface());
        ASSERT_NE(hud, nullptr);
        Step(40); // past the level's arrival
        // The old handler is kept and called after the record is appended, so the scene still acts
        // on every notification.
        Lua("SCENE_LOG = '' OLD_SCENE_NOTIFY = WARP_1.ActionNotify "
            "function WARP_1.ActionNotify(i, a, d, v) SCENE_LOG = SCENE_LOG .. i .. ':' .. a .. ':' .. v .. ';' "
            "return OLD_SCENE_NOTIFY(i, a, d, v) end");
        // Cursor changes are left out of the record so the logs hold only the actions the tests
        // look for.
        Lua("HUD_LOG = '' OLD_HUD_NOTIFY = INTERFACE.ActionNotify "
            "function INTERFACE.ActionNotify(i, a, d, v) if a ~= 'SetCursor' then "
            "HUD_LOG = HUD_LOG .. i .. ':' .. a .. ':' .. v .. ';' end return OLD_HUD_NOTIFY(i, a, d, v) end");
    }
    void TearDown() override
    {
        MouseButtons = 0;
        StartedGame::TearDown();
    }

    int Lua(const std::string& code) { return game->GetScriptManager()->ExecuteString(code.c_str()); }
    std::string Text(const char* name)
    {
        CScriptValue value{};
        int kind = 0;
        // Unset names and non-string values both read as "".
        if (game->GetScriptManager()->GetValueWithName(name, &kind, &value) && kind == SCRIPT_VALUE_STRING)
            return value.m_pText;
        return "";
    }
    // Reading then emptying makes each call return only what arrived since the last one.
    std::string TakeLog(const char* name)
    {
        const std::string text = Text(name);
        Lua(std::string(name) + " = ''");
        return text;
    }
    // The page of a screen opened by the scripts' StartPuzzle, once the core has run its Init.
    template <class Page> Page* Open(const std::string& screen)
    {
        Lua("StartPuzzle('" + screen + "')");
        // One frame lets the core run the page's Init; the result is null when the current page is
        // not a Page.
        Step();
        return dynamic_cast<Page*>(game->GetCurrentInterface());
    }
    CWidget* Widget(const char* name)
    {
        CInterface* page = game->GetCurrentInterface();
        return page && page->GetRoot() ? Find(page->GetRoot(), name) : nullptr;
    }
    // Depth-first in child order; a child is checked before its own children, and the first match
    // wins.
    static CWidget* Find(CWidgetGroup* group, const char* name)
    {
        for (CWidget* child : group->m_Children)
        {
            if (child->m_Name == name)
                return child;
            if (auto* inner = dynamic_cast<CWidgetGroup*>(child))
                if (CWidget* found = Find(inner, name))
                    return found;
        }
        return nullptr;
    }
    void MoveTo(CWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        // Widget places are fractions of the screen: m_X 0.25 and m_W 0.1 on a width of 1024 give
        // (0.25 + 0.05) * 1024 = 307.
        MouseX = int32_t((widget->m_X + widget->m_W / 2) * float(game->GetScreenWidth()));
        MouseY = int32_t((widget->m_Y + widget->m_H / 2) * float(game->GetScreenHeight()));
        Step();
    }
    // Move, press, release: three frames.
    void Click(CWidget* widget)
    {
        MoveTo(widget);
        MouseButtons = 1;
        Step();
        MouseButtons = 0;
        Step();
    }
    void Click(const char* name)
    {
        SCOPED_TRACE(name);
        Click(Widget(name));
    }
    bool CursorOn() const { return game->GetFlags().m_bCursorShown != 0; }
    float Global(const char* name)
    {
        CScriptValue value{};
        int kind = 0;
        if (game->GetScriptManager()->GetValueWithName(name, &kind, &value) && kind == SCRIPT_VALUE_NUMBER)
            return value.m_fNumber;
        return 0.0f;
    }

    CGameInterface* hud = nullptr;
};
} // namespace gametest
