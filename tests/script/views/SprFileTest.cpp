// Sprite sheets through a created core: loading through the file manager (archives), the
// software draw and the Direct3D quads through the render context on the CPU device, zones,
// hits, and golden pictures of the sample's cursors and fan frames on both paths.
//
// The golden pictures are text files under tests/views/golden/ (width and height, then per row
// runs of "count:rrggbb"). ALDANE_UPDATE_GOLDEN=1 rewrites them; ALDANE_VIEWS_PICTURES=<folder>
// also writes each picture there as a PPM to look at.
#include "core/CoreFixture.h"

#include "display/Direct3D.h"
#include "display/DirectDrawSurface.h"
#include "display/Draw.h"
#include "platform/d3d/Direct3D.h"
#include "platform/spr/SprFormat.h"
#include "platform/spr/SprWriter.h"
#include "scene/SprItem.h"
#include "views/SprFile.h"

#include <cstring>
#include <filesystem>
#include <sstream>

using coretest::CoreTest;

namespace
{
// The sample's sheets and the frame drawn of each, in the order of the contact sheet.
const char* const kCursors[] = {"C_Arrow", "C_Neutral", "C_Go",    "C_Turn0", "C_Turn1", "C_Turn2",
                                "C_Turn3", "C_Turn4",   "C_Turn5", "C_Turn6", "C_Turn7"};
constexpr int32_t kSheetWidth = 600, kSheetHeight = 160;

spr::Picture MakePicture(int32_t width, int32_t height, uint32_t (*pixel)(int32_t, int32_t))
{
    spr::Picture p;
    p.width = width;
    p.height = height;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            p.pixels.push_back(pixel(x, y));
    return p;
}

// Opaque stripes with round holes: every 16 x 16 block has a transparent disc in its middle.
uint32_t Holed(int32_t x, int32_t y)
{
    const int32_t dx = x % 16 - 8, dy = y % 16 - 8;
    if (dx * dx + dy * dy < 16)
        return 0;
    return 0xFF000000u | uint32_t(x * 3 % 256) << 16 | uint32_t(y * 5 % 256) << 8 | uint32_t((x + y) % 256);
}

std::string SheetBytes(const spr::Picture& picture, int16_t offsetX = 0, int16_t offsetY = 0)
{
    std::vector<spr::SheetFrameSource> frames(1);
    frames[0].picture = picture;
    frames[0].offsetX = offsetX;
    frames[0].offsetY = offsetY;
    const std::vector<uint8_t> bytes = spr::WriteSheet(frames);
    return std::string(bytes.begin(), bytes.end());
}

class SprFileTest : public CoreTest
{
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        InstallDirect3DDevice();
    }

