// Timed lists: callbacks at byte positions in order across the wrap of a looping buffer, one item
// a tick; refusals and percentage items; the end of a list with its timer; the three ways of
// ticking (the timer thread, a worker thread per list, the caller); stopping during a tick.
#include "StreamTestSupport.h"

#include "platform/system/Clock.h"
#include "platform/system/Event.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using soundtest::StreamTest;

namespace
{
constexpr uint32_t BUFFER_BYTES = 40000; // 10000 frames of 16-bit stereo, 0.45 s

struct Fired
{
    std::mutex lock;
    std::vector<uint32_t> values;
    std::vector<DWORD> cursors;
    void Add(uint32_t value, DWORD cursor)
    {
        std::lock_guard<std::mutex> guard(lock);
        values.push_back(value);
        cursors.push_back(cursor);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return values.size();
    }
};
Fired* g_Fired;

void Record(CSoundManager*, void* record, uintptr_t value)
{
    DWORD cursor = 0;
    static_cast<SoundBuffer*>(record)->buffer->GetCurrentPosition(&cursor, nullptr);
    g_Fired->Add(static_cast<uint32_t>(value), cursor);
}

class TimedListTest : public StreamTest
{
protected:
    void SetUp() override
    {
        StreamTest::SetUp();
        g_Fired = &fired;
    }
    void TearDown() override
    {
        StreamTest::TearDown();
        g_Fired = nullptr;
    }
    // A raw 2D buffer for timed lists, filled with a quiet level.
    SoundBuffer* Buffer(uint32_t bytes = BUFFER_BYTES)
    {
        SoundBuffer* b = m->CreateRawBuffer(static_cast<int32_t>(bytes), MIX_RATE, 16, 2,
                                            SOUND_REQUEST_2D | SOUND_REQUEST_TIMED_LIST);
        EXPECT_NE(b, nullptr) << m->GetErrorText();
        std::vector<int16_t> level(bytes / 2, 100);
        EXPECT_TRUE(m->WriteBuffer(b, 0, bytes, level.data()));
        return b;
    }
    static TimedItem Item(int32_t position, uint32_t flags = 0x2) { return TimedItem{flags, position, Record, nullptr, 0}; }

