// mesh-view with the d3d renderer: small worlds built by db-build (opaque textured, colour-keyed,
// additive, lit with Gouraud shading, crossing the near plane) drawn by the CPU Direct3D device
// and compared with golden pictures; the sample's attic; and the two paths against each other.
//
// ALDANE_UPDATE_GOLDEN=1 rewrites the golden files; ALDANE_MESH_VIEW_PICTURES=<folder> also
// writes each picture there as a PPM to look at.
#include "display/TgaDecoder.h"
#include "platform/files/Reader.h"
#include "scene3d/DbScene.h"
#include "support/Golden.h"
#include "support/TestSupport.h"
#include "tools/MeshViewPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

using meshview::Picture;
using meshview::ReadPpm;

namespace
{
constexpr int kWidth = 64, kHeight = 48;

// A 16 x 16 texture of four 8 x 8 quadrants: red, green / blue, yellow, 24 bits without alpha
// (drawn now on the Direct3D path); with `keyed`, 32 bits whose blue quadrant is transparent black.
std::string QuadrantTexture(bool keyed)
{
    TgaPicture t;
    t.width = 16;
    t.height = 16;
    t.pixelDepth = keyed ? 32 : 24;
    t.descriptor = TGA_TOP_ROW_FIRST | (keyed ? 8 : 0);
    const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, keyed ? 0x00000000u : 0xFF0000FFu, 0xFFFFFF00u};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const uint32_t c = colours[(y / 8) * 2 + x / 8];
            t.pixels.insert(t.pixels.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
            if (keyed)
                t.pixels.push_back(uint8_t(c >> 24));
        }
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(TgaEncoder::Encode(t, bytes));
    return std::string(bytes.begin(), bytes.end());
}

// A square of side 60 in the plane z = 0 facing -z, textured with the quadrants; a camera 100
// before it ("Front") and one standing at its lower edge looking along it ("Low").
std::string SquareWorld(const std::string& material)
{
    return "material M texture=q.tga color0=0xFFFFFFFF color1=0xFFFFFFFF color2=0xFF808080 " + material +
           "\n"
           "mesh Square center=0,0,0 halves=30,30,1 vertices=-30,-30,0,30,-30,0,-30,30,0,30,30,0 "
           "faces=0,2,1,1,2,3 materials=M facematerials=0,0 "
           "normals=0,0,-1,0,0,-1,0,0,-1,0,0,-1,0,0,-1,0,0,-1 uv1=0,0,0,1,1,0,1,0,0,1,1,1\n"
           "node Square mesh=Square\n"
           "camera Front fov=1 near=2 far=1000 position=0,0,-100\n";
}

std::string LitSquareWorld()
{
    std::string w = SquareWorld("");
    w.replace(w.find("color1=0xFFFFFFFF"), 17, "color1=0xFF000000");
    return w;
}

// A floor at y = 20 running from z = -300 to 700 under a camera at the origin: it crosses the
// near plane.
const char* const kFloorWorld =
    "material M texture=q.tga color0=0xFFFFFFFF color1=0xFFFFFFFF\n"
    "mesh Floor center=0,20,200 halves=100,1,500 vertices=-100,20,-300,100,20,-300,100,20,700,-100,20,700 "
    "faces=0,1,2,0,2,3 materials=M facematerials=0,0 normals=0,-1,0,0,-1,0,0,-1,0,0,-1,0,0,-1,0,0,-1,0 "
    "uv1=0,0,4,0,4,20,0,0,4,20,0,20\n"
    "node Floor mesh=Floor\n"
    "camera Front fov=1.2 near=4 far=1000 position=0,0,0\n";

struct World
{
    const char* name;
    std::string text;
    bool keyed;
    std::string options;
    bool compared; // part of the comparison of the two paths
};

std::vector<World> Worlds()
{
    return {
        {"opaque", SquareWorld(""), false, "", true},
        {"keyed", SquareWorld("flags=0x1"), true, "", true},
        {"additive", SquareWorld("flags=0x2"), false, " --background 203040", true},
        {"lit",
         // Emissive (colour 2) black, so that the lights shade the square.
         LitSquareWorld() + "light Lamp position=0,0,-60 diffuse=0xFF606060 intensity=1 range=600 flags=0x48\n"
                            "light Amb ambient=0xFF101010 intensity=1 flags=0x1\n",
         false, " --gouraud 1", true},
        {"near", kFloorWorld, false, "", true},
    };
}

class DatatoolMeshViewD3D : public ::testing::Test
{
protected:
    test::ToolRun Run(const std::string& args) { return test::Datatool(dir, args); }
    std::string Q(const std::string& name) { return "'" + (dir / name) + "'"; }

