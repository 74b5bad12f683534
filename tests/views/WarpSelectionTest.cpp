// The warp renderer's set-up and routine selection: the processor class from cpuid (each class
// presented through the override), the state flags, target kinds and channel words, the texture
// fields by class, the clip bounds, and every row of the selection table.
#include "WarpFixture.h"

#include "views/FaceMask.h"

using namespace warptest;

namespace
{
using K = WarpSpanKind;
using F = WarpFamily;

CPixelFormat Format(PixelFormatId id) { return CPixelFormat::FromId(id); }

// What a situation of the table selects on a class: the family of the polygon and trapezoid
// routines, the span kind and the name.
struct Cell
{
    F family;
    K span;
    const char* name;
};

// The situations: 16-bit texture on a r5g6b5 target (plain, filtered); 32-bit texture on a 32- and
// a 24-bit target (plain, filtered); the depth mode on a 32-bit depth buffer (plane, the copy
// request) and on a 16-bit one.
enum Situation
{
    T16,
    T16F,
    T32,
    T24,
    T32F,
    T24F,
    Z32,
    Z32Copy,
    Z16,
    kSituations
};

struct Row
{
    WarpCpuClass cpu;
    Cell cells[kSituations];
};

const Row kTable[] = {
    {WARP_CPU_C,
     {{F::Portable, K::Portable16, "warpC"}, {F::Portable, K::Portable16Filtered, "warpC"},
      {F::Portable, K::Portable32, "warp32C"}, {F::Portable, K::Portable24, "warp24C"},
      {F::Portable, K::Portable32Filtered, "warp32BFC"}, {F::Portable, K::Portable24Filtered, "warp24BFC"},
      {F::Portable, K::PortableDepth32, "warpZC"}, {F::Portable, K::PortableDepth32, "warpZC"},
      {F::Portable, K::PortableDepth16, "warpZC"}}},
    {WARP_CPU_P5,
     {{F::Pentium, K::Pentium16, "warpP5"}, {F::Pentium, K::Pentium16, "warpP5"},
      {F::Portable, K::Portable32, "warp32C"}, {F::Portable, K::Portable24, "warp24C"},
      {F::Portable, K::Portable32Filtered, "warp32BFC"}, {F::Portable, K::Portable24Filtered, "warp24BFC"},
      {F::Portable, K::PortableDepth32, "warpZC"}, {F::Portable, K::PortableDepth32, "warpZC"},
      {F::Portable, K::PortableDepth16, "warpZC"}}},
    // The MMX class has no routine for textures of more than 16 bits: the portable ones draw.
    {WARP_CPU_MMX,
     {{F::Pentium, K::Packed16, "warpMMX"}, {F::Pentium, K::Packed16, "warpMMX"},
      {F::Portable, K::Portable32, "warp32C"}, {F::Portable, K::Portable24, "warp24C"},
      {F::Portable, K::Portable32Filtered, "warp32BFC"}, {F::Portable, K::Portable24Filtered, "warp24BFC"},
      {F::Pentium, K::PackedDepth32, "warpZMMX"}, {F::Pentium, K::PackedDepth32, "warpZMMX"},
      {F::Pentium, K::PackedDepth16, "warpZMMX"}}},
    {WARP_CPU_PII,
     {{F::PentiumII, K::Packed16, "warp16PII"}, {F::PentiumII, K::Packed16Filtered, "warp16BFPII"},
      {F::PentiumII, K::Packed32, "warp32PII"}, {F::PentiumII, K::Packed24, "warp24PII"},
      {F::PentiumII, K::Packed32Filtered, "warp32BFPII"}, {F::PentiumII, K::Packed24Filtered, "warp24BFPII"},
      {F::PentiumII, K::PackedDepth32, "warpZPII"}, {F::PentiumII, K::PackedDepthCopy32, "warpZPII"},
      {F::PentiumII, K::PackedDepth16, "warpZPII"}}},
    {WARP_CPU_PIV,
     {{F::PentiumII, K::Packed16, "warpPII"}, {F::PentiumII, K::Packed16Filtered, "warpBFPII"},
      {F::PentiumII, K::Packed32, "warp32PII"}, {F::PentiumII, K::Packed24, "warp24PII"},
      {F::PentiumII, K::Packed32Filtered, "warp32BFPII"}, {F::PentiumII, K::Packed24Filtered, "warp24BFPII"},
      {F::PentiumII, K::PackedDepth32, "warpZPII"}, {F::PentiumII, K::PackedDepthCopy32, "warpZPII"},
      {F::PentiumII, K::WideDepth16, "warpZPIV"}}},
    {WARP_CPU_K63D,
     {{F::K62, K::K6_16, "warpK63D"}, {F::K62, K::K6_16, "warpK63D"},
      {F::K62, K::K6_32, "warp32K63D"}, {F::K62, K::K6_24, "warp24K63D"},
      {F::K62, K::K6_32, "warp32K63D"}, {F::K62, K::K6_24, "warp24K63D"},
      {F::K62, K::K6Depth32, "warpZK63D"}, {F::K62, K::K6Depth32, "warpZK63D"},
      {F::K62, K::K6Depth16, "warpZK63D"}}},
    {WARP_CPU_K7,
     {{F::K62, K::K6_16, "warpK63D"}, {F::PentiumII, K::Packed16Filtered, "warpBFPII(OnK7)"},
      {F::K62, K::K6_32, "warp32K63D"}, {F::K62, K::K6_24, "warp24K63D"},
      {F::PentiumII, K::Packed32Filtered, "warp32BFPII"}, {F::PentiumII, K::Packed24Filtered, "warp24BFPII"},
      {F::K62, K::K6Depth32, "warpZK63D"}, {F::K62, K::K6Depth32, "warpZK63D"},
      {F::K62, K::K6Depth16, "warpZK63D"}}},
};

const Processor& ProcessorOf(WarpCpuClass cpu)
{
    for (const Processor& p : kProcessors)
        if (p.cpuClass == cpu)
            return p;
    return kProcessors[0];
}

// The surfaces of a situation, set up on a renderer; small and unlocked (nothing is drawn).
struct Surfaces
{
    CMemorySurface target, texture, depth, depthTexture;

