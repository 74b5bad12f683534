// The colour filter on small back buffers, and its add routines.
#include "DisplayFixture.h"

#include "display/ColorFilter.h"

#include <cstring>

namespace
{
// One table row: the colour handed to the add routine, the pixel before the add and the pixel
// expected after it; the helpers below read only bits 3 to 23 of the colour, so its top byte never
// affects the result.
struct AddCase
{
    uint32_t colour;
    uint32_t before;
    uint32_t after;
};

// The add on one pixel through the routine of its depth.
uint32_t Add16(uint32_t colour, uint16_t pixel)
{
    uint16_t p[2] = {pixel, 0x1234};
    // Each channel takes the top five bits of its colour byte, so 0xFF gives 31, 0x08 gives 1 and
    // 0x07 gives 0. That is why 0x00070707 leaves the pixel as it was.
    AddColor16(p, (colour >> 19) & 31, (colour >> 11) & 31, (colour >> 3) & 31, 1, 1, 2);
    EXPECT_EQ(p[1], 0x1234);
    return p[0];
}
uint32_t Add32(uint32_t colour, uint32_t pixel)
{
    uint32_t p[2] = {pixel, 0x12345678};
    AddColor32(p, (colour >> 19) & 31, (colour >> 11) & 31, (colour >> 3) & 31, 1, 1, 2);
    EXPECT_EQ(p[1], 0x12345678u);
    return p[0];
}
} // namespace

TEST(ColorAdd, SixteenBitTables)
{
    // Tables must be built for 5:6:5 before any 16-bit add. For 0xFF080808 on black, an amount of
    // 1 gives red 1<<11, green 2<<5 and blue 1, which is 0x0841. Saturation caps each field, so
    // 16+31 red on 0x8410 stops at 31 and gives 0xFC10.
    BuildColorAddTables(16);
    const AddCase cases[] = {
        {0x00FF0000, 0x0000, 0xF800}, {0x00FF0000, 0x8410, 0xFC10}, {0x0000FF00, 0x0020, 0x07E0},
        {0x0000FF00, 0x0000, 0x07C0}, {0x000000FF, 0x001E, 0x001F}, {0x00000000, 0xABCD, 0xABCD},
        {0x00070707, 0x1234, 0x1234}, {0xFF080808, 0x0000, 0x0841}, {0x80080808, 0x0000, 0x0841},
    };
    for (const AddCase& c : cases)
        EXPECT_EQ(Add16(c.colour, uint16_t(c.before)), c.after) << std::hex << c.colour << " " << c.before;

    // 5:5:5: green has 5 bits and takes the amount as it is.
    BuildColorAddTables(15);
    EXPECT_EQ(Add16(0x0000FF00, 0x0000), 0x03E0u);
    EXPECT_EQ(Add16(0x00FF0000, 0x0000), 0x7C00u);
    // The red entry of the 5:5:5 tables saturates at the full field, 31 shifted by 10.
    EXPECT_EQ(GetColorAddEntry(2, 31, 0x7C), 31u << 10);
    // Other kinds leave the tables as they were.
    BuildColorAddTables(24);
    EXPECT_EQ(Add16(0x00FF0000, 0x0000), 0x7C00u);
    BuildColorAddTables(16);
    // Green on six bits saturates at 63 in the 5:6:5 layout, blue at 31.
    EXPECT_EQ(GetColorAddEntry(1, 1, 0x3F), 63u << 5);
    EXPECT_EQ(GetColorAddEntry(0, 31, 0xFF), 31u);
}

TEST(ColorAdd, ThirtyTwoBitSaturatesAndKeepsTheFourthByte)
{
    // In 32 bits each five-bit amount goes back up by 3 bits and saturates at 0xFF per byte. 0x40
    // gives 8, which adds 0x40, so 0xAB102030 becomes 0xAB506070 with its top byte kept. A red
    // byte of 0xFF adds only 0xF8.
    const AddCase cases[] = {
        {0xFF404040, 0x00F0F0F0, 0x00FFFFFF}, {0xFF404040, 0xAB102030, 0xAB506070},
        {0x00FF0000, 0x7F000000, 0x7FF80000}, {0x00000000, 0x11223344, 0x11223344},
        {0x00070707, 0x11223344, 0x11223344}, {0x80101010, 0x00000000, 0x00101010},
    };
    for (const AddCase& c : cases)
        EXPECT_EQ(Add32(c.colour, c.before), c.after) << std::hex << c.colour << " " << c.before;
    // Rows advance by the pitch; pixels beyond the width stay.
    uint32_t p[6] = {0, 0, 0xEE, 0, 0, 0xEE};
    // Arguments after the pixels are the red, green and blue amounts, width 2, height 2 and a
    // pitch of 3 pixels. Row 1 starts at p[3], so p[2] and p[5] lie past the width. Amounts 1, 2
    // and 3 give bytes 0x08, 0x10 and 0x18.
    AddColor32(p, 1, 2, 3, 2, 2, 3);
    EXPECT_EQ(p[0], 0x00081018u);
    EXPECT_EQ(p[4], 0x00081018u);
    EXPECT_EQ(p[2], 0xEEu);
    EXPECT_EQ(p[5], 0xEEu);
}

