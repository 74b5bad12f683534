// The geometry stage of the mesh renderer: box test, clip codes, face passes, projection, face
// masks, and the objects whose frames or runs cannot be placed.
#include "GeometryFixture.h"

#include <cmath>
#include <limits>

using render3dtest::Cube;
using render3dtest::GeometryTest;
using render3dtest::MeshDesc;

namespace
{
// Rigid objects go through the box test first. Deformable ones set RENDER_DEFORMABLE without the
// box test, so every position gets its own clip code.
constexpr uint32_t kRigid = RENDER_GEOMETRY | RENDER_BOX_TEST;
constexpr uint32_t kDeformable = RENDER_GEOMETRY | RENDER_DEFORMABLE;

// A triangle through the three points: its plane's normal is (b - a) x (c - a).
MeshDesc Triangle(const C3DVector& a, const C3DVector& b, const C3DVector& c)
{
    // The corner order sets the side the face turns to: swapping b and c reverses the normal, as
    // the Front and Back meshes below show.
    MeshDesc d;
    d.vertices = {a, b, c};
    d.faces = {0, 1, 2};
    return d;
}

// A mesh of loose points, each the first corner of a face with two anchor positions, for their
// clip codes.
MeshDesc Points(const std::vector<C3DVector>& points)
{
    MeshDesc d;
    d.vertices = points;
    // The anchors come after the loose points, so point i keeps index i and its code lands in
    // clipCodes[i]. With nine points, the anchors are 9 and 10, and face i is {i, 9, 10}.
    const uint16_t a = uint16_t(points.size());
    // Both anchors lie at z = 100 near the axis, inside every plane, so each face's own codes come
    // only from its first corner.
    d.vertices.push_back(C3DVector(0, 1, 100));
    d.vertices.push_back(C3DVector(1, 0, 100));
    for (uint16_t i = 0; i < points.size(); ++i)
        d.faces.insert(d.faces.end(), {i, a, uint16_t(a + 1)});
    return d;
}
} // namespace

TEST_F(GeometryTest, ClipCodesTreatPointsOnThePlanesAsInside)
{
    // The template camera: near 5, far 50000, 76 degrees across 640 pixels.
    struct Case
    {
        C3DVector p;
        uint8_t code;
    } cases[] = {
        {{0, 0, 5}, 0},
        {{0, 0, 4.99f}, CLIPCODE_NEAR},
        {{0, 0, 50000}, 0},
        {{0, 0, 50001}, CLIPCODE_FAR},
        {{-200, 0, 100}, CLIPCODE_LEFT},
        {{200, 0, 100}, CLIPCODE_RIGHT},
        {{0, -200, 100}, CLIPCODE_TOP},
        {{0, 200, 100}, CLIPCODE_BOTTOM},
        {{-200, 200, 1}, CLIPCODE_NEAR | CLIPCODE_LEFT | CLIPCODE_BOTTOM},
    };
    // The points keep the order of the cases, so cases[i].code is checked against the code of
    // position i.
    std::vector<C3DVector> points;
    for (const Case& c : cases)
        points.push_back(c.p);
    AddMesh("Points", Points(points));
    CWorld3D& world = Load();
    CMeshRenderer r(2048, 2048, 0);
    // The expected codes hold no CLIPCODE_USED bit, so the face pass, which marks the corners of
    // kept faces, is skipped. The deformable flag keeps the box test from deciding for the whole
    // object.
    r.Transform(camera, Node(world, "Points").m_Frame, *Node(world, "Points").m_pMesh,
                kDeformable | RENDER_SKIP_FACE_PASS);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(r.clipCodes[i], cases[i].code) << "point " << i;
}

