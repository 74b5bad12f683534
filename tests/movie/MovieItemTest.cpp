// The movie object and the movie item on a small 32-bit back buffer: placement at the movie's own
// size, pictures drawn with black borders, subtitles, the end of the movie, and the movies that
// cannot be played.
#include "MovieTestSupport.h"

#include "display/DisplayFixture.h"

#include "core/Core.h"
#include "display/Draw.h"
#include "display/FontManager.h"
#include "math3d/Camera.h"
#include "movie/Movie.h"
#include "movie/MovieItem.h"
#include "movie/SubTitles.h"
#include "movie/VmvMovie.h"
#include "movie/player/VmvPlayer.h"
#include "platform/jpeg/Jpeg.h"
#include "resources/FileManager.h"
#include "scene/TxtItem.h"
#include "support/TestSupport.h"

#include <cstring>

using namespace movietest;

namespace
{
class MovieItemTest : public test::DisplayTest
{
protected:
    void SetUp() override
    {
        test::DisplayTest::SetUp();
        auto driver = EnumerateDirectDrawDrivers();
        ASSERT_NE(driver, GetDriverListEnd());
        CDirectDraw::Driver(*driver);
        core = CCore::GetCore();
        core->SetScreenWidth(128);
        core->SetScreenHeight(96);
        core->SetScreenFormat(CPixelFormat::FromId(PF_A8R8G8B8));
        core->GetPageCamera().SetViewport(CScreenRect(0, 0, 127, 95));
        GetBackBuffer().Initialize(128, 96, core->GetScreenFormat(), DDS_SYSTEM_MEMORY);
        // The subtitle's text item lays its text out with the core's fonts.
        static const FontRecord fonts[] = {{"Arial", -12, 400, 0}};
        core->GetFontManager()->SetScreenSize(128, 96);
        ASSERT_TRUE(core->GetFontManager()->CreateFonts(1, fonts, 0));
        test::MakeDirs(dir / "CMN/CMN/Video");
        core->GetFileManager()->SetDevMode(true);
        core->GetFileManager()->SetRootPath((dir.Path() + "/").c_str());
        Clear(GetBackBuffer(), 0xFF808080);
    }
    void TearDown() override
    {
        GetBackBuffer().Release();
        CCore::SetCore(nullptr);
        test::DisplayTest::TearDown();
    }
    void WriteMovie(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        test::WriteFile(dir / ("CMN/CMN/Video/" + name), std::string(bytes.begin(), bytes.end()));
    }
    uint32_t Pixel(int x, int y)
    {
        CSurfaceLock lock(GetBackBuffer(), SURFACE_LOCK_READ);
        uint32_t v = 0;
        std::memcpy(&v, GetBackBuffer().PixelAddress(x, y), 4);
        return v;
    }
    // The colour the movie's 24-bit picture of frame k shows at (x, y) of the picture.
    static uint32_t PictureColour(int width, int height, int k, int x, int y)
    {
        const std::vector<uint8_t> jpeg = Jpeg(width, height, k);
        JpegProperties p;
        JpegInit(&p);
        std::vector<uint8_t> pixels;
        int32_t w = 0, h = 0;
        VmvDecodeJpeg(p, jpeg.data(), uint32_t(jpeg.size()), false, 1 << 20, pixels, w, h);
        JpegFree(&p);
        const uint8_t* b = &pixels[(size_t(y) * width + x) * 3];
        return 0xFF000000u | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
    }

    CCore* core = nullptr;
    test::TempDir dir;
    int window = 0; // any window handle will do
    CDirectDrawWindow* Window() { return reinterpret_cast<CDirectDrawWindow*>(&window); }
};
} // namespace

