// Loaded sounds, the buffer pool and instance numbers.
#include "SoundTestSupport.h"

#include "support/TestSupport.h"

using namespace soundtest;

TEST_F(SoundLibraryTest, LoadingCallsTheCallbacksAndFailsCleanly)
{
    MemorySound ok = MemorySound::Mono16(Ramp(100));
    LoadedSound* s = Load(ok);
    EXPECT_EQ(s->tag, SOUND_TAG_LOADED);
    // A whole load calls info, read and close exactly once each.
    EXPECT_EQ(ok.infos + ok.reads + ok.closes, 3);
    // 100 mono 16-bit samples take 200 bytes.
    EXPECT_EQ(s->desc.dwBufferBytes, 200u);
    EXPECT_EQ(s->desc.dwFlags, 0x100E2u);
    EXPECT_EQ(s->desc.lpwfxFormat->cbSize, 18);
    // One channel of two-byte samples gives a two-byte block.
    EXPECT_EQ(s->desc.lpwfxFormat->nBlockAlign, 2);

    LoadedSound bad;
    MemorySound noInfo = MemorySound::Mono16(Ramp(100));
    noInfo.failInfo = true;
    // When info fails, no source was opened, so close is never called, and the sound still accepts
    // UnloadSound.
    EXPECT_FALSE(m->LoadSound("x", &bad, MemoryInfo, MemoryRead, MemoryClose, &noInfo, 0));
    EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_USER_INFO);
    EXPECT_EQ(bad.tag, SOUND_TAG_LOADED); // keeps its tag and name after an info failure
    EXPECT_EQ(noInfo.closes, 0);
    EXPECT_TRUE(m->UnloadSound(&bad));

    MemorySound noRead = MemorySound::Mono16(Ramp(100));
    noRead.failRead = true;
    EXPECT_FALSE(m->LoadSound("x", &bad, MemoryInfo, MemoryRead, MemoryClose, &noRead, 0));
    EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_USER_READ);
    EXPECT_EQ(m->LastErrorDetail(), 2u);
    // A failed read, unlike a failed info call, clears the tag.
    EXPECT_EQ(bad.tag, 0);
    EXPECT_EQ(noRead.closes, 1); // the source opened by info is closed

    // A size from the source that no buffer could hold is refused before any allocation.
    MemorySound huge = ok;
    huge.bytes.clear();
    // The copy keeps ok's callbacks but holds no bytes, and the load must fail with
    // SOUND_ERROR_USER_INFO.
    EXPECT_FALSE(m->LoadSound("x", &bad, MemoryInfo, MemoryRead, MemoryClose, &huge, 0));
    EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_USER_INFO);
    m->UnloadSound(&bad);
    // Each row nulls one argument of LoadSound; the detail expected in that row matches the
    // position of the null argument in the call, counting the name as 1.
    struct Refusal
    {
        const char* name;
        SoundInfoProc info;
        SoundReadProc read;
        SoundCloseProc close;
        uint32_t detail;
    } refusals[] = {{nullptr, MemoryInfo, MemoryRead, MemoryClose, 1},
                    {"x", nullptr, MemoryRead, MemoryClose, 3},
                    {"x", MemoryInfo, nullptr, MemoryClose, 4},
                    {"x", MemoryInfo, MemoryRead, nullptr, 5}};
    for (const Refusal& r : refusals)
    {
        EXPECT_FALSE(m->LoadSound(r.name, &bad, r.info, r.read, r.close, &ok, 0));
        EXPECT_EQ(m->LastErrorDetail(), r.detail);
    }
}

TEST_F(SoundLibraryTest, SoftwareBuffersDuplicateAPlayingSoundHardwareOnesCreateAnother)
{
    // The two flag sets differ only in the bit tested below as SOUND_OPEN_SOFTWARE.
    for (uint32_t flags : {0x200031u, 0x31u})
    {
        Open(flags);
        MemorySound source = MemorySound::Mono16(Ramp(1000));
        LoadedSound* s = Load(source);
        ASSERT_TRUE(m->Play2D(s, 0));
        int32_t first = m->GetLastInstance();
        ASSERT_TRUE(m->Play2D(s, 0));
        int32_t second = m->GetLastInstance();
        EXPECT_NE(first, second);
        EXPECT_EQ(s->instanceCount, 2);
        bool software = flags & SOUND_OPEN_SOFTWARE;
        // 1000 samples are 2000 bytes: a software duplicate shares the first buffer's memory,
        // while a hardware second buffer adds another 2000.
        EXPECT_EQ(m->GetBufferBytes(), software ? 2000 : 4000) << flags;
        EXPECT_EQ(source.reads, 1) << flags; // the data stays with the sound
        m->UnloadSound(s);
        EXPECT_EQ(m->GetBufferBytes(), 0); // a duplicate gives back nothing it did not add
        m->Close();
    }
}

