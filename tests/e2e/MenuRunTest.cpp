// The sample's options menu end to end: the engine starts on a copy of the sample data folder, builds its
// menu object from "scp\BUILDMENU.scp" as the game does at start-up, loads Level1, and the hall's script
// shows the menu's "Options" page in place of the scene. Keys typed through the window's key path (Down, End,
// Enter) move the selection of the focused list box (subtitles shown or hidden); the mouse picks a line of
// the list, drags the volume slider's thumb down (the top is the loudest; the thumb stays under the pointer)
// and clicks the link back, which leads to the in-game menu's page. The page script's notifications are
// checked in the log, and the back buffer once the page is drawn. The clock is driven by hand: every
// scheduler pass is 40 ms of engine time.
//
// ALDANE_E2E_PICTURES=<folder> writes the screenshot there as a PPM picture.
#include "core/Core.h"
#include "core/Entry.h"
#include "core/Scheduler.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"
#include "platform/window/Window.h"
#include "scene/KeyboardInput.h"
#include "scene/LstBoxItem.h"
#include "scene/Page.h"
#include "scene/Screen.h"
#include "scene/SaveManager.h"
#include "scene/SliderItem.h"
#include "scene/TxtItem.h"
#include "sound/SoundManager.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace
{
constexpr double kTimeLimitSeconds = 60.0;
constexpr double kFrameSeconds = 0.04;
// The screen the sample is drawn for.
constexpr int kWidth = 1024, kHeight = 768;
constexpr uint8_t SC_ENTER = 0x1C, SC_END = 0xCF, SC_DOWN = 0xD0;

std::string g_dataFolder;

// The game's side of a frame: the pre-frame hook latches the mouse buttons, and the back buffer
// is kept once the menu is drawn (before the cursor).
class MenuCore : public e2e::LatchingCore<e2e::CountingCore>
{
public:
    int32_t UpdateCursor() override
    {
        if (IsDialogMode() && e2e::KeepBackBuffer(shot))
            ++menuDraws;
        return CCore::UpdateCursor();
    }

    std::vector<uint32_t> shot;
    int menuDraws = 0;
};

MenuCore* g_core = nullptr;

using e2e::Fail;

std::string CurrentScene()
{
    const char* scene = g_core->IsCurLevel() ? g_core->GetCurSceneName() : nullptr;
    return scene ? scene : "";
}

template <typename T>
T* Item(const char* name)
{
    T* item = dynamic_cast<T*>(g_core->FindItem(name));
    if (!item)
        Fail(std::string("no item ") + name);
    return item;
}

void WriteShot(const char* name) { e2e::WritePicture(name, g_core->shot, kWidth, kHeight); }

struct Rgb
{
    int r, g, b;
};

// Whether most of a 9 x 9 block centred at (x, y) of the screenshot has the colour.
bool ShowsColour(int x, int y, Rgb f)
{
    int matching = 0, total = 0;
    for (int py = y - 4; py <= y + 4; ++py)
        for (int px = x - 4; px <= x + 4; ++px)
        {
            const uint32_t v = g_core->shot[size_t(py) * kWidth + size_t(px)];
            matching += std::abs(int((v >> 16) & 0xFF) - f.r) <= 12 && std::abs(int((v >> 8) & 0xFF) - f.g) <= 12 &&
                        std::abs(int(v & 0xFF) - f.b) <= 12;
            ++total;
        }
    return matching * 2 > total;
}

// The page's colours: the background picture's backdrop at the height checked (menu-art page),
// the list's background (sprite-art slotback) and the slider's knob (sprite-art knob).
const Rgb kWall = {35, 17, 45};
const Rgb kPanel = {0xA0, 0x84, 0x66};
const Rgb kKnob = {0xFF, 0x8C, 0x20};

// The steps; each runs once the frame before it has run.
enum Step
{
    START,
    WAIT_HALL,
    WAIT_MENU,
    KEY_DOWN,
    KEY_DOWN_UP,
    KEY_END,
    KEY_END_UP,
    KEY_ENTER,
    KEY_ENTER_UP,
    PICK_MOVE,
    PICK_PRESS,
    PICK_RELEASE,
    SLIDER_MOVE,
    SLIDER_PRESS,
    SLIDER_DRAG,
    SLIDER_RELEASE,
    CHECK_SHOT,
    LINK_MOVE,
    LINK_PRESS,
    LINK_RELEASE,
    WAIT_GAME_PAGE,
    DONE,
};
int g_step = START;
int g_lastFrame = -1;
int g_pickedLine = -1;
int g_knobX = 0, g_knobY = 0;

void Drive(CTimedTask*)
{
    e2e::AdvanceHandClock(kFrameSeconds);
    if (g_core->frames == g_lastFrame)
        return;
    g_lastFrame = g_core->frames;
    switch (g_step)
    {
    case START:
        if (g_core->frames < 3)
            return;
        // As the game does at start-up.
        if (!g_core->BuildMenu())
            Fail("the menu object was not built");
        if (!e2e::Run("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', 'Front')"))
            Fail("level script");
        break;
    case WAIT_HALL:
        if (CurrentScene() != "Warp_1")
            return;
        if (!e2e::Run("SHOWN = WARP_1.ShowOptions()"))
            Fail("the hall's script did not show the menu");
        break;
    case WAIT_MENU:
    {
        CScreen* menu = g_core->GetDialog();
        CPage* page = menu ? menu->GetCurrentPage() : nullptr;
        if (!page || !page->IsOpen() || !g_core->IsDialogMode() || g_core->menuDraws == 0)
            return;
        auto* list = Item<CLstBoxItem>("OptSubtitles");
        if (!list->HasFocus() || list->GetLstPos() != 0 || list->GetCount() != 2)
            Fail("the list is not focused on its first line");
        std::fprintf(stderr, "menu page %s open\n", page->GetName().c_str());
        InjectKeyboardKey(SC_DOWN, true);
        break;
    }
    case KEY_DOWN:
        InjectKeyboardKey(SC_DOWN, false);
        break;
    case KEY_DOWN_UP:
        InjectKeyboardKey(SC_END, true);
        break;
    case KEY_END:
        InjectKeyboardKey(SC_END, false);
        break;
    case KEY_END_UP:
        InjectKeyboardKey(SC_ENTER, true);
        break;
    case KEY_ENTER:
        InjectKeyboardKey(SC_ENTER, false);
        break;
    case KEY_ENTER_UP:
    {
        auto* list = Item<CLstBoxItem>("OptSubtitles");
        if (list->GetLstPos() != 1)
            Fail("the keys left line " + std::to_string(list->GetLstPos()) + " selected");
        std::fprintf(stderr, "keys selected line %d\n", list->GetLstPos());
        // The first line, in the middle of its height.
        g_pickedLine = list->GetFirstVisible();
        const float lineHeight = list->m_fLineHeight * kHeight;
        e2e::MoveMouseTo(int((list->m_fTextLeft + 0.05f) * kWidth),
                         int(list->m_fTextTop * kHeight + 0.5f * lineHeight));
        break;
    }
    case PICK_MOVE:
        InjectMouseButton(0, true);
        break;
    case PICK_PRESS:
        InjectMouseButton(0, false);
        break;
    case PICK_RELEASE:
    {
        auto* list = Item<CLstBoxItem>("OptSubtitles");
        if (list->GetLstPos() != g_pickedLine)
            Fail("the mouse picked line " + std::to_string(list->GetLstPos()));
        std::fprintf(stderr, "mouse picked line %d\n", g_pickedLine);
        // The knob sits at the top of its track (volume 100).
        auto* slider = Item<CVerticalSliderItem>("OptVolume");
        CSprItem& thumb = slider->GetThumb();
        g_knobX = int((thumb.GetX() + thumb.GetWidth() / 2) * kWidth);
        g_knobY = int((thumb.GetY() + thumb.GetHeight() / 2) * kHeight);
        e2e::MoveMouseTo(g_knobX, g_knobY);
        break;
    }
    case SLIDER_MOVE:
        InjectMouseButton(0, true);
        break;
    case SLIDER_PRESS:
        e2e::MoveMouseTo(g_knobX, g_knobY + 40);
        break;
    case SLIDER_DRAG:
        InjectMouseButton(0, false);
        break;
    case SLIDER_RELEASE:
    {
        auto* slider = Item<CVerticalSliderItem>("OptVolume");
        if (std::lround(slider->GetValue()) != 40)
            Fail("the slider moved to " + std::to_string(slider->GetValue()));
        // The top of the track is the loudest: every sound category follows the knob.
        const long effects = std::lround(CSoundManagerEx::GetSfxVolume());
        if (effects != std::lround(CSoundManagerEx::GetVoiceVolume()) ||
            effects != std::lround(CSoundManagerEx::GetAmbientVolume()) ||
            effects != std::lround(CSoundManagerEx::GetSfx3dVolume()))
            Fail("the sound categories have different volumes");
        // It says which volume it sets: the main menu's knob sets the master volume over it.
        std::fprintf(stderr, "slider \"%s\" at %ld, volume %ld\n", Item<CTxtItem>("OptVolumeTitle")->GetText().c_str(),
                     std::lround(slider->GetValue()), effects);
        // Away from the items for the picture.
        e2e::MoveMouseTo(600, 20);
        break;
    }
    case CHECK_SHOT:
    {
        WriteShot("options");
        auto* list = Item<CLstBoxItem>("OptSubtitles");
        auto* slider = Item<CVerticalSliderItem>("OptVolume");
        CSprItem& thumb = slider->GetThumb();
        const int knobX = int((thumb.GetX() + thumb.GetWidth() / 2) * kWidth);
        const int knobY = int((thumb.GetY() + thumb.GetHeight() / 2) * kHeight);
        if (!ShowsColour(600, 300, kWall))
            Fail("the page's background does not show");
        RECT panel{};
        if (!e2e::PictureRect(list->GetBackground(), panel) ||
            !ShowsColour(int(panel.right) - 16, int(panel.bottom) - 16, kPanel))
            Fail("the list's panel does not show");
        if (!ShowsColour(knobX, knobY, kKnob))
            Fail("the knob does not show where it was dragged");
        // The thumb stays under the pointer.
        if (std::abs(knobY - g_knobY - 40) > 1)
            Fail("the knob moved " + std::to_string(knobY - g_knobY) + " pixels with the pointer's 40");
        std::fprintf(stderr, "the page shows\n");
        auto* link = Item<CLinkTextItem>("OptBack");
        if (link->m_Links.empty())
            Fail("the link text has no link");
        const LinkRecord& record = link->m_Links[0];
        e2e::MoveMouseTo(int(link->GetX() * kWidth + 0.5f) + (record.left + record.right) / 2,
                         int(link->GetY() * kHeight + 0.5f) + (record.top + record.bottom) / 2);
        break;
    }
    case LINK_MOVE:
        InjectMouseButton(0, true);
        break;
    case LINK_PRESS:
        InjectMouseButton(0, false);
        break;
    case LINK_RELEASE:
    case WAIT_GAME_PAGE:
    {
        CPage* page = g_core->GetDialog()->GetCurrentPage();
        if (!g_core->IsDialogMode() || !page || page->GetName() != "Game" || !page->IsOpen())
        {
            if (g_step == WAIT_GAME_PAGE)
                Fail("the link back did not lead to the in-game menu");
            break;
        }
        std::fprintf(stderr, "menu page %s open\n", page->GetName().c_str());
        if (!e2e::Run("ExitGame()"))
            Fail("exit script");
        g_step = DONE;
        return;
    }
    default: return;
    }
    ++g_step;
}

void OnStart(void*)
{
    g_core = new MenuCore();
    e2e::CreateCore(g_core, g_dataFolder, kWidth, kHeight, new CSaveManager());
    e2e::StartHandClock();
    e2e::StartDriver(&Drive, kTimeLimitSeconds, &e2e::RealSeconds);
}

void OnEnd(void*)
{
    if (g_step != DONE)
        Fail("ended before its time");
    std::fprintf(stderr, "end hook ran after %d frames\n", g_core->frames);
    std::fflush(stderr);
    e2e::StopDriver();
}

[[noreturn]] void RunGame()
{
    e2e::SetFailureReport("e2e failed", &g_step, true);
    e2e::UseHandClock(100'000);
    e2e::RunEngine(&OnStart, &OnEnd);
}

// The lines of the log that the menu's scripts and the hall's wrote, in order.
std::vector<std::string> ScriptLines(const std::string& log)
{
    return e2e::LogLines(log, [](const std::string& line) {
        return line.rfind("Options: ", 0) == 0 || line.rfind("Menu: ", 0) == 0 || line == "Warp_1: options";
    });
}
} // namespace

TEST(EndToEnd, TheOptionsMenuTakesKeysAndTheMouse)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    g_dataFolder = e2e::PrepareRun(dir, sample, "bUseHardware=0\r\nbUse32BitsScreen=1\r\nbScreenResolution=2\r\n");
    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "menu page Options open\nkeys selected line 1\nmouse picked line 0\nslider \"Sons et musique du jeu\" at 40, volume 60\n"
                "the page shows\nmenu page Game open\nend hook ran after [0-9]+ frames");
    SetProgramPath("");

    const std::string log = test::ReadFile(dir / "bin/report.log");
    const size_t error = log.find("LUA ERROR");
    EXPECT_EQ(error, std::string::npos) << log.substr(error == std::string::npos || error < 600 ? 0 : error - 600, 1000);
    std::string all;
    for (const std::string& line : ScriptLines(log))
        all += line + "\n";
    // Each change of the selection reaches the page's script ("Clic"), Enter too, and sets the
    // subtitles; the slider's drag sets the volume, which the profile keeps as the page is left;
    // the link's card.
    // (The run checked that the line the mouse picked is the one selected.)
    EXPECT_TRUE(std::regex_match(all, std::regex("Menu: built\nWarp_1: options\nOptions: open\n"
                                                 "Options: OptSubtitles Clic 1\nOptions: subtitles 0\n"
                                                 "Options: OptSubtitles Clic 1\nOptions: subtitles 0\n"
                                                 "Options: OptSubtitles Clic 0\nOptions: subtitles 1\n"
                                                 "Options: volume 60\nOptions: back \\(card 1\\)\n"
                                                 "Options: volume 60 kept\n")))
        << all;
}
