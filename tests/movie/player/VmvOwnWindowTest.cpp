// The player's own output: start modes 0 (a DirectDraw surface) and 1 (a DIB section shown in a
// window), own-window playback through the DirectDraw library or the DIB section, and the
// datatool commands vmv-play and ddraw-error run as the program.
#include "movie/MovieTestSupport.h"

#include "display/PixelRows.h"
#include "movie/ddraw/DirectDrawManager.h"
#include "movie/player/VmvPlayer.h"
#include "movie/player/VmvXvid.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/window/Window.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace movietest;

namespace
{
struct Ppm
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// Parses a binary P6 picture. It accepts only a maxval of 255, and the file must hold exactly
// width*height*3 bytes after the header: a 40x24 picture needs 2880. Any other input returns
// false, and width and height may already be filled in by then.
bool ReadPpm(const std::string& path, Ppm& ppm)
{
    const std::string bytes = test::ReadFile(path);
    int maxval = 0, consumed = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &ppm.width, &ppm.height, &maxval, &consumed) != 3 || maxval != 255)
        return false;
    // %n gives the offset just past the maxval digits, and the +1 skips the one whitespace byte
    // that ends the header.
    const size_t start = size_t(consumed) + 1;
    const size_t size = size_t(ppm.width) * size_t(ppm.height) * 3;
    // An exact match is required, so a truncated file and one with trailing bytes are both
    // refused.
    if (bytes.size() != start + size)
        return false;
    ppm.rgb.assign(bytes.begin() + ptrdiff_t(start), bytes.end());
    return true;
}

// The picture vmv-frame gives, through the row copy of format 15 or 16 (or as it is for 32),
// widened back to 8 bits as the captures are.
Ppm Converted(const Ppm& frame, int format)
{
    Ppm out = frame;
    // The dither row phase is taken from h - y, not y. With h = 24, row 0 gets phase 0 and row 1
    // gets phase 3.
    const int h = frame.height;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
        {
            uint8_t* p = &out.rgb[(size_t(y) * size_t(frame.width) + size_t(x)) * 3];
            const uint32_t r = p[0], g = p[1], b = p[2];
            if (format == 15)
            {
                // The channels are handed over as b, g, r, and the column phase repeats every 4
                // pixels here but every 2 for format 16. Each 5-bit value is widened by shifting
                // left 3 and copying its top 2 bits into the low bits: 31 gives 248|7 = 255 and 16
                // gives 128|4 = 132.
                const uint16_t v = DitherTo555(b, g, r, (h - y) % 4, x % 4);
                const uint32_t r5 = (v >> 10) & 31, g5 = (v >> 5) & 31, b5 = v & 31;
                p[0] = uint8_t(r5 << 3 | r5 >> 2);
                p[1] = uint8_t(g5 << 3 | g5 >> 2);
                p[2] = uint8_t(b5 << 3 | b5 >> 2);
            }
            else if (format == 16)
            {
                const uint16_t v = DitherTo565(b, g, r, (h - y) % 4, x % 2);
                const uint32_t r5 = (v >> 11) & 31, g6 = (v >> 5) & 63, b5 = v & 31;
                p[0] = uint8_t(r5 << 3 | r5 >> 2);
                // The 6-bit green widens by shifting left 2 and copying its top 2 bits: 63 gives
                // 252|3 = 255. Format 32 leaves the pixel unchanged.
                p[1] = uint8_t(g6 << 2 | g6 >> 4);
                p[2] = uint8_t(b5 << 3 | b5 >> 2);
            }
        }
    return out;
}

// Runs datatool inside a temporary directory. Q turns a name into a single-quoted path in that
// directory for the command line, and Write stores raw bytes under a name.
class VmvPlayTool : public ::testing::Test
{
protected:
    test::ToolRun Tool(const std::string& args) { return test::Datatool(dir, args); }
    std::string Q(const std::string& name) { return "'" + (dir / name) + "'"; }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        test::WriteFile(dir / name, std::string(bytes.begin(), bytes.end()));
    }
    test::TempDir dir;
};
} // namespace

