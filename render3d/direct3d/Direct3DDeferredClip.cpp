// Deferred clipping of the Direct3D path: a face of a deferred material that crosses the near or
// far plane, cut at one plane (the near plane when its flag byte has CLIPCODE_NEAR, else the far
// plane) and appended as one polygon to the deferred lists, its depth key the mean rhw of its
// vertices. A face crossing both planes is cut at the near plane only.
//
// Walk over the edges 2-0, 0-1, 1-2, from P to C: inside to inside gives C, inside to outside X,
// outside to inside X then C, outside to outside nothing; X lies where the edge meets the plane,
// interpolated from the inside corner towards the outside one.
#include "render3d/direct3d/Direct3DFace.h"

namespace
{
using direct3dface::Corner;
using direct3dface::NewVertex;

template <uint32_t C>
inline CDeferredVertex FromCorner(const Corner& corner)
{
    CDeferredVertex v;
    v.x = corner.screen->x;
    v.y = corner.screen->y;
    v.z = corner.screen->z;
    v.rhw = corner.screen->w;
    if constexpr ((C & DEFERRED_DIFFUSE) != 0)
        v.diffuse = ColorToArgb(corner.diffuse);
    if constexpr ((C & DEFERRED_SPECULAR) != 0)
        v.specular = ColorToArgb(corner.specular);
    if constexpr ((C & DEFERRED_TEX0) != 0)
    {
        v.u0 = corner.tex0.u;
        v.v0 = corner.tex0.v;
    }
    if constexpr ((C & DEFERRED_TEX1) != 0)
    {
        v.u1 = corner.tex1.u;
        v.v1 = corner.tex1.v;
    }
    return v;
}

template <uint32_t C>
inline CDeferredVertex FromCut(const CCamera& camera, const Corner& inside, const Corner& outside, float plane)
{
    NewVertex x;
    direct3dface::Cut<C>(camera, inside, outside, plane, x);
    CDeferredVertex v;
    v.x = x.screen[0];
    v.y = x.screen[1];
    v.z = x.screen[2];
    v.rhw = x.screen[3];
    if constexpr ((C & DEFERRED_DIFFUSE) != 0)
        v.diffuse = ColorToArgb(x.diffuse);
    if constexpr ((C & DEFERRED_SPECULAR) != 0)
        v.specular = ColorToArgb(x.specular);
    if constexpr ((C & DEFERRED_TEX0) != 0)
    {
        v.u0 = x.tex0.u;
        v.v0 = x.tex0.v;
    }
    if constexpr ((C & DEFERRED_TEX1) != 0)
    {
        v.u1 = x.tex1.u;
        v.v1 = x.tex1.v;
    }
    return v;
}
} // namespace

template <uint32_t C>
void CMeshRenderer::ClipDeferredDirect3D(CCamera& camera, const CRenderMaterial* material, uint32_t stateKey)
{
    const uint8_t flags = *drawFaceFlags;
    const bool nearSide = (flags & CLIPCODE_NEAR) != 0;
    const float plane = nearSide ? camera.m_Near : camera.m_Far;
    const uint8_t outsideBit = nearSide ? CLIPCODE_NEAR : CLIPCODE_FAR;

    Corner corners[3];
    for (int k = 0; k < 3; ++k)
        direct3dface::ReadCorner<C>(*this, k, corners[k]);

    CDeferredPolygon polygon;
    polygon.m_nClipFlags = flags;
    polygon.m_nComponents = C;
    polygon.m_nVertexCount = 0;
    polygon.m_fDepthKey = 0.0f;
    polygon.m_pMaterial = material;
    polygon.m_nStateKey = stateKey;
    polygon.m_nFirstVertex = uint32_t(m_DeferredVertices.size());
    polygon.m_nObjectNumber = objectNumber;

    auto append = [&](const CDeferredVertex& v) {
        m_DeferredVertices.push_back(v);
        ++polygon.m_nVertexCount;
        polygon.m_fDepthKey += v.rhw;
    };

    const Corner* p = &corners[2];
    bool pOut = (p->code & outsideBit) != 0;
    for (int k = 0; k < 3; ++k)
    {
        const Corner& cur = corners[k];
        const bool cOut = (cur.code & outsideBit) != 0;
        if (!pOut && !cOut)
            append(FromCorner<C>(cur));
        else if (!pOut && cOut)
            append(FromCut<C>(camera, *p, cur, plane));
        else if (pOut && !cOut)
        {
            append(FromCut<C>(camera, cur, *p, plane));
            append(FromCorner<C>(cur));
        }
        p = &cur;
        pOut = cOut;
    }
    if (polygon.m_nVertexCount > 0)
        polygon.m_fDepthKey = polygon.m_fDepthKey / float(polygon.m_nVertexCount);
    m_DeferredPolygons.push_back(polygon);
}

#define ALDANE_D3D_MEMBERS(C)                                                                                        \
    template void CMeshRenderer::ClipDeferredDirect3D<C>(CCamera&, const CRenderMaterial*, uint32_t);
ALDANE_D3D_EACH_KEY(ALDANE_D3D_MEMBERS)
#undef ALDANE_D3D_MEMBERS
