// A walk through the sample's first level, end to end on the software path: the engine starts on
// a copy of the sample data folder, a script loads Level1 and shows the hall (Warp_1), and a
// recorded input sequence, fed to the input devices frame by frame as a player's mouse would,
// turns the view right and left at the screen's edges, looks up to the vertical and back, clicks
// the door zone into the workshop (Warp_2), clicks the desk there (a fixed view whose zone is four
// screen points) and its band back, turns left to the door back and clicks it, then turns to the
// stairs, whose staged zone turns the view and climbs to the attic (Warp_3). The clock is
// driven by hand: every scheduler pass is 40 ms of engine time.
//
// At chosen frames the view points into the cube face expected and the back buffer, taken right
// after the scene's draw, shows there what the panorama's faces hold (or the desk's picture, its
// encyclopaedia's cover where its zone lies); after the run the log holds the scene scripts'
// notifications. The clicks land where the zones are drawn.
//
// ALDANE_E2E_PICTURES=<folder> writes the screenshots there as PPM pictures.
#include "core/Core.h"
#include "core/Entry.h"
#include "core/Scheduler.h"
#include "display/DirectDrawSurface.h"
#include "display/FontManager.h"
#include "display/Input.h"
#include "math3d/Frame.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"
#include "scene/Interface.h"
#include "scene/SaveManager.h"
#include "scene/Scene.h"
#include "script/ScriptManager.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eScene.h"
#include "views/WarpItem.h"
#include "views/ZoneItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr double kTimeLimitSeconds = 120.0;
constexpr double kFrameSeconds = 0.04;
// The sample's screen.
constexpr int kWidth = 1024, kHeight = 768;
constexpr float kPi = 3.14159265358979f;

enum Face
{
    FRONT = 0,
    BACK = 1,
    UP = 2,
    DOWN = 3,
    LEFT = 4,
    RIGHT = 5,
};

std::string g_dataFolder;

// The game's side of a frame as far as the walk needs it: the pre-frame hook latches the mouse
// buttons (a click is a button down now and up in the previous frame), and the back buffer is
// kept right after the scene's draw.
class WalkCore : public e2e::ShotCore
{
public:
    void PreFrame() override
    {
        CCore::PreFrame();
        if (IsTransitionRunning())
            return;
        LatchMouseButtons();
    }
};

WalkCore* g_core = nullptr;

using e2e::Fail;

std::string CurrentScene()
{
    const char* scene = g_core->IsCurLevel() ? g_core->GetCurSceneName() : nullptr;
    return scene ? scene : "";
}

void WriteShot(const std::string& name) { e2e::WritePicture(name, g_core->shot, kWidth, kHeight); }

// The view points into the face, and the picture shows there what the panorama's faces hold.
bool ShowsFace(int face) { return e2e::FaceAhead() == face && e2e::ShowsPanoramaAt(g_core->shot, kWidth / 2, kHeight / 2); }

// The desk's picture: its encyclopaedia's blue cover, between the cover's gilt frame and its
// emblem, a sixth of the way across the book's zone.
bool ShowsDesk()
{
    CScene* scene = g_core->GetCurScenePtr();
    auto* book = scene ? dynamic_cast<CZoneItem*>(scene->FindItem("DeskBook")) : nullptr;
    if (!book || !book->GetCorners())
        return false;
    const float* c = book->GetCorners();
    const int x = int(c[0] + (c[3] - c[0]) / 6), y = int((c[1] + c[7]) / 2);
    const uint32_t p = g_core->shot[size_t(y) * g_core->shotWidth + size_t(x)];
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    return b > r + 40 && b > g + 30;
}

// The view frame's heading: yaw to the right and pitch upwards, in degrees (the root's y axis
// points down).
void Heading(float& yaw, float& pitch)
{
    CQuaternion q;
    CWarpItem::GetViewFrame().GetOrientation(q, RootFrame);
    C3DVector forward;
    RotateVector(forward, q, C3DVector(0, 0, 1));
    yaw = std::atan2(forward.x, forward.z) * 180.0f / kPi;
    pitch = std::asin(std::max(-1.0f, std::min(1.0f, -forward.y))) * 180.0f / kPi;
}

