// The sprite warps' animation clock: frames and phases over chosen time steps, the notifications
// of phase ends in order, slow frames that pass several sprite frames, and script handlers that
// stop or replace the animation from inside a notification.
#include "views/SoundSet.h"
#include "views/SpwItem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A sprite warp on a record of its own, without scene or file: the clock is given its frame
// count and step, and the notifications are recorded (and may run a handler, as a script would).
class ClockItem : public CSpwItem
{
public:
    void Start(SpwItemRecord& record, int32_t frameCount, int32_t duration)
    {
        SetRecord(&record);
        SetClock(frameCount, duration);
    }

    // "animation phase frame", or "-" without a current animation.
    std::string State()
    {
        const char* name = GetCurrentAnimName();
        if (!name)
            return "-";
        const int32_t phase = m_Record->m_Animations[name].m_Phase;
        const int32_t frame = m_Record->m_Animations[name].m_Frame;
        return std::string(name) + " " + std::to_string(phase) + ":" + std::to_string(frame);
    }

    SpwItemRecord* m_Record = nullptr;
    std::vector<std::string> notes;
    std::function<void(ClockItem&)> handler;

protected:
    void SendAnimNotify(const std::string& animation, bool start, bool loop, bool end) override
    {
        notes.push_back(animation + (start ? " start" : loop ? " loop" : end ? " end" : " ?"));
        if (handler)
            handler(*this);
    }
};

struct Anim
{
    const char* name;
    bool isDefault, start, loop, end;
    int32_t startFirst, startLast, loopFirst, loopLast, loopCount, endFirst, endLast;
    bool notifyStart, notifyLoop, notifyEnd;
};

SpwItemRecord MakeRecord(const std::vector<Anim>& anims, const char* defaultAnimation)
{
    SpwItemRecord record;
    record.m_Name = "Cat";
    record.m_SpriteFile = "Spw\\Cat.spw";
    for (const Anim& a : anims)
    {
        SpwAnimation& s = record.m_Animations[a.name];
        s.m_bDefault = a.isDefault;
        s.m_bHasStart = a.start, s.m_bHasLoop = a.loop, s.m_bHasEnd = a.end;
        s.m_StartFirst = a.startFirst, s.m_StartLast = a.startLast;
        s.m_LoopFirst = a.loopFirst, s.m_LoopLast = a.loopLast, s.m_LoopCount = a.loopCount;
        s.m_EndFirst = a.endFirst, s.m_EndLast = a.endLast;
        s.m_bNotifyStart = a.notifyStart, s.m_bNotifyLoop = a.notifyLoop, s.m_bNotifyEnd = a.notifyEnd;
    }
    record.m_DefaultAnimation = defaultAnimation;
    return record;
}

// Start 0-1, loop 2-3 twice, end 4-5, every notification.
const Anim kWalk = {"walk", false, true, true, true, 0, 1, 2, 3, 2, 4, 5, true, true, true};
// An endless loop 5-6 marked default.
const Anim kIdle = {"idle", true, false, true, false, 0, 0, 5, 6, -1, 0, 0, false, false, false};
// A loop 0-1 of two passes, no end, with and without its notification.
const Anim kSpinNotify = {"spin", false, false, true, false, 0, 0, 0, 1, 2, 0, 0, false, true, false};
const Anim kSpinQuiet = {"spin", false, false, true, false, 0, 0, 0, 1, 2, 0, 0, false, false, false};
// A start phase running past the end of a three-frame file.
const Anim kLong = {"long", false, true, false, false, 0, 20, 0, 0, 0, 0, 0, false, false, true};

struct ClockCase
{
    const char* what;
    std::vector<Anim> anims;
    const char* first;
    int32_t frameCount;
    // The state after each update at 0, 10, 20, ... ms (the step is 10 ms), and the notifications
    // sent by then.
    std::vector<std::string> states;
    std::vector<std::string> notes;
};