    // Builds the world and draws it with the renderer; false when the renderer is refused.
    bool Draw(const World& w, const std::string& renderer, Picture& picture, std::string* refusal = nullptr)
    {
        test::WriteFile(dir / "tga/q.tga", QuadrantTexture(w.keyed));
        test::WriteFile(dir / (std::string(w.name) + ".txt"), w.text);
        const std::string db = std::string(w.name) + ".db";
        test::ToolRun built = Run("db-build " + Q(std::string(w.name) + ".txt") + " " + Q(db));
        EXPECT_EQ(built.code, 0) << built.err;
        const std::string out = std::string(w.name) + "-" + renderer + ".ppm";
        test::ToolRun r = Run("mesh-view " + Q(db) + " " + Q(out) + " --renderer " + renderer + " --size " +
                              std::to_string(kWidth) + "x" + std::to_string(kHeight) + " --camera Front" + w.options);
        if (r.code != 0)
        {
            if (refusal)
                *refusal = r.err;
            return false;
        }
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(ReadPpm(dir / out, picture));
        return true;
    }

    test::TempDir dir;
};

TEST_F(DatatoolMeshViewD3D, SmallWorldsMatchTheirGoldenPictures)
{
    for (const World& w : Worlds())
    {
        Picture p;
        ASSERT_TRUE(Draw(w, "d3d", p)) << w.name;
        ASSERT_EQ(p.width, kWidth);
        ASSERT_EQ(p.height, kHeight);
        test::ExpectGoldenPicture(ALDANE_TOOLS_GOLDEN_DIR, "ALDANE_MESH_VIEW_PICTURES",
                                  std::string("mesh-view-d3d-") + w.name, uint32_t(kWidth), uint32_t(kHeight),
                                  [&](uint32_t x, uint32_t y) { return p.At(int(x), int(y)); });
    }
}

TEST_F(DatatoolMeshViewD3D, TheSquareLiesWhereTheProjectionPutsIt)
{
    Picture p;
    ASSERT_TRUE(Draw(Worlds()[0], "d3d", p));
    // Focal length 32 / tan(0.5) = 58.56: the square spans 32 +- 17.6 across, 24 +- 17.6 down.
    EXPECT_EQ(p.At(2, 2), 0u);
    EXPECT_EQ(p.At(12, 24), 0u);
    EXPECT_EQ(p.At(52, 24), 0u);
    EXPECT_EQ(p.At(32, 4), 0u);
    // The quadrants' centres (texels 4 from their edges) in their colours.
    EXPECT_EQ(p.At(23, 15), 0xFF0000u);
    EXPECT_EQ(p.At(41, 15), 0x00FF00u);
    EXPECT_EQ(p.At(23, 33), 0x0000FFu);
    EXPECT_EQ(p.At(41, 33), 0xFFFF00u);

    // The keyed texture's transparent quadrant shows the background.
    ASSERT_TRUE(Draw(Worlds()[1], "d3d", p));
    EXPECT_EQ(p.At(23, 33), 0u);
    EXPECT_EQ(p.At(41, 33), 0xFFFF00u);

    // Additive: the background plus the texel.
    ASSERT_TRUE(Draw(Worlds()[2], "d3d", p));
    EXPECT_EQ(p.At(23, 33), 0x2130FFu);
    EXPECT_EQ(p.At(2, 2), 0x213042u) << "203040 packed in r5g6b5 and widened";
}

TEST_F(DatatoolMeshViewD3D, AFloorCrossingTheNearPlaneIsDrawnToTheBottomEdge)
{
    Picture p;
    ASSERT_TRUE(Draw(Worlds()[4], "d3d", p));
    EXPECT_NE(p.At(32, kHeight - 1), 0u) << "the floor under the camera";
    EXPECT_EQ(p.At(32, 2), 0u) << "nothing above the horizon";
}

