// Per-vertex lighting, texture coordinates and fog of the geometry stage, on small meshes loaded
// by the world loader, with colours computed by hand.
#include "GeometryFixture.h"

#include "math3d/SqrtTables.h"

#include <cmath>
#include <functional>
#include <limits>

using render3dtest::GeometryTest;
using render3dtest::MeshDesc;

namespace
{
// These flags mark a rigid object with geometry, box test and diffuse lighting; the lighting tests
// pass the same value to PrepareLights and ComputeDiffuse.
constexpr uint32_t kRigidLit = RENDER_GEOMETRY | RENDER_BOX_TEST | RENDER_DIFFUSE;

// A triangle in the plane z = 0 at (0, 0, 0), (10, 0, 0), (0, 10, 0), its normals along -z.
MeshDesc Flat()
{
    MeshDesc d;
    d.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    d.faces = {0, 1, 2};
    return d;
}

// Returns the byte of colour at the given shift: 0 is blue, 8 green and 16 red in the packed
// colours checked here.
int Channel(uint32_t colour, int shift) { return int((colour >> shift) & 0xFF); }

struct LightSetup
{
    // With the defaults, a0 is 1, a1 and a2 are 0, the cone cosine is 1, the exponent is 1 and the
    // orientation is the default one; a point light 100 away then gives the full 127 at the first
    // vertex.
    LightSetup(uint32_t f, const C3DVector& p, float c0 = 1.0f, float c1 = 0.0f, float c2 = 0.0f, float cc = 1.0f,
               float e = 1.0f, const CQuaternion& q = CQuaternion())
        : flags(f), position(p), a0(c0), a1(c1), a2(c2), cone(cc), exponent(e), orientation(q)
    {
    }
    uint32_t flags;
    C3DVector position;
    float a0, a1, a2;
    float cone, exponent;
    CQuaternion orientation;
};

void Apply(CLight& light, const LightSetup& s)
{
    // Both light colours are white with alpha 0, so each expected channel is the material's 0.5 ×
    // 255 = 127.5 times the light's factor, truncated.
    light.m_nKindFlags = s.flags;
    light.m_Diffuse.Set(1.0f, 1.0f, 1.0f, 0.0f);
    light.m_Specular.Set(1.0f, 1.0f, 1.0f, 0.0f);
    light.m_Frame.SetPosition(RootFrame, s.position);
    light.m_Frame.SetOrientation(RootFrame, s.orientation);
    // a0 lands in m_fRange, which the table uses as the constant divisor term for attenuated
    // lights and as the range start for ranged ones; a1 and a2 go into the two attenuation fields.
    light.m_fRange = s.a0;
    light.m_fAttenuation1 = s.a1;
    light.m_fAttenuation2 = s.a2;
    light.m_fConeCosine = s.cone;
    light.m_fExponent = s.exponent;
}

class LightingTest : public GeometryTest
{
  protected:
    void SetUp() override
    {
        GeometryTest::SetUp();
        material.m_Color1.Set(0.5f, 0.5f, 0.5f, 0.0f); // diffuse: 127.5 per channel under a white light
        material.m_Color4.Set(1.0f, 1.0f, 1.0f, 0.0f); // specular
        material.m_fParam1 = 50.0f;                      // specular power
    }

    // The flat triangle's world, a renderer with the material, its three positions used.
    CRenderNode& FlatObject()
    {
        // The renderer gets the one material, and every position is marked CLIPCODE_USED, the mark
        // ComputeDiffuse checks before writing a vertex; EmissiveAmbientAndTheObjectsOwnColours
        // clears it at the end to show this.
        AddMesh("Flat", Flat());
        CRenderNode& node = Node(Load(), "Flat");
        r.materials = {&material};
        for (int i = 0; i < 3; ++i)
            r.clipCodes[i] = CLIPCODE_USED;
        r.activeFaceFlags = r.faceFlags.data();
        return node;
    }

    // The capacities are 2048 positions and faces and 16 lights; one renderer is reused by every
    // case of a test.
    CMeshRenderer r{2048, 2048, 16};
    CRenderMaterial material;
};

// A spot's cosine at the first vertex for a light 100 in front of it, as the lighting computes it.
float SpotCosineAtOrigin()
{
    // Using FastSqrt rather than std::sqrt keeps this value equal to the lighting's own cosine at
    // (0, 0, 0). That puts the spot-at-its-cone case exactly on the boundary.
    const float D = FastSqrt(10000.0f);
    return -1.0f * (-100.0f / D);
}
} // namespace

