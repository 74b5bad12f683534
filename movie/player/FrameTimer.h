// The periodic timer that paces a movie without sound. Ticks come on a thread of the timer's own,
// at the start time plus whole multiples of the period (kept as a fraction of a millisecond, so
// that a 15 fps movie does not drift by the 2/3 ms a whole-millisecond period would lose on each
// frame). Killing a timer waits for a tick in progress; a tick never runs after the kill returns.
//
// Tests replace the timers of the whole process with ones whose ticks they fire by hand.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

class CVmvFrameTimer
{
public:
    virtual ~CVmvFrameTimer() = default;
    // Stops the ticks; returns once no tick runs.
    virtual void Kill() = 0;
};

using VmvTimerTick = std::function<void()>;
// Makes a running timer of that period (in ms) calling tick.
using VmvTimerFactory = std::function<std::unique_ptr<CVmvFrameTimer>(double periodMs, VmvTimerTick tick)>;

std::unique_ptr<CVmvFrameTimer> StartVmvFrameTimer(double periodMs, VmvTimerTick tick);
// An empty factory puts back the timers on threads.
void SetVmvTimerFactory(VmvTimerFactory factory);
