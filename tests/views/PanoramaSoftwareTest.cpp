// The panorama on the software path: the item drawn through the cube's software draw and the warp
// renderer into a 32 x 24 back buffer, with the face pattern of the Direct3D golden pictures (each
// face its own colour, a white top-left quarter and a dark bottom-right texel). Golden pictures of
// the software path (under golden/pano-sw-*.txt), the same views against the Direct3D path's
// golden pictures within a stated tolerance, every processor class against the newest, and views
// that a broken frame can give.
//
// ALDANE_UPDATE_GOLDEN=1 rewrites the software files; ALDANE_VIEWS_PICTURES=<folder> also writes
// each picture there as a PPM.
#include "PanoramaFixture.h"
#include "WarpFixture.h"

#include "display/Draw.h"
#include "platform/system/ThreadPool.h"
#include "support/Golden.h"
#include "views/WarpRenderer.h"

#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

using namespace panoramatest;

namespace
{
constexpr uint32_t kWidth = 32, kHeight = 24;
constexpr uint32_t kFace = 8;

struct View
{
    const char* name; // the Direct3D golden picture of the same view
    float yaw, pitch, fov;
};
const View kViews[] = {
    {"pano-front", 0, 0, 76},         {"pano-right", 90, 0, 76},       {"pano-back", 180, 0, 76},
    {"pano-down", 0, 90, 76},         {"pano-up", 0, -90, 76},         {"pano-corner", 45, 35.26439f, 100},
    {"pano-wide-left", -30, -20, 120}, {"pano-narrow", 10, 5, 30},
};

using Picture = std::vector<Rgb>;

class PanoramaSoftwareTest : public PanoramaTest
{
protected:
    void SetUp() override
    {
        PanoramaTest::SetUp();
        OpenDisplay(false, kWidth, kHeight);
        ASSERT_TRUE(Create(item, jp6test::WrittenJp6(kFace, kFace, jp6test::SixFaces(kFace, kFace)), kWidth, kHeight));
        PanoramaState& state = GetPanoramaState();
        ASSERT_NE(state.warpRenderer, nullptr);
        for (int k = 0; k < 6; ++k)
        {
            CMemorySurface& face = state.faces[k].memory;
            ASSERT_EQ(state.faceTable[k], &face);
            ASSERT_EQ(face.width, kFace);
            PaintFacePattern(face, k);
        }
        UseClass(warptest::kProcessors[4]); // the newest class, whatever this processor is
    }

    static void UseClass(const warptest::Processor& processor)
    {
        GetPanoramaState().warpRenderer->SetProcessorClass(processor.features);
    }

    Picture Draw(float yaw, float pitch, float fov)
    {
        DrawView(item, yaw, pitch, fov);
        return Read();
    }

    static Picture Read()
    {
        CDirectDrawSurface& back = GetBackBuffer();
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        Picture p;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                p.push_back(Colour32(back, int32_t(x), int32_t(y)));
        return p;
    }

    static std::string Text(const Picture& p)
    {
        return test::GoldenPictureText(kWidth, kHeight, [&](uint32_t x, uint32_t y) { return RgbValue(p[y * kWidth + x]); });
    }

    static Picture Parse(const std::string& text)
    {
        std::istringstream in(text);
        uint32_t w = 0, h = 0;
        in >> w >> h;
        Picture p;
        std::string hex;
        while (in >> hex)
        {
            const uint32_t v = uint32_t(std::stoul(hex, nullptr, 16));
            p.push_back(Rgb{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
        }
        EXPECT_EQ(w, kWidth);
        EXPECT_EQ(h, kHeight);
        EXPECT_EQ(p.size(), size_t(kWidth) * kHeight);
        return p;
    }

    static void WritePpm(const std::string& name, const Picture& p)
    {
        test::WritePicturePpm("ALDANE_VIEWS_PICTURES", name, kWidth, kHeight,
                              [&](uint32_t x, uint32_t y) { return RgbValue(p[y * kWidth + x]); });
    }

    static int Distance(Rgb a, Rgb b)
    {
        return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    }

    // The distance from a pixel to the nearest colour among the other picture's pixels around
    // the same place (3 x 3).
    static int NeighbourDistance(const Picture& p, const Picture& q, uint32_t x, uint32_t y)
    {
        int best = 256;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int nx = int(x) + dx, ny = int(y) + dy;
                if (nx >= 0 && ny >= 0 && nx < int(kWidth) && ny < int(kHeight))
                    best = std::min(best, Distance(p[y * kWidth + x], q[size_t(ny) * kWidth + size_t(nx)]));
            }
        return best;
    }

    CWarpItem item;
};
} // namespace

TEST_F(PanoramaSoftwareTest, GoldenPicturesOfSmallViews)
{
    // The same pictures however many threads draw the faces' bands.
    for (uint32_t threads : {1u, 2u, 3u, 8u})
    {
        CThreadCountScope scope(threads);
        for (const View& v : kViews)
        {
            const Picture p = Draw(v.yaw, v.pitch, v.fov);
            const std::string name = std::string("pano-sw-") + (v.name + 5);
            WritePpm(name, p);
            warptest::ExpectGoldenText(name, Text(p));
        }
    }
}

namespace
{
// Both paths on the same panorama: 128-pixel faces of gradients, each face its own, on a
// 256 x 192 screen, where the software path's 32-pixel runs follow the perspective closely.
class PanoramaPathsTest : public PanoramaTest
{
protected:
    static constexpr uint32_t kBigFace = 128, kScreenWidth = 256, kScreenHeight = 192;

