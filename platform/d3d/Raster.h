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
} // namespace raster

// One draw's state, compiled once and used for each of its triangles.
class Pipeline
{
public:
    // False when nothing can be drawn (no valid target, empty clip rectangle).
    bool Prepare(const DrawTarget& target, const RasterState& state);
    // Draws one triangle; vertices with coordinates that are not finite are refused.
    void DrawTriangle(const Vertex& a, const Vertex& b, const Vertex& c) const;

private:
    struct Stage
    {
        uint8_t colorOp, alphaOp;
        uint8_t colorArg1, colorArg2, alphaArg1, alphaArg2;
    };

    void ShadeChunk(const void* setup, int32_t y, int32_t x, int n) const;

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
};

// Fills the rectangle (clipped to the surface) with a 0xAARRGGBB colour.
void FillColor(const SurfaceView& surface, PixelRect rect, uint32_t argb);
// Fills the rectangle (clipped to the surface) of a depth buffer with a depth 0..1.
void FillDepth(const SurfaceView& surface, PixelRect rect, float z);
} // namespace d3d
