// Streams: the short case loaded whole, the ring and its items, the end on the last pass, loops
// from the data start, stalls, failed refills, notifications, the manager's buffering, records and
// refusals, destruction during a tick and after Close, file streams, 3D rings, fire-and-forget
// sounds, and ten minutes of sound played through the pulled mixer.
#include "StreamTestSupport.h"

#include "platform/system/Event.h"
#include "sound/library/WaveWriter.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

using soundtest::CountingInfo;
using soundtest::CountingRead;
using soundtest::CountingSeek;
using soundtest::CountingClose;
using soundtest::CountingRun;
using soundtest::CountingSource;
using soundtest::StreamTest;

namespace
{
constexpr uint32_t RING = 88320; // 32 parts of 2760 bytes at 22050 Hz 16-bit stereo
constexpr int32_t PART = 2760;

struct Notes
{
    int ends = 0, loops = 0, refills = 0;
    void* user = nullptr;
};
Notes* g_Notes;

void NoteEnd(CSoundManager*, void*, uintptr_t user)
{
    ++g_Notes->ends;
    g_Notes->user = reinterpret_cast<void*>(user);
}
void NoteLoop(CSoundManager*, void*, uintptr_t) { ++g_Notes->loops; }
void NoteRefill(CSoundManager*, void*, uintptr_t) { ++g_Notes->refills; }

double Rms(const std::vector<int16_t>& out)
{
    double sum = 0;
    for (int16_t v : out)
        sum += double(v) * v;
    return out.empty() ? 0 : std::sqrt(sum / double(out.size()));
}

bool AllZero(const std::vector<int16_t>& out, size_t fromFrame)
{
    for (size_t i = 2 * fromFrame; i < out.size(); ++i)
        if (out[i] != 0)
            return false;
    return true;
}

class StreamPlayTest : public StreamTest
{
protected:
    void SetUp() override
    {
        StreamTest::SetUp();
        Open(TIMER_OPEN);
        g_Notes = &notes;
    }
    void TearDown() override
    {
        g_Notes = nullptr;
        StreamTest::TearDown();
    }
    Notes notes;
    StreamNotifications all{NoteEnd, NoteLoop, NoteRefill};
};

TEST_F(StreamPlayTest, ASoundShorterThanTheRingIsLoadedWholeAndPlayedOnABuffer)
{
    CountingSource source(20000); // 80000 bytes, below the ring of 88320
    SoundStream* stream = Stream(source);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->ring, nullptr);
    ASSERT_NE(stream->shortSound, nullptr);
    int32_t size = 0;
    ASSERT_TRUE(m->GetStreamSize(stream, &size));
    EXPECT_EQ(size, 80000);
    // Opened for the format, closed, then opened, read and closed again by the load.
    EXPECT_EQ(source.infos, 2);
    EXPECT_EQ(source.reads, 1);
    EXPECT_EQ(source.closes, 2);
    EXPECT_EQ(CountTimers(), 0u);
    std::vector<int16_t> out = PlayUntilStopped(stream, 3000);
    EXPECT_EQ(CountingRun(out, 0, 0), 20000u);
    EXPECT_TRUE(AllZero(out, 20000));
    EXPECT_TRUE(m->DestroyStream(stream));
    EXPECT_EQ(source.closes, 2);
}

