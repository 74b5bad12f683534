// The game end to end on its documents and the attic door: the attic chest's close-up opens the torn letter
// (a screenshot: the picture centred on black, the whole letter in the text area, no arrow to find a rest
// of it by), "BackToGame" leaves it. The uncle's notebook on the workshop's
// shelf teaches the signs that the cabinet's sign grid names in its text area: the grid is solved by reading
// each sign under the pointer. In the cabinet of puzzles the taps, which say what they ask and whose water
// taps now read as water, are played wrong (the failure sound, every button released) then right (the cabinet
// hears "EndPuzzle", the in-game interface and the view come back), and the levers pulled G, G, D, D, G, D, D
// end the lever door a bar tick after its last notch; the attic door without the long strap says it is stuck;
// with the strap in hand it opens the keypad, whose question is read from the page's digits, the answer built
// with "BAR" and "POINT" and submitted (a screenshot while the diode blinks), and the ending cut-scene
// starts.
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/app/GameApp.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "game/puzzles/ClavierNumerique.h"
#include "game/puzzles/Ideogrammes.h"
#include "game/puzzles/PorteNez.h"
#include "game/puzzles/PuzzleModules.h"
#include "game/puzzles/Robinet.h"
#include "game/puzzles/ZoomPages.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "resources/StringManager.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "support/WidgetText.h"
#include "views/WarpItem.h"
#include "E2eDriver.h"
#include "E2eGame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 90.0;
constexpr uint32_t WAIT_MS = 250;

int g_step = 0;
e2e::Mark g_mark;
std::deque<std::string> g_clicks; // widgets still to click, in order
int g_clickPhase = 0;
std::string g_question;
std::string g_partsBefore;
bool g_sawLastNotch = false;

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
    return static_cast<CTxtItem*>(area->m_pItem)->GetText().substr(0, 13);
}

CWidget* Widget(const std::string& name) { return e2e::PageWidget(name); }


// Clicks the queued widgets one after the other; true once none is left.
bool ClickQueued() { return e2e::ClickQueuedWidgets(g_clicks, g_clickPhase, g_mark, WAIT_MS); }

void QueueDigit(const char* place, int digit)
{
    g_clicks.push_back(place);
    for (int i = 0; i < digit / 5; ++i)
        g_clicks.push_back("BAR");
    for (int i = 0; i < digit % 5; ++i)
        g_clicks.push_back("POINT");
}

int Frame(const char* widget)
{
    CWidget* w = Widget(widget);
    auto* sprite = w ? dynamic_cast<CSprItem*>(w->m_pItem) : nullptr;
    return sprite ? sprite->GetCurrentFrame() : -1;
}

// The in-game interface's lasting parts (not its text areas, where the cabinet's message shows).
std::string HudParts(CGameInterface* hud)
{
    std::string out;
    for (CWidget* part : {hud->m_pBackToGame, static_cast<CWidget*>(hud->m_pInHand), static_cast<CWidget*>(hud->m_pTaken)})
        out += part && part->m_bVisible ? '1' : '0';
    return out;
}

std::string Cell(int n) { return "CASEROBINET(" + std::to_string(n) + ")"; }

std::string String(int id)
{
    const char* text = Core()->GetStringManager()->GetString(uint32_t(id));
    return text ? text : "";
}
// The meaning that the information line gives of a learned sign ("Ce signe veut dire : Voir").
std::string Meaning(const std::string& line)
{
    const std::string known = String(3834) + " ";
    return line.rfind(known, 0) == 0 ? line.substr(known.size()) : "";
}

// The sign grid as a player reads it: the pointer rests on each cell in turn and the information
// line says what the cell's sign means.
int g_hovered = 0;
std::map<std::string, int> g_readCells; // meaning -> cell
bool ReadGrid(CGameInterface* hud)
{
    if (g_hovered > 0 && !g_mark.Waited(WAIT_MS))
        return false;
    if (g_hovered > 0)
    {
        const std::string meaning = Meaning(test::ShownText(hud->m_pTxtInfo));
        if (!meaning.empty())
            g_readCells[meaning] = g_hovered - 1;
    }
    if (g_hovered == 16)
        return true;
    int x = 0, y = 0;
    CWidget* cell = Widget(("IDEOGRAM(" + std::to_string(g_hovered) + ")").c_str());
    if (!cell)
        Fail("the grid has no cell " + std::to_string(g_hovered));
    e2e::ClickPoint(cell, x, y);
    e2e::MoveMouseTo(x, y);
    ++g_hovered;
    g_mark.Set();
    return false;
}

