// The cube renderer: its corner and texture tables, the faces clipped and projected for a table
// of views, drawing and picking agreeing on where each face shows, the Direct3D state sequence
// call by call against the recording device, and the software path's vertex list.
#include "render3d/RenderFixture.h"

#include "display/Surface.h"
#include "math3d/Camera.h"
#include "math3d/Frame.h"
#include "views/CubeGeometry.h"
#include "views/CubeRenderer.h"
#include "views/WarpRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kLow = 1.0f / 512.0f;
constexpr float kHigh = 511.0f / 512.0f;

// The panorama's camera over a screen, turned by yaw (right) and pitch (down), in degrees.
struct View
{
    CCamera camera;
    View(float yaw, float pitch, float fov = 76.0f, int width = 640, int height = 480)
    {
        camera.SetCenter(width * 0.5f, height * 0.5f);
        camera.SetViewport(CScreenRect(0, 0, width - 1, height - 1));
        camera.SetProjection(fov * kPi / 180.0f, width, height, width, height);
        camera.SetNear(1.5f);
        CQuaternion y(C3DVector(0, 1, 0), yaw * kPi / 180.0f), p(C3DVector(1, 0, 0), -pitch * kPi / 180.0f), q;
        y.Multiply(q, p);
        camera.m_Frame.SetOrientation(RootFrame, q);
    }
};

struct Polygon
{
    int32_t count = 0;
    uint32_t codes = 0;
    CubeVertex v[CCubeRenderer::kMaxFaceVertices];
};

Polygon Clip(CCubeRenderer& cube, View& view, int face)
{
    Polygon p;
    p.count = cube.ClipFace(view.camera, face, p.v, p.codes);
    return p;
}
} // namespace

TEST(CubeRenderer, CornersAndTextureCoordinatesFollowTheTables)
{
    CCubeRenderer cube;
    const int corners[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {3, 2, 6, 7}, {4, 5, 1, 0}, {3, 7, 4, 0}, {6, 2, 1, 5}};
    // (u, v) high or low per corner: faces 0, 2, 3 go lo-hi, hi-hi, hi-lo, lo-lo; 1, 4, 5 hi-lo,
    // lo-lo, lo-hi, hi-hi.
    const bool highU[2][4] = {{false, true, true, false}, {true, false, false, true}};
    const bool highV[2][4] = {{true, true, false, false}, {false, false, true, true}};
    for (uint32_t size : {512u, 768u, 1024u, 100u})
    {
        cube.ResetGeometry(size);
        for (int f = 0; f < 6; ++f)
        {
            const int kind = (f == 1 || f == 4 || f == 5) ? 1 : 0;
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_EQ(cube.GetFaceCorner(f, k), corners[f][k]);
                EXPECT_EQ(cube.GetU(f, k), highU[kind][k] ? kHigh : kLow) << size << " " << f;
                EXPECT_EQ(cube.GetV(f, k), highV[kind][k] ? kHigh : kLow) << size << " " << f;
            }
        }
    }
    // 768-pixel pictures in 1024 x 1024 textures stop short of the unused part.
    cube.SetTexCoords(1024, 768);
    EXPECT_EQ(cube.GetU(0, 1), 0.748046875f);
    EXPECT_EQ(cube.GetV(0, 0), 0.748046875f);
    EXPECT_EQ(cube.GetU(0, 0), kLow);

    View view(0, 0);
    cube.TransformCorners(view.camera);
    const C3DVector expected[8] = {{-10, 10, 10}, {10, 10, 10}, {10, -10, 10}, {-10, -10, 10},
                                   {-10, 10, -10}, {10, 10, -10}, {10, -10, -10}, {-10, -10, -10}};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(cube.GetCameraCorner(i), expected[i]) << i;
        EXPECT_EQ(cube.GetClipCode(i), expected[i].z < 2.0f ? uint32_t(CUBE_CLIP_BEHIND) : 0u);
    }
}