    // A created core over a data folder holding the sample's sprite sheets and the test's own.
    CCore* CreateCore(bool hardware)
    {
        const char* sample = std::getenv("ALDANE_DATA_DIR");
        EXPECT_NE(sample, nullptr);
        const std::string spr = dir / "src/CMN/CMN/Spr";
        test::MakeDirs(spr);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(sample) + "/CMN/CMN/Spr"))
            test::WriteFile(spr + "/" + entry.path().filename().string(), test::ReadFile(entry.path().string()));
        test::WriteFile(spr + "/Wide.SPR", SheetBytes(MakePicture(129, 40, Holed), -3, 2));
        test::WriteFile(spr + "/Square.SPR", SheetBytes(MakePicture(128, 128, Holed)));
        test::WriteFile(spr + "/Big.SPR", SheetBytes(MakePicture(300, 200, Holed), -20, -10));
        std::string damaged = SheetBytes(MakePicture(8, 8, Holed));
        damaged[40] = char(0xFF); // a row table in the header
        test::WriteFile(spr + "/Damaged.SPR", damaged);
        test::WriteFile(spr + "/Empty.SPR", "");
        BuildData();
        WriteConfig({{"bUseHardware", hardware ? "1" : "0"}, {"bUse32BitsScreen", "1"}});
        CCore* core = MakeCore();
        CCoreCreateInfo info = Record();
        EXPECT_TRUE(core->Create(info)) << capture.Text();
        EXPECT_EQ(core->IsHardware(), hardware);
        return core;
    }

    // Blocks of colours over the back buffer, so that blended pixels show.
    static void Background()
    {
        CDirectDrawSurface& back = GetBackBuffer();
        CSurfaceLock lock(back, SURFACE_LOCK_WRITE);
        for (uint32_t y = 0; y < back.height; ++y)
            for (uint32_t x = 0; x < back.width; ++x)
                PutPixel(back, CIntPoint{int32_t(x), int32_t(y)},
                         0xFF000000u | ((x / 75) * 36 % 256) << 16 | ((y / 40) * 60 % 256) << 8 | 0x60);
        lock.Release();
        if (IDirect3DViewport3* viewport = GetD3DViewport())
            viewport->Clear2(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    }

    // The cursors in a row, the fan's frames below, one fan translucent and one cursor tinted on
    // the Direct3D path (the software path draws it plain).
    static void DrawContactSheet(CCore& core)
    {
        Background();
        CDirectDrawSurface& back = GetBackBuffer();
        for (size_t i = 0; i < std::size(kCursors); ++i)
        {
            CSprFile cursor;
            ASSERT_TRUE(cursor.Load((std::string("Spr\\") + kCursors[i] + ".SPR").c_str())) << kCursors[i];
            cursor.Draw(&back, 24 + 48 * int32_t(i), 24, 0, false);
        }
        CSprFile fan;
        ASSERT_TRUE(fan.Load("spr\\a_fan.spr"));
        ASSERT_EQ(fan.GetFrameCount(), 8);
        for (int32_t f = 0; f < 8; ++f)
            fan.Draw(&back, 36 + 70 * f, 84, f, false);
        fan.SetTransparency(12);
        fan.Draw(&back, 36, 130, 0, false);
        CSprFile go;
        ASSERT_TRUE(go.Load("Spr\\C_Go.SPR"));
        core.SetTint(true);
        core.SetTintColor(0x00802000);
        go.Draw(&back, 120, 130, 0, false);
        core.SetTint(false);
    }

    static uint32_t BackPixel(int32_t x, int32_t y)
    {
        CDirectDrawSurface& back = GetBackBuffer();
        uint32_t v = 0;
        std::memcpy(&v, back.PixelAddress(x, y), 4);
        return v & 0xFFFFFF;
    }

    // Runs of "count:rrggbb" per row.
    static std::string Picture(int32_t width, int32_t height)
    {
        std::ostringstream out;
        out << width << " " << height << "\n";
        CDirectDrawSurface& back = GetBackBuffer();
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        for (int32_t y = 0; y < height; ++y)
        {
            int32_t x = 0;
            while (x < width)
            {
                const uint32_t v = BackPixel(x, y);
                int32_t n = 1;
                while (x + n < width && BackPixel(x + n, y) == v)
                    ++n;
                char run[24];
                std::snprintf(run, sizeof run, "%s%d:%06x", x ? " " : "", n, v);
                out << run;
                x += n;
            }
            out << "\n";
        }
        return out.str();
    }

    static void WritePpm(const std::string& path, int32_t width, int32_t height)
    {
        std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        CDirectDrawSurface& back = GetBackBuffer();
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                const uint32_t v = BackPixel(x, y);
                bytes += char(v >> 16);
                bytes += char(v >> 8);
                bytes += char(v);
            }
        test::WriteFile(path, bytes);
    }

    static void ExpectGolden(const std::string& name)
    {
        const std::string path = std::string(ALDANE_VIEWS_GOLDEN_DIR) + "/" + name + ".txt";
        const std::string drawn = Picture(kSheetWidth, kSheetHeight);
        if (const char* folder = std::getenv("ALDANE_VIEWS_PICTURES"))
            WritePpm(std::string(folder) + "/" + name + ".ppm", kSheetWidth, kSheetHeight);
        const char* update = std::getenv("ALDANE_UPDATE_GOLDEN");
        if (update && std::string(update) == "1")
        {
            test::WriteFile(path, drawn);
            return;
        }
        ASSERT_TRUE(test::Exists(path)) << path << " is missing; ALDANE_UPDATE_GOLDEN=1 writes it";
        EXPECT_TRUE(drawn == test::ReadFile(path)) << name << " differs from its golden picture";
    }

    // The back buffer's pixels in a rectangle.
    static std::vector<uint32_t> Region(int32_t left, int32_t top, int32_t width, int32_t height)
    {
        CDirectDrawSurface& back = GetBackBuffer();
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        std::vector<uint32_t> out;
        for (int32_t y = top; y < top + height; ++y)
            for (int32_t x = left; x < left + width; ++x)
                out.push_back(BackPixel(x, y));
        return out;
    }
};

TEST_F(SprFileTest, SampleSheetsDrawnInSoftware)
{
    CCore* core = CreateCore(false);
    DrawContactSheet(*core);
    ExpectGolden("sample-sprites-software");
}

TEST_F(SprFileTest, SampleSheetsDrawnThroughDirect3D)
{
    CCore* core = CreateCore(true);
    ASSERT_TRUE(core->IsHardware());
    DrawContactSheet(*core);
    ExpectGolden("sample-sprites-direct3d");
}

