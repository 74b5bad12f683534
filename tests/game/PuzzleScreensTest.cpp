// The puzzle and zoom screens in the running game: what every screen does the same way (opening
// over the scene, leaving by "BackToGame", success reported to the scene's script, the in-game
// interface, the cursor and the view given back), then each page's own rules.
#include "GameFixture.h"
#include "display/Input.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "game/inventory/IdeogramBook.h"
#include "game/puzzles/ClavierNumerique.h"
#include "game/puzzles/PuzzleModules.h"
#include "game/puzzles/ZoomPages.h"
#include "platform/system/Random.h"
#include "scene/JpegItem.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"
#include "script/ScriptManager.h"
#include "views/WarpItem.h"

#include <functional>
#include <string>

namespace
{
// Every screen's module and page scripts, written into the data folder: the pages record the
// actions they receive.
struct ScreenScripts
{
    const char* screen;
    const char* module;
    const char* page;
};
const ScreenScripts kScripts[] = {
    {"ClavierNumerique", "Puzzles/ClavierNumerique.scp", "Puzzles/ClavierNumeriqueInterface.scp"},
    {"ZoomLettreDechiree", "Puzzles/ZP3Zoomer.scp", "Capsule/ZoomLettreDechiree.scp"},
    {"ZoomPapierBrule", "Puzzles/ZP3Zoomer.scp", "Capsule/ZoomPapierBrule.scp"},
    {"ZoomLivresFormules", "Puzzles/ZP3Zoomer.scp", "SalleLabo/ZoomLivresFormules.scp"},
};

std::string TableOf(const std::string& path)
{
    std::string base = path.substr(path.rfind('/') + 1);
    base = base.substr(0, base.size() - 4);
    for (char& c : base)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return base;
}

std::string ScriptText(const std::string& table)
{
    return table + " = {}\n"
                   "function " +
           table + ".Initialize() return 1 end\n"
                   "function " +
           table + ".UnInitialize() end\n"
                   "function " +
           table + ".Update(ms) return 1 end\n"
                   "function " +
           table + ".ActionNotify(item, action, data, value) return 1 end\n";
}

class PuzzleScreens : public gametest::StartedGame
{
protected:
    std::string ExtraOptions() const override { return "sLoadAndSet=Save.001\r\n"; }
    void PrepareData() override
    {
        const auto scp = dir / "Datas/CMN/CMN/Scp";
        for (const ScreenScripts& s : kScripts)
            for (const char* path : {s.module, s.page})
            {
                const std::string file = scp + "/" + path;
                test::MakeDirs(file.substr(0, file.rfind('/')));
                test::WriteFile(file, ScriptText(TableOf(path)));
            }
    }
    void SetUp() override
    {
        gametest::StartedGame::SetUp();
        if (HasFatalFailure())
            return;
        UseFakeClock();
        MouseX = MouseY = 0;
        MouseButtons = 0;
        Step(10);
        ASSERT_EQ(Lua("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', '')"), 0);
        for (int i = 0; i < 50 && !(game->IsCurLevel() && game->PeekCurScene()); ++i)
            Step();
        ASSERT_NE(game->PeekCurScene(), nullptr);
        hud = dynamic_cast<CGameInterface*>(game->GetMainInterface());
        ASSERT_NE(hud, nullptr);
        Step(40); // past the level's arrival
        // The scene's script and the in-game interface's script record what reaches them.
        Lua("SCENE_LOG = '' OLD_SCENE_NOTIFY = WARP_1.ActionNotify "
            "function WARP_1.ActionNotify(i, a, d, v) SCENE_LOG = SCENE_LOG .. i .. ':' .. a .. ':' .. v .. ';' "
            "return OLD_SCENE_NOTIFY(i, a, d, v) end");
        Lua("HUD_LOG = '' OLD_HUD_NOTIFY = INTERFACE.ActionNotify "
            "function INTERFACE.ActionNotify(i, a, d, v) if a ~= 'SetCursor' then "
            "HUD_LOG = HUD_LOG .. i .. ':' .. a .. ':' .. v .. ';' end return OLD_HUD_NOTIFY(i, a, d, v) end");
    }
    void TearDown() override
    {
        MouseButtons = 0;
        gametest::StartedGame::TearDown();
    }

