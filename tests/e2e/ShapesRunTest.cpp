// The game end to end on two drawers of the cabinet of puzzles. The shapes: the page script asks
// level 1 with numbered shapes; each problem is worked out from the diodes the page lights (their
// signs beside the shapes' numbers) and answered by pressing the shape of the result; two right
// answers raise the level to 2 (its second light shines), then a wrong one lowers the shutter by
// the level and the level with it (screenshots before and after), then five right ones open it,
// the four lights shining before the last, and the cabinet hears "EndPuzzle"; its drawer then
// shows its seal, and no other drawer does. The harmonic educator at level 0, played from what it
// shows: each lunar key is clicked and, once its note has ended, the text area names the note (the
// note heard), then the sign key of that rank is clicked, which plays the same note; sixteen pairs
// without error end it with "EndPuzzle", level 4 and QI 40 on top of the cabinet's 10.
// Both pages say in the text area what they ask; the shapes' fourth level says in what order its
// signs are read.
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/app/GameApp.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "game/puzzles/EducateurHarmonique.h"
#include "game/puzzles/Polygones.h"
#include "game/puzzles/PuzzleModules.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "resources/StringManager.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "sound/SoundManager.h"
#include "support/TestSupport.h"
#include "support/WidgetText.h"
#include "E2eDriver.h"
#include "E2eGame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 150.0;
constexpr uint32_t WAIT_MS = 150;

int g_step = 0;
e2e::Mark g_mark;
std::deque<std::string> g_clicks;
int g_clickPhase = 0;
int g_answers = 0;         // shapes answered so far
int g_progressBefore = 0;  // the shutter before the answer being judged
int g_qiBefore = 0;
int g_lunarKey = 0;        // the educator's lunar key being paired
int g_heard = -1;          // the note that key was heard to play
int g_notesMisnamed = 0;   // notes whose shown name was not the note heard

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }
CGameInterface* Hud() { return Core() ? dynamic_cast<CGameInterface*>(Core()->GetMainInterface()) : nullptr; }
void Run(const char* script) { e2e::RunOrFail(script); }
CScreenModule* Screen() { return Core() ? dynamic_cast<CScreenModule*>(Core()->GetOpenPage()) : nullptr; }

CWidget* Widget(const std::string& name) { return e2e::PageWidget(name); }


// Clicks the queued widgets one after the other; true once none is left.
bool ClickQueued() { return e2e::ClickQueuedWidgets(g_clicks, g_clickPhase, g_mark, WAIT_MS); }

CPolygonesInterface* Shapes() { return dynamic_cast<CPolygonesInterface*>(Core()->GetCurrentInterface()); }
CEducateurHarmoniqueInterface* Educator()
{
    return dynamic_cast<CEducateurHarmoniqueInterface*>(Core()->GetCurrentInterface());
}

// The problem as the player reads it: each lit diode's sign applied to the number of the shape it
// stands beside, sums first, products from 1 then divided.
int WorkOut(CPolygonesInterface& page)
{
    int sum = 0, product = 1, divisor = 1;
    bool multiplies = false;
    for (int slot = 0; slot < CPolygonesInterface::SLOTS; ++slot)
    {
        CSprItem* diode = page.GetOpDiode(slot);
        if (!diode || !diode->IsVisible())
            continue;
        const int n = CPolygonesInterface::SLOT_NUMBERS[slot];
        switch (diode->GetCurrentFrame() - 4 * slot)
        {
        case 0: sum -= n; break;
        case 1: sum += n; break;
        case 2: product *= n; multiplies = true; break;
        default: divisor *= n; multiplies = true; break;
        }
    }
    return multiplies ? product / divisor : sum;
}

// The shape showing a number.
std::string ShapeShowing(int number)
{
    for (int slot = 0; slot < CPolygonesInterface::SLOTS; ++slot)
        if (CPolygonesInterface::SLOT_NUMBERS[slot] == number)
            return "WForme2" + std::to_string(slot);
    Fail("no shape shows " + std::to_string(number));
}

int Shutter(CPolygonesInterface& page) { return page.GetShutter() ? page.GetShutter()->GetCurrentFrame() : -1; }

// The shot's level lights that shine (the middle of light n in its blue, tools/datatool/PuzzleArt.cpp).
std::string Shot(const char* name)
{
    const std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
    e2e::WriteShot(name, pixels, GetBackBuffer().width, GetBackBuffer().height);
    std::string lit;
    for (int n = 0; n < 4; ++n)
        if (e2e::ShowsColour(pixels, GetBackBuffer().width, 323, 133 + 44 * n, 0x468CFF))
            lit += " " + std::to_string(n + 1);
    return lit;
}

