// Golden pictures: each material binding, the sorted deferred list, a sprite and the placeholder
// texture, drawn by the CPU Direct3D device into a 16 x 16 x8r8g8b8 target with a 16-bit
// z-buffer, over a gradient. The expected pixels are text files under golden/ (width, height,
// then one row of "rrggbb" per line).
//
// ALDANE_UPDATE_GOLDEN=1 rewrites the files from what is drawn; ALDANE_RENDER3D_PICTURES=<folder>
// also writes each picture there as a PPM to look at.
#include "RenderFixture.h"

#include "display/DirectDrawSurface.h"
#include "display/DisplayFixture.h"
#include "display/Draw.h"
#include "math3d/Camera.h"
#include "scene3d/DbScene.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

#include <cstring>

namespace
{
// Two textures hold the same 16 texels in different formats, so their pictures differ only in how
// each format keeps colour and alpha: A8R8G8B8 keeps eight alpha bits, A1R5G5B5 keeps one and
// R5G6B5 keeps none.
constexpr uint32_t kSize = 16;

// 4 x 4 texels: opaque colours, half alpha, a row of mixed alpha, and opaque again.
const uint32_t kTexels[16] = {
    0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, //
    0x80FF0000u, 0x8000FF00u, 0x800000FFu, 0x80FFFFFFu, //
    0x00FF0000u, 0x40FFFF00u, 0xC000FFFFu, 0x00000000u, //
    0xFF000000u, 0xFF808080u, 0x20FF00FFu, 0xFFFFFF00u, //
};
const uint32_t kCornerColours[4] = {0xFFFF8040u, 0x80FFFFFFu, 0x4040C0FFu, 0xC0FFFF00u};

// Each test starts from a fresh display. It gets a CPU Direct3D device drawing into the 16 x 16
// target with the z-buffer attached, a core in hardware mode with A8R8G8B8 textures, and a render
// context. It also gets the three 4 x 4 textures and the gradient background, so every golden
// starts from the same pixels.
class GoldenTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        test::ResetDisplayForTest();
        SetDesktopSizeForTest(1024, 768);
        // The CPU device is installed before drivers are enumerated, and the first entry of the
        // device list is made current; an empty list ends SetUp through the ASSERT.
        InstallDirect3DDevice();
        CDirectDraw::Driver(*EnumerateDirectDrawDrivers());
        ASSERT_FALSE(GetD3DDeviceList().empty());
        SetCurrentD3DDevice(&GetD3DDeviceList().front());

        target.Initialize(kSize, kSize, CPixelFormat::FromId(PF_X8R8G8B8), DDS_SYSTEM_MEMORY);
        depth.Initialize(kSize, kSize, CPixelFormat::FromId(PF_Z16), DDS_ZBUFFER);
        ASSERT_NE(target.surface, nullptr);
        // The z-buffer is attached to the target before CreateDevice is called on the target, so
        // the device is made with its depth surface in place.
        ASSERT_EQ(target.surface->AddAttachedSurface(depth.surface), 0);
        IDirect3DDevice3* device = nullptr;
        IDirect3DViewport3* viewport = nullptr;
        ASSERT_EQ(GetDirect3D()->CreateDevice(IID_IDirect3DHALDevice, target.surface, &device, nullptr), 0);
        ASSERT_EQ(GetDirect3D()->CreateViewport(&viewport, nullptr), 0);
        device->AddViewport(viewport);
        device->SetCurrentViewport(viewport);
        SetD3DDevice(device);
        SetD3DViewport(viewport);
        // The viewport rectangle runs from corner (0, 0) to (kSize - 1, kSize - 1), the whole
        // target.
        CDirect3DViewport::Viewport(CScreenRect(0, 0, kSize - 1, kSize - 1));

