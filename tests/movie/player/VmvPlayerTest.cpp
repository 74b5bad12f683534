// The movie player on movies made in code: playback paced by hand (the frame timer's ticks fired
// by the test, the wave-out device's sound pulled from the offline mixer), the pictures and the
// sound it gives, its errors, and stopping or destroying it while it plays.
#include "movie/MovieTestSupport.h"

#include "movie/player/VmvPlayer.h"
#include "movie/player/VmvSound.h"
#include "movie/player/VmvXvid.h"
#include "platform/jpeg/Jpeg.h"
#include "platform/sound/SoftMixer.h"
#include "sound/library/SoundManager.h"
#include "support/AllocationLimit.h"
#include "support/OwnTime.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

using namespace movietest;

namespace
{
// Long enough for a thread of the player to answer, never reached when all goes well.
constexpr uint32_t WAIT_MS = 5000;

class VmvPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override { SetSoundOutputOffline(true); }
    void TearDown() override { SetSoundOutputOffline(false); }

    // Opens the bytes as a memory movie.
    int32_t Open(CVmvPlayer& player, const std::vector<uint8_t>& movie, int32_t format = 0)
    {
        player.SetSource(VMV_SOURCE_MEMORY);
        return player.Open(reinterpret_cast<const char*>(movie.data()), format, movie.size());
    }
    // The 24-bit picture a "JP" payload decodes to.
    static std::vector<uint8_t> Decoded(const std::vector<uint8_t>& jpeg, bool rgb = false)
    {
        JpegProperties p;
        JpegInit(&p);
        std::vector<uint8_t> pixels;
        int32_t w = 0, h = 0;
        EXPECT_TRUE(VmvDecodeJpeg(p, jpeg.data(), uint32_t(jpeg.size()), rgb, 1 << 20, pixels, w, h));
        JpegFree(&p);
        return pixels;
    }
    // Waits until the player has decoded that many frames (bounded).
    static bool WaitForFrame(CVmvPlayer& player, int32_t frames)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (player.GetCurrentFrame() < frames && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return player.GetCurrentFrame() >= frames;
    }
    // Waits until the reader has read that many frame records, or the playback ended (bounded).
    static bool WaitForFrameRead(CVmvPlayer& player, uint64_t frames)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (player.GetFramesRead() < frames && player.IsRunning() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return player.GetFramesRead() >= frames;
    }
    static bool WaitForEnd(CVmvPlayer& player)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (player.IsRunning() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return !player.IsRunning();
    }
    static std::vector<int16_t> Pull(uint32_t frames)
    {
        std::vector<int16_t> out(size_t(frames) * 2);
        PullSoundFrames(out.data(), frames);
        return out;
    }
};
} // namespace

TEST_F(VmvPlayerTest, AMovieWithoutSoundIsPacedByTheTimerAndEndsAfterItsLastFrame)
{
    ManualTimers timers;
    const MovieOptions o; // 32 x 16, 5 frames, period 13, no sound
    const std::vector<uint8_t> movie = JpegMovie(o);
    CVmvPlayer player;
    ASSERT_EQ(Open(player, movie), VMV_OK);
    EXPECT_EQ(player.GetWidth(), 32);
    EXPECT_EQ(player.GetFrameCount(), 5);
    EXPECT_FALSE(player.HasSound());
    CVmvEvent* frame = player.GetFrameEvent();
    ASSERT_NE(frame, nullptr);
    std::vector<uint8_t> target(32 * 16 * 4, 0);
    ASSERT_EQ(player.Start(target.data(), VMV_START_BUFFER, 0, 16), VMV_OK);
    EXPECT_TRUE(player.IsRunning());
    // A ring of 16 asked for 5 frames holds 5.
    EXPECT_EQ(player.GetRingSize(), 5);
    ASSERT_EQ(timers.periods.size(), 1u);
    EXPECT_NEAR(timers.periods[0], 65.0, 1e-3); // 1000 / (200 / 13), not cut to whole ms
    EXPECT_EQ(player.GetTimerPeriod(), 65);
    EXPECT_EQ(player.GetFrameEvent(), nullptr); // none while running

    // The first tick decodes nothing.
    timers.Tick();
    EXPECT_EQ(player.GetCurrentFrame(), 0);
    EXPECT_FALSE(frame->Wait(0));
    for (int k = 0; k < 5; ++k)
    {
        timers.Tick();
        EXPECT_EQ(player.GetCurrentFrame(), k + 1);
        EXPECT_TRUE(frame->Wait(WAIT_MS));
        auto lock = player.LockPicture();
        EXPECT_EQ(player.GetOutputKind(), VmvOutputKind::Rgb24);
        const std::vector<uint8_t> expected = Decoded(Jpeg(32, 16, k));
        EXPECT_EQ(std::memcmp(target.data(), expected.data(), expected.size()), 0) << k;
    }
    // After the last frame the reader ends the run and wakes the application.
    EXPECT_TRUE(WaitForEnd(player));
    EXPECT_EQ(player.GetCurrentFrame(), 5);
    EXPECT_EQ(player.GetLastError(), VMV_OK);
    player.Stop();
    EXPECT_FALSE(player.IsOpened());
    EXPECT_EQ(timers.live, 0);
    player.Stop(); // a second stop does nothing
}

