#include "platform/gdi/Gdi.h"
#include "platform/gdi/SurfaceDC.h"
#include "platform/system/CodePage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
HFONT MakeFont(int height, int weight = FW_NORMAL, DWORD charSet = ANSI_CHARSET, const char* face = "Arial",
               bool italic = false, DWORD quality = ANTIALIASED_QUALITY)
{
    return CreateFontA(height, 0, 0, 0, weight, italic, 0, 0, charSet, 0, 0, quality, VARIABLE_PITCH, face);
}

// A small picture of 32-bit pixels (or 16-bit ones) with its device context.
template <typename Pixel> struct Canvas
{
    int width;
    int height;
    std::vector<Pixel> pixels;
    HDC dc;
    Pixel background;

    Canvas(int w, int h, Pixel fill, int bits, uint32_t r = 0, uint32_t g = 0, uint32_t b = 0)
        : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill), background(fill)
    {
        dc = CreateSurfaceDC(pixels.data(), w * static_cast<int>(sizeof(Pixel)), w, h, bits, r, g, b);
    }
    ~Canvas() { ReleaseSurfaceDC(dc); }
    Pixel At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

    // The box of the pixels that differ from the background; false when there are none.
    bool Ink(RECT& box) const
    {
        box = {width, height, -1, -1};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y) != background)
                {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x);
                    box.bottom = std::max<LONG>(box.bottom, y);
                }
        return box.right >= 0;
    }
    int Count(Pixel value) const
    {
        int n = 0;
        for (Pixel p : pixels)
            n += p == value;
        return n;
    }
};

std::string Face(HDC dc)
{
    char name[128];
    GetTextFaceA(dc, sizeof name, name);
    return name;
}

class CodePageScope
{
public:
    explicit CodePageScope(unsigned cp) : m_old(GetACP()) { SetACP(cp); }
    ~CodePageScope() { SetACP(m_old); }

private:
    unsigned m_old;
};
} // namespace

TEST(GdiFonts, ArialResolvesToLiberationSansWithItsWeightsAndHeights)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT regular = MakeFont(-20);
    HFONT bold = MakeFont(-20, FW_BOLD);
    HFONT cell = MakeFont(24, FW_BOLD);
    ASSERT_TRUE(regular && bold && cell);

    SelectObject(dc, regular);
    EXPECT_EQ("Liberation Sans", Face(dc));
    EXPECT_NE(std::string::npos, GetFontFilePath(regular).find("LiberationSans-Regular"));
    EXPECT_NE(std::string::npos, GetFontFilePath(bold).find("LiberationSans-Bold"));

    TEXTMETRICA m{};
    ASSERT_TRUE(GetTextMetricsA(dc, &m));
    // A negative height is the em size: the cell is larger by the internal leading.
    EXPECT_EQ(m.tmAscent + m.tmDescent, m.tmHeight);
    EXPECT_GT(m.tmHeight, 20);
    EXPECT_EQ(m.tmHeight - 20, m.tmInternalLeading);
    EXPECT_EQ(0x20, m.tmBreakChar);
    EXPECT_EQ(400, m.tmWeight);
    EXPECT_EQ(ANSI_CHARSET, m.tmCharSet);
    EXPECT_GT(m.tmAveCharWidth, 5);

    // A positive height is the cell height.
    SelectObject(dc, cell);
    ASSERT_TRUE(GetTextMetricsA(dc, &m));
    EXPECT_EQ(24, m.tmHeight);
    EXPECT_EQ(700, m.tmWeight);

    // Bold is wider than regular.
    SIZE thin{}, thick{};
    SelectObject(dc, regular);
    GetTextExtentPoint32A(dc, "Hello world", 11, &thin);
    SelectObject(dc, bold);
    GetTextExtentPoint32A(dc, "Hello world", 11, &thick);
    EXPECT_GT(thick.cx, thin.cx);
    EXPECT_EQ(thin.cy, thick.cy);

    DeleteDC(dc);
    DeleteObject(regular);
    DeleteObject(bold);
    DeleteObject(cell);
}

