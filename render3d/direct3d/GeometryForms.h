// What the processor forms of the geometry stage share: the process-wide geometry cache through
// which the passes of one object share the object-to-camera transform and the transformed box, and
// the passes written once over a family of arithmetic (the conditional-move and 3DNow! forms are
// the same loops with different reciprocals, comparisons and normal stores; the SSE forms take
// their box test, occlusion test and per-face passes from here and have four-wide loops of their
// own).
//
// A family F gives:
//   Cache()                   its copy of the cached transform and box
//   Reciprocal(x)             1 / x as the family's processor computes it
//   InvSqrt(x)                1 / sqrt(x) for x > 0, likewise
//   Row(m, t, p)              one row of the transform: m . p + t
//   PlaneDot(n, e)            n . e of the face pass with the mesh's planes
//   KeepByNormal(d)           whether a face whose computed normal gives n . P0 = d faces the eye
//   StoreNormal(entry, n)     the face normal's store (the fourth float differs per family)
//   kFarInclusive             Far when z >= far rather than z > far
//   kNearCornerInclusive      a box corner at z = near makes the object count as not hidden
//   kTimesVertexPass          whether the vertex pass is timed
//   CullInside(r, c, f, m)    the family's CMeshRenderer::CullFacesInside form
//   TestOcclusion(r, c, m)    the family's CMeshRenderer::TestOcclusion form
#pragma once
#include "core/Scheduler.h"
#include "render3d/direct3d/MeshRenderer.h"
#include "render3d/direct3d/OcclusionBuffer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

// One family's cached values for the current object.
struct GeometryFamilyCache
{
    float m[3][3] = {}; // object to camera, relative scale folded in; rows 0 and 1 times fx, fy
                        // once the fused route has folded them (state bit 8)
    float t[3] = {};
    float scale = 1.0f;
    C3DVector centre;  // the box in camera space
    C3DVector axes[3]; // its half-axes
};

// The state word's bits.
enum : uint32_t
{
    GEOMETRY_TRANSFORM = 0x1, // the object-to-camera transform is computed
    GEOMETRY_BOX = 0x2,       // the object's box is transformed
    GEOMETRY_CLIP_CONSTANTS = 0x4,
    GEOMETRY_FOCAL_FOLDED = 0x8, // rows 0 and 1 carry the focal lengths
};

// The process-wide cache of the processor forms; one object at a time, on the rendering thread.
struct GeometryCacheRecord
{
    uint32_t state = 0;
    GeometryFamilyCache cmov;
    GeometryFamilyCache amd3DNow;
    GeometryFamilyCache sse;
};
extern GeometryCacheRecord GeometryCache;