TEST_F(StreamPlayTest, AThreeSecondStreamEndsOnTheThirdPassOverItsEndItem)
{
    CountingSource source(66150); // 264600 bytes at 88200 bytes a second
    SoundStream* stream = Stream(source, SOUND_STREAM_DEFAULTS, &all);
    ASSERT_NE(stream, nullptr);
    SoundBuffer* ring = stream->ring;
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(stream->partCount, 32);
    EXPECT_EQ(stream->partSize, PART);
    EXPECT_EQ(stream->ringDuration, RING * 1000u / 88200u);
    EXPECT_EQ(stream->passesLeft, 2);
    EXPECT_EQ(stream->dataStart, uint32_t{CountingSource::HEADER});
    EXPECT_EQ(stream->consumed, int32_t(RING));
    EXPECT_TRUE(ring->flags & SOUND_BUFFER_STREAMING);
    EXPECT_TRUE(ring->flags & SOUND_BUFFER_NOT_REUSABLE);
    EXPECT_TRUE(ring->flags & SOUND_BUFFER_TIMED_LIST);
    ASSERT_EQ(ring->itemCount, 33);
    // Sorted: the end item at 264600 mod 88320 = 87960 comes before the last refill item.
    EXPECT_EQ(ring->items[31].position, 87960);
    EXPECT_EQ(ring->items[31].callback, &CSoundManager::StreamEndCallback);
    for (int k = 0; k < 31; ++k)
        EXPECT_EQ(ring->items[k].position, k * PART + PART - 1);
    EXPECT_EQ(ring->items[32].position, int32_t(RING) - 1);
    EXPECT_EQ(CountTimers(), 1u);

    std::vector<int16_t> out = PlayUntilStopped(stream, 5000);
    EXPECT_FALSE(m->IsStreamPlaying(stream));
    EXPECT_EQ(CountingRun(out, 0, 0), 66150u) << "a gap or a repeat in the stream";
    // After the data, the rest of the last part is silence, and the ring stopped within a step.
    EXPECT_TRUE(AllZero(out, 66150));
    EXPECT_LT(out.size() / 2, 66150u + 2 * 111);
    EXPECT_EQ(notes.ends, 1);
    EXPECT_EQ(notes.user, &source) << "notifications get the stream's user value";
    EXPECT_EQ(notes.loops, 0);
    // Every refill item of the passes fired, also those after the data (they read nothing).
    EXPECT_EQ(notes.refills, 32 + 32 + 31);
    EXPECT_EQ(source.reads, 1 + 64);
    int32_t position = 0;
    ASSERT_TRUE(m->GetStreamPosition(stream, &position));
    EXPECT_EQ(position, 264600);
    // Stopped, the stream stays until destroyed; its timer goes with it.
    EXPECT_TRUE(m->DestroyStream(stream));
    EXPECT_EQ(source.closes, 1);
    EXPECT_EQ(CountTimers(), 0u);
    EXPECT_EQ(m->Slot(0), nullptr) << "the ring's record left the table";
}

TEST_F(StreamPlayTest, ALoopingStreamReadsOnFromItsDataStartAndNeverEnds)
{
    CountingSource source(50000); // 200000 bytes: the data ends 1160 bytes into a part
    SoundStream* stream = Stream(source, SOUND_STREAM_LOOP | SOUND_STREAM_DEFAULTS, &all);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->flags & SOUND_STREAM_LOOP_MARK);
    EXPECT_TRUE(stream->ring->flags & SOUND_STREAM_LOOP_MARK);
    std::vector<int16_t> out = Play(7000);
    EXPECT_TRUE(m->IsStreamPlaying(stream));
    EXPECT_EQ(CountingRun(out, 0, 0, 50000), out.size() / 2) << "the loop has a gap or a repeat";
    EXPECT_EQ(notes.ends, 0);
    // The refills run about a ring ahead of what is heard.
    EXPECT_GE(notes.loops, 3);
    EXPECT_EQ(source.seeks, 1 + notes.loops);
    EXPECT_TRUE(m->DestroyStream(stream));
}

TEST_F(StreamPlayTest, AReaderThatCannotTellItsPositionLoopsFromItsStart)
{
    // The Ogg reader answers -1 for a seek from the current position: its loops seek to 0.
    CountingSource source(30000);
    source.unknownPosition = true;
    SoundStream* stream = Stream(source, SOUND_STREAM_LOOP | SOUND_STREAM_DEFAULTS);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->dataStart, 0u);
    std::vector<int16_t> out = Play(5000);
    EXPECT_TRUE(m->IsStreamPlaying(stream));
    EXPECT_EQ(CountingRun(out, 0, 0, 30000), out.size() / 2);
    EXPECT_TRUE(m->DestroyStream(stream));
}