TEST(GdiFonts, JapaneseCharSetFindsAJapaneseFaceAndReadsShiftJis)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT jp = MakeFont(-16, FW_BOLD, SHIFTJIS_CHARSET);
    ASSERT_TRUE(jp);
    SelectObject(dc, jp);
    EXPECT_NE(std::string::npos, Face(dc).find("IPA"));
    TEXTMETRICA m{};
    GetTextMetricsA(dc, &m);
    EXPECT_EQ(SHIFTJIS_CHARSET, m.tmCharSet);
    EXPECT_EQ(GCP_DBCS, GetFontLanguageInfo(dc) & FLI_MASK);

    // Hiragana "a" (82 A0) has ink; the code is lead * 256 + trail.
    ABC abc[2]{};
    ASSERT_TRUE(GetCharABCWidthsA(dc, 0x82A0, 0x82A1, abc));
    EXPECT_GT(abc[0].abcB, 4);
    EXPECT_GT(abc[0].abcA + abc[0].abcB + abc[0].abcC, 10);

    // Two double-byte characters measure twice one of them; a lone lead byte at the end is one
    // byte wide and read as a single character, never past the count.
    SIZE one{}, two{}, lone{};
    GetTextExtentPoint32A(dc, "\x82\xA0", 2, &one);
    GetTextExtentPoint32A(dc, "\x82\xA0\x82\xA0", 4, &two);
    EXPECT_EQ(2 * one.cx, two.cx);
    std::vector<char> exact{'\x82', '\xA0', '\x82'};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, exact.data(), 3, &lone));
    EXPECT_GE(lone.cx, one.cx);

    // The process's code page decides what DEFAULT_CHARSET means.
    {
        CodePageScope cp(932);
        HFONT byDefault = MakeFont(-16, FW_NORMAL, DEFAULT_CHARSET);
        SelectObject(dc, byDefault);
        GetTextMetricsA(dc, &m);
        EXPECT_EQ(SHIFTJIS_CHARSET, m.tmCharSet);
        SelectObject(dc, jp);
        DeleteObject(byDefault);
    }
    DeleteDC(dc);
    DeleteObject(jp);
}

TEST(GdiFonts, SyntheticBoldAndItalicWhenTheFaceHasNone)
{
    // The Japanese face has no bold and no italic: both are made from the regular outlines.
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT normal = MakeFont(-24, FW_NORMAL, SHIFTJIS_CHARSET);
    HFONT bold = MakeFont(-24, FW_BOLD, SHIFTJIS_CHARSET);
    HFONT slanted = MakeFont(-24, FW_NORMAL, SHIFTJIS_CHARSET, "Arial", true);
    EXPECT_EQ(GetFontFilePath(normal), GetFontFilePath(bold));
    ABC a{}, b{}, c{};
    SelectObject(dc, normal);
    GetCharABCWidthsA(dc, 'l', 'l', &a);
    SelectObject(dc, bold);
    GetCharABCWidthsA(dc, 'l', 'l', &b);
    SelectObject(dc, slanted);
    GetCharABCWidthsA(dc, 'l', 'l', &c);
    EXPECT_GT(b.abcB, a.abcB);
    EXPECT_GT(b.abcA + b.abcB + b.abcC, a.abcA + a.abcB + a.abcC);
    EXPECT_GT(c.abcB, a.abcB); // the slant widens the ink of a stem
    DeleteDC(dc);
    DeleteObject(normal);
    DeleteObject(bold);
    DeleteObject(slanted);
}