TEST_F(VmvPlayTool, CapturedFramesAreTheMoviesPicturesInTheOutputFormat)
{
    MovieOptions options;
    options.width = 40;
    options.height = 24;
    options.frames = 5;
    Write("m.qmv", JpegMovie(options));
    options.rgb = true;
    Write("rgb.qmv", JpegMovie(options));
    // Each case gives the output format the player must report. A plain run gives 32, --fullscreen
    // gives 16 and --dib gives 15 whether or not it is fullscreen, for both the plain and the rgb
    // movie.
    const struct
    {
        const char* movie;
        const char* options;
        int format;
    } cases[] = {
        {"m.qmv", "", 32},          {"m.qmv", "--fullscreen", 16},       {"m.qmv", "--dib", 15},
        {"rgb.qmv", "--dib --fullscreen", 15}, {"rgb.qmv", "--fullscreen", 16},
    };
    for (const auto& c : cases)
    {
        // The folder name drops the leading "--" of the options or uses "w" when there are none.
        // So "--dib --fullscreen" gives "cap-rgb.qmvdib --fullscreen", and Q's quotes keep its
        // space intact.
        const std::string folder = std::string("cap-") + c.movie + (c.options[0] ? c.options + 2 : "w");
        const test::ToolRun run = Tool("vmv-play " + Q(c.movie) + " " + c.options + " --capture " + Q(folder));
        ASSERT_EQ(run.code, 0) << c.options << run.err;
        EXPECT_EQ(run.out, "format " + std::to_string(c.format) + "\nframes 5\n") << c.options;
        for (int k = 0; k < 5; ++k)
        {
            // vmv-frame writes picture k to shown.ppm, which each pass overwrites. Passing it
            // through Converted lets the 15- and 16-bit captures be compared byte for byte after
            // they are widened.
            ASSERT_EQ(Tool("vmv-frame " + Q(c.movie) + " " + std::to_string(k) + " " + Q("shown.ppm")).code, 0);
            Ppm shown, captured;
            ASSERT_TRUE(ReadPpm(dir / "shown.ppm", shown));
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%04d.ppm", k);
            ASSERT_TRUE(ReadPpm(dir / (folder + name), captured)) << c.options << k;
            const Ppm expected = Converted(shown, c.format);
            EXPECT_EQ(captured.width, 40);
            EXPECT_EQ(captured.height, 24);
            EXPECT_TRUE(captured.rgb == expected.rgb) << c.movie << " " << c.options << " frame " << k;
        }
    }
}

TEST_F(VmvPlayTool, FrameLimitAndSound)
{
    MovieOptions options;
    options.frames = 8;
    options.perFrame = 367;
    Write("m.qmv", JpegMovie(options));
    const struct
    {
        const char* frames;
        int played;
    } cases[] = {{"3", 3}, {"0", 8}, {"-2", 8}, {"8", 8}, {"100", 8}};
    for (const auto& c : cases)
    {
        const test::ToolRun run = Tool("vmv-play " + Q("m.qmv") + " --dib --frames " + c.frames);
        ASSERT_EQ(run.code, 0) << c.frames << run.err;
        EXPECT_EQ(run.out, "format 15\nframes " + std::to_string(c.played) + "\n") << c.frames;
    }
}

