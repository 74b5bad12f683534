// The game end to end at the attic's telescope and the cabinet's control box: the first look
// through the telescope, the guardian's greeting over, shows the figure and the player comments in
// line 2026, then line 2025 once the first has ended (a screenshot with its subtitle); leaving
// tells the attic, and a second look says nothing. The control box then answers its arrows, its
// lumen display lit since the telescope set the lumen machine going: the needles set to 7 and 4
// light the beam's second picture and the lava display (a screenshot shows both displays) and the
// player remarks on it; one click on the close button while the remark is spoken leaves and
// reports "EndPuzzle" to the cabinet; the next visit finds the needles where they were left and
// the lava display lit, and a click on the close button leaves at once without a remark.
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "game/puzzles/BoitierDeCommande.h"
#include "game/puzzles/LongueVue.h"
#include "game/puzzles/PuzzleModules.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 120.0;
constexpr uint32_t WAIT_MS = 200;
// Longer than the figure's and the closing line's waits together.
constexpr uint32_t SECOND_LOOK_MS = 4000;

int g_step = 0;
e2e::Mark g_mark;
std::deque<std::string> g_clicks;
int g_clickPhase = 0;
std::string g_lines; // the telescope's lines in the order they played

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }
CGameInterface* Hud() { return Core() ? dynamic_cast<CGameInterface*>(Core()->GetMainInterface()) : nullptr; }
void Run(const char* script) { e2e::RunOrFail(script); }
CScreenModule* Screen() { return Core() ? dynamic_cast<CScreenModule*>(Core()->GetOpenPage()) : nullptr; }

std::string Text()
{
    CWidget* area = Hud()->m_pActiveInfoArea;
    if (!area || !area->m_bVisible || !area->m_pItem || area->m_pItem->GetKind() != KIND_TEXT)
        return "<hidden>";
    return static_cast<CTxtItem*>(area->m_pItem)->GetText().substr(0, 12);
}

CWidget* Widget(const std::string& name) { return e2e::PageWidget(name); }

void MoveTo(const std::string& name)
{
    CWidget* widget = Widget(name);
    if (!widget)
        Fail("no widget " + name);
    const float w = float(Core()->GetScreenWidth()), h = float(Core()->GetScreenHeight());
    e2e::MoveMouseTo(int((widget->m_X + widget->m_W / 2) * w), int((widget->m_Y + widget->m_H / 2) * h));
}

// Clicks the queued widgets one after the other; true once none is left.
bool ClickQueued() { return e2e::ClickQueuedWidgets(g_clicks, g_clickPhase, g_mark, WAIT_MS); }

// The displays as a player sees them: a point inside each, left of its word, lit in its colour
// (tools/datatool/PuzzleArt.cpp) or dark.
std::string Displays(const std::vector<uint32_t>& pixels)
{
    const uint32_t width = GetBackBuffer().width;
    const bool lumen = e2e::ShowsColour(pixels, width, 422, 325, 0xFAF096);
    const bool lava = e2e::ShowsColour(pixels, width, 422, 405, 0xE65A1E);
    return std::string("lumen ") + (lumen ? "lit" : "dark") + ", lava " + (lava ? "lit" : "dark");
}

std::string Shot(const char* name)
{
    const std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
    e2e::WritePicture(name, pixels, GetBackBuffer().width, GetBackBuffer().height);
    e2e::WriteShot(name, pixels, GetBackBuffer().width, GetBackBuffer().height);
    return Displays(pixels);
}

bool InScene(const char* name)
{
    const char* scene = Core()->IsCurLevel() ? Core()->GetCurSceneName() : nullptr;
    return scene && std::string(scene) == name && !Core()->IsTransitionRunning();
}

