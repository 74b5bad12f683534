// The software draw path on a hand-made object: the vertex-format variants and what they step,
// the material set-up's requests, the near and far clipping of faces drawn at once, the deferral
// of translucent faces and their far-to-near draw.
#include "core/Cpu.h"
#include "display/DirectDrawSurface.h"
#include "display/DirectXLists.h"
#include "display/Draw.h"
#include "display/DisplayReset.h"
#include "render3d/direct3d/Materials.h"
#include "render3d/direct3d/MeshRenderer.h"
#include "render3d/direct3d/Texture.h"
#include "render3d/direct3d/World3D.h"
#include "render3d/software/SoftRasterizer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The camera's near and far distances; Place classifies each z against them, so z 2 is before the
// near plane, 200 beyond the far one and 20 to 22 inside.
constexpr float kNear = 5.0f;
constexpr float kFar = 100.0f;
// The twelve variant keys the tests run; the tests read bit 0x20000 as writing colour terms and
// bit 1 as writing texture coordinates, and expect components 0 to 3, 4 to 7 and 0xC to 0xF from
// them in this order.
constexpr uint32_t kKeys[12] = {0x0,     0x20000, 0x40000, 0x60000, 0x1,     0x20001,
                                0x40001, 0x60001, 0x3,     0x20003, 0x40003, 0x60003};
// Written into every buffer slot before a run, so a field that still holds it was not written by
// the variant.
constexpr float kUntouched = -7.0f;

class SoftwarePathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::ResetDisplayForTest();
        SetDesktopSizeForTest(640, 480);
        CDirectDraw::Driver(*EnumerateDirectDrawDrivers());
        // CpuFeatures is saved here and restored in TearDown, so a test that changes processor
        // features leaves the next test unaffected.
        savedFeatures = CpuFeatures;
        renderer.m_pRasterizer = &rasterizer;
        renderer.m_pSoftSettings = &settings;
        // The software z-buffer is off unless a test case turns it on.
        settings.m_bSoftZBuffer = 0;
        target.Initialize(64, 64, CPixelFormat::FromId(PF_R5G6B5));
        // The rasterizer gets its viewport, target and z-buffer before BeginFrame opens the frame
        // the tests draw in.
        rasterizer.SetViewport(CScreenRect(0, 0, 63, 63));
        rasterizer.SetTarget(&target);
        zbuffer.Initialize(64, 64, CPixelFormat::FromId(PF_Z32));
        rasterizer.SetZBuffer(&zbuffer);
        FillSurface(target, 0xFF000000u);
        rasterizer.BeginFrame();
        SetupDefaultCamera(camera, 64, 64);
        // Set after the default camera set-up so the camera's planes match kNear and kFar, which
        // Place uses for clip codes.
        camera.SetNear(kNear);
        camera.SetFar(kFar);
    }
    void TearDown() override
    {
        rasterizer.EndFrame();
        CpuFeatures = savedFeatures;
        // Released here because Texture() may have initialised the surface during the test.
        texture.m_Surface.Release();
        test::ResetDisplayForTest();
        SetDesktopSizeForTest(0, 0);
    }

    // An object of `faces` faces in one submesh: face f uses positions and render vertices 3f to
    // 3f + 2, each position given by its region letter (I inside, N before the near plane, F
    // beyond the far plane).
    void Faces(const std::vector<std::string>& regions)
    {
        // Example: Faces({"NII"}) gives positions 0 to 2 at x -4, 4, -4, y -5, -5, 6 and z 2, 21,
        // 22, so only corner 0 lies before the near plane.
        const uint32_t faces = uint32_t(regions.size());
        mesh.faceCount = faces;
        mesh.positionCount = mesh.vertexCount = 3 * faces;
        mesh.submeshCount = 1;
        mesh.submeshFaceCounts.assign(1, uint16_t(faces));
        mesh.faceIndices.clear();
        mesh.cornerVertices.clear();
        faceFlags.assign(faces, 0);
        coordinates[0].assign(3 * faces, CTexCoord{});
        coordinates[1].assign(3 * faces, CTexCoord{});
        diffuse.assign(3 * faces, 0);
        specular.assign(3 * faces, 0);
        for (uint32_t f = 0; f < faces; ++f)
            for (int k = 0; k < 3; ++k)
            {
                const uint32_t p = 3 * f + k;
                mesh.faceIndices.push_back(uint16_t(p));
                mesh.cornerVertices.push_back(uint16_t(p));
                const char region = regions[f][k];
                // An inside corner gets z 20 + k, so the three corners of an inside face have
                // different depths 20, 21 and 22.
                const float z = region == 'N' ? 2.0f : region == 'F' ? 200.0f : 20.0f + float(k);
                // Face f is the same triangle moved f units in x, so faces stay apart on screen.
                Place(p, (k == 1 ? 4.0f : -4.0f) + float(f), k == 2 ? 6.0f : -5.0f, z);
                coordinates[0][p].Set(0.1f * float(p), 0.05f * float(p));
                // The second coordinate set is 9 everywhere, so a 9 in a slot's U shows that set
                // reached the buffer.
                coordinates[1][p].Set(9.0f, 9.0f);
                // Colours differ per position: position 1 gets diffuse 0xFF102030 and specular
                // 0x7F000001, so each slot's colour tells which corner it came from.
                diffuse[p] = 0xFF000000u | (p * 0x102030u);
                specular[p] = 0x7F000000u | p;
            }
        // Each face's flags are the OR of its corners' clip codes; this must follow the loop
        // because Place sets those codes.
        for (uint32_t f = 0; f < faces; ++f)
            faceFlags[f] = uint8_t(renderer.clipCodes[3 * f] | renderer.clipCodes[3 * f + 1] |
                                   renderer.clipCodes[3 * f + 2]);
        // The renderer reads the fixture's vectors through raw pointers, so they must not be
        // resized between Faces and Run.
        renderer.activeFaceFlags = faceFlags.data();
        renderer.texCoords[0] = coordinates[0].data();
        renderer.texCoords[1] = coordinates[1].data();
        renderer.diffuse = diffuse.data();
        renderer.specular = specular.data();
    }

    // A position in camera space, its clip code and, inside the slab, its projection.
    void Place(uint32_t p, float x, float y, float z)
    {
        renderer.cameraPositions[p] = CVector4{x, y, z, 0.0f};
        // Only z below 5 is near and only z above 100 is far; z exactly on a plane counts as
        // inside.
        renderer.clipCodes[p] = z < kNear ? CLIPCODE_NEAR : z > kFar ? CLIPCODE_FAR : 0;
        // Projection with rhw w = 1/z, done for every position: z = 20 gives w = 0.05 and x scaled
        // by focal / 20 about the centre.
        const float w = 1.0f / z;
        renderer.screenPositions[p] = CVector4{camera.m_FocalX * x * w + camera.m_CenterX,
                                               camera.m_FocalY * y * w + camera.m_CenterY,
                                               camera.m_DepthScale - w * camera.m_DepthOffset, w};
    }

    // Runs the variant of the key with one material for the submesh.
    void Run(uint32_t key, const CRenderMaterial* material)
    {
        // Only the single submesh has a material; the second entry stays null.
        renderer.materials = {material, nullptr};
        // Every slot is reset to kUntouched before each run, so each check sees only what this run
        // wrote.
        for (raster::SoftVertex& v : raster::g_RasterState.VertexBuffer)
            v.U = v.V = v.Term0 = v.Term1 = v.Term2 = kUntouched;
        renderer.DrawSoftwareVariant(key, camera, mesh);
    }

    // The polygon routines work in the buffer's slots: outside a frame nothing is drawn, so the
    // slots stay as the variant or the clip routine wrote them.
    void LeaveTheBufferAsWritten() { rasterizer.EndFrame(); }

    // The cursor's distance from the buffer start: the number of slots the last polygon used.
    int BufferCount() const { return int(raster::g_RasterState.VertexCursor - raster::g_RasterState.VertexBuffer); }
    const raster::SoftVertex& Slot(int i) const { return raster::g_RasterState.VertexBuffer[i]; }

    // A 4 x 4 r5g6b5 texture of one colour (0xAARRGGBB).
    CTexture* Texture(uint32_t colour)
    {
        // Each call re-initialises the fixture's one texture, so a test has a single texture
        // surface.
        texture.m_Surface.Initialize(4, 4, CPixelFormat::FromId(PF_R5G6B5), DDS_SYSTEM_MEMORY);
        FillSurface(texture.m_Surface, colour);
        return &texture;
    }

    static CRenderMaterial Material(uint32_t flags, CTexture* t = nullptr, CColor colour = {1, 1, 1, 1})
    {
        CRenderMaterial m;
        m.m_nFlags = flags;
        m.m_pTexture = t;
        m.m_Color1 = colour;
        // Color2 is always white; only Color1 follows the argument.
        m.m_Color2 = CColor{1.0f, 1.0f, 1.0f, 1.0f};
        return m;
    }

    uint32_t savedFeatures = 0;
    CMeshRenderer renderer{2048, 2048, 16};
    CSoftRasterizer rasterizer;
    CSoftSettings settings;
    CMemorySurface target, zbuffer;
    CCamera camera;
    CRenderMesh mesh;
    CTexture texture;
    // Per-face flags, the two coordinate sets and the colours, sized and filled by Faces.
    std::vector<uint8_t> faceFlags;
    std::vector<CTexCoord> coordinates[2];
    std::vector<uint32_t> diffuse, specular;
};