TEST_F(GeometryTest, ABoxWhollyInsideSkipsTheCodesAndCullsWithoutClipping)
{
    AddMesh("Cube", Cube(C3DVector(0, 0, 100), 10));
    CWorld3D& world = Load();
    CRenderNode& node = Node(world, "Cube");
    CMeshRenderer r(2048, 2048, 0);
    // The cube spans z 90 to 110, so the whole box lies inside every plane and the per-position
    // codes are not needed.
    r.Transform(camera, node.m_Frame, *node.m_pMesh, kRigid);
    EXPECT_EQ(r.clipOr, 0u);
    EXPECT_EQ(r.clipAnd, 0u);
    EXPECT_EQ(r.objectCount, 1u);
    EXPECT_EQ(r.visibleCount, 1u);
    // Only the two triangles of the face toward the camera are kept, without clip bits.
    for (uint32_t f = 0; f < 12; ++f)
        EXPECT_EQ(r.activeFaceFlags[f], f < 2 ? 0 : FACE_SKIPPED) << "face " << f;
    // The corners of the kept faces (z = 90) are used and projected; the far ones are not.
    EXPECT_EQ(r.projectedCount, 4u);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(r.clipCodes[i], i < 4 ? CLIPCODE_USED : 0) << "position " << i;
    // w = 1 / 90 ≈ 0.0111, so x lies 10 · focalX / 90 to the right of the centre, and y lies the
    // same distance times focalY below it.
    const CVector4& s = r.screenPositions[3]; // (10, 10, 90)
    const float w = 1.0f / 90.0f;
    EXPECT_FLOAT_EQ(s.x, camera.m_CenterX + w * (camera.m_FocalX * 10.0f));
    EXPECT_FLOAT_EQ(s.y, camera.m_CenterY + w * (camera.m_FocalY * 10.0f));
    EXPECT_FLOAT_EQ(s.z, camera.m_DepthScale - w * camera.m_DepthOffset);
    EXPECT_FLOAT_EQ(s.w, w);
}

TEST_F(GeometryTest, ABoxWhollyOutsideIsRejectedWithoutTouchingThePositions)
{
    AddMesh("Behind", Cube(C3DVector(0, 0, -100), 10));
    AddMesh("Left", Cube(C3DVector(-1000, 0, 100), 10));
    CWorld3D& world = Load();
    for (const char* name : {"Behind", "Left"})
    {
        CMeshRenderer r(2048, 2048, 0);
        // The positions are filled with 7s beforehand; a 7 still in place afterwards shows the box
        // test rejected the object before any position was transformed.
        for (CVector4& p : r.cameraPositions)
            p = CVector4{7, 7, 7, 7};
        r.Transform(camera, Node(world, name).m_Frame, *Node(world, name).m_pMesh, kRigid);
        // A rejected object leaves 63 in clipAnd. The frames that are not a number below report
        // the same value.
        EXPECT_EQ(r.clipAnd, 63u) << name;
        EXPECT_EQ(r.visibleCount, 0u) << name;
        EXPECT_EQ(r.cameraPositions[0].x, 7.0f) << name;
        // Rejection leaves activeFaceFlags on the renderer's own face-flag storage, not on a
        // masked copy.
        EXPECT_EQ(r.activeFaceFlags, r.faceFlags.data()) << name;
    }
}

TEST_F(GeometryTest, FacesOutsideOneSideAreSkippedAndFacesPastThePlanesCarryTheirBits)
{
    struct Case
    {
        const char* name;
        MeshDesc mesh;
        uint8_t flags;
    } cases[] = {
        // Front-facing but wholly left of the view.
        {"Left", Triangle({-300, 0, 100}, {-290, 0, 100}, {-300, -10, 100}), FACE_SKIPPED},
        // One corner beyond the far plane.
        {"Far", Triangle({0, 0, 100}, {10, 0, 100}, {0, -10, 60000}), CLIPCODE_FAR},
        // One corner nearer than the near plane, one left of the view.
        {"Near", Triangle({0, 0, 1}, {0, -10, 100}, {-300, 0, 100}), CLIPCODE_NEAR | CLIPCODE_LEFT},
        // Seen edge-on: the eye lies in its plane.
        {"EdgeOn", Triangle({0, 0, 100}, {0, 10, 200}, {0, -10, 150}), FACE_SKIPPED},
        // Seen from behind.
        {"Back", Triangle({0, 0, 100}, {0, -10, 100}, {10, 0, 100}), FACE_SKIPPED},
    };
    for (Case& c : cases)
        AddMesh(c.name, c.mesh);
    CWorld3D& world = Load();
    for (const Case& c : cases)
    {
        // One renderer serves both forms in turn, so the second Transform must overwrite whatever
        // the first left in the flags.
        CMeshRenderer r(2048, 2048, 0);
        // The deformable form puts every position through its codes; the rigid form with its box
        // test gives the same flags for these.
        for (uint32_t flags : {uint32_t(kRigid), uint32_t(kDeformable)})
        {
            r.Transform(camera, Node(world, c.name).m_Frame, *Node(world, c.name).m_pMesh, flags);
            // Only the skipped cases may be rejected whole. A face that crosses a plane must reach
            // the face pass under both flag sets.
            if (c.flags == FACE_SKIPPED && r.clipAnd & CLIPCODE_PLANES)
                continue; // the box test may already reject an object outside one side
            EXPECT_EQ(r.clipAnd & CLIPCODE_PLANES, 0u) << c.name;
            EXPECT_EQ(r.activeFaceFlags[0], c.flags) << c.name << " flags " << std::hex << flags;
        }
    }
}

