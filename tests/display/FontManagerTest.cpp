/*
 * Tests CFontManager's font creation, text measuring, painting, text rectangles and link layout,
 * and also covers CRectList and user font installation. Picture wraps a CMemorySurface filled with
 * one background value and reads pixels back, so drawn ink can be found, counted and checked
 * against the line rectangles that MeasureText records into a CRectList. CountingSurface counts
 * Lock and Unlock calls to show how a caller's lock is handled. Each fixture builds its fonts in
 * SetUp before any test calls GetFont, MeasureText or PaintText. Some tests set public members
 * such as m_nFirstLine, m_pLineList and m_TextManager.m_bDraw directly and reset them afterwards.
 */
#include "DisplayFixture.h"
#include "display/FontInstall.h"
#include "display/FontManager.h"
#include "display/PixelFormat.h"
#include "display/RectList.h"
#include "display/Surface.h"
#include "platform/gdi/Gdi.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// The engine's fonts.
const FontRecord kGameFonts[10] = {{"Arial", 16, 700, 0}, {"Arial", 20, 700, 0}, {"Arial", 30, 700, 0},
                                   {"Arial", 12, 700, 0}, {"Arial", 14, 700, 0}, {"Arial", 25, 700, 0},
                                   {"Arial", 37, 700, 0}, {"Arial", 15, 700, 0}, {"Arial", 20, 700, 0},
                                   {"Arial", 16, 700, 0}};

// A memory surface cleared to one value, with helpers to read its pixels.
struct Picture
{
    CMemorySurface surface;
    // Value Ink compares against; it must equal the fill the constructor wrote, or every pixel
    // would count as ink.
    uint32_t background;

    // Writes fill into every pixel so the surface starts from a known state; Set keeps only as
    // many low bytes as the format has, so 0xFFFFFFFF becomes FF FF at 16 bits.
    Picture(uint32_t width, uint32_t height, uint32_t formatId, uint32_t fill = 0)
        : surface(width, height, CPixelFormat::FromId(formatId)), background(fill)
    {
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                Set(static_cast<int>(x), static_cast<int>(y), fill);
    }
    // Reads the pixel little-endian: two bytes at 16 bits, otherwise four including the top byte,
    // so bytes 00 00 FF 40 read as 0x40FF0000.
    uint32_t At(int x, int y) const
    {
        const uint8_t* p = surface.PixelAddress(x, y);
        return surface.format.bitsPerPixel == 16 ? static_cast<uint32_t>(p[0] | (p[1] << 8))
                                                 : static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                                                                         (static_cast<uint32_t>(p[3]) << 24));
    }
    // Stores the low bitsPerPixel/8 bytes of v, lowest first, which mirrors At.
    void Set(int x, int y, uint32_t v)
    {
        uint8_t* p = surface.PixelAddress(x, y);
        for (uint32_t i = 0; i < surface.format.bitsPerPixel / 8; ++i)
            p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    int Width() const { return static_cast<int>(surface.width); }
    int Height() const { return static_cast<int>(surface.height); }
    // Pixels that are not the background.
    std::vector<POINT> Ink() const
    {
        std::vector<POINT> ink;
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x)
                if (At(x, y) != background)
                    ink.push_back({x, y});
        return ink;
    }
    // Counts exact matches, so value must already be packed into the surface's format.
    int Count(uint32_t value) const
    {
        int n = 0;
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x)
                n += At(x, y) == value;
        return n;
    }
};

// A buffer surface that counts its locks.
class CountingSurface : public CBufferSurface
{
public:
    CountingSurface(uint32_t w, uint32_t h, const CPixelFormat& f) : CBufferSurface(w, h, f) {}
    // Records the flags as they stand on entry, before the base Lock acts on them.
    void Lock(uint32_t level) override
    {
        ++locks;
        lockFlags = flags;
        CBufferSurface::Lock(level);
    }
    void Unlock() override
    {
        ++unlocks;
        CBufferSurface::Unlock();
    }
    int locks = 0;
    int unlocks = 0;
    uint32_t lockFlags = 0;
};

