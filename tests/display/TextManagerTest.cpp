#include "display/RectList.h"
#include "display/TextBlock.h"
#include "display/TextManager.h"
#include "platform/gdi/SurfaceDC.h"
#include "platform/system/CodePage.h"
#include "platform/system/Debug.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
class CodePageScope
{
public:
    explicit CodePageScope(unsigned cp) : m_old(GetACP()) { SetACP(cp); }
    ~CodePageScope() { SetACP(m_old); }

private:
    unsigned m_old;
};

struct LaidOutLine
{
    RECT rect;
    const char* source;
};

class TextLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dc = CreateCompatibleDC(nullptr);
        font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, ANTIALIASED_QUALITY, VARIABLE_PITCH,
                           "Arial");
        ASSERT_TRUE(font);
        ASSERT_TRUE(tm.CheckVersion(TEXT_LIBRARY_VERSION));
        tm.m_Font.Select(dc, font);
        tm.m_bDraw = false;
        tm.m_bBreakLongWords = true;
        lineHeight = tm.m_Font.GetLineHeight();
    }
    void TearDown() override
    {
        DeleteDC(dc);
        DeleteObject(font);
    }

    void SetText(const char* text)
    {
        tm.m_Text.text = text;
        tm.m_Text.length = static_cast<int>(std::strlen(text));
    }
    void SetArea(int left, int top, int right, int bottom)
    {
        tm.m_Area.left = left;
        tm.m_Area.top = top;
        tm.m_Area.right = right;
        tm.m_Area.bottom = bottom;
    }
    std::vector<LaidOutLine> Lay(const char* text)
    {
        SetText(text);
        CRectList list;
        tm.Draw(dc, &list, nullptr);
        std::vector<LaidOutLine> lines;
        for (int i = 0; i < list.GetCount(); ++i)
        {
            LaidOutLine line{};
            CRectList::Value value = 0;
            list.GetRect(i, &line.rect);
            list.GetValue(i, &value);
            line.source = reinterpret_cast<const char*>(value);
            lines.push_back(line);
        }
        return lines;
    }
    // The lines' texts as the line breaking cuts them.
    std::vector<std::string> Break(const char* text)
    {
        SetText(text);
        std::vector<std::string> out;
        CTextManager::Lines lines;
        if (!tm.SplitParagraphs() || !tm.BreakLines(lines))
            return out;
        for (const auto& line : lines)
            for (const auto& fragment : line->fragments)
                out.emplace_back(fragment->text.data());
        return out;
    }
    int Width(const char* text)
    {
        SIZE size{0, 0};
        tm.m_Font.GetPlacement()->Measure(dc, text, static_cast<int>(std::strlen(text)), size, 0, 0, -1);
        return size.cx;
    }

    HDC dc = nullptr;
    HFONT font = nullptr;
    CTextManager tm;
    int lineHeight = 0;
};
} // namespace

TEST_F(TextLayout, VersionCheckWarnsAndErrorsHaveTheirMessages)
{
    std::string text, caption;
    SetMessageBoxHandler([&](const std::string& t, const std::string& c, unsigned) {
        text = t;
        caption = c;
        return IDOK;
    });
    CTextManager other;
    EXPECT_EQ(nullptr, other.GetVersionString());
    EXPECT_TRUE(other.CheckVersion(25800));
    SetMessageBoxHandler(nullptr);
    EXPECT_EQ("VEXOTD.H reports to be at version 25800\nand LIBRARY indicates version 25801.\nCheck out for updated "
              "library\nat technical direction offices.\n",
              text);
    EXPECT_EQ("WARNING...", caption);
    EXPECT_STREQ("Vexo Text Library Version 2.58.01", other.GetVersionString());

    struct
    {
        int code;
        const char* message;
    } cases[] = {
        {-7425, "VexoText Manager Error -7425\tNo text is defined to be displayed."},
        {-7430, "VexoText Manager Error -7430\tProblem with hline adding. Contact DT"},
        {-7440, "VexoText Manager Error -7440\tProblem with cap computing. Contact DT."},
        {-7450, "VexoText Manager Error -7450\tProblem with line size computaing. Contact DT."},
        {12, "VexoText Manager Error   12\tUndefined error."},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.message, CTextManager::ReportError(c.code));

    // An empty text draws nothing and leaves the error.
    SetArea(0, 0, 100, 100);
    SetText("");
    EXPECT_FALSE(tm.Draw(dc, nullptr, nullptr));
    EXPECT_EQ(-7425, tm.GetErrorCode());
    EXPECT_STREQ("VexoText Manager Error -7425\tNo text is defined to be displayed.", tm.GetErrorText());
    tm.m_Text.text = nullptr;
    tm.m_Text.length = 5;
    EXPECT_FALSE(tm.Draw(dc, nullptr, nullptr));
    EXPECT_EQ(-7425, tm.GetErrorCode());
}