TEST(GdiFonts, HandlesAreCheckedAndStateIsSavedAndRestored)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT a = MakeFont(-12);
    HFONT b = MakeFont(-30);
    HGDIOBJ stock = SelectObject(dc, a);
    EXPECT_EQ(GetStockObject(SYSTEM_FONT), stock);

    SetTextColor(dc, RGB(1, 2, 3));
    SetBkMode(dc, TRANSPARENT);
    int level = SaveDC(dc);
    EXPECT_EQ(1, level);
    SelectObject(dc, b);
    SetTextColor(dc, RGB(9, 9, 9));
    SetBkMode(dc, OPAQUE);
    SetTextAlign(dc, TA_BASELINE);
    EXPECT_EQ(2, SaveDC(dc));
    EXPECT_TRUE(RestoreDC(dc, 1)); // drops level 2 as well
    EXPECT_EQ(a, GetCurrentObject(dc, OBJ_FONT));
    EXPECT_EQ(RGB(1, 2, 3), GetTextColor(dc));
    EXPECT_EQ(TRANSPARENT, GetBkMode(dc));
    EXPECT_EQ(TA_TOP | TA_LEFT, GetTextAlign(dc));
    EXPECT_FALSE(RestoreDC(dc, -1));

    // A deleted font leaves the device context on the stock font; stale handles fail.
    SelectObject(dc, b);
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_EQ(GetStockObject(SYSTEM_FONT), GetCurrentObject(dc, OBJ_FONT));
    EXPECT_FALSE(DeleteObject(b));
    EXPECT_EQ(nullptr, SelectObject(dc, b));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(nullptr, SelectObject(dc, a));
    SIZE size{};
    EXPECT_FALSE(GetTextExtentPoint32A(dc, "a", 1, &size));
    DeleteObject(a);
}

TEST(GdiText, ExtentsAbcWidthsAndJustificationAgree)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT f = MakeFont(-18);
    SelectObject(dc, f);
    const char* text = "Wave of a tide";
    SIZE plain{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &plain));
    int sum = 0;
    for (const char* p = text; *p; ++p)
    {
        ABC abc{};
        GetCharABCWidthsA(dc, static_cast<uint8_t>(*p), static_cast<uint8_t>(*p), &abc);
        sum += abc.abcA + abc.abcB + abc.abcC;
    }
    EXPECT_EQ(sum, plain.cx);

    // 7 extra pixels over the 3 blanks: 3 + 2 + 2.
    SetTextJustification(dc, 7, 3);
    SIZE justified{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &justified);
    EXPECT_EQ(plain.cx + 7, justified.cx);
    SetTextJustification(dc, 0, 0);
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &justified);
    EXPECT_EQ(plain.cx, justified.cx);

    // Character placement: one glyph per character, reversed for a right-to-left order.
    std::vector<char> out(4);
    std::vector<UINT> order(4);
    std::vector<int> dx(4);
    std::vector<WORD> glyphs(4);
    GCP_RESULTSA r{sizeof(GCP_RESULTSA), out.data(), order.data(), dx.data(), nullptr, nullptr, glyphs.data(), 4, 4};
    DWORD extent = GetCharacterPlacementA(dc, "abcd", 4, 0x100000, &r, GCP_REORDER);
    EXPECT_EQ(4u, r.nGlyphs);
    EXPECT_EQ(3u, order[0]);
    EXPECT_EQ(0u, order[3]);
    SIZE abcd{};
    GetTextExtentPoint32A(dc, "abcd", 4, &abcd);
    EXPECT_EQ(static_cast<DWORD>(abcd.cx), extent & 0xFFFF);
    EXPECT_EQ(dx[0] + dx[1] + dx[2] + dx[3], abcd.cx);
    DeleteDC(dc);
    DeleteObject(f);
}