// ---- Clipping of faces drawn at once ------------------------------------------------------------

TEST_F(SoftwarePathTest, ClippedVertexCountOfEveryCornerState)
{
    LeaveTheBufferAsWritten();
    const char* const regions = "INF";
    const std::string none[] = {"NNN", "FFF"};
    const std::string three[] = {"III", "INN", "NIN", "NNI", "IFF", "FIF", "FFI"};
    const std::string four[] = {"IIN", "INI", "NII", "IIF", "IFI", "FII", "NNF", "NFN", "FNN", "NFF", "FNF", "FFN"};
    const std::string five[] = {"INF", "IFN", "NIF", "NFI", "FIN", "FNI"};
    // A corner state missing from all four lists gives -1, so the count check fails for it.
    auto expected = [&](const std::string& s) {
        for (const auto& c : none)
            if (c == s)
                return 0;
        for (const auto& c : three)
            if (c == s)
                return 3;
        for (const auto& c : four)
            if (c == s)
                return 4;
        for (const auto& c : five)
            if (c == s)
                return 5;
        return -1;
    };
    // All 27 corner states of a single face, each run with two keys.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 3; ++c)
            {
                const std::string s = {regions[a], regions[b], regions[c]};
                Faces({s});
                // Key 0 and key 0x20001 (colour terms and coordinates) must give the same count,
                // so clipping does not depend on what the variant steps.
                for (uint32_t key : {0x0u, 0x20001u})
                {
                    Run(key, nullptr);
                    EXPECT_EQ(BufferCount(), expected(s)) << s << " key " << std::hex << key;
                }
            }
}

