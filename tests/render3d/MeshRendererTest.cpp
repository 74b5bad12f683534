// The mesh renderer's object (its array groups, Reserve and Resize, the light list, the fast
// square roots and the bit-expansion table) and the conversions of .db materials and lights.
#include "core/Cpu.h"
#include "math3d/SqrtTables.h"
#include "render3d/direct3d/Materials.h"
#include "render3d/direct3d/MeshRenderer.h"
#include "render3d/direct3d/Texture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const CRenderMesh& MeshOfCounts(uint32_t positions, uint32_t faces, uint32_t vertices)
{
    // One static mesh is shared by every call: each call overwrites the three counts and returns
    // the same object, so a result holds only until the next call.
    static CRenderMesh mesh;
    mesh.positionCount = positions;
    mesh.faceCount = faces;
    mesh.vertexCount = vertices;
    return mesh;
}

// Fails unless p lies on a 64-byte boundary.
void ExpectAligned(const void* p) { EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u); }
} // namespace

TEST(MeshRenderer, ConstructionSizesEveryGroup)
{
    CMeshRenderer r(2048, 2048, 16);
    EXPECT_EQ(r.positionCapacity, 2048u);
    EXPECT_EQ(r.faceCapacity, 2048u);
    EXPECT_EQ(r.vertexCapacity, 2048u);
    EXPECT_EQ(r.lightCapacity, 16u);
    EXPECT_EQ(r.cameraPositions.size(), 2048u);
    EXPECT_EQ(r.clipCodes.size(), 2048u);
    EXPECT_EQ(r.faceNormals.size(), 2048u);
    EXPECT_EQ(r.faceNormals[7].z, 1.0f) << "face normals are filled with (0, 0, 1, 0)";
    // Generated coordinates hold three entries per face: 3 × 2048 = 6144.
    EXPECT_EQ(r.generatedTexCoords[0].size(), 6144u);
    EXPECT_EQ(r.generatedTexCoords[1].size(), 6144u);
    EXPECT_EQ(r.cameraNormals.size(), 2048u);
    EXPECT_EQ(r.lightRecords.size(), 16u);
    EXPECT_EQ(r.texGenKind[0], 0);
    // Stage 1 starts at RENDER_MODE_NONE while stage 0 starts at kind 0; EndObject later sets
    // stage 1 to 0, not back to NONE.
    EXPECT_EQ(r.texGenKind[1], RENDER_MODE_NONE);
    EXPECT_EQ(r.diffuseMode, RENDER_MODE_NONE);
    EXPECT_EQ(r.fogMode, RENDER_MODE_NONE);
    EXPECT_EQ(r.m_DeferredPolygons.capacity(), 2048u);
    for (const void* p : {static_cast<const void*>(r.cameraPositions.data()), static_cast<const void*>(r.clipCodes.data()),
                          static_cast<const void*>(r.faceNormals.data()), static_cast<const void*>(r.lightRecords.data()),
                          static_cast<const void*>(r.generatedTexCoords[1].data())})
        ExpectAligned(p);

    // A light capacity of 0 leaves the record array empty.
    CMeshRenderer debug(2048, 2048, 0);
    EXPECT_EQ(debug.lightCapacity, 0u);
    EXPECT_TRUE(debug.lightRecords.empty());
}

TEST(MeshRenderer, ReserveRoundsUpToTheNextMultipleOf2048)
{
    struct Step
    {
        uint32_t positions, faces, vertices;
        uint32_t positionCapacity, faceCapacity, vertexCapacity;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };
    // A capacity grows only past the count it holds, to (n / 2048 + 1) · 2048: 2049 gives 2 · 2048
    // = 4096 and 4096 gives 3 · 2048 = 6144, while exactly 2048 stays. Render vertices return to
    // 2048 for a later mesh of 100.
    const Case cases[] = {
        {"counts that fit change nothing", {{2048, 2048, 2048, 2048, 2048, 2048}}},
        {"one position more", {{2049, 10, 100, 4096, 2048, 2048}}},
        {"4096 positions", {{4096, 1, 1, 6144, 2048, 2048}}},
        {"faces alone", {{1, 2049, 1, 2048, 4096, 2048}}},
        {"render vertices grow and fall back", {{100, 10, 3000, 2048, 2048, 4096}, {100, 10, 100, 2048, 2048, 2048}}},
    };
    for (const Case& c : cases)
    {
        CMeshRenderer r(2048, 2048, 16);
        for (const Step& s : c.steps)
        {
            r.Reserve(MeshOfCounts(s.positions, s.faces, s.vertices));
            EXPECT_EQ(r.positionCapacity, s.positionCapacity) << c.what;
            EXPECT_EQ(r.faceCapacity, s.faceCapacity) << c.what;
            EXPECT_EQ(r.vertexCapacity, s.vertexCapacity) << c.what;
            EXPECT_EQ(r.cameraPositions.size(), s.positionCapacity) << c.what;
            EXPECT_EQ(r.faceFlags.size(), s.faceCapacity) << c.what;
            // Texture-coordinate arrays follow the face capacity at three per face, and the light
            // records keep their 16 throughout.
            EXPECT_EQ(r.generatedTexCoords[0].size(), 3 * size_t(s.faceCapacity)) << c.what;
            EXPECT_EQ(r.diffuseColors.size(), s.vertexCapacity) << c.what;
            EXPECT_EQ(r.lightRecords.size(), 16u) << c.what;
        }
    }
}