TEST_F(SoundLibraryTest, AnIdleBufferPlaysAgainWithoutReloading)
{
    Open(0x200031);
    MemorySound source = MemorySound::Mono16(Ramp(300));
    LoadedSound* s = Load(source);
    ASSERT_TRUE(m->Play2D(s, 0));
    // Once the sound has played out, the buffer is idle and should be reused rather than a new one
    // created.
    SoundBuffer* b = m->InstanceBuffer(m->GetLastInstance());
    PlayOut(s);
    int calls = source.infos + source.reads + source.closes;
    ASSERT_TRUE(m->Play2D(s, 0));
    EXPECT_EQ(m->InstanceBuffer(m->GetLastInstance()), b);
    // Replaying an idle buffer does not touch the source callbacks at all.
    EXPECT_EQ(source.infos + source.reads + source.closes, calls);
    EXPECT_EQ(m->GetBufferCount(), 1);
    std::vector<int16_t> out = Pull(300);
    std::vector<int16_t> ramp = Ramp(300);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(out[2 * i], ramp[i]) << i;
}

TEST_F(SoundLibraryTest, PastTheThresholdTheIdleBufferStartedLongestAgoIsRecycled)
{
    // The manual clock sets each buffer's start time, so a's buffer is the older of the two.
    test::ManualClock clock;
    Open(0x200031);
    // Recycling only starts once the buffer bytes would reach this threshold.
    m->ReuseThreshold() = 5000;
    MemorySound a = MemorySound::Mono16(Ramp(1000)), b = MemorySound::Mono16(Ramp(1000)),
                c = MemorySound::Mono16(Ramp(1000));
    LoadedSound* sa = Load(a);
    LoadedSound* sb = Load(b);
    LoadedSound* sc = Load(c);
    ASSERT_TRUE(m->Play2D(sa, 0));
    SoundBuffer* bufferA = m->InstanceBuffer(m->GetLastInstance());
    clock.Advance(1.0);
    ASSERT_TRUE(m->Play2D(sb, 0));
    clock.Advance(1.0);
    PlayOut(sa);
    PlayOut(sb);
    EXPECT_EQ(m->GetBufferBytes(), 4000);
    // 4000 + 2000 reaches the threshold: the buffer of a, started first, goes to c.
    ASSERT_TRUE(m->Play2D(sc, 0));
    EXPECT_EQ(m->InstanceBuffer(m->GetLastInstance()), bufferA);
    EXPECT_EQ(bufferA->owner, sc);
    // Losing its buffer to c ends a's instance.
    EXPECT_EQ(sa->instanceCount, 0);
    EXPECT_EQ(m->GetBufferCount(), 2);
    EXPECT_EQ(m->GetBufferBytes(), 4000);
    // a creates a new buffer on its next play.
    PlayOut(sc);
    // A huge threshold stops any recycling, so a must create a third buffer of 2000 bytes, giving
    // 6000 in all.
    m->ReuseThreshold() = 1u << 30;
    ASSERT_TRUE(m->Play2D(sa, 0));
    EXPECT_EQ(m->GetBufferCount(), 3);
    EXPECT_EQ(m->GetBufferBytes(), 6000);
}

TEST_F(SoundLibraryTest, ALazySoundReadsAtEveryFillAndKeepsNoData)
{
    Open(0x31);
    MemorySound source = MemorySound::Mono16(Ramp(100));
    // A lazy load keeps no data and reads nothing until a buffer has to be filled.
    LoadedSound* s = Load(source, SOUND_LOAD_LAZY);
    EXPECT_EQ(s->data, nullptr);
    EXPECT_EQ(source.reads, 0);
    ASSERT_TRUE(m->Play2D(s, 0));
    ASSERT_TRUE(m->Play2D(s, 0)); // without software buffers: a second buffer, a second fill
    // The load calls info once, and each of the two fills calls info, read and close: 3 infos, 2
    // reads, 3 closes.
    EXPECT_EQ(source.infos, 3);
    EXPECT_EQ(source.reads, 2);
    EXPECT_EQ(source.closes, 3);
    EXPECT_EQ(s->data, nullptr);
}

