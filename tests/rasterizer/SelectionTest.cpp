// Mode selection: every record is reached by a request of its caps, the fallbacks to the portable
// family and to "wireframe", the cache, and the narrow-polygon split.
#include "support/Raster.h"

#include "render3d/software/ModeTable.h"
#include "render3d/software/SoftRasterizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace raster;
using test::RasterClassOfByte;

namespace
{
RasterState& S()
{
    return g_RasterState;
}

uint32_t TargetFormatOfByte(uint32_t byte)
{
    switch (byte)
    {
    case TARGET_R5G5B5: return PF_R5G5B5;
    case TARGET_R5G6B5: return PF_R5G6B5;
    case TARGET_24: return PF_R8G8B8;
    case TARGET_32: return PF_X8R8G8B8;
    case TARGET_OTHER16: return PF_A1R5G5B5;
    default: return PF_PALETTE8;
    }
}

// A context with a target of one format and the z-buffer, texture and palette that caps need.
struct RasterSetup
{
    std::unique_ptr<CBufferSurface> target, zbuffer, texture, palette;
    std::vector<uint8_t> paletted; // the colour block, then the 8-bit texels
    std::unique_ptr<test::ScopedCpuFeatures> features;
    std::unique_ptr<CSoftRasterizer> rasterizer;

    RasterSetup(uint32_t classByte, uint32_t targetFormat, uint32_t caps)
    {
        features = std::make_unique<test::ScopedCpuFeatures>(RasterClassOfByte(classByte).features);
        rasterizer = std::make_unique<CSoftRasterizer>();
        rasterizer->SetProcessor(RasterClassOfByte(classByte).features);
        target = std::make_unique<CBufferSurface>(16, 16, CPixelFormat::FromId(targetFormat));
        rasterizer->SetTarget(target.get());
        if (caps & (CAPS_Z_TEST | CAPS_INTERPOLATE_W))
        {
            zbuffer = std::make_unique<CBufferSurface>(16, 16, CPixelFormat::FromId(PF_Z32));
            rasterizer->SetZBuffer(zbuffer.get());
        }
        uint32_t textureFormat = 0;
        if (caps & CAPS_SHADOW_MAP)
            textureFormat = PF_Z16;
        else if (caps & CAPS_TEXELS32)
            textureFormat = PF_A8R8G8B8;
        else if (caps & CAPS_TEXELS8)
            textureFormat = PF_PALETTE8;
        else if (caps & CAPS_TEXTURED)
            textureFormat = PF_R5G6B5;
        // 8-bit texels lie behind their colour block, which is the palette surface.
        const CPixelFormat paletteFormat = CPixelFormat::FromId(PF_R5G6B5);
        const uint32_t blockBytes = CSoftRasterizer::kPaletteBlockBytes;
        if (textureFormat == PF_PALETTE8)
        {
            paletted.assign(blockBytes + 256, 0);
            texture = std::make_unique<CBufferSurface>(16, 16, CPixelFormat::FromId(textureFormat),
                                                       paletted.data() + blockBytes);
        }
        else if (textureFormat)
            texture = std::make_unique<CBufferSurface>(16, 16, CPixelFormat::FromId(textureFormat));
        if (texture)
            rasterizer->SetTexture(texture.get());
        if (caps & CAPS_TEXELS8)
        {
            palette = paletted.empty()
                          ? std::make_unique<CBufferSurface>(blockBytes / 2, 1, paletteFormat)
                          : std::make_unique<CBufferSurface>(blockBytes / 2, 1, paletteFormat, paletted.data());
            rasterizer->SetPalette(palette.get());
        }
    }
};

std::string Name(const RasterMode* mode)
{
    std::string s = mode->Name;
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}
} // namespace

