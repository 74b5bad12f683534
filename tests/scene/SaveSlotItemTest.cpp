// The thumbnail of saved games on a small back buffer: captured from the screen, written and read
// back, and drawn by the save-slot item.
#include "display/DisplayFixture.h"

#include "core/Core.h"
#include "display/Draw.h"
#include "math3d/Camera.h"
#include "platform/files/Reader.h"
#include "scene/SaveManager.h"
#include "scene/SaveSlotItem.h"
#include "support/TestSupport.h"

#include <cstring>

namespace
{
// Gives each test a 64 x 48 system-memory back buffer in a8r8g8b8, cleared to opaque black, with
// the core's screen size and page viewport set to match.
class SaveSlotItemTest : public test::DisplayTest
{
protected:
    void SetUp() override
    {
        test::DisplayTest::SetUp();
        auto driver = EnumerateDirectDrawDrivers();
        // Asserts that at least one driver exists before the first one is selected.
        ASSERT_NE(driver, GetDriverListEnd());
        CDirectDraw::Driver(*driver);
        core = CCore::GetCore();
        core->SetScreenWidth(64);
        core->SetScreenHeight(48);
        core->SetScreenFormat(CPixelFormat::FromId(PF_A8R8G8B8));
        // The viewport's corners are inclusive, so 63 and 47 span the buffer's full 64 x 48
        // pixels.
        core->GetPageCamera().SetViewport(CScreenRect(0, 0, 63, 47));
        GetBackBuffer().Initialize(64, 48, core->GetScreenFormat(), DDS_SYSTEM_MEMORY);
        Clear(GetBackBuffer(), 0xFF000000);
    }
    void TearDown() override
    {
        // The core only holds a pointer to the fixture's save manager, so it is unhooked before
        // that member is destroyed.
        core->SetSaveManager(nullptr);
        GetBackBuffer().Release();
        CCore::SetCore(nullptr);
        test::DisplayTest::TearDown();
    }
    // Reads one 32-bit pixel under a read lock; memcpy avoids an unaligned or aliasing read of the
    // surface memory.
    uint32_t Pixel(int x, int y)
    {
        CSurfaceLock lock(GetBackBuffer(), SURFACE_LOCK_READ);
        uint32_t v = 0;
        std::memcpy(&v, GetBackBuffer().PixelAddress(x, y), 4);
        return v;
    }
    // A save's thumbnail of one colour.
    static save::COutput Picture(int32_t width, int32_t height, uint32_t colour)
    {
        // Layout: width, height, then one 32-bit word per pixel; for example, 8 x 6 gives 8 + 48 *
        // 4 = 200 bytes.
        save::COutput out;
        out.I32(width);
        out.I32(height);
        for (int32_t i = 0; i < width * height; ++i)
            out.I32(int32_t(colour));
        return out;
    }

    CCore* core = nullptr;
    CSaveManager saves;
};

TEST_F(SaveSlotItemTest, CapturesTheScreenIntoTheThumbnailOfTheNextSave)
{
    // A scale of 0.25 on the 64 x 48 screen gives the 16 x 12 thumbnail checked below.
    ASSERT_TRUE(saves.SetThumbnailScale(20, 0.25f));
    EXPECT_EQ(saves.GetThumbnailWidth(), 16);
    EXPECT_EQ(saves.GetThumbnailHeight(), 12);
    Clear(GetBackBuffer(), 0xFF2040C0);
    ASSERT_TRUE(saves.CaptureThumbnail());
    save::COutput out;
    ASSERT_TRUE(saves.WriteThumbnail(out));
    // 8 bytes of width and height, then 16 * 12 pixels of 4 bytes each, 776 bytes in all.
    ASSERT_EQ(out.Size(), 8u + 16 * 12 * 4);
    // Rows from the top in a8r8g8b8: blue, green, red, alpha bytes.
    EXPECT_EQ(std::memcmp(out.Data().data() + 8, "\xC0\x40\x20\xFF", 4), 0);
    EXPECT_EQ(std::memcmp(out.Data().data() + out.Size() - 4, "\xC0\x40\x20\xFF", 4), 0);
}

TEST_F(SaveSlotItemTest, DrawsTheLoadedThumbnailAtItsPlaceOrOverTheWholeScreen)
{
    CSaveItem early;
    // Creating an item before the core has a save manager fails.
    EXPECT_FALSE(early.Create("Slot", 0.5f, 0.5f)); // no save manager yet

    core->SetSaveManager(&saves);
    // An 8 x 6 thumbnail gives the item 8/64 by 6/48 of the screen, 0.125 x 0.125.
    ASSERT_TRUE(saves.CreateThumbnail(20, 8, 6));
    CSaveItem item;
    ASSERT_TRUE(item.Create("Slot", 0.5f, 0.5f));
    EXPECT_FLOAT_EQ(item.GetWidth(), 8.0f / 64.0f);
    EXPECT_FLOAT_EQ(item.GetHeight(), 6.0f / 48.0f);

    item.Draw(); // nothing loaded: nothing drawn
    EXPECT_EQ(Pixel(32, 24), 0xFF000000u);

    save::COutput green = Picture(8, 6, 0xFF00FF00);
    CReader in(green.Data().data(), green.Size());
    ASSERT_TRUE(saves.ReadThumbnail(in));
    item.Draw();
    // The item placed at (0.5, 0.5) covers pixels 32..39 and 24..29, so (39, 29) is its last
    // pixel, while (40, 30) and (31, 23) lie just outside it.
    EXPECT_EQ(Pixel(32, 24), 0xFF00FF00u);
    EXPECT_EQ(Pixel(39, 29), 0xFF00FF00u);
    EXPECT_EQ(Pixel(40, 30), 0xFF000000u);
    EXPECT_EQ(Pixel(31, 23), 0xFF000000u);

    // A thumbnail of another size is passed over: the item shows nothing.
    save::COutput other = Picture(4, 4, 0xFFFF0000);
    CReader otherIn(other.Data().data(), other.Size());
    ASSERT_TRUE(saves.ReadThumbnail(otherIn));
    // The mismatched 4 x 4 picture is still read to its end (8 + 64 bytes) and the read reports
    // success, but afterwards no thumbnail counts as loaded.
    EXPECT_TRUE(otherIn.AtEnd());
    EXPECT_FALSE(saves.IsThumbnailLoaded());

    CReader again(green.Data().data(), green.Size());
    ASSERT_TRUE(saves.ReadThumbnail(again));
    CSaveItem left;
    // The slot named "Left" draws the thumbnail over the whole screen, so both opposite corners
    // turn green.
    ASSERT_TRUE(left.Create("Left", 0.0f, 0.5f));
    left.Draw();
    EXPECT_EQ(Pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(Pixel(63, 47), 0xFF00FF00u);
}
} // namespace
