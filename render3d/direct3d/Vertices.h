// The vertex records of the Direct3D path: the pre-transformed vertex of the batch, and the
// vertex and polygon records of the deferred list.
#pragma once
#include <cstddef>
#include <cstdint>

class CRenderMaterial;

// One pre-transformed vertex of the batch, the Direct3D vertex format 0x2C4 (40 bytes).
struct CBatchVertex
{
    float x, y, z, rhw; // screen pixels, depth 0 (near) to 1 (far), 1 / camera-space z
    uint32_t diffuse;   // 0xAARRGGBB
    uint32_t specular;
    float u0, v0, u1, v1;
};
static_assert(sizeof(CBatchVertex) == 40, "vertex format 0x2C4");
static_assert(offsetof(CBatchVertex, diffuse) == 16 && offsetof(CBatchVertex, u0) == 24,
              "vertex format 0x2C4");

constexpr uint32_t BATCH_VERTEX_FORMAT = 0x2C4;
// Slots of the batch: the most vertices one DrawPrimitive takes, 21845 whole triangles.
constexpr uint32_t BATCH_CAPACITY = 65535;

// A texture coordinate pair.
struct CTexCoord
{
    float u = 0.0f, v = 0.0f;

    CTexCoord& Set(float nu, float nv)
    {
        u = nu;
        v = nv;
        return *this;
    }
    CTexCoord Add(const CTexCoord& o) const { return {u + o.u, v + o.v}; }
    CTexCoord Sub(const CTexCoord& o) const { return {u - o.u, v - o.v}; }
    CTexCoord Scale(float s) const { return {u * s, v * s}; }
};

// A vertex of a deferred polygon.
struct CDeferredVertex
{
    float x = 0.0f, y = 0.0f, z = 0.0f, rhw = 0.0f;
    float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
    uint32_t diffuse = 0xFFFFFFFFu;
    uint32_t specular = 0;
};

// Which components of its deferred vertices a polygon's draw copies into the batch.
enum : uint32_t
{
    DEFERRED_DIFFUSE = 0x1,
    DEFERRED_SPECULAR = 0x2,
    DEFERRED_TEX0 = 0x4,
    DEFERRED_TEX1 = 0x8,
    DEFERRED_ALL = 0xF,
};

// A polygon of the deferred list; its vertices are m_nVertexCount entries of the deferred
// vertices from m_nFirstVertex on.
struct CDeferredPolygon
{
    uint32_t m_nClipFlags = 0;  // OR of its corners' clip flags
    uint32_t m_nComponents = 0; // DEFERRED_* bits
    int32_t m_nVertexCount = 0; // -1: rejected while being built
    float m_fDepthKey = 0.0f;   // the mean rhw of its vertices: larger is nearer
    const CRenderMaterial* m_pMaterial = nullptr;
    uint32_t m_nStateKey = 0; // a change of it starts a new binding
    uint32_t m_nFirstVertex = 0;
    uint32_t m_nObjectNumber = 0; // passed to the binding
};
