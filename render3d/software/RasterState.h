// The software rasterizer's shared record: one RasterState for the whole program, through which
// the rasterizer context (CSoftRasterizer) and every polygon, trapezoid and span routine of the
// mode table talk. The routines take no arguments; the context's setters precompute here what
// they read (clip bounds in each family's form, packed colours, texture scales and masks, blend
// factors), the polygon routines leave their edges and row pointers, the trapezoid routines their
// gradients and each line's bounds.
//
// The names are the rasterizer context's; where the routine families call a field otherwise the
// other name follows in a comment ("also ..."). Pointers are full-width.
//
// The panorama warp renderer (views/WarpState.h) keeps a record of its own: it sets every field it
// draws with before it draws, and so does this rasterizer (its context's setters and BeginFrame
// before each frame), so neither relies on what the other left.
#pragma once
#include <cfloat>
#include <cstdint>

class CSurface;

namespace raster
{
using RasterRoutine = void (*)();

// RasterCaps: the features a mode implements, and a request asks for.
enum : uint32_t
{
    CAPS_FLAT = 0x1,
    CAPS_INTERPOLATE_W = 0x2,
    CAPS_Z_TEST = 0x4,
    CAPS_TEXTURED = 0x8,
    CAPS_SHADOW_MAP = 0x10,
    CAPS_ZBUFFER32 = 0x100,
    CAPS_ZBUFFER16 = 0x800,
    CAPS_Z32_MAP = 0x2000, // supported features only: the texture is a 32-bit depth map
    CAPS_TEXELS32 = 0x4000,
    CAPS_TEXELS8 = 0x8000,
    CAPS_SHADOW_PLANES = 0x10000,
    CAPS_WIREFRAME = 0x40000,
    CAPS_GOURAUD_MONO = 0x100000,
    CAPS_FAST_PERSPECTIVE = 0x200000,
    CAPS_OPACITY = 0x400000,
    CAPS_ADD_TRANSPARENCY = 0x2000000,
    CAPS_SRC_SUB_DEST = 0x4000000,
    CAPS_DEST_SUB_SRC = 0x8000000,
    CAPS_VAR_TRANSPARENCY = 0x10000000,
    CAPS_SPLIT_NARROW = 0x40000000,

    // The z part of a request, and the bits the supported-feature test compares.
    CAPS_Z_PART = 0x1FC6,
    CAPS_SURFACE_PART = 0xE03E,
};

// RasterKey: byte 0 the processor class, byte 1 the target format.
enum : uint32_t
{
    CLASS_PORTABLE = 0x01,
    CLASS_FPU = 0x02,
    CLASS_PENTIUM_MMX = 0x04,
    CLASS_PENTIUM_II = 0x08,
    CLASS_K6 = 0x10,
    CLASS_PENTIUM_III = 0x20,

    TARGET_8 = 0x01,
    TARGET_R5G5B5 = 0x02,
    TARGET_R5G6B5 = 0x04,
    TARGET_24 = 0x08,
    TARGET_32 = 0x10,
    TARGET_OTHER16 = 0x20,
};

constexpr int kVertexCapacity = 64;
constexpr int kRunEntries = 128; // FastPerspective spans of the MMX families: lines of 4096 pixels
constexpr int32_t kMaxSpanColumns = kRunEntries * 32;

// A vertex of the polygon buffer.
struct SoftVertex
{
    float X = 0.0f;
    float Y = 0.0f;
    float W = 0.0f; // 1/z
    float U = 0.0f; // 1.0 = one texture width
    float V = 0.0f;
    float Term0 = 0.0f;
    float Term1 = 0.0f;
    float Term2 = 0.0f; // the Gouraudmono intensity, 0..1
    float Term3 = 0.0f; // three-colour shading only; no mode reads it
};

// The edge record of the portable family: values at the centre of the current line.
struct RasterEdge
{
    int32_t FirstLine = 0;
    int32_t EndLine = 0;
    float X = 0.0f;
    float W = 0.0f; // 1/z, times 2^31 without FastPerspective
    float DxDy = FLT_MAX; // FLT_MAX: the edge is empty
    float DwDy = 0.0f;
    float U = 0.0f;
    float V = 0.0f;
    float DuDy = 0.0f;
    float DvDy = 0.0f;
    float I = 0.0f; // also Intensity: 0..32767
    float Color0 = 0.0f, Color1 = 0.0f, Color3 = 0.0f; // three-colour shading only
    float DiDy = 0.0f; // also IntensityDy
    float Color0Dy = 0.0f, Color1Dy = 0.0f, Color3Dy = 0.0f;