namespace
{
class ColorFilterTest : public test::DisplayTest
{
protected:
    // Selects the first enumerated DirectDraw driver, then gives the screen and a system-memory
    // back buffer the same 4 x 2 size and format. A failed ASSERT returns only from this method.
    void Prepare(uint32_t formatId)
    {
        auto driver = EnumerateDirectDrawDrivers();
        ASSERT_NE(driver, GetDriverListEnd());
        CDirectDraw::Driver(*driver);
        engine.screen.width = 4;
        engine.screen.height = 2;
        engine.screen.format = CPixelFormat::FromId(formatId);
        GetBackBuffer().Initialize(4, 2, engine.screen.format, DDS_SYSTEM_MEMORY);
    }
    void TearDown() override
    {
        // The back buffer is released before the base teardown.
        GetBackBuffer().Release();
        test::DisplayTest::TearDown();
    }
    void FillBack(uint32_t colour) { Clear(GetBackBuffer(), colour); }
    // Reads one pixel under a read lock: 16-bit formats give the 16-bit value, and any other depth
    // gives the first four bytes, copied with memcpy.
    uint32_t Back(int x, int y)
    {
        CDirectDrawSurface& s = GetBackBuffer();
        CSurfaceLock lock(s, SURFACE_LOCK_READ);
        uint8_t* p = s.PixelAddress(x, y);
        if (s.format.bitsPerPixel == 16)
            return *reinterpret_cast<uint16_t*>(p);
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    test::EngineScreen engine;
};
} // namespace

TEST_F(ColorFilterTest, SoftwareFilterTintsTheBackBuffer)
{
    struct Case
    {
        uint32_t format, colour, fill, expected;
    } cases[] = {
        {PF_R5G6B5, 0x00FF0000, 0xFF000000, 0xF800},   {PF_R5G6B5, 0x80404040, 0xFF000000, 0x4208},
        {PF_R5G6B5, 0xFF404040, 0xFF000000, 0x4208},   {PF_R5G6B5, 0x00000000, 0xFF808080, 0x8410},
        {PF_X8R8G8B8, 0xFF404040, 0xFFF0F0F0, 0xFFFFFF}, {PF_X8R8G8B8, 0x00050505, 0xFF102030, 0x102030},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour << " on " << std::dec << c.format);
        Prepare(c.format);
        CColorFilter filter;
        // In software mode SetColor creates the filter's own surface, so its pitch becomes
        // nonzero.
        EXPECT_TRUE(filter.SetColor(c.colour));
        EXPECT_NE(filter.m_Surface.pitch, 0);
        FillBack(c.fill);
        // The fourth byte of a 32-bit pixel stays as it was.
        uint32_t kept = c.format == PF_X8R8G8B8 ? Back(0, 0) & 0xFF000000u : 0;
        filter.Draw();
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(Back(x, y), c.expected | kept) << x << "," << y;
        filter.Release();
        EXPECT_EQ(filter.m_Surface.pitch, 0);
        // Each case releases the back buffer because the next Prepare builds it again in a new
        // format.
        GetBackBuffer().Release();
    }
}

TEST_F(ColorFilterTest, AColourSetWithoutASurfaceIsStillDrawn)
{
    Prepare(PF_R5G6B5);
    BuildColorAddTables(15); // tables left in another layout
    CColorFilter filter;
    EXPECT_EQ(filter.GetColor(), 0u);
    filter.SetColorValue(0x000000FF);
    EXPECT_EQ(filter.m_Surface.pitch, 0);
    FillBack(0xFF000000);
    filter.Draw();
    EXPECT_NE(filter.m_Surface.pitch, 0);
    EXPECT_EQ(Back(3, 1), 0x001Fu);
    // Green goes through the 5:6:5 table: 31 x 2 on six bits.
    filter.Release();
    filter.SetColorValue(0x0000FF00);
    FillBack(0xFF000000);
    filter.Draw();
    EXPECT_EQ(Back(0, 0), 0x07C0u);
}

// With Direct3D rendering, SetColor and Draw never create a surface. Draw only passes the colour
// to the engine as a quad, one entry per draw.
TEST_F(ColorFilterTest, HardwareRenderingKeepsNoSurface)
{
    Prepare(PF_R5G6B5);
    engine.screen.direct3D = true;
    CColorFilter filter;
    EXPECT_TRUE(filter.SetColor(0x00404040));
    EXPECT_EQ(filter.m_Surface.pitch, 0);
    // The quad is the engine's: the filter hands it the colour.
    filter.Draw();
    EXPECT_EQ(engine.quads, std::vector<uint32_t>{0x00404040});
    EXPECT_EQ(filter.m_Surface.pitch, 0);
}