// Each record answers a request of its own caps under each processor class and each target of
// its key; records 274 and 275 answer the Pentium III only, whose scan starts before them.
TEST(RasterSelection, EveryRecordIsSelectedByItsCaps)
{
    const RasterMode* table = GetModeTable();
    int selections = 0;
    for (int i = 0; i < kModeCount; ++i)
    {
        const RasterMode& m = table[i];
        for (uint32_t classBit = 1; classBit <= 0x20; classBit <<= 1)
        {
            if (!(m.Key & classBit) || ((i == 274 || i == 275) && classBit != CLASS_PENTIUM_III))
                continue;
            for (uint32_t targetBit = 1; targetBit <= 0x20; targetBit <<= 1)
            {
                if (!(m.Key & (targetBit << 8)))
                    continue;
                RasterSetup setup(classBit, TargetFormatOfByte(targetBit), m.Caps);
                setup.rasterizer->Select(m.Caps);
                EXPECT_EQ(ModeNumber(setup.rasterizer->GetMode()), i)
                    << "class " << classBit << " target " << targetBit << " " << Name(&m);
                EXPECT_EQ(S().CurrentCaps, m.Caps) << i;
                EXPECT_EQ(S().CurrentKey, (targetBit << 8) | classBit) << i;
                EXPECT_EQ(S().PolygonRoutine, m.Polygon) << i;
                EXPECT_EQ(S().TrapezoidRoutine, m.Trapezoid) << i;
                EXPECT_EQ(S().SpanRoutine, m.Span) << i;
                ++selections;
            }
        }
    }
    EXPECT_GT(selections, kModeCount);
}

// What the draw paths' requests find on 16-bit targets with the needed surfaces set.
TEST(RasterSelection, RequestsOfTheDrawPathsFindTheirFamilysRecords)
{
    struct Row
    {
        uint32_t classByte, caps;
        const char* name;
        uint32_t currentKeyClass;
    } rows[] = {
        {0x20, 0x20000A, "Texture16FastPerspective1516II", 0x20},
        {0x20, 0x20800A, "Texture8FastPerspective1516II", 0x20},
        {0x08, 0x20000A, "Texture16FastPerspective1516II", 0x08},
        {0x08, 0x20800A, "Texture8FastPerspective1516II", 0x08},
        {0x04, 0x20000A, "Texture16FastPerspective1516MX", 0x04},
        {0x04, 0x20800A, "Texture8FastPerspective1516MX", 0x04},
        {0x10, 0x20000A, "Texture16FastPerspective1516K63D", 0x10},
        {0x10, 0x20800A, "Texture8FastPerspective1516K63D", 0x10},
        {0x02, 0x20000A, "Texture1516FastPerspective1516C", 0x01},
        {0x02, 0x20800A, "Texture8FastPerspective1516C", 0x01},
        {0x01, 0x20000A, "Texture1516FastPerspective1516C", 0x01},
        {0x01, 0x20800A, "Texture8FastPerspective1516C", 0x01},
        // With z asked for, the z-buffer kind completes the request to the Zi32 record.
        {0x08, 0x20000E, "Zi32Texture16FastPerspective1516II", 0x08},
        {0x04, 0x20800E, "Zi32Texture8FastPerspective1516MX", 0x04},
        {0x10, 0x20000E, "Zi32Texture16FastPerspective1516K63D", 0x10},
        {0x01, 0x20000E, "Zi32Texture1516FastPerspective1516C", 0x01},
        // Flat on every class after the portable retry; Gouraud without a texture has no record.
        {0x20, 0x1, "FlatC", 0x01},
        {0x10, 0x1, "FlatC", 0x01},
        {0x04, 0x1, "FlatC", 0x01},
        {0x08, 0x100000, "wireframe", 0x01},
        // Depth only: the Pentium II scan starts after its depth-only records.
        {0x08, 0x6, "Zi32b32C", 0x01},
        {0x20, 0x6, "Zi32b32AsmMMX3", 0x20},
        {0x20, 0x806, "Zi32b15AsmMMX3", 0x20},
        {0x04, 0x806, "Zi32b15AsmMMX3", 0x04},
        {0x10, 0x106, "Zi32b32AsmMMX3", 0x10},
    };
    for (uint32_t target : {PF_R5G6B5, PF_R5G5B5})
        for (const Row& row : rows)
        {
            RasterSetup setup(row.classByte, target, row.caps | CAPS_Z_TEST | CAPS_INTERPOLATE_W);
            setup.rasterizer->Select(row.caps);
            EXPECT_EQ(Name(setup.rasterizer->GetMode()), row.name) << std::hex << row.classByte << " " << row.caps;
            EXPECT_EQ(S().CurrentKey & 0xFF, row.currentKeyClass) << std::hex << row.caps;
        }
}

