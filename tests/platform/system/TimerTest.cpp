// Periodic timers and events: callbacks in time order on one thread, by a hand-driven clock;
// kills that wait for a running callback; refusals; one short run on the real clock.
#include "platform/system/Clock.h"
#include "platform/system/Event.h"
#include "platform/system/Timer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Timers driven by a hand-driven clock while alive.
class ManualTimers
{
public:
    // While this object lives, timers fire only when Advance calls RunDueTimers, never on their
    // own. The hand-driven clock is installed before manual mode is switched on, and on
    // destruction it is dropped before manual mode is switched off.
    ManualTimers() : m_Clock(std::make_unique<test::ManualClock>()) { SetTimersManual(true); }
    ~ManualTimers()
    {
        m_Clock.reset();
        SetTimersManual(false);
    }
    // The hand-driven clock counts in seconds, so 5 ms becomes 0.005. RunDueTimers then fires
    // every period that has come due by the new time.
    void Advance(uint32_t ms)
    {
        m_Clock->Advance(ms / 1000.0);
        RunDueTimers();
    }

private:
    std::unique_ptr<test::ManualClock> m_Clock;
};

// Callbacks run on the timer thread while the test reads from its own thread, so both vectors are
// guarded by one lock. The two vectors stay parallel, with one call name and one thread id per
// callback.
struct Record
{
    std::mutex lock;
    std::vector<std::string> calls;
    std::vector<std::thread::id> threads;
    void Add(const std::string& call)
    {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(call);
        threads.push_back(std::this_thread::get_id());
    }
    // Every name is followed by a space, so an empty record gives "" and six calls end in a
    // trailing blank.
    std::string Text()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::string all;
        for (auto& c : calls)
            all += c + " ";
        return all;
    }
};

struct Tagged
{
    Record* record;
    const char* name;
};

// A nonzero message is marked with "?". The clock is stamped modulo 1000 so that it can be
// compared with the test's own start stamp.
void Note(UINT, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* t = reinterpret_cast<Tagged*>(user);
    t->record->Add(std::string(t->name) + (message ? "?" : "") + "@" + std::to_string(timeGetTime() % 1000));
}

