// datatool raster-table, raster-select and raster-draw: the software rasterizer seen from outside.
#include "support/TestSupport.h"

#include "display/TgaDecoder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// Fixture for the datatool raster tests. Run passes the arguments and this test's temporary
// directory to test::Datatool, and Path joins a name onto that directory, so the scripts and
// pictures each test writes stay apart from those of other tests.
class DatatoolRasterTest : public ::testing::Test
{
  protected:
    test::ToolRun Run(const std::string& arguments) { return test::Datatool(dir, arguments); }
    std::string Path(const std::string& name) { return dir / name; }

    test::TempDir dir;
};

// Splits the tool's output at each newline. getline drops the newline, so a final newline adds no
// empty entry and an empty text gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
} // namespace

TEST_F(DatatoolRasterTest, TableListsEveryRecordInOrder)
{
    test::ToolRun r = Run("raster-table");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    // There are 518 records, indexed 0 to 517, which is why the script "record 518" is refused
    // below. Names are quoted with any trailing spaces kept: "Zi32b15AsmMMX3" is 14 characters
    // plus 45 spaces, and "Texture16FastPerspective1516MX" is 30 plus 29, so both print 59
    // characters. A missing routine prints as "-".
    ASSERT_EQ(lines.size(), 518u);
    EXPECT_EQ(lines[0], "0 0x00000601 0x00040000 PolygonWireframe - - \"wireframe\"");
    EXPECT_EQ(lines[5], "5 0x00002001 0x00010117 PolygonC TrapezoidC 5 \"ShadowFlatC\"");
    EXPECT_EQ(lines[273], "273 0x00002020 0x00010117 PolygonShadowFlatII TrapezoidShadowFlatII 273 \"ShadowFlatP!!!\"");
    EXPECT_EQ(lines[413], "413 0x00000604 0x00000806 PolygonZi32b15MX TrapezoidZi32b15MX 274 \"Zi32b15AsmMMX3" +
                              std::string(45, ' ') + "\"");
    EXPECT_EQ(lines[509], "509 0x00000604 0x4020000A PolygonFastPerspectiveMX TrapezoidFastPerspectiveMX 372 "
                          "\"Texture16FastPerspective1516MX" + std::string(29, ' ') + "\"");
    EXPECT_EQ(lines[241], "241 0x00001010 0x00004008 PolygonLinearK63D TrapezoidLinearK63D 241 "
                          "\"Texture32Linear32AsmK63D\"");
}

TEST_F(DatatoolRasterTest, SelectPrintsTheRecordAndTheSelectionState)
{
    // Each case holds the arguments that follow "raster-select" and the exact stdout lines
    // expected. Select prints the index, then the requested mode word, then the record's other
    // word, which is the reverse of the table's order: record 241 shows 0x00001010 0x00004008 in
    // the table but 0x00004008 0x00001010 here.
    struct Case
    {
        const char* args;
        std::vector<std::string> lines;
    } cases[] = {
        {"p2 r5g6b5 0x20000A --zbuffer z32 --texture r5g6b5",
         {"372 0x0020000A 0x00000408 \"Texture16FastPerspective1516II" + std::string(29, ' ') + "\""}},
        {"portable r5g5b5 2129930 --zbuffer z32 --texture p8 --palette 1",
         {"18 0x0020800A 0x00000201 \"Texture8FastPerspective1516C\""}},
        // The palette block lies in front of the paletted texture, where the II spans read it.
        {"p2 r5g6b5 0x20800A --zbuffer z32 --palette 1 --texture p8",
         {"320 0x0020800A 0x00000408 \"Texture8FastPerspective1516II" + std::string(29, ' ') + "\""}},
        {"mmx r5g6b5 0x20000E --zbuffer z16 --texture r5g6b5 --twice",
         {"477 0x0020010E 0x00000404 \"Zi32Texture16FastPerspective1516MX" + std::string(25, ' ') + "\"",
          "477 0x0020010E 0x00000404 \"Zi32Texture16FastPerspective1516MX" + std::string(25, ' ') + "\""}},
        {"p2 r5g6b5 0x20000A", {"0 0x0020000A 0x00000408 \"wireframe\""}},
        {"k6 x8r8g8b8 0x4008 --texture a8r8g8b8", {"241 0x00004008 0x00001010 \"Texture32Linear32AsmK63D\""}},
        {"p3 a1r5g5b5 0x10117 --zbuffer z32 --texture z16", {"273 0x00010117 0x00002020 \"ShadowFlatP!!!\""}},
    };
    for (const Case& c : cases)
    {
        test::ToolRun r = Run(std::string("raster-select ") + c.args);
        ASSERT_EQ(r.code, 0) << c.args << ": " << r.err;
        EXPECT_EQ(Lines(r.out), c.lines) << c.args;
    }
}

