// The mesh builder: copied arrays and their markers, derived planes, render vertices split by
// normal and material slot, the four-wide blocks, and the records it refuses.
#include "core/Log.h"
#include "math3d/AlignedArray.h"
#include "scene3d/Mesh.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace
{
// Answers the raw bits of a float, so tests can match the end marker pattern exactly; with every
// bit set that pattern is a NaN, which never compares equal as a float.
uint32_t Bits(float f)
{
    uint32_t b;
    // Copying the four bytes reads the float's representation without breaking the aliasing rules
    // that a pointer cast would.
    std::memcpy(&b, &f, 4);
    return b;
}

// A mesh record of the given vertices and faces: counts from the arrays, one material slot "m0"
// unless the face materials name more.
CDbMesh Record(std::vector<C3DVector> vertices, std::vector<uint16_t> faces, std::vector<uint8_t> materials = {})
{
    CDbMesh d;
    d.m_Name = "mesh";
    d.m_Vertices = std::move(vertices);
    d.m_FaceIndices = std::move(faces);
    d.m_VertexCount = uint32_t(d.m_Vertices.size());
    d.m_FaceCount = uint32_t(d.m_FaceIndices.size() / 3);
    d.m_CornerCount = uint32_t(d.m_FaceIndices.size());
    // Without explicit materials every face goes to slot 0; given materials are taken as they
    // stand, one per face.
    d.m_FaceMaterials = materials.empty() ? std::vector<uint8_t>(d.m_FaceCount, 0) : materials;
    // The slot count is the highest face material plus one, and at least one: materials {0, 1}
    // give two slots named m0 and m1.
    uint8_t slots = 1;
    for (uint8_t m : d.m_FaceMaterials)
        slots = std::max<uint8_t>(slots, m + 1);
    for (uint8_t i = 0; i < slots; ++i)
        d.m_MaterialNames.push_back("m" + std::to_string(i));
    return d;
}

// A single face in the z = 0 plane with every corner normal +z, the valid base that most tests
// change.
CDbMesh Triangle()
{
    CDbMesh d = Record({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    d.m_CornerNormals.assign(3, C3DVector(0, 0, 1));
    return d;
}
} // namespace

TEST(AlignedAllocator, BlocksStartOn64BytesAndKeepTheRawAddressAfterTheLastElement)
{
    // Each spare count is the fewest elements covering 72 bytes, room for a shift of under 64
    // bytes to the boundary plus the 8-byte stored address: one-byte elements need 72, two-byte
    // 36, four-byte 18, and the 16-byte normals 5, or 80 bytes.
    EXPECT_EQ(CAlignedAllocator<uint8_t>::kSpare, 72u);
    EXPECT_EQ(CAlignedAllocator<uint16_t>::kSpare, 36u);
    EXPECT_EQ(CAlignedAllocator<uint32_t>::kSpare, 18u);
    EXPECT_EQ(CAlignedAllocator<C3DVector>::kSpare, 6u);
    EXPECT_EQ(CAlignedAllocator<CMeshNormal>::kSpare, 5u);
    EXPECT_EQ(CAlignedAllocator<CPlaneBlock>::kSpare, 2u);
    for (size_t n : {1u, 10u, 2048u})
    {
        CMeshNormal* p = CAlignedAllocator<CMeshNormal>::Allocate(n);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        // The raw address of the underlying allocation is read back from just past element n - 1.
        const uintptr_t raw = CAlignedAllocator<CMeshNormal>::StoredAddress(p, n);
        EXPECT_LE(raw, reinterpret_cast<uintptr_t>(p));
        EXPECT_LT(reinterpret_cast<uintptr_t>(p) - raw, 64u);
        // The stored address and the end of the block fit in what was asked for.
        EXPECT_LE(reinterpret_cast<uintptr_t>(p) + n * 16 + 8, raw + (n + 5) * 16);
        CAlignedAllocator<CMeshNormal>::Deallocate(p, n);
    }
    AlignedArray<uint8_t> bytes(3, 7);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes.data()) % 64, 0u);
    // A null pointer is accepted by Deallocate whatever the count.
    CAlignedAllocator<uint8_t>::Deallocate(nullptr, 5);
}