TEST(GdiText, PaintsInto32BitPixelsWithinTheCell)
{
    Canvas<uint32_t> c(120, 40, 0xAAFFFFFF, 32, 0xFF0000, 0x00FF00, 0x0000FF);
    HFONT f = MakeFont(-20, FW_BOLD);
    SelectObject(c.dc, f);
    SetTextColor(c.dc, RGB(255, 0, 0));
    SetBkMode(c.dc, TRANSPARENT);
    ASSERT_TRUE(ExtTextOutA(c.dc, 10, 5, 0, nullptr, "HIT", 3, nullptr));

    RECT ink;
    ASSERT_TRUE(c.Ink(ink));
    SIZE size{};
    GetTextExtentPoint32A(c.dc, "HIT", 3, &size);
    EXPECT_GE(ink.left, 10);
    EXPECT_LT(ink.right, 10 + size.cx);
    EXPECT_GE(ink.top, 5);
    EXPECT_LT(ink.bottom, 5 + size.cy);
    // Stems are fully covered: pure red, and the bits outside the masks are kept.
    EXPECT_GT(c.Count(0xAAFF0000), 20);
    for (uint32_t p : c.pixels)
        EXPECT_EQ(0xAAu, p >> 24);
    DeleteObject(f);
}

TEST(GdiText, PaintsInto16BitPixelsWithOpaqueBackground)
{
    Canvas<uint16_t> c(64, 32, 0x0000, 16);
    HFONT f = MakeFont(-20, FW_BOLD);
    SelectObject(c.dc, f);
    SetTextColor(c.dc, RGB(0, 0, 255));
    SetBkColor(c.dc, RGB(0, 255, 0));
    SetBkMode(c.dc, OPAQUE);
    ExtTextOutA(c.dc, 2, 3, 0, nullptr, "IL", 2, nullptr);
    SIZE size{};
    GetTextExtentPoint32A(c.dc, "IL", 2, &size);
    // The whole cell is painted: background green where there is no ink, blue on the stems.
    RECT box;
    ASSERT_TRUE(c.Ink(box));
    EXPECT_EQ(2, box.left);
    EXPECT_EQ(3, box.top);
    EXPECT_EQ(2 + size.cx - 1, box.right);
    EXPECT_EQ(3 + size.cy - 1, box.bottom);
    EXPECT_EQ(0x07E0, c.At(2, 3));
    EXPECT_GT(c.Count(0x001F), 8);

    // A 5-5-5 device context uses its own masks.
    Canvas<uint16_t> c15(16, 16, 0x0000, 15);
    SelectObject(c15.dc, f);
    SetTextColor(c15.dc, RGB(255, 255, 255));
    SetBkMode(c15.dc, TRANSPARENT);
    ExtTextOutA(c15.dc, 1, 0, 0, nullptr, "I", 1, nullptr);
    EXPECT_GT(c15.Count(0x7FFF), 3);
    EXPECT_EQ(0, c15.Count(0xFFFF));
    DeleteObject(f);
}

