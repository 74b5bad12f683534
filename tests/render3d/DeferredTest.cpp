// The deferred polygon list: the stable far-to-near sort, one binding per run of material and
// state key, the components each polygon carries into the batch, and the sprite producers with
// their near-plane reject.
#include "RenderFixture.h"

#include "math3d/Camera.h"
#include "support/TestSupport.h"

using render3dtest::RecordingTest;

namespace
{
// The tests fill the Direct3D mesh renderer's deferred lists directly and read the draws back from
// the recording device.
class DeferredTest : public RecordingTest
{
  protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        InitQuietly();
    }
    CMeshRenderer& Renderer() { return context->m_MeshRendererDirect3D; }

    // A polygon as the mesh producers append it: a triangle whose vertices all have x = id.
    void Push(const CRenderMaterial* material, float key, float id, uint32_t stateKey = 0, int corners = 3,
              uint32_t components = DEFERRED_ALL)
    {
        CDeferredPolygon p;
        p.m_nComponents = components;
        p.m_nVertexCount = corners;
        p.m_fDepthKey = key;
        p.m_pMaterial = material;
        p.m_nStateKey = stateKey;
        // The first-vertex index is the vertex list's size before appending, so each polygon
        // points at its own corners.
        p.m_nFirstVertex = uint32_t(Renderer().m_DeferredVertices.size());
        Renderer().m_DeferredPolygons.push_back(p);
        for (int i = 0; i < corners; ++i)
        {
            CDeferredVertex v;
            v.x = id;
            v.y = float(i);
            // The low bits of diffuse carry the id, so id 1 gives 0xFF000001, the value the
            // component test expects.
            v.diffuse = 0xFF000000u | uint32_t(id);
            v.specular = 0x00ABCDEFu;
            v.u0 = 0.5f;
            v.u1 = 0.25f;
            Renderer().m_DeferredVertices.push_back(v);
        }
    }
    // The ids of the drawn triangles of each DrawPrimitive, in order.
    std::vector<std::vector<float>> Drawn() const
    {
        std::vector<std::vector<float>> out;
        for (const render3dtest::DeviceCall* d : device.Draws())
        {
            out.emplace_back();
            // Every vertex of a polygon has x = id, so reading each third vertex yields one id per
            // triangle; a 4-corner polygon draws two triangles and its id appears twice.
            for (size_t i = 0; i < d->vertices.size(); i += 3)
                out.back().push_back(d->vertices[i].x);
        }
        return out;
    }
    size_t Bindings() const
    {
        size_t n = 0;
        // Counts stage 0 COLOROP settings, which these tests treat as one per material binding.
        for (const render3dtest::DeviceCall& c : device.calls)
            n += c.kind == render3dtest::CallKind::StageState && c.stage == 0 && c.type == D3DTSS_COLOROP;
        return n;
    }
};
} // namespace

TEST_F(DeferredTest, NothingDeferredMakesNoDeviceCall)
{
    // With both lists empty the renderer sets no state and draws nothing.
    Renderer().DrawDeferredDirect3D();
    EXPECT_TRUE(device.calls.empty());
}

TEST_F(DeferredTest, SortedFarToNearStableForEqualKeys)
{
    const CRenderMaterial m = Material(0, nullptr);
    // Smaller keys are drawn first: the three 0.01 polygons keep their push order 1, 3, 5, then
    // 0.2 and 0.5 follow.
    Push(&m, 0.01f, 1); // A
    Push(&m, 0.5f, 2);  // B
    Push(&m, 0.01f, 3); // C
    Push(&m, 0.2f, 4);
    Push(&m, 0.01f, 5);
    Renderer().DrawDeferredDirect3D();
    EXPECT_EQ(Drawn(), (std::vector<std::vector<float>>{{1, 3, 5, 4, 2}})) << "one material: one flush";
    EXPECT_EQ(Bindings(), 1u);
    EXPECT_EQ(Renderer().m_DeferredPolygons.size(), 5u) << "the lists keep their contents";
    // The batch is empty again after the final flush.
    EXPECT_EQ(context->BatchCount(), 0u);
}

TEST_F(DeferredTest, EachChangeOfMaterialOrStateKeyBindsAndFlushes)
{
    const CRenderMaterial m1 = Material(0, nullptr), m2 = Material(MATERIAL_OPACITY, nullptr);
    Push(&m1, 0.1f, 1);
    Push(&m2, 0.2f, 2);
    Push(&m1, 0.3f, 3);
    Push(&m1, 0.4f, 4, 7); // same material, another state key
    Push(&m1, 0.5f, 5, 7);
    Renderer().DrawDeferredDirect3D();
    // Keys rise from 0.1 to 0.5 in push order, so the order holds; 3 and 4 split on state key 0
    // versus 7, while 4 and 5 share material and key and go out in one draw.
    EXPECT_EQ(Drawn(), (std::vector<std::vector<float>>{{1}, {2}, {3}, {4, 5}}));
    EXPECT_EQ(Bindings(), 4u);
    // Each binding comes after the flush of what the previous one drew.
    const auto calls = Calls();
    // The call list opens with a binding before any draw and closes with the six vertices of
    // triangles 4 and 5.
    EXPECT_EQ(calls.front(), "stage 0 1=3");
    EXPECT_EQ(calls.back(), "draw 6");
}

