/*
 * Tests the bitmap, fill and text layout calls of the GDI layer on three kinds of target: memory
 * contexts holding DIB sections, surface contexts over caller-owned 32-bit pixels, and a context
 * built around a gdi::Device. Canvas owns its pixel vector and the surface context over it, so it
 * must outlive any drawing into dc. Info builds the headers, where a positive height stores rows
 * bottom-up and a negative one top-down. RecordingDevice copies each call it receives into a
 * Recording that the test then inspects.
 */
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiDevice.h"
#include "platform/gdi/SurfaceDC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
BITMAPINFO Info(int width, int height, int bits, DWORD compression = BI_RGB)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bits);
    info.bmiHeader.biCompression = compression;
    return info;
}

// 32-bit 0x00RRGGBB pixels with a device context over them.
struct Canvas
{
    int width, height;
    std::vector<uint32_t> pixels;
    HDC dc;
    Canvas(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill)
    {
        // The stride is w * 4 bytes and all three masks are zero, giving the layout the checks
        // compare against.
        dc = CreateSurfaceDC(pixels.data(), w * 4, w, h, 32, 0, 0, 0);
    }
    ~Canvas() { ReleaseSurfaceDC(dc); }
    // Rows run top-down in the vector, so index y * width + x is pixel (x, y) as seen on the
    // surface.
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // The rows of the pixels that differ from the fill, first and last (-1: none).
    std::pair<int, int> InkRows(uint32_t fill) const
    {
        int first = -1, last = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y) != fill)
                {
                    if (first < 0)
                        first = y;
                    last = y;
                }
        return {first, last};
    }
};

HFONT Arial(int height)
{
    return CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, NONANTIALIASED_QUALITY, VARIABLE_PITCH,
                       "Arial");
}

// What a device receives.
struct Recording
{
    std::vector<RECT> fills;
    std::vector<COLORREF> fillColours;
    std::vector<gdi::GlyphRun> runs;
    std::vector<RECT> pictureRects;
    std::vector<std::vector<uint32_t>> pictures;
};

class RecordingDevice : public gdi::Device
{
public:
    explicit RecordingDevice(Recording& r) : m_r(r) {}
    // Reports a 4800 by 6600 page and 0 for any other capability.
    int Caps(int index) const override { return index == HORZRES ? 4800 : index == VERTRES ? 6600 : 0; }
    void Fill(const RECT& box, COLORREF colour) override
    {
        m_r.fills.push_back(box);
        m_r.fillColours.push_back(colour);
    }
    void Text(const gdi::GlyphRun& run, const RECT*) override { m_r.runs.push_back(run); }
    bool Picture(const RECT& dest, const uint32_t* pixels, int width, int height) override
    {
        m_r.pictureRects.push_back(dest);
        // Copies width * height pixels so the recording stays valid after the call returns.
        m_r.pictures.emplace_back(pixels, pixels + static_cast<size_t>(width) * height);
        return true;
    }

private:
    Recording& m_r;
};
} // namespace

