// The puzzle and zoom screens in the running game: what every screen does the same way (opening
// over the scene, leaving by "BackToGame", success reported to the scene's script, the in-game
// interface, the cursor and the view given back), then each page's own rules.
#include "GameFixture.h"
#include "display/Input.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "game/inventory/IdeogramBook.h"
#include "game/puzzles/ClavierNumerique.h"
#include "game/puzzles/Ideogrammes.h"
#include "game/puzzles/LongueVue.h"
#include "game/puzzles/PorteNez.h"
#include "game/puzzles/PuzzleModules.h"
#include "game/puzzles/Robinet.h"
#include "game/puzzles/ZoomPages.h"
#include "platform/system/Random.h"
#include "resources/StringManager.h"
#include "scene/JpegItem.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"
#include "script/ScriptManager.h"
#include "support/SpwFiles.h"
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
    {"Robinet", "Puzzles/Robinet.scp", "Puzzles/RobinetInterface.scp"},
    {"Ideogrammes", "Puzzles/Ideogrammes.scp", "Puzzles/IdeogrammesInterface.scp"},
    {"PorteNez", "Puzzles/PorteNez.scp", "Puzzles/PorteNezInterface.scp"},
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
        // The hall's first arrival tells the controls in the text area, which a closing page
        // empties: the pages start from a quiet in-game page.
        Lua("SendCommandInterface('ClearText', '')");
        Step();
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
    {"robinet", "Robinet", false},
    {"IDEOGRAMMES", "Ideogrammes", false},
    {"portenez", "PorteNez", false},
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
        // The mouse off every control, so that no hover shows an information line.
        MouseX = MouseY = 1;
        Step();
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

namespace
{
std::string ShownText(CWidget* area)
{
    auto* item = area ? dynamic_cast<CTxtItem*>(area->m_pItem) : nullptr;
    return item ? item->GetText() : "";
}

std::string Arrows(const CGameInterface* hud)
{
    std::string out;
    for (const CWidget* arrow : {hud->m_pTxtUp, hud->m_pTxtDown})
        out += std::string(arrow->m_bVisible ? "v" : "-") + (arrow->m_bEnabled ? "e" : "-");
    return out;
}
} // namespace

TEST_F(PuzzleScreens, TheZoomPagesTextsPageByTheArrows)
{
    ASSERT_NE(Open("ZoomLettreDechiree"), nullptr);
    auto* page = dynamic_cast<CZoomerInterface*>(game->GetCurrentInterface());
    ASSERT_NE(page, nullptr);
    // Only ids that read as a non-zero C integer are kept (the torn letter's and the burnt paper's
    // texts, here two pages of one document).
    for (const char* id : {"2101", "0", "abc", "", "99999999999", "-99999999999", "  +2103"})
        page->SendCommand("AddText", id);
    EXPECT_EQ(page->GetTexts(), (std::vector<int32_t>{2101, 2103}));
    // The in-game interface shows the argument's text after the page's own: the scripts pass the
    // text the page shows.
    page->SendCommand("DisplayText", "2101 255 255 255 0");
    CWidget* area = hud->m_pActiveInfoArea;
    EXPECT_TRUE(area->m_bVisible);
    EXPECT_EQ(ShownText(area).substr(0, 14), "Mon cher ami, ");
    EXPECT_EQ(Arrows(hud), "v-ve");

    struct Step
    {
        const char* arrow;
        uint32_t index;
        const char* arrows;
    };
    // Down to the second text, down again changes nothing, then back up.
    for (const Step& s : {Step{"TxtDown", 1, "vev-"}, Step{"TxtDown", 1, "vev-"}, Step{"TxtUp", 0, "v-ve"},
                          Step{"TxtUp", 0, "v-ve"}, Step{"TxtDown", 1, "vev-"}})
    {
        SCOPED_TRACE(s.arrow);
        Click(s.arrow);
        EXPECT_EQ(page->GetTextIndex(), s.index);
        EXPECT_EQ(Arrows(hud), s.arrows);
        EXPECT_EQ(ShownText(area).substr(0, 4), s.index ? "Un p" : "Mon ");
    }
    // "DisplayText" shows the current text again with the arrows as for the first one.
    page->SendCommand("DisplayText", "2103 255 255 255 0");
    EXPECT_EQ(ShownText(area).substr(0, 4), "Un p");
    EXPECT_EQ(Arrows(hud), "v-ve");
    // A voice-over's end leaves the zoom's text on screen.
    page->StopDialog();
    EXPECT_TRUE(area->m_bVisible);
    EXPECT_EQ(ShownText(area).substr(0, 4), "Un p");
    // "ResetText" empties the list: the next texts are read from their first.
    page->SendCommand("ResetText", "");
    EXPECT_TRUE(page->GetTexts().empty());
    EXPECT_EQ(page->GetTextIndex(), 0u);
    page->SendCommand("AddText", "2103");
    page->SendCommand("DisplayText", "2103 255 255 255 0");
    EXPECT_EQ(ShownText(area).substr(0, 4), "Un p");
}