    // Texel (x, y) of face k: red 2x, green 2y, blue the face.
    static uint32_t Gradient(int k, int32_t x, int32_t y)
    {
        return 0xFF000000u | uint32_t(2 * x) << 16 | uint32_t(2 * y) << 8 | uint32_t(20 + 40 * k);
    }
    static int FaceOf(Rgb c) { return (c.b - 20 + 20) / 40; }

    // The views drawn on one path.
    std::vector<Picture> Pictures(bool direct3D)
    {
        OpenDisplay(direct3D, kScreenWidth, kScreenHeight);
        CWarpItem item;
        EXPECT_TRUE(Create(item, jp6test::WrittenJp6(kBigFace, kBigFace, jp6test::SixFaces(kBigFace, kBigFace)),
                           kScreenWidth, kScreenHeight));
        PanoramaState& state = GetPanoramaState();
        for (int k = 0; k < 6; ++k)
        {
            CSurface& face = *state.faceTable[k];
            CSurfaceLock lock(face, SURFACE_LOCK_WRITE);
            for (int32_t y = 0; y < int32_t(kBigFace); ++y)
                for (int32_t x = 0; x < int32_t(kBigFace); ++x)
                    PutPixel(face, CIntPoint{x, y}, Gradient(k, x, y));
        }
        if (!direct3D)
            state.warpRenderer->SetProcessorClass(warptest::kProcessors[4].features);
        std::vector<Picture> pictures;
        for (const View& v : kViews)
        {
            DrawView(item, v.yaw, v.pitch, v.fov);
            CDirectDrawSurface& back = GetBackBuffer();
            CSurfaceLock lock(back, SURFACE_LOCK_READ);
            Picture p;
            for (uint32_t y = 0; y < kScreenHeight; ++y)
                for (uint32_t x = 0; x < kScreenWidth; ++x)
                    p.push_back(Colour32(back, int32_t(x), int32_t(y)));
            pictures.push_back(p);
        }
        return pictures;
    }

    // The fixture again, with no display: the next Pictures opens its own.
    void Reopen()
    {
        PanoramaTest::TearDown();
        device = nullptr;
        viewport = nullptr;
        PanoramaTest::SetUp();
    }