TEST_F(VmvPlayTool, RefusesWhatItCannotUse)
{
    Write("m.qmv", JpegMovie(MovieOptions()));
    test::WriteFile(dir / "file", "x");
    // Sizes that no output shows: a header's, a stream header's (never handed to the decoder),
    // and "JP" pictures of another size than the movie's, which the window cannot show.
    Write("huge.qmv", Build(40000, 20000, {{VmvChunkOf("JP", 0, Jpeg(16, 16, 1))}}));
    Write("xv.qmv", Build(64, 48, {{VmvChunkOf("XV", 0, LayerHeader(5145, 6416))}}));
    Write("other.qmv", Build(40, 24, {{VmvChunkOf("JP", 0, Jpeg(32, 16, 1))}, {VmvChunkOf("JP", 0, Jpeg(32, 16, 2))}}));
    // A header of no picture, and an "XV" stream whose first frame (its stream header) is damaged:
    // none of its frames has a picture to show.
    Write("nowidth.qmv", Build(0, 24, {{VmvChunkOf("JP", 0, Jpeg(16, 16, 1))}}));
    Write("noheight.qmv", Build(40, 0, {{VmvChunkOf("JP", 0, Jpeg(16, 16, 1))}}));
    {
        // The first payload is the stream header. XOR-ing its first 40 bytes with 0xA5 damages it,
        // so the later three frames, which the encoder made to follow it, have nothing to decode
        // against.
        CVmvXvidEncoder encoder;
        ASSERT_TRUE(encoder.Create(32, 16, 15, 1));
        std::vector<std::vector<VmvChunkOut>> frames;
        for (int k = 0; k < 4; ++k)
        {
            // Each frame is one flat colour, 0x00102030 times k+1, so no two frames are alike.
            std::vector<uint32_t> pixels(32 * 16, 0x00102030u * uint32_t(k + 1));
            std::vector<uint8_t> payload;
            ASSERT_TRUE(encoder.Encode(pixels.data(), payload));
            if (k == 0)
                for (size_t i = 0; i < 40 && i < payload.size(); ++i)
                    payload[i] ^= 0xA5;
            frames.push_back({VmvChunkOf("XV", 0, payload)});
        }
        Write("damaged.qmv", Build(32, 16, frames));
    }
    // An empty message matches any stderr, so those cases check only the exit code and the absence
    // of the "frames" line.
    const struct
    {
        std::string args;
        const char* message;
    } cases[] = {
        {"vmv-play", ""},
        {"vmv-play " + Q("none.qmv"), "error 2"},
        {"vmv-play " + Q("huge.qmv"), "(error 3: "},
        {"vmv-play " + Q("huge.qmv") + " --dib", "(error 3: "},
        {"vmv-play " + Q("xv.qmv") + " --dib", "0 of 1 frames played (error 4: "},
        {"vmv-play " + Q("other.qmv") + " --dib", "0 of 2 frames played (error 4: "},
        {"vmv-play " + Q("other.qmv"), "0 of 2 frames played (error 4: "},
        {"vmv-play " + Q("damaged.qmv") + " --dib", "0 of 4 frames played (error 4: a frame without a picture"},
        {"vmv-play " + Q("damaged.qmv"), "0 of 4 frames played (error 4: a frame without a picture"},
        {"vmv-play " + Q("nowidth.qmv"), "(error 3: the header or a frame cannot be read, or the header's picture "
                                         "size is 0"},
        {"vmv-play " + Q("noheight.qmv") + " --dib", "(error 3: "},
        {"vmv-play " + Q("file"), "error "},
        {"vmv-play " + Q("m.qmv") + " --dib --dib", ""},
        {"vmv-play " + Q("m.qmv") + " --frames x", "--frames"},
        {"vmv-play " + Q("m.qmv") + " --frames 99999999999", "--frames"},
        {"vmv-play " + Q("m.qmv") + " --speed 2", ""},
        {"vmv-play " + Q("m.qmv") + " --capture " + Q("file"), "file"},
        {"vmv-play " + Q("m.qmv") + " --capture " + Q("file/sub"), ""},
    };
    for (const auto& c : cases)
    {
        const test::ToolRun run = Tool(c.args);
        // Every refusal must end with a code from 1 to 127 and must print no "frames" line on
        // stdout.
        EXPECT_GE(run.code, 1) << c.args;
        EXPECT_LE(run.code, 127) << c.args;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << run.err;
        EXPECT_EQ(run.out.find("frames"), std::string::npos) << c.args;
    }
    // A capture that cannot be written fails the run; the folder is read-only.
    test::MakeDirs(dir / "ro");
    // Mode 500 removes write permission for the owner. A process running as root can still write
    // there, which is why the access check skips the case.
    ASSERT_EQ(system(("chmod 500 " + Q("ro")).c_str()), 0);
    if (access((dir / "ro").c_str(), W_OK) != 0) // not as root
    {
        const test::ToolRun run = Tool("vmv-play " + Q("m.qmv") + " --dib --capture " + Q("ro"));
        EXPECT_GE(run.code, 1);
        EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
    }
    // Write permission is given back so the temporary directory can be removed afterwards.
    system(("chmod 700 " + Q("ro")).c_str());
}

