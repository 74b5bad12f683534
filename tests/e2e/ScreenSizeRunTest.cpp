// The screen size setting end to end: the game application starts in a process of its own on a
// copy of the sample data, with config.ini's "bScreenResolution" at each value it can take (0 to 3,
// junk, missing, no [OPTION] section at all) and with or without a profile made earlier at some
// size. Whatever it says, the sample's main menu must be drawn whole, where its clicks land: the
// screen at the size the sample is drawn for, every picture on it, every click on a button's
// middle landing on that button, the texts inside the screen, and the volume's knob on its track
// (the groove of the panel's picture runs under the knob's middle, 200 pixels long) once it has
// been dragged to the middle of its travel, following the pointer; the same once the display has
// been made anew. A click on "A propos" opens its message box.
//
// ALDANE_E2E_PICTURES=<folder> keeps the screenshots there (PPM).
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "game/app/GameApp.h"
#include "game/app/Menus.h"
#include "platform/files/AtomicFile.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "resources/StringManager.h"
#include "scene/Item.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "support/TextCount.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 90.0;
// The screen the sample is drawn for.
constexpr int SAMPLE_WIDTH = 1024;
// The groove of the volume's panel (datatool menu-art "track"): 201 columns, light grey.
constexpr int GROOVE_LENGTH = 200;
constexpr uint32_t GROOVE_GREY = 0xaaaaaa;

std::string g_name;
e2e::StepList g_run;

using e2e::Fail;
using e2e::MainMenuPage;
using e2e::MainMenuWidget;

bool Near(uint32_t pixel, uint32_t colour)
{
    for (int s : {16, 8, 0})
        if (std::abs(int(pixel >> s & 255) - int(colour >> s & 255)) > 12)
            return false;
    return true;
}

// The middle column of the knob as drawn; -1 when it is not drawn.
int KnobMiddle()
{
    RECT knob{};
    return e2e::PictureRect(MainMenuWidget("VolumeBT")->m_pItem, knob) ? int(knob.left + knob.right) / 2 : -1;
}

// Where the knob stands against the groove drawn on the screen: among the rows the knob covers,
// the one with the longest groove, a run of groove pixels broken only by the ticks across it and by
// the knob; that groove must be 200 pixels long and run under the knob's middle.
std::string KnobOnTrack(const std::vector<uint32_t>& shot, int width, int height)
{
    RECT knob{};
    if (!e2e::PictureRect(MainMenuWidget("VolumeBT")->m_pItem, knob))
        return "no knob drawn";
    constexpr int TICK_GAP = 4;
    int left = 0, right = -1;
    for (int y = std::max(int(knob.top), 0); y < std::min(int(knob.bottom), height); ++y)
    {
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x)
        {
            const bool underKnob = x >= knob.left && x < knob.right;
            if (underKnob || !Near(shot[size_t(y) * width + x], GROOVE_GREY))
                continue;
            const bool joins = last >= 0 && (x - last <= TICK_GAP || (last >= knob.left - TICK_GAP &&
                                                                       last < knob.left && x >= knob.right));
            if (!joins)
                first = x;
            last = x;
            if (last - first > right - left)
                left = first, right = last;
        }
    }
    if (right - left < GROOVE_LENGTH / 2)
        return "no groove beside the knob";
    const int middle = int(knob.left + knob.right) / 2;
    if (std::abs(right - left - GROOVE_LENGTH) > 3)
        return "a groove of " + std::to_string(right - left) + " pixels";
    if (middle < left - 2 || middle > right + 2)
        return "the knob at " + std::to_string(middle) + " off its groove " + std::to_string(left) + " to " +
               std::to_string(right);
    return "knob on its track";
}