    bool IsEmpty() const { return DxDy == FLT_MAX; }
};

// The edge record of the Pentium MMX, Pentium II and K6-2 families.
struct PackedEdge
{
    int32_t FirstLine = 0;
    int32_t EndLine = 0;
    float X = 0.0f;
    float W = 0.0f; // also Z
    float DxDy = 0.0f;
    float DwDy = 0.0f; // also DzDy
    float U = 0.0f;
    float V = 0.0f;
    float DuDy = 0.0f;
    float DvDy = 0.0f;
    float I = 0.0f;
    float DiDy = 0.0f;
};

struct RasterMode;

struct RasterState
{
    // ---- The selected mode (Select, SelectMode, DrawSplitPolygon, Init).
    uint32_t CurrentCaps = 0; // also ModeCaps
    uint32_t CurrentKey = 0;  // also ModeKey
    RasterRoutine PolygonRoutine = nullptr;
    RasterRoutine TrapezoidRoutine = nullptr;
    RasterRoutine SpanRoutine = nullptr;
    // The first record of each processor class byte; the table's end for a class without one.
    const RasterMode* ModeIndex[256] = {};

    // ---- Target and z-buffer (SetTarget, BeginFrame).
    CSurface* TargetSurface = nullptr;
    uint8_t* TargetPixels = nullptr; // also TargetBuffer
    int32_t TargetRowBytes = 0;      // also TargetPitch
    uint8_t* ZPixels = nullptr;      // also ZBuffer
    int32_t ZRowBytes = 0;           // also ZPitch

    // ---- Clip bounds (SetViewport; limited to the target and the z-buffer by BeginFrame).
    int32_t ClipTop = 0;
    int32_t ClipBottomEnd = 0; // also ClipBottomEx: exclusive
    int32_t ClipLeft = 0;
    int32_t ClipRightEnd = 0; // also ClipRightEx: exclusive
    float ClipLeftF = 0.0f;
    float ClipRightEndF = 0.0f;      // also ClipRightF: right + 1.0
    float ClipRightNegLeft64[2] = {}; // (right + 1.0, -left) as one 64-bit value
    float ClipBottomF = 0.0f;         // bottom + 1.0

    // ---- Colours (SetColor, SetColorKey, SetColorKeyIndex, SetTarget).
    uint32_t PackedColor = 0; // also FlatColor
    uint32_t ColorKey = 0;

    // ---- Blend factors times 32 (SetBlendFactors).
    uint16_t BlendFactorR = 0, BlendFactorG = 0, BlendFactorB = 0; // also BlendR, BlendG, BlendB
    uint32_t BlendFactorsRB[2] = {}; // also BlendRB64
    uint32_t BlendFactorsG[2] = {};  // also BlendG64

    // ---- Target masks (SetTarget).
    uint32_t ChannelSplitMask[2] = {}; // also TargetMaskA64
    uint32_t PixelPackMask[2] = {};    // also TargetMaskB64
    uint32_t RedMask16 = 0;            // also TargetRedMask
    uint32_t GreenMask16 = 0;          // also TargetGreenMask
    uint32_t RedCarryMask = 0;         // also TargetRedCarry
    uint32_t GreenCarryMask = 0;       // also TargetRedBelow

    // ---- Texture (SetTexture) and palette (SetPalette).
    const uint8_t* TexelBase = nullptr; // also TexelBuffer
    int32_t TexturePitch = 0;           // in texels
    int32_t TextureRowShift = 0;
    float UScale = 0.0f; // also TextureUScale
    float VScale = 0.0f; // also TextureVScale
    uint32_t UMask[2] = {};    // also TexelMaskLo64
    uint32_t VMask[2] = {};    // also TexelMaskHi64
    int32_t TexelShift[2] = {}; // the second word stays 0: one 64-bit shift count
    int32_t NegTextureWidth = 0;
    int32_t NegTextureHeight = 0;
    const uint8_t* PaletteTable = nullptr;
    const uint8_t* PaletteTable2 = nullptr; // PaletteTable + 1536

    // ---- Shadow terms of the ShadowFlat modes; nothing in the mesh renderer sets them.
    float ShadowMatrix[4][4] = {};
    float ShadowMinU = 0.0f, ShadowMinV = 0.0f, ShadowMaxU = 0.0f, ShadowMaxV = 0.0f;
    float ShadowOffsetU = 0.0f, ShadowOffsetV = 0.0f;
    int32_t ShadowBias = 0;
    float ShadowLine[4] = {}; // also ShadowTerms: per-line terms, element 1 unused

