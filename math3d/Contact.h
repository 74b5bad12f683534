// Contact and overlap tests of points, spheres, segments and moving spheres against oriented boxes and
// against single faces of a collision mesh, and the overlap test of two oriented boxes placed by transform
// frames. They keep no state; each answers through its result record, whose flag word (ContactFlags) is 0
// for no contact. A box is read as centre c, axes a_i and half extents e_i; its radius field is the
// enclosing sphere that the point and sphere tests try first.
//
// Mesh faces are addressed by their 16-bit index into the mesh's face arrays (the same index the collision
// tree's leaves hold). A face that the mesh does not fully describe (indices or planes missing, an index
// naming no vertex) has no contact with anything.
#pragma once
#include "math3d/Frame.h"
#include "math3d/Geometry.h"
#include "math3d/MeshGeometry.h"
#include "math3d/Primitives.h"

#include <cstdint>

// The moving sphere already touches the box where it starts.
constexpr int32_t CONTACT_TOUCHING = 128;

// Two points and a flag word: for a moving sphere, its centre at contact and the contact point.
struct CContactPair
{
    C3DVector m_First;
    C3DVector m_Second;
    int32_t m_Flags = 0;

    CContactPair() = default;
    CContactPair(const C3DVector& first, const C3DVector& second, int32_t flags)
        : m_First(first), m_Second(second), m_Flags(flags)
    {
    }
};

// P inside the enclosing sphere and within the three slabs (faces included).
bool PointInBox(const C3DVector& p, const COrientedBox& box);
// The whole sphere within the three slabs.
bool SphereInBox(const C3DVector& p, float r, const COrientedBox& box);
// The sphere meets the three slabs (corners count as square).
bool SphereBoxOverlap(const C3DVector& p, float r, const COrientedBox& box);
// Along the line of the centres: the point of the box's extent towards P and 1 when the sphere reaches it,
// {P, 0} otherwise; a sphere centred on the box's centre touches it there.
CHitPoint& SphereBoxQuickContact(CHitPoint& out, const C3DVector& p, float r, const COrientedBox& box);
// Inside (32), touching a face (9, its foot on the face; flags bit 8), an edge (5, the nearest point of the
// edge; flags bit 4), or {P, 0}.
CContactPoint& SphereBoxContact(CContactPoint& out, const C3DVector& p, float r, const COrientedBox& box,
                                int32_t flags);
// Where the segment AB enters the box through a face: {X, 1}, or {A, 0} (also for a segment that starts
// inside).
CHitPoint& IntersectSegmentBox(CHitPoint& out, const C3DVector& a, const C3DVector& b, const COrientedBox& box);
// The part of AB inside the box: {first, second, 1}, or {A, B, 0}.
CHitSegment& ClipSegmentBox(CHitSegment& out, const C3DVector& a, const C3DVector& b, const COrientedBox& box);
// A sphere of radius r moving from A to B: (centre at contact, contact point on the box, 8), (A, A, 32) when
// it starts with its centre inside, (the start put onto the inflated and onto the box face, 128) when it
// starts touching, (B, B, 0) when it misses.
CContactPair& SweepSphereBox(CContactPair& out, const C3DVector& a, const C3DVector& b, float r,
                             const COrientedBox& box);
// Separating-axis test of box B against box A: half extents a and b, R[i][j] = A_i . B_j, and T the centre
// of B minus that of A on A's axes. Touching boxes overlap.
bool BoxesOverlap(const float (&a)[3], const float (&b)[3], const C3DMatrix& r, const C3DVector& t);
// The two boxes, each in the space of its frame, overlap.
bool FrameBoxesOverlap(CFrame& frameA, const COrientedBox& boxA, CFrame& frameB, const COrientedBox& boxB);

// Where the segment crosses the face on a side that mask allows (1 front, 2 back): {X, side | 8}, or
// {A, 0}. A segment with an end on the face's plane does not cross.
CContactPoint& IntersectSegmentMeshFace(CContactPoint& out, const C3DVector& a, const C3DVector& b,
                                        const CMeshGeometry& mesh, uint16_t face, int32_t mask);
// A resting sphere against the face on the sides flags allows (1 front, 2 back): an edge (side | 4; flags
// bit 4) when the centre lies outside an edge by more than the tolerance, the face (side | 8; flags bit 8)
// otherwise, or {P, 0}.
CContactPoint& SphereMeshFaceContact(CContactPoint& out, const C3DVector& p, float r, const CMeshGeometry& mesh,
                                     uint16_t face, int32_t flags, float tolerance);
// A sphere moving from A to B against the face from its front: (centre at contact, contact point, 8 face,
// 4 edge or 16 vertex), or (A, A, 0).
CContactPair& SweepSphereMeshFace(CContactPair& out, const C3DVector& a, const C3DVector& b, float r,
                                  const CMeshGeometry& mesh, uint16_t face);