TEST_F(DatatoolRasterTest, BadArgumentsAreRefused)
{
    // Each refusal covers one kind of bad input: missing arguments, an unknown class or format,
    // hex that does not parse, z24, --texture without a value, palette 2, an extra argument to
    // raster-table, and raster-draw given only one path.
    for (const char* args : {"raster-select", "raster-select pentium r5g6b5 1", "raster-select p2 rgb 1",
                             "raster-select p2 r5g6b5 0xZZ", "raster-select p2 r5g6b5 1 --zbuffer z24",
                             "raster-select p2 r5g6b5 1 --texture", "raster-select p2 r5g6b5 1 --palette 2",
                             "raster-table extra", "raster-draw only-one-argument"})
    {
        test::ToolRun r = Run(args);
        // The range excludes success (0) and the codes above 127 that a shell reports for a
        // process ended by a signal, so only an ordinary failure passes.
        EXPECT_GE(r.code, 1) << args;
        EXPECT_LE(r.code, 127) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err, "") << args;
    }
}

// A textured request without a texture draws what "wireframe" draws: white outlines on the
// target's colour, the z-buffer untouched.
TEST_F(DatatoolRasterTest, DrawWritesTheTargetAndTheZBuffer)
{
    // Lines after # are ignored. A poly lists its vertices separated by ';', six numbers each,
    // with x and y first. The target line sets the size, the format and the clear colour. The
    // zbuffer line sets the depth format and the fill value.
    test::WriteFile(Path("draw.txt"), "# a triangle\n"
                                      "target 32 24 r5g6b5 204080\n"
                                      "zbuffer z16 0x1234\n"
                                      "class p2\n"
                                      "mode 0x20000E   # no texture: wireframe\n"
                                      "poly 2.9 3.2 1 0 0 1 ; 28 3 1 1 0 1 ; 15 20.7 0.5 0 1 1\n");
    // The paths are single-quoted because they pass through a command line.
    test::ToolRun r = Run("raster-draw '" + Path("draw.txt") + "' '" + Path("out.ppm") + "' --z '" + Path("out.z") + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "0 \"wireframe\"\n");
    const std::string ppm = test::ReadFile(Path("out.ppm"));
    const std::string header = "P6\n32 24\n255\n";
    // The header "P6\n32 24\n255\n" is 13 bytes, followed by 3 bytes per pixel: 13 + 2304 = 2317.
    ASSERT_EQ(ppm.size(), header.size() + 32 * 24 * 3);
    EXPECT_EQ(ppm.substr(0, header.size()), header);
    auto pixel = [&](int x, int y) {
        // Pixels are stored row by row, so pixel (15, 10) starts at 13 + (10*32 + 15)*3 = 1018.
        const size_t at = header.size() + (size_t(y) * 32 + x) * 3;
        return std::vector<int>{uint8_t(ppm[at]), uint8_t(ppm[at + 1]), uint8_t(ppm[at + 2])};
    };
    EXPECT_EQ(pixel(2, 3), (std::vector<int>{255, 255, 255}));   // (2.9, 3.2) truncated
    EXPECT_EQ(pixel(15, 20), (std::vector<int>{255, 255, 255}));
    // Each channel is consistent with the top bits repeated into the bottom bits. Red 0x20 keeps 5
    // bits, giving 4, and 4<<3 | 4>>2 = 0x21. Green 0x40 keeps 6 bits, giving 16, and 16<<2 |
    // 16>>4 = 0x41.
    EXPECT_EQ(pixel(15, 10), (std::vector<int>{0x21, 0x41, 0x84})); // 20 40 80 through r5g6b5
    const std::string z = test::ReadFile(Path("out.z"));
    ASSERT_EQ(z.size(), 32u * 24u * 2u);
    // The buffer holds two bytes per pixel, little-endian, so 0x1234 is stored as 34 12. Every
    // value must still be the fill, which shows the wireframe draw wrote no depth.
    for (size_t i = 0; i < z.size(); i += 2)
        ASSERT_EQ(z.substr(i, 2), std::string("\x34\x12", 2)) << i;
}

