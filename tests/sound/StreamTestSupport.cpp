/*
 * Lets the library read a CountingSource as if it were a file, and keeps the mixer and the timers
 * in step with a hand-driven clock. An info call starts a pass at data position 0; each read fills
 * stereo frames whose two samples encode the frame's number; a seek moves between data positions
 * and answers them with the 44-byte header counted in; a close records how many reads had been
 * made. HandDrivenTime moves a manual clock and pulls exactly the frames that clock time covers,
 * then runs the timers that fell due. StreamTest builds streams on these callbacks, and
 * CountingRun checks the frames that come out.
 */
#include "StreamTestSupport.h"

#include "platform/system/Event.h"

#include <algorithm>
#include <cstring>

namespace soundtest
{
int32_t CountingInfo(const char*, uint32_t* bytes, uint32_t* rate, uint32_t* bits, uint32_t* channels, void* user)
{
    auto* s = static_cast<CountingSource*>(user);
    // Counting starts at 1 because the counter is raised before the test, so a failInfoAt of 0
    // never matches.
    if (++s->infos == s->failInfoAt)
        return 0;
    // A successful info call always restarts the data at position 0.
    s->position = 0;
    *bytes = s->Bytes();
    *rate = s->rate;
    *bits = s->bits;
    *channels = s->channels;
    return 1;
}

int32_t CountingRead(void* buffer, uint32_t bytes, void* user)
{
    auto* s = static_cast<CountingSource*>(user);
    int read = ++s->reads;
    // The read with this number first sets entered, then blocks until the test releases it, so the
    // test can act while that read is under way.
    if (s->gate.atRead == read)
    {
        s->gate.entered->Set();
        s->gate.release->Wait(CEvent::FOREVER);
    }
    // The 64-bit sum keeps position + bytes from wrapping. A read past the data, or one that is
    // not whole 4-byte frames, fails without moving the position.
    if (read == s->failReadAt || s->position + uint64_t{bytes} > s->Bytes() || s->position % 4 || bytes % 4)
        return 0;
    auto* out = static_cast<int16_t*>(buffer);
    for (uint32_t i = 0; i < bytes / 4; ++i)
    {
        // For example, position 8 with bytes 8 writes frames 2 and 3.
        uint32_t frame = s->position / 4 + i;
        out[2 * i] = CountingSource::Left(frame);
        out[2 * i + 1] = CountingSource::Right(frame);
    }
    s->position += bytes;
    return 1;
}

int32_t CountingSeek(int32_t offset, int32_t origin, void* user)
{
    auto* s = static_cast<CountingSource*>(user);
    ++s->seeks;
    int64_t at;
    switch (origin)
    {
    // Origin 1 counts from the start of the file, header included: offset 44 lands on data
    // position 0. With unknownPosition set, no header is subtracted.
    case 1: at = offset - (s->unknownPosition ? 0 : CountingSource::HEADER); break;
    case 2:
        if (s->unknownPosition)
            return -1;
        at = int64_t{s->position} + offset;
        break;
    case 4: at = int64_t{s->Bytes()} + offset; break;
    default: return -1;
    }
    // A seek exactly to the end of the data is allowed, and so is 0.
    if (at < 0 || at > s->Bytes())
        return -1;
    s->position = static_cast<uint32_t>(at);
    // The answer adds the header back, so data position 0 is reported as 44.
    return static_cast<int32_t>(at) + (s->unknownPosition ? 0 : CountingSource::HEADER);
}

void CountingClose(void* user)
{
    auto* s = static_cast<CountingSource*>(user);
    ++s->closes;
    s->readsAtClose = s->reads;
}

HandDrivenTime::HandDrivenTime() : m_Clock(std::make_unique<test::ManualClock>()) { SetTimersManual(true); }

HandDrivenTime::~HandDrivenTime()
{
    // The clock goes first, and only then do the timers return to automatic running.
    m_Clock.reset();
    SetTimersManual(false);
}

void HandDrivenTime::Tick(uint32_t ms)
{
    m_Clock->Advance(ms / 1000.0);
    m_Ms += ms;
    RunDueTimers();
}

std::vector<int16_t> HandDrivenTime::Stall(uint32_t ms)
{
    m_Clock->Advance(ms / 1000.0);
    m_Ms += ms;
    // The target is taken from the total time, so rounding never builds up over many calls. At
    // 22050 Hz, 5 ms gives 110 frames, 10 ms gives 220 and 20 ms gives 441, so the fourth 5 ms
    // call pulls 111 frames.
    uint64_t target = m_Ms * MIX_RATE / 1000;
    std::vector<int16_t> out(2 * (target - m_Pulled));
    PullSoundFrames(out.data(), static_cast<uint32_t>(target - m_Pulled));
    m_Pulled = target;
    return out;
}

std::vector<int16_t> HandDrivenTime::Play(uint32_t ms, uint32_t step)
{
    std::vector<int16_t> out;
    // The two extra frames are slack for rounding.
    out.reserve((uint64_t{ms} * MIX_RATE / 1000 + 2) * 2);
    for (uint32_t done = 0; done < ms; done += step)
    {
        // The last step is shortened to what remains: Play(12, 5) stalls 5, 5 and then 2 ms.
        std::vector<int16_t> more = Stall(std::min(step, ms - done));
        out.insert(out.end(), more.begin(), more.end());
        // Ticking after the pull lets the timers see the cursor at the point the pulled frames
        // reached.
        RunDueTimers();
    }
    return out;
}

void StreamTest::SetUp()
{
    SoundLibraryTest::SetUp();
    m_Time = std::make_unique<HandDrivenTime>();
}

void StreamTest::TearDown()
{
    SoundLibraryTest::TearDown();
    EXPECT_EQ(CountTimers(), 0u) << "a timer outlived its manager";
    // The timers go back to automatic running only after the count has been checked.
    m_Time.reset();
}

std::vector<int16_t> StreamTest::PlayUntilStopped(SoundStream* stream, uint32_t limit, uint32_t step)
{
    std::vector<int16_t> out;
    // The playing state is checked before each step, so the output can run up to one step past the
    // stream's end.
    for (uint32_t done = 0; done < limit && m->IsStreamPlaying(stream); done += step)
    {
        std::vector<int16_t> more = Play(step, step);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

SoundStream* StreamTest::Stream(CountingSource& source, uint32_t flags, const StreamNotifications* notifications)
{
    SoundStream* stream = nullptr;
    EXPECT_TRUE(m->CreateStreamWithCallbacks(notifications, "counting", flags, &stream, CountingInfo, CountingRead,
                                             CountingSeek, CountingClose, &source))
        << m->GetErrorText();
    return stream;
}

size_t CountingRun(const std::vector<int16_t>& out, size_t at, uint32_t expect, uint32_t modulo)
{
    size_t n = 0;
    for (size_t i = at; 2 * i + 1 < out.size(); ++i, ++n)
    {
        // A nonzero modulo follows a looping count: expect 9998 with modulo 10000 accepts 9998,
        // 9999, 0, 1.
        uint32_t want = modulo ? (expect + n) % modulo : expect + static_cast<uint32_t>(n);
        if (CountingSource::FrameOf(out[2 * i], out[2 * i + 1]) != want)
            break;
    }
    return n;
}
} // namespace soundtest