TEST(CubeRenderer, FacesAreClippedAtDepthTwoByTableOfViews)
{
    struct Case
    {
        float yaw, pitch;
        int counts[6]; // vertices per face, 0 for a skipped face
    };
    // Towards the cube corner (1, 1, 1): three faces keep three corners of four, the three
    // others one.
    const float toCorner = std::atan(1.0f / std::sqrt(2.0f)) * 180.0f / kPi;
    const Case cases[] = {
        {0, 0, {4, 0, 4, 4, 4, 4}},
        {90, 0, {4, 4, 4, 4, 0, 4}},
        {-90, 0, {4, 4, 4, 4, 4, 0}},
        {180, 0, {0, 4, 4, 4, 4, 4}},
        {0, 90, {4, 4, 0, 4, 4, 4}},
        {0, -90, {4, 4, 4, 0, 4, 4}},
        {45, 0, {4, 0, 3, 3, 0, 4}},
        {45, toCorner, {5, 3, 3, 5, 3, 5}},
    };
    CCubeRenderer cube;
    for (const Case& c : cases)
    {
        View view(c.yaw, c.pitch);
        cube.TransformCorners(view.camera);
        for (int f = 0; f < 6; ++f)
        {
            const Polygon p = Clip(cube, view, f);
            EXPECT_EQ(p.count, c.counts[f]) << "view " << c.yaw << " " << c.pitch << ", face " << f;
            for (int i = 0; i < p.count; ++i)
            {
                EXPECT_GT(p.v[i].rhw, 0.0f);
                EXPECT_LE(p.v[i].rhw, 0.5f); // nothing nearer than the plane at depth 2
                EXPECT_GE(p.v[i].u, kLow - 1e-6f);
                EXPECT_LE(p.v[i].u, kHigh + 1e-6f);
                EXPECT_GE(p.v[i].v, kLow - 1e-6f);
                EXPECT_LE(p.v[i].v, kHigh + 1e-6f);
            }
        }
    }
}

TEST(CubeRenderer, CrossingPointsLieOnThePlane)
{
    CCubeRenderer cube;
    View view(0, 0);
    cube.TransformCorners(view.camera);
    // Face 5 (x = 10): corners 6 and 5 behind, 2 and 1 in front. Going round from corner 5: 6
    // behind (nothing), 2 in front (crossing, then 2), 1 in front (1), 5 behind (crossing).
    const Polygon p = Clip(cube, view, 5);
    ASSERT_EQ(p.count, 4);
    EXPECT_EQ(p.codes & CUBE_CLIP_BEHIND, uint32_t(CUBE_CLIP_BEHIND));
    const float focal = view.camera.m_FocalX;
    // The crossing on the edge 6-2 at depth 2: x = 10, y = -10.
    EXPECT_EQ(p.v[0].rhw, 0.5f);
    EXPECT_FLOAT_EQ(p.v[0].x, 10.0f * focal * 0.5f + 320.0f);
    EXPECT_FLOAT_EQ(p.v[0].y, -10.0f * focal * 0.5f + 240.0f);
    // Its texture coordinates are 2's and 6's mixed at t = 8 / 20 from 2 towards 6.
    EXPECT_FLOAT_EQ(p.v[0].u, kLow + 0.4f * (kHigh - kLow));
    EXPECT_FLOAT_EQ(p.v[0].v, kLow);
    // Corner 2, projected.
    EXPECT_FLOAT_EQ(p.v[1].rhw, 0.1f);
    EXPECT_FLOAT_EQ(p.v[1].x, 10.0f * focal * 0.1f + 320.0f);
    EXPECT_EQ(p.v[1].u, kLow);
    EXPECT_EQ(p.v[2].rhw, p.v[1].rhw);
    EXPECT_EQ(p.v[3].rhw, 0.5f);
    // Corners shared by several faces are projected once.
    EXPECT_EQ(cube.GetClipCode(2), uint32_t(CUBE_CLIP_PROJECTED));
    EXPECT_EQ(cube.GetClipCode(6), uint32_t(CUBE_CLIP_BEHIND));
}

TEST(CubeRenderer, TurningTheViewRightBringsTheRightFaceToTheCentre)
{
    // The view transform turns the cube against the camera: at yaw 90 face 5 (x = 10) is ahead
    // and face 0 lies to the left of the screen.
    CCubeRenderer cube;
    View view(90, 0);
    cube.TransformCorners(view.camera);
    Polygon right = Clip(cube, view, 5), front = Clip(cube, view, 0);
    ASSERT_EQ(right.count, 4);
    float minX = 1e9f, maxX = -1e9f;
    for (int i = 0; i < right.count; ++i)
    {
        minX = std::min(minX, right.v[i].x);
        maxX = std::max(maxX, right.v[i].x);
    }
    EXPECT_LT(minX, 320.0f);
    EXPECT_GT(maxX, 320.0f);
    for (int i = 0; i < front.count; ++i)
        EXPECT_LT(front.v[i].x, 320.0f);
    // Looking down, face 3 is ahead and face 0 (forward) shows at the top of the screen.
    View down(0, 90);
    cube.TransformCorners(down.camera);
    front = Clip(cube, down, 0);
    ASSERT_GT(front.count, 0);
    for (int i = 0; i < front.count; ++i)
        EXPECT_LT(front.v[i].y, 240.0f);
}