// The screenshot, and whether the pixel is black.
bool Black(const std::vector<uint32_t>& pixels, int x, int y)
{
    return (pixels[size_t(y) * GetBackBuffer().width + size_t(x)] & 0xFFFFFFu) == 0;
}

void Drive(CTimedTask*)
{
    CCore* core = Core();
    CGameInterface* hud = Hud();
    if (!core || !hud)
        return;
    switch (g_step)
    {
    case 0:
        Run("LoadLevel('Lvl\\\\Level1.lvl') GameState.chestStoryTold = 1 SetStateLevel('Level1', 'Level1', 'Closeup', '')");
        g_step = 1;
        break;
    case 1:
    {
        // The chest's close-up, its story told before, opens the torn letter; it is looked at once
        // it is drawn.
        CScreenModule* screen = Screen();
        if (!screen || screen->GetName() != "ZP3Zoomer" || core->IsTransitionRunning())
            return;
        g_mark.Set();
        g_step = 2;
        break;
    }
    case 2:
    {
        if (!g_mark.Waited(500))
            return;
        const std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
        e2e::WritePicture("puzzle-letter", pixels, GetBackBuffer().width, GetBackBuffer().height);
        const int w = int(GetBackBuffer().width), h = int(GetBackBuffer().height);
        const std::string letter = test::ShownText(hud->m_pActiveInfoArea);
        std::fprintf(stderr, "letter: margin %s, picture %s; text %s; its torn half %s; down arrow %s\n",
                     Black(pixels, 10, h / 2) ? "black" : "not black", Black(pixels, w / 2, h / 3) ? "black" : "drawn",
                     Text().c_str(), letter.find("... ajoutez") != std::string::npos ? "shown" : "missing",
                     hud->m_pTxtDown->m_bVisible && hud->m_pTxtDown->m_bEnabled ? "enabled" : "off");
        g_clicks = {"BackToGame"};
        g_step = 5;
        break;
    }
    case 5:
        if (!ClickQueued() || Screen())
            return;
        std::fprintf(stderr, "letter closed\n");
        Run("SetStateLevel('Level1', 'Level1', 'Cabinet', '')");
        g_step = 20;
        break;
    case 6:
    {
        const char* scene = core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
        if (!scene || std::string(scene) != "Warp_3" || core->IsTransitionRunning() || hud->IsDialogPlaying())
            return;
        // Without the long strap the door stays shut.
        Run("StopDialog() WARP_3.ZoneClicNotify('AtticDoor', 1, 1)");
        std::fprintf(stderr, "door without the strap: %s\n", Text().c_str());
        Run("INTERFACE.TakeObject('SangleLongue') WARP_3.ZoneClicNotify('AtticDoor', 1, 1)");
        g_step = 7;
        break;
    }
    case 7:
    {
        auto* page = dynamic_cast<CClavierNumeriqueInterface*>(core->GetCurrentInterface());
        if (!page)
            return;
        // The question as the page's two digits show it: twenties, units.
        const int twenties = Frame("QUESTION(0)"), units = Frame("QUESTION(1)");
        std::fprintf(stderr, "keypad: the question read from the page is the question asked: %s\n",
                     twenties == page->GetQuestionTwenties() && units == page->GetQuestionUnits() ? "yes" : "no");
        QueueDigit("ANSWER(0)", twenties);
        QueueDigit("ANSWER(1)", units + 6);
        g_clicks.push_back("CANCEL");
        g_mark.Set();
        g_step = 8;
        break;
    }
    case 8:
    {
        if (!ClickQueued())
            return;
        auto* page = dynamic_cast<CClavierNumeriqueInterface*>(core->GetCurrentInterface());
        if (!page)
            Fail("the keypad closed before its check");
        std::fprintf(stderr, "answer %d %d submitted\n", page->GetAnswerTwenties(), page->GetAnswerUnits());
        g_step = 9;
        break;
    }
    case 9:
    {
        CWidget* diode = Widget("DIODE");
        if (!diode || !diode->m_bVisible)
            return;
        e2e::WritePicture("puzzle-diode", e2e::ReadBackBuffer(), GetBackBuffer().width, GetBackBuffer().height);
        std::fprintf(stderr, "diode blinks, frame %d\n", Frame("DIODE"));
        g_step = 10;
        break;
    }
    case 10:
        if (!core->IsVideoPlaying())
            return;
        std::fprintf(stderr, "ending starts; door open %s\n", e2e::Evaluate("GameState.atticDoorOpen").c_str());
        Run("ExitGame()");
        g_step = 11;
        break;
    case 20:
    {
        const char* scene = core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
        if (!scene || std::string(scene) != "Cabinet" || core->IsTransitionRunning())
            return;
        // The cabinet's script and the in-game interface's script record what reaches them.
        Run("E2E_SCENE = '' E2E_OLD_SCENE = CABINET.ActionNotify function CABINET.ActionNotify(i, a, d, v) "
            "if a == 'EndPuzzle' then E2E_SCENE = E2E_SCENE .. i .. ':' .. a .. ':' .. v .. ';' end return E2E_OLD_SCENE(i, a, d, v) end");
        Run("E2E_SOUNDS = '' E2E_OLD_HUD = INTERFACE.ActionNotify function INTERFACE.ActionNotify(i, a, d, v) "
            "if a == 'SoundEvent' then E2E_SOUNDS = E2E_SOUNDS .. i .. ';' end return E2E_OLD_HUD(i, a, d, v) end");
        // The workshop's shelf, where the uncle's notebook lies open.
        Run("StartPuzzle('ZoomLivresFormules')");
        g_step = 30;
        break;
    }
    case 30:
        if (!dynamic_cast<CZoomLivresFormulesInterface*>(core->GetCurrentInterface()))
            return;
        std::fprintf(stderr, "shelf: %s\n", test::ShownText(hud->m_pActiveInfoArea).substr(0, 35).c_str());
        g_clicks = {"BackToGame"};
        g_step = 31;
        break;
    case 31:
        if (!ClickQueued() || Screen())
            return;
        Run("CABINET.ZoneClicNotify('DrawerGrid', 1, 1)");
        g_step = 32;
        break;
    case 32:
        if (!dynamic_cast<CIdeogrammesInterface*>(core->GetCurrentInterface()))
            return;
        std::fprintf(stderr, "grid: %s\n", test::ShownText(hud->m_pActiveInfoArea).substr(0, 44).c_str());
        g_mark.Set();
        g_step = 33;
        break;
    case 33:
    {
        if (!ReadGrid(hud))
            return;
        // The three signs that the grid's text names, by their meanings.
        std::string read;
        for (int meaning : {2090, 2088, 2082})
        {
            const auto cell = g_readCells.find(String(meaning));
            if (cell == g_readCells.end())
                Fail("no cell reads " + String(meaning));
            read += (read.empty() ? "" : ", ") + cell->first + " " + std::to_string(cell->second);
            g_clicks.push_back("IDEOGRAM(" + std::to_string(cell->second) + ")");
        }
        std::fprintf(stderr, "grid read: %s\n", read.c_str());
        g_mark.Set();
        g_step = 34;
        break;
    }
    case 34:
        if (!ClickQueued() || Screen())
            return;
        std::fprintf(stderr, "grid solved: %s\n", e2e::Evaluate("E2E_SCENE").c_str());
        Run("E2E_SCENE = ''");
        g_partsBefore = HudParts(hud);
        Run("CABINET.ZoneClicNotify('DrawerTaps', 1, 1)");
        g_step = 21;
        break;
    case 21:
    {
        if (!dynamic_cast<CRobinetInterface*>(core->GetCurrentInterface()))
            return;
        std::fprintf(stderr, "taps: %s\n", test::ShownText(hud->m_pActiveInfoArea).substr(0, 42).c_str());
        CWidget* tap = Widget(Cell(3).c_str());
        int x = 0, y = 0;
        e2e::ClickPoint(tap, x, y);
        e2e::MoveMouseTo(x, y);
        g_mark.Set();
        g_step = 35;
        break;
    }
    case 35:
        if (!g_mark.Waited(WAIT_MS))
            return;
        std::fprintf(stderr, "tap 3 reads: %s\n", Meaning(test::ShownText(hud->m_pTxtInfo)).c_str());
        // Cell 3 carries the same ideogram as the answer's cell 15, but is not the answer: the
        // plan on the wall does not link it to the pipe.
        g_clicks = {Cell(1), Cell(3), Cell(6), Cell(8)};
        g_mark.Set();
        g_step = 22;
        break;
    case 22:
    {
        if (!ClickQueued() || e2e::Evaluate("E2E_SOUNDS").find("P_Echec;") == std::string::npos)
            return;
        auto* page = dynamic_cast<CRobinetInterface*>(core->GetCurrentInterface());
        if (!page)
            Fail("the taps closed after a wrong answer");
        bool released = true;
        for (int n : {1, 3, 6, 8})
            released = released && Frame(Cell(n).c_str()) == 2 * n && page->GetPicks()[0] == -1;
        std::fprintf(stderr, "taps wrong: P_Echec, buttons %s\n", released ? "released" : "still down");
        g_clicks = {Cell(15), Cell(8), Cell(6), Cell(1)};
        g_step = 23;
        break;
    }
    case 23:
    {
        if (!ClickQueued() || Screen())
            return;
        if (Text() == "<hidden>")
            return; // the cabinet's message comes a frame after the screen closes
        std::fprintf(stderr, "taps right: %s parts %s; view %s; message %s\n", e2e::Evaluate("E2E_SCENE").c_str(),
                     HudParts(hud) == g_partsBefore ? "as before" : (g_partsBefore + " -> " + HudParts(hud)).c_str(),
                     CWarpItem::IsWarpLocked() ? "still locked" : "turning", Text().c_str());
        Run("E2E_SCENE = '' CABINET.ZoneClicNotify('DrawerLevers', 1, 1)");
        g_step = 24;
        break;
    }
    case 24:
        if (!dynamic_cast<CPorteNezInterface*>(core->GetCurrentInterface()))
            return;
        g_clicks = {"Levier0", "Levier0", "Levier1", "Levier1", "Levier0", "Levier1", "Levier1"};
        g_mark.Set();
        g_step = 25;
        break;
    case 25:
    {
        ClickQueued();
        const std::string ended = e2e::Evaluate("E2E_SCENE");
        if (ended.empty())
        {
            // The bar shows its last notch on one tick and comes to rest, ending the puzzle, on the next.
            g_sawLastNotch = g_sawLastNotch || Frame("Barre") == 35;
            return;
        }
        std::fprintf(stderr, "levers: last notch shown %s the end; %s\n", g_sawLastNotch ? "before" : "not before",
                     ended.c_str());
        g_clicks.clear();
        g_clickPhase = 0;
        InjectMouseButton(0, false);
        g_step = 26;
        break;
    }
    case 26:
        if (Screen())
            return;
        Run("SetStateLevel('Level1', 'Level1', 'Warp_3', 'Front')");
        g_step = 6;
        break;
    default: break;
    }
}

