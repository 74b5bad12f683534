// The scaffolding the end-to-end runs share: the fonts the core is created with, a core that
// counts its completed frames (and one that also keeps the scene's picture), the failure report,
// script runs, the core's creation, the step driver with its time limit, the engine's entry with
// the run's hooks, and the copy of the sample data folder beside a program folder with its
// config.ini.
#pragma once
#include "core/Core.h"
#include "core/Scheduler.h"
#include "display/DirectDrawSurface.h"
#include "display/FontManager.h"
#include "display/Input.h"
#include "platform/system/Clock.h"
#include "support/TestSupport.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

class CInterface;
class CItem;
class CSaveManager;
class CWidget;
class CWidgetGroup;

namespace e2e
{
extern const FontRecord kFonts[2];

// A core that counts the frames that ran to their end.
class CountingCore : public CCore
{
  public:
    void OnFrameEnd(bool completed) override
    {
        frames += completed ? 1 : 0;
        CCore::OnFrameEnd(completed);
    }
    int frames = 0;

protected:
    // The game's pre-frame latches: this frame's mouse buttons, then the previous frame's.
    void LatchMouseButtons()
    {
        for (int b = 0; b < 3; ++b)
        {
            m_ClickLatches[3 + b] = buttons[b];
            buttons[b] = (MouseButtons >> b) & 1u;
            m_ClickLatches[b] = buttons[b];
        }
    }

    uint8_t buttons[3] = {};
};

// Copies the back buffer (32 bits a pixel) into shot, row by row; false, with shot unchanged,
// when there is none of that depth.
inline bool KeepBackBuffer(std::vector<uint32_t>& shot)
{
    CDirectDrawSurface& back = GetBackBuffer();
    if (!back.surface || back.format.bitsPerPixel != 32)
        return false;
    CSurfaceLock lock(back, SURFACE_LOCK_READ);
    shot.resize(size_t(back.width) * back.height);
    for (uint32_t y = 0; y < back.height; ++y)
        std::memcpy(&shot[size_t(y) * back.width], back.PixelAddress(0, int32_t(y)), size_t(back.width) * 4);
    return true;
}

// A counting core that keeps the back buffer right after each scene's draw, before anything is
// drawn over it.
class ShotCore : public CountingCore
{
public:
    void OnAfterSceneDraw() override
    {
        CCore::OnAfterSceneDraw();
        if (!KeepBackBuffer(shot))
            return;
        shotWidth = GetBackBuffer().width;
        ++sceneDraws;
    }

    std::vector<uint32_t> shot;
    uint32_t shotWidth = 0;
    int sceneDraws = 0;
};

// One of the cores above whose pre-frame hook latches the mouse buttons, as the game's does.
template <class Core>
class LatchingCore : public Core
{
public:
    void PreFrame() override
    {
        CCore::PreFrame();
        this->LatchMouseButtons();
    }
};

// How a failure is reported: "<prefix> at step <step>: <what>" when a step is given, otherwise
// "<prefix>: <what>"; with dumpLog, the log named by ALDANE_E2E_LOG follows.
void SetFailureReport(const char* prefix, const int* step = nullptr, bool dumpLog = false);

// Reports the failure on stderr and ends the process with code 2.
[[noreturn]] void Fail(const std::string& what);

// Runs a script in the core's script state; true when it ran without error.
bool Run(const char* script);

// Makes the core the current one and creates it on the data folder with the shared fonts and
// the string file; a failed creation fails the run.
void CreateCore(CCore* core, const std::string& dataFolder, int width, int height, CSaveManager* saves);

// Seconds of the real clock, whatever the engine's clock source is (the runs that drive the
// engine's clock by hand keep their time limit on this one).
double RealSeconds();

// The engine's clock of the runs that do not drive it by hand (RunEngine installs it): the real
// clock, except that once the driver runs, a pass of the driver (one frame) moves it on by
// kMaxFrameStepNs at most at the real clock's pace, and slower beyond. A machine too loaded to
// keep pace makes the game slower, not different: it still runs a frame about every 1/30 s of its
// own time, as an animation or a wait of the run expects, and the runs' waits and time limits
// count the engine's time.
constexpr uint64_t kMaxFrameStepNs = 33'333'333;
void UsePacedClock();
// Moves that clock on at once by seconds, so that a run does not wait for what the game waits
// for (the driver's time limit counts them).
void SkipPacedClock(double seconds);

// The engine's clock driven by hand, for the runs that need exact frame times: every reading
// adds a nanosecond, so that the scheduler sees time pass and runs its due tasks. Until
// StartHandClock, each reading adds startupStepNs instead, so that the core's measure of the
// processor's speed, which spins on the clock, is soon done.
void UseHandClock(uint64_t startupStepNs);
void StartHandClock();
// Moves the hand-driven clock on.
void AdvanceHandClock(double seconds);

// The back buffer as the last frame left it, as 0xRRGGBB pixels row by row; a back buffer that is
// missing or not of 32 bits a pixel fails the run.
std::vector<uint32_t> ReadBackBuffer();
// Whether the pixel of the back buffer's picture (0xRRGGBB, rows of width) at (x, y) is the colour,
// each channel within the tolerance.
bool ShowsColour(const std::vector<uint32_t>& pixels, uint32_t width, int x, int y, uint32_t colour, int tolerance = 16);

// Writes the pixels (0xRRGGBB, rows of width) as name.ppm into the folder named by
// ALDANE_E2E_PICTURES; nothing without it.
void WritePicture(const std::string& name, const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height);

// Writes the pixels (0xRRGGBB, rows of width) as name.png into the folder named by
// ALDANE_E2E_SHOTS; nothing without it. A picture that cannot be written fails the run.
void WriteShot(const std::string& name, const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height);

// The lines of a log that keep accepts, in order, without their line ends.
std::vector<std::string> LogLines(const std::string& log, bool (*keep)(const std::string& line));

// Starts the driver: at each scheduler pass it fails the run once more than limitSeconds have
// passed on the given clock since the start, and otherwise calls drive.
void StartDriver(void (*drive)(CTimedTask*), double limitSeconds, double (*now)() = &GetClockSeconds);

// The driver's passes since the process started: the game runs one frame in each.
uint64_t DriverPasses();

// How long a run waits on the game for something it is about to do before it fails: generous,
// so that a loaded machine only makes the run slower, yet inside every run's time limit.
constexpr uint32_t HANG_MS = 30000;

// A moment of the run: the engine's clock and the driver's passes then. Waited answers whether ms
// of the engine's time have passed since and the game has run three frames (a slow frame cannot
// end a wait before the game has seen what was done at the mark).
struct Mark
{
    void Set();
    bool Waited(uint32_t ms) const;

