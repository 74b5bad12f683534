// datatool atelier-art: the workshop's background at 1024 x 768, its sheets with the frames the
// page shows (tabs selected and not, the buttons' four faces, the shutter from closed to open),
// drawn at the layout's size and centred on their points, and the objects' sheets,
// centred for the inventory or placed on a fixed view.
#include "support/TestSupport.h"
#include "MeshViewPictures.h"

#include "platform/spr/Spr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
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

class DatatoolAtelierArtTest : public ::testing::Test
{
protected:
    std::string Make(const std::string& name, const std::string& place = "")
    {
        const test::ToolRun run = test::Datatool(dir, "atelier-art " + name + " " + dir / name + " " + place);
        EXPECT_EQ(run.code, 0) << name << ": " << run.err;
        return test::ReadFile(dir / name);
    }
    // The frame lines "W x H, offset X,Y" of a sheet.
    std::vector<std::string> Frames(const std::string& name, const std::string& place = "")
    {
        Make(name, place);
        const test::ToolRun run = test::Datatool(dir, "spr-info " + dir / name);
        EXPECT_EQ(run.code, 0) << run.err;
        std::vector<std::string> frames;
        std::istringstream in(run.out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("frame ", 0) == 0)
                frames.push_back(line.substr(line.find(": ") + 2));
        return frames;
    }
    // The opaque pixels of each frame of a sheet, drawn with its offset undone.
    std::vector<std::vector<uint32_t>> Pixels(const std::string& name, int width, int height)
    {
        static const uint8_t descriptor8888[7] = {2, 16, 0, 8, 0, 0, 0};
        std::vector<std::vector<uint32_t>> frames;
        EXPECT_EQ(Spr_Init(SPR_LIBRARY_VERSION, descriptor8888, 0), SPR_OK);
        EXPECT_EQ(Spr_FileFonction(OpenSheet, ReadSheet, CloseSheet, nullptr), SPR_OK);
        g_sheet = test::ReadFile(dir / name);
        std::vector<uint8_t> block(g_sheet.size());
        EXPECT_EQ(Spr_Load("sheet", block.data()), SPR_OK);
        for (int32_t f = 0; f < Spr_GetNb(block.data()); ++f)
        {
            std::vector<uint32_t> pixels(size_t(width) * height, 0);
            SprTarget target{pixels.data(), width, 0, height, 0, width};
            EXPECT_EQ(Spr_Aff(block.data(), &target, width / 2, height / 2, f), SPR_OK);
            frames.push_back(pixels);
        }
        Spr_Release();
        return frames;
    }

    test::TempDir dir;
};

std::string Centred(int w, int h)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d x %d, offset %d,%d", w, h, -(w / 2), -(h / 2));
    return text;
}

size_t Opaque(const std::vector<uint32_t>& pixels)
{
    return size_t(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return p != 0; }));
}

using test::JpegSize;

TEST_F(DatatoolAtelierArtTest, BackgroundFillsTheLayoutScreen)
{
    int width = 0, height = 0;
    ASSERT_TRUE(JpegSize(Make("i_atelier.JPG"), width, height));
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
}

// Each sheet: its frame count and the size of its frames, the layout's on the 1024 x 768 screen the
// sample plays on, centred on the sprite's point.
TEST_F(DatatoolAtelierArtTest, SheetsHaveThePageFramesCentredAtTheLayoutSize)
{
    struct Case
    {
        const char* name;
        size_t frames;
        int width, height;
    };
    const Case cases[] = {
        {"I_atelier_onglets.spr", 24, 55, 38},   {"I_atelier_bouton3.SPR", 4, 106, 38},
        {"I_atelier_auto.spr", 4, 106, 38},      {"I_atelier_const_haut.SPR", 4, 28, 28},
        {"I_Atelier_objectif.SPR", 4, 32, 32},   {"I_atelier_avatar.SPR", 5, 100, 202},
        {"I_atelier_clef.SPR", 2, 71, 71},       {"I_atelier_objectifs_cadre.SPR", 1, 48, 48},
        {"I_atelier_volet.SPR", 10, 664, 131},   {"I_Interrogation.spr", 1, 80, 80},
        {"I_atelier_vision_verte.SPR", 1, 40, 26}, {"c_atelier.spr", 1, 51, 51},
        {"O_TonneletDePoudre.SPR", 3, 90, 90},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> frames = Frames(c.name);
        ASSERT_EQ(frames.size(), c.frames);
        for (const std::string& frame : frames)
            EXPECT_EQ(frame, Centred(c.width, c.height));
    }
}