    void Apply(CWarpRenderer& renderer, Situation situation)
    {
        renderer.SetViewport(CScreenRect(0, 0, 7, 7));
        renderer.SetTexture(nullptr);
        switch (situation)
        {
        case T16:
        case T16F:
            target.Initialize(8, 8, Format(PF_R5G6B5));
            texture.Initialize(8, 8, Format(PF_R5G6B5));
            break;
        case T32:
        case T32F:
        case T24:
        case T24F:
            target.Initialize(8, 8, Format(situation == T32 || situation == T32F ? PF_X8R8G8B8 : PF_R8G8B8));
            texture.Initialize(8, 8, Format(PF_X8R8G8B8));
            break;
        default:
            depth.Initialize(8, 8, Format(situation == Z16 ? PF_Z16 : PF_Z32));
            depthTexture.Initialize(8, 8, Format(PF_Z32));
            break;
        }
        const bool depthMode = situation >= Z32;
        renderer.SetTarget(depthMode ? nullptr : &target);
        renderer.SetZBuffer(depthMode ? &depth : nullptr);
        renderer.SetTexture(depthMode ? nullptr : &texture);
        renderer.SetDepthTexture(depthMode ? &depthTexture : nullptr);
    }

    static uint32_t Request(Situation situation)
    {
        switch (situation)
        {
        case T16F:
        case T32F:
        case T24F: return WARP_REQUEST_FILTER;
        case Z32Copy: return WARP_REQUEST_DEPTH_COPY;
        default: return 0;
        }
    }
};

class WarpSelectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WarpRasterizerState& state = GetWarpRasterizerState();
        state.polygon = state.trapezoid = state.span = nullptr;
        state.routineName = "";
    }
};
} // namespace