TEST_F(GeometryTest, DeformableObjectsCullByTheirCameraSpaceNormals)
{
    AddMesh("Front", Triangle({0, 0, 100}, {10, 0, 100}, {0, -10, 100}));
    AddMesh("Back", Triangle({0, 0, 100}, {0, -10, 100}, {10, 0, 100}));
    CWorld3D& world = Load();
    CMeshRenderer r(2048, 2048, 0);
    r.Transform(camera, Node(world, "Front").m_Frame, *Node(world, "Front").m_pMesh, kDeformable);
    // (P1 - P0) x (P2 - P0) = (10, 0, 0) x (0, -10, 0), not normalised; n . P0 < 0 is kept.
    EXPECT_EQ(r.faceNormals[0].x, 0.0f);
    EXPECT_EQ(r.faceNormals[0].y, 0.0f);
    EXPECT_EQ(r.faceNormals[0].z, -100.0f);
    EXPECT_EQ(r.faceFlags[0], 0);
    EXPECT_EQ(r.clipCodes[0], CLIPCODE_USED);
    // Swapping the last two corners turns the normal to (0, 0, 100). Then n · P0 = 10000 > 0, and
    // the face is skipped.
    r.Transform(camera, Node(world, "Back").m_Frame, *Node(world, "Back").m_pMesh, kDeformable);
    EXPECT_EQ(r.faceNormals[0].z, 100.0f);
    EXPECT_EQ(r.faceFlags[0], FACE_SKIPPED);
}

TEST_F(GeometryTest, AFaceMaskHidesFacesForOneObjectOnly)
{
    AddMesh("Cube", Cube(C3DVector(0, 0, 100), 10));
    CWorld3D& world = Load();
    CRenderNode& node = Node(world, "Cube");
    CMeshRenderer r(2048, 2048, 0);
    std::vector<uint8_t> mask(12, 0);
    // Face 0 gets mask byte 0 and comes out skipped, while face 1 gets byte 1 and keeps its flag
    // 0. A zero byte hides the face, and the unmasked faceFlags are left as they were.
    mask[1] = 1;
    r.faceMask = mask.data();
    r.Transform(camera, node.m_Frame, *node.m_pMesh, kRigid);
    EXPECT_EQ(r.activeFaceFlags, r.maskedFaceFlags.data());
    // The mask is cleared once used, so the second Transform below publishes the unmasked flags
    // again.
    EXPECT_EQ(r.faceMask, nullptr);
    EXPECT_EQ(r.maskedFaceFlags[0], FACE_SKIPPED);
    EXPECT_EQ(r.maskedFaceFlags[1], 0);
    EXPECT_EQ(r.faceFlags[0], 0);
    r.Transform(camera, node.m_Frame, *node.m_pMesh, kRigid);
    EXPECT_EQ(r.activeFaceFlags, r.faceFlags.data());
    EXPECT_EQ(r.activeFaceFlags[0], 0);
}

