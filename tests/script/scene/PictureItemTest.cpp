// The JPEG and TGA picture items on a small back buffer, their pictures read through the core's
// file manager from a folder laid out by the tests.
#include "display/DisplayFixture.h"

#include "core/Core.h"
#include "display/Draw.h"
#include "display/TgaDecoder.h"
#include "math3d/Camera.h"
#include "platform/jpeg/Jpeg.h"
#include "resources/FileManager.h"
#include "scene/JpegItem.h"
#include "scene/TgaItem.h"
#include "script/ScriptManager.h"
#include "support/AllocationLimit.h"
#include "support/TestSupport.h"

namespace
{
// Each test calls Prepare first, which sets the core's screen size and format, camera viewport and
// back buffer to one size and points the file manager at a temporary folder; TearDown releases the
// buffer and clears the core.
class PictureItemTest : public test::DisplayTest
{
protected:
    // Must run before any item is created, because Create reads pictures through the file manager
    // set up here and sizes items against this screen. The default is 64 x 48. The format loop
    // calls it again, so the caller releases the back buffer between calls.
    void Prepare(uint32_t formatId, uint32_t width = 64, uint32_t height = 48)
    {
        auto driver = EnumerateDirectDrawDrivers();
        ASSERT_NE(driver, GetDriverListEnd());
        CDirectDraw::Driver(*driver);
        core = CCore::GetCore();
        core->SetScreenWidth(uint16_t(width));
        core->SetScreenHeight(uint16_t(height));
        core->SetScreenFormat(CPixelFormat::FromId(formatId));
        core->GetPageCamera().SetViewport(CScreenRect(0, 0, int32_t(width) - 1, int32_t(height) - 1));
        GetBackBuffer().Initialize(width, height, core->GetScreenFormat(), DDS_SYSTEM_MEMORY);
        // The tests write pictures into CMN/CMN/Pic and ask for them as "pic\\name", which the
        // file manager finds in dev mode under this root.
        test::MakeDirs(dir / "CMN/CMN/Pic");
        core->GetFileManager()->SetDevMode(true);
        core->GetFileManager()->SetRootPath((dir.Path() + "/").c_str());
        // Starting from black means pixels that no item covers read 0 in their low 24 bits, as the
        // edge checks expect.
        Clear(GetBackBuffer(), 0xFF000000);
    }
    void TearDown() override
    {
        GetBackBuffer().Release();
        CCore::SetCore(nullptr);
        test::DisplayTest::TearDown();
    }
    // Every pixel gets one colour and is encoded at quality 100, so the decoded colour stays
    // within NearRgb's tolerance.
    void WriteJpeg(const std::string& name, int width, int height, uint8_t r, uint8_t g, uint8_t b)
    {
        std::vector<unsigned char> rgb(size_t(width) * height * 3), jpeg;
        for (size_t i = 0; i < rgb.size(); i += 3)
            rgb[i] = r, rgb[i + 1] = g, rgb[i + 2] = b;
        ASSERT_TRUE(JpegEncode(rgb.data(), width, height, width * 3, JPEG_COLOR_RGB, 100, jpeg));
        test::WriteFile(dir / ("CMN/CMN/Pic/" + name), std::string(jpeg.begin(), jpeg.end()));
    }
    // Copies only BytesPerPixel bytes into a zeroed word, so in a 16-bit format the unused bytes
    // stay 0 and white compares as 0xFFFF or 0x7FFF.
    uint32_t Pixel(int x, int y)
    {
        CSurfaceLock lock(GetBackBuffer(), SURFACE_LOCK_READ);
        uint32_t v = 0;
        std::memcpy(&v, GetBackBuffer().PixelAddress(x, y), GetBackBuffer().BytesPerPixel());
        return v;
    }

    CCore* core = nullptr;
    test::TempDir dir;
};

// Compares only the low three bytes, one channel at a time, and ignores the top byte. For example,
// 0xC82828 and 0xC52A28 differ by 3, 2 and 0, so they match.
bool NearRgb(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8)
    {
        int d = int(a >> shift & 255) - int(b >> shift & 255);
        if (d < -4 || d > 4)
            return false;
    }
    return true;
}
} // namespace