TEST_F(LightingTest, EveryLightKindAndAttenuationOfTheDiffuseTable)
{
    const CQuaternion turned = CQuaternion().Set(0, 1, 0, 0); // shines along -z: faces the light's back
    // The light at (0, 0, -100) is 100 from (0, 0, 0) and √10100 ≈ 100.5 from (10, 0, 0), where
    // the cosine to the normal is c = 100 / 100.5 ≈ 0.995.
    struct Case
    {
        const char* name;
        std::vector<LightSetup> lights;
        int v0, v1; // each colour channel at (0, 0, 0) and at (10, 0, 0)
    } cases[] = {
        {"directional", {{0x2, {0, 0, -100}}}, 127, 127},
        {"point lit per object", {{0x4, {0, 0, -100}}}, 127, 127},
        {"point", {{0x8, {0, 0, -100}}}, 127, 126},
        {"spot", {{0x10, {0, 0, -100}, 1, 0, 0, 0.5f, 4.0f}}, 127, 124},
        {"spot exactly at its cone", {{0x10, {0, 0, -100}, 1, 0, 0, SpotCosineAtOrigin(), 4.0f}}, 0, 0},
        {"point, constant term folded", {{0x1008, {0, 0, -100}, 2.0f}}, 63, 63},
        {"point, linear", {{0x3008, {0, 0, -100}, 1.0f, 0.01f}}, 63, 63},
        {"point, quadratic", {{0x5008, {0, 0, -100}, 1.0f, 0, 0.0001f}}, 63, 63},
        {"point, all three", {{0x7008, {0, 0, -100}, 0.5f, 0.005f, 0.00005f}}, 85, 84},
        {"spot, constant term folded", {{0x1010, {0, 0, -100}, 2.0f, 0, 0, 0.5f, 4.0f}}, 63, 62},
        {"spot, linear", {{0x3010, {0, 0, -100}, 1.0f, 0.01f, 0, 0.5f, 4.0f}}, 63, 62},
        {"spot, quadratic", {{0x5010, {0, 0, -100}, 1.0f, 0, 0.0001f, 0.5f, 4.0f}}, 63, 61},
        {"per object, linear", {{0x3004, {0, 0, -100}, 1.0f, 0.01f}}, 63, 63},
        {"ranged point halfway", {{0x20000008, {0, 0, -100}, 50.0f, 150.0f}}, 63, 62},
        {"ranged point past its end", {{0x20000008, {0, 0, -100}, 50.0f, 99.0f}}, 0, 0},
        {"ranged point before its start", {{0x20000008, {0, 0, -100}, 200.0f, 300.0f}}, 127, 126},
        {"ranged spot", {{0x20000010, {0, 0, -100}, 0, 200.0f, 0.9f, 0.5f}}, 63, 62},
        {"switched off", {{0x10000008, {0, 0, -100}}}, 0, 0},
        {"behind the face", {{0x8, {0, 0, 100}}}, 0, 0},
        {"directional from behind", {{0x2, {0, 0, -100}, 1, 0, 0, 1, 1, turned}}, 0, 0},
        {"attenuation of no light: a divisor of 0", {{0x3008, {0, 0, -100}, 0.0f, 0.0f, 0.0f}}, 0, 0},
        {"attenuation of no light: a negative divisor", {{0x3004, {0, 0, -100}, -2.0f, 0.01f}}, 0, 0},
        // A cone cosine below 0 takes in directions behind the spot: no light there, and the
        // directional light beside it still counts.
        {"spot behind itself", {{0x10, {100, 0, -10}, 1, 0, 0, -0.5f, 1.5f, turned}, {0x2, {0, 0, -100}}}, 127, 127},
    };
    // The attenuated values fit 127.5 divided by a0 + a1·d + a2·d². At d = 100, the sums 2 + 0 +
    // 0, then 1 + 0.01·100, then 1 + 0.0001·100² all give 2 and so 63, while 0.5 + 0.5 + 0.5 = 1.5
    // gives 85.
    CRenderNode& node = FlatObject();
    // Point and spot lights drop at (10, 0, 0): 127.5·c ≈ 126.9 gives the point's 126, and
    // 127.5·c·c^4 ≈ 124.4 fits the spot with exponent 4. Directional and per-object lights stay at
    // 127 on both corners.
    for (const Case& c : cases)
    {
        // The ranged values fit a linear fall from a0 to a1. With d = 100, a range of 50 to 150
        // gives (150 - 100) / 100 = 0.5 and so 63, an end of 99 gives 0, and a start of 200 leaves
        // the full 127.
        std::vector<CLight> lights(c.lights.size());
        // Lights are cleared and added again for each case from a vector that lives only for that
        // case, so PrepareLights sees only the current case's lights.
        r.ClearLights();
        for (size_t i = 0; i < lights.size(); ++i)
        {
            Apply(lights[i], c.lights[i]);
            r.AddLight(&lights[i]);
        }
        r.PrepareLights(camera, node.m_Frame, *node.m_pMesh, kRigidLit);
        // With the object's own colours cleared, ComputeDiffuse works from the table's lights; the
        // emissive test shows a set pointer changing the result.
        r.diffuse = nullptr;
        uint32_t* colours = r.ComputeDiffuse(camera, node.m_Frame, *node.m_pMesh, kRigidLit);
        ASSERT_EQ(colours, r.diffuseColors.data());
        // The white lights and grey material make red, green and blue equal, and EXPECT_NEAR
        // allows one step of rounding on each.
        for (int shift : {0, 8, 16})
        {
            EXPECT_NEAR(Channel(colours[0], shift), c.v0, 1) << c.name;
            EXPECT_NEAR(Channel(colours[1], shift), c.v1, 1) << c.name;
        }
        EXPECT_EQ(colours[0] >> 24, 0u) << c.name;
    }
}

