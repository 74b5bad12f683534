// The panorama's software draw from what it kept: frame after frame, the picture that the cache
// leaves on a screen (scribbled over between frames, as the rest of a frame draws over the
// panorama) must be the one a whole draw of the same faces and view gives, for a table of runs:
// a still view, still and animated paintings of sprite warps, paintings that move across a seam,
// appear and vanish, a painting cut off at the screen's last row, a turning view, reloaded
// pictures and an oblique view; every processor family, both screen depths, one thread and
// several. The still runs draw no line after their first frame, a small painting draws a few
// lines only, and faces painted untold are drawn whole for two frames only.
#include "WarpFixture.h"

#include "display/PixelFormat.h"
#include "display/Surface.h"
#include "math3d/Camera.h"
#include "math3d/Frame.h"
#include "platform/system/ThreadPool.h"
#include "views/CubeRenderer.h"
#include "views/WarpCache.h"
#include "views/WarpRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kFace = 128;
constexpr uint32_t kWidth = 160, kHeight = 120;

struct Pose
{
    float yaw, pitch, fov;
};

// A painting: a sprite warp's frame over a rectangle of a face, in a colour of its frame.
struct Painting
{
    int sheet;
    int frame;
    int face;
    CScreenRect rect;
};

struct Frame
{
    Pose pose;
    std::vector<Painting> paintings;
    bool reload = false; // new pictures in the faces before this frame
    bool paintedUntold = false; // the faces painted in a way the paintings do not tell (InvalidateTwice)
};

struct Sequence
{
    const char* name;
    std::vector<Frame> frames;
    bool stillAfterFirst; // no line drawn after the first frame
};

// The sprite warps' sheets, by number.
const char kSheets[3] = {};

const Pose kAhead{0, 0, 76}, kOblique{45, 50, 120};
const CScreenRect kFan(60, 40, 79, 59), kClock(8, 100, 27, 119);

std::vector<Sequence> Sequences()
{
    std::vector<Sequence> sequences;
    sequences.push_back({"still", {{kAhead, {}}, {kAhead, {}}, {kAhead, {}}}, true});
    sequences.push_back({"still painting", {{kAhead, {{1, 3, 0, kFan}}}, {kAhead, {{1, 3, 0, kFan}}}, {kAhead, {{1, 3, 0, kFan}}}},
                    true});
    Sequence animated{"animated painting", {}, false};
    for (int f = 0; f < 5; ++f)
        animated.frames.push_back({kAhead, {{1, f, 0, kFan}, {2, 0, 0, kClock}}});
    sequences.push_back(animated);
    Sequence moving{"painting moving across a seam", {}, false};
    for (int x = 90; x < 150; x += 12)
    {
        std::vector<Painting> p{{1, 0, 0, CScreenRect(x, 30, std::min<int>(x + 20, kFace - 1), 50)}};
        if (x + 20 >= int(kFace))
            p.push_back({1, 0, 5, CScreenRect(0, 30, x + 20 - int(kFace), 50)});
        moving.frames.push_back({kAhead, p});
    }
    sequences.push_back(moving);
    sequences.push_back({"painting appearing and vanishing",
                    {{kAhead, {}}, {kAhead, {{1, 0, 0, kFan}}}, {kAhead, {{1, 0, 0, kFan}}}, {kAhead, {}}, {kAhead, {}}},
                    false});
    // A painting lower than the screen: its lines are cut off at the screen's last row, which is
    // drawn and kept with the rest when it appears, changes, stays and goes.
    const CScreenRect low(20, 90, 107, 127);
    sequences.push_back({"painting on the screen's last line, changed, then stopped",
                         {{kAhead, {}},
                          {kAhead, {{1, 0, 0, low}}},
                          {kAhead, {{1, 1, 0, low}}},
                          {kAhead, {{1, 1, 0, low}}},
                          {kAhead, {}},
                          {kAhead, {}}},
                         false});
    sequences.push_back({"paintings changing places",
                    {{kAhead, {{1, 0, 0, kFan}, {2, 0, 0, CScreenRect(70, 50, 95, 70)}}},
                     {kAhead, {{2, 0, 0, CScreenRect(70, 50, 95, 70)}, {1, 0, 0, kFan}}}},
                    false});
    Sequence turning{"turning", {}, false};
    for (int f = 0; f < 4; ++f)
        turning.frames.push_back({{float(f) * 0.5f, 0, 76}, {{1, 0, 0, kFan}}});
    sequences.push_back(turning);
    sequences.push_back({"pictures reloaded", {{kAhead, {}}, {kAhead, {}, true}, {kAhead, {}}}, false});
    Sequence oblique{"oblique", {}, false};
    for (int f = 0; f < 4; ++f)
        oblique.frames.push_back({kOblique, {{1, f, 5, CScreenRect(2, 2, 30, 40)}, {2, f, 3, CScreenRect(100, 90, 127, 127)}}});
    sequences.push_back(oblique);
    return sequences;
}