    // ---- The polygon buffer: a polygon always starts in slot 0.
    SoftVertex VertexBuffer[kVertexCapacity];
    SoftVertex* VertexCursor = VertexBuffer;

    // ---- Gradients, written by every trapezoid routine before its first span.
    float DuDx = 0.0f, DvDx = 0.0f, DwDx = 0.0f, DiDx = 0.0f; // DwDx also DzDx
    float DuDx32 = 0.0f, DvDx32 = 0.0f, DwDx32 = 0.0f;      // DwDx32 also DzDx32

    // ---- Hand-over of the portable family.
    RasterEdge* LeftEdgeList = nullptr;
    RasterEdge* RightEdgeList = nullptr;
    RasterEdge* NextLeftEdge = nullptr;
    RasterEdge* NextRightEdge = nullptr;
    uint8_t* TargetRow = nullptr; // also RowPointer
    uint8_t* ZRow = nullptr;      // also ZRowPointer
    RasterEdge* CurrentEdge = nullptr;
    int32_t SpanLeft = 0;
    int32_t SpanRight = 0;
    int32_t DuDxFixed = 0, DvDxFixed = 0;
    int32_t DwDxFixed = 0; // also DzDxFixed
    int32_t DiDxFixed = 0;

    // ---- Hand-over of the Pentium MMX, Pentium II and K6-2 families.
    PackedEdge MmxEdges[3];                    // also LongEdge, UpperEdge, LowerEdge
    PackedEdge* MmxNextLeftEdge = nullptr;     // also NextLeftEdge of these families
    PackedEdge* MmxNextRightEdge = nullptr;
    // The edges of the line being spanned: these families hand xl and xr over in MmxSpanLeft and
    // MmxSpanRight and the two edges here, so that every span routine is called without arguments.
    const PackedEdge* MmxLeftEdge = nullptr;
    const PackedEdge* MmxRightEdge = nullptr;
    uint8_t* MmxTargetRow = nullptr; // also RowPointer of these families
    uint8_t* MmxZRow = nullptr;      // also ZRowPointer
    int32_t MmxSpanLeft = 0;         // also SpanFirstX
    int32_t MmxSpanRight = 0;
    int32_t MmxPartEnd = 0;
    int32_t MmxLinesLeft = 0;
    int32_t MmxVertexLine[3] = {};
    int32_t MmxLineScratch = 0;
    const SoftVertex* MmxSavedVertices[3] = {};
    int32_t MmxUStep = 0, MmxVStep = 0;         // also DuvStep64
    int32_t MmxUStep2[2] = {}, MmxVStep2[2] = {}; // also DuStep2x64, DvStep2x64
    uint32_t MmxIStep = 0;                        // also DiDxFixed (low 16 bits)
    uint16_t MmxIStep4[4] = {};                   // also DiDxStep64
    int32_t MmxZStep = 0;                         // also DzDxFixed
    uint32_t MmxZStepSwapped = 0;                 // also DzDxFixedRotated
    uint32_t MmxSpanScratch[16] = {};
    int32_t MmxRunTable[kRunEntries][2] = {};

    // ---- Constants of the MMX families.
    static constexpr float HalfPair[2] = {0.5f, 0.5f};
    static constexpr float OnePair[2] = {1.0f, 1.0f};
    static constexpr float IntensityScalePair[2] = {32767.0f, 32767.0f};
    static constexpr float K6ScalePair[2] = {0x1p-96f, 0x1p-96f};
    static constexpr float ZScale = 2147483648.0f;
    static constexpr float ThirtyTwoPair[2] = {32.0f, 32.0f};
    static constexpr uint32_t MmxMasks[14] = {0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, 0x00000000, 0x00000000,
                                              0x0000FFFF, 0x00000000, 0x0000FFFF, 0xFFFF0000, 0xFFFF0000,
                                              0x0000FFFF, 0x00000000, 0x00000000, 0x80000000};
    static constexpr uint16_t FpuControlWord = 0x0E7F;
};

// Run r (1 to 32) of a FastPerspective span: r - 1 as a pair, and 1/(r - 1) (0 for r = 1).
float MmxRunOffset(int r);
float MmxRunReciprocal(int r);

// The one record.
extern RasterState g_RasterState;

// The texel index of packed coordinates: ((u AND UMask) OR (v AND VMask)) >> TexelShift; a shift
// of 32 (a one-texel texture) gives index 0.
inline uint32_t TexelIndex(const RasterState& s, uint32_t u, uint32_t v)
{
    uint32_t bits = (u & s.UMask[0]) | (v & s.VMask[0]);
    return s.TexelShift[0] >= 32 ? 0u : bits >> s.TexelShift[0];
}
} // namespace raster