TEST(MeshBuilder, OneFaceMeshHasItsArraysMarkersAndBlocks)
{
    CDbMesh d = Triangle();
    d.m_Box.m_Center = C3DVector(1, 2, 3);
    d.m_Box.m_Axis[0] = C3DVector(1, 0, 0);
    d.m_Box.m_Axis[1] = C3DVector(0, 1, 0);
    d.m_Box.m_Axis[2] = C3DVector(0, 0, 1);
    d.m_Box.m_HalfLength[0] = 2;
    d.m_Box.m_HalfLength[1] = 3;
    d.m_Box.m_HalfLength[2] = 4;
    CMesh m;
    ASSERT_TRUE(BuildMesh(d, m, MESH_BUILD_RENDER));
    EXPECT_EQ(m.flags, MESH_RENDER_DATA | MESH_LIT);

    // Positions gain one entry past the vertices, the marker, whose x has every bit set and whose
    // y is zero.
    ASSERT_EQ(m.positions.size(), 4u);
    EXPECT_EQ(Bits(m.positions[3].x), 0xFFFFFFFFu);
    EXPECT_EQ(m.positions[3].y, 0.0f);
    // Face indices likewise end with 0xFFFF after the three corners.
    EXPECT_EQ(m.faceIndices, (AlignedArray<uint16_t>{0, 1, 2, 0xFFFF}));
    ASSERT_EQ(m.facePlanes.size(), 2u);
    EXPECT_EQ(m.facePlanes[0].m_Normal, C3DVector(0, 0, 1));
    EXPECT_EQ(Bits(m.facePlanes[1].m_Normal.x), 0xFFFFFFFFu);
    EXPECT_EQ(m.facePlanes[1].m_Normal.z, 1.0f);

    // One plane block: lanes 1 to 3 repeat the plane at the largest distance; then the marker.
    EXPECT_EQ(m.facePlanesSoa.size(), 5u);
    EXPECT_EQ(m.facePlanesSoa[0].z[3], 1.0f);
    // The face passes through the origin, so lane 0's distance is 0.
    EXPECT_EQ(m.facePlanesSoa[0].d[0], 0.0f);
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(m.facePlanesSoa[0].d[k], FLT_MAX);
    EXPECT_EQ(Bits(m.facePlanesSoa[1].x[0]), 0xFFFFFFFFu);

    // One vertex block whose last lane repeats vertex 2, a block of vertex 0, then the marker.
    EXPECT_EQ(m.positionsSoa.size(), 9u);
    // Lane 1 holds vertex 1 at x = 1; lane 3 repeats vertex 2, whose y is 1.
    EXPECT_EQ(m.positionsSoa[0].x[1], 1.0f);
    EXPECT_EQ(m.positionsSoa[0].y[3], 1.0f);
    // Vertex 0 is the origin, so every lane of the second block sums to zero.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(m.positionsSoa[1].x[k] + m.positionsSoa[1].y[k] + m.positionsSoa[1].z[k], 0.0f);
    EXPECT_EQ(Bits(m.positionsSoa[2].x[0]), 0xFFFFFFFFu);

    EXPECT_EQ(m.vertexCount, 3u);
    EXPECT_EQ(m.normalCount, 3u);
    EXPECT_EQ(m.submeshCount, 1u);
    // Corner normals keep one index per render vertex plus the 0xFFFF end, while vertexPositions
    // has no end entry.
    EXPECT_EQ(m.cornerNormals, (AlignedArray<uint16_t>{0, 1, 2, 0xFFFF})) << "a normal index per vertex";
    EXPECT_EQ(m.vertexPositions, (AlignedArray<uint16_t>{0, 1, 2}));

    // Box matrices: A by component rows, B by half-axes then the centre.
    const float a[3][4] = {{1, 2, 0, 0}, {2, 0, 3, 0}, {3, 0, 0, 4}};
    // B holds each axis times its half-length, (2, 0, 0), (0, 3, 0) and (0, 0, 4), then the centre
    // (1, 2, 3).
    const float b[4][3] = {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}, {1, 2, 3}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.boundsSoa[r][c], a[r][c]) << r << "," << c;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(m.boundsAos[r][c], b[r][c]) << r << "," << c;
    // Each of these arrays must begin on a 64-byte boundary.
    for (auto* p : {static_cast<const void*>(m.positions.data()), static_cast<const void*>(m.positionsSoa.data()),
                    static_cast<const void*>(m.facePlanesSoa.data()), static_cast<const void*>(m.normals.data())})
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
}

