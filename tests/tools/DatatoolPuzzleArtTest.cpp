// datatool puzzle-art: the puzzle screens' backgrounds at 1024 x 768, their button and control
// sheets placed on the screen where the pages lay their widgets out, the bar's 36 frames and the
// base-20 digits drawn as bars under dots.
#include "support/JpegPixels.h"
#include "support/TestSupport.h"

#include "platform/jpeg/Jpeg.h"
#include "platform/spr/Spr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
class DatatoolPuzzleArtTest : public ::testing::Test
{
protected:
    // Draws the named file; its bytes.
    std::string Make(const std::string& name)
    {
        const test::ToolRun run = test::Datatool(dir, "puzzle-art " + name + " " + dir / name);
        EXPECT_EQ(run.code, 0) << name << ": " << run.err;
        return test::ReadFile(dir / name);
    }
    // "spr-info" of a sheet made by puzzle-art: the frame lines "W x H, offset X,Y".
    std::vector<std::string> Frames(const std::string& name)
    {
        Make(name);
        const test::ToolRun run = test::Datatool(dir, "spr-info " + dir / name);
        EXPECT_EQ(run.code, 0) << run.err;
        std::vector<std::string> frames;
        std::istringstream in(run.out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("frame ", 0) == 0)
                frames.push_back(line.substr(line.find(": ") + 2));
        return frames;
    }

    test::TempDir dir;
};

std::string Placed(int w, int h, int x, int y)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d x %d, offset %d,%d", w, h, x, y);
    return text;
}

using test::JpegSize;

// The taps' two boards and the ideogram grid: the sixteen buttons' sheet and the background,
// cell n = c + 4r of each grid at (left + c stepX, top + r stepY).
const struct
{
    const char* buttons;
    const char* background;
    int left, top, stepX, stepY, width, height;
} kGrids[] = {
    {"E_Boutons_w25.SPR", "E_Puzzle_robinet_w25.jpg", 399, 138, 70, 80, 62, 56},
    {"E_Boutons_w26.SPR", "E_Puzzle_robinet_w26.jpg", 399, 138, 70, 80, 62, 56},
    {"PT_Boutons_w03.SPR", "PT_ideogrammes.jpg", 427, 213, 62, 71, 56, 50},
};

TEST_F(DatatoolPuzzleArtTest, BackgroundsFillTheScreen)
{
    for (const char* name : {"E_Puzzle_robinet_w25.jpg", "E_Puzzle_robinet_w26.jpg", "PT_ideogrammes.jpg",
                             "E_Puzzle_nez_w33.jpg", "SC_puzzle_fond.jpg", "sl_puzzle_fond.JPG"})
    {
        int width = 0, height = 0;
        ASSERT_TRUE(JpegSize(Make(name), width, height)) << name;
        EXPECT_EQ(width, 1024) << name;
        EXPECT_EQ(height, 768) << name;
    }
}

// The light pixels (each channel above 180) of a JPEG background in the rectangle.
int LightPixels(const std::string& jpeg, int x0, int y0, int x1, int y1)
{
    test::RgbPicture picture;
    if (!test::ReadJpegPicture(jpeg, picture))
        return -1;
    int light = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const unsigned char* pixel = picture.At(x, y);
            light += pixel[0] > 180 && pixel[1] > 180 && pixel[2] > 180;
        }
    return light;
}

TEST_F(DatatoolPuzzleArtTest, GridKeysCarryNoIndexUnderThem)
{
    // The taps and the ideogram grid are read by their signs and the plan on the wall: the dark
    // frame under each key is bare (no cell index, which reads as a test mark).
    for (const auto& g : kGrids)
    {
        const std::string jpeg = Make(g.background);
        for (int n = 0; n < 16; ++n)
        {
            const int x = g.left + g.stepX * (n % 4), y = g.top + g.stepY * (n / 4) + g.height + 3;
            EXPECT_EQ(LightPixels(jpeg, x, y, x + g.width, y + 14), 0) << g.background << " under cell " << n;
        }
    }
}

TEST_F(DatatoolPuzzleArtTest, ButtonsLieOnTheirCells)
{
    // Each grid's cell n: frames 2n (released) and 2n + 1 (pressed) on its widget.
    for (const auto& g : kGrids)
    {
        const std::vector<std::string> frames = Frames(g.buttons);
        ASSERT_EQ(frames.size(), 32u) << g.buttons;
        for (int n = 0; n < 16; ++n)
            for (int pressed = 0; pressed < 2; ++pressed)
                EXPECT_EQ(frames[2 * n + pressed],
                          Placed(g.width, g.height, g.left + g.stepX * (n % 4), g.top + g.stepY * (n / 4)))
                    << g.buttons << " cell " << n;
    }

    // The lever door: the levers (rest, then the pull) and the bar's 36 frames on their widgets.
    const std::vector<std::string> left = Frames("E_manetteg01w33.SPR"), right = Frames("E_manetted01w33.SPR");
    ASSERT_GE(left.size(), 2u);
    ASSERT_EQ(right.size(), left.size());
    for (size_t f = 0; f < left.size(); ++f)
    {
        EXPECT_EQ(left[f], Placed(92, 164, 455, 344));
        EXPECT_EQ(right[f], Placed(92, 164, 552, 344));
    }
    const std::vector<std::string> bar = Frames("E_Barre_puzzlew33.SPR");
    ASSERT_EQ(bar.size(), 36u);
    for (const std::string& frame : bar)
        EXPECT_EQ(frame, Placed(330, 32, 372, 182));

    // The keypad's buttons: released and pressed on their widgets; the focus on either answer digit.
    const struct
    {
        const char* name;
        int x, y, w, h;
    } buttons[] = {
        {"SC_annuler.SPR", 426, 426, 56, 56},
        {"SC_valider.SPR", 547, 429, 83, 48},
        {"SC_bouton01.SPR", 436, 372, 41, 40},
        {"SC_bouton05.SPR", 545, 378, 86, 33},
    };
    for (const auto& b : buttons)
        EXPECT_EQ(Frames(b.name), (std::vector<std::string>{Placed(b.w, b.h, b.x, b.y), Placed(b.w, b.h, b.x, b.y)}))
            << b.name;
    EXPECT_EQ(Frames("SC_focus.SPR"), (std::vector<std::string>{Placed(68, 62, 424, 299), Placed(68, 62, 538, 299)}));
    EXPECT_EQ(Frames("SC_diode.SPR").size(), 2u);
}