TEST_F(GeometryTest, WithoutTheGeometryBitOnlyTheFaceFlagsArePublished)
{
    AddMesh("Cube", Cube(C3DVector(0, 0, 100), 10));
    CWorld3D& world = Load();
    CMeshRenderer r(2048, 2048, 0);
    // 12345 marks the field: without RENDER_GEOMETRY, Transform leaves clipAnd alone yet still
    // counts the object.
    r.clipAnd = 12345;
    r.Transform(camera, Node(world, "Cube").m_Frame, *Node(world, "Cube").m_pMesh, 0);
    EXPECT_EQ(r.clipAnd, 12345u);
    EXPECT_EQ(r.objectCount, 1u);
    EXPECT_EQ(r.projectedCount, 0u);
    EXPECT_EQ(r.activeFaceFlags, r.faceFlags.data());
}

TEST_F(GeometryTest, ParallelAndReferencePointProjections)
{
    AddMesh("Tri", Triangle({0, 0, 100}, {10, 0, 100}, {0, -10, 100}));
    CWorld3D& world = Load();
    CRenderNode& node = Node(world, "Tri");
    camera.SetMode(CAMERA_PARALLEL);
    camera.SetFocal(2.0f, 2.0f);
    CMeshRenderer r(2048, 2048, 0);
    // A parallel projection does not divide by z: screen x = centreX + focal · x. Position 1 (x =
    // 10) lands 20 to the right, and position 2 (y = -10) lands 20 above.
    r.Transform(camera, node.m_Frame, *node.m_pMesh, kDeformable | RENDER_PARALLEL);
    ASSERT_EQ(r.clipAnd & CLIPCODE_PLANES, 0u);
    EXPECT_EQ(r.faceFlags[0], 0);
    EXPECT_FLOAT_EQ(r.screenPositions[1].x, camera.m_CenterX + 2.0f * 10.0f);
    EXPECT_FLOAT_EQ(r.screenPositions[2].y, camera.m_CenterY + 2.0f * -10.0f);

    camera.SetMode(CAMERA_EYE_FAR);
    camera.SetEyePoint(C3DVector(0, 0, -100));
    camera.m_Far = 50000.0f; // this mode measures the far plane from the reference point
    r.Transform(camera, node.m_Frame, *node.m_pMesh, kRigid | RENDER_FROM_POINT);
    ASSERT_EQ(r.clipAnd & CLIPCODE_PLANES, 0u);
    // o = 100 / 200: halfway between the reference point and the position.
    EXPECT_EQ(r.faceFlags[0], 0);
    // With the factor 0.5, the point (10, 0) projects to centreX + 2 · 5 = centreX + 10.
    EXPECT_FLOAT_EQ(r.screenPositions[1].x, camera.m_CenterX + 2.0f * (0.5f * 0.0f + 0.5f * 10.0f));
}

TEST_F(GeometryTest, DeformableObjectsSeenFromAReferencePointGetTheClipLogic)
{
    AddMesh("Back", Triangle({0, 0, 100}, {0, -10, 100}, {10, 0, 100}));
    AddMesh("Near", Triangle({0, 0, 1}, {0, -10, 100}, {10, 0, 100}));
    CWorld3D& world = Load();
    CMeshRenderer r(2048, 2048, 0);
    // The object before leaves its face skipped.
    r.Transform(camera, Node(world, "Back").m_Frame, *Node(world, "Back").m_pMesh, kDeformable);
    ASSERT_EQ(r.faceFlags[0], FACE_SKIPPED);
    camera.SetMode(CAMERA_EYE_FAR);
    camera.SetFocal(2.0f, 2.0f);
    camera.SetEyePoint(C3DVector(0, 0, -100));
    camera.m_Far = 50000.0f;
    r.Transform(camera, Node(world, "Near").m_Frame, *Node(world, "Near").m_pMesh, kDeformable | RENDER_FROM_POINT);
    ASSERT_EQ(r.clipAnd & CLIPCODE_PLANES, 0u);
    // Corner 0 lies at z = 1, before the near plane at 5, so the kept face carries CLIPCODE_NEAR.
    // Its other corners are marked used.
    EXPECT_EQ(r.faceFlags[0], CLIPCODE_NEAR);
    EXPECT_EQ(r.clipCodes[1] & CLIPCODE_USED, CLIPCODE_USED);
}