// The panorama's camera over the screen, turned by yaw (right) and pitch (down), in degrees.
void Aim(CCamera& camera, const Pose& pose)
{
    camera.SetCenter(kWidth * 0.5f, kHeight * 0.5f);
    camera.SetViewport(CScreenRect(0, 0, kWidth - 1, kHeight - 1));
    camera.SetProjection(pose.fov * kPi / 180.0f, kWidth, kHeight, kWidth, kHeight);
    camera.SetNear(1.5f);
    CQuaternion y(C3DVector(0, 1, 0), pose.yaw * kPi / 180.0f), p(C3DVector(1, 0, 0), -pose.pitch * kPi / 180.0f), q;
    y.Multiply(q, p);
    camera.m_Frame.SetOrientation(RootFrame, q);
}

uint32_t Mix(uint32_t v)
{
    v ^= v >> 16;
    v *= 0x7feb352du;
    v ^= v >> 15;
    v *= 0x846ca68bu;
    return v ^ (v >> 16);
}

// Every texel of every face its own colour; seed changes them all.
void PaintPictures(CMemorySurface (&faces)[6], uint32_t seed)
{
    for (int k = 0; k < 6; ++k)
        for (uint32_t y = 0; y < kFace; ++y)
            for (uint32_t x = 0; x < kFace; ++x)
            {
                const uint32_t v = Mix(seed * 1000003u + uint32_t(k) * 65536u + y * kFace + x);
                std::memcpy(faces[k].PixelAddress(int32_t(x), int32_t(y)), &v, faces[k].BytesPerPixel());
            }
}

void Fill(CMemorySurface& surface, uint32_t value)
{
    for (uint32_t y = 0; y < surface.height; ++y)
        for (uint32_t x = 0; x < surface.width; ++x)
            std::memcpy(surface.PixelAddress(int32_t(x), int32_t(y)), &value, surface.BytesPerPixel());
}

std::vector<uint8_t> Bytes(const CMemorySurface& surface)
{
    std::vector<uint8_t> bytes;
    const size_t row = size_t(surface.width) * surface.BytesPerPixel();
    for (uint32_t y = 0; y < surface.height; ++y)
    {
        const auto* p = static_cast<const uint8_t*>(surface.PixelAddress(0, int32_t(y)));
        bytes.insert(bytes.end(), p, p + row);
    }
    return bytes;
}

class WarpCacheTest : public ::testing::Test
{
protected:
    // Draws the run on the processor and depth; the failure names the frame. Answers the lines
    // the cache drew, frame by frame.
    std::vector<uint64_t> Play(const Sequence& run, const warptest::Processor& processor, PixelFormatId depth)
    {
        warptest::PresentProcessor present(processor);
        const CPixelFormat format = CPixelFormat::FromId(depth);
        CMemorySurface faces[6], pristine[6];
        CSurface* table[6];
        for (int k = 0; k < 6; ++k)
        {
            faces[k].Initialize(kFace, kFace, format, int32_t(kFace + 32), 1);
            pristine[k].Initialize(kFace, kFace, format, int32_t(kFace + 32), 1);
            table[k] = &faces[k];
        }
        uint32_t seed = 1, generation = 1;
        PaintPictures(pristine, seed);
        CMemorySurface kept(kWidth, kHeight, format), whole(kWidth, kHeight, format);
        CWarpRenderer renderer;
        CCubeRenderer cube;
        cube.ResetGeometry(kFace);
        cube.BindWarpRenderer(&renderer);
        CCamera camera;
        CWarpCache cache;
        std::vector<uint64_t> drawn;
        for (size_t i = 0; i < run.frames.size(); ++i)
        {
            const Frame& frame = run.frames[i];
            if (frame.reload)
            {
                PaintPictures(pristine, ++seed);
                ++generation;
            }
            // The faces as the sprite warps leave them for this frame.
            std::vector<WarpPaint> paints;
            for (int k = 0; k < 6; ++k)
                for (uint32_t y = 0; y < kFace; ++y)
                    std::memcpy(faces[k].PixelAddress(0, int32_t(y)), pristine[k].PixelAddress(0, int32_t(y)),
                                kFace * faces[k].BytesPerPixel());
            for (const Painting& p : frame.paintings)
            {
                const uint32_t colour = Mix(uint32_t(p.sheet * 97 + p.frame));
                for (int32_t y = p.rect.top; y <= p.rect.bottom; ++y)
                    for (int32_t x = p.rect.left; x <= p.rect.right; ++x)
                        std::memcpy(faces[p.face].PixelAddress(x, y), &colour, faces[p.face].BytesPerPixel());
                WarpPaint paint;
                paint.sheet = &kSheets[p.sheet];
                paint.frame = p.frame;
                paint.zones[p.face] = p.rect;
                paint.onFace[p.face] = true;
                if (!paints.empty() && paints.back().sheet == paint.sheet && paints.back().frame == paint.frame)
                {
                    paints.back().zones[p.face] = p.rect;
                    paints.back().onFace[p.face] = true;
                }
                else
                    paints.push_back(paint);
            }
            Aim(camera, frame.pose);
            // What the rest of the last frame drew over the screen.
            Fill(kept, 0x5A5A5A5Au + uint32_t(i));
            Fill(whole, 0x5A5A5A5Au + uint32_t(i));
            for (bool keep : {true, false})
            {
                CMemorySurface& target = keep ? kept : whole;
                renderer.SetViewport(CScreenRect(0, 0, kWidth - 1, kHeight - 1));
                renderer.SetTarget(&target);
                renderer.SetZBuffer(nullptr);
                CSurfaceLock lock(target, SURFACE_LOCK_WRITE);
                renderer.BeginFrame();
                CWarpFrame polygons;
                cube.RecordSoftware(camera, table, polygons);
                if (keep)
                {
                    if (frame.paintedUntold)
                        cache.InvalidateTwice();
                    cache.Draw(polygons, target, generation, paints);
                    drawn.push_back(cache.GetLastLinesDrawn());
                }
                else
                    polygons.Draw();
                renderer.EndFrame();
            }
            EXPECT_TRUE(Bytes(kept) == Bytes(whole)) << "frame " << i;
            if (::testing::Test::HasFailure())
                return drawn;
        }
        return drawn;
    }
};