// The note that a lunar key plays, as heard: the one playing whose ideogram key is not solved yet.
int HeardNote(CEducateurHarmoniqueInterface& page)
{
    int heard = -1;
    for (int note = 0; note < CEducateurHarmoniqueInterface::KEYS; ++note)
        if (page.GetIdeogramState(note) != CEducateurHarmoniqueInterface::KEY_SOLVED &&
            page.GetSoundManager()->IsSndPlaying(CEducateurHarmoniqueInterface::NoteName(note)))
        {
            if (heard != -1)
                Fail("two notes heard at once");
            heard = note;
        }
    return heard;
}

// Whether any of the sixteen notes still sounds.
bool NoteSounding(CEducateurHarmoniqueInterface& page)
{
    for (int note = 0; note < CEducateurHarmoniqueInterface::KEYS; ++note)
        if (page.GetSoundManager()->IsSndPlaying(CEducateurHarmoniqueInterface::NoteName(note)))
            return true;
    return false;
}

std::string TextArea() { return test::ShownText(Hud() ? Hud()->m_pActiveInfoArea : nullptr); }

// The note that the text area names (the educator's texts, one a note from the lowest), or -1.
int ShownNote()
{
    for (int note = 0; note < CEducateurHarmoniqueInterface::KEYS; ++note)
    {
        const char* text = Core()->GetStringManager()->GetString(uint32_t(7410 + note));
        if (text && *text && TextArea() == text)
            return note;
    }
    return -1;
}

// Where each drawer's seal lies on the cabinet's picture (sample/views.cmake): a point of its green.
struct Seal
{
    const char* drawer;
    int x, y;
};
const Seal kSeals[] = {{"taps", 420, 76},    {"grid", 900, 76},      {"levers", 420, 348},
                       {"shapes", 900, 348}, {"educator", 420, 580}, {"scale", 900, 580}};