TEST(CubeRenderer, DrawingAndPickingAgreeOnEachFacesPixels)
{
    // Each full corner of a drawn face, nudged inside the face, picks that face at the pixel its
    // texture coordinates name.
    const uint32_t size = 1024;
    CCubeGeometry geometry(size);
    CCubeRenderer cube;
    cube.ResetGeometry(size);
    struct Case
    {
        float yaw, pitch;
        int face;
    };
    for (Case c : {Case{0, 0, 0}, Case{90, 0, 5}, Case{-90, 0, 4}, Case{180, 0, 1}, Case{0, 90, 3}, Case{0, -90, 2},
                   Case{20, 10, 0}})
    {
        View view(c.yaw, c.pitch, 120.0f);
        cube.TransformCorners(view.camera);
        const Polygon p = Clip(cube, view, c.face);
        ASSERT_EQ(p.count, 4);
        float cx = 0, cy = 0;
        for (int i = 0; i < 4; ++i)
        {
            cx += p.v[i].x / 4;
            cy += p.v[i].y / 4;
        }
        for (int i = 0; i < 4; ++i)
        {
            // Three screen pixels inwards: past the seam where the neighbouring faces overlap.
            const float dx = cx - p.v[i].x, dy = cy - p.v[i].y, length = std::sqrt(dx * dx + dy * dy);
            const float x = p.v[i].x + dx * 3.0f / length, y = p.v[i].y + dy * 3.0f / length;
            const CubePick pick = geometry.Pick(view.camera, int32_t(x), int32_t(y));
            EXPECT_EQ(pick.face, c.face) << c.yaw << " " << c.pitch << " corner " << i;
            EXPECT_NEAR(pick.x, p.v[i].u * size, 24.0f) << c.yaw << " " << c.pitch << " corner " << i;
            EXPECT_NEAR(pick.y, p.v[i].v * size, 24.0f) << c.yaw << " " << c.pitch << " corner " << i;
        }
    }
}

TEST(CubeRenderer, SoftwareDrawHandsEachFaceToTheWarpRenderer)
{
    CCubeRenderer cube;
    CWarpRenderer renderer;
    cube.BindWarpRenderer(&renderer);
    CMemorySurface faces[6];
    CSurface* table[6];
    for (int k = 0; k < 6; ++k)
    {
        faces[k].Initialize(8, 8, CPixelFormat::FromId(PF_X8R8G8B8), 8 + 32, 1);
        table[k] = &faces[k];
    }
    table[4] = nullptr;
    View view(0, 0);
    WarpRasterizerState& state = GetWarpRasterizerState();
    cube.DrawSoftware(view.camera, table);
    // Face 5 was the last: its texture, its clip word, its four vertices.
    EXPECT_EQ(renderer.GetTexture(), &faces[5]);
    EXPECT_EQ(renderer.GetDepthTexture(), nullptr);
    EXPECT_EQ(state.clipWord, 0x1F);
    ASSERT_EQ(state.cursor - state.vertices, 4);
    Polygon p;
    cube.TransformCorners(view.camera);
    p.count = cube.ClipFace(view.camera, 5, p.v, p.codes);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(state.vertices[i].x, p.v[i].x);
        EXPECT_EQ(state.vertices[i].y, p.v[i].y);
        EXPECT_EQ(state.vertices[i].rhw, p.v[i].rhw);
        EXPECT_EQ(state.vertices[i].u, p.v[i].u);
        EXPECT_EQ(state.vertices[i].v, p.v[i].v);
    }
    // No routine of the family is selected yet: nothing is drawn, nothing is left locked.
    EXPECT_EQ(state.polygon, nullptr);
    for (const CMemorySurface& f : faces)
        EXPECT_FALSE(f.IsLocked());
    // Without a warp renderer the draw does nothing.
    CCubeRenderer unbound;
    unbound.DrawSoftware(view.camera, table);
}

namespace
{
class CubeDirect3DTest : public render3dtest::RecordingTest
{
protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        for (int k = 0; k < 6; ++k)
        {
            faces[k].texture = &textures[k];
            table[k] = &faces[k];
        }
        cube.SetTexCoords(1024, 768);
        cube.BindBatch(context.get(), saved);
        device.SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
        device.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1);
        device.ClearCalls();
    }
    void TearDown() override
    {
        for (CDirectDrawSurface& f : faces)
            f.texture = nullptr;
        RecordingTest::TearDown();
    }

    render3dtest::FakeTexture textures[6];
    CDirectDrawSurface faces[6];
    CSurface* table[6] = {};
    uint32_t saved[2] = {};
    CCubeRenderer cube;
};

