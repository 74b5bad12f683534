// What the end-to-end runs of the game application itself share: the game's folders beside a
// copy of the sample data, a script expression read back as text, and the run of the game's start
// and end hooks around a step driver.
#pragma once
#include "E2eDriver.h"
#include "core/Scheduler.h"
#include "support/TestSupport.h"

#include <string>

namespace e2e
{
// Runs a script in the current core's script state; a script error fails the run.
void RunOrFail(const char* script);

// The value of a script expression as text ("nil" when it is neither a number nor a string).
std::string Evaluate(const char* expression);

// The game finds its data two folders above its own: copies the sample data folder into
// dir/Datas, writes dir/inst/bin/config.ini (development mode, log, FR, windowed, then
// extraOptions), makes dir/inst/bin/game the program's path and names its log for the failure
// report.
void PrepareGameRun(const test::TempDir& dir, const char* sample, const std::string& extraOptions = "");

// Runs the game application: before its start hook, beforeStart (when given); then the driver
// with its time limit on the real clock. The end hook fails the run unless the step is done;
// otherwise it prints "ended" on stderr. Failures are reported with the prefix, the step and the
// log.
struct GameRun : StepRun
{
    void (*beforeStart)() = nullptr;
};
[[noreturn]] void RunGameApp(const GameRun& run);
} // namespace e2e
