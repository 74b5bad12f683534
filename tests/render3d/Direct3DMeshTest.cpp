// The Direct3D mesh path call by call against the recording device: the key table, the material
// list, the submission members (draw now, deferred, skipped and crossing faces, keyed mode), the
// near and far clipping members, the deferred clipping members and the hardware frame.
#include "RenderFixture.h"

#include "render3d/direct3d/World3D.h"

#include <cmath>

using render3dtest::RecordingTest;

namespace
{
// A face as its three position indices and its flag byte; Object copies both into the mesh and
// into the renderer's face flags.
struct Face
{
    uint16_t p[3];
    uint8_t flags;
};

// Runs each case against the recording device with hardware on and the default 640 x 480 camera.
// Every helper writes straight into the arrays of the renderer that R answers.
class Direct3DMeshTest : public RecordingTest
{
protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        // Hardware is switched on before InitQuietly, so that initialisation already runs with it
        // on.
        CCore::GetCore()->SetHardware(true);
        InitQuietly();
        SetupDefaultCamera(camera, 640, 480);
    }
    // The context's Direct3D mesh renderer: positions, colours, cursors and lists set here are the
    // ones the member under test reads.
    CMeshRenderer& R() { return context->m_MeshRendererDirect3D; }

    // Position i at the view-space point, projected by the camera, with its clip code.
    void Position(uint16_t i, const C3DVector& view)
    {
        CMeshRenderer& r = R();
        // The view point is kept with w 0; the clippers cut edges in view space from it.
        r.cameraPositions[i] = {view.x, view.y, view.z, 0.0f};
        float s[4];
        camera.ProjectVertex(s, view);
        r.screenPositions[i] = {s[0], s[1], s[2], s[3]};
        // A point exactly on a plane gets neither code. With near 5, z 5 counts as inside while z
        // 4.999 counts as nearer.
        r.clipCodes[i] = uint8_t((view.z < camera.m_Near ? CLIPCODE_NEAR : 0) |
                                 (view.z > camera.m_Far ? CLIPCODE_FAR : 0));
    }

    // The mesh of the faces in submeshes of the given counts; the colour index of each corner is
    // its position index; per-vertex colours, texture coordinates (corner k of face f: (f + k / 4,
    // f + k / 8)) and the renderer's cursors are set up.
    void Object(const std::vector<Face>& faces, const std::vector<uint16_t>& counts,
                std::vector<CRenderMaterial*> materials = {})
    {
        CMeshRenderer& r = R();
        // Counts, indices and corner vertices are rebuilt on each call, so a case may call Object
        // again with new faces.
        mesh.faceCount = uint32_t(faces.size());
        mesh.submeshCount = uint32_t(counts.size());
        mesh.submeshFaceCounts.assign(counts.begin(), counts.end());
        mesh.faceIndices.clear();
        for (const Face& f : faces)
            mesh.faceIndices.insert(mesh.faceIndices.end(), f.p, f.p + 3);
        // Corner vertices equal the position indices, so corner colours come from the same slot as
        // the position.
        mesh.cornerVertices.assign(mesh.faceIndices.begin(), mesh.faceIndices.end());
        // Pads the list with nulls to one entry per submesh; a submesh without its own entry has
        // no material.
        materials.resize(counts.size(), nullptr);
        mesh.m_Materials = materials;
        // Only the face capacity grows; position and vertex capacities are passed back unchanged.
        if (faces.size() > r.faceCapacity)
            r.Resize(r.positionCapacity, uint32_t(faces.size()), r.vertexCapacity, 0);
        for (size_t f = 0; f < faces.size(); ++f)
            r.faceFlags[f] = faces[f].flags;
        // The submission reads flags through this pointer, so it must point at the flags just
        // written.
        r.activeFaceFlags = r.faceFlags.data();
        // Only slots 0 to 63 get colours, so every position index used in a face must stay below
        // 64. Slot 2, for example, gives diffuse 0x80020406 and specular 0x40060402.
        for (uint32_t i = 0; i < 64; ++i)
        {
            r.diffuseColors[i] = 0x80000000u | i * 0x010203u;
            r.specularColors[i] = 0x40000000u | i * 0x030201u;
        }
        r.diffuse = r.diffuseColors.data();
        r.specular = r.specularColors.data();
        // Two coordinate sets per corner, the second the negation of the first. Corner 2 of face
        // 99, for example, gets u0 99.5 and u1 -99.5.
        tex[0].resize(faces.size() * 3);
        tex[1].resize(faces.size() * 3);
        for (size_t f = 0; f < faces.size(); ++f)
            for (int k = 0; k < 3; ++k)
            {
                tex[0][3 * f + k].Set(float(f) + k / 4.0f, float(f) + k / 8.0f);
                tex[1][3 * f + k].Set(-float(f) - k / 4.0f, -float(f) - k / 8.0f);
            }
        // The texture cursors start at face 0; the submission advances them three corners per
        // face.
        r.texCoords[0] = tex[0].data();
        r.texCoords[1] = tex[1].data();
        // Runs last, once the mesh's materials are assigned, so the renderer's list reflects them.
        r.PrepareMaterials(mesh, 0);
    }