TEST_F(VmvPlayerTest, AMovieWithSoundIsPacedByTheWaveOutBuffersAndQueuesItsTrack)
{
    // L = 735: 1470 mono samples a frame, one frame of the 22050 Hz mixer output per buffer.
    MovieOptions o;
    o.frames = 40;
    o.perFrame = 735;
    Sound sound;
    const std::vector<uint8_t> movie = JpegMovie(o, &sound);
    CVmvPlayer player;
    ASSERT_EQ(Open(player, movie), VMV_OK);
    EXPECT_TRUE(player.HasSound());
    CVmvEvent* frame = player.GetFrameEvent();
    std::vector<uint8_t> target(32 * 16 * 4, 0);
    ASSERT_EQ(player.Start(target.data(), VMV_START_BUFFER, 0, 16), VMV_OK);
    EXPECT_TRUE(player.HasSound());
    EXPECT_EQ(player.GetPcmBytesPerFrame(), 4u * 735u);
    int32_t stereo = -1, rate = 0;
    ASSERT_TRUE(player.GetSoundFormat(&stereo, &rate));
    EXPECT_EQ(stereo, 0);
    EXPECT_EQ(rate, 22050);
    // Start decoded frame 0 with the sound of frames 0 to 31.
    EXPECT_EQ(player.GetCurrentFrame(), 1);
    EXPECT_TRUE(frame->Wait(0));

    // Each frame of sound heard hands a buffer back: the sound thread decodes the next frame.
    std::vector<int16_t> heard;
    for (int k = 1; k < 40; ++k)
    {
        const std::vector<int16_t> out = Pull(1470);
        heard.insert(heard.end(), out.begin(), out.end());
        ASSERT_TRUE(WaitForFrame(player, k + 1)) << k;
        EXPECT_TRUE(frame->Wait(WAIT_MS));
    }
    // The mixer played the track as the codes decode (mono on both sides).
    size_t differences = 0;
    for (size_t i = 0; i < heard.size() / 2; ++i)
        differences += heard[2 * i] != sound.pcm[i] || heard[2 * i + 1] != sound.pcm[i];
    EXPECT_EQ(differences, 0u);
    EXPECT_TRUE(WaitForEnd(player));
    player.Stop();
    // The device is closed: nothing more is heard.
    const std::vector<int16_t> after = Pull(1470);
    EXPECT_EQ(std::count(after.begin(), after.end(), 0), long(after.size()));
}