TEST_F(StreamPlayTest, AStallOfMoreThanARingMovesTheCursorToThePartRefilled)
{
    CountingSource source(110250); // 5 s
    SoundStream* stream = Stream(source);
    ASSERT_NE(stream, nullptr);
    // The cursor at 8820: the refills of parts 0 to 2 have come (frames 22080 to 24149).
    Play(100);
    ASSERT_EQ(stream->ring->currentItem, 3);
    // 1.5 s pass without a tick: the ring plays stale sound.
    m_Time->Stall(1500);
    // The first tick refills part 3 and puts the cursor on its last frame (frame 24839 of the
    // data); the ticks after it refill the ring once round, up to the cursor.
    RunDueTimers();
    DWORD cursor = 0;
    ASSERT_TRUE(m->GetBufferPosition(stream->ring, &cursor));
    EXPECT_EQ(cursor, DWORD(3 * PART + PART - 4));
    EXPECT_EQ(stream->ring->currentItem, 3);
    std::vector<int16_t> out = Play(2000);
    EXPECT_EQ(CountingRun(out, 0, 24839), out.size() / 2) << "the sound does not go on from the refilled part";
    EXPECT_TRUE(m->DestroyStream(stream));
}

TEST_F(StreamPlayTest, AStreamPausedForLongerThanItsRingGoesOnWhereItStopped)
{
    CountingSource source(110250); // 5 s
    SoundStream* stream = Stream(source);
    ASSERT_NE(stream, nullptr);
    std::vector<int16_t> before = Play(500);
    ASSERT_EQ(CountingRun(before, 0, 0), before.size() / 2);
    ASSERT_TRUE(m->PauseSound(stream));
    std::vector<int16_t> paused = Play(3000);
    EXPECT_TRUE(AllZero(paused, 0));
    ASSERT_TRUE(m->ResumeSound(stream));
    std::vector<int16_t> after = Play(1500);
    EXPECT_EQ(CountingRun(after, 0, static_cast<uint32_t>(before.size() / 2)), after.size() / 2)
        << "the pause counted as a stall";
    EXPECT_TRUE(m->DestroyStream(stream));
}

TEST_F(StreamPlayTest, AFailedRefillStopsTheStreamInsteadOfLoopingStaleSound)
{
    CountingSource source(110250);
    source.failReadAt = 3; // the first fill, one refill, then the failure
    SoundStream* stream = Stream(source);
    ASSERT_NE(stream, nullptr);
    std::vector<int16_t> out = Play(3000);
    EXPECT_FALSE(m->IsStreamPlaying(stream));
    size_t heard = CountingRun(out, 0, 0);
    // The ring stopped when the second refill failed, as the cursor left part 1.
    EXPECT_GT(heard, size_t{2 * PART / 4});
    EXPECT_LT(heard, size_t{3 * PART / 4});
    EXPECT_TRUE(AllZero(out, heard)) << "the ring went on with stale sound";
    EXPECT_TRUE(m->DestroyStream(stream));
    EXPECT_EQ(source.closes, 1);
}

TEST_F(StreamPlayTest, DestroyingAStreamDuringItsTickWaitsForTheTick)
{
    CountingSource source(110250);
    CEvent entered(true, false), release(true, false);
    source.gate = {3, &entered, &release};
    SoundStream* stream = Stream(source);
    ASSERT_NE(stream, nullptr);
    // The second refill blocks inside its read, on the timer thread, holding the list lock.
    std::thread player([&] { Play(200); });
    ASSERT_TRUE(entered.Wait(10000));
    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        EXPECT_TRUE(m->DestroyStream(stream));
        destroyed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(destroyed) << "the stream went while its tick was under way";
    release.Set();
    destroyer.join();
    player.join();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(source.closes, 1);
    EXPECT_EQ(source.reads, source.readsAtClose) << "a tick read after the stream closed its reader";
    EXPECT_EQ(CountTimers(), 0u);
}