    // Sets the cursors to face f, as the submission does before calling a clipper.
    void Cursors(size_t f)
    {
        CMeshRenderer& r = R();
        // Index, corner and texture cursors move three entries per face and the flag cursor one,
        // so face f starts at 3f and f.
        r.drawFaceIndices = mesh.faceIndices.data() + 3 * f;
        r.drawCornerVertices = mesh.cornerVertices.data() + 3 * f;
        r.drawFaceFlags = r.faceFlags.data() + f;
        r.texCoords[0] = tex[0].data() + 3 * f;
        r.texCoords[1] = tex[1].data() + 3 * f;
    }

    // Counts the render-state calls that set z-write; the cases take each one as one material
    // binding.
    size_t Bindings() const
    {
        size_t n = 0;
        for (const render3dtest::DeviceCall& c : device.calls)
            n += c.kind == render3dtest::CallKind::RenderState && c.type == D3DRENDERSTATE_ZWRITEENABLE;
        return n;
    }

    CCamera camera;
    CRenderMesh mesh;
    std::vector<CTexCoord> tex[2];
};

// The table's expectations: bits 0x60000 move down to components 0x3 and bits 0x3 move up to 0xC,
// with 0x2 only alongside 0x1. Any of 0x4, 0x200, 0x400 or 0x800 gives 0. Bits 0x80000, 0x700000
// and 0x1000000 change nothing.
TEST(Direct3DKeys, EveryValueOutsideTheElevenKeysTakesThePlainMember)
{
    const struct
    {
        uint32_t flags, components;
    } cases[] = {
        {0x0, 0x0},
        {0x20000, 0x1},
        {0x40000, 0x2},
        {0x60000, 0x3},
        {0x1, 0x4},
        {0x20001, 0x5},
        {0x40001, 0x6},
        {0x60001, 0x7},
        {0x3, 0xC},
        {0x20003, 0xD},
        {0x40003, 0xE},
        {0x60003, 0xF},
        {0x20201, 0x0},
        {0x2, 0x0},
        {0x60001 | 0x400, 0},
        {0x20001 | 0x800, 0},
        {0x7, 0x0},
        {0x60003 | 0x700000, 0xF},
        {0x1 | 0x1000000, 0x4},
        {0x80000 | 0x3, 0xC},
    };
    // Prints the flags in hex on a mismatch.
    for (const auto& c : cases)
        EXPECT_EQ(Direct3DKeyComponents(c.flags), c.components) << std::hex << c.flags;
}

// Covers the order in which the material list is filled: object override, then per-submesh array,
// then the mesh's own materials. Flagged materials are copied, and the list always ends in a null.
TEST_F(Direct3DMeshTest, TheMaterialListTakesOverridesCopiesAndTheClosingNull)
{
    CRenderMaterial plain = Material(0, nullptr), copied = Material(MATERIAL_OBJECT_COPY, nullptr);
    copied.m_Name = "copied";
    CMeshRenderer& r = R();

    CRenderMesh none;
    // A mesh with no submesh still gets the closing null.
    r.PrepareMaterials(none, 0);
    EXPECT_EQ(r.materials, std::vector<const CRenderMaterial*>{nullptr}) << "no submesh: only the closing null";

    CRenderMesh three;
    three.submeshCount = 3;
    three.m_Materials = {&plain, nullptr, &copied};
    r.materialOverride = &copied;
    // A flagged override is copied once and that one copy serves every submesh.
    r.PrepareMaterials(three, 0);
    ASSERT_EQ(r.m_MaterialCopies.size(), 1u) << "one copy under an object override";
    const CRenderMaterial* copy = &r.m_MaterialCopies.back();
    EXPECT_EQ(copy->m_Name, "copied");
    EXPECT_EQ(r.materials, (std::vector<const CRenderMaterial*>{copy, copy, copy, nullptr}));

    r.materialOverride = &plain;
    // A plain override is used as it stands; no copy is added, which the later count of three
    // relies on.
    r.PrepareMaterials(three, 0);
    EXPECT_EQ(r.materials, (std::vector<const CRenderMaterial*>{&plain, &plain, &plain, nullptr}));

    r.materialOverride = nullptr;
    const CRenderMaterial* perSubmesh[3] = {&copied, &copied, nullptr};
    // The per-submesh array applies when there is no override: two flagged entries, two separate
    // copies, and its null stays null.
    r.submeshMaterials = perSubmesh;
    r.PrepareMaterials(three, 0);
    ASSERT_EQ(r.m_MaterialCopies.size(), 3u) << "two flagged entries, two copies; earlier copies stay";
    EXPECT_NE(r.materials[0], r.materials[1]);
    EXPECT_EQ(r.materials[0]->m_Name, "copied");
    EXPECT_EQ(r.materials[2], nullptr);
    EXPECT_EQ(r.materials[3], nullptr);

    r.submeshMaterials = nullptr;
    // With neither override nor array, the mesh's own list is used and its flagged third material
    // gives the fourth copy.
    r.PrepareMaterials(three, 0);
    ASSERT_EQ(r.materials.size(), 4u);
    EXPECT_EQ(r.materials[0], &plain);
    EXPECT_EQ(r.materials[1], nullptr) << "the second submesh has no material";
    EXPECT_NE(r.materials[2], &copied) << "the mesh's own flagged material is copied too";

    // Copies live through sprite drawing and go only when the next frame begins.
    context->BeginSpritePolygons(CRelativeTransform(), camera, nullptr);
    EXPECT_EQ(r.m_MaterialCopies.size(), 4u);
    context->BeginFrame();
    EXPECT_TRUE(r.m_MaterialCopies.empty());
    // Closes the frame opened just above.
    context->EndFrame();
}