// The states of one face, around its draw (if any).
std::vector<std::string> FaceCalls(bool drawn, int vertices)
{
    std::vector<std::string> calls = {"render 27=0",  "render 14=0",  "render 7=0",   "stage 0 1=2",
                                      "texture 0",    "render 15=1",  "render 24=1",  "render 25=7",
                                      "render 27=1",  "render 19=5",  "render 20=6",  "stage 0 1=2",
                                      "stage 0 4=2"};
    if (drawn)
        calls.push_back("draw " + std::to_string(vertices));
    calls.push_back("render 14=1");
    calls.push_back("render 7=1");
    return calls;
}
} // namespace

TEST_F(CubeDirect3DTest, EachFaceIsDrawnWithItsTextureWithoutTheZBuffer)
{
    View view(0, 0);
    cube.DrawDirect3D(view.camera, table);
    std::vector<std::string> expected;
    // Face 1 is behind the camera: its states are set, nothing is drawn.
    const bool drawn[6] = {true, false, true, true, true, true};
    for (bool d : drawn)
    {
        const auto face = FaceCalls(d, 6);
        expected.insert(expected.end(), face.begin(), face.end());
    }
    EXPECT_EQ(Calls(), expected);

    // Each draw: a triangle list of the face's quad, with its own texture.
    std::vector<IDirect3DTexture2*> bound;
    for (const auto& call : device.calls)
        if (call.kind == render3dtest::CallKind::Texture)
            bound.push_back(call.texture);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(bound[k], &textures[k]);
    const auto draws = device.Draws();
    ASSERT_EQ(draws.size(), 5u);
    for (const auto* draw : draws)
    {
        EXPECT_EQ(draw->format, 0x2C4u);
        EXPECT_EQ(draw->flags, 0x18u);
        for (const CBatchVertex& v : draw->vertices)
        {
            EXPECT_EQ(v.z, 1.0f - v.rhw);
            EXPECT_LE(v.u0, 0.748046875f);
            EXPECT_LE(v.v0, 0.748046875f);
        }
    }
    // Face 0 straight ahead: (prev, first, new) makes the second triangle of the fan.
    const auto& front = draws[0]->vertices;
    View check(0, 0);
    CCubeRenderer reference;
    reference.SetTexCoords(1024, 768);
    reference.TransformCorners(check.camera);
    Polygon p;
    p.count = reference.ClipFace(check.camera, 0, p.v, p.codes);
    const int order[6] = {0, 1, 2, 2, 0, 3};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(front[i].x, p.v[order[i]].x);
        EXPECT_EQ(front[i].y, p.v[order[i]].y);
        EXPECT_EQ(front[i].u0, p.v[order[i]].u);
        EXPECT_EQ(front[i].v0, p.v[order[i]].v);
        EXPECT_FLOAT_EQ(front[i].rhw, 0.1f);
    }
    // The depth states come back, the batch is empty and its flags clear.
    EXPECT_EQ(device.Render(D3DRENDERSTATE_ZENABLE), 1u);
    EXPECT_EQ(device.Render(D3DRENDERSTATE_ZWRITEENABLE), 1u);
    EXPECT_EQ(context->BatchCount(), 0u);
    EXPECT_EQ(context->m_BatchFlags, 0u);
}

TEST_F(CubeDirect3DTest, APolygonOfFiveCornersBecomesThreeTriangles)
{
    View view(45, std::atan(1.0f / std::sqrt(2.0f)) * 180.0f / kPi);
    cube.DrawDirect3D(view.camera, table);
    const auto draws = device.Draws();
    // Faces 0, 3 and 5 keep five corners, 1, 2 and 4 three.
    ASSERT_EQ(draws.size(), 6u);
    const size_t sizes[6] = {9, 3, 3, 9, 3, 9};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(draws[k]->vertices.size(), sizes[k]) << k;
    // A null face is drawn without a texture.
    device.ClearCalls();
    table[3] = nullptr;
    cube.DrawDirect3D(view.camera, table);
    int textures = 0;
    for (const auto& call : device.calls)
        if (call.kind == render3dtest::CallKind::Texture && !call.texture)
            ++textures;
    EXPECT_EQ(textures, 1);
}