TEST_F(StreamPlayTest, AStreamDestroyedAfterCloseLeavesTheGoneRingAlone)
{
    CountingSource source(110250);
    SoundStream* stream = Stream(source);
    ASSERT_NE(stream, nullptr);
    Play(50);
    ASSERT_TRUE(m->Close());
    EXPECT_EQ(CountTimers(), 0u);
    EXPECT_TRUE(m->DestroyStream(stream));
    EXPECT_EQ(source.closes, 1);
}

TEST_F(StreamPlayTest, TheManagersBufferingIsCheckedAndUsed)
{
    struct Case
    {
        int32_t count, size;
        int32_t result;
        uint32_t detail;
    } cases[] = {
        {0, 8192, 0, 1}, {-3, 8192, 0, 1}, {32, 0, 0, 2}, {32, -1, 0, 2}, {65536, 65536, 0, 2}, {8, 4000, 1, 0},
    };
    for (auto& c : cases)
    {
        EXPECT_EQ(m->SetStreamBuffering(c.count, c.size), c.result) << c.count << " x " << c.size;
        EXPECT_EQ(m->GetLastErrorCode(), c.result ? 0 : SOUND_ERROR_ARGUMENT);
        EXPECT_EQ(m->LastErrorDetail(), c.detail);
    }
    CountingSource source(30000);
    SoundStream* stream = Stream(source, SOUND_STREAM_DEFAULTS | SOUND_STREAM_BUFFERING);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->partCount, 8);
    EXPECT_EQ(stream->partSize, 4000);
    EXPECT_EQ(stream->ring->itemCount, 9);
    std::vector<int16_t> out = PlayUntilStopped(stream, 4000);
    EXPECT_EQ(CountingRun(out, 0, 0), 30000u);
    EXPECT_TRUE(m->DestroyStream(stream));
    // Without the flag, the stream makes its own parts.
    CountingSource other(30000);
    stream = Stream(other);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->partSize, PART);
    EXPECT_TRUE(m->DestroyStream(stream));
    EXPECT_TRUE(m->ResetStreamBuffering());
}

int32_t SilentFormat(const char*, uint32_t* bytes, uint32_t* rate, uint32_t* bits, uint32_t* channels, void* user)
{
    ++static_cast<CountingSource*>(user)->infos;
    *bytes = 100000;
    *rate = 0;
    *bits = 16;
    *channels = 2;
    return 1;
}

int32_t FailedInfo(const char*, uint32_t*, uint32_t*, uint32_t*, uint32_t*, void*) { return 0; }