    int Lua(const std::string& code) { return game->GetScriptManager()->ExecuteString(code.c_str()); }
    std::string Text(const char* name)
    {
        CScriptValue value{};
        int kind = 0;
        if (game->GetScriptManager()->GetValueWithName(name, &kind, &value) && kind == SCRIPT_VALUE_STRING)
            return value.m_pText;
        return "";
    }
    std::string TakeLog(const char* name)
    {
        const std::string text = Text(name);
        Lua(std::string(name) + " = ''");
        return text;
    }

    CScreenModule* Open(const std::string& screen)
    {
        Lua("StartPuzzle('" + screen + "')");
        Step();
        return dynamic_cast<CScreenModule*>(game->GetOpenPage());
    }
    CWidget* Widget(const char* name)
    {
        CInterface* page = game->GetCurrentInterface();
        return page && page->GetRoot() ? Find(page->GetRoot(), name) : nullptr;
    }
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
        MouseX = int32_t((widget->m_X + widget->m_W / 2) * float(game->GetScreenWidth()));
        MouseY = int32_t((widget->m_Y + widget->m_H / 2) * float(game->GetScreenHeight()));
        Step();
    }
    void Click(const char* name)
    {
        SCOPED_TRACE(name);
        MoveTo(Widget(name));
        MouseButtons = 1;
        Step();
        MouseButtons = 0;
        Step();
    }
    // The in-game parts' visibility, as the page's record keeps it.
    std::string HudParts()
    {
        std::string out;
        for (CWidget* part : {static_cast<CWidget*>(hud->m_pDialogue1), static_cast<CWidget*>(hud->m_pDialogue2),
                              static_cast<CWidget*>(hud->m_pDialogue3), hud->m_pBackToGame, hud->m_pTxtUp,
                              hud->m_pTxtDown, hud->m_pFondDuTexte, static_cast<CWidget*>(hud->m_pInHand),
                              static_cast<CWidget*>(hud->m_pTaken), hud->m_pTxtInfo})
            out += part && part->m_bVisible ? '1' : '0';
        return out;
    }
    bool CursorOn() const { return game->GetFlags().m_bCursorShown != 0; }
    // A digit of the answer built with "BAR" and "POINT" after its place is chosen.
    void BuildDigit(const char* place, int32_t digit)
    {
        Click(place);
        for (int32_t i = 0; i < digit / 5; ++i)
            Click("BAR");
        for (int32_t i = 0; i < digit % 5; ++i)
            Click("POINT");
    }
    // The keypad's right answer, built with its buttons and submitted.
    void SolveKeypad(CClavierNumeriqueInterface& page)
    {
        BuildDigit("ANSWER(0)", page.GetExpectedTwenties());
        BuildDigit("ANSWER(1)", page.GetExpectedUnits());
        EXPECT_EQ(page.GetAnswerTwenties(), page.GetExpectedTwenties());
        EXPECT_EQ(page.GetAnswerUnits(), page.GetExpectedUnits());
        Click("CANCEL");
    }

    CGameInterface* hud = nullptr;
};

struct ProtocolCase
{
    const char* screen;  // as the script names it
    const char* object;  // the module's object name
    bool zoom;
};
const ProtocolCase kProtocolCases[] = {
    {"ClavierNumerique", "ClavierNumerique", false},
    {"zoomlettredechiree", "ZP3Zoomer", true},
    {"ZoomPapierBrule", "ZoomPapierBrule", true},
    {"ZoomLivresFormules", "ZoomLivresFormules", true},
};
} // namespace

TEST_F(PuzzleScreens, EveryScreenOpensOverTheSceneAndLeavesByBackToGame)
{
    CInterface* main = game->GetCurrentInterface();
    ASSERT_EQ(main, hud);
    const std::string before = HudParts();
    ASSERT_FALSE(CWarpItem::IsWarpLocked());
    for (const ProtocolCase& c : kProtocolCases)
    {
        SCOPED_TRACE(c.screen);
        CScreenModule* module = Open(c.screen);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->GetName(), c.object);
        EXPECT_EQ(module->GetPreviousPage(), hud);
        auto* page = dynamic_cast<CPuzzlePage*>(game->GetCurrentInterface());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page, module->GetPage());
        EXPECT_EQ(page->m_nViewportWidth, c.zoom ? 640 : 1024);
        EXPECT_EQ(page->GetHud(), hud);
        // The view stops; of the in-game parts only "BackToGame" shows, lent to the page.
        EXPECT_TRUE(CWarpItem::IsWarpLocked());
        EXPECT_EQ(HudParts(), "0001000000");
        EXPECT_EQ(Widget("BackToGame"), hud->m_pBackToGame);
        EXPECT_EQ(page->GetBackground() != nullptr, !c.zoom);

        Click("BackToGame");
        Step();
        EXPECT_EQ(game->GetOpenPage(), nullptr);
        EXPECT_EQ(game->GetCurrentInterface(), hud);
        EXPECT_FALSE(CWarpItem::IsWarpLocked());
        EXPECT_TRUE(CursorOn());
        EXPECT_EQ(HudParts(), before);
        EXPECT_EQ(Find(hud->GetRoot(), "BackToGame"), hud->m_pBackToGame);
        EXPECT_EQ(TakeLog("SCENE_LOG").find("EndPuzzle"), std::string::npos);
        // The mouse went to the centre of the screen.
        EXPECT_EQ(MouseX, int32_t(game->GetScreenWidth() / 2));
        EXPECT_EQ(MouseY, int32_t(game->GetScreenHeight() / 2));
    }
}

