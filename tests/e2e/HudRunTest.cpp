// The game end to end on its in-game display: the game application starts in a process of its
// own on a copy of the sample data, the level is loaded and the desk looked at (its timed message
// shows and goes after its three seconds), the key, the note and the mushroom lying on the desk
// are taken with the mouse (the note opens the journal, closed again before the next one; the
// hand cursor over them; the inventory holds them, the held-object
// frame shows the last one, and the desk no longer draws them, also once the player has left it
// and come back), the mushroom crumbles away after its eight seconds, the attic's
// guardian talks (voice started, subtitle on screen, checked in a screenshot), the player picks a
// subject from the list (the choice lands in a script variable), and the game quits.
//
// The engine's clock runs on the real one plus an offset that the driver moves forward to skip
// the waits of the timed message and the ageing object.
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/app/GameApp.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "game/inventory/Inventory.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"
#include "scene/Scene.h"
#include "scene/TxtItem.h"
#include "script/ScriptManager.h"
#include "sound/Sound.h"
#include "sound/SoundManager.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eScene.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 60.0;

int g_step = 0;
std::atomic<uint64_t> g_offsetNs{0};
uint32_t g_mark = 0;

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }

CGameInterface* Page()
{
    CCore* core = Core();
    return core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr;
}

void Run(const char* script) { e2e::RunOrFail(script); }

std::string Global(const char* expression) { return e2e::Evaluate(expression); }

// Skips ms of engine time at once.
void Skip(uint32_t ms) { g_offsetNs += uint64_t(ms) * 1000000u; }

std::string Subtitle()
{
    CWidget* area = Page()->m_pActiveInfoArea;
    if (!area || !area->m_bVisible || !area->m_pItem || area->m_pItem->GetKind() != KIND_TEXT)
        return "<hidden>";
    return static_cast<CTxtItem*>(area->m_pItem)->GetText();
}

// The back buffer as it was presented, kept as a picture when pictures are asked for; answers
// how many pixels of the dialogue area (the lower fifth of the screen) are near the guardian's
// light blue (the sample's "AddSpeaker Gardien 120 200 255"), a colour no scene of the sample
// shows there.
int ShootAndCountSubtitle(const char* name)
{
    const std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
    const uint32_t width = GetBackBuffer().width, height = GetBackBuffer().height;
    e2e::WritePicture(name, pixels, width, height);
    int count = 0;
    for (uint32_t y = height * 4 / 5 + 1; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t p = pixels[size_t(y) * width + x];
            const int r = int(p >> 16), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
            if (std::abs(r - 120) <= 60 && std::abs(g - 200) <= 60 && std::abs(b - 255) <= 60)
                ++count;
        }
    return count;
}

// The objects on the desk: the sprite warp, the inventory object and its main colour
// (tools/datatool/HudArt.cpp draws them); the middle of its 80 x 80 picture where the desk first
// showed it (sample/views.cmake places them), kept for when it is gone.
struct DeskObject
{
    const char* sprite;
    const char* object;
    uint32_t colour;
};
const DeskObject kDeskObjects[] = {
    {"DeskKey", "Key", 0xE0B030},
    {"DeskNote", "Note", 0xF4F0E0},
    {"DeskMushroom", "Champignon", 0xD03020},
};
struct Place
{
    int x = 0, y = 0;
};
Place g_places[std::size(kDeskObjects)];
size_t g_object = 0;
// The moment of the last move or press of the mouse (or of the subjects shown), and how long
// after it, with the game's frames, the driver looks at what came of it.
e2e::Mark g_click;
constexpr uint32_t WAIT_MS = 300;
uint32_t g_mushroomTaken = 0;

// How many of the desk's objects the back buffer shows: an object shows when most of its
// picture's colour is in its box (the mouse is kept away from them).
int ObjectsShown(const char* shot)
{
    const std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
    const uint32_t width = GetBackBuffer().width;
    e2e::WritePicture(shot, pixels, width, GetBackBuffer().height);
    int shown = 0;
    for (size_t i = 0; i < std::size(kDeskObjects); ++i)
    {
        const DeskObject& o = kDeskObjects[i];
        int count = 0;
        for (int y = g_places[i].y - 40; y < g_places[i].y + 40; ++y)
            for (int x = g_places[i].x - 40; x < g_places[i].x + 40; ++x)
            {
                const uint32_t p = pixels[size_t(y) * width + size_t(x)];
                bool near = true;
                for (int s : {16, 8, 0})
                    near = near && std::abs(int(p >> s & 255) - int(o.colour >> s & 255)) <= 30;
                count += near ? 1 : 0;
            }
        shown += count > 150 ? 1 : 0;
    }
    return shown;
}

// How many of the desk's sprite warps the current scene holds.
int ObjectsInScene(CCore* core)
{
    CScene* scene = core->GetCurScenePtr();
    int held = 0;
    for (const DeskObject& o : kDeskObjects)
        held += scene && scene->FindItem(o.sprite) ? 1 : 0;
    return held;
}

std::string CurrentScene(CCore* core)
{
    const char* scene = core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
    return scene ? scene : "";
}