TEST_F(Direct3DMeshTest, ASkippedFaceAdvancesEveryCursorAndDrawsNothing)
{
    for (uint16_t i = 0; i < 3; ++i)
        Position(i, C3DVector(float(i), float(i * i), 10.0f + i));
    CRenderMaterial m = Material(0, nullptr);
    // The second face also carries a near code but is still skipped: the skip flag wins over
    // clipping.
    Object({{{0, 1, 2}, FACE_SKIPPED}, {{0, 1, 2}, FACE_SKIPPED | CLIPCODE_NEAR}, {{2, 1, 0}, 0}}, {3}, {&m});
    // Key 0x60003 selects components 0xF, every attribute.
    R().DrawDirect3D(camera, mesh, 0x60003);
    CMeshRenderer& r = R();
    // Three faces visited: flags advance by 3 and the index, corner and texture cursors by 9,
    // skipped faces included.
    EXPECT_EQ(r.drawFaceFlags, r.faceFlags.data() + 3);
    EXPECT_EQ(r.drawFaceIndices, mesh.faceIndices.data() + 9);
    EXPECT_EQ(r.drawCornerVertices, mesh.cornerVertices.data() + 9);
    EXPECT_EQ(r.texCoords[0], tex[0].data() + 9);
    EXPECT_EQ(r.texCoords[1], tex[1].data() + 9);
    EXPECT_EQ(r.facesVisited, 3u);
    EXPECT_EQ(r.facesDrawn, 1u);
    const auto draws = device.Draws();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0]->vertices.size(), 3u) << "only the third face";
    // The first vertex is corner 0 of face 2, position 2, so its texture coordinates are (2, 2)
    // and (-2, -2).
    const CBatchVertex& v = draws[0]->vertices[0];
    EXPECT_EQ(v.x, r.screenPositions[2].x);
    EXPECT_EQ(v.rhw, r.screenPositions[2].w);
    EXPECT_EQ(v.diffuse, r.diffuseColors[2]) << "an untextured material leaves the diffuse alone";
    EXPECT_EQ(v.specular, r.specularColors[2]);
    EXPECT_EQ(v.u0, 2.0f);
    EXPECT_EQ(v.u1, -2.0f);
    EXPECT_EQ(draws[0]->format, BATCH_VERTEX_FORMAT);
    EXPECT_EQ(r.objectNumber, 0u);
    // The batch was flushed as the mesh finished, leaving its cursor at the start.
    EXPECT_EQ(context->BatchCount(), 0u);
}

TEST_F(Direct3DMeshTest, CrossingFacesGoToTheClipperNotTheBatch)
{
    // With near 5 and far 50000, position 0 is nearer, 1 and 2 are inside and 3 is beyond the far
    // plane.
    Position(0, C3DVector(0, 0, 2));
    Position(1, C3DVector(10, 0, 20));
    Position(2, C3DVector(0, 10, 20));
    Position(3, C3DVector(0, 10, 60000));
    // Both faces carry both codes, but only their real corners decide. The first has one near
    // corner (a quad, 6 vertices); the second has near, inside and far corners (a pentagon, 9
    // vertices).
    Object({{{0, 1, 2}, CLIPCODE_NEAR | CLIPCODE_FAR | 0x1}, {{0, 1, 3}, CLIPCODE_NEAR | CLIPCODE_FAR}}, {2});
    R().DrawDirect3D(camera, mesh, 0);
    const auto draws = device.Draws();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0]->vertices.size(), 6u + 9u) << "0x31: one corner cut (6); 0x30: N, F, I (9)";
    // The first vertex emitted is a cut on the near plane, so its rhw is 1 over the near distance.
    EXPECT_FLOAT_EQ(draws[0]->vertices[0].rhw, 1.0f / camera.m_Near);
    // Faces sent to the clipper count as drawn.
    EXPECT_EQ(R().facesDrawn, 2u);
}

TEST_F(Direct3DMeshTest, AHundredFacesMakeThreeHundredVerticesAndOneFlush)
{
    for (uint16_t i = 0; i < 3; ++i)
        Position(i, C3DVector(float(i), 1.0f, 10.0f));
    std::vector<Face> faces(100, Face{{0, 1, 2}, 0});
    CRenderMaterial m = Material(0, nullptr);
    Object(faces, {100}, {&m});
    // Key 0x20001 gives components 5.
    R().DrawDirect3D(camera, mesh, 0x20001);
    const auto draws = device.Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->vertices.size(), 300u);
    EXPECT_EQ(context->BatchCount(), 0u);
    // The last vertex is corner 2 of face 99: u0 is 99 + 2/4.
    EXPECT_EQ(draws[0]->vertices[299].u0, 99.5f);
}