TEST_F(PuzzleScreens, AZoomWithOneTextShowsNoArrowsAndItsPictureIsTheLastOneSet)
{
    ASSERT_NE(Open("ZoomLettreDechiree"), nullptr);
    auto* page = dynamic_cast<CZoomerInterface*>(game->GetCurrentInterface());
    ASSERT_NE(page, nullptr);
    page->SendCommand("AddText", "2101");
    page->SendCommand("DisplayText", "2101 255 255 255 0");
    EXPECT_EQ(Arrows(hud).substr(0, 1) + Arrows(hud).substr(2, 1), "--");
    // With no texts, a voice-over's end hides the text area again.
    page->SendCommand("ResetText", "");
    page->StopDialog();
    EXPECT_FALSE(hud->m_pActiveInfoArea->m_bVisible);

    CWidgetGroup* root = page->GetRoot();
    EXPECT_EQ(root->m_pItem, nullptr);
    const char* picture = "Pics\\Desk.jpg";
    EXPECT_TRUE(page->SetBackground(picture));
    ASSERT_NE(dynamic_cast<CJpegItem*>(root->m_pItem), nullptr);
    EXPECT_TRUE(page->SetBackground(picture));
    EXPECT_NE(dynamic_cast<CJpegItem*>(root->m_pItem), nullptr);
    // A picture that cannot be read leaves the page without one.
    EXPECT_FALSE(page->SetBackground("Jpg\\NoSuchPicture.jpg"));
    EXPECT_EQ(root->m_pItem, nullptr);
    EXPECT_TRUE(page->SetBackground(picture));
    EXPECT_TRUE(page->SetBackground(nullptr));
    EXPECT_EQ(root->m_pItem, nullptr);
}

TEST_F(PuzzleScreens, TheFormulaBooksNameTheBookUnderTheMouse)
{
    struct Case
    {
        float shelf;
        int32_t rows;
        const char* firstWidget;
    };
    for (const Case& c : {Case{1.0f, 8, "W2093"}, Case{0.0f, 6, "W2093"}, Case{2.0f, 6, "W2093"}})
    {
        SCOPED_TRACE(c.shelf);
        CScriptFunction::SetGlobalNumber("nZoomLivreL", c.shelf);
        ASSERT_NE(Open("ZoomLivresFormules"), nullptr);
        auto* page = dynamic_cast<CZoomLivresFormulesInterface*>(game->GetCurrentInterface());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetHintCount(), c.rows);
        ASSERT_NE(page->GetHintWidget(0), nullptr);
        EXPECT_EQ(page->GetHintWidget(0)->m_Name, c.firstWidget);
        if (c.shelf == 1.0f)
        {
            // The first book of the top shelf: (295, 118)-(375, 190) of the 1024 x 768 design.
            MouseX = int32_t(335.0f / 1024.0f * float(game->GetScreenWidth()));
            MouseY = int32_t(154.0f / 768.0f * float(game->GetScreenHeight()));
            Step();
            EXPECT_TRUE(hud->m_pTxtInfo->m_bVisible);
            EXPECT_EQ(ShownText(hud->m_pTxtInfo), "Un tome du vieux livre de formules");
            MouseX = MouseY = 1;
            Step();
            EXPECT_FALSE(hud->m_pTxtInfo->m_bVisible);
        }
        Lua("StopPuzzle()");
        Step();
    }
}

TEST_F(PuzzleScreens, TheKeypadsExpectedAnswerFollowsItsVariant)
{
    struct Case
    {
        float global;
        int32_t variant;
        int32_t twenties, units;          // the question
        int32_t wantTwenties, wantUnits;  // the answer
        const char* background;
    };
    for (const Case& c : {Case{6.0f, 6, 2, 7, 2, 13, "jpg\\SC_puzzle_fond.jpg"},
                          Case{0.0f, 0, 5, 19, 7, 1, "jpg\\SL_puzzle_fond.jpg"},
                          Case{0.0f, 0, 17, 18, 19, 0, "jpg\\SL_puzzle_fond.jpg"},
                          Case{6.5f, 0, 0, 18, 2, 0, "jpg\\SL_puzzle_fond.jpg"}})
    {
        SCOPED_TRACE(c.global);
        CScriptFunction::SetGlobalNumber("nPuzzle6SC", c.global);
        ASSERT_NE(Open("ClavierNumerique"), nullptr);
        auto* page = dynamic_cast<CClavierNumeriqueInterface*>(game->GetCurrentInterface());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetVariant(), c.variant);
        EXPECT_EQ(page->GetBackground()->m_File, c.background);
        // Drawn questions lie in the variant's ranges.
        EXPECT_GE(page->GetQuestionTwenties(), 0);
        EXPECT_LE(page->GetQuestionTwenties(), c.variant == 6 ? 19 : 17);
        EXPECT_GE(page->GetQuestionUnits(), c.variant == 6 ? 0 : 18);
        EXPECT_LE(page->GetQuestionUnits(), c.variant == 6 ? 13 : 19);
        page->SetQuestion(c.twenties, c.units);
        EXPECT_EQ(page->GetExpectedTwenties(), c.wantTwenties);
        EXPECT_EQ(page->GetExpectedUnits(), c.wantUnits);
        Lua("StopPuzzle()");
        Step();
    }
}