TEST_F(WarpCacheTest, EveryFrameIsTheWholeDrawsPicture)
{
    const size_t classes[] = {0, 3, 4, 5, 6}; // C, Pentium II, Pentium 4, K6-2, Athlon
    for (const Sequence& run : Sequences())
        for (size_t c : classes)
            for (PixelFormatId depth : {PF_X8R8G8B8, PF_R5G6B5})
                for (uint32_t threads : {1u, 4u})
                {
                    CThreadCountScope scope(threads);
                    CPixelsPerPartScope small(1);
                    SCOPED_TRACE(std::string(run.name) + ", " + warptest::kProcessors[c].name + ", " +
                                 std::to_string(int(depth)) + ", " + std::to_string(threads) + " threads");
                    const std::vector<uint64_t> drawn = Play(run, warptest::kProcessors[c], depth);
                    ASSERT_FALSE(HasFailure());
                    ASSERT_EQ(drawn.size(), run.frames.size());
                    EXPECT_EQ(drawn[0], kHeight);
                    for (size_t i = 1; i < drawn.size() && run.stillAfterFirst; ++i)
                        EXPECT_EQ(drawn[i], 0u) << "frame " << i;
                }
}

TEST_F(WarpCacheTest, ASmallPaintingDrawsAFewLinesAndWholeFramesDrawAll)
{
    Sequence animated{"animated", {{kAhead, {{1, 0, 0, kFan}}}, {kAhead, {{1, 1, 0, kFan}}}}, false};
    std::vector<uint64_t> drawn = Play(animated, warptest::kProcessors[4], PF_X8R8G8B8);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_GT(drawn[1], 0u);
    EXPECT_LT(drawn[1], kHeight / 2);

    const bool saved = CWarpCache::SetWholeFrames(true);
    drawn = Play(animated, warptest::kProcessors[4], PF_X8R8G8B8);
    CWarpCache::SetWholeFrames(saved);
    EXPECT_EQ(drawn, (std::vector<uint64_t>{kHeight, kHeight}));
}

// After faces painted in a way the paintings do not tell, that frame and the next are drawn
// whole; the one after goes back to drawing only what changed (nothing, in a still view).
TEST_F(WarpCacheTest, TwoWholeFramesAfterAnUntoldPaintingThenPartialOnesAgain)
{
    Sequence still{"still", {{kAhead, {}}, {kAhead, {}, false, true}, {kAhead, {}}, {kAhead, {}}, {kAhead, {}}}, false};
    const std::vector<uint64_t> drawn = Play(still, warptest::kProcessors[4], PF_X8R8G8B8);
    EXPECT_EQ(drawn, (std::vector<uint64_t>{kHeight, kHeight, kHeight, 0, 0}));
}
} // namespace
