// The vertex batch: fans into triangle lists, the constant-colour rule, one DrawPrimitive per
// flush, a batch that fills up mid-polygon, and the projection of camera-space points.
#include "RenderFixture.h"

#include "math3d/Camera.h"

#include <algorithm>
#include <array>
#include <set>
#include <tuple>

using render3dtest::RecordingTest;

namespace
{
class BatchTest : public RecordingTest
{
  protected:
    // One polygon of n corners; corner i has x = first + i and u0 = first + i.
    void Polygon(int n, float first = 0.0f)
    {
        // A fresh fan starts here, so the corners added next pair with this polygon's first corner
        // and not with any earlier polygon's.
        context->StartPolygon();
        for (int i = 0; i < n; ++i)
        {
            // The setter writes the slot under the cursor without moving it, so this u0 lands in
            // the same slot AddVertex then fills.
            context->SetTexCoord0(first + float(i), 0.0f);
            context->AddVertex(first + float(i), 0.0f, 0.5f, 1.0f);
        }
    }
    // Reads x of each filled slot in order; because Polygon sets x to the corner number, the
    // result spells out which corner went into each slot.
    std::vector<float> BatchX() const
    {
        std::vector<float> out;
        for (size_t i = 0; i < context->BatchCount(); ++i)
            out.push_back(context->m_Batch[i].x);
        return out;
    }
};
} // namespace