TEST_F(LightingTest, EmissiveAmbientAndTheObjectsOwnColours)
{
    CRenderNode& node = FlatObject();
    material.m_Color2.Set(0.2f, 0.4f, 1.0f, 1.0f); // emissive
    material.m_Color3.Set(1.0f, 0.5f, 0.0f, 0.0f); // ambient
    // Without lights the emissive colour is packed as it is.
    r.PrepareLights(camera, node.m_Frame, *node.m_pMesh, kRigidLit);
    // Multiplying 0.2, 0.4 and 1.0 by 255 gives 0x33, 0x66 and 0xFF, and an alpha of 1.0 packs as
    // 0xFF.
    EXPECT_EQ(r.ComputeDiffuse(camera, node.m_Frame, *node.m_pMesh, kRigidLit)[0], 0xFF3366FFu);
    // An ambient light adds material ambient x light ambient x 255.
    CLight ambient;
    ambient.m_nKindFlags = 0x1;
    ambient.m_Ambient.Set(0.2f, 0.2f, 0.2f, 0.0f);
    r.AddLight(&ambient);
    r.PrepareLights(camera, node.m_Frame, *node.m_pMesh, kRigidLit);
    // Red becomes 51 + 1.0·0.2·255 = 102 (0x66); green becomes 102 + 0.5·0.2·255 = 127.5,
    // truncated to 0x7F; blue stays 255 + 0 = 0xFF.
    EXPECT_EQ(r.ComputeDiffuse(camera, node.m_Frame, *node.m_pMesh, kRigidLit)[0], 0xFF667FFFu);
    // The object's own colours replace the emissive term.
    std::vector<uint32_t> own(3, 0x00102030);
    r.diffuse = own.data();
    // From the own channels 0x10, 0x20 and 0x30 (16, 32, 48), the ambient light adds 51, 25.5 and
    // 0, giving 0x43, 0x39 and 0x30; the alpha 0 also comes from the own colour.
    EXPECT_EQ(r.ComputeDiffuse(camera, node.m_Frame, *node.m_pMesh, kRigidLit)[0], 0x00433930u);
    // Vertices no kept face uses are left alone.
    r.diffuseColors[2] = 0x12345678;
    // Without CLIPCODE_USED, vertex 2 is passed over and its slot keeps the value written above.
    r.clipCodes[2] = 0;
    r.ComputeDiffuse(camera, node.m_Frame, *node.m_pMesh, kRigidLit);
    EXPECT_EQ(r.diffuseColors[2], 0x12345678u);
}

