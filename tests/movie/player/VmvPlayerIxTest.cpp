// The movie player's "IX" pictures under a pixel format: the two frame buffers that take turns as
// the reference, the screen modes' zoom, and the "AL" masks merged through the mask callback.
#include "movie/MovieTestSupport.h"

#include "display/PixelRows.h"
#include "movie/ix/IxEncoder.h"
#include "movie/player/VmvPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

using namespace movietest;

namespace
{
// Upper bound, in milliseconds, for WaitForEnd.
constexpr uint32_t WAIT_MS = 5000;

// The movie bytes are passed as the "name" along with their size, since the source is set to
// memory first.
int32_t OpenMemory(CVmvPlayer& player, const std::vector<uint8_t>& movie, int32_t format)
{
    player.SetSource(VMV_SOURCE_MEMORY);
    return player.Open(reinterpret_cast<const char*>(movie.data()), format, movie.size());
}

// Polls every 200 microseconds and pumps no messages, which is enough for buffer output. It
// returns false if playback is still running after WAIT_MS.
bool WaitForEnd(CVmvPlayer& player)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
    while (player.IsRunning() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return !player.IsRunning();
}

// Pictures that change little from one to the next, so that the later frames copy most of their
// blocks from the reference: a gradient with a bright square that moves by 8 pixels a frame.
std::vector<uint32_t> Picture(int width, int height, int k)
{
    // The background has red (x*4)&0xFF, green (y*12)&0xFF and blue 0x40, so pixel x 10, y 2 is
    // 0x281840. The square covers columns 8k to 8k+7 of rows 0 to 7; for k = 2 that is columns 16
    // to 23.
    std::vector<uint32_t> p(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const bool square = x >= 8 * k && x < 8 * k + 8 && y < 8;
            p[size_t(y) * width + x] =
                square ? 0x00F0E0D0u : uint32_t((x * 4) & 0xFF) << 16 | uint32_t((y * 12) & 0xFF) << 8 | 0x40u;
        }
    return p;
}

// An IX movie of the pictures and, for each frame, the picture the writer's model says the
// player shows.
struct IxMovie
{
    std::vector<uint8_t> file;
    std::vector<std::vector<uint8_t>> shown;
};

IxMovie MakeIxMovie(IxFormat format, int width, int height, int frames,
                    const std::vector<uint8_t>& mask = std::vector<uint8_t>())
{
    IxMovie m;
    // One encoder codes every frame, so each frame is coded against the one before. After each
    // Encode, shown keeps the writer's picture, which is the exact bytes the player is expected to
    // output.
    CIxEncoder encoder(format, width, height);
    std::vector<std::vector<VmvChunkOut>> chunks;
    for (int k = 0; k < frames; ++k)
    {
        const std::vector<uint32_t> picture = Picture(width, height, k);
        const std::vector<uint8_t> payload = encoder.Encode(picture.data());
        EXPECT_FALSE(payload.empty());
        std::vector<VmvChunkOut> frame = {VmvChunkOf("IX", 0, payload)};
        // When a mask is given, every frame carries it as an "AL" chunk after the "IX" chunk.
        if (!mask.empty())
            frame.push_back(VmvChunkOf("AL", 0, mask));
        chunks.push_back(frame);
        m.shown.push_back(encoder.Writer().Picture());
    }
    m.file = Build(width, height, chunks);
    return m;
}

// The enum's value is passed as the player's format number. Rgb32 takes 4 bytes a pixel and the
// 16-bit formats take 2.
int32_t FormatOf(IxFormat format) { return int32_t(format); }
int BytesOf(IxFormat format) { return format == IxFormat::Rgb32 ? 4 : 2; }
} // namespace