TEST(GdiBitmaps, BottomUpRowsPaddedToFourBytesLandTopDownInAMemoryContext)
{
    // 3 x 2 pixels of 24 bits: rows of 9 bytes padded to 12, the bottom row first, blue green red.
    const uint8_t rows[24] = {
        0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xEE, 0xEE, 0xEE, // bottom: red green blue
        0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xEE, 0xEE, 0xEE, // top
    };
    BITMAPINFO info = Info(3, 2, 24);
    HDC memory = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(bitmap && bits);
    // Each row holds 3 pixels of 3 bytes, 9 bytes padded to 12; only the 9 pixel bytes of each row
    // are compared.
    EXPECT_EQ(2, SetDIBits(memory, bitmap, 0, 2, rows, &info, DIB_RGB_COLORS));
    EXPECT_EQ(0, std::memcmp(bits, rows, 9));
    EXPECT_EQ(0, std::memcmp(static_cast<uint8_t*>(bits) + 12, rows + 12, 9));
    BITMAP bm{};
    ASSERT_EQ(static_cast<int>(sizeof bm), GetObjectA(bitmap, sizeof bm, &bm));
    EXPECT_EQ(12, bm.bmWidthBytes);
    EXPECT_EQ(24, bm.bmBitsPixel);

    HGDIOBJ stock = SelectObject(memory, bitmap);
    ASSERT_NE(nullptr, stock);
    Canvas canvas(3, 2);
    ASSERT_TRUE(BitBlt(canvas.dc, 0, 0, 3, 2, memory, 0, 0, SRCCOPY));
    // The top row is the second one in memory; its bytes 11 22 33 are blue green red, so the pixel
    // reads 0x332211.
    EXPECT_EQ(0x332211u, canvas.At(0, 0));
    EXPECT_EQ(0x998877u, canvas.At(2, 0));
    EXPECT_EQ(0xFF0000u, canvas.At(0, 1));
    EXPECT_EQ(0x00FF00u, canvas.At(1, 1));
    EXPECT_EQ(0x0000FFu, canvas.At(2, 1));

    // Drawing into the memory context writes the bitmap's bits (the top row is the last in memory).
    RECT top{0, 0, 3, 1};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(memory, &top, white);
    // Byte 12 starts the top row, now white; byte 0, the blue of the bottom-left red pixel, stays
    // 0.
    EXPECT_EQ(0xFF, static_cast<uint8_t*>(bits)[12]);
    EXPECT_EQ(0x00, static_cast<uint8_t*>(bits)[0]);

    // A bitmap selected somewhere cannot be selected elsewhere nor deleted.
    HDC other = CreateCompatibleDC(nullptr);
    // While the bitmap sits in memory, another context cannot take it and it cannot be deleted;
    // selecting the stock object back frees it.
    EXPECT_EQ(nullptr, SelectObject(other, bitmap));
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(bitmap, SelectObject(memory, stock));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(white));
    DeleteDC(other);
    DeleteDC(memory);
}

TEST(GdiBitmaps, SectionsOfEachDepthTakeFillsInTheirOwnFormat)
{
    struct Case
    {
        int bits;
        int height;
        DWORD masks[3];
        DWORD compression;
        uint32_t expected; // the first pixel after filling with pure red
    };
    const Case cases[] = {
        {16, 2, {}, BI_RGB, 0x7C00},                                  // 5-5-5
        {16, -2, {0xF800, 0x07E0, 0x001F}, BI_BITFIELDS, 0xF800},     // 5-6-5 top-down
        {24, -2, {}, BI_RGB, 0xFF0000},
        {32, 2, {}, BI_RGB, 0xFF0000},
    };
    for (const Case& c : cases)
    {
        BITMAPINFO info = Info(4, c.height, c.bits, c.compression);
        std::memcpy(info.bmiColors, c.masks, sizeof c.masks);
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_TRUE(bitmap) << c.bits;
        HDC memory = CreateCompatibleDC(nullptr);
        SelectObject(memory, bitmap);
        // A memory context reports the size and depth of the section selected into it.
        EXPECT_EQ(4, GetDeviceCaps(memory, HORZRES));
        EXPECT_EQ(c.bits, GetDeviceCaps(memory, BITSPIXEL));
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT one{0, 0, 1, 1};
        FillRect(memory, &one, red);
        // The filled pixel is the top-left one: the last row in memory when bottom-up.
        const int rowBytes = (4 * c.bits / 8 + 3) / 4 * 4;
        // With height 2 and bottom-up rows, the top-left pixel starts one row in; top-down it
        // starts at byte 0.
        const uint8_t* p = static_cast<uint8_t*>(bits) + (c.height > 0 ? rowBytes * (c.height - 1) : 0);
        uint32_t value = 0;
        // The pixel's bytes are read lowest first, so 24-bit blue green red bytes 00 00 FF give
        // 0xFF0000.
        std::memcpy(&value, p, static_cast<size_t>(c.bits / 8));
        EXPECT_EQ(c.expected, value) << c.bits;
        DeleteDC(memory);
        DeleteObject(bitmap);
        DeleteObject(red);
    }
}