// The menu's texts and pictures (sprites and buttons are looked at as drawn) inside the screen.
std::string ItemsOffScreen()
{
    std::string out;
    for (CWidget* child : MainMenuPage()->GetMenuGroup()->m_Children)
    {
        CItem* item = child->m_pItem;
        RECT drawn{};
        if (!item || !child->m_bVisible || !item->IsVisible() || e2e::PictureRect(item, drawn))
            continue;
        const float x = item->GetX(), y = item->GetY();
        if (x < -0.001f || y < -0.001f || x + item->GetWidth() > 1.001f || y + item->GetHeight() > 1.001f)
            out += (out.empty() ? "" : ", ") + child->m_Name;
    }
    return out.empty() ? "" : " (off the screen: " + out + ")";
}

// The menu as drawn: its size, whether all of it is whole, and the knob against its groove.
void Report(const char* when)
{
    CCore* core = CCore::PeekCore();
    const int width = int(core->GetScreenWidth()), height = int(core->GetScreenHeight());
    CDirectDrawSurface& back = GetBackBuffer();
    if (int(back.width) != width || int(back.height) != height)
        Fail("the back buffer is not the screen's size");
    const std::vector<uint32_t> shot = e2e::ReadBackBuffer();
    e2e::WritePicture("screen-size-" + g_name + "-" + when, shot, uint32_t(width), uint32_t(height));
    const std::string misplaced = e2e::MisplacedPictures(MainMenuPage());
    std::fprintf(stderr, "%s: menu %d x %d, %s%s, %s\n", when, width, height,
                 misplaced == "none" ? "whole" : misplaced.c_str(), ItemsOffScreen().c_str(),
                 KnobOnTrack(shot, width, height).c_str());
}

// How far the knob is dragged to the left from full volume: to the middle of its travel, where
// the groove shows on both of its sides.
constexpr int DRAG = 100;
int g_knobX = 0, g_knobY = 0;

// The knob held, dragged DRAG pixels to the left and let go.
void DragTheKnob()
{
    g_run.Do([] {
        e2e::ClickPoint(MainMenuWidget("VolumeBT"), g_knobX, g_knobY);
        e2e::MoveMouseTo(g_knobX, g_knobY);
    });
    g_run.Wait(200);
    g_run.Do([] { InjectMouseButton(0, true); });
    g_run.Wait(200);
    g_run.Do([] { InjectMouseMotion(-DRAG, 0); });
    g_run.Wait(200);
    g_run.Do([] { InjectMouseButton(0, false); });
}

void Script()
{
    g_run.Until("the menu", [] { return MainMenuPage() && MainMenuPage()->IsDisplayed(); });
    DragTheKnob();
    g_run.Wait(200);
    g_run.Do([] {
        std::fprintf(stderr, "the knob moved %d pixels with the pointer's %d\n", g_knobX - KnobMiddle(), DRAG);
        // It says which volume it sets, over the options page's one.
        if (auto* title = dynamic_cast<CTxtItem*>(MainMenuWidget("VolumeTitle")->m_pItem))
            std::fprintf(stderr, "the knob is titled \"%s\"\n", title->GetText().c_str());
        // The pointer out of the way, over no widget.
        e2e::MoveMouseTo(SAMPLE_WIDTH - 8, 8);
    });
    g_run.Wait(300);
    g_run.Do([] {
        Report("opened");
        CCore::PeekCore()->PostRecreateDisplay();
    });
    g_run.Wait(500);
    g_run.Do([] { Report("display made anew"); });
    g_run.Click("\"A propos\"", [](e2e::Point& point) {
        e2e::ClickPoint(MainMenuWidget("About"), point.x, point.y);
        return true;
    });
    g_run.Until("the message box", [] { return MainMenuPage()->IsMessageBoxShown(); });
    g_run.Do([] {
        std::fprintf(stderr, "\"A propos\" opens its message box\n");
        e2e::RunOrFail("ExitGame()");
    });
    // The game ends while this last step waits.
    g_run.Wait(e2e::HANG_MS);
}

void Drive(CTimedTask*)
{
    CCore* core = CCore::PeekCore();
    if (!core)
        return;
    // The logo movies are not what is looked at.
    if (auto* game = dynamic_cast<CGameApp*>(core); game && game->GetIntroCounter() >= 0)
        game->SetIntroCounter(-1);
    if (*g_run.StepNumber() > 1 && !MainMenuPage())
        Fail("the menu went");
    g_run.Drive();
}