// Every test starts with the ten kGameFonts created; a failed creation aborts the test.
class FontManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(fm.CreateFonts(10, kGameFonts, ANSI_CHARSET)); }
    CFontManager fm;
};
} // namespace

TEST_F(FontManagerTest, CreatesTheGameFontsAndPaintsWithEachIn16And32Bits)
{
    EXPECT_EQ(10, fm.m_nFontCount);
    // Index 10 is one past the last font, so there is no font there.
    EXPECT_EQ(nullptr, fm.GetFont(10));
    for (uint32_t format : {PF_R5G6B5, PF_X8R8G8B8})
    {
        for (uint8_t i = 0; i < 10; ++i)
        {
            // Tags failures with format*100+i, which combines the pixel format and the font index.
            SCOPED_TRACE(format * 100 + i);
            ASSERT_NE(nullptr, fm.GetFont(i));
            Picture pic(160, 48, format);
            const uint32_t white = 0xFFFFFFFF;
            // Paints into the box at (2,2), 156 by 44, inside the 160 by 48 picture.
            EXPECT_TRUE(fm.PaintText(&pic.surface, "Hello", i, white, 2, 2, 156, 44, 0, 0, false));
            // White is packed into the surface format so Count compares like with like.
            const uint32_t full = PackColor(pic.surface.format, white);
            EXPECT_GT(pic.Count(full), 4);
            // The cell height is the record's height: the ink fits in it.
            for (const POINT& p : pic.Ink())
            {
                EXPECT_LT(p.y, 2 + kGameFonts[i].height);
                EXPECT_GE(p.y, 2);
            }
            EXPECT_FALSE(pic.surface.IsLocked());
        }
    }
    // Fonts made again replace the old ones; bad records fail.
    EXPECT_TRUE(fm.CreateFonts(2, kGameFonts, ANSI_CHARSET));
    EXPECT_EQ(nullptr, fm.GetFont(2));
    EXPECT_FALSE(fm.CreateFonts(2, nullptr, ANSI_CHARSET));
    EXPECT_EQ(nullptr, fm.GetFont(0));
}

TEST_F(FontManagerTest, PaintedInkLiesInsideTheMeasuredLines)
{
    // The CRLF forces one break and the long first sentence has to wrap within 200 pixels, so more
    // than two lines result.
    const char* text = "Le lendemain, il revint au village : personne ! Mais qui donc avait sonne la cloche ?\r\n"
                       "Quelle histoire...";
    for (uint32_t format : {PF_R5G6B5, PF_X8R8G8B8})
    {
        for (int align = 0; align <= 3; ++align)
        {
            SCOPED_TRACE(format * 10 + align);
            Picture pic(220, 200, format);
            const int x = 7, y = 5, width = 200;
            CRectList lines;
            // Measures with font 0 and the current alignment; the line rectangles are relative to
            // the box origin, and the returned height is the whole block's.
            const int height = fm.MeasureText(width, &pic.surface, text, 0, align, 0, false, &lines);
            ASSERT_GT(lines.GetCount(), 2);
            EXPECT_EQ(lines.GetCount(), fm.m_nLineCount);
            RECT first{}, last{};
            lines.GetRect(0, &first);
            lines.GetRect(lines.GetCount() - 1, &last);
            // The returned height runs from the top of the first line to the bottom of the last.
            EXPECT_EQ(last.bottom - first.top, height);
            EXPECT_TRUE(pic.Ink().empty()); // measuring draws nothing

            fm.PaintText(&pic.surface, text, 0, 0xFF00FF00u, x, y, width, 190, align, 0, false);
            auto ink = pic.Ink();
            ASSERT_FALSE(ink.empty());
            for (const POINT& p : ink)
            {
                bool inside = false;
                for (int i = 0; i < lines.GetCount() && !inside; ++i)
                {
                    RECT r{};
                    lines.GetRect(i, &r);
                    // Line rectangles are offset by the paint origin (x, y) and treated as
                    // half-open; each ink pixel must fall inside one of them.
                    inside = p.x >= r.left + x && p.x < r.right + x && p.y >= r.top + y && p.y < r.bottom + y;
                }
                ASSERT_TRUE(inside) << p.x << "," << p.y;
            }
        }
    }
}