TEST(MeshRenderer, ResizeRecreatesOnlyTheGroupsThatChange)
{
    CMeshRenderer r(2048, 2048, 16);
    r.clipCodes[3] = 9;
    r.faceFlags[3] = 9;
    // Only the face count changes here; a light count of 0 sets lightCapacity to 0 but keeps the
    // records' size.
    r.Resize(2048, 4096, 2048, 0);
    EXPECT_EQ(r.clipCodes[3], 9) << "positions kept";
    EXPECT_EQ(r.faceFlags[3], 0) << "faces re-created with their fill value";
    EXPECT_EQ(r.lightRecords.size(), 16u) << "a light count of 0 leaves the records";
    EXPECT_EQ(r.lightCapacity, 0u);
}

TEST(MeshRenderer, AddLightGrowsTheRecordsByEight)
{
    CMeshRenderer r(2048, 2048, 0);
    CLight lights[10];
    // The first light takes the capacity from 0 to 8 and the ninth takes it to 16; ten lights need
    // no third step.
    r.AddLight(&lights[0]);
    EXPECT_EQ(r.lightCapacity, 8u);
    for (int i = 1; i < 10; ++i)
        r.AddLight(&lights[i]);
    EXPECT_EQ(r.lightCapacity, 16u);
    EXPECT_EQ(r.lightRecords.size(), 16u);
    EXPECT_EQ(r.m_Lights.size(), 10u);
}

TEST(MeshRenderer, EndObjectResetsThePerObjectModes)
{
    CMeshRenderer r(16, 16, 0);
    uint32_t colours[1];
    r.diffuse = colours;
    r.texGenKind[1] = 3;
    r.fogMode = 1;
    r.EndObject();
    EXPECT_EQ(r.diffuse, nullptr);
    EXPECT_EQ(r.texGenKind[1], 0);
    EXPECT_EQ(r.fogMode, RENDER_MODE_NONE);
}

TEST(FastRoots, ZeroAndPowersOfFour)
{
    // Zero gives 0 for both roots rather than an infinite inverse, and normalizing a zero vector
    // writes zero.
    EXPECT_EQ(FastSqrt(0.0f), 0.0f);
    EXPECT_EQ(FastInvSqrt(0.0f), 0.0f);
    C3DVector zero, out(5, 5, 5);
    zero.FastNormalize(out);
    EXPECT_EQ(out, C3DVector(0, 0, 0));
    for (float x : {0.25f, 1.0f, 2.0f, 3.0f, 16.0f, 1000.0f, 1e-6f})
    {
        // Sixteen mantissa bits from a table of eleven: within 2^-12.
        EXPECT_NEAR(FastSqrt(x), std::sqrt(x), std::sqrt(x) * 2.5e-4f) << x;
        EXPECT_NEAR(FastInvSqrt(x), 1.0f / std::sqrt(x), 2.5e-4f / std::sqrt(x)) << x;
        EXPECT_EQ(FastSqrt(x), TableSqrt(x)) << x;
        EXPECT_EQ(FastInvSqrt(x), TableInvSqrt(x)) << x;
    }
    // (3, 0, 4) has length 5, so it normalizes to (0.6, 0, 0.8).
    C3DVector v(3, 0, 4), n;
    v.FastNormalize(n);
    EXPECT_NEAR(n.x, 0.6f, 1e-4f);
    EXPECT_NEAR(n.z, 0.8f, 1e-4f);
}

TEST(BitExpand, EachByteHoldsOneBitOfItsIndex)
{
    // Byte k of entry i is 1 exactly when bit k of i is set: 0x81 has bits 0 and 7, so bytes 0 and
    // 7 hold 1.
    FillBitExpandTable();
    EXPECT_EQ(BitExpandTable[0], 0u);
    EXPECT_EQ(BitExpandTable[1], 0x01u);
    EXPECT_EQ(BitExpandTable[0x81], 0x0100000000000001u);
    EXPECT_EQ(BitExpandTable[255], 0x0101010101010101u);
}