TEST_F(MovieItemTest, PlaysAtItsOwnSizeCentredWithBordersSubtitlesAndEnds)
{
    ManualTimers timers;
    MovieOptions o;
    o.width = 64;
    o.height = 48;
    o.frames = 4;
    o.period = 40; // 5 frames a second: frame k shows from k / 5 s
    WriteMovie("clip.qmv", JpegMovie(o));
    test::WriteFile(dir / "CMN/CMN/Video/clip.srt", "1\r\n00:00:00,300 --> 00:00:00,500\r\nFirst\r\nline\r\n\r\n");

    CMovieItem item;
    EXPECT_EQ(item.GetState(), MOVIE_NEW);
    ASSERT_TRUE(item.Create("Video", Window(), "VIDEO\\CLIP.QMV", -1.0f, -1.0f, 128.0f, 96.0f, true, true));
    EXPECT_EQ(item.GetState(), MOVIE_STOPPED);
    // 64 x 48 on 128 x 96: half the screen each way, centred.
    EXPECT_FLOAT_EQ(item.GetWidth(), 0.5f);
    EXPECT_FLOAT_EQ(item.GetHeight(), 0.5f);
    EXPECT_FLOAT_EQ(item.GetX(), 0.25f);
    EXPECT_FLOAT_EQ(item.GetY(), 0.25f);
    item.m_fSubTitleBaseTime = 60.0f;
    ASSERT_TRUE(item.SetSubTitles("Video\\clip.srt", 0, nullptr));
    ASSERT_NE(item.GetSubTitles(), nullptr);
    ASSERT_EQ(item.GetSubTitles()->GetEntries().size(), 1u);
    EXPECT_EQ(item.GetSubTitleItem()->GetName(), "SubTitle");

    ASSERT_TRUE(item.Play());
    EXPECT_EQ(item.GetState(), MOVIE_PLAYING);
    for (int k = 0; k < 4; ++k)
    {
        timers.Tick(); // the first tick only starts the timer's count
        if (k == 0)
            timers.Tick();
        item.Update(0);
        item.Draw();
        EXPECT_EQ(item.GetMovie()->GetCurrentFrame(), k + 1);
        EXPECT_EQ(Pixel(32 + 10, 24 + 7), PictureColour(64, 48, k, 10, 7)) << k;
        EXPECT_EQ(Pixel(32, 24), PictureColour(64, 48, k, 0, 0));
        EXPECT_EQ(Pixel(95, 71), PictureColour(64, 48, k, 63, 47));
        // Black borders all around.
        EXPECT_EQ(Pixel(0, 0), 0xFF000000u);
        EXPECT_EQ(Pixel(31, 50), 0xFF000000u);
        EXPECT_EQ(Pixel(96, 50), 0xFF000000u);
        EXPECT_EQ(Pixel(60, 95), 0xFF000000u);
        // Frame 2 is shown at 0.4 s: inside the subtitle's time.
        EXPECT_EQ(item.GetSubTitleItem()->GetText(), k >= 1 ? "First\r\nline" : " ") << k;
    }
    // The player has ended: an update stops the movie (once the reader has seen the end) and the
    // draw ends the video.
    for (int i = 0; i < 100 && item.GetState() != MOVIE_ENDED; ++i)
    {
        item.Update(0);
        item.Draw();
    }
    EXPECT_EQ(item.GetState(), MOVIE_ENDED);
    EXPECT_TRUE(item.Stop());
    EXPECT_EQ(item.GetState(), MOVIE_STOPPED);
}

TEST_F(MovieItemTest, MoviesThatCannotPlayAreRefused)
{
    // Arguments that do not make an item.
    CMovieItem item;
    EXPECT_FALSE(item.Create("V", nullptr, "x.qmv", 0, 0, 1, 1, false, false));
    EXPECT_FALSE(item.Create("V", Window(), nullptr, 0, 0, 1, 1, false, false));
    EXPECT_FALSE(item.Create("V", Window(), "x.qmv", 0, 0, 0, 1, false, false));
    // A movie that is not found is created but never started.
    ASSERT_TRUE(item.Create("V", Window(), "Video\\missing.qmv", -1, -1, 1, 1, false, false));
    EXPECT_FALSE(item.Play());
    EXPECT_EQ(item.GetState(), MOVIE_ENDED);
    // A file that is not a movie throws.
    test::WriteFile(dir / "CMN/CMN/Video/bad.qmv", "not a movie");
    CMovieItem bad;
    EXPECT_THROW(bad.Create("V", Window(), "Video\\bad.qmv", 0, 0, 1, 1, false, false), Aldane::CVmvMovieException);
    // With no movie at all, Stop answers false and ends.
    CMovieItem none;
    EXPECT_FALSE(none.Stop());
    EXPECT_EQ(none.GetState(), MOVIE_ENDED);
}