TEST(VmvPlayerIx, PicturesAlternateBetweenTheTwoFrameBuffersEachTheReferenceOfTheNext)
{
    for (IxFormat format : {IxFormat::Rgb555, IxFormat::Rgb565, IxFormat::Rgb32})
    {
        SCOPED_TRACE(FormatOf(format));
        const int w = 32, h = 16, frames = 4;
        const IxMovie movie = MakeIxMovie(format, w, h, frames);
        ManualTimers timers;
        CVmvPlayer player;
        ASSERT_EQ(OpenMemory(player, movie.file, FormatOf(format)), VMV_OK);
        EXPECT_EQ(player.GetBytesPerPixel(), BytesOf(format));
        player.GetFrameEvent();
        // The target is sized for 4 bytes a pixel and filled with 0xAB, so output that is never
        // written cannot match the expected picture by chance.
        std::vector<uint8_t> target(size_t(w) * h * 4, 0xAB);
        ASSERT_EQ(player.Start(target.data(), VMV_START_BUFFER, 0, 16), VMV_OK);
        // The first Tick after Start does not yet deliver frame k; frame k is current after k+2
        // ticks, checked as GetCurrentFrame == k+1.
        timers.Tick();
        const size_t bytes = size_t(w) * h * size_t(BytesOf(format));
        for (int k = 0; k < frames; ++k)
        {
            timers.Tick();
            ASSERT_EQ(player.GetCurrentFrame(), k + 1) << player.GetLastError();
            auto lock = player.LockPicture();
            EXPECT_EQ(player.GetOutputKind(), VmvOutputKind::Native);
            // Only the first w*h*bytes bytes are compared, since the 16-bit formats fill half of
            // the target.
            EXPECT_EQ(std::memcmp(target.data(), movie.shown[size_t(k)].data(), bytes), 0) << k;
        }
        EXPECT_TRUE(WaitForEnd(player));
        EXPECT_EQ(player.GetLastError(), VMV_OK);
        player.Stop();
    }
}

TEST(VmvPlayerIx, AScreenModeZoomsEachPictureAndKeepsItAsTheNextReference)
{
    struct Case
    {
        int mode;
        IxFormat format;
        void (*zoom)(const void*, void*, int32_t, int32_t);
        int displayWidth, displayHeight;
    } cases[] = {
        {800, IxFormat::Rgb32, ZoomTo800_32, 800, 600},
        {800, IxFormat::Rgb565, ZoomTo800_565, 800, 600},
        {1024, IxFormat::Rgb555, ZoomTo1024_555, 1024, 768},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(FormatOf(c.format)));
        const int w = 640, h = 40, frames = 3;
        const IxMovie movie = MakeIxMovie(c.format, w, h, frames);
        ManualTimers timers;
        CVmvPlayer player;
        // The movie is opened with format 0; the screen mode and pixel format are set afterwards,
        // before Start.
        ASSERT_EQ(OpenMemory(player, movie.file, 0), VMV_OK);
        ASSERT_TRUE(player.SetScreenMode(c.mode));
        ASSERT_EQ(player.SetPixelFormat(FormatOf(c.format)), VMV_OK);
        player.GetFrameEvent();
        const size_t bytes = size_t(c.displayWidth) * c.displayHeight * size_t(BytesOf(c.format));
        std::vector<uint8_t> target(size_t(c.displayWidth) * c.displayHeight * 4, 0);
        ASSERT_EQ(player.Start(target.data(), VMV_START_BUFFER, 0, 16), VMV_OK);
        timers.Tick();
        for (int k = 0; k < frames; ++k)
        {
            timers.Tick();
            ASSERT_EQ(player.GetCurrentFrame(), k + 1) << player.GetLastError();
            std::vector<uint8_t> expected(target.size(), 0);
            // The expected output is the writer's 640x40 picture passed through the same zoom
            // function, with the picture height and the display width. The picture size then
            // reports the display size, not the movie's.
            c.zoom(movie.shown[size_t(k)].data(), expected.data(), h, c.displayWidth);
            auto lock = player.LockPicture();
            EXPECT_EQ(player.GetPictureWidth(), c.displayWidth);
            EXPECT_EQ(player.GetPictureHeight(), c.displayHeight);
            EXPECT_EQ(std::memcmp(target.data(), expected.data(), bytes), 0) << k;
        }
        EXPECT_TRUE(WaitForEnd(player));
        EXPECT_EQ(player.GetLastError(), VMV_OK);
        player.Stop();
    }
}