TEST_F(Direct3DMeshTest, AFourBitAlphaTextureDefersItsSubmesh)
{
    // rhw 0.5, 0.25 and 0.25.
    camera.SetNear(1.0f);
    Position(0, C3DVector(0, 0, 2));
    Position(1, C3DVector(1, 0, 4));
    Position(2, C3DVector(0, 1, 4));
    CRenderMaterial m = Material(0, Texture(PF_A4R4G4B4));
    Object({{{0, 1, 2}, 0}, {{0, 1, 2}, 0}}, {2}, {&m});
    R().objectNumber = 0;
    R().drawTag = 77;
    R().DrawDirect3D(camera, mesh, 0x20001);
    // The A4R4G4B4 texture sends the whole submesh to the deferred lists, so nothing is drawn or
    // bound now.
    EXPECT_TRUE(device.Draws().empty());
    EXPECT_EQ(device.bound, nullptr) << "nothing bound now";
    const CMeshRenderer& r = R();
    ASSERT_EQ(r.m_DeferredPolygons.size(), 2u);
    const CDeferredPolygon& p = r.m_DeferredPolygons[1];
    EXPECT_EQ(p.m_nVertexCount, 3);
    // Polygon 1 starts after polygon 0's three vertices.
    EXPECT_EQ(p.m_nFirstVertex, 3u);
    EXPECT_EQ(p.m_nComponents, 5u);
    EXPECT_EQ(p.m_pMaterial, &m);
    // Without face tags the state key comes from the draw tag.
    EXPECT_EQ(p.m_nStateKey, 77u);
    EXPECT_EQ(p.m_fDepthKey, 0.33333334f) << "(0.5 + 0.25 + 0.25) x 0.33333334";
    ASSERT_EQ(r.m_DeferredVertices.size(), 6u);
    EXPECT_EQ(r.m_DeferredVertices[4].diffuse, r.diffuseColors[1]);
    EXPECT_EQ(r.m_DeferredVertices[4].specular, 0u) << "not carried: the default";
    // Vertex 4 is face 1, corner 1: position 1, u0 1 + 1/4. Components 5 carry diffuse and u0 but
    // not specular or u1, which stay at their defaults.
    EXPECT_EQ(r.m_DeferredVertices[4].u0, 1.25f);
    EXPECT_EQ(r.m_DeferredVertices[4].u1, 0.0f);
}

TEST_F(Direct3DMeshTest, TheConstantColourWinsOverThePerVertexDiffuse)
{
    for (uint16_t i = 0; i < 3; ++i)
        Position(i, C3DVector(float(i), 1.0f, 10.0f));
    Position(3, C3DVector(0, 0, 1));
    // Two submeshes without material: fallback colours 0x102030 apart.
    Object({{{0, 1, 2}, 0}, {{3, 1, 2}, CLIPCODE_NEAR}}, {1, 1});
    // Key 0x20000 gives components 1, the diffuse alone.
    R().DrawDirect3D(camera, mesh, 0x20000);
    const auto draws = device.Draws();
    ASSERT_EQ(draws.size(), 2u);
    const uint32_t first = draws[0]->vertices[0].diffuse;
    for (const CBatchVertex& v : draws[0]->vertices)
        EXPECT_EQ(v.diffuse, first);
    ASSERT_EQ(draws[1]->vertices.size(), 6u);
    for (const CBatchVertex& v : draws[1]->vertices)
        EXPECT_EQ(v.diffuse, first + 0x102030u) << "the clipped vertices take the constant colour too";
}

TEST_F(Direct3DMeshTest, KeyedModeBindsAtEachChangeOfKey)
{
    for (uint16_t i = 0; i < 3; ++i)
        Position(i, C3DVector(float(i), 1.0f, 10.0f));
    CRenderMaterial m = Material(0, nullptr);
    Object(std::vector<Face>(4, Face{{0, 1, 2}, 0}), {4}, {&m});
    const uint32_t keys[4] = {7, 7, 9, 9};
    // Face tags switch on keyed mode: keys 7, 7, 9, 9 give one binding and one draw for each run
    // of equal keys.
    R().faceTags = keys;
    R().DrawDirect3D(camera, mesh, 0);
    EXPECT_EQ(Bindings(), 2u);
    const auto draws = device.Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->vertices.size(), 6u);
    EXPECT_EQ(draws[1]->vertices.size(), 6u);
}