TEST(RasterSelection, RequestsThatCannotBeMetFallBack)
{
    // surfaces: the caps whose surfaces are set (0x6 a z-buffer, 0x8 a 16-bit texture, 0x4008 a
    // 32-bit one).
    struct Row
    {
        const char* what;
        uint32_t classByte, target, surfaces, caps;
        const char* name;
        uint32_t currentCaps, currentKey;
    } rows[] = {
        {"no texture", 0x08, PF_R5G6B5, 0x6, 0x20000A, "wireframe", 0x20000A, 0x0408},
        {"no palette", 0x08, PF_R5G6B5, 0xE, 0x20800A, "wireframe", 0x20800A, 0x0408},
        {"no z-buffer", 0x08, PF_R5G6B5, 0x8, 0x20010E, "wireframe", 0x20010E, 0x0408},
        {"24-bit target", 0x08, PF_R8G8B8, 0xE, 0x20000A, "wireframe", 0x20000A, 0x0801},
        {"32-bit target", 0x10, PF_X8R8G8B8, 0xE, 0x20000E, "wireframe", 0x20010E, 0x1001},
        {"other 16-bit target", 0x08, PF_A1R5G5B5, 0xE, 0x20000A, "wireframe", 0x20000A, 0x2001},
        {"untextured Gouraud", 0x04, PF_R5G6B5, 0x6, 0x100000, "wireframe", 0x100000, 0x0401},
        {"floating-point unit only", 0x02, PF_R5G6B5, 0xE, 0x8, "Texture1516Linear1516C", 0x8, 0x0401},
        {"24-bit, no w with perspective", 0x08, PF_R8G8B8, 0x400E, 0x204008, "wireframe", 0x204008, 0x0801},
        {"24-bit Texels32", 0x08, PF_R8G8B8, 0x400E, 0x20400A, "Texture32FastPerspective24AsmPII", 0x20400A,
         0x0808},
        {"32-bit Texels32 on K6-2", 0x10, PF_X8R8G8B8, 0x400E, 0x4008, "Texture32Linear32AsmK63D", 0x4008, 0x1010},
    };
    for (const Row& row : rows)
    {
        RasterSetup setup(row.classByte, row.target, row.surfaces);
        setup.rasterizer->Select(row.caps);
        EXPECT_EQ(Name(setup.rasterizer->GetMode()), row.name) << row.what;
        EXPECT_EQ(S().CurrentCaps, row.currentCaps) << row.what;
        EXPECT_EQ(S().CurrentKey, row.currentKey) << row.what;
    }
}

// Before a target is set (and after it is taken away) no request but "wireframe" is met, and the
// key is retried as the portable class without a target.
TEST(RasterSelection, NoTargetMeetsOnlyWireframe)
{
    for (uint32_t classByte : {0x01u, 0x08u, 0x10u})
    {
        RasterSetup setup(classByte, PF_R5G6B5, 0xE);
        setup.rasterizer->SetTarget(nullptr);
        for (uint32_t caps : {0x20000Au, 0x1u, 0x6u})
        {
            setup.rasterizer->Select(caps);
            EXPECT_EQ(setup.rasterizer->GetMode(), GetModeTable()) << caps;
            EXPECT_EQ(S().CurrentKey, 0x0001u) << caps;
        }
    }
}

// The same request twice: the second is free and changes nothing, unless the first was completed
// with the z-buffer kind or fell back to the portable class.
TEST(RasterSelection, RepeatedRequestKeepsTheSelection)
{
    const RasterRoutine sentinel = [] {};
    struct Row
    {
        uint32_t classByte, caps;
        bool cached;
    } rows[] = {
        {0x08, 0x20000A, true},
        {0x08, 0x4020000A, true},
        {0x08, 0x20010E, true},
        {0x08, 0x20000E, false}, // completed to 0x20010E
        {0x02, 0x20000A, false}, // fell back to the portable class
    };
    for (const Row& row : rows)
    {
        RasterSetup setup(row.classByte, PF_R5G6B5, 0xE);
        setup.rasterizer->Select(row.caps);
        const RasterMode* first = setup.rasterizer->GetMode();
        S().PolygonRoutine = sentinel;
        setup.rasterizer->Select(row.caps);
        EXPECT_EQ(S().PolygonRoutine == sentinel, row.cached) << std::hex << row.caps;
        EXPECT_EQ(setup.rasterizer->GetMode(), first);
    }
}

