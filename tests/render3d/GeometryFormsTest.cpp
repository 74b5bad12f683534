// The processor forms of the geometry stage against the reference form, whatever the machine: each
// family is presented through the kept feature word. Clip codes and face flags must match exactly
// (outside the ties of each family's comparisons); screen positions, depths and normals within the
// family's approximation.
#include "GeometryFixture.h"

#include "platform/cpu/Estimates.h"
#include "render3d/direct3d/GeometryForms.h"

#include <cmath>
#include <xmmintrin.h>

using render3dtest::GeometryTest;
using render3dtest::MeshDesc;

namespace
{
constexpr uint32_t kRigid = RENDER_GEOMETRY | RENDER_BOX_TEST;
constexpr uint32_t kDeformable = RENDER_GEOMETRY | RENDER_DEFORMABLE;

// The families as the feature word presents them, with the relative error of their 1 / z.
struct Family
{
    const char* name;
    uint32_t features;
    double reciprocalError; // relative, of w and of the z-dependent terms
    double normalError;     // of a smoothed normal's length
    // Relative, of camera-space positions through the approximate 1 / camera scale; it cancels in
    // the screen position but not in w and the depth.
    double scaleError;
};
const Family kReference{"reference", 0x00000001, 0.0, 0.0, 0.0};
const Family kFamilies[] = {
    {"cmov", 0x00808001, 4e-7, 2e-4, 0.0}, // normals through FastInvSqrt's tables
    {"3dnow", 0x80800001, std::ldexp(1.0, -14) + 4e-7, 3.1e-5, std::ldexp(1.0, -14)},
    {"sse", 0x02C08001, 1.5 * std::ldexp(1.0, -12) + 4e-7, 3.7e-4, 1.5 * std::ldexp(1.0, -12)},
};

// A ball of radius r around c, its faces wound so that their planes face outwards; the position
// count (8 x 5 + 2 = 42) is not a multiple of eight.
MeshDesc Ball(const C3DVector& c, float r)
{
    constexpr int kAround = 8, kRings = 5;
    MeshDesc d;
    d.vertices.push_back(C3DVector(c.x, c.y - r, c.z));
    for (int i = 1; i <= kRings; ++i)
    {
        const float a = 3.14159265f * float(i) / float(kRings + 1);
        for (int j = 0; j < kAround; ++j)
        {
            const float b = 6.2831853f * float(j) / float(kAround);
            d.vertices.push_back(C3DVector(c.x + r * std::sin(a) * std::cos(b), c.y - r * std::cos(a),
                                           c.z + r * std::sin(a) * std::sin(b)));
        }
    }
    d.vertices.push_back(C3DVector(c.x, c.y + r, c.z));
    auto ring = [](int i, int j) { return uint16_t(1 + (i - 1) * kAround + (j % kAround)); };
    auto add = [&](uint16_t a, uint16_t b, uint16_t e) {
        const C3DVector& pa = d.vertices[a];
        const C3DVector& pb = d.vertices[b];
        const C3DVector& pe = d.vertices[e];
        const C3DVector u(pb.x - pa.x, pb.y - pa.y, pb.z - pa.z), v(pe.x - pa.x, pe.y - pa.y, pe.z - pa.z);
        const C3DVector n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
        if (n.x * (pa.x - c.x) + n.y * (pa.y - c.y) + n.z * (pa.z - c.z) < 0)
            std::swap(b, e);
        d.faces.insert(d.faces.end(), {a, b, e});
    };
    const uint16_t top = uint16_t(d.vertices.size() - 1);
    for (int j = 0; j < kAround; ++j)
    {
        add(0, ring(1, j), ring(1, j + 1));
        add(top, ring(kRings, j), ring(kRings, j + 1));
        for (int i = 1; i < kRings; ++i)
        {
            add(ring(i, j), ring(i + 1, j), ring(i + 1, j + 1));
            add(ring(i, j), ring(i + 1, j + 1), ring(i, j + 1));
        }
    }
    for (uint16_t i : d.faces)
    {
        const C3DVector& p = d.vertices[i];
        d.cornerNormals.push_back(C3DVector((p.x - c.x) / r, (p.y - c.y) / r, (p.z - c.z) / r));
    }
    d.centre = c;
    d.halves = C3DVector(r, r, r);
    return d;
}

// What one Transform leaves in the renderer.
struct Outcome
{
    uint32_t clipAnd = 0, clipOr = 0;
    std::vector<uint8_t> codes, faces;
    std::vector<CVector4> camera, screen;
    std::vector<CCameraNormal> normals;
};

Outcome Capture(const CMeshRenderer& r, const CMesh& mesh)
{
    Outcome o;
    o.clipAnd = r.clipAnd;
    o.clipOr = r.clipOr;
    o.codes.assign(r.clipCodes.begin(), r.clipCodes.begin() + mesh.positionCount);
    o.faces.assign(r.faceFlags.begin(), r.faceFlags.begin() + mesh.faceCount);
    o.camera.assign(r.cameraPositions.begin(), r.cameraPositions.begin() + mesh.positionCount);
    o.screen.assign(r.screenPositions.begin(), r.screenPositions.begin() + mesh.positionCount);
    o.normals.assign(r.cameraNormals.begin(), r.cameraNormals.begin() + mesh.normalCount);
    return o;
}

double Length(const CCameraNormal& n) { return std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z); }

