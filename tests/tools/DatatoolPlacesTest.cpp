// datatool's pictures of the sample's places: the rooms' faces, the fixed views and the close-ups,
// and the zones of their clickable things, which the sample's level description repeats.
#include "support/JpegPixels.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
class DatatoolPlacesTest : public ::testing::Test
{
protected:
    test::ToolRun Run(const std::string& arguments) { return test::Datatool(dir, arguments); }
    test::TempDir dir;
};

using Zones = std::map<std::string, std::vector<float>>;

// The zones of "item NAME type=CZoneItem corners=..." lines; inScene limits them to a scene's
// block of a level description ("" for every line).
Zones ReadZones(const std::string& text, const std::string& inScene = "")
{
    Zones zones;
    std::istringstream in(text);
    std::string scene;
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::string keyword, name, type, corners;
        words >> keyword >> name;
        if (keyword == "scene")
            scene = name;
        if (keyword != "item" || (!inScene.empty() && scene != inScene) || !(words >> type >> corners) ||
            type != "type=CZoneItem" || corners.rfind("corners=", 0) != 0)
            continue;
        std::vector<float> values;
        std::istringstream list(corners.substr(8));
        for (std::string value; std::getline(list, value, ',');)
            values.push_back(std::stof(value));
        zones[name] = values;
    }
    return zones;
}

// The binary PPM's pixel as 0xRRGGBB.
uint32_t PpmPixel(const std::string& ppm, int width, int x, int y)
{
    // "P6\nW H\n255\n" then the rows.
    size_t at = 0;
    for (int lines = 0; lines < 3; ++lines)
        at = ppm.find('\n', at) + 1;
    const size_t p = at + (size_t(y) * width + x) * 3;
    return uint32_t(uint8_t(ppm[p])) << 16 | uint32_t(uint8_t(ppm[p + 1])) << 8 | uint8_t(ppm[p + 2]);
}
} // namespace

// A zone of the level lies where its thing is drawn: each is the outline that the place's
// picture gives its thing, with the same corners.
TEST_F(DatatoolPlacesTest, TheLevelsZonesAreTheOutlinesOfTheDrawnThings)
{
    const std::string level = test::ReadFile(ALDANE_SAMPLE_SOURCE_DIR "/levels/Level1.txt");
    const struct
    {
        const char* scene;
        const char* place;
    } places[] = {{"Warp_1", "hall"}, {"Warp_2", "workshop"}, {"Warp_3", "attic"},
                  {"Desk", "desk"},   {"Bench", "bench"},       {"Cabinet", "cabinet"}};
    for (const auto& p : places)
    {
        SCOPED_TRACE(p.scene);
        const test::ToolRun run = Run(std::string("place-zones ") + p.place);
        ASSERT_EQ(run.code, 0) << run.err;
        const Zones drawn = ReadZones(run.out), levelZones = ReadZones(level, p.scene);
        ASSERT_FALSE(drawn.empty());
        for (const auto& [name, corners] : levelZones)
        {
            SCOPED_TRACE(name);
            const auto it = drawn.find(name);
            ASSERT_NE(it, drawn.end()) << "nothing is drawn for the zone";
            ASSERT_EQ(corners.size(), 12u);
            ASSERT_EQ(it->second.size(), 12u);
            for (size_t k = 0; k < 12; ++k)
                EXPECT_NEAR(corners[k], it->second[k], 0.002) << "corner value " << k;
        }
        for (const auto& [name, corners] : drawn)
            EXPECT_EQ(levelZones.count(name), 1u) << name << " is drawn but has no zone";
    }
}

// Each face of a room carries its number on a patch of its own colour near its top-left corner:
// a face put in the wrong place or turned shows it.
TEST_F(DatatoolPlacesTest, EachRoomFaceShowsWhichFaceItIs)
{
    const uint32_t colours[6] = {0xC43E3A, 0x3A9648, 0x4670CE, 0x8C643A, 0xCEAC30, 0x8C48B0};
    const struct
    {
        const char* room;
        int face;
    } faces[] = {{"hall", 0}, {"hall", 1}, {"hall", 2}, {"hall", 3}, {"hall", 4}, {"hall", 5}, {"workshop", 2}, {"attic", 5}};
    for (const auto& f : faces)
    {
        SCOPED_TRACE(std::string(f.room) + " face " + std::to_string(f.face));
        // At 384 pixels the patch spans 6 to 26 across and 6 to 18 down, its number on the right.
        const test::ToolRun run =
            Run(std::string("face-draw ") + (dir / "face.ppm") + " " + std::to_string(f.face) + " --size 384 --room " + f.room);
        ASSERT_EQ(run.code, 0) << run.err;
        const std::string ppm = test::ReadFile(dir / "face.ppm");
        EXPECT_EQ(PpmPixel(ppm, 384, 11, 12), colours[f.face]);
        // Under the patch the room: not the patch's colour.
        EXPECT_NE(PpmPixel(ppm, 384, 11, 40), colours[f.face]);
    }
}