// Both paths draw the same small worlds: PSNR with one pixel of slack of at least 25 dB (20 dB for
// the floor crossing the near plane) over the objects' rectangle (where either picture differs from its background), and the check points in
// the same colour class.
TEST_F(DatatoolMeshViewD3D, TheSoftwareAndDirect3DPathsAgree)
{
    for (const World& w : Worlds())
    {
        if (!w.compared)
            continue;
        Picture soft, hard;
        std::string refusal;
        if (!Draw(w, "software", soft, &refusal))
        {
            if (refusal.find("not available") != std::string::npos)
                GTEST_SKIP() << "the software renderer is not available: " << refusal;
            FAIL() << w.name << ": " << refusal;
        }
        ASSERT_TRUE(Draw(w, "d3d", hard)) << w.name;
        const meshview::Rect r = meshview::ObjectRect(soft, hard, soft.At(0, 0));
        ASSERT_FALSE(r.Empty()) << w.name << ": nothing drawn";
        const double psnr = meshview::SlackPsnr(soft, hard, r);
        std::printf("%s: %.1f dB\n", w.name, psnr);
        // The floor crossing the near plane repeats its texture twenty times towards the horizon,
        // where nearest and bilinear sampling of the minified texels part most (21.3 dB measured);
        // the other worlds measured 27 to 38 dB.
        EXPECT_GE(psnr, std::string(w.name) == "near" ? 20.0 : 25.0) << w.name;
        if (std::string(w.name) != "near")
        {
            for (auto [x, y] : {std::pair{23, 15}, {41, 15}, {23, 33}, {41, 33}})
                EXPECT_EQ(meshview::ColourClass(soft.At(x, y)), meshview::ColourClass(hard.At(x, y)))
                    << w.name << " " << x << "," << y;
        }
    }
}

// The sample's attic from the default camera: something of the chest and the floor is drawn.
TEST_F(DatatoolMeshViewD3D, TheSampleAtticIsDrawn)
{
    const char* data = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(data, nullptr);
    const std::string cmn = std::string(data) + "/CMN/CMN";
    ASSERT_TRUE(test::Exists(cmn + "/Db/Attic3D.db")) << "the build lays out " << data;
    const std::string out = dir / "attic.ppm";
    test::ToolRun r = Run("mesh-view '" + cmn + "/Db/Attic3D.db' '" + out +
                          "' --renderer d3d --size 160x120 --data '" + cmn + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    Picture p;
    ASSERT_TRUE(ReadPpm(out, p));
    test::WritePicturePpm("ALDANE_MESH_VIEW_PICTURES", "mesh-view-d3d-attic", 160, 120,
                          [&](uint32_t x, uint32_t y) { return p.At(int(x), int(y)); });
    int drawn = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            drawn += p.At(x, y) != 0;
    EXPECT_GT(drawn, 160 * 120 / 10);
}
} // namespace

namespace
{
// The sample's attic with two more cameras besides the default one (at the origin, looking along
// z): "Side", to the right of the chest and turned towards it, and "Close", before the chest with
// a near plane far enough out to cut the floor.
std::string AtticWithCameras(const std::string& path)
{
    const std::string bytes = test::ReadFile(path);
    CMemorySource source(bytes.data(), bytes.size());
    CReader in(source);
    CDbScene scene;
    scene.Load(in);
    CDbCamera& side = scene.m_Cameras["Side"];
    side.m_Name = "Side";
    side.m_Position = C3DVector(170.0f, 20.0f, 120.0f);
    side.m_Orientation = CQuaternion(C3DVector(0.0f, 1.0f, 0.0f), -0.75f);
    side.m_FieldOfView = 1.2f;
    side.m_Near = 5.0f;
    side.m_Far = 5000.0f;
    CDbCamera& close = scene.m_Cameras["Close"];
    close.m_Name = "Close";
    close.m_Position = C3DVector(-40.0f, 30.0f, 170.0f);
    close.m_FieldOfView = 1.2f;
    close.m_Near = 80.0f;
    close.m_Far = 5000.0f;
    std::ostringstream out(std::ios::binary);
    WriteDbScene(out, scene);
    return out.str();
}

// A TGA file of 32 bits again as 24 bits without alpha (its alpha must be opaque).
std::string WithoutAlpha(const std::string& tga)
{
    CMemorySource source(tga.data(), tga.size());
    CReader in(source);
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(TgaDecoder::DecodeToRgba(in, width, height, rgba, nullptr));
    TgaPicture t;
    t.width = uint16_t(width);
    t.height = uint16_t(height);
    t.pixelDepth = 24;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    {
        EXPECT_EQ(rgba[i + 3], 255);
        t.pixels.insert(t.pixels.end(), {rgba[i + 2], rgba[i + 1], rgba[i]});
    }
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(TgaEncoder::Encode(t, bytes));
    return std::string(bytes.begin(), bytes.end());
}

class SampleAtticPaths : public DatatoolMeshViewD3D
{
protected:
    void SetUp() override
    {
        const char* data = std::getenv("ALDANE_DATA_DIR");
        ASSERT_NE(data, nullptr);
        cmn = std::string(data) + "/CMN/CMN";
        ASSERT_TRUE(test::Exists(cmn + "/Db/Attic3D.db")) << "the build lays out " << data;
        test::WriteFile(dir / "Attic3D.db", AtticWithCameras(cmn + "/Db/Attic3D.db"));
    }

