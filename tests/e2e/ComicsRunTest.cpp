// The game end to end on its picture story: the game application starts in a process of its own
// on a copy of the sample data, the close-up of the attic's chest is entered, and its script tells
// the chest's story with "PlayComics". The panels show one after another over a black screen
// (screenshots: the second panel fading in over the first; three panels with the caption under
// them), a click moves to the next panel and the story's sound with it, the story waits for the
// last panel's spoken line to end (the line, four seconds of sound, is heard whole while the story
// stays open: at rest it outlasts its panel; on a loaded machine, where the game's time runs slower
// than the sound's, it may end before), and "ComicsEnd" reaches the scene's script, which opens
// the torn letter lying in the chest; once the letter is put away, the player is back in the attic
// at once, where the guardian does not greet again (the player never left the attic).
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/app/Comics.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "game/puzzles/PuzzleModules.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"
#include "scene/TxtItem.h"
#include "sound/Sound.h"
#include "sound/SoundManager.h"
#include "sound/library/SoundManager.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 60.0;
constexpr const char* STORY_SOUND = "WAV\\Comics_Coffre.wav";
// The story's sound is 16-bit mono at 22050 Hz; its second panel ends 5000 ms in.
constexpr uint32_t SOUND_BYTES_PER_SECOND = 44100;
constexpr uint32_t SECOND_PANEL_END_MS = 5000;
// The last panel's spoken line: its sound lasts four seconds (sample/comics.cmake); heard for less
// than this, it was cut (the driver sees its start and end a frame late at most).
constexpr const char* LAST_LINE = "5261";
constexpr double LAST_LINE_HEARD_SECONDS = 3.0;
bool g_letterPutAway = false;
// When the driver saw the last line start and end (real seconds), and whether the story was still
// open at its end.
double g_lineStart = -1, g_lineEnd = -1;
bool g_openAtLineEnd = false;

int g_step = 0;
e2e::Mark g_mark;

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }

CComicsInterface* Story()
{
    CCore* core = Core();
    auto* comics = core ? dynamic_cast<CComics*>(core->GetOpenPage()) : nullptr;
    return comics ? comics->GetPage() : nullptr;
}

CGameInterface* Hud()
{
    CCore* core = Core();
    return core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr;
}

std::string Caption()
{
    CGameInterface* hud = Hud();
    CWidget* area = hud ? hud->m_pActiveInfoArea : nullptr;
    if (!area || !area->m_bVisible || !area->m_pItem || area->m_pItem->GetKind() != KIND_TEXT)
        return "<hidden>";
    return static_cast<CTxtItem*>(area->m_pItem)->GetText();
}

// The panels' colours (tools/datatool/ComicsArt.cpp) and a point of each panel's background on
// its 600 x 440 canvas, which the sheet centres on the screen.
struct Panel
{
    int x, y;
    uint32_t colour;
};
const Panel kPanels[] = {{100, 40, 0x1C245C}, {400, 40, 0x602858}, {100, 255, 0x186868}, {330, 400, 0x684624}};

// How the screen shows each panel: 'o' its colour, 'f' a darker colour of the same hue (fading
// in), '.' black; the back buffer is kept as a picture when pictures are asked for.
std::string ShowPanels(const char* shot)
{
    const std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
    const uint32_t width = GetBackBuffer().width, height = GetBackBuffer().height;
    e2e::WriteShot(shot, pixels, width, height);
    std::string shown;
    for (const Panel& panel : kPanels)
    {
        const int x = int(width) / 2 - 300 + panel.x, y = int(height) / 2 - 220 + panel.y;
        const uint32_t p = pixels[size_t(y) * width + size_t(x)];
        int same = 0, darker = 0;
        for (int s : {16, 8, 0})
        {
            const int got = int(p >> s & 255), want = int(panel.colour >> s & 255);
            same += std::abs(got - want) <= 8 ? 1 : 0;
            darker += got < want - 8 ? 1 : 0;
        }
        shown += same == 3 ? 'o' : (p & 0xFFFFFF) == 0 ? '.' : darker == 3 ? 'f' : '?';
    }
    return shown;
}

