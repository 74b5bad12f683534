// mesh-view with the wire renderer: a .db world built by db-build, drawn through a camera of the
// file, against the pixels expected; and the failures its interface names.
#include "support/Golden.h"
#include "support/TestSupport.h"
#include "tools/MeshViewPictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using meshview::Picture;
using meshview::ReadPpm;

namespace
{
// A square of side 20 in the plane z = 0 facing -z, and a camera 100 before it.
const char* const kWorld =
    R"(mesh Square center=0,0,0 halves=10,10,1 vertices=-10,-10,0,10,-10,0,-10,10,0,10,10,0 faces=0,2,1,1,2,3 materials=M facematerials=0,0 normals=0,0,-1,0,0,-1,0,0,-1,0,0,-1,0,0,-1,0,0,-1
node Square mesh=Square
camera Front fov=1 near=2 far=1000 position=0,0,-100
)";

class DatatoolMeshView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::WriteFile(dir / "w.txt", kWorld);
        ASSERT_EQ(Run("db-build " + Q("w.txt") + " " + Q("w.db")).code, 0);
    }
    test::ToolRun Run(const std::string& args) { return test::Datatool(dir, args); }
    std::string Q(const std::string& name) { return "'" + (dir / name) + "'"; }

    test::TempDir dir;
};
} // namespace

TEST_F(DatatoolMeshView, TheWireRendererOutlinesTheKeptFaces)
{
    test::ToolRun r = Run("mesh-view " + Q("w.db") + " " + Q("out.ppm") +
                          " --renderer wire --size 64x48 --camera Front --background 102030");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    Picture p;
    ASSERT_TRUE(ReadPpm(dir / "out.ppm", p));
    ASSERT_EQ(p.width, 64);
    ASSERT_EQ(p.height, 48);
    // The background packed in r5g6b5 and widened again.
    const uint32_t background = 0x102031;
    EXPECT_EQ(p.At(0, 0), background);
    EXPECT_EQ(p.At(28, 20), background);
    // Focal length 32 / tan(0.5) = 58.56: the square spans 32 +- 5.86 across, 24 +- 5.86 down.
    for (auto [x, y] : {std::pair{26, 18}, {31, 18}, {37, 18}, {26, 29}, {37, 29}, {26, 24}, {37, 24}, {31, 24}})
        EXPECT_EQ(p.At(x, y), 0xFFFFFFu) << x << "," << y;
    EXPECT_EQ(p.At(25, 24), background);
    EXPECT_EQ(p.At(38, 24), background);

    // The default camera stands in the square's plane: nothing is drawn.
    r = Run("mesh-view " + Q("w.db") + " " + Q("none.ppm") + " --renderer wire --size 64x48 --class p3");
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(ReadPpm(dir / "none.ppm", p));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(p.At(x, y), 0u) << x << "," << y;
}

TEST_F(DatatoolMeshView, FailuresGiveAStatusAndAMessage)
{
    test::WriteFile(dir / "short.db", "\x0b\x00\x00");
    const std::string out = " " + Q("x.ppm");
    const std::string cases[] = {
        Q("w.db") + out + " --renderer wire --camera Nowhere",
        Q("w.db") + out + " --renderer paint",
        Q("w.db") + out + " --renderer wire --class z80",
        Q("w.db") + out + " --renderer wire --size 0x48",
        Q("w.db") + out + " --renderer wire --size 64x4097",
        Q("w.db") + out + " --renderer wire --background 12345",
        Q("missing.db") + out + " --renderer wire",
        Q("short.db") + out + " --renderer wire",
    };
    for (const std::string& args : cases)
    {
        test::ToolRun r = Run("mesh-view " + args);
        EXPECT_GE(r.code, 1) << args;
        EXPECT_LE(r.code, 127) << args;
        EXPECT_NE(r.err, "") << args;
    }
}

// The software renderer fills the square with its material's flat colour (no material: white),
// and a camera whose near plane cuts the square draws what lies beyond the plane. Every class
// but p3 gives the same picture.
TEST_F(DatatoolMeshView, TheSoftwareRendererFillsTheFaces)
{
    test::WriteFile(dir / "near.txt", std::string(kWorld) + "camera Close fov=1 near=60 far=1000 position=-42,0,-42 "
                                                            "orientation=0,0.38268343,0,0.92387953\n");
    ASSERT_EQ(Run("db-build " + Q("near.txt") + " " + Q("near.db")).code, 0);
    test::ToolRun r = Run("mesh-view " + Q("near.db") + " " + Q("out.ppm") +
                          " --renderer software --size 64x48 --camera Front --background 102030");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    Picture p;
    ASSERT_TRUE(ReadPpm(dir / "out.ppm", p));
    const uint32_t background = 0x102031;
    EXPECT_EQ(p.At(0, 0), background);
    for (auto [x, y] : {std::pair{27, 19}, {31, 24}, {36, 28}})
        EXPECT_EQ(p.At(x, y), 0xFFFFFFu) << x << "," << y;
    EXPECT_EQ(p.At(25, 24), background);
    EXPECT_EQ(p.At(38, 24), background);

    // Looking at the square's centre from 45 degrees aside, with the near plane at 60: the part of
    // the square beyond the plane (x above about 0.9) is drawn, cut along the plane's line; the
    // rest is not.
    r = Run("mesh-view " + Q("near.db") + " " + Q("close.ppm") + " --renderer software --size 64x48 --camera Close");
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(ReadPpm(dir / "close.ppm", p));
    int white = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            white += p.At(x, y) == 0xFFFFFFu;
    EXPECT_GT(white, 0) << "the part beyond the near plane";
    EXPECT_LT(white, 64 * 48);
}

