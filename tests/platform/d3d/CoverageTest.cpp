// Which pixels a triangle covers: the fill rule at pixel centres, clipping to the viewport,
// culling, and bad vertices.
#include "D3DTestSupport.h"

#include <cmath>
#include <limits>
#include <string>

using namespace d3dtest;

namespace
{
// The target as text, one row per line: '.' for 0, '#' for anything else.
std::string Picture(const Rig& rig)
{
    std::string s;
    const GuardedSurface& t = *rig.target;
    for (uint32_t y = 0; y < rig.target->View().height; ++y)
    {
        for (uint32_t x = 0; x < rig.target->View().width; ++x)
            s += t.Get(x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

TLVertex V(float x, float y, uint32_t diffuse = 0x00FFFFFF)
{
    return {x, y, 0.5f, 1.0f, diffuse, 0, 0, 0, 0, 0};
}
} // namespace

TEST(D3DCoverage, TopLeftRuleAtIntegerPixelCentres)
{
    struct Case
    {
        const char* name;
        std::vector<TLVertex> triangle;
        const char* expected;
    };
    const Case cases[] = {
        // Centres on the left edge (x = 1) and the top edge (y = 0) belong to the triangle; the
        // bottom vertex row (y = 3) does not.
        {"left and top edges in", {V(1, 0), V(3, 0), V(1, 3)}, ".##.\n.##.\n.#..\n....\n"},
        // Centres on the right edge (x + y = 4) are left out.
        {"right edge out", {V(0.5f, 0.5f), V(3.5f, 0.5f), V(0.5f, 3.5f)}, "....\n.##.\n.#..\n....\n"},
        // A bottom edge through centres (y = 3) is left out, a top edge through them is in.
        {"bottom edge out", {V(0, 0), V(4, 3), V(0, 3)}, "....\n##..\n###.\n....\n"},
        // Corners between centres: only the enclosed centres.
        {"between centres", {V(0.5f, 0.5f), V(2.5f, 0.5f), V(2.5f, 2.5f)}, "....\n.##.\n..#.\n....\n"},
        // Thinner than a pixel, between two centre columns: nothing.
        {"sliver", {V(1.2f, 0), V(1.8f, 0), V(1.5f, 4)}, "....\n....\n....\n....\n"},
    };
    for (const Case& c : cases)
    {
        Rig rig(4, 4);
        EXPECT_EQ(rig.Draw(c.triangle), D3D_OK);
        EXPECT_EQ(Picture(rig), c.expected) << c.name;
    }
}

TEST(D3DCoverage, SharedEdgesCoverEachPixelOnce)
{
    // Additive blending shows a pixel drawn twice as a doubled value. A fan of triangles around
    // an off-grid centre and a quad split along its diagonal through pixel centres.
    for (int kind = 0; kind < 2; ++kind)
    {
        Rig rig(8, 8);
        rig.State(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        rig.State(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
        rig.State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        std::vector<TLVertex> v;
        if (kind == 0)
        {
            v = Rig::QuadVertices(0, 0, 8, 8, 0x00101010);
        }
        else
        {
            const float cx = 3.3f, cy = 4.7f;
            const float ring[][2] = {{0, 0}, {5, 0}, {8, 0}, {8, 3}, {8, 8}, {4, 8}, {0, 8}, {0, 4}, {0, 0}};
            for (int i = 0; i + 1 < 9; ++i)
            {
                v.push_back(V(cx, cy, 0x00101010));
                v.push_back(V(ring[i][0], ring[i][1], 0x00101010));
                v.push_back(V(ring[i + 1][0], ring[i + 1][1], 0x00101010));
            }
        }
        EXPECT_EQ(rig.Draw(v), D3D_OK);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x)
                ASSERT_EQ(rig.Px(x, y), 0x00101010u) << (kind ? "fan " : "quad ") << x << "," << y;
    }
}

TEST(D3DCoverage, ClippedToTheViewportAtEveryEdge)
{
    // A 6 x 6 target with the viewport over pixels 1..4 in both directions.
    struct Case
    {
        float x0, y0, x1, y1;
        const char* expected;
    };
    const Case cases[] = {
        {-10, -10, 16, 16, "......\n.####.\n.####.\n.####.\n.####.\n......\n"},
        {-10, 2, 3, 3, "......\n......\n.##...\n......\n......\n......\n"},   // left edge
        {2, -10, 3, 2, "......\n..#...\n......\n......\n......\n......\n"},   // top edge
        {3, 3, 16, 4, "......\n......\n......\n...##.\n......\n......\n"},   // right edge
        {2, 4, 3, 16, "......\n......\n......\n......\n..#...\n......\n"},   // bottom edge
        {-10, -10, 0.5f, 16, "......\n......\n......\n......\n......\n......\n"}, // wholly outside
    };
    for (const Case& c : cases)
    {
        Rig rig(6, 6);
        rig.SetViewport(1, 1, 4, 4);
        EXPECT_EQ(rig.Quad(c.x0, c.y0, c.x1, c.y1, 0x00FFFFFF), D3D_OK);
        EXPECT_EQ(Picture(rig), c.expected) << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1;
    }
}

TEST(D3DCoverage, ViewportLargerThanTheTargetIsClippedToIt)
{
    Rig rig(3, 2);
    rig.SetViewport(1, 0, 1000, 1000);
    EXPECT_EQ(rig.Quad(-5, -5, 50, 50, 0x00FFFFFF), D3D_OK);
    EXPECT_EQ(Picture(rig), ".##\n.##\n");
}

TEST(D3DCoverage, CullModes)
{
    // On the screen (y down) the first triangle turns clockwise, the second counter-clockwise.
    const std::vector<TLVertex> clockwise = {V(0, 0), V(2, 0), V(0, 2)};
    const std::vector<TLVertex> counter = {V(0, 0), V(0, 2), V(2, 0)};
    struct Case
    {
        DWORD mode;
        bool clockwiseDrawn, counterDrawn;
    };
    for (Case c : {Case{D3DCULL_NONE, true, true}, Case{D3DCULL_CW, false, true}, Case{D3DCULL_CCW, true, false}})
    {
        Rig rig(2, 2);
        rig.State(D3DRENDERSTATE_CULLMODE, c.mode);
        rig.Draw(clockwise);
        EXPECT_EQ(rig.Px(0, 0) != 0, c.clockwiseDrawn) << c.mode;
        rig.target->Fill(0);
        rig.Draw(counter);
        EXPECT_EQ(rig.Px(0, 0) != 0, c.counterDrawn) << c.mode;
    }
}

TEST(D3DCoverage, StripsAndFansDrawEveryTriangle)
{
    Rig rig(4, 2);
    // A strip of four vertices: the quad 0..2 x 0..2, both triangles drawn whatever their
    // winding (culling is on here, strips keep one winding).
    rig.State(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    EXPECT_EQ(rig.Draw({V(0, 0), V(2, 0), V(0, 2), V(2, 2)}, D3DPT_TRIANGLESTRIP), D3D_OK);
    EXPECT_EQ(rig.Draw({V(2, 0), V(4, 0), V(4, 2), V(2, 2)}, D3DPT_TRIANGLEFAN), D3D_OK);
    EXPECT_EQ(Picture(rig), "####\n####\n");
}

TEST(D3DCoverage, BottomUpTargetsDrawTheSamePicture)
{
    Rig down(4, 3), up(4, 3, PixelKind::R5G6B5, PixelKind::Unknown, true);
    Rig up32(4, 3, PixelKind::X8R8G8B8, PixelKind::Unknown, true);
    const std::vector<TLVertex> t = {V(0.5f, 0), V(4, 0.5f), V(1, 3, 0x00FFFFFF)};
    down.Draw(t);
    up.Draw(t);
    up32.Draw(t);
    EXPECT_EQ(Picture(up), Picture(down));
    EXPECT_EQ(Picture(up32), Picture(down));
}

TEST(D3DCoverage, BadVerticesNeverWriteOutsideTheSurfaces)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {nan, inf, -inf, 1e30f, -1e30f, 3e38f, -3e38f, 1e9f, -1e9f, 2.5f, 0.0f};
    // Every combination of a bad value in one coordinate of one vertex of a triangle that
    // otherwise covers the target, drawn with a texture, depth and blending on; and triangles
    // made only of extreme values.
    Rig rig(5, 4, PixelKind::R5G6B5, PixelKind::Z16);
    rig.Texture(2, 2, PixelKind::A8R8G8B8, {0xFF102030, 0x80FFFFFF, 0x00000000, 0xFF0000FF});
    rig.Stage(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    rig.Stage(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    rig.Stage(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    rig.State(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    rig.State(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    rig.State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    for (DWORD address : {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP})
    {
        rig.Stage(0, D3DTSS_ADDRESS, address);
        for (int corner = 0; corner < 3; ++corner)
            for (int field = 0; field < 8; ++field)
                for (float bad : values)
                {
                    TLVertex tri[3] = {{-1, -1, 0.2f, 1, 0xFFFFFFFF, 0x00102030, 0, 0, 0, 0},
                                       {20, -1, 0.4f, 0.5f, 0x80FF0000, 0x00000000, 3, 0, 0, 0},
                                       {-1, 20, 0.9f, 0.1f, 0x00FFFFFF, 0x00FFFFFF, 0, 7, 0, 0}};
                    static float TLVertex::*const fields[] = {&TLVertex::x,   &TLVertex::y,  &TLVertex::z,
                                                              &TLVertex::rhw, &TLVertex::u0, &TLVertex::v0,
                                                              &TLVertex::u1,  &TLVertex::v1};
                    tri[corner].*fields[field] = bad;
                    rig.Draw({tri[0], tri[1], tri[2]});
                }
        for (float a : values)
            for (float b : values)
                rig.Draw({{a, b, a, b, 0xFFFFFFFF, 0, a, b, 0, 0},
                          {b, a, b, a, 0xFFFFFFFF, 0, b, a, 0, 0},
                          {a, a, 0.5f, 1, 0xFFFFFFFF, 0, b, b, 0, 0}});
    }
    // The rig's destructor checks the guards around the target, the z-buffer and the texture.
}

TEST(D3DCoverage, HugeButFiniteTrianglesAreDrawnClipped)
{
    Rig rig(3, 3);
    EXPECT_EQ(rig.Draw({V(-1e30f, -1e30f), V(1e30f, -1e30f), V(0, 1e30f)}), D3D_OK);
    EXPECT_EQ(Picture(rig), "###\n###\n###\n");
}