TEST_F(PuzzleScreens, TheKeypadsButtonsBuildBase20Digits)
{
    ResetIdeogramBook();
    ASSERT_NE(Open("ClavierNumerique"), nullptr);
    auto* page = dynamic_cast<CClavierNumeriqueInterface*>(game->GetCurrentInterface());
    ASSERT_NE(page, nullptr);
    struct Press
    {
        const char* button;
        int32_t units, twenties;
        const char* sound; // the sound event it sends
        bool taught;       // ideogram 7 known after it
        int32_t info;      // the text on the info line after it; 0 when not looked at
    };
    const Press presses[] = {
        {"ENTER", 0, 0, "P_ButtonClick", false, 2084}, // both digits 0: nothing to teach
        {"BAR", 5, 0, "P_ButtonClick", false, 0},
        {"BAR", 10, 0, "P_ButtonClick", false, 0},
        {"BAR", 15, 0, "P_ButtonClick", false, 0},
        {"BAR", 15, 0, "P_Echec", false, 0},
        {"POINT", 16, 0, "P_ButtonClick", false, 0},
        {"ENTER", 0, 0, "P_ButtonClick", true, 2036}, // a digit set: the ideogram is taught
        {"POINT", 1, 0, "P_ButtonClick", true, 0},
        {"POINT", 2, 0, "P_ButtonClick", true, 0},
        {"ENTER", 0, 0, "P_ButtonClick", true, 2084}, // taught once only
        {"POINT", 1, 0, "P_ButtonClick", true, 0},
        {"POINT", 2, 0, "P_ButtonClick", true, 0},
        {"POINT", 3, 0, "P_ButtonClick", true, 0},
        {"POINT", 4, 0, "P_ButtonClick", true, 0},
        {"POINT", 4, 0, "P_Echec", true, 0},
        {"BAR", 9, 0, "P_ButtonClick", true, 0},
        {"ANSWER(0)", 9, 0, nullptr, true, 0},
        {"POINT", 9, 1, "P_ButtonClick", true, 0},
        {"BAR", 9, 6, "P_ButtonClick", true, 0},
        {"ANSWER(1)", 9, 6, nullptr, true, 0},
        {"POINT", 9, 6, "P_Echec", true, 0},
    };
    TakeLog("HUD_LOG");
    for (const Press& p : presses)
    {
        SCOPED_TRACE(p.button);
        Click(p.button);
        EXPECT_EQ(page->GetAnswerUnits(), p.units);
        EXPECT_EQ(page->GetAnswerTwenties(), p.twenties);
        const std::string log = TakeLog("HUD_LOG");
        if (p.sound)
            EXPECT_NE(log.find(std::string(p.sound) + ":SoundEvent:0;"), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("SoundEvent"), std::string::npos) << log;
        EXPECT_EQ(IsKnownIdeogram(7), p.taught);
        if (p.info)
        {
            const char* info = game->GetStringManager()->GetString(uint32_t(p.info));
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(ShownText(hud->m_pTxtInfo), info);
        }
    }
    // The digits show as frames of the dot-and-bar sheet; the focus marks the units digit.
    for (const char* digit : {"ANSWER(0)", "ANSWER(1)"})
    {
        if (CSprItem* sprite = CPuzzlePage::SpriteOf(Widget(digit)))
        {
            EXPECT_EQ(sprite->GetCurrentFrame(), sprite->GetFrameCount() > 9 ? (digit[7] == '1' ? 9 : 6) : 0);
        }
    }
    EXPECT_TRUE(page->IsEditingUnits());

    // A button pressed, then left with the mouse button still down, shows its frame 0 again.
    CSprItem* bar = CPuzzlePage::SpriteOf(Widget("BAR"));
    ASSERT_NE(bar, nullptr);
    ASSERT_GT(bar->GetFrameCount(), 1);
    MoveTo(Widget("BAR"));
    MouseButtons = 1;
    Step();
    EXPECT_EQ(bar->GetCurrentFrame(), 1);
    MoveTo(Widget("QUESTION(0)"));
    EXPECT_EQ(bar->GetCurrentFrame(), 0);
    MouseButtons = 0;
    Step();
    ResetIdeogramBook();
}

