// The geometry stage of one object: the box test, the vertex pass with its clip codes, the face
// passes that cull and mark the used positions, the projection passes and the face mask.
//
// Every pass is written here in its reference form, in single precision with round-to-nearest and
// no fused operations. The dispatching calls pick a form by the feature word at every call: SSE,
// then 3DNow!, then conditional moves (GeometrySse.cpp, Geometry3DNow.cpp, GeometryCmov.cpp), for
// the perspective projection only; the other projections and positions that follow the parent
// frame always take the reference form.
#include "render3d/direct3d/MeshRenderer.h"

#include "core/Cpu.h"
#include "core/Scheduler.h"
#include "render3d/direct3d/OcclusionBuffer.h"

#include <algorithm>
#include <cmath>

namespace
{
// Each component must pass std::isfinite, so infinities and NaN are both refused.
bool Finite(const C3DVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The same check for all four components of a quaternion.
bool Finite(const CQuaternion& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Whether the frame's world values, brought up to date, are usable numbers.
bool FiniteWorld(CFrame& frame)
{
    // UpdateWorld runs first, so the check sees current world values. This call also changes the
    // frame as a side effect, even when the answer is false.
    frame.UpdateWorld();
    // A zero world scale is refused as well, because IntoObjectSpace later divides by it.
    return Finite(frame.m_WorldPosition) && Finite(frame.m_WorldOrientation) && std::isfinite(frame.m_WorldScale) &&
           frame.m_WorldScale != 0.0f;
}

// A frame without a parent falls back to RootFrame, so RENDER_WITH_PARENT on a top-level frame
// uses the root's transform.
CFrame& ParentOf(CFrame& frame) { return frame.GetParent() ? *frame.GetParent() : *RootFrame; }

// Copies the database box field by field, with m_HalfLength becoming m_HalfExtent, so that the
// camera's ClassifyBox can take it.
COrientedBox ToOrientedBox(const CDbOrientedBox& b)
{
    COrientedBox box;
    box.m_Center = b.m_Center;
    box.m_Radius = b.m_Radius;
    for (int i = 0; i < 3; ++i)
    {
        box.m_Axis[i] = b.m_Axis[i];
        box.m_HalfExtent[i] = b.m_HalfLength[i];
    }
    return box;
}

// A world point (camera frame or other) carried into the object's space: the object's world
// position taken off, the inverse of its orientation, divided by its world scale.
C3DVector IntoObjectSpace(CFrame& object, const C3DVector& world)
{
    // The order is translate, then inverse-rotate, then scale. For example, with the object at
    // (10,0,0), no rotation and scale 2, the world point (14,0,0) gives d=(4,0,0), then r=(4,0,0),
    // then (2,0,0).
    C3DVector d, r, out;
    world.Subtract(d, object.m_WorldPosition);
    InverseRotateVector(r, object.m_WorldOrientation, d);
    return r.ScaleTo(out, 1.0f / object.m_WorldScale);
}

// Times a stage into its record of stageTimes.
class StageTimer
{
  public:
    // The timer is bound to its scope: it times from construction to the end of the enclosing
    // block, early returns included. Each construction overwrites the record's start time.
    StageTimer(CMeshRenderer& r, RenderStage stage) : m_Record(r.stageTimes[stage])
    {
        m_Record.start = GetClockSeconds();
    }
    // Adds to total on every use and never clears it, so totals build up across objects until
    // something else resets them.
    ~StageTimer() { m_Record.total += GetClockSeconds() - m_Record.start; }

  private:
    // Holds a reference into the renderer, so the renderer must outlive the timer.
    CMeshRenderer::StageTime& m_Record;
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Clip codes.

namespace
{
// The clip code of a camera-space point; false for camera modes that have none.
bool ClipCode(const CCamera& camera, const CVector4& p, uint8_t& code)
{
    // Only the low four bits of m_Mode choose the projection kind; the upper bits are ignored
    // here.
    const uint32_t mode = camera.m_Mode & 0xF;
    // For any other mode, false is returned and `code` is left unwritten.
    if (mode != CAMERA_PERSPECTIVE && mode != CAMERA_PARALLEL && mode != CAMERA_EYE_FAR)
        return false;
    // Near and far exclude each other, and near is tested first. For example, with Near 1 and Far
    // 100, z=0.5 gives NEAR only.
    uint8_t c = 0;
    if (p.z < camera.m_Near)
        c = CLIPCODE_NEAR;
    else if (p.z > camera.m_Far)
        c = CLIPCODE_FAR;
    // In perspective the side bounds grow with depth. For example, with LeftSlope -1 the point
    // (-3,0,2) has -3 < -2, so it gets LEFT.
    if (mode == CAMERA_PERSPECTIVE)
    {
        if (p.x < p.z * camera.m_LeftSlope)
            c |= CLIPCODE_LEFT;
        else if (p.x > p.z * camera.m_RightSlope)
            c |= CLIPCODE_RIGHT;
        if (p.y < p.z * camera.m_TopSlope)
            c |= CLIPCODE_TOP;
        else if (p.y > p.z * camera.m_BottomSlope)
            c |= CLIPCODE_BOTTOM;
    }
    else
    {
        // The other modes project the point and compare it with the viewport in screen units. A
        // point exactly on an edge counts as inside.
        C3DVector s;
        camera.Project(s, C3DVector(p.x, p.y, p.z));
        if (s.x < float(camera.m_Viewport.left))
            c |= CLIPCODE_LEFT;
        else if (s.x > float(camera.m_Viewport.right))
            c |= CLIPCODE_RIGHT;
        if (s.y < float(camera.m_Viewport.top))
            c |= CLIPCODE_TOP;
        else if (s.y > float(camera.m_Viewport.bottom))
            c |= CLIPCODE_BOTTOM;
    }
    // `code` is written only on this successful path.
    code = c;
    return true;
}

// Writes x, y and z only; the w of `out` keeps whatever it held before.
void ToCamera(const CRelativeTransform& t, const C3DVector& p, CVector4& out)
{
    C3DVector r;
    t.Apply(r, p);
    out.x = r.x;
    out.y = r.y;
    out.z = r.z;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The processor forms' sequence.

namespace
{
// The form of this object's passes: the processor forms serve the perspective projection of
// positions that all follow the object's frame; the SSE four-wide kind needs the mesh's copies.
GeometryForm FormFor(const CMesh& mesh, uint32_t flags)
{
    // A parent frame or any non-perspective projection always takes the reference form; the
    // processor forms cover only plain perspective.
    if (flags & (RENDER_WITH_PARENT | RENDER_PROJECTION_MASK))
        return GeometryForm::Reference;
    // The form is chosen again on every call, not cached.
    const GeometryForm form = SelectGeometryForm();
    // The rigid SSE path needs the mesh's four-wide copies, so without them it drops back to the
    // reference form. Deformable objects take the SSE record path, which does not need those
    // copies.
    if (form == GeometryForm::Sse && !(flags & RENDER_DEFORMABLE) && !HasFourWideCopies(mesh))
        return GeometryForm::Reference;
    return form;
}

// Prepares the chosen form. Only Sse and Amd3DNow have their own begin; every other value gets the
// Cmov one.
void BeginForm(GeometryForm form)
{
    switch (form)
    {
    case GeometryForm::Sse:
        BeginTransformSse();
        break;
    case GeometryForm::Amd3DNow:
        BeginTransform3DNow();
        break;
    default:
        BeginTransformCmov();
        break;
    }
}

// The face pass of the form: with the mesh's planes for rigid objects, from the camera-space
// corners for deformable ones, the inside variants when no position needs clipping.
void FacePassOfForm(CMeshRenderer& r, GeometryForm form, CCamera& camera, CFrame* frame, const CMesh& mesh,
                    uint32_t flags)
{
    // A single timer covers the whole face pass, whichever form runs it.
    StageTimer timer(r, STAGE_FACE_PASS);
    const bool inside = (flags & RENDER_ALL_INSIDE) != 0;
    // Deformable objects have no usable precomputed planes, so they cull from the cross product of
    // their camera-space corners and need no frame.
    if (flags & RENDER_DEFORMABLE)
    {
        switch (form)
        {
        case GeometryForm::Sse:
            inside ? r.CullFacesByNormalInsideSse(camera, mesh) : r.CullFacesByNormalSse(camera, mesh);
            break;
        case GeometryForm::Amd3DNow:
            inside ? r.CullFacesByNormalInside3DNow(camera, mesh) : r.CullFacesByNormal3DNow(camera, mesh);
            break;
        default:
            inside ? r.CullFacesByNormalInsideCmov(camera, mesh) : r.CullFacesByNormalCmov(camera, mesh);
            break;
        }
        return;
    }
    // The rigid passes need the frame to place the eye; with none, nothing runs and faceFlags keep
    // their previous contents.
    if (!frame)
        return;
    switch (form)
    {
    case GeometryForm::Sse:
        inside ? r.CullFacesInsideSse(camera, *frame, mesh) : r.CullFacesSse(camera, *frame, mesh);
        break;
    case GeometryForm::Amd3DNow:
        inside ? r.CullFacesInside3DNow(camera, *frame, mesh) : r.CullFaces3DNow(camera, *frame, mesh);
        break;
    default:
        inside ? r.CullFacesInsideCmov(camera, *frame, mesh) : r.CullFacesCmov(camera, *frame, mesh);
        break;
    }
}

// The projection pass of the form; the SSE record kind serves deformable objects and runs.
void ProjectionOfForm(CMeshRenderer& r, GeometryForm form, CCamera& camera, const CMesh& mesh, bool records)
{
    // `records` selects the SSE record-layout projection, which matches the record-layout
    // transform used for deformable objects and runs.
    StageTimer timer(r, STAGE_PROJECTION);
    switch (form)
    {
    case GeometryForm::Sse:
        records ? r.ProjectPositionsSseAos(camera, mesh) : r.ProjectPositionsSse(camera, mesh);
        break;
    case GeometryForm::Amd3DNow:
        r.ProjectPositions3DNow(camera, mesh);
        break;
    default:
        r.ProjectPositionsCmov(camera, mesh);
        break;
    }
}

void TransformWithForm(CMeshRenderer& r, GeometryForm form, CCamera& camera, CFrame& frame, const CMesh& mesh,
                       uint32_t flags)
{
    // The form must be started before any of its transform calls.
    BeginForm(form);
    const bool deformable = (flags & RENDER_DEFORMABLE) != 0;
    switch (form)
    {
    case GeometryForm::Sse:
        // Deformable meshes take the record-layout SSE transform, and rigid ones take the
        // four-wide-copy transform that FormFor checked for.
        deformable ? r.TransformPositionsSseAos(camera, frame, mesh, flags)
                   : r.TransformPositionsSse(camera, frame, mesh, flags);
        break;
    case GeometryForm::Amd3DNow:
        r.TransformPositions3DNow(camera, frame, mesh, flags);
        break;
    default:
        r.TransformPositionsCmov(camera, frame, mesh, flags);
        break;
    }
    // A plane bit shared by every position means the whole object lies outside that plane. In that
    // case no face pass or projection runs and visibleCount is not raised.
    if (r.clipAnd & CLIPCODE_PLANES)
        return;
    // Counts the objects that survive the vertex pass.
    ++r.visibleCount;
    // With no position outside any plane, the cheaper inside variants apply. `flags` is a local
    // copy, so the caller never sees this bit.
    if (r.clipOr == 0)
        flags |= RENDER_ALL_INSIDE;
    if (!(flags & RENDER_SKIP_FACE_PASS))
        FacePassOfForm(r, form, camera, &frame, mesh, flags);
    if (!(flags & RENDER_SKIP_PROJECTION))
        ProjectionOfForm(r, form, camera, mesh, deformable);
}

// The run form of TransformWithForm. Unlike it, this does not raise visibleCount.
void TransformVerticesWithForm(CMeshRenderer& r, GeometryForm form, CCamera& camera, std::list<CFrame>& frames,
                               const CMesh& mesh, uint32_t flags)
{
    BeginForm(form);
    switch (form)
    {
    case GeometryForm::Sse:
        r.TransformSegmentsSse(camera, frames, mesh, flags);
        break;
    case GeometryForm::Amd3DNow:
        r.TransformSegments3DNow(camera, frames, mesh, flags);
        break;
    default:
        r.TransformSegmentsCmov(camera, frames, mesh, flags);
        break;
    }
    if (r.clipAnd & CLIPCODE_PLANES)
        return;
    if (r.clipOr == 0)
        flags |= RENDER_ALL_INSIDE;
    // Runs have faces only as deformable objects.
    if (!(flags & RENDER_SKIP_FACE_PASS) && (flags & RENDER_DEFORMABLE))
        FacePassOfForm(r, form, camera, nullptr, mesh, flags);
    // Runs always use the record-layout projection.
    if (!(flags & RENDER_SKIP_PROJECTION))
        ProjectionOfForm(r, form, camera, mesh, true);
}
} // namespace

// Chooses the form directly, without FormFor's limits. The reference ComputeCameraNormals serves
// any form other than the three processor ones.
void CMeshRenderer::ComputeCameraNormalsOfForm(const CMesh& mesh)
{
    switch (SelectGeometryForm())
    {
    case GeometryForm::Sse:
        ComputeCameraNormalsSse(mesh);
        break;
    case GeometryForm::Amd3DNow:
        ComputeCameraNormals3DNow(mesh);
        break;
    case GeometryForm::Cmov:
        ComputeCameraNormalsCmov(mesh);
        break;
    default:
        ComputeCameraNormals(mesh);
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Entries.

void CMeshRenderer::Transform(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t flags)
{
    // Reserve runs before the form is chosen and before any pass writes the per-position or
    // per-face arrays.
    Reserve(mesh);
    const GeometryForm form = FormFor(mesh, flags);
    // Counts every call, including those with RENDER_GEOMETRY clear and those rejected below.
    ++objectCount;
    // Without RENDER_GEOMETRY no pass runs, and only the face mask is applied to the faceFlags
    // left from before.
    if (flags & RENDER_GEOMETRY)
    {
        // A frame or camera that is not a number places nothing.
        if (!FiniteWorld(frame) || !FiniteWorld(camera.m_Frame) ||
            ((flags & RENDER_WITH_PARENT) && !FiniteWorld(ParentOf(frame))))
        {
            // Setting every plane bit in both words marks the object as entirely outside, which
            // skips the passes below and reads the same way to callers.
            clipOr = CLIPCODE_PLANES;
            clipAnd = CLIPCODE_PLANES;
        }
        else if (form != GeometryForm::Reference)
            TransformWithForm(*this, form, camera, frame, mesh, flags);
        else
        {
            // Picks the vertex pass from the parent and projection bits. Any other mask
            // combination reaches default and transforms nothing.
            switch (flags & (RENDER_WITH_PARENT | RENDER_PROJECTION_MASK))
            {
            case 0:
            case RENDER_PARALLEL:
            case RENDER_FROM_POINT:
                TransformPositions(camera, frame, mesh, flags);
                break;
            case RENDER_WITH_PARENT:
            case RENDER_WITH_PARENT | RENDER_PARALLEL:
            case RENDER_WITH_PARENT | RENDER_FROM_POINT:
                TransformPositionsWithParent(camera, frame, mesh, flags);
                break;
            default:
                break;
            }
            // The same rejection test, counting and ALL_INSIDE step as TransformWithForm.
            if (!(clipAnd & CLIPCODE_PLANES))
            {
                ++visibleCount;
                if (clipOr == 0)
                    flags |= RENDER_ALL_INSIDE;
                if (!(flags & RENDER_SKIP_FACE_PASS))
                {
                    StageTimer timer(*this, STAGE_FACE_PASS);
                    // The key merges three bit groups. For example, a rigid parallel object that
                    // is fully inside goes to CullFacesParallelInside. Deformable from-point
                    // objects always go to ClipFacesByCodes, with no back-face test and the full
                    // clip logic even when inside.
                    switch (flags & (RENDER_DEFORMABLE | RENDER_ALL_INSIDE | RENDER_PROJECTION_MASK))
                    {
                    case 0: CullFaces(camera, frame, mesh); break;
                    case RENDER_ALL_INSIDE: CullFacesInside(camera, frame, mesh); break;
                    case RENDER_PARALLEL: CullFacesParallel(camera, frame, mesh); break;
                    case RENDER_ALL_INSIDE | RENDER_PARALLEL: CullFacesParallelInside(camera, frame, mesh); break;
                    case RENDER_FROM_POINT: CullFacesFromPoint(camera, frame, mesh); break;
                    case RENDER_ALL_INSIDE | RENDER_FROM_POINT: CullFacesFromPointInside(camera, frame, mesh); break;
                    case RENDER_DEFORMABLE: CullFacesByNormal(camera, mesh); break;
                    case RENDER_DEFORMABLE | RENDER_ALL_INSIDE: CullFacesByNormalInside(camera, mesh); break;
                    case RENDER_DEFORMABLE | RENDER_PARALLEL: CullFacesByNormalParallel(camera, mesh); break;
                    case RENDER_DEFORMABLE | RENDER_ALL_INSIDE | RENDER_PARALLEL:
                        CullFacesByNormalParallelInside(camera, mesh);
                        break;
                    case RENDER_DEFORMABLE | RENDER_FROM_POINT:
                    case RENDER_DEFORMABLE | RENDER_ALL_INSIDE | RENDER_FROM_POINT:
                        ClipFacesByCodes(mesh);
                        break;
                    default:
                        break;
                    }
                }
                if (!(flags & RENDER_SKIP_PROJECTION))
                    ProjectByMode(camera, mesh, flags);
            }
        }
    }
    // Runs on every call, even when geometry was skipped or the object was rejected, so
    // activeFaceFlags always points at this object's flags.
    ApplyFaceMask(mesh);
}

// Chooses the projection from the mode bits; any other value projects nothing.
void CMeshRenderer::ProjectByMode(CCamera& camera, const CMesh& mesh, uint32_t flags)
{
    StageTimer timer(*this, STAGE_PROJECTION);
    switch (flags & RENDER_PROJECTION_MASK)
    {
    case 0: ProjectPositions(camera, mesh); break;
    case RENDER_PARALLEL: ProjectPositionsParallel(camera, mesh); break;
    case RENDER_FROM_POINT: ProjectPositionsFromPoint(camera, mesh); break;
    default: break;
    }
}

// The run entry point: one frame per run of positions. It raises neither objectCount nor
// visibleCount.
void CMeshRenderer::TransformVertices(CCamera& camera, std::list<CFrame>& frames, const CMesh& mesh, uint32_t flags)
{
    Reserve(mesh);
    const GeometryForm form = FormFor(mesh, flags);
    if (flags & RENDER_GEOMETRY)
    {
        // The camera and every frame must be finite. Because of short-circuiting, frames after the
        // first bad one are not brought up to date.
        bool finite = FiniteWorld(camera.m_Frame);
        for (CFrame& frame : frames)
            finite = finite && FiniteWorld(frame);
        if (!finite)
        {
            clipOr = CLIPCODE_PLANES;
            clipAnd = CLIPCODE_PLANES;
        }
        else if (form != GeometryForm::Reference)
            TransformVerticesWithForm(*this, form, camera, frames, mesh, flags);
        else
        {
            // Only the parent-free modes transform runs; parent combinations leave positions
            // untouched.
            switch (flags & (RENDER_WITH_PARENT | RENDER_PROJECTION_MASK))
            {
            case 0:
            case RENDER_PARALLEL:
            case RENDER_FROM_POINT:
                TransformSegments(camera, frames, mesh, flags);
                break;
            default:
                break;
            }
            if (!(clipAnd & CLIPCODE_PLANES))
            {
                if (clipOr == 0)
                    flags |= RENDER_ALL_INSIDE;
                if (!(flags & RENDER_SKIP_FACE_PASS))
                {
                    StageTimer timer(*this, STAGE_FACE_PASS);
                    // Only deformable cases cull here. Rigid runs have no per-face planes at this
                    // point, so they fall to default.
                    switch (flags & (RENDER_DEFORMABLE | RENDER_ALL_INSIDE | RENDER_PROJECTION_MASK))
                    {
                    case RENDER_DEFORMABLE: CullFacesByNormal(camera, mesh); break;
                    case RENDER_DEFORMABLE | RENDER_ALL_INSIDE: CullFacesByNormalInside(camera, mesh); break;
                    case RENDER_DEFORMABLE | RENDER_PARALLEL: CullFacesByNormalParallel(camera, mesh); break;
                    case RENDER_DEFORMABLE | RENDER_ALL_INSIDE | RENDER_PARALLEL:
                        CullFacesByNormalParallelInside(camera, mesh);
                        break;
                    case RENDER_DEFORMABLE | RENDER_FROM_POINT:
                    case RENDER_DEFORMABLE | RENDER_ALL_INSIDE | RENDER_FROM_POINT:
                        ClipFacesByCodes(mesh);
                        break;
                    default:
                        break;
                    }
                }
                if (!(flags & RENDER_SKIP_PROJECTION))
                    ProjectByMode(camera, mesh, flags);
            }
        }
    }
    ApplyFaceMask(mesh);
}

// ---------------------------------------------------------------------------------------------
// Vertex passes.

void CMeshRenderer::TransformPositions(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t& flags)
{
    // Camera-from-object transform shared by the box test, the occlusion test and every position
    // below.
    CRelativeTransform t;
    t.Compute(camera.m_Frame, frame, 7);
    // A nonzero preset makes the coded loop below run whenever the box test is skipped.
    clipOr = 63;
    // Transform calls this only with RENDER_GEOMETRY set, so from there the box test runs for
    // every rigid object. Deformable objects skip it because their positions move away from the
    // stored bounds.
    if ((flags & (RENDER_GEOMETRY | RENDER_BOX_TEST)) && !(flags & RENDER_DEFORMABLE))
    {
        StageTimer timer(*this, STAGE_BOX_TEST);
        // The classification becomes clipOr. A result of zero means the box is fully inside, which
        // selects the fast loop with no clip codes.
        clipOr = uint32_t(camera.ClassifyBox(t, ToOrientedBox(mesh.bounds)));
    }
    // Rejection is signalled through clipAnd, which the callers test against CLIPCODE_PLANES.
    if (clipOr & CLIP_OUTSIDE)
    {
        clipAnd = 63;
        return;
    }
    // Occlusion is tested on the bounding box, only for rigid objects, and only when a buffer
    // exists and the flag asks for it.
    if (occlusionBuffer && (flags & RENDER_OCCLUSION) && !(flags & RENDER_DEFORMABLE))
    {
        StageTimer timer(*this, STAGE_OCCLUSION);
        if (TestOcclusion(camera, t, mesh.bounds))
        {
            clipAnd = 63;
            return;
        }
    }
    // This timer covers both loops below.
    StageTimer timer(*this, STAGE_VERTEX_PASS);
    const uint32_t count = mesh.positionCount;
    if (clipOr != 0)
    {
        // clipAnd starts all ones and is narrowed; clipOr starts at zero and is widened. For
        // example, codes LEFT, LEFT|NEAR and LEFT leave clipAnd = LEFT, so the caller rejects the
        // object.
        clipAnd = 0xFFFFFFFF;
        clipOr = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            CVector4& p = cameraPositions[i];
            ToCamera(t, mesh.positions[i], p);
            uint8_t code;
            if (!ClipCode(camera, p, code))
                return; // no codes in this camera mode: nothing is transformed
            clipCodes[i] = code;
            clipAnd &= code;
            clipOr |= code;
        }
        return;
    }
    // The box is fully inside, so every code is zero and clipOr stays zero from the
    // classification. The caller then sets RENDER_ALL_INSIDE.
    clipAnd = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        clipCodes[i] = 0;
        ToCamera(t, mesh.positions[i], cameraPositions[i]);
    }
}

// Each position follows either the object's own transform or its parent's. Clip codes are always
// computed here, with no box test.
void CMeshRenderer::TransformPositionsWithParent(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t&)
{
    StageTimer timer(*this, STAGE_VERTEX_PASS);
    clipAnd = 0xFFFFFFFF;
    clipOr = 0;
    CRelativeTransform own, parent;
    own.Compute(camera.m_Frame, frame, 7);
    parent.Compute(camera.m_Frame, ParentOf(frame), 7);
    const uint32_t count = mesh.positionCount;
    // The per-position flags count only if they cover every position; otherwise all positions use
    // the object's own transform.
    const bool marked = mesh.positionFlags.size() >= count;
    for (uint32_t i = 0; i < count; ++i)
    {
        CVector4& p = cameraPositions[i];
        // Bit 0 of a position's flags selects the parent transform.
        ToCamera(marked && (mesh.positionFlags[i] & 1) ? parent : own, mesh.positions[i], p);
        uint8_t code;
        if (!ClipCode(camera, p, code))
            return;
        clipCodes[i] = code;
        clipAnd &= code;
        clipOr |= code;
    }
}

// Frames and framePositionCounts are walked in step, stopping at the shorter list. For example,
// with 10 positions and counts {4,8}, the runs are 0..4 and 4..10, the second clamped from 12.
void CMeshRenderer::TransformSegments(CCamera& camera, std::list<CFrame>& frames, const CMesh& mesh, uint32_t&)
{
    StageTimer timer(*this, STAGE_VERTEX_PASS);
    clipAnd = 0xFFFFFFFF;
    clipOr = 0;
    uint32_t start = 0;
    size_t k = 0;
    for (CFrame& frame : frames)
    {
        if (k >= mesh.framePositionCounts.size())
            break;
        const uint32_t n = mesh.framePositionCounts[k++];
        // Runs that add up past the mesh's positions stop at its last position.
        const uint32_t end = std::min(mesh.positionCount, start + n);
        // An empty run skips computing its transform.
        if (start < end)
        {
            CRelativeTransform t;
            t.Compute(camera.m_Frame, frame, 7);
            for (uint32_t i = start; i < end; ++i)
            {
                CVector4& p = cameraPositions[i];
                ToCamera(t, mesh.positions[i], p);
                uint8_t code;
                if (!ClipCode(camera, p, code))
                    return;
                clipCodes[i] = code;
                clipAnd &= code;
                clipOr |= code;
            }
        }
        // Once `end` reaches positionCount, every later run is empty. Positions that no run covers
        // are not written here.
        start = end;
    }
}

// ---------------------------------------------------------------------------------------------
// Face passes.

namespace
{
// Both frames are brought up to date first. The eye is stored in eyePosition even by the passes
// that test against something else.
void UpdateEye(CCamera& camera, CFrame& frame, C3DVector& eye)
{
    frame.UpdateWorld();
    camera.m_Frame.UpdateWorld();
    eye = IntoObjectSpace(frame, camera.m_Frame.m_WorldPosition);
}

// The camera's +z axis in the object's space.
C3DVector ViewDirection(CCamera& camera, CFrame& frame)
{
    // Rotates the camera's +z into world space and then into object space. Scale is left out
    // because only the sign of the dot product is used.
    C3DVector world, out;
    RotateVector(world, camera.m_Frame.m_WorldOrientation, C3DVector(0.0f, 0.0f, 1.0f));
    InverseRotateVector(out, frame.m_WorldOrientation, world);
    return out;
}

// The camera's reference point in the object's space.
C3DVector ReferencePoint(CCamera& camera, CFrame& frame)
{
    // The eye point is scaled by the camera's world scale, rotated, moved to the camera's world
    // position, then carried into object space.
    C3DVector scaled, turned, world;
    camera.m_EyePoint.ScaleTo(scaled, camera.m_Frame.m_WorldScale);
    RotateVector(turned, camera.m_Frame.m_WorldOrientation, scaled);
    turned.Add(world, camera.m_Frame.m_WorldPosition);
    return IntoObjectSpace(frame, world);
}

float Dot(const C3DVector& a, const C3DVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
} // namespace

// The clip logic of a kept face: 0x40 when its corners share an outside plane, else the OR of
// their codes with the corners marked used.
#define CLIP_LOGIC(f, i0, i1, i2)                                                                                 \
    do                                                                                                             \
    {                                                                                                              \
        const uint8_t c0 = clipCodes[i0], c1 = clipCodes[i1], c2 = clipCodes[i2];                                  \
        if (c0 & c1 & c2 & CLIPCODE_PLANES)                                                                        \
            faceFlags[f] = FACE_SKIPPED;                                                                           \
        else                                                                                                       \
        {                                                                                                          \
            faceFlags[f] = uint8_t(c0 | c1 | c2);                                                                  \
            clipCodes[i0] |= CLIPCODE_USED;                                                                        \
            clipCodes[i1] |= CLIPCODE_USED;                                                                        \
            clipCodes[i2] |= CLIPCODE_USED;                                                                        \
        }                                                                                                          \
    } while (0)

#define INSIDE_LOGIC(f, i0, i1, i2)                                                                               \
    do                                                                                                             \
    {                                                                                                              \
        faceFlags[f] = 0;                                                                                          \
        clipCodes[i0] = CLIPCODE_USED;                                                                             \
        clipCodes[i1] = CLIPCODE_USED;                                                                             \
        clipCodes[i2] = CLIPCODE_USED;                                                                             \
    } while (0)

namespace
{
// Runs body(f, i0, i1, i2, plane) for every face of the mesh.
template <typename Body> void ForEachFace(const CMesh& mesh, Body body)
{
    // Faces are index triples laid out one after another, and facePlanes is indexed by face
    // number.
    const uint16_t* idx = mesh.faceIndices.data();
    for (uint32_t f = 0; f < mesh.faceCount; ++f, idx += 3)
        body(f, idx[0], idx[1], idx[2], mesh.facePlanes[f]);
}
} // namespace

// A face is kept only when the eye is strictly on the front side of its plane. With normal (0,0,1)
// and D=0, an eye at (0,0,5) gives -5, so the face is kept. An eye at (0,0,-5), or on the plane,
// skips it.
void CMeshRenderer::CullFaces(CCamera& camera, CFrame& frame, const CMesh& mesh)
{
    UpdateEye(camera, frame, eyePosition);
    ForEachFace(mesh, [&](uint32_t f, uint16_t i0, uint16_t i1, uint16_t i2, const CPlane& p) {
        if (p.m_D - Dot(p.m_Normal, eyePosition) >= 0.0f)
            faceFlags[f] = FACE_SKIPPED;
        else
            CLIP_LOGIC(f, i0, i1, i2);
    });
}

// Every position is inside here, so USED replaces each corner's code instead of being OR-ed in.
// Corners of skipped faces keep code 0 and so are never projected.
void CMeshRenderer::CullFacesInside(CCamera& camera, CFrame& frame, const CMesh& mesh)
{
    UpdateEye(camera, frame, eyePosition);
    ForEachFace(mesh, [&](uint32_t f, uint16_t i0, uint16_t i1, uint16_t i2, const CPlane& p) {
        if (p.m_D - Dot(p.m_Normal, eyePosition) >= 0.0f)
            faceFlags[f] = FACE_SKIPPED;
        else
            INSIDE_LOGIC(f, i0, i1, i2);
    });
}

// Under a parallel projection the test uses the view direction: a face is kept when its normal
// points against it.
void CMeshRenderer::CullFacesParallel(CCamera& camera, CFrame& frame, const CMesh& mesh)
{
    UpdateEye(camera, frame, eyePosition);
    viewDirection = ViewDirection(camera, frame);
    ForEachFace(mesh, [&](uint32_t f, uint16_t i0, uint16_t i1, uint16_t i2, const CPlane& p) {
        if (Dot(p.m_Normal, viewDirection) >= 0.0f)
            faceFlags[f] = FACE_SKIPPED;
        else
            CLIP_LOGIC(f, i0, i1, i2);
    });
}

void CMeshRenderer::CullFacesParallelInside(CCamera& camera, CFrame& frame, const CMesh& mesh)
{
    UpdateEye(camera, frame, eyePosition);
    viewDirection = ViewDirection(camera, frame);
    ForEachFace(mesh, [&](uint32_t f, uint16_t i0, uint16_t i1, uint16_t i2, const CPlane& p) {
        if (Dot(p.m_Normal, viewDirection) >= 0.0f)
            faceFlags[f] = FACE_SKIPPED;
        else
            INSIDE_LOGIC(f, i0, i1, i2);
    });
}

// Tests against the camera's reference point in object space instead of the eye.
void CMeshRenderer::CullFacesFromPoint(CCamera& camera, CFrame& frame, const CMesh& mesh)
{
    UpdateEye(camera, frame, eyePosition);
    const C3DVector point = ReferencePoint(camera, frame);
    ForEachFace(mesh, [&](uint32_t f, uint16_t i0, uint16_t i1, uint16_t i2, const CPlane& p) {
        if (p.m_D - Dot(p.m_Normal, point) >= 0.0f)
            faceFlags[f] = FACE_SKIPPED;
        else
            CLIP_LOGIC(f, i0, i1, i2);
    });
}

void CMeshRenderer::CullFacesFromPointInside(CCamera& camera, CFrame& frame, const CMesh& mesh)
{
    UpdateEye(camera, frame, eyePosition);
    const C3DVector point = ReferencePoint(camera, frame);
    ForEachFace(mesh, [&](uint32_t f, uint16_t i0, uint16_t i1, uint16_t i2, const CPlane& p) {
        if (p.m_D - Dot(p.m_Normal, point) >= 0.0f)
            faceFlags[f] = FACE_SKIPPED;
        else
            INSIDE_LOGIC(f, i0, i1, i2);
    });
}

namespace
{
// (P1 - P0) x (P2 - P0) of the camera-space corners.
C3DVector CornerNormal(const CVector4& p0, const CVector4& p1, const CVector4& p2)
{
    // A cross product that is not normalised, in camera space; its sign follows the winding of the
    // corners.
    const C3DVector a(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
    const C3DVector b(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z);
    return C3DVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
} // namespace

// Stores a normal for every face, skipped ones included. The camera sits at the camera-space
// origin, so n·p0 >= 0 means the face turns away. For example, p0=(0,0,5) with n=(0,0,-1) gives
// -5, and the face is kept.
#define BY_NORMAL_PASS(BACK_TEST, LOGIC)                                                                          \
    ForEachFace(mesh, [&](uint32_t f, uint16_t i0, uint16_t i1, uint16_t i2, const CPlane&) {                     \
        const CVector4& p0 = cameraPositions[i0];                                                                  \
        const C3DVector n = CornerNormal(p0, cameraPositions[i1], cameraPositions[i2]);                            \
        faceNormals[f] = CVector4{n.x, n.y, n.z, 0.0f};                                                            \
        if (BACK_TEST)                                                                                             \
            faceFlags[f] = FACE_SKIPPED;                                                                           \
        else                                                                                                       \
            LOGIC(f, i0, i1, i2);                                                                                  \
    })

void CMeshRenderer::CullFacesByNormal(CCamera&, const CMesh& mesh)
{
    BY_NORMAL_PASS(n.x * p0.x + n.y * p0.y + n.z * p0.z >= 0.0f, CLIP_LOGIC);
}

void CMeshRenderer::CullFacesByNormalInside(CCamera&, const CMesh& mesh)
{
    BY_NORMAL_PASS(n.x * p0.x + n.y * p0.y + n.z * p0.z >= 0.0f, INSIDE_LOGIC);
}

void CMeshRenderer::CullFacesByNormalParallel(CCamera&, const CMesh& mesh)
{
    // In parallel camera space the view runs along +z, so only the sign of n.z decides.
    BY_NORMAL_PASS(n.z >= 0.0f, CLIP_LOGIC);
}

void CMeshRenderer::CullFacesByNormalParallelInside(CCamera&, const CMesh& mesh)
{
    BY_NORMAL_PASS(n.z >= 0.0f, INSIDE_LOGIC);
}

// No back-face test at all: every face gets its normal and the full clip logic.
void CMeshRenderer::ClipFacesByCodes(const CMesh& mesh)
{
    BY_NORMAL_PASS(false, CLIP_LOGIC);
}

#undef BY_NORMAL_PASS
#undef CLIP_LOGIC
#undef INSIDE_LOGIC

// ---------------------------------------------------------------------------------------------
// Projection passes.

namespace
{
// Projects only positions marked used and not behind the near plane. Every other entry of
// screenPositions keeps its old contents.
template <typename Map> void ProjectUsed(CMeshRenderer& r, const CMesh& mesh, Map map)
{
    for (uint32_t i = 0; i < mesh.positionCount; ++i)
        if ((r.clipCodes[i] & (CLIPCODE_USED | CLIPCODE_NEAR)) == CLIPCODE_USED)
        {
            const CVector4& p = r.cameraPositions[i];
            r.screenPositions[i] = map(p);
            ++r.projectedCount;
        }
}
} // namespace

// For example, with FocalX 100 and CenterX 320, the point (2,0,4) gives w=0.25 and x = 320 +
// 0.25·200 = 370. Depth is DepthScale - DepthOffset·w, the same form the clipper's Cut uses for
// new vertices.
void CMeshRenderer::ProjectPositions(CCamera& camera, const CMesh& mesh)
{
    const CCamera& c = camera;
    ProjectUsed(*this, mesh, [&c](const CVector4& p) {
        const float w = 1.0f / p.z;
        return CVector4{c.m_CenterX + w * (c.m_FocalX * p.x), c.m_CenterY + w * (c.m_FocalY * p.y),
                        c.m_DepthScale - w * c.m_DepthOffset, w};
    });
}

// x and y are not divided by depth, but depth and rhw still come from 1/z, so the depth order
// matches the perspective pass.
void CMeshRenderer::ProjectPositionsParallel(CCamera& camera, const CMesh& mesh)
{
    const CCamera& c = camera;
    ProjectUsed(*this, mesh, [&c](const CVector4& p) {
        const float w = 1.0f / p.z;
        return CVector4{c.m_CenterX + c.m_FocalX * p.x, c.m_CenterY + c.m_FocalY * p.y,
                        c.m_DepthScale - c.m_DepthOffset * w, w};
    });
}

// o blends the reference point with the position. For example, ref (1,0,-4) and p (3,0,4) give o =
// 4/8 = 0.5 and x = FocalX·2 + CenterX.
void CMeshRenderer::ProjectPositionsFromPoint(CCamera& camera, const CMesh& mesh)
{
    const CCamera& c = camera;
    const C3DVector& ref = camera.m_EyePoint;
    ProjectUsed(*this, mesh, [&c, &ref](const CVector4& p) {
        const float w = 1.0f / p.z;
        const float o = p.z / (p.z - ref.z);
        return CVector4{c.m_CenterX + c.m_FocalX * (o * ref.x + (1.0f - o) * p.x),
                        c.m_CenterY + c.m_FocalY * (o * ref.y + (1.0f - o) * p.y),
                        c.m_DepthScale - c.m_DepthOffset * w, w};
    });
}

// Masking writes into a separate array, so faceFlags stays intact; activeFaceFlags points at
// whichever array applies.
void CMeshRenderer::ApplyFaceMask(const CMesh& mesh)
{
    if (faceMask)
    {
        for (uint32_t f = 0; f < mesh.faceCount; ++f)
            maskedFaceFlags[f] = faceMask[f] ? faceFlags[f] : uint8_t(FACE_SKIPPED);
        activeFaceFlags = maskedFaceFlags.data();
    }
    else
        activeFaceFlags = faceFlags.data();
    // The mask is cleared after every use, so it covers a single object and must be set again
    // before each call.
    faceMask = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Occlusion.

namespace
{
// Whether the screen rectangle lies off the camera's viewport.
bool OffViewport(const CCamera& c, float left, float top, float right, float bottom)
{
    // True only when the rectangle lies wholly past one side; touching an edge counts as on the
    // viewport.
    const CScreenRect& v = c.m_Viewport;
    return right < float(v.left) || float(v.right) < left || bottom < float(v.top) || float(v.bottom) < top;
}
} // namespace

// Returns true when the object can be dropped. Any box corner at or in front of the near plane
// returns false, because its projection would not be usable.
bool CMeshRenderer::TestOcclusion(CCamera& camera, const CRelativeTransform& t, const CDbOrientedBox& box)
{
    C3DVector centre;
    t.Apply(centre, box.m_Center);
    C3DVector a[3];
    // The half axes are rotated by the matrix only, with no translation, because they are
    // directions added to the centre.
    for (int k = 0; k < 3; ++k)
    {
        C3DVector half;
        box.m_Axis[k].ScaleTo(half, box.m_HalfLength[k]);
        t.m_Matrix.Transform(a[k], half);
    }
    float minX = 0, maxX = 0, minY = 0, maxY = 0, maxW = 0;
    // Bit k of the corner number picks the sign along axis k, so corner 0 is the all-plus corner.
    for (int corner = 0; corner < 8; ++corner)
    {
        C3DVector p = centre;
        for (int k = 0; k < 3; ++k)
        {
            const float s = (corner >> k) & 1 ? -1.0f : 1.0f;
            p.Set(p.x + s * a[k].x, p.y + s * a[k].y, p.z + s * a[k].z);
        }
        if (p.z <= camera.m_Near)
            return false;
        const float w = 1.0f / p.z;
        const float X = w * p.x, Y = w * p.y;
        // Corner 0 seeds the extents, so the zero starting values never enter the minimum and
        // maximum.
        if (corner == 0)
        {
            minX = maxX = X;
            minY = maxY = Y;
            // maxW is the largest 1/z, that of the nearest corner, so the buffer is tested with
            // the box's closest depth.
            maxW = w;
        }
        else
        {
            minX = std::min(minX, X);
            maxX = std::max(maxX, X);
            minY = std::min(minY, Y);
            maxY = std::max(maxY, Y);
            maxW = std::max(maxW, w);
        }
    }
    const float left = camera.m_FocalX * minX + camera.m_CenterX;
    const float right = camera.m_FocalX * maxX + camera.m_CenterX;
    const float top = camera.m_FocalY * minY + camera.m_CenterY;
    const float bottom = camera.m_FocalY * maxY + camera.m_CenterY;
    if (OffViewport(camera, left, top, right, bottom))
        return true;
    // A rectangle that the buffer's Test rejects counts as occluded.
    return !occlusionBuffer->Test(left, top, right, bottom, maxW);
}

// With no occlusion buffer, every face keeps its flags.
void CMeshRenderer::CullOccludedFaces(CCamera& camera, const CMesh& mesh)
{
    if (!occlusionBuffer)
        return;
    const uint16_t* idx = mesh.faceIndices.data();
    for (uint32_t f = 0; f < mesh.faceCount; ++f, idx += 3)
    {
        if (faceFlags[f] & 0x70)
            continue;
        const CVector4& a = screenPositions[idx[0]];
        const CVector4& b = screenPositions[idx[1]];
        const CVector4& c = screenPositions[idx[2]];
        // The screen rectangle of the three corners, and the largest rhw, which belongs to the
        // nearest corner.
        const float left = std::min({a.x, b.x, c.x}), right = std::max({a.x, b.x, c.x});
        const float top = std::min({a.y, b.y, c.y}), bottom = std::max({a.y, b.y, c.y});
        const float w = std::max({a.w, b.w, c.w});
        // The viewport check is needed only when some position fell outside a plane; with clipOr
        // zero every corner is on screen.
        if (clipOr != 0 && OffViewport(camera, left, top, right, bottom))
            faceFlags[f] = FACE_SKIPPED;
        else if (!occlusionBuffer->Test(left, top, right, bottom, w))
            faceFlags[f] = FACE_SKIPPED;
    }
}
