#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "display/BitmapFont.h"
#include "display/Draw.h"
#include "support/Pixels.h"
#include "support/TestSupport.h"

namespace
{
// Installs a table for one test and puts the built-in font back afterwards.
class BitmapFontTest : public ::testing::Test
{
protected:
    void TearDown() override { SetBitmapFont(GetBuiltInBitmapFont(), 10, 16); }
};
} // namespace

TEST_F(BitmapFontTest, BuiltInTableInCodePage437Order)
{
    const uint8_t* font = GetBuiltInBitmapFont();
    auto blank = [&](int code) {
        for (int r = 0; r < 16; ++r)
            if (font[code * 16 + r])
                return false;
        return true;
    };
    EXPECT_TRUE(blank(0x00));
    EXPECT_TRUE(blank(0x20));
    EXPECT_TRUE(blank(0xFF));
    for (int code = 1; code < 255; ++code)
    {
        if (code == 0x20)
            continue;
        EXPECT_FALSE(blank(code)) << std::hex << code;
    }
    // Box drawing: the full block is all rows set, the light horizontal line one row; the
    // vertical line keeps one column in every row.
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(font[0xDB * 16 + r], 0xFF);
    int rows = 0;
    for (int r = 0; r < 16; ++r)
        rows += font[0xC4 * 16 + r] == 0xFF;
    EXPECT_GE(rows, 1);
    for (int r = 0; r < 16; ++r)
        EXPECT_NE(font[0xB3 * 16 + r], 0);
    // 'e' with an acute accent (0x82) is 'e' (0x65) with more rows on top.
    int extra = 0;
    for (int r = 0; r < 16; ++r)
        extra += font[0x82 * 16 + r] != font[0x65 * 16 + r];
    EXPECT_GT(extra, 0);
    EXPECT_EQ(std::memcmp(GetBitmapFont(), font, BITMAP_FONT_TABLE_SIZE), 0);
    EXPECT_EQ(GetBitmapFontWidth(), 10);
    EXPECT_EQ(GetBitmapFontHeight(), 16);
}

TEST_F(BitmapFontTest, GlyphBitsLandOnTheirColumns)
{
    std::vector<uint8_t> table(BITMAP_FONT_TABLE_SIZE, 0);
    table['A' * 16 + 0] = 0x81;  // bits 7 and 0
    table[0xE9 * 16 + 2] = 0x10; // bit 4, glyph 0xE9
    SetBitmapFont(table.data(), 10, 16);

    CMemorySurface s(40, 20, Fmt(PF_R5G6B5));
    DrawBitmapText(s, CIntPoint(0, 1), "A \xE9", 0xFFFFFFFF);
    // 'A' at pen 0: bit 7 -> x 3, bit 0 -> x 10; the space advances by 10; 0xE9 at pen 20:
    // bit 4 -> x 20 + 10 - 4 = 26, row 1 + 2.
    EXPECT_EQ(SetPixels(s), (std::set<std::pair<int, int>>{{3, 1}, {10, 1}, {26, 3}}));
    EXPECT_EQ(Get(s, 3, 1), 0xFFFFu);
}

TEST_F(BitmapFontTest, EverySizeBoldAndClip)
{
    std::vector<uint8_t> table(BITMAP_FONT_TABLE_SIZE, 0);
    for (int r = 0; r < 16; ++r)
        table['I' * 16 + r] = 0x18; // two columns, bits 3 and 4
    SetBitmapFont(table.data(), 10, 16);
    const uint32_t ids[] = {PF_R3G3B2, PF_R5G6B5, PF_R8G8B8, PF_A8R8G8B8, PF_PALETTE8, PF_PALETTE16};
    for (uint32_t id : ids)
    {
        CMemorySurface s(16, 16, Fmt(id));
        DrawBitmapTextInRect(s, CIntPoint(0, 0), "I", CScreenRect(0, 4, 6, 5), 0xFFFFFFFF);
        // Columns 10 - 3 = 7 and 10 - 4 = 6: only column 6 lies in the clip; rows 4 and 5.
        EXPECT_EQ(SetPixels(s), (std::set<std::pair<int, int>>{{6, 4}, {6, 5}})) << id;
    }
    CMemorySurface s(16, 2, Fmt(PF_X8R8G8B8));
    DrawGlyphs32(s, CIntPoint(0, 0), "I", CScreenRect(0, 0, 15, 0), 0x00FFFFFF, true);
    EXPECT_EQ(SetPixels(s), (std::set<std::pair<int, int>>{{5, 0}, {6, 0}, {7, 0}}));
    CMemorySurface s16(16, 2, Fmt(PF_R5G6B5)), s24(16, 2, Fmt(PF_R8G8B8));
    DrawGlyphs16(s16, CIntPoint(0, 0), "I", CScreenRect(0, 0, 15, 0), 0xFFFF, true);
    DrawGlyphs24(s24, CIntPoint(0, 0), "I", CScreenRect(0, 0, 15, 0), 0xFFFFFF, true);
    EXPECT_EQ(SetPixels(s16), SetPixels(s));
    EXPECT_EQ(SetPixels(s24), SetPixels(s));
}

TEST_F(BitmapFontTest, TextOffTheSurfaceAndOddGlyphSizes)
{
    CMemorySurface s(8, 8, Fmt(PF_R5G6B5));
    DrawBitmapText(s, CIntPoint(-100, -100), "Hello", 0xFFFFFFFF);
    DrawBitmapText(s, CIntPoint(INT32_MAX - 5, INT32_MAX - 5), "\xDB\xDB\xDB", 0xFFFFFFFF);
    DrawBitmapText(s, CIntPoint(0, 0), nullptr, 0xFFFFFFFF);
    EXPECT_TRUE(SetPixels(s).empty());
    // A taller glyph than the table holds reads no byte past it.
    SetBitmapFont(GetBuiltInBitmapFont(), 40, 64);
    DrawBitmapText(s, CIntPoint(-38, -60), "\xFE\xFF", 0xFFFFFFFF);
    CMemorySurface empty(0, 0, Fmt(PF_R5G6B5));
    DrawBitmapText(empty, CIntPoint(0, 0), "x", 0xFFFFFFFF);
}

TEST_F(BitmapFontTest, LoadBitmapFont)
{
    test::TempDir dir;
    std::string bytes(BITMAP_FONT_TABLE_SIZE, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    test::WriteFile(dir / "font.bin", bytes);
    std::vector<uint8_t> out(BITMAP_FONT_TABLE_SIZE, 0xEE);
    EXPECT_TRUE(LoadBitmapFont((dir / "font.bin").c_str(), out.data()));
    EXPECT_EQ(std::memcmp(out.data(), bytes.data(), bytes.size()), 0);

    std::vector<uint8_t> untouched(BITMAP_FONT_TABLE_SIZE, 0xEE);
    EXPECT_FALSE(LoadBitmapFont((dir / "missing.bin").c_str(), untouched.data()));
    EXPECT_EQ(untouched, std::vector<uint8_t>(BITMAP_FONT_TABLE_SIZE, 0xEE));

    // A short file fills only what it holds.
    test::WriteFile(dir / "short.bin", "\x01\x02\x03");
    EXPECT_TRUE(LoadBitmapFont((dir / "short.bin").c_str(), untouched.data()));
    EXPECT_EQ(untouched[2], 3);
    EXPECT_EQ(untouched[3], 0xEE);
}