    Fired fired;
};

TEST_F(TimedListTest, CallbacksComeInOrderOncePerPassAcrossTheWrap)
{
    Open(TIMER_OPEN);
    SoundBuffer* b = Buffer();
    TimedItem items[] = {Item(9000), Item(1000), Item(5000)};
    ASSERT_TRUE(m->StartTimedList(b, 3, items));
    // The caller's array is sorted in place.
    EXPECT_EQ(items[0].position, 1000);
    EXPECT_EQ(items[2].position, 9000);
    EXPECT_EQ(CountTimers(), 1u);
    ASSERT_TRUE(m->PlayBuffer(b, SOUND_PLAY_LOOP, 0));
    Play(1600); // 35280 frames: three passes of the 10000-frame buffer and the items of a fourth
    ASSERT_EQ(fired.values.size(), 12u) << "each item once per pass";
    for (size_t i = 0; i < fired.values.size(); ++i)
    {
        uint32_t p = std::vector<uint32_t>{1000, 5000, 9000}[i % 3];
        EXPECT_EQ(fired.values[i], p) << i;
        // Fired by the first tick after the cursor passed it: within a step of 5 ms (111 frames).
        EXPECT_GT(fired.cursors[i], p) << i;
        EXPECT_LE(fired.cursors[i], p + 111 * 4) << i << ": fired before the cursor came round";
    }
    EXPECT_TRUE(b->listActive);
    EXPECT_TRUE(m->StopBuffer(b));
    EXPECT_FALSE(b->listActive);
    EXPECT_EQ(b->items, nullptr);
    EXPECT_FALSE(b->flags & SOUND_BUFFER_TIMED_LIST);
    EXPECT_EQ(CountTimers(), 0u) << "stopping the buffer kills the list's timer";
}

TEST_F(TimedListTest, ALoopingListOfOneItemFiresOncePerPass)
{
    Open(TIMER_OPEN);
    SoundBuffer* b = Buffer();
    TimedItem item = Item(20000);
    ASSERT_TRUE(m->StartTimedList(b, 1, &item));
    ASSERT_TRUE(m->PlayBuffer(b, SOUND_PLAY_LOOP, 0));
    Play(1600); // the cursor passes frame 5000 at frames 5000, 15000, 25000 and 35000
    EXPECT_EQ(fired.values.size(), 4u);
}

TEST_F(TimedListTest, ArgumentsAndPercentageItems)
{
    Open(TIMER_OPEN);
    SoundBuffer* b = Buffer();
    TimedItem items[] = {Item(50, 0x1), Item(100)};
    struct Case
    {
        const char* what;
        SoundBuffer* buffer;
        int32_t count;
        TimedItem* items;
        int32_t code;
        uint32_t detail;
    } cases[] = {
        {"no buffer", nullptr, 2, items, SOUND_ERROR_ARGUMENT, 1},
        {"no item", b, 0, items, SOUND_ERROR_ARGUMENT, 2},
        {"a negative count", b, -1, items, SOUND_ERROR_ARGUMENT, 2},
        {"no items", b, 2, nullptr, SOUND_ERROR_ARGUMENT, 3},
        {"a percentage without a sound", b, 2, items, SOUND_ERROR_PERCENT, 0},
    };
    for (auto& c : cases)
    {
        EXPECT_FALSE(m->StartTimedList(c.buffer, c.count, c.items)) << c.what;
        EXPECT_EQ(m->GetLastErrorCode(), c.code) << c.what;
        EXPECT_EQ(m->LastErrorDetail(), c.detail) << c.what;
        EXPECT_FALSE(b->listActive) << c.what;
        EXPECT_EQ(b->items, nullptr) << c.what;
    }
    EXPECT_EQ(CountTimers(), 0u);

    // On a buffer of a loaded sound: a percentage of its bytes, less a frame; the value keeps
    // what the caller gave.
    auto source = soundtest::MemorySound::Mono16(soundtest::Ramp(1000));
    LoadedSound* sound = Load(source);
    SoundBuffer* owned = m->GetBuffer(sound, SOUND_REQUEST_2D | SOUND_REQUEST_TIMED_LIST);
    ASSERT_NE(owned, nullptr);
    // Sorted by the places given (0, 50, 100, 700), then the percentages are turned into bytes.
    TimedItem mixed[] = {Item(100, 0x1 | 0x2), Item(700), Item(50, 0x1), Item(0, 0x1)};
    ASSERT_TRUE(m->StartTimedList(owned, 4, mixed));
    EXPECT_EQ(owned->items[0].position, 0) << "0 % stays where it is";
    EXPECT_EQ(owned->items[1].position, 998); // 50 % of 2000 bytes, less 2
    EXPECT_EQ(owned->items[1].value, 50u);
    EXPECT_EQ(owned->items[1].flags, 0x1u);
    EXPECT_EQ(owned->items[2].position, 1998);
    EXPECT_EQ(owned->items[2].flags, 0x1u) << "a percentage item is no byte item";
    EXPECT_EQ(owned->items[3].position, 700);
    EXPECT_EQ(owned->items[3].value, 700u);
    // A second start ends the first list first.
    TimedItem again = Item(10);
    ASSERT_TRUE(m->StartTimedList(owned, 1, &again));
    EXPECT_EQ(owned->itemCount, 1);
    EXPECT_EQ(CountTimers(), 1u);

    // The percentage of a sound of 100 MB does not wrap around 32 bits (the size is only read).
    const DWORD bytes = sound->desc.dwBufferBytes;
    sound->desc.dwBufferBytes = 100000000;
    TimedItem whole = Item(100, 0x1);
    ASSERT_TRUE(m->StartTimedList(owned, 1, &whole));
    EXPECT_EQ(owned->items[0].position, 100000000 - 2);
    sound->desc.dwBufferBytes = bytes;
}

TEST_F(TimedListTest, AListWithoutLoopEndsAndGoesWithItsTimerAfterThePlayOut)
{
    Open(TIMER_OPEN);
    SoundBuffer* b = Buffer(4000);
    TimedItem items[] = {Item(400), Item(3996)};
    ASSERT_TRUE(m->StartTimedList(b, 2, items));
    ASSERT_TRUE(m->PlayBuffer(b, 0, 0));
    Play(200);
    // The last frame's item fires once the buffer has played out (its cursor back at 0).
    ASSERT_EQ(fired.values.size(), 2u);
    EXPECT_EQ(fired.values[1], 3996u);
    EXPECT_FALSE(b->listActive);
    EXPECT_FALSE(b->flags & SOUND_BUFFER_TIMED_LIST);
    EXPECT_EQ(CountTimers(), 0u);
    // A paused buffer has not played out.
    TimedItem last = Item(3996);
    ASSERT_TRUE(m->StartTimedList(b, 1, &last));
    ASSERT_TRUE(m->PlayBuffer(b, 0, 0));
    Play(20);
    ASSERT_TRUE(m->PauseBuffer(b));
    Play(200);
    EXPECT_EQ(fired.values.size(), 2u);
    EXPECT_TRUE(b->listActive);
}

TEST_F(TimedListTest, TheCallerTicksListsWithoutThreadOrTimer)
{
    Open(SOUND_OPEN_2D | SOUND_OPEN_NO_LIST_THREAD);
    SoundBuffer* b = Buffer();
    TimedItem items[] = {Item(1000), Item(5000)};
    ASSERT_TRUE(m->StartTimedList(b, 2, items));
    EXPECT_EQ(CountTimers(), 0u);
    EXPECT_EQ(b->thread, nullptr);
    ASSERT_TRUE(m->PlayBuffer(b, SOUND_PLAY_LOOP, 0));
    Play(100); // the cursor at 8820, no tick yet
    EXPECT_TRUE(fired.values.empty());
    EXPECT_TRUE(m->UpdateTimedLists()); // the first call takes the time
    EXPECT_TRUE(fired.values.empty());
    Tick(5);
    EXPECT_TRUE(m->UpdateTimedLists()); // not more than the period
    EXPECT_TRUE(fired.values.empty());
    Tick(1);
    EXPECT_TRUE(m->UpdateTimedLists());
    EXPECT_EQ(fired.values, std::vector<uint32_t>{1000});
    Tick(6);
    EXPECT_TRUE(m->UpdateTimedLists());
    EXPECT_EQ(fired.values, (std::vector<uint32_t>{1000, 5000}));
    ASSERT_TRUE(m->Close());
    EXPECT_FALSE(m->UpdateTimedLists());
    EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_NOT_OPEN);
}

