// What the end-to-end runs of the game application itself share: the game's folders beside a
// copy of the sample data, a script expression read back as text, and the run of the game's start
// and end hooks around a step driver.
#pragma once
#include "E2eDriver.h"
#include "E2eSteps.h"
#include "core/Scheduler.h"
#include "support/TestSupport.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CMenuInterface;
class CQuaternion;
class CWidget;

namespace e2e
{
// Runs a script in the current core's script state; a script error fails the run.
void RunOrFail(const char* script);

// The value of a script expression as text ("nil" when it is neither a number nor a string).
std::string Evaluate(const char* expression);

// The text that a part of a page shows (its text item's), or hidden while it is not shown.
std::string PartText(const CWidget* part, const std::string& hidden = "");

// The camera's heading: yaw to the right, pitch upwards and roll, in degrees.
struct Heading
{
    float yaw, pitch, roll;
};
Heading CameraHeading();
// The heading of an orientation relative to the root frame.
Heading OrientationHeading(const CQuaternion& orientation);
// The heading of the view frame that the mouse steers; the camera closes half of its gap to it at
// each update, so the two agree once a turn has come to rest.
Heading ViewHeading();

// What the mixer wrote through SDL's disk audio driver: 16-bit stereo frames at kMixRate.
constexpr uint32_t kMixRate = 22050;

// Appends a "name frames" line to the marks file: the mixer's frame count now, for the measure of
// the sound after the run.
void WriteMark(const std::string& path, const char* name);
// The marks a run wrote as "name frames" lines (the mixer's frame count at each): name -> frames.
std::map<std::string, uint64_t> ReadMarks(const std::string& path);

// The amplitude of a tone of the frequency in frames [from, to) of the stereo output (left and
// right averaged), by the Goertzel recurrence: a steady sine of amplitude A measures A, a tone
// heard a quarter of the stretch about A / 4.
double ToneAmplitude(const std::vector<int16_t>& pcm, uint64_t from, uint64_t to, double frequency);

// The loudest of the menu music's own notes in frames [from, to): the tones of its chords
// (sample/menus.cmake) that the house's ambiences, the clock and the fan do not play.
double MenuMusicLevel(const std::vector<int16_t>& pcm, uint64_t from, uint64_t to);

// The main menu's page when it is the current page, else null.
CMenuInterface* MainMenuPage();
// A widget of the main menu's group (searched through it), by name; the run fails when there is
// none.
CWidget* MainMenuWidget(const char* name);

// The game finds its data two folders above its own: copies the sample data folder into
// dir/Datas, writes dir/inst/bin/config.ini (development mode, log, FR, windowed, then
// extraOptions), makes dir/inst/bin/game the program's path and names its log for the failure
// report.
void PrepareGameRun(const test::TempDir& dir, const char* sample, const std::string& extraOptions = "");

// Runs the game application: before its start hook, beforeStart (when given); then the driver
// with its time limit on the engine's clock. The end hook fails the run unless the step is done;
// otherwise it prints "ended" on stderr. Failures are reported with the prefix, the step and the
// log.
struct GameRun : StepRun
{
    void (*beforeStart)() = nullptr;
};
[[noreturn]] void RunGameApp(const GameRun& run);

// RunGameApp with the step list as the driver: the list moves on at every frame once the game's
// in-game page is there; the run fails with the prefix when its last step is not reached within
// the limit.
[[noreturn]] void RunSteps(StepList& steps, const char* failurePrefix, double limitSeconds);
} // namespace e2e