namespace
{
// Shared with OnMask: the output buffer, the colour written behind the picture, each stage
// reported, the mask bytes from stage 0, whether every stage 1 pointer was the output buffer, and
// the last record.
struct MaskWatch
{
    std::vector<uint8_t>* target = nullptr;
    uint32_t behind = 0;
    std::vector<int32_t> stages;
    std::vector<uint8_t> mask;
    bool stage1IsTarget = true;
    VmvMaskRecord record;
};

// At stage 0 it keeps the mask and fills the whole output with the behind colour, 4 bytes at a
// time, so the merge has a known background. At stage 1 it only checks that the data pointer is
// the output buffer.
void OnMask(const uint8_t* data, int32_t stage, VmvMaskRecord* record, void* user)
{
    auto* watch = static_cast<MaskWatch*>(user);
    watch->stages.push_back(stage);
    watch->record = *record;
    if (stage == 0)
    {
        // The application puts what is behind the picture into the output.
        watch->mask.assign(data, data + record->maskSize);
        for (size_t i = 0; i + 4 <= watch->target->size(); i += 4)
            std::memcpy(watch->target->data() + i, &watch->behind, 4);
    }
    else
        watch->stage1IsTarget = watch->stage1IsTarget && data == watch->target->data();
}
} // namespace

TEST(VmvPlayerIx, AMaskCallbackSeesEachMaskAndTheMaskIsMergedOverWhatIsBehind)
{
    const int w = 32, h = 16, frames = 2;
    // 10 pixels keep what is behind, 10 show the picture, 100 blend half way; the rest is not
    // reached by the mask and shows the picture.
    const std::vector<uint8_t> mask = {9, 0, 9, 31, 99, 16};
    const IxMovie movie = MakeIxMovie(IxFormat::Rgb32, w, h, frames, mask);
    ManualTimers timers;
    CVmvPlayer player;
    ASSERT_EQ(OpenMemory(player, movie.file, 32), VMV_OK);
    std::vector<uint8_t> target(size_t(w) * h * 4, 0);
    MaskWatch watch;
    watch.target = &target;
    watch.behind = 0x00204060u;
    ASSERT_TRUE(player.SetMaskCallback(OnMask, &watch));
    player.GetFrameEvent();
    ASSERT_EQ(player.Start(target.data(), VMV_START_BUFFER, 0, 16), VMV_OK);
    // Changing the callback is refused while playback runs.
    EXPECT_FALSE(player.SetMaskCallback(nullptr, nullptr)); // not while running
    timers.Tick();
    for (int k = 0; k < frames; ++k)
    {
        timers.Tick();
        ASSERT_EQ(player.GetCurrentFrame(), k + 1) << player.GetLastError();
        auto lock = player.LockPicture();
        const uint8_t* picture = movie.shown[size_t(k)].data();
        for (int i = 0; i < w * h; ++i)
        {
            uint32_t got, source;
            std::memcpy(&got, target.data() + 4 * i, 4);
            std::memcpy(&source, picture + 4 * i, 4);
            uint32_t expected = source;
            if (i < 10)
                expected = watch.behind;
            else if (i >= 20 && i < 120)
            {
                expected = 0;
                // Each byte blends as s*16/31 + d*15/31 with integer division. For s 0xF0 and d
                // 0x60 that is 123 + 46 = 169.
                for (int shift = 0; shift < 32; shift += 8)
                {
                    const uint32_t s = source >> shift & 0xFF, d = watch.behind >> shift & 0xFF;
                    expected |= (s * 16 / 31 + d * 15 / 31) << shift;
                }
            }
            ASSERT_EQ(got, expected) << "frame " << k << " pixel " << i;
        }
    }
    // Each frame reports stage 0 and then stage 1, in that order.
    EXPECT_EQ(watch.stages, (std::vector<int32_t>{0, 1, 0, 1}));
    EXPECT_EQ(watch.mask, mask);
    EXPECT_TRUE(watch.stage1IsTarget);
    EXPECT_EQ(watch.record.pitch, w * 4);
    EXPECT_EQ(watch.record.width, w);
    EXPECT_EQ(watch.record.height, h);
    EXPECT_EQ(watch.record.bytesPerPixel, 4);
    EXPECT_EQ(watch.record.maskSize, mask.size());
    EXPECT_TRUE(WaitForEnd(player));
    player.Stop();

    // Without a mask callback the "AL" chunks are not read: the pictures are copied whole.
    CVmvPlayer plain;
    ASSERT_EQ(OpenMemory(plain, movie.file, 32), VMV_OK);
    plain.GetFrameEvent();
    std::fill(target.begin(), target.end(), uint8_t(0));
    // The target is cleared first, so any "AL" mask applied would differ from the whole picture.
    ASSERT_EQ(plain.Start(target.data(), VMV_START_BUFFER, 0, 16), VMV_OK);
    timers.Tick();
    timers.Tick();
    ASSERT_EQ(plain.GetCurrentFrame(), 1);
    {
        auto lock = plain.LockPicture();
        EXPECT_EQ(std::memcmp(target.data(), movie.shown[0].data(), size_t(w) * h * 4), 0);
    }
    plain.Stop();
}