const ClockCase kClockCases[] = {
    {"start, two loop passes, end, then nothing (notify end)",
     {kWalk},
     "walk",
     10,
     {"walk 1:0", "walk 1:0", "walk 1:1", "walk 2:2", "walk 2:3", "walk 2:2", "walk 2:3", "walk 3:4", "walk 3:5", "-",
      "-"},
     {"walk start", "walk end", "walk loop", "walk end"}},
    {"a counted loop without end stops after its passes when it notifies",
     {kSpinNotify, kIdle},
     "spin",
     10,
     {"spin 2:0", "spin 2:0", "spin 2:1", "spin 2:0", "spin 2:1", "-", "-"},
     {"spin loop", "spin loop"}},
    {"without the notification it falls back to the first default animation, which loops",
     {kSpinQuiet, kIdle},
     "spin",
     10,
     // The default animation starts inside the clock loop with its clock restarted, so its held
     // first frame is taken in the same update.
     {"spin 2:0", "spin 2:0", "spin 2:1", "spin 2:0", "spin 2:1", "idle 2:5", "idle 2:6", "idle 2:5", "idle 2:6",
      "idle 2:5"},
     {}},
    {"a one-frame file has no clock",
     {kWalk},
     "walk",
     1,
     {"walk 1:0", "walk 1:0", "walk 1:0", "walk 1:0"},
     {}},
    {"a phase ends at the file's last frame; notify end also ends a start phase",
     {kLong},
     "long",
     3,
     {"long 1:0", "long 1:0", "long 1:1", "long 1:2", "-"},
     {"long end"}},
};

TEST(SpwClock, PhasesAndFramesOverTimeSteps)
{
    for (const ClockCase& c : kClockCases)
    {
        SCOPED_TRACE(c.what);
        SpwItemRecord record = MakeRecord(c.anims, c.first);
        ClockItem item;
        item.m_Record = &record;
        item.Start(record, c.frameCount, 10);
        std::vector<std::string> states;
        for (size_t i = 0; i < c.states.size(); ++i)
        {
            item.Update(int32_t(i) * 10);
            states.push_back(item.State());
        }
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(item.notes, c.notes);
    }
}

TEST(SpwClock, SlowFramePassesSeveralFramesWithTheSameNotifications)
{
    SpwItemRecord record = MakeRecord({kWalk}, "walk");
    ClockItem item;
    item.m_Record = &record;
    item.Start(record, 10, 10);
    item.Update(1000);
    item.Update(1080); // 80 ms: eight frames at once
    EXPECT_EQ(item.State(), "walk 3:5");
    EXPECT_EQ(item.notes, (std::vector<std::string>{"walk start", "walk end", "walk loop"}));
    item.Update(1085); // not a whole step yet
    EXPECT_EQ(item.State(), "walk 3:5");
    item.Update(1095);
    EXPECT_EQ(item.State(), "-");

    // Paused, the clock stands still.
    record = MakeRecord({kIdle}, "idle");
    ClockItem paused;
    paused.m_Record = &record;
    paused.Start(record, 10, 10);
    paused.SetPaused(true);
    paused.Update(0);
    paused.Update(500);
    EXPECT_EQ(paused.State(), "idle 2:5");
}

// When an update's steps fall back to the default animation and that one ends too, the sounds
// stopped are those of the animation the last step began with, not of the one current before.
TEST(SpwClock, AnAnimationThatEndsStopsTheSoundsOfTheLastStepsAnimation)
{
    // A quiet two-pass loop that falls back to "rest", a default start phase that lies past the
    // file's ten frames: it is over at its first step, in the same update, and ends for good.
    const Anim rest = {"rest", true, true, false, false, 12, 12, 0, 0, 0, 0, 0, false, false, true};
    SpwItemRecord record = MakeRecord({kSpinQuiet, rest}, "spin");
    for (const char* name : {"spin", "rest"})
    {
        record.m_Animations[name].m_pSoundSet = std::make_unique<CItemSoundSet>();
        record.m_Animations[name].m_pSoundSet->m_bOncePerStart = false;
        record.m_Animations[name].m_pSoundSet->m_Last = 7; // a stop resets it
    }
    ClockItem item;
    item.m_Record = &record;
    item.Start(record, 10, 10);
    item.Update(0);
    ASSERT_EQ(item.State(), "spin 2:0");
    item.Update(500); // the whole of spin, the fall-back and the whole of rest at once
    ASSERT_EQ(item.State(), "-");
    EXPECT_EQ(item.notes, (std::vector<std::string>{"rest end"}));
    EXPECT_EQ(record.m_Animations["rest"].m_pSoundSet->m_Last, -2);
}

