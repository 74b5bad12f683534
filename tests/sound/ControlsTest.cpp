// Buffer controls and their unit conversions, at the buffer, sound, instance and stream levels.
#include "SoundTestSupport.h"

using namespace soundtest;

// PercentToDb gives hundredths of a decibel, 20·log10(value / 100) × 100. 50 gives -602, 10 gives
// -2000 and 1 gives -4000. 99 gives -8.7, truncated to -8. Values above 100 clamp to 0, and 0 or
// below gives -10000.
TEST(SoundUnits, PercentToHundredthsOfADecibel)
{
    struct Case
    {
        int32_t value, db;
    } cases[] = {{100, 0}, {0, -10000}, {50, -602}, {10, -2000}, {1, -4000}, {150, 0}, {-5, -10000}, {99, -8}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(CSoundManager::PercentToDb(0, 100, c.value), c.db) << c.value;
        EXPECT_EQ(CSoundManager::PanPercentToDb(0, 100, c.value), c.db) << c.value;
    }
}

TEST_F(SoundLibraryTest, VolumePanAndFrequencyReachTheBufferConverted)
{
    // 0x200031 is a set of open flags that the tests use as given.
    Open(0x200031);
    MemorySound source = MemorySound::Mono16(Ramp(100));
    LoadedSound* s = Load(source);
    SoundBuffer* b = m->GetBuffer(s, SOUND_REQUEST_2D);
    ASSERT_NE(b, nullptr);

    // The scale multiplies the decibels: a scale of 0 leaves no attenuation, full volume.
    struct VolumeCase
    {
        int32_t scale, volume;
        LONG sent;
    } volumes[] = {{100, 100, 0},   {50, 100, 0},     {50, 0, -5000}, {100, 50, -602}, {50, 50, -301},
                   {1, 0, -100},    {0, 100, 0},      {0, 50, 0},       {0, 0, 0},      {100, 0, -10000}};
    for (const VolumeCase& c : volumes)
    {
        ASSERT_TRUE(m->SetVolumeScale(c.scale));
        ASSERT_TRUE(m->SetBufferVolume(b, c.volume));
        EXPECT_EQ(Volume(b), c.sent) << c.scale << " " << c.volume;
    }
    m->SetVolumeScale(100);

    struct PanCase
    {
        int32_t inversion, pan;
        LONG sent;
    } pans[] = {{0, 100, 10000}, {0, -100, -10000}, {0, 50, 602}, {0, -50, -602}, {1, 100, -10000}, {1, -50, 602}, {0, 0, 0}};
    for (const PanCase& c : pans)
    {
        m->SetPanInversion(c.inversion);
        ASSERT_TRUE(m->SetBufferPan(b, c.pan));
        EXPECT_EQ(Pan(b), c.sent) << c.inversion << " " << c.pan;
    }
    m->SetPanInversion(0);

    struct FrequencyCase
    {
        int32_t asked;
        DWORD heard; // 0 is the sound's own rate
    } frequencies[] = {{50, 100}, {100, 100}, {100001, 100000}, {0, MIX_RATE}, {11025, 11025}, {-3, 100}};
    for (const FrequencyCase& c : frequencies)
    {
        ASSERT_TRUE(m->SetBufferFrequency(b, c.asked));
        EXPECT_EQ(Frequency(b), c.heard) << c.asked;
    }

    // An out-of-range value is a SOUND_ERROR_ARGUMENT with detail 2, the value's position among
    // the arguments. An unknown buffer gives detail 1.
    EXPECT_FALSE(m->SetBufferVolume(b, 101));
    EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_ARGUMENT);
    EXPECT_EQ(m->LastErrorDetail(), 2u);
    EXPECT_FALSE(m->SetBufferPan(b, -101));
    EXPECT_EQ(m->LastErrorDetail(), 2u);
    EXPECT_FALSE(m->SetInstancesVolume(s, 101));
    EXPECT_EQ(m->LastErrorDetail(), 2u);
    SoundBuffer fake{};
    EXPECT_FALSE(m->SetBufferVolume(&fake, 10));
    EXPECT_EQ(m->LastErrorDetail(), 1u);
}