// How many pixels of the lower part of the screen have the caption's colour (255, 220, 120).
int CaptionPixels(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height)
{
    int count = 0;
    for (uint32_t y = height * 4 / 5; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t p = pixels[size_t(y) * width + x];
            count += std::abs(int(p >> 16 & 255) - 255) <= 40 && std::abs(int(p >> 8 & 255) - 220) <= 40 &&
                             std::abs(int(p & 255) - 120) <= 50
                         ? 1
                         : 0;
        }
    return count;
}

uint32_t StorySoundPlace(CComicsInterface* page)
{
    CSound* sound = page->GetSoundManager() ? page->GetSoundManager()->GetNameSnd(STORY_SOUND) : nullptr;
    DWORD place = 0;
    if (!sound || !sound->GetLibrary()->GetInstancePosition(sound->GetInstance(), &place))
        Fail("no story sound playing");
    return place;
}

// Whether the story's last line is being spoken (asked without naming a sound that is gone, which
// the log would report).
bool LastLineSpeaking(CComicsInterface* page)
{
    CSoundManagerEx* sounds = page ? page->GetSoundManager() : nullptr;
    return sounds && sounds->IsSndExist(LAST_LINE) && sounds->IsSndPlaying(LAST_LINE);
}

// The last line's start and end as the driver sees them, at every pass.
void FollowLastLine(CComicsInterface* page)
{
    if (g_lineStart < 0 && page && page->m_nCurrentLine == std::atoi(LAST_LINE) && LastLineSpeaking(page))
        g_lineStart = e2e::RealSeconds();
    else if (g_lineStart >= 0 && g_lineEnd < 0 && !LastLineSpeaking(page))
    {
        g_lineEnd = e2e::RealSeconds();
        g_openAtLineEnd = page != nullptr;
    }
}