TEST_F(VmvPlayerTest, FramesThatCannotBeDecodedEndPlaybackAndReleaseEveryWaiter)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> movie;
        int32_t error;
        bool loop = false;
    };
    const std::vector<uint8_t> good = Jpeg(32, 16, 0);
    std::vector<uint8_t> truncated = JpegMovie(MovieOptions());
    truncated.resize(truncated.size() - 40);
    std::vector<uint8_t> zero = Build(32, 16, {{VmvChunkOf("JP", 0, good)}, {VmvChunkOf("JP", 0, good)}});
    // Frame 1's size word becomes 0.
    const size_t second = 64 + (zero[64] | zero[65] << 8 | zero[66] << 16);
    std::memset(&zero[second], 0, 4);
    Case cases[] = {
        {"no picture", Build(32, 16, {{VmvChunkOf("JP", 0, good)}, {VmvChunkOf("AL", 0, {1, 2})}}), VMV_ERROR_NO_PICTURE},
        // "IX" pictures need the frame buffers of an output format; format 0 has none.
        {"IX under format 0", Build(32, 16, {{VmvChunkOf("JP", 0, good)}, {VmvChunkOf("IX", 0, std::vector<uint8_t>(64, 0))}}),
         VMV_ERROR_NO_PICTURE},
        {"damaged JPEG", Build(32, 16, {{VmvChunkOf("JP", 0, good)}, {VmvChunkOf("JP", 0, {0xFF, 0xD8, 1, 2, 3})}}),
         VMV_ERROR_NO_PICTURE},
        // A picture larger than the movie is not decoded into the movie-sized output.
        {"JPEG larger than the movie", Build(32, 16, {{VmvChunkOf("JP", 0, good)}, {VmvChunkOf("JP", 0, Jpeg(64, 16, 1))}}),
         VMV_ERROR_NO_PICTURE},
        {"file cut short", truncated, VMV_ERROR_READ},
        {"frame size 0", zero, VMV_ERROR_FRAME_SIZE},
        // While the movie loops a frame of size 0 is read as an empty frame, which has no picture.
        {"frame size 0 while looping", zero, VMV_ERROR_NO_PICTURE, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ManualTimers timers;
        CVmvPlayer player;
        ASSERT_EQ(Open(player, c.movie), VMV_OK);
        ASSERT_TRUE(player.SetLoop(c.loop));
        CVmvEvent* frame = player.GetFrameEvent();
        std::vector<uint8_t> target(32 * 16 * 4, 0);
        // A file that fails early may end before Start returns: Start then answers the error.
        const int32_t started = player.Start(target.data(), VMV_START_BUFFER, 0, 16);
        EXPECT_TRUE(started == VMV_OK || started == c.error) << started;
        for (int tick = 0; tick < 8 && player.IsRunning(); ++tick)
        {
            timers.Tick();
            if (c.error == VMV_ERROR_READ || c.error == VMV_ERROR_FRAME_SIZE)
                WaitForEnd(player);
        }
        EXPECT_TRUE(WaitForEnd(player));
        EXPECT_EQ(player.GetLastError(), c.error);
        // The application waiting for a frame is woken.
        EXPECT_TRUE(frame->Wait(0));
        test::OwnTimer stop;
        player.Stop();
        EXPECT_LT(stop.OwnMs(), 2000) << "besides " << stop.LagMs() << " ms of lag";
        EXPECT_FALSE(player.IsOpened());
    }
}

TEST_F(VmvPlayerTest, OpeningAndStartingAnswerTheLibrarysCodes)
{
    CVmvPlayer player;
    EXPECT_EQ(player.Attach(10000, 0, nullptr, nullptr), VMV_ERROR_VERSION);
    EXPECT_EQ(player.Attach(VMV_PLAYER_VERSION, 0, nullptr, nullptr), VMV_OK);
    EXPECT_EQ(player.Open("/no/such/movie.qmv", 0), VMV_ERROR_NOT_READY);
    std::vector<uint8_t> header(40, 0);
    EXPECT_EQ(Open(player, header), VMV_ERROR_READ);
    EXPECT_FALSE(player.IsOpened());
    uint8_t target[16];
    EXPECT_EQ(player.Start(target, VMV_START_BUFFER, 0, 16), VMV_ERROR_READ); // not opened
    EXPECT_FALSE(player.SetSource(VMV_SOURCE_ARCHIVE, nullptr));
    EXPECT_EQ(player.GetLastError(), VMV_ERROR_ARGUMENT);

    const std::vector<uint8_t> movie = JpegMovie(MovieOptions());
    ASSERT_EQ(Open(player, movie), VMV_OK);
    EXPECT_EQ(Open(player, movie), VMV_ERROR_NOT_READY); // already opened
    EXPECT_EQ(player.SetPixelFormat(24), VMV_ERROR_ARGUMENT);
    EXPECT_EQ(player.SetPixelFormat(32), VMV_OK);
    EXPECT_EQ(player.GetBytesPerPixel(), 4);
    EXPECT_FALSE(player.SetScreenMode(640));
    EXPECT_TRUE(player.SetScreenMode(0));
    // A start mode the player does not know, and a surface mode without a surface.
    EXPECT_EQ(player.Start(target, 3, 0, 16), VMV_ERROR_ARGUMENT);
    EXPECT_FALSE(player.IsOpened());
    ASSERT_EQ(Open(player, movie), VMV_OK);
    EXPECT_EQ(player.Start(nullptr, VMV_START_SURFACE, 0, 16), VMV_ERROR_DIRECTDRAW);
    EXPECT_FALSE(player.IsOpened());
    EXPECT_EQ(player.StartWindowed("/no/such/movie.qmv", nullptr, 0), VMV_ERROR_NOT_READY);
}