TEST_F(TimedListTest, ATimerThatCannotBeMadeLeavesTheListToTheCaller)
{
    Open(TIMER_OPEN);
    SoundBuffer* b = Buffer();
    TimedItem item = Item(1000);
    SetTimerCreationFailure(true);
    bool started = m->StartTimedList(b, 1, &item);
    SetTimerCreationFailure(false);
    ASSERT_TRUE(started);
    EXPECT_EQ(b->timerId, 0u);
    ASSERT_TRUE(m->PlayBuffer(b, SOUND_PLAY_LOOP, 0));
    Play(100);
    EXPECT_TRUE(fired.values.empty());
    m->UpdateTimedLists();
    Tick(6);
    m->UpdateTimedLists();
    EXPECT_EQ(fired.values.size(), 1u);
}

// The worker threads run on the real clock: the tests wait for what they expect, within bounds.
template <class Condition> bool WaitFor(Condition condition)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    CEvent never;
    while (!condition() && std::chrono::steady_clock::now() < until)
        never.Wait(1);
    return condition();
}

class WorkerListTest : public TimedListTest
{
protected:
    void SetUp() override
    {
        TimedListTest::SetUp();
        // The workers sleep the timer period on the real clock, whatever the test's clock says.
        m_Time.reset();
        Open(SOUND_OPEN_2D);
    }
};