// Opaque frames come out of the quads texel for texel as the software path draws them: one
// texture up to 127 pixels, one tile at 128, tiles of 128 beyond, frames cut by the screen.
TEST_F(SprFileTest, Direct3DQuadsMatchTheSoftwareDrawing)
{
    struct Case
    {
        const char* file;
        int32_t x, y;
    } cases[] = {{"Spr\\Square.SPR", 10, 10}, {"Spr\\Wide.SPR", 300, 20}, {"Spr\\Big.SPR", 100, 150},
                 {"Spr\\Big.SPR", 500, -60},  {"Spr\\Wide.SPR", -30, 460}};
    std::vector<std::vector<uint32_t>> software;
    for (bool hardware : {false, true})
    {
        CCore* core = CreateCore(hardware);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.file) + (hardware ? " direct3d" : " software"));
            Background();
            CSprFile sheet;
            ASSERT_TRUE(sheet.Load(c.file));
            sheet.Draw(&GetBackBuffer(), c.x, c.y, 0, false);
            std::vector<uint32_t> drawn = Region(0, 0, 640, 480);
            if (!hardware)
            {
                Background();
                EXPECT_FALSE(drawn == Region(0, 0, 640, 480)); // the frame shows
                software.push_back(drawn);
            }
            else
                EXPECT_TRUE(drawn == software[size_t(&c - cases)]);
        }
        core->Destroy();
        CCore::SetCore(nullptr);
        ResetDisplay();
        InstallDirect3DDevice();
        std::filesystem::remove_all(dir / "src");
        std::filesystem::remove_all(dir / "Datas");
    }
}

TEST_F(SprFileTest, LoadReleaseAndRefusals)
{
    CreateCore(false);
    CSprFile sheet;
    EXPECT_FALSE(sheet.Load(nullptr));
    EXPECT_FALSE(sheet.Load("")); // not the data folder itself
    EXPECT_FALSE(sheet.Load("Spr\\Missing.SPR"));
    EXPECT_EQ(sheet.GetSheet(), nullptr);
    ASSERT_TRUE(sheet.Load("Spr\\C_Go.SPR"));
    EXPECT_STREQ(sheet.GetPath(), "Spr\\C_Go.SPR");
    EXPECT_EQ(sheet.GetFrameCount(), 1);
    sheet.SetTransparency(5);
    // A second load replaces the first sheet (the old memory is freed) and is opaque again.
    ASSERT_TRUE(sheet.Load("Spr\\A_Fan.SPR"));
    EXPECT_EQ(sheet.GetFrameCount(), 8);
    EXPECT_EQ(sheet.GetTransparency(), 31);
    // An empty file fails before anything changes.
    EXPECT_FALSE(sheet.Load("Spr\\Empty.SPR"));
    EXPECT_EQ(sheet.GetFrameCount(), 8);
    EXPECT_STREQ(sheet.GetPath(), "Spr\\A_Fan.SPR");
    // A sheet the library refuses leaves the record empty.
    EXPECT_FALSE(sheet.Load("Spr\\Damaged.SPR"));
    EXPECT_EQ(sheet.GetSheet(), nullptr);
    EXPECT_EQ(sheet.GetFrameCount(), 0);
    EXPECT_STREQ(sheet.GetPath(), "");
    ASSERT_TRUE(sheet.Load("Spr\\A_Fan.SPR"));
    sheet.Release();
    EXPECT_EQ(sheet.GetSheet(), nullptr);
    EXPECT_EQ(sheet.GetFrameCount(), 0);
    EXPECT_STREQ(sheet.GetPath(), "");

    for (auto [level, expected] : {std::pair{0, 0}, std::pair{31, 31}, std::pair{32, 31}, std::pair{-1, 31},
                                   std::pair{17, 17}, std::pair{100, 17}})
    {
        sheet.SetTransparency(level);
        EXPECT_EQ(sheet.GetTransparency(), expected) << level;
    }
}

// A negative frame is not "below the count": nothing is drawn, zoned or hit.
TEST_F(SprFileTest, FramesOutsideTheSheetDoNothing)
{
    CreateCore(false);
    CSprFile sheet;
    ASSERT_TRUE(sheet.Load("Spr\\A_Fan.SPR"));
    Background();
    const std::vector<uint32_t> before = Region(0, 0, 200, 200);
    for (int32_t frame : {-1, -8, INT_MIN, 8, INT_MAX})
    {
        sheet.Draw(&GetBackBuffer(), 100, 100, frame, false);
        SprZone zone{1, 1, 1, 1};
        EXPECT_FALSE(sheet.GetZone(&GetBackBuffer(), 100, 100, frame, zone)) << frame;
        EXPECT_EQ(zone.width, 0);
        EXPECT_FALSE(sheet.Collision(100, 100, 100, 100, frame)) << frame;
    }
    EXPECT_TRUE(Region(0, 0, 200, 200) == before);
    CSprFile empty;
    empty.Draw(&GetBackBuffer(), 100, 100, 0, false);
    EXPECT_FALSE(empty.Collision(100, 100, 100, 100, 0));
}

