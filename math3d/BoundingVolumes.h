// Bounding volumes of point sets: the axis-aligned box of a set (the collision tree takes one for every node
// it builds), an oriented box along the coordinate axes, an oriented box along the principal axes of the
// set's convex hull, the smaller of those two, and the box of a mesh whose vertex groups are placed by
// several frames. The principal axes come from a cyclic Jacobi eigen-decomposition of the hull's 3 x 3
// covariance. Single precision throughout; the hull itself is computed in double (ConvexHull.h).
#pragma once
#include "math3d/Frame.h"
#include "math3d/MeshGeometry.h"
#include "math3d/Primitives.h"

#include <cstddef>
#include <list>
#include <vector>

// Eigenvalue k belongs to eigenvector k (a unit vector).
struct CEigenSystem
{
    std::vector<float> m_Values;
    std::vector<C3DVector> m_Vectors;

    CEigenSystem() = default;
    CEigenSystem(const std::vector<float>& values, const std::vector<C3DVector>& vectors)
        : m_Values(values), m_Vectors(vectors)
    {
    }
};

// Min and max of the points, coordinate by coordinate; an empty set leaves min at 3.4028235e38 and max at
// -3.4028235e38.
CBoundingBox& ComputeBoundingBox(CBoundingBox& out, const std::vector<C3DVector>& points);
CBoundingBox& ComputeBoundingBox(CBoundingBox& out, const C3DVector* points, size_t count);
// The box of the points along the coordinate axes; an empty set gives the zero box at the origin.
COrientedBox& FitAxisAlignedBox(COrientedBox& out, const std::vector<C3DVector>& points);
// The box along the principal axes of the points' convex hull. A set whose hull has no area (fewer than
// four points, or all in one plane or line) has no such axes and gets FitAxisAlignedBox's box.
COrientedBox& FitHullBox(COrientedBox& out, const std::vector<C3DVector>& points);
// Whichever of the two has the smaller volume; the hull box when they are equal.
COrientedBox& FitOrientedBox(COrientedBox& out, const std::vector<C3DVector>& points);
// The box, along space's coordinate axes, of every vertex of the mesh, each vertex group carried from the
// frame that places it (groups: one frame per vertex group, in the order of the mesh's group counts).
// Groups beyond the vertex array are cut at its end; a mesh with no vertex placed gives the zero box.
COrientedBox& FitMeshBoxInFrame(COrientedBox& out, CFrame& space, std::list<CFrame>& groups,
                                const CMeshGeometry& mesh);
// Eigenvalues and eigenvectors of a symmetric matrix (read row by row, left unchanged); after 50 sweeps
// without convergence the values reached so far.
CEigenSystem& JacobiEigen(CEigenSystem& out, const C3DMatrix& matrix);
