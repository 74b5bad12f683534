// Periodic and one-shot timers of the multimedia shape (timeSetEvent, timeKillEvent).
//
// One timer thread, started at the first timer, runs every callback, one at a time, in the order
// they fall due (timers due at the same time in the order they were made). Times are whole
// milliseconds of timeGetTime (Clock.h): a 5 ms period ticks every 5 ms, its callback within a
// millisecond or so of its time. A periodic timer keeps the schedule of its start, so ticks do not
// drift; when the thread has fallen behind by a whole period (a long callback), the ticks it missed
// are dropped and it goes on at the next time of the schedule, without a burst. The resolution
// argument is accepted and not used.
//
// Killing a timer removes it: it never fires again. When its callback is running on the timer
// thread at that moment, the kill waits for the callback to return, so that whatever the callback
// uses may be freed after the kill; a kill made on the timer thread itself (a callback killing its
// own or another timer) does not wait.
#pragma once
#include <cstddef>
#include <cstdint>

using UINT = uint32_t;
using DWORD_PTR = uintptr_t;
using TIMERRESULT = uint32_t;

// (timer id, message (0), user value, 0, 0)
using LPTIMECALLBACK = void (*)(UINT id, UINT message, DWORD_PTR user, DWORD_PTR reserved1, DWORD_PTR reserved2);

enum : UINT
{
    TIME_ONESHOT = 0x0,
    TIME_PERIODIC = 0x1,
};

constexpr TIMERRESULT TIMERR_NOERROR = 0;
constexpr TIMERRESULT TIMERR_INVALID = 11; // an unknown or already killed timer

// Starts a timer of delay ms (1 to 1000000) calling callback (id, 0, user, 0, 0) once, or every
// delay ms with TIME_PERIODIC. Answers its id (never 0), or 0 when the arguments are refused.
UINT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// Stops a timer (see above). TIMERR_INVALID for an id that is not a live timer.
TIMERRESULT timeKillEvent(UINT id);

// Test control.
// Manual timers: the timer thread no longer waits for time to pass; it runs callbacks only when
// RunDueTimers asks, at the present time of the clock the test drives (timeGetTime, replaced
// through SetClockSource or test::ManualClock). Switching modes keeps the timers and their times.
void SetTimersManual(bool manual);
// Runs on the timer thread every callback due at the clock's present time, in time order, a
// periodic timer once for each of its periods that has passed, and returns when they have all
// returned. Does nothing when called from a timer callback.
void RunDueTimers();
// While set, timeSetEvent refuses every timer (answers 0).
void SetTimerCreationFailure(bool fail);
// The number of live timers.
size_t CountTimers();