        core = new CCore();
        CCore::SetCore(core);
        core->SetHardware(true);
        core->SetTextureFormat(CPixelFormat::FromId(PF_A8R8G8B8));
        context = std::make_unique<CRenderContext>();
        context->Init();
        // All three textures get the same texels, so A8R8G8B8, A1R5G5B5 and R5G6B5 goldens can be
        // told apart by how each format keeps the alpha rows.
        a8 = MakeTexture("a8", PF_A8R8G8B8);
        a1 = MakeTexture("a1", PF_A1R5G5B5);
        opaque = MakeTexture("565", PF_R5G6B5);
        Background();
    }
    void TearDown() override
    {
        // The context is dropped before the surfaces it drew into are released, and the global
        // core is cleared after the display reset.
        context.reset();
        target.Release();
        depth.Release();
        test::ResetDisplayForTest();
        CCore::SetCore(nullptr);
        SetDesktopSizeForTest(0, 0);
    }

    CTexture* MakeTexture(const std::string& name, uint32_t formatId)
    {
        // The texture is built in place in the context's table under its name, and the returned
        // pointer refers to that entry.
        CTexture& t = context->m_Textures[name];
        t.m_Name = name;
        t.m_Surface.Initialize(4, 4, CPixelFormat::FromId(formatId), DDS_TEXTURE | DDS_MANAGED);
        // The write lock lasts until the function returns; texel i goes to column i % 4 and row i
        // / 4, so kTexels reads as the texture's four rows.
        CSurfaceLock lock(t.m_Surface, SURFACE_LOCK_WRITE);
        for (int i = 0; i < 16; ++i)
            PutPixel(t.m_Surface, CIntPoint{i % 4, i / 4}, kTexels[i]);
        return &t;
    }

    // A gradient under everything, and the z-buffer at its farthest.
    void Background()
    {
        {
            // The write lock lives only in this inner block, so it is released before the viewport
            // clears the z-buffer.
            CSurfaceLock lock(target, SURFACE_LOCK_WRITE);
            // Red is x * 17 and green y * 17, so column 15 reaches 15 * 17 = 255 and row 0 has no
            // green; blue stays 0x80 and alpha 0xFF everywhere.
            for (uint32_t y = 0; y < kSize; ++y)
                for (uint32_t x = 0; x < kSize; ++x)
                    PutPixel(target, CIntPoint{int32_t(x), int32_t(y)},
                             0xFF000000u | (x * 17) << 16 | (y * 17) << 8 | 0x80);
        }
        // Only the z-buffer is cleared, to 1.0; the gradient just written stays in the target.
        GetD3DViewport()->Clear2(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    }

    // One quad through the batch, with the corner colours and the whole texture.
    void Quad(float x0, float y0, float x1, float y1, float z = 0.5f)
    {
        // Corners go from (x0, y0) round to (x0, y1) with texture coordinates 0 to 1, so the whole
        // texture spans the quad and corner i takes kCornerColours[i].
        const float corners[4][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
        IDirect3DDevice3* device = GetD3DDevice();
        device->BeginScene();
        // The cursor is set to the batch start before the polygon begins. Each corner's colours
        // and coordinate are set on the cursor before AddVertex takes that corner's position,
        // depth and an rhw of 1.
        context->m_pCursor = context->BatchStart();
        context->StartPolygon();
        for (int i = 0; i < 4; ++i)
        {
            context->m_pCursor->diffuse = kCornerColours[i];
            context->m_pCursor->specular = 0;
            context->SetTexCoord0(corners[i][2], corners[i][3]);
            context->AddVertex(corners[i][0], corners[i][1], z, 1.0f);
        }
        // The batch is flushed before EndScene, so the quad is drawn inside the scene.
        context->FlushVertexBatch();
        device->EndScene();
    }

    // When null is true, ApplyMaterial receives no material and the filled local is ignored.
    // Otherwise the flags, texture and second colour are bound. Either way the quad from (2, 2) to
    // (14, 14) is drawn, leaving a two-pixel border of bare gradient to compare against.
    void Apply(uint32_t flags, CTexture* texture, CColor colour2, bool null = false)
    {
        CRenderMaterial m;
        m.m_nFlags = flags;
        m.m_pTexture = texture;
        m.m_Color2 = colour2;
        context->m_States.ApplyMaterial(*context, null ? nullptr : &m, 0, 0);
        Quad(2, 2, 14, 14);
    }
    void Select(uint32_t flags, CTexture* texture, CColor colour2)
    {
        CRenderMaterial m;
        m.m_nFlags = flags;
        m.m_pTexture = texture;
        m.m_Color2 = colour2;
        // SelectMaterial has to answer MATERIAL_DRAW_NOW for the quad to be drawn here at once;
        // any other answer fails the test before drawing.
        ASSERT_EQ(context->m_States.SelectMaterial(*context, &m, 0, 0), MATERIAL_DRAW_NOW);
        Quad(2, 2, 14, 14);
    }

    // Compares the target with golden/<name>.txt (or rewrites it on request).
    void ExpectGolden(const std::string& name)
    {
        // The read lock covers the whole comparison, because the callback reads pixel memory
        // through PixelAddress.
        CSurfaceLock lock(target, SURFACE_LOCK_READ);
        test::ExpectGoldenPicture(ALDANE_RENDER3D_GOLDEN_DIR, "ALDANE_RENDER3D_PICTURES", name, kSize, kSize,
                                  [&](uint32_t x, uint32_t y) {
                                      uint32_t v;
                                      // Each X8R8G8B8 pixel is one 4-byte word; memcpy reads it
                                      // without depending on the address's alignment.
                                      std::memcpy(&v, target.PixelAddress(int32_t(x), int32_t(y)), 4);
                                      return v;
                                  });
    }

    // core is created in SetUp and handed to CCore::SetCore; a8, a1 and opaque point at entries of
    // the context's texture table.
    CCore* core = nullptr;
    CDirectDrawSurface target;
    CDirectDrawSurface depth;
    std::unique_ptr<CRenderContext> context;
    CTexture* a8 = nullptr;
    CTexture* a1 = nullptr;
    CTexture* opaque = nullptr;
};
} // namespace