// The form's outcome against the reference's: codes and flags exactly (bit 7 of a flag carries no
// meaning), screen values within the family's reciprocal error, normals of length 1 and turned as
// the reference's.
void ExpectMatches(const Outcome& ref, const Outcome& got, const Family& f, const CCamera& camera, bool deformable)
{
    EXPECT_EQ(got.clipAnd, ref.clipAnd);
    EXPECT_EQ(got.clipOr, ref.clipOr);
    for (size_t i = 0; i < ref.codes.size(); ++i)
        EXPECT_EQ(got.codes[i], ref.codes[i]) << "position " << i;
    for (size_t i = 0; i < ref.faces.size(); ++i)
        EXPECT_EQ(got.faces[i] & 0x7F, ref.faces[i] & 0x7F) << "face " << i;
    for (size_t i = 0; i < ref.codes.size(); ++i)
    {
        if ((ref.codes[i] & (CLIPCODE_USED | CLIPCODE_NEAR)) != CLIPCODE_USED)
            continue;
        const CVector4 &a = ref.screen[i], &b = got.screen[i];
        const double e = f.reciprocalError, ew = f.reciprocalError + f.scaleError;
        EXPECT_NEAR(b.w, a.w, ew * a.w + 1e-9) << "position " << i;
        EXPECT_NEAR(b.x, a.x, e * std::fabs(a.x - camera.m_CenterX) + 2e-4) << "position " << i;
        EXPECT_NEAR(b.y, a.y, e * std::fabs(a.y - camera.m_CenterY) + 2e-4) << "position " << i;
        EXPECT_NEAR(b.z, a.z, ew * camera.m_DepthOffset * a.w + 1e-6) << "position " << i;
    }
    if (!deformable)
        return;
    // A culled face with a used corner adds its normal into all three of its corners' slots in
    // the processor forms (into the used corner's only in the reference): the forms mark every
    // slot the reference marks, and perhaps more.
    for (size_t i = 0; i < ref.normals.size(); ++i)
    {
        const CCameraNormal &a = ref.normals[i], &b = got.normals[i];
        if (a.used)
        {
            EXPECT_NE(b.used, 0u) << "slot " << i;
        }
        if (!b.used)
        {
            EXPECT_EQ(Length(b), 0.0) << "slot " << i;
            continue;
        }
        if (Length(a) != 0.0 || !a.used)
        {
            EXPECT_NEAR(Length(b), 1.0, f.normalError) << "slot " << i;
        }
    }
}
} // namespace

