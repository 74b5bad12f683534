// Compaction of .db scenes: derived mesh tables, stripped arrays, dropped vertices, key tangents
// and plain keys, and the meshes it refuses.
#include "platform/files/Reader.h"
#include "scene3d/DbScene.h"
#include "scene3d/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace
{
// Two faces over vertices 0..3 and 6, with vertex 4 and 5 named by no face.
CDbMesh SevenVertexMesh()
{
    CDbMesh d;
    d.m_Name = "M";
    // Vertex i is (i, i % 2, i % 3), so vertex 6 is (6, 0, 0), which the first test expects to
    // find at index 4 after compaction.
    for (int i = 0; i < 7; ++i)
        d.m_Vertices.emplace_back(float(i), float(i % 2), float(i % 3));
    // Face 0 uses corners 0, 1, 2 and face 1 uses 2, 3, 6. Vertices 4 and 5 appear in no face and
    // are the ones compaction drops.
    d.m_FaceIndices = {0, 1, 2, 2, 3, 6};
    d.m_VertexCount = 7;
    d.m_FaceCount = 2;
    d.m_CornerCount = 6;
    d.m_MaterialNames = {"a", "b"};
    // One face per material, which is why the compacted mesh is expected to have FacesPerMaterial
    // {1, 1}.
    d.m_FaceMaterials = {0, 1};
    d.m_CornerNormals.assign(6, C3DVector(0, 0, 1));
    // One frame slot per vertex. Compaction drops slots 4 and 5 with their vertices, leaving {0,
    // 1, 2, 3, 6}.
    d.m_FrameSlots = {0, 1, 2, 3, 4, 5, 6};
    d.m_FrameNames = {"f0", "f1", "f2", "f3", "f4", "f5", "f6"};
    // One face plane per face and one edge plane per corner. StripDbMesh empties both.
    d.m_FacePlanes.assign(2, CDbPlane{});
    d.m_EdgePlanes.assign(6, CDbPlane{});
    return d;
}

CDbPositionKey PositionKey(uint32_t time, C3DVector p, float c = 0, float b = 0, float t = 0)
{
    CDbPositionKey k;
    k.m_Time = time;
    k.m_Position = p;
    // Tangents start at (9, 9, 9) so a test can tell a computed tangent from one left untouched.
    k.m_InTangent = C3DVector(9, 9, 9);
    k.m_OutTangent = C3DVector(9, 9, 9);
    k.m_Params.m_Continuity = c;
    k.m_Params.m_Bias = b;
    k.m_Params.m_Tension = t;
    return k;
}

bool Finite(const CQuaternion& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
} // namespace

TEST(DbCompact, MeshesLoseDerivableArraysAndUnreferencedVertices)
{
    CDbMesh d = SevenVertexMesh();
    CRenderVertexTables expected;
    // The expected tables come from the uncompacted mesh, so the stored tables can be compared
    // with the builder's own derivation.
    ASSERT_TRUE(DeriveRenderVertices(d, 2, expected));
    // An empty reason means the mesh is accepted for compaction.
    ASSERT_EQ(CheckDbMeshCompaction(d), "");
    // CompactDbMesh renumbers vertices and fills the derived tables. StripDbMesh then removes the
    // arrays that can be derived again.
    CompactDbMesh(d);
    StripDbMesh(d);
    EXPECT_EQ(d.m_FacesPerMaterial, (std::vector<uint16_t>{1, 1}));
    EXPECT_EQ(d.m_VertexCount, 5u);
    ASSERT_EQ(d.m_Vertices.size(), 5u);
    EXPECT_EQ(d.m_Vertices[4], C3DVector(6, 0, 0)) << "vertex 6 becomes 4";
    EXPECT_EQ(d.m_FaceIndices, (std::vector<uint16_t>{0, 1, 2, 2, 3, 4}));
    EXPECT_EQ(d.m_FrameSlots, (std::vector<uint8_t>{0, 1, 2, 3, 6}));
    EXPECT_EQ(d.m_CornerRenderVertices, expected.cornerRenderVertices) << "the builder's derivation";
    EXPECT_EQ(d.m_RenderVerticesPerMaterial, expected.perMaterial);
    EXPECT_EQ(d.m_RenderVertexNormals, expected.normals);
    // Render vertex positions name the renumbered vertices.
    ASSERT_EQ(d.m_RenderVertexPositions.size(), expected.positions.size());
    // Vertices 0 to 3 come before both dropped vertices and keep their numbers. Only positions
    // that named vertex 6 change, to 4.
    for (size_t r = 0; r < expected.positions.size(); ++r)
        EXPECT_EQ(d.m_RenderVertexPositions[r], expected.positions[r] == 6 ? 4 : expected.positions[r]);
    EXPECT_TRUE(d.m_FacePlanes.empty() && d.m_EdgePlanes.empty() && d.m_FaceMaterials.empty() &&
                d.m_CornerNormals.empty());
}

TEST(DbCompact, ACompactedSceneReadsBackAndBuildsAgain)
{
    CDbScene scene;
    scene.m_Version = 6;
    scene.m_Meshes["M"] = SevenVertexMesh();
    // Compacting with no flags raises the version from 6 to 11, the version the saved file is read
    // back at.
    ASSERT_TRUE(scene.Compact(0));
    EXPECT_EQ(scene.m_Version, 11u);
    std::ostringstream out(std::ios::binary);
    scene.Save(out);
    const std::string bytes = out.str();
    CMemorySource source(bytes.data(), bytes.size());
    CReader reader(source);
    CDbScene back;
    back.Load(reader);
    const CDbMesh& d = back.m_Meshes.at("M");
    EXPECT_TRUE(d.m_FacePlanes.empty() && d.m_EdgePlanes.empty() && d.m_FaceMaterials.empty() &&
                d.m_CornerNormals.empty());
    CMesh m;
    std::string reason;
    // The stripped planes and face materials are missing from the loaded record, so BuildMesh has
    // to rebuild what it needs from the remaining tables.
    ASSERT_TRUE(BuildMesh(d, m, MESH_BUILD_RENDER, &reason)) << reason;
    EXPECT_EQ(m.facePlanes.size(), 3u) << "the planes are derived again";
    EXPECT_EQ(m.vertexCount, d.m_RenderVertexPositions.size());
}

TEST(DbCompact, AMeshWithoutMaterialsOrFaceMaterialsGetsNoSlots)
{
    CDbMesh d = SevenVertexMesh();
    d.m_MaterialNames.clear();
    d.m_FaceMaterials.clear();
    d.m_CornerNormals.clear();
    ASSERT_EQ(CheckDbMeshCompaction(d), "");
    CompactDbMesh(d);
    // With no material names and no face materials there is nothing to count per material, but the
    // two unused vertices are still dropped.
    EXPECT_TRUE(d.m_FacesPerMaterial.empty());
    EXPECT_EQ(d.m_VertexCount, 5u);
}

TEST(DbCompact, MeshesNamingOutsideTheirArraysAreRefusedAndNothingChanges)
{
    struct Case
    {
        const char* what;
        void (*spoil)(CDbMesh&);
    };
    // Each case breaks one cross-reference. Face index 7 points past seven vertices. Material slot
    // 2 points past two names. Five corner normals are given for six corners. Every corner maps to
    // render vertex 0, which sits on vertex 5, a vertex no face names.
    const Case cases[] = {
        {"face index", [](CDbMesh& d) { d.m_FaceIndices[5] = 7; }},
        {"material slot", [](CDbMesh& d) { d.m_FaceMaterials[1] = 2; }},
        {"corner normals", [](CDbMesh& d) { d.m_CornerNormals.resize(5); }},
        {"render vertex",
         [](CDbMesh& d) {
             d.m_CornerRenderVertices.assign(6, 0);
             d.m_RenderVertexPositions = {5};
         }},
    };
    for (const Case& c : cases)
    {
        CDbScene scene;
        scene.m_Version = 6;
        // The assignment yields the mesh stored in the scene, so spoil changes that copy and not a
        // temporary.
        c.spoil(scene.m_Meshes["M"] = SevenVertexMesh());
        std::string reason;
        EXPECT_FALSE(scene.Compact(0, &reason)) << c.what;
        // rfind with position 0 returns 0 only when the reason begins with "mesh M: ".
        EXPECT_EQ(reason.rfind("mesh M: ", 0), 0u) << c.what << ": " << reason;
        // A refused compaction leaves the version and the vertex count as they were, so nothing is
        // half changed.
        EXPECT_EQ(scene.m_Version, 6u) << c.what;
        EXPECT_EQ(scene.m_Meshes.at("M").m_VertexCount, 7u) << c.what;
    }
}

TEST(DbCompact, PositionKeyTangents)
{
    CDbAnimation one;
    one.m_PositionKeys = {PositionKey(0, {1, 2, 3})};
    ComputeDbKeyTangents(one);
    // With one key there is no neighbour, so both tangents keep the (9, 9, 9) they started with.
    EXPECT_EQ(one.m_PositionKeys[0].m_InTangent, C3DVector(9, 9, 9)) << "a single key keeps its tangents";

    CDbAnimation two;
    two.m_PositionKeys = {PositionKey(0, {0, 0, 0}), PositionKey(10, {4, 0, 0})};
    ComputeDbKeyTangents(two);
    EXPECT_EQ(two.m_PositionKeys[0].m_InTangent, C3DVector(9, 9, 9));
    // With two keys the facing tangents are expected at twice the step: 2 × ((4,0,0) − (0,0,0)) =
    // (8, 0, 0). The outer tangents stay (9, 9, 9).
    EXPECT_EQ(two.m_PositionKeys[0].m_OutTangent, C3DVector(8, 0, 0));
    EXPECT_EQ(two.m_PositionKeys[1].m_InTangent, C3DVector(8, 0, 0));
    EXPECT_EQ(two.m_PositionKeys[1].m_OutTangent, C3DVector(9, 9, 9));

    CDbAnimation three;
    three.m_PositionKeys = {PositionKey(0, {0, 0, 0}), PositionKey(10, {2, 2, 0}), PositionKey(20, {6, 0, 0})};
    ComputeDbKeyTangents(three);
    // (P2 − P0) / 2 = ((6,0,0) − (0,0,0)) / 2 = (3, 0, 0). The keys are evenly spaced 10 frames
    // apart, so both sides give the same value.
    EXPECT_EQ(three.m_PositionKeys[1].m_InTangent, C3DVector(3, 0, 0)) << "(P2 - P0) / 2";
    EXPECT_EQ(three.m_PositionKeys[1].m_OutTangent, C3DVector(3, 0, 0));

    // Tension 1 flattens every tangent.
    CDbAnimation tense;
    // The spacing is uneven (10 frames, then 20), yet the middle tangent is still expected to be
    // zero once tension is 1.
    tense.m_PositionKeys = {PositionKey(0, {0, 0, 0}, 0, 0, 1), PositionKey(10, {2, 2, 0}, 0, 0, 1),
                            PositionKey(30, {6, 0, 0}, 0, 0, 1)};
    ComputeDbKeyTangents(tense);
    EXPECT_EQ(tense.m_PositionKeys[1].m_InTangent, C3DVector(0, 0, 0));
}

TEST(DbCompact, KeysWhoseNeighboursShareATimeGetFiniteTangents)
{
    CDbAnimation a;
    // All three keys share time 5, so there is no time gap to weigh by. Equal weights give (6 − 0)
    // / 2 = (3, 0, 0).
    a.m_PositionKeys = {PositionKey(5, {0, 0, 0}), PositionKey(5, {2, 0, 0}), PositionKey(5, {6, 0, 0})};
    for (uint32_t i = 0; i < 3; ++i)
    {
        CDbRotationKey k;
        k.m_Time = 5;
        // Angles 0, 0.5 and 1 about z, all at time 5. Only finiteness is checked for these keys.
        k.m_Rotation = CQuaternion(C3DVector(0, 0, 1), 0.5f * float(i));
        a.m_RotationKeys.push_back(k);
    }
    ComputeDbKeyTangents(a);
    EXPECT_EQ(a.m_PositionKeys[1].m_InTangent, C3DVector(3, 0, 0)) << "both sides weigh alike";
    EXPECT_EQ(a.m_PositionKeys[1].m_OutTangent, C3DVector(3, 0, 0));
    for (const CDbRotationKey& k : a.m_RotationKeys)
        EXPECT_TRUE(Finite(k.m_InTangent) && Finite(k.m_OutTangent));
}

TEST(DbCompact, RotationTangentsOfStillKeysAreTheKeys)
{
    CDbAnimation a;
    for (uint32_t i = 0; i < 3; ++i)
    {
        CDbRotationKey k;
        k.m_Time = 10 * i;
        // Every key holds the same rotation, so the expected tangents equal the key rotation
        // itself.
        k.m_Rotation = CQuaternion(C3DVector(0, 1, 0), 0.25f);
        a.m_RotationKeys.push_back(k);
    }
    ComputeDbKeyTangents(a);
    for (const CDbRotationKey& k : a.m_RotationKeys)
    {
        EXPECT_NEAR(k.m_InTangent.y, k.m_Rotation.y, 1e-6f);
        EXPECT_NEAR(k.m_OutTangent.w, k.m_Rotation.w, 1e-6f);
    }
}

TEST(DbCompact, PlainKeysReplaceTheSplineKeysOnRequest)
{
    CDbScene scene;
    CDbAnimation& a = scene.m_Animations["A"];
    a.m_PositionKeys = {PositionKey(3, {1, 2, 3})};
    a.m_ScaleKeys.push_back(CDbScaleKey{4, C3DVector(2, 2, 2), {}});
    a.m_RotationKeys.push_back(CDbRotationKey{});
    // A plain position key at time 99 is already present. After plain-key compaction there is one
    // plain position key, at time 3, so the old list is replaced rather than appended to.
    a.m_PlainPositionKeys.push_back(CDbPlainVectorKey{99, C3DVector()});
    a.m_EventKeys.push_back(CDbEventKey{1, "go"});
    // The copy is compacted without the flag to show that the spline keys survive by default.
    CDbScene kept = scene;
    ASSERT_TRUE(kept.Compact(0));
    EXPECT_EQ(kept.m_Animations.at("A").m_PositionKeys.size(), 1u);
    ASSERT_TRUE(scene.Compact(COMPACT_PLAIN_KEYS));
    // a still refers to the animation inside scene, so this sees what the second Compact call did.
    EXPECT_TRUE(a.m_PositionKeys.empty() && a.m_ScaleKeys.empty() && a.m_RotationKeys.empty());
    ASSERT_EQ(a.m_PlainPositionKeys.size(), 1u);
    EXPECT_EQ(a.m_PlainPositionKeys[0].m_Time, 3u);
    EXPECT_EQ(a.m_PlainScaleKeys[0].m_Value, C3DVector(2, 2, 2));
    EXPECT_EQ(a.m_PlainRotationKeys.size(), 1u);
    EXPECT_EQ(a.m_EventKeys.size(), 1u);
}