TEST_F(GoldenTest, ApplyWithoutMaterial)
{
    // Flags, texture and colour have no effect here, because the last argument passes no material
    // at all.
    Apply(0, nullptr, {}, true);
    ExpectGolden("apply-null");
}

TEST_F(GoldenTest, ApplyWithoutTexture)
{
    Apply(MATERIAL_OPACITY, nullptr, {});
    ExpectGolden("apply-no-texture");
}

TEST_F(GoldenTest, ApplyAdditiveWithMaterialColour)
{
    Apply(MATERIAL_ADDITIVE | MATERIAL_COLOR, a8, {0.5f, 0.25f, 0.75f, 1.0f});
    ExpectGolden("apply-additive-colour");
}

TEST_F(GoldenTest, ApplyAdditive)
{
    // The same texture and colour as the test above are used, so only MATERIAL_COLOR separates the
    // two goldens.
    Apply(MATERIAL_ADDITIVE, a8, {0.5f, 0.25f, 0.75f, 1.0f});
    ExpectGolden("apply-additive");
}

TEST_F(GoldenTest, ApplyTextureFactor)
{
    Apply(MATERIAL_TEXTURE_FACTOR | MATERIAL_OPACITY, a8, {1.0f, 0.5f, 0.5f, 0.5f});
    ExpectGolden("apply-texture-factor");
}

TEST_F(GoldenTest, ApplyAlphaChannel)
{
    Apply(0, a8, {1.0f, 1.0f, 1.0f, 1.0f});
    ExpectGolden("apply-alpha-channel");
}

TEST_F(GoldenTest, ApplyColourKey)
{
    Apply(MATERIAL_OPACITY, a1, {1.0f, 1.0f, 1.0f, 0.75f});
    ExpectGolden("apply-colour-key");
}

TEST_F(GoldenTest, ApplyWithoutAlpha)
{
    // These are the same texels as in ApplyAlphaChannel, but stored as R5G6B5, which carries no
    // alpha, and the material alpha is 0.5.
    Apply(0, opaque, {1.0f, 1.0f, 1.0f, 0.5f});
    ExpectGolden("apply-no-alpha");
}

TEST_F(GoldenTest, SelectSubtractive)
{
    Select(MATERIAL_SUBTRACTIVE, opaque, {});
    ExpectGolden("select-subtractive");
}

TEST_F(GoldenTest, SelectOpaque)
{
    Select(0, opaque, {});
    ExpectGolden("select-opaque");
}

TEST_F(GoldenTest, SelectOpaqueGouraud)
{
    // Gouraud shading is switched on before the material is selected, so this golden differs from
    // SelectOpaque only by that setting.
    context->SetGouraud(1);
    Select(0, opaque, {});
    ExpectGolden("select-opaque-gouraud");
}

TEST_F(GoldenTest, SelectOpaqueColourKey)
{
    Select(MATERIAL_OPACITY, a1, {});
    ExpectGolden("select-colour-key");
}

// An additive binding, then one that writes depth again: the second quad hides a farther third.
TEST_F(GoldenTest, DepthWritesComeBackAfterAnAdditiveBinding)
{
    // Quad 1 covers 1 to 8 at z 0.2, quad 2 covers 4 to 12 at z 0.4 and quad 3 covers 6 to 15 at z
    // 0.6. Where quads 2 and 3 overlap, 0.4 is nearer than 0.6, so the golden records whether the
    // plain binding's depth keeps the third quad out.
    CRenderMaterial additive, plain;
    additive.m_nFlags = MATERIAL_ADDITIVE;
    additive.m_pTexture = a8;
    plain.m_pTexture = opaque;
    plain.m_Color2 = {1.0f, 1.0f, 1.0f, 1.0f};
    context->m_States.ApplyMaterial(*context, &additive, 0, 0);
    Quad(1, 1, 8, 8, 0.2f);
    context->m_States.ApplyMaterial(*context, &plain, 0, 0);
    Quad(4, 4, 12, 12, 0.4f);
    // The third quad is drawn with no material bound.
    context->m_States.ApplyMaterial(*context, nullptr, 0, 0);
    Quad(6, 6, 15, 15, 0.6f);
    ExpectGolden("depth-after-additive");
}