TEST_F(LightingTest, PackingTruncatesAndClamps)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Channels are truncated and clamped to 0..255: 300.7 becomes 0xFF, -3 becomes 0 and 12.9
    // becomes 0x0C. Alpha goes to the top byte and red to bits 16 to 23.
    EXPECT_EQ(PackLightColor(CColor{300.7f, -3.0f, 12.9f, 255.0f}), 0xFFFF000Cu);
    // NaN packs as 0 in both red and alpha, 1e30 clamps green to 0xFF, and -1e30 clamps blue to 0.
    EXPECT_EQ(PackLightColor(CColor{nan, 1e30f, -1e30f, nan}), 0x0000FF00u);
}

TEST_F(LightingTest, SpecularHighlights)
{
    CRenderNode& node = FlatObject();
    CLight light;
    Apply(light, {0x108, {0, 0, -100}});
    r.AddLight(&light);
    // The eye sits at the light's position, straight in front of the first vertex.
    r.eyePosition = C3DVector(0, 0, -100);
    const uint32_t flags = kRigidLit | RENDER_SPECULAR;
    r.PrepareLights(camera, node.m_Frame, *node.m_pMesh, flags);
    uint32_t* s = r.ComputeSpecular(camera, node.m_Frame, *node.m_pMesh, flags);
    ASSERT_EQ(s, r.specularColors.data());
    // Straight on: g = 1. At (10, 0, 0): g = 100 / sqrt(10100), g^50 = 0.78.
    EXPECT_NEAR(Channel(s[0], 0), 255, 1);
    EXPECT_NEAR(Channel(s[1], 0), 198, 2);
    // Light and eye on the far side of the face: nothing.
    r.eyePosition = C3DVector(0, 0, 100);
    // Both light and eye move to z = 100, on the side away from the face's -z normal.
    Apply(light, {0x108, {0, 0, 100}});
    r.PrepareLights(camera, node.m_Frame, *node.m_pMesh, flags);
    EXPECT_EQ(r.ComputeSpecular(camera, node.m_Frame, *node.m_pMesh, flags)[0], 0u);
}

TEST_F(LightingTest, ARangedSpotKeepsItsRangeWhenItAlsoMakesHighlights)
{
    CRenderNode& node = FlatObject();
    CLight light;
    // These are the flags and values of the table's ranged spot. ComputeSpecular runs before
    // ComputeDiffuse, and the expected 63 matches that table case, so the highlight pass must
    // leave the range as it was.
    Apply(light, {0x20000110, {0, 0, -100}, 0, 200.0f, 0.9f, 0.5f});
    r.AddLight(&light);
    const uint32_t flags = kRigidLit | RENDER_SPECULAR;
    r.PrepareLights(camera, node.m_Frame, *node.m_pMesh, flags);
    r.ComputeSpecular(camera, node.m_Frame, *node.m_pMesh, flags);
    const uint32_t* d = r.ComputeDiffuse(camera, node.m_Frame, *node.m_pMesh, flags);
    EXPECT_NEAR(Channel(d[0], 0), 63, 1);
}

TEST_F(LightingTest, EmptyRangesStoreNoInfiniteValues)
{
    CRenderNode& node = FlatObject();
    CLight point, spot;
    // The ranges 50 to 50 and 0 to 0 have no width; the stored values must stay finite, and a
    // light 100 away then adds nothing to the three colour channels.
    Apply(point, {0x20000008, {0, 0, -100}, 50.0f, 50.0f});
    Apply(spot, {0x20000010, {0, 0, -100}, 0, 0, 0.5f, 0.5f});
    r.AddLight(&point);
    r.AddLight(&spot);
    r.PrepareLights(camera, node.m_Frame, *node.m_pMesh, kRigidLit);
    ASSERT_EQ(r.lightRecords.size(), 2u);
    EXPECT_TRUE(std::isfinite(r.lightRecords[0].attenuation[2]));
    EXPECT_TRUE(std::isfinite(r.lightRecords[1].exponent));
    EXPECT_TRUE(std::isfinite(r.lightRecords[1].rangeScale));
    EXPECT_EQ(r.ComputeDiffuse(camera, node.m_Frame, *node.m_pMesh, kRigidLit)[0] & 0xFFFFFF, 0u);
}