    // The textures beside the world: the sample's own, or the same pictures without alpha.
    void Textures(bool withoutAlpha)
    {
        for (const char* name : {"chest.tga", "boards.tga", "glass.tga"})
        {
            const std::string tga = test::ReadFile(cmn + "/Tga/" + name);
            test::WriteFile(dir / (std::string("tga/") + name), withoutAlpha ? WithoutAlpha(tga) : tga);
        }
    }

    void Draw(const std::string& name, const char* renderer, const char* camera, const char* gouraud, Picture& p)
    {
        const std::string out = dir / (name + "-" + renderer + ".ppm");
        test::ToolRun r = Run("mesh-view " + Q("Attic3D.db") + " '" + out + "' --renderer " + renderer +
                              " --size 320x240 --camera " + camera + " --gouraud " + gouraud);
        ASSERT_EQ(r.code, 0) << name << ": " << r.err;
        ASSERT_TRUE(ReadPpm(out, p)) << name;
        test::WritePicturePpm("ALDANE_MESH_VIEW_PICTURES", "mesh-view-" + name + "-" + renderer, 320, 240,
                              [&](uint32_t x, uint32_t y) { return p.At(int(x), int(y)); });
    }

    std::string cmn;
};
} // namespace

// The sample's attic from three cameras drawn by both paths: over the objects' rectangle PSNR
// with one pixel of slack of at least 25 dB, and every flat area of the software picture (whose
// colour class is clear) of the same colour class on the Direct3D picture. Without Gouraud shading the sample's textures are
// used; with it, the same pictures without their (opaque) alpha channel: a texture with an alpha
// channel wider than one bit is translucent on the Direct3D path, deferred and bound to its texel
// colour alone, so that the lights do not shade it there while the software path shades it. The
// attic's materials have no 0x2000000 flag, so none is left out.
TEST_F(SampleAtticPaths, TheAtticLooksTheSameOnBothPaths)
{
    for (const char* gouraud : {"0", "1"})
    {
        Textures(gouraud[0] == '1');
        for (const char* camera : {"Default", "Side", "Close"})
        {
            const std::string name = std::string("attic-") + camera + "-" + gouraud;
            Picture soft, hard;
            Draw(name, "software", camera, gouraud, soft);
            Draw(name, "d3d", camera, gouraud, hard);
            ASSERT_FALSE(HasFatalFailure());
            const meshview::Rect r = meshview::ObjectRect(soft, hard, 0);
            ASSERT_FALSE(r.Empty()) << name << ": nothing drawn";
            const double psnr = meshview::SlackPsnr(soft, hard, r);
            // The floor's far boards are minified: there a flat area of the picture is not a flat
            // area of the texture, and the bilinear average of the Direct3D path darkens it by a
            // few levels; only colours whose class stands clear of its edges are checked (the
            // boards' commonest colour, 846542, lies on one: its blue is half its red).
            std::vector<std::pair<int, int>> points;
            for (auto point : meshview::FlatPoints(soft, r))
                if (meshview::ClearColourClass(soft.At(point.first, point.second)))
                    points.push_back(point);
            std::printf("%s: %.1f dB over %d x %d, %zu check points\n", name.c_str(), psnr, r.x1 - r.x0 + 1,
                        r.y1 - r.y0 + 1, points.size());
            EXPECT_GE(psnr, 25.0) << name;
            if (gouraud[0] == '0') // lit, the attic is too dark for colour classes
            {
                EXPECT_GT(points.size(), 100u) << name;
            }
            int wrong = 0;
            for (auto [x, y] : points)
                if (meshview::ColourClass(soft.At(x, y)) != meshview::ColourClass(hard.At(x, y)) && ++wrong <= 5)
                    ADD_FAILURE() << name << " at " << x << "," << y << ": " << std::hex << soft.At(x, y)
                                  << " against " << hard.At(x, y);
        }
    }
}

// With the sample's own textures (32 bits, alpha 255 everywhere) the Direct3D path draws the
// attic unshaded whether Gouraud shading is on or not: the translucent binding selects the texel
// colour and leaves the vertex colours out.
TEST_F(SampleAtticPaths, TexturesWithAnAlphaChannelAreNotShadedOnTheDirect3DPath)
{
    Textures(false);
    Picture flat, lit;
    Draw("attic-alpha-0", "d3d", "Default", "0", flat);
    Draw("attic-alpha-1", "d3d", "Default", "1", lit);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(flat.rgb, lit.rgb);
    Textures(true);
    Draw("attic-opaque-1", "d3d", "Default", "1", lit);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NE(flat.rgb, lit.rgb) << "opaque textures are shaded";
}
