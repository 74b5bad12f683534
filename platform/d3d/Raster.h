// The rasterizer behind the Direct3D device: triangles of pre-transformed vertices drawn into
// plain memory (pixels, pitch, size, format), with the device's texture stages, blending,
// alpha test and depth test. It knows nothing of DirectDraw; the device hands it views of the
// surfaces' memory for the length of one call.
#pragma once
#include <cstddef>
#include <cstdint>

namespace d3d
{
// Pixel layouts the rasterizer reads or writes.
enum class PixelKind : uint8_t
{
    Unknown,
    R5G6B5,
    X1R5G5B5,
    A1R5G5B5,
    A4R4G4B4,
    X8R8G8B8,
    A8R8G8B8,
    Z16,
    Z32,
};

uint32_t BytesPerPixel(PixelKind kind);
bool IsTargetKind(PixelKind kind);  // a colour format the device draws into
bool IsTextureKind(PixelKind kind); // a colour format the device samples
bool IsDepthKind(PixelKind kind);

// The layout of a DirectDraw pixel format record given by its flags, bit count and masks
// (Unknown when the rasterizer has no routine for it).
PixelKind PixelKindFromMasks(uint32_t ddpfFlags, uint32_t bitCount, uint32_t red, uint32_t green, uint32_t blue,
                             uint32_t alpha);

// The memory of one surface level. The pitch is in bytes and may be negative (bottom-up).
struct SurfaceView
{
    uint8_t* bits = nullptr;
    std::ptrdiff_t pitch = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    PixelKind kind = PixelKind::Unknown;

    bool Valid() const { return bits && width && height && kind != PixelKind::Unknown; }
};

// A rectangle of pixels: left and top included, right and bottom excluded.
struct PixelRect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The settings of one texture stage (Direct3D values).
struct StageSetup
{
    uint32_t colorOp = 1;
    uint32_t colorArg1 = 2;
    uint32_t colorArg2 = 1;
    uint32_t alphaOp = 1;
    uint32_t alphaArg1 = 2;
    uint32_t alphaArg2 = 1;
    uint32_t texCoordIndex = 0;
    uint32_t addressU = 1;
    uint32_t addressV = 1;
    uint32_t magFilter = 1;
    uint32_t minFilter = 1;
};

constexpr int kStageCount = 3;

// Everything that decides how a triangle is drawn (Direct3D values).
struct RasterState
{
    bool zEnable = false;
    bool zWrite = true;
    uint32_t zFunc = 4;
    bool alphaBlend = false;
    uint32_t srcBlend = 2;
    uint32_t destBlend = 1;
    bool alphaTest = false;
    uint32_t alphaFunc = 8;
    uint32_t alphaRef = 0;
    uint32_t textureFactor = 0xFFFFFFFF;
    bool perspective = true;
    bool specular = true;
    bool flatShade = false;
    uint32_t cullMode = 1;
    StageSetup stages[kStageCount];
};

// One vertex: screen position, depth 0..1, reciprocal w, colours 0xAARRGGBB, two texture
// coordinate pairs.
struct Vertex
{
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float tu[2], tv[2];
};

// Where a draw goes: the colour target, an optional depth buffer, the texture of stage 0
// (invalid view: no texture) and the rectangle pixels may be written in (already within
// the target and the depth buffer).
struct DrawTarget
{
    SurfaceView color;
    SurfaceView depth;
    SurfaceView texture;
    PixelRect clip;
};

namespace raster
{
// A texture as the sampler sees it.
struct TextureInfo
{
    const uint8_t* bits = nullptr;
    std::ptrdiff_t pitch = 0;
    int32_t width = 0, height = 0;
    PixelKind kind = PixelKind::Unknown;
    uint32_t addressU = 1, addressV = 1;
    bool fastWrap = false; // both axes wrap and both sizes are powers of two
};
constexpr int kChunk = 64; // pixels handled per pass of the shading routines

// The fused span routines (see RasterSpan.h): their kinds and what they are given.
enum class SpanTarget : uint8_t
{
    X8R8G8B8,
    R5G6B5,
    X1R5G5B5,
};

enum class SpanBlend : uint8_t
{
    Copy,          // the source replaces the pixel
    Lerp,          // source alpha, inverse source alpha
    Add,           // one, one
    Premultiplied, // one, inverse source alpha
};

enum class SpanTexels : uint8_t
{
    Argb32Wrap, // 32-bit texels, both axes wrapping on power-of-two sizes
    Argb32,     // 32-bit texels, each axis clamped, or wrapped or mirrored on a power-of-two size
    Texel16,    // 16-bit texels, addressed as Argb32
};

// How one texture axis turns a texel index into a texel: (i ^ mirror bits) & mask, then clamped
// to [0, last]. mirrorShift moves the bit that counts the mirrored periods to the sign bit.
struct SpanAxis
{
    int32_t mask = -1;
    int32_t mirror = 0; // -1 mirrors
    int32_t mirrorShift = 0;
    int32_t last = 0;
};

// What the spans of one draw share.
struct SpanDraw
{
    const uint8_t* bits = nullptr;
    std::ptrdiff_t pitch = 0;
    PixelKind kind = PixelKind::Unknown;
    uint32_t texelOr = 0; // opaque alpha of X8R8G8B8 texels
    SpanAxis u, v;
    // Pixels whose alpha a passes (lo <= a <= hi, inverted when invert is -1) are written.
    int32_t alphaLo = 0, alphaHi = 255, alphaInvert = 0;
    bool alphaTest = false;
};

// A plane over the screen, relative to the triangle's first vertex.
struct SpanPlane
{
    double a0, dx, dy;
    double At(double fx, double fy) const { return a0 + dx * fx + dy * fy; }
};

// One triangle's texture-coordinate planes (texel units; divided by w when perspective).
struct SpanTriangle
{
    double x0, y0;
    SpanPlane s, t, w;
    bool perspective;
    float offset; // half a texel for the linear filter
};

// Draws pixels [left, right) of row y; row points at the row's first pixel.
using SpanProc = void (*)(const SpanDraw& draw, const SpanTriangle& triangle, int32_t y, int32_t left, int32_t right,
                          uint8_t* row);

struct SpanProcs
{
    SpanProc point = nullptr, linear = nullptr;
};
} // namespace raster

// One draw's state, compiled once and used for each of its triangles.
class Pipeline
{
public:
    // False when nothing can be drawn (no valid target, empty clip rectangle).
    bool Prepare(const DrawTarget& target, const RasterState& state);
    // Draws one triangle; vertices with coordinates that are not finite are refused.
    void DrawTriangle(const Vertex& a, const Vertex& b, const Vertex& c) const;
    // Draws triangles (three vertices each) in order, as horizontal bands of the target on the
    // thread pool (platform/system/ThreadPool.h) when the draw is tall enough: the same pixels as
    // drawing them one by one.
    void DrawTriangles(const Vertex* vertices, size_t triangles) const;
    // True when the draw's triangles without depth or specular take the fused span routines.
    bool FusedSpans() const { return m_Fused; }

private:
    struct Stage
    {
        uint8_t colorOp, alphaOp;
        uint8_t colorArg1, colorArg2, alphaArg1, alphaArg2;
    };