// A tab's selected and unselected frames differ; the shutter opens from covering the area to
// nothing left of it (open, it must not cover the top of what the combining area shows); a
// button's disabled face is not its normal one.
TEST_F(DatatoolAtelierArtTest, FramesShowTheStatesThePageSelects)
{
    Make("I_atelier_onglets.spr");
    const auto tabs = Pixels("I_atelier_onglets.spr", 60, 45);
    ASSERT_EQ(tabs.size(), 24u);
    for (size_t k = 0; k < 12; ++k)
        EXPECT_NE(tabs[2 * k], tabs[2 * k + 1]) << k;
    EXPECT_NE(tabs[0], tabs[2]);

    Make("I_atelier_volet.SPR");
    const auto shutter = Pixels("I_atelier_volet.SPR", 670, 135);
    ASSERT_EQ(shutter.size(), 10u);
    for (size_t f = 1; f < shutter.size(); ++f)
        EXPECT_LT(Opaque(shutter[f]), Opaque(shutter[f - 1])) << f;
    EXPECT_GT(Opaque(shutter.front()), 660u * 125);
    EXPECT_EQ(Opaque(shutter.back()), 0u) << "the shutter rolled up whole";

    Make("I_atelier_bouton4.SPR");
    const auto button = Pixels("I_atelier_bouton4.SPR", 110, 40);
    ASSERT_EQ(button.size(), 4u);
    EXPECT_NE(button[0], button[2]);
}

// The display's parts that show over the workshop (the water can's gauge and the money at the
// right, the QI counter at the bottom left) each have a recess of their own on the background,
// flat and dark, not the wood of the page; and an object's letter stands on a dark badge of its
// own, so that it reads on the cream pages of the history as on the workshop's wood.
TEST_F(DatatoolAtelierArtTest, TheDisplaysPartsAndTheObjectsLettersHaveGroundsOfTheirOwn)
{
    const test::ToolRun run = test::Datatool(dir, "atelier-art I_Atelier.jpg " + dir / "I_Atelier.ppm");
    ASSERT_EQ(run.code, 0) << run.err;
    meshview::Picture background;
    ASSERT_TRUE(meshview::ReadPpm(dir / "I_Atelier.ppm", background));
    ASSERT_EQ(background.width, 1024);
    const struct
    {
        const char* part;
        int x, y, w, h;
    } parts[] = {{"water can", 919, 296, 105, 139}, {"money", 919, 442, 105, 139}, {"QI", 11, 601, 102, 128}};
    for (const auto& p : parts)
    {
        const uint32_t ground = background.At(p.x, p.y);
        int other = 0;
        for (int y = p.y; y < p.y + p.h; ++y)
            for (int x = p.x; x < std::min(1024, p.x + p.w); ++x)
                other += background.At(x, y) != ground;
        EXPECT_EQ(other, 0) << p.part << ": a flat recess";
        EXPECT_LT((ground >> 16 & 0xFF) + (ground >> 8 & 0xFF) + (ground & 0xFF), 150u) << p.part << ": dark";
    }

    Make("O_SangleLongue.SPR");
    const auto strap = Pixels("O_SangleLongue.SPR", 90, 90);
    ASSERT_EQ(strap.size(), 3u);
    int dark = 0, badge = 0;
    for (int y = 1; y < 20; ++y)
        for (int x = 71; x < 89; ++x)
        {
            const uint32_t p = strap[0][size_t(y) * 90 + x];
            ++badge;
            dark += p && (p >> 16 & 0xFF) < 60 && (p >> 8 & 0xFF) < 60 && (p & 0xFF) < 60;
        }
    EXPECT_GT(dark * 2, badge) << "the letter's dark badge";
}

// An object for a fixed view is one frame drawn at the given place, the inventory's picture at its
// own size: the bench's picture is drawn for the screen, as the workshop is.
TEST_F(DatatoolAtelierArtTest, ObjectsArePlacedOnAFixedView)
{
    const std::vector<std::string> frames = Frames("O_Plume.SPR", "324,220");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], "90 x 90, offset 324,220");
}

TEST_F(DatatoolAtelierArtTest, UnknownNamesAndBadArgumentsFail)
{
    for (const std::string& args :
         {std::string("NoSuch.SPR ") + (dir / "x"), std::string("O_NoSuchThing.SPR ") + (dir / "x") + " 1,2",
          std::string("O_Plume.SPR ") + (dir / "x") + " 1x2", std::string("I_atelier_clef.SPR"), std::string("")})
    {
        const test::ToolRun run = test::Datatool(dir, "atelier-art " + args);
        EXPECT_GE(run.code, 1) << args;
        EXPECT_LE(run.code, 2) << args;
        EXPECT_FALSE(run.err.empty()) << args;
    }
}
} // namespace