TEST_F(VmvPlayTool, DDrawErrorPrintsTheLibrarysTexts)
{
    const struct
    {
        const char* args;
        const char* out;
    } cases[] = {
        {"-2040 0x88760091", "Direct Draw Manager Error -2040\tCan't set cooperative level. (88760091)\n"},
        {"5", "Direct Draw Manager Error    5\tUndefined error.\n"},
        {"-2360 3", "Direct Draw Manager Error -2360\tBad parameter. (3)\n"},
        {"-2360 -1", "Direct Draw Manager Error -2360\tBad parameter. (ffffffff)\n"},
        {"-2510 0xA", "Direct Draw Manager Error -2510\tCan't create surface. (a)\n"},
        {"-2820", "Direct Draw Manager Error -2820\tCan't create font. (0)\n"},
        {"-2147483648", "Direct Draw Manager Error -2147483648\tUndefined error.\n"},
    };
    for (const auto& c : cases)
    {
        const test::ToolRun run = Tool(std::string("ddraw-error ") + c.args);
        EXPECT_EQ(run.code, 0) << c.args;
        EXPECT_EQ(run.out, c.out) << c.args;
    }
    // Refused inputs include no argument, a non-number, three arguments, a code past the int
    // range, "0x" with no digits, hex wider than 32 bits, a fraction and a non-numeric second
    // argument. Each must fail with nothing on stdout.
    for (const char* bad : {"", "x", "1 2 3", "2147483648", "-1 0x", "-1 0x123456789", "-1 0xZZ", "1.5", "-1 abc"})
    {
        const test::ToolRun run = Tool(std::string("ddraw-error ") + bad);
        EXPECT_GE(run.code, 1) << bad;
        EXPECT_TRUE(run.out.empty()) << bad;
    }
}

namespace
{
// SetUp resets the test DirectDraw and sets a 1280x1024 desktop. TearDown destroys the windows,
// clears the desktop size and resets DirectDraw again, so no test sees another's state.
class VmvOwnOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetDirectDrawForTest();
        SetDesktopSizeForTest(1280, 1024);
    }
    void TearDown() override
    {
        ResetWindowsForTest();
        SetDesktopSizeForTest(0, 0);
        ResetDirectDrawForTest();
    }
    // Dispatches this thread's pending messages every 2 ms while the player runs, for up to 10 s.
    // It returns false if playback is still running at the limit.
    static bool WaitForEnd(CVmvPlayer& player)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (player.IsRunning() && std::chrono::steady_clock::now() < limit)
        {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return !player.IsRunning();
    }
    test::TempDir dir;
};

// Filled in by Count: the index of each frame delivered, the last format reported, the first pixel
// of frame 0 (4 bytes for format 32, 2 otherwise) and, for format 32, a copy of the latest
// picture.
struct Frames
{
    std::vector<int32_t> frames;
    int32_t format = 0;
    uint32_t firstPixel = 0;
    std::vector<uint32_t> last; // the last picture, 32-bit pictures only
};
// The output callback. Rows are read through pitch because a row may be wider than width*4, and
// the top byte of each 32-bit pixel is cleared so it can be compared with pictures that ignore it.
void Count(int32_t frame, const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t format,
           void* user)
{
    auto* f = static_cast<Frames*>(user);
    f->frames.push_back(frame);
    f->format = format;
    if (frame == 0)
        std::memcpy(&f->firstPixel, pixels, format == 32 ? 4 : 2);
    if (format == 32)
    {
        f->last.resize(size_t(width) * size_t(height));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                uint32_t v;
                std::memcpy(&v, pixels + ptrdiff_t(y) * pitch + x * 4, 4);
                f->last[size_t(y) * size_t(width) + size_t(x)] = v & 0xFFFFFFu;
            }
    }
}
} // namespace