TEST_F(PictureItemTest, JpegPictureOfTheScreenSizeIsCopiedWholeElseStretchedIntoItsRectangle)
{
    Prepare(PF_X8R8G8B8);
    WriteJpeg("full.jpg", 64, 48, 200, 40, 40);
    CJpegItem full;
    ASSERT_TRUE(full.Create("Background", "pic\\full.jpg", nullptr, 0.0f, 0.0f));
    // A picture exactly the screen's size placed at 0,0 counts as whole-screen. Its width is then
    // a fraction of the screen, here 1.0.
    EXPECT_TRUE(full.m_bWholeScreen);
    EXPECT_FLOAT_EQ(full.GetWidth(), 1.0f);
    full.Draw();
    // 0xC82828 is the 200, 40, 40 written above.
    EXPECT_TRUE(NearRgb(Pixel(0, 0), 0xC82828)) << std::hex << Pixel(0, 0);
    EXPECT_TRUE(NearRgb(Pixel(63, 47), 0xC82828));

    CJpegItem moved;
    // A left edge of 0.001 with an explicit size is enough to lose the whole-screen flag.
    ASSERT_TRUE(moved.Create("Moved", "pic\\full.jpg", nullptr, 0.001f, 0.0f, 10.0f, 10.0f));
    EXPECT_FALSE(moved.m_bWholeScreen);

    // A 16 x 16 picture half off the right edge is stretched into the visible part, not cut.
    Clear(GetBackBuffer(), 0xFF000000);
    WriteJpeg("small.jpg", 16, 16, 40, 40, 200);
    CJpegItem small;
    // 56 / 64 puts the left edge at pixel 56, so only columns 56 to 63 lie on the screen. Rows 0
    // to 15 get the 16-pixel height, while column 55 and row 16 stay black.
    ASSERT_TRUE(small.Create("Small", "pic\\small.jpg", nullptr, 56.0f / 64.0f, 0.0f));
    small.Draw();
    EXPECT_TRUE(NearRgb(Pixel(56, 0), 0x2828C8));
    EXPECT_TRUE(NearRgb(Pixel(63, 15), 0x2828C8));
    EXPECT_EQ(Pixel(55, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixel(60, 16) & 0xFFFFFF, 0u);
}

TEST_F(PictureItemTest, JpegRowsAreConvertedByTheDisplaysGreenWidth)
{
    for (uint32_t format : {PF_R5G6B5, PF_R5G5B5})
    {
        Prepare(format);
        WriteJpeg("white.jpg", 64, 48, 255, 255, 255);
        CJpegItem item;
        ASSERT_TRUE(item.Create("White", "pic\\white.jpg", nullptr, 0.0f, 0.0f));
        item.Draw();
        // White fills all 16 bits in 5-6-5. In 5-5-5 the top bit is unused, which gives 0x7FFF.
        EXPECT_EQ(Pixel(5, 5), format == PF_R5G6B5 ? 0xFFFFu : 0x7FFFu);
        GetBackBuffer().Release();
    }
}

// After the line of its failure, the log names the picture and why on a line of its own.
TEST_F(PictureItemTest, MissingOrDamagedJpegGivesTheCheckerboardAndFalse)
{
    Prepare(PF_X8R8G8B8);
    test::WriteFile(dir / "CMN/CMN/Pic/bad.jpg", "\xFF\xD8\xFF not a picture");
    WriteJpeg("whole.jpg", 64, 48, 200, 40, 40);
    const std::string whole = test::ReadFile(dir / "CMN/CMN/Pic/whole.jpg");
    // Dropping the last 12 bytes keeps the headers readable but cuts the data, so the failure is
    // reported as truncated rather than as an unreadable header.
    test::WriteFile(dir / "CMN/CMN/Pic/cut.jpg", whole.substr(0, whole.size() - 12)); // its headers whole
    // A folder that carries a picture's name is reported as not found, like a missing file.
    test::MakeDirs(dir / "CMN/CMN/Pic/folder.jpg");
    const struct
    {
        const char* file;
        const char* line;
    } cases[] = {
        {"pic\\missing.jpg", "Fichier pic\\missing.jpg introuvable !"},
        {"pic\\folder.jpg", "Fichier pic\\folder.jpg introuvable !"},
        {"pic\\bad.jpg", "Fichier pic\\bad.jpg sans en-tete JPEG lisible !"},
        {"pic\\cut.jpg", "Fichier pic\\cut.jpg tronque !"},
        {"", "Fichier sans nom !"},
    };
    for (const auto& c : cases)
    {
        const char* file = c.file;
        CJpegItem item;
        test::DebugCapture capture;
        core->SetLog(true);
        EXPECT_FALSE(item.Create("J", file, nullptr, 0.0f, 0.0f)) << file;
        core->SetLog(false);
        // The generic failure line comes first, and the reason follows on the very next line.
        EXPECT_NE(capture.Text().find("Erreur( CJpegItem \\ Create ) : Erreur lecture image de fond !\n"
                                      "Erreur( CJpegItem \\ Create ) : " +
                                      std::string(c.line) + "\n"),
                  std::string::npos)
            << capture.Text();
        // Every failing Create still leaves a 32-pixel-wide checkerboard. Pixels 0 and 2 fall in
        // neighbouring 2-pixel squares, so their colours differ.
        EXPECT_EQ(item.m_Picture.width, 32u);
        CSurfaceLock lock(item.m_Picture, SURFACE_LOCK_READ);
        uint32_t first = 0, third = 0;
        std::memcpy(&first, item.m_Picture.PixelAddress(0, 0), 4);
        std::memcpy(&third, item.m_Picture.PixelAddress(2, 0), 4);
        EXPECT_NE(first & 0xFFFFFF, third & 0xFFFFFF); // 2-pixel squares
    }
}

// A picture larger than an item takes is refused from its header, with its file and its size in
// the log, before a buffer of that size is asked for: the 1.58 GB of 8193 x 64258 pixels are
// never requested, and a side just over the largest is refused as well.
TEST_F(PictureItemTest, AJpegLargerThanAnItemTakesIsRefusedFromItsHeader)
{
    Prepare(PF_X8R8G8B8);
    WriteJpeg("small.jpg", 16, 16, 40, 200, 40);
    const std::string small = test::ReadFile(dir / "CMN/CMN/Pic/small.jpg");
    // The same picture data under a frame header that announces another size.
    auto announcing = [&small](int width, int height) {
        std::string bytes = small;
        for (size_t at = 2; at + 9 < bytes.size(); ++at)
            if (uint8_t(bytes[at]) == 0xFF && uint8_t(bytes[at + 1]) == 0xC0)
            {
                bytes[at + 5] = char(height >> 8), bytes[at + 6] = char(height);
                bytes[at + 7] = char(width >> 8), bytes[at + 8] = char(width);
                break;
            }
        return bytes;
    };
    const struct
    {
        int width, height;
        const char* line; // after "Fichier pic\x.jpg "
        bool refused;
    } cases[] = {
        {8193, 64258, "trop grand pour etre affiche", true},
        {4097, 16, "trop grand pour etre affiche", true},
        {16, 4097, "trop grand pour etre affiche", true},
        {4096, 16, "tronque", false}, // the largest side is taken (and the data ends early)
    };
    // Caps allocations at 256 << 20 bytes (256 MiB) for the loop, and the final check expects
    // nothing refused under that cap.
    test::AllocationLimit limit(size_t(256) << 20);
    for (const auto& c : cases)
    {
        const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
        SCOPED_TRACE(size);
        test::WriteFile(dir / "CMN/CMN/Pic/x.jpg", announcing(c.width, c.height));
        // Fails if no 0xC0 marker was found, since the copy would then be unchanged.
        ASSERT_TRUE(test::ReadFile(dir / "CMN/CMN/Pic/x.jpg") != small);
        CJpegItem item;
        test::DebugCapture capture;
        core->SetLog(true);
        EXPECT_FALSE(item.Create("J", "pic\\x.jpg", nullptr, 0.0f, 0.0f));
        core->SetLog(false);
        const std::string said = "Erreur( CJpegItem \\ LoadPicture ) : Image pic\\x.jpg trop grande ( " + size +
                                 ", au plus 4096 x 4096 ) !\n";
        // The size line appears only for refused cases. 4096 x 16 passes the check and fails later
        // as truncated, which is the line checked next.
        EXPECT_EQ(capture.Text().find(said) != std::string::npos, c.refused) << capture.Text();
        EXPECT_NE(capture.Text().find("Erreur( CJpegItem \\ Create ) : Fichier pic\\x.jpg " + std::string(c.line) + " !\n"),
                  std::string::npos)
            << capture.Text();
        EXPECT_EQ(item.m_Picture.width, 32u); // the checkerboard
    }
    EXPECT_EQ(limit.LargestRefused(), 0u);
}

TEST_F(PictureItemTest, JpegFocusOnceAndClicEveryHeldFrame)
{
    Prepare(PF_X8R8G8B8);
    WriteJpeg("button.jpg", 16, 16, 10, 10, 10);
    CJpegItem item;
    ASSERT_TRUE(item.Create("Button", "pic\\button.jpg", nullptr, 0.0f, 0.0f));
    // Script 3 with user data 77; the quiet item below uses 0 and posts nothing.
    item.SetScript(3);
    item.SetNotify(true, 77);
    auto& actions = core->GetScriptManager()->GetPendingActions();
    const size_t before = actions.size();
    MouseX = 8;
    MouseY = 8;
    // The first mouse button is held for every update, with the mouse over the 16 x 16 item at
    // 0,0.
    core->GetClickLatches()[0] = 1;
    item.Update(0);
    item.Update(16);
    MouseX = 40; // out
    item.Update(32);
    MouseX = 8; // in again: no second "Focus"
    item.Update(48);
    // The four updates yield one Focus and then three Clic actions. Leaving and coming back does
    // not post Focus a second time.
    ASSERT_EQ(actions.size() - before, 4u);
    EXPECT_EQ(actions[before].m_Action, "Focus");
    EXPECT_EQ(actions[before].m_nValue, 1);
    EXPECT_EQ(actions[before + 1].m_Action, "Clic");
    EXPECT_EQ(actions[before + 2].m_Action, "Clic");
    EXPECT_EQ(actions[before + 3].m_Action, "Clic");
    EXPECT_EQ(core->GetClickLatches()[0], 1); // the button is not taken

    // Without user data nothing is posted.
    CJpegItem quiet;
    ASSERT_TRUE(quiet.Create("Quiet", "pic\\button.jpg", nullptr, 0.0f, 0.0f));
    quiet.SetScript(3);
    quiet.SetNotify(true, 0);
    quiet.Update(64);
    EXPECT_EQ(actions.size() - before, 4u);
    // The latch and the mouse position are reset after the test, so that later tests do not start
    // with a held button over 0,0.
    core->GetClickLatches()[0] = 0;
    MouseX = MouseY = 0;
}

TEST_F(PictureItemTest, TgaItemDrawsItsPictureOrTheCheckerboard)
{
    Prepare(PF_R5G6B5);
    TgaPicture picture;
    picture.pixelDepth = 24;
    picture.width = 8;
    picture.height = 4;
    picture.descriptor = 0; // bottom row first
    for (int i = 0; i < 32; ++i)
        picture.pixels.insert(picture.pixels.end(), {0, 0, 255});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(TgaEncoder::Encode(picture, bytes));
    test::WriteFile(dir / "CMN/CMN/Pic/red.tga", std::string(bytes.begin(), bytes.end()));
    CTgaItem item;
    ASSERT_TRUE(item.Create("Mask", "pic\\red.tga", nullptr, 0.0f, 0.0f, 0xFFFF00FF));
    EXPECT_EQ(item.m_Picture.width, 8u);
    // Item width is a fraction of the screen: 8 of 64 pixels.
    EXPECT_FLOAT_EQ(item.GetWidth(), 8.0f / 64.0f);
    item.Draw();
    EXPECT_EQ(Pixel(0, 0), 0xF800u);
    EXPECT_EQ(Pixel(7, 3), 0xF800u);
    // Column 8 lies just past the 8-pixel-wide picture, so it stays black.
    EXPECT_EQ(Pixel(8, 0), 0u);

    // Missing, or an 8-bit picture without a colour map: the 32 x 32 placeholder.
    TgaPicture noMap;
    noMap.imageType = TGA_COLOR_MAPPED;
    noMap.pixelDepth = 8;
    noMap.width = noMap.height = 2;
    noMap.pixels = {0, 1, 2, 3};
    ASSERT_TRUE(TgaEncoder::Encode(noMap, bytes));
    test::WriteFile(dir / "CMN/CMN/Pic/nomap.tga", std::string(bytes.begin(), bytes.end()));
    // Larger than an item takes: refused from its header, said in the log (the pixels are there).
    TgaPicture wide;
    wide.pixelDepth = 16;
    wide.width = 4097;
    wide.height = 1;
    // The pixel data is complete at 2 bytes per 16-bit pixel, so only the header's width of 4097
    // can cause the refusal.
    wide.pixels.assign(size_t(wide.width) * 2, 0x7F);
    ASSERT_TRUE(TgaEncoder::Encode(wide, bytes));
    test::WriteFile(dir / "CMN/CMN/Pic/wide.tga", std::string(bytes.begin(), bytes.end()));
    test::DebugCapture capture;
    core->SetLog(true);
    for (const char* file : {"pic\\missing.tga", "pic\\nomap.tga", "", "pic\\wide.tga"})
    {
        CTgaItem placeholder;
        // Unlike the JPEG item, Create here returns true and falls back to the 32 x 32
        // placeholder.
        EXPECT_TRUE(placeholder.Create("T", file, nullptr, 0.0f, 0.0f, 0xFF000000)) << file;
        EXPECT_EQ(placeholder.m_Picture.width, 32u) << file;
        // The height is 32 of the screen's 48 pixels.
        EXPECT_FLOAT_EQ(placeholder.GetHeight(), 32.0f / 48.0f);
    }
    core->SetLog(false);
    EXPECT_NE(capture.Text().find("Erreur( CTgaItem \\ Load ) : Image pic\\wide.tga trop grande ( 4097 x 1, au plus "
                                  "4096 x 4096 ) !\n"),
              std::string::npos)
        << capture.Text();
}