TEST_F(FontManagerTest, ColoursDropTheAlphaAndGoIntoTheSurfaceFormat)
{
    for (uint32_t format : {PF_R5G6B5, PF_X8R8G8B8, PF_A8R8G8B8})
    {
        SCOPED_TRACE(format);
        // In A8R8G8B8 the background carries alpha 0x40, so the test can see whether painting
        // keeps the existing alpha byte.
        Picture pic(80, 40, format, format == PF_A8R8G8B8 ? 0x40000000u : 0u);
        // The colour's 0x80 alpha must be dropped; only its red channel matters.
        fm.PaintText(&pic.surface, "MW", 2, 0x80FF0000u, 0, 0, 80, 40, 0, 0, false);
        // Full red per format: 0xF800 is the red field of R5G6B5, and in A8R8G8B8 the background's
        // 0x40 alpha byte stays.
        const uint32_t red = format == PF_R5G6B5 ? 0xF800u : (format == PF_A8R8G8B8 ? 0x40FF0000u : 0xFF0000u);
        EXPECT_GT(pic.Count(red), 20);
        // Nothing else than shades of red is drawn, and the alpha byte is left as it was.
        for (const POINT& p : pic.Ink())
        {
            const uint32_t v = pic.At(p.x, p.y);
            // Green and blue bits must be zero: the low 11 bits at 16 bits, the low 16 bits
            // otherwise.
            EXPECT_EQ(0u, v & (format == PF_R5G6B5 ? 0x07FFu : 0xFFFFu));
            if (format == PF_A8R8G8B8)
            {
                EXPECT_EQ(0x40u, v >> 24);
            }
        }
    }
}

TEST_F(FontManagerTest, MeasuresLinesOfAPairedLineEnd)
{
    Picture pic(8, 8, PF_X8R8G8B8);
    CRectList lines;
    // Font 1 is the 20-pixel record, so the first line is 20 high and the second starts one pixel
    // below it.
    const int height = fm.MeasureText(300, &pic.surface, "one\r\ntwo", 1, 0, 0, false, &lines);
    ASSERT_EQ(2, fm.m_nLineCount);
    RECT a{}, b{};
    lines.GetRect(0, &a);
    lines.GetRect(1, &b);
    EXPECT_EQ(b.bottom - a.top, height);
    EXPECT_EQ(20, a.bottom - a.top);
    EXPECT_EQ(a.bottom + 1, b.top); // one pixel of extra line spacing
    // A lone line feed is no line end.
    EXPECT_EQ(20, fm.MeasureText(300, &pic.surface, "one\ntwo", 1, 0, 0, false, nullptr));
    EXPECT_EQ(1, fm.m_nLineCount);
    // Empty texts, bad indices and null texts measure 0 and draw nothing.
    EXPECT_EQ(0, fm.MeasureText(300, &pic.surface, "", 1, 0, 0, false, nullptr));
    // Font index 10 is out of range.
    EXPECT_EQ(0, fm.MeasureText(300, &pic.surface, "x", 10, 0, 0, false, nullptr));
    EXPECT_EQ(0, fm.MeasureText(300, &pic.surface, nullptr, 1, 0, 0, false, nullptr));
    // Empty text counts as a successful paint; a bad index or null text fails. None of them draws.
    EXPECT_TRUE(fm.PaintText(&pic.surface, "", 1, 0xFFFFFFFFu, 0, 0, 8, 8, 0, 0, false));
    EXPECT_FALSE(fm.PaintText(&pic.surface, "x", 10, 0xFFFFFFFFu, 0, 0, 8, 8, 0, 0, false));
    EXPECT_FALSE(fm.PaintText(&pic.surface, nullptr, 1, 0xFFFFFFFFu, 0, 0, 8, 8, 0, 0, false));
    EXPECT_TRUE(pic.Ink().empty());
    // A rectangle of no size draws nothing and ends.
    EXPECT_TRUE(fm.PaintText(&pic.surface, "abc def", 1, 0xFFFFFFFFu, 4, 4, 0, 0, 0, 0, false));
    EXPECT_TRUE(pic.Ink().empty());
    // The draw flag is back on after every measuring call.
    EXPECT_TRUE(fm.m_TextManager.m_bDraw);
}

