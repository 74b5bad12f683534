// The 3D render context owned by the core: the Direct3D vertex batch through which sprites,
// fades and the colour filter are drawn on the Direct3D path, and the two screen-sized work
// surfaces.
//
// Only what the engine core and the colour filter use is here so far; the mesh renderers
// and the deferred polygon list come with the 3D renderers.
#pragma once
#include "display/DirectDrawSurface.h"

#include <cstdint>
#include <vector>

// One pre-transformed vertex of the batch, the Direct3D vertex format 0x2C4 (40 bytes).
struct CBatchVertex
{
    float x, y, z, rhw;
    uint32_t diffuse;
    uint32_t specular;
    float u0, v0, u1, v1;
};
static_assert(sizeof(CBatchVertex) == 40, "vertex format 0x2C4");

constexpr uint32_t BATCH_VERTEX_FORMAT = 0x2C4;
constexpr uint32_t BATCH_CAPACITY = 65535;

class CRenderContext
{
public:
    CRenderContext();
    virtual ~CRenderContext();
    CRenderContext(const CRenderContext&) = delete;
    CRenderContext& operator=(const CRenderContext&) = delete;

    // With a Direct3D device, its default render and texture-stage states; in every case the
    // two screen-sized work surfaces.
    void Init();
    // Before the display is re-created: the texture surfaces and the screen copy go.
    void ReleaseTextures();
    // After: the textures are reloaded and the screen copy is made again.
    void RestoreTextures();

    // Constant colour = colour, constant alpha = its alpha byte (colour & 0xFF000000).
    void SetConstantColor(uint32_t colour);
    // u0 and v0 of the record under the cursor; the cursor stays.
    void SetTexCoord0(float u, float v);
    // Position of the record under the cursor and its diffuse (the constant colour, or the
    // constant alpha over its own colour); the cursor advances. From the fourth vertex of a
    // polygon on, the fan is turned into a triangle list. No capacity test: callers keep the
    // batch below its capacity.
    void AddVertex(float x, float y, float z, float rhw);

    CBatchVertex* BatchStart() { return m_Batch.data(); }
    size_t BatchCount() const { return size_t(m_pCursor - m_Batch.data()); }

    std::vector<CBatchVertex> m_Batch;
    CBatchVertex* m_pCursor = nullptr;
    CBatchVertex* m_pPolygonStart = nullptr;
    uint32_t m_BatchFlags = 0;
    uint32_t m_ConstantColor = 0;
    uint32_t m_ConstantAlpha = 0;
    uint8_t m_bConstantColor = 0;
    uint8_t m_bConstantAlpha = 0;
    CDirectDrawSurface m_ScreenCopy;
    CDirectDrawSurface m_WorkSurface;
};

// Draws what the batch of the core's render context holds (triangle list, vertex format
// 0x2C4, flags 0x18) on the Direct3D device, then empties it; the batch flag word becomes 0.
void FlushVertexBatch();