TEST_F(LightingTest, DeformableObjectsAreLitInCameraSpaceWithSmoothedNormals)
{
    MeshDesc d;
    // The first face lies at z = 100 with normals (0, 0, -1). The second runs through vertices 1,
    // 3 and 2 with normals (0, 1, 0), so vertices 1 and 2 are shared and smoothed, while vertex 0
    // keeps only its own corner.
    d.vertices = {{0, 0, 100}, {10, 0, 100}, {0, -10, 100}, {10, -10, 130}};
    d.faces = {0, 1, 2, 1, 3, 2};
    d.cornerNormals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    AddMesh("Skin", d);
    CRenderNode& node = Node(Load(), "Skin");
    const CMesh& mesh = *node.m_pMesh;
    r.materials = {&material};
    CLight light;
    Apply(light, {0x8, {0, 0, 0}});
    r.AddLight(&light);
    const uint32_t flags = RENDER_GEOMETRY | RENDER_DEFORMABLE | RENDER_DIFFUSE;
    // Transform comes before PrepareLights and ComputeDiffuse, since this object is lit in camera
    // space; the assert checks that no clip plane rejects the whole object.
    r.Transform(camera, node.m_Frame, mesh, flags);
    ASSERT_EQ(r.clipAnd & CLIPCODE_PLANES, 0u);
    r.PrepareLights(camera, node.m_Frame, mesh, flags);
    const uint32_t* c = r.ComputeDiffuse(camera, node.m_Frame, mesh, flags);
    // The first face looks straight at the light: its own corner keeps the full cosine.
    const uint16_t slot0 = mesh.vertexNormalSlots[0];
    EXPECT_NEAR(r.cameraNormals[slot0].z, -1.0f, 0.001f);
    EXPECT_EQ(r.cameraNormals[slot0].used, 1u);
    // The light is 100 away straight along the normal, so the cosine is 1 and the channel is the
    // full 127.
    EXPECT_NEAR(Channel(c[0], 0), 127, 1);
}

TEST_F(LightingTest, TextureCoordinateKinds)
{
    MeshDesc d;
    // The first face lies at z = 100 with normals (0, 0, -1) and source coordinates (0.25, 0.5) at
    // corner 0; the second lies at z = 0 with normals (1, 0, 0) and (1, 1) at corner 3.
    d.vertices = {{0, 0, 100}, {10, 0, 100}, {0, -10, 100}, {100, 50, 0}, {110, 50, 0}, {100, 60, 0}};
    d.faces = {0, 1, 2, 3, 4, 5};
    d.cornerNormals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    d.texCoords = {{0.25f, 0.5f}, {0, 0}, {0, 0}, {1, 1}, {0, 0}, {0, 0}};
    AddMesh("Two", d);
    CRenderNode& node = Node(Load(), "Two");
    const CMesh& mesh = *node.m_pMesh;
    // Both faces' flags are cleared so that neither face is skipped.
    r.activeFaceFlags = r.faceFlags.data();
    r.faceFlags[0] = r.faceFlags[1] = 0;
    const uint32_t flags = RENDER_GEOMETRY;

    // A fresh renderer: stage 0 the mesh's own coordinates, stage 1 none.
    EXPECT_EQ(r.GenerateTexCoords(camera, node.m_Frame, mesh, flags), RENDER_TEXTURE0);
    EXPECT_EQ(r.texCoords[1], nullptr);
    // EndObject sets stage 1 back to kind 0, so both stages now produce coordinates.
    r.EndObject();
    EXPECT_EQ(r.GenerateTexCoords(camera, node.m_Frame, mesh, flags), RENDER_TEXTURE0 | RENDER_TEXTURE1);

    struct Case
    {
        const char* name;
        int32_t kind;
        CTexCoord offset, scale;
        uint32_t corner;
        float u, v;
    } cases[] = {
        {"reflection of (0, 0, -1)", 1, {}, {}, 0, 0.5f, 0.5f},
        {"reflection of (1, 0, 0)", 1, {}, {}, 3, 1.0f, 0.5f},
        {"scaled source", 2, {1, 2}, {2, 4}, 0, 1.5f, 4.0f},
        {"planar with the normal (0, 0, 1)", 16, {}, {}, 3, -0.4f, -0.2f},
    };
    // The reflection values fit u = 0.5 + 0.5·nx, with v at 0.5 for both normals. Kind 2 maps the
    // source as offset + scale·uv: 1 + 2·0.25 = 1.5 and 2 + 4·0.5 = 4.
    for (const Case& c : cases)
    {
        r.SetTexGen(1, c.kind);
        r.SetTexTransform(1, c.offset, c.scale);
        EXPECT_EQ(r.GenerateTexCoords(camera, node.m_Frame, mesh, flags) & RENDER_TEXTURE1, RENDER_TEXTURE1)
            << c.name;
        // Generated coordinates are written to generatedTexCoords[1], and texCoords[1] must point
        // at them.
        ASSERT_EQ(r.texCoords[1], r.generatedTexCoords[1].data()) << c.name;
        EXPECT_NEAR(r.texCoords[1][c.corner].u, c.u, 1e-3f) << c.name;
        EXPECT_NEAR(r.texCoords[1][c.corner].v, c.v, 1e-3f) << c.name;
    }
    // Kinds that give nothing: scaling without a source, unknown kinds.
    MeshDesc bare = d;
    bare.texCoords.clear();
    // The scene is emptied before the bare mesh is added, so Load builds it alone.
    scene = CDbScene();
    AddMesh("Bare", bare);
    CRenderNode& plain = Node(Load(), "Bare");
    // Both stages are set to the same kind, so any stage that produced coordinates would show in
    // the result.
    for (int32_t kind : {0, 2, 3, RENDER_MODE_NONE})
    {
        r.SetTexGen(0, kind);
        r.SetTexGen(1, kind);
        EXPECT_EQ(r.GenerateTexCoords(camera, plain.m_Frame, *plain.m_pMesh, flags), 0u) << kind;
    }
}