TEST_F(MovieItemTest, TheMovieObjectReportsItsTimesAndDrawsEachPictureOnce)
{
    ManualTimers timers;
    MovieOptions o;
    o.width = 64;
    o.height = 48;
    o.frames = 30;
    o.period = 0; // 15 frames a second by default
    WriteMovie("m.qmv", JpegMovie(o));
    CVmvMovie movie;
    movie.Open((dir / "CMN/CMN/Video/m.qmv").c_str());
    EXPECT_FLOAT_EQ(movie.GetDuration(), 2.0f);
    EXPECT_EQ(movie.GetState(), MOVIE_STATE_STOPPED);
    // Full volume is the player's loudest level (99), not a refused 100.
    movie.SetVolume(1.0f);
    EXPECT_EQ(movie.GetPlayer()->GetVolume(), 99);
    EXPECT_THROW(movie.SoundTrack(1), Aldane::CVmvMovieException);
    movie.Play();
    float tex[4];
    movie.GetTexCoords(tex);
    EXPECT_FLOAT_EQ(tex[2], 1.0f);
    EXPECT_FLOAT_EQ(tex[3], 48.0f / 64.0f);
    timers.Tick();
    for (int k = 0; k < 15; ++k)
    {
        timers.Tick();
        movie.Update();
    }
    EXPECT_FLOAT_EQ(movie.GetTime(), 1.0f);
    const CScreenRect rect(0, 0, 63, 47);
    movie.Render(GetBackBuffer(), rect, false);
    EXPECT_EQ(Pixel(5, 5), PictureColour(64, 48, 14, 5, 5));
    // A second render without an update draws nothing.
    Clear(GetBackBuffer(), 0xFF123456);
    movie.Render(GetBackBuffer(), rect, false);
    EXPECT_EQ(Pixel(5, 5), 0xFF123456u);
    // Pause and resume.
    movie.Pause(true);
    EXPECT_EQ(movie.GetState(), MOVIE_STATE_PAUSED);
    movie.Pause(false);
    EXPECT_EQ(movie.GetState(), MOVIE_STATE_PLAYING);
    movie.Stop();
    EXPECT_EQ(movie.GetState(), MOVIE_STATE_STOPPED);
    movie.Close();
    EXPECT_FALSE(movie.IsOpen());

    // 640 x 480 gets texture coordinates over 1024 x 512.
    o.width = 640;
    o.height = 480;
    o.frames = 1;
    WriteMovie("big.qmv", JpegMovie(o));
    CVmvMovie big;
    big.Open((dir / "CMN/CMN/Video/big.qmv").c_str());
    big.Play();
    big.GetTexCoords(tex);
    EXPECT_FLOAT_EQ(tex[2], 0.625f);
    EXPECT_FLOAT_EQ(tex[3], 0.9375f);
    big.Stop();
}

TEST_F(MovieItemTest, BordersCoverTheScreenAroundThePicture)
{
    // 640 x 480 at (80, 60) on 800 x 600.
    CMemorySurface screen(800, 600, CPixelFormat::FromId(PF_A8R8G8B8));
    {
        CSurfaceLock lock(screen, SURFACE_LOCK_WRITE);
        std::memset(screen.pixels, 0x55, 800 * 600 * 4);
    }
    FillMovieBorders(screen, CScreenRect(80, 60, 719, 539), 800, 600);
    CSurfaceLock lock(screen, SURFACE_LOCK_READ);
    auto at = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, screen.PixelAddress(x, y), 4);
        return v;
    };
    EXPECT_EQ(at(400, 60), 0xFF000000u);
    EXPECT_EQ(at(400, 61), 0x55555555u);
    EXPECT_EQ(at(400, 539), 0xFF000000u);
    EXPECT_EQ(at(80, 300), 0xFF000000u);
    EXPECT_EQ(at(81, 300), 0x55555555u);
    EXPECT_EQ(at(719, 300), 0xFF000000u);
    EXPECT_EQ(at(718, 300), 0x55555555u);
    EXPECT_EQ(at(799, 599), 0xFF000000u);
}