TEST_F(WarpSelectionTest, ProcessorClassComesFromTheFeatureWordOfCpuid)
{
    for (const Processor& p : kProcessors)
    {
        PresentProcessor present(p);
        CWarpRenderer renderer;
        EXPECT_EQ(renderer.GetProcessorClass(), p.cpuClass) << p.name;
        EXPECT_EQ(renderer.GetModeWord() & 0xFF, uint32_t(p.cpuClass)) << p.name;
    }
    // The table's order: 3DNow! decides first, then MMX without conditional moves, then SSE2.
    EXPECT_EQ(GetWarpCpuClass(k3DNow | kCmov), WARP_CPU_K7);
    EXPECT_EQ(GetWarpCpuClass(k3DNow | kMmx | kSse2), WARP_CPU_K63D);
    EXPECT_EQ(GetWarpCpuClass(kMmx | kSse2), WARP_CPU_MMX);
    EXPECT_EQ(GetWarpCpuClass(kFpu | kCmov | kSse2), WARP_CPU_P5);
    EXPECT_EQ(GetWarpCpuClass(kCmov | kSse2), WARP_CPU_C);
    // Every x86-64 processor has conditional moves, MMX and SSE2: the newest class here (no
    // processor of this machine's generation announces 3DNow! any more).
    CWarpRenderer own;
    EXPECT_EQ(own.GetProcessorClass(), GetWarpCpuClass(CpuFeatures));
    EXPECT_TRUE(own.GetProcessorClass() == WARP_CPU_PIV || own.GetProcessorClass() == WARP_CPU_K7);
}

TEST_F(WarpSelectionTest, EveryRowOfTheTable)
{
    for (const Row& row : kTable)
    {
        const Processor& processor = ProcessorOf(row.cpu);
        PresentProcessor present(processor);
        for (int s = 0; s < kSituations; ++s)
        {
            CWarpRenderer renderer;
            ASSERT_EQ(renderer.GetProcessorClass(), row.cpu);
            const Situation situation = Situation(s);
            const Cell& want = row.cells[s];
            Surfaces setup;
            setup.Apply(renderer, situation);
            WarpRasterizerState& state = GetWarpRasterizerState();
            state.polygon = nullptr;
            renderer.SelectRoutine(Surfaces::Request(situation) | (WARP_REQUEST_PANORAMA & ~WARP_REQUEST_FILTER));
            SCOPED_TRACE(std::string(processor.name) + " situation " + std::to_string(s));
            EXPECT_STREQ(state.routineName, want.name);
            EXPECT_EQ(state.polygon, GetWarpPolygonRoutine(want.family));
            EXPECT_EQ(state.trapezoid, GetWarpTrapezoidRoutine(want.family, false));
            EXPECT_EQ(state.span, GetWarpSpanRoutine(want.span));
            EXPECT_EQ(state.capability, renderer.GetStateFlags());
            EXPECT_EQ(state.key, renderer.GetModeWord());

            // With the mask enabled the families that have one take their masked trapezoid.
            CFaceMask mask;
            mask.Resize(8, 8);
            mask.AddRect(CScreenRect(0, 0, 7, 7));
            renderer.SetMask(mask);
            renderer.SelectRoutine(Surfaces::Request(situation));
            EXPECT_EQ(state.trapezoid, GetWarpTrapezoidRoutine(want.family, WarpFamilyHasMask(want.family)));
            EXPECT_EQ(state.span, GetWarpSpanRoutine(want.span));
        }
    }
}

TEST_F(WarpSelectionTest, NamesShareRoutinesAsTheTableSays)
{
    // One 16-bit routine for "warpMMX", "warp16PII" and "warpPII"; one filtering one for the three
    // BF names; the 16-bit depth form of "warpZMMX" and "warpZPII" is one routine; the SSE form of
    // "warpZPIV" is another.
    EXPECT_EQ(kTable[2].cells[T16].span, kTable[3].cells[T16].span);
    EXPECT_EQ(kTable[3].cells[T16].span, kTable[4].cells[T16].span);
    EXPECT_EQ(kTable[3].cells[T16F].span, kTable[6].cells[T16F].span);
    EXPECT_EQ(kTable[2].cells[Z16].span, kTable[3].cells[Z16].span);
    EXPECT_NE(GetWarpSpanRoutine(K::WideDepth16), GetWarpSpanRoutine(K::PackedDepth16));
    // Every slot the table names exists; the portable family's masked trapezoid is its plain one.
    for (int k = 0; k < int(K::Count); ++k)
        EXPECT_NE(GetWarpSpanRoutine(K(k)), nullptr) << k;
    for (F family : {F::Portable, F::Pentium, F::PentiumII, F::K62})
    {
        EXPECT_NE(GetWarpPolygonRoutine(family), nullptr);
        EXPECT_NE(GetWarpTrapezoidRoutine(family, false), nullptr);
        EXPECT_NE(GetWarpTrapezoidRoutine(family, true), nullptr);
    }
    EXPECT_EQ(GetWarpTrapezoidRoutine(F::Portable, true), GetWarpTrapezoidRoutine(F::Portable, false));
    EXPECT_NE(GetWarpPolygonRoutine(F::Pentium), GetWarpPolygonRoutine(F::PentiumII));
}