// A header announcing a picture larger than any output takes, or none at all (a side of 0), is
// refused as unreadable, before anything is sized from it, whatever the pixel format; the largest
// one opens.
TEST_F(VmvPlayerTest, AHeaderLargerThanAnyOutputIsRefusedBeforeAnythingIsSized)
{
    const struct
    {
        int width, height, format;
        int32_t code;
    } cases[] = {
        {40000, 20000, 16, VMV_ERROR_READ}, {40000, 20000, 0, VMV_ERROR_READ}, {4097, 16, 32, VMV_ERROR_READ},
        {16, 4097, 15, VMV_ERROR_READ},     {65535, 65535, 0, VMV_ERROR_READ}, {4096, 16, 16, VMV_OK},
        {16, 4096, 32, VMV_OK},      {0, 16, 16, VMV_ERROR_READ},       {16, 0, 0, VMV_ERROR_READ},
        {0, 0, 32, VMV_ERROR_READ},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " format " + std::to_string(c.format));
        const std::vector<uint8_t> movie = Build(c.width, c.height, {{VmvChunkOf("JP", 0, Jpeg(16, 16, 1))}});
        test::AllocationLimit limit(8u << 20);
        CVmvPlayer player;
        EXPECT_EQ(Open(player, movie, c.format), c.code);
        EXPECT_EQ(player.IsOpened(), c.code == VMV_OK);
        EXPECT_EQ(limit.LargestRefused(), 0u);
        player.Stop();
    }
}

TEST_F(VmvPlayerTest, AttachKeepsTheLibrariesGivenAndMakesItsOwnSoundLibraryWhenAskedTo)
{
    CVmvPlayer player;
    CSoundManager given;
    DirectDrawManager directDraw;
    // A wrong version attaches nothing.
    EXPECT_EQ(player.Attach(10000, VMV_ATTACH_SOUND, &given, &directDraw), VMV_ERROR_VERSION);
    EXPECT_EQ(player.GetSoundLibrary(), nullptr);
    EXPECT_EQ(player.GetDirectDraw(), nullptr);
    // Objects given are used, whatever the flags, and stay the caller's.
    EXPECT_EQ(player.Attach(VMV_PLAYER_VERSION, VMV_ATTACH_SOUND | VMV_ATTACH_DIRECTDRAW, &given, &directDraw), VMV_OK);
    EXPECT_EQ(player.GetSoundLibrary(), &given);
    EXPECT_FALSE(player.OwnsSoundLibrary());
    EXPECT_EQ(player.GetDirectDraw(), &directDraw);
    // Flag bit 0 without an object: the player's own library, initialised at the library's version.
    EXPECT_EQ(player.Attach(VMV_PLAYER_VERSION, VMV_ATTACH_SOUND, nullptr, nullptr), VMV_OK);
    ASSERT_NE(player.GetSoundLibrary(), nullptr);
    EXPECT_NE(player.GetSoundLibrary(), &given);
    EXPECT_TRUE(player.OwnsSoundLibrary());
    EXPECT_NE(player.GetSoundLibrary()->GetVersionText(), nullptr);
    EXPECT_EQ(player.GetDirectDraw(), nullptr);
    // No flags and no objects: nothing attached, the own library gone.
    EXPECT_EQ(player.Attach(VMV_PLAYER_VERSION, 0, nullptr, nullptr), VMV_OK);
    EXPECT_EQ(player.GetSoundLibrary(), nullptr);
    EXPECT_FALSE(player.OwnsSoundLibrary());
    // A player destroyed with its own library deletes it.
    CVmvPlayer owner;
    EXPECT_EQ(owner.Attach(VMV_PLAYER_VERSION, VMV_ATTACH_SOUND, nullptr, nullptr), VMV_OK);
    EXPECT_TRUE(owner.OwnsSoundLibrary());
    // The movie still plays through wave-out: the library takes no part in this build's playback.
    ManualTimers timers;
    const std::vector<uint8_t> movie = JpegMovie(MovieOptions());
    ASSERT_EQ(Open(owner, movie), VMV_OK);
    owner.GetFrameEvent();
    std::vector<uint8_t> target(32 * 16 * 4);
    ASSERT_EQ(owner.Start(target.data(), VMV_START_BUFFER, 0, 16), VMV_OK);
    for (int i = 0; i < 6; ++i)
        timers.Tick();
    EXPECT_TRUE(WaitForEnd(owner));
    EXPECT_EQ(owner.GetLastError(), VMV_OK);
    owner.Stop();
}