TEST_F(Direct3DMeshTest, KeyedModeDefersWithTheFaceKeys)
{
    for (uint16_t i = 0; i < 3; ++i)
        Position(i, C3DVector(float(i), 1.0f, 10.0f));
    // A colour material defers its faces.
    CRenderMaterial m = Material(MATERIAL_COLOR, nullptr);
    Object(std::vector<Face>(3, Face{{0, 1, 2}, 0}), {3}, {&m});
    const uint32_t keys[3] = {1, 2, 2};
    R().faceTags = keys;
    R().DrawDirect3D(camera, mesh, 0);
    EXPECT_TRUE(device.Draws().empty());
    ASSERT_EQ(R().m_DeferredPolygons.size(), 3u);
    // In keyed mode each deferred polygon takes its own face's tag, not the draw tag.
    EXPECT_EQ(R().m_DeferredPolygons[0].m_nStateKey, 1u);
    EXPECT_EQ(R().m_DeferredPolygons[2].m_nStateKey, 2u);
}

TEST_F(Direct3DMeshTest, AMemberWithoutDiffuseWritesOpaqueWhite)
{
    for (uint16_t i = 0; i < 3; ++i)
        Position(i, C3DVector(float(i), 1.0f, 10.0f));
    Position(3, C3DVector(0, 0, 1));
    for (int i = 0; i < 16; ++i)
        context->m_Batch[size_t(i)].diffuse = 0x12345678u;
    CRenderMaterial m = Material(0, nullptr); // untextured, no colour: both use bytes off
    Object({{{0, 1, 2}, 0}, {{3, 1, 2}, CLIPCODE_NEAR}}, {2}, {&m});
    // Key 0x1 gives components 4, texture 0 only, with no diffuse carried.
    R().DrawDirect3D(camera, mesh, 0x1);
    ASSERT_EQ(device.Draws().size(), 1u);
    for (const CBatchVertex& v : device.Draws()[0]->vertices)
        EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
}

TEST_F(Direct3DMeshTest, BrokenFacesAndShortFaceCountsAreLeftOut)
{
    for (uint16_t i = 0; i < 3; ++i)
        Position(i, C3DVector(float(i), 1.0f, 10.0f));
    // A NaN screen x on position 3 breaks the first face.
    R().screenPositions[3] = {NAN, 0.0f, 0.5f, 0.1f};
    // An infinite view point on position 4 breaks the crossing second face before it is clipped.
    R().cameraPositions[4] = {INFINITY, 0.0f, 1.0f, 0.0f};
    R().clipCodes[4] = CLIPCODE_NEAR;
    CRenderMaterial m = Material(0, nullptr);
    // The second submesh claims 40 faces but only one remains, so drawing stops at the mesh's face
    // count.
    Object({{{0, 1, 3}, 0}, {{4, 1, 2}, CLIPCODE_NEAR}, {{0, 1, 2}, 0}}, {2, 40}, {&m, &m});
    R().DrawDirect3D(camera, mesh, 0);
    const auto draws = device.Draws();
    ASSERT_EQ(draws.size(), 1u) << "the first submesh draws nothing";
    EXPECT_EQ(draws[0]->vertices.size(), 3u) << "the second stops at the face count";
    EXPECT_EQ(R().facesVisited, 3u);
    // Broken faces are still visited and still advance the cursors.
    EXPECT_EQ(R().drawFaceFlags, R().faceFlags.data() + 3);
}

TEST_F(Direct3DMeshTest, ASubmeshOfThirtyThousandFacesDrawsWhole)
{
    for (uint16_t i = 0; i < 3; ++i)
        Position(i, C3DVector(float(i), 1.0f, 10.0f));
    Position(3, C3DVector(0, 0, 1));
    std::vector<Face> faces(30000, Face{{0, 1, 2}, 0});
    // Crossing faces around the batch's end, so that one polygon is cut by the flush.
    for (size_t f = 21800; f < 21900; ++f)
        faces[f] = Face{{3, 1, 2}, CLIPCODE_NEAR};
    CRenderMaterial m = Material(0, nullptr);
    Object(faces, {30000}, {&m});
    R().DrawDirect3D(camera, mesh, 0);
    size_t total = 0;
    for (const render3dtest::DeviceCall* d : device.Draws())
    {
        // Each draw holds whole triangles and fits the batch, so a polygon cut by the flush is
        // split on a triangle boundary.
        EXPECT_EQ(d->vertices.size() % 3, 0u);
        EXPECT_LE(d->vertices.size(), size_t(BATCH_CAPACITY));
        total += d->vertices.size();
    }
    // 29900 plain faces of 3 vertices plus 100 clipped faces of 6 give 90300 vertices.
    EXPECT_EQ(total, 29900u * 3 + 100u * 6);
    EXPECT_EQ(device.Draws().size(), 2u);
    EXPECT_EQ(Bindings(), 1u) << "the binding holds across the flush";
}

// ---- Near and far clipping, called on one face.

class NearFarClip : public Direct3DMeshTest
{
protected:
    // The batch vertices appended by the member of the components for face 0.
    std::vector<CBatchVertex> Clip(uint32_t components)
    {
        Cursors(0);
        // Resets the batch cursor, so the returned vertices come from this face alone.
        context->m_pCursor = context->BatchStart();
        // Only these four instantiations can be called here; any other value fails the case.
        switch (components)
        {
        case 0x0:
            R().ClipNearFarDirect3D<0x0>(camera);
            break;
        case 0x3:
            R().ClipNearFarDirect3D<0x3>(camera);
            break;
        case 0x4:
            R().ClipNearFarDirect3D<0x4>(camera);
            break;
        case 0xF:
            R().ClipNearFarDirect3D<0xF>(camera);
            break;
        default:
            ADD_FAILURE() << components;
        }
        return std::vector<CBatchVertex>(context->BatchStart(), context->m_pCursor);
    }
};

