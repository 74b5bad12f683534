// What colour and depth a covered pixel gets: blending, alpha test, depth test and write,
// texture addressing and filtering, perspective, Gouraud colours, texture stages, formats.
// Expected values are worked out by hand from the rules each test states.
#include "D3DTestSupport.h"

using namespace d3dtest;

TEST(D3DShade, BlendModes)
{
    // Destination r 0x60 g 0x40 b 0x80; source alpha 0x80 (128), r 0xC0 g 0x60 b 0x10.
    // Each channel is min(255, (s * fs + d * fd + 127) / 255) with factors in 0..255.
    struct Case
    {
        const char* name;
        DWORD enable, src, dest;
        uint32_t expected;
    };
    const Case cases[] = {
        {"off", 0, D3DBLEND_ZERO, D3DBLEND_ONE, 0x00C06010},
        {"one zero", 1, D3DBLEND_ONE, D3DBLEND_ZERO, 0x00C06010},
        {"zero one", 1, D3DBLEND_ZERO, D3DBLEND_ONE, 0x00604080},
        // 0x60 + 0xC0 saturates; 0x40 + 0x60 = 0xA0; 0x80 + 0x10 = 0x90.
        {"one one", 1, D3DBLEND_ONE, D3DBLEND_ONE, 0x00FFA090},
        // r (192*128 + 96*127 + 127) / 255 = 144; g (96*128 + 64*127 + 127) / 255 = 80;
        // b (16*128 + 128*127 + 127) / 255 = 72.
        {"srcalpha invsrcalpha", 1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x00905048},
        {"bothsrcalpha", 1, D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, 0x00905048},
        // r (192*255 + 96*127 + 127) / 255 = 240; g 128; b 80.
        {"one invsrcalpha", 1, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, 0x00F08050},
        // r (96*63 + 127) / 255 = 24; g (64*159 + 127) / 255 = 40; b (128*239 + 127) / 255 = 120.
        {"zero invsrccolor", 1, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 0x00182878},
        // Source times the destination: r (192*96 + 127) / 255 = 72; g 24; b 8.
        {"destcolor zero", 1, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0x00481808},
    };
    // Rows of 1 to 9 pixels; the top byte of a 32-bit pixel is kept.
    for (const Case& c : cases)
        for (uint32_t width = 1; width <= 9; ++width)
        {
            Rig rig(width, 1);
            rig.target->Fill(0x7F604080);
            rig.State(D3DRENDERSTATE_ALPHABLENDENABLE, c.enable);
            rig.State(D3DRENDERSTATE_SRCBLEND, c.src);
            rig.State(D3DRENDERSTATE_DESTBLEND, c.dest);
            EXPECT_EQ(rig.Quad(0, 0, static_cast<float>(width), 1, 0x80C06010), D3D_OK);
            EXPECT_EQ(rig.target->Pixels(), std::vector<uint32_t>(width, 0x7F000000 | c.expected))
                << c.name << " " << width;
        }
}