void Drive(CTimedTask*)
{
    CCore* core = Core();
    CGameInterface* page = Page();
    if (!core || !page)
        return;
    switch (g_step)
    {
    case 0:
        // The desk of the workshop: its script shows the timed message.
        Run("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Desk', '')");
        g_step = 1;
        break;
    case 1:
    {
        const char* scene = core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
        if (!scene || std::string(scene) != "Desk" || page->m_nTimedTextStart == -1)
            return;
        std::fprintf(stderr, "message: %s for %d ms\n", Subtitle().c_str(), page->m_nTimedTextDuration);
        g_mark = timeGetTime();
        Skip(3100);
        g_step = 2;
        break;
    }
    case 2:
        if (page->m_nTimedTextStart != -1)
            return;
        std::fprintf(stderr, "message gone after %u ms: %s\n", timeGetTime() - g_mark, Subtitle().c_str());
        g_step = 19;
        break;
    case 19:
        // The desk shows once the cross-fade into it has ended; its objects where their sprites
        // are drawn.
        if (core->IsTransitionRunning())
            return;
        for (size_t i = 0; i < std::size(kDeskObjects); ++i)
            if (!e2e::SpritePoint(kDeskObjects[i].sprite, g_places[i].x, g_places[i].y))
                Fail(std::string(kDeskObjects[i].sprite) + " is not on the screen");
        std::fprintf(stderr, "on the desk: %d objects drawn\n", ObjectsShown("hud-desk"));
        g_step = 20;
        break;
    case 20:
    {
        // The next object: the mouse onto it; once the hand cursor shows, a click.
        e2e::MoveMouseTo(g_places[g_object].x, g_places[g_object].y);
        g_click.Set();
        g_step = 21;
        break;
    }
    case 21:
        if (!g_click.Waited(WAIT_MS))
            return;
        if (core->GetCurCursor() != 10)
            Fail("no hand cursor over " + std::string(kDeskObjects[g_object].object) + " (cursor " +
                 std::to_string(core->GetCurCursor()) + ")");
        InjectMouseButton(0, true);
        g_click.Set();
        g_step = 22;
        break;
    case 22:
        if (!g_click.Waited(WAIT_MS))
            return;
        InjectMouseButton(0, false);
        g_step = 23;
        break;
    case 232:
        // The journal closed: on with the next object.
        if (core->GetCurrentInterface() != page)
            return;
        [[fallthrough]];
    case 23:
    {
        // Taken when the inventory holds it; then the next, or the mouse goes out of the way.
        if (!HasObject(kDeskObjects[g_object].object, true))
            return;
        // The note opens the journal over the desk: it is closed before the next object.
        if (std::string(kDeskObjects[g_object].object) == "Note" && g_step != 232)
        {
            g_step = 231;
            return;
        }
        g_step = 23;
        g_mushroomTaken = timeGetTime();
        if (++g_object < std::size(kDeskObjects))
        {
            g_step = 20;
            break;
        }
        e2e::MoveMouseTo(40, 200);
        g_click.Set();
        g_step = 24;
        break;
    }
    case 231:
        if (core->GetCurrentInterface() == page)
            return;
        Run("StopPuzzle()");
        g_step = 232;
        break;
    case 24:
    {
        if (!g_click.Waited(WAIT_MS))
            return;
        CItem* held = page->m_pInHand ? page->m_pInHand->GetObject() : nullptr;
        if (!held || !page->m_pInHand->m_bVisible)
            Fail("nothing in the held-object frame");
        CItem* dragged = page->GetDraggedItem();
        std::fprintf(stderr, "taken with the mouse, in hand: %s (dragged: %s); key %d, note %d, mushroom %d held\n",
                     held->GetName().c_str(), dragged ? dragged->GetName().c_str() : "nothing",
                     HasObject("Key", true), HasObject("Note", true), HasObject("Champignon", true));
        std::fprintf(stderr, "on the desk: %d objects drawn, %d in the scene\n", ObjectsShown("hud-desk-taken"),
                     ObjectsInScene(core));
        // To the workshop and back.
        Run("SetStateLevel('Level1', 'Level1', 'Warp_2', 'Front')");
        g_step = 25;
        break;
    }
    case 25:
        if (CurrentScene(core) != "Warp_2")
            return;
        Run("SetStateLevel('Level1', 'Level1', 'Desk', '')");
        g_step = 26;
        break;
    case 26:
        if (CurrentScene(core) != "Desk")
            return;
        g_click.Set();
        g_step = 27;
        break;
    case 27:
        if (!g_click.Waited(WAIT_MS) || core->IsTransitionRunning())
            return;
        std::fprintf(stderr, "back at the desk: %d objects drawn, %d in the scene\n", ObjectsShown("hud-desk-again"),
                     ObjectsInScene(core));
        Skip(8100);
        g_step = 3;
        break;
    case 3:
        if (HasObject("Champignon", true))
            return;
        // The script hears of it in the frame that ends after the ageing.
        g_click.Set();
        g_step = 30;
        break;
    case 30:
    {
        if (!g_click.Waited(WAIT_MS))
            return;
        CItem* held = page->m_pInHand && page->m_pInHand->m_bVisible ? page->m_pInHand->GetObject() : nullptr;
        std::fprintf(stderr, "mushroom gone %s 8 s after it was taken; key held %d; in hand: %s\n",
                     timeGetTime() - g_mushroomTaken >= 8000 ? "more than" : "less than", HasObject("Key", true),
                     held ? held->GetName().c_str() : "nothing");
        // Up to the attic: the guardian greets the player.
        Run("SetStateLevel('Level1', 'Level1', 'Warp_3', '')");
        g_step = 4;
        break;
    }
    case 4:
    {
        CSoundManagerEx* sounds = core->GetSoundManager();
        if (!sounds->IsSndExist("5101") || !sounds->IsSndPlaying("5101") || Subtitle() == "<hidden>")
            return;
        std::fprintf(stderr, "voice 5101 started: %s\n", sounds->GetNameSnd("5101")->GetFileName().c_str());
        g_mark = timeGetTime();
        g_step = 5;
        break;
    }
    case 5:
    {
        // Once a frame has drawn it, the subtitle is on screen (looked for until the line ends).
        const bool speaking = core->GetSoundManager()->IsSndPlaying("5101");
        const int pixels = ShootAndCountSubtitle("hud-subtitle");
        if (pixels <= 100 && speaking && timeGetTime() - g_mark < 5000)
            return;
        std::fprintf(stderr, "subtitle %s: %s\n", pixels > 100 ? "on screen" : "missing", Subtitle().c_str());
        g_step = 6;
        break;
    }
    case 6:
        // The greeting's two lines end, then the subjects are proposed.
        if (!page->m_bMultipleChoiceShown)
            return;
        g_click.Set();
        g_step = 61;
        break;
    case 61:
    {
        if (!g_click.Waited(200))
            return;
        CItem* list = page->m_pDialogue3 ? page->m_pDialogue3->m_pItem : nullptr;
        if (!list || list->GetKind() != KIND_LINK_TEXT || !page->m_pDialogue3->m_bVisible)
            Fail("no subject list");
        std::fprintf(stderr, "choices: %s\n", static_cast<CLinkTextItem*>(list)->m_Markup.c_str());
        ShootAndCountSubtitle("hud-choices");
        // A click on the first link, as the link item reports it.
        core->GetScriptManager()->ActionNotifyScript(page->GetScript(), "MultipleChoiceArea", "Goto", nullptr, 5110);
        g_step = 7;
        break;
    }
    case 7:
        if (Global("GameState.askedAbout") != "5110" || !core->GetSoundManager()->IsSndPlaying("5103"))
            return;
        std::fprintf(stderr, "chose %s: %s\n", Global("GameState.askedAbout").c_str(), Subtitle().c_str());
        Run("ExitGame()");
        g_step = 8;
        break;
    default: break;
    }
}