TEST_F(BatchTest, FansBecomeTriangleListsOfPreviousFirstAndNewCorner)
{
    struct Case
    {
        int corners;
        // Each fan triangle after the first is (previous, first, new), so n corners fill 3 * (n -
        // 2) slots; for 5 corners that is (0,1,2), (2,0,3), (3,0,4), nine slots.
        std::vector<float> slots;
    } cases[] = {
        {3, {0, 1, 2}},
        {4, {0, 1, 2, 2, 0, 3}},
        {5, {0, 1, 2, 2, 0, 3, 3, 0, 4}},
        {6, {0, 1, 2, 2, 0, 3, 3, 0, 4, 4, 0, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.corners);
        // Rewinding the cursor empties the batch, so each case is checked from slot 0 without the
        // previous case's slots in front.
        context->m_pCursor = context->BatchStart();
        Polygon(c.corners);
        EXPECT_EQ(BatchX(), c.slots);
        // Repeated corners must carry u0 as well as x, which shows the repeat copies the whole
        // slot.
        for (size_t i = 0; i < c.slots.size(); ++i)
            EXPECT_EQ(context->m_Batch[i].u0, c.slots[i]) << "the whole slot is copied, " << i;
    }
    // A second polygon starts its own fan.
    context->m_pCursor = context->BatchStart();
    Polygon(4, 0.0f);
    // The second fan's repeated corner is 10, its own first, not corner 0 of the polygon before
    // it.
    Polygon(4, 10.0f);
    EXPECT_EQ(BatchX(), (std::vector<float>{0, 1, 2, 2, 0, 3, 10, 11, 12, 12, 10, 13}));
}

TEST_F(BatchTest, ConstantColourRule)
{
    context->SetConstantColor(0x80FF0000u);
    EXPECT_EQ(context->m_nConstantColor, 0x80FF0000u);
    // Only the top byte is kept as the constant alpha: 0x80FF0000 gives 0x80000000.
    EXPECT_EQ(context->m_nConstantAlpha, 0x80000000u);
    EXPECT_EQ(context->m_bUseConstantColor, 0) << "the switches are not touched";
    EXPECT_EQ(context->m_bUseConstantAlpha, 0);

    struct Case
    {
        uint8_t useColour, useAlpha;
        uint32_t written, expected;
    } cases[] = {
        {0, 0, 0x12345678u, 0x12345678u},
        {1, 0, 0x12345678u, 0x80FF0000u},
        {0, 1, 0x12345678u, 0x80345678u},
        {1, 1, 0x12345678u, 0x80FF0000u},
    };
    // The colour switch replaces the whole diffuse and wins over the alpha switch; the alpha
    // switch alone swaps only the top byte, so 0x12345678 becomes 0x80345678.
    for (const Case& c : cases)
    {
        context->m_bUseConstantColor = c.useColour;
        context->m_bUseConstantAlpha = c.useAlpha;
        context->m_pCursor = context->BatchStart();
        context->StartPolygon();
        // The diffuse is written before AddVertex because AddVertex applies the constant-colour
        // rule to whatever the slot already holds.
        context->m_pCursor->diffuse = c.written;
        context->m_pCursor->specular = 0xCAFEF00Du;
        context->AddVertex(1, 2, 3, 4);
        EXPECT_EQ(context->m_Batch[0].diffuse, c.expected) << int(c.useColour) << int(c.useAlpha);
        EXPECT_EQ(context->m_Batch[0].specular, 0xCAFEF00Du) << "the specular is never touched";
        EXPECT_EQ(context->m_Batch[0].rhw, 4.0f);
    }
}

TEST_F(BatchTest, FlushDrawsOneTriangleListAndEmptiesTheBatch)
{
    // Setting every flag bit first shows that even a flush with nothing to draw clears them.
    context->m_BatchFlags = 0x3F;
    context->FlushVertexBatch();
    EXPECT_TRUE(device.calls.empty()) << "an empty batch makes no device call";
    EXPECT_EQ(context->m_BatchFlags, 0u);

    context->SetConstantColor(0xFF00FF00u);
    context->m_bUseConstantColor = 1;
    Polygon(4);
    // 4 corners give 6 slots and 3 corners give 3, so the single draw holds 9, and the last slot
    // is corner 20 + 2.
    Polygon(3, 20.0f);
    context->FlushVertexBatch();
    ASSERT_EQ(device.calls.size(), 1u);
    const render3dtest::DeviceCall& draw = device.calls[0];
    EXPECT_EQ(draw.kind, render3dtest::CallKind::Draw);
    EXPECT_EQ(draw.primitive, DWORD(D3DPT_TRIANGLELIST));
    EXPECT_EQ(draw.format, 0x2C4u);
    EXPECT_EQ(draw.flags, 0x18u);
    ASSERT_EQ(draw.vertices.size(), 9u);
    EXPECT_EQ(draw.vertices[8].x, 22.0f);
    EXPECT_EQ(context->BatchCount(), 0u);
    EXPECT_EQ(context->m_nConstantColor, 0xFF00FF00u) << "the constant colour survives a flush";
    EXPECT_EQ(context->m_bUseConstantColor, 1);
    // The batch is empty again, so this flush adds no call.
    context->FlushVertexBatch();
    EXPECT_EQ(device.calls.size(), 1u);
}

// The batch never holds more than its 65535 slots: when a corner could not be taken, what is
// whole is drawn and the polygon goes on. Each case adds polygons of n corners until more than
// three batches' worth of triangles are drawn, then checks that exactly the fans' triangles were
// drawn, each once.
TEST_F(BatchTest, AFullBatchIsFlushedAndThePolygonGoesOn)
{
    for (int corners : {3, 4, 5, 7, 70000})
    {
        SCOPED_TRACE(corners);
        device.ClearCalls();
        context->m_pCursor = context->BatchStart();
        std::multiset<std::array<float, 3>> expected;
        // Enough polygons to pass three full batches: for 3 corners, 65535 + 2 polygons of 3
        // slots; for 4, 32767 + 2 polygons of 6 slots. With 70000 corners each single polygon
        // needs 69998 triangles, more than one batch holds.
        const int polygons = corners >= 70000 ? 2 : 3 * 65535 / (3 * (corners - 2)) + 2;
        float id = 0.0f;
        for (int p = 0; p < polygons; ++p)
        {
            context->StartPolygon();
            const float first = id;
            for (int i = 0; i < corners; ++i)
            {
                // u0 is copied with the slot, so each drawn corner can still be named after its
                // triangle has been split off into another draw.
                context->m_pCursor->u0 = id; // the corner's identity rides in u0
                context->AddVertex(id, 0, 0, 1);
                ASSERT_LE(context->BatchCount(), size_t(BATCH_CAPACITY));
                if (i >= 2)
                {
                    // Triangle (previous, first, new) of the fan, as a set of corners.
                    std::array<float, 3> t = {id - 1.0f, first, id};
                    if (i == 2) t = {first, first + 1.0f, id};
                    // Sorting makes a triangle compare equal whatever order its corners took in
                    // the draw.
                    std::sort(t.begin(), t.end());
                    expected.insert(t);
                }
                id += 1.0f;
            }
        }
        context->FlushVertexBatch();
        std::multiset<std::array<float, 3>> drawn;
        for (const render3dtest::DeviceCall* d : device.Draws())
        {
            ASSERT_LE(d->vertices.size(), size_t(BATCH_CAPACITY));
            // Every draw must hold whole triangles, so no triangle is cut at a flush.
            ASSERT_EQ(d->vertices.size() % 3, 0u);
            for (size_t i = 0; i < d->vertices.size(); i += 3)
            {
                std::array<float, 3> t = {d->vertices[i].u0, d->vertices[i + 1].u0, d->vertices[i + 2].u0};
                std::sort(t.begin(), t.end());
                drawn.insert(t);
            }
        }
        EXPECT_GE(device.Draws().size(), 2u);
        // Multiset equality means every fan triangle was drawn exactly once, none lost or repeated
        // where a batch filled.
        EXPECT_TRUE(drawn == expected) << drawn.size() << " drawn, " << expected.size() << " expected";
    }
}

TEST_F(BatchTest, SettersWriteTheSlotUnderTheCursor)
{
    context->StartPolygon();
    context->SetTexCoord0(0.25f, 0.5f);
    context->SetTexCoord1(0.75f, 1.0f);
    context->SetDiffuse({1.0f, 0.5f, 0.0f, 1.0f});
    context->SetSpecular({-0.5f, 2.0f, 0.25f, 0.0f});
    // Only AddVertex advances the cursor.
    EXPECT_EQ(context->BatchCount(), 0u) << "the cursor stays";
    const float position[4] = {1, 2, 3, 4};
    context->AddVertex(position);
    const CBatchVertex& v = context->m_Batch[0];
    EXPECT_EQ(v.u0, 0.25f);
    EXPECT_EQ(v.v0, 0.5f);
    EXPECT_EQ(v.u1, 0.75f);
    EXPECT_EQ(v.v1, 1.0f);
    // Red 1.0 gives 0xFF, green 0.5 gives 0x7F, blue 0 gives 0x00, and alpha 1.0 fills the top
    // byte.
    EXPECT_EQ(v.diffuse, 0xFFFF7F00u);
    EXPECT_EQ(v.specular, 0x00FFFF3Fu);
    EXPECT_EQ(v.z, 3.0f);
}

TEST(ProjectVertex, MapsNearAndFarToDepthZeroAndOne)
{
    CCamera camera;
    camera.SetCenter(320.0f, 240.0f);
    camera.SetFocal(400.0f, 300.0f);
    camera.SetNear(5.0f);
    camera.SetFar(500.0f);
    float out[4];
    // At z = 5, out[3] is 1/5 = 0.2, so x = 1 * 400 * 0.2 + 320 = 400 and y = -2 * 300 * 0.2 + 240
    // = 120.
    EXPECT_EQ(camera.ProjectVertex(out, C3DVector(1.0f, -2.0f, 5.0f)), out);
    EXPECT_NEAR(out[2], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(out[3], 0.2f);
    EXPECT_FLOAT_EQ(out[0], 1.0f * 400.0f * 0.2f + 320.0f);
    EXPECT_FLOAT_EQ(out[1], -2.0f * 300.0f * 0.2f + 240.0f);
    camera.ProjectVertex(out, C3DVector(0.0f, 0.0f, 500.0f));
    EXPECT_NEAR(out[2], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(out[0], 320.0f);
    // The screen position agrees with the camera's own projection.
    C3DVector screen;
    camera.Project(screen, C3DVector(7.0f, 3.0f, 50.0f));
    camera.ProjectVertex(out, C3DVector(7.0f, 3.0f, 50.0f));
    EXPECT_EQ(out[0], screen.x);
    EXPECT_EQ(out[1], screen.y);
    // Project's z matches out[3], the reciprocal-depth term.
    EXPECT_EQ(out[3], screen.z);
}