namespace
{
// A folder holding the sample's attic world and its textures.
class SampleAttic3DPictures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* data = std::getenv("ALDANE_DATA_DIR");
        ASSERT_NE(data, nullptr);
        const std::string cmn = std::string(data) + "/CMN/CMN";
        ASSERT_TRUE(test::Exists(cmn + "/Db/Attic3D.db")) << "the build lays out " << data;
        test::WriteFile(dir / "Attic3D.db", test::ReadFile(cmn + "/Db/Attic3D.db"));
        std::filesystem::create_directory_symlink(cmn + "/Tga", dir / "tga");
    }

    test::TempDir dir;
};
} // namespace

TEST_F(SampleAttic3DPictures, TheSoftwareRendererDrawsTheAttic)
{
    test::ToolRun r = test::Datatool(dir, "mesh-view '" + (dir / "Attic3D.db") + "' '" + (dir / "a.ppm") +
                                              "' --renderer software --size 320x240");
    ASSERT_EQ(r.code, 0) << r.err;
    Picture p;
    ASSERT_TRUE(ReadPpm(dir / "a.ppm", p));
    // Above the horizon the background, the floorboards under the viewer cut at the near plane
    // fill the bottom row, the chest's wood in the middle and the lantern's glass on the left.
    EXPECT_EQ(p.At(160, 20), 0u);
    auto brownish = [](uint32_t c) { return (c >> 16) > (c & 0xFF) + 20 && (c >> 16) > 60; };
    for (int x : {0, 160, 319})
        EXPECT_TRUE(brownish(p.At(x, 239))) << std::hex << p.At(x, 239);
    EXPECT_TRUE(brownish(p.At(160, 170))) << std::hex << p.At(160, 170);
    EXPECT_GT(p.At(60, 155) >> 16, 0xE0u) << std::hex << p.At(60, 155);
}

// Every processor class draws the attic as the portable class does, within what their arithmetic
// allows: the geometry forms of each class (conditional moves, 3DNow!, SSE) and the rasterizer
// families (Pentium MMX, II and K6-2 routines for the textured records) against the reference
// forms and the portable family, over the objects' rectangle: PSNR with one pixel of slack, and
// the colour class of every flat area.
TEST_F(SampleAttic3DPictures, EveryClassDrawsTheAtticAsThePortableClassDoes)
{
    struct Row
    {
        const char* cls;
        double minimumPsnr;
    } rows[] = {
        {"mmx", 30.0}, // reference geometry, Pentium MMX routines
        {"p2", 30.0},  // conditional-move geometry, Pentium II routines
        {"p3", 30.0},  // SSE geometry, the Pentium II / III routines
        {"k6", 35.0},  // 3DNow! geometry, K6-2 polygon and trapezoid routines
    };
    auto draw = [&](const char* cls, Picture& p) {
        const std::string out = dir / (std::string("attic-") + cls + ".ppm");
        test::ToolRun r = test::Datatool(dir, "mesh-view '" + (dir / "Attic3D.db") + "' '" + out +
                                                  "' --renderer software --size 320x240 --class " + cls);
        ASSERT_EQ(r.code, 0) << cls << ": " << r.err;
        ASSERT_TRUE(ReadPpm(out, p)) << cls;
        test::WritePicturePpm("ALDANE_MESH_VIEW_PICTURES", std::string("mesh-view-attic-") + cls, uint32_t(p.width),
                              uint32_t(p.height), [&p](uint32_t x, uint32_t y) { return p.At(int(x), int(y)); });
    };
    Picture portable;
    draw("portable", portable);
    for (const Row& row : rows)
    {
        Picture p;
        draw(row.cls, p);
        const meshview::Rect r = meshview::ObjectRect(portable, p, portable.At(0, 0));
        ASSERT_FALSE(r.Empty()) << row.cls;
        const double psnr = meshview::SlackPsnr(portable, p, r);
        EXPECT_GE(psnr, row.minimumPsnr) << row.cls;
        const auto points = meshview::FlatPoints(portable, r);
        EXPECT_GT(points.size(), 100u) << row.cls;
        for (auto [x, y] : points)
            EXPECT_EQ(meshview::ColourClass(portable.At(x, y)), meshview::ColourClass(p.At(x, y)))
                << row.cls << " at " << x << "," << y;
        std::printf("%s against portable: %.1f dB over %d x %d, %zu check points\n", row.cls, psnr, r.x1 - r.x0 + 1,
                    r.y1 - r.y0 + 1, points.size());
    }
}