TEST_F(WarpSelectionTest, StateFlagsFollowTheSetUp)
{
    CWarpRenderer renderer;
    EXPECT_EQ(renderer.GetStateFlags(), 0u);
    CMemorySurface target(8, 8, Format(PF_X8R8G8B8)), texture16(8, 8, Format(PF_R5G6B5)),
        texture32(8, 8, Format(PF_X8R8G8B8)), depth(8, 8, Format(PF_Z16)), depth16(8, 8, Format(PF_R5G6B5)),
        depth8(8, 8, Format(PF_L8)), depth24(8, 8, Format(PF_R8G8B8));
    renderer.SetZBuffer(&depth);
    EXPECT_EQ(renderer.GetStateFlags(), 0x6u);
    renderer.SetTarget(&target);
    EXPECT_EQ(renderer.GetStateFlags(), 0x26u);
    renderer.SetZBuffer(nullptr);
    renderer.SetTexture(&texture16);
    EXPECT_EQ(renderer.GetStateFlags(), 0x28u);
    renderer.SetTexture(&texture32);
    EXPECT_EQ(renderer.GetStateFlags(), 0x4028u);
    // A texture of none keeps the wide flag: mode 0x4020 selects nothing.
    renderer.SetTexture(nullptr);
    EXPECT_EQ(renderer.GetStateFlags(), 0x4020u);
    WarpRasterizerState& state = GetWarpRasterizerState();
    state.polygon = GetWarpPolygonRoutine(F::Portable);
    renderer.SelectRoutine(0);
    EXPECT_EQ(state.polygon, nullptr);
    renderer.SetTexture(&texture16);
    EXPECT_EQ(renderer.GetStateFlags(), 0x28u);

    renderer.SetDepthTexture(&depth16);
    EXPECT_EQ(renderer.GetStateFlags() & 0x2010u, 0x10u);
    for (CMemorySurface* other : {&depth8, &depth24, &texture32})
    {
        renderer.SetDepthTexture(other);
        EXPECT_EQ(renderer.GetStateFlags() & 0x2010u, 0x2000u) << other->format.bitsPerPixel;
    }
    renderer.SetDepthTexture(nullptr);
    EXPECT_EQ(renderer.GetStateFlags() & 0x2010u, 0u);
    renderer.SetTarget(nullptr);
    EXPECT_EQ(renderer.GetStateFlags(), 0x8u);
}

