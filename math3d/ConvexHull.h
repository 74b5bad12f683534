// The triangles of the convex hull of a point set, found by an incremental insertion that works like a
// Delaunay tetrahedralisation keeping only the outside of the hull: four far points enclose the set in a
// huge tetrahedron; each point in turn removes the stored tetrahedra whose circumscribed sphere holds it
// and joins their boundary faces to it; every stored tetrahedron keeps at least one far point. At the end
// each tetrahedron with exactly one far point carries one hull triangle, the face opposite that far point.
//
// Points are first moved by a tiny pseudo-random amount (at most 1/200000 of the set's largest extent),
// drawn from a generator of the hull's own seeded with 367, so every call on the same input gives the same
// faces and the program's shared random sequence is left alone. The work is done in double precision on
// private copies.
#pragma once
#include "math3d/Math3D.h"

#include <cstdint>
#include <vector>

// Three indices into the point set; the winding is not normalised.
using CHullFace = std::vector<int32_t>;

// Writes the hull's faces into out and returns it. The far points are placed from the set's bounding box,
// so a point just inside a large face (within about its circumradius squared over 80 times the set's extent)
// can still come out as a hull vertex. A flat set gives a flat hull (faces on both sides) or none. Empty for
// an empty set and whenever the insertion cannot go on: more than 451 faces around one point, a full
// tetrahedron table, or a flat tetrahedron whose sphere does not exist (as for a set with no extent along
// some axis, whose far points then coincide).
std::vector<CHullFace>& ConvexHull(std::vector<CHullFace>& out, const std::vector<C3DVector>& points);