TEST(D3DShade, SixteenBitTargetsWidenAndNarrowEachChannel)
{
    // Additive red over r5g6b5 0x8410 (r 16 g 32 b 16, widened to 132, 130, 132): red
    // saturates, green and blue come back unchanged: 0xFC10. Over black: 0xF800.
    Rig rig(6, 1, PixelKind::R5G6B5);
    for (uint32_t x : {0, 2, 3, 5})
        rig.target->Set(x, 0, 0x8410);
    rig.State(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    rig.State(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    rig.State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    rig.Quad(0, 0, 6, 1, 0xFFFF0000);
    EXPECT_EQ(rig.target->Pixels(), (std::vector<uint32_t>{0xFC10, 0xF800, 0xFC10, 0xFC10, 0xF800, 0xFC10}));

    // r5g5b5 keeps the top 5 bits of each channel and leaves the top bit clear; half-way
    // blending of white over black gives 128 per channel.
    Rig rig15(6, 1, PixelKind::X1R5G5B5);
    rig15.Quad(0, 0, 1, 1, 0xFFFF8040);
    EXPECT_EQ(rig15.Px(0, 0), 0x7E08u);
    rig15.State(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    rig15.State(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    rig15.State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    rig15.Quad(1, 0, 6, 1, 0x80FFFFFF);
    EXPECT_EQ(rig15.target->Pixels(), (std::vector<uint32_t>{0x7E08, 0x4210, 0x4210, 0x4210, 0x4210, 0x4210}));
}

TEST(D3DShade, AlphaTest)
{
    struct Case
    {
        DWORD func, ref;
        uint32_t alpha;
        bool drawn;
    };
    const Case cases[] = {
        {D3DCMP_GREATER, 63, 63, false},     {D3DCMP_GREATER, 63, 64, true},
        {D3DCMP_GREATEREQUAL, 1, 0, false},  {D3DCMP_GREATEREQUAL, 1, 1, true},
        {D3DCMP_GREATEREQUAL, 0x101, 1, true}, // the reference is the low byte
        {D3DCMP_LESS, 10, 9, true},          {D3DCMP_LESS, 10, 10, false},
        {D3DCMP_EQUAL, 7, 7, true},          {D3DCMP_NOTEQUAL, 7, 7, false},
        {D3DCMP_NEVER, 0, 255, false},       {D3DCMP_ALWAYS, 255, 0, true},
    };
    for (const Case& c : cases)
    {
        Rig rig(1, 1);
        rig.State(D3DRENDERSTATE_ALPHATESTENABLE, 1);
        rig.State(D3DRENDERSTATE_ALPHAFUNC, c.func);
        rig.State(D3DRENDERSTATE_ALPHAREF, c.ref);
        rig.Quad(0, 0, 1, 1, (c.alpha << 24) | 0x123456);
        EXPECT_EQ(rig.Px(0, 0), c.drawn ? 0x123456u : 0u) << c.func << " " << c.ref << " " << c.alpha;
    }
    // Switched off, alpha 0 is drawn.
    Rig rig(1, 1);
    rig.State(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_NEVER);
    rig.Quad(0, 0, 1, 1, 0x00123456);
    EXPECT_EQ(rig.Px(0, 0), 0x123456u);
}

TEST(D3DShade, DepthTestAndWrite)
{
    for (PixelKind kind : {PixelKind::Z16, PixelKind::Z32})
    {
        const bool wide = kind == PixelKind::Z32;
        Rig rig(2, 1, PixelKind::X8R8G8B8, kind);
        DWORD z = 0;
        rig.device->GetRenderState(D3DRENDERSTATE_ZENABLE, &z);
        EXPECT_EQ(z, 1u) << "on by default with a z-buffer";
        EXPECT_EQ(rig.viewport->Clear2(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
        EXPECT_EQ(rig.depth->Get(1, 0), wide ? 0xFFFFFFFFu : 0xFFFFu);

        rig.Quad(0, 0, 2, 1, 0x000001, 0, 0, 1, 1, 0.5f);
        EXPECT_EQ(rig.Px(0, 0), 1u);
        EXPECT_EQ(rig.depth->Get(0, 0), wide ? 0x80000000u : 0x8000u) << "0.5 stored rounded";
        rig.Quad(0, 0, 2, 1, 0x000002, 0, 0, 1, 1, 0.75f); // farther: hidden
        EXPECT_EQ(rig.Px(0, 0), 1u);
        rig.Quad(0, 0, 1, 1, 0x000003, 0, 0, 1, 1, 0.5f); // equal: passes LESSEQUAL
        EXPECT_EQ(rig.Px(0, 0), 3u);

        rig.State(D3DRENDERSTATE_ZWRITEENABLE, 0);
        rig.Quad(0, 0, 2, 1, 0x000004, 0, 0, 1, 1, 0.25f); // nearer, drawn, depth kept
        EXPECT_EQ(rig.Px(1, 0), 4u);
        EXPECT_EQ(rig.depth->Get(1, 0), wide ? 0x80000000u : 0x8000u);

        rig.State(D3DRENDERSTATE_ZFUNC, D3DCMP_GREATER);
        rig.Quad(0, 0, 2, 1, 0x000005, 0, 0, 1, 1, 0.75f);
        EXPECT_EQ(rig.Px(1, 0), 5u);

        // Depth off: neither tested nor written.
        rig.State(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
        rig.State(D3DRENDERSTATE_ZWRITEENABLE, 1);
        rig.Quad(0, 0, 2, 1, 0x000006, 0, 0, 1, 1, 0.1f);
        EXPECT_EQ(rig.Px(1, 0), 6u);
        EXPECT_EQ(rig.depth->Get(1, 0), wide ? 0x80000000u : 0x8000u);
    }
}

TEST(D3DShade, DepthOutsideZeroToOneIsDiscardedPerPixel)
{
    // z = -0.5 + 0.5 x over a 5-pixel row: centres 0 and 4 (z -0.5 and 1.5) are discarded,
    // with or without a z-buffer.
    for (PixelKind depth : {PixelKind::Unknown, PixelKind::Z16})
    {
        Rig rig(5, 1, PixelKind::X8R8G8B8, depth);
        if (rig.depth)
            rig.viewport->Clear2(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        TLVertex l0 = {0, 0, -0.5f, 1, 0x00FFFFFF, 0, 0, 0, 0, 0}, r0 = {4, 0, 1.5f, 1, 0x00FFFFFF, 0, 0, 0, 0, 0};
        TLVertex l1 = l0, r1 = r0;
        l1.y = r1.y = 1;
        TLVertex far0 = r0, far1 = r1; // extended flat beyond x = 4
        far0.x = far1.x = 5;
        rig.Draw({l0, r0, r1, l0, r1, l1, r0, far0, far1, r0, far1, r1});
        EXPECT_EQ(rig.target->Pixels(), (std::vector<uint32_t>{0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0}));
    }
}

TEST(D3DShade, TextureAddressing)
{
    // A 2 x 1 texture red, green; u runs from -1 at x = 0 to 3 at x = 8, so the pixel centres
    // sample texels -2 .. 5.
    struct Case
    {
        DWORD mode;
        const char* expected;
    };
    const Case cases[] = {
        {D3DTADDRESS_WRAP, "RGRGRGRG"},
        {D3DTADDRESS_CLAMP, "RRRGGGGG"},
        {D3DTADDRESS_MIRROR, "GRRGGRRG"},
    };
    for (const Case& c : cases)
    {
        Rig rig(8, 1);
        rig.Texture(2, 1, PixelKind::A8R8G8B8, {0xFFFF0000, 0xFF00FF00});
        rig.Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        rig.Stage(0, D3DTSS_ADDRESSU, c.mode);
        rig.Quad(0, 0, 8, 1, 0, -1, 0, 3, 1);
        std::string got;
        for (uint32_t x = 0; x < 8; ++x)
            got += rig.Px(x, 0) == 0xFF0000 ? 'R' : rig.Px(x, 0) == 0x00FF00 ? 'G' : '?';
        EXPECT_EQ(got, c.expected) << c.mode;
    }
}

TEST(D3DShade, BilinearFiltering)
{
    // Texels: (0,0) black, (1,0) r 100 b 200, (0,1) r 200 b 100, (1,1) r 40 g 255 b 40. Each
    // step is a + (b - a) * f / 256 truncated, across then down.
    const std::vector<uint32_t> texels = {0xFF000000, 0xFF6400C8, 0xFFC80064, 0xFF28FF28};
    struct Case
    {
        const char* name;
        float u, v;
        DWORD address;
        uint32_t expected;
    };
    const Case cases[] = {
        // Centre: across 50/0/100 and 120/127/70, down 85/63/85.
        {"centre", 0.5f, 0.5f, D3DTADDRESS_WRAP, 0x553F55},
        // On texel (1,0)'s centre: that texel alone.
        {"texel centre", 0.75f, 0.25f, D3DTADDRESS_WRAP, 0x6400C8},
        // u = 0 lies half-way between texel 0 and the wrapped texel 1; clamped, texel 0 alone.
        {"edge wrapped", 0.0f, 0.25f, D3DTADDRESS_WRAP, 0x320064},
        {"edge clamped", 0.0f, 0.25f, D3DTADDRESS_CLAMP, 0x000000},
        // A quarter of the way from texel 0 to texel 1: 100 * 64 / 256 = 25, 200 * 64 / 256 = 50.
        {"quarter", 0.375f, 0.25f, D3DTADDRESS_WRAP, 0x190032},
    };
    for (const Case& c : cases)
    {
        Rig rig(1, 1);
        rig.Texture(2, 2, PixelKind::A8R8G8B8, texels);
        rig.Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        rig.Stage(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        rig.Stage(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        rig.Stage(0, D3DTSS_ADDRESS, c.address);
        // A quad from (-1,-1) to (1,1) whose centre pixel (0,0) gets (u, v).
        rig.Quad(-1, -1, 1, 1, 0, c.u - 0.125f, c.v - 0.125f, c.u + 0.125f, c.v + 0.125f);
        EXPECT_EQ(rig.Px(0, 0), c.expected) << c.name;
    }
}

TEST(D3DShade, PointFilterWhenMagnifyingAndLinearWhenMinifying)
{
    // The filter follows the texel-to-pixel ratio of the triangle when the two differ.
    const std::vector<uint32_t> texels = {0xFF000000, 0xFFC8C8C8};
    for (bool minify : {false, true})
    {
        Rig rig(1, 1);
        rig.Texture(2, 1, PixelKind::X8R8G8B8, texels);
        rig.Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        rig.Stage(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
        rig.Stage(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        rig.Stage(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
        // Pixel centre (0,0) at u = 0.5 (between the two texels); the quad spans 2 pixels with
        // 2 texels (magnified x1) or 0.02 pixel (minified).
        float half = minify ? 0.01f : 1.0f;
        rig.Quad(-half, -half, half, half, 0, 0, 0, 1, 1);
        EXPECT_EQ(rig.Px(0, 0), minify ? 0x646464u : 0xC8C8C8u) << minify;
    }
}

TEST(D3DShade, PerspectiveCorrectTextureCoordinates)
{
    // A 4-texel strip on a quad whose right side is four times farther (rhw 1 to 0.25).
    // Perspective: u = (x / 16) / (1 - 0.1875 x) gives texels 0, 0, 0, 1; affine: 0, 1, 2, 3.
    const std::vector<uint32_t> texels = {0xFF000010, 0xFF000020, 0xFF000030, 0xFF000040};
    for (bool perspective : {true, false})
    {
        Rig rig(4, 1);
        rig.Texture(4, 1, PixelKind::A8R8G8B8, texels);
        rig.Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        rig.State(D3DRENDERSTATE_TEXTUREPERSPECTIVE, perspective ? 1 : 0);
        TLVertex a = {0, 0, 0.5f, 1.0f, 0, 0, 0, 0, 0, 0};
        TLVertex b = {4, 0, 0.5f, 0.25f, 0, 0, 1, 0, 0, 0};
        TLVertex c = {4, 1, 0.5f, 0.25f, 0, 0, 1, 1, 0, 0};
        TLVertex d = {0, 1, 0.5f, 1.0f, 0, 0, 0, 1, 0, 0};
        rig.Draw({a, b, c, c, a, d});
        std::vector<uint32_t> expected =
            perspective ? std::vector<uint32_t>{0x10, 0x10, 0x10, 0x20} : std::vector<uint32_t>{0x10, 0x20, 0x30, 0x40};
        EXPECT_EQ(rig.target->Pixels(), expected) << perspective;
    }
}

TEST(D3DShade, GouraudDiffuseAndSpecular)
{
    // Red runs 0 -> 200 and green 200 -> 0 across x = 0..4: 50 per pixel. Specular blue 0 -> 200
    // is added to the diffuse blue 0x30 when specular is on.
    auto draw = [](Rig& rig) {
        TLVertex a = {0, 0, 0.5f, 1, 0x0000C830, 0x00000000, 0, 0, 0, 0};
        TLVertex b = {4, 0, 0.5f, 1, 0x00C80030, 0x000000C8, 0, 0, 0, 0};
        TLVertex c = {4, 1, 0.5f, 1, 0x00C80030, 0x000000C8, 0, 0, 0, 0};
        TLVertex d = {0, 1, 0.5f, 1, 0x0000C830, 0x00000000, 0, 0, 0, 0};
        rig.Draw({a, b, c, c, a, d});
    };
    Rig rig(4, 1);
    draw(rig);
    EXPECT_EQ(rig.target->Pixels(), (std::vector<uint32_t>{0x00C830, 0x329662, 0x646494, 0x9632C6}));
    rig.State(D3DRENDERSTATE_SPECULARENABLE, 0);
    draw(rig);
    EXPECT_EQ(rig.target->Pixels(), (std::vector<uint32_t>{0x00C830, 0x329630, 0x646430, 0x963230}));
    // Flat shading takes the first vertex of each triangle.
    rig.State(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    draw(rig);
    EXPECT_EQ(rig.Px(0, 0), 0x00C830u); // first triangle starts at a
    EXPECT_EQ(rig.Px(3, 0), 0x00C830u) << "pixel 3 row 0 belongs to (a, b, c)";
}

TEST(D3DShade, TextureStages)
{
    // Texture 0x80FF8040, diffuse 0x40808080, texture factor 0xC0204060. Stage 1 shows either
    // the colour or (alpha replicated) the alpha of stage 0.
    const uint32_t T = 0x80FF8040, D = 0x40808080, F = 0xC0204060;
    struct Case
    {
        const char* name;
        DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
        uint32_t colour, alpha;
    };
    const Case cases[] = {
        // round(a * b / 255): r 255*128 -> 128, g 128*128 -> 64, b 64*128 -> 32, a 128*64 -> 32.
        {"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         0x804020, 0x20},
        // min(255, round(2ab / 255)): r 255, g 129, b 64, a 64.
        {"modulate2x", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE2X, D3DTA_TEXTURE,
         D3DTA_DIFFUSE, 0xFF8140, 0x40},
        {"select texture", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
         D3DTA_DIFFUSE, 0xFF8040, 0x80},
        {"select diffuse", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE,
         D3DTA_DIFFUSE, 0x808080, 0x40},
        {"texture factor", D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_DIFFUSE,
         D3DTA_TFACTOR, 0x204060, 0xC0},
        // Colour from the texture, alpha from the diffuse colour.
        {"split", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         0xFF8040, 0x40},
        // The current colour of stage 0 is the diffuse colour.
        {"current", D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE,
         0x808080, 0x40},
        // Stage 0 disabled: the diffuse colour, and the stages after it are off as well (so the
        // alpha view shows the colour too).
        {"disabled", D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_TEXTURE, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_TEXTURE,
         0x808080, 0x80},
        {"complement", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, D3DTOP_SELECTARG1,
         D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, 0x007FBF, 0x7F},
        {"add", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFFFFC0, 0xC0},
    };
    for (const Case& c : cases)
    {
        for (bool showAlpha : {false, true})
        {
            Rig rig(1, 1);
            rig.Texture(1, 1, PixelKind::A8R8G8B8, {T});
            rig.State(D3DRENDERSTATE_TEXTUREFACTOR, F);
            rig.Stage(0, D3DTSS_COLOROP, c.colorOp);
            rig.Stage(0, D3DTSS_COLORARG1, c.colorArg1);
            rig.Stage(0, D3DTSS_COLORARG2, c.colorArg2);
            rig.Stage(0, D3DTSS_ALPHAOP, c.alphaOp);
            rig.Stage(0, D3DTSS_ALPHAARG1, c.alphaArg1);
            rig.Stage(0, D3DTSS_ALPHAARG2, c.alphaArg2);
            if (showAlpha)
            {
                rig.Stage(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
                rig.Stage(1, D3DTSS_COLORARG1, D3DTA_CURRENT | D3DTA_ALPHAREPLICATE);
            }
            rig.Quad(0, 0, 1, 1, D);
            EXPECT_EQ(rig.Px(0, 0), showAlpha ? c.alpha * 0x010101u : c.colour) << c.name << (showAlpha ? " alpha" : "");
        }
    }
}

TEST(D3DShade, StagesWithoutATextureReadOpaqueWhite)
{
    Rig rig(3, 1);
    // Stage 0 modulates the (absent) texture with the diffuse colour: the diffuse colour.
    rig.Stage(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    rig.Stage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    rig.State(D3DRENDERSTATE_ALPHATESTENABLE, 1);
    rig.State(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_EQUAL);
    rig.State(D3DRENDERSTATE_ALPHAREF, 255);
    rig.Quad(0, 0, 1, 1, 0x10203040);
    EXPECT_EQ(rig.Px(0, 0), 0x203040u) << "alpha from the white texture passes the test";
    // A second stage reading TEXTURE (no texture can be bound there) sees white as well,
    // with a texture on stage 0.
    rig.Texture(1, 1, PixelKind::A8R8G8B8, {0xFF446688});
    rig.Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    rig.Stage(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    rig.Stage(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    rig.Stage(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    rig.Quad(1, 0, 2, 1, 0);
    EXPECT_EQ(rig.Px(1, 0), 0x446688u);
    // Unbound again: white.
    EXPECT_EQ(rig.device->SetTexture(0, nullptr), D3D_OK);
    rig.Quad(2, 0, 3, 1, 0);
    EXPECT_EQ(rig.Px(2, 0), 0xFFFFFFu);
}

TEST(D3DShade, SecondTextureCoordinateSet)
{
    Rig rig(1, 1);
    rig.Texture(2, 1, PixelKind::A8R8G8B8, {0xFF000011, 0xFF000022});
    rig.Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    rig.Stage(0, D3DTSS_TEXCOORDINDEX, 1);
    TLVertex a = {-1, -1, 0.5f, 1, 0, 0, 0.1f, 0, 0.6f, 0};
    TLVertex b = {1, -1, 0.5f, 1, 0, 0, 0.1f, 0, 0.9f, 0};
    TLVertex c = {1, 1, 0.5f, 1, 0, 0, 0.1f, 0, 0.9f, 0};
    TLVertex d = {-1, 1, 0.5f, 1, 0, 0, 0.1f, 0, 0.6f, 0};
    rig.Draw({a, b, c, c, a, d});
    EXPECT_EQ(rig.Px(0, 0), 0x22u);
}

TEST(D3DShade, TextureFormatsWidenByReplicatingBits)
{
    struct Case
    {
        PixelKind kind;
        uint32_t texel;
        uint32_t colour; // as drawn on a 32-bit target
        uint32_t alpha;
    };
    const Case cases[] = {
        {PixelKind::A8R8G8B8, 0x7F123456, 0x123456, 0x7F},
        {PixelKind::X8R8G8B8, 0x00123456, 0x123456, 0xFF},
        {PixelKind::A4R4G4B4, 0xF84C, 0x8844CC, 0xFF},
        {PixelKind::A4R4G4B4, 0x1FFF, 0xFFFFFF, 0x11},
        {PixelKind::R5G6B5, 0xF81F, 0xFF00FF, 0xFF},
        {PixelKind::R5G6B5, 0x07E0, 0x00FF00, 0xFF},
        {PixelKind::X1R5G5B5, 0x7C00, 0xFF0000, 0xFF},
        {PixelKind::A1R5G5B5, 0x03E0, 0x00FF00, 0x00},
        {PixelKind::A1R5G5B5, 0x801F, 0x0000FF, 0xFF},
    };
    for (const Case& c : cases)
    {
        for (bool showAlpha : {false, true})
        {
            Rig rig(1, 1);
            rig.Texture(1, 1, c.kind, {c.texel});
            rig.Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            rig.Stage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            if (showAlpha)
            {
                rig.Stage(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
                rig.Stage(1, D3DTSS_COLORARG1, D3DTA_CURRENT | D3DTA_ALPHAREPLICATE);
            }
            rig.Quad(0, 0, 1, 1, 0);
            EXPECT_EQ(rig.Px(0, 0), showAlpha ? c.alpha * 0x010101u : c.colour)
                << static_cast<int>(c.kind) << " " << std::hex << c.texel;
        }
    }
}

TEST(D3DShade, ScreenTintQuad)
{
    // The colour filter's quad: a 2 x 2 white a4r4g4b4 texture modulated by the colour, added
    // with ONE / ONE over the whole 16-bit screen, z 0.5, rhw 0.5, depth writing off. The
    // alpha byte of the colour makes no difference.
    for (uint32_t colour : {0x00FF0000u, 0x80FF0000u, 0xFFFF0000u})
    {
        Rig rig(4, 2, PixelKind::R5G6B5, PixelKind::Z16);
        rig.target->Fill(0x8410);
        rig.target->Set(0, 0, 0x0000);
        rig.viewport->Clear2(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        rig.Texture(2, 2, PixelKind::A4R4G4B4, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF});
        rig.Stage(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        rig.Stage(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        rig.Stage(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        rig.State(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        rig.State(D3DRENDERSTATE_ZWRITEENABLE, 0);
        rig.State(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
        rig.State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        std::vector<TLVertex> quad = Rig::QuadVertices(0, 0, 4, 2, colour, 0, 0, 1, 1, 0.5f, 0.5f);
        rig.Draw(quad);
        EXPECT_EQ(rig.target->Pixels(),
                  (std::vector<uint32_t>{0xF800, 0xFC10, 0xFC10, 0xFC10, 0xFC10, 0xFC10, 0xFC10, 0xFC10}))
            << std::hex << colour;
        EXPECT_EQ(rig.depth->Get(2, 1), 0xFFFFu);
    }
}

TEST(D3DShade, PanoramaFaceStates)
{
    // A cube face: texture colour and alpha, alpha test >= 1, blended by its alpha, no depth.
    // The texel with alpha 0 leaves its pixel alone; the opaque ones replace theirs; the
    // half-transparent one blends.
    Rig rig(2, 2, PixelKind::X8R8G8B8, PixelKind::Z16);
    rig.target->Fill(0x00102030);
    rig.depth->Fill(0); // would hide everything if depth were tested
    rig.Texture(2, 2, PixelKind::A8R8G8B8, {0xFFFF0000, 0x0000FF00, 0x800000FF, 0xFFFFFFFF});
    rig.State(D3DRENDERSTATE_ZENABLE, 0);
    rig.State(D3DRENDERSTATE_ZWRITEENABLE, 0);
    rig.State(D3DRENDERSTATE_ALPHATESTENABLE, 1);
    rig.State(D3DRENDERSTATE_ALPHAREF, 1);
    rig.State(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    rig.State(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    rig.State(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    rig.State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    rig.Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    rig.Stage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    TLVertex a = {0, 0, 0.75f, 0.25f, 0, 0, 0, 0, 0, 0};
    TLVertex b = {2, 0, 0.75f, 0.25f, 0, 0, 1, 0, 0, 0};
    TLVertex c = {2, 2, 0.75f, 0.25f, 0, 0, 1, 1, 0, 0};
    TLVertex d = {0, 2, 0.75f, 0.25f, 0, 0, 0, 1, 0, 0};
    rig.Draw({a, b, c, c, a, d});
    // Blue texel at alpha 128 over 0x102030: r (0 + 16*127 + 127) / 255 = 8, g (32*127 + 127) / 255 = 16,
    // b (255*128 + 48*127 + 127) / 255 = 152.
    EXPECT_EQ(rig.target->Pixels(), (std::vector<uint32_t>{0xFF0000, 0x102030, 0x081098, 0xFFFFFF}));
    EXPECT_EQ(rig.depth->Get(0, 0), 0u);
}

TEST(D3DShade, AlphaTestedBlendingLeavesRejectedPixelsAlone)
{
    // Nine texels across nine pixels (point sampling, texel i at pixel i), alpha tested >= 1 and
    // blended by alpha over 0x7F102030 on 16- and 32-bit targets: texels of alpha 0 leave
    // their pixel (and the top byte of a 32-bit pixel) as it was.
    const std::vector<uint32_t> texels = {0xFFFF0000, 0x0000FF00, 0x800000FF, 0xFFFFFFFF, 0x00FF0000,
                                          0x00FF0000, 0x800000FF, 0xFFFF0000, 0x800000FF};
    const uint32_t R = 0x7FFF0000, D = 0x7F102030, B = 0x7F081098, W = 0x7FFFFFFF;
    for (PixelKind kind : {PixelKind::X8R8G8B8, PixelKind::R5G6B5})
    {
        Rig rig(9, 1, kind);
        const bool wide = kind == PixelKind::X8R8G8B8;
        rig.target->Fill(wide ? 0x7F102030 : 0x1106);
        rig.Texture(9, 1, PixelKind::A8R8G8B8, texels);
        rig.Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        rig.Stage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        rig.State(D3DRENDERSTATE_ALPHATESTENABLE, 1);
        rig.State(D3DRENDERSTATE_ALPHAREF, 1);
        rig.State(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        rig.State(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        rig.State(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        rig.State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        rig.Quad(0, 0, 9, 1, 0);
        if (wide)
            EXPECT_EQ(rig.target->Pixels(), (std::vector<uint32_t>{R, D, B, W, D, D, B, R, B}));
        else
        {
            // 0x1106 widens to r 16, g 32, b 49; blue at alpha 128 gives r 8, g 16, b 152.
            const uint32_t b16 = (1u << 11) | (4u << 5) | 19u;
            EXPECT_EQ(rig.target->Pixels(),
                      (std::vector<uint32_t>{0xF800, 0x1106, b16, 0xFFFF, 0x1106, 0x1106, b16, 0xF800, b16}));
        }
    }
}
