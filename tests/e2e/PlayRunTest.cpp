// The game as a player meets it in its first minute, end to end: the game application starts in a
// process of its own on a copy of the sample data, its sound written by SDL's disk audio driver to
// a file. The main menu plays its music; a click on "new game" leads into the hall, a click on
// the door into the workshop and a click on the desk onto the desk. The sound of each stretch is
// measured in the file afterwards: the menu music's own notes (the tones of its chords that no
// ambience of the house plays) are loud on the menu and gone in the rooms once its fade-out has
// passed. On the desk, a first visit, the desk's timed message shows on the screen.
//
// ALDANE_E2E_PICTURES=<folder> keeps the screenshot of the desk there (PPM).
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/app/GameApp.h"
#include "game/app/Menus.h"
#include "game/app/MusicManager.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "platform/input/InputEvents.h"
#include "platform/sound/SoftMixer.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 120.0;

int g_step = 0;
e2e::Mark g_mark;
// Where the run writes the mixer's frame counts at the start and end of each measured stretch.
std::string g_marksPath;

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }
int Width() { return Core()->GetScreenWidth(); }
int Height() { return Core()->GetScreenHeight(); }

CMenuInterface* Menu()
{
    CCore* core = Core();
    return core ? dynamic_cast<CMenuInterface*>(core->GetCurrentInterface()) : nullptr;
}

CGameInterface* GamePage()
{
    CCore* core = Core();
    return core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr;
}

std::string Scene()
{
    CCore* core = Core();
    const char* scene = core && core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
    return scene ? scene : "";
}

bool Waited(uint32_t ms) { return g_mark.Waited(ms); }

void Next()
{
    g_mark.Set();
    ++g_step;
}

// One click of the left button over the driver's passes: the press 200 ms after the mark, the
// release 200 ms after the press; true once the button is up again.
bool ClickDone()
{
    static bool pressed = false;
    if (!Waited(200))
        return false;
    pressed = !pressed;
    InjectMouseButton(0, pressed);
    g_mark.Set();
    return !pressed;
}

void Mark(const char* name) { e2e::WriteMark(g_marksPath, name); }

// How many pixels of the lowest quarter of the screen, where the message area lies, are near
// white, the colour of the timed message's letters (the desk's picture has none there).
int CountMessagePixels(const std::vector<uint32_t>& pixels)
{
    int count = 0;
    for (int y = Height() * 3 / 4; y < Height(); ++y)
        for (int x = 0; x < Width(); ++x)
        {
            const uint32_t p = pixels[size_t(y) * Width() + size_t(x)];
            count += (p >> 16 & 255) > 220 && (p >> 8 & 255) > 220 && (p & 255) > 220 ? 1 : 0;
        }
    return count;
}

std::string ActiveText()
{
    CGameInterface* page = GamePage();
    CWidget* area = page ? page->m_pActiveInfoArea : nullptr;
    if (!area || !area->m_bVisible || !area->m_pItem || area->m_pItem->GetKind() != KIND_TEXT)
        return "<hidden>";
    return static_cast<CTxtItem*>(area->m_pItem)->GetText();
}

