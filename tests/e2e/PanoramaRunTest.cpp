// The sample's panoramas end to end, on the Direct3D path: the engine starts on a copy of the
// sample data folder with the hardware option, a script loads Level1 and shows its hall
// (Warp_1), the view is turned as the mouse would turn it towards the patch that each face
// carries near its top-left corner (the sample's rooms are drawn without them: the run's copy
// gets panoramas drawn with the patches by the same datatool, which the build draws once:
// tests/e2e/CMakeLists.txt), and screenshots of the back buffer taken right after each scene draw
// show that face's colour in the middle; then the workshop (Warp_2) shows its own faces, and its
// room differs from the hall's. ExitGame ends the run.
//
// ALDANE_E2E_PICTURES=<folder> writes the screenshots there as PPM pictures.
#include "core/Core.h"
#include "core/Entry.h"
#include "core/Scheduler.h"
#include "display/DirectDrawSurface.h"
#include "display/FontManager.h"
#include "math3d/Camera.h"
#include "math3d/Frame.h"
#include "platform/d3d/Direct3D.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"
#include "scene/Interface.h"
#include "scene/SaveManager.h"
#include "script/ScriptManager.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eScene.h"
#include "views/WarpItem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr double kTimeLimitSeconds = 60.0;
// The sample's screen.
constexpr int kWidth = 1024, kHeight = 768;

// The colours of the faces' patches (tools/datatool/RoomArt.cpp): front, back, up, down, left,
// right. On a face of 768 pixels the patch's plain half holds the point (22, 24).
struct Rgb
{
    int r, g, b;
};
const Rgb kFaceColours[6] = {{196, 62, 58}, {58, 150, 72}, {70, 112, 206}, {140, 100, 58}, {206, 172, 48}, {140, 72, 176}};

std::string g_dataFolder;

// A core that keeps what the scene drew in each frame, before anything is drawn over it.
using PanoramaCore = e2e::ShotCore;

PanoramaCore* g_core = nullptr;

using e2e::Fail;
using e2e::Run;

Rgb At(int x, int y)
{
    const uint32_t v = g_core->shot[size_t(y) * g_core->shotWidth + size_t(x)];
    return {int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
}

bool Near(Rgb a, Rgb b) { return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8; }

void WriteShot(const std::string& name) { e2e::WritePicture(name, g_core->shot, kWidth, kHeight); }

constexpr int kFaceSize = 768, kPatchX = 22, kPatchY = 24;

// The views checked in each scene: towards each face's patch, and straight ahead.
struct Shot
{
    int face; // -1: straight ahead
    const char* name;
};
const Shot kShots[] = {
    {0, "front"}, {5, "right"}, {4, "left"}, {1, "back"}, {3, "down"}, {2, "up"}, {-1, "ahead"},
};
constexpr int kShotCount = int(sizeof kShots / sizeof kShots[0]);

int g_step = 0;
int g_shot = 0;
int g_waitUntil = 0;
std::vector<uint32_t> g_labels[2];

// One pass of the scheduler: the next step once the previous one has taken effect.
void Drive(CTimedTask*)
{
    if (g_core->frames < g_waitUntil)
        return;
    const int scene = g_step == 1 ? 0 : 1;
    switch (g_step)
    {
    case 0:
        if (g_core->frames < 3)
            return;
        if (!Run("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', '')"))
            Fail("level script");
        g_step = 1;
        g_shot = -1;
        break;
    case 1:
    case 3:
    {
        const char* current = g_core->IsCurLevel() ? g_core->GetCurSceneName() : nullptr;
        if (!current || g_core->IsTransitionRunning() || g_core->sceneDraws == 0)
            return;
        if (std::string(current) != (scene == 0 ? "Warp_1" : "Warp_2"))
            Fail(std::string("wrong scene ") + current);
        if (g_shot >= 0)
        {
            const Shot& s = kShots[g_shot];
            const std::string name = std::string(current) + "-" + s.name;
            WriteShot(name);
            if (s.face >= 0 && !Near(At(kWidth / 2, kHeight / 2), kFaceColours[s.face]))
                Fail(name + " does not show face " + std::to_string(s.face));
            if (s.face < 0)
                g_labels[scene] = g_core->shot;
            std::fprintf(stderr, "%s shows its face\n", name.c_str());
        }
        if (++g_shot < kShotCount)
        {
            const int face = kShots[g_shot].face;
            if (face >= 0)
                e2e::LookAlong(e2e::FaceDirection(face, kPatchX, kPatchY, kFaceSize));
            else
                e2e::Look(0, 0);
            g_waitUntil = g_core->frames + 2;
            return;
        }
        if (g_step == 1)
        {
            if (!Run("SetStateLevel('Level1', 'Level1', 'Warp_2', '')"))
                Fail("scene script");
            g_step = 3;
            g_shot = -1;
            g_waitUntil = g_core->frames + 2;
            return;
        }
        // The rooms differ.
        if (g_labels[0] == g_labels[1])
            Fail("Warp_2 shows the faces of Warp_1");
        if (!Run("ExitGame()"))
            Fail("exit script");
        g_step = 4;
        break;
    }
    default: break;
    }
}

void OnStart(void*)
{
    g_core = new PanoramaCore();
    e2e::CreateCore(g_core, g_dataFolder, kWidth, kHeight, new CSaveManager());
    if (!g_core->IsHardware())
        Fail("no Direct3D path");
    // The views are set by hand: the mouse, wherever it lies, does not turn them.
    CWarpItem::LockCamera(true);
    e2e::StartDriver(&Drive, kTimeLimitSeconds);
}

void OnEnd(void*)
{
    if (g_step != 4)
        Fail("ended before its time");
    std::fprintf(stderr, "end hook ran\n");
    std::fflush(stderr);
    e2e::StopDriver();
}

[[noreturn]] void RunGame()
{
    // DirectDraw offers the CPU Direct3D device, as the program's entry makes it do.
    InstallDirect3DDevice();
    e2e::RunEngine(&OnStart, &OnEnd);
}
} // namespace

// The run's copy of a scene's panorama: the room's faces with their numbered patches.
void UseMarkedPanorama(const std::string& scene)
{
    std::filesystem::copy_file(std::string(ALDANE_MARKED_PANORAMAS) + "/" + scene + ".jp6",
                               g_dataFolder + "CMN/CMN/Pano/" + scene + ".jp6",
                               std::filesystem::copy_options::overwrite_existing);
}

TEST(EndToEnd, ThePanoramaScenesShowTheirFacesWhereTheViewPoints)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    g_dataFolder = e2e::PrepareRun(dir, sample, "bUseHardware=1\r\nbUse32BitsScreen=1\r\nbScreenResolution=2\r\n");
    UseMarkedPanorama("Warp_1");
    UseMarkedPanorama("Warp_2");
    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "Warp_1-front shows its face\n(.*\n)*Warp_2-ahead shows its face\nend hook ran");
    SetProgramPath("");
}
