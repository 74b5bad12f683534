// The credits' pages of datatool menu-art: each is the main menu's backdrop with a dark panel on
// the side where the page's text lies, so that the light text reads on it, and on the other side
// the title over a picture of the story, or for the score page the score's word on a medal.
#include "support/TestSupport.h"
#include "MeshViewPictures.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The brightest channel of a pixel.
int Brightest(uint32_t c) { return int(std::max(c >> 16 & 0xFF, std::max(c >> 8 & 0xFF, c & 0xFF))); }

struct Box
{
    int x0, y0, x1, y1;
};

// The brightest channel over a box of the picture.
int BrightestIn(const meshview::Picture& picture, const Box& box)
{
    int top = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x)
            top = std::max(top, Brightest(picture.At(x, y)));
    return top;
}

TEST(DatatoolMenuArt, CreditsPagesKeepTheTextsSideDarkAndShowTheStoryOnTheOther)
{
    test::TempDir dir;
    std::string listing;
    for (int id = 7500; id <= 7539; ++id)
        listing += std::to_string(id) + "\tWORD\t" + (id == 7531 ? "QI" : "X") + "\n";
    test::WriteFile(dir / "FR.txt", listing);

    // The text's panel (inside its frame) and the part beside it, on the 1024 x 768 page.
    const struct
    {
        std::string arguments;
        Box text, beside;
    } pages[] = {
        {"right house", {540, 30, 990, 740}, {20, 100, 490, 700}},
        {"left hall", {34, 30, 490, 740}, {534, 100, 1004, 700}},
        {"right dawn", {540, 30, 990, 740}, {20, 100, 490, 700}},
        {"top word", {34, 30, 990, 264}, {200, 300, 824, 760}},
    };
    std::string drawn[4];
    for (int i = 0; i < 4; ++i)
    {
        const auto& page = pages[i];
        const std::string out = dir / ("page" + std::to_string(i) + ".ppm");
        const test::ToolRun run =
            test::Datatool(dir, "menu-art credits " + page.arguments + " " + out +
                                    (i == 3 ? " --word 7531 --strings " + dir / "FR.txt" : std::string()));
        ASSERT_EQ(run.code, 0) << page.arguments << ": " << run.err;
        meshview::Picture picture;
        ASSERT_TRUE(meshview::ReadPpm(out, picture)) << page.arguments;
        EXPECT_EQ(picture.width, 1024);
        EXPECT_EQ(picture.height, 768);
        // Nothing drawn where the text goes: no mark, no number, only the darkened backdrop.
        EXPECT_LT(BrightestIn(picture, page.text), 48) << page.arguments;
        // Beside it, the light title and picture, or the medal and its word.
        EXPECT_GT(BrightestIn(picture, page.beside), 180) << page.arguments;
        drawn[i] = picture.rgb;
    }
    EXPECT_NE(drawn[0], drawn[2]) << "the house at dusk and at dawn";

    // The medal's word is the language's.
    test::WriteFile(dir / "UK.txt", listing.replace(listing.find("QI"), 2, "IQ"));
    const test::ToolRun english = test::Datatool(dir, "menu-art credits top word " + dir / "uk.ppm" +
                                                          " --word 7531 --strings " + dir / "UK.txt");
    ASSERT_EQ(english.code, 0) << english.err;
    meshview::Picture picture;
    ASSERT_TRUE(meshview::ReadPpm(dir / "uk.ppm", picture));
    EXPECT_NE(picture.rgb, drawn[3]);

    // Unknown sides and pictures, and missing arguments, are refused with the usage.
    for (const char* bad : {"middle house", "left castle", "left", "right house a b"})
    {
        const test::ToolRun run = test::Datatool(dir, std::string("menu-art credits ") + bad + " " + dir / "x.ppm");
        EXPECT_EQ(run.code, 2) << bad;
        EXPECT_NE(run.err.find("usage"), std::string::npos) << bad << ": " << run.err;
    }
}
} // namespace