TEST_F(GeometryTest, AFrameThatIsNotANumberRejectsTheObject)
{
    AddMesh("Tri", Triangle({0, 0, 100}, {10, 0, 100}, {0, -10, 100}));
    CWorld3D& world = Load();
    CRenderNode& node = Node(world, "Tri");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CMeshRenderer r(2048, 2048, 0);
    for (uint32_t flags : {uint32_t(kRigid), uint32_t(kDeformable)})
    {
        // A non-number position in the object's frame must reject the object under both forms.
        node.m_Frame.SetPosition(RootFrame, C3DVector(nan, 0, 0));
        r.Transform(camera, node.m_Frame, *node.m_pMesh, flags);
        EXPECT_EQ(r.clipAnd, 63u) << std::hex << flags;
        // Each non-number is undone before the next is set, so each rejection comes from one frame
        // alone. The last Transform shows the restored frames are accepted again.
        node.m_Frame.SetPosition(RootFrame, C3DVector());
        camera.m_Frame.SetOrientation(RootFrame, CQuaternion().Set(0, nan, 0, 1));
        r.Transform(camera, node.m_Frame, *node.m_pMesh, flags);
        EXPECT_EQ(r.clipAnd, 63u) << std::hex << flags;
        camera.m_Frame.SetOrientation(RootFrame, CQuaternion());
        r.Transform(camera, node.m_Frame, *node.m_pMesh, flags);
        EXPECT_EQ(r.clipAnd & CLIPCODE_PLANES, 0u) << std::hex << flags;
    }
}

TEST_F(GeometryTest, SegmentsPlaceTheirRunsAndStopAtTheLastPosition)
{
    MeshDesc d = Triangle({0, 0, 100}, {10, 0, 100}, {0, -10, 100});
    AddMesh("Tri", d);
    CWorld3D& world = Load();
    CMesh& mesh = *Node(world, "Tri").m_pMesh;
    std::list<CFrame> frames(3);
    // The first frame adds 10 to z and the second adds 20. The third is left as constructed, and
    // its position lands at its mesh z of 100.
    frames.front().SetPosition(RootFrame, C3DVector(0, 0, 10));
    std::next(frames.begin())->SetPosition(RootFrame, C3DVector(0, 0, 20));
    // Runs of 1 and 1, then a run of 5 that passes the mesh's three positions.
    mesh.framePositionCounts.assign({1, 1, 5});
    CMeshRenderer r(2048, 2048, 0);
    for (CVector4& p : r.cameraPositions)
        p = CVector4{7, 7, 7, 7};
    r.TransformVertices(camera, frames, mesh, kDeformable);
    EXPECT_EQ(r.cameraPositions[0].z, 110.0f);
    EXPECT_EQ(r.cameraPositions[1].z, 120.0f);
    EXPECT_EQ(r.cameraPositions[2].z, 100.0f);
    EXPECT_EQ(r.cameraPositions[3].x, 7.0f);
    EXPECT_EQ(r.cameraPositions[4].x, 7.0f);
    EXPECT_EQ(r.faceFlags[0], 0);
    EXPECT_EQ(r.clipCodes[2], CLIPCODE_USED);
}

TEST_F(GeometryTest, PositionsThatFollowTheParentUseItsTransform)
{
    MeshDesc d = Triangle({0, 0, 0}, {0, -10, 0}, {10, 0, 0});
    AddMesh("Parent", Triangle({0, 0, 100}, {0, -10, 100}, {10, 0, 100}));
    AddMesh("Child", d, C3DVector(0, 0, 50), "Parent");
    scene.m_Nodes["Parent"].m_Position = C3DVector(0, 0, 100);
    CWorld3D& world = Load();
    CRenderNode& child = Node(world, "Child");
    CMesh& mesh = *child.m_pMesh;
    // Position 1 is flagged and takes the parent's transform, landing at z = 100. Positions 0 and
    // 2 take the child's, landing at 100 + 50 = 150.
    mesh.positionFlags.assign({0, 1, 0});
    CMeshRenderer r(2048, 2048, 0);
    r.Transform(camera, child.m_Frame, mesh, kDeformable | RENDER_WITH_PARENT);
    EXPECT_EQ(r.cameraPositions[0].z, 150.0f);
    EXPECT_EQ(r.cameraPositions[1].z, 100.0f);
    EXPECT_EQ(r.cameraPositions[2].z, 150.0f);
}
