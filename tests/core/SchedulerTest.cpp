/*
 * Tests the static task scheduler with CTimedTask objects whose start, tick and end callbacks are
 * CTaskLambda objects held by pointer. The fixture resets the scheduler and runs a
 * test::ManualClock from 1000 s. PassAt(t) sets the clock to 1000 + t and runs one RunDue pass.
 * TearDown requires an empty task list, so each test must stop every task it leaves queued. Tasks
 * join the list on Start and leave it on Stop, when their duration ends, or when deleted.
 */
#include "core/Scheduler.h"
#include "display/DirectXException.h"
#include "platform/system/Clock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class SchedulerTest : public ::testing::Test
{
protected:
    void SetUp() override { CTaskScheduler::ResetForTest(); }
    void TearDown() override { EXPECT_TRUE(CTaskScheduler::Tasks().empty()); }
    // One pass at start time + t seconds.
    void PassAt(double t)
    {
        clock.Set(1000.0 + t);
        CTaskScheduler::RunDue();
    }
    test::ManualClock clock{1000.0};
};

struct Recorder
{
    std::string log;
    CTaskLambda Tick(const std::string& name)
    {
        // The lambda captures this, so the Recorder must outlive every task that ticks with it.
        return CTaskLambda([this, name](CTimedTask*) { log += name; });
    }
};
} // namespace

TEST_F(SchedulerTest, TwoEndlessTasksAlternate)
{
    CTaskScheduler::ResetForTest();
    Recorder r;
    CTimedTask pump, frame;
    auto a = r.Tick("P"), b = r.Tick("F");
    pump.SetTickCallback(&a);
    frame.SetTickCallback(&b);
    pump.Start();
    frame.Start();
    for (int i = 1; i <= 3; ++i)
        PassAt(i * 0.001);
    EXPECT_EQ(r.log, "PFPFPF");
    pump.Stop();
    frame.Stop();
}

TEST_F(SchedulerTest, PriorityOrdersTasksDueTogether)
{
    Recorder r;
    CTimedTask first, second, urgent;
    auto a = r.Tick("1"), b = r.Tick("2"), c = r.Tick("U");
    first.SetTickCallback(&a);
    second.SetTickCallback(&b);
    urgent.SetTickCallback(&c);
    // Among tasks due in the same pass, the higher m_Priority runs first, and equal ones keep
    // start order.
    urgent.m_Priority = 5;
    first.Start();
    second.Start();
    urgent.Start();
    PassAt(0.5);
    EXPECT_EQ(r.log, "U12");
}

TEST_F(SchedulerTest, DurationEndsWithEndCallbackAndNoTick)
{
    Recorder r;
    CTimedTask task;
    task.m_Duration = 2.0;
    auto start = r.Tick("S"), tick = r.Tick("T"), end = r.Tick("E");
    task.SetStartCallback(&start);
    task.SetTickCallback(&tick);
    task.SetEndCallback(&end);
    task.Start();
    // Start sets m_EndTime from m_Duration. The pass at 2.0 reaches it, runs the end callback
    // instead of a tick, and unqueues the task.
    EXPECT_EQ(task.m_EndTime, 2.0);
    PassAt(1.0);
    EXPECT_EQ(r.log, "ST");
    PassAt(1.5);
    EXPECT_EQ(r.log, "STT");
    PassAt(2.0);
    EXPECT_EQ(r.log, "STTE");
    EXPECT_FALSE(task.IsQueued());
}

TEST_F(SchedulerTest, PeriodDelaysTheNextTick)
{
    Recorder r;
    CTimedTask task;
    task.m_Period = 1.0;
    auto tick = r.Tick("T");
    task.SetTickCallback(&tick);
    task.Start();
    PassAt(0.1);
    PassAt(0.5);
    PassAt(1.2);
    EXPECT_EQ(r.log, "TT");
    // Ticks come at 0.1 and 1.2. After 0.1 the next is 0.1 + 1.0 = 1.1, so 0.5 is skipped. After
    // 1.2 the next is 1.2 + 1.0 = 2.2, counted from the actual tick.
    EXPECT_NEAR(task.m_NextTime, 2.2, 1e-9);
    EXPECT_NEAR(task.m_LastTime, 1.2, 1e-9);
    task.Stop();
}