void Drive(CTimedTask*)
{
    CCore* core = Core();
    if (!core)
        return;
    CMenuInterface* menu = Menu();
    switch (g_step)
    {
    case 0:
    {
        // The menu is up and its music has faded in.
        auto* game = dynamic_cast<CGameApp*>(core);
        CMusicManager* music = game ? game->GetMusicManager() : nullptr;
        if (!menu || !menu->IsDisplayed() || !music || !music->IsMusicPlaying())
        {
            g_mark.Set();
            return;
        }
        if (!Waited(3000))
            return;
        // Into the top right corner, away from the menu's buttons.
        e2e::MoveMouseTo(Width() - 40, 20);
        Mark("menu");
        Next();
        break;
    }
    case 1:
        if (!Waited(3000))
            return;
        Mark("menu-end");
        std::fprintf(stderr, "menu heard\n");
        {
            CWidget* button = menu && menu->GetMenuGroup() ? menu->GetMenuGroup()->FindByName("NewGame") : nullptr;
            if (!button)
                Fail("no new game button");
            e2e::MoveMouseTo(int((button->m_X + button->m_W / 2) * Width()),
                             int((button->m_Y + button->m_H / 2) * Height()));
        }
        Next();
        break;
    case 2:
        if (!ClickDone())
            return;
        Next();
        break;
    case 3:
        if (Scene() != "Warp_1" || menu)
        {
            if (Waited(e2e::HANG_MS))
                Fail("no hall after the new game");
            g_mark.Set();
            return;
        }
        // The door ahead: the mouse rests on it.
        {
            int x = 0, y = 0;
            if (!e2e::ZonePoint("ToWarp2", x, y))
                Fail("the door is not on the screen");
            e2e::MoveMouseTo(x, y);
        }
        std::fprintf(stderr, "in the hall\n");
        Next();
        break;
    case 4:
        // Past the menu music's fade-out (2 s) with a margin.
        if (!Waited(3000))
            return;
        Mark("hall");
        Next();
        break;
    case 5:
        if (!Waited(3000))
            return;
        Mark("hall-end");
        Next();
        break;
    case 6:
        if (!ClickDone())
            return;
        Next();
        break;
    case 7:
        if (Scene() != "Warp_2")
        {
            if (Waited(e2e::HANG_MS))
                Fail("no workshop after the door");
            return;
        }
        std::fprintf(stderr, "in the workshop\n");
        Mark("workshop");
        Next();
        break;
    case 8:
        if (!Waited(3000))
            return;
        Mark("workshop-end");
        // The desk ahead, below the horizon.
        {
            int x = 0, y = 0;
            if (!e2e::ZonePoint("ToDesk", x, y))
                Fail("the desk is not on the screen");
            e2e::MoveMouseTo(x, y);
        }
        Next();
        break;
    case 9:
        if (!ClickDone())
            return;
        Next();
        break;
    case 10:
        if (Scene() != "Desk")
        {
            if (Waited(e2e::HANG_MS))
                Fail("no desk after its click");
            return;
        }
        // Away from the band back to the workshop, above the things on the desk.
        e2e::MoveMouseTo(Width() / 2, Height() / 8);
        std::fprintf(stderr, "on the desk\n");
        Next();
        break;
    case 11:
    {
        if (!Waited(1000))
            return;
        const std::vector<uint32_t> shot = e2e::ReadBackBuffer();
        e2e::WritePicture("play-desk", shot, uint32_t(Width()), uint32_t(Height()));
        std::fprintf(stderr, "desk message: %s, %s\n", ActiveText().c_str(),
                     CountMessagePixels(shot) > 100 ? "on screen" : "not on screen");
        e2e::RunOrFail("ExitGame()");
        Next();
        break;
    }
    default:
        break;
    }
}

constexpr int DONE = 12;

[[noreturn]] void RunGame(const std::string& soundFile)
{
    // The mixer's output goes to the file, in real time.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", soundFile.c_str(), 1);
    e2e::RunGameApp({{"play e2e failed", &g_step, DONE, &Drive, DRIVER_LIMIT_SECONDS}});
}

} // namespace

TEST(EndToEnd, TheMenuMusicGivesWayInTheRoomsAndTheDeskGreetsItsFirstVisit)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample);
    g_marksPath = dir / "marks";
    const std::string soundFile = dir / "sound.raw";

    EXPECT_EXIT(RunGame(soundFile), ::testing::ExitedWithCode(0),
                "menu heard\n"
                "in the hall\n"
                "in the workshop\n"
                "on the desk\n"
                "desk message: Quelque chose est pos. sur le bureau\\., on screen\n"
                "ended");
    SetProgramPath("");

    // The mixer's output as the disk driver wrote it: 16-bit stereo frames at the mixing rate.
    const std::string bytes = test::ReadFile(soundFile);
    std::vector<int16_t> pcm(bytes.size() / 2);
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    const uint64_t frames = pcm.size() / 2;
    const std::map<std::string, uint64_t> marks = e2e::ReadMarks(g_marksPath);
    std::map<std::string, double> levels;
    for (const char* stretch : {"menu", "hall", "workshop"})
    {
        const std::string end = std::string(stretch) + "-end";
        ASSERT_TRUE(marks.count(stretch) && marks.count(end)) << stretch;
        ASSERT_LT(marks.at(stretch), marks.at(end)) << stretch;
        ASSERT_LE(marks.at(end), frames) << stretch << ": the file holds " << frames << " frames";
        levels[stretch] = e2e::MenuMusicLevel(pcm, marks.at(stretch), marks.at(end));
    }
    // The menu music is loud on the menu; in the rooms what is left at its notes is the noise of
    // the ambiences, more than ten times lower.
    EXPECT_GT(levels["menu"], 1000.0);
    EXPECT_LT(levels["hall"], levels["menu"] / 10) << "the menu music plays on in the hall";
    EXPECT_LT(levels["workshop"], levels["menu"] / 10) << "the menu music plays on in the workshop";
}