TEST_F(SoftwarePathTest, ClippedVerticesFollowTheEdgeOrder)
{
    LeaveTheBufferAsWritten();
    const float wn = 1.0f / kNear, wf = 1.0f / kFar;
    // Per slot, the rhw of a slot made on a plane, or the index of the corner it copies (-1 for a
    // made slot).
    struct Case
    {
        const char* regions;
        std::vector<float> w; // 0: the corner's own rhw
        std::vector<int> corner;
    } cases[] = {
        {"NII", {wn, wn, 0, 0}, {-1, -1, 1, 2}},           {"NNI", {wn, wn, 0}, {-1, -1, 2}},
        {"NFI", {wn, wn, wf, wf, 0}, {-1, -1, -1, -1, 2}}, {"NFF", {wf, wn, wn, wf}, {-1, -1, -1, -1}},
        {"FII", {wf, wf, 0, 0}, {-1, -1, 1, 2}},
    };
    for (const Case& c : cases)
    {
        Faces({c.regions});
        // Key 1 writes U, so a copied corner's slot can be compared with that corner's own first
        // coordinate.
        Run(0x1, nullptr);
        ASSERT_EQ(BufferCount(), int(c.w.size())) << c.regions;
        for (size_t i = 0; i < c.w.size(); ++i)
        {
            if (c.corner[i] >= 0)
            {
                const CVector4& p = renderer.screenPositions[c.corner[i]];
                EXPECT_EQ(Slot(int(i)).X, p.x) << c.regions << " " << i;
                EXPECT_EQ(Slot(int(i)).W, p.w) << c.regions << " " << i;
                EXPECT_EQ(Slot(int(i)).U, coordinates[0][c.corner[i]].u) << c.regions << " " << i;
            }
            else
                EXPECT_EQ(Slot(int(i)).W, c.w[i]) << c.regions << " " << i;
        }
    }
    // A new vertex is the projection of a point on the plane: P(near) of edge (2 -> 0) of NII and
    // P(far) of the same edge of FII, x through fx and cx, y through fy and cy (a camera whose
    // focal lengths and centre coordinates differ).
    camera.m_FocalY = camera.m_FocalX * 1.5f;
    camera.m_CenterY = camera.m_CenterX - 7.0f;
    const std::pair<const char*, float> crossings[] = {{"NII", kNear}, {"FII", kFar}};
    for (const auto& [regions, plane] : crossings)
    {
        Faces({regions});
        Run(0x0, nullptr);
        const CVector4 a = renderer.cameraPositions[2], b = renderer.cameraPositions[0];
        // Where edge 2 to 0 meets the plane: for NII, a.z 22 and b.z 2 give t = (5 - 22) / (2 -
        // 22) = 0.85; for FII, t = (100 - 22) / (200 - 22).
        const float t = (plane - a.z) / (b.z - a.z);
        EXPECT_NEAR(Slot(0).X, (a.x + t * (b.x - a.x)) * camera.m_FocalX / plane + camera.m_CenterX, 1e-4f)
            << regions;
        EXPECT_NEAR(Slot(0).Y, (a.y + t * (b.y - a.y)) * camera.m_FocalY / plane + camera.m_CenterY, 1e-4f)
            << regions;
        // The made slot's rhw is exactly 1 over the plane distance.
        EXPECT_EQ(Slot(0).W, 1.0f / plane) << regions;
    }
}

