// Near and far plane clipping of the Direct3D path: the face under the submission's cursors cut
// to the slab between the camera's near and far planes in one walk around its edges (2-0, 0-1,
// 1-2), the polygon written straight into the render context's batch as a fan.
//
// A corner is N (nearer than the near plane) when its clip code has CLIPCODE_NEAR, else F when it
// has CLIPCODE_FAR, else I. Per edge from P to C:
//
//   P \ C   I              N                 F
//   I       C              X(near)           X(far)
//   N       X(near), C     -                 X(near), X(far)
//   F       X(far), C      X(far), X(near)   -
//
// so a polygon has 0, 3, 4 or 5 vertices (0, 3, 6 or 9 in the batch). A batch that fills up in the
// middle of a polygon is flushed and the polygon goes on in the emptied batch (AddVertex); the
// material binding stays as it is.
#include "render3d/direct3d/Direct3DFace.h"

#include "render3d/direct3d/RenderContext.h"

namespace
{
using direct3dface::Corner;
using direct3dface::NewVertex;

enum CornerClass
{
    kInside,
    kNear,
    kFar,
};

inline CornerClass Classify(uint8_t code)
{
    if (code & CLIPCODE_NEAR)
        return kNear;
    if (code & CLIPCODE_FAR)
        return kFar;
    return kInside;
}

template <uint32_t C>
inline void Emit(CRenderContext& c, const float* screen, const CColor& diffuse, const CColor& specular,
                 const CTexCoord& tex0, const CTexCoord& tex1)
{
    CBatchVertex* slot = c.m_pCursor;
    // Without diffuse colours a vertex is opaque white, as the uncut faces are.
    if constexpr ((C & DEFERRED_DIFFUSE) != 0)
        c.SetDiffuse(diffuse);
    else
        slot->diffuse = 0xFFFFFFFFu;
    if constexpr ((C & DEFERRED_SPECULAR) != 0)
        c.SetSpecular(specular);
    if constexpr ((C & DEFERRED_TEX0) != 0)
        c.SetTexCoord0(tex0.u, tex0.v);
    if constexpr ((C & DEFERRED_TEX1) != 0)
        c.SetTexCoord1(tex1.u, tex1.v);
    c.AddVertex(screen[0], screen[1], screen[2], screen[3]);
}

template <uint32_t C>
inline void EmitCorner(CRenderContext& c, const Corner& corner)
{
    const CVector4& s = *corner.screen;
    const float screen[4] = {s.x, s.y, s.z, s.w};
    Emit<C>(c, screen, corner.diffuse, corner.specular, corner.tex0, corner.tex1);
}

template <uint32_t C>
inline void EmitCut(CRenderContext& c, const CCamera& camera, const Corner& from, const Corner& to, float plane)
{
    NewVertex x;
    direct3dface::Cut<C>(camera, from, to, plane, x);
    Emit<C>(c, x.screen, x.diffuse, x.specular, x.tex0, x.tex1);
}
} // namespace

template <uint32_t C>
void CMeshRenderer::ClipNearFarDirect3D(CCamera& camera)
{
    CRenderContext& c = *m_pContext;
    const float nearPlane = camera.m_Near, farPlane = camera.m_Far;
    Corner corners[3];
    for (int k = 0; k < 3; ++k)
        direct3dface::ReadCorner<C>(*this, k, corners[k]);

    c.StartPolygon();
    const Corner* p = &corners[2];
    CornerClass pc = Classify(p->code);
    for (int k = 0; k < 3; ++k)
    {
        const Corner& cur = corners[k];
        const CornerClass cc = Classify(cur.code);
        switch (pc)
        {
        case kInside:
            if (cc == kInside)
                EmitCorner<C>(c, cur);
            else
                EmitCut<C>(c, camera, *p, cur, cc == kNear ? nearPlane : farPlane);
            break;
        case kNear:
            if (cc == kInside)
            {
                EmitCut<C>(c, camera, *p, cur, nearPlane);
                EmitCorner<C>(c, cur);
            }
            else if (cc == kFar)
            {
                EmitCut<C>(c, camera, *p, cur, nearPlane);
                EmitCut<C>(c, camera, *p, cur, farPlane);
            }
            break;
        case kFar:
            if (cc == kInside)
            {
                EmitCut<C>(c, camera, *p, cur, farPlane);
                EmitCorner<C>(c, cur);
            }
            else if (cc == kNear)
            {
                EmitCut<C>(c, camera, *p, cur, farPlane);
                EmitCut<C>(c, camera, *p, cur, nearPlane);
            }
            break;
        }
        p = &cur;
        pc = cc;
    }
}

#define ALDANE_D3D_MEMBERS(C) template void CMeshRenderer::ClipNearFarDirect3D<C>(CCamera&);
ALDANE_D3D_EACH_KEY(ALDANE_D3D_MEMBERS)
#undef ALDANE_D3D_MEMBERS