TEST_F(SoundLibraryTest, TimedListBuffersAndPlainBuffersStayApart)
{
    Open(0x200031);
    MemorySound source = MemorySound::Mono16(Ramp(100));
    LoadedSound* s = Load(source);
    // Asked for with SOUND_REQUEST_TIMED_LIST, the buffer carries the timed-list flag.
    SoundBuffer* listed = m->GetBuffer(s, SOUND_REQUEST_2D | SOUND_REQUEST_TIMED_LIST);
    ASSERT_NE(listed, nullptr);
    EXPECT_TRUE(listed->flags & SOUND_BUFFER_TIMED_LIST);
    ASSERT_TRUE(m->Play2D(s, 0));
    SoundBuffer* plain = m->InstanceBuffer(m->GetLastInstance());
    // A plain play does not take the timed-list buffer, even though the sound already has it.
    EXPECT_NE(plain, listed);
    EXPECT_FALSE(plain->flags & SOUND_BUFFER_TIMED_LIST);
    PlayOut(s);
    // After the play ends, each kind of request gets back its own buffer again.
    EXPECT_EQ(m->GetBuffer(s, SOUND_REQUEST_2D | SOUND_REQUEST_TIMED_LIST), listed);
    EXPECT_EQ(m->GetBuffer(s, SOUND_REQUEST_2D), plain);
}

TEST_F(SoundLibraryTest, HeldInstancesAndTheirRelease)
{
    Open(0x200031); // keep instances
    MemorySound source = MemorySound::Mono16(Ramp(100));
    LoadedSound* s = Load(source);
    int32_t one = 0, two = 0;
    // Playing with an instance out-pointer holds that buffer for the caller.
    ASSERT_TRUE(m->PlayLoadedSound(s, 0, &one));
    ASSERT_TRUE(m->PlayLoadedSound(s, 0, &two));
    EXPECT_NE(one, two); // the first buffer is held, so the second play takes another
    EXPECT_EQ(m->InstanceBuffer(one)->flags & SOUND_PLAY_HELD, SOUND_PLAY_HELD);
    PlayOut(s);
    // A held buffer is not handed to another play even when it has finished.
    ASSERT_TRUE(m->Play2D(s, 0));
    EXPECT_NE(m->InstanceBuffer(m->GetLastInstance()), m->InstanceBuffer(one));
    EXPECT_NE(m->InstanceBuffer(m->GetLastInstance()), m->InstanceBuffer(two));
    PlayOut(s);

    // The array has room for four, but the last argument allows one, so only one instance is
    // freed.
    int32_t freed[4] = {-1, -1, -1, -1};
    int32_t count = 0;
    ASSERT_TRUE(m->FreeAllInstances(freed, &count, 1));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(freed[0], one); // the lower number first; the other stays held
    EXPECT_FALSE(m->InstanceBuffer(one)->flags & SOUND_BUFFER_HELD);
    EXPECT_TRUE(m->InstanceBuffer(two)->flags & SOUND_BUFFER_HELD);
    EXPECT_TRUE(m->ReleaseInstance(two));
    EXPECT_FALSE(m->InstanceBuffer(two)->flags & SOUND_BUFFER_HELD);
    // 0xFFFF names no instance of this manager, which is an argument error.
    EXPECT_FALSE(m->ReleaseInstance(0xFFFF));
    EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_ARGUMENT);
    // A null instance pointer is refused; the detail is the position of that argument.
    EXPECT_FALSE(m->PlayLoadedSound(s, 0, nullptr));
    EXPECT_EQ(m->LastErrorDetail(), 3u);
}

TEST_F(SoundLibraryTest, FinishedInstancesAreReleasedWithoutKeepInstances)
{
    // Compared with the keep-instances set, the flag that is dropped here is 0x10.
    Open(0x200021);
    MemorySound source = MemorySound::Mono16(Ramp(100));
    LoadedSound* s = Load(source);
    int32_t instance = 0;
    ASSERT_TRUE(m->PlayLoadedSound(s, 0, &instance));
    SoundBuffer* b = m->InstanceBuffer(instance);
    EXPECT_TRUE(m->SetInstanceVolume(instance, 50)); // still playing
    PlayOut(s);
    // The second pass shows that the state after the release stays the same on a repeated call.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_FALSE(m->SetInstanceVolume(instance, 50));
        EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_UNAVAILABLE);
        EXPECT_EQ(m->InstanceBuffer(instance), b); // the buffer stays in its slot
        EXPECT_FALSE(b->flags & SOUND_BUFFER_HELD);
    }
    // count starts at 5 so the test can see it being set to 0 on failure.
    int32_t freed[2], count = 5;
    EXPECT_FALSE(m->FreeAllInstances(freed, &count, 2)); // only with keep instances
    EXPECT_EQ(count, 0);
}