void Drive(CTimedTask*)
{
    CCore* core = Core();
    if (!core || !Hud())
        return;
    CComicsInterface* page = Story();
    FollowLastLine(page);
    switch (g_step)
    {
    case 0:
        e2e::RunOrFail("SendCommand('ShowSubtitles', '1') LoadLevel('Lvl\\\\Level1.lvl') "
                       "SetStateLevel('Level1', 'Level1', 'Closeup', '')");
        g_step = 1;
        break;
    case 1:
        // The close-up's script opens the story; the first panel shows once no transition runs.
        Sleep(16);
        if (!page || page->m_nPanel != 0 || core->IsTransitionRunning())
            return;
        std::fprintf(stderr, "story %s: %d panels\n", page->m_pModule->m_ComicsName.c_str(), page->GetFrameCount());
        g_step = 2;
        break;
    case 2:
        // The second panel, part way through its fade-in, over the first. The fade's clock counts
        // the time since its last step at every frame, so frames a sixtieth of a second apart let
        // it take its steps one by one.
        Sleep(16);
        if (!page || page->m_nPanel != 1 || page->m_nFade < 4 || page->m_nFade > 24)
            return;
        std::fprintf(stderr, "second panel fading in: %s\n", ShowPanels("comics-fading").c_str());
        // A click moves on to the third panel, and the story's sound to the end of the second.
        InjectMouseButton(0, true);
        g_mark.Set();
        g_step = 4;
        break;
    case 4:
        if (!g_mark.Waited(100))
            return;
        InjectMouseButton(0, false);
        if (page->m_nPanel != 2)
            Fail("the click did not move to the third panel (panel " + std::to_string(page->m_nPanel) + ")");
        {
            const uint32_t place = StorySoundPlace(page);
            const uint32_t end = SECOND_PANEL_END_MS * SOUND_BYTES_PER_SECOND / 1000;
            std::fprintf(stderr, "click: panel 3, story sound %s the second panel's end\n",
                         place >= end && place < end + 2 * SOUND_BYTES_PER_SECOND ? "just past" : "away from");
        }
        g_step = 5;
        break;
    case 5:
    {
        // The third panel whole, with its caption.
        if (!page || page->m_nPanel != 2 || page->m_nFade != CComicsInterface::OPAQUE)
            return;
        g_mark.Set();
        g_step = 6;
        break;
    }
    case 6:
    {
        if (!g_mark.Waited(0))
            return;
        const std::string panels = ShowPanels("comics-caption");
        const std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
        const int caption = CaptionPixels(pixels, GetBackBuffer().width, GetBackBuffer().height);
        std::fprintf(stderr, "third panel: %s, caption %s: %s\n", panels.c_str(),
                     caption > 100 ? "on screen" : "missing", Caption().c_str());
        g_step = 7;
        break;
    }
    case 7:
        // Past the last panel the story waits for the spoken line, and ends with it.
        if (!page || page->m_nPanel < 4)
            return;
        g_step = 8;
        break;
    case 8:
    {
        // The line ends, the story ends, the torn letter in the chest opens; once it is put away
        // the close-up takes the player back to the attic at once: the close-up is never drawn,
        // so while it stays the letter's picture stays on the screen, as if the click that put
        // the letter away had missed.
        if (auto* letter = dynamic_cast<CScreenModule*>(core->GetOpenPage()))
        {
            if (letter->GetName() == "ZP3Zoomer" && !core->IsTransitionRunning() && !g_letterPutAway)
            {
                e2e::RunOrFail("StopPuzzle()");
                g_letterPutAway = true;
                g_mark.Set();
            }
            return;
        }
        const char* scene = core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
        if (page || !scene || std::string(scene) != "Warp_3" || core->IsTransitionRunning())
            return;
        std::fprintf(stderr, "the last line heard %s, the story %s\n",
                     g_lineEnd - g_lineStart >= LAST_LINE_HEARD_SECONDS ? "whole" : "cut short",
                     g_openAtLineEnd ? "open until its end" : "closed before its end");
        std::fprintf(stderr, "back in the attic %s, the guardian %s\n",
                     g_mark.Waited(1000) ? "a second or more later" : "at once",
                     Hud()->IsDialogPlaying() ? "greeting again" : "silent");
        e2e::RunOrFail("ExitGame()");
        g_step = 9;
        break;
    }
    default: break;
    }
}

[[noreturn]] void RunGame() { e2e::RunGameApp({{"comics e2e failed", &g_step, 9, &Drive, DRIVER_LIMIT_SECONDS}}); }
} // namespace

TEST(EndToEnd, ComicsTellsTheChestsStoryPanelByPanel)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    // "sLoadAndSet" leaves the start to the scripts: no main menu over the level.
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "story Scp\\\\Comics\\\\Coffre.scp: 4 panels\n"
                "second panel fading in: of\\.\\.\n"
                "click: panel 3, story sound just past the second panel's end\n"
                "third panel: ooo\\., caption on screen: Une cl\xE9 de laiton, froide et lourde\\.\n"
                "the last line heard whole, the story open until its end\n"
                "back in the attic at once, the guardian silent\n"
                "ended");
    // The log tells the same story from the scripts' side, in order.
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    size_t at = 0;
    for (const char* line : {"ComicsInterface: line 5260 ended", "ComicsInterface: line 5261 ended",
                             "ComicsInterface: Scp\\Comics\\Coffre.scp told", "Closeup: ComicsEnd Scp\\Comics\\Coffre.scp"})
    {
        const size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << log;
        at = found == std::string::npos ? at : found;
    }
    // Every sound's end and every notice of the story reaches a script that is there.
    EXPECT_EQ(log.find("introuvable"), std::string::npos) << log;
    SetProgramPath("");
}