TEST_F(VmvPlayerTest, SettingsFollowTheirRules)
{
    ManualTimers timers;
    MovieOptions o;
    o.frames = 6;
    const std::vector<uint8_t> movie = JpegMovie(o);
    CVmvPlayer player;
    ASSERT_EQ(Open(player, movie), VMV_OK);
    // Volume 0 to 99; 100 is refused and changes nothing.
    EXPECT_TRUE(player.SetVolume(99));
    EXPECT_FALSE(player.SetVolume(100));
    EXPECT_EQ(player.GetVolume(), 99);
    EXPECT_FALSE(player.SetTrack(1)); // one track
    EXPECT_TRUE(player.SetTrack(0));
    EXPECT_TRUE(player.SetFrameLimit(4));
    EXPECT_EQ(player.GetFrameCount(), 4);
    std::vector<uint8_t> target(32 * 16 * 4);
    player.GetFrameEvent();
    ASSERT_EQ(player.Start(target.data(), VMV_START_BUFFER, 0, 16), VMV_OK);
    EXPECT_FALSE(player.SetTrack(0)); // not while running
    // Pause then resume restarts the timer with the same period.
    player.Pause();
    EXPECT_EQ(timers.live, 0);
    player.Resume();
    ASSERT_EQ(timers.periods.size(), 2u);
    EXPECT_EQ(timers.periods[1], timers.periods[0]);
    EXPECT_TRUE(player.SetRate(30.0f));
    EXPECT_NEAR(timers.periods.back(), 1000.0 / 30.0, 1e-6);
    for (int i = 0; i < 6; ++i)
        timers.Tick();
    EXPECT_TRUE(WaitForEnd(player));
    EXPECT_EQ(player.GetCurrentFrame(), 4); // the frame limit
    player.Stop();
}

TEST_F(VmvPlayerTest, TracksAreReadFromTheirReversedIndexAndRateAndVolumeReachTheDevice)
{
    // Three tracks: track 0 in "AA" index 2, track 2 in index 0, each a tone of its own.
    const int frames = 3;
    const Sound tones[3] = {Tone(frames, 100, false, 22050, 300.0), Tone(frames, 100, false, 22050, 900.0),
                            Tone(frames, 100, false, 22050, 2000.0)};
    CVmvWriter writer(32, 16);
    writer.SetHasSound(true);
    writer.SetTrackCount(3);
    for (int k = 0; k < frames; ++k)
    {
        std::vector<VmvChunkOut> chunks = {VmvChunkOf("JP", 0, Jpeg(32, 16, k))};
        for (int t = 0; t < 3; ++t)
            chunks.push_back(VmvChunkOf("AA", uint8_t(2 - t), k == 0 ? tones[t].first : tones[t].later[size_t(k - 1)]));
        writer.AddFrame(chunks);
    }
    const std::vector<uint8_t> movie = writer.Finish();
    for (int track = 0; track < 3; ++track)
    {
        SCOPED_TRACE(track);
        CVmvPlayer player;
        ASSERT_EQ(Open(player, movie), VMV_OK);
        ASSERT_TRUE(player.SetTrack(track));
        EXPECT_FALSE(player.SetTrack(3));
        std::vector<uint8_t> target(32 * 16 * 4);
        player.GetFrameEvent();
        ASSERT_EQ(player.Start(target.data(), VMV_START_BUFFER, 0, 16), VMV_OK);
        const std::vector<int16_t> out = Pull(200 * 4);
        size_t differences = 0;
        for (size_t i = 0; i < 800; ++i)
            differences += out[2 * i] != tones[track].pcm[i];
        EXPECT_EQ(differences, 0u);
        EXPECT_TRUE(player.SetVolume(50));
        EXPECT_TRUE(player.SetRate(2.0f * player.GetFps()));
        player.Stop();
    }
}

TEST_F(VmvPlayerTest, XvPicturesKeepTheirPlanesAndALaterJpPictureIsNotTakenForOne)
{
    // Chroma planes of odd width and height (18 x 14) as well as even ones.
    const struct
    {
        int w, h;
    } sizes[] = {{32, 16}, {18, 14}};
    for (const auto& size : sizes)
    {
        const int w = size.w, h = size.h;
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        ManualTimers timers;
        CVmvXvidEncoder encoder;
        ASSERT_TRUE(encoder.Create(w, h, 15, 1));
        std::vector<std::vector<VmvChunkOut>> frames;
        for (int k = 0; k < 2; ++k)
        {
            std::vector<uint32_t> pixels(size_t(w) * h, 0x00C02040u);
            std::vector<uint8_t> payload;
            ASSERT_TRUE(encoder.Encode(pixels.data(), payload));
            frames.push_back({VmvChunkOf("XV", 0, payload)});
        }
        frames.push_back({VmvChunkOf("JP", 0, Jpeg(w, h, 2))});
        const std::vector<uint8_t> movie = Build(w, h, frames);
        CVmvPlayer player;
        ASSERT_EQ(Open(player, movie), VMV_OK);
        player.GetFrameEvent();
        std::vector<uint8_t> target(size_t(w) * h * 4);
        ASSERT_EQ(player.Start(target.data(), VMV_START_BUFFER, 0, 16), VMV_OK);
        timers.Tick();
        timers.Tick();
        {
            auto lock = player.LockPicture();
            ASSERT_EQ(player.GetOutputKind(), VmvOutputKind::Yuv);
            ASSERT_NE(player.GetDecoderImage().plane[0], nullptr);
            std::vector<uint32_t> bgra(size_t(w) * h);
            ASSERT_TRUE(VmvConvertYuv(player.GetDecoderImage(), w, h, VmvRgbFormat::Bgra32,
                                      reinterpret_cast<uint8_t*>(bgra.data()), w * 4));
            for (const size_t at : {size_t(h / 2) * w + w / 2, size_t(h - 1) * w + (w - 1), size_t(0)})
            {
                const uint32_t p = bgra[at];
                EXPECT_NEAR(int(p >> 16 & 0xFF), 0xC0, 16) << at;
                EXPECT_NEAR(int(p >> 8 & 0xFF), 0x20, 16) << at;
                EXPECT_NEAR(int(p & 0xFF), 0x40, 16) << at;
            }
        }
        timers.Tick();
        timers.Tick();
        {
            auto lock = player.LockPicture();
            EXPECT_EQ(player.GetOutputKind(), VmvOutputKind::Rgb24);
            EXPECT_EQ(player.GetDecoderImage().plane[0], nullptr);
        }
        EXPECT_TRUE(WaitForEnd(player));
        EXPECT_EQ(player.GetLastError(), VMV_OK);
        player.Stop();
    }
}

