// The deferred polygon list of the Direct3D path: translucent polygons collected while a frame
// (or one sprite) is produced, then sorted far to near and drawn through the vertex batch with a
// material binding per change of material or state key.
#include "core/Scheduler.h"
#include "render3d/direct3d/MeshRenderer.h"
#include "render3d/direct3d/RenderContext.h"
#include "render3d/direct3d/RenderStates.h"

#include <algorithm>

namespace
{
// Writes the polygon's vertices into the batch as one fan, each with the components the polygon
// carries.
void AddPolygon(CRenderContext& c, const CDeferredPolygon& p, const std::vector<CDeferredVertex>& vertices)
{
    c.StartPolygon();
    const uint32_t components = p.m_nComponents;
    for (uint32_t i = 0; i < uint32_t(p.m_nVertexCount); ++i)
    {
        const CDeferredVertex& v = vertices[p.m_nFirstVertex + i];
        CBatchVertex& slot = *c.m_pCursor;
        // A polygon without diffuse colours draws opaque white, not what the slot held before.
        slot.diffuse = (components & DEFERRED_DIFFUSE) ? v.diffuse : 0xFFFFFFFFu;
        if (components & DEFERRED_SPECULAR) slot.specular = v.specular;
        if (components & DEFERRED_TEX0)
        {
            slot.u0 = v.u0;
            slot.v0 = v.v0;
        }
        if (components & DEFERRED_TEX1)
        {
            slot.u1 = v.u1;
            slot.v1 = v.v1;
        }
        c.AddVertex(v.x, v.y, v.z, v.rhw);
    }
}
} // namespace

void CMeshRenderer::DrawDeferredDirect3D()
{
    if (m_DeferredPolygons.empty() || !m_pContext || !m_pStates) return;
    CRenderContext& context = *m_pContext;

    m_DeferredOrder.clear();
    for (const CDeferredPolygon& p : m_DeferredPolygons)
        m_DeferredOrder.push_back(&p);
    std::stable_sort(m_DeferredOrder.begin(), m_DeferredOrder.end(),
                     [](const CDeferredPolygon* a, const CDeferredPolygon* b)
                     { return a->m_fDepthKey < b->m_fDepthKey; });

    m_DeferredBeginTime = GetClockSeconds();
    // The first polygon always binds, so that it never draws with states left by other drawing.
    bool bound = false;
    const CRenderMaterial* lastMaterial = nullptr;
    uint32_t lastKey = 0;
    for (const CDeferredPolygon* p : m_DeferredOrder)
    {
        // Fewer than three vertices make no triangle, and would shift the triangles after them.
        if (p->m_nVertexCount < 3) continue;
        if (!bound || p->m_pMaterial != lastMaterial || p->m_nStateKey != lastKey)
        {
            context.FlushVertexBatch();
            m_pStates->ApplyMaterial(context, p->m_pMaterial, p->m_nStateKey, p->m_nObjectNumber);
            bound = true;
            lastMaterial = p->m_pMaterial;
            lastKey = p->m_nStateKey;
        }
        AddPolygon(context, *p, m_DeferredVertices);
    }
    context.FlushVertexBatch();
    m_DeferredTime += GetClockSeconds() - m_DeferredBeginTime;
}

void CMeshRenderer::BeginSpritePolygons(const CRelativeTransform& toCamera, const CCamera& camera,
                                        const CRenderMaterial* material)
{
    // The material copies stay: deferred mesh polygons of the frame may point to them until the
    // next frame begins.
    m_DeferredVertices.clear();
    m_DeferredPolygons.clear();
    m_Transform = toCamera;
    m_Camera = camera;
    m_pCurrentMaterial = material;
}

bool CMeshRenderer::AddSpritePolygon(const C3DVector* corners, const CTexCoord* texCoords, size_t count)
{
    if (count < 3 || !corners || !texCoords) return false;
    CDeferredPolygon record;
    record.m_nComponents = DEFERRED_ALL;
    record.m_pMaterial = m_pCurrentMaterial;
    record.m_nFirstVertex = uint32_t(m_DeferredVertices.size());
    m_DeferredPolygons.push_back(record);
    CDeferredPolygon& polygon = m_DeferredPolygons.back();

    CDeferredVertex& scratch = m_ScratchVertices[0];
    for (size_t i = 0; i < count; ++i)
    {
        scratch.u0 = texCoords[i].u;
        scratch.v0 = texCoords[i].v;
        if (polygon.m_nVertexCount < 0) continue;
        C3DVector view;
        m_Transform.Apply(view, corners[i]);
        const int flags = m_Camera.GetClipFlags(view);
        if (flags & CLIP_NEAR)
        {
            polygon.m_nVertexCount = -1;
            continue;
        }
        float screen[4];
        m_Camera.ProjectVertex(screen, view);
        scratch.x = screen[0];
        scratch.y = screen[1];
        scratch.z = screen[2];
        scratch.rhw = screen[3];
        m_DeferredVertices.push_back(scratch);
        polygon.m_nClipFlags |= uint32_t(flags);
        polygon.m_fDepthKey += scratch.rhw;
        ++polygon.m_nVertexCount;
    }
    if (polygon.m_nVertexCount < 0)
    {
        m_DeferredPolygons.pop_back();
        return false;
    }
    polygon.m_fDepthKey = polygon.m_fDepthKey / float(polygon.m_nVertexCount);
    return true;
}