TEST(SpwClock, HandlersThatStopOrReplaceTheAnimationEndTheStep)
{
    // Stopped in the start notification: the end notification is not sent, and a long update
    // steps no further.
    {
        SpwItemRecord record = MakeRecord({kWalk, kIdle}, "walk");
        ClockItem item;
        item.m_Record = &record;
        item.Start(record, 10, 10);
        item.handler = [](ClockItem& self) { self.ResetAnim(); };
        item.Update(0);
        item.Update(500);
        EXPECT_EQ(item.State(), "-");
        EXPECT_EQ(item.notes, std::vector<std::string>{"walk start"});
    }
    // Another animation started at the end of a loop pass stays at its first frame, held for the
    // next step.
    {
        SpwItemRecord record = MakeRecord({kSpinNotify, kIdle}, "spin");
        ClockItem item;
        item.m_Record = &record;
        item.Start(record, 10, 10);
        item.handler = [](ClockItem& self) { self.PlayAnim("idle", -1, true); };
        item.Update(0);
        item.Update(30); // hold, frame 1, pass over
        EXPECT_EQ(item.State(), "idle 2:5");
        EXPECT_EQ(item.notes, std::vector<std::string>{"spin loop"});
    }
    // The same animation started again counts as replaced: it restarts at its start phase instead
    // of being moved on to its loop.
    {
        SpwItemRecord record = MakeRecord({kWalk}, "walk");
        ClockItem item;
        item.m_Record = &record;
        item.Start(record, 10, 10);
        item.handler = [](ClockItem& self) {
            if (self.notes.size() == 1)
                self.PlayAnimNoTimeReset("walk", 1, true);
        };
        item.Update(0);
        item.Update(30);
        EXPECT_EQ(item.State(), "walk 1:1");
        EXPECT_EQ(item.notes, std::vector<std::string>{"walk start"});
    }
}

TEST(SpwClock, OnlyTheFirstPhaseTakesAStartFrame)
{
    const Anim open = {"open", false, true, true, false, 0, 3, 4, 9, -1, 0, 0, false, false, false};
    SpwItemRecord record = MakeRecord({open}, "open");
    ClockItem item;
    item.m_Record = &record;
    item.Start(record, 10, 10);
    EXPECT_TRUE(item.PlayAnim("open", 5, true));
    EXPECT_EQ(item.State(), "open 1:0");
    EXPECT_TRUE(item.PlayAnim("open", 2, true));
    EXPECT_EQ(item.State(), "open 1:2");
    EXPECT_FALSE(item.PlayAnim("shut", -1, true));
    EXPECT_EQ(item.State(), "-");
}
} // namespace

namespace
{
TEST(SpwClock, ModesFramesAndSettings)
{
    SpwItemRecord record = MakeRecord({kWalk, kIdle}, "walk");
    ClockItem item;
    item.m_Record = &record;
    item.Start(record, 10, 10);

    // Mode 2 turns the animation into a pure loop from now on.
    EXPECT_EQ(item.SetAnimMode("walk", PHASE_LOOP), PHASE_START);
    ASSERT_TRUE(item.PlayAnim("walk", -1, true));
    EXPECT_EQ(item.State(), "walk 2:2");
    // Mode 0 marks it default and clears its phases: it can no longer be played.
    EXPECT_EQ(item.SetAnimMode("walk", PHASE_NONE), PHASE_LOOP);
    EXPECT_TRUE(record.m_Animations["walk"].m_bDefault);
    EXPECT_FALSE(item.PlayAnim("walk", -1, true));
    EXPECT_EQ(item.SetAnimMode("none", PHASE_LOOP), 0);

    EXPECT_TRUE(item.SetAnimFrame("idle", 9));
    EXPECT_EQ(record.m_Animations["idle"].m_Frame, 9);
    for (int32_t bad : {-1, 10})
        EXPECT_FALSE(item.SetAnimFrame("idle", bad)) << bad;
    EXPECT_FALSE(item.SetAnimFrame("none", 1));

    const std::pair<int32_t, int32_t> cursors[] = {{1, 10}, {2, 11}, {4, 12}, {8, 13}, {16, 9},
                                                   {0, -1}, {3, -1}, {32, -1}};
    for (auto [behaviour, cursor] : cursors)
        EXPECT_EQ(CSpwItem::CursorForBehaviour(behaviour), cursor) << behaviour;

    // A rate of 0 would divide by zero: refused, the earlier rate stays.
    EXPECT_TRUE(CSpwItem::SetSpwFPS(20));
    EXPECT_FALSE(CSpwItem::SetSpwFPS(0));
    EXPECT_FALSE(CSpwItem::SetSpwFPS(-5));
    EXPECT_EQ(CSpwItem::GetSpwFPS(), 20);
    EXPECT_TRUE(CSpwItem::SetSpwFPS(15));
}
} // namespace