TEST_F(FontManagerTest, TextRectangles)
{
    Picture pic(8, 8, PF_X8R8G8B8);
    // The screen size caps how wide GetTextRect lets the area grow.
    fm.SetScreenSize(640, 480);
    TextRect rect{10, 20, -1, -1};
    ASSERT_TRUE(fm.GetTextRect(&rect, &pic.surface, "Hello", 0, 0, 0, false));
    CRectList lines;
    fm.MeasureText(600, &pic.surface, "Hello", 0, 0, 0, false, &lines);
    RECT line{};
    lines.GetRect(0, &line);
    EXPECT_EQ(10, rect.x);
    EXPECT_EQ(20, rect.y);
    // The rectangle is one pixel wider than the measured line and one taller than font 0's 16.
    EXPECT_EQ(line.right - line.left + 1, rect.width);
    EXPECT_EQ(16 + 1, rect.height);
    EXPECT_TRUE(fm.m_TextManager.m_bDraw);

    // Wider than the screen: the area stops at the screen's edge, so a long text wraps there.
    std::string longText;
    for (int i = 0; i < 20; ++i)
        longText += "wrapping words ";
    // A requested width of 5000 is cut at the 640-pixel screen, which with the extra pixel gives
    // at most 641, and the long text then wraps onto more than two 16-pixel lines.
    TextRect wide{0, 0, 5000, -1};
    ASSERT_TRUE(fm.GetTextRect(&wide, &pic.surface, longText.c_str(), 0, 0, 0, false));
    EXPECT_LE(wide.width, 641);
    EXPECT_GT(wide.height, 2 * 16);
    // Right-aligned text in a narrower box starts further right.
    TextRect right{0, 0, 300, -1};
    // Alignment 1 right-aligns within the 300-wide box, yet the returned x stays at the given x.
    ASSERT_TRUE(fm.GetTextRect(&right, &pic.surface, "Hi", 0, 1, 0, false));
    EXPECT_EQ(0, right.x); // the left edge is never right of the given x
    TextRect empty{3, 4, -1, -1};
    EXPECT_TRUE(fm.GetTextRect(&empty, &pic.surface, "", 0, 0, 0, false));
    EXPECT_EQ(0, empty.width);
    EXPECT_EQ(0, empty.height);
    // A null rectangle and font index 11 both fail.
    EXPECT_FALSE(fm.GetTextRect(nullptr, &pic.surface, "x", 0, 0, 0, false));
    EXPECT_FALSE(fm.GetTextRect(&rect, &pic.surface, "x", 11, 0, 0, false));
}

TEST_F(FontManagerTest, PaintingFromARecordedFirstLine)
{
    // Five one-word lines separated by CRLF.
    const char* text = "l1\r\nl2\r\nl3\r\nl4\r\nl5";
    Picture measured(8, 8, PF_X8R8G8B8);
    CRectList lines;
    fm.MeasureText(100, &measured.surface, text, 0, 0, 0, false, &lines);
    ASSERT_EQ(5, lines.GetCount());

    Picture scrolled(60, 120, PF_X8R8G8B8), direct(60, 120, PF_X8R8G8B8);
    fm.m_pLineList = &lines;
    fm.m_nFirstLine = 3;
    fm.PaintText(&scrolled.surface, text, 0, 0xFFFFFFFFu, 0, 0, 60, 120, 0, 0, false);
    fm.m_nFirstLine = 0;
    fm.PaintText(&direct.surface, "l4\r\nl5", 0, 0xFFFFFFFFu, 0, 0, 60, 120, 0, 0, false);
    EXPECT_FALSE(direct.Ink().empty());
    EXPECT_EQ(direct.Ink().size(), scrolled.Ink().size());
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(direct.At(x, y), scrolled.At(x, y));

    // A first line beyond the list paints the whole text.
    Picture whole(60, 120, PF_X8R8G8B8), all(60, 120, PF_X8R8G8B8);
    fm.m_nFirstLine = 5;
    fm.PaintText(&whole.surface, text, 0, 0xFFFFFFFFu, 0, 0, 60, 120, 0, 0, false);
    fm.m_nFirstLine = 0;
    fm.PaintText(&all.surface, text, 0, 0xFFFFFFFFu, 0, 0, 60, 120, 0, 0, false);
    EXPECT_EQ(all.Ink().size(), whole.Ink().size());
    // Cleared so later painting never reads the local list after it is gone.
    fm.m_pLineList = nullptr;
}

