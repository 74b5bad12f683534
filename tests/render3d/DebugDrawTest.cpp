// Debug drawing of 3D objects on a small 32-bit surface seen through the template camera
// (64 x 48: centre (32, 24), focal length 40.96, near 5), against the pixels expected.
#include "GeometryFixture.h"

#include "display/Draw.h"
#include "render3d/direct3d/DebugDraw.h"

#include <memory>
#include <set>
#include <utility>
#include <vector>

using render3dtest::Cube;
using render3dtest::GeometryTest;
using render3dtest::MeshDesc;

namespace
{
constexpr uint32_t kWhite = 0xFFFFFFFF;

class DebugDrawTest : public GeometryTest
{
  protected:
    void SetUp() override
    {
        GeometryTest::SetUp();
        SetupDefaultCamera(camera, 64, 48);
        surface.Initialize(64, 48, CPixelFormat::FromId(PF_A8R8G8B8));
    }

    uint32_t Pixel(int x, int y) const { return reinterpret_cast<const uint32_t*>(surface.pixels)[y * 64 + x]; }

    // The pixels that are not black.
    std::set<std::pair<int, int>> Lit() const
    {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                if (Pixel(x, y))
                    out.insert({x, y});
        return out;
    }

    void Clear() { FillSurface(surface, 0); }

    CBufferSurface surface;
    CFrame frame;
};
} // namespace

TEST_F(DebugDrawTest, FrameAxesAndTheirName)
{
    frame.SetPosition(RootFrame, C3DVector(0, 0, 100));
    DrawFrameAxes(surface, camera, frame, "A");
    // x end at 32 + 4.096, y end at 24 + 4.096 (y down the screen); z end on the origin.
    EXPECT_EQ(Pixel(33, 24), 0xFFFF0000u);
    EXPECT_EQ(Pixel(34, 24), 0xFFFF0000u);
    EXPECT_EQ(Pixel(32, 26), 0xFF00FF00u);
    EXPECT_EQ(Pixel(32, 28), 0xFF00FF00u);
    EXPECT_EQ(Pixel(32, 24), 0xFF0000FFu);
    bool text = false;
    for (int y = 24; y < 40; ++y)
        for (int x = 35; x <= 42; ++x)
            text = text || Pixel(x, y) == kWhite;
    EXPECT_TRUE(text);

    Clear();
    frame.SetPosition(RootFrame, C3DVector(0, 0, -100));
    DrawFrameAxes(surface, camera, frame, "A");
    EXPECT_TRUE(Lit().empty());
}

TEST_F(DebugDrawTest, ASegmentWithAnEndBeforeTheNearPlaneIsDroppedWhole)
{
    struct Case
    {
        C3DVector a, b;
        bool drawn;
    } cases[] = {
        {{-10, 0, 100}, {10, 0, 100}, true},
        {{-10, 0, 100}, {10, 0, 4.9f}, false},
        {{-10, 0, 100}, {10, 0, 5.0f}, true}, // on the near plane: kept
        {{0, 0, -100}, {0, 0, 100}, false},
    };
    for (const Case& c : cases)
    {
        Clear();
        DrawLine3D(surface, camera, frame, c.a, c.b, kWhite);
        EXPECT_EQ(!Lit().empty(), c.drawn) << c.b.z;
    }
}

TEST_F(DebugDrawTest, BoxEdgesAreClippedToTheRectangle)
{
    const CScreenRect clip(20, 20, 40, 30); // left, top, right, bottom
    ASSERT_EQ(clip.top, 20);
    ASSERT_EQ(clip.right, 40);
    CBoundingBox box;
    box.m_Min = C3DVector(-20, -20, 90);
    box.m_Max = C3DVector(20, 20, 110);
    DrawBoundingBox(surface, camera, frame, box, clip, kWhite);
    const auto lit = Lit();
    EXPECT_FALSE(lit.empty());
    for (const auto& [x, y] : lit)
    {
        EXPECT_GE(x, 20);
        EXPECT_LE(x, 40);
        EXPECT_GE(y, 20);
        EXPECT_LE(y, 30);
    }
    // The near face's left edge (x = -20 at z = 90: column 22.9) crosses the rectangle.
    EXPECT_EQ(Pixel(22, 25), kWhite);
}

TEST_F(DebugDrawTest, AFaceDrawsOnlyFromItsFront)
{
    MeshDesc d;
    d.vertices = {{0, 0, 100}, {10, 0, 100}, {0, -10, 100}};
    d.faces = {0, 1, 2};
    AddMesh("Front", d);
    d.faces = {0, 2, 1};
    AddMesh("Back", d);
    CWorld3D& world = Load();
    DrawMeshFace(surface, camera, Node(world, "Back").m_Frame, *Node(world, "Back").m_pMesh, 0, kWhite);
    EXPECT_TRUE(Lit().empty());
    DrawMeshFace(surface, camera, Node(world, "Front").m_Frame, *Node(world, "Front").m_pMesh, 0, kWhite);
    // The edge from (0, 0, 100) to (10, 0, 100); the corners themselves carry the normals.
    EXPECT_EQ(Pixel(34, 24), kWhite);
    // Its normals (0, 0, -1) x 50 run toward the camera in grey: from the corner at (0, -10, 100)
    // to (0, -10, 50), rows 19.9 to 15.8.
    EXPECT_EQ(Pixel(32, 17), 0xFF808080u);
}