// ENTER teaches ideogram 7 when either answer digit is set: the twenties alone count as well as
// the units alone; two zero digits teach nothing.
TEST_F(PuzzleScreens, TheKeypadsEnterTeachesTheIdeogramWhenEitherDigitIsSet)
{
    const struct
    {
        const char* what;
        std::vector<const char*> presses; // before ENTER
        bool taught;
    } cases[] = {
        {"twenties set, units 0", {"ANSWER(0)", "POINT"}, true},
        {"units set, twenties 0", {"POINT"}, true},
        {"both 0", {"ANSWER(0)"}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetIdeogramBook();
        ASSERT_NE(Open("ClavierNumerique"), nullptr);
        auto* page = dynamic_cast<CClavierNumeriqueInterface*>(game->GetCurrentInterface());
        ASSERT_NE(page, nullptr);
        for (const char* press : c.presses)
            Click(press);
        EXPECT_EQ(page->GetAnswerUnits() != 0 || page->GetAnswerTwenties() != 0, c.taught);
        Click("ENTER");
        EXPECT_EQ(IsKnownIdeogram(7), c.taught);
        const char* info = game->GetStringManager()->GetString(c.taught ? 2036u : 2084u);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(ShownText(hud->m_pTxtInfo), info);
        Click("BackToGame");
    }
    ResetIdeogramBook();
}

TEST_F(PuzzleScreens, TheKeypadAwardsQIByItsFailuresAndAsksAgainAfterAWrongAnswer)
{
    struct Case
    {
        int32_t failures;
        const char* award; // in the in-game interface's script, or null for none
    };
    for (const Case& c : {Case{3, ":AddQI:17;"}, Case{0, ":AddQI:20;"}, Case{20, nullptr}})
    {
        SCOPED_TRACE(c.failures);
        CScriptFunction::SetGlobalNumber("nPuzzle6SC", 6.0f);
        ASSERT_NE(Open("ClavierNumerique"), nullptr);
        auto* page = dynamic_cast<CClavierNumeriqueInterface*>(game->GetCurrentInterface());
        ASSERT_NE(page, nullptr);
        for (int32_t i = 0; i < c.failures; ++i)
        {
            // A wrong answer: the diode blinks, then a new question with the answer cleared.
            Click("POINT");
            page->SetQuestion(3, 3); // 3.3 + 6 never reads 0.1
            Click("CANCEL");
            Step(12);
            ASSERT_EQ(page->GetFailures(), i + 1);
            EXPECT_EQ(page->GetCheckStart(), 0u);
            EXPECT_EQ(page->GetAnswerUnits(), 0);
            EXPECT_FALSE(Widget("DIODE")->m_bVisible);
        }
        TakeLog("HUD_LOG");
        SolveKeypad(*page);
        Step(12);
        const std::string log = TakeLog("HUD_LOG");
        if (c.award)
            EXPECT_NE(log.find(c.award), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("AddQI"), std::string::npos) << log;
        EXPECT_NE(TakeLog("SCENE_LOG").find("ClavierNumerique:EndPuzzle:1;"), std::string::npos);
        EXPECT_EQ(game->GetOpenPage(), nullptr);
    }
    // The other variant sends its QI key instead.
    CScriptFunction::SetGlobalNumber("nPuzzle6SC", 0.0f);
    ASSERT_NE(Open("ClavierNumerique"), nullptr);
    SolveKeypad(*dynamic_cast<CClavierNumeriqueInterface*>(game->GetCurrentInterface()));
    Step(12);
    EXPECT_NE(TakeLog("HUD_LOG").find("PuzzleClavierNumerique:ChangeQI:0;"), std::string::npos);
}

TEST_F(PuzzleScreens, AKeypadSubmitInThePagesFirstUpdateStartsNoCheck)
{
    // The mouse already lies on "CANCEL", its button going down as the screen opens: the submit
    // takes the time of an update that never ran, so no check starts and the answer stays.
    CScriptFunction::SetGlobalNumber("nPuzzle6SC", 0.0f);
    MouseX = int32_t((547.0f + 41.0f) / 1024.0f * float(game->GetScreenWidth()));
    MouseY = int32_t((429.0f + 24.0f) / 768.0f * float(game->GetScreenHeight()));
    Step();
    Lua("StartPuzzle('ClavierNumerique')");
    MouseButtons = 1;
    TakeLog("HUD_LOG");
    Step();
    MouseButtons = 0;
    auto* page = dynamic_cast<CClavierNumeriqueInterface*>(game->GetCurrentInterface());
    ASSERT_NE(page, nullptr);
    EXPECT_NE(TakeLog("HUD_LOG").find("P_Echec:SoundEvent:0;"), std::string::npos);
    EXPECT_EQ(page->GetCheckStart(), 0u);
    Step(15);
    EXPECT_EQ(page->GetFailures(), 0);
    EXPECT_EQ(game->GetCurrentInterface(), page);
}

namespace
{
std::string CellName(int32_t n) { return "CASEROBINET(" + std::to_string(n) + ")"; }
} // namespace

TEST_F(PuzzleScreens, TheTapsAreCheckedASecondAfterTheFourthPickInAnyOrder)
{
    struct Case
    {
        float global;
        int32_t board;
        std::vector<int32_t> picks;
        bool right;
    };
    const Case cases[] = {
        {25.0f, 25, {15, 8, 6, 1}, true},
        {25.0f, 25, {1, 3, 6, 8}, false}, // cell 3 carries ideogram 3 too, but is not in the answer
        {0.0f, 26, {13, 0, 11, 6}, true},
        {24.0f, 26, {1, 6, 8, 15}, false},
        {26.0f, 26, {0, 6, 11, 13}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.board);
        CScriptFunction::SetGlobalNumber("nPuzzleRobinetL", c.global);
        ASSERT_NE(Open("Robinet"), nullptr);
        auto* page = dynamic_cast<CRobinetInterface*>(game->GetCurrentInterface());
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->GetBoard()->number, c.board);
        TakeLog("HUD_LOG");
        for (size_t i = 0; i < c.picks.size(); ++i)
        {
            Click(CellName(c.picks[i]).c_str());
            EXPECT_EQ(page->GetPicks()[i], c.picks[i]);
        }
        // The check waits a second from the fourth pick's update, with the cursor off.
        EXPECT_NE(page->GetCheckStart(), 0u);
        EXPECT_FALSE(CursorOn());
        Step(8);
        EXPECT_EQ(TakeLog("SCENE_LOG").find("EndPuzzle"), std::string::npos);
        Step(2);
        EXPECT_TRUE(CursorOn());
        const std::string hudLog = TakeLog("HUD_LOG");
        if (c.right)
        {
            EXPECT_NE(TakeLog("SCENE_LOG").find("Robinet:EndPuzzle:1;"), std::string::npos);
            Step();
            EXPECT_EQ(game->GetOpenPage(), nullptr);
            continue;
        }
        EXPECT_NE(hudLog.find("P_Echec:SoundEvent:0;"), std::string::npos) << hudLog;
        for (int32_t i = 0; i < CRobinetInterface::PICKS; ++i)
            EXPECT_EQ(page->GetPicks()[i], -1);
        Lua("StopPuzzle()");
        Step();
    }
}

