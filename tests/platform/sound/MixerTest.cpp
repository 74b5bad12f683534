// The software mixer under DirectSound-shaped buffers, heard through frames pulled offline.
#include "platform/sound/DirectSound.h"
#include "platform/sound/SoftMixer.h"
#include "platform/sound/SystemMixer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// Only its address is used, as the window handle passed to SetCooperativeLevel.
int g_Window;

// A device on the offline mixer, and buffers filled from samples.
class MixerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // In offline mode the mixer moves forward only when a test pulls frames, so each Pull
        // returns the mix at that moment.
        SetSoundOutputOffline(true);
        ASSERT_EQ(DirectSoundCreate(nullptr, &m_Sound, nullptr), DS_OK);
        ASSERT_EQ(m_Sound->SetCooperativeLevel(&g_Window, DSSCL_PRIORITY), DS_OK);
    }
    void TearDown() override
    {
        // Every buffer made through Buffer, or pushed by hand, is released before the device.
        for (IDirectSoundBuffer* b : m_Buffers)
            b->Release();
        m_Sound->Release();
        // Turned back off so that tests outside this fixture get a real output.
        SetSoundOutputOffline(false);
    }

    // For example, 16-bit stereo at rate r gives a block align of 16 / 8 * 2 = 4 and r * 4 bytes
    // per second.
    static WAVEFORMATEX Format(uint16_t bits, uint16_t channels, uint32_t rate)
    {
        WAVEFORMATEX f{};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = channels;
        f.nSamplesPerSec = rate;
        f.wBitsPerSample = bits;
        f.nBlockAlign = static_cast<WORD>(bits / 8 * channels);
        f.nAvgBytesPerSec = rate * f.nBlockAlign;
        return f;
    }

    // Creates a secondary buffer, fills it from data and keeps it for TearDown; if creation fails
    // it returns null after the EXPECT has recorded the failure.
    IDirectSoundBuffer* Buffer(const void* data, DWORD bytes, WAVEFORMATEX format,
                               DWORD flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY)
    {
        DSBUFFERDESC desc{};
        desc.dwSize = DSBUFFERDESC_SIZE;
        desc.dwFlags = flags;
        desc.dwBufferBytes = bytes;
        // Points at the by-value parameter, which lives until Buffer returns and so covers the
        // CreateSoundBuffer call.
        desc.lpwfxFormat = &format;
        IDirectSoundBuffer* b = nullptr;
        EXPECT_EQ(m_Sound->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
        if (!b)
            return nullptr;
        Write(b, data, bytes);
        m_Buffers.push_back(b);
        return b;
    }
    IDirectSoundBuffer* Mono16(const std::vector<int16_t>& samples, uint32_t rate = MIX_RATE,
                               DWORD flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY)
    {
        // The byte size is twice the sample count, since each mono 16-bit frame is 2 bytes.
        return Buffer(samples.data(), static_cast<DWORD>(samples.size() * 2), Format(16, 1, rate), flags);
    }
    static void Write(IDirectSoundBuffer* b, const void* data, DWORD bytes)
    {
        void *p1, *p2;
        DWORD n1, n2;
        // The lock starts at offset 0 and spans the whole buffer, so it never wraps and only the
        // first portion is copied.
        ASSERT_EQ(b->Lock(0, bytes, &p1, &n1, &p2, &n2, 0), DS_OK);
        std::memcpy(p1, data, n1);
        ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    }
    // The mix is stereo 16-bit, so it holds 2 * frames interleaved samples, left at even indices
    // and right at odd ones.
    static std::vector<int16_t> Pull(uint32_t frames)
    {
        std::vector<int16_t> out(2 * frames);
        PullSoundFrames(out.data(), frames);
        return out;
    }
    // The values start at -16000 and rise by step; with n 100 and step 100 they run up to -6100,
    // and every value is different, so a test can tell which frame it hears.
    static std::vector<int16_t> Ramp(int n, int step = 100)
    {
        std::vector<int16_t> v(n);
        for (int i = 0; i < n; ++i)
            v[i] = static_cast<int16_t>(i * step - 16000);
        return v;
    }

    IDirectSound* m_Sound = nullptr;
    std::vector<IDirectSoundBuffer*> m_Buffers;
};
} // namespace