TEST_F(SchedulerTest, DisabledTaskNeverRunsAndPassEnds)
{
    Recorder r;
    CTimedTask task;
    task.m_EnableMask = 0;
    task.m_Duration = 1.0;
    auto tick = r.Tick("T"), end = r.Tick("E");
    task.SetTickCallback(&tick);
    task.SetEndCallback(&end);
    task.Start();
    PassAt(0.5);
    // A task with m_EnableMask 0 is passed over, but its next time still moves to the pass time.
    // Past its end it gets no end callback and stays queued.
    EXPECT_DOUBLE_EQ(task.m_NextTime, 0.5);
    PassAt(3.0); // past its end: the pass must still end
    EXPECT_EQ(r.log, "");
    EXPECT_TRUE(task.IsQueued());
    task.Stop();
}

TEST_F(SchedulerTest, CallbacksMayStopOrDestroyTasks)
{
    CTimedTask* victim = new CTimedTask;
    CTimedTask self, killer;
    CTaskLambda stopSelf([](CTimedTask* t) { t->Stop(); });
    CTaskLambda destroyVictim([&victim](CTimedTask*) {
        delete victim;
        victim = nullptr;
    });
    self.SetTickCallback(&stopSelf);
    killer.SetTickCallback(&destroyVictim);
    killer.Start();
    // killer starts before victim, so it deletes victim in the same pass, before victim's turn
    // comes.
    victim->Start();
    self.Start();
    PassAt(0.1);
    EXPECT_FALSE(self.IsQueued());
    EXPECT_EQ(victim, nullptr);
    killer.Stop();
}

TEST_F(SchedulerTest, CallbackMayDestroyItsOwnTask)
{
    CTimedTask* task = new CTimedTask;
    CTaskLambda destroySelf([](CTimedTask* t) { delete t; });
    task->SetTickCallback(&destroySelf);
    task->Start();
    PassAt(0.1);
    EXPECT_TRUE(CTaskScheduler::Tasks().empty());
}

TEST(Scheduler, RunEndsWhenNoTaskIsLeftAndIsEnteredOnce)
{
    CTaskScheduler::ResetForTest();
    int ticks = 0;
    CTimedTask task;
    task.m_Duration = 0.02;
    CTaskLambda tick([&](CTimedTask*) {
        ++ticks;
        CTaskScheduler::Run(); // re-entered while running: returns at once
    });
    task.SetTickCallback(&tick);
    task.Start();
    CTaskScheduler::Run();
    EXPECT_GE(ticks, 1);
    EXPECT_FALSE(task.IsQueued());
    task.Start();
    CTaskScheduler::Run(); // after returning, too: the task stays queued
    EXPECT_TRUE(task.IsQueued());
    task.Stop();
}

TEST_F(SchedulerTest, CopyOfAQueuedTaskIsQueued)
{
    Recorder r;
    CTimedTask task;
    auto tick = r.Tick("T");
    task.SetTickCallback(&tick);
    task.Start();
    {
        CTimedTask copy(task);
        EXPECT_TRUE(copy.IsQueued());
        // The copy is queued on its own with its own tick callback pointer, so one pass ticks both
        // tasks.
        EXPECT_NE(copy.m_pTickCallback, task.m_pTickCallback);
        PassAt(0.1);
        EXPECT_EQ(r.log, "TT");
    }
    task.Stop();
}

TEST(Clock, FailingFrequencyThrows)
{
    SetPerformanceFrequencyFailure(true);
    try
    {
        InitClock();
        FAIL() << "no exception";
    }
    catch (const Aldane::CException& e)
    {
        // With the frequency query forced to fail, InitClock throws a CException with this
        // message; the failure is switched off before the next InitClock.
        EXPECT_STREQ(e.what(), "Win32 clock initialization failed.");
    }
    SetPerformanceFrequencyFailure(false);
    InitClock();
    test::ManualClock clock(12.5);
    EXPECT_DOUBLE_EQ(GetClockSeconds(), 12.5);
}