TEST_F(StreamPlayTest, RefusalsAndTheStreamRecord)
{
    CountingSource source(30000);
    SoundStream* stream = reinterpret_cast<SoundStream*>(1);
    struct Case
    {
        const char* what;
        const char* name;
        SoundInfoProc info;
        SoundSeekProc seek;
        SoundStream** out;
        int32_t code;
        uint32_t detail;
    } cases[] = {
        {"no name", nullptr, CountingInfo, CountingSeek, &stream, SOUND_ERROR_ARGUMENT, 1},
        {"no info", "s", nullptr, CountingSeek, &stream, SOUND_ERROR_ARGUMENT, 4},
        {"no seek", "s", CountingInfo, nullptr, &stream, SOUND_ERROR_ARGUMENT, 4},
        {"no out", "s", CountingInfo, CountingSeek, nullptr, SOUND_ERROR_ARGUMENT, 3},
        {"info fails", "s", FailedInfo, CountingSeek, &stream, SOUND_ERROR_USER_INFO, 0},
        {"no bytes per second", "s", SilentFormat, CountingSeek, &stream, SOUND_ERROR_USER_INFO, 0},
    };
    for (auto& c : cases)
    {
        EXPECT_FALSE(m->CreateStream(c.name, 2, c.out, c.info, CountingRead, c.seek, CountingClose, &source))
            << c.what;
        EXPECT_EQ(m->GetLastErrorCode(), c.code) << c.what;
        EXPECT_EQ(m->LastErrorDetail(), c.detail) << c.what;
        if (c.out && c.code != SOUND_ERROR_ARGUMENT)
        {
            EXPECT_EQ(stream, nullptr) << c.what;
        }
    }
    EXPECT_EQ(source.closes, 1) << "a format that cannot play closes the reader it opened";
    EXPECT_EQ(m->GetBufferCount(), 0);

    // The first fill failing: the reader is closed, nothing stays.
    source.failReadAt = 1;
    EXPECT_FALSE(m->CreateStream("s", 2, &stream, CountingInfo, CountingRead, CountingSeek, CountingClose, &source));
    EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_READ_FILE);
    EXPECT_EQ(source.closes, 2);
    EXPECT_EQ(m->Slot(0), nullptr);
    EXPECT_EQ(CountTimers(), 0u);

    int32_t value = 0;
    EXPECT_FALSE(m->GetStreamSize(nullptr, &value));
    EXPECT_EQ(m->LastErrorDetail(), 1u);
    CountingSource other(30000);
    stream = Stream(other);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(m->GetStreamPosition(stream, nullptr));
    EXPECT_EQ(m->LastErrorDetail(), 2u);
    SoundStreamInfo info{7, 1234, 56, CountingInfo, CountingRead, CountingSeek, CountingClose,
                         NoteEnd, NoteLoop, NoteRefill, &other};
    EXPECT_TRUE(m->SetStreamInfo(stream, &info));
    EXPECT_EQ(stream->dataStart, 7u);
    EXPECT_EQ(stream->total, 1234);
    EXPECT_EQ(stream->notify.loop, &NoteLoop);
    ASSERT_TRUE(m->GetStreamPosition(stream, &value));
    EXPECT_EQ(value, 56);
    EXPECT_FALSE(m->SetStreamInfo(stream, nullptr));
    EXPECT_FALSE(m->SetStreamInfo(nullptr, &info));
    EXPECT_TRUE(m->DestroyStream(stream));
    EXPECT_FALSE(m->DestroyStream(nullptr));
    EXPECT_EQ(m->LastErrorDetail(), 1u);
}

// A whole-sound load that fails at its info call (the short case of a stream, a fire-and-forget
// sound) leaves nothing behind (the leak check sees the record's name) and answers the load's
// error, not the clean-up's.
TEST_F(StreamPlayTest, AFailedLoadOfAWholeSoundLeavesNothingAndKeepsItsError)
{
    CountingSource shorter(10000);
    shorter.failInfoAt = 2; // the stream's info passes, the load's fails
    SoundStream* stream = nullptr;
    EXPECT_FALSE(m->CreateStream("s", 2, &stream, CountingInfo, CountingRead, CountingSeek, CountingClose, &shorter));
    EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_USER_INFO);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(shorter.infos, 2);

    CountingSource once(1000);
    once.failInfoAt = 1;
    EXPECT_FALSE(m->PlayOnce("once", CountingInfo, CountingRead, CountingClose, &once));
    EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_USER_INFO);
    test::TempDir dir;
    EXPECT_FALSE(m->PlayOnceFile((dir / "missing.wav").c_str()));
    EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_USER_INFO);
    EXPECT_EQ(m->GetBufferCount(), 0);
    EXPECT_EQ(m->Slot(0), nullptr);
}