// The engine's clock: the real one plus the driver's offset.
void UseOffsetClock()
{
    SetClockSource(
        []
        {
            using namespace std::chrono;
            return uint64_t(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count()) + g_offsetNs;
        });
}

[[noreturn]] void RunGame()
{
    e2e::RunGameApp({{"hud e2e failed", &g_step, 8, &Drive, DRIVER_LIMIT_SECONDS}, &UseOffsetClock});
}
} // namespace

TEST(EndToEnd, HudTakesObjectsShowsMessagesAgesObjectsAndSpeaks)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    // "sLoadAndSet" leaves the start to the scripts: no main menu over the level.
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "message: Quelque chose est pos\xE9 sur le bureau. for 3000 ms\n"
                "message gone after 3[0-9]{3} ms: <hidden>\n"
                "on the desk: 3 objects drawn\n"
                "taken with the mouse, in hand: Champignon \\(dragged: Champignon\\); key 1, note 1, mushroom 1 held\n"
                "on the desk: 0 objects drawn, 0 in the scene\n"
                "back at the desk: 0 objects drawn, 0 in the scene\n"
                "mushroom gone more than 8 s after it was taken; key held 1; in hand: nothing\n"
                "voice 5101 started: OGG\\\\Attic_Gardien_1.ogg\n"
                "subtitle on screen: Qui monte dans mon grenier \\?\n"
                "choices: @5110\\[Parler de la porte\\]\r\n@5111\\[Parler du champignon\\]\r\n"
                "@5112\\[Demander ce que veut dire le signe\\]\r\n@5113\\[Au revoir\\]\r\n\n"
                "chose 5110: La porte derri\xE8re moi est coinc\xE9" "e, et sa serrure demande un code.\n"
                "ended");
    // The log tells the same story from the scripts' side.
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    for (const char* line : {"Desk: Key taken from the desk", "Desk: Note taken from the desk",
                             "Desk: Champignon taken from the desk", "Interface: Key taken", "Interface: the mushroom crumbled", "Interface: the guardian speaks",
                             "Interface: line 5101 ended", "Interface: line 5102 ended", "Interface: subject 5110 chosen"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    SetProgramPath("");
}