    // Draws the triangle's rows from rowTop up to rowBottom (within the clip rectangle).
    void DrawTriangleRows(const Vertex& a, const Vertex& b, const Vertex& c, int32_t rowTop, int32_t rowBottom) const;
    void ShadeChunk(const void* setup, int32_t y, int32_t x, int n) const;
    // Chooses the draw's fused span routines when its states allow them.
    void PrepareSpans(const RasterState& state);

    DrawTarget m_Target;
    RasterState m_State;
    PixelRect m_Clip;
    raster::TextureInfo m_Texture;
    Stage m_Stages[kStageCount] = {};
    uint32_t m_FactorRow[raster::kChunk] = {};
    int m_StageCount = 0;
    int m_TexCoordSet = 0;
    uint32_t m_SrcBlend = 2, m_DestBlend = 1;
    uint8_t m_BlendMode = 0;
    bool m_SampleTexture = false;  // some running stage reads the bound texture
    bool m_UseDiffuse = false;     // the diffuse colour is read
    bool m_UseSpecularArg = false; // some running stage reads the specular colour
    bool m_AddSpecular = false;    // specular added after the stages
    bool m_DepthTest = false;
    bool m_DepthWrite = false;
    bool m_LinearMag = false, m_LinearMin = false;
    bool m_Ready = false;
    bool m_Fused = false; // triangles without depth or specular take the fused span routines
    raster::SpanDraw m_SpanDraw;
    raster::SpanProcs m_Spans;
};

// Fills the rectangle (clipped to the surface) with a 0xAARRGGBB colour.
void FillColor(const SurfaceView& surface, PixelRect rect, uint32_t argb);
// Fills the rectangle (clipped to the surface) of a depth buffer with a depth 0..1.
void FillDepth(const SurfaceView& surface, PixelRect rect, float z);
} // namespace d3d