TEST_F(MixerTest, VolumeAndPanFollowTheLaws)
{
    // A constant 10000 signal makes each output sample equal the gain applied to 10000.
    IDirectSoundBuffer* b = Mono16(std::vector<int16_t>(64, 10000));
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    struct Case
    {
        LONG volume, pan;
    } cases[] = {{0, 0}, {-602, 0}, {-2000, 0}, {-10000, 0}, {0, 10000}, {0, -10000}, {-602, 602}, {0, -1204}, {-100, 5000}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(b->SetPan(c.pan), DS_OK);
        std::vector<int16_t> out = Pull(8);
        // Volume is in hundredths of a dB, so the gain is 10^(volume/2000): -602 gives about 0.5,
        // and -10000 counts as silence.
        double g = c.volume <= -10000 ? 0.0 : std::pow(10.0, c.volume / 2000.0);
        // Pan lowers only the opposite side, by 10^(-|pan|/2000), and ±10000 mutes it; for
        // example, volume -100 with pan 5000 gives left 10000*0.891*0.00316 ≈ 28 and right ≈ 8913.
        double left = c.pan >= 10000 ? 0.0 : 10000 * g * (c.pan > 0 ? std::pow(10.0, -c.pan / 2000.0) : 1.0);
        double right = c.pan <= -10000 ? 0.0 : 10000 * g * (c.pan < 0 ? std::pow(10.0, c.pan / 2000.0) : 1.0);
        // A tolerance of 1 allows for the mixer's rounding.
        EXPECT_NEAR(out[0], left, 1.0) << c.volume << " " << c.pan;
        EXPECT_NEAR(out[1], right, 1.0) << c.volume << " " << c.pan;
    }
    // A volume above 0 and a pan beyond 10000 are out of range.
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(10001), DSERR_INVALIDPARAM);
}

TEST_F(MixerTest, EightBitStereoAndSaturation)
{
    // 8-bit PCM is unsigned with 128 as zero and is widened by 256: 200 gives 72 * 256 = 18432,
    // and 28 gives -25600.
    const uint8_t eight[4] = {200, 28, 200, 28}; // two stereo frames
    IDirectSoundBuffer* e = Buffer(eight, 4, Format(8, 2, MIX_RATE));
    e->Play(0, 0, DSBPLAY_LOOPING);
    std::vector<int16_t> out = Pull(2);
    EXPECT_EQ(out[0], (200 - 128) * 256);
    EXPECT_EQ(out[1], (28 - 128) * 256);
    e->Stop();

    IDirectSoundBuffer* a = Mono16(std::vector<int16_t>(16, 30000));
    IDirectSoundBuffer* b = Mono16(std::vector<int16_t>(16, 30000));
    IDirectSoundBuffer* c = Mono16(std::vector<int16_t>(16, -30000));
    a->Play(0, 0, DSBPLAY_LOOPING);
    b->Play(0, 0, DSBPLAY_LOOPING);
    // 30000 + 30000 is beyond int16, so the sum saturates at 32767 instead of wrapping.
    out = Pull(2);
    EXPECT_EQ(out[0], 32767);
    b->Stop();
    c->Play(0, 0, DSBPLAY_LOOPING);
    c->SetVolume(-602); // a quieter voice against a louder one: their difference
    out = Pull(2);
    // -602 halves c, so a plus c is 30000 - 15000, about 15000.
    EXPECT_NEAR(out[0], 30000 - 30000 * std::pow(10.0, -0.301), 1.0);
    a->Stop();
    // Playing b and stopping it at once adds nothing to the next mix.
    b->Play(0, 0, DSBPLAY_LOOPING);
    b->Stop();
    c->SetVolume(0);
    // c at full volume and d give -60000 together, which saturates at -32768.
    IDirectSoundBuffer* d = Mono16(std::vector<int16_t>(16, -30000));
    d->Play(0, 0, DSBPLAY_LOOPING);
    out = Pull(2);
    EXPECT_EQ(out[0], -32768);
}