TEST_F(LightingTest, ALightSpotMapsTheCircleAroundTheLight)
{
    MeshDesc d;
    d.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 20}, {10, 0, 20}, {0, 10, 20}};
    d.faces = {0, 1, 2, 3, 4, 5};
    AddMesh("Spot", d);
    CRenderNode& node = Node(Load(), "Spot");
    const CMesh& mesh = *node.m_pMesh;
    r.SetTexGen(0, 8);
    // No light: the object is rejected.
    r.activeFaceFlags = r.faceFlags.data();
    // clipAnd starts at 0, so the 63 found afterwards was set by GenerateTexCoords.
    r.clipAnd = 0;
    r.GenerateTexCoords(camera, node.m_Frame, mesh, RENDER_GEOMETRY);
    EXPECT_EQ(r.clipAnd, 63u);

    CLight light;
    Apply(light, {0x8, {0, 0, 0}});
    r.AddLight(&light);
    struct Case
    {
        float radius;
        uint8_t first, second; // the two faces' skip bits
    } cases[] = {
        {20.0f, 0, FACE_SKIPPED}, // the second face lies exactly R from the light
        {1e-30f, FACE_SKIPPED, FACE_SKIPPED}, // a circle too small to hold a coordinate
    };
    for (const Case& c : cases)
    {
        // Face flags and clipAnd are reset, and the kind and transform are set again for each
        // case, so skips from one case do not carry over; the radius goes in the scale's u.
        r.faceFlags[0] = r.faceFlags[1] = 0;
        r.clipAnd = 0;
        r.SetTexGen(0, 8);
        r.SetTexTransform(0, CTexCoord{0.5f, 0.5f}, CTexCoord{c.radius, 0});
        EXPECT_EQ(r.GenerateTexCoords(camera, node.m_Frame, mesh, RENDER_GEOMETRY) & RENDER_TEXTURE0, RENDER_TEXTURE0);
        EXPECT_EQ(r.clipAnd, 0u);
        EXPECT_EQ(r.activeFaceFlags[0] & FACE_SKIPPED, c.first) << c.radius;
        EXPECT_EQ(r.activeFaceFlags[1] & FACE_SKIPPED, c.second) << c.radius;
        if (!c.first)
        {
            // The light's foot on the face is the offset; the corner 10 along T is R/2 further.
            EXPECT_FLOAT_EQ(r.texCoords[0][0].u, 0.5f);
            EXPECT_FLOAT_EQ(r.texCoords[0][0].v, 0.5f);
            // With R = 20, this is 0.5 + 0.5 / 20 · 10 = 0.75.
            EXPECT_NEAR(r.texCoords[0][1].u, 0.5f + 0.5f / c.radius * 10.0f, 1e-3f);
        }
    }
}