TEST_F(FontManagerTest, LinkRectanglesPerLine)
{
    Picture pic(8, 8, PF_X8R8G8B8);
    const char* text = "Go to the old mill by the river and ask";
    std::vector<TextLink> links;
    // The link text points into the source at offset 6 and spans 12 characters; the trailing zeros
    // are the positions that layout fills in.
    links.push_back({1, const_cast<char*>(text + 6), 12, 0, 0, 0, 0});  // "the old mill"
    links.push_back({2, const_cast<char*>(text + 26), 5, 0, 0, 0, 0}); // "river"
    // The box is 110 wide, narrow enough to break the first link across two lines.
    TextRect rect{0, 0, 110, 200};
    // Layout splits a link that crosses a line end into one entry per line, so the vector grows
    // past its two entries.
    ASSERT_TRUE(fm.LayoutLinkText(&rect, &pic.surface, text, &links, 1, 0, 0, false));
    ASSERT_GE(links.size(), 3u);
    // The first link is cut by a line end: two parts, each with its own text and line.
    std::string joined;
    int firstLinkParts = 0;
    for (const TextLink& link : links)
    {
        // Each part's text is a terminated string exactly length characters long; FreeTextLinks
        // releases these and empties the vector.
        EXPECT_EQ(static_cast<int>(std::strlen(link.text)), link.length);
        EXPECT_LT(link.left, link.right);
        if (link.value == 1)
        {
            // Parts are joined with a space because the line break falls on the space inside the
            // link.
            joined += (joined.empty() ? "" : " ") + std::string(link.text);
            ++firstLinkParts;
        }
    }
    EXPECT_EQ(2, firstLinkParts);
    EXPECT_EQ("the old mill", joined);
    EXPECT_EQ("river", std::string(links.back().text));
    FreeTextLinks(links);
    EXPECT_TRUE(links.empty());

    // Overlapping links are refused, and the next painting still draws.
    links.push_back({1, const_cast<char*>(text + 6), 12, 0, 0, 0, 0});
    // This link starts at offset 10, inside the first link's 6 to 18, so the two overlap.
    links.push_back({2, const_cast<char*>(text + 10), 3, 0, 0, 0, 0});
    EXPECT_FALSE(fm.LayoutLinkText(&rect, &pic.surface, text, &links, 1, 0, 0, false));
    // Even after a refused layout the draw flag is restored, so the painting below draws.
    EXPECT_TRUE(fm.m_TextManager.m_bDraw);
    links.clear();
    Picture after(100, 40, PF_X8R8G8B8);
    fm.PaintText(&after.surface, "still", 1, 0xFFFFFFFFu, 0, 0, 100, 40, 0, 0, false);
    EXPECT_FALSE(after.Ink().empty());
}

