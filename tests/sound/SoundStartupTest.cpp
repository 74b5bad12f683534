// The sound start-up: the mixing flags, the system mixer's value encoding and its devices, and
// InitSoundLibrary on the offline mixer.
#include "SoundGameFixture.h"

#include "platform/sound/SystemMixer.h"

using soundtest::SoundGameTest;

// Only the exact one-letter strings "s" and "S" select 0x6000C1. An absent, empty, longer,
// space-led or other-letter option falls back to 0x4000C1.
TEST(SoundStartupTest, MixingOptionChoosesTheOpenFlags)
{
    struct Case
    {
        const char* mixing;
        uint32_t flags;
    } cases[] = {{nullptr, 0x4000C1}, {"", 0x4000C1}, {"software", 0x4000C1}, {"ss", 0x4000C1},
                 {"s", 0x6000C1},     {"S", 0x6000C1}, {" s", 0x4000C1},      {"h", 0x4000C1}};
    for (auto& c : cases)
        EXPECT_EQ(SoundOpenFlags(c.mixing), c.flags) << (c.mixing ? c.mixing : "(absent)");
}

TEST(SoundStartupTest, MixerValuesEncodeTheVolumeInBothLowBytes)
{
    EXPECT_EQ(MixerValueFromVolume(1.0f), 65535u);
    // The volume is scaled to 0..255 and written into both low bytes: 0.5 gives 127 (0x7F), so
    // 0x7F7F, and 1.0 gives 255, so 0xFFFF.
    EXPECT_EQ(MixerValueFromVolume(0.5f), 0x7F7Fu);
    EXPECT_EQ(MixerValueFromVolume(0.0f), 0u);
    EXPECT_EQ(MixerVolumeFromValue(65535), 1.0f);
    // 0x7F7F reads back through its high byte as 127/255.
    EXPECT_FLOAT_EQ(MixerVolumeFromValue(0x7F7F), 127.0f / 255.0f);
    EXPECT_EQ(MixerVolumeFromValue(0xFF), 0.0f) << "only the high byte is read back";
}

// Setters and getters need at least one mixer device and a known source line, and the test changes
// the device count to show which calls fail.
TEST(SoundStartupTest, SystemMixerVolumesOnTheFirstDeviceThatTakesThem)
{
    CSystemMixer mixer;
    float saved = 0;
    ASSERT_TRUE(mixer.GetWaveVolume(&saved));
    ASSERT_TRUE(mixer.SetWaveVolume(0.5f));
    EXPECT_EQ(GetMixerLineValue(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT), 0x7F7Fu);
    float v = 0;
    ASSERT_TRUE(mixer.GetWaveVolume(&v));
    EXPECT_FLOAT_EQ(v, 127.0f / 255.0f);
    ASSERT_TRUE(mixer.SetCdVolume(1.0f));
    EXPECT_EQ(GetMixerLineValue(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC), 65535u);
    ASSERT_TRUE(mixer.SetLineVolume(0.25f));
    // 0.25 scales to 63.75, kept as 63 (0x3F), hence 0x3F3F.
    EXPECT_EQ(GetMixerLineValue(MIXERLINE_COMPONENTTYPE_SRC_LINE), 0x3F3Fu);
    EXPECT_FALSE(mixer.SetSourceVolume(0x1234, 1.0f)) << "no such line";
    EXPECT_FALSE(mixer.GetWaveVolume(nullptr));

    SetMixerDeviceCount(2);
    EXPECT_TRUE(mixer.SetWaveVolume(0.75f));
    // A machine without a mixer keeps its volumes.
    SetMixerDeviceCount(0);
    EXPECT_FALSE(mixer.SetWaveVolume(0.1f));
    EXPECT_FALSE(mixer.GetWaveVolume(&v));
    EXPECT_FALSE(mixer.SaveVolumes());
    SetMixerDeviceCount(1);
    // The 0.1 set while no device existed left the 0.75 value in place.
    EXPECT_EQ(GetMixerLineValue(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT), MixerValueFromVolume(0.75f));

    // Saved and restored in the order wave-out, compact disc, line-in.
    ASSERT_TRUE(mixer.SaveVolumes());
    // The saved wave volume is the round trip of 0.75, which is 191/255 and not 0.75 itself.
    EXPECT_FLOAT_EQ(mixer.m_fSavedWave, MixerVolumeFromValue(MixerValueFromVolume(0.75f)));
    EXPECT_FLOAT_EQ(mixer.m_fSavedCd, 1.0f);
    EXPECT_FLOAT_EQ(mixer.m_fSavedLine, MixerVolumeFromValue(0x3F3F));
    mixer.SetWaveVolume(0.0f);
    mixer.SetLineVolume(1.0f);
    ASSERT_TRUE(mixer.RestoreVolumes());
    // Restoring writes the saved line volume back over the full value set just before.
    EXPECT_EQ(GetMixerLineValue(MIXERLINE_COMPONENTTYPE_SRC_LINE), MixerValueFromVolume(mixer.m_fSavedLine));
    // Puts the wave line back to its value from the start, and the other two lines at full.
    mixer.SetWaveVolume(saved);
    mixer.SetCdVolume(1.0f);
    mixer.SetLineVolume(1.0f);
}

namespace
{
class SoundStartupCoreTest : public SoundGameTest
{
};
} // namespace

// The listener is moved off the origin and the wave line is set to half first, so the checks show
// that each init resets the listener and brings the wave line's volume back.
TEST_F(SoundStartupCoreTest, InitSoundLibraryOpensTheDeviceAndPutsTheListenerAtTheOrigin)
{
    CSystemMixer::Get().SetWaveVolume(0.5f);
    library->SetListenerPosition(4, 5, 6);
    library->CommitListener();
    // Static, so its address stays the same across both inits and serves as the window handle.
    static int window;
    // Twice, as a core made again in the same process does.
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(InitSoundLibrary(&window)) << capture.Text();
        EXPECT_NE(library->GetDirectSound(), nullptr);
        EXPECT_EQ(library->GetWindow(), static_cast<HWND>(&window));
        // The start-up's listener is sent at the first commit.
        library->CommitListener();
        // The position starts off the origin, so a read that left it unchanged would fail the x
        // and z checks.
        D3DVECTOR position{1, 1, 1}, front{}, top{};
        ASSERT_EQ(library->DS3DL_GetPosition(library->GetListener(), &position), DS_OK);
        ASSERT_EQ(library->DS3DL_GetOrientation(library->GetListener(), &front, &top), DS_OK);
        EXPECT_EQ(position.x, 0.0f);
        EXPECT_EQ(position.z, 0.0f);
        EXPECT_EQ(front.z, 1.0f);
        EXPECT_EQ(top.y, 1.0f);
        // The wave-out line, muted while the device opened, has its volume back.
        EXPECT_EQ(GetMixerLineValue(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT), 0x7F7Fu);
    }
    EXPECT_EQ(capture.Text(), "");
    CSystemMixer::Get().SetWaveVolume(1.0f);
    CloseSoundLibrary();
    EXPECT_EQ(library->GetDirectSound(), nullptr);
    // A second close, with no device left, logs the manager's close error.
    CloseSoundLibrary();
    EXPECT_TRUE(Logged("Erreur donné par CSoundManager::Close() : SoundManager Error"));
}