TEST_F(PuzzleScreens, ATapPickedTwiceCountsOnceAndTheHoveredTapNamesItsIdeogram)
{
    CScriptFunction::SetGlobalNumber("nPuzzleRobinetL", 25.0f);
    ASSERT_NE(Open("Robinet"), nullptr);
    auto* page = dynamic_cast<CRobinetInterface*>(game->GetCurrentInterface());
    ASSERT_NE(page, nullptr);
    MoveTo(page->GetCell(9));
    // An ideogram the player has not learned shows the unknown sign's text.
    EXPECT_TRUE(hud->m_pTxtInfo->m_bVisible);
    EXPECT_EQ(ShownText(hud->m_pTxtInfo), "Je ne sais pas lire ce signe.");
    EXPECT_EQ(page->GetCursorShape(), PUZZLE_CURSOR_ACTIVE);
    TakeLog("HUD_LOG");
    Click(CellName(9).c_str());
    Click(CellName(9).c_str());
    EXPECT_EQ(page->GetPicks()[0], 9);
    EXPECT_EQ(page->GetPicks()[1], -1);
    const std::string log = TakeLog("HUD_LOG");
    EXPECT_EQ(log.find("P_ButtonClick"), log.rfind("P_ButtonClick")) << log;
    MouseX = MouseY = 1;
    Step();
    EXPECT_FALSE(hud->m_pTxtInfo->m_bVisible);
    EXPECT_EQ(page->GetCursorShape(), PUZZLE_CURSOR_NORMAL);

    // Closed during its check, the page gives the cursor back.
    for (int32_t n : {1, 2, 3})
        Click(CellName(n).c_str());
    EXPECT_FALSE(CursorOn());
    Lua("StopPuzzleIm()");
    Step();
    EXPECT_TRUE(CursorOn());
    EXPECT_EQ(game->GetCurrentInterface(), hud);
}