// The recorded input: each entry holds the mouse at (x, y) for a number of frames, the left
// button down in its first frame when click is set; then the check runs on the last frame.
enum Check
{
    CHECK_NONE,
    CHECK_FACE,      // the screenshot shows the face
    CHECK_DESK,      // the screenshot shows the desk's picture
    CHECK_PITCH_MAX, // the view looks straight up and has not tipped over
    CHECK_ARRIVED,   // the scene is the one named, at the latest after the frames given
};

// Where a step puts the mouse: the screen's middle, the middle of one of its edges, or where a
// zone of the current scene is drawn.
enum Where
{
    MIDDLE,
    RIGHT_EDGE,
    LEFT_EDGE,
    TOP_EDGE,
    BOTTOM_EDGE,
    ZONE,
};

struct InputStep
{
    const char* name;
    int frames;
    Where where;
    const char* zone;
    bool click;
    Check check;
    int face;
    const char* scene;
};

// At the right edge the view turns by about 3.5 degrees a frame, at the left and top edges by 3.6:
// about 25 frames a quarter turn. Back in the middle (the dead screen) the view stays and the
// camera closes half of its gap to it at every frame.
const InputStep kWalk[] = {
    {"Warp_1-front", 5, MIDDLE, nullptr, false, CHECK_FACE, FRONT, nullptr},
    {"turn right", 25, RIGHT_EDGE, nullptr, false, CHECK_NONE, 0, nullptr},
    {"Warp_1-right", 8, MIDDLE, nullptr, false, CHECK_FACE, RIGHT, nullptr},
    {"turn left", 50, LEFT_EDGE, nullptr, false, CHECK_NONE, 0, nullptr},
    {"Warp_1-left", 8, MIDDLE, nullptr, false, CHECK_FACE, LEFT, nullptr},
    {"turn right back", 25, RIGHT_EDGE, nullptr, false, CHECK_NONE, 0, nullptr},
    {"Warp_1-ahead", 8, MIDDLE, nullptr, false, CHECK_FACE, FRONT, nullptr},
    {"look up past the vertical", 35, TOP_EDGE, nullptr, false, CHECK_PITCH_MAX, 0, nullptr},
    {"Warp_1-up", 8, MIDDLE, nullptr, false, CHECK_FACE, UP, nullptr},
    {"look down", 26, BOTTOM_EDGE, nullptr, false, CHECK_NONE, 0, nullptr},
    {"Warp_1-level", 8, MIDDLE, nullptr, false, CHECK_FACE, FRONT, nullptr},
    {"click the door", 20, ZONE, "ToWarp2", true, CHECK_ARRIVED, 0, "Warp_2"},
    {"Warp_2-front", 8, MIDDLE, nullptr, false, CHECK_FACE, FRONT, nullptr},
    {"click the desk", 20, ZONE, "ToDesk", true, CHECK_ARRIVED, 0, "Desk"},
    {"Desk", 5, MIDDLE, nullptr, false, CHECK_DESK, 0, nullptr},
    {"click the band back", 20, ZONE, "Leave", true, CHECK_ARRIVED, 0, "Warp_2"},
    {"Warp_2-front-again", 8, MIDDLE, nullptr, false, CHECK_FACE, FRONT, nullptr},
    {"turn to the door back", 25, LEFT_EDGE, nullptr, false, CHECK_NONE, 0, nullptr},
    {"Warp_2-left", 8, MIDDLE, nullptr, false, CHECK_FACE, LEFT, nullptr},
    {"click the door back", 20, ZONE, "ToWarp1", true, CHECK_ARRIVED, 0, "Warp_1"},
    {"Warp_1-back-front", 8, MIDDLE, nullptr, false, CHECK_FACE, FRONT, nullptr},
    {"turn to the stairs", 25, RIGHT_EDGE, nullptr, false, CHECK_NONE, 0, nullptr},
    {"settle", 8, MIDDLE, nullptr, false, CHECK_NONE, 0, nullptr},
    {"click the stairs", 80, ZONE, "ToWarp3", true, CHECK_ARRIVED, 0, "Warp_3"},
    {"Warp_3-front", 8, MIDDLE, nullptr, false, CHECK_FACE, FRONT, nullptr},
};
constexpr int kStepCount = int(sizeof kWalk / sizeof kWalk[0]);