TEST(MeshBuilder, BlocksForEveryCountEndWithAMarker)
{
    struct Case
    {
        uint32_t vertices, filledVertexBlocks, faces, filledPlaneBlocks;
    };
    // The expected counts fit ceil(vertices / 4) vertex blocks rounded up to an even number, so 4
    // and 8 vertices fill two blocks and 9 fill four, and ceil(faces / 4) plane blocks with no
    // rounding, so 5 faces fill two and 1 fills one.
    for (const Case& c : {Case{4, 2, 4, 1}, Case{5, 2, 5, 2}, Case{8, 2, 8, 2}, Case{9, 4, 1, 1}})
    {
        std::vector<C3DVector> v;
        for (uint32_t i = 0; i < c.vertices; ++i)
            v.emplace_back(float(i), float(i * i), 1.0f);
        std::vector<uint16_t> faces;
        for (uint32_t f = 0; f < c.faces; ++f)
            faces.insert(faces.end(), {0, uint16_t(1 + f % (c.vertices - 2)), uint16_t(2 + f % (c.vertices - 2))});
        CMesh m;
        ASSERT_TRUE(BuildMesh(Record(v, faces), m, MESH_BUILD_RENDER));
        // The block at the filled count is the marker and the one before it is not, so no filled
        // block is missing or extra.
        EXPECT_EQ(Bits(m.positionsSoa[c.filledVertexBlocks].x[0]), 0xFFFFFFFFu) << c.vertices;
        EXPECT_NE(Bits(m.positionsSoa[c.filledVertexBlocks - 1].x[0]), 0xFFFFFFFFu) << c.vertices;
        EXPECT_EQ(Bits(m.facePlanesSoa[c.filledPlaneBlocks].x[0]), 0xFFFFFFFFu) << c.faces;
        // The last filled plane block starts with a real plane rather than the FLT_MAX padding.
        EXPECT_NE(m.facePlanesSoa[c.filledPlaneBlocks - 1].d[0], FLT_MAX) << c.faces;
    }
}