TEST_F(MixerTest, PlayOnceEndsLoopingWrapsStopKeepsThePosition)
{
    std::vector<int16_t> ramp = Ramp(100);
    IDirectSoundBuffer* once = Mono16(ramp);
    // Flags 0 play the buffer once.
    once->Play(0, 0, 0);
    // Pulling past the 100 frames shows the end: the other 50 output frames are silent.
    std::vector<int16_t> out = Pull(150);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(out[2 * i], ramp[i]) << i;
    for (int i = 100; i < 150; ++i)
        ASSERT_EQ(out[2 * i], 0) << i;
    DWORD status = 0, play = 1;
    once->GetStatus(&status);
    EXPECT_EQ(status & DSBSTATUS_PLAYING, 0u);

    IDirectSoundBuffer* loop = Mono16(ramp);
    loop->Play(0, 0, DSBPLAY_LOOPING);
    // 250 frames wrap the loop twice and end 50 frames into the third pass.
    out = Pull(250);
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(out[2 * i], ramp[i % 100]) << i;
    loop->GetStatus(&status);
    EXPECT_EQ(status & (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);

    // Stop keeps the position; playing again goes on from it.
    loop->Stop();
    loop->GetCurrentPosition(&play, nullptr);
    // The position is in bytes: 50 frames of 2 bytes give 100.
    EXPECT_EQ(play, 50u * 2);
    out = Pull(10);
    // Nothing plays while the buffer is stopped, and playing again resumes at ramp[50], so the
    // cursor did not move.
    EXPECT_EQ(out[0], 0);
    loop->Play(0, 0, DSBPLAY_LOOPING);
    out = Pull(10);
    EXPECT_EQ(out[0], ramp[50]);
    // A set position is rounded down to its frame.
    loop->SetCurrentPosition(21);
    loop->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 20u);
    // 200 equals the buffer size, one past the last valid byte.
    EXPECT_EQ(loop->SetCurrentPosition(200), DSERR_INVALIDPARAM);
}

TEST_F(MixerTest, DuplicatesShareSamplesButNotCursorsOrParameters)
{
    std::vector<int16_t> ramp = Ramp(100);
    IDirectSoundBuffer* original = Mono16(ramp);
    IDirectSoundBuffer* copy = nullptr;
    ASSERT_EQ(m_Sound->DuplicateSoundBuffer(original, &copy), DS_OK);
    m_Buffers.push_back(copy);
    // Muting the original shows that volume is not shared with the copy.
    original->SetVolume(-10000);
    original->Play(0, 0, DSBPLAY_LOOPING);
    // These 30 frames move only the original's cursor.
    Pull(30);
    copy->Play(0, 0, DSBPLAY_LOOPING);
    std::vector<int16_t> out = Pull(5);
    EXPECT_EQ(out[0], ramp[0]); // the copy starts at its own cursor, at full volume
    // Samples written through the original are heard through the copy.
    std::vector<int16_t> flat(100, 1234);
    // 200 bytes overwrite all of the shared sample data.
    Write(original, flat.data(), 200);
    out = Pull(1);
    EXPECT_EQ(out[0], 1234);
    DWORD a, b;
    original->GetCurrentPosition(&a, nullptr);
    copy->GetCurrentPosition(&b, nullptr);
    // The original has played 30 + 5 + 1 = 36 frames and the copy 5 + 1 = 6, each frame 2 bytes.
    EXPECT_EQ(a, 36u * 2);
    EXPECT_EQ(b, 6u * 2);
}

