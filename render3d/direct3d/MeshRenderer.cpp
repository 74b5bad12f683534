#include "render3d/direct3d/MeshRenderer.h"

namespace
{
constexpr size_t kDeferredReserve = 2048;
} // namespace

CMeshRenderer::CMeshRenderer(uint32_t vertexCapacity, uint32_t faceCapacity, uint32_t thirdCapacity)
    : m_nVertexCapacity(vertexCapacity), m_nFaceCapacity(faceCapacity), m_nThirdCapacity(thirdCapacity)
{
    m_DeferredVertices.reserve(kDeferredReserve);
    m_DeferredPolygons.reserve(kDeferredReserve);
    m_DeferredOrder.reserve(kDeferredReserve);
}

void CMeshRenderer::ClearDeferred()
{
    m_DeferredVertices.clear();
    m_DeferredPolygons.clear();
    m_MaterialCopies.clear();
}