TEST_F(VmvOwnOutput, SurfaceModeTakesItsFormatFromTheSurface)
{
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    const struct
    {
        DWORD bits, r, g, b;
        int32_t format;
    } cases[] = {{16, 0x7C00, 0x3E0, 0x1F, 15}, {16, 0xF800, 0x7E0, 0x1F, 16}, {32, 0xFF0000, 0xFF00, 0xFF, 32}};
    MovieOptions options;
    options.frames = 4;
    const std::vector<uint8_t> movie = JpegMovie(options);
    test::WriteFile(dir / "m.qmv", std::string(movie.begin(), movie.end()));
    for (const auto& c : cases)
    {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = 64;
        desc.dwHeight = 32;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
        desc.ddpfPixelFormat.dwRGBBitCount = c.bits;
        desc.ddpfPixelFormat.dwRBitMask = c.r;
        desc.ddpfPixelFormat.dwGBitMask = c.g;
        desc.ddpfPixelFormat.dwBBitMask = c.b;
        IDirectDrawSurface4* surface = nullptr;
        ASSERT_EQ(dd->CreateSurface(&desc, &surface, nullptr), DD_OK);
        CVmvPlayer player;
        Frames frames;
        ASSERT_EQ(player.Open((dir / "m.qmv").c_str(), 16), VMV_OK);
        // The picture is drawn at x 8, y 4 on the 64x32 surface.
        ASSERT_TRUE(player.SetSurfacePosition(8, 4));
        ASSERT_TRUE(player.SetOutputCallback(&Count, &frames));
        ASSERT_EQ(player.Start(surface, VMV_START_SURFACE, 0, 4), VMV_OK);
        EXPECT_EQ(player.GetPixelFormat(), c.format);
        EXPECT_TRUE(WaitForEnd(player));
        player.Stop();
        EXPECT_EQ(frames.frames.size(), 4u);
        EXPECT_EQ(frames.format, c.format);
        EXPECT_EQ(player.GetLastError(), VMV_OK);
        // The picture lies at the surface position: the corner stays as it was.
        DDSURFACEDESC2 locked{};
        locked.dwSize = sizeof locked;
        ASSERT_EQ(surface->Lock(nullptr, &locked, 0, nullptr), DD_OK);
        const auto* bytes = static_cast<const uint8_t*>(locked.lpSurface);
        EXPECT_EQ(bytes[0], 0);
        const size_t bpp = c.bits / 8;
        // The 32 pixels starting at column 8 of row 4 must not all be zero, which shows the
        // picture begins at the surface position.
        EXPECT_NE(std::memcmp(bytes + 4 * size_t(locked.lPitch) + 8 * bpp, std::vector<uint8_t>(32 * bpp, 0).data(),
                              32 * bpp),
                  0);
        surface->Unlock(nullptr);
        surface->Release();
    }
    // A surface smaller than the picture makes the frame fail: the surface cannot take it.
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = 8;
    desc.dwHeight = 8;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    IDirectDrawSurface4* small = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &small, nullptr), DD_OK);
    CVmvPlayer player;
    ASSERT_EQ(player.Open((dir / "m.qmv").c_str(), 16), VMV_OK);
    // Start's result is not checked; the failure is read from GetLastError after the playback
    // thread ends.
    player.Start(small, VMV_START_SURFACE, 0, 4);
    EXPECT_TRUE(WaitForEnd(player));
    EXPECT_EQ(player.GetLastError(), VMV_ERROR_DIRECTDRAW);
    player.Stop();
    small->Release();
    dd->Release();
}

TEST_F(VmvOwnOutput, WindowModeSwitchesTheDisplayForThePlaybackOnly)
{
    MovieOptions options;
    options.frames = 3;
    const std::vector<uint8_t> movie = JpegMovie(options);
    test::WriteFile(dir / "m.qmv", std::string(movie.begin(), movie.end()));
    // With keep false the display is switched to the movie's width while it plays. With keep true
    // it stays at 1280. Either way Stop destroys the window and leaves the desktop at 1280.
    for (bool keep : {false, true})
    {
        CVmvPlayer player;
        Frames frames;
        ASSERT_TRUE(player.SetWindowPlacement(keep, 20, 30));
        ASSERT_TRUE(player.SetOutputCallback(&Count, &frames));
        ASSERT_EQ(player.StartWindowed((dir / "m.qmv").c_str(), nullptr, 0), VMV_OK);
        HWND window = player.GetOwnWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(player.GetPixelFormat(), 15);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), keep ? 1280 : 32);
        EXPECT_TRUE(WaitForEnd(player));
        player.Stop();
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
        EXPECT_EQ(frames.frames, (std::vector<int32_t>{0, 1, 2}));
    }
}