TEST_F(SoftwarePathTest, ClippedColourIsInterpolatedInCameraSpace)
{
    LeaveTheBufferAsWritten();
    Faces({"NII"});
    // Corner 0 at z = near / 2 in black, corner 1 at z = 2 near in white.
    Place(0, -3.0f, -2.0f, kNear / 2);
    Place(1, 3.0f, -2.0f, 2 * kNear);
    diffuse[0] = 0xFF000000u;
    diffuse[1] = 0xFFFFFFFFu;
    faceFlags[0] = CLIPCODE_NEAR;
    // Key 0x20000 writes the colour terms only.
    Run(0x20000, nullptr);
    ASSERT_EQ(BufferCount(), 4);
    // Corner 0 at z 2.5 and corner 1 at z 10 meet the near plane at t = (5 - 2.5) / (10 - 2.5) =
    // 1/3 in camera-space z; interpolating rhw (0.4 to 0.1) would put it at 2/3, so 1/3 shows
    // camera space was used.
    EXPECT_NEAR(Slot(1).Term0, 1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(Slot(1).Term2, 1.0f / 3.0f, 1e-5f);
    EXPECT_EQ(Slot(2).Term1, 1.0f) << "an inside corner keeps its colour";
}

TEST_F(SoftwarePathTest, EachKeyWritesItsOwnSlotsOnly)
{
    LeaveTheBufferAsWritten();
    for (const char* regions : {"III", "NII"})
        for (uint32_t key : kKeys)
        {
            Faces({regions});
            Run(key, nullptr);
            // A key either writes a field in every slot or in none: colour terms with bit 0x20000,
            // U with bit 1.
            const bool terms = (key & 0x20000) != 0, uv = (key & 1) != 0;
            ASSERT_GE(BufferCount(), 3);
            for (int i = 0; i < BufferCount(); ++i)
            {
                EXPECT_EQ(Slot(i).Term0 != kUntouched, terms) << regions << " " << std::hex << key;
                EXPECT_EQ(Slot(i).U != kUntouched, uv) << regions << " " << std::hex << key;
            }
            // The second set never reaches the buffer.
            EXPECT_NE(Slot(0).U, 9.0f);
        }
}

TEST_F(SoftwarePathTest, AFaceOfABrokenFrameIsNotDrawn)
{
    // Face 0's corner 1 has a NaN screen x and face 1's corner at position 4 an infinite y; both
    // faces are visited, none is drawn or deferred.
    Faces({"III", "NII"});
    renderer.screenPositions[1].x = std::nanf("");
    renderer.cameraPositions[4].y = INFINITY;
    // A MATERIAL_COLOR material sends faces to the deferred lists in these tests.
    CRenderMaterial translucent = Material(MATERIAL_COLOR);
    renderer.facesDrawn = renderer.facesVisited = 0;
    Run(0x0, &translucent);
    EXPECT_TRUE(renderer.m_DeferredPolygons.empty());
    EXPECT_EQ(renderer.facesVisited, 2u);
    EXPECT_EQ(renderer.facesDrawn, 0u);
}

// ---- Deferral ---------------------------------------------------------------------------------

TEST_F(SoftwarePathTest, DeferredFacesCarryTheComponentsOfTheirKey)
{
    // Expected components for each kKeys entry, read below as 1 diffuse, 2 specular, 4 first
    // coordinates and 8 second coordinates.
    const uint32_t components[12] = {0, 1, 2, 3, 4, 5, 6, 7, 0xC, 0xD, 0xE, 0xF};
    CRenderMaterial translucent = Material(MATERIAL_COLOR);
    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE(testing::Message() << std::hex << kKeys[i]);
        renderer.ClearDeferred();
        Faces({"III", "III", "NII"});
        // Face 0 is skipped, so the first stored polygon is face 1 (positions 3 to 5) and the
        // second is face 2, the one cut at the near plane.
        faceFlags[0] |= FACE_SKIPPED;
        // Each stored polygon must carry 77 as its object number.
        renderer.drawParameter = 77;
        Run(kKeys[i], &translucent);
        ASSERT_EQ(renderer.m_DeferredPolygons.size(), 2u) << "the culled face is not stored";
        const CDeferredPolygon& p = renderer.m_DeferredPolygons[0];
        EXPECT_EQ(p.m_nComponents, components[i]);
        EXPECT_EQ(p.m_nVertexCount, 3);
        EXPECT_EQ(p.m_pMaterial, &translucent);
        EXPECT_EQ(p.m_nObjectNumber, 77u);
        const float w[3] = {renderer.screenPositions[3].w, renderer.screenPositions[4].w,
                            renderer.screenPositions[5].w};
        // The key is the mean rhw of the corners, summed in this order and multiplied by the float
        // nearest a third, so exact equality checks that arithmetic; z 21, 22, 23 give about
        // 0.0455.
        EXPECT_EQ(p.m_fDepthKey, ((w[0] + w[1]) + w[2]) * 0.33333334f);
        // The second face's own attributes: the variant stepped the arrays it reads.
        const CDeferredVertex& v = renderer.m_DeferredVertices[p.m_nFirstVertex + 1];
        EXPECT_EQ(v.x, renderer.screenPositions[4].x);
        // A missing component falls back to coordinate 0, white diffuse and zero specular.
        EXPECT_EQ(v.u0, (components[i] & 4) ? coordinates[0][4].u : 0.0f);
        EXPECT_EQ(v.u1, (components[i] & 8) ? 9.0f : 0.0f);
        EXPECT_EQ(v.diffuse, (components[i] & 1) ? diffuse[4] : 0xFFFFFFFFu);
        EXPECT_EQ(v.specular, (components[i] & 2) ? specular[4] : 0u);
        // The near-cut face is stored with the same components as the uncut one.
        EXPECT_EQ(renderer.m_DeferredPolygons[1].m_nComponents, components[i]);
    }
}

