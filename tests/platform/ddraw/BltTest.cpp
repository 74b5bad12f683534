// The blit and the colour fill: whole-row copies, column tables and the conversions worked out
// once per blit give the pixels of the per-pixel loops, over layouts, rectangles and scales.
#include "platform/ddraw/DirectDraw.h"
#include "platform/system/DirectXErrors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// One pixel layout to test: a name for failure messages, the bits per pixel and the channel masks.
// An alpha mask of 0 means the layout has no alpha channel.
struct Layout
{
    const char* name;
    DWORD bits, r, g, b, a;
};

// Seven layouts of 16, 24 and 32 bits. Some share their colour masks and differ only in alpha. The
// blit test runs every ordered pair, 7 × 7 = 49, so same-layout copies are covered as well as
// conversions.
const Layout kLayouts[] = {
    {"r5g6b5", 16, 0xF800, 0x07E0, 0x001F, 0},         {"x1r5g5b5", 16, 0x7C00, 0x03E0, 0x001F, 0},
    {"a1r5g5b5", 16, 0x7C00, 0x03E0, 0x001F, 0x8000},  {"a4r4g4b4", 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
    {"r8g8b8", 24, 0xFF0000, 0xFF00, 0xFF, 0},          {"x8r8g8b8", 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {"a8r8g8b8", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
};

// DDPF_ALPHAPIXELS is set only when the layout has a non-zero alpha mask, so the x-layouts and the
// plain colour layouts come out without alpha.
DDPIXELFORMAT FormatOf(const Layout& layout)
{
    DDPIXELFORMAT f = {};
    f.dwSize = sizeof(f);
    f.dwFlags = DDPF_RGB | (layout.a ? DWORD(DDPF_ALPHAPIXELS) : 0u);
    f.dwRGBBitCount = layout.bits;
    f.dwRBitMask = layout.r;
    f.dwGBitMask = layout.g;
    f.dwBBitMask = layout.b;
    f.dwRGBAlphaBitMask = layout.a;
    return f;
}

// Each test gets a fresh DirectDraw object. Every surface made through Make is kept in m_surfaces
// and released in TearDown before the DirectDraw object that created it.
class Blt : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetDirectDrawForTest();
        ASSERT_EQ(DirectDrawCreate(nullptr, &m_dd, nullptr), DD_OK);
    }
    void TearDown() override
    {
        for (IDirectDrawSurface4* s : m_surfaces)
            s->Release();
        if (m_dd)
            m_dd->Release();
        ResetDirectDrawForTest();
    }

    // The surface is an offscreen system-memory surface. If creation fails, EXPECT_EQ records it
    // and the null is returned. A null is never pushed onto m_surfaces, so TearDown never releases
    // it.
    IDirectDrawSurface4* Make(DWORD width, DWORD height, const Layout& layout)
    {
        DDSURFACEDESC2 desc = {};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = width;
        desc.dwHeight = height;
        desc.ddpfPixelFormat = FormatOf(layout);
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        IDirectDrawSurface4* s = nullptr;
        EXPECT_EQ(m_dd->CreateSurface(&desc, &s, nullptr), DD_OK);
        if (s)
            m_surfaces.push_back(s);
        return s;
    }

    // The surface's bytes row by row (without the pitch's padding).
    static std::vector<uint8_t> Bytes(IDirectDrawSurface4* s)
    {
        DDSURFACEDESC2 desc = {};
        desc.dwSize = sizeof(desc);
        EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        // Only width × bytes per pixel is copied from each row. For 37 pixels of 24 bits that is
        // 111 bytes, while lPitch may be larger. The padding is left out because it could differ
        // between two surfaces and fail the comparison.
        const size_t row = size_t(desc.dwWidth) * (desc.ddpfPixelFormat.dwRGBBitCount / 8);
        std::vector<uint8_t> out(row * desc.dwHeight);
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            std::memcpy(&out[y * row], static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch, row);
        s->Unlock(nullptr);
        return out;
    }
    // Reverses Bytes. The vector must hold height rows of width × bytes per pixel, which is true
    // when it came from Bytes of a surface of the same size and layout.
    static void SetBytes(IDirectDrawSurface4* s, const std::vector<uint8_t>& bytes)
    {
        DDSURFACEDESC2 desc = {};
        desc.dwSize = sizeof(desc);
        ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        const size_t row = size_t(desc.dwWidth) * (desc.ddpfPixelFormat.dwRGBBitCount / 8);
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch, &bytes[y * row], row);
        s->Unlock(nullptr);
    }
    // Random bytes in every pixel make wrong or unwritten pixels show up as differences. The
    // destination's pixels outside the rectangle are random too, so both blits must leave them
    // alone.
    void Noise(IDirectDrawSurface4* s)
    {
        std::vector<uint8_t> bytes = Bytes(s);
        for (uint8_t& b : bytes)
            b = uint8_t(m_random());
        SetBytes(s, bytes);
    }

    IDirectDraw4* m_dd = nullptr;
    std::vector<IDirectDrawSurface4*> m_surfaces;
    // A fixed seed gives the same noise on every run, so a failure repeats.
    std::mt19937 m_random{20261213};
};

