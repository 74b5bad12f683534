// Golden pictures of the panorama on the Direct3D path: the item created on a small panorama,
// its six face textures then painted in memory with a pattern that shows each face's place and
// turn (its own colour, a white top-left quarter and a dark bottom-right texel), and small views
// drawn by the CPU device into a 32 x 24 back buffer. The expected pixels are text files under
// golden/ (width, height, then one row of "rrggbb" per line).
//
// ALDANE_UPDATE_GOLDEN=1 rewrites the files from what is drawn; ALDANE_VIEWS_PICTURES=<folder>
// also writes each picture there as a PPM to look at.
#include "PanoramaFixture.h"

#include "display/Draw.h"

#include <cstdlib>
#include <sstream>

using namespace panoramatest;

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kWidth = 32, kHeight = 24;
constexpr uint32_t kFace = 8;

// Front, back, up, down, left, right.
const uint32_t kFaceColours[6] = {0xFFC0302Cu, 0xFF2C9640u, 0xFF3C6CD0u, 0xFF8C643Au, 0xFFD0AC30u, 0xFF8C48B0u};

class PanoramaGoldenTest : public PanoramaTest
{
protected:
    void SetUp() override
    {
        PanoramaTest::SetUp();
        OpenDisplay(true, kWidth, kHeight);
        ASSERT_TRUE(Create(item, jp6test::WrittenJp6(kFace, kFace, jp6test::SixFaces(kFace, kFace)), kWidth, kHeight));
        PanoramaState& state = GetPanoramaState();
        for (int k = 0; k < 6; ++k)
        {
            CDirectDrawSurface& texture = state.faces[k].texture;
            ASSERT_EQ(texture.width, kFace);
            CSurfaceLock lock(texture, SURFACE_LOCK_WRITE);
            for (int32_t y = 0; y < int32_t(kFace); ++y)
                for (int32_t x = 0; x < int32_t(kFace); ++x)
                {
                    uint32_t c = kFaceColours[k];
                    if (x < 4 && y < 4)
                        c = 0xFFF0F0F0u;
                    else if (x == 7 && y == 7)
                        c = 0xFF101010u;
                    PutPixel(texture, CIntPoint{x, y}, c);
                }
        }
    }

    void View(float yaw, float pitch, float fov)
    {
        Clear(GetBackBuffer(), 0xFF000000u);
        CWarpItem::SetFocale(fov);
        CFrame& view = CWarpItem::GetViewFrame();
        view.SetOrientation(RootFrame, CQuaternion());
        CWarpItem::TurnView(yaw * kPi / 180.0f, pitch * kPi / 180.0f);
        CQuaternion q;
        view.GetOrientation(q, RootFrame);
        CWarpItem::GetWarpCamera().m_Frame.SetOrientation(RootFrame, q);
        item.Draw();
    }

    std::string Picture()
    {
        CDirectDrawSurface& back = GetBackBuffer();
        std::ostringstream out;
        out << kWidth << " " << kHeight << "\n";
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        for (uint32_t y = 0; y < kHeight; ++y)
        {
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                const Rgb c = Colour32(back, int32_t(x), int32_t(y));
                char hex[8];
                std::snprintf(hex, sizeof hex, "%02x%02x%02x", c.r, c.g, c.b);
                out << (x ? " " : "") << hex;
            }
            out << "\n";
        }
        return out.str();
    }

    void WritePpm(const std::string& path)
    {
        std::string bytes = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
        CDirectDrawSurface& back = GetBackBuffer();
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                const Rgb c = Colour32(back, int32_t(x), int32_t(y));
                bytes += {char(c.r), char(c.g), char(c.b)};
            }
        test::WriteFile(path, bytes);
    }

    void ExpectGolden(const std::string& name)
    {
        const std::string path = std::string(ALDANE_VIEWS_GOLDEN_DIR) + "/" + name + ".txt";
        const std::string drawn = Picture();
        if (const char* folder = std::getenv("ALDANE_VIEWS_PICTURES"))
            WritePpm(std::string(folder) + "/" + name + ".ppm");
        const char* update = std::getenv("ALDANE_UPDATE_GOLDEN");
        if (update && std::string(update) == "1")
        {
            test::WriteFile(path, drawn);
            return;
        }
        ASSERT_TRUE(test::Exists(path)) << path << " is missing; ALDANE_UPDATE_GOLDEN=1 writes it";
        EXPECT_EQ(drawn, test::ReadFile(path)) << name;
    }

    CWarpItem item;
};
} // namespace

TEST_F(PanoramaGoldenTest, SmallViewsOfTheCube)
{
    struct Case
    {
        const char* name;
        float yaw, pitch, fov;
    };
    const Case cases[] = {
        {"pano-front", 0, 0, 76},         {"pano-right", 90, 0, 76},       {"pano-back", 180, 0, 76},
        {"pano-down", 0, 90, 76},         {"pano-up", 0, -90, 76},         {"pano-corner", 45, 35.26439f, 100},
        {"pano-wide-left", -30, -20, 120}, {"pano-narrow", 10, 5, 30},
    };
    for (const Case& c : cases)
    {
        View(c.yaw, c.pitch, c.fov);
        ExpectGolden(c.name);
    }
}

TEST_F(PanoramaGoldenTest, EveryPixelOfAViewIsDrawn)
{
    // Whatever the view, the cube surrounds the camera: no pixel keeps the black it was cleared
    // to, and the centre shows the face the view points at.
    struct Case
    {
        float yaw, pitch;
        int face; // at the centre; -1 for views between faces
    };
    for (Case c : {Case{0, 0, 0}, Case{90, 0, 5}, Case{-90, 0, 4}, Case{180, 0, 1}, Case{0, 90, 3}, Case{0, -90, 2},
                   Case{33, 12, -1}, Case{-170, -40, -1}, Case{45, 44, -1}})
    {
        View(c.yaw, c.pitch, 76);
        CDirectDrawSurface& back = GetBackBuffer();
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                const Rgb p = Colour32(back, int32_t(x), int32_t(y));
                ASSERT_NE(p.r + p.g + p.b, 0) << c.yaw << " " << c.pitch << " at " << x << " " << y;
            }
        if (c.face < 0)
            continue;
        // A pixel right of and below the centre lies in the face's own colour, away from the
        // white quarter and the dark texel.
        const Rgb centre = Colour32(back, 24, 18);
        const uint32_t expected = kFaceColours[c.face];
        const Rgb want{uint8_t(expected >> 16), uint8_t(expected >> 8), uint8_t(expected)};
        EXPECT_TRUE(jp6test::Near(centre, want)) << c.yaw << " " << c.pitch;
    }
}