TEST_F(SprFileTest, ZonesAreNotCutByTheTargetAndHitsSkipHoles)
{
    CreateCore(false);
    CSprFile sheet;
    ASSERT_TRUE(sheet.Load("Spr\\Big.SPR")); // 300 x 200, offset (-20, -10)
    SprZone zone{};
    ASSERT_TRUE(sheet.GetZone(&GetBackBuffer(), 600, 450, 0, zone));
    EXPECT_EQ((std::vector<int32_t>{zone.x, zone.y, zone.width, zone.height}),
              (std::vector<int32_t>{580, 440, 300, 200}));
    ASSERT_TRUE(sheet.GetZone(&GetBackBuffer(), -100, -50, 0, zone));
    EXPECT_EQ((std::vector<int32_t>{zone.x, zone.y, zone.width, zone.height}),
              (std::vector<int32_t>{-120, -60, 300, 200}));
    // Frame pixel (8, 8) is the middle of a hole, (0, 0) opaque.
    EXPECT_TRUE(sheet.Collision(80, 90, 100, 100, 0));
    EXPECT_FALSE(sheet.Collision(88, 98, 100, 100, 0));
    EXPECT_FALSE(sheet.Collision(79, 90, 100, 100, 0));
}

TEST_F(SprFileTest, DrawingIntoALockedTargetLeavesItsLockBits)
{
    CreateCore(false);
    CSprFile sheet;
    ASSERT_TRUE(sheet.Load("Spr\\C_Neutral.SPR"));
    CMemorySurface target(64, 64, CPixelFormat::FromId(PF_X8R8G8B8));
    target.flags |= SURFACE_LOCK_READ; // the caller holds a lock of its own
    target.Lock(0);
    const uint32_t flags = target.flags;
    sheet.Draw(&target, 32, 32, 0, true);
    EXPECT_EQ(target.flags, flags);
    uint32_t centre = 0;
    std::memcpy(&centre, target.PixelAddress(32, 32), 4);
    EXPECT_EQ(centre & 0xFFFFFF, 0xFFFFFFu); // the white dot of the neutral cursor
    target.flags &= SURFACE_UNLOCK_MASK;
    target.Unlock();

    // The library draws in the screen's layout: a surface of another pixel size is not drawn on.
    CMemorySurface small(64, 64, CPixelFormat::FromId(PF_R5G6B5));
    const std::vector<uint8_t> before(small.GetChainStart(), small.GetChainStart() + 64 * 64 * 2);
    sheet.Draw(&small, 32, 32, 0, false);
    CSurfaceLock lock(small, SURFACE_LOCK_READ);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), small.pixels));
}

// The quads go through the core's texture buffers, which are a8r8g8b8 on the Direct3D path
// whatever the screen: the texel layout follows the buffers, not the screen's pixel size.
TEST_F(SprFileTest, TexelsFollowTheTextureBuffersNotTheScreen)
{
    CCore* core = CreateCore(true);
    ASSERT_EQ(core->GetTextureFormat().bitsPerPixel, 32u);
    for (uint32_t screen : {uint32_t(PF_X8R8G8B8), uint32_t(PF_R5G6B5)})
    {
        core->SetScreenFormat(CPixelFormat::FromId(screen));
        CSprFile sheet;
        ASSERT_TRUE(sheet.Load("Spr\\C_Go.SPR"));
        const uint32_t state = spr::U32(sheet.m_pSheet + spr::HEADER_STATE);
        EXPECT_EQ(state & spr::STATE_TEXTURE_MASK, spr::STATE_TEXTURE32) << screen;
    }
    core->SetScreenFormat(CPixelFormat::FromId(PF_X8R8G8B8));
}

// The core's cursor items load their sheets and report the frame's rectangle.
TEST_F(SprFileTest, CursorItemsShowTheirSheets)
{
    CCore* core = CreateCore(false);
    ASSERT_TRUE(core->Cursor(9, "Spr\\C_Go.SPR"));
    CCursorItem* go = core->FindCursorItem("Spr\\C_Go.SPR");
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(go->HasSprite());
    EXPECT_EQ(go->GetFrameCount(), 1);
    EXPECT_FLOAT_EQ(go->GetWidth(), 32.0f / 640.0f);
    go->SetPos(0.5f, 0.5f);
    const RECT zone = go->Paint(nullptr);
    EXPECT_EQ((std::vector<LONG>{zone.left, zone.top, zone.right, zone.bottom}),
              (std::vector<LONG>{304, 224, 336, 256}));
    EXPECT_FALSE(core->Cursor(3, "Spr\\Missing.SPR"));
}
} // namespace