TEST_F(WarpSelectionTest, TargetKindsAndChannelWords)
{
    struct Case
    {
        PixelFormatId format;
        uint8_t kind;
        uint32_t blue, green, shift;
    };
    const Case cases[] = {
        {PF_PALETTE8, WARP_TARGET_8, 0, 0, 0},
        {PF_R5G6B5, WARP_TARGET_R5G6B5, 0x001F001F, 0x07E007E0, 11},
        {PF_R5G5B5, WARP_TARGET_16, 0x001F001F, 0x03E003E0, 10},
        {PF_B5G6R5, WARP_TARGET_16, 0xF800F800, 0x07E007E0, 11},
        {PF_R8G8B8, WARP_TARGET_24, 0x00FF00FF, 0x00FF00FF, 0},
        {PF_X8R8G8B8, WARP_TARGET_32, 0x00FF00FF, 0x00FF00FF, 0},
    };
    WarpRasterizerState& state = GetWarpRasterizerState();
    for (const Case& c : cases)
    {
        CWarpRenderer renderer;
        CMemorySurface target(4, 4, Format(c.format));
        renderer.SetTarget(&target);
        EXPECT_EQ(renderer.GetTargetKind(), c.kind) << c.format;
        EXPECT_EQ(renderer.GetTarget(), &target);
        EXPECT_EQ(state.target, &target);
        if (c.kind == WARP_TARGET_8)
            continue;
        EXPECT_EQ(state.channelWords[0], c.blue) << c.format;
        EXPECT_EQ(state.channelWords[1], c.green) << c.format;
        if (c.kind == WARP_TARGET_16 || c.kind == WARP_TARGET_R5G6B5)
        {
            EXPECT_EQ(state.channelShift[0], c.shift) << c.format;
            EXPECT_EQ(state.channelShift[1], 0u);
        }
    }
    // Another depth keeps the kind; the class byte stays when the kind changes and the other way.
    CWarpRenderer renderer;
    CMemorySurface target16(4, 4, Format(PF_R5G6B5)), target4(4, 4, Format(PF_PALETTE4));
    renderer.SetTarget(&target16);
    renderer.SetTarget(&target4);
    EXPECT_EQ(renderer.GetTargetKind(), WARP_TARGET_R5G6B5);
    renderer.SetProcessorClass(kFpu);
    EXPECT_EQ(renderer.GetModeWord(), uint32_t(WARP_TARGET_R5G6B5) << 8 | WARP_CPU_P5);
}

TEST_F(WarpSelectionTest, TextureFieldsFollowTheClass)
{
    WarpRasterizerState& state = GetWarpRasterizerState();
    CMemorySurface texture(64, 32, Format(PF_R5G6B5), 96, 1);
    {
        PresentProcessor present(ProcessorOf(WARP_CPU_P5));
        CWarpRenderer renderer;
        renderer.SetTexture(&texture);
        EXPECT_EQ(state.uScale, 64.0f * 256.0f);
        EXPECT_EQ(state.vScale, 32.0f * 256.0f);
        EXPECT_EQ(state.texturePitch, 96);
        EXPECT_EQ(state.lastRowOffset, 31 * 96);
        EXPECT_EQ(state.pitchWord[0], 96u * 65536u + 1u);
        EXPECT_EQ(state.pitchWord[1], 96u * 65536u + 1u);
    }
    {
        PresentProcessor present(ProcessorOf(WARP_CPU_PII));
        CWarpRenderer renderer;
        renderer.SetTexture(&texture);
        EXPECT_EQ(state.uScale, 64.0f * 2097152.0f);
        EXPECT_EQ(state.vScale, 32.0f * 2097152.0f);
        EXPECT_EQ(state.shiftPair[0], 6);
        EXPECT_EQ(state.shiftPair[1], 0);
        // A depth texture of 100 x 20: scales w x 2^(31 - 7) and h x 2^(31 - 5), shift 16 - 7.
        CMemorySurface depthTexture(100, 20, Format(PF_Z32));
        renderer.SetDepthTexture(&depthTexture);
        EXPECT_EQ(state.uScale, 100.0f * 16777216.0f);
        EXPECT_EQ(state.vScale, 20.0f * 67108864.0f);
        EXPECT_EQ(state.shiftPair[0], 9);
        EXPECT_EQ(state.shiftPair[1], 0);
        EXPECT_EQ(state.texturePitch, 100);
    }
}

