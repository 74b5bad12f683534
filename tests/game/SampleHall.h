// A game started on the sample, in its hall, with the fake clock: the base of the tests of the
// puzzle pages that run on the sample's own scripts. The scene's and the in-game interface's
// scripts record the actions they hear (SCENE_LOG, HUD_LOG); screens still open and a voice line
// still playing end before the game does, so that the view's program-wide lock is left free.
#pragma once
#include "GameFixture.h"
#include "display/Input.h"
#include "game/hud/GameInterface.h"
#include "scene/Interface.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"
#include "script/ScriptManager.h"
#include "views/WarpItem.h"

#include <cstdint>
#include <string>

namespace gametest
{
// The seed after which the program's rand (CrtSrand/CrtRand) first answers the value.
inline unsigned SeedFor(int value)
{
    // x1 = seed * 214013 + 2531011 must carry the value in its bits 16 to 30.
    uint32_t inverse = 214013u; // Newton's iteration for the inverse modulo 2^32
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - 214013u * inverse;
    const uint32_t x1 = uint32_t(value) << 16;
    return (x1 - 2531011u) * inverse;
}

class SampleHall : public StartedGame
{
protected:
    std::string ExtraOptions() const override { return "sLoadAndSet=Save.001\r\n"; }
    void SetUp() override
    {
        StartedGame::SetUp();
        if (HasFatalFailure())
            return;
        UseFakeClock();
        MouseX = MouseY = 1;
        MouseButtons = 0;
        Step(10);
        ASSERT_EQ(Lua("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', '')"), 0);
        for (int i = 0; i < 50 && !(game->IsCurLevel() && game->PeekCurScene()); ++i)
            Step();
        ASSERT_NE(game->PeekCurScene(), nullptr);
        ASSERT_FALSE(CWarpItem::IsWarpLocked());
        hud = dynamic_cast<CGameInterface*>(game->GetMainInterface());
        ASSERT_NE(hud, nullptr);
        Step(40);
        Lua("SCENE_LOG = '' OLD_SCENE_NOTIFY = WARP_1.ActionNotify "
            "function WARP_1.ActionNotify(i, a, d, v) SCENE_LOG = SCENE_LOG .. i .. ':' .. a .. ':' .. v .. ';' "
            "return OLD_SCENE_NOTIFY(i, a, d, v) end");
        Lua("HUD_LOG = '' OLD_HUD_NOTIFY = INTERFACE.ActionNotify "
            "function INTERFACE.ActionNotify(i, a, d, v) if a ~= 'SetCursor' then "
            "HUD_LOG = HUD_LOG .. i .. ':' .. a .. ':' .. v .. ';' end return OLD_HUD_NOTIFY(i, a, d, v) end");
    }
    void TearDown() override
    {
        // The screens close before the game ends: the view's lock is the program's.
        for (int i = 0; i < 3 && game && game->GetOpenPage(); ++i)
        {
            Lua("StopPuzzle()");
            Step();
        }
        // A line still playing ends too: it holds the view still.
        if (hud && hud->IsDialogPlaying())
            hud->StopDialog();
        MouseButtons = 0;
        StartedGame::TearDown();
    }

    int Lua(const std::string& code) { return game->GetScriptManager()->ExecuteString(code.c_str()); }
    std::string TakeLog(const char* name)
    {
        CScriptValue value{};
        int kind = 0;
        std::string text;
        if (game->GetScriptManager()->GetValueWithName(name, &kind, &value) && kind == SCRIPT_VALUE_STRING)
            text = value.m_pText;
        Lua(std::string(name) + " = ''");
        return text;
    }
    float Global(const char* name)
    {
        float value = 0.0f;
        CScriptFunction::GetGlobalNumber(name, value);
        return value;
    }
    bool CursorOn() const { return game->GetFlags().m_bCursorShown != 0; }
    // The skip input ends the line that plays; its end comes at the sound manager's next update.
    void SkipLine()
    {
        MouseButtons = 1;
        Step();
        MouseButtons = 0;
        Step(2);
    }
    // A widget at the top of the current page.
    CWidget* Widget(const char* name)
    {
        CInterface* page = game->GetCurrentInterface();
        for (CWidget* child : page->GetRoot()->m_Children)
            if (child->m_Name == name)
                return child;
        return nullptr;
    }

    CGameInterface* hud = nullptr;
};
} // namespace gametest
