// The sample's places in the game itself: the game application starts in a process of its own on a copy of
// the sample data, and the run visits every clickable thing of the three rooms and the three fixed views. For
// each, the view is turned towards it (in a room), the mouse goes to where the thing is drawn (a zone's
// corners projected, a sprite's frame rectangle) and the thing must take the mouse there, under the
// pointer that says what a click does: go, take or use. Then it opens the hall's fireplace, the
// workshop's shelf and the attic's chest (the torn letter in it) by clicking them: each close-up shows
// its picture and its text (the fireplace's burning paper too), and BackToGame closes it.
// Last, each fixed view is left by the lower part of its way back, which lies in the panorama's turning
// strip: the workshop must come back level and ahead.
//
// ALDANE_E2E_SHOTS=<folder> keeps a picture of every place and close-up visited.
#include "core/Core.h"
#include "display/Input.h"
#include "game/puzzles/ZoomPages.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "scene/Scene.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "views/ZoneItem.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 240.0;

// The pointers over the things: "go" over a way somewhere, "take" over an object that can be
// taken, "use" over a thing that is used where it stands.
constexpr int32_t GO = 9, TAKE = 10, USE = 12;

// A clickable thing: its scene, its item's name, whether it is a sprite (else a zone), and the
// pointer over it.
struct Thing
{
    const char* scene;
    const char* name;
    bool sprite;
    int32_t pointer;
};

const Thing kThings[] = {
    {"Warp_1", "ToWarp2", false, GO},
    {"Warp_1", "Board", false, USE},
    {"Warp_1", "Fireplace", false, USE},
    {"Warp_1", "ToWarp3", false, GO},
    {"Warp_1", "Distrib", false, USE},
    {"Warp_1", "Throw", false, USE},
    {"Warp_1", "Fan", true, USE},
    {"Warp_2", "ToWarp1", false, GO},
    {"Warp_2", "ToDesk", false, GO},
    {"Warp_2", "ToCabinet", false, GO},
    {"Warp_2", "Shelf", false, USE},
    {"Warp_2", "ToBench", false, GO},
    {"Warp_3", "ToWarp1", false, GO},
    {"Warp_3", "ToCloseup", false, GO},
    {"Warp_3", "AtticDoor", false, USE},
    {"Warp_3", "Window", false, USE},
    {"Warp_3", "Guardian", false, USE},
    {"Desk", "DeskBook", false, USE},
    {"Desk", "DeskKey", true, TAKE},
    {"Desk", "DeskNote", true, TAKE},
    {"Desk", "DeskMushroom", true, TAKE},
    {"Desk", "Leave", false, GO},
    {"Bench", "BenchSangleCourte", true, TAKE},
    {"Bench", "BenchSangleMoyenne", true, TAKE},
    {"Bench", "BenchCasserole", true, TAKE},
    {"Bench", "BenchFruitDeGladiata", true, TAKE},
    {"Bench", "BenchFruitDeVoracia", true, TAKE},
    {"Bench", "BenchBidonDAcide", true, TAKE},
    {"Bench", "BenchCotonLunaire", true, TAKE},
    {"Bench", "BenchTonneletDePoudre", true, TAKE},
    {"Bench", "BenchBarreDeFer", true, TAKE},
    {"Bench", "BenchPlume", true, TAKE},
    {"Bench", "BenchCaillou", true, TAKE},
    {"Bench", "Leave", false, GO},
    {"Cabinet", "DrawerTaps", false, USE},
    {"Cabinet", "DrawerGrid", false, USE},
    {"Cabinet", "DrawerLevers", false, USE},
    {"Cabinet", "DrawerShapes", false, USE},
    {"Cabinet", "DrawerEducator", false, USE},
    {"Cabinet", "DrawerControlBox", false, USE},
    {"Cabinet", "DrawerScale", false, USE},
    {"Cabinet", "Leave", false, GO},
};
constexpr int kThingCount = int(sizeof kThings / sizeof kThings[0]);

