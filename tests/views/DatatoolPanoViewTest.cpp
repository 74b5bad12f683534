// datatool pano-view as other tools use it: the signs of the view, the options and their
// defaults, the picture written, and the refusals.
#include "Jp6Fixtures.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace jp6test;

namespace
{
std::string Ppm(int width, int height, Rgb colour)
{
    std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int i = 0; i < width * height; ++i)
        out += {char(colour.r), char(colour.g), char(colour.b)};
    return out;
}

struct Picture
{
    int width = 0, height = 0;
    std::string pixels;
    Rgb At(int x, int y) const
    {
        const size_t at = (size_t(y) * width + x) * 3;
        return {uint8_t(pixels[at]), uint8_t(pixels[at + 1]), uint8_t(pixels[at + 2])};
    }
};

Picture ReadPpm(const std::string& path)
{
    Picture p;
    const std::string bytes = test::ReadFile(path);
    int maxval = 0, consumed = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &maxval, &consumed) == 3 && maxval == 255)
        p.pixels = bytes.substr(size_t(consumed) + 1);
    return p;
}

class DatatoolPanoView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cube face j is FACEj, each its own colour.
        std::string list;
        for (int j = 0; j < 6; ++j)
        {
            const std::string path = dir / ("face" + std::to_string(j) + ".ppm");
            test::WriteFile(path, Ppm(16, 16, kColours[j]));
            list += " " + path;
        }
        const auto run = test::Datatool(dir, "jp6-build " + pano + list);
        ASSERT_EQ(run.code, 0) << run.err;
    }

    test::ToolRun View(const std::string& options) { return test::Datatool(dir, "pano-view " + pano + " " + out + " " + options); }

    test::TempDir dir;
    std::string pano = dir / "pano.jp6";
    std::string out = dir / "view.ppm";
};
} // namespace

TEST_F(DatatoolPanoView, PositiveYawTurnsRightAndPositivePitchTurnsDown)
{
    struct Case
    {
        const char* angles;
        int face;
    };
    const Case cases[] = {
        {"--yaw 0 --pitch 0", 0},      {"--yaw 90 --pitch 0", 5},   {"--yaw -90 --pitch 0", 4},
        {"--yaw 180 --pitch 0", 1},    {"--yaw 0 --pitch 90", 3},   {"--yaw 0 --pitch -90", 2},
        {"--yaw 12.5 --pitch -7.25", 0}, {"--yaw 270 --pitch 0", 4}, {"--yaw 0 --pitch 120", 3},
    };
    for (const char* renderer : {"d3d", "software"})
    {
        for (const Case& c : cases)
        {
            const auto run = View(std::string(c.angles) + " --size 64x48 --fov 60 --renderer " + renderer);
            ASSERT_EQ(run.code, 0) << c.angles << ": " << run.err;
            EXPECT_EQ(run.out, "");
            const Picture p = ReadPpm(out);
            ASSERT_EQ(p.width, 64);
            ASSERT_EQ(p.height, 48);
            ASSERT_EQ(p.pixels.size(), 64u * 48 * 3);
            EXPECT_TRUE(Near(p.At(32, 24), kColours[c.face])) << c.angles << " " << renderer;
        }
        // At yaw 45 the seam between face 0 and face 5 runs down the middle: face 0 on the left.
        ASSERT_EQ(View(std::string("--yaw 45 --pitch 0 --size 64x48 --renderer ") + renderer).code, 0);
        const Picture p = ReadPpm(out);
        EXPECT_TRUE(Near(p.At(16, 24), kColours[0])) << renderer;
        EXPECT_TRUE(Near(p.At(48, 24), kColours[5])) << renderer;
    }
}

TEST_F(DatatoolPanoView, TheDefaultsAreTheItemsAndTheDisplays)
{
    const auto run = View("--yaw 0 --pitch 0 --renderer d3d");
    ASSERT_EQ(run.code, 0) << run.err;
    const Picture p = ReadPpm(out);
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 480);
    // 76 degrees over 640 pixels: the face's edge (at x = 10, z = 10) lies 409.6 pixels from the
    // centre, off the screen; at 100 degrees it comes inside, with face 4 and 5 beyond it.
    EXPECT_TRUE(Near(p.At(0, 240), kColours[0]));
    ASSERT_EQ(View("--yaw 0 --pitch 0 --fov 100 --renderer d3d").code, 0);
    const Picture wide = ReadPpm(out);
    EXPECT_TRUE(Near(wide.At(2, 240), kColours[4]));
    EXPECT_TRUE(Near(wide.At(637, 240), kColours[5]));
    EXPECT_TRUE(Near(wide.At(320, 240), kColours[0]));
}

TEST_F(DatatoolPanoView, RefusalsAndTheirExitStatus)
{
    struct Case
    {
        std::string args;
        int status;
    };
    const Case cases[] = {
        // Bad arguments.
        {pano + " " + out + " --yaw 0", 2},
        {pano + " " + out + " --pitch 0", 2},
        {pano + " " + out + " --yaw x --pitch 0", 2},
        {pano + " " + out + " --yaw 0 --pitch 0 --size 64x", 2},
        {pano + " " + out + " --yaw 0 --pitch 0 --size 64*48", 2},
        {pano + " " + out + " --yaw 0 --pitch 0 --size 0x48", 2},
        {pano + " " + out + " --yaw 0 --pitch 0 --fov 0", 2},
        {pano + " " + out + " --yaw 0 --pitch 0 --renderer gl", 2},
        {pano + " --yaw 0 --pitch 0", 2},
        // A file that cannot be opened or that the loader refuses.
        {dir / "missing.jp6" + " " + out + " --yaw 0 --pitch 0 --renderer d3d", 1},
        {dir / "face0.ppm" + " " + out + " --yaw 0 --pitch 0 --renderer d3d", 1},
    };
    for (const Case& c : cases)
    {
        const auto run = test::Datatool(dir, "pano-view " + c.args);
        EXPECT_EQ(run.code, c.status) << c.args;
        EXPECT_FALSE(run.err.empty()) << c.args;
        EXPECT_FALSE(test::Exists(out)) << c.args;
    }
    // The software path refuses the same files.
    EXPECT_EQ(test::Datatool(dir, "pano-view " + dir / "face0.ppm" + " " + out + " --yaw 0 --pitch 0").code, 1);
    EXPECT_FALSE(test::Exists(out));
}

TEST_F(DatatoolPanoView, TheSoftwareRendererIsTheDefault)
{
    // Without --renderer the frame comes from the warp renderer, as with --renderer software.
    const auto run = View("--yaw 30 --pitch 20 --size 96x64");
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string byDefault = test::ReadFile(out);
    ASSERT_EQ(View("--yaw 30 --pitch 20 --size 96x64 --renderer software").code, 0);
    EXPECT_EQ(test::ReadFile(out), byDefault);
    ASSERT_EQ(View("--yaw 30 --pitch 20 --size 96x64 --renderer d3d").code, 0);
    EXPECT_NE(test::ReadFile(out), byDefault);
    // Every pixel is drawn: the cube surrounds the viewpoint whatever the view.
    for (const char* angles : {"--yaw 45 --pitch 35.26439", "--yaw -135 --pitch -45", "--yaw 0 --pitch 90"})
    {
        ASSERT_EQ(View(std::string(angles) + " --size 96x64 --fov 120").code, 0) << angles;
        const Picture p = ReadPpm(out);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
            {
                const Rgb c = p.At(x, y);
                ASSERT_NE(c.r + c.g + c.b, 0) << angles << " at " << x << " " << y;
            }
    }
}