TEST_F(NearFarClip, OneCornerNearerMakesSixBatchVerticesInWalkOrder)
{
    // Corner 0 at z 1 is nearer than 5; corners 1 and 2 are inside.
    Position(0, C3DVector(0, 0, 1));
    Position(1, C3DVector(10, 0, 21));
    Position(2, C3DVector(0, 10, 9));
    Object({{{0, 1, 2}, CLIPCODE_NEAR}}, {1});
    const std::vector<CBatchVertex> v = Clip(0xF);
    ASSERT_EQ(v.size(), 6u);
    // X(2-0), X(0-1), 1, then the fan's triangle (1, X(2-0), 2).
    const CVector4* s = R().screenPositions.data();
    EXPECT_FLOAT_EQ(v[0].rhw, 0.2f);
    EXPECT_FLOAT_EQ(v[0].z, 0.0f);
    EXPECT_FLOAT_EQ(v[1].rhw, 0.2f);
    EXPECT_EQ(v[2].x, s[1].x);
    EXPECT_EQ(v[3].x, s[1].x);
    EXPECT_EQ(v[4].x, v[0].x);
    EXPECT_EQ(v[5].x, s[2].x);
    // X(2-0): t = (5 - 9) / (1 - 9) = 0.5 from corner 2 to corner 0: view (0, 5, 5).
    EXPECT_FLOAT_EQ(v[0].y, 5.0f * camera.m_FocalY / 5.0f + camera.m_CenterY);
    EXPECT_FLOAT_EQ(v[0].x, camera.m_CenterX);
    // X(0-1): t = 0.2 from 0 to 1: view (2, 0, 5).
    EXPECT_FLOAT_EQ(v[1].x, 2.0f * camera.m_FocalX / 5.0f + camera.m_CenterX);
    // The u0 values along 0-1 are 0 and 0.25, and 0.2 of the way gives 0.05.
    EXPECT_FLOAT_EQ(v[1].u0, 0.05f);
    // Colours: uncut corners exactly, new ones interpolated and packed.
    EXPECT_EQ(v[2].diffuse, R().diffuseColors[1]);
    EXPECT_EQ(v[2].specular, R().specularColors[1]);
    EXPECT_EQ(v[5].diffuse, R().diffuseColors[2]);
    CColor a, b;
    ArgbToColor(R().diffuseColors[2], a);
    ArgbToColor(R().diffuseColors[0], b);
    EXPECT_EQ(v[0].diffuse, ColorToArgb(a.Add(b.Sub(a).Scale(0.5f))));
    // The u1 values are -0.5 at corner 2 and 0 at corner 0, and halfway gives -0.25.
    EXPECT_EQ(v[0].u1, -0.25f);
}

TEST_F(NearFarClip, ThePolygonSizesOfTheCornerClasses)
{
    const float N = 1.0f, I = 100.0f, F = 90000.0f;
    const struct
    {
        float z[3];
        size_t vertices;
    } cases[] = {
        {{I, I, I}, 3}, {{F, I, I}, 6}, {{I, I, N}, 6}, {{N, N, I}, 3}, {{F, I, F}, 3}, {{N, F, I}, 9},
        {{I, F, N}, 9}, {{N, N, F}, 6}, {{F, N, F}, 6}, {{N, N, N}, 0}, {{F, F, F}, 0},
    };
    for (const auto& c : cases)
    {
        for (uint16_t k = 0; k < 3; ++k)
            Position(k, C3DVector(float(k), float(k * k), c.z[k]));
        Object({{{0, 1, 2}, CLIPCODE_NEAR | CLIPCODE_FAR}}, {1});
        const std::vector<CBatchVertex> v = Clip(0x0);
        ASSERT_EQ(v.size(), c.vertices) << c.z[0] << " " << c.z[1] << " " << c.z[2];
        for (const CBatchVertex& x : v)
        {
            // Key 0 carries no diffuse, so every vertex gets opaque white.
            EXPECT_EQ(x.diffuse, 0xFFFFFFFFu);
            // Cuts land on the planes, so every rhw stays between 1/far and 1/near, within a small
            // tolerance.
            EXPECT_GE(x.rhw, 1.0f / camera.m_Far * 0.999f);
            EXPECT_LE(x.rhw, 1.0f / camera.m_Near * 1.001f);
        }
    }
}