// Source and destination rectangles: unscaled, offset, stretched up and down, uneven, one column.
const RECT kCases[][2] = {
    {{0, 0, 37, 23}, {0, 0, 37, 23}},  {{3, 2, 20, 19}, {11, 1, 28, 18}}, {{1, 1, 9, 7}, {0, 0, 37, 23}},
    {{0, 0, 37, 23}, {5, 4, 14, 10}},  {{2, 3, 31, 9}, {1, 0, 12, 22}},   {{6, 0, 7, 23}, {30, 2, 36, 21}},
};

// For 49 layout pairs × 6 rectangle pairs, the default blit is compared byte for byte with the
// per-pixel loop chosen by SetGenericBlitForTest(true). Each iteration makes three new surfaces;
// all of them are released only in TearDown.
TEST_F(Blt, EveryFormOfTheBlitGivesThePixelsOfThePerPixelLoop)
{
    for (const Layout& from : kLayouts)
        for (const Layout& to : kLayouts)
            for (const auto& rects : kCases)
            {
                IDirectDrawSurface4* source = Make(37, 23, from);
                IDirectDrawSurface4* fast = Make(37, 23, to);
                IDirectDrawSurface4* generic = Make(37, 23, to);
                ASSERT_TRUE(source && fast && generic);
                Noise(source);
                Noise(fast);
                // Both destinations start from the same noise, so pixels outside the destination
                // rectangle must come out equal too.
                SetBytes(generic, Bytes(fast));
                RECT s = rects[0], d = rects[1];
                SetGenericBlitForTest(false);
                ASSERT_EQ(fast->Blt(&d, source, &s, DDBLT_WAIT, nullptr), DD_OK);
                SetGenericBlitForTest(true);
                ASSERT_EQ(generic->Blt(&d, source, &s, DDBLT_WAIT, nullptr), DD_OK);
                // Switching back to false keeps the next iteration's first blit on the default
                // path.
                SetGenericBlitForTest(false);
                EXPECT_EQ(Bytes(fast), Bytes(generic))
                    << from.name << " to " << to.name << ", source " << s.left << "," << s.top << "-" << s.right
                    << "," << s.bottom << ", destination " << d.left << "," << d.top << "-" << d.right << ","
                    << d.bottom;
            }
}

// The surface is both source and destination. In the second case the destination is the source
// moved 8 right and 1 up, so a path that read source pixels after overwriting them would copy
// already-changed pixels and differ from the per-pixel loop.
TEST_F(Blt, ASurfaceBlitOntoAnOverlappingPartOfItselfReadsTheSourceAsItWas)
{
    for (const Layout& layout : kLayouts)
        for (const auto& rects : kCases)
        {
            IDirectDrawSurface4* fast = Make(37, 23, layout);
            IDirectDrawSurface4* generic = Make(37, 23, layout);
            Noise(fast);
            SetBytes(generic, Bytes(fast));
            RECT s = rects[0], d = rects[1];
            ASSERT_EQ(fast->Blt(&d, fast, &s, DDBLT_WAIT, nullptr), DD_OK);
            SetGenericBlitForTest(true);
            ASSERT_EQ(generic->Blt(&d, generic, &s, DDBLT_WAIT, nullptr), DD_OK);
            SetGenericBlitForTest(false);
            EXPECT_EQ(Bytes(fast), Bytes(generic)) << layout.name;
        }
}

// The rectangles are the whole surface, one 2 × 1 block, the last column, the last row and an
// inner block. The noise outside each rectangle must survive both fills unchanged.
TEST_F(Blt, TheColourFillWritesTheRectangleOnlyAsThePerPixelLoopDoes)
{
    const RECT rects[] = {{0, 0, 37, 23}, {3, 4, 5, 5}, {36, 0, 37, 23}, {0, 22, 37, 23}, {10, 3, 30, 20}};
    for (const Layout& layout : kLayouts)
        for (const RECT& rect : rects)
        {
            IDirectDrawSurface4* fast = Make(37, 23, layout);
            IDirectDrawSurface4* generic = Make(37, 23, layout);
            Noise(fast);
            SetBytes(generic, Bytes(fast));
            DDBLTFX fx = {};
            fx.dwSize = sizeof(fx);
            fx.dwFillColor = 0x89ABCDEFu;
            RECT d = rect;
            // A colour fill takes no source surface or source rectangle; the colour comes from
            // fx.dwFillColor.
            ASSERT_EQ(fast->Blt(&d, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
            SetGenericBlitForTest(true);
            ASSERT_EQ(generic->Blt(&d, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
            SetGenericBlitForTest(false);
            EXPECT_EQ(Bytes(fast), Bytes(generic)) << layout.name;
        }
}
} // namespace