TEST_F(FontManagerTest, RelockGivesUpTheCallersLockForTheCall)
{
    CountingSurface surface(64, 32, CPixelFormat::FromId(PF_X8R8G8B8));
    // Locked by the caller: drawn as it is without relock (no lock of its own).
    surface.flags |= SURFACE_LOCK_READ;
    fm.PaintText(&surface, "A", 0, 0xFFFFFFFFu, 0, 0, 64, 32, 0, 0, false);
    EXPECT_EQ(0, surface.locks);
    EXPECT_EQ(0, surface.unlocks);
    EXPECT_EQ(SURFACE_LOCK_READ, surface.flags & SURFACE_LOCK_MASK);
    // With relock: unlocked, locked for the drawing, unlocked, and locked again for writing.
    fm.PaintText(&surface, "A", 0, 0xFFFFFFFFu, 0, 0, 64, 32, 0, 0, true);
    // Relock makes two lock/unlock pairs, and the surface ends locked for writing.
    EXPECT_EQ(2, surface.locks);
    EXPECT_EQ(2, surface.unlocks);
    EXPECT_EQ(SURFACE_LOCK_WRITE, surface.flags & SURFACE_LOCK_MASK);
    EXPECT_EQ(SURFACE_LOCK_WRITE, surface.lockFlags & SURFACE_LOCK_MASK);
    // An unlocked surface is locked for the call and left unlocked.
    surface.flags &= SURFACE_UNLOCK_MASK;
    // MeasureText takes one lock of its own, the third, and releases it.
    fm.MeasureText(64, &surface, "A", 0, 0, 0, false, nullptr);
    EXPECT_EQ(3, surface.locks);
    EXPECT_FALSE(surface.IsLocked());
    // No surface: no device context, nothing laid out.
    EXPECT_EQ(0, fm.MeasureText(64, nullptr, "A", 0, 0, 0, false, nullptr));
}

TEST_F(FontManagerTest, JapaneseFontsPaintShiftJis)
{
    CFontManager jp;
    // A separate manager whose one font uses the Shift-JIS charset.
    ASSERT_TRUE(jp.CreateFonts(1, kGameFonts, SHIFTJIS_CHARSET));
    Picture pic(100, 30, PF_R5G6B5);
    // "nihongo" in Shift-JIS, then a lone lead byte at the end.
    const char text[] = "\x93\xfa\x96\x7b\x8c\xea\x82";
    // Painting must still succeed with the dangling final byte and draw the whole characters
    // before it.
    EXPECT_TRUE(jp.PaintText(&pic.surface, text, 0, 0xFFFFFFFFu, 0, 0, 100, 30, 0, 0, false));
    EXPECT_GT(pic.Ink().size(), 30u);
}

namespace
{
// Chooses the first enumerated DirectDraw driver before creating the fonts, so the surfaces below
// have a device to use.
class FontManagerOnDirectDraw : public test::DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        auto driver = EnumerateDirectDrawDrivers();
        ASSERT_NE(driver, GetDriverListEnd());
        CDirectDraw::Driver(*driver);
        ASSERT_TRUE(fm.CreateFonts(10, kGameFonts, ANSI_CHARSET));
    }
    CFontManager fm;
};

// Holds a read lock for the whole scan and keeps only the colour bytes (2 or 3), so the alpha byte
// never affects comparisons.
std::vector<uint32_t> ReadAll(CSurface& s)
{
    CSurfaceLock lock(s, SURFACE_LOCK_READ);
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y < s.height; ++y)
        for (uint32_t x = 0; x < s.width; ++x)
        {
            const uint8_t* p = s.PixelAddress(static_cast<int32_t>(x), static_cast<int32_t>(y));
            out.push_back(s.BytesPerPixel() == 2 ? uint32_t(p[0] | (p[1] << 8))
                                                 : uint32_t(p[0] | (p[1] << 8) | (p[2] << 16)));
        }
    return out;
}
} // namespace

TEST_F(FontManagerOnDirectDraw, PaintsThroughTheSurfaceDeviceContext)
{
    for (uint32_t format : {PF_R5G6B5, PF_X8R8G8B8})
    {
        SCOPED_TRACE(format);
        CDirectDrawSurface surface(96, 32, CPixelFormat::FromId(format), 0);
        // Clears to opaque black before each paint so runs can be compared.
        Clear(surface, 0xFF000000);
        ASSERT_TRUE(fm.PaintText(&surface, "Wasp", 1, 0xFFFFFFFFu, 1, 1, 94, 30, 0, 0, false));
        auto pixels = ReadAll(surface);
        const uint32_t white = PackColor(surface.format, 0xFFFFFFFF);
        int lit = 0;
        for (uint32_t p : pixels)
            lit += p == white;
        EXPECT_GT(lit, 10);

        // Locked by the caller: with relock the lock is given up for the call and taken back;
        // without it the text is drawn into the locked pixels.
        for (bool relock : {true, false})
        {
            Clear(surface, 0xFF000000);
            surface.LockWithFlags(SURFACE_LOCK_WRITE, 0);
            EXPECT_TRUE(fm.PaintText(&surface, "Wasp", 1, 0xFFFFFFFFu, 1, 1, 94, 30, 0, 0, relock));
            EXPECT_TRUE(surface.IsLocked());
            surface.flags &= SURFACE_UNLOCK_MASK;
            surface.Unlock();
            // Whether or not relock is used, painting into a caller-locked surface must give the
            // same pixels as painting into an unlocked one.
            EXPECT_EQ(pixels, ReadAll(surface));
        }
        // Measuring gives the same lines on the surface as on a memory surface.
        Picture memory(8, 8, format);
        // Wrapping "Wasp and bee" at 60 pixels must give the same height on both surface kinds.
        EXPECT_EQ(fm.MeasureText(60, &memory.surface, "Wasp and bee", 1, 0, 0, false, nullptr),
                  fm.MeasureText(60, &surface, "Wasp and bee", 1, 0, 0, false, nullptr));
    }
}