// The sample's own panoramas show the rooms as a player sees them: no face carries its numbered
// patch (the panorama's end-to-end run draws its own marked copies).
TEST(SamplePictures, ThePanoramasCarryNoFaceNumbers)
{
    const char* data = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(data, nullptr);
    const uint32_t colours[6] = {0xC43E3A, 0x3A9648, 0x4670CE, 0x8C643A, 0xCEAC30, 0x8C48B0};
    test::TempDir dir;
    for (const char* scene : {"Warp_1", "Warp_2", "Warp_3"})
        for (int face = 0; face < 6; ++face)
        {
            SCOPED_TRACE(std::string(scene) + " face " + std::to_string(face));
            const std::string out = dir / "face.ppm";
            const test::ToolRun run = test::Datatool(dir, "jp6-face " + std::string(data) + "/CMN/CMN/Pano/" + scene +
                                                              ".jp6 " + std::to_string(face) + " " + out);
            ASSERT_EQ(run.code, 0) << run.err;
            const std::string ppm = test::ReadFile(out);
            // At 768 pixels a patch spans 12 to 52 across and 12 to 36 down, in the face's colour.
            int patch = 0;
            for (int y = 14; y < 34; ++y)
                for (int x = 14; x < 30; ++x)
                {
                    const uint32_t p = PpmPixel(ppm, 768, x, y), c = colours[face];
                    bool near = true;
                    for (int shift : {0, 8, 16})
                        near = near && std::abs(int((p >> shift) & 0xFF) - int((c >> shift) & 0xFF)) <= 12;
                    patch += near;
                }
            EXPECT_LT(patch, 20);
        }
}

// The uncle's bookcase: each book where the page of the workshop's shelf has a hot spot fills that
// spot and goes no further (its whole cover or spine answers the pointer, no part of it lies
// outside), and books that share a title share their binding, books of other titles do not.
TEST_F(DatatoolPlacesTest, TheShelfsBooksFillTheirHotSpotsAndTheirBindingsFollowTheirTitles)
{
    // The shelf's hot spots (1024 x 768) and the title each shows.
    const struct
    {
        int x, y, w, h, title;
    } books[] = {{110, 141, 60, 52, 2093}, {625, 104, 28, 41, 2096}, {654, 104, 28, 41, 2093},
                 {156, 252, 69, 52, 2094}, {601, 406, 28, 41, 2093}, {630, 406, 28, 41, 2095}};
    const test::ToolRun run = Run("zoom-art LivresFormules.jpg " + (dir / "books.jpg"));
    ASSERT_EQ(run.code, 0) << run.err;
    test::RgbPicture picture;
    ASSERT_TRUE(test::ReadJpegPicture(test::ReadFile(dir / "books.jpg"), picture));
    auto near = [](const unsigned char* a, const unsigned char* b, int tolerance) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(int(a[i]) - int(b[i])) > tolerance)
                return false;
        return true;
    };
    std::vector<const unsigned char*> bindings;
    for (const auto& b : books)
    {
        SCOPED_TRACE(b.x);
        // The binding just above the book's bottom, clear of its gilt.
        const unsigned char* binding = picture.At(b.x + b.w / 2, b.y + b.h - 4);
        bindings.push_back(binding);
        // Bands a few pixels above and below the spot: none of the book's binding.
        for (const int top : {b.y - 12, b.y + b.h + 2})
        {
            int same = 0;
            for (int y = top; y < top + 10; ++y)
                for (int x = b.x + 3; x < b.x + b.w - 3; ++x)
                    same += near(picture.At(x, y), binding, 30);
            EXPECT_LE(same, 10) << (top < b.y ? "above" : "below") << " the spot";
        }
    }
    for (size_t i = 0; i < std::size(books); ++i)
        for (size_t j = i + 1; j < std::size(books); ++j)
            EXPECT_EQ(near(bindings[i], bindings[j], 30), books[i].title == books[j].title)
                << books[i].x << " and " << books[j].x;
}

// The close-ups of documents lie on black in the middle of the 1024 x 768 screen, the bookcase
// and the fixed views fill it; the burning paper is eight frames at one place, and a name that
// is not a close-up's is refused.
TEST_F(DatatoolPlacesTest, TheCloseUpsAndViewsTakeTheScreenAndThePaperBurnsInEightFrames)
{
    const struct
    {
        const char* name;
        int width, height;
    } closeUps[] = {{"PapierBrule.jpg", 800, 600}, {"LivresFormules.jpg", 1024, 768}, {"LettreDechiree.jpg", 800, 600}};
    for (const auto& c : closeUps)
    {
        SCOPED_TRACE(c.name);
        const test::ToolRun run = Run(std::string("zoom-art ") + c.name + " " + (dir / c.name));
        ASSERT_EQ(run.code, 0) << run.err;
        int width = 0, height = 0;
        ASSERT_TRUE(test::JpegSize(test::ReadFile(dir / c.name), width, height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    for (const char* view : {"desk", "bench", "cabinet"})
    {
        SCOPED_TRACE(view);
        const test::ToolRun run = Run(std::string("view-draw ") + (dir / "view.jpg") + " 1024 768 --view " + view);
        ASSERT_EQ(run.code, 0) << run.err;
        int width = 0, height = 0;
        ASSERT_TRUE(test::JpegSize(test::ReadFile(dir / "view.jpg"), width, height));
        EXPECT_EQ(width, 1024);
        EXPECT_EQ(height, 768);
    }
    const test::ToolRun sheet = Run("zoom-art CA_lettre_brulee.SPR " + (dir / "letter.spr"));
    ASSERT_EQ(sheet.code, 0) << sheet.err;
    const test::ToolRun info = Run("spr-info " + (dir / "letter.spr"));
    ASSERT_EQ(info.code, 0) << info.err;
    int frames = 0;
    std::istringstream in(info.out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("frame ", 0) == 0)
        {
            ++frames;
            EXPECT_NE(line.find("360 x 240, offset 332,170"), std::string::npos) << line;
        }
    EXPECT_EQ(frames, 8);
    const test::ToolRun unknown = Run("zoom-art Nothing.jpg " + (dir / "x.jpg"));
    EXPECT_EQ(unknown.code, 1);
    EXPECT_NE(unknown.err.find("no picture named 'Nothing.jpg'"), std::string::npos) << unknown.err;
}