TEST_F(NearFarClip, NewVerticesLieOnThePlanesAndCornersOnAPlaneStay)
{
    Position(0, C3DVector(0, 0, 1));
    Position(1, C3DVector(4, 0, 100000));
    Position(2, C3DVector(0, 4, 100));
    Object({{{0, 1, 2}, CLIPCODE_NEAR | CLIPCODE_FAR}}, {1});
    std::vector<CBatchVertex> v = Clip(0x4);
    ASSERT_EQ(v.size(), 9u);
    // Polygon: X(near, 2-0), X(near, 0-1), X(far, 0-1), X(far, 1-2), corner 2.
    EXPECT_FLOAT_EQ(v[0].rhw, 1.0f / 5.0f);
    EXPECT_NEAR(v[0].z, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(v[1].rhw, 1.0f / 5.0f);
    EXPECT_FLOAT_EQ(v[2].rhw, 1.0f / 50000.0f);
    EXPECT_NEAR(v[2].z, 1.0f, 1e-6f);

    // A corner exactly on the near plane is inside: the polygon repeats it.
    Position(0, C3DVector(0, 0, 5));
    Position(1, C3DVector(4, 0, 2));
    Position(2, C3DVector(0, 4, 100));
    Object({{{0, 1, 2}, CLIPCODE_NEAR}}, {1});
    v = Clip(0x0);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].x, R().screenPositions[0].x) << "corner 0 itself";
    EXPECT_FLOAT_EQ(v[1].x, v[0].x) << "the cut of 0-1 falls on corner 0 (t = 0)";
    EXPECT_FLOAT_EQ(v[1].y, v[0].y);
}

TEST_F(NearFarClip, TheConstantColourAndConstantAlphaRules)
{
    Position(0, C3DVector(0, 0, 1));
    Position(1, C3DVector(10, 0, 21));
    Position(2, C3DVector(0, 10, 9));
    Object({{{0, 1, 2}, CLIPCODE_NEAR}}, {1});
    context->SetConstantColor(0x11223344u);
    context->m_bUseConstantColor = 1;
    for (const CBatchVertex& v : Clip(0x3))
        EXPECT_EQ(v.diffuse, 0x11223344u);
    context->m_bUseConstantColor = 0;
    context->m_bUseConstantAlpha = 1;
    const std::vector<CBatchVertex> v = Clip(0x3);
    // With constant alpha only, the vertex keeps its own RGB and takes the constant's top byte
    // 0x11.
    EXPECT_EQ(v[2].diffuse, (R().diffuseColors[1] & 0xFFFFFF) | 0x11000000u);
    for (const CBatchVertex& x : v)
        EXPECT_EQ(x.diffuse >> 24, 0x11u);
}

// ---- Deferred clipping, called on one face.

class DeferredClip : public Direct3DMeshTest
{
protected:
    const CDeferredPolygon& Clip(uint32_t components, const CRenderMaterial* m = nullptr, uint32_t key = 0)
    {
        Cursors(0);
        // Only 0x2 and 0xF are instantiated here; every other value goes to 0xF.
        if (components == 0x2)
            R().ClipDeferredDirect3D<0x2>(camera, m, key);
        else
            R().ClipDeferredDirect3D<0xF>(camera, m, key);
        // The polygon just appended is the last one in the list.
        return R().m_DeferredPolygons.back();
    }
    const CDeferredVertex& V(const CDeferredPolygon& p, int i) const
    {
        // A polygon's vertices sit at m_nFirstVertex onward in the shared vertex list.
        return context->m_MeshRendererDirect3D.m_DeferredVertices[p.m_nFirstVertex + size_t(i)];
    }
};

TEST_F(DeferredClip, OneCornerNearerGivesFourVertices)
{
    Position(0, C3DVector(0, 0, 1));
    Position(1, C3DVector(10, 0, 21));
    Position(2, C3DVector(0, 10, 9));
    Object({{{0, 1, 2}, CLIPCODE_NEAR | 0x2}}, {1});
    CRenderMaterial m = Material(0, nullptr);
    R().objectNumber = 5;
    const CDeferredPolygon& p = Clip(0xF, &m, 33);
    // The deferred quad stays whole, not fanned: 4 vertices.
    EXPECT_EQ(p.m_nVertexCount, 4);
    // The face's clip flags are stored unchanged, the extra 0x2 bit included.
    EXPECT_EQ(p.m_nClipFlags, uint32_t(CLIPCODE_NEAR | 0x2));
    EXPECT_EQ(p.m_nComponents, 0xFu);
    EXPECT_EQ(p.m_pMaterial, &m);
    EXPECT_EQ(p.m_nStateKey, 33u);
    EXPECT_EQ(p.m_nObjectNumber, 5u);
    EXPECT_FLOAT_EQ(V(p, 0).rhw, 0.2f);
    EXPECT_FLOAT_EQ(V(p, 1).rhw, 0.2f);
    EXPECT_EQ(V(p, 2).x, R().screenPositions[1].x);
    EXPECT_EQ(V(p, 3).x, R().screenPositions[2].x);
    EXPECT_EQ(V(p, 2).diffuse, R().diffuseColors[1]) << "an uncut corner keeps its colours exactly";
    EXPECT_EQ(V(p, 3).specular, R().specularColors[2]);
    const float sum = ((0.2f + 0.2f) + R().screenPositions[1].w) + R().screenPositions[2].w;
    // The depth key is the mean rhw: the two near cuts at 0.2 plus the rhw of corners 1 and 2,
    // divided by 4.
    EXPECT_EQ(p.m_fDepthKey, sum / 4.0f);
    // X(2-0) interpolated from the inside corner 2 towards corner 0.
    EXPECT_FLOAT_EQ(V(p, 0).u0, 2.0f / 4.0f * 0.5f);
}