int g_phase = 0; // 0 starting, 1 waiting for the hall, 2 walking, 3 leaving
int g_step = 0;
int g_stepFrame = 0;
int g_lastFrame = -1;

// The mouse's place for the step, where its zone is drawn now.
int g_stepX = 0, g_stepY = 0;

void BeginStep(const InputStep& step)
{
    switch (step.where)
    {
    case MIDDLE: g_stepX = kWidth / 2, g_stepY = kHeight / 2; break;
    case RIGHT_EDGE: g_stepX = kWidth - 1, g_stepY = kHeight / 2; break;
    case LEFT_EDGE: g_stepX = 0, g_stepY = kHeight / 2; break;
    case TOP_EDGE: g_stepX = kWidth / 2, g_stepY = 0; break;
    case BOTTOM_EDGE: g_stepX = kWidth / 2, g_stepY = kHeight - 1; break;
    case ZONE:
        if (!e2e::ZonePoint(step.zone, g_stepX, g_stepY))
            Fail(std::string(step.name) + ": " + step.zone + " is not on the screen");
        break;
    }
    e2e::MoveMouseTo(g_stepX, g_stepY);
    if (step.click)
        InjectMouseButton(0, true);
}

// The check at the end of a step; false while an arrival is still awaited.
bool EndStep(const InputStep& step, bool last)
{
    // A click that leaves a fixed view puts the pointer back in the middle.
    if (!step.click && (MouseX != g_stepX || MouseY != g_stepY))
        Fail(std::string(step.name) + ": the mouse is not where the input put it");
    switch (step.check)
    {
    case CHECK_FACE:
        WriteShot(step.name);
        if (!ShowsFace(step.face))
            Fail(std::string(step.name) + ": does not show face " + std::to_string(step.face));
        std::fprintf(stderr, "%s shows its face\n", step.name);
        return true;
    case CHECK_DESK:
        WriteShot(step.name);
        if (!ShowsDesk())
            Fail(std::string(step.name) + ": does not show the desk");
        std::fprintf(stderr, "%s shows its picture\n", step.name);
        return true;
    case CHECK_PITCH_MAX:
    {
        float yaw, pitch;
        Heading(yaw, pitch);
        CQuaternion q;
        CWarpItem::GetViewFrame().GetOrientation(q, RootFrame);
        C3DVector down;
        RotateVector(down, q, C3DVector(0, 1, 0));
        if (pitch < 89.0f || down.y < -0.001f)
            Fail(std::string(step.name) + ": pitch " + std::to_string(pitch));
        std::fprintf(stderr, "the view stops at the vertical\n");
        return true;
    }
    case CHECK_ARRIVED:
        if (CurrentScene() != step.scene)
        {
            if (last)
                Fail(std::string(step.name) + ": still in " + CurrentScene());
            return false;
        }
        std::fprintf(stderr, "arrived in %s\n", step.scene);
        return true;
    default: return last;
    }
}