// Instance numbers carry a generation: the number of a play that ended does not reach the next
// play of the same buffer.
TEST_F(SoundLibraryTest, AStaleInstanceNumberNeverReachesALaterPlay)
{
    // Once with keep instances and once without; the generation check must hold in both modes.
    for (uint32_t flags : {0x200031u, 0x200021u})
    {
        Open(flags);
        MemorySound source = MemorySound::Mono16(Ramp(100));
        LoadedSound* s = Load(source);
        ASSERT_TRUE(m->Play2D(s, 0));
        int32_t old = m->GetLastInstance();
        SoundBuffer* b = m->InstanceBuffer(old);
        PlayOut(s);
        ASSERT_TRUE(m->Play2D(s, 0));
        int32_t current = m->GetLastInstance();
        ASSERT_EQ(m->InstanceBuffer(current), b);
        EXPECT_EQ(m->InstanceBuffer(old), nullptr);
        EXPECT_NE(old, current);
        // The low 16 bits are the slot in the table, so the numbers differ only in their higher
        // bits.
        EXPECT_EQ(old & 0xFFFF, current & 0xFFFF); // the same table slot
        EXPECT_FALSE(m->SetInstanceVolume(old, 0));
        EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_UNAVAILABLE);
        EXPECT_FALSE(m->StopInstance(old));
        // Volume stays 0, the level of a fresh play, so SetInstanceVolume(old, 0) never reached
        // the current play.
        EXPECT_EQ(Volume(m->InstanceBuffer(current)), 0);
        EXPECT_TRUE(m->IsInstancePlaying(current));
        // Unloading the sound ends its numbers too.
        m->UnloadSound(s);
        EXPECT_FALSE(m->SetInstanceVolume(current, 10));
        m->Close();
    }
}

TEST_F(SoundLibraryTest, DefaultPlayParametersApplyOnlyWhenAsked)
{
    Open(0x200031);
    MemorySound source = MemorySound::Mono16(Ramp(1000));
    LoadedSound* s = Load(source);
    // Pan -50, volume 50, frequency 11025 and start position 100, used only by plays that pass
    // SOUND_PLAY_DEFAULTS.
    ASSERT_TRUE(m->SetPlayParameters(-50, 50, 11025, 100));
    ASSERT_TRUE(m->Play2D(s, SOUND_PLAY_DEFAULTS));
    SoundBuffer* b = m->InstanceBuffer(m->GetLastInstance());
    // Both -50 pan and 50 percent volume map to -602 hundredths of a decibel.
    EXPECT_EQ(Pan(b), -602);
    EXPECT_EQ(Volume(b), -602);
    EXPECT_EQ(Frequency(b), 11025u);
    DWORD position = 0;
    m->GetBufferPosition(b, &position);
    EXPECT_EQ(position, 100u);
    m->StopBuffer(b);
    // A play without the flag on the same buffer resets pan, volume, frequency and position to
    // their plain values.
    ASSERT_TRUE(m->Play2D(s, 0));
    EXPECT_EQ(m->InstanceBuffer(m->GetLastInstance()), b);
    EXPECT_EQ(Pan(b), 0);
    EXPECT_EQ(Volume(b), 0);
    EXPECT_EQ(Frequency(b), MIX_RATE);
    m->GetBufferPosition(b, &position);
    EXPECT_EQ(position, 0u);
}

TEST_F(SoundLibraryTest, WritingALostBufferRestoresItOnce)
{
    Open(0x200031);
    MemorySound source = MemorySound::Mono16(Ramp(100));
    LoadedSound* s = Load(source);
    SoundBuffer* b = m->GetBuffer(s, SOUND_REQUEST_2D);
    ASSERT_NE(b, nullptr);
    std::vector<int16_t> flat(100, 777);
    // With false, the following write still succeeds on the lost buffer.
    LoseSoundBuffer(b->buffer, false);
    EXPECT_FALSE(m->IsBufferFree(b)); // a lost buffer is never handed out as free
    EXPECT_TRUE(m->WriteBuffer(b, 0, 200, flat.data()));
    LoseSoundBuffer(b->buffer, true);
    // With true, the write fails and reports SOUND_ERROR_LOST, with the DirectSound code as its
    // detail.
    EXPECT_FALSE(m->WriteBuffer(b, 0, 200, flat.data()));
    EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_LOST);
    EXPECT_EQ(m->LastErrorDetail(), static_cast<uint32_t>(DSERR_BUFFERLOST));
    // Null data is refused, with the position of that argument as the detail.
    EXPECT_FALSE(m->WriteBuffer(b, 0, 200, nullptr));
    EXPECT_EQ(m->LastErrorDetail(), 4u);
}