// The close-ups opened from the rooms: the zone clicked and the text the close-up shows, whole.
struct CloseUp
{
    const char* scene;
    const char* zone;
    const char* texts;
};
// The chest's, once its story in pictures has been told, shows the torn letter lying in it.
const CloseUp kCloseUps[] = {{"Warp_1", "Fireplace", "2103"}, {"Warp_2", "Shelf", "7440"}, {"Warp_3", "ToCloseup", "2101"}};
constexpr int kCloseUpCount = int(sizeof kCloseUps / sizeof kCloseUps[0]);

const char* const kFixedViews[] = {"Desk", "Bench", "Cabinet"};
constexpr int kFixedViewCount = 3;

enum Phase
{
    START,
    THING_SCENE,
    THING_LOOK,
    THING_HOVER,
    THING_POINTER,
    THING_CHECK,
    CLOSEUP_SCENE,
    CLOSEUP_MOVE,
    CLOSEUP_PRESS,
    CLOSEUP_OPEN,
    CLOSEUP_SHOT,
    CLOSEUP_CLOSE,
    LEAVE_SCENE,
    LEAVE_PRESS,
    LEAVE_RELEASE,
    LEAVE_ARRIVED,
    DONE,
};

int g_phase = START;
int g_index = 0;
int g_widgetPhase = 0;
bool g_released = false;
e2e::Mark g_mark;
std::deque<std::string> g_widgets;

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }

std::string CurrentScene()
{
    CCore* core = Core();
    const char* scene = core && core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
    return scene ? scene : "";
}

void Next(int phase)
{
    g_phase = phase;
    g_mark.Set();
}

void Shot(const std::string& name)
{
    CCore* core = Core();
    e2e::WriteShot(name, e2e::ReadBackBuffer(), uint32_t(core->GetScreenWidth()), uint32_t(core->GetScreenHeight()));
}

// Goes to the scene unless it is current; true once it is current and shown.
bool InScene(const char* scene)
{
    if (CurrentScene() == scene && Core()->GetCurrentInterface() == Core()->GetMainInterface() && g_mark.Waited(300))
        return true;
    if (CurrentScene() != scene && g_mark.Waited(200))
    {
        const bool fixed = scene[0] != 'W';
        e2e::RunOrFail(("SetStateLevel('Level1', 'Level1', '" + std::string(scene) + "', '" + (fixed ? "" : "Front") + "')").c_str());
        g_mark.Set();
    }
    if (g_mark.Waited(e2e::HANG_MS))
        Fail(std::string("no scene ") + scene);
    return false;
}

void CentreMouse()
{
    CCore* core = Core();
    e2e::MoveMouseTo(core->GetScreenWidth() / 2, core->GetScreenHeight() / 2);
}

// Turns the view towards a thing of a room; nothing on a fixed view.
void LookAt(const Thing& thing)
{
    C3DVector direction;
    if (thing.sprite ? e2e::SpriteDirection(thing.name, direction) : e2e::ZoneDirection(thing.name, direction))
        e2e::LookAlong(direction);
}

bool PointOf(const Thing& thing, int& x, int& y)
{
    return thing.sprite ? e2e::SpritePoint(thing.name, x, y) : e2e::ZonePoint(thing.name, x, y);
}