TEST(GdiText, WidthArraysOrderAndClipping)
{
    HFONT f = MakeFont(-16);
    // With a width array each glyph starts at the sum of the widths before it.
    Canvas<uint32_t> c(200, 30, 0xFFFFFF, 32);
    SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, RGB(0, 0, 0));
    int dx[2] = {100, 0};
    ExtTextOutA(c.dc, 0, 0, 0, nullptr, "II", 2, dx);
    RECT box;
    ASSERT_TRUE(c.Ink(box));
    EXPECT_LT(box.left, 10);
    EXPECT_GE(box.right, 100);
    // Right to left: the second character comes first.
    Canvas<uint32_t> rtl(200, 30, 0xFFFFFF, 32);
    SelectObject(rtl.dc, f);
    SetBkMode(rtl.dc, TRANSPARENT);
    int wide[2] = {100, 10};
    ExtTextOutA(rtl.dc, 0, 0, ETO_RTLREADING, nullptr, "I.", 2, wide);
    ASSERT_TRUE(rtl.Ink(box));
    EXPECT_GE(box.right, 10);
    EXPECT_LT(box.left, 10); // the dot is at the left

    // Text far outside, across every edge and with a negative pitch stays inside the pixels.
    Canvas<uint32_t> small(8, 6, 0xFFFFFF, 32);
    SelectObject(small.dc, f);
    for (int x : {-1000, -7, -3, 0, 3, 7, 1000})
        for (int y : {-1000, -9, -2, 0, 4, 1000})
            ExtTextOutA(small.dc, x, y, 0, nullptr, "WgW", 3, nullptr);
    std::vector<uint32_t> upside(8 * 6, 0xFFFFFF);
    HDC bottomUp = CreateSurfaceDC(&upside[8 * 5], -8 * 4, 8, 6, 32, 0, 0, 0);
    SelectObject(bottomUp, f);
    SetBkMode(bottomUp, OPAQUE);
    SetBkColor(bottomUp, RGB(0, 0, 0));
    ExtTextOutA(bottomUp, 0, 0, 0, nullptr, "W", 1, nullptr);
    EXPECT_EQ(0u, upside[8 * 5]); // row 0 is the last row of the memory
    ReleaseSurfaceDC(bottomUp);

    // ETO_CLIPPED keeps the drawing inside the rectangle; ETO_OPAQUE fills it.
    Canvas<uint32_t> clipped(40, 30, 0xFFFFFF, 32);
    SelectObject(clipped.dc, f);
    SetBkColor(clipped.dc, RGB(0, 0, 255));
    SetBkMode(clipped.dc, TRANSPARENT);
    RECT r{5, 5, 9, 9};
    ExtTextOutA(clipped.dc, 0, 0, ETO_CLIPPED | ETO_OPAQUE, &r, "WWWW", 4, nullptr);
    ASSERT_TRUE(clipped.Ink(box));
    EXPECT_EQ(5, box.left);
    EXPECT_EQ(5, box.top);
    EXPECT_EQ(8, box.right);
    EXPECT_EQ(8, box.bottom);

    // A device context without pixels, or of a depth it cannot draw, measures only.
    HDC none = CreateSurfaceDC(nullptr, 0, 10, 10, 32, 0, 0, 0);
    SelectObject(none, f);
    SIZE size{};
    EXPECT_TRUE(ExtTextOutA(none, 0, 0, 0, nullptr, "A", 1, nullptr));
    EXPECT_TRUE(GetTextExtentPoint32A(none, "A", 1, &size));
    EXPECT_GT(size.cx, 0);
    ReleaseSurfaceDC(none);
    uint8_t indexed[16] = {};
    HDC eight = CreateSurfaceDC(indexed, 4, 4, 4, 8, 0, 0, 0);
    SelectObject(eight, f);
    EXPECT_TRUE(ExtTextOutA(eight, 0, 0, 0, nullptr, "W", 1, nullptr));
    for (uint8_t b : indexed)
        EXPECT_EQ(0, b);
    ReleaseSurfaceDC(eight);
    DeleteObject(f);
}

TEST(GdiFontFiles, AddedFontsAndInstalledFontValues)
{
    test::TempDir dir;
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    EXPECT_EQ(dir / "data" + "/fonts", GetUserFontsFolder());

    EXPECT_TRUE(SetInstalledFontValue("Sample (TrueType)", "sample.ttf"));
    EXPECT_EQ("sample.ttf", GetInstalledFontValue("Sample (TrueType)"));
    EXPECT_TRUE(DeleteInstalledFontValue("Sample (TrueType)"));
    EXPECT_EQ("", GetInstalledFontValue("Sample (TrueType)"));
    EXPECT_FALSE(DeleteInstalledFontValue("Sample (TrueType)"));

    HFONT any = MakeFont(-12);
    std::string source = GetFontFilePath(any);
    DeleteObject(any);
    std::string copy = dir / "copy.ttf";
    std::filesystem::copy_file(source, copy);
    EXPECT_EQ(1, AddFontResourceA(copy.c_str()));
    EXPECT_TRUE(RemoveFontResourceA(copy.c_str()));
    EXPECT_FALSE(RemoveFontResourceA(copy.c_str()));
    test::WriteFile(dir / "junk.ttf", "not a font");
    EXPECT_EQ(0, AddFontResourceA((dir / "junk.ttf").c_str()));
    EXPECT_EQ(0, AddFontResourceA(nullptr));
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
}