namespace
{
class GeometryFormsTest : public GeometryTest
{
protected:
    // Transform (or TransformVertices with frames) under the family, then the smoothed normals
    // when the object is deformable.
    Outcome Run(CMeshRenderer& r, const Family& f, CFrame& frame, const CMesh& mesh, uint32_t flags,
                std::list<CFrame>* frames = nullptr)
    {
        test::ScopedCpuFeatures scope(f.features);
        if (frames)
            r.TransformVertices(camera, *frames, mesh, flags);
        else
            r.Transform(camera, frame, mesh, flags);
        if ((flags & RENDER_DEFORMABLE) && !(r.clipAnd & CLIPCODE_PLANES))
            r.ComputeCameraNormalsOfForm(mesh);
        return Capture(r, mesh);
    }
};
} // namespace

TEST_F(GeometryFormsTest, EveryFormMatchesTheReferenceOnRigidDeformableAndSegmentedObjects)
{
    AddMesh("Across", Ball(C3DVector(60, 10, 100), 40)); // crosses the right plane
    AddMesh("Inside", Ball(C3DVector(-5, 3, 120), 25));
    CWorld3D& world = Load();
    CRenderNode& across = Node(world, "Across");
    CRenderNode& inside = Node(world, "Inside");
    inside.m_Frame.SetOrientation(RootFrame, CQuaternion(C3DVector(0.3f, 0.2f, 1.0f), 0.6f));
    // Two runs: the first positions follow a frame moved and turned, the rest the root's.
    std::list<CFrame> runs(2);
    runs.front().SetPosition(RootFrame, C3DVector(3, -2, 15));
    runs.front().SetOrientation(RootFrame, CQuaternion(C3DVector(0, 0, 1), 0.3f));
    struct Case
    {
        const char* name;
        CRenderNode& node;
        uint32_t flags;
        bool segmented;
        bool clipping; // some position lies outside a plane
    } cases[] = {
        {"rigid across", across, kRigid, false, true},
        {"rigid inside", inside, kRigid, false, false},
        {"deformable across", across, kDeformable, false, true},
        {"deformable inside", inside, kDeformable, false, false},
        {"segmented", across, kDeformable, true, true},
    };
    CMeshRenderer ref(2048, 2048, 0);
    for (const Family& f : kFamilies)
    {
        // One renderer per family through every object in turn: nothing of one object's cache may
        // serve the next.
        CMeshRenderer r(2048, 2048, 0);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(f.name) + " " + c.name);
            CMesh& mesh = *c.node.m_pMesh;
            if (c.segmented)
                mesh.framePositionCounts.assign({20, 30});
            std::list<CFrame>* frames = c.segmented ? &runs : nullptr;
            const Outcome expected = Run(ref, kReference, c.node.m_Frame, mesh, c.flags, frames);
            ASSERT_EQ(expected.clipAnd & CLIPCODE_PLANES, 0u);
            ASSERT_EQ(expected.clipOr != 0, c.clipping);
            const Outcome got = Run(r, f, c.node.m_Frame, mesh, c.flags, frames);
            ExpectMatches(expected, got, f, camera, (c.flags & RENDER_DEFORMABLE) != 0);
            if (c.segmented)
                mesh.framePositionCounts.clear();
        }
    }
}