void Drive(CTimedTask*)
{
    CCore* core = Core();
    if (!core)
        return;
    switch (g_phase)
    {
    case START:
        // The guardian has told all he knows, so he does not greet: his conversation, which holds
        // the zones while it plays, is another run's matter.
        e2e::RunOrFail("GLOBAL.Visit('Warp_3') GameState.askedDoor = 1 GameState.askedMushroom = 1 GameState.askedSign = 1 "
                       "GameState.chestStoryTold = 1 "
                       "LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', 'Front')");
        Next(THING_SCENE);
        break;
    // Every thing takes the mouse where it is drawn.
    case THING_SCENE:
        if (!InScene(kThings[g_index].scene))
            return;
        CentreMouse();
        LookAt(kThings[g_index]);
        Next(THING_LOOK);
        break;
    case THING_LOOK:
    {
        if (!g_mark.Waited(200))
            return;
        const Thing& thing = kThings[g_index];
        int x = 0, y = 0;
        if (!PointOf(thing, x, y))
            Fail(std::string(thing.name) + " is not on the screen");
        e2e::MoveMouseTo(x, y);
        Next(THING_HOVER);
        break;
    }
    case THING_HOVER:
    {
        const Thing& thing = kThings[g_index];
        const std::string focus = (thing.sprite ? "SPW" : "ZCN") + std::string(thing.name);
        if (core->GetPrevFocusName() != focus && core->GetFocusName() != focus)
        {
            if (g_mark.Waited(e2e::HANG_MS))
                Fail(std::string(thing.scene) + ": " + thing.name + " does not take the mouse where it is drawn; the focus is '" +
                     core->GetPrevFocusName() + "'");
            return;
        }
        Next(THING_POINTER);
        break;
    }
    case THING_POINTER:
    {
        // The pointer that tells what a click does there.
        const Thing& thing = kThings[g_index];
        if (core->GetCurCursor() != thing.pointer)
        {
            if (g_mark.Waited(1000))
                Fail(std::string(thing.scene) + ": the pointer over " + thing.name + " is " +
                     std::to_string(core->GetCurCursor()) + ", not " + std::to_string(thing.pointer));
            return;
        }
        Shot(std::string(thing.scene) + "-" + thing.name);
        Next(THING_CHECK);
        break;
    }
    case THING_CHECK:
        if (++g_index < kThingCount)
        {
            Next(THING_SCENE);
            return;
        }
        std::fprintf(stderr, "every thing takes the mouse where it is drawn, under its pointer\n");
        g_index = 0;
        Next(CLOSEUP_SCENE);
        break;
    // The close-ups open on a click, with their pictures and texts.
    case CLOSEUP_SCENE:
    {
        const CloseUp& c = kCloseUps[g_index];
        if (!InScene(c.scene))
            return;
        CentreMouse();
        LookAt({c.scene, c.zone, false, USE});
        Next(CLOSEUP_MOVE);
        break;
    }
    case CLOSEUP_MOVE:
    {
        if (!g_mark.Waited(200))
            return;
        int x = 0, y = 0;
        if (!e2e::ZonePoint(kCloseUps[g_index].zone, x, y))
            Fail(std::string(kCloseUps[g_index].zone) + " is not on the screen");
        e2e::MoveMouseTo(x, y);
        Next(CLOSEUP_PRESS);
        break;
    }
    case CLOSEUP_PRESS:
        if (!g_mark.Waited(200))
            return;
        InjectMouseButton(0, true);
        g_released = false;
        Next(CLOSEUP_OPEN);
        break;
    case CLOSEUP_OPEN:
    {
        // The click ends before the close-up is looked at: a button left held would make the
        // close button's click a release alone.
        if (!g_released)
        {
            if (g_mark.Waited(100))
            {
                InjectMouseButton(0, false);
                g_released = true;
            }
            return;
        }
        auto* page = dynamic_cast<CZoomerInterface*>(core->GetCurrentInterface());
        if (!page)
        {
            if (g_mark.Waited(e2e::HANG_MS))
                Fail(std::string(kCloseUps[g_index].zone) + " opens no close-up");
            return;
        }
        std::string texts;
        for (int32_t id : page->GetTexts())
            texts += (texts.empty() ? "" : " ") + std::to_string(id);
        if (texts != kCloseUps[g_index].texts)
            Fail(std::string(kCloseUps[g_index].zone) + "'s close-up shows the texts '" + texts + "'");
        if (!page->GetRoot() || !page->GetRoot()->m_pItem)
            Fail(std::string(kCloseUps[g_index].zone) + "'s close-up has no picture");
        Next(CLOSEUP_SHOT);
        break;
    }
    case CLOSEUP_SHOT:
    {
        // The paper burns in a second and holds its last frame.
        if (!g_mark.Waited(1500))
            return;
        if (auto* paper = dynamic_cast<CZoomPapierBruleInterface*>(core->GetCurrentInterface()))
        {
            CSprItem* letter = paper->GetBurntLetter();
            if (!letter || letter->GetFrameCount() < 2 || letter->GetCurrentFrame() != letter->GetFrameCount() - 1)
                Fail("the paper does not burn to its last frame");
        }
        Shot(std::string("closeup-") + kCloseUps[g_index].zone);
        std::fprintf(stderr, "%s opens its close-up\n", kCloseUps[g_index].zone);
        g_widgets = {"BackToGame"};
        g_widgetPhase = 0;
        Next(CLOSEUP_CLOSE);
        break;
    }
    case CLOSEUP_CLOSE:
        if (!e2e::ClickQueuedWidgets(g_widgets, g_widgetPhase, g_mark, 100))
            return;
        if (core->GetCurrentInterface() != core->GetMainInterface())
        {
            if (g_mark.Waited(e2e::HANG_MS))
                Fail("the close-up does not close");
            return;
        }
        if (++g_index < kCloseUpCount)
        {
            Next(CLOSEUP_SCENE);
            return;
        }
        g_index = 0;
        Next(LEAVE_SCENE);
        break;
    // Each fixed view left by the lower part of its way back: the workshop comes back level.
    case LEAVE_SCENE:
    {
        if (!InScene(kFixedViews[g_index]))
            return;
        const float* c = nullptr;
        if (CScene* scene = core->GetCurScenePtr())
            if (auto* zone = dynamic_cast<CZoneItem*>(scene->FindItem("Leave")))
                c = zone->GetCorners();
        if (!c)
            Fail(std::string(kFixedViews[g_index]) + " has no way back");
        // Near the bottom of the band, in the middle.
        const float bottom = std::max({c[1], c[4], c[7], c[10]}), top = std::min({c[1], c[4], c[7], c[10]});
        e2e::MoveMouseTo(int((c[0] + c[3] + c[6] + c[9]) / 4), int(bottom - (bottom - top) * 0.1f));
        Next(LEAVE_PRESS);
        break;
    }
    case LEAVE_PRESS:
        // Once the view has settled and the way back holds the mouse.
        if (core->IsTransitionRunning() || (core->GetFocusName() != "ZCNLeave" && core->GetPrevFocusName() != "ZCNLeave"))
        {
            if (g_mark.Waited(e2e::HANG_MS))
                Fail(std::string(kFixedViews[g_index]) + ": the way back does not take the mouse");
            return;
        }
        if (!g_mark.Waited(200))
            return;
        InjectMouseButton(0, true);
        Next(LEAVE_RELEASE);
        break;
    case LEAVE_RELEASE:
        if (!g_mark.Waited(100))
            return;
        InjectMouseButton(0, false);
        Next(LEAVE_ARRIVED);
        break;
    case LEAVE_ARRIVED:
    {
        if (CurrentScene() != "Warp_2")
        {
            if (g_mark.Waited(e2e::HANG_MS))
                Fail(std::string("still in ") + CurrentScene());
            return;
        }
        if (!g_mark.Waited(1500))
            return;
        const e2e::Heading h = e2e::CameraHeading();
        const bool level = std::fabs(h.yaw) < 1.0f && std::fabs(h.pitch) < 1.0f;
        std::fprintf(stderr, "the workshop after the %s: %s\n", kFixedViews[g_index], level ? "level, ahead" : "askew");
        if (!level)
            std::fprintf(stderr, "yaw %.1f, pitch %.1f\n", h.yaw, h.pitch);
        if (++g_index < kFixedViewCount)
        {
            Next(LEAVE_SCENE);
            return;
        }
        e2e::RunOrFail("ExitGame()");
        Next(DONE);
        break;
    }
    default: break;
    }
}

[[noreturn]] void RunGame() { e2e::RunGameApp({{"rooms e2e failed", &g_phase, DONE, &Drive, DRIVER_LIMIT_SECONDS}}); }
} // namespace

TEST(EndToEnd, TheRoomsShowTheirThingsWhereTheyTakeTheMouse)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    // "sLoadAndSet" leaves the start to the scripts: no main menu over the level.
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");
    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "every thing takes the mouse where it is drawn, under its pointer\n"
                "Fireplace opens its close-up\n"
                "Shelf opens its close-up\n"
                "ToCloseup opens its close-up\n"
                "the workshop after the Desk: level, ahead\n"
                "the workshop after the Bench: level, ahead\n"
                "the workshop after the Cabinet: level, ahead\n"
                "ended");
    // Opening the fireplace's close-up made its burning paper.
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_EQ(log.find("CSprItem \\ Create"), std::string::npos) << log;
    SetProgramPath("");
}