TEST_F(SoftwarePathTest, ClippedDeferralCutsAtOnePlane)
{
    CRenderMaterial translucent = Material(MATERIAL_COLOR);
    struct Case
    {
        const char* regions;
        int count;
        float newRhw;
    } cases[] = {
        {"NII", 4, 1.0f / kNear}, {"NNI", 3, 1.0f / kNear}, {"FII", 4, 1.0f / kFar},
        {"IFF", 3, 1.0f / kFar},  {"INF", 4, 1.0f / kNear}, // both planes: the near one only
    };
    for (const Case& c : cases)
    {
        renderer.ClearDeferred();
        Faces({c.regions});
        Run(0x1, &translucent);
        ASSERT_EQ(renderer.m_DeferredPolygons.size(), 1u) << c.regions;
        const CDeferredPolygon& p = renderer.m_DeferredPolygons[0];
        EXPECT_EQ(p.m_nVertexCount, c.count) << c.regions;
        float sum = 0.0f;
        int created = 0;
        for (int i = 0; i < p.m_nVertexCount; ++i)
        {
            const CDeferredVertex& v = renderer.m_DeferredVertices[p.m_nFirstVertex + i];
            sum += v.rhw;
            // Made slots are found by an rhw exactly equal to 1 over the plane; each case must
            // make two.
            created += v.rhw == c.newRhw;
        }
        // Here the key is a plain mean over all slots, made ones included.
        EXPECT_EQ(p.m_fDepthKey, sum / float(p.m_nVertexCount)) << c.regions;
        EXPECT_EQ(created, 2) << c.regions;
        // The order starts with what edge (2 -> 0) gives.
        const CDeferredVertex& first = renderer.m_DeferredVertices[p.m_nFirstVertex];
        // NII starts with a made slot; INF starts with corner 0 and keeps corner 2 unchanged in
        // slot 3, though it lies beyond the far plane.
        if (std::string(c.regions) == "NII")
        {
            EXPECT_EQ(first.rhw, c.newRhw);
        }
        if (std::string(c.regions) == "INF")
        {
            EXPECT_EQ(first.rhw, renderer.screenPositions[0].w) << "edge (2 -> 0) of INF keeps corner 0";
            EXPECT_EQ(renderer.m_DeferredVertices[p.m_nFirstVertex + 3].x, renderer.screenPositions[2].x)
                << "the corner beyond the far plane stays";
        }
    }
}

// Two flat polygons over the middle of the target, with their keys.
void StorePolygon(CMeshRenderer& r, const CRenderMaterial* m, float key, uint32_t tag = 0, uint32_t components = 0)
{
    CDeferredPolygon p;
    p.m_nComponents = components;
    p.m_nVertexCount = 3;
    p.m_fDepthKey = key;
    p.m_pMaterial = m;
    p.m_nStateKey = tag;
    // Taken before the vertices are appended, so it indexes this polygon's first vertex.
    p.m_nFirstVertex = uint32_t(r.m_DeferredVertices.size());
    r.m_DeferredPolygons.push_back(p);
    // Corners (2, 2), (60, 2) and (2, 60) cover pixel (10, 10); every vertex gets the key as its
    // rhw.
    const float corners[3][4] = {{2, 2, 1, 0}, {60, 2, 1, 0}, {2, 60, 0, 1}};
    for (const auto& c : corners)
    {
        CDeferredVertex v;
        v.x = c[0];
        v.y = c[1];
        v.rhw = key;
        v.u0 = c[2];
        v.v0 = c[3];
        r.m_DeferredVertices.push_back(v);
    }
}

uint16_t PixelAt(CSurface& s, int x, int y)
{
    // Reads one 16-bit pixel; in the r5g6b5 target pure red is 0xF800 and pure blue 0x001F.
    uint16_t v;
    std::memcpy(&v, s.PixelAddress(x, y), 2);
    return v;
}