TEST_F(PuzzleScreens, TheCabinetsTapsDrawerOpensTheFirstBoardAndSaysWhenSolved)
{
    ASSERT_EQ(Lua("SetStateLevel('Level1', 'Level1', 'Cabinet', '')"), 0);
    for (int i = 0; i < 50 && std::string(game->GetCurSceneName() ? game->GetCurSceneName() : "") != "Cabinet"; ++i)
        Step();
    Step(20);
    ASSERT_EQ(Lua("CABINET.ZoneClicNotify('DrawerTaps', 1, 1)"), 0);
    Step();
    auto* page = dynamic_cast<CRobinetInterface*>(game->GetCurrentInterface());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetBoard()->number, 25);
    for (int32_t n : {1, 6, 8, 15})
        Click(CellName(n).c_str());
    TakeLog("HUD_LOG");
    Step(12);
    EXPECT_EQ(game->GetCurrentInterface(), hud);
    CScriptValue value{};
    int kind = 0;
    ASSERT_EQ(Lua("CABINET_SOLVED = GameState.tapsSolved"), 0);
    ASSERT_TRUE(game->GetScriptManager()->GetValueWithName("CABINET_SOLVED", &kind, &value));
    EXPECT_EQ(kind, SCRIPT_VALUE_NUMBER);
    EXPECT_EQ(value.m_fNumber, 1.0f);
    Step(2);
    EXPECT_EQ(ShownText(hud->m_pActiveInfoArea), "L'\xE9nigme de ce tiroir est r\xE9solue.");
}

TEST_F(PuzzleScreens, TheIdeogramGridWantsItsThreeIdeogramsInAnyOrder)
{
    struct Case
    {
        std::vector<int32_t> picks;
        bool right;
    };
    // Cells 14, 7 and 8 carry the ideograms 13, 11 and 5.
    for (const Case& c : {Case{{14, 7, 8}, true}, Case{{8, 14, 7}, true}, Case{{14, 7, 9}, false},
                          Case{{0, 1, 2}, false}})
    {
        SCOPED_TRACE(::testing::PrintToString(c.picks));
        MouseX = MouseY = 1;
        Step();
        ASSERT_NE(Open("Ideogrammes"), nullptr);
        auto* page = dynamic_cast<CIdeogrammesInterface*>(game->GetCurrentInterface());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetBackground()->m_File, "jpg\\PT_ideogrammes.jpg");
        TakeLog("HUD_LOG");
        for (size_t i = 0; i < c.picks.size(); ++i)
        {
            const std::string cell = "IDEOGRAM(" + std::to_string(c.picks[i]) + ")";
            Click(cell.c_str());
            if (i + 1 < c.picks.size())
                Click(cell.c_str()); // a second click on a picked cell adds nothing
            EXPECT_EQ(page->GetPicks()[i], c.picks[i]);
        }
        EXPECT_FALSE(CursorOn());
        Step(8);
        EXPECT_EQ(TakeLog("SCENE_LOG").find("EndPuzzle"), std::string::npos);
        Step(2);
        EXPECT_TRUE(CursorOn());
        const std::string hudLog = TakeLog("HUD_LOG");
        if (c.right)
        {
            EXPECT_NE(TakeLog("SCENE_LOG").find("Ideogrammes:EndPuzzle:1;"), std::string::npos);
            Step();
            EXPECT_EQ(game->GetOpenPage(), nullptr);
            continue;
        }
        EXPECT_NE(hudLog.find("P_Echec:SoundEvent:0;"), std::string::npos) << hudLog;
        for (int32_t i = 0; i < CIdeogrammesInterface::PICKS; ++i)
            EXPECT_EQ(page->GetPicks()[i], -1);
        Lua("StopPuzzle()");
        Step();
    }
}

TEST_F(PuzzleScreens, TheCabinetsGridDrawerOpensTheIdeogramGrid)
{
    ASSERT_EQ(Lua("SetStateLevel('Level1', 'Level1', 'Cabinet', '')"), 0);
    for (int i = 0; i < 50 && std::string(game->GetCurSceneName() ? game->GetCurSceneName() : "") != "Cabinet"; ++i)
        Step();
    Step(20);
    ASSERT_EQ(Lua("CABINET.ZoneClicNotify('DrawerGrid', 1, 1)"), 0);
    Step();
    EXPECT_NE(dynamic_cast<CIdeogrammesInterface*>(game->GetCurrentInterface()), nullptr);
}

namespace
{
// The lever door's pulls: 'G' the left lever, 'D' the right one.
void PullLevers(const std::function<void(const char*)>& click, const std::string& pulls)
{
    for (char c : pulls)
        click(c == 'G' ? "Levier0" : "Levier1");
}

int32_t ShownFrame(CWidget* widget)
{
    auto* sprite = widget ? dynamic_cast<CSprItem*>(widget->m_pItem) : nullptr;
    return sprite ? sprite->GetCurrentFrame() : -1;
}
} // namespace