TEST_F(GeometryFormsTest, PositionsOnThePlanesFollowEachFamilysComparisons)
{
    // Exactly representable: z on the far plane, and x on the right slope at z = 8.
    const float right = 8.0f * camera.m_RightSlope, bottom = 8.0f * camera.m_BottomSlope;
    MeshDesc d;
    d.vertices = {{0, 0, 50000}, {right, 0, 8}, {0, bottom, 8}, {0, 0, 5}};
    d.faces = {0, 1, 2, 1, 2, 3};
    d.halves = C3DVector(60000, 60000, 60000); // the box crosses the planes: the clipping route
    AddMesh("Edges", d);
    CWorld3D& world = Load();
    CRenderNode& node = Node(world, "Edges");
    const uint8_t kFar = CLIPCODE_FAR, kRight = CLIPCODE_RIGHT, kBottom = CLIPCODE_BOTTOM;
    struct Case
    {
        const char* name;
        uint32_t features;
        uint32_t flags;
        uint8_t far, right, bottom; // the codes of the three positions on a plane
    } cases[] = {
        {"reference", 0x00000001, kRigid, 0, 0, 0},
        {"cmov", 0x00808001, kRigid, 0, 0, 0},
        {"3dnow", 0x80800001, kRigid, kFar, 0, 0},
        {"sse four-wide", 0x02C08001, kRigid, 0, 0, 0},
        {"sse records", 0x02C08001, kDeformable, kFar, kRight, kBottom},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMeshRenderer r(2048, 2048, 0);
        test::ScopedCpuFeatures scope(c.features);
        uint32_t flags = c.flags | RENDER_SKIP_FACE_PASS;
        if (SelectGeometryForm() != GeometryForm::Sse)
            r.Transform(camera, node.m_Frame, *node.m_pMesh, flags);
        else
        {
            // The SSE forms take 1 / camera scale from RCPSS, which is not exact even for 1: the
            // comparisons are shown on an exact identity transform placed in the cache.
            r.Reserve(*node.m_pMesh);
            BeginTransformSse();
            GeometryCache.sse = GeometryFamilyCache{};
            for (int i = 0; i < 3; ++i)
                GeometryCache.sse.m[i][i] = 1.0f;
            GeometryCache.state = GEOMETRY_TRANSFORM;
            if (flags & RENDER_DEFORMABLE)
                r.TransformPositionsSseAos(camera, node.m_Frame, *node.m_pMesh, flags);
            else
                r.TransformPositionsSse(camera, node.m_Frame, *node.m_pMesh, flags);
        }
        EXPECT_EQ(r.clipCodes[0], c.far);
        EXPECT_EQ(r.clipCodes[1], c.right);
        EXPECT_EQ(r.clipCodes[2], c.bottom);
        EXPECT_EQ(r.clipCodes[3], 0); // on the near plane: inside for everyone
    }
}

