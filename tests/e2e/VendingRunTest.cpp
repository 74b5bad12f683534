// The scale and the vending machine end to end, with the mouse: a new game stocks the hall's
// machine and gives the player his money. In the cabinet the scale's drawer opens the scale; the
// insect's first words are skipped; three isotopes against three, none of them the light one
// (read from the page), balance and six isotopes are excluded (a screenshot); the light one
// against another finds it, the insect comments the two weighings (the scale waits for the line,
// its subtitle up as long as its voice and long enough to be read), the line's end ends the
// puzzle and the cabinet hears "EndPuzzle" and gives QI. In the hall the machine sells a lamp
// through the message box: the lamp joins the inventory, the money goes down on the counter; the
// game is saved, the player quits to the main menu, the machine is stocked again as a new game
// stocks it, and loading the save brings the machine back with one lamp less.
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "game/inventory/Inventory.h"
#include "game/puzzles/Balance.h"
#include "game/puzzles/DistribRegistry.h"
#include "game/puzzles/Distributeur.h"
#include "game/puzzles/PuzzleModules.h"
#include "resources/StringManager.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eSubtitles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 90.0;
constexpr uint32_t WAIT_MS = 150;

// One mouse action: go to the middle of a widget, or press, or release the first button.
struct Action
{
    enum Kind
    {
        MOVE,
        PRESS,
        RELEASE
    } kind;
    std::string widget;
};

int g_step = 0;
e2e::Mark g_mark;
std::deque<Action> g_actions;
int g_light = -1;
bool g_balanced = false;
int g_qiBefore = 0;
int g_moneyBefore = 0;

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }
CGameInterface* Hud() { return Core() ? dynamic_cast<CGameInterface*>(Core()->GetMainInterface()) : nullptr; }
void Run(const char* script) { e2e::RunOrFail(script); }
CScriptObject* Screen() { return Core() ? Core()->GetOpenPage() : nullptr; }
bool CursorOn() { return Core()->GetFlags().m_bCursorShown != 0; }

bool InScene(const char* name)
{
    CCore* core = Core();
    const char* scene = core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
    return scene && std::string(scene) == name && !core->IsTransitionRunning();
}

CWidget* Widget(const std::string& name) { return e2e::PageWidget(name); }

void Click(const std::string& widget)
{
    g_actions.push_back({Action::MOVE, widget});
    g_actions.push_back({Action::PRESS, ""});
    g_actions.push_back({Action::RELEASE, ""});
}

// An isotope carried from its cell and let go on a pan.
void Carry(int cell, const char* pan)
{
    g_actions.push_back({Action::MOVE, std::to_string(cell)});
    g_actions.push_back({Action::PRESS, ""});
    g_actions.push_back({Action::MOVE, pan});
    g_actions.push_back({Action::RELEASE, ""});
}

// The skip input, wherever the mouse is.
void Skip()
{
    g_actions.push_back({Action::PRESS, ""});
    g_actions.push_back({Action::RELEASE, ""});
}

// Plays the queued actions one after the other; true once none is left.
bool Act()
{
    if (g_actions.empty())
        return true;
    if (!g_mark.Waited(WAIT_MS))
        return false;
    const Action action = g_actions.front();
    g_actions.pop_front();
    if (action.kind == Action::MOVE)
    {
        CWidget* widget = Widget(action.widget);
        if (!widget)
            Fail("no widget " + action.widget);
        const float w = float(Core()->GetScreenWidth()), h = float(Core()->GetScreenHeight());
        InjectMouseMotion(int((widget->m_X + widget->m_W / 2) * w) - MouseX, int((widget->m_Y + widget->m_H / 2) * h) - MouseY);
    }
    else
        InjectMouseButton(0, action.kind == Action::PRESS);
    g_mark.Set();
    return false;
}

int Frame(const char* widget)
{
    CWidget* w = Widget(widget);
    auto* sprite = w ? dynamic_cast<CSprItem*>(w->m_pItem) : nullptr;
    return sprite ? sprite->GetCurrentFrame() : -1;
}

// The lines the scale's insect says, with their subtitles.
e2e::SubtitleWatch g_subtitles;

int Excluded(const CBalanceInterface& page)
{
    int count = 0;
    for (int i = 0; i < CBalanceInterface::ISOTOPES; ++i)
        count += page.GetIsotope(i).m_state == CBalanceInterface::STATE_EXCLUDED ? 1 : 0;
    return count;
}

