// Printing a screenshot end to end: the game application starts in a process of its own on a copy
// of the sample data and shows its main menu; the scripts make a print manager and print the game
// window twice to the file printer, in colour and then in greyscale. Each PDF is one A4 page whose
// picture is the window's last frame, centred on the page, framed; the greyscale one has no colour.
#include "core/Core.h"
#include "game/app/Menus.h"
#include "platform/system/Process.h"
#include "support/PrivateCups.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 90.0;

int g_step = 0;
e2e::Mark g_mark;
std::string g_colourPdf, g_greyPdf;

void Next()
{
    g_mark.Set();
    ++g_step;
}

void Drive(CTimedTask*)
{
    CCore* core = CCore::PeekCore();
    if (!core)
        return;
    auto* menu = dynamic_cast<CMenuInterface*>(core->GetCurrentInterface());
    switch (g_step)
    {
    case 0:
        if (!menu || !menu->IsDisplayed())
            return;
        Next();
        break;
    case 1:
    {
        if (!g_mark.Waited(500))
            return;
        setenv("ALDANE_PRINT_FILE", g_colourPdf.c_str(), 1);
        e2e::RunOrFail("CreatePrintManager()");
        std::fprintf(stderr, "colour screenshot %s\n", e2e::Evaluate("PrintScreenshot()").c_str());
        setenv("ALDANE_PRINT_FILE", g_greyPdf.c_str(), 1);
        e2e::RunOrFail("SetGreyscale(1)");
        std::fprintf(stderr, "grey screenshot %s\n", e2e::Evaluate("PrintScreenshot()").c_str());
        e2e::RunOrFail("ExitGame()");
        Next();
        break;
    }
    default: break;
    }
}

[[noreturn]] void RunGame() { e2e::RunGameApp({{"print e2e failed", &g_step, 2, &Drive, DRIVER_LIMIT_SECONDS}}); }
} // namespace

TEST(EndToEnd, AScreenshotPrintsTheWindowCentredOnAnA4Page)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample);
    g_colourPdf = dir.Path() + "/colour.pdf";
    g_greyPdf = dir.Path() + "/grey.pdf";
    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0), "colour screenshot 0\ngrey screenshot 0\nended");
    SetProgramPath("");

    for (const std::string& pdf : {g_colourPdf, g_greyPdf})
    {
        EXPECT_EQ("1", test::PdfInfo(pdf, "Pages")) << pdf;
        EXPECT_EQ("Screenshot", test::PdfInfo(pdf, "Title")) << pdf;
        EXPECT_NE(std::string::npos, test::PdfInfo(pdf, "Page size").find("595.2")) << pdf;
    }
    // The 4:3 picture fills the page's width and is centred down it: white above and below.
    test::PdfRaster colour, grey;
    ASSERT_TRUE(colour.Load(g_colourPdf, 1, 40));
    ASSERT_TRUE(grey.Load(g_greyPdf, 1, 40));
    int picture[4];
    ASSERT_TRUE(colour.Box([](const unsigned char* p) { return p[0] < 200 || p[1] < 200 || p[2] < 200; }, picture));
    const int height = picture[3] - picture[1];
    EXPECT_NEAR(picture[1], colour.height - 1 - picture[3], 3);
    EXPECT_NEAR(height * 4, (picture[2] - picture[0]) * 3, 12);
    EXPECT_GT(picture[2] - picture[0], colour.width * 9 / 10);
    int coloured[4];
    const auto hasColour = [](const unsigned char* p) {
        return std::abs(p[0] - p[1]) > 24 || std::abs(p[1] - p[2]) > 24 || std::abs(p[0] - p[2]) > 24;
    };
    EXPECT_TRUE(colour.Box(hasColour, coloured)) << "the menu has colours";
    EXPECT_FALSE(grey.Box(hasColour, coloured)) << "greyscale pixels are grey";
    const char* keep = std::getenv("ALDANE_E2E_SHOTS");
    if (keep)
        test::RunCommand("cp '" + g_colourPdf + "' '" + g_greyPdf + "' '" + keep + "/'");
}
