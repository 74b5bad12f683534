// The game end to end on its in-game display: the game application starts in a process of its
// own on a copy of the sample data, the level is loaded and the desk looked at (its timed message
// shows and goes after its three seconds), the key and the mushroom are taken (the held-object
// frame shows what is in hand), the mushroom crumbles away after its eight seconds, the attic's
// guardian talks (voice started, subtitle on screen, checked in a screenshot), the player picks a
// subject from the list (the choice lands in a script variable), and the game quits.
//
// The engine's clock runs on the real one plus an offset that the driver moves forward to skip
// the waits of the timed message and the ageing object.
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "game/app/GameApp.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "game/inventory/Inventory.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"
#include "scene/TxtItem.h"
#include "script/ScriptManager.h"
#include "sound/Sound.h"
#include "sound/SoundManager.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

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
        Run("INTERFACE.TakeObject('Key') INTERFACE.TakeObject('Champignon')");
        CItem* held = page->m_pInHand ? page->m_pInHand->GetObject() : nullptr;
        if (!held || !page->m_pInHand->m_bVisible)
            Fail("nothing in the held-object frame");
        std::fprintf(stderr, "in hand: %s; key held %d, mushroom held %d\n", held->GetName().c_str(),
                     HasObject("Key", true), HasObject("Champignon", true));
        g_mark = timeGetTime();
        Skip(3100);
        g_step = 2;
        break;
    }
    case 2:
        if (page->m_nTimedTextStart != -1)
            return;
        std::fprintf(stderr, "message gone after %u ms: %s\n", timeGetTime() - g_mark, Subtitle().c_str());
        Skip(8100);
        g_step = 3;
        break;
    case 3:
        if (HasObject("Champignon", true))
            return;
        std::fprintf(stderr, "mushroom gone after %u ms; key held %d\n", timeGetTime() - g_mark,
                     HasObject("Key", true));
        // Up to the attic: the guardian greets the player.
        Run("SetStateLevel('Level1', 'Level1', 'Warp_3', '')");
        g_step = 4;
        break;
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
        g_mark = timeGetTime();
        g_step = 61;
        break;
    case 61:
    {
        if (timeGetTime() - g_mark < 200)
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
                "in hand: Champignon; key held 1, mushroom held 1\n"
                "message gone after 3[0-9]{3} ms: <hidden>\n"
                "mushroom gone after 1[0-9]{4} ms; key held 1\n"
                "voice 5101 started: OGG\\\\Attic_Gardien_1.ogg\n"
                "subtitle on screen: Qui monte dans mon grenier \\?\n"
                "choices: @5110\\[Demander pour la porte\\]\r\n@5111\\[Demander pour le champignon\\]\r\n\n"
                "chose 5110: La porte derri\xE8re moi demande une cl\xE9 et un code.\n"
                "ended");
    // The log tells the same story from the scripts' side.
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    for (const char* line : {"Interface: Key taken", "Interface: the mushroom crumbled", "Interface: the guardian speaks",
                             "Interface: line 5101 ended", "Interface: line 5102 ended", "Interface: subject 5110 chosen"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    SetProgramPath("");
}