TEST_F(SoundLibraryTest, PositionsStopPauseAndResume)
{
    Open(0x200031);
    MemorySound source = MemorySound::Mono16(Ramp(1000));
    // The same 1000 samples read as stereo make 500 frames of 4 bytes, 2000 bytes in all.
    source.channels = 2; // 500 stereo frames
    LoadedSound* s = Load(source);
    ASSERT_TRUE(m->Play2D(s, SOUND_PLAY_LOOP));
    int32_t instance = m->GetLastInstance();
    SoundBuffer* b = m->InstanceBuffer(instance);
    // Beyond the sound: its last frame; any position falls on a frame.
    struct PositionCase
    {
        uint32_t asked, set;
    } positions[] = {{0xFFFFFFFFu, 1996}, {2001, 1996}, {7, 4}, {8, 8}, {1999, 1996}};
    for (const PositionCase& c : positions)
    {
        ASSERT_TRUE(m->SetInstancePosition(instance, c.asked)) << m->GetErrorText();
        DWORD at = 0;
        ASSERT_TRUE(m->GetInstancePosition(instance, &at));
        EXPECT_EQ(at, c.set) << c.asked;
    }
    EXPECT_FALSE(m->SetBufferPosition(b, 2000)); // the end itself is no position
    EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_SET_POSITION);

    ASSERT_TRUE(m->SetInstancePosition(instance, 400));
    // The instance is still playing, so there is nothing to resume. The error is
    // SOUND_ERROR_RESUME with detail 0.
    EXPECT_FALSE(m->ResumeBuffer(b));
    EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_RESUME);
    EXPECT_EQ(m->LastErrorDetail(), 0u);
    ASSERT_TRUE(m->PauseInstances(s));
    EXPECT_TRUE(b->flags & SOUND_BUFFER_PAUSED);
    EXPECT_FALSE(m->IsSoundPlaying(s));
    // Frames pulled while paused must not move the buffer.
    Pull(100);
    ASSERT_TRUE(m->ResumeInstance(instance));
    DWORD status = 0;
    b->buffer->GetStatus(&status);
    EXPECT_TRUE(status & DSBSTATUS_LOOPING);
    std::vector<int16_t> out = Pull(1);
    // The paused position of 400 bytes is frame 100, and its two samples are ramp values 200 and
    // 201. The hundred frames pulled in between moved nothing.
    EXPECT_EQ(out[0], Ramp(1000)[200]);
    EXPECT_EQ(out[1], Ramp(1000)[201]);

    // A play once of the same buffer does not resume looping.
    ASSERT_TRUE(m->StopInstance(instance));
    ASSERT_TRUE(m->Play2D(s, 0));
    // The instance played once reuses the buffer of the stopped looping instance.
    ASSERT_EQ(m->InstanceBuffer(m->GetLastInstance()), b);
    ASSERT_TRUE(m->PauseBuffer(b));
    ASSERT_TRUE(m->ResumeBuffer(b));
    b->buffer->GetStatus(&status);
    EXPECT_FALSE(status & DSBSTATUS_LOOPING);

    SoundBufferFormat format{};
    ASSERT_TRUE(m->GetInstanceFormat(m->GetLastInstance(), &format));
    EXPECT_EQ(format.format.nChannels, 2);
    // Two channels and 2000 bytes: the relabelled source as loaded.
    EXPECT_EQ(format.caps.dwBufferBytes, 2000u);
    EXPECT_FALSE(m->GetInstanceFormat(m->GetLastInstance(), nullptr));
    EXPECT_EQ(m->LastErrorDetail(), 2u);
}

TEST_F(SoundLibraryTest, StopInstanceReleasesAHeldInstanceWithoutKeepInstances)
{
    // Opened with 0x200021 instead of 0x200031. With these flags the stopped instance is released,
    // not held.
    Open(0x200021);
    MemorySound source = MemorySound::Mono16(Ramp(1000));
    LoadedSound* s = Load(source);
    int32_t instance = 0;
    ASSERT_TRUE(m->PlayLoadedSound(s, SOUND_PLAY_LOOP, &instance));
    SoundBuffer* b = m->InstanceBuffer(instance);
    ASSERT_TRUE(m->StopInstance(instance));
    EXPECT_FALSE(b->flags & SOUND_BUFFER_HELD);
    EXPECT_FALSE(m->IsInstancePlaying(instance));
    // Asking about the released instance leaves SOUND_ERROR_UNAVAILABLE as the last error.
    EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_UNAVAILABLE);
}

TEST_F(SoundLibraryTest, StreamLevelForwardsToTheShortSoundOrRefusesWithoutRing)
{
    Open(0x200031);
    MemorySound source = MemorySound::Mono16(Ramp(1000));
    LoadedSound* s = Load(source);
    ASSERT_TRUE(m->Play2D(s, SOUND_PLAY_LOOP));
    SoundBuffer* b = m->InstanceBuffer(m->GetLastInstance());
    SoundStream stream{};
    stream.tag = SOUND_TAG_STREAM;
    // The stream tag plus a short sound make every stream call act on that sound's playing buffer.
    stream.shortSound = s;
    ASSERT_TRUE(m->SetStreamVolume(&stream, 50));
    // Stream volume 50 reaches the buffer as -602, the same as a buffer volume of 50.
    EXPECT_EQ(Volume(b), -602);
    ASSERT_TRUE(m->PauseSound(&stream));
    EXPECT_FALSE(m->IsStreamPlaying(&stream));
    ASSERT_TRUE(m->ResumeSound(&stream));
    EXPECT_TRUE(m->IsStreamPlaying(&stream));
    ASSERT_TRUE(m->StopSound(&stream));
    EXPECT_FALSE(m->IsStreamPlaying(&stream));

    // A stream without a ring has nothing to describe or place.
    SoundBufferFormat format;
    EXPECT_FALSE(m->GetStreamFormat(&stream, &format));
    EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_ARGUMENT);
    // The refusal names the stream, argument 1.
    EXPECT_EQ(m->LastErrorDetail(), 1u);
    Sound3DParams block;
    ASSERT_TRUE(m->Init3DParams(&block));
    EXPECT_FALSE(m->SetStream3D(&stream, &block));
    EXPECT_EQ(m->LastErrorDetail(), 1u);
    EXPECT_FALSE(m->SetStreamVolume(nullptr, 10));
    // With its tag cleared the record is no longer taken as a stream, and StopSound refuses it
    // with detail 1.
    stream.tag = 0;
    EXPECT_FALSE(m->StopSound(&stream));
    EXPECT_EQ(m->LastErrorDetail(), 1u);
}