TEST_F(DeferredTest, LeadingPolygonsWithoutMaterialAreBoundToo)
{
    // Other drawing left blending on and a constant colour in force.
    device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    context->m_bUseConstantColor = 1;
    context->SetConstantColor(0x80FFFFFFu);
    // Clearing the recorded calls makes the first recorded call the deferred draw's first.
    device.ClearCalls();
    Push(nullptr, 0.1f, 1);
    Push(nullptr, 0.2f, 2);
    Renderer().DrawDeferredDirect3D();
    ASSERT_FALSE(device.calls.empty());
    EXPECT_EQ(device.calls.front().Text(), "stage 0 1=3") << "the first polygon is bound before it is drawn";
    // Binding the null material switches blending off, although the earlier state left it on.
    EXPECT_EQ(device.Render(D3DRENDERSTATE_ALPHABLENDENABLE), 0u);
    ASSERT_EQ(device.Draws().size(), 1u);
    for (const CBatchVertex& v : device.Draws()[0]->vertices)
        EXPECT_EQ(v.diffuse, 0x00102030u) << "the fallback colour";
}

TEST_F(DeferredTest, OnlyTheCarriedComponentsAreCopied)
{
    const CRenderMaterial m = Material(0, nullptr);
    // Earlier contents of the slots.
    for (int i = 0; i < 3; ++i)
    {
        // The slots are filled with 9 first, so the assertions show which fields the copy
        // overwrote.
        context->m_Batch[i].u0 = 9.0f;
        context->m_Batch[i].u1 = 9.0f;
        context->m_Batch[i].specular = 9;
        context->m_Batch[i].diffuse = 9;
    }
    Push(&m, 0.1f, 1, 0, 3, DEFERRED_DIFFUSE | DEFERRED_TEX1);
    Renderer().DrawDeferredDirect3D();
    ASSERT_EQ(device.Draws().size(), 1u);
    const CBatchVertex& v = device.Draws()[0]->vertices[0];
    EXPECT_EQ(v.diffuse, 0xFF000001u);
    EXPECT_EQ(v.u1, 0.25f);
    EXPECT_EQ(v.u0, 9.0f) << "not carried: the slot keeps what it held";
    EXPECT_EQ(v.specular, 9u);
}

TEST_F(DeferredTest, TheListsGrowPastTheirReservedRoom)
{
    const CRenderMaterial m = Material(0, nullptr);
    // The 3000 quads are pushed with falling keys, so the last one pushed is the farthest; their
    // 12000 vertices pass the reserved 2048.
    for (int i = 0; i < 3000; ++i)
        Push(&m, float(3000 - i), float(i), 0, 4);
    EXPECT_EQ(Renderer().m_DeferredPolygons.size(), 3000u);
    EXPECT_GT(Renderer().m_DeferredVertices.size(), 2048u);
    // A manual clock fixed at 50 makes the recorded begin time exact.
    test::ManualClock clock(50.0);
    Renderer().DrawDeferredDirect3D();
    EXPECT_EQ(Renderer().m_DeferredBeginTime, 50.0);
    EXPECT_EQ(Renderer().m_DeferredOrder.size(), 3000u);
    const auto drawn = Drawn();
    ASSERT_EQ(drawn.size(), 1u);
    // 3000 quads of two triangles each give 6000 ids in a single draw, since every polygon shares
    // material and state key.
    ASSERT_EQ(drawn[0].size(), 6000u);
    EXPECT_EQ(drawn[0].front(), 2999.0f) << "the farthest (smallest key) first";
    EXPECT_EQ(drawn[0].back(), 0.0f);
}

namespace
{
// A camera looking down +z at a 64 x 64 screen: near 1, far 100, focal length 32.
CCamera SpriteCamera()
{
    // Screen x is 32 + 32 x/z and screen y is 32 - 32 y/z, so a point at z = 10 moves 3.2 pixels
    // per unit.
    CCamera camera;
    camera.SetCenter(32.0f, 32.0f);
    camera.SetFocal(32.0f, 32.0f);
    camera.SetNear(1.0f);
    camera.SetFar(100.0f);
    return camera;
}

CRelativeTransform Identity()
{
    return CRelativeTransform();
}
} // namespace