TEST_F(LightingTest, FogFallsFrom255To0AsRhwFalls)
{
    MeshDesc d;
    // Position i is (i, i², 0); the nine indices make three triangles, with vertex 1 used twice.
    for (int i = 0; i < 8; ++i)
        d.vertices.push_back(C3DVector(float(i), float(i * i), 0));
    d.faces = {0, 1, 2, 3, 4, 5, 6, 7, 1};
    AddMesh("Fog", d);
    CRenderNode& node = Node(Load(), "Fog");
    const CMesh& mesh = *node.m_pMesh;
    ASSERT_EQ(mesh.vertexCount, 8u);
    struct Case
    {
        float w;
        uint8_t code;
        uint32_t value;
    } cases[] = {
        {2.0f, 0, 0xFF000000}, {1.0f, 0, 0xFF000000}, {0.75f, 0, 0xC0000000}, {0.5f, 0, 0x80000000},
        {0.25f, 0, 0x40000000}, {-0.1f, 0, 0}, {0.5f, CLIPCODE_NEAR, 0xFF000000}, {0.5f, CLIPCODE_FAR, 0},
    };
    // Each position p takes the rhw and clip code of cases[p], marked used, while each render
    // vertex's specular starts as 0x00ABCDEF; the results show the low 24 bits replaced.
    for (uint32_t i = 0; i < 8; ++i)
    {
        const uint16_t p = mesh.vertexPositions[i];
        r.screenPositions[p].w = cases[p].w;
        r.clipCodes[p] = uint8_t(cases[p].code | CLIPCODE_USED);
        r.specularColors[i] = 0x00ABCDEF;
    }
    // In mode 1 with these values, rhw of 1 or more gives 0xFF, 0.5 gives 0x80 and anything below
    // 0 gives 0. A near clip code gives 0xFF and a far one 0, whatever the rhw.
    r.SetFog(1, 1.0f, 0.0f, 255.0f);
    EXPECT_EQ(r.ComputeFog(camera, node.m_Frame, mesh, 0), RENDER_SPECULAR_COLORS);
    EXPECT_EQ(r.specular, r.specularColors.data());
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(r.specularColors[i], cases[mesh.vertexPositions[i]].value) << "w " << cases[mesh.vertexPositions[i]].w;

    r.SetFog(2, 1.0f, 0.0f, 255.0f);
    EXPECT_EQ(r.ComputeFog(camera, node.m_Frame, mesh, 0), RENDER_SPECULAR_COLORS);
    EXPECT_EQ(r.specularColors[5], 0xFFFFFFFFu);
    // After EndObject, fog is off and the specular pointer is cleared, so ComputeFog returns no
    // flags.
    r.EndObject();
    EXPECT_EQ(r.fogMode, RENDER_MODE_NONE);
    EXPECT_EQ(r.specular, nullptr);
    EXPECT_EQ(r.ComputeFog(camera, node.m_Frame, mesh, 0), 0u);
}

TEST_F(LightingTest, AMeshWithoutRenderVerticesReflectsNothing)
{
    MeshDesc d = Flat();
    AddMesh("Bare", d);
    // Clearing the corner normals leaves the loaded mesh with no render vertices, as the assert
    // confirms.
    scene.m_Meshes["Bare"].m_CornerNormals.clear();
    CRenderNode& node = Node(Load(), "Bare");
    const CMesh& mesh = *node.m_pMesh;
    ASSERT_EQ(mesh.vertexCount, 0u);
    r.activeFaceFlags = r.faceFlags.data();
    r.faceFlags[0] = 0;
    // Both the rigid and the deformable paths still report stage 0 for reflection kind 1 and give
    // (0.5, 0.5) at index 2.
    for (uint32_t flags : {uint32_t(RENDER_GEOMETRY), uint32_t(RENDER_GEOMETRY | RENDER_DEFORMABLE)})
    {
        r.SetTexGen(0, 1);
        EXPECT_EQ(r.GenerateTexCoords(camera, node.m_Frame, mesh, flags) & RENDER_TEXTURE0, RENDER_TEXTURE0);
        EXPECT_EQ(r.texCoords[0][2].u, 0.5f);
        EXPECT_EQ(r.texCoords[0][2].v, 0.5f);
    }
}