TEST(RectList, RecordsRectanglesWithTheirValues)
{
    CRectList list;
    EXPECT_EQ(0, list.GetCount());
    // Add takes left, top, width, height and a value, so the stored rectangle is 10..40 by 20..25.
    EXPECT_TRUE(list.Add(10, 20, 30, 5, 7));
    RECT r{1, 2, 3, 4};
    CRectList::Value v = 0;
    ASSERT_TRUE(list.GetRect(0, &r));
    EXPECT_EQ(10, r.left);
    EXPECT_EQ(20, r.top);
    EXPECT_EQ(40, r.right);
    EXPECT_EQ(25, r.bottom);
    ASSERT_TRUE(list.GetValue(0, &v));
    EXPECT_EQ(7, v);
    RECT untouched{1, 2, 3, 4};
    // Out-of-range indices fail and leave the output untouched.
    EXPECT_FALSE(list.GetRect(-1, &untouched));
    EXPECT_FALSE(list.GetRect(1, &untouched));
    EXPECT_EQ(1, untouched.left);
    EXPECT_FALSE(list.GetRect(0, nullptr));
    list.Clear();
    EXPECT_EQ(0, list.GetCount());
    EXPECT_FALSE(list.GetValue(0, &v));
}

TEST(FontInstall, InstallsAndUninstallsForTheUser)
{
    test::TempDir dir;
    // Points the XDG config and data homes into the temporary folder, so the installed file goes
    // to data/fonts.
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    // Opens a font only to find a real font file, which is then copied as Sample.ttf.
    HFONT any = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 4, 2, "Arial");
    const std::string source = dir / "Sample.ttf";
    std::filesystem::copy_file(GetFontFilePath(any), source);
    DeleteObject(any);
    const std::string installed = dir / "data" + "/fonts/Sample.ttf";

    // A null path, no display name given with the flag true, a missing file and a folder path all
    // fail.
    EXPECT_FALSE(InstallFont(nullptr, false, nullptr));
    EXPECT_FALSE(InstallFont(source.c_str(), true, nullptr));
    EXPECT_FALSE(InstallFont((dir / "missing.ttf").c_str(), false, nullptr));
    EXPECT_FALSE(InstallFont((dir.Path() + "/").c_str(), false, nullptr));

    // With a name, the file is copied under data/fonts and its file name is recorded under that
    // name.
    ASSERT_TRUE(InstallFont(source.c_str(), true, "Sample (TrueType)"));
    EXPECT_TRUE(test::Exists(installed));
    EXPECT_EQ("Sample.ttf", GetInstalledFontValue("Sample (TrueType)"));
    // Uninstalling deletes the copy and the recorded value; a null name or null path fails.
    ASSERT_TRUE(UninstallFont(source.c_str(), "Sample (TrueType)"));
    EXPECT_FALSE(test::Exists(installed));
    EXPECT_EQ("", GetInstalledFontValue("Sample (TrueType)"));
    EXPECT_FALSE(UninstallFont(source.c_str(), nullptr));
    EXPECT_FALSE(UninstallFont(nullptr, nullptr));
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
}