TEST_F(PuzzleScreens, TheLeverDoorFollowsThePullsAndEndsOneBarTickAfterTheLastNotch)
{
    struct Case
    {
        const char* pulls;
        std::vector<int32_t> positions; // after each pull
        const char* lastSound;
        int32_t restFrame; // where the bar comes to rest
        bool ends;
    };
    const Case cases[] = {
        {"GGDDGDD", {1, 2, 3, 4, 5, 6, 7}, "P_Serrure_Marche", 35, true},
        {"D", {0}, "P_Serrure_MarchePas", 0, false},
        {"GGG", {1, 2, 1}, "P_Serrure_Marche", 5, false},
        {"GD", {1, 0}, "P_Serrure_Marche", 0, false},
        // Pulled faster than the bar moves: position 7 is left before the bar rests on it.
        {"GGDDGDDG", {1, 2, 3, 4, 5, 6, 7, 6}, "P_Serrure_Marche", 30, false},
        {"DDGGD", {0, 0, 1, 2, 3}, "P_Serrure_Marche", 15, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pulls);
        MouseX = MouseY = 1;
        Step();
        ASSERT_NE(Open("PorteNez"), nullptr);
        auto* page = dynamic_cast<CPorteNezInterface*>(game->GetCurrentInterface());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetBackground()->m_File, "jpg\\E_Puzzle_nez_w33.jpg");
        ASSERT_EQ(ShownFrame(page->GetBar()), 0);
        TakeLog("HUD_LOG");
        TakeLog("SCENE_LOG");
        for (size_t i = 0; i < c.positions.size(); ++i)
        {
            PullLevers([this](const char* w) { Click(w); }, std::string(1, c.pulls[i]));
            EXPECT_EQ(page->GetPosition(), c.positions[i]) << "pull " << i;
        }
        const std::string sounds = TakeLog("HUD_LOG");
        EXPECT_NE(sounds.rfind(std::string(c.lastSound) + ":SoundEvent:0;"), std::string::npos) << sounds;
        if (c.pulls[0] == 'D')
        {
            EXPECT_EQ(sounds.find("P_Serrure_MarchePas:SoundEvent:0;"), sounds.find("P_Serrure_"));
        }

        // The bar moves a frame a tick (a frame of the test is a tick) and rests on its target.
        bool ended = false;
        int32_t lastShown = -1;
        for (int i = 0; i < 60 && !ended; ++i)
        {
            lastShown = ShownFrame(page->GetBar());
            EXPECT_EQ(lastShown, page->GetBarFrame());
            Step();
            ended = TakeLog("SCENE_LOG").find("PorteNez:EndPuzzle:1;") != std::string::npos;
        }
        EXPECT_EQ(ended, c.ends);
        if (c.ends)
        {
            // The tick before the end showed the last notch.
            EXPECT_EQ(lastShown, 35);
            Step();
            EXPECT_EQ(game->GetOpenPage(), nullptr);
            EXPECT_EQ(game->GetCurrentInterface(), hud);
            EXPECT_FALSE(CWarpItem::IsWarpLocked());
            continue;
        }
        EXPECT_EQ(page->GetBarTarget(), -1);
        EXPECT_EQ(ShownFrame(page->GetBar()), c.restFrame);
        // The last lever pulled is back at rest; one left by a pull on the other stays where it was.
        EXPECT_EQ(page->GetAnimatedLever(), -1);
        const std::string pulls = c.pulls;
        const int32_t last = pulls.back() == 'G' ? 0 : 1;
        EXPECT_EQ(ShownFrame(page->GetLever(last)), 0);
        if (pulls.find(pulls.back() == 'G' ? 'D' : 'G') != std::string::npos)
        {
            EXPECT_GT(ShownFrame(page->GetLever(1 - last)), 0);
        }
        Lua("StopPuzzle()");
        Step();
    }
}

TEST_F(PuzzleScreens, TheLeverDoorsLeverPlaysItsPullAndTheCursorShowsOverIt)
{
    ASSERT_NE(Open("PorteNez"), nullptr);
    auto* page = dynamic_cast<CPorteNezInterface*>(game->GetCurrentInterface());
    ASSERT_NE(page, nullptr);
    MoveTo(page->GetLever(1));
    EXPECT_EQ(page->GetCursorShape(), PUZZLE_CURSOR_ACTIVE);
    // A wrong first pull moves nothing but the lever, which plays its frames and comes back to 0.
    MouseButtons = 1;
    Step();
    MouseButtons = 0;
    EXPECT_EQ(page->GetAnimatedLever(), 1);
    EXPECT_EQ(page->GetBarTarget(), -1);
    std::vector<int32_t> frames;
    for (int i = 0; i < 40 && page->GetAnimatedLever() != -1; ++i)
    {
        Step();
        frames.push_back(ShownFrame(page->GetLever(1)));
    }
    ASSERT_GE(frames.size(), 2u);
    for (size_t i = 0; i + 1 < frames.size(); ++i)
        EXPECT_EQ(frames[i], int32_t(i) + 2) << "the first tick ran in the pull's own frame";
    EXPECT_EQ(frames.back(), 0);
    EXPECT_EQ(ShownFrame(page->GetBar()), 0);
    MouseX = MouseY = 1;
    Step();
    EXPECT_EQ(page->GetCursorShape(), PUZZLE_CURSOR_NORMAL);
    Lua("StopPuzzle()");
    Step();
}