TEST_F(WorkerListTest, AWorkerThreadTicksItsListUntilStopped)
{
    SoundBuffer* b = Buffer();
    TimedItem items[] = {Item(1000), Item(20000)};
    ASSERT_TRUE(m->StartTimedList(b, 2, items));
    EXPECT_NE(b->thread, nullptr);
    EXPECT_NE(b->doneEvent, nullptr);
    EXPECT_EQ(CountTimers(), 0u);
    ASSERT_TRUE(m->PlayBuffer(b, SOUND_PLAY_LOOP, 0));
    Pull(1000); // 4000 bytes
    EXPECT_TRUE(WaitFor([&] { return fired.Count() == 1; }));
    Pull(5000); // 24000 bytes
    EXPECT_TRUE(WaitFor([&] { return fired.Count() == 2; }));
    Pull(5000); // 44000: round to 4000
    EXPECT_TRUE(WaitFor([&] { return fired.Count() == 3; }));
    // Stopping waits for the thread to end.
    EXPECT_TRUE(m->StopTimedList(b));
    EXPECT_EQ(b->thread, nullptr);
    EXPECT_EQ(b->doneEvent, nullptr);
    EXPECT_FALSE(b->listActive);
    size_t seen = fired.Count();
    Pull(20000);
    CEvent().Wait(20);
    EXPECT_EQ(fired.Count(), seen);
}

TEST_F(WorkerListTest, AWorkerThreadEndsWithItsListAndStoppingCleansUp)
{
    SoundBuffer* b = Buffer(4000);
    TimedItem item = Item(400);
    ASSERT_TRUE(m->StartTimedList(b, 1, &item));
    ASSERT_TRUE(m->PlayBuffer(b, 0, 0));
    Pull(2000);
    // The list ended with its one item: the thread ends by itself; the list stays for the caller.
    EXPECT_TRUE(WaitFor([&] {
        soundtest::CTestManager::CListLock lock(m.get());
        return b->thread == nullptr;
    }));
    EXPECT_EQ(fired.Count(), 1u);
    EXPECT_TRUE(b->listActive);
    EXPECT_TRUE(m->StopBuffer(b));
    EXPECT_FALSE(b->listActive);
    EXPECT_EQ(b->doneEvent, nullptr);
}

// An item whose callback blocks until released.
struct Blocking
{
    CEvent entered{true, false};
    CEvent release{true, false};
    std::atomic<bool> returned{false};
};
Blocking* g_Blocking;

void Block(CSoundManager*, void*, uintptr_t)
{
    g_Blocking->entered.Set();
    g_Blocking->release.Wait(CEvent::FOREVER);
    g_Blocking->returned = true;
}

TEST_F(WorkerListTest, StoppingDuringATickWaitsForTheTick)
{
    Blocking blocking;
    g_Blocking = &blocking;
    SoundBuffer* b = Buffer();
    TimedItem item{0x2, 1000, Block, nullptr, 0};
    ASSERT_TRUE(m->StartTimedList(b, 1, &item));
    ASSERT_TRUE(m->PlayBuffer(b, SOUND_PLAY_LOOP, 0));
    Pull(1000);
    ASSERT_TRUE(blocking.entered.Wait(20000));
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        EXPECT_TRUE(m->StopBuffer(b));
        stopped = true;
        EXPECT_TRUE(blocking.returned) << "the list went while its tick ran";
    });
    CEvent().Wait(10);
    EXPECT_FALSE(stopped);
    blocking.release.Set();
    stopper.join();
    EXPECT_FALSE(b->listActive);
    g_Blocking = nullptr;
}

TEST_F(TimedListTest, StoppingDuringATimerTickWaitsForTheTick)
{
    Open(TIMER_OPEN);
    Blocking blocking;
    g_Blocking = &blocking;
    SoundBuffer* b = Buffer();
    TimedItem item{0x2, 1000, Block, nullptr, 0};
    ASSERT_TRUE(m->StartTimedList(b, 1, &item));
    ASSERT_TRUE(m->PlayBuffer(b, SOUND_PLAY_LOOP, 0));
    std::thread player([&] { Play(100); });
    ASSERT_TRUE(blocking.entered.Wait(20000));
    std::atomic<bool> released{false};
    std::thread releaser([&] {
        EXPECT_TRUE(m->ReleaseBuffer(b));
        released = true;
        EXPECT_TRUE(blocking.returned) << "the list went while its tick ran";
    });
    CEvent().Wait(10);
    EXPECT_FALSE(released);
    blocking.release.Set();
    releaser.join();
    player.join();
    EXPECT_EQ(CountTimers(), 0u);
    g_Blocking = nullptr;
}
} // namespace