TEST(ConvertDbMaterial, ColoursAlphaFlagsAndTexture)
{
    std::map<std::string, CTexture> textures;
    textures["wood.tga"];
    struct Case
    {
        float transparency;
        int32_t alpha;
        float colourAlpha;
    };
    // A transparency t gives an alpha byte of 127·(1 - t), clamped to 0..127 and truncated, so 0.5
    // gives 63. The colour alpha is 1 - t without clamping: -1 gives 2 and 2 gives -1.
    for (const Case& c : {Case{0.0f, 127, 1.0f}, Case{0.5f, 63, 0.5f}, Case{1.0f, 0, 0.0f}, Case{-1.0f, 127, 2.0f},
                          Case{2.0f, 0, -1.0f}})
    {
        CDbMaterial d;
        d.m_Name = "Wood";
        d.m_TextureName = "wood.tga";
        d.m_Colors[0] = 0x80FF0000u; // ambient
        d.m_Colors[1] = 0xFF00FF00u; // diffuse
        d.m_Colors[2] = 0xFF0000FFu; // specular
        // The alpha bytes 0x80 and 0x40 become 128 / 255 ≈ 0.50196 and 64 / 255 ≈ 0.25098 in the
        // checks below.
        d.m_Colors[3] = 0x40FFFFFFu; // blend
        d.m_Transparency = c.transparency;
        d.m_FactorA = 8.0f;
        d.m_FactorB = 0.5f;
        // Of the high nibble 0xF, only 0x8 survives conversion, and the low bits 0x3 are kept.
        d.m_Flags = 0xF0000003u;
        CRenderMaterial m;
        ConvertDbMaterial(d, m, textures);
        EXPECT_EQ(m.m_nAlphaByte, c.alpha) << c.transparency;
        EXPECT_EQ(m.Color().a, c.colourAlpha) << c.transparency;
        EXPECT_EQ(m.m_Name, "Wood");
        EXPECT_EQ(m.AmbientColor().r, 1.0f);
        EXPECT_NEAR(m.AmbientColor().a, 0.50196f, 1e-5f);
        EXPECT_EQ(m.Color().g, 1.0f);
        EXPECT_EQ(m.SpecularColor().b, 1.0f);
        // Blend factors and the emissive colour are the same member.
        EXPECT_EQ(&m.BlendFactors(), &m.EmissiveColor());
        EXPECT_NEAR(m.BlendFactors().a, 0.25098f, 1e-5f);
        EXPECT_EQ(m.SpecularPower(), 8.0f);
        EXPECT_EQ(m.m_fParam2, 0.5f);
        EXPECT_EQ(m.m_nFlags, 0x80000003u);
        EXPECT_EQ(m.m_pTexture, &textures["wood.tga"]);
    }
    // A texture name that is not in the map leaves the material's texture null.
    CDbMaterial untextured;
    untextured.m_TextureName = "missing.tga";
    CRenderMaterial m;
    ConvertDbMaterial(untextured, m, textures);
    EXPECT_EQ(m.m_pTexture, nullptr);
}

TEST(ConvertDbLight, FlagsColoursAndKeptValues)
{
    struct FlagCase
    {
        uint32_t db, runtime;
    };
    // 0x200 and 0x400 map to 0x3000 and 0x5000, and together to 0x7000. The 0x20 of 0x21 is
    // dropped, and 0x10000000 becomes 0x20000000 with 0x8 kept.
    for (const FlagCase& c :
         {FlagCase{0x600, 0x7000}, FlagCase{0x200, 0x3000}, FlagCase{0x400, 0x5000}, FlagCase{0x40, 0x100},
          FlagCase{0x21, 0x1}, FlagCase{0x100, 0x1000}, FlagCase{0x10000008, 0x20000008}})
        EXPECT_EQ(ConvertDbLightFlags(c.db), c.runtime) << std::hex << c.db;

    CLight light;
    // These earlier values show which db fields replace them and which leave them in place.
    light.m_fRange = 3.0f;
    light.m_fAttenuation1 = 0.25f;
    light.m_fAttenuation2 = 0.5f;
    CDbLight d;
    d.m_Name = "Lamp";
    d.m_Diffuse = 0xFFFFFFFFu;
    // An intensity of 0.5 scales all four channels of the white diffuse colour, alpha included.
    d.m_Intensity = 0.5f;
    // A negative range and a negative first attenuation keep 3 and 0.25, while a second
    // attenuation of 0 is taken as given.
    d.m_Range = -1.0f;
    d.m_Attenuation1 = -1.0f;
    d.m_Attenuation2 = 0.0f;
    // A cone angle of 0 gives a cosine of 1 and an exponent of 4.
    d.m_ConeAngle = 0.0f;
    d.m_Position = C3DVector(1, 2, 3);
    ConvertDbLight(d, light);
    EXPECT_EQ(light.m_Name, "Lamp");
    EXPECT_EQ(light.m_Diffuse.r, 0.5f);
    EXPECT_EQ(light.m_Diffuse.a, 0.5f);
    EXPECT_EQ(light.m_fRange, 3.0f) << "a range not above 0 keeps the previous one";
    EXPECT_EQ(light.m_fAttenuation1, 0.25f);
    EXPECT_EQ(light.m_fAttenuation2, 0.0f);
    EXPECT_EQ(light.m_fConeCosine, 1.0f);
    EXPECT_EQ(light.m_fExponent, 4.0f);
    C3DVector position;
    light.m_Frame.GetPosition(position, RootFrame);
    EXPECT_EQ(position, C3DVector(1, 2, 3));

    // The cone angle is kept as it is, in radians, and its cosine taken from it.
    d.m_ConeAngle = 1.0471976f;
    ConvertDbLight(d, light);
    EXPECT_EQ(light.m_fConeAngle, 1.0471976f);
    EXPECT_NEAR(light.m_fConeCosine, 0.5f, 1e-6f);
}