TEST(GdiBitmaps, BadHeadersMakeNoSection)
{
    struct Case
    {
        const char* what;
        BITMAPINFO info;
    };
    BITMAPINFO planes = Info(4, 4, 24);
    planes.bmiHeader.biPlanes = 2;
    BITMAPINFO small = Info(4, 4, 24);
    small.bmiHeader.biSize = 12;
    const Case cases[] = {
        {"no width", Info(0, 4, 24)},       {"no height", Info(4, 0, 24)},
        {"8 bits", Info(4, 4, 8)},          {"run lengths", Info(4, 4, 24, 1)},
        {"bitfields of 24 bits", Info(4, 4, 24, BI_BITFIELDS)},
        {"zero masks", Info(4, 4, 32, BI_BITFIELDS)},
        {"two planes", planes},             {"short header", small},
        {"too large", Info(70000, 70000, 32)},
    };
    for (const Case& c : cases)
    {
        // A non-null start proves a refused header also resets bits to null.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(nullptr, CreateDIBSection(nullptr, &c.info, DIB_RGB_COLORS, &bits, nullptr, 0)) << c.what;
        EXPECT_EQ(nullptr, bits) << c.what;
    }
    BITMAPINFO good = Info(4, 4, 24);
    // Even a valid header is refused with DIB_PAL_COLORS.
    EXPECT_EQ(nullptr, CreateDIBSection(nullptr, &good, DIB_PAL_COLORS, nullptr, nullptr, 0));
}