TEST_F(VmvPlayerTest, StoppingOrDestroyingWhilePlayingEndsEveryThread)
{
    // Real timers and sound pulled on another thread: the stop lands at any point of playback.
    MovieOptions o;
    o.frames = 60;
    o.perFrame = 50;
    const std::vector<uint8_t> withSound = JpegMovie(o);
    o.perFrame = 0;
    o.period = 1; // 200 frames a second
    const std::vector<uint8_t> silent = JpegMovie(o);
    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE(round);
        std::atomic<bool> pulling{true};
        std::thread mixer([&] {
            while (pulling)
            {
                Pull(64);
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
        auto player = std::make_unique<CVmvPlayer>();
        ASSERT_EQ(Open(*player, round % 2 ? withSound : silent), VMV_OK);
        CVmvEvent* frame = player->GetFrameEvent();
        std::vector<uint8_t> target(32 * 16 * 4);
        ASSERT_EQ(player->Start(target.data(), VMV_START_BUFFER, 0, 4), VMV_OK);
        frame->Wait(10 * (round % 3));
        {
            // The application reads the picture meanwhile.
            auto lock = player->LockPicture();
            volatile uint8_t first = target[0];
            (void)first;
        }
        if (round < 4)
            player->Stop();
        player.reset(); // the destructor stops what still runs
        pulling = false;
        mixer.join();
    }
}

TEST_F(VmvPlayerTest, ALoopingMovieStartsAgainAtItsFirstFrame)
{
    ManualTimers timers;
    MovieOptions o;
    o.frames = 3;
    const std::vector<uint8_t> movie = JpegMovie(o);
    CVmvPlayer player;
    ASSERT_EQ(Open(player, movie), VMV_OK);
    ASSERT_TRUE(player.SetLoop(true));
    std::vector<uint8_t> target(32 * 16 * 4);
    player.GetFrameEvent();
    ASSERT_EQ(player.Start(target.data(), VMV_START_BUFFER, 0, 16), VMV_OK);
    timers.Tick();
    for (int k = 0; k < 7; ++k)
    {
        timers.Tick();
        ASSERT_TRUE(WaitForFrame(player, (k + 1) % 3 == 0 ? 0 : (k + 1) % 3)) << k;
        EXPECT_EQ(player.GetCurrentFrame(), (k + 1) % 3) << k;
    }
    EXPECT_TRUE(player.IsRunning());
    auto lock = player.LockPicture();
    const std::vector<uint8_t> expected = Decoded(Jpeg(32, 16, 0)); // the 7th picture is frame 0 again
    EXPECT_EQ(std::memcmp(target.data(), expected.data(), expected.size()), 0);
    lock.unlock();
    player.Stop();
}

TEST_F(VmvPlayerTest, ALoopingMovieThatFitsInTheRingIsReadOnce)
{
    ManualTimers timers;
    MovieOptions o;
    o.frames = 3;
    std::vector<uint8_t> movie = JpegMovie(o);
    CVmvPlayer player;
    ASSERT_EQ(Open(player, movie), VMV_OK);
    ASSERT_TRUE(player.SetLoop(true));
    std::vector<uint8_t> target(32 * 16 * 4);
    player.GetFrameEvent();
    ASSERT_EQ(player.Start(target.data(), VMV_START_BUFFER, 0, 16), VMV_OK);
    ASSERT_TRUE(WaitForFrameRead(player, 3));
    // The whole movie is in the ring: what the source holds now is never read again.
    std::fill(movie.begin() + 64, movie.end(), uint8_t(0));
    timers.Tick();
    for (int k = 0; k < 8; ++k)
    {
        timers.Tick();
        ASSERT_TRUE(WaitForFrame(player, (k + 1) % 3)) << k;
        EXPECT_EQ(player.GetCurrentFrame(), (k + 1) % 3) << k;
        auto lock = player.LockPicture();
        const std::vector<uint8_t> expected = Decoded(Jpeg(32, 16, k % 3));
        EXPECT_EQ(std::memcmp(target.data(), expected.data(), expected.size()), 0) << k;
    }
    EXPECT_TRUE(player.IsRunning());
    EXPECT_EQ(player.GetLastError(), VMV_OK);
    EXPECT_EQ(player.GetFramesRead(), 3u);
    player.Stop();
}

TEST_F(VmvPlayerTest, ALoopingMovieWhoseFirstSoundChunkCannotBeSavedEndsWithError1)
{
    MovieOptions o;
    o.frames = 4;
    o.perFrame = 735;
    const std::vector<uint8_t> movie = JpegMovie(o);
    CVmvPlayer player;
    ASSERT_EQ(Open(player, movie), VMV_OK);
    ASSERT_TRUE(player.SetLoop(true));
    CVmvEvent* frame = player.GetFrameEvent();
    std::vector<uint8_t> target(32 * 16 * 4);
    int32_t started;
    size_t refused;
    {
        // The copy of the first chunk (its header and 32 slices of 735 bytes) is the one
        // allocation of that size.
        test::AllocationRefusal refusal(32 + 32 * 735);
        started = player.Start(target.data(), VMV_START_BUFFER, 0, 16);
        refused = refusal.Refused();
    }
    EXPECT_GE(refused, 1u);
    EXPECT_EQ(started, VMV_ERROR_MEMORY);
    EXPECT_EQ(player.GetLastError(), VMV_ERROR_MEMORY);
    EXPECT_TRUE(WaitForEnd(player));
    EXPECT_TRUE(frame->Wait(0));
    test::OwnTimer stop;
    player.Stop();
    EXPECT_LT(stop.OwnMs(), 2000) << "besides " << stop.LagMs() << " ms of lag";
    EXPECT_FALSE(player.IsOpened());
}

TEST_F(VmvPlayerTest, AnXvStreamSmallerThanTheMovieIsNotConvertedAtTheMoviesSize)
{
    ManualTimers timers;
    CVmvXvidEncoder encoder;
    ASSERT_TRUE(encoder.Create(16, 16, 15, 1));
    std::vector<uint32_t> pixels(16 * 16, 0x00808080u);
    std::vector<uint8_t> first, second;
    ASSERT_TRUE(encoder.Encode(pixels.data(), first));
    ASSERT_TRUE(encoder.Encode(pixels.data(), second));
    // The header says 32 x 32; the stream's pictures are 16 x 16.
    const std::vector<uint8_t> movie = Build(32, 32, {{VmvChunkOf("XV", 0, first)}, {VmvChunkOf("XV", 0, second)}});
    CVmvPlayer player;
    ASSERT_EQ(Open(player, movie), VMV_OK);
    player.GetFrameEvent();
    std::vector<uint8_t> target(32 * 32 * 4);
    ASSERT_EQ(player.Start(target.data(), VMV_START_BUFFER, 0, 16), VMV_OK);
    for (int i = 0; i < 3; ++i)
        timers.Tick();
    EXPECT_TRUE(WaitForEnd(player));
    EXPECT_EQ(player.GetLastError(), VMV_ERROR_NO_PICTURE);
    auto lock = player.LockPicture();
    EXPECT_EQ(player.GetDecoderImage().plane[0], nullptr);
    lock.unlock();
    player.Stop();
}

// A stream may announce the movie's picture in whole macroblocks, no more: a larger stream (however
// small beside the largest movie) is refused at its header, never decoded and cut to the movie.
TEST_F(VmvPlayerTest, AnXvStreamLargerThanTheMovieIsRefused)
{
    const struct
    {
        int movieWidth, movieHeight, streamWidth, streamHeight;
        bool plays;
    } cases[] = {
        {32, 32, 64, 64, false}, {32, 32, 48, 32, false}, {18, 14, 48, 16, false},
        {18, 14, 32, 32, false}, {18, 14, 32, 16, true},  {32, 32, 32, 32, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.streamWidth) + "x" + std::to_string(c.streamHeight) + " in a movie of " +
                     std::to_string(c.movieWidth) + "x" + std::to_string(c.movieHeight));
        ManualTimers timers;
        CVmvXvidEncoder encoder;
        ASSERT_TRUE(encoder.Create(c.streamWidth, c.streamHeight, 15, 1));
        std::vector<uint32_t> pixels(size_t(c.streamWidth) * size_t(c.streamHeight), 0x00808080u);
        std::vector<uint8_t> first, second;
        ASSERT_TRUE(encoder.Encode(pixels.data(), first));
        ASSERT_TRUE(encoder.Encode(pixels.data(), second));
        const std::vector<uint8_t> movie =
            Build(c.movieWidth, c.movieHeight, {{VmvChunkOf("XV", 0, first)}, {VmvChunkOf("XV", 0, second)}});
        CVmvPlayer player;
        ASSERT_EQ(Open(player, movie), VMV_OK);
        player.GetFrameEvent();
        std::vector<uint8_t> target(size_t(c.movieWidth) * size_t(c.movieHeight) * 4);
        const int32_t started = player.Start(target.data(), VMV_START_BUFFER, 0, 16);
        for (int i = 0; i < 3; ++i)
            timers.Tick();
        EXPECT_TRUE(WaitForEnd(player));
        EXPECT_EQ(player.GetLastError(), c.plays ? VMV_OK : VMV_ERROR_NO_PICTURE) << "started " << started;
        auto lock = player.LockPicture();
        EXPECT_EQ(player.GetDecoderImage().plane[0] != nullptr, c.plays);
        lock.unlock();
        player.Stop();
    }
}

TEST_F(VmvPlayerTest, ASoundChunkShorterThanItsSliceLeavesTheRestSilent)
{
    const Sound s = Tone(2, 40, false);
    CVmvSoundStream stream;
    ASSERT_TRUE(stream.Open(s.first.data(), uint32_t(s.first.size())));
    EXPECT_EQ(stream.BytesPerFrame(), 40u);
    std::vector<uint8_t> lead(32 * 160), slice(160, 0xEE);
    ASSERT_TRUE(stream.DecodeFirst(s.first.data(), uint32_t(s.first.size()), lead.data(), uint32_t(lead.size())));
    EXPECT_EQ(std::memcmp(lead.data(), s.pcm.data(), lead.size()), 0);
    // 10 of the 40 bytes: 20 samples decoded, the other 60 silent, nothing read past the chunk.
    const std::vector<uint8_t> cut(s.later[0].begin(), s.later[0].begin() + 10);
    ASSERT_TRUE(stream.Decode(cut.data(), uint32_t(cut.size()), slice.data(), uint32_t(slice.size())));
    EXPECT_EQ(std::memcmp(slice.data(), s.pcm.data() + 32 * 80, 40), 0);
    EXPECT_EQ(std::count(slice.begin() + 40, slice.end(), 0), 120);
    // No chunk: silence, the stream where it was.
    ASSERT_TRUE(stream.Decode(nullptr, 0, slice.data(), uint32_t(slice.size())));
    EXPECT_EQ(std::count(slice.begin(), slice.end(), 0), 160);
}

TEST_F(VmvPlayerTest, TwoPlayersPlayAndEndApart)
{
    ManualTimers timers;
    MovieOptions o;
    o.period = 0; // 15 frames a second
    o.frames = 2;
    const std::vector<uint8_t> shortMovie = JpegMovie(o);
    o.frames = 6;
    const std::vector<uint8_t> longMovie = JpegMovie(o);
    CVmvPlayer first, second;
    ASSERT_EQ(Open(first, shortMovie), VMV_OK);
    ASSERT_EQ(Open(second, longMovie), VMV_OK);
    CVmvEvent* a = first.GetFrameEvent();
    CVmvEvent* b = second.GetFrameEvent();
    ASSERT_NE(a, b);
    std::vector<uint8_t> ta(32 * 16 * 4), tb(32 * 16 * 4);
    ASSERT_EQ(first.Start(ta.data(), VMV_START_BUFFER, 0, 16), VMV_OK);
    ASSERT_EQ(second.Start(tb.data(), VMV_START_BUFFER, 0, 16), VMV_OK);
    // The timer keeps the exact period; the whole-ms figure is what the player reports.
    EXPECT_NEAR(timers.periods[0], 1000.0 / 15.0, 1e-3);
    EXPECT_EQ(first.GetTimerPeriod(), 66);
    for (int i = 0; i < 3; ++i)
        timers.Tick();
    EXPECT_TRUE(WaitForEnd(first));
    EXPECT_TRUE(second.IsRunning());
    EXPECT_EQ(second.GetCurrentFrame(), 2);
    first.Stop();
    EXPECT_TRUE(second.IsRunning());
    for (int i = 0; i < 4; ++i)
        timers.Tick();
    EXPECT_TRUE(WaitForEnd(second));
    EXPECT_EQ(second.GetCurrentFrame(), 6);
    second.Stop();
}