void Drive(CTimedTask*)
{
    CCore* core = Core();
    CGameInterface* hud = Hud();
    if (!core || !hud)
        return;
    auto* telescope = dynamic_cast<CLongueVueInterface*>(core->GetCurrentInterface());
    auto* box = dynamic_cast<CBoitierDeCommandeInterface*>(core->GetCurrentInterface());
    switch (g_step)
    {
    case 0:
        Run("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_3', 'Front')");
        g_step = 1;
        break;
    case 1:
        // The guardian's greeting is cut short; the player has asked him about the door since.
        if (!InScene("Warp_3"))
            return;
        Run("StopDialog() GameState.askedAbout = 5110");
        Run("E2E_SCENE = '' E2E_OLD_SCENE = WARP_3.ActionNotify function WARP_3.ActionNotify(i, a, d, v) "
            "if a == 'EndPuzzle' then E2E_SCENE = E2E_SCENE .. i .. ':' .. a .. ':' .. v .. ';' end "
            "return E2E_OLD_SCENE(i, a, d, v) end");
        Run("WARP_3.ZoneClicNotify('Window', 1, 1)");
        g_step = 2;
        break;
    case 2:
        if (!telescope)
            return;
        std::fprintf(stderr, "telescope: figure %s, door %s\n", telescope->IsFigureShown() ? "shown" : "hidden",
                     telescope->IsDoorShown() ? "open" : "closed");
        g_step = 3;
        break;
    case 3:
    {
        if (!telescope)
            Fail("the telescope closed during its comments");
        const int32_t line = telescope->GetCurrentLine();
        if (line != -1 && g_lines.find(std::to_string(line)) == std::string::npos)
        {
            g_lines += std::to_string(line) + " ";
            g_mark.Set();
        }
        if (line != 2025 || !g_mark.Waited(300))
            return;
        Shot("telescope-2025");
        std::fprintf(stderr, "lines %s; subtitle %s\n", g_lines.c_str(), Text().c_str());
        g_step = 4;
        break;
    }
    case 4:
        if (!telescope || telescope->GetCurrentLine() != -1 || hud->IsDialogPlaying())
            return;
        g_clicks = {"BackToGame"};
        g_mark.Set();
        g_step = 5;
        break;
    case 5:
        if (!ClickQueued() || Screen())
            return;
        std::fprintf(stderr, "left the telescope: %s first look %s\n", e2e::Evaluate("E2E_SCENE").c_str(),
                     e2e::Evaluate("bQILunetteL").c_str());
        Run("WARP_3.ZoneClicNotify('Window', 1, 1)");
        g_step = 6;
        break;
    case 6:
        if (!telescope)
            return;
        g_mark.Set();
        g_step = 7;
        break;
    case 7:
        if (!telescope)
            Fail("the telescope closed on the second look");
        if (telescope->GetCurrentLine() != -1 || hud->IsDialogPlaying())
            Fail("the second look speaks line " + std::to_string(telescope->GetCurrentLine()));
        if (!g_mark.Waited(SECOND_LOOK_MS))
            return;
        std::fprintf(stderr, "second look: no line\n");
        g_clicks = {"BackToGame"};
        g_step = 8;
        break;
    case 8:
        if (!ClickQueued() || Screen())
            return;
        Run("SetStateLevel('Level1', 'Level1', 'Cabinet', '')");
        g_step = 20;
        break;
    case 20:
        if (!InScene("Cabinet"))
            return;
        Run("E2E_SCENE = '' E2E_OLD_SCENE = CABINET.ActionNotify function CABINET.ActionNotify(i, a, d, v) "
            "if a == 'EndPuzzle' then E2E_SCENE = E2E_SCENE .. i .. ':' .. a .. ':' .. v .. ';' end "
            "return E2E_OLD_SCENE(i, a, d, v) end");
        Run("CABINET.ZoneClicNotify('DrawerControlBox', 1, 1)");
        g_step = 21;
        break;
    case 21:
        if (!box)
            return;
        g_mark.Set();
        g_step = 31;
        break;
    case 31:
        if (!box || !g_mark.Waited(WAIT_MS))
            return;
        std::fprintf(stderr, "control box: unlocked %s; %s\n", box->IsMirrorOk() && box->IsMachineOk() ? "yes" : "no",
                     Shot("controlbox-open").c_str());
        g_clicks.assign(7, "WFlecheD1");
        g_clicks.insert(g_clicks.end(), 4, "WFlecheD2");
        g_mark.Set();
        g_step = 22;
        break;
    case 22:
    {
        if (!box)
            Fail("the control box closed while its needles were set");
        if (!ClickQueued() || box->GetCurrentLine() != CBoitierDeCommandeInterface::LINE_BEAM)
            return;
        const std::string displays = Shot("controlbox-beam");
        std::fprintf(stderr, "needles %d %d; beam %s frame %d; %s; remark %s\n", box->GetLeftValue(),
                     box->GetRightValue(), box->GetBeam() && box->GetBeam()->IsVisible() ? "shown" : "hidden",
                     box->GetBeam() ? box->GetBeam()->GetCurrentFrame() : -1, displays.c_str(), Text().c_str());
        g_step = 23;
        break;
    }
    case 23:
        // While the remark is spoken (the cursor off), one click on "BackToGame" leaves.
        if (!box || !hud->IsDialogPlaying())
            Fail("the remark is not spoken");
        MoveTo("BackToGame");
        InjectMouseButton(0, true);
        InjectMouseButton(0, false);
        g_mark.Set();
        g_step = 24;
        break;
    case 24:
        if (Screen() && !g_mark.Waited(SECOND_LOOK_MS))
            return;
        std::fprintf(stderr, "left the control box during the remark: %s\n",
                     Screen() ? "no" : e2e::Evaluate("E2E_SCENE").c_str());
        Run("E2E_SCENE = '' CABINET.ZoneClicNotify('DrawerControlBox', 1, 1)");
        g_step = 25;
        break;
    case 25:
        if (!box)
            return;
        g_mark.Set();
        g_step = 30;
        break;
    case 30:
        if (!box || !g_mark.Waited(WAIT_MS))
            return;
        std::fprintf(stderr, "next visit: needles %d %d; %s\n", box->GetLeftValue(), box->GetRightValue(),
                     Shot("controlbox-again").c_str());
        g_clicks = {"BackToGame"};
        g_mark.Set();
        g_step = 26;
        break;
    case 26:
        // The beam lit and no line spoken: a click on "BackToGame" leaves without a remark.
        if (box && box->GetCurrentLine() != -1)
            Fail("leaving draws the remark");
        if (!ClickQueued() || (Screen() && !g_mark.Waited(SECOND_LOOK_MS)))
            return;
        std::fprintf(stderr, "left the control box at once: %s\n",
                     Screen() ? "no" : e2e::Evaluate("E2E_SCENE").c_str());
        Run("ExitGame()");
        g_step = 29;
        break;
    default:
        break;
    }
}

[[noreturn]] void RunGame() { e2e::RunGameApp({{"control box e2e failed", &g_step, 29, &Drive, DRIVER_LIMIT_SECONDS}}); }
} // namespace

TEST(EndToEnd, TheTelescopeCommentsOnceAndTheControlBoxLightsItsBeam)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    // The puzzle pages are laid out for 1024 x 768.
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\nbScreenResolution=2\r\nbUse32BitsScreen=1\r\n");

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "telescope: figure shown, door closed\n"
                "lines 2026 2025 ; subtitle Le temple, l\n"
                "left the telescope: LongueVue:EndPuzzle:1; first look 1\n"
                "second look: no line\n"
                "control box: unlocked yes; lumen lit, lava dark\n"
                "needles 7 4; beam shown frame 1; lumen lit, lava lit; remark Le faisceau \n"
                "left the control box during the remark: BoitierDeCommande:EndPuzzle:1;\n"
                "next visit: needles 7 4; lumen lit, lava lit\n"
                "left the control box at once: BoitierDeCommande:EndPuzzle:1;\n"
                "ended");
    SetProgramPath("");
}