TEST_F(DatatoolRasterTest, BadScriptLinesAreNamed)
{
    struct Case
    {
        const char* script;
        const char* line;
    } cases[] = {
        {"zbuffer z32\n", "line 1"},
        {"target 8 8 r5g6b5\n\nviewport 0 7 7\n", "line 3"},
        {"target 8 8 r5g6b5\npoly 1 2 3 ; 4 5 6\n", "line 2"},
        {"target 8 8 r5g6b5\ntarget 8 8 r5g6b5\n", "line 2"},
        {"target 8 8 r5g6b5\nmode 0x20000E\nrecord 518\n", "line 3"},
        {"target 8 8 r5g6b5\nblend 1 nan 0\n", "line 2"},
        {"target 8 8 r5g6b5\nfly away\n", "line 2"},
        {"target 8 8 r5g6b5\ntexture missing.tga r5g6b5\n", "line 2"},
    };
    for (const Case& c : cases)
    {
        test::WriteFile(Path("bad.txt"), c.script);
        test::ToolRun r = Run("raster-draw '" + Path("bad.txt") + "' '" + Path("bad.ppm") + "'");
        EXPECT_GE(r.code, 1) << c.script;
        EXPECT_LE(r.code, 127) << c.script;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << c.script << r.err;
        // A script that fails leaves no output picture behind.
        EXPECT_FALSE(test::Exists(Path("bad.ppm"))) << c.script;
    }
}

// A colour-mapped picture becomes a paletted texture for the target's format: its indices are the
// texels and its colour map the colour block.
TEST_F(DatatoolRasterTest, DrawsPalettedTexturesFromColourMappedPictures)
{
    // The picture is a 4x4 grid of 8-bit indices: the first row uses index 1 and the other three
    // rows use index 2. Its colour map holds three 24-bit entries.
    TgaPicture picture;
    picture.imageType = TGA_COLOR_MAPPED;
    picture.pixelDepth = 8;
    picture.width = picture.height = 4;
    picture.pixels = {1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    picture.colorMapType = 1;
    picture.colorMapLength = 3;
    picture.colorMapEntrySize = 24;
    picture.colorMap = {0, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0}; // blue, green, red bytes: black, red, green
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(TgaEncoder::Encode(picture, bytes));
    test::WriteFile(Path("pal.tga"), std::string(bytes.begin(), bytes.end()));
    // A quad covers the whole 8x8 target, and mode 0x8008 with a p8 texture selects record 6.
    test::WriteFile(Path("draw.txt"), "target 8 8 r5g6b5\n"
                                      "texture " + Path("pal.tga") + " p8\n"
                                      "mode 0x8008\n"
                                      "poly 0 0 1 0 0 1 ; 8 0 1 1 0 1 ; 8 8 1 1 1 1 ; 0 8 1 0 1 1\n");
    test::ToolRun r = Run("raster-draw '" + Path("draw.txt") + "' '" + Path("out.ppm") + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "6 \"Texture8Linear1516C\"\n");
    const std::string ppm = test::ReadFile(Path("out.ppm"));
    const std::string header = "P6\n8 8\n255\n";
    ASSERT_EQ(ppm.size(), header.size() + 8 * 8 * 3);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const size_t at = header.size() + (size_t(y) * 8 + x) * 3;
            // Each of the 4 texel rows covers 8/4 = 2 pixel rows. So rows 0 and 1 take index 1
            // (red) and the rest take index 2 (green).
            const std::string expected = y < 2 ? std::string("\xFF\x00\x00", 3) : std::string("\x00\xFF\x00", 3);
            ASSERT_EQ(ppm.substr(at, 3), expected) << x << "," << y;
        }
    // The Pentium MMX and II records read the colour block in front of the texels: the same
    // picture.
    const struct
    {
        const char* name;
        const char* line;
    } classes[] = {{"p2", "319 \"Texture8Linear1516II"}, {"mmx", "456 \"Texture8Linear1516MX"}};
    for (const auto& c : classes)
    {
        test::WriteFile(Path("draw.txt"), std::string("target 8 8 r5g6b5\nclass ") + c.name + "\ntexture " +
                                              Path("pal.tga") +
                                              " p8\n"
                                              "mode 0x8008\n"
                                              "poly 0 0 1 0 0 1 ; 8 0 1 1 0 1 ; 8 8 1 1 1 1 ; 0 8 1 0 1 1\n");
        r = Run("raster-draw '" + Path("draw.txt") + "' '" + Path("own.ppm") + "'");
        ASSERT_EQ(r.code, 0) << r.err;
        // Only the prefix is compared because these names are printed padded with spaces.
        EXPECT_EQ(r.out.substr(0, std::string(c.line).size()), c.line) << c.name;
        EXPECT_EQ(test::ReadFile(Path("own.ppm")), ppm) << c.name;
    }
}