TEST_F(SoftwarePathTest, DeferredPolygonsAreDrawnFarToNearAndStable)
{
    CRenderMaterial red = Material(MATERIAL_COLOR, nullptr, {1, 0, 0, 1});
    CRenderMaterial blue = Material(MATERIAL_COLOR, nullptr, {0, 0, 1, 1});
    struct Case
    {
        float redKey, blueKey;
        bool redFirst;
        // The pixel expected at (10, 10): the colour of the polygon drawn last.
        uint16_t expected;
    } cases[] = {
        {0.1f, 0.1f, true, 0x001F}, // equal keys: the later stored is drawn over
        {0.1f, 0.1f, false, 0xF800},
        {0.2f, 0.1f, true, 0xF800}, // the nearer (larger key) last
        {0.1f, 0.2f, false, 0x001F},
    };
    for (const Case& c : cases)
    {
        // The lists are cleared between cases because drawing leaves them in place.
        renderer.ClearDeferred();
        if (c.redFirst)
            StorePolygon(renderer, &red, c.redKey);
        StorePolygon(renderer, &blue, c.blueKey);
        if (!c.redFirst)
            StorePolygon(renderer, &red, c.redKey);
        // Polygons are drawn by ascending key, so the larger rhw (nearer) paints last, and equal
        // keys keep their storage order.
        renderer.DrawDeferredSoftware();
        EXPECT_EQ(PixelAt(target, 10, 10), c.expected) << c.redKey << " " << c.blueKey << " " << c.redFirst;
        EXPECT_EQ(renderer.m_DeferredPolygons.size(), 2u) << "the lists stay until the next frame";
    }
}

TEST_F(SoftwarePathTest, DeferredTexturedPolygonsWithoutColoursAreAtFullIntensity)
{
    CRenderMaterial glass = Material(MATERIAL_COLOR, Texture(0xFFFFFFFFu));
    glass.m_Color2 = CColor{1.0f, 1.0f, 1.0f, 1.0f};
    // The terms are zeroed first, so a bright pixel shows the deferred draw set its own full
    // intensity for a polygon without colours.
    for (raster::SoftVertex& v : raster::g_RasterState.VertexBuffer)
        v.Term0 = v.Term1 = v.Term2 = 0.0f;
    StorePolygon(renderer, &glass, 0.1f, 0, DEFERRED_TEX0);
    renderer.DrawDeferredSoftware();
    EXPECT_EQ(raster::g_RasterState.CurrentCaps & 0x10100000u, 0x10100000u);
    // The top five bits are red; 29 of 31 leaves room for rounding.
    EXPECT_GE(PixelAt(target, 10, 10) >> 11, 29) << "the white texture at (almost) full intensity";
    EXPECT_EQ(texture.m_Surface.flags & SURFACE_LOCK_MASK, 0u) << "unlocked after the draw";
    EXPECT_EQ(rasterizer.GetTexture(), nullptr);

    // Without polygons nothing changes and no time is taken.
    renderer.ClearDeferred();
    // The draw stage's accumulated time and the caps are taken before drawing an empty list, which
    // must change neither.
    const double before = renderer.stageTimes[STAGE_DRAW].total;
    const uint32_t caps = raster::g_RasterState.CurrentCaps;
    renderer.DrawDeferredSoftware();
    EXPECT_EQ(raster::g_RasterState.CurrentCaps, caps);
    EXPECT_EQ(renderer.stageTimes[STAGE_DRAW].total, before);
}

// ---- Material set-up --------------------------------------------------------------------------