void Drive(CTimedTask*)
{
    CCore* core = Core();
    CGameInterface* hud = Hud();
    if (!core || !hud)
        return;
    g_subtitles.Watch();
    auto* scale = dynamic_cast<CBalanceInterface*>(core->GetCurrentInterface());
    auto* machine = dynamic_cast<CDistributeurInterface*>(core->GetCurrentInterface());
    switch (g_step)
    {
    case 0:
        // What a new game does to the machine and the money, then the cabinet.
        Run("StockVendingMachine() bInGame = 1 LoadLevel('Lvl\\\\Level1.lvl') "
            "SetStateLevel('Level1', 'Level1', 'Cabinet', '')");
        g_step = 1;
        break;
    case 1:
        if (!InScene("Cabinet"))
            return;
        Run("E2E_SCENE = '' E2E_OLD_SCENE = CABINET.ActionNotify function CABINET.ActionNotify(i, a, d, v) "
            "if a == 'EndPuzzle' then E2E_SCENE = E2E_SCENE .. i .. ':' .. a .. ':' .. v .. ';' end "
            "return E2E_OLD_SCENE(i, a, d, v) end");
        g_qiBefore = hud->GetQI();
        Run("CABINET.ZoneClicNotify('DrawerScale', 1, 1)");
        g_step = 2;
        break;
    case 2:
        if (!scale || scale->GetDialogueLine() == -1)
            return;
        std::fprintf(stderr, "scale: the insect says %d\n", scale->GetDialogueLine());
        g_mark.Set();
        Skip();
        g_step = 3;
        break;
    case 3:
    {
        if (!Act() || !scale || scale->GetDialogueLine() != -1 || !CursorOn())
            return;
        // Three against three, none of them the light one.
        g_light = scale->GetLightIsotope();
        std::vector<int> others;
        for (int i = 0; i < CBalanceInterface::ISOTOPES; ++i)
            if (i != g_light)
                others.push_back(i);
        for (int i = 0; i < 3; ++i)
            Carry(others[size_t(i)], "LEFT");
        for (int i = 3; i < 6; ++i)
            Carry(others[size_t(i)], "RIGHT");
        Click("BUTTON");
        g_step = 4;
        break;
    }
    case 4:
        if (!Act() || !scale || scale->GetWeighings() != 1)
            return;
        g_balanced = Frame("SCREEN") == CBalanceInterface::SCREEN_BALANCED;
        g_step = 5;
        break;
    case 5:
    {
        // The pans empty, the cursor comes back: the six excluded isotopes stand crossed in their
        // cells. Then the light one against another left.
        if (!scale || !scale->GetLeftPan().empty() || !scale->GetRightPan().empty() || !CursorOn())
            return;
        e2e::WritePicture("scale-three-against-three", e2e::ReadBackBuffer(), GetBackBuffer().width,
                          GetBackBuffer().height);
        std::fprintf(stderr, "three against three: balanced %s, %d excluded, the light one %s\n",
                     g_balanced ? "yes" : "no", Excluded(*scale),
                     scale->GetIsotope(g_light).m_state == CBalanceInterface::STATE_UNDECIDED ? "undecided" : "decided");
        int other = -1;
        for (int i = 0; i < CBalanceInterface::ISOTOPES && other < 0; ++i)
            if (i != g_light && scale->GetIsotope(i).m_state == CBalanceInterface::STATE_UNDECIDED)
                other = i;
        Carry(other, "RIGHT");
        Carry(g_light, "LEFT");
        Click("BUTTON");
        g_mark.Set();
        g_step = 7;
        break;
    }
    case 7:
        if (!Act() || !scale || scale->GetDialogueLine() == -1)
            return;
        std::fprintf(stderr, "weighed %d times: found %s, the insect says %d\n", scale->GetWeighings(),
                     scale->GetIsotope(g_light).m_state == CBalanceInterface::STATE_FOUND ? "the light one" : "another",
                     scale->GetDialogueLine());
        e2e::WritePicture("scale-two-weighings", e2e::ReadBackBuffer(), GetBackBuffer().width,
                          GetBackBuffer().height);
        g_mark.Set();
        g_step = 8;
        break;
    case 8:
        // The line is heard to its end: the scale waits for it before it closes.
        if (!Act() || Screen() || e2e::Evaluate("E2E_SCENE").empty())
            return;
        {
            const std::string unreadable = g_subtitles.Unreadable();
            std::fprintf(stderr, "the insect's lines: the two weighings' %s; %s\n",
                         g_subtitles.Saw(core->GetStringManager()->GetString(3069)) ? "seen" : "not seen",
                         unreadable.empty() ? "every line up long enough to be read" : unreadable.c_str());
        }
        g_mark.Set();
        g_step = 9;
        break;
    case 9:
        if (!g_mark.Waited(1500))
            return;
        std::fprintf(stderr, "cabinet: %s QI %s, solved %s\n", e2e::Evaluate("E2E_SCENE").c_str(),
                     hud->GetQI() > g_qiBefore ? "up" : "unchanged", e2e::Evaluate("GameState.scaleSolved").c_str());
        Run("SetStateLevel('Level1', 'Level1', 'Warp_1', '')");
        g_step = 10;
        break;
    case 10:
        if (!InScene("Warp_1"))
            return;
        Run("WARP_1.ZoneClicNotify('Distrib', 1, 1)");
        g_step = 11;
        break;
    case 11:
        if (!machine)
            return;
        g_moneyBefore = machine->GetMoney();
        std::fprintf(stderr, "machine: money %d, lamps %d\n", g_moneyBefore, DistribGetObjectStock("Lampe"));
        g_mark.Set();
        Click("objdistrib(Lampe 1 0)");
        g_step = 12;
        break;
    case 12:
        if (!Act() || !core->GetOpenPage() || core->GetOpenPage()->GetName() != "MsgBox")
            return;
        Click("MsgBox_Button1");
        g_step = 13;
        break;
    case 13:
        if (!Act() || !machine || CountObject("Lampe") != 1)
            return;
        g_mark.Set();
        g_step = 14;
        break;
    case 14:
        if (!g_mark.Waited(1500) || !machine)
            return;
        e2e::WritePicture("vending-bought", e2e::ReadBackBuffer(), GetBackBuffer().width, GetBackBuffer().height);
        std::fprintf(stderr, "bought: lamps held %d, money %d -> %d, counter %d, lamps left %d\n", CountObject("Lampe"),
                     g_moneyBefore, machine->GetMoney(), hud->m_Argent.m_nValue, DistribGetObjectStock("Lampe"));
        // The machine says what it gave.
        std::fprintf(stderr, "the text area: %s\n", e2e::PartText(hud->m_pActiveInfoArea, "hidden").c_str());
        Click("BackToGame");
        g_step = 15;
        break;
    case 15:
        if (!Act() || Screen())
            return;
        Run("SLOTS.Register() UpdateTextSav('Ada') R = SaveGameSav(1, 'Distributeur')");
        std::fprintf(stderr, "saved: %s\n", e2e::Evaluate("R").c_str());
        Run("SLOTS.MainMenu()");
        g_step = 16;
        break;
    case 16:
        if (!core->GetOpenPage() || core->GetOpenPage()->GetName() != "Menus")
            return;
        // A new game would stock the machine again. The menu closes, as its load page closes it.
        Run("StockVendingMachine()");
        std::fprintf(stderr, "in the menu, the machine stocked again: lamps %d\n", DistribGetObjectStock("Lampe"));
        Run("StopPuzzle() UpdateTextSav('Ada') R = SLOTS.Load(1)");
        g_step = 17;
        break;
    case 17:
        if (!core->IsCurLevel() || !core->GetCurSceneName() || core->IsTransitionRunning() || Screen())
            return;
        std::fprintf(stderr, "loaded (%s): lamps %d, money %s\n", e2e::Evaluate("R").c_str(), DistribGetObjectStock("Lampe"),
                     e2e::Evaluate("GameState.money").c_str());
        Run("ExitGame()");
        g_step = 18;
        break;
    default: break;
    }
}

[[noreturn]] void RunGame() { e2e::RunGameApp({{"vending e2e failed", &g_step, 18, &Drive, DRIVER_LIMIT_SECONDS}}); }
} // namespace

TEST(EndToEnd, TheScaleSolvedAndALampBoughtKeptByASave)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "scale: the insect says 3060\n"
                "three against three: balanced yes, 6 excluded, the light one undecided\n"
                "weighed 2 times: found the light one, the insect says 3069\n"
                "the insect's lines: the two weighings' seen; every line up long enough to be read\n"
                "cabinet: Balance:EndPuzzle:1; QI up, solved 1\n"
                "machine: money 200, lamps 2\n"
                "bought: lamps held 1, money 200 -> 155, counter 155, lamps left 1\n"
                "the text area: Le distributeur vous donne une lampe \xE0 huile : elle est dans l'inventaire\\.\n"
                "saved: 0\n"
                "in the menu, the machine stocked again: lamps 2\n"
                "loaded \\(0\\): lamps 1, money 155\n"
                "ended");
    SetProgramPath("");
}
