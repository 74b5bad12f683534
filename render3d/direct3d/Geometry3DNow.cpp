// The 3DNow! forms of the geometry passes: what the conditional-move forms compute, two floats per
// operation with horizontal sums for the dot products, every reciprocal from the unit's 14-bit
// estimate (PFRCP) and every reciprocal square root from its 15-bit estimate (PFRSQRT), without
// refinement. Their comparisons: Far when z >= far, a face kept by its computed normal when the
// sign bit of n . P0 is set (so -0 keeps it and +0 does not), a box corner on the near plane taken
// as before it. The vertex pass of Transform is not timed (the box and occlusion tests are). The
// family has no occluded-face pass.
#include "platform/cpu/Estimates.h"
#include "render3d/direct3d/GeometryForms.h"

namespace
{
// The sum of the two products of a pair (PFMUL then PFACC).
inline float PairDot(float a0, float a1, float b0, float b1) { return a0 * b0 + a1 * b1; }

struct Amd3DNowFamily
{
    static GeometryFamilyCache& Cache() { return GeometryCache.amd3DNow; }
    static float Reciprocal(float x) { return ReciprocalEstimate(x); }
    static float InvSqrt(float x) { return ReciprocalSqrtEstimate(x); }
    // (m0, m1) . (x, y) from one packed product and a horizontal add, then m2 z + t.
    static float Row(const float (&m)[3], float t, const C3DVector& p)
    {
        return PairDot(m[0], m[1], p.x, p.y) + (m[2] * p.z + t);
    }
    static float PlaneDot(const C3DVector& n, const C3DVector& e) { return PairDot(n.x, n.y, e.x, e.y) + n.z * e.z; }
    static bool KeepByNormal(float d) { return std::signbit(d); }
    // Stored as the pairs (x, y) and (z, z).
    static void StoreNormal(CVector4& entry, const C3DVector& n) { entry = CVector4{n.x, n.y, n.z, n.z}; }
    static void LoadBox(const CMesh& mesh, C3DVector& centre, C3DVector (&axes)[3])
    {
        geometryforms::LoadBoxAos(mesh, centre, axes);
    }
    static constexpr bool kFarInclusive = true;
    static constexpr bool kNearCornerInclusive = true;
    static constexpr bool kTimesVertexPass = false;
    static void CullInside(CMeshRenderer& r, CCamera& c, CFrame& f, const CMesh& m)
    {
        r.CullFacesInside3DNow(c, f, m);
    }
    static bool TestOcclusion(CMeshRenderer& r, CCamera& c, const CMesh& m) { return r.TestOcclusion3DNow(c, m); }
    static void Route(CMeshRenderer& r, const CCamera& c, const CMesh& m, uint32_t first, uint32_t end, uint32_t& a,
                      uint32_t& o)
    {
        geometryforms::ClipRoute<Amd3DNowFamily>(r, c, m, first, end, a, o);
    }
};
} // namespace

void BeginTransform3DNow() { GeometryCache.state = 0; }

void CMeshRenderer::TransformPositions3DNow(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t& flags)
{
    geometryforms::TransformPositions<Amd3DNowFamily>(*this, camera, frame, mesh, flags);
}

void CMeshRenderer::TransformSegments3DNow(CCamera& camera, std::list<CFrame>& frames, const CMesh& mesh, uint32_t&)
{
    geometryforms::TransformSegments<Amd3DNowFamily>(*this, camera, frames, mesh);
}

void CMeshRenderer::CullFaces3DNow(CCamera& camera, CFrame& frame, const CMesh& mesh)
{
    geometryforms::CullFaces<Amd3DNowFamily>(*this, camera, frame, mesh, false);
}

void CMeshRenderer::CullFacesInside3DNow(CCamera& camera, CFrame& frame, const CMesh& mesh)
{
    geometryforms::CullFaces<Amd3DNowFamily>(*this, camera, frame, mesh, true);
}

void CMeshRenderer::CullFacesByNormal3DNow(CCamera&, const CMesh& mesh)
{
    geometryforms::CullFacesByNormal<Amd3DNowFamily>(*this, mesh, false);
}

void CMeshRenderer::CullFacesByNormalInside3DNow(CCamera&, const CMesh& mesh)
{
    geometryforms::CullFacesByNormal<Amd3DNowFamily>(*this, mesh, true);
}

void CMeshRenderer::ProjectPositions3DNow(CCamera& camera, const CMesh& mesh)
{
    geometryforms::ProjectPositions<Amd3DNowFamily>(*this, camera, mesh);
}

void CMeshRenderer::ComputeCameraNormals3DNow(const CMesh& mesh)
{
    geometryforms::ComputeCameraNormals<Amd3DNowFamily>(*this, mesh);
}

bool CMeshRenderer::TestOcclusion3DNow(CCamera& camera, const CMesh& mesh)
{
    return geometryforms::TestOcclusion<Amd3DNowFamily>(*this, camera, mesh);
}