[[noreturn]] void RunGame(void (*script)() = &Script, void (*beforeStart)() = nullptr)
{
    script();
    e2e::GameRun run{{"screen size e2e failed", g_run.StepNumber(), g_run.LastStep(), &Drive, DRIVER_LIMIT_SECONDS}};
    run.beforeStart = beforeStart;
    e2e::RunGameApp(run);
}

struct Setting
{
    const char* name;
    // The config.ini's lines before its [INSTALL] section.
    const char* options;
    // The profile made at an earlier start, "[OPTIONS]" lines; none when null.
    const char* profile;
};

const Setting SETTINGS[] = {
    {"size0", "[OPTION]\r\nbScreenResolution=0\r\n", nullptr},
    {"size1", "[OPTION]\r\nbScreenResolution=1\r\n", nullptr},
    {"size2", "[OPTION]\r\nbScreenResolution=2\r\n", nullptr},
    {"size3", "[OPTION]\r\nbScreenResolution=3\r\n", nullptr},
    {"junk", "[OPTION]\r\nbScreenResolution=abc\r\n", nullptr},
    {"missing", "[OPTION]\r\n", nullptr},
    {"nosection", "", nullptr},
    {"size0_profile2", "[OPTION]\r\nbScreenResolution=0\r\n", "nResolution=2\r\n"},
    {"missing_profile2", "[OPTION]\r\n", "nResolution=2\r\n"},
    {"size2_profile0", "[OPTION]\r\nbScreenResolution=2\r\n", "nResolution=0\r\n"},
    {"size2_profile3", "[OPTION]\r\nbScreenResolution=2\r\n", "nResolution=3\r\n"},
    {"size1_profilejunk", "[OPTION]\r\nbScreenResolution=1\r\n", "nResolution=abc\r\n"},
    {"missing_profilemissing", "[OPTION]\r\n", "nResolution=\r\n"},
};

void PrintTo(const Setting& setting, std::ostream* out) { *out << setting.name; }

class ScreenSizeRun : public ::testing::TestWithParam<Setting>
{
};

TEST_P(ScreenSizeRun, TheMainMenuIsDrawnWholeWhereItsClicksLand)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    const Setting& setting = GetParam();
    g_name = setting.name;
    test::TempDir dir;
    std::filesystem::copy(sample, dir / "Datas", std::filesystem::copy_options::recursive);
    test::MakeDirs(dir / "inst/bin");
    std::string options = setting.options;
    if (!options.empty())
        options += "LOG=1\r\nLOC=FR\r\nbFullScreen=0\r\n";
    test::WriteFile(dir / "inst/bin/config.ini", options + "[INSTALL]\r\nPATH=" + (dir / "Datas/") + "\r\n");
    if (setting.profile)
    {
        test::MakeDirs(dir / "Users/Profile1");
        test::WriteFile(dir / "Users/Profile1/config.ini",
                        std::string("[OPTIONS]\r\nsName=Joueur 1\r\nbSubtitle=1\r\nbUseHardware=0\r\nbUse32=1\r\n"
                                    "nWarpSpeed=2\r\nnVolume=100\r\nnAvatar=1\r\n") +
                            setting.profile);
    }
    SetProgramPath(dir / "inst/bin/game");
    setenv("ALDANE_E2E_LOG", (dir / "inst/bin/report.log").c_str(), 1);

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "the knob moved 100 pixels with the pointer's 100\n"
                "the knob is titled \"Volume g\xE9n\xE9ral\"\n"
                "opened: menu 1024 x 768, whole, knob on its track\n"
                "display made anew: menu 1024 x 768, whole, knob on its track\n"
                "\"A propos\" opens its message box\n"
                "ended");
    // The profile keeps the size, and so starts the next run at it.
    EXPECT_NE(test::ReadFile(dir / "Users/Profile1/config.ini").find("nResolution=2"), std::string::npos);
    SetProgramPath("");
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, ScreenSizeRun, ::testing::ValuesIn(SETTINGS),
                         [](const ::testing::TestParamInfo<Setting>& info) { return std::string(info.param.name); });