TEST_F(DeferredTest, ASpriteQuadIsProjectedKeyedAndDrawn)
{
    const CRenderMaterial m = Material(0, nullptr);
    // Both the polygon left by an earlier draw and the batch cursor moved 30 slots in must be
    // cleared by BeginSpritePolygons.
    Push(&m, 0.1f, 1); // what an earlier draw left
    context->m_pCursor = context->BatchStart() + 30;
    context->BeginSpritePolygons(Identity(), SpriteCamera(), &m);
    EXPECT_TRUE(Renderer().m_DeferredPolygons.empty());
    EXPECT_TRUE(Renderer().m_DeferredVertices.empty());
    EXPECT_EQ(context->BatchCount(), 0u);

    // Corners at z 10 and z 20 give rhw 0.1 and 0.05, and the key is their mean, 0.075. Corner 1
    // at (1, -1, 10) lands at (35.2, 28.8).
    const C3DVector corners[4] = {{-1, -1, 10}, {1, -1, 10}, {1, 1, 20}, {-1, 1, 20}};
    const CTexCoord uv[4] = {{0, 0}, {0.5f, 0}, {0.5f, 0.25f}, {0, 0.25f}};
    ASSERT_TRUE(Renderer().AddSpritePolygon(corners, uv, 4));
    ASSERT_EQ(Renderer().m_DeferredPolygons.size(), 1u);
    const CDeferredPolygon& p = Renderer().m_DeferredPolygons[0];
    EXPECT_EQ(p.m_nVertexCount, 4);
    EXPECT_EQ(p.m_nComponents, 15u);
    EXPECT_EQ(p.m_pMaterial, &m);
    EXPECT_EQ(p.m_nStateKey, 0u);
    EXPECT_EQ(p.m_nFirstVertex, 0u);
    EXPECT_FLOAT_EQ(p.m_fDepthKey, (0.1f + 0.1f + 0.05f + 0.05f) / 4.0f);
    const CDeferredVertex& v = Renderer().m_DeferredVertices[1];
    EXPECT_FLOAT_EQ(v.x, 32.0f + 32.0f * 0.1f);
    EXPECT_FLOAT_EQ(v.y, 32.0f - 32.0f * 0.1f);
    EXPECT_FLOAT_EQ(v.rhw, 0.1f);
    EXPECT_EQ(v.u0, 0.5f);
    // Sprite corners are given opaque white diffuse.
    EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);

    device.ClearCalls();
    context->DrawSpritePolygons();
    ASSERT_EQ(device.Draws().size(), 1u);
    const auto& drawn = device.Draws()[0]->vertices;
    // Four corners are drawn as two triangles, six vertices in all, and the batch is emptied
    // afterwards.
    ASSERT_EQ(drawn.size(), 6u);
    EXPECT_EQ(drawn[5].v0, 0.25f);
    EXPECT_EQ(drawn[4].u0, 0.0f);
    EXPECT_EQ(context->BatchCount(), 0u);
}

TEST_F(DeferredTest, ASpriteWithACornerNearerThanTheNearPlaneIsDropped)
{
    const CRenderMaterial m = Material(0, nullptr);
    context->BeginSpritePolygons(Identity(), SpriteCamera(), &m);
    // The third corner lies at z = 0.5, nearer than 1.
    const C3DVector corners[4] = {{-1, -1, 10}, {1, -1, 10}, {1, 1, 0.5f}, {-1, 1, 10}};
    const CTexCoord uv[4];
    EXPECT_FALSE(Renderer().AddSpritePolygon(corners, uv, 4));
    EXPECT_TRUE(Renderer().m_DeferredPolygons.empty());
    // The two corners handled before the rejected one were already appended and stay in the vertex
    // list.
    EXPECT_EQ(Renderer().m_DeferredVertices.size(), 2u) << "the corners before it stay, unreferenced";
    context->DrawSpritePolygons();
    // Without a polygon, DrawSpritePolygons sets no state and draws nothing.
    EXPECT_TRUE(device.calls.empty()) << "nothing drawn, nothing bound";

    // A polygon needs three corners.
    EXPECT_FALSE(Renderer().AddSpritePolygon(corners, uv, 2));
    EXPECT_TRUE(Renderer().m_DeferredPolygons.empty());
}

TEST_F(DeferredTest, TheTransformTakesCornersIntoCameraSpace)
{
    CRelativeTransform toCamera = Identity();
    // The translation moves the corners from z = 1 to z = 10, so the key is 0.1 and corner (1, 0,
    // 1) lands at x = 32 + 32 x 1/10.
    toCamera.m_Translation = C3DVector(0.0f, 0.0f, 9.0f);
    const CRenderMaterial m = Material(0, nullptr);
    context->BeginSpritePolygons(toCamera, SpriteCamera(), &m);
    const C3DVector corners[3] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    const CTexCoord uv[3];
    ASSERT_TRUE(Renderer().AddSpritePolygon(corners, uv, 3));
    EXPECT_FLOAT_EQ(Renderer().m_DeferredPolygons[0].m_fDepthKey, 0.1f);
    EXPECT_FLOAT_EQ(Renderer().m_DeferredVertices[1].x, 32.0f + 3.2f);
}
