// Timed lists and streams under test: the library on the offline mixer, its timer ticks driven by
// a hand-driven clock (the mixer pulled by as many frames as the clock moved, then the due ticks
// run), and a reader of counting sound: stereo frames whose two samples spell the frame's number,
// so that the mixer's output tells which frame of the data it plays.
#pragma once
#include "SoundTestSupport.h"

#include "platform/system/Event.h"
#include "platform/system/Timer.h"
#include "support/TestSupport.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace soundtest
{
// A reader of n frames of 22050 Hz 16-bit stereo: frame i holds (i & 0x7FFF, (i >> 15) & 0x7FFF),
// so that it plays unchanged through the mixer at full volume. The data lies after a header of
// 44 bytes of the "file": positions answered by the seek count it.
struct CountingSource
{
    static constexpr int32_t HEADER = 44;
    uint32_t frames = 0;
    uint32_t rate = MIX_RATE;
    uint32_t bits = 16;
    uint32_t channels = 2;
    uint32_t position = 0; // bytes of data read so far in the pass
    int infos = 0, reads = 0, seeks = 0, closes = 0;
    int readsAtClose = -1; // the reads made when the reader was last closed
    int failReadAt = 0;            // the read of that number (from 1) fails; 0 never
    int failInfoAt = 0;            // the info call of that number (from 1) fails; 0 never
    bool unknownPosition = false;  // seek (0, current) answers -1 (as the Ogg reader does)
    // A read that blocks until released (the tick under way while the test stops the stream).
    struct Gate
    {
        int atRead = 0;
        CEvent* entered = nullptr;
        CEvent* release = nullptr;
    } gate;

    explicit CountingSource(uint32_t n = 0) : frames(n) {}
    uint32_t Bytes() const { return frames * 4; }
    static int16_t Left(uint32_t frame) { return static_cast<int16_t>(frame & 0x7FFF); }
    static int16_t Right(uint32_t frame) { return static_cast<int16_t>((frame >> 15) & 0x7FFF); }
    static uint32_t FrameOf(int16_t left, int16_t right)
    {
        return static_cast<uint32_t>(left) | (static_cast<uint32_t>(right) << 15);
    }
};

int32_t CountingInfo(const char* name, uint32_t* bytes, uint32_t* rate, uint32_t* bits, uint32_t* channels,
                     void* user);
int32_t CountingRead(void* buffer, uint32_t bytes, void* user);
int32_t CountingSeek(int32_t offset, int32_t origin, void* user);
void CountingClose(void* user);

// The timers and the millisecond clock driven by hand while alive, with the mixer pulled along.
class HandDrivenTime
{
public:
    HandDrivenTime();
    ~HandDrivenTime();
    HandDrivenTime(const HandDrivenTime&) = delete;
    HandDrivenTime& operator=(const HandDrivenTime&) = delete;

    // Moves the clock by ms and runs the ticks that fell due.
    void Tick(uint32_t ms);
    // Moves the clock by ms and pulls the frames it covers, without a tick.
    std::vector<int16_t> Stall(uint32_t ms);
    // Plays ms of sound in steps of step ms: each step pulls the frames that the clock's move
    // covers, then ticks. Answers the frames pulled (stereo).
    std::vector<int16_t> Play(uint32_t ms, uint32_t step = 5);

private:
    std::unique_ptr<test::ManualClock> m_Clock;
    uint64_t m_Ms = 0;     // the clock's move since the start
    uint64_t m_Pulled = 0; // frames pulled since the start
};

// The first frame (from at) whose number is not expect + its distance from at (or the count of
// frames when they all are): where a check of a counting sequence stops.
size_t CountingRun(const std::vector<int16_t>& out, size_t at, uint32_t expect, uint32_t modulo = 0);

// The library's manager opened with timed lists on the timer (the game's choice), the timers and
// the millisecond clock driven by hand.
class StreamTest : public SoundLibraryTest
{
protected:
    static constexpr uint32_t TIMER_OPEN = SOUND_OPEN_2D | SOUND_OPEN_NO_LIST_THREAD | SOUND_OPEN_LIST_TIMER;

    void SetUp() override;
    void TearDown() override;

    void Tick(uint32_t ms) { m_Time->Tick(ms); }
    std::vector<int16_t> Play(uint32_t ms, uint32_t step = 5) { return m_Time->Play(ms, step); }
    // Plays until the stream stops (at most limit ms). The frames pulled.
    std::vector<int16_t> PlayUntilStopped(SoundStream* stream, uint32_t limit, uint32_t step = 5);
    SoundStream* Stream(CountingSource& source, uint32_t flags = SOUND_STREAM_DEFAULTS,
                        const StreamNotifications* notifications = nullptr);

    std::unique_ptr<HandDrivenTime> m_Time;
};
} // namespace soundtest