// Three translucent quads produced near to far are drawn far to near.
TEST_F(GoldenTest, DeferredPolygonsAreDrawnFarToNear)
{
    // Polygons and vertices go straight into the renderer's deferred lists; each polygon records
    // as its first vertex the list's size before its four vertices are pushed.
    CMeshRenderer& r = context->m_MeshRendererDirect3D;
    CRenderMaterial red, green, glass;
    red.m_pTexture = opaque;
    red.m_Color2 = {1.0f, 0.0f, 0.0f, 0.6f};
    green.m_Color2 = {0.0f, 1.0f, 0.0f, 0.6f};
    green.m_pTexture = opaque;
    glass.m_pTexture = a8;
    // Inside this test the name Quad means this local struct, hiding the fixture's Quad method.
    struct Quad
    {
        const CRenderMaterial* material;
        float x0, y0, x1, y1, z, rhw;
    } quads[] = {
        {&glass, 1, 1, 9, 9, 0.2f, 0.8f},
        {&red, 4, 4, 12, 12, 0.5f, 0.5f},
        {&green, 7, 2, 15, 14, 0.8f, 0.2f},
    };
    // The depth key is rhw, with 0.8, 0.5 and 0.2 in the order produced. Drawing far to near
    // therefore means green first, red second and the glass quad last.
    for (const Quad& q : quads)
    {
        CDeferredPolygon p;
        p.m_nComponents = DEFERRED_ALL;
        p.m_nVertexCount = 4;
        p.m_fDepthKey = q.rhw;
        p.m_pMaterial = q.material;
        p.m_nFirstVertex = uint32_t(r.m_DeferredVertices.size());
        r.m_DeferredPolygons.push_back(p);
        const float corners[4][4] = {
            {q.x0, q.y0, 0, 0}, {q.x1, q.y0, 1, 0}, {q.x1, q.y1, 1, 1}, {q.x0, q.y1, 0, 1}};
        for (int i = 0; i < 4; ++i)
        {
            CDeferredVertex v;
            v.x = corners[i][0];
            v.y = corners[i][1];
            v.z = q.z;
            v.rhw = q.rhw;
            v.u0 = corners[i][2];
            v.v0 = corners[i][3];
            // OR-ing in 0xFF000000 sets the alpha byte of every corner to 0xFF, whereas
            // kCornerColours carry four different alphas.
            v.diffuse = kCornerColours[i] | 0xFF000000u;
            r.m_DeferredVertices.push_back(v);
        }
    }
    GetD3DDevice()->BeginScene();
    // The deferred list is drawn between BeginScene and EndScene, as the batch in Quad is.
    r.DrawDeferredDirect3D();
    GetD3DDevice()->EndScene();
    ExpectGolden("deferred-far-to-near");
}

// A sprite as the sprite drawing adds it: a textured quad in front of the camera.
TEST_F(GoldenTest, SpriteThroughTheDeferredList)
{
    // The centre (8, 8) is the middle of the 16-pixel target. The corners lie at z 5 and 6,
    // between near 1 and far 100, so the quad slants in depth.
    CCamera camera;
    camera.SetCenter(8.0f, 8.0f);
    camera.SetFocal(8.0f, 8.0f);
    camera.SetNear(1.0f);
    camera.SetFar(100.0f);
    CRenderMaterial sprite;
    sprite.m_pTexture = a8;
    sprite.m_nFlags = MATERIAL_TEXTURE_FACTOR;
    sprite.m_Color2 = {1.0f, 1.0f, 1.0f, 0.75f};
    const C3DVector corners[4] = {{-3, -3, 5}, {3, -2, 5}, {3, 3, 6}, {-2, 3, 6}};
    const CTexCoord uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    GetD3DDevice()->BeginScene();
    context->BeginSpritePolygons(CRelativeTransform(), camera, &sprite);
    // AddSpritePolygon must accept the four corners with their texture coordinates;
    // DrawSpritePolygons then draws what BeginSpritePolygons opened with the sprite material.
    ASSERT_TRUE(context->m_MeshRendererDirect3D.AddSpritePolygon(corners, uv, 4));
    context->DrawSpritePolygons();
    GetD3DDevice()->EndScene();
    ExpectGolden("sprite");
}

TEST_F(GoldenTest, MissingTextureDrawsTheCheckerboard)
{
    CTexture& missing = context->m_Textures["missing.tga"];
    CDbMaterial material;
    material.m_TextureName = "missing.tga";
    // Load runs on a material that names missing.tga. The surface it produces must be A8R8G8B8
    // before it is drawn through a plain binding like any texture.
    missing.Load(material);
    ASSERT_EQ(missing.m_Surface.format.GetId(), uint32_t(PF_A8R8G8B8));
    Apply(0, &missing, {1.0f, 1.0f, 1.0f, 1.0f});
    ExpectGolden("checkerboard");
}