TEST_F(SoftwarePathTest, MaterialsGiveTheirRequestsOnEveryClass)
{
    // Pre-set in the caps before each set-up, so a case expecting it shows the set-up left the
    // caps untouched.
    constexpr uint32_t kNone = 0xFFFFFFFF;
    struct Case
    {
        uint32_t flags;
        bool textured;
        uint8_t gouraud, zbuffer;
        int answer;
        uint32_t request;
    } cases[] = {
        {0, false, 0, 0, 1, 0x1},
        {0, false, 1, 1, 1, 0x100000},
        {MATERIAL_COLOR, true, 1, 1, 2, kNone},
        {MATERIAL_COLOR, false, 0, 0, 2, kNone},
        {0, true, 0, 0, 1, 0x20000A},
        {0, true, 0, 1, 1, 0x20000E},
        {MATERIAL_OPACITY, true, 1, 1, 1, 0x70000E},
        {MATERIAL_ADDITIVE, true, 1, 0, 1, 0x220000A},
        {MATERIAL_SUBTRACTIVE, true, 0, 1, 1, 0x820000E},
        {MATERIAL_COLOR | MATERIAL_ADDITIVE, true, 1, 1, 1, 0x1220000E},
        {MATERIAL_COLOR | MATERIAL_SUBTRACTIVE, true, 0, 0, 1, 0x1820000A},
    };
    // Five processor feature sets; every material case must give the same answer and request on
    // each.
    const uint32_t classes[] = {0x00000001, 0x00800001, 0x00808001, 0x02C08001, 0x80800001};
    CTexture* t = Texture(0xFFFFFFFFu);
    for (uint32_t features : classes)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << std::hex << features << " flags " << c.flags << " textured "
                                            << c.textured << " gouraud " << int(c.gouraud));
            rasterizer.SetProcessor(features);
            settings.m_bSoftGouraud = c.gouraud;
            settings.m_bSoftZBuffer = c.zbuffer;
            raster::g_RasterState.CurrentCaps = kNone;
            // Colour components outside 0 to 1 check the packing of the material colour.
            const CRenderMaterial m = Material(c.flags, c.textured ? t : nullptr, {1.2f, -0.1f, 0.5f, 1.0f});
            EXPECT_EQ(renderer.SetupSoftwareMaterial(&m, 0, 0), c.answer);
            // CAPS_SPLIT_NARROW is masked out before comparing; only the rest of the caps is
            // checked.
            const uint32_t selected = raster::g_RasterState.CurrentCaps & ~raster::CAPS_SPLIT_NARROW;
            // A request with both bits of mask 6 also expects 0x100: 0x20000E becomes 0x20010E,
            // while 0x20000A stays as it is.
            const uint32_t zmode = (c.request != kNone && (c.request & 6) == 6) ? 0x100u : 0u;
            EXPECT_EQ(selected, c.request == kNone ? (kNone & ~raster::CAPS_SPLIT_NARROW) : (c.request | zmode));
            if (c.answer == 1)
            {
                EXPECT_EQ(rasterizer.GetColor(), 0xFFFFFF7Fu) << "1.2 and -0.1 both pack as 255";
                // Unlocked after each successful set-up, so the lock check holds before the next
                // case.
                UnlockMaterialSurfaces(rasterizer, &m, 0);
            }
            if (c.flags & MATERIAL_OPACITY)
            {
                EXPECT_EQ(rasterizer.GetColorKey(), 0xFF000000u);
            }
            EXPECT_EQ(t->m_Surface.flags & SURFACE_LOCK_MASK, 0u);
        }
    // A null material answers 1, with a white colour and caps of exactly 1.
    EXPECT_EQ(renderer.SetupSoftwareMaterial(nullptr, 0, 0), 1);
    EXPECT_EQ(rasterizer.GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(raster::g_RasterState.CurrentCaps, 0x1u);
}

TEST_F(SoftwarePathTest, VariantsUnlockWhatTheySetUpAndCountFaces)
{
    CRenderMaterial wood = Material(0, Texture(0xFF808080u));
    Faces({"III", "NII", "III"});
    // Face 2 is skipped, so three faces are visited and two drawn, the near-cut face 1 included.
    faceFlags[2] |= FACE_SKIPPED;
    renderer.facesVisited = renderer.facesDrawn = 0;
    Run(0x1, &wood);
    EXPECT_EQ(renderer.facesVisited, 3u);
    EXPECT_EQ(renderer.facesDrawn, 2u);
    EXPECT_EQ(texture.m_Surface.flags & SURFACE_LOCK_MASK, 0u);
    EXPECT_EQ(rasterizer.GetTexture(), nullptr);
    // The texture coordinate pointer must be back at the object's first face after the walk.
    EXPECT_EQ(renderer.texCoords[0], coordinates[0].data()) << "the object's first face again after the walk";

    // Per-face tags set the material up again at each change: with a submesh count from the
    // file larger than the faces, the walk stops at the last face.
    const uint32_t tags[3] = {1, 1, 2};
    // A face count of 40 for the submesh, more than the three faces given.
    mesh.submeshFaceCounts.assign(1, 40);
    // Tags 1, 1 and 2 set the material up at face 0 and again at face 2; the lock check then shows
    // each set-up was undone.
    renderer.faceTags = tags;
    renderer.facesVisited = 0;
    Run(0x1, &wood);
    EXPECT_EQ(renderer.facesVisited, 3u);
    EXPECT_EQ(texture.m_Surface.flags & SURFACE_LOCK_MASK, 0u);
}
} // namespace