TEST(VmvPlayerIx, TheMaskMergeBlendsEveryChannelOfEachFormat)
{
    VmvMaskTables tables;
    VmvBuildMaskTables(tables);
    struct Case
    {
        int32_t format;
        uint32_t source, behind;
        uint8_t level;
        uint32_t merged;
    } cases[] = {
        {16, 0xF800, 0x07E0, 0, 0x07E0},
        {16, 0xF800, 0x07E0, 31, 0xF800},
        // Red 31 x 16 / 31 = 16; green 63 x 15 / 31 = 30.
        {16, 0xF800, 0x07E0, 16, 16u << 11 | 30u << 5},
        {15, 0x7C00, 0x001F, 16, 16u << 10 | 15u},
        {15, 0x7FFF, 0x7FFF, 7, 0x7FFF}, // 31 x 7 / 31 + 31 x 24 / 31 = 7 + 24
        // Red 255 x 16 / 31 = 131; blue 255 x 15 / 31 = 123.
        {32, 0x00FF0000, 0x000000FF, 16, 0x0083007B},
        // Levels above 31 count as 31.
        {32, 0x00123456, 0x00ABCDEF, 200, 0x00123456},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.format) + " level " + std::to_string(c.level));
        const int bytes = c.format == 32 ? 4 : 2;
        uint8_t source[4 * 3], destination[4 * 3];
        for (int i = 0; i < 3; ++i)
        {
            std::memcpy(source + i * bytes, &c.source, size_t(bytes));
            std::memcpy(destination + i * bytes, &c.behind, size_t(bytes));
        }
        // A run of 2 then a run of 5 cut at the third and last pixel.
        const uint8_t mask[] = {1, c.level, 4, 0, 9};
        // Three pixels are merged in place into the destination. The trailing 9 has no level, and
        // the run it starts is cut at the third pixel, which then stays at level 0 and keeps what
        // is behind.
        VmvMergeMask(mask, sizeof mask, source, destination, 3, c.format, tables);
        uint32_t first = 0, second = 0, third = 0;
        std::memcpy(&first, destination, size_t(bytes));
        std::memcpy(&second, destination + bytes, size_t(bytes));
        std::memcpy(&third, destination + 2 * bytes, size_t(bytes));
        EXPECT_EQ(first, c.merged);
        EXPECT_EQ(second, c.merged);
        EXPECT_EQ(third, c.behind);
    }
}