TEST_F(DeferredClip, TwoCornersBeyondTheFarPlaneGiveThreeVertices)
{
    Position(0, C3DVector(0, 0, 60000));
    Position(1, C3DVector(10, 0, 70000));
    Position(2, C3DVector(0, 10, 100));
    Object({{{0, 1, 2}, CLIPCODE_FAR}}, {1});
    // Components 0x2 carry specular only.
    const CDeferredPolygon& p = Clip(0x2);
    ASSERT_EQ(p.m_nVertexCount, 3);
    EXPECT_FLOAT_EQ(V(p, 0).rhw, 1.0f / 50000.0f);
    EXPECT_FLOAT_EQ(V(p, 1).rhw, 1.0f / 50000.0f);
    EXPECT_EQ(V(p, 2).x, R().screenPositions[2].x);
    EXPECT_EQ(V(p, 2).diffuse, 0xFFFFFFFFu) << "the Specular member leaves the diffuse default";
    EXPECT_EQ(V(p, 2).specular, R().specularColors[2]);
}

TEST_F(DeferredClip, AFaceCrossingBothPlanesIsCutAtTheNearPlaneOnly)
{
    Position(0, C3DVector(0, 0, 1));
    Position(1, C3DVector(10, 0, 60000));
    Position(2, C3DVector(0, 10, 100));
    Object({{{0, 1, 2}, CLIPCODE_NEAR | CLIPCODE_FAR}}, {1});
    const CDeferredPolygon& p = Clip(0xF);
    ASSERT_EQ(p.m_nVertexCount, 4);
    // The deferred clipper cuts the near plane alone, so the far corner survives with z above 1.
    EXPECT_GT(V(p, 2).z, 1.0f) << "corner 1 beyond the far plane stays";
}

TEST_F(Direct3DMeshTest, ADeferredCrossingFaceReachesTheDeferredClipper)
{
    Position(0, C3DVector(0, 0, 1));
    Position(1, C3DVector(10, 0, 21));
    Position(2, C3DVector(0, 10, 9));
    CRenderMaterial m = Material(MATERIAL_COLOR, nullptr);
    Object({{{0, 1, 2}, CLIPCODE_NEAR}}, {1}, {&m});
    // Key 0x20000 gives components 1. The crossing face in a deferring submesh goes to the
    // deferred clipper, not the batch one.
    R().DrawDirect3D(camera, mesh, 0x20000);
    ASSERT_EQ(R().m_DeferredPolygons.size(), 1u);
    EXPECT_EQ(R().m_DeferredPolygons[0].m_nVertexCount, 4);
    EXPECT_EQ(R().m_DeferredPolygons[0].m_nComponents, 1u);
}

// ---- The hardware frame.

TEST_F(Direct3DMeshTest, TheHardwareFrameOpensAndClosesTheScene)
{
    CRenderMaterial m = Material(MATERIAL_COLOR, nullptr);
    // A leftover polygon and a part-filled batch show that BeginFrame resets both.
    R().m_DeferredPolygons.push_back(CDeferredPolygon{});
    context->m_pCursor = context->BatchStart() + 6;
    context->BeginFrame();
    EXPECT_EQ(context->m_pCursor, context->BatchStart());
    EXPECT_TRUE(R().m_DeferredPolygons.empty());
    EXPECT_EQ(context->m_States.m_bZBuffer, 1);
    ASSERT_FALSE(device.calls.empty());
    // The scene is opened by the first device call.
    EXPECT_EQ(device.calls[0].kind, render3dtest::CallKind::BeginScene);

    // No deferred polygon: one flush of what the objects left, then the end of the scene.
    device.ClearCalls();
    context->m_pCursor = context->BatchStart() + 3;
    context->EndFrame();
    // Leftover batch vertices are drawn, the scene ends, and two render states are set to 0, in
    // that order.
    const std::vector<std::string> ending = {"draw 3", "end", "render 14=0", "render 7=0"};
    EXPECT_EQ(Calls(), ending);

    // Deferred polygons are drawn before the end, and stay in the lists until the next frame.
    for (uint16_t i = 0; i < 3; ++i)
        Position(i, C3DVector(float(i), 1.0f, 10.0f));
    Object({{{0, 1, 2}, 0}}, {1}, {&m});
    device.ClearCalls();
    context->BeginFrame();
    // The colour material defers, so nothing reaches the device before EndFrame.
    R().DrawDirect3D(camera, mesh, 0);
    EXPECT_TRUE(device.Draws().empty());
    device.ClearCalls();
    context->EndFrame();
    const std::vector<std::string> calls = Calls();
    ASSERT_GE(calls.size(), 5u);
    // Deferred polygons are drawn before the same four closing calls.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()), ending);
    // EndFrame leaves the deferred list in place; only BeginFrame clears it.
    EXPECT_EQ(R().m_DeferredPolygons.size(), 1u);
}
} // namespace