TEST_F(DebugDrawTest, TheWireframeOfACubeInsideIsTheSameUnderEveryGeometryForm)
{
    // The processor forms project an object inside the view without its camera-space positions.
    AddMesh("Cube", Cube(C3DVector(0, 0, 100), 10));
    CWorld3D& world = Load();
    CRenderNode& node = Node(world, "Cube");
    DrawMeshWireframe(surface, camera, node.m_Frame, *node.m_pMesh, kWhite);
    const auto expected = Lit();
    ASSERT_FALSE(expected.empty());
    for (const char* name : {"p2", "k6", "p3"})
    {
        SCOPED_TRACE(name);
        for (const test::RasterClass& c : test::kRasterClasses)
            if (std::string(c.name) == name)
            {
                test::ScopedCpuFeatures scope(c.features);
                Clear();
                DrawMeshWireframe(surface, camera, node.m_Frame, *node.m_pMesh, kWhite);
                EXPECT_EQ(Lit(), expected);
            }
    }
}

TEST_F(DebugDrawTest, TheWireframeOfACube)
{
    AddMesh("Cube", Cube(C3DVector(0, 0, 100), 10));
    CWorld3D& world = Load();
    CRenderNode& node = Node(world, "Cube");
    DrawMeshWireframe(surface, camera, node.m_Frame, *node.m_pMesh, kWhite);
    // Only the face toward the camera: a square from 32 - 4.55 to 32 + 4.55 across and
    // 24 - 4.55 to 24 + 4.55 down, split along the diagonal from (36, 19) to (27, 28).
    const auto lit = Lit();
    std::set<std::pair<int, int>> expected;
    for (int i = 0; i <= 9; ++i)
    {
        expected.insert({27 + i, 19});
        expected.insert({27 + i, 28});
        expected.insert({27, 19 + i});
        expected.insert({36, 19 + i});
        expected.insert({36 - i, 19 + i});
    }
    EXPECT_EQ(lit, expected);

    Clear();
    node.m_Frame.SetPosition(RootFrame, C3DVector(0, 0, -300));
    DrawMeshWireframe(surface, camera, node.m_Frame, *node.m_pMesh, kWhite);
    EXPECT_TRUE(Lit().empty());
}

TEST_F(DebugDrawTest, AFloorIsCutAtTheNearPlane)
{
    MeshDesc d;
    d.vertices = {{-50, 2, -100}, {50, 2, -100}, {-50, 2, 100}, {50, 2, 100}};
    d.faces = {0, 1, 2, 1, 3, 2};
    AddMesh("Floor", d);
    CWorld3D& world = Load();
    CRenderNode& node = Node(world, "Floor");
    DrawMeshWireframe(surface, camera, node.m_Frame, *node.m_pMesh, kWhite);
    // The cut edge at z = 5 lies on row 24 + 40.96 x 2 / 5 = 40.4, across the whole surface; the
    // far edge at z = 100 on row 24.8 from column 11.5 to 52.5.
    for (int x : {0, 5, 20, 40, 63})
        EXPECT_EQ(Pixel(x, 40), kWhite) << x;
    // The sides run from there to the cut; nothing lies beyond the far edge or below the cut.
    EXPECT_EQ(Pixel(30, 24), kWhite);
    for (int y : {0, 10, 20, 45, 47})
        EXPECT_EQ(Pixel(32, y), 0u) << y;
    EXPECT_EQ(Pixel(5, 20), 0u);
}

TEST_F(DebugDrawTest, PointsAtTheReferencePointsDepthHaveNoImage)
{
    camera.SetMode(CAMERA_EYE_FAR);
    camera.SetEyePoint(C3DVector(0, 0, 50));
    camera.m_Far = 50000.0f;
    DrawLine3D(surface, camera, frame, C3DVector(5, 5, 50), C3DVector(10, 0, 100), kWhite);
    EXPECT_TRUE(Lit().empty());

    MeshDesc d;
    d.vertices = {{5, 5, 50}, {10, 0, 100}, {0, -10, 100}};
    d.faces = {0, 1, 2, 0, 2, 1};
    AddMesh("Tri", d);
    CWorld3D& world = Load();
    CRenderNode& node = Node(world, "Tri");
    DrawMeshWireframe(surface, camera, node.m_Frame, *node.m_pMesh, kWhite);
    EXPECT_TRUE(Lit().empty());
}