// A bar picture of fewer frames than the notches still ends the puzzle: the bar's place is the
// page's, and the sprite shows only the frames it has.
class ShortBarPuzzleScreen : public PuzzleScreens
{
protected:
    void PrepareData() override
    {
        PuzzleScreens::PrepareData();
        test::WriteFile(dir / "Datas/CMN/CMN/Spr/E_Barre_puzzlew33.SPR", test::SprSquares(20));
    }
};

TEST_F(ShortBarPuzzleScreen, TheLeverDoorEndsWithABarOfFewerFrames)
{
    ASSERT_NE(Open("PorteNez"), nullptr);
    auto* page = dynamic_cast<CPorteNezInterface*>(game->GetCurrentInterface());
    ASSERT_NE(page, nullptr);
    auto* bar = dynamic_cast<CSprItem*>(page->GetBar()->m_pItem);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetFrameCount(), 20);
    TakeLog("SCENE_LOG");
    PullLevers([this](const char* w) { Click(w); }, "GGDDGDD");
    bool ended = false;
    for (int i = 0; i < 60 && !ended; ++i)
    {
        EXPECT_LT(bar->GetCurrentFrame(), 20);
        Step();
        ended = TakeLog("SCENE_LOG").find("PorteNez:EndPuzzle:1;") != std::string::npos;
    }
    EXPECT_TRUE(ended);
    Step();
    EXPECT_EQ(game->GetOpenPage(), nullptr);
}

TEST_F(PuzzleScreens, TheCabinetsLeverDrawerOpensTheLeverDoorAndOpensTheTempleDoorWhenSolved)
{
    ASSERT_EQ(Lua("SetStateLevel('Level1', 'Level1', 'Cabinet', '')"), 0);
    for (int i = 0; i < 50 && std::string(game->GetCurSceneName() ? game->GetCurSceneName() : "") != "Cabinet"; ++i)
        Step();
    Step(20);
    ASSERT_EQ(Lua("CABINET.ZoneClicNotify('DrawerLevers', 1, 1)"), 0);
    Step();
    ASSERT_NE(dynamic_cast<CPorteNezInterface*>(game->GetCurrentInterface()), nullptr);
    const int32_t qi = hud->GetQI();
    PullLevers([this](const char* w) { Click(w); }, "GGDDGDD");
    Step(40);
    EXPECT_EQ(game->GetCurrentInterface(), hud);
    float door = 0.0f;
    EXPECT_TRUE(CScriptFunction::GetGlobalNumber("ePorte40L", door));
    EXPECT_EQ(door, 1.0f);
    EXPECT_EQ(hud->GetQI(), qi + 10);
    EXPECT_EQ(ShownText(hud->m_pActiveInfoArea), "L'\xE9nigme de ce tiroir est r\xE9solue.");
}

TEST_F(PuzzleScreens, TheTelescopeReadsTheGlobalsAgainWhenTheDisplayIsRecreated)
{
    ASSERT_EQ(Lua("bQILunetteL = 1 eBanni1SurTerritoire = 0 ePorte40L = 0"), 0);
    ASSERT_NE(Open("LongueVue"), nullptr);
    auto* page = dynamic_cast<CLongueVueInterface*>(game->GetCurrentInterface());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->IsFigureShown());
    EXPECT_FALSE(page->IsDoorShown());
    Step(2);
    const int32_t state = page->GetCommentState();
    EXPECT_EQ(state, CLongueVueInterface::COMMENT_DONE);
    // The scripts moved on while the page was open: the items are built again from them, and
    // the in-game parts borrowed again; the comments go on where they were.
    ASSERT_EQ(Lua("function LuneIsBanni1SurTerritoire() eBanni1SurTerritoire = 1 end ePorte40L = 1"), 0);
    page->PreRefresh();
    EXPECT_EQ(Widget("BackToGame"), nullptr);
    page->Refresh();
    EXPECT_TRUE(page->IsFigureShown());
    EXPECT_TRUE(page->IsDoorShown());
    EXPECT_EQ(page->GetCommentState(), state);
    EXPECT_NE(page->FindOwnItem("JPGBackground"), nullptr);
    EXPECT_NE(page->FindOwnItem("SPR_Banni"), nullptr);
    CWidget* back = Widget("BackToGame");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->m_bVisible);
    Step();
    ASSERT_EQ(Lua("StopPuzzle()"), 0);
    Step(2);
    EXPECT_EQ(game->GetCurrentInterface(), hud);
}