void Drive(CTimedTask*)
{
    CCore* core = Core();
    CGameInterface* hud = Hud();
    if (!core || !hud)
        return;
    switch (g_step)
    {
    case 0:
        Run("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Cabinet', '')");
        g_step = 1;
        break;
    case 1:
    {
        const char* scene = core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
        if (!scene || std::string(scene) != "Cabinet" || core->IsTransitionRunning())
            return;
        Run("E2E_SCENE = '' E2E_OLD_SCENE = CABINET.ActionNotify function CABINET.ActionNotify(i, a, d, v) "
            "if a == 'EndPuzzle' then E2E_SCENE = E2E_SCENE .. i .. ':' .. a .. ':' .. v .. ';' end return E2E_OLD_SCENE(i, a, d, v) end");
        g_qiBefore = hud->GetQI();
        Run("CABINET.ZoneClicNotify('DrawerShapes', 1, 1)");
        g_step = 2;
        break;
    }
    case 2:
    {
        CPolygonesInterface* page = Shapes();
        if (!page)
            return;
        CWidget* numbered = Widget("WForme20");
        std::fprintf(stderr, "shapes: level %d, numbers %s; %s\n", page->GetLevel(),
                     numbered && numbered->m_bVisible ? "shown" : "hidden", TextArea().substr(0, 38).c_str());
        g_step = 3;
        break;
    }
    case 3:
    {
        // The next answer: the third is wrong on purpose, the others right.
        CPolygonesInterface* page = Shapes();
        if (!page)
            Fail("the shapes closed early");
        if (page->IsAnswerPending())
            return;
        const int result = WorkOut(*page);
        if (page->GetProblem() && result != page->GetProblem()->result)
            Fail("the diodes do not give the problem's result");
        const bool wrong = g_answers == 2;
        if (wrong)
        {
            const std::string lit = Shot("shapes-before-wrong");
            std::fprintf(stderr, "shutter before the wrong answer: %d, level %d, lights%s\n", Shutter(*page),
                         page->GetLevel(), lit.c_str());
        }
        int answer = result;
        if (wrong)
            answer = result == 12 ? 11 : result + 1;
        g_progressBefore = Shutter(*page);
        g_clicks = {ShapeShowing(answer)};
        g_mark.Set();
        g_step = 4;
        break;
    }
    case 4:
    {
        if (!ClickQueued())
            return;
        CPolygonesInterface* page = Shapes();
        if (!page)
            Fail("the shapes closed before the judgement");
        if (page->IsAnswerPending())
            return;
        ++g_answers;
        g_mark.Set();
        g_step = 14;
        break;
    }
    case 14:
    {
        // The judgement's sound has reached the scripts and the level lights follow the shutter.
        CPolygonesInterface* page = Shapes();
        if (!page)
            Fail("the shapes closed before the judgement");
        if (!g_mark.Waited(WAIT_MS))
            return;
        if (g_answers == 3)
        {
            const std::string lit = Shot("shapes-after-wrong");
            std::fprintf(stderr, "shutter after the wrong answer: %d, level %d, lights%s\n", Shutter(*page),
                         page->GetLevel(), lit.c_str());
        }
        if (page->GetProgress() == 4)
        {
            const std::string lit = Shot("shapes-one-step-left");
            std::fprintf(stderr, "one step left: level %d, lights%s; %s\n", page->GetLevel(), lit.c_str(),
                         TextArea().substr(0, 37).c_str());
        }
        g_step = page->GetProgress() == CPolygonesInterface::PROGRESS_END ? 5 : 3;
        break;
    }
    case 5:
        if (Screen())
            return;
        std::fprintf(stderr, "shapes solved after %d answers: %s QI +%d\n", g_answers,
                     e2e::Evaluate("E2E_SCENE").c_str(), hud->GetQI() - g_qiBefore);
        g_mark.Set();
        g_step = 13;
        break;
    case 13:
    {
        // Back in the cabinet, the solved drawer carries its green seal, the others none.
        if (!g_mark.Waited(WAIT_MS))
            return;
        const std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
        e2e::WriteShot("cabinet-shapes-solved", pixels, GetBackBuffer().width, GetBackBuffer().height);
        std::string seals;
        for (const Seal& seal : kSeals)
            if (e2e::ShowsColour(pixels, GetBackBuffer().width, seal.x + 14, seal.y + 16, 0x34A04A))
                seals += std::string(" ") + seal.drawer;
        std::fprintf(stderr, "seals:%s\n", seals.c_str());
        Run("E2E_SCENE = ''");
        g_qiBefore = hud->GetQI();
        Run("CABINET.ZoneClicNotify('DrawerEducator', 1, 1)");
        g_step = 6;
        break;
    }
    case 6:
    {
        CEducateurHarmoniqueInterface* page = Educator();
        if (!page)
            return;
        std::fprintf(stderr, "educator: level %d; %s\n", page->GetLevel(), TextArea().substr(0, 38).c_str());
        g_lunarKey = 0;
        g_step = 7;
        break;
    }
    case 7:
    {
        // The sign key's note of the last pair has ended (its name shown, then cleared as the
        // pointer leaves): the next lunar key is clicked in silence.
        CEducateurHarmoniqueInterface* page = Educator();
        if (!page)
            Fail("the educator closed early");
        if (NoteSounding(*page))
            return;
        g_clicks = {"LUNAIRE(" + std::to_string(g_lunarKey) + ")"};
        g_mark.Set();
        g_step = 8;
        break;
    }
    case 8:
    {
        if (!ClickQueued())
            return;
        CEducateurHarmoniqueInterface* page = Educator();
        if (!page)
            Fail("the educator closed early");
        g_heard = HeardNote(*page);
        if (g_heard < 0)
            Fail("no note heard from lunar key " + std::to_string(g_lunarKey));
        g_step = 12;
        break;
    }
    case 12:
    {
        // The note ends and the text area names it; the sign key of that rank is the pair.
        CEducateurHarmoniqueInterface* page = Educator();
        if (!page)
            Fail("the educator closed early");
        if (NoteSounding(*page))
            return;
        const int shown = ShownNote();
        if (shown < 0)
            return;
        if (shown != g_heard)
            g_notesMisnamed++;
        g_clicks = {"IDEO(" + std::to_string(shown) + ")"};
        g_step = 9;
        break;
    }
    case 9:
    {
        if (!ClickQueued())
            return;
        if (g_lunarKey == 7)
            Shot("educator-half-solved");
        if (++g_lunarKey < CEducateurHarmoniqueInterface::KEYS)
        {
            g_step = 7;
            return;
        }
        g_step = 10;
        break;
    }
    case 10:
        if (Screen())
            return;
        std::fprintf(stderr, "educator solved: %s level %s, QI +%d; notes named otherwise than heard: %d\n",
                     e2e::Evaluate("E2E_SCENE").c_str(), e2e::Evaluate("nEducateurHarmoniqueLevel").c_str(),
                     hud->GetQI() - g_qiBefore, g_notesMisnamed);
        Run("ExitGame()");
        g_step = 11;
        break;
    default: break;
    }
}

[[noreturn]] void RunGame() { e2e::RunGameApp({{"shapes e2e failed", &g_step, 11, &Drive, DRIVER_LIMIT_SECONDS}}); }
} // namespace

TEST(EndToEnd, TheShapesAndTheHarmonicEducatorDrawers)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "shapes: level 1, numbers shown; Chaque forme vaut son nombre de c.t.s\\.\n"
                "shutter before the wrong answer: 2, level 2, lights 1 2\n"
                "shutter after the wrong answer: 0, level 1, lights 1\n"
                "one step left: level 4, lights 1 2 3 4; Quatri.me niveau : l'ordre des formes\n"
                "shapes solved after 8 answers: Polygones:EndPuzzle:1; QI \\+10\n"
                "seals: shapes\n"
                "educator: level 0; Cliquez sur une touche de lune : elle \n"
                "educator solved: EducateurHarmonique:EndPuzzle:1; level 4, QI \\+50; notes named otherwise than "
                "heard: 0\n"
                "ended");
    SetProgramPath("");
}