TEST_F(TextLayout, TabStops)
{
    EXPECT_EQ(45, tm.NextTabStop(5));
    int stops[] = {30, 10, 70};
    tm.m_Area.tabs = stops;
    tm.m_Area.tabCount = 3;
    EXPECT_EQ(30, tm.NextTabStop(5));
    EXPECT_EQ(70, tm.NextTabStop(30));
    EXPECT_EQ(110, tm.NextTabStop(70));
}

TEST_F(TextLayout, ParagraphsByLineEndMode)
{
    struct
    {
        int mode;
        const char* text;
        std::vector<std::string> paragraphs;
    } cases[] = {
        {2, "A\nB", {"A\nB"}},
        {2, "A\r\nB", {"A", "B"}},
        {2, "A\r\n", {"A", ""}},
        {2, "A\rB\r\n\r\nC", {"A\rB", "", "C"}},
        {1, "A\n\nB", {"A", "", "B"}},
        {0, "A\rB", {"A", "B"}},
        {7, "A\r\nB", {"A\r\nB"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        tm.m_Font.m_nLineEndMode = c.mode;
        SetText(c.text);
        ASSERT_TRUE(tm.SplitParagraphs());
        std::vector<std::string> got;
        for (const TextParagraph* p = tm.GetFirstParagraph(); p; p = tm.GetNextParagraph())
            got.emplace_back(p->copy.data());
        EXPECT_EQ(c.paragraphs, got);
    }
    // The sources point into the caller's text.
    tm.m_Font.m_nLineEndMode = 2;
    const char* text = "ab\r\ncd";
    SetText(text);
    tm.SplitParagraphs();
    EXPECT_EQ(text, tm.GetFirstParagraph()->source);
    EXPECT_EQ(text + 4, tm.GetNextParagraph()->source);
    EXPECT_EQ(nullptr, tm.GetNextParagraph());

    // A last empty paragraph is a line of one line height.
    SetArea(0, 0, 200, 200);
    auto lines = Lay("A\r\n");
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(lineHeight, lines[1].rect.bottom - lines[1].rect.top);
    EXPECT_EQ(0, lines[1].rect.right - lines[1].rect.left);
    EXPECT_EQ(1u, Lay("A\nB").size());
}

TEST_F(TextLayout, BreaksAtBlanksAndCutsOverlongWords)
{
    const int band = Width("aaa bbb") + 2;
    SetArea(0, 0, band, 1000);
    EXPECT_EQ((std::vector<std::string>{"aaa bbb", "ccc ddd", "e"}), Break("aaa bbb ccc ddd e"));
    // The next line starts after every blank of the run.
    EXPECT_EQ((std::vector<std::string>{"aaa", "bbbbbb"}), Break("aaa       bbbbbb"));
    // French: the mark stays with its word.
    SetArea(0, 0, Width("Il dit :") - 1, 1000);
    EXPECT_EQ((std::vector<std::string>{"Il", "dit :"}), Break("Il dit :"));

    // A word longer than the band is cut before the first character that does not fit.
    SetArea(0, 0, Width("Super") + 1, 1000);
    auto pieces = Break("Supercalifragilistic");
    ASSERT_GE(pieces.size(), 3u);
    std::string joined;
    for (const auto& p : pieces)
    {
        joined += p;
        EXPECT_LE(Width(p.c_str()), Width("Super") + 1) << p;
    }
    EXPECT_EQ("Supercalifragilistic", joined);

    // Without word cutting a long word runs past the band and the layout still ends.
    tm.m_bBreakLongWords = false;
    EXPECT_EQ((std::vector<std::string>{"ab", "Supercalifragilistic", "cd"}), Break("ab Supercalifragilistic cd"));
}

TEST_F(TextLayout, HorizontalAlignments)
{
    const int band = Width("aaa bbb") + 6;
    const int left = 10;
    const char* text = "aaa bbb ccc";
    struct
    {
        int align;
        bool justifyLast;
    } cases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {3, true}, {4, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.align * 10 + c.justifyLast);
        SetArea(left, 0, left + band, 1000);
        tm.m_Layout.hAlign = c.align;
        tm.m_Layout.justifyLastLines = c.justifyLast;
        auto lines = Lay(text);
        ASSERT_EQ(2u, lines.size());
        const int widths[2] = {Width("aaa bbb"), Width("ccc")};
        for (int i = 0; i < 2; ++i)
        {
            const RECT& r = lines[static_cast<size_t>(i)].rect;
            const bool justified = c.align == 3 && (i == 0 || c.justifyLast);
            switch (justified ? 3 : c.align == 3 ? 0 : c.align)
            {
            case 1:
                EXPECT_EQ(left + band, r.right);
                EXPECT_EQ(widths[i], r.right - r.left);
                break;
            case 2:
                EXPECT_EQ(left + (band - widths[i]) / 2, r.left);
                break;
            case 3:
                EXPECT_EQ(left, r.left);
                EXPECT_EQ(left + band, r.right); // width + justification
                break;
            default:
                EXPECT_EQ(left, r.left);
                EXPECT_EQ(widths[i], r.right - r.left);
                break;
            }
        }
    }
}

TEST_F(TextLayout, VerticalAlignments)
{
    const int top = 20;
    const int height = 200;
    const char* text = "one\r\ntwo\r\nthree";
    tm.m_Font.m_nLineEndMode = 2;
    for (int extra : {0, 1})
    {
        tm.m_Layout.extraSpacing = extra;
        const int step = lineHeight + extra;
        const int total = 3 * step;
        struct
        {
            int align;
            int firstTop;
        } cases[] = {{0, top}, {1, top + height - total}, {2, top + (height - total) / 2}, {3, top}};
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.align * 10 + extra);
            SetArea(0, top, 300, top + height);
            tm.m_Layout.vAlign = c.align;
            auto lines = Lay(text);
            ASSERT_EQ(3u, lines.size());
            EXPECT_EQ(c.firstTop, lines[0].rect.top);
            if (c.align == 3)
            {
                // The free height is shared out: the last line ends on the band's bottom
                // (less the extra spacing, which follows the line).
                EXPECT_EQ(top + height - extra, lines[2].rect.bottom);
            }
            else
            {
                EXPECT_EQ(c.firstTop + step, lines[1].rect.top);
                EXPECT_EQ(c.firstTop + 2 * step, lines[2].rect.top);
            }
        }
    }
    // Spread with a single line puts it at the top with no gap.
    tm.m_Layout.extraSpacing = 0;
    SetArea(0, top, 300, top + height);
    tm.m_Layout.vAlign = 3;
    auto single = Lay("one");
    ASSERT_EQ(1u, single.size());
    EXPECT_EQ(top, single[0].rect.top);
    // A line spacing of 150 percent.
    tm.m_Layout.vAlign = 0;
    tm.m_Layout.spacingPercent = 150;
    auto spaced = Lay(text);
    // The pixels lost by rounding each line come back one per line from the first.
    const int lost = 3 * lineHeight * 150 / 100 - 3 * (lineHeight * 150 / 100);
    EXPECT_EQ(top + lineHeight * 150 / 100 + (lost > 0 ? 1 : 0), spaced[1].rect.top);
}