    static int Distance(Rgb a, Rgb b)
    {
        return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    }
};
} // namespace

TEST_F(PanoramaPathsTest, SoftwareAndDirect3DShowTheSameViews)
{
    // The faces' colours tell the face and the texel (red 2u, green 2v). The Direct3D path filters
    // linearly and samples at pixel centres half a pixel up and left of the software path's (its
    // pixel centres lie on whole coordinates; the warp renderer's at the halves); the software
    // path takes the nearest texel. The tolerance: every software pixel shows a face that a
    // Direct3D pixel next to it (3 x 3) shows, and its texel lies within one texel of the range of
    // texels that those neighbours show of that face.
    const std::vector<Picture> direct3D = Pictures(true);
    Reopen();
    const std::vector<Picture> software = Pictures(false);
    for (size_t i = 0; i < std::size(kViews); ++i)
    {
        const Picture& s = software[i];
        const Picture& d = direct3D[i];
        int sameFace = 0;
        for (uint32_t y = 0; y < kScreenHeight; ++y)
            for (uint32_t x = 0; x < kScreenWidth; ++x)
            {
                const Rgb c = s[y * kScreenWidth + x];
                const int face = FaceOf(c);
                sameFace += FaceOf(d[y * kScreenWidth + x]) == face;
                int lowU = 256, highU = -1, lowV = 256, highV = -1;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        const int nx = int(x) + dx, ny = int(y) + dy;
                        if (nx < 0 || ny < 0 || nx >= int(kScreenWidth) || ny >= int(kScreenHeight))
                            continue;
                        const Rgb n = d[size_t(ny) * kScreenWidth + size_t(nx)];
                        if (FaceOf(n) != face)
                            continue;
                        lowU = std::min(lowU, int(n.r)), highU = std::max(highU, int(n.r));
                        lowV = std::min(lowV, int(n.g)), highV = std::max(highV, int(n.g));
                    }
                ASSERT_GE(highU, 0) << kViews[i].name << ": face " << face << " not next to " << x << " " << y;
                // The range, widened by half its own width (half a pixel's texels, where the edge
                // of the picture cuts the neighbourhood) and by one texel; in views wider than a
                // quarter turn by three texels more, where faces seen at a grazing angle bend
                // away from the straight steps of a 32-pixel run.
                const int drift = kViews[i].fov > 90.0f ? 6 : 0;
                const int slackU = (highU - lowU) / 2 + 2 + drift, slackV = (highV - lowV) / 2 + 2 + drift;
                EXPECT_TRUE(c.r + slackU >= lowU && c.r <= highU + slackU && c.g + slackV >= lowV && c.g <= highV + slackV)
                    << kViews[i].name << " at " << x << " " << y << " sw " << int(c.r) << "," << int(c.g) << " u " << lowU << ".." << highU << " v " << lowV << ".." << highV;
            }
        // Away from the seams both paths show the same face.
        EXPECT_GE(sameFace * 20, int(kScreenWidth * kScreenHeight) * 19) << kViews[i].name;
    }
}

TEST_F(PanoramaSoftwareTest, EveryProcessorClassDrawsTheView)
{
    for (const View& v : kViews)
    {
        UseClass(warptest::kProcessors[4]);
        const Picture newest = Draw(v.yaw, v.pitch, v.fov);
        for (const warptest::Processor& p : warptest::kProcessors)
        {
            UseClass(p);
            const Picture picture = Draw(v.yaw, v.pitch, v.fov);
            int different = 0;
            for (uint32_t y = 0; y < kHeight; ++y)
                for (uint32_t x = 0; x < kWidth; ++x)
                {
                    different += Distance(picture[y * kWidth + x], newest[y * kWidth + x]) != 0;
                    EXPECT_EQ(NeighbourDistance(picture, newest, x, y), 0) << p.name << " " << v.name;
                }
            EXPECT_LE(different, int(kWidth * kHeight) / 20) << p.name << " " << v.name;
        }
    }
}

TEST_F(PanoramaSoftwareTest, ViewsAlongEdgesAndBrokenFramesStayInsideTheFaces)
{
    // Views exactly along cube edges and through corners leave no pixel undrawn; a frame whose
    // orientation is NaN draws what it can without reading outside the faces.
    for (const View v : {View{"", 45, 0, 90}, View{"", 0, 45, 90}, View{"", 45, 45, 120}, View{"", -135, -90, 90},
                         View{"", 90, 90, 120}, View{"", 45, 35.26439f, 120}})
        for (const warptest::Processor& p : warptest::kProcessors)
        {
            UseClass(p);
            const Picture picture = Draw(v.yaw, v.pitch, v.fov);
            for (const Rgb& c : picture)
                ASSERT_NE(c.r + c.g + c.b, 0) << p.name << " " << v.yaw << " " << v.pitch;
        }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const warptest::Processor& p : warptest::kProcessors)
    {
        UseClass(p);
        Clear(GetBackBuffer(), 0xFF000000u);
        CQuaternion broken;
        broken.Set(nan, 0.0f, nan, 1.0f);
        CWarpItem::GetWarpCamera().m_Frame.SetOrientation(RootFrame, broken);
        item.Draw();
        // Whatever was drawn came from the faces: their colours, white, dark or untouched black.
        for (const Rgb& c : Read())
        {
            bool known = c.r + c.g + c.b == 0 || (c.r == 0xF0 && c.g == 0xF0) || (c.r == 0x10 && c.g == 0x10);
            for (uint32_t colour : kFaceColours)
                known = known || (c.r == uint8_t(colour >> 16) && c.g == uint8_t(colour >> 8) && c.b == uint8_t(colour));
            ASSERT_TRUE(known) << p.name;
        }
    }
}