    double seconds = 0.0;
    uint64_t passes = 0;
};

// Stops the driver and lets the core go.
void StopDriver();

// The widget of that name in the group or in its inner groups; null when there is none.
CWidget* FindWidget(CWidgetGroup* group, const std::string& name);
// The widget of that name on the core's current page; null when there is none.
CWidget* PageWidget(const std::string& name);
// Moves the mouse to the point, in pixels of the screen.
void MoveMouseTo(int x, int y);
// The rectangle, in pixels of the screen, that the item's picture covered when it was last drawn
// (a sprite's frame, a button's sprite); false for an item without a picture.
bool PictureRect(CItem* item, RECT& rect);
// Where a player clicks the widget: the middle of its picture as drawn, or of the widget itself
// (placed as its groups place it) when it shows none, in pixels of the screen.
void ClickPoint(CWidget* widget, int& x, int& y);
// What a player meets on the page: for every enabled and visible widget that shows a picture
// (widgets under 2 pixels take no click), whether the picture lies on the screen, whether a click
// on its middle lands on that widget, and whether that middle lies in the middle half of the
// widget (else the picture lies over its neighbours). "none" when all hold, else one
// "NAME cut off", "NAME lands on OTHER" or "NAME off its middle" a widget, separated by "; ".
std::string MisplacedPictures(CInterface* page);
// Clicks the queued widgets of the current page one after the other, as a player does: a move to
// the middle of the widget's picture (ClickPoint), a press and a release, one a call, each once
// the mark has waited waitMs. Answers true once none is left; fails the run on a widget the page
// lacks.
bool ClickQueuedWidgets(std::deque<std::string>& widgets, int& phase, Mark& mark, uint32_t waitMs);

// Reports an exception on stderr.
void OnException(const std::exception& e);

// Runs the engine's entry with the start and end hooks (and the exception report when asked).
[[noreturn]] void RunEngine(void (*start)(void*), void (*end)(void*), bool reportExceptions = true);

// The steps of a run: drive is called at each scheduler pass until the time limit, the run is
// done when *step is doneStep, and failures are reported with the prefix and the step.
struct StepRun
{
    const char* failurePrefix;
    int* step;
    int doneStep;
    void (*drive)(CTimedTask*);
    double limitSeconds;
};

// A run of the engine's entry around a step driver. The start hook makes the core (makeCore),
// creates it on the data folder at 640 x 480 with a plain save manager, and starts the driver
// with its time limit on the engine's clock. The end hook fails the run unless the step is done,
// then prints "end hook ran after <n> frames" on stderr when reportFrames is set, and stops the
// driver. Failures are reported with the log too when dumpLog is set.
struct EngineRun : StepRun
{
    CountingCore* (*makeCore)();
    bool dumpLog = false;
    bool reportFrames = false;
};
[[noreturn]] void RunEngineRun(const EngineRun& run, const std::string& dataFolder);

// Copies the sample data folder into dir/Datas, writes dir/bin/config.ini (development mode,
// log, FR, windowed, then extraOptions) pointing at it, and makes dir/bin/game the program's
// path. Returns the data folder, ending with a slash.
std::string PrepareRun(const test::TempDir& dir, const char* sample, const std::string& extraOptions = "");
} // namespace e2e