TEST_F(WarpSelectionTest, ConstructionAndClipBounds)
{
    WarpRasterizerState& state = GetWarpRasterizerState();
    state.capability = state.key = 0x1234;
    CWarpRenderer renderer;
    EXPECT_EQ(state.capability, 0xFFFFFFFFu);
    EXPECT_EQ(state.key, 0xFFFFFFFFu);
    EXPECT_EQ(renderer.GetViewport().Width(), 1);
    EXPECT_FALSE(renderer.IsMaskEnabled());

    renderer.SetViewport(CScreenRect(3, 2, 40, 30));
    EXPECT_EQ(state.clipTop, 2);
    EXPECT_EQ(state.clipBottom, 31);
    EXPECT_EQ(state.clipLeft, 3);
    EXPECT_EQ(state.clipRight, 41);
    EXPECT_EQ(state.clipLeftF, 3.0f);
    EXPECT_EQ(state.clipRightF, 41.0f);

    // Made safe: the bounds never reach outside the target.
    CMemorySurface target(20, 10, Format(PF_X8R8G8B8));
    renderer.SetTarget(&target);
    EXPECT_EQ(state.clipBottom, 10);
    EXPECT_EQ(state.clipRight, 20);
    renderer.SetViewport(CScreenRect(-5, -5, 100, 100));
    EXPECT_EQ(state.clipTop, 0);
    EXPECT_EQ(state.clipLeft, 0);
    EXPECT_EQ(state.clipBottom, 10);
    EXPECT_EQ(state.clipRight, 20);

    // The mask's marked bounds, and its fields.
    CFaceMask mask;
    mask.Resize(1024, 1024);
    mask.AddRect(CScreenRect(4, 1, 9, 6));
    renderer.SetMask(mask);
    EXPECT_TRUE(renderer.IsMaskEnabled());
    EXPECT_EQ(state.clipTop, 1);
    EXPECT_EQ(state.clipBottom, 7);
    EXPECT_EQ(state.clipLeft, 4);
    EXPECT_EQ(state.clipRight, 10);
    EXPECT_EQ(state.maskHalfWidth, 512);
    EXPECT_EQ(state.maskBlockShift, 4);
    EXPECT_EQ(state.maskBlockMask, ~15);
    EXPECT_EQ(state.maskLineCount, 1024);
    ASSERT_NE(state.maskLines, nullptr);
    EXPECT_EQ(state.maskLines[1], uint64_t(1) << 63);
    // The viewport disables it again.
    renderer.SetViewport(CScreenRect(0, 0, 19, 9));
    EXPECT_FALSE(renderer.IsMaskEnabled());
}

TEST_F(WarpSelectionTest, PixelsWiderThanTheSurfacesSelectNothing)
{
    // A span never writes wider pixels than the target holds nor reads wider texels than the
    // texture holds: such set-ups leave the polygon slot empty, as a set-up without a mode does.
    struct Case
    {
        PixelFormatId target, texture;
        bool selected;
    };
    const Case cases[] = {
        {PF_PALETTE8, PF_R5G6B5, false},  // 16-bit pixels into an 8-bit target
        {PF_R5G6B5, PF_PALETTE8, false},  // 16-bit texels from an 8-bit texture
        {PF_PALETTE8, PF_X8R8G8B8, false}, // 24-bit pixels into an 8-bit target
        {PF_R8G8B8, PF_R8G8B8, false},    // 32-bit texels from a 24-bit texture
        {PF_X8R8G8B8, PF_R5G6B5, true},   // 16-bit pixels in a 32-bit target: inside it
        {PF_R8G8B8, PF_X8R8G8B8, true},
    };
    WarpRasterizerState& state = GetWarpRasterizerState();
    for (const Processor& p : kProcessors)
    {
        PresentProcessor present(p);
        CWarpRenderer renderer;
        for (const Case& c : cases)
        {
            CMemorySurface target(8, 8, Format(c.target)), texture(8, 8, Format(c.texture));
            renderer.SetTarget(&target);
            renderer.SetTexture(&texture);
            state.polygon = nullptr;
            renderer.SelectRoutine(0);
            EXPECT_EQ(state.polygon != nullptr, c.selected) << p.name << " " << c.target << " " << c.texture;
        }
        // Depth textures of 8 and 24 bits cannot give 32-bit depth texels.
        CMemorySurface depth(8, 8, Format(PF_Z32)), depthTexture(8, 8, Format(PF_R8G8B8));
        renderer.SetTarget(nullptr);
        renderer.SetTexture(nullptr);
        CWarpRenderer clean; // no wide texture flag left behind
        clean.SetZBuffer(&depth);
        clean.SetDepthTexture(&depthTexture);
        state.polygon = GetWarpPolygonRoutine(F::Portable);
        clean.SelectRoutine(0);
        EXPECT_EQ(state.polygon, nullptr) << p.name;
    }
}
