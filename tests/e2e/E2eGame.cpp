/*
 * Runs the game application's end-to-end tests. The engine's start and end hooks take only an
 * opaque argument, so the run's settings sit in a file-level record for them to read. The start
 * hook calls the optional beforeStart, then the game's own start, then starts the driver. The end
 * hook checks that the last step was reached and stops the driver before the game's own end.
 * Helpers read script values back as text, turn orientations into headings, measure tones in the
 * mixed sound, find main-menu widgets and lay out the game's folders.
 */
#include "E2eGame.h"

#include "E2eDriver.h"
#include "core/Core.h"
#include "game/app/GameApp.h"
#include "game/app/Menus.h"
#include "game/hud/GameInterface.h"
#include "math3d/Camera.h"
#include "math3d/Frame.h"
#include "platform/sound/SoftMixer.h"
#include "platform/system/Process.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "script/ScriptManager.h"
#include "views/WarpItem.h"

extern "C" {
#include <lua.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e
{
namespace
{
// Filled by RunGameApp before RunEngine, because the hooks read it.
GameRun g_run{};

void OnStart(void* argument)
{
    if (g_run.beforeStart)
        g_run.beforeStart();
    CGameApp::OnStart(argument);
    StartDriver(g_run.drive, g_run.limitSeconds);
}

void OnEnd(void* argument)
{
    // A run whose step never reached doneStep fails here, before the game shuts down.
    if (*g_run.step != g_run.doneStep)
        Fail("ended before its time");
    std::fprintf(stderr, "ended\n");
    std::fflush(stderr);
    StopDriver();
    CGameApp::OnEnd(argument);
}
} // namespace

void RunOrFail(const char* script)
{
    CCore* core = CCore::PeekCore();
    if (!core || core->GetScriptManager()->ExecuteString(script) != 0)
        Fail(std::string("script ") + script);
}

std::string PartText(const CWidget* part, const std::string& hidden)
{
    if (!part || !part->m_bVisible || !part->m_pItem || part->m_pItem->GetKind() != KIND_TEXT)
        return hidden;
    return static_cast<CTxtItem*>(part->m_pItem)->GetText();
}

std::string Evaluate(const char* expression)
{
    // The expression is assigned to the global E2E_VALUE and read back from the Lua stack; a
    // script error fails the run before the read.
    RunOrFail((std::string("E2E_VALUE = ") + expression).c_str());
    lua_State* L = CCore::PeekCore()->GetScriptManager()->GetLuaState();
    lua_getglobal(L, "E2E_VALUE");
    // lua_isstring also accepts numbers, so 2 comes back as text; tables, booleans and nil give
    // "nil".
    std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "nil";
    lua_pop(L, 1);
    return text;
}

namespace
{
Heading HeadingOf(CFrame& frame)
{
    CQuaternion q;
    frame.GetOrientation(q, RootFrame);
    return OrientationHeading(q);
}
} // namespace

Heading OrientationHeading(const CQuaternion& q)
{
    constexpr float kDegrees = 180.0f / 3.14159265358979f;
    // The root's y axis points down.
    C3DVector forward, down;
    RotateVector(forward, q, C3DVector(0, 0, 1));
    RotateVector(down, q, C3DVector(0, 1, 0));
    Heading h;
    // Yaw is measured about the vertical axis: forward (1, 0, 0) gives atan2(1, 0), which is 90
    // degrees.
    h.yaw = std::atan2(forward.x, forward.z) * kDegrees;
    // Since y points down, forward (0, -1, 0) looks straight up, giving asin(1), which is 90
    // degrees. The clamp keeps asin defined when rounding pushes the value past 1.
    h.pitch = std::asin(std::max(-1.0f, std::min(1.0f, -forward.y))) * kDegrees;
    // The roll: how far the frame's down axis leans out of the vertical plane through its
    // forward axis.
    const C3DVector right(forward.z, 0.0f, -forward.x);
    // right is horizontal and at a right angle to forward; its length is zero when forward is
    // vertical, and the roll is then taken as 0.
    const float length = std::sqrt(right.x * right.x + right.z * right.z);
    h.roll = length > 0.0f
                 ? std::asin(std::max(-1.0f, std::min(1.0f, (down.x * right.x + down.z * right.z) / length))) *
                       kDegrees
                 : 0.0f;
    return h;
}

Heading CameraHeading() { return HeadingOf(CWarpItem::GetWarpCamera().m_Frame); }

Heading ViewHeading() { return HeadingOf(CWarpItem::GetViewFrame()); }

void WriteMark(const std::string& path, const char* name)
{
    // The file is opened for appending on each call, so every mark adds one line.
    std::ofstream(path, std::ios::app) << name << " " << GetMixedFrameCount() << "\n";
}

std::map<std::string, uint64_t> ReadMarks(const std::string& path)
{
    std::map<std::string, uint64_t> marks;
    std::istringstream in(test::ReadFile(path));
    std::string name;
    uint64_t frames = 0;
    // A later line with the same name replaces the earlier value; reading stops at the first line
    // that does not parse.
    while (in >> name >> frames)
        marks[name] = frames;
    return marks;
}

double ToneAmplitude(const std::vector<int16_t>& pcm, uint64_t from, uint64_t to, double frequency)
{
    // w is the tone's phase step per frame: 441 Hz at 22050 gives 2π/50.
    const double w = 2.0 * M_PI * frequency / kMixRate, coefficient = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (uint64_t i = from; i < to; ++i)
    {
        // The frames are interleaved left and right, so frame i is at 2i and 2i+1.
        const double x = (double(pcm[2 * i]) + double(pcm[2 * i + 1])) * 0.5;
        const double s = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // max guards against rounding below zero; dividing 2·sqrt by the frame count makes a steady
    // sine of amplitude A measure A.
    return 2.0 * std::sqrt(std::max(power, 0.0)) / double(to - from);
}

double MenuMusicLevel(const std::vector<int16_t>& pcm, uint64_t from, uint64_t to)
{
    double level = 0;
    // The level is the loudest of the five notes, not their sum.
    for (double f : {277.0, 247.0, 294.0, 175.0, 262.0})
        level = std::max(level, ToneAmplitude(pcm, from, to, f));
    return level;
}

CMenuInterface* MainMenuPage()
{
    CCore* core = CCore::PeekCore();
    return core ? dynamic_cast<CMenuInterface*>(core->GetCurrentInterface()) : nullptr;
}

CWidget* MainMenuWidget(const char* name)
{
    CMenuInterface* menu = MainMenuPage();
    // A missing page, group or widget all fail the run, naming the widget.
    CWidget* widget = menu && menu->GetMenuGroup() ? menu->GetMenuGroup()->FindByName(name) : nullptr;
    if (!widget)
        Fail(std::string("no widget ") + name);
    return widget;
}

void PrepareGameRun(const test::TempDir& dir, const char* sample, const std::string& extraOptions)
{
    std::filesystem::copy(sample, dir / "Datas", std::filesystem::copy_options::recursive);
    test::MakeDirs(dir / "inst/bin");
    test::WriteFile(dir / "inst/bin/config.ini",
                    "[OPTION]\r\nDEVMODE=1\r\nLOG=1\r\nLOC=FR\r\nbFullScreen=0\r\nbScreenResolution=2\r\n" + extraOptions);
    SetProgramPath(dir / "inst/bin/game");
    // The failure report appends this log, which sits beside config.ini.
    setenv("ALDANE_E2E_LOG", (dir / "inst/bin/report.log").c_str(), 1);
}

void RunGameApp(const GameRun& run)
{
    g_run = run;
    SetFailureReport(run.failurePrefix, run.step, true);
    RunEngine(&OnStart, &OnEnd);
}

namespace
{
// Points at the caller's list, which stays alive because RunGameApp never returns.
StepList* g_steps = nullptr;

void DriveSteps(CTimedTask*)
{
    CCore* core = CCore::PeekCore();
    // Steps advance only while the main interface is the in-game page, so passes during menus or
    // loading drive nothing.
    if (core && dynamic_cast<CGameInterface*>(core->GetMainInterface()))
        g_steps->Drive();
}
} // namespace

void RunSteps(StepList& steps, const char* failurePrefix, double limitSeconds)
{
    g_steps = &steps;
    // The step is read through the list's own step number, and the run is done when it reaches the
    // list's last step.
    RunGameApp({{failurePrefix, steps.StepNumber(), steps.LastStep(), &DriveSteps, limitSeconds}});
}
} // namespace e2e
