// The conditional-move forms of the geometry passes: the reference arithmetic in single precision
// with exact divisions, sharing the object's transform through the geometry cache, with the
// all-inside route and the comparisons of their family: every clip bit tested on its own, a face
// whose plane holds the eye kept (n . e >= d), a face seen edge-on kept (n . P0 <= 0), a box
// corner exactly on the near plane taken as behind it. Smoothed normals take 1 / |n| from
// FastInvSqrt.
//
// The processor's form of the occluded-face pass loaded the x87 control word for truncation and
// left it; the arithmetic here needs no control word, so nothing is left changed.
#include "math3d/SqrtTables.h"
#include "render3d/direct3d/GeometryForms.h"

GeometryCacheRecord GeometryCache;

namespace
{
struct CmovFamily
{
    static GeometryFamilyCache& Cache() { return GeometryCache.cmov; }
    static float Reciprocal(float x) { return 1.0f / x; }
    static float InvSqrt(float x) { return FastInvSqrt(x); }
    static float Row(const float (&m)[3], float t, const C3DVector& p)
    {
        return m[0] * p.x + m[1] * p.y + m[2] * p.z + t;
    }
    static float PlaneDot(const C3DVector& n, const C3DVector& e) { return n.x * e.x + n.y * e.y + n.z * e.z; }
    static bool KeepByNormal(float d) { return d <= 0.0f; }
    // The fourth float of the face normal is left as it was.
    static void StoreNormal(CVector4& entry, const C3DVector& n)
    {
        entry.x = n.x;
        entry.y = n.y;
        entry.z = n.z;
    }
    static void LoadBox(const CMesh& mesh, C3DVector& centre, C3DVector (&axes)[3])
    {
        geometryforms::LoadBoxAos(mesh, centre, axes);
    }
    static constexpr bool kFarInclusive = false;
    static constexpr bool kNearCornerInclusive = false;
    static constexpr bool kTimesVertexPass = true;
    static void CullInside(CMeshRenderer& r, CCamera& c, CFrame& f, const CMesh& m)
    {
        r.CullFacesInsideCmov(c, f, m);
    }
    static bool TestOcclusion(CMeshRenderer& r, CCamera& c, const CMesh& m) { return r.TestOcclusionCmov(c, m); }
    static void Route(CMeshRenderer& r, const CCamera& c, const CMesh& m, uint32_t first, uint32_t end, uint32_t& a,
                      uint32_t& o)
    {
        geometryforms::ClipRoute<CmovFamily>(r, c, m, first, end, a, o);
    }
};
} // namespace

void BeginTransformCmov() { GeometryCache.state = 0; }

void CMeshRenderer::TransformPositionsCmov(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t& flags)
{
    geometryforms::TransformPositions<CmovFamily>(*this, camera, frame, mesh, flags);
}

void CMeshRenderer::TransformSegmentsCmov(CCamera& camera, std::list<CFrame>& frames, const CMesh& mesh, uint32_t&)
{
    geometryforms::TransformSegments<CmovFamily>(*this, camera, frames, mesh);
}

void CMeshRenderer::CullFacesCmov(CCamera& camera, CFrame& frame, const CMesh& mesh)
{
    geometryforms::CullFaces<CmovFamily>(*this, camera, frame, mesh, false);
}

void CMeshRenderer::CullFacesInsideCmov(CCamera& camera, CFrame& frame, const CMesh& mesh)
{
    geometryforms::CullFaces<CmovFamily>(*this, camera, frame, mesh, true);
}

void CMeshRenderer::CullFacesByNormalCmov(CCamera&, const CMesh& mesh)
{
    geometryforms::CullFacesByNormal<CmovFamily>(*this, mesh, false);
}

void CMeshRenderer::CullFacesByNormalInsideCmov(CCamera&, const CMesh& mesh)
{
    geometryforms::CullFacesByNormal<CmovFamily>(*this, mesh, true);
}

void CMeshRenderer::ProjectPositionsCmov(CCamera& camera, const CMesh& mesh)
{
    geometryforms::ProjectPositions<CmovFamily>(*this, camera, mesh);
}

void CMeshRenderer::ComputeCameraNormalsCmov(const CMesh& mesh)
{
    geometryforms::ComputeCameraNormals<CmovFamily>(*this, mesh);
}

bool CMeshRenderer::TestOcclusionCmov(CCamera& camera, const CMesh& mesh)
{
    return geometryforms::TestOcclusion<CmovFamily>(*this, camera, mesh);
}

void CMeshRenderer::CullOccludedFacesCmov(CCamera& camera, const CMesh& mesh)
{
    geometryforms::CullOccludedFaces(*this, camera, mesh, FACE_SKIPPED | CLIPCODE_NEAR, true);
}