[[noreturn]] void RunGame() { e2e::RunGameApp({{"puzzle e2e failed", &g_step, 11, &Drive, DRIVER_LIMIT_SECONDS}}); }
} // namespace

TEST(EndToEnd, DocumentsCloseUpAndTheAtticKeypad)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "letter: margin black, picture drawn; text Mon cher ami,; its torn half shown; down arrow off\n"
                "letter closed\n"
                "shelf: Les livres de formules de l'oncle. \n"
                "grid: Trois signes ouvrent ce tiroir : voir, terre\n"
                "grid read: Voir 14, Terre 7, Mort 8\n"
                "grid solved: Ideogrammes:EndPuzzle:1;\n"
                "taps: Ouvrez les quatre robinets d'eau reli.s au\n"
                "tap 3 reads: Eau\n"
                "taps wrong: P_Echec, buttons released\n"
                "taps right: Robinet:EndPuzzle:1; parts as before; view turning; message L'.nigme de c\n"
                "levers: last notch shown before the end; PorteNez:EndPuzzle:1;\n"
                "door without the strap: La porte est \n"
                "keypad: the question read from the page is the question asked: yes\n"
                "answer [0-9]+ [0-9]+ submitted\n"
                "diode blinks, frame 0\n"
                "ending starts; door open 1\n"
                "ended");
    SetProgramPath("");
}