TEST(TimerTest, CallbacksComeInTimeOrderOnOneThreadByTheHandDrivenClock)
{
    ManualTimers timers;
    Record record;
    Tagged five{&record, "five"}, seven{&record, "seven"}, once{&record, "once"};
    // The start is kept modulo 1000 like Note's stamps, so the expected stamps wrap the same way.
    uint32_t start = timeGetTime() % 1000;
    UINT a = timeSetEvent(5, 0, Note, reinterpret_cast<DWORD_PTR>(&five), TIME_PERIODIC);
    UINT b = timeSetEvent(7, 1, Note, reinterpret_cast<DWORD_PTR>(&seven), TIME_PERIODIC);
    UINT c = timeSetEvent(12, 0, Note, reinterpret_cast<DWORD_PTR>(&once), TIME_ONESHOT);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_NE(c, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(CountTimers(), 3u);
    timers.Advance(4);
    EXPECT_EQ(record.Text(), "");
    // Every period that has passed ticks once, in the order of the times, although the clock
    // jumped 11 ms at once; the callbacks see the clock where the test left it.
    timers.Advance(11);
    auto at = [&](uint32_t ms) { return "@" + std::to_string((start + ms) % 1000) + " "; };
    // At 15 ms the five fires at 5, 10 and 15, the seven at 7 and 14, and the one-shot at 12.
    // Sorted by due time that gives five, seven, five, once, seven, five, and all are stamped 15
    // because the clock already stands there.
    EXPECT_EQ(record.Text(), "five" + at(15) + "seven" + at(15) + "five" + at(15) + "once" + at(15) + "seven" + at(15) +
                                 "five" + at(15));
    EXPECT_EQ(CountTimers(), 2u) << "the one-shot timer is gone after its call";
    EXPECT_EQ(timeKillEvent(c), TIMERR_INVALID);
    // Advance runs on the test thread, yet every callback came from a single other thread.
    for (auto& id : record.threads)
        EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(std::set<std::thread::id>(record.threads.begin(), record.threads.end()).size(), 1u);
    EXPECT_EQ(timeKillEvent(a), TIMERR_NOERROR);
    EXPECT_EQ(timeKillEvent(a), TIMERR_INVALID);
    timers.Advance(100);
    // From 15 to 115 ms the 7 ms timer is due at 21, 28, …, 112, which is 14 more calls after the
    // first 6.
    EXPECT_EQ(record.calls.size(), 6u + 14u) << "only the 7 ms timer goes on: " << record.Text();
    EXPECT_EQ(timeKillEvent(b), TIMERR_NOERROR);
    EXPECT_EQ(CountTimers(), 0u);
}

TEST(TimerTest, RefusesWhatItCannotTime)
{
    Record record;
    Tagged t{&record, "t"};
    DWORD_PTR user = reinterpret_cast<DWORD_PTR>(&t);
    struct Case
    {
        const char* what;
        UINT delay;
        LPTIMECALLBACK callback;
        UINT flags;
    } cases[] = {
        {"no delay", 0, Note, TIME_PERIODIC},
        {"more than 1000 s", 1000001, Note, TIME_PERIODIC},
        {"no callback", 5, nullptr, TIME_PERIODIC},
        {"an event instead of a callback", 5, Note, 0x10},
    };
    for (auto& c : cases)
        EXPECT_EQ(timeSetEvent(c.delay, 0, c.callback, user, c.flags), 0u) << c.what;
    EXPECT_EQ(timeKillEvent(0), TIMERR_INVALID);
    EXPECT_EQ(timeKillEvent(0xDEAD), TIMERR_INVALID);
    SetTimerCreationFailure(true);
    EXPECT_EQ(timeSetEvent(5, 0, Note, user, TIME_PERIODIC), 0u);
    // The forced failure is cleared so that later timers are created normally.
    SetTimerCreationFailure(false);
    // A delay of exactly 1000000 ms is accepted, so only delays above it are refused.
    UINT id = timeSetEvent(1000000, 0, Note, user, TIME_ONESHOT);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
}

// A callback that blocks until released, to kill its timer while it runs.
struct Blocking
{
    CEvent entered{true, false};
    CEvent release{true, false};
    std::atomic<bool> returned{false};
    std::atomic<int> calls{0};
};

void Block(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* b = reinterpret_cast<Blocking*>(user);
    ++b->calls;
    b->entered.Set();
    b->release.Wait(CEvent::FOREVER);
    b->returned = true;
}

TEST(TimerTest, AKillWaitsForTheRunningCallback)
{
    ManualTimers timers;
    Blocking blocking;
    UINT id = timeSetEvent(5, 0, Block, reinterpret_cast<DWORD_PTR>(&blocking), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    // The clock is advanced on its own thread because that call stays inside the blocked callback,
    // which leaves the test thread free to release it.
    std::thread runner([&] { timers.Advance(5); });
    ASSERT_TRUE(blocking.entered.Wait(10000));
    std::atomic<bool> killed{false};
    std::thread killer([&] {
        EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
        killed = true;
        EXPECT_TRUE(blocking.returned) << "the kill returned while the callback ran";
    });
    // Whatever the order in which the killer and the release come, the kill returns after the
    // callback.
    std::this_thread::yield();
    blocking.release.Set();
    killer.join();
    runner.join();
    EXPECT_TRUE(killed);
    EXPECT_EQ(blocking.calls, 1);
    // After the kill, 50 ms covers ten more periods, and none of them may fire.
    timers.Advance(50);
    EXPECT_EQ(blocking.calls, 1) << "a killed timer never fires again";
}

struct SelfKilling
{
    UINT own = 0;
    UINT other = 0;
    int calls = 0;
    // A result of 99 means the callback never got as far as that kill.
    TIMERRESULT ownResult = 99, otherResult = 99;
};

void KillFromInside(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* s = reinterpret_cast<SelfKilling*>(user);
    ++s->calls;
    s->ownResult = timeKillEvent(id);
    s->otherResult = timeKillEvent(s->other);
    RunDueTimers(); // does nothing on the timer thread
}

void Never(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) { ++*reinterpret_cast<int*>(user); }

TEST(TimerTest, ACallbackKillsItsOwnAndAnotherTimerWithoutWaiting)
{
    ManualTimers timers;
    SelfKilling s;
    int never = 0;
    s.own = timeSetEvent(5, 0, KillFromInside, reinterpret_cast<DWORD_PTR>(&s), TIME_PERIODIC);
    s.other = timeSetEvent(6, 0, Never, reinterpret_cast<DWORD_PTR>(&never), TIME_PERIODIC);
    // Twenty milliseconds would cover four periods of the 5 ms timer and three of the 6 ms one.
    // The first call at 5 ms kills both timers before 6 ms, so there is exactly one call in all.
    timers.Advance(20);
    EXPECT_EQ(s.calls, 1);
    EXPECT_EQ(s.ownResult, TIMERR_NOERROR);
    EXPECT_EQ(s.otherResult, TIMERR_NOERROR);
    EXPECT_EQ(never, 0);
    EXPECT_EQ(CountTimers(), 0u);
}

void Count(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) { ++*reinterpret_cast<std::atomic<int>*>(user); }

TEST(TimerTest, AFiveMillisecondTimerTicksOnTheRealClock)
{
    std::atomic<int> ticks{0};
    auto start = std::chrono::steady_clock::now();
    UINT id = timeSetEvent(5, 0, Count, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    // Nothing ever sets this event, so Wait(1) only sleeps about a millisecond. The loop gives up
    // after 10 s instead of hanging.
    CEvent never;
    while (ticks < 4 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        never.Wait(1);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    int seen = ticks;
    EXPECT_GE(seen, 4);
    // Four ticks of 5 ms cannot come before 20 ms.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 19);
    // Waiting 20 ms more leaves room for four more periods, so a tick that slipped past the kill
    // would show up here.
    never.Wait(20);
    EXPECT_EQ(ticks, seen) << "no tick after the kill";
}

TEST(EventTest, AutoResetLetsOneWaitThroughManualResetStaysSet)
{
    // A default event starts unset and resets itself when a wait lets it through.
    CEvent automatic;
    EXPECT_FALSE(automatic.Wait(0));
    automatic.Set();
    EXPECT_TRUE(automatic.Wait(0));
    EXPECT_FALSE(automatic.Wait(0)) << "the wait reset it";
    CEvent manual(true, true);
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(CEvent::FOREVER));
    manual.Reset();
    // After Reset, a timed wait gives up and returns false.
    EXPECT_FALSE(manual.Wait(1));

    CEvent done;
    // A Set from another thread wakes a wait that has no time limit.
    std::thread other([&] { done.Set(); });
    EXPECT_TRUE(done.Wait(CEvent::FOREVER));
    other.join();
}
} // namespace