TEST_F(DebugDrawTest, ACheckerboardOfTheRectanglesSizeAtTheSurfacesOrigin)
{
    const CScreenRect rect(2, 2, 5, 5); // 4 x 4
    DrawCheckerboardSized(surface, rect, 2);
    EXPECT_EQ(Pixel(0, 0), kWhite);
    EXPECT_EQ(Pixel(1, 1), kWhite);
    EXPECT_EQ(Pixel(2, 0), 0xFF000000u);
    EXPECT_EQ(Pixel(0, 2), 0xFF000000u);
    EXPECT_EQ(Pixel(3, 3), kWhite);
    EXPECT_EQ(Pixel(4, 0), 0u);
    EXPECT_EQ(Pixel(0, 4), 0u);
}

TEST_F(DebugDrawTest, TheDebugRendererIsMadeOnFirstUse)
{
    CMeshRenderer& r = DebugRenderer();
    EXPECT_EQ(&DebugRenderer(), &r);
    EXPECT_EQ(r.positionCapacity, 2048u);
    EXPECT_EQ(r.faceCapacity, 2048u);
    EXPECT_EQ(r.lightCapacity, 0u);
    EXPECT_EQ(r.m_pRasterizer, nullptr);
    DestroyDebugRenderer();
    EXPECT_EQ(DebugRenderer().lightCapacity, 0u);
}

TEST_F(DebugDrawTest, ACollisionTreeShowsEachLeafBoxWithItsCount)
{
    CBoundingBox boxes[2];
    boxes[0].m_Min = C3DVector(-30, -10, 200);
    boxes[0].m_Max = C3DVector(-10, 10, 220);
    boxes[1].m_Min = C3DVector(10, -10, 200);
    boxes[1].m_Max = C3DVector(30, 10, 220);
    CCollisionNode* root = nullptr;
    BuildBoxTree(boxes, 2, root, 1);
    ASSERT_NE(root, nullptr);
    DrawCollisionTree(surface, camera, frame, root);
    delete root;
    // Each leaf's near face: columns 32 +- 40.96 x (10 .. 30) / 200, rows 24 +- 2.05; no edge of
    // the root box, which spans the gap between them.
    EXPECT_EQ(Pixel(34, 22), 0xFFFF0000u);
    EXPECT_EQ(Pixel(29, 22), 0xFFFF0000u);
    EXPECT_EQ(Pixel(32, 22), 0u);
    // "1" in white at each leaf's centre (column 32 +- 4.1 plus the glyph's offset).
    int white = 0;
    for (const auto& [x, y] : Lit())
        white += Pixel(x, y) == kWhite;
    EXPECT_GT(white, 0);
}

TEST_F(DebugDrawTest, AnOrientedBoxTreeShowsEachLeafBoxWithItsCountAtItsCentre)
{
    const float r = 0.70710678f;
    auto leaf = [](const COrientedBox& box, std::vector<uint16_t> faces) {
        auto node = std::make_unique<COrientedBoxNode>();
        node->m_Box = box;
        node->m_Faces = std::move(faces);
        return node;
    };
    const COrientedBox boxA(C3DVector(-20, 0, 210), C3DVector(1, 0, 0), C3DVector(0, 1, 0), C3DVector(0, 0, 1), 8, 8, 8);
    const COrientedBox boxB(C3DVector(20, 0, 210), C3DVector(r, r, 0), C3DVector(-r, r, 0), C3DVector(0, 0, 1), 6, 6, 8);
    // The root and an inner node with a first child only: neither box is drawn.
    COrientedBoxNode root;
    root.m_Box = COrientedBox(C3DVector(0, 0, 210), C3DVector(1, 0, 0), C3DVector(0, 1, 0), C3DVector(0, 0, 1), 30, 12, 10);
    root.m_pFirst = std::make_unique<COrientedBoxNode>();
    root.m_pFirst->m_Box = root.m_Box;
    root.m_pFirst->m_pFirst = leaf(boxA, {0, 1, 2});
    root.m_pSecond = leaf(boxB, {7});
    DrawOrientedBoxTree(surface, camera, frame, &root);
    const auto drawn = Lit();
    const std::vector<uint32_t> picture(reinterpret_cast<const uint32_t*>(surface.pixels),
                                        reinterpret_cast<const uint32_t*>(surface.pixels) + 64 * 48);

    // The same as the two leaves drawn one by one, first subtree first.
    Clear();
    DrawOrientedBox(surface, camera, frame, boxA, 0xFFFF0000u);
    DrawText3D(surface, camera, frame, boxA.m_Center, "3", kWhite);
    DrawOrientedBox(surface, camera, frame, boxB, 0xFFFF0000u);
    DrawText3D(surface, camera, frame, boxB.m_Center, "1", kWhite);
    EXPECT_EQ(std::vector<uint32_t>(reinterpret_cast<const uint32_t*>(surface.pixels),
                                    reinterpret_cast<const uint32_t*>(surface.pixels) + 64 * 48),
              picture);
    EXPECT_FALSE(drawn.empty());
    // The root's near face runs along row 24 - 40.96 x 12 / 200 between the leaves: not drawn.
    EXPECT_EQ(Pixel(32, 21), 0u);
}