TEST(RasterSelection, SplitBitStaysOnlyWhenTheRecordHasIt)
{
    RasterSetup p2(0x08, PF_R5G6B5, 0xE);
    p2.rasterizer->Select(0x4020000A);
    EXPECT_EQ(Name(p2.rasterizer->GetMode()), "Texture16FastPerspective1516II");
    EXPECT_EQ(S().CurrentCaps, 0x4020000Au);

    RasterSetup portable(0x01, PF_R5G6B5, 0xE);
    portable.rasterizer->Select(0x4020000A);
    EXPECT_EQ(Name(portable.rasterizer->GetMode()), "Texture1516FastPerspective1516C");
    EXPECT_EQ(S().CurrentCaps, 0x20000Au);

    RasterSetup mmx(0x04, PF_R5G6B5, 0xE);
    mmx.rasterizer->Select(0x20000E);
    EXPECT_EQ(Name(mmx.rasterizer->GetMode()), "Zi32Texture16FastPerspective1516MX");
    EXPECT_EQ(S().CurrentCaps, 0x20010Eu);
}

// A narrow polygon (vertices 1 and 2 within 32 pixels of vertex 0 in x, truncated) is drawn with
// the Linear record before the mode; afterwards the mode's own record is back. Which record drew
// shows in the prepared vertices: the K6-2 Linear record without the z test leaves 1/z as it is
// and scales u alone, the FastPerspective one multiplies u by 1/z too.
TEST(RasterSelection, SplitPolygonDrawsNarrowPolygonsWithTheLinearTwin)
{
    struct Row
    {
        float x1;
        bool linear;
    } rows[] = {
        {132.9f, true},  // trunc 32.9 = 32: narrow
        {133.0f, false}, // 33: the mode's own record
        {67.1f, true},   // |100 - 67.1| truncates to 32
        {66.9f, false},
    };
    for (const Row& row : rows)
    {
        RasterSetup setup(0x10, PF_R5G6B5, 0xE);
        test::GuardedSurface target(200, 200, CPixelFormat::FromId(PF_R5G6B5));
        setup.rasterizer->SetViewport(CScreenRect(0, 0, 199, 199));
        setup.rasterizer->SetTarget(&target);
        setup.rasterizer->BeginFrame();
        setup.rasterizer->Select(0x4020000A);
        const RasterMode* own = setup.rasterizer->GetMode();
        ASSERT_EQ(Name(own), "Texture16FastPerspective1516K63D");

        S().VertexCursor = S().VertexBuffer;
        const float v[3][4] = {{100, 10, 0, 0.5f}, {row.x1, 50, 0, 0.5f}, {90, 90, 0, 0.5f}};
        for (const auto& p : v)
        {
            S().VertexCursor->U = 0.25f;
            S().VertexCursor->V = 0.0f;
            setup.rasterizer->PushVertex(p);
        }
        setup.rasterizer->DrawPolygon();

        const SoftVertex& v0 = S().VertexBuffer[0];
        EXPECT_EQ(v0.W, 0.5f) << row.x1;
        EXPECT_EQ(v0.U, row.linear ? 0.25f * S().UScale : 0.25f * S().UScale * 0.5f) << row.x1;
        EXPECT_EQ(setup.rasterizer->GetMode(), own);
        EXPECT_EQ(S().CurrentCaps, own->Caps);
        // The narrow draw loads the records' own keys; a wide one leaves the request's key.
        EXPECT_EQ(S().CurrentKey, row.linear ? own->Key : 0x0410u);
        EXPECT_EQ(S().PolygonRoutine, own->Polygon);
        EXPECT_EQ(S().TrapezoidRoutine, own->Trapezoid);
        EXPECT_EQ(S().SpanRoutine, own->Span);
        EXPECT_TRUE(target.GuardsIntact());
        setup.rasterizer->EndFrame();
    }
}