// The string ids of the message box's texts.
constexpr uint32_t TEXT_SETTING_NOT_KEPT = 7003;
constexpr uint32_t TEXT_SIZE_NOT_KEPT = 7010;

std::string Text(uint32_t id)
{
    const char* text = CCore::PeekCore()->GetStringManager()->GetString(id);
    return text ? text : "";
}

// The box over the menu says it; the player's answer on its button closes it (given to the page's
// script as the button's click gives it: the box's layout is not what is looked at here).
void Told(const char* what, uint32_t text)
{
    g_run.Until(what, [text] {
        return MainMenuPage() && MainMenuPage()->IsDisplayed() && e2e::MessageBoxText() == Text(text);
    });
    g_run.Do([what] {
        CCore* core = CCore::PeekCore();
        std::fprintf(stderr, "%s: told on the menu at %d x %d\n", what, int(core->GetScreenWidth()),
                     int(core->GetScreenHeight()));
    });
    g_run.Do([] { e2e::RunOrFail("MENUSINTERFACE2.ActionNotify(\"MsgBox_Button1\", \"Clic\", nil, 0)"); });
    g_run.Until("the box to close", [] { return !MainMenuPage()->IsMessageBoxShown(); });
}

// Nothing can be written from the first start on (a full disc): the profile is never made and the
// program's own options cannot be written either. The main menu opens once at the size the sample
// is drawn for, kept for the run, and says once that it could not be kept; the knob's volume, let
// go, cannot be kept either and is told as every other setting is.
void UnwritableScript()
{
    Told("the screen size", TEXT_SIZE_NOT_KEPT);
    DragTheKnob();
    Told("the knob's volume", TEXT_SETTING_NOT_KEPT);
    // Nothing more comes: the box is not shown again.
    g_run.Wait(1000);
    g_run.Do([] {
        std::fprintf(stderr, "then %s\n", MainMenuPage()->IsMessageBoxShown() ? "a box again" : "the menu");
        e2e::RunOrFail("ExitGame()");
    });
    g_run.Wait(e2e::HANG_MS);
}

TEST(ScreenSizeRun, WithAProfileThatCannotBeWrittenTheMenuOpensOnceAtItsSizeAndSaysSo)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    g_name = "unwritable";
    test::TempDir dir;
    std::filesystem::copy(sample, dir / "Datas", std::filesystem::copy_options::recursive);
    test::MakeDirs(dir / "inst/bin");
    const std::string config = "[OPTION]\r\nbScreenResolution=0\r\nLOG=1\r\nLOC=FR\r\nbFullScreen=0\r\n"
                               "[INSTALL]\r\nPATH=" + (dir / "Datas/") + "\r\n";
    test::WriteFile(dir / "inst/bin/config.ini", config);
    SetProgramPath(dir / "inst/bin/game");
    setenv("ALDANE_E2E_LOG", (dir / "inst/bin/report.log").c_str(), 1);

    EXPECT_EXIT(
        {
            // A menu that closes and opens again for ever holds its frame: the driver never runs.
            alarm(unsigned(DRIVER_LIMIT_SECONDS) + 30);
            RunGame(&UnwritableScript, [] { SetReplaceFileFailureAfter(0); });
        },
        ::testing::ExitedWithCode(0),
        "the screen size: told on the menu at 1024 x 768\n"
        "the knob's volume: told on the menu at 1024 x 768\n"
        "then the menu\n"
        "ended");
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_EQ(test::CountOf(log, "Menus: Initialize"), 2u) << log;
    EXPECT_EQ(test::CountOf(log, "Menus: the screen size is set"), 1u) << log;
    EXPECT_FALSE(test::Exists(dir / "Users/Profile1/config.ini"));
    EXPECT_EQ(test::ReadFile(dir / "inst/bin/config.ini"), config);
    SetProgramPath("");
}
} // namespace