TEST(GdiBitmaps, StretchingPicksTheNearestPixelAndNegativeSizesMirror)
{
    // 2 x 2 top-down: A B / C D.
    const uint32_t source[4] = {0xA0A0A0, 0xB0B0B0, 0xC0C0C0, 0xD0D0D0};
    BITMAPINFO info = Info(2, -2, 32);
    Canvas canvas(4, 4);
    // Nearest-pixel stretch doubles each axis: destination x 1 maps to source 1 * 2 / 4 = 0, x 2
    // to source 1. The returned count equals the source rows used, here 2.
    EXPECT_EQ(2, StretchDIBits(canvas.dc, 0, 0, 4, 4, 0, 0, 2, 2, source, &info, DIB_RGB_COLORS, SRCCOPY));
    EXPECT_EQ(0xA0A0A0u, canvas.At(1, 1));
    EXPECT_EQ(0xB0B0B0u, canvas.At(2, 0));
    EXPECT_EQ(0xD0D0D0u, canvas.At(3, 3));

    // Mirrored across: the right column comes first.
    Canvas mirrored(2, 2);
    // A width of -2 from x 2 fills columns 1 then 0, so the source's right column lands first.
    EXPECT_EQ(2, StretchDIBits(mirrored.dc, 2, 0, -2, 2, 0, 0, 2, 2, source, &info, DIB_RGB_COLORS, SRCCOPY));
    EXPECT_EQ(0xB0B0B0u, mirrored.At(0, 0));
    EXPECT_EQ(0xC0C0C0u, mirrored.At(1, 1));

    // A bottom-up source counts ySource from its bottom row: row 0 is the last one in memory.
    BITMAPINFO upward = Info(2, 2, 32);
    Canvas row(2, 1);
    EXPECT_EQ(1, StretchDIBits(row.dc, 0, 0, 2, 1, 0, 0, 2, 1, source, &upward, DIB_RGB_COLORS, SRCCOPY));
    EXPECT_EQ(0xA0A0A0u, row.At(0, 0)); // the first row in memory is the bottom one

    // Only SRCCOPY, BLACKNESS and WHITENESS.
    EXPECT_EQ(0, StretchDIBits(row.dc, 0, 0, 2, 1, 0, 0, 2, 1, source, &info, DIB_RGB_COLORS, 0x00EE0086));
    EXPECT_TRUE(BitBlt(row.dc, 0, 0, 1, 1, nullptr, 0, 0, WHITENESS));
    EXPECT_EQ(0xFFFFFFu, row.At(0, 0));
    // SRCCOPY needs a source context, WHITENESS does not.
    EXPECT_FALSE(BitBlt(row.dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
}

TEST(GdiBitmaps, FrameRectDrawsTheBorderInsideTheRectangle)
{
    Canvas canvas(6, 5, 0xFFFFFF);
    HBRUSH black = CreateSolidBrush(0);
    RECT r{1, 1, 5, 4};
    // The border covers x 1 to 4 and y 1 to 3, since right and bottom are exclusive: (4, 3) is a
    // corner, (5, 4) lies outside.
    EXPECT_TRUE(FrameRect(canvas.dc, &r, black));
    EXPECT_EQ(0u, canvas.At(1, 1));
    EXPECT_EQ(0u, canvas.At(4, 3));
    EXPECT_EQ(0xFFFFFFu, canvas.At(2, 2));
    EXPECT_EQ(0xFFFFFFu, canvas.At(5, 4));
    // A pointer that is not a brush handle, like a deleted brush below, makes the call fail with
    // 0.
    EXPECT_EQ(0, FrameRect(canvas.dc, &r, reinterpret_cast<HBRUSH>(&canvas)));
    DeleteObject(black);
    EXPECT_EQ(0, FillRect(canvas.dc, &r, black)); // a deleted brush
    EXPECT_TRUE(FillRect(canvas.dc, &r, GetStockObject(BLACK_BRUSH)));
}

TEST(GdiDrawText, LinesBreakBetweenWordsAndMeasureAsTheyDraw)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = Arial(-20);
    SelectObject(dc, font);
    TEXTMETRICA m{};
    GetTextMetricsA(dc, &m);
    SIZE word{}, two{};
    GetTextExtentPoint32A(dc, "alpha", 5, &word);
    GetTextExtentPoint32A(dc, "alpha beta", 10, &two);

    struct Case
    {
        const char* text;
        long width;
        UINT format;
        int lines;
    };
    const Case cases[] = {
        {"alpha beta gamma", two.cx, DT_WORDBREAK, 2},            // two words fit, the third wraps
        {"alpha beta gamma", two.cx - 1, DT_WORDBREAK, 3},        // one word a line
        {"alpha", word.cx - 5, DT_WORDBREAK, 1},                  // a word wider than the box stands alone
        {"alpha\r\nbeta\ngamma\rdelta", 10000, DT_WORDBREAK, 4},  // every line end breaks
        {"alpha\r\nbeta", 10000, 0, 2},                           // line ends break without word breaks
        {"alpha beta gamma", 1, DT_SINGLELINE, 1},
        {"", 100, DT_WORDBREAK, 0},
    };
    for (const Case& c : cases)
    {
        RECT r{10, 20, static_cast<LONG>(10 + c.width), 30};
        // With DT_CALCRECT the height returned is the line count times tmHeight, and bottom
        // becomes top plus that height, whatever it was before.
        const int height = DrawTextA(dc, c.text, -1, &r, c.format | DT_CALCRECT | DT_NOCLIP);
        EXPECT_EQ(c.lines * m.tmHeight, height) << c.text;
        EXPECT_EQ(20 + c.lines * m.tmHeight, r.bottom) << c.text;
    }
    RECT r{0, 0, static_cast<LONG>(two.cx), 0};
    DrawTextA(dc, "alpha beta gamma", -1, &r, DT_CALCRECT | DT_WORDBREAK);
    // The box is two.cx wide and "alpha beta" is the widest line, so right becomes exactly two.cx.
    EXPECT_EQ(two.cx, r.right); // the widest line

    // What is drawn lies in the measured rectangle.
    Canvas canvas(300, 200, 0xFFFFFF);
    SelectObject(canvas.dc, font);
    RECT box{5, 7, static_cast<LONG>(5 + two.cx), 200};
    RECT measured = box;
    DrawTextA(canvas.dc, "alpha beta gamma", -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOCLIP);
    EXPECT_EQ(2 * m.tmHeight, DrawTextA(canvas.dc, "alpha beta gamma", -1, &box, DT_WORDBREAK | DT_NOCLIP));
    auto ink = canvas.InkRows(0xFFFFFF);
    EXPECT_GE(ink.first, measured.top);
    EXPECT_LT(ink.second, measured.bottom);
    EXPECT_GT(ink.second, measured.top + m.tmHeight); // the second line is there
    DeleteDC(dc);
    DeleteObject(font);
}

TEST(GdiDrawText, SingleLinesCentreAndClipToTheirRectangle)
{
    HFONT font = Arial(-16);
    Canvas canvas(200, 100, 0xFFFFFF);
    SelectObject(canvas.dc, font);
    TEXTMETRICA m{};
    GetTextMetricsA(canvas.dc, &m);
    SetBkMode(canvas.dc, TRANSPARENT);
    RECT band{0, 20, 200, 80};
    DrawTextA(canvas.dc, "Chapitre", -1, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    auto ink = canvas.InkRows(0xFFFFFF);
    // The band is 60 pixels high; a cell of 18 would start at 20 + (60 - 18) / 2 = 41.
    const int top = 20 + (60 - m.tmHeight) / 2;
    EXPECT_GE(ink.first, top);
    EXPECT_LT(ink.second, top + m.tmHeight);
    // Centred across: as much room on the left as on the right, within a pixel or two.
    int left = 200, right = -1;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (canvas.At(x, y) != 0xFFFFFF)
                left = std::min(left, x), right = std::max(right, x);
    // The left margin is left and the right one 199 - right.
    EXPECT_NEAR(left, 199 - right, 3);

    // Without DT_NOCLIP nothing is drawn outside the rectangle.
    Canvas clipped(200, 100, 0xFFFFFF);
    SelectObject(clipped.dc, font);
    RECT low{0, 0, 200, 5};
    DrawTextA(clipped.dc, "Chapitre", -1, &low, DT_SINGLELINE);
    // Without DT_VCENTER the line starts at the top, and the 5-pixel rectangle keeps the ink to
    // rows 0 to 4.
    EXPECT_LT(clipped.InkRows(0xFFFFFF).second, 5);
    DeleteObject(font);
}

TEST(GdiDevice, ADeviceReceivesTextAsCharactersWithPlacesFillsAndPictures)
{
    Recording rec;
    // The context takes the device; rec must outlive the context since the device writes into it.
    HDC dc = gdi::CreateDeviceDC(std::make_unique<RecordingDevice>(rec));
    ASSERT_NE(nullptr, dc);
    EXPECT_EQ(4800, GetDeviceCaps(dc, HORZRES));
    HFONT font = Arial(-132);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    RECT box{100, 100, 4700, 1000};
    DrawTextA(dc, "\xC9t\xE9 chaud", -1, &box, DT_SINGLELINE | DT_NOCLIP); // "Été chaud" in code page 1252
    ASSERT_EQ(1u, rec.runs.size());
    const gdi::GlyphRun& run = rec.runs[0];
    EXPECT_EQ("\xC3\x89t\xC3\xA9 chaud", run.utf8);
    EXPECT_EQ(9u, run.glyphs.size());
    EXPECT_EQ(run.glyphs.size(), run.clusterBytes.size());
    // "É" takes two UTF-8 bytes, so the first glyph covers 2 bytes; the 9 glyphs match the 9
    // characters.
    EXPECT_EQ(2, run.clusterBytes[0]);
    // Without alignment flags the run starts at the box's left edge, 100.
    EXPECT_DOUBLE_EQ(100.0, run.x[0]);
    EXPECT_GT(run.x[1], run.x[0]);
    EXPECT_NEAR(132.0, run.emSize, 0.5);
    EXPECT_NE(std::string::npos, run.fontFile.find("LiberationSans"));

    HBRUSH black = CreateSolidBrush(0);
    RECT frame{0, 0, 4800, 6600};
    FrameRect(dc, &frame, black);
    // A frame reaches the device as four fills, one a side.
    EXPECT_EQ(4u, rec.fills.size());

    const uint32_t source[4] = {1, 2, 3, 4};
    BITMAPINFO info = Info(2, 2, 32); // bottom-up: 3 4 is the top row
    EXPECT_EQ(2, StretchDIBits(dc, 10, 20, 200, 100, 0, 0, 2, 2, source, &info, DIB_RGB_COLORS, SRCCOPY));
    ASSERT_EQ(1u, rec.pictures.size());
    // Bottom-up rows {1, 2} and {3, 4} reach the device top-down, and the destination runs from
    // 10, 20 to 10 + 200, 20 + 100.
    EXPECT_EQ((std::vector<uint32_t>{3, 4, 1, 2}), rec.pictures[0]);
    EXPECT_EQ(210, rec.pictureRects[0].right);
    EXPECT_EQ(120, rec.pictureRects[0].bottom);
    EXPECT_TRUE(DeleteDC(dc));
    DeleteObject(font);
    DeleteObject(black);
}