TEST(MeshBuilder, CollinearFaceGetsTheUpNormal)
{
    CMesh m;
    // The three points lie on one line, so the cross product of the face's edges is zero and the
    // build answers the +z normal through the origin.
    ASSERT_TRUE(BuildMesh(Record({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {0, 1, 2}), m, MESH_BUILD_RENDER));
    EXPECT_EQ(m.facePlanes[0].m_Normal, C3DVector(0, 0, 1));
    EXPECT_EQ(m.facePlanes[0].m_D, 0.0f);
}

TEST(MeshBuilder, RenderVerticesSplitByNormalAndByMaterialSlot)
{
    struct Case
    {
        const char* what;
        C3DVector second;    // normal of the second face's corners
        uint8_t secondSlot;  // the second face's material slot
        uint32_t renderVertices, normals; // normal indices: one per vertex and distinct normal
    };
    // Against +z, a normal of (0, 0, 0.99) still merges, keeping four render vertices; (0, 1, 0)
    // splits the shared vertices 1 and 2, giving six; the same +z normal in a second slot also
    // gives six render vertices but only four distinct normal indices.
    const Case cases[] = {
        {"close normals merge", {0, 0, 0.99f}, 0, 4, 4},
        {"distinct normals split", {0, 1, 0}, 0, 6, 6},
        {"two slots share a normal", {0, 0, 1}, 1, 6, 4},
    };
    for (const Case& c : cases)
    {
        // Two faces sharing the edge of vertices 1 and 2.
        CDbMesh d = Record({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 2, 1, 3}, {0, c.secondSlot});
        d.m_CornerNormals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, c.second, c.second, c.second};
        CMesh m;
        ASSERT_TRUE(BuildMesh(d, m, MESH_BUILD_RENDER)) << c.what;
        EXPECT_EQ(m.vertexCount, c.renderVertices) << c.what;
        // The trailing 0xFFFF entry is left out of the distinct normal indices; below,
        // cornerVertices maps a corner to its render vertex and vertexPositions maps that back to
        // a vertex, so the pair must give the corner's face index.
        std::set<uint16_t> slots(m.cornerNormals.begin(), m.cornerNormals.end() - 1);
        EXPECT_EQ(slots.size(), c.normals) << c.what;
        // Every corner's render vertex is at its own vertex.
        for (uint32_t k = 0; k < 6; ++k)
            EXPECT_EQ(m.vertexPositions[m.cornerVertices[k]], d.m_FaceIndices[k]) << c.what << " corner " << k;
    }
    // Render vertices come slot by slot, each group in vertex order.
    CDbMesh d = Record({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {2, 1, 3, 0, 1, 2}, {1, 0});
    d.m_CornerNormals.assign(6, C3DVector(0, 0, 1));
    CMesh m;
    ASSERT_TRUE(BuildMesh(d, m, MESH_BUILD_RENDER));
    EXPECT_EQ(m.submeshVertexCounts, (AlignedArray<uint16_t>{3, 3}));
    EXPECT_EQ(m.vertexPositions, (AlignedArray<uint16_t>{0, 1, 2, 1, 2, 3}));
    EXPECT_EQ(m.submeshFaceCounts, (AlignedArray<uint16_t>{1, 1}));
}

TEST(MeshBuilder, FlagsChooseCollisionRenderAndMarkData)
{
    CDbMesh d = Triangle();
    // The second colour has extra high bits and the third equals the first, so vertices 0 and 2
    // are marked and vertex 1 is not.
    d.m_CornerColors = {0xFF0000u, 0xFFFF0000u, 0x00FF0000u};
    struct Case
    {
        uint32_t build;
        bool collision, render, marks;
    };
    for (const Case& c : {Case{MESH_BUILD_RENDER, false, true, false}, Case{3, true, true, false},
                          Case{MESH_BUILD_COLLISION, true, false, false}, Case{0x12, false, true, true}})
    {
        CMesh m;
        ASSERT_TRUE(BuildMesh(d, m, c.build));
        EXPECT_EQ(!m.edgePlanes.empty(), c.collision) << c.build;
        EXPECT_EQ(!m.faceMaterials.empty(), c.collision) << c.build;
        EXPECT_EQ((m.flags & MESH_RENDER_DATA) != 0, c.render) << c.build;
        // Without render data no submesh is counted.
        EXPECT_EQ(m.submeshCount, c.render ? 1u : 0u) << c.build;
        if (c.marks)
            EXPECT_EQ(m.positionFlags, (AlignedArray<uint8_t>{1, 0, 1})) << "only exact 0xFF0000 marks";
        else
            EXPECT_TRUE(m.positionFlags.empty()) << c.build;
    }
    CMesh m;
    ASSERT_TRUE(BuildMesh(d, m, 3));
    // One edge plane for each of the face's three edges.
    ASSERT_EQ(m.edgePlanes.size(), 3u);
    // The edge (0,0,0)-(1,0,0) of a face facing +z: normal x edge, towards the face, through the edge.
    EXPECT_EQ(m.edgePlanes[0].m_Normal, C3DVector(0, 1, 0));
    EXPECT_EQ(m.edgePlanes[0].m_D, 0.0f);
}

TEST(MeshBuilder, RecordRenderTablesAreKeptAndABadNormalIndexWritesError)
{
    CDbMesh d = Record({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    // The record brings its own corner, per-material, position and normal tables, which the build
    // keeps instead of deriving them.
    d.m_CornerRenderVertices = {0, 1, 2};
    d.m_RenderVerticesPerMaterial = {3};
    d.m_RenderVertexPositions = {0, 1, 2};
    d.m_RenderVertexNormals = {0, 1, 2}; // 2 is the number of normals
    d.m_NormalTable = {{1, 0, 0}, {0, 1, 0}};
    test::DebugCapture capture;
    std::vector<std::string> traces;
    // The callback is a captureless lambda, so it reaches the vector through this static pointer.
    static std::vector<std::string>* sink;
    sink = &traces;
    SetDebugTraceCallback([](const char* text) { sink->push_back(text); });
    CMesh m;
    const bool built = BuildMesh(d, m, MESH_BUILD_RENDER);
    // The callback is cleared before any assertion can return early and leave it pointing at the
    // local vector.
    SetDebugTraceCallback(nullptr);
    ASSERT_TRUE(built);
    // The bad normal index is reported once through the debug trace while the build still
    // succeeds.
    EXPECT_EQ(traces, std::vector<std::string>{"Error\n"});
    EXPECT_EQ(m.cornerNormals, (AlignedArray<uint16_t>{0, 1, 2, 0xFFFF}));
    // One normal per render vertex: entries 0 and 1 copy the table, and entry 2 falls back to +z.
    ASSERT_EQ(m.normals.size(), 3u);
    EXPECT_EQ(m.normals[1].y, 1.0f);
    EXPECT_EQ(m.normals[2].z, 1.0f) << "a normal index past the table gives (0, 0, 1)";
}

TEST(MeshBuilder, RecordsReadOutsideTheirArraysAreRefused)
{
    struct Case
    {
        const char* what;
        void (*spoil)(CDbMesh&);
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The case lambdas capture nothing, so the NaN reaches them through this static.
    static float s_nan;
    s_nan = nan;
    const Case cases[] = {
        {"face index past the vertices", [](CDbMesh& d) { d.m_FaceIndices[2] = 3; }},
        {"vertex count above the vertices", [](CDbMesh& d) { d.m_VertexCount = 4; }},
        {"more than 65535 vertices", [](CDbMesh& d) { d.m_VertexCount = 65536; d.m_Vertices.resize(65536); }},
        {"fewer indices than corners", [](CDbMesh& d) { d.m_FaceIndices.pop_back(); }},
        {"fewer corners than faces", [](CDbMesh& d) { d.m_FaceCount = 2; }},
        {"vertex not finite", [](CDbMesh& d) { d.m_Vertices[1].y = s_nan; }},
        {"vertex of the marker pattern", [](CDbMesh& d) { std::memcpy(&d.m_Vertices[0].x, &MESH_END_WORD, 4); }},
        {"corner normal not finite", [](CDbMesh& d) { d.m_CornerNormals[0].z = s_nan; }},
        {"fewer corner normals", [](CDbMesh& d) { d.m_CornerNormals.pop_back(); }},
        {"face material past the slots", [](CDbMesh& d) { d.m_FaceMaterials[0] = 1; }},
        {"faces per material not adding up", [](CDbMesh& d) { d.m_FacesPerMaterial = {2}; }},
        {"fewer material names than slots", [](CDbMesh& d) { d.m_FacesPerMaterial = {1, 0}; }},
        {"fewer texture coordinates", [](CDbMesh& d) { d.m_TexCoords1.resize(2); }},
        {"frame slot past the names", [](CDbMesh& d) { d.m_FrameSlots = {0, 0, 0}; }},
        {"face plane not finite", [](CDbMesh& d) { d.m_FacePlanes.assign(1, CDbPlane{0, 0, 1, s_nan}); }},
        {"corner render vertex past the table",
         [](CDbMesh& d) {
             // Corner 2 names render vertex 3, but the table holds only render vertices 0 to 2.
             d.m_CornerRenderVertices = {0, 1, 3};
             d.m_RenderVerticesPerMaterial = {3};
             d.m_RenderVertexPositions = {0, 1, 2};
             d.m_RenderVertexNormals = {0, 0, 0};
             d.m_NormalTable = {{0, 0, 1}};
         }},
        {"render vertex past the vertices",
         [](CDbMesh& d) {
             d.m_CornerRenderVertices = {0, 1, 2};
             d.m_RenderVerticesPerMaterial = {3};
             // Render vertex 2 sits at position 5, past the three vertices.
             d.m_RenderVertexPositions = {0, 1, 5};
             d.m_RenderVertexNormals = {0, 0, 0};
             d.m_NormalTable = {{0, 0, 1}};
         }},
        {"more normals than render vertices",
         [](CDbMesh& d) {
             // Two normals against a single render vertex.
             d.m_CornerRenderVertices = {0, 0, 0};
             d.m_RenderVerticesPerMaterial = {1};
             d.m_RenderVertexPositions = {0};
             d.m_RenderVertexNormals = {0};
             d.m_NormalTable = {{0, 0, 1}, {0, 1, 0}};
         }},
    };
    SetLogWithoutCore(true);
    for (const Case& c : cases)
    {
        CDbMesh d = Triangle();
        c.spoil(d);
        CMesh m;
        std::string reason;
        test::DebugCapture capture;
        EXPECT_FALSE(BuildMesh(d, m, MESH_BUILD_RENDER, &reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
        // rfind from position 0 can only match at the start, so this checks that the text begins
        // with the refusal prefix naming the record "mesh".
        EXPECT_EQ(capture.Text().rfind("Mesh mesh refused: ", 0), 0u) << c.what << ": " << capture.Text();
        // A refused build leaves the mesh with no positions and zero flags.
        EXPECT_TRUE(m.positions.empty() && m.flags == 0) << c.what;
    }
    SetLogWithoutCore(false);
    CMesh m;
    // The unspoilt base still builds, so each refusal above comes from its own change.
    EXPECT_TRUE(BuildMesh(Triangle(), m, MESH_BUILD_RENDER)) << "the unspoilt record builds";
}

TEST(MeshBuilder, FacesNotGroupedByMaterialAreLoggedOnce)
{
    // Slot 0 faces come back after the slot 1 face, so the faces are not grouped by material; the
    // build still succeeds and the capture must hold that warning once and nothing else.
    CDbMesh d = Record({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                       {0, 1, 2, 2, 1, 3, 0, 1, 3}, {0, 1, 0});
    SetLogWithoutCore(true);
    test::DebugCapture capture;
    CMesh m;
    EXPECT_TRUE(BuildMesh(d, m, MESH_BUILD_RENDER));
    SetLogWithoutCore(false);
    EXPECT_EQ(capture.Text(), "Mesh mesh: faces not grouped by material\n");
}

TEST(MeshBuilder, MarkedVerticesMoveIntoTheParentFrameOnce)
{
    CDbMesh d = Triangle();
    // Only corner 1 carries the mark colour, so only vertex 1 at (1, 0, 0) is marked.
    d.m_CornerColors = {0, 0xFF0000u, 0};
    CMesh m;
    ASSERT_TRUE(BuildMesh(d, m, MESH_BUILD_RENDER | MESH_BUILD_MARKS));
    CFrame parent;
    // The child is offset 10 along x with scale 2, so vertex 1 moves to 1 x 2 + 10 = 12 and
    // unmarked vertex 0 stays put.
    CFrame child(&parent, C3DVector(10, 0, 0), CQuaternion(), 2.0f);
    m.MoveMarkedVertices(child);
    EXPECT_EQ(m.positions[1], C3DVector(12, 0, 0));
    EXPECT_EQ(m.positions[0], C3DVector(0, 0, 0));
    EXPECT_EQ(m.flags & 0x10000010u, 0x10000010u);
    m.MoveMarkedVertices(child);
    EXPECT_EQ(m.positions[1], C3DVector(12, 0, 0)) << "moved once";
}

TEST(MeshBuilder, VerticesBoundToFramesAreRegroupedNodeByNode)
{
    CDbMesh d = Record({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 2, 1, 3});
    d.m_FrameNames = {"left", "right"};
    // Vertices 0 and 2 take slot 0, named left, and vertices 1 and 3 take slot 1, named right.
    d.m_FrameSlots = {0, 1, 0, 1};
    CMesh m;
    ASSERT_TRUE(BuildMesh(d, m, MESH_BUILD_RENDER));
    CFrame right(RootFrame, C3DVector(10, 0, 0), CQuaternion(), 1.0f);
    CFrame left(RootFrame, C3DVector(-10, 0, 0), CQuaternion(), 1.0f);
    CFrame object;
    // The right node's vertices 1 and 3 come first and the left node's 0 and 2 after, so old
    // indices 0, 1, 2, 3 become 2, 0, 3, 1, as the remapped faces show; each position is offset
    // into its node: 1 - 10 = -9 and 0 - (-10) = 10.
    m.BindVerticesToFrames({{"right", &right}, {"left", &left}}, object);
    EXPECT_EQ(m.framePositionCounts, (AlignedArray<uint16_t>{2, 2}));
    ASSERT_EQ(m.positions.size(), 4u);
    EXPECT_EQ(m.positions[0], C3DVector(-9, 0, 0)) << "vertex 1 in the right node's space";
    EXPECT_EQ(m.positions[2], C3DVector(10, 0, 0)) << "vertex 0 in the left node's space";
    EXPECT_EQ(m.frameSlots, (AlignedArray<uint8_t>{0, 0, 1, 1}));
    EXPECT_EQ(std::vector<uint16_t>(m.faceIndices.begin(), m.faceIndices.begin() + 6),
              (std::vector<uint16_t>{2, 0, 3, 3, 0, 1}));
    // The frame names are emptied once binding is done.
    EXPECT_TRUE(m.frameNames.empty());
}