TEST_F(VmvOwnOutput, OwnWindowThroughTheDirectDrawLibrary)
{
    MovieOptions options;
    options.frames = 4;
    const std::vector<uint8_t> movie = JpegMovie(options);
    test::WriteFile(dir / "m.qmv", std::string(movie.begin(), movie.end()));
    DirectDrawManager library;
    ASSERT_EQ(library.CheckVersion(VEXODD_VERSION, 1), 1);
    // With the library, windowed playback runs in format 32 and fullscreen in format 16, and
    // IsFullScreen reports which one was opened. The last argument, 3, stops after three of the
    // four frames.
    for (bool windowed : {true, false})
    {
        CVmvPlayer player;
        ASSERT_EQ(player.Attach(VMV_PLAYER_VERSION, 0, nullptr, &library), VMV_OK);
        EXPECT_EQ(player.GetDirectDraw(), &library);
        Frames frames;
        ASSERT_TRUE(player.SetWindowPlacement(windowed, 0, 0));
        ASSERT_TRUE(player.SetOutputCallback(&Count, &frames));
        const int before = GetDirectDrawPresentCount();
        SetPresentCapture(true);
        ASSERT_EQ(player.StartWindowed((dir / "m.qmv").c_str(), nullptr, 3), VMV_OK);
        EXPECT_EQ(library.IsFullScreen(), windowed ? 0 : 1);
        EXPECT_EQ(player.GetPixelFormat(), windowed ? 32 : 16);
        HWND window = player.GetOwnWindow();
        EXPECT_TRUE(WaitForEnd(player));
        if (windowed)
        {
            // What the window shows in the end is the last frame, not an earlier one.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            std::vector<uint32_t> shown;
            int w = 0, h = 0;
            ASSERT_TRUE(GetPresentedFrame(window, shown, w, h));
            ASSERT_EQ(w, options.width);
            ASSERT_EQ(h, options.height);
            // The alpha byte is cleared so only colour is compared with the callback's last
            // picture.
            for (uint32_t& pixel : shown)
                pixel &= 0xFFFFFFu;
            EXPECT_TRUE(shown == frames.last);
        }
        SetPresentCapture(false);
        player.Stop();
        EXPECT_EQ(frames.frames, (std::vector<int32_t>{0, 1, 2}));
        EXPECT_GT(GetDirectDrawPresentCount(), before);
        // Stop closed the library it opened on the window it made.
        EXPECT_EQ(library.Present(), 0);
        EXPECT_EQ(library.GetLastErrorCode(), DDM_ERR_NOT_OPEN);
    }
    // A library that cannot open: 7.
    SetDirectDrawAvailableForTest(false);
    CVmvPlayer player;
    ASSERT_EQ(player.Attach(VMV_PLAYER_VERSION, 0, nullptr, &library), VMV_OK);
    EXPECT_EQ(player.StartWindowed((dir / "m.qmv").c_str(), nullptr, 0), VMV_ERROR_DIRECTDRAW);
    // A failed start leaves the player neither opened nor holding a window.
    EXPECT_FALSE(player.IsOpened());
    EXPECT_EQ(player.GetOwnWindow(), nullptr);
    // Flag bit 1 without a library: the player's own, checked against ddraw.dll.
    SetDirectDrawAvailableForTest(true);
    // VMV_ATTACH_DIRECTDRAW with a null library makes the player create a DirectDraw object of its
    // own and own it.
    EXPECT_EQ(player.Attach(VMV_PLAYER_VERSION, VMV_ATTACH_DIRECTDRAW, nullptr, nullptr), VMV_OK);
    EXPECT_TRUE(player.OwnsDirectDraw());
    ASSERT_NE(player.GetDirectDraw(), nullptr);
}
