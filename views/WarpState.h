// The rasterizer state shared by the warp routines: one record for the whole program.
//
// The warp routines take no arguments. The renderer's set-up operations (views/WarpRenderer.h)
// publish the target, the clip bounds, the texture and the mask here; the caller fills the vertex
// list and runs the polygon routine of the selected slots; the polygon routine leaves the edges of
// each triangle for the trapezoid routine, which leaves each line's span for the span routine.
// The software mesh rasterizer shares the same record: whoever draws next selects its routines
// first.
#pragma once
#include <climits>
#include <cstdint>

class CSurface;

// An entry of the shared vertex list: screen position, reciprocal depth and texture coordinates
// (0 to 1), and four floats that the warp routines do not use. The polygon routine replaces u
// and v by u and v times the texture scales times the reciprocal depth, and adds half a pixel to
// x and y.
struct SoftVertex
{
    float x = 0.0f, y = 0.0f, rhw = 0.0f, u = 0.0f, v = 0.0f;
    float unused[4] = {};
};

using WarpRoutine = void (*)();

// The dx of an edge that covers no line.
constexpr float WARP_EMPTY_EDGE = 3.4028235e38f;

// One edge of a triangle from its upper to its lower vertex. Lines first to end - 1 are drawn; x,
// w, s and t are the values at the centre of the current line.
struct WarpEdge
{
    int32_t first = 0;
    int32_t end = 0;
    float x = 0.0f;
    float w = 0.0f;
    float dx = WARP_EMPTY_EDGE;
    float dw = 0.0f;
    float s = 0.0f;
    float t = 0.0f;
    float ds = 0.0f;
    float dt = 0.0f;

    bool IsEmpty() const { return dx == WARP_EMPTY_EDGE; }
};

// The plane that turns texture coordinates into depth values in the depth mode:
// F = 1 / (kv * v + ku * u + k0), with u and v in 1/256 texel.
struct WarpDepthPlane
{
    float ku = 0.0f;
    float kv = 0.0f;
    float k0 = 1.0f;
};

struct WarpRasterizerState
{
    static constexpr int32_t kVertexCount = 64;

    // ---- The selection: routine slots, the selected combination's name, and the renderer's
    // state flags and mode word at the selection (both all ones before any).
    WarpRoutine polygon = nullptr;
    WarpRoutine trapezoid = nullptr;
    WarpRoutine span = nullptr;
    const char* routineName = "";
    uint32_t capability = 0xFFFFFFFFu;
    uint32_t key = 0xFFFFFFFFu;

    // ---- Target and depth buffer: first pixel and bytes per line while locked (BeginFrame).
    CSurface* target = nullptr;
    uint8_t* targetPixels = nullptr;
    int32_t targetBytesPerLine = 0;
    uint8_t* depthPixels = nullptr;
    int32_t depthBytesPerLine = 0;

    // ---- Clip bounds: lines top to bottom - 1, columns left to right - 1.
    int32_t clipTop = 0;
    int32_t clipBottom = 0;
    int32_t clipLeft = 0;
    int32_t clipRight = 0;
    float clipLeftF = 0.0f;
    float clipRightF = 0.0f;

    // ---- Texture (the depth texture's pitch, scales and shifts replace these when it is set).
    const uint8_t* texels = nullptr;
    int32_t texturePitch = 0; // in texels
    // pitch x 65536 + 1 twice: a packed (u, v) pair of 16-bit texel coordinates multiply-added
    // against it gives v x pitch + u.
    uint32_t pitchWord[2] = {};
    float uScale = 0.0f;
    float vScale = 0.0f;
    int32_t lastRowOffset = 0; // (height - 1) x pitch
    int32_t shiftPair[2] = {};
    // Texel coordinates are fixed point with this many fraction bits (8 for the portable classes,
    // 15 for the others); the packed routines reach them from the scaled coordinate by an
    // arithmetic shift right of coordinateShift. Coordinates are clamped to the texture's size.
    int32_t fractionBits = 8;
    int32_t coordinateShift[2] = {};
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    // The depth texture's first texel.
    const uint8_t* depthTexels = nullptr;

    // ---- Channel words of the packed filtering routines: for a 16-bit target the blue and the
    // green mask, each twice in one word, and the bit count of green plus blue (the shift of the
    // remaining channel); for a 24- or 32-bit target 0x00FF00FF twice.
    uint32_t channelWords[2] = {};
    uint32_t channelShift[2] = {};

    // ---- Mask: one 64-bit word of column blocks per line (block 0 is the top bit).
    const uint64_t* maskLines = nullptr;
    int32_t maskLineCount = 0;
    int32_t maskHalfWidth = 0; // blocks per line x block width / 2
    int32_t maskBlockShift = 0; // log2 of the block width
    int32_t maskBlockMask = 0;  // ~(block width - 1)

    // ---- Depth planes of the depth mode: for a 32-bit and for a 16-bit depth buffer (the latter
    // with an offset added to each value).
    WarpDepthPlane depthPlane32;
    WarpDepthPlane depthPlane16;
    uint32_t depthOffset16 = 0;

    // The vector sets the span routines may use, taken at each selection (platform/cpu/Simd.h).
    uint32_t simdFeatures = 0;

    // Written by the cube's software draw before each face; the routines never read it.
    int32_t clipWord = 0;

    // ---- The band of lines this record draws (DrawWarpPolygon, views/WarpRoutines.h): the edges
    // are built within the clip lines and stepped from their first line, and only the lines from
    // bandTop up to bandBottom are drawn. The program's record draws every line.
    int32_t bandTop = INT32_MIN;
    int32_t bandBottom = INT32_MAX;

    // ---- The vertex list: the polygon is the entries from the first up to the cursor.
    SoftVertex vertices[kVertexCount];
    SoftVertex* cursor = vertices;

    // ---- Exchanged between the routines: the triangle's edges, the current span, the gradients.
    WarpEdge edges[3];
    WarpEdge* upperLeft = nullptr;
    WarpEdge* upperRight = nullptr;
    WarpEdge* lowerLeft = nullptr; // null when the triangle has no lower part
    WarpEdge* lowerRight = nullptr;
    const WarpEdge* spanLeft = nullptr;
    int32_t spanLine = 0;
    int32_t spanFirst = 0;
    int32_t spanEnd = 0;
    float dwdx = 0.0f, dsdx = 0.0f, dtdx = 0.0f;
    float dwdx32 = 0.0f, dsdx32 = 0.0f, dtdx32 = 0.0f;
};

// The program's record, or on a thread drawing one band of a polygon, that band's own copy.
WarpRasterizerState& GetWarpRasterizerState();