TEST_F(MixerTest, ResamplingPlacesSourceFramesAndInterpolatesAcrossTheLoop)
{
    std::vector<int16_t> ramp = Ramp(50, 600);
    // At half the mix rate each source frame covers two output frames.
    IDirectSoundBuffer* half = Mono16(ramp, MIX_RATE / 2);
    half->Play(0, 0, DSBPLAY_LOOPING);
    std::vector<int16_t> out = Pull(200);
    for (int j = 0; j < 200; ++j)
    {
        int k = (j / 2) % 50;
        // Even output frames land on a source frame; odd ones take the midpoint to the next frame,
        // wrapping from frame 49 to frame 0.
        int expected = j % 2 == 0 ? ramp[k] : (ramp[k] + ramp[(k + 1) % 50]) / 2;
        // The last frame leans towards the first one: no jump at the loop.
        ASSERT_NEAR(out[2 * j], expected, 1) << j;
    }
    half->Stop();

    IDirectSoundBuffer* fast = Mono16(ramp);
    // Twice the mix rate uses two source frames for each output frame.
    fast->SetFrequency(2 * MIX_RATE);
    DWORD frequency = 0;
    fast->GetFrequency(&frequency);
    EXPECT_EQ(frequency, 2 * MIX_RATE);
    fast->Play(0, 0, 0);
    out = Pull(30);
    // Output frame j falls exactly on source frame 2j, so no interpolation error is allowed.
    for (int j = 0; j < 25; ++j)
        ASSERT_EQ(out[2 * j], ramp[2 * j]) << j;
    EXPECT_EQ(out[2 * 25], 0); // ended after 25 output frames
    // The accepted range is 100 to 100000; 0 is accepted too, outside that range.
    EXPECT_EQ(fast->SetFrequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(fast->SetFrequency(100001), DSERR_INVALIDPARAM);
    EXPECT_EQ(fast->SetFrequency(0), DS_OK);
}

TEST_F(MixerTest, LockGivesOneOrTwoPortions)
{
    std::vector<int16_t> zeros(100, 0);
    // 100 mono 16-bit samples make a 200-byte buffer.
    IDirectSoundBuffer* b = Mono16(zeros);
    void *p1, *p2;
    DWORD n1, n2;
    // Offset 50 plus 100 bytes stays inside the buffer, so all of it is in the first portion.
    ASSERT_EQ(b->Lock(50, 100, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(n2, 0u);
    b->Unlock(p1, n1, p2, n2);
    // From offset 150, 100 bytes run past 200: 50 bytes at the end and 50 wrapped to the start, so
    // the first pointer lies 150 bytes after the second.
    ASSERT_EQ(b->Lock(150, 100, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 50u);
    EXPECT_EQ(n2, 50u);
    EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 150);
    b->Unlock(p1, n1, p2, n2);
    // Offset 200 and size 201 both lie outside the 200-byte buffer.
    EXPECT_EQ(b->Lock(200, 10, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(0, 201, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    // DSBLOCK_ENTIREBUFFER ignores the offset and size and locks all 200 bytes.
    ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(n1, 200u);

    // A lost buffer reports DSBSTATUS_BUFFERLOST and refuses Lock until Restore.
    LoseSoundBuffer(b, false);
    DWORD status = 0;
    b->GetStatus(&status);
    EXPECT_TRUE(status & DSBSTATUS_BUFFERLOST);
    EXPECT_EQ(b->Lock(0, 10, &p1, &n1, &p2, &n2, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(b->Restore(), DS_OK);
    EXPECT_EQ(b->Lock(0, 10, &p1, &n1, &p2, &n2, 0), DS_OK);
}

TEST_F(MixerTest, CreationRefusesWhatTheMixerCannotPlay)
{
    // 24 bits per sample, and later three channels, are both refused with DSERR_BADFORMAT.
    WAVEFORMATEX f = Format(24, 1, MIX_RATE);
    DSBUFFERDESC desc{};
    desc.dwSize = DSBUFFERDESC_SIZE;
    desc.dwBufferBytes = 300;
    desc.lpwfxFormat = &f;
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(m_Sound->CreateSoundBuffer(&desc, &b, nullptr), DSERR_BADFORMAT);
    f = Format(16, 3, MIX_RATE);
    EXPECT_EQ(m_Sound->CreateSoundBuffer(&desc, &b, nullptr), DSERR_BADFORMAT);
    f = Format(16, 2, MIX_RATE);
    // 2 bytes is less than one 4-byte 16-bit stereo frame.
    desc.dwBufferBytes = 2;
    EXPECT_EQ(m_Sound->CreateSoundBuffer(&desc, &b, nullptr), DSERR_INVALIDPARAM);
    desc.dwBufferBytes = DSBSIZE_MAX + 1;
    EXPECT_EQ(m_Sound->CreateSoundBuffer(&desc, &b, nullptr), DSERR_INVALIDPARAM);
    // After every refusal the out pointer stays null.
    EXPECT_EQ(b, nullptr);
}

TEST_F(MixerTest, ThreeDBuffersAreHeardThroughTheListener)
{
    // The primary buffer with 3D control gives the listener.
    DSBUFFERDESC desc{};
    desc.dwSize = DSBUFFERDESC_SIZE;
    // A primary buffer asking for 3D control needs no size or format.
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(m_Sound->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
    m_Buffers.push_back(primary);
    IDirectSound3DListener* listener = nullptr;
    ASSERT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener)), DS_OK);

    IDirectSoundBuffer* b = Mono16(std::vector<int16_t>(64, 10000), MIX_RATE,
                                   DSBCAPS_CTRLVOLUME | DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY);
    IDirectSound3DBuffer* b3 = nullptr;
    ASSERT_EQ(b->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3)), DS_OK);
    void* none = nullptr;
    // The property-set interface is not offered.
    EXPECT_EQ(b->QueryInterface(IID_IKsPropertySet, &none), DSERR_NOINTERFACE);
    b->Play(0, 0, DSBPLAY_LOOPING);

    b3->SetPosition(10, 0, 0, DS3D_IMMEDIATE); // right of the listener, ten times the minimum distance
    std::vector<int16_t> out = Pull(2);
    // Fully to the right, the left side is silent, and the right side matches 10000 divided by the
    // distance ratio of 10.
    EXPECT_EQ(out[0], 0);
    EXPECT_NEAR(out[1], 1000, 1);
    b3->SetPosition(0, 0, -10, DS3D_DEFERRED); // behind: not heard until committed
    out = Pull(2);
    // The deferred position has not taken effect yet, so the right side still reads 1000.
    EXPECT_NEAR(out[1], 1000, 1);
    listener->CommitDeferredSettings();
    out = Pull(2);
    // -2000 * log10(100/9) is about -2091.5, truncated to -2091 hundredths of a dB, which gives
    // about 900 on both sides.
    double behind = 10000 * std::pow(10.0, static_cast<int>(-2000 * std::log10(100.0 / 9)) / 2000.0);
    EXPECT_NEAR(out[0], behind, 1);
    EXPECT_NEAR(out[1], behind, 1);
    listener->SetPosition(0, 0, -10, DS3D_IMMEDIATE); // the listener walks onto the source
    out = Pull(2);
    // With the source and the listener at the same point, the left side is at full level.
    EXPECT_EQ(out[0], 10000);
    b3->SetMode(DS3DMODE_HEADRELATIVE, DS3D_IMMEDIATE); // relative to the listener: 10 behind again
    out = Pull(2);
    EXPECT_NEAR(out[0], behind, 1);
    b3->Release();
    listener->Release();
}

TEST_F(MixerTest, SystemMixerWaveLineIsTheMasterGain)
{
    HMIXER mixer = nullptr;
    // There is one mixer device by default.
    ASSERT_EQ(mixerGetNumDevs(), 1u);
    ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_NOERROR);
    auto control = [&](DWORD type) {
        MIXERLINEA line{};
        line.cbStruct = sizeof line;
        line.dwComponentType = type;
        EXPECT_EQ(mixerGetLineInfoA(mixer, &line, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
        MIXERCONTROLA c{};
        MIXERLINECONTROLSA controls{};
        controls.cbStruct = sizeof controls;
        controls.dwLineID = line.dwLineID;
        controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
        controls.cControls = 1;
        controls.cbmxctrl = sizeof c;
        controls.pamxctrl = &c;
        EXPECT_EQ(mixerGetLineControlsA(mixer, &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE), MMSYSERR_NOERROR);
        return c.dwControlID;
    };
    auto set = [&](DWORD id, DWORD value) {
        MIXERCONTROLDETAILS_UNSIGNED v{value};
        MIXERCONTROLDETAILS d{sizeof d, id, 1, 0, sizeof v, &v};
        return mixerSetControlDetails(mixer, &d, 0);
    };
    auto get = [&](DWORD id) {
        MIXERCONTROLDETAILS_UNSIGNED v{0};
        MIXERCONTROLDETAILS d{sizeof d, id, 1, 0, sizeof v, &v};
        EXPECT_EQ(mixerGetControlDetailsA(mixer, &d, 0), MMSYSERR_NOERROR);
        return v.dwValue;
    };
    // Looks up the volume control ids of the wave-out and CD source lines.
    DWORD wave = control(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
    DWORD cd = control(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC);
    // The wave volume starts at full scale, 0xFFFF.
    EXPECT_EQ(get(wave), 0xFFFFu);
    ASSERT_EQ(set(cd, 127 | 127 << 8), MMSYSERR_NOERROR);
    // 127 | 127 << 8 is 127 + 32512 = 32639, stored and read back unchanged.
    EXPECT_EQ(get(cd), 32639u);

    IDirectSoundBuffer* b = Mono16(std::vector<int16_t>(16, 20000));
    b->Play(0, 0, DSBPLAY_LOOPING);
    // Half scale on the wave line halves every buffer: 20000 becomes 10000.
    ASSERT_EQ(set(wave, 0x8000), MMSYSERR_NOERROR);
    std::vector<int16_t> out = Pull(2);
    EXPECT_NEAR(out[0], 10000, 1);
    set(cd, 0);
    EXPECT_NEAR(Pull(2)[0], 10000, 1); // the other lines are only stored
    set(wave, 0xFFFF);
    set(cd, 0xFFFF);
    EXPECT_EQ(Pull(2)[0], 20000);
    mixerClose(mixer);

    // With zero devices the count reads 0 and opening device 0 fails; the count is set back to 1
    // for later tests.
    SetMixerDeviceCount(0);
    EXPECT_EQ(mixerGetNumDevs(), 0u);
    EXPECT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_BADDEVICEID);
    SetMixerDeviceCount(1);
}

TEST(SoundDevices, OneDefaultDeviceAndTheTestOnes)
{
    struct Seen
    {
        std::vector<std::string> names;
        std::vector<bool> nullGuid;
    } seen;
    // Records each description and whether its GUID is null; returning 1 lets enumeration go on.
    auto callback = [](GUID* guid, const char* description, const char*, void* context) -> BOOL {
        auto* s = static_cast<Seen*>(context);
        s->names.push_back(description);
        s->nullGuid.push_back(guid == nullptr);
        return 1;
    };
    ASSERT_EQ(DirectSoundEnumerateA(callback, &seen), DS_OK);
    ASSERT_EQ(seen.names.size(), 1u);
    EXPECT_EQ(seen.names[0], "Primary Sound Driver");
    EXPECT_TRUE(seen.nullGuid[0]);

    // Creating a device on this extra GUID fails with DSERR_NODRIVER.
    SoundDeviceForTest extra[] = {{{1, 2, 3, {4}}, "Broken", "broken.sys", false}};
    SetExtraSoundDevices(extra, 1);
    IDirectSound* ds = nullptr;
    EXPECT_EQ(DirectSoundCreate(&extra[0].guid, &ds, nullptr), DSERR_NODRIVER);
    // Clearing the extra devices leaves later tests with only the default one.
    SetExtraSoundDevices(nullptr, 0);
}

// With a real output (the dummy driver in tests) the audio callback drives the mixer by itself.
TEST(SoundOutput, TheDeviceCallbackPlaysBuffersToTheirEnd)
{
    // Offline mode is turned off, so the audio callback pulls the frames, not the test.
    SetSoundOutputOffline(false);
    IDirectSound* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    ds->SetCooperativeLevel(&g_Window, DSSCL_PRIORITY);
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, MIX_RATE, MIX_RATE * 2, 2, 16, 0};
    // 441 frames of 2 bytes, no control flags, in the 16-bit mono format above.
    DSBUFFERDESC desc{DSBUFFERDESC_SIZE, 0, 441 * 2, 0, &f, {}};
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    // Played once, so the status has to drop DSBSTATUS_PLAYING when the buffer ends.
    b->Play(0, 0, 0);
    // Read before the wait, so a higher count afterwards shows that the callback itself mixed
    // frames.
    uint64_t before = GetMixedFrameCount();
    DWORD status = DSBSTATUS_PLAYING;
    // One deadline bounds both waits, so a stalled device fails the test instead of hanging it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((status & DSBSTATUS_PLAYING) && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::yield();
        b->GetStatus(&status);
    }
    EXPECT_EQ(status & DSBSTATUS_PLAYING, 0u);
    // The callback counts its frames once its whole render is done, which may be a moment after
    // the buffer was seen to end.
    while (GetMixedFrameCount() == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_GT(GetMixedFrameCount(), before);
    b->Release();
    ds->Release();
}

// Every form of the voice routine gives the portable form's frames, positions and counts.
TEST(MixForms, EveryFormMatchesThePortableOne)
{
    // A linear congruential generator with a fixed seed draws the same cases on every run.
    uint32_t x = 12345;
    auto next = [&] { return x = x * 1664525u + 1013904223u; };
    // Forms this machine cannot run are skipped; the portable form, compared with itself, is never
    // skipped.
    for (MixForm form : {MixForm::Portable, MixForm::Sse41})
    {
        if (!IsMixFormAvailable(form))
            continue;
        for (uint32_t bits : {8u, 16u})
            for (uint32_t channels : {1u, 2u})
            {
                MixVoiceRoutine tested = GetMixVoiceRoutineForm(bits, channels, form);
                MixVoiceRoutine portable = GetMixVoiceRoutineForm(bits, channels, MixForm::Portable);
                for (int round = 0; round < 200; ++round)
                {
                    uint32_t frames = 1 + next() % 300;
                    // Frames times frame size plus 8 more bytes, every byte random.
                    std::vector<uint8_t> data(frames * bits / 8 * channels + 8);
                    for (uint8_t& b : data)
                        b = static_cast<uint8_t>(next() >> 24);
                    MixVoiceRun run;
                    run.data = data.data();
                    run.frames = frames;
                    // Odd rounds set after to the data start and even rounds leave it null, so
                    // both cases are compared.
                    run.after = round % 2 ? data.data() : nullptr;
                    // The upper 32 bits are below frames and the lower 32 bits are random.
                    run.position = (static_cast<uint64_t>(next() % frames) << 32) | next();
                    run.step = MixStep(100 + next() % 100000);
                    // The left gain spans 0 to MIX_UNITY_GAIN; the right gain is 0 when round is a
                    // multiple of 7 and unity otherwise.
                    run.gainLeft = static_cast<int32_t>(next() % (MIX_UNITY_GAIN + 1));
                    run.gainRight = round % 7 ? MIX_UNITY_GAIN : 0;
                    // The portable routine gets an identical copy, since each routine moves its
                    // own run's position forward.
                    MixVoiceRun copy = run;
                    uint32_t out = 1 + next() % 700;
                    // Both outputs start at the same nonzero value, so any difference in how the
                    // routines treat what is already there shows up.
                    std::vector<int32_t> a(2 * out, 5), b(2 * out, 5);
                    uint32_t na = tested(a.data(), out, run);
                    uint32_t nb = portable(b.data(), out, copy);
                    // The returned counts, the final positions and every output sample must all
                    // match.
                    ASSERT_EQ(na, nb) << bits << "/" << channels << " round " << round;
                    ASSERT_EQ(run.position, copy.position);
                    ASSERT_EQ(a, b) << bits << "/" << channels << " round " << round;
                }
            }
    }
}