// One pass of the scheduler: 40 ms more, and the walk's next frame once the previous frame ran.
void Drive(CTimedTask*)
{
    e2e::AdvanceHandClock(kFrameSeconds);
    if (g_core->frames == g_lastFrame)
        return;
    g_lastFrame = g_core->frames;
    switch (g_phase)
    {
    case 0:
        if (g_core->frames < 3)
            return;
        if (!e2e::Run("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', 'Front')"))
            Fail("level script");
        g_phase = 1;
        return;
    case 1:
        if (CurrentScene() != "Warp_1" || g_core->sceneDraws == 0)
            return;
        g_phase = 2;
        g_step = 0;
        g_stepFrame = 0;
        BeginStep(kWalk[0]);
        return;
    case 2:
    {
        const InputStep& step = kWalk[g_step];
        ++g_stepFrame;
        if (step.click && g_stepFrame == 1)
            InjectMouseButton(0, false);
        const bool last = g_stepFrame >= step.frames;
        // Arrivals are awaited frame by frame; the other checks look at the step's last frame.
        if (step.check == CHECK_ARRIVED ? !EndStep(step, last) : !(last && EndStep(step, last)))
            return;
        if (++g_step == kStepCount)
        {
            if (!e2e::Run("ExitGame()"))
                Fail("exit script");
            g_phase = 3;
            return;
        }
        g_stepFrame = 0;
        BeginStep(kWalk[g_step]);
        return;
    }
    default: return;
    }
}

void OnStart(void*)
{
    g_core = new WalkCore();
    e2e::CreateCore(g_core, g_dataFolder, kWidth, kHeight, new CSaveManager());
    e2e::StartHandClock();
    if (g_core->IsHardware())
        Fail("not on the software path");
    e2e::StartDriver(&Drive, kTimeLimitSeconds, &e2e::RealSeconds);
}

void OnEnd(void*)
{
    if (g_phase != 3)
        Fail("ended before its time");
    std::fprintf(stderr, "end hook ran\n");
    std::fflush(stderr);
    e2e::StopDriver();
}

[[noreturn]] void RunGame()
{
    e2e::UseHandClock(100'000);
    e2e::RunEngine(&OnStart, &OnEnd);
}

// The lines of the log that the scene scripts wrote, in order.
std::vector<std::string> ScriptLines(const std::string& log)
{
    return e2e::LogLines(log, [](const std::string& line) {
        return line.rfind("Warp_", 0) == 0 || line.rfind("Desk", 0) == 0;
    });
}
} // namespace

TEST(EndToEnd, AWalkThroughTheSampleLevelTurnsTheViewAndClicksBetweenScenes)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    g_dataFolder = e2e::PrepareRun(dir, sample, "bUseHardware=0\r\nbUse32BitsScreen=1\r\nbScreenResolution=2\r\n");
    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "Warp_1-front shows its face\n(.*\n)*the view stops at the vertical\n(.*\n)*arrived in Warp_2\n(.*\n)*"
                "arrived in Desk\nDesk shows its picture\narrived in Warp_2\n(.*\n)*"
                "arrived in Warp_1\n(.*\n)*arrived in Warp_3\nWarp_3-front shows its face\nend hook ran");
    SetProgramPath("");

    // The scene scripts heard the mouse enter each zone before its click; the door back was
    // entered from the workshop, and the hall's stairs took the player up.
    const std::string log = test::ReadFile(dir / "bin/report.log");
    const std::vector<std::string> lines = ScriptLines(log);
    const size_t error = log.find("LUA ERROR");
    EXPECT_EQ(error, std::string::npos) << log.substr(error == std::string::npos || error < 600 ? 0 : error - 600, 1000);
    const std::vector<std::string> expected = {
        "Warp_1: zone ToWarp2 1 0", "Warp_1: zone ToWarp2 1 1", "Warp_1: through the door",
        "Warp_2: zone ToDesk 1 1",  "Desk: zone Leave 1 0",     "Desk: zone Leave 1 1",
        "Warp_2: zone ToWarp1 1 0", "Warp_2: zone ToWarp1 1 1", "Warp_1: zone ToWarp3 1 0",
        "Warp_1: zone ToWarp3 1 1", "Warp_1: up the stairs",
    };
    size_t next = 0;
    for (const std::string& line : lines)
        if (next < expected.size() && line == expected[next])
            ++next;
    EXPECT_EQ(next, expected.size()) << "missing \"" << (next < expected.size() ? expected[next] : "") << "\" in:\n"
                                     << [&] {
                                            std::string all;
                                            for (const std::string& l : lines)
                                                all += l + "\n";
                                            return all;
                                        }();
}