TEST_F(StreamPlayTest, TheEndItemNeverSharesItsPlaceWithARefillItem)
{
    // The data ends on the last frame of part 0: a 2D ring moves the end item a frame back, a 3D
    // ring only when the places are equal to the byte.
    CountingSource source((RING + PART - 4) / 4);
    SoundStream* stream = Stream(source);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->ring->items[0].position, PART - 8);
    EXPECT_EQ(stream->ring->items[0].callback, &CSoundManager::StreamEndCallback);
    EXPECT_TRUE(m->DestroyStream(stream));
}

class Stream3DTest : public StreamTest
{
};

TEST_F(Stream3DTest, ThreeDStreamsPlayOnThreeDOrEmulatedRings)
{
    for (uint32_t emulate : {0u, uint32_t{SOUND_OPEN_EMULATE_3D}})
    {
        Open(SOUND_OPEN_3D | SOUND_OPEN_NO_LIST_THREAD | SOUND_OPEN_LIST_TIMER | emulate);
        Sound3DParams block{};
        ASSERT_TRUE(m->Init3DParams(&block));
        CountingSource source((RING + PART - 4) / 4);
        SoundStream* stream = nullptr;
        ASSERT_TRUE(m->CreateStream3D("s", &block, 2, &stream, CountingInfo, CountingRead, CountingSeek,
                                      CountingClose, &source))
            << m->GetErrorText();
        SoundBuffer* ring = stream->ring;
        EXPECT_EQ(ring->buffer3D != nullptr, !emulate);
        EXPECT_EQ((ring->flags & SOUND_BUFFER_EMULATED_3D) != 0, emulate != 0);
        EXPECT_TRUE(m->IsBuffer3D(ring));
        EXPECT_EQ(ring->items[0].position, PART - 4) << "not equal to the refill place: it stays";
        std::vector<int16_t> out = PlayUntilStopped(stream, 4000);
        EXPECT_GT(Rms(out), 0.0);
        EXPECT_TRUE(m->DestroyStream(stream));
        ASSERT_TRUE(m->Close());
    }
}

std::string TempWave(const test::TempDir& dir, const char* name, uint32_t frames)
{
    std::vector<int16_t> pcm(2 * size_t{frames});
    for (uint32_t i = 0; i < frames; ++i)
    {
        pcm[2 * i] = CountingSource::Left(i);
        pcm[2 * i + 1] = CountingSource::Right(i);
    }
    std::vector<uint8_t> bytes = MakeWaveFile(MIX_RATE, 16, 2, pcm.data(), pcm.size() * 2);
    std::string path = dir / name;
    test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

TEST_F(StreamPlayTest, FileStreamsReadWavFilesAndFreeTheirReader)
{
    test::TempDir dir;
    std::string longer = TempWave(dir, "long.wav", 50000);
    std::string shorter = TempWave(dir, "short.wav", 10000);
    SoundStream* stream = nullptr;
    ASSERT_TRUE(m->CreateFileStreamWithCallbacks(&all, longer.c_str(), SOUND_STREAM_LOOP | 2, &stream))
        << m->GetErrorText();
    EXPECT_TRUE(stream->flags & SOUND_STREAM_OWNS_USER);
    EXPECT_EQ(stream->dataStart, 44u);
    std::vector<int16_t> out = Play(5000);
    EXPECT_EQ(CountingRun(out, 0, 0, 50000), out.size() / 2);
    EXPECT_GE(notes.loops, 2);
    EXPECT_TRUE(m->DestroyStream(stream)); // frees the reader (the leak check sees it)

    // Loaded whole, the reader goes with the stream as well.
    ASSERT_TRUE(m->CreateFileStream(shorter.c_str(), 2, &stream));
    ASSERT_NE(stream->shortSound, nullptr);
    EXPECT_TRUE(stream->flags & SOUND_STREAM_OWNS_USER);
    out = PlayUntilStopped(stream, 2000);
    EXPECT_EQ(CountingRun(out, 0, 0), 10000u);
    EXPECT_TRUE(m->DestroyStream(stream));

    EXPECT_FALSE(m->CreateFileStream(nullptr, 2, &stream));
    EXPECT_EQ(m->LastErrorDetail(), 1u);
    EXPECT_FALSE(m->CreateFileStream((dir / "missing.wav").c_str(), 2, &stream));
    EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_USER_INFO);
}