// ---- The digits, drawn through the sprite library.

std::string g_sheet;
size_t g_position = 0;

intptr_t OpenSheet(const char*, void*)
{
    g_position = 0;
    return 1;
}
uint32_t ReadSheet(intptr_t, void* buffer, uint32_t count, void*)
{
    const size_t left = g_sheet.size() - g_position;
    const size_t n = count == 0 ? left : std::min<size_t>(count, left);
    std::memcpy(buffer, g_sheet.data() + g_position, n);
    g_position += n;
    return uint32_t(n);
}
void CloseSheet(intptr_t, void*) {}

struct Shapes
{
    int bars = 0, dots = 0, other = 0;
};

// The opaque blobs of a picture: wide flat ones are bars, small round ones dots.
Shapes CountShapes(const std::vector<uint32_t>& pixels, int width, int height)
{
    Shapes shapes;
    std::vector<bool> seen(pixels.size(), false);
    for (int start = 0; start < width * height; ++start)
    {
        if (seen[start] || pixels[start] == 0)
            continue;
        int x0 = width, x1 = -1, y0 = height, y1 = -1;
        std::vector<int> stack = {start};
        seen[start] = true;
        while (!stack.empty())
        {
            const int p = stack.back();
            stack.pop_back();
            const int x = p % width, y = p / width;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            for (int q : {p - 1, p + 1, p - width, p + width})
                if (q >= 0 && q < width * height && !seen[q] && pixels[q] != 0 && std::abs(q % width - x) <= 1)
                    seen[q] = true, stack.push_back(q);
        }
        const int w = x1 - x0 + 1, h = y1 - y0 + 1;
        if (w >= 3 * h)
            ++shapes.bars;
        else if (w <= 12 && h <= 12)
            ++shapes.dots;
        else
            ++shapes.other;
    }
    return shapes;
}

TEST_F(DatatoolPuzzleArtTest, DigitsAreBarsUnderDots)
{
    static const uint8_t descriptor8888[7] = {2, 16, 0, 8, 0, 0, 0};
    ASSERT_EQ(Spr_Init(SPR_LIBRARY_VERSION, descriptor8888, 0), SPR_OK);
    ASSERT_EQ(Spr_FileFonction(OpenSheet, ReadSheet, CloseSheet, nullptr), SPR_OK);
    for (const char* name : {"SC_points_barre.SPR", "SL_points_barre.SPR"})
    {
        SCOPED_TRACE(name);
        // Around their point: the pages set the digits in the middle of their widgets.
        const std::vector<std::string> frames = Frames(name);
        ASSERT_EQ(frames.size(), 20u);
        for (const std::string& frame : frames)
            EXPECT_EQ(frame, Placed(56, 50, -28, -25));
        g_sheet = test::ReadFile(dir / name);
        std::vector<uint8_t> block(g_sheet.size());
        ASSERT_EQ(Spr_Load("sheet", block.data()), SPR_OK);
        for (int digit = 0; digit < 20; ++digit)
        {
            std::vector<uint32_t> pixels(56 * 50, 0);
            SprTarget target{pixels.data(), 56, 0, 50, 0, 56};
            ASSERT_EQ(Spr_Aff(block.data(), &target, 28, 25, digit), SPR_OK);
            const Shapes shapes = CountShapes(pixels, 56, 50);
            if (digit == 0)
            {
                // Zero is a shell: one shape, neither bar nor dot.
                EXPECT_EQ(shapes.bars + shapes.dots, 0);
                EXPECT_EQ(shapes.other, 1);
                continue;
            }
            EXPECT_EQ(shapes.bars, digit / 5) << digit;
            EXPECT_EQ(shapes.dots, digit % 5) << digit;
            EXPECT_EQ(shapes.other, 0) << digit;
            // The dots stand above the bars.
            int lowestDot = -1, highestBar = 50;
            for (int y = 0; y < 50; ++y)
                for (int x = 0; x < 56; ++x)
                    if (pixels[y * 56 + x] != 0)
                    {
                        int run = 0;
                        while (x + run < 56 && pixels[y * 56 + x + run] != 0)
                            ++run;
                        if (run >= 30)
                            highestBar = std::min(highestBar, y);
                        else
                            lowestDot = std::max(lowestDot, y);
                        x += run;
                    }
            if (digit % 5 && digit / 5)
            {
                EXPECT_LT(lowestDot, highestBar) << digit;
            }
        }
    }
    Spr_Release();
}

TEST_F(DatatoolPuzzleArtTest, UnknownNamesAndBadArgumentsFail)
{
    for (const std::string& args : {std::string("NoSuch.SPR ") + (dir / "x"), std::string("E_Boutons_w25.SPR"),
                                    std::string("")})
    {
        const test::ToolRun run = test::Datatool(dir, "puzzle-art " + args);
        EXPECT_GE(run.code, 1) << args;
        EXPECT_LE(run.code, 127) << args;
    }
}
} // namespace