TEST_F(TextLayout, VisibilityWholeLinesAndClipping)
{
    tm.m_Font.m_nLineEndMode = 2;
    // The second line's top is inside the band, its bottom below it.
    SetArea(0, 0, 300, lineHeight + lineHeight / 2);
    EXPECT_EQ(2u, Lay("one\r\ntwo\r\nthree").size());
    tm.m_bWholeLinesOnly = true;
    EXPECT_EQ(1u, Lay("one\r\ntwo\r\nthree").size());
    tm.m_bWholeLinesOnly = false;
    // Clipping also drops the lines that leave the area.
    tm.m_bClipToArea = true;
    EXPECT_EQ(1u, Lay("one\r\ntwo\r\nthree").size());
    // A right-aligned line wider than the band starts left of the area: clipped away.
    SetArea(0, 0, Width("Super") + 1, 1000);
    tm.m_Layout.hAlign = 1;
    tm.m_bBreakLongWords = false;
    EXPECT_EQ(0u, Lay("Supercalifragilistic").size());
    tm.m_bClipToArea = false;
    EXPECT_EQ(1u, Lay("Supercalifragilistic").size());
}

TEST(TextJustification, SharesWholePixelsOverTheBreakCharacters)
{
    struct
    {
        const char* text;
        int justification;
        std::vector<int> added;
    } cases[] = {
        {"a b c", 5, {0, 2, 0, 3, 0}},
        {"a b c d", 10, {0, 3, 0, 3, 0, 3, 0}},
        {"abc", 10, {0, 0, 0}},
        {"a b", -3, {0, -3, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::vector<int> widths(std::strlen(c.text), 0);
        ShareJustification(c.text, static_cast<int>(widths.size()), ' ', c.justification, widths.data());
        EXPECT_EQ(c.added, widths);
    }
}

TEST_F(TextLayout, AbcWidthsCountTheBearingsAtTheEnds)
{
    HFONT italic = CreateFontA(-40, 0, 0, 0, FW_NORMAL, 1, 0, 0, ANSI_CHARSET, 0, 0, ANTIALIASED_QUALITY,
                               VARIABLE_PITCH, "Arial");
    tm.m_Font.Select(dc, italic);
    ABC h{}, f{};
    GetCharABCWidthsA(dc, 'H', 'H', &h);
    GetCharABCWidthsA(dc, 'f', 'f', &f);
    ASSERT_GT(h.abcA, 0);
    ASSERT_LT(f.abcC, 0);
    std::vector<int> widths;
    auto* placement = tm.m_Font.GetPlacement();
    placement->GetWidths(dc, "Hf", 2, 0, false, widths);
    EXPECT_EQ(h.abcB + h.abcC, widths[0]);  // starts flush with its ink
    EXPECT_EQ(f.abcA + f.abcB, widths[1]);  // its overhang counts
    placement->GetWidths(dc, "fH", 2, 0, true, widths);
    EXPECT_EQ(f.abcA + f.abcB, widths[0]);  // right to left: the first one's overhang counts
    EXPECT_EQ(h.abcB + h.abcC, widths[1]);
    // Measuring a part sums the widths of its characters within the whole.
    SIZE size{0, 0};
    placement->Measure(dc, "Hf", 2, size, 0, 1, 1);
    EXPECT_EQ(f.abcA + f.abcB, size.cx);
    size = {-5, -5};
    placement->Measure(dc, "Hf", 2, size, 0, 0, 0);
    EXPECT_EQ(-5, size.cx); // nothing to measure: unchanged
    tm.m_Font.Select(dc, font);
    DeleteObject(italic);
}

TEST_F(TextLayout, PlacementStrategiesAgreeOnPlainText)
{
    const char* text = "Wave of a tide";
    const int n = static_cast<int>(std::strlen(text));
    SIZE extent{};
    GetTextExtentPoint32A(dc, text, n, &extent);

    CComplexScriptPlacement complex(&tm.m_Font);
    complex.Prepare(dc);
    SIZE size{0, 0};
    complex.Measure(dc, text, n, size, 0, 0, -1);
    EXPECT_EQ(extent.cx, size.cx);
    EXPECT_EQ(lineHeight, size.cy);
    complex.Measure(dc, text, n, size, 9, 0, -1);
    EXPECT_EQ(extent.cx + 9, size.cx); // 9 pixels over 3 blanks
    SIZE wave{0, 0}, part{0, 0};
    GetTextExtentPoint32A(dc, "Wave", 4, &wave);
    complex.Measure(dc, text, n, part, 0, 0, 4);
    EXPECT_EQ(wave.cx, part.cx);

    CExtentPlacement extents(&tm.m_Font);
    extents.Measure(dc, text, n, size, 0, 5, 2); // "of"
    SIZE a{}, b{};
    GetTextExtentPoint32A(dc, text, 5, &a);
    GetTextExtentPoint32A(dc, text, 7, &b);
    EXPECT_EQ(b.cx - a.cx, size.cx);
    extents.Measure(dc, text, n, size, 9, 4, 3); // " of": one of the three blanks
    GetTextExtentPoint32A(dc, text, 4, &a);
    EXPECT_EQ(b.cx - a.cx + 3, size.cx);
}

TEST_F(TextLayout, ScriptClassesChooseBreakerPlacementAndFlags)
{
    struct
    {
        int scriptOverride;
        bool rightToLeft;
        bool hiddenBreaks;
        bool doubleByte;
    } cases[] = {{1, false, false, true}, {2, false, false, true}, {3, false, false, true}, {4, false, false, true},
                 {5, true, false, false}, {6, true, false, false}, {7, false, true, false}, {0, false, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scriptOverride);
        CTextFont textFont;
        textFont.m_nScriptOverride = c.scriptOverride;
        textFont.Select(dc, font);
        EXPECT_EQ(c.rightToLeft, textFont.IsRightToLeft());
        EXPECT_EQ(c.hiddenBreaks, textFont.HasHiddenBreaks());
        EXPECT_EQ(c.doubleByte, textFont.HasDoubleByteWidths());
        EXPECT_NE(nullptr, textFont.GetLineBreaker());
        EXPECT_NE(nullptr, textFont.GetPlacement());
        // Selecting the same font again keeps the placement.
        CGlyphPlacement* placement = textFont.GetPlacement();
        textFont.Select(dc, font);
        EXPECT_EQ(placement, textFont.GetPlacement());
    }
    EXPECT_EQ(8, CTextFont::ScriptClassOf(ANSI_CHARSET));
    EXPECT_EQ(1, CTextFont::ScriptClassOf(SHIFTJIS_CHARSET));
    EXPECT_EQ(14, CTextFont::ScriptClassOf(RUSSIAN_CHARSET));
    EXPECT_EQ(0, CTextFont::ScriptClassOf(DEFAULT_CHARSET));
}

TEST_F(TextLayout, RightToLeftAndHiddenBreakFonts)
{
    SetArea(10, 0, 210, 1000);
    // Reading-direction alignment puts a right-to-left font's lines on the right.
    tm.m_Font.m_nScriptOverride = 5;
    tm.m_Font.Select(dc, font);
    tm.m_Layout.hAlign = 4;
    auto lines = Lay("shalom");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(210, lines[0].rect.right);

    // A Thai font: break characters are neither measured nor kept, and it is never justified.
    tm.m_Font.m_nScriptOverride = 7;
    tm.m_Font.Select(dc, font);
    tm.m_Layout.hAlign = 3;
    tm.m_Layout.justifyLastLines = true;
    auto thai = Break("ab cd");
    ASSERT_EQ(1u, thai.size());
    EXPECT_EQ("abcd", thai[0]);
    lines = Lay("ab cd");
    SIZE abcd{};
    GetTextExtentPoint32A(dc, "abcd", 4, &abcd);
    EXPECT_EQ(10, lines[0].rect.left);
    EXPECT_EQ(abcd.cx, lines[0].rect.right - lines[0].rect.left);
}

TEST_F(TextLayout, DrawingRestoresTheDeviceContext)
{
    std::vector<uint32_t> pixels(64 * 32, 0);
    HDC surface = CreateSurfaceDC(pixels.data(), 64 * 4, 64, 32, 32, 0, 0, 0);
    HFONT other = CreateFontA(-9, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 4, 2, "Arial");
    SelectObject(surface, other);
    SetTextColor(surface, RGB(1, 2, 3));
    SetBkMode(surface, OPAQUE);
    SetTextAlign(surface, TA_BASELINE);
    tm.m_Font.Select(surface, font);
    SelectObject(surface, other);
    tm.m_bDraw = true;
    SetArea(0, 0, 64, 32);
    SetText("Hi");
    EXPECT_TRUE(tm.Draw(surface, nullptr, nullptr));
    EXPECT_EQ(RGB(1, 2, 3), GetTextColor(surface));
    EXPECT_EQ(OPAQUE, GetBkMode(surface));
    EXPECT_EQ(TA_BASELINE, GetTextAlign(surface));
    EXPECT_EQ(other, GetCurrentObject(surface, OBJ_FONT));
    // White text on black: something was drawn.
    size_t lit = 0;
    for (uint32_t p : pixels)
        lit += p != 0;
    EXPECT_GT(lit, 10u);
    ReleaseSurfaceDC(surface);
    DeleteObject(other);
}

TEST_F(TextLayout, TrackedRunsGiveOneRectanglePerLinePart)
{
    const int band = Width("one two") + 2;
    SetArea(5, 7, 5 + band, 1000);
    const char* text = "one two three four";
    CTextBlock block;
    ASSERT_TRUE(block.AddText(text + 4, 9, 42)); // "two three" straddles two lines
    ASSERT_TRUE(block.AddText(text + 14, 4, 43)); // "four", alone on the third line
    SetText(text);
    ASSERT_TRUE(tm.Draw(dc, nullptr, &block));

    std::vector<TextRunRect> rects;
    for (TextRunRect* r = block.GetFirstLine(); r; r = block.GetNextLine())
        rects.push_back(*r);
    ASSERT_EQ(3u, rects.size());
    // Line 0: "two" from after "one " to the end of the line.
    EXPECT_EQ(0, rects[0].line);
    EXPECT_EQ(42, rects[0].run->value);
    EXPECT_EQ(text + 4, rects[0].source);
    EXPECT_EQ(3, rects[0].count);
    EXPECT_EQ(5 + Width("one two") - Width("two"), rects[0].left);
    EXPECT_EQ(5 + Width("one two"), rects[0].right);
    EXPECT_EQ(7, rects[0].top);
    EXPECT_EQ(7 + lineHeight, rects[0].bottom);
    // Line 1: "three" at the start of the line; line 2: "four".
    EXPECT_EQ(1, rects[1].line);
    EXPECT_EQ(text + 8, rects[1].source);
    EXPECT_EQ(5, rects[1].count);
    EXPECT_EQ(5, rects[1].left);
    EXPECT_EQ(5 + Width("three"), rects[1].right);
    EXPECT_EQ(7 + lineHeight, rects[1].top);
    EXPECT_EQ(2, rects[2].line);
    EXPECT_EQ(43, rects[2].run->value);
    EXPECT_EQ(4, rects[2].count);
    EXPECT_EQ(5, rects[2].left);
    EXPECT_EQ(5 + Width("four"), rects[2].right);

    // A second draw starts from an empty collection.
    ASSERT_TRUE(tm.Draw(dc, nullptr, &block));
    int count = 0;
    for (TextRunRect* r = block.GetFirstLine(); r; r = block.GetNextLine())
        ++count;
    EXPECT_EQ(3, count);
    block.Clear();
    EXPECT_EQ(nullptr, block.GetFirstLine());
}

TEST_F(TextLayout, TrackedRunsOfRightToLeftAndHiddenBreakFonts)
{
    SetArea(10, 0, 310, 1000);
    const char* text = "one two";
    std::vector<LaidOutLine> lines;
    std::vector<TextRunRect> rects;
    auto collect = [&](CTextBlock& block) {
        lines = Lay(text);
        tm.Draw(dc, nullptr, &block);
        rects.clear();
        for (TextRunRect* r = block.GetFirstLine(); r; r = block.GetNextLine())
            rects.push_back(*r);
    };

    // Right to left: the first word is read first, so it lies at the right end of the line.
    tm.m_Font.m_nScriptOverride = 5;
    tm.m_Font.Select(dc, font);
    tm.m_Layout.hAlign = 4;
    CTextBlock rtl;
    ASSERT_TRUE(rtl.AddText(text, 3, 1));
    ASSERT_TRUE(rtl.AddText(text + 4, 3, 2));
    collect(rtl);
    ASSERT_EQ(1u, lines.size());
    ASSERT_EQ(2u, rects.size());
    EXPECT_EQ(310, lines[0].rect.right);
    EXPECT_EQ(lines[0].rect.right, rects[0].right);
    EXPECT_LT(rects[0].left, rects[0].right);
    EXPECT_EQ(lines[0].rect.left, rects[1].left);
    EXPECT_LT(rects[1].right, rects[0].left); // the blank lies between them
    EXPECT_EQ(text + 4, rects[1].source);

    // Hidden breaks: the blanks are neither measured nor counted, but the sources and counts
    // still cover them.
    tm.m_Font.m_nScriptOverride = 7;
    tm.m_Font.Select(dc, font);
    tm.m_Layout.hAlign = 0;
    text = "ab cd ea"; // letters without overhang, so extents and ABC widths agree
    CTextBlock hidden;
    ASSERT_TRUE(hidden.AddText(text + 3, 5, 3)); // "cd ea"
    collect(hidden);
    ASSERT_EQ(1u, rects.size());
    SIZE ab{}, cdea{};
    GetTextExtentPoint32A(dc, "ab", 2, &ab);
    GetTextExtentPoint32A(dc, "cdea", 4, &cdea);
    EXPECT_EQ(10 + ab.cx, rects[0].left);
    EXPECT_EQ(10 + ab.cx + cdea.cx, rects[0].right);
    EXPECT_EQ(text + 3, rects[0].source);
    EXPECT_EQ(5, rects[0].count);
}

TEST(TextBlock, RefusesRunsThatOverlap)
{
    const char* text = "abcdefghijkl";
    CTextBlock block;
    EXPECT_TRUE(block.AddText(text + 4, 3, 0));  // "efg": bytes 4 to 7 (its end)
    EXPECT_FALSE(block.AddText(text + 5, 4, 0)); // begins inside
    EXPECT_FALSE(block.AddText(text + 1, 4, 0)); // ends inside (at 5)
    EXPECT_FALSE(block.AddText(text + 7, 2, 0)); // begins at its end
    EXPECT_FALSE(block.AddText(text + 1, 3, 0)); // ends at its first byte
    EXPECT_TRUE(block.AddText(text + 8, 2, 0));
    EXPECT_TRUE(block.AddText(text, 2, 0));
    EXPECT_FALSE(block.AddText(nullptr, 2, 0));
    EXPECT_FALSE(block.AddText(text + 11, -1, 0));
    EXPECT_EQ(3, block.GetRunCount());
    // A count past the end of the text stops at its end.
    CTextBlock other;
    EXPECT_TRUE(other.AddText(text + 10, 100, 0));
    EXPECT_FALSE(other.AddText(text + 11, 1, 0));
}

TEST_F(TextLayout, BadInputTerminatesWithinTheBuffers)
{
    // A text longer than any buffer, with words and without.
    std::string words;
    while (words.size() < 100000)
        words += "lorem ipsum dolor ";
    SetArea(0, 0, 300, 0xFFFFFF);
    auto lines = Lay(words.c_str());
    EXPECT_GT(lines.size(), 300u);
    EXPECT_EQ(words.c_str(), lines[0].source);
    std::string blankless(20000, 'm');
    EXPECT_GT(Lay(blankless.c_str()).size(), 100u);

    // A band of no width, and a negative one: one character per line.
    SetArea(50, 0, 50, 0xFFFFFF);
    EXPECT_EQ((std::vector<std::string>{"a", " ", "b", "c", "d"}), Break("a bcd"));
    SetArea(50, 0, 20, 0xFFFFFF);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Break("abc"));
    // No average character width: the estimate is 0 and measuring grows from there.
    tm.m_Font.m_nAveCharWidth = 0;
    SetArea(0, 0, 300, 1000);
    EXPECT_EQ(1u, Lay("abc def").size());
    // A zero-height area: the first line's top is not inside, nothing is recorded.
    tm.m_Font.Select(dc, font);
    SetArea(0, 0, 300, 0);
    EXPECT_EQ(0u, Lay("abc").size());

    // A lone lead byte at the end of a double-byte text.
    CodePageScope cp(932);
    HFONT jp = CreateFontA(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 4, 2, "Arial");
    tm.m_Font.Select(dc, jp);
    const int glyph = [&] {
        SIZE s{0, 0};
        tm.m_Font.GetPlacement()->Measure(dc, "\x82\xA0", 2, s, 0, 0, -1);
        return s.cx;
    }();
    SetArea(0, 0, 3 * glyph + glyph / 2, 1000);
    std::vector<char> exact = {'\x82', '\xA0', '\x82', '\xA2', '\x82', '\xA4', '\x82', '\xA6', '\x82', 0};
    auto pieces = Break(exact.data());
    ASSERT_EQ(2u, pieces.size());
    EXPECT_EQ("\x82\xA0\x82\xA2\x82\xA4", pieces[0]);
    EXPECT_EQ("\x82\xA6\x82", pieces[1]);
    // The Japanese rules apply through the layout: the closing bracket is not left alone.
    EXPECT_EQ((std::vector<std::string>{"\x82\xA0\x82\xA2", "\x82\xA4\x81\x76"}), Break("\x82\xA0\x82\xA2\x82\xA4\x81\x76"));
    tm.m_Font.Select(dc, font);
    DeleteObject(jp);
}
