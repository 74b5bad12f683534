// The options page's volume of the game's sounds and music, kept across a restart: the game starts
// in a process of its own on a copy of the sample data, a new game opens the hall and the player
// drags the volume's knob down on the options page; once it is let go the profile keeps it. On a
// full disc a second drag is told in the message box. The game is started again: the main menu's
// music (among the effects) already plays at the kept volume, under the menu the rooms are silent,
// and in the new game every sound plays at the kept volume, the knob shows it and the menu's
// music has faded out. A start without the main menu (the start left to the scripts) keeps it too.
#include "core/Core.h"
#include "game/app/GameApp.h"
#include "game/app/Menus.h"
#include "game/app/MusicManager.h"
#include "game/hud/GameInterface.h"
#include "platform/files/AtomicFile.h"
#include "platform/input/InputEvents.h"
#include "resources/StringManager.h"
#include "scene/SliderItem.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "sound/SoundManager.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 120.0;
constexpr int OPTION_NOT_KEPT = 7003;

using e2e::Point;
using e2e::StepList;

StepList g_run;
std::string g_profile;
Point g_knob;

CCore* Core() { return CCore::PeekCore(); }

CGameInterface* Hud()
{
    CCore* core = Core();
    return core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr;
}

CVerticalSliderItem* Slider() { return dynamic_cast<CVerticalSliderItem*>(Core()->FindItem("OptVolume")); }

bool OnPage(const char* page) { return e2e::MenuPageName() == page && e2e::MessageBoxText().empty(); }

// The value the profile keeps, "" when none.
std::string Kept()
{
    const std::string ini = test::ReadFile(g_profile + "/config.ini");
    const size_t at = ini.find("nGameVolume=");
    return at == std::string::npos ? "" : ini.substr(at + 12, ini.find_first_of("\r\n", at) - at - 12);
}

// The volumes of the effects, the 3D effects, the voices and the ambiences.
std::string Volumes()
{
    char text[64];
    std::snprintf(text, sizeof text, "%ld %ld %ld %ld", std::lround(CSoundManagerEx::GetSfxVolume()),
                  std::lround(CSoundManagerEx::GetSfx3dVolume()), std::lround(CSoundManagerEx::GetVoiceVolume()),
                  std::lround(CSoundManagerEx::GetAmbientVolume()));
    return text;
}

bool MusicPlays()
{
    CGameApp* game = dynamic_cast<CGameApp*>(Core());
    return game && game->GetMusicManager() && game->GetMusicManager()->IsMusicPlaying();
}

// The main menu, shown.
void MainMenu()
{
    g_run.Until("the main menu", [] { return e2e::MainMenuPage() && e2e::MainMenuPage()->IsDisplayed(); });
}

// A new game, in the hall, then the options page through the game's menu.
void OpenOptions()
{
    g_run.Do([] { e2e::RunOrFail("MENUSINTERFACE2.NewGame()"); });
    g_run.Until("the hall", [] { return e2e::InPlayerScene("Warp_1"); }, 60000);
    g_run.Wait(600);
    g_run.Click("the menu button", [](Point& point) {
        CWidget* button = Hud()->m_pBackToGame;
        if (!button || !button->m_bVisible)
            return false;
        point = e2e::WidgetPoint(button);
        return true;
    });
    g_run.Until("the game's menu", [] { return OnPage("Game"); });
    g_run.Click("options", StepList::Link("GameLinks", 6));
    g_run.Until("the options", [] { return OnPage("Options"); });
    g_run.Wait(300);
}

// The knob dragged down by that many pixels, and let go.
void Drag(int pixels)
{
    g_run.Do([] {
        CSprItem& thumb = Slider()->GetThumb();
        g_knob = {int((thumb.GetX() + thumb.GetWidth() / 2) * float(e2e::ScreenWidth())),
                  int((thumb.GetY() + thumb.GetHeight() / 2) * float(e2e::ScreenHeight()))};
        e2e::MoveMouseTo(g_knob.x, g_knob.y);
    });
    g_run.Wait(200);
    g_run.Do([] { InjectMouseButton(0, true); });
    g_run.Wait(200);
    g_run.Do([pixels] { e2e::MoveMouseTo(g_knob.x, g_knob.y + pixels); });
    g_run.Wait(200);
    g_run.Do([] { InjectMouseButton(0, false); });
}

void FirstRun()
{
    MainMenu();
    OpenOptions();
    Drag(40);
    g_run.Until("the volume kept", [] { return !Kept().empty(); });
    g_run.Do([] {
        std::fprintf(stderr, "set: volume %ld, kept %s\n", std::lround(CSoundManagerEx::GetSfxVolume()), Kept().c_str());
        SetReplaceFileFailureAfter(0);
    });
    // On a full disc the next drag is told, and the volume kept stays.
    Drag(20);
    g_run.Until("the message box", [] {
        const char* text = Core()->GetStringManager()->GetString(OPTION_NOT_KEPT);
        return text && e2e::MessageBoxText() == text;
    });
    g_run.Wait(300);
    g_run.Do([] {
        SetReplaceFileFailureAfter(-1);
        std::fprintf(stderr, "full disc: told, volume %ld, kept %s\n", std::lround(CSoundManagerEx::GetSfxVolume()),
                     Kept().c_str());
    });
    g_run.Click("OK", StepList::MessageBoxButton("MsgBox_Button1"));
    g_run.Until("the box to close", [] { return OnPage("Options"); });
    g_run.EndGame();
}

void SecondRun()
{
    MainMenu();
    g_run.Until("the menu's music", MusicPlays);
    g_run.Do([] { std::fprintf(stderr, "main menu: volumes %s\n", Volumes().c_str()); });
    OpenOptions();
    // Past the menu music's fade-out.
    g_run.Wait(2500);
    g_run.Do([] {
        std::fprintf(stderr, "after a restart: volumes %s, knob at %ld, menu music %s\n", Volumes().c_str(),
                     100 - std::lround(Slider()->GetValue()), MusicPlays() ? "playing" : "gone");
    });
    g_run.EndGame();
}

void StartWithoutTheMenu()
{
    g_run.Wait(300);
    g_run.Do([] {
        std::fprintf(stderr, "no menu: %s, volumes %s\n", e2e::MainMenuPage() ? "a main menu" : "the game's page",
                     Volumes().c_str());
    });
    g_run.EndGame();
}

[[noreturn]] void RunGame(void (*script)())
{
    g_run = StepList();
    script();
    e2e::RunSteps(g_run, "options volume e2e failed", DRIVER_LIMIT_SECONDS);
}
} // namespace

TEST(EndToEnd, TheOptionsVolumeIsKeptAcrossARestartAndAFailedWriteIsTold)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample);
    g_profile = dir / "Users/Profile1";
    EXPECT_EXIT(RunGame(&FirstRun), ::testing::ExitedWithCode(0),
                "set: volume 60, kept 60\n"
                "full disc: told, volume 40, kept 60\n");
    // The menu opened at the start silences the 3D effects and the ambiences under it.
    EXPECT_EXIT(RunGame(&SecondRun), ::testing::ExitedWithCode(0),
                "main menu: volumes 60 0 60 0\n"
                "after a restart: volumes 60 60 60 60, knob at 60, menu music gone\n");
    const std::string config = dir / "inst/bin/config.ini";
    test::WriteFile(config, test::ReadFile(config) + "sLoadAndSet=Save.001\r\n");
    EXPECT_EXIT(RunGame(&StartWithoutTheMenu), ::testing::ExitedWithCode(0),
                "no menu: the game's page, volumes 60 60 60 60\n");
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
}