TEST_F(GeometryFormsTest, FacesThroughTheEyeAndSeenEdgeOnFollowEachFamilysRule)
{
    // A face whose plane holds the eye (x = 0), and two faces seen exactly edge-on whose computed
    // normals give n . P0 = -0 and +0.
    AddMesh("Plane", render3dtest::Cube(C3DVector(0, 0, 0), 1)); // only for its frame
    MeshDesc through;
    through.vertices = {{0, 0, 100}, {0, 10, 100}, {0, 0, 110}};
    through.faces = {0, 1, 2};
    through.centre = C3DVector(0, 5, 105);
    through.halves = C3DVector(1, 6, 6);
    AddMesh("Through", through);
    MeshDesc minus;
    minus.vertices = {{0, 5, 100}, {0, 5, 90}, {0, -5, 100}};
    minus.faces = {0, 1, 2};
    AddMesh("Minus", minus);
    MeshDesc plus;
    plus.vertices = {{0, 5, 100}, {0, 5, 110}, {0, 15, 100}};
    plus.faces = {0, 1, 2};
    AddMesh("Plus", plus);
    CWorld3D& world = Load();
    struct Case
    {
        const char* name;
        uint32_t features;
        bool throughKept, minusKept, plusKept;
    } cases[] = {
        {"reference", 0x00000001, false, false, false},
        {"cmov", 0x00808001, true, true, true},
        {"3dnow", 0x80800001, true, true, false},
        {"sse", 0x02C08001, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMeshRenderer r(2048, 2048, 0);
        test::ScopedCpuFeatures scope(c.features);
        auto kept = [&](const char* name, uint32_t flags) {
            CRenderNode& node = Node(world, name);
            r.Transform(camera, node.m_Frame, *node.m_pMesh, flags);
            EXPECT_EQ(r.clipAnd & CLIPCODE_PLANES, 0u) << name;
            return !(r.faceFlags[0] & FACE_SKIPPED);
        };
        EXPECT_EQ(kept("Through", kRigid), c.throughKept);
        EXPECT_EQ(kept("Minus", kDeformable), c.minusKept);
        EXPECT_EQ(kept("Plus", kDeformable), c.plusKept);
    }
}

TEST_F(GeometryFormsTest, TheFusedRouteProjectsLikeClippingThenProjection)
{
    // Different focal lengths and an object rolled about the view axis.
    camera.m_FocalY = camera.m_FocalX * 1.25f;
    MeshDesc tight = Ball(C3DVector(4, -6, 150), 30);
    MeshDesc loose = tight;
    loose.halves = C3DVector(5000, 5000, 5000); // crosses the planes: codes, faces, projection
    AddMesh("Tight", tight);
    AddMesh("Loose", loose);
    CWorld3D& world = Load();
    for (const char* name : {"Tight", "Loose"})
        Node(world, name).m_Frame.SetOrientation(RootFrame, CQuaternion(C3DVector(0, 0, 1), 0.4f));
    const CMesh& mesh = *Node(world, "Tight").m_pMesh;
    for (const Family& f : kFamilies)
    {
        SCOPED_TRACE(f.name);
        test::ScopedCpuFeatures scope(f.features);
        CMeshRenderer r(2048, 2048, 0);
        r.Transform(camera, Node(world, "Loose").m_Frame, *Node(world, "Loose").m_pMesh, kRigid);
        ASSERT_EQ(r.clipOr, 0u);
        const Outcome clipped = Capture(r, mesh);
        for (CVector4& p : r.cameraPositions)
            p = CVector4{7, 7, 7, 7};
        r.projectedCount = 0;
        r.Reserve(mesh);
        uint32_t flags = kRigid;
        switch (SelectGeometryForm())
        {
        case GeometryForm::Sse:
            BeginTransformSse();
            r.TransformPositionsSse(camera, Node(world, "Tight").m_Frame, mesh, flags);
            break;
        case GeometryForm::Amd3DNow:
            BeginTransform3DNow();
            r.TransformPositions3DNow(camera, Node(world, "Tight").m_Frame, mesh, flags);
            break;
        default:
            BeginTransformCmov();
            r.TransformPositionsCmov(camera, Node(world, "Tight").m_Frame, mesh, flags);
            break;
        }
        EXPECT_EQ(flags & (RENDER_SKIP_FACE_PASS | RENDER_SKIP_PROJECTION),
                  uint32_t(RENDER_SKIP_FACE_PASS | RENDER_SKIP_PROJECTION));
        EXPECT_EQ(r.clipAnd, 0u);
        EXPECT_EQ(r.clipOr, 0u);
        EXPECT_EQ(r.projectedCount, 0u);
        for (uint32_t i = 0; i < mesh.positionCount; ++i)
            EXPECT_EQ(r.cameraPositions[i].x, 7.0f) << "position " << i;
        const Outcome fused = Capture(r, mesh);
        ExpectMatches(clipped, fused, f, camera, false);
    }
}

TEST_F(GeometryFormsTest, TheFourWideKindPadsPositionsToEightAndFacesToFour)
{
    // Five positions, the last three filler codes repeating real ones; nine faces inside, twelve
    // flag bytes with the filler faces skipped.
    MeshDesc d;
    d.vertices = {{-300, 0, 100}, {-10, 0, 100}, {0, 10, 100}, {10, 0, 100}, {0, -10, 100}};
    d.faces = {1, 2, 3, 1, 3, 4};
    d.halves = C3DVector(5000, 5000, 5000);
    AddMesh("Five", d);
    MeshDesc nine = render3dtest::Cube(C3DVector(0, 0, 100), 10);
    nine.faces.resize(27);
    AddMesh("Nine", nine);
    CWorld3D& world = Load();
    test::ScopedCpuFeatures scope(0x02C08001);
    CMeshRenderer r(2048, 2048, 0);
    std::fill(r.clipCodes.begin(), r.clipCodes.end(), uint8_t(0xEE));
    CRenderNode& five = Node(world, "Five");
    r.Transform(camera, five.m_Frame, *five.m_pMesh, kRigid | RENDER_SKIP_FACE_PASS);
    EXPECT_EQ(r.clipCodes[0], CLIPCODE_LEFT);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(r.clipCodes[i], 0) << i;
    for (int i = 5; i < 8; ++i)
        EXPECT_EQ(r.clipCodes[i], 0) << i; // the last real position's code
    EXPECT_EQ(r.clipCodes[8], 0xEE);
    EXPECT_EQ(r.clipAnd, 0u);
    EXPECT_EQ(r.clipOr, uint32_t(CLIPCODE_LEFT));

    std::fill(r.faceFlags.begin(), r.faceFlags.end(), uint8_t(0xEE));
    CRenderNode& cube = Node(world, "Nine");
    r.Transform(camera, cube.m_Frame, *cube.m_pMesh, kRigid);
    EXPECT_EQ(r.clipOr, 0u);
    for (int f = 9; f < 12; ++f)
        EXPECT_EQ(r.faceFlags[f], FACE_SKIPPED) << f;
    EXPECT_EQ(r.faceFlags[12], 0xEE);
    test::ScopedCpuFeatures reference(0x00000001);
    CMeshRenderer expected(2048, 2048, 0);
    expected.Transform(camera, cube.m_Frame, *cube.m_pMesh, kRigid);
    for (int f = 0; f < 9; ++f)
        EXPECT_EQ(r.faceFlags[f], expected.faceFlags[f]) << f;
}

TEST_F(GeometryFormsTest, TheSseFormsLeaveTheCallersFloatControlAsItWas)
{
    AddMesh("Ball", Ball(C3DVector(0, 0, 100), 20));
    CWorld3D& world = Load();
    CRenderNode& node = Node(world, "Ball");
    test::ScopedCpuFeatures scope(0x02C08001);
    CMeshRenderer r(2048, 2048, 0);
    const uint32_t before = _mm_getcsr();
    r.Transform(camera, node.m_Frame, *node.m_pMesh, kRigid);
    r.Transform(camera, node.m_Frame, *node.m_pMesh, kDeformable);
    r.ComputeCameraNormalsOfForm(*node.m_pMesh);
    EXPECT_EQ(_mm_getcsr(), before);
    // Round-to-nearest still holds for the caller: 1 + 2^-24 + 2^-24 rounds up only then.
    volatile float one = 1.0f, half = std::ldexp(1.0f, -24) * 1.5f;
    EXPECT_EQ(one + half, 1.0f + std::ldexp(1.0f, -23));
}

TEST_F(GeometryFormsTest, The3DNowVertexPassIsNotTimedAndItsReciprocalsKeepTheirBits)
{
    AddMesh("Ball", Ball(C3DVector(0, 0, 100), 20));
    CWorld3D& world = Load();
    CRenderNode& node = Node(world, "Ball");
    test::ScopedCpuFeatures scope(0x80800001);
    CMeshRenderer r(2048, 2048, 0);
    r.Transform(camera, node.m_Frame, *node.m_pMesh, kRigid);
    EXPECT_EQ(r.stageTimes[STAGE_VERTEX_PASS].total, 0.0);
    EXPECT_EQ(r.stageTimes[STAGE_VERTEX_PASS].start, 0.0);
    for (float x : {2.0f, 3.0f, 0.7f, 1234.5f, 1e-3f})
    {
        EXPECT_NEAR(ReciprocalEstimate(x) * x, 1.0f, std::ldexp(1.0, -14)) << x;
        EXPECT_NEAR(ReciprocalSqrtEstimate(x) * std::sqrt(x), 1.0f, std::ldexp(1.0, -15)) << x;
    }
    EXPECT_EQ(ReciprocalEstimate(2.0f), 0.5f);
    EXPECT_TRUE(std::isinf(ReciprocalSqrtEstimate(0.0f)));
}