namespace geometryforms
{
// Times a stage into its record of stageTimes.
class StageTimer
{
public:
    StageTimer(CMeshRenderer& r, RenderStage stage, bool on = true) : m_Record(r.stageTimes[stage]), m_bOn(on)
    {
        if (m_bOn)
            m_Record.start = GetClockSeconds();
    }
    ~StageTimer()
    {
        if (m_bOn)
            m_Record.total += GetClockSeconds() - m_Record.start;
    }
    StageTimer(const StageTimer&) = delete;
    StageTimer& operator=(const StageTimer&) = delete;

private:
    CMeshRenderer::StageTime& m_Record;
    bool m_bOn;
};

inline C3DVector Apply(const GeometryFamilyCache& c, const C3DVector& p)
{
    return C3DVector(c.m[0][0] * p.x + c.m[0][1] * p.y + c.m[0][2] * p.z + c.t[0],
                     c.m[1][0] * p.x + c.m[1][1] * p.y + c.m[1][2] * p.z + c.t[1],
                     c.m[2][0] * p.x + c.m[2][1] * p.y + c.m[2][2] * p.z + c.t[2]);
}

inline C3DVector Rotate(const GeometryFamilyCache& c, const C3DVector& p)
{
    return C3DVector(c.m[0][0] * p.x + c.m[0][1] * p.y + c.m[0][2] * p.z,
                     c.m[1][0] * p.x + c.m[1][1] * p.y + c.m[1][2] * p.z,
                     c.m[2][0] * p.x + c.m[2][1] * p.y + c.m[2][2] * p.z);
}

// The object-to-camera transform into the family's cache, once per object: both frames brought up
// to date, t = rotate(conjugate(q_c), p_o - p_c) x (1 / s_c), M = matrix(conjugate(q_c) q_o) x
// s_o x (1 / s_c), the reciprocal the family's.
template <class F>
void EnsureTransform(CCamera& camera, CFrame& frame)
{
    if (GeometryCache.state & GEOMETRY_TRANSFORM)
        return;
    GeometryFamilyCache& c = F::Cache();
    CFrame& eye = camera.m_Frame;
    frame.UpdateWorld();
    eye.UpdateWorld();
    const float k = F::Reciprocal(eye.m_WorldScale);
    C3DVector d, scaled, t;
    frame.m_WorldPosition.Subtract(d, eye.m_WorldPosition);
    d.ScaleTo(scaled, k);
    InverseRotateVector(t, eye.m_WorldOrientation, scaled);
    CQuaternion q;
    eye.m_WorldOrientation.ConjugateMultiply(q, frame.m_WorldOrientation);
    C3DMatrix m;
    m.SetQuaternion(q);
    const float f = frame.m_WorldScale * k;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c.m[i][j] = m.m[i][j] * f;
    c.t[0] = t.x;
    c.t[1] = t.y;
    c.t[2] = t.z;
    c.scale = f;
    GeometryCache.state |= GEOMETRY_TRANSFORM;
}

// The box into camera space, once per object: the centre as a position, the half-axes by M alone.
template <class F>
void EnsureBox(const CMesh& mesh)
{
    if (GeometryCache.state & GEOMETRY_BOX)
        return;
    GeometryFamilyCache& c = F::Cache();
    C3DVector centre, axes[3];
    F::LoadBox(mesh, centre, axes);
    c.centre = Apply(c, centre);
    for (int i = 0; i < 3; ++i)
        c.axes[i] = Rotate(c, axes[i]);
    GeometryCache.state |= GEOMETRY_BOX;
}

// The box from the mesh's four-row copy: half-axes 0 to 2, then the centre.
inline void LoadBoxAos(const CMesh& mesh, C3DVector& centre, C3DVector (&axes)[3])
{
    for (int i = 0; i < 3; ++i)
        axes[i] = C3DVector(mesh.boundsAos[i][0], mesh.boundsAos[i][1], mesh.boundsAos[i][2]);
    centre = C3DVector(mesh.boundsAos[3][0], mesh.boundsAos[3][1], mesh.boundsAos[3][2]);
}

// The box against the frustum: 0x40 when it lies wholly outside one plane, else the bits of the
// planes it crosses.
template <class F>
uint32_t BoxTest(const CCamera& camera, const CMesh& mesh)
{
    EnsureBox<F>(mesh);
    const GeometryFamilyCache& c = F::Cache();
    const C3DVector& o = c.centre;
    const C3DVector(&a)[3] = c.axes;
    uint32_t bits = 0;
    const float rz = std::fabs(a[0].z) + std::fabs(a[1].z) + std::fabs(a[2].z);
    float d = camera.m_Near - o.z;
    if (d > rz)
        return CLIP_OUTSIDE;
    if (d > -rz)
        bits |= CLIPCODE_NEAR;
    d = o.z - camera.m_Far;
    if (d > rz)
        return CLIP_OUTSIDE;
    if (d > -rz)
        bits |= CLIPCODE_FAR;
    const struct
    {
        const C3DVector& n;
        bool vertical;
        uint32_t bit;
    } sides[4] = {{camera.m_LeftNormal, false, CLIPCODE_LEFT},
                  {camera.m_RightNormal, false, CLIPCODE_RIGHT},
                  {camera.m_TopNormal, true, CLIPCODE_TOP},
                  {camera.m_BottomNormal, true, CLIPCODE_BOTTOM}};
    for (const auto& s : sides)
    {
        auto dot = [&s](const C3DVector& v) { return (s.vertical ? s.n.y * v.y : s.n.x * v.x) + s.n.z * v.z; };
        const float side = dot(o);
        const float r = std::fabs(dot(a[0])) + std::fabs(dot(a[1])) + std::fabs(dot(a[2]));
        if (side > r)
            return CLIP_OUTSIDE;
        if (std::fabs(side) < r)
            bits |= s.bit;
    }
    return bits;
}

// Whether the screen rectangle lies off the camera's viewport.
inline bool OffViewport(const CCamera& c, float left, float top, float right, float bottom)
{
    const CScreenRect& v = c.m_Viewport;
    return right < float(v.left) || float(v.right) < left || bottom < float(v.top) || float(v.bottom) < top;
}

// The transformed box against the occlusion buffer: true when hidden. A corner before the near
// plane, or a rectangle off the viewport, leaves the object to the later passes.
template <class F>
bool TestOcclusion(CMeshRenderer& r, const CCamera& camera, const CMesh& mesh)
{
    if (!r.occlusionBuffer)
        return false;
    EnsureBox<F>(mesh);
    const GeometryFamilyCache& c = F::Cache();
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX, maxW = -FLT_MAX;
    for (int corner = 0; corner < 8; ++corner)
    {
        C3DVector p = c.centre;
        for (int k = 0; k < 3; ++k)
        {
            const C3DVector& a = c.axes[k];
            if ((corner >> k) & 1)
                p.Set(p.x - a.x, p.y - a.y, p.z - a.z);
            else
                p.Set(p.x + a.x, p.y + a.y, p.z + a.z);
        }
        if (F::kNearCornerInclusive ? p.z <= camera.m_Near : p.z < camera.m_Near)
            return false;
        const float w = F::Reciprocal(p.z);
        const float X = p.x * w, Y = p.y * w;
        minX = std::min(minX, X);
        maxX = std::max(maxX, X);
        minY = std::min(minY, Y);
        maxY = std::max(maxY, Y);
        maxW = std::max(maxW, w);
    }
    const float x0 = camera.m_FocalX * minX + camera.m_CenterX, x1 = camera.m_FocalX * maxX + camera.m_CenterX;
    const float y0 = camera.m_FocalY * minY + camera.m_CenterY, y1 = camera.m_FocalY * maxY + camera.m_CenterY;
    if (OffViewport(camera, x0, y0, x1, y1))
        return false;
    return !r.occlusionBuffer->Test(x0, y0, x1, y1, maxW);
}

// The clip code of a camera-space position, every bit tested on its own.
template <class F>
uint8_t ClipCode(const CCamera& c, float x, float y, float z)
{
    uint8_t code = 0;
    if (z < c.m_Near)
        code |= CLIPCODE_NEAR;
    if (F::kFarInclusive ? z >= c.m_Far : z > c.m_Far)
        code |= CLIPCODE_FAR;
    if (x < z * c.m_LeftSlope)
        code |= CLIPCODE_LEFT;
    if (x > z * c.m_RightSlope)
        code |= CLIPCODE_RIGHT;
    if (y < z * c.m_TopSlope)
        code |= CLIPCODE_TOP;
    if (y > z * c.m_BottomSlope)
        code |= CLIPCODE_BOTTOM;
    return code;
}

// The clipping route over positions [first, end): camera-space positions and their codes, with
// the AND and the OR of the codes.
template <class F>
void ClipRoute(CMeshRenderer& r, const CCamera& camera, const CMesh& mesh, uint32_t first, uint32_t end,
               uint32_t& codesAnd, uint32_t& codesOr)
{
    const GeometryFamilyCache& c = F::Cache();
    uint8_t a = 0xFF, o = 0;
    const C3DVector* p = mesh.positions.data();
    for (uint32_t i = first; i < end; ++i)
    {
        CVector4& out = r.cameraPositions[i];
        out.x = F::Row(c.m[0], c.t[0], p[i]);
        out.y = F::Row(c.m[1], c.t[1], p[i]);
        out.z = F::Row(c.m[2], c.t[2], p[i]);
        const uint8_t code = ClipCode<F>(camera, out.x, out.y, out.z);
        r.clipCodes[i] = code;
        a &= code;
        o |= code;
    }
    codesAnd = a;
    codesOr = o;
}

// Rows 0 and 1 of the cached transform times the focal lengths (state bit 8).
template <class F>
void FoldFocalLengths(const CCamera& camera)
{
    GeometryFamilyCache& c = F::Cache();
    for (int j = 0; j < 3; ++j)
    {
        c.m[0][j] *= camera.m_FocalX;
        c.m[1][j] *= camera.m_FocalY;
    }
    c.t[0] *= camera.m_FocalX;
    c.t[1] *= camera.m_FocalY;
    GeometryCache.state |= GEOMETRY_FOCAL_FOLDED;
}

// The fused loop of the all-inside route: the screen positions of the used positions straight
// from the object's positions.
template <class F>
void FusedRoute(CMeshRenderer& r, const CCamera& camera, const CMesh& mesh)
{
    FoldFocalLengths<F>(camera);
    const GeometryFamilyCache& c = F::Cache();
    const C3DVector* p = mesh.positions.data();
    for (uint32_t i = 0; i < mesh.positionCount; ++i)
    {
        if (!(r.clipCodes[i] & CLIPCODE_USED))
            continue;
        const float z = F::Row(c.m[2], c.t[2], p[i]);
        const float w = F::Reciprocal(z);
        r.screenPositions[i] = CVector4{F::Row(c.m[0], c.t[0], p[i]) * w + camera.m_CenterX,
                                        F::Row(c.m[1], c.t[1], p[i]) * w + camera.m_CenterY,
                                        camera.m_DepthScale - camera.m_DepthOffset * w, w};
    }
}

// The vertex pass of Transform: box test, occlusion test, then the clipping route or, for a box
// inside every plane, the all-inside route with its face pass and fused projection.
template <class F>
void TransformPositions(CMeshRenderer& r, CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t& flags)
{
    r.clipOr = CLIPCODE_PLANES;
    EnsureTransform<F>(camera, frame);
    if ((flags & (RENDER_GEOMETRY | RENDER_BOX_TEST)) && !(flags & RENDER_DEFORMABLE))
    {
        StageTimer timer(r, STAGE_BOX_TEST);
        r.clipOr = BoxTest<F>(camera, mesh);
    }
    if (r.clipOr & CLIP_OUTSIDE)
    {
        r.clipAnd = CLIPCODE_PLANES;
        return;
    }
    if (r.occlusionBuffer && (flags & RENDER_OCCLUSION) && !(flags & RENDER_DEFORMABLE))
    {
        const double start = GetClockSeconds();
        if (F::TestOcclusion(r, camera, mesh))
        {
            r.clipAnd = CLIPCODE_PLANES;
            return;
        }
        r.stageTimes[STAGE_OCCLUSION].total += GetClockSeconds() - start;
    }
    StageTimer timer(r, STAGE_VERTEX_PASS, F::kTimesVertexPass);
    if (r.clipOr != 0)
    {
        ClipRoute<F>(r, camera, mesh, 0, mesh.positionCount, r.clipAnd, r.clipOr);
        return;
    }
    r.clipAnd = 0;
    std::memset(r.clipCodes.data(), 0, mesh.positionCount);
    F::CullInside(r, camera, frame, mesh);
    flags |= RENDER_SKIP_FACE_PASS | RENDER_SKIP_PROJECTION;
    FusedRoute<F>(r, camera, mesh);
}

// The vertex pass of TransformVertices: the family's clipping route per run, each run with its
// frame and a fresh cache.
template <class F>
void TransformSegments(CMeshRenderer& r, CCamera& camera, std::list<CFrame>& frames, const CMesh& mesh)
{
    StageTimer timer(r, STAGE_VERTEX_PASS);
    r.clipAnd = 0xFFFFFFFF;
    r.clipOr = 0;
    uint32_t start = 0;
    size_t k = 0;
    for (CFrame& frame : frames)
    {
        if (k >= mesh.framePositionCounts.size())
            break;
        const uint32_t n = mesh.framePositionCounts[k++];
        // Runs that add up past the mesh's positions stop at its last position.
        const uint32_t end = std::min(mesh.positionCount, start + n);
        if (start < end)
        {
            GeometryCache.state = 0;
            EnsureTransform<F>(camera, frame);
            uint32_t a = 0, o = 0;
            F::Route(r, camera, mesh, start, end, a, o);
            r.clipAnd &= a;
            r.clipOr |= o;
        }
        start = end;
    }
}

// The eye in the object's space, the reciprocal of the object's scale divided.
inline void UpdateEye(CCamera& camera, CFrame& frame, C3DVector& eye)
{
    frame.UpdateWorld();
    camera.m_Frame.UpdateWorld();
    C3DVector d, turned;
    camera.m_Frame.m_WorldPosition.Subtract(d, frame.m_WorldPosition);
    InverseRotateVector(turned, frame.m_WorldOrientation, d);
    turned.ScaleTo(eye, 1.0f / frame.m_WorldScale);
}

// A kept face: skipped when its corners share an outside plane, else its corners marked used and
// its flag the OR of their marked codes.
inline void MarkKeptFace(CMeshRenderer& r, uint32_t f, const uint16_t* idx)
{
    uint8_t* codes = r.clipCodes.data();
    if (codes[idx[0]] & codes[idx[1]] & codes[idx[2]] & CLIPCODE_PLANES)
    {
        r.faceFlags[f] = FACE_SKIPPED;
        return;
    }
    codes[idx[0]] |= CLIPCODE_USED;
    codes[idx[1]] |= CLIPCODE_USED;
    codes[idx[2]] |= CLIPCODE_USED;
    r.faceFlags[f] = uint8_t(codes[idx[0]] | codes[idx[1]] | codes[idx[2]]);
}

// A kept face of an object inside the frustum: flag 0, corners exactly "used".
inline void MarkInsideFace(CMeshRenderer& r, uint32_t f, const uint16_t* idx)
{
    r.faceFlags[f] = 0;
    r.clipCodes[idx[0]] = CLIPCODE_USED;
    r.clipCodes[idx[1]] = CLIPCODE_USED;
    r.clipCodes[idx[2]] = CLIPCODE_USED;
}

// The face pass with the mesh's planes: a face is kept when n . eye >= d.
template <class F>
void CullFaces(CMeshRenderer& r, CCamera& camera, CFrame& frame, const CMesh& mesh, bool inside)
{
    UpdateEye(camera, frame, r.eyePosition);
    const C3DVector e = r.eyePosition;
    const uint16_t* idx = mesh.faceIndices.data();
    for (uint32_t f = 0; f < mesh.faceCount; ++f, idx += 3)
    {
        const CPlane& p = mesh.facePlanes[f];
        if (!(F::PlaneDot(p.m_Normal, e) >= p.m_D))
            r.faceFlags[f] = FACE_SKIPPED;
        else if (inside)
            MarkInsideFace(r, f, idx);
        else
            MarkKeptFace(r, f, idx);
    }
}

// The face pass computing face normals from the camera-space corners.
template <class F>
void CullFacesByNormal(CMeshRenderer& r, const CMesh& mesh, bool inside)
{
    const uint16_t* idx = mesh.faceIndices.data();
    for (uint32_t f = 0; f < mesh.faceCount; ++f, idx += 3)
    {
        const CVector4& p0 = r.cameraPositions[idx[0]];
        const CVector4& p1 = r.cameraPositions[idx[1]];
        const CVector4& p2 = r.cameraPositions[idx[2]];
        const C3DVector a(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
        const C3DVector b(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z);
        const C3DVector n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        F::StoreNormal(r.faceNormals[f], n);
        if (!F::KeepByNormal(F::PlaneDot(n, C3DVector(p0.x, p0.y, p0.z))))
            r.faceFlags[f] = FACE_SKIPPED;
        else if (inside)
            MarkInsideFace(r, f, idx);
        else
            MarkKeptFace(r, f, idx);
    }
}

// The perspective projection of the used positions not before the near plane; projectedCount is
// left as it was.
template <class F>
void ProjectPositions(CMeshRenderer& r, const CCamera& c, const CMesh& mesh)
{
    for (uint32_t i = 0; i < mesh.positionCount; ++i)
        if ((r.clipCodes[i] & (CLIPCODE_USED | CLIPCODE_NEAR)) == CLIPCODE_USED)
        {
            const CVector4& p = r.cameraPositions[i];
            const float w = F::Reciprocal(p.z);
            r.screenPositions[i] = CVector4{c.m_FocalX * p.x * w + c.m_CenterX, c.m_FocalY * p.y * w + c.m_CenterY,
                                            c.m_DepthScale - c.m_DepthOffset * w, w};
        }
}

// v scaled to length 1 by the family's reciprocal square root; the zero vector stays zero.
template <class F>
void NormaliseInPlace(float& x, float& y, float& z)
{
    const float sq = x * x + y * y + z * z;
    if (!(sq > 0.0f))
    {
        x = y = z = 0.0f;
        return;
    }
    const float s = F::InvSqrt(sq);
    x *= s;
    y *= s;
    z *= s;
}

// The smoothed camera-space normals: every face that is kept, or that has a used corner, adds its
// unit normal into its three corners' slots.
template <class F>
void ComputeCameraNormals(CMeshRenderer& r, const CMesh& mesh)
{
    const uint32_t slots = std::min(mesh.normalCount, r.vertexCapacity);
    for (uint32_t i = 0; i < slots; ++i)
        r.cameraNormals[i] = CCameraNormal{};
    // A mesh without render vertices has no corner normals.
    const uint32_t faces = mesh.cornerNormals.size() >= 3 * size_t(mesh.faceCount) ? mesh.faceCount : 0;
    const uint16_t* corners = mesh.cornerNormals.data();
    const uint16_t* idx = mesh.faceIndices.data();
    for (uint32_t f = 0; f < faces; ++f, corners += 3, idx += 3)
    {
        const bool takes = !(r.faceFlags[f] & FACE_SKIPPED) ||
                           ((r.clipCodes[idx[0]] | r.clipCodes[idx[1]] | r.clipCodes[idx[2]]) & CLIPCODE_USED);
        if (!takes)
            continue;
        float x = r.faceNormals[f].x, y = r.faceNormals[f].y, z = r.faceNormals[f].z;
        NormaliseInPlace<F>(x, y, z);
        for (int k = 0; k < 3; ++k)
        {
            const uint16_t slot = corners[k];
            if (slot >= slots)
                continue; // a slot outside the mesh's normals has no entry
            CCameraNormal& e = r.cameraNormals[slot];
            e.x += x;
            e.y += y;
            e.z += z;
            e.used = 0xFFFFFFFFu;
        }
    }
    for (uint32_t i = 0; i < slots; ++i)
    {
        CCameraNormal& e = r.cameraNormals[i];
        if (e.used)
            NormaliseInPlace<F>(e.x, e.y, e.z);
    }
}

// The faces against the occlusion buffer; faces with any bit of skip are passed over. With
// offViewportSkips a face off the viewport (when some position is outside a plane) is skipped
// without a test, else it is left as it is.
inline void CullOccludedFaces(CMeshRenderer& r, const CCamera& camera, const CMesh& mesh, uint8_t skip,
                              bool offViewportSkips)
{
    if (!r.occlusionBuffer)
        return;
    const uint16_t* idx = mesh.faceIndices.data();
    for (uint32_t f = 0; f < mesh.faceCount; ++f, idx += 3)
    {
        if (r.faceFlags[f] & skip)
            continue;
        const CVector4& a = r.screenPositions[idx[0]];
        const CVector4& b = r.screenPositions[idx[1]];
        const CVector4& c = r.screenPositions[idx[2]];
        const float left = std::min({a.x, b.x, c.x}), right = std::max({a.x, b.x, c.x});
        const float top = std::min({a.y, b.y, c.y}), bottom = std::max({a.y, b.y, c.y});
        const float w = std::max({a.w, b.w, c.w});
        if (r.clipOr != 0 && OffViewport(camera, left, top, right, bottom))
        {
            if (offViewportSkips)
                r.faceFlags[f] = FACE_SKIPPED;
        }
        else if (!r.occlusionBuffer->Test(left, top, right, bottom, w))
            r.faceFlags[f] = FACE_SKIPPED;
    }
}
} // namespace geometryforms
