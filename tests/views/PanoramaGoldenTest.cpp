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
#include "platform/system/ThreadPool.h"
#include "support/Golden.h"

using namespace panoramatest;

namespace
{
constexpr uint32_t kWidth = 32, kHeight = 24;
constexpr uint32_t kFace = 8;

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
            PaintFacePattern(texture, k);
        }
    }

    void View(float yaw, float pitch, float fov) { DrawView(item, yaw, pitch, fov); }

    void ExpectGolden(const std::string& name)
    {
        CDirectDrawSurface& back = GetBackBuffer();
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        test::ExpectGoldenPicture(ALDANE_VIEWS_GOLDEN_DIR, "ALDANE_VIEWS_PICTURES", name, kWidth, kHeight,
                                  [&](uint32_t x, uint32_t y) { return RgbValue(Colour32(back, int32_t(x), int32_t(y))); });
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
    // The same pictures however many threads draw the device's bands.
    for (uint32_t threads : {1u, 2u, 3u, 8u})
    {
        CThreadCountScope scope(threads);
        for (const Case& c : cases)
        {
            View(c.yaw, c.pitch, c.fov);
            ExpectGolden(c.name);
        }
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