TEST_F(StreamPlayTest, PlayOnceUnloadsItsSoundAfterItsEndOutsideTheTick)
{
    auto source = soundtest::MemorySound::Mono16(soundtest::Ramp(300, 50));
    ASSERT_TRUE(m->PlayOnce("once", soundtest::MemoryInfo, soundtest::MemoryRead, soundtest::MemoryClose, &source));
    SoundBuffer* buffer = m->Slot(0);
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(buffer->owner, nullptr);
    // One item at 100 %: the last frame.
    EXPECT_EQ(buffer->items[0].position, 600 - 2);
    EXPECT_EQ(buffer->items[0].value, 100u);
    std::vector<int16_t> out = Play(100);
    EXPECT_NE(out[0], 0);
    // The end came inside the tick: the list went, the sound is still there.
    EXPECT_FALSE(buffer->listActive);
    EXPECT_EQ(CountTimers(), 0u);
    ASSERT_EQ(m->Slot(0), buffer);
    // The next call into the manager unloads it.
    EXPECT_TRUE(m->UpdateTimedLists());
    EXPECT_EQ(m->Slot(0), nullptr);

    EXPECT_FALSE(m->PlayOnce(nullptr, soundtest::MemoryInfo, soundtest::MemoryRead, soundtest::MemoryClose, &source));
    EXPECT_EQ(m->LastErrorDetail(), 1u);
    EXPECT_FALSE(m->PlayOnce("once", soundtest::MemoryInfo, soundtest::MemoryRead, nullptr, &source));
    EXPECT_EQ(m->LastErrorDetail(), 4u);

    // A sound still playing when the manager closes is unloaded with it; so is a file's reader.
    test::TempDir dir;
    std::string path = TempWave(dir, "once.wav", 30000);
    ASSERT_TRUE(m->PlayOnceFile(path.c_str())) << m->GetErrorText();
    ASSERT_TRUE(m->PlayOnce("once", soundtest::MemoryInfo, soundtest::MemoryRead, soundtest::MemoryClose, &source));
    Play(20);
    EXPECT_TRUE(m->Close());
    EXPECT_FALSE(m->PlayOnceFile((dir / "missing.wav").c_str()));
}

// Ten minutes of a stream played through the pulled mixer at a hundred times real time or more,
// a tick every 5 ms of the hand-driven clock: every frame comes once, in order.
TEST_F(StreamPlayTest, TenMinutesPlayWithoutAGapOrARepeatedPart)
{
    const uint32_t seconds = 600;
    CountingSource source(seconds * MIX_RATE);
    SoundStream* stream = Stream(source);
    ASSERT_NE(stream, nullptr);
    auto start = std::chrono::steady_clock::now();
    uint32_t next = 0;
    bool intact = true;
    for (uint32_t second = 0; second < seconds + 2 && intact; ++second)
    {
        std::vector<int16_t> out = Play(1000, 10);
        size_t run = CountingRun(out, 0, next);
        if (next + run < source.frames)
        {
            intact = run == out.size() / 2;
            EXPECT_TRUE(intact) << "frame " << next + run << " of " << source.frames << " is "
                                << CountingSource::FrameOf(out[2 * run], out[2 * run + 1]);
        }
        next += static_cast<uint32_t>(run);
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(next, source.frames);
    EXPECT_FALSE(m->IsStreamPlaying(stream));
    EXPECT_EQ(source.reads, 1 + int((source.Bytes() - RING + PART - 1) / PART));
    std::printf("%u s of stream played in %.2f s of wall time: %.0f times real time\n", seconds, wall, seconds / wall);
    EXPECT_TRUE(m->DestroyStream(stream));
}
} // namespace