TEST_F(PuzzleScreens, ScreensStackAndAnUnknownNameOpensNothing)
{
    CScreenModule* keypad = Open("ClavierNumerique");
    ASSERT_NE(keypad, nullptr);
    CInterface* keypadPage = game->GetCurrentInterface();
    Lua("StartPuzzle('NoSuchPuzzle')");
    Step();
    EXPECT_EQ(game->GetOpenPage(), keypad);
    CScreenModule* zoom = Open("ZoomLettreDechiree");
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->GetPreviousPage(), keypadPage);
    Lua("StopPuzzle()");
    Step();
    EXPECT_EQ(game->GetOpenPage(), keypad);
    EXPECT_EQ(game->GetCurrentInterface(), keypadPage);
    // The view stays still under the first screen after the second has closed.
    EXPECT_TRUE(CWarpItem::IsWarpLocked());
    Lua("StopPuzzle()");
    Step();
    EXPECT_EQ(game->GetCurrentInterface(), hud);
    EXPECT_FALSE(CWarpItem::IsWarpLocked());
}

TEST_F(PuzzleScreens, TheKeypadSolvedReportsToTheSceneAndGivesEverythingBack)
{
    const std::string before = HudParts();
    ASSERT_NE(Open("ClavierNumerique"), nullptr);
    auto* page = dynamic_cast<CClavierNumeriqueInterface*>(game->GetCurrentInterface());
    ASSERT_NE(page, nullptr);
    SolveKeypad(*page);
    EXPECT_NE(page->GetCheckStart(), 0u);
    // The submit took the time of the update before its own: the diode blinks for a second.
    Step(7);
    EXPECT_EQ(TakeLog("SCENE_LOG").find("EndPuzzle"), std::string::npos);
    Step(3);
    EXPECT_NE(TakeLog("SCENE_LOG").find("ClavierNumerique:EndPuzzle:1;"), std::string::npos);
    Step();
    EXPECT_EQ(game->GetOpenPage(), nullptr);
    EXPECT_EQ(game->GetCurrentInterface(), hud);
    EXPECT_FALSE(CWarpItem::IsWarpLocked());
    EXPECT_TRUE(CursorOn());
    EXPECT_EQ(HudParts(), before);
}


namespace
{
// A page that starts an answer check's wait at its first update and never ends it.
class WaitingPage : public CPuzzlePage
{
protected:
    void UpdateRules(int32_t) override { HoldCursorOff(); }
};

const PuzzleScreen kWaitingScreen = {"Waiting", "scp\\Puzzles\\ClavierNumerique.scp",
                                     "scp\\Puzzles\\ClavierNumeriqueInterface.scp"};
} // namespace

TEST_F(PuzzleScreens, APageClosedDuringItsWaitGivesTheCursorBack)
{
    // However the screen closes while the page holds the cursor off, the game gets it back.
    for (const char* close : {"StopPuzzle()", "StopPuzzleIm()"})
    {
        SCOPED_TRACE(close);
        game->PostOpenPage(new CPuzzleModule<WaitingPage, kWaitingScreen>());
        Step(2);
        auto* page = dynamic_cast<WaitingPage*>(game->GetCurrentInterface());
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->IsCursorHeldOff());
        EXPECT_FALSE(CursorOn());
        Lua(close);
        Step();
        EXPECT_EQ(game->GetCurrentInterface(), hud);
        EXPECT_TRUE(CursorOn());
        EXPECT_FALSE(CWarpItem::IsWarpLocked());
    }
}
