/*
 * Fits bounding volumes to point sets: plain min/max boxes, boxes along the coordinate axes, boxes
 * along the principal axes of the convex hull, and boxes of meshes whose vertex groups are placed
 * by frames. FitOrientedBox runs FitHullBox and FitAxisAlignedBox and keeps the smaller box.
 * FitHullBox builds the hull, takes its area-weighted covariance, diagonalises it with JacobiEigen
 * and projects every point onto the resulting axes. It falls back to the axis-aligned box when the
 * hull is empty, has no area, or yields a non-finite box. All min/max accumulation goes through
 * the shared Widen helper.
 */
#include "math3d/BoundingVolumes.h"

#include "math3d/ConvexHull.h"
#include "math3d/VectorOps.h"

#include <cfloat>
#include <cmath>

namespace
{
const C3DVector AXIS_X(1.0f, 0.0f, 0.0f), AXIS_Y(0.0f, 1.0f, 0.0f), AXIS_Z(0.0f, 0.0f, 1.0f);

// The degenerate box, with centre at the origin, the coordinate axes and all half extents zero; it
// is returned when there is no point to enclose.
COrientedBox ZeroBox()
{
    return COrientedBox(C3DVector(), AXIS_X, AXIS_Y, AXIS_Z, 0.0f, 0.0f, 0.0f);
}

// Widens min and max by a point (strict comparisons, each coordinate on its own).
void Widen(C3DVector& lo, C3DVector& hi, const C3DVector& p)
{
    for (int k = 0; k < 3; ++k)
    {
        const float v = v3::At(p, k);
        // Both tests run for each point, so with lo and hi seeded at FLT_MAX and -FLT_MAX the
        // first point sets both ends.
        if (v > v3::At(hi, k))
            v3::At(hi, k) = v;
        if (v < v3::At(lo, k))
            v3::At(lo, k) = v;
    }
}

bool IsFinite(const COrientedBox& box)
{
    // Folds every component of the radius, half extents, axes and centre into one flag, so a NaN
    // or infinity anywhere, for example from dividing by a zero length, makes it false.
    bool finite = std::isfinite(box.m_Radius);
    for (int k = 0; k < 3; ++k)
        finite = finite && std::isfinite(box.m_HalfExtent[k]) && std::isfinite(box.m_Axis[k].x) &&
                 std::isfinite(box.m_Axis[k].y) && std::isfinite(box.m_Axis[k].z);
    return finite && std::isfinite(box.m_Center.x) && std::isfinite(box.m_Center.y) &&
           std::isfinite(box.m_Center.z);
}

// The product of the half extents is an eighth of the box's volume; it is only compared between
// boxes, so the factor cancels.
float Volume(const COrientedBox& box) { return box.m_HalfExtent[0] * box.m_HalfExtent[1] * box.m_HalfExtent[2]; }

// The hull faces' area-weighted covariance about their area-weighted mean centroid; false when the hull
// has no area.
bool HullCovariance(const std::vector<C3DVector>& points, const std::vector<CHullFace>& faces, C3DMatrix& out)
{
    const float third = 0.33333334f, twelfth = 0.083333336f;
    std::vector<float> areas(faces.size());
    std::vector<C3DVector> centroids(faces.size());
    float total = 0.0f;
    C3DVector weighted;
    for (size_t f = 0; f < faces.size(); ++f)
    {
        const C3DVector &p = points[faces[f][0]], &q = points[faces[f][1]], &r = points[faces[f][2]];
        // Half the cross product's length is the triangle's area; for p (0,0,0), q (1,0,0) and r
        // (0,1,0) the area is 0.5 and the centroid is (1/3,1/3,0).
        areas[f] = v3::Length(v3::Cross(v3::Sub(p, q), v3::Sub(p, r))) * 0.5f;
        centroids[f] = v3::Mul(v3::Add(v3::Add(p, q), r), third);
        total += areas[f];
        weighted = v3::Add(weighted, v3::Mul(centroids[f], areas[f]));
    }
    // The negated test also rejects a NaN total; out is left unwritten whenever false is returned.
    if (!(total > 0.0f) || !std::isfinite(total))
        return false;
    C3DVector mean;
    weighted.DivideTo(mean, total);
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
        {
            float sum = 0.0f;
            for (size_t f = 0; f < faces.size(); ++f)
            {
                const C3DVector &p = points[faces[f][0]], &q = points[faces[f][1]], &r = points[faces[f][2]];
                const C3DVector& c = centroids[f];
                // Each face contributes area/12 times (9 c c^T + p p^T + q q^T + r r^T) about the
                // origin, where c is its centroid; subtracting total times mean times mean^T then
                // moves the sum to the hull's mean.
                const float moments = 9.0f * v3::At(c, j) * v3::At(c, k) + v3::At(p, j) * v3::At(p, k) +
                                      v3::At(q, j) * v3::At(q, k) + v3::At(r, j) * v3::At(r, k);
                sum += areas[f] * twelfth * moments;
            }
            // The result is not divided by the total area, so it scales with that area; the
            // eigenvectors, which are all FitHullBox uses, do not change with that scale.
            out.m[j][k] = sum - total * v3::At(mean, j) * v3::At(mean, k);
        }
    return true;
}

// One Jacobi rotation of the pair (g, h).
inline void Rotate(float& g, float& h, float s, float tau)
{
    // With tau = s/(1+c) this equals g' = c g - s h and h' = s g + c h, computed from s and tau
    // alone.
    const float gv = g, hv = h;
    g = gv - s * (hv + gv * tau);
    h = hv + s * (gv - hv * tau);
}
} // namespace

CBoundingBox& ComputeBoundingBox(CBoundingBox& out, const C3DVector* points, size_t count)
{
    C3DVector lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (size_t i = 0; i < count; ++i)
        Widen(lo, hi, points[i]);
    out.m_Min = lo;
    out.m_Max = hi;
    return out;
}

CBoundingBox& ComputeBoundingBox(CBoundingBox& out, const std::vector<C3DVector>& points)
{
    return ComputeBoundingBox(out, points.data(), points.size());
}

COrientedBox& FitAxisAlignedBox(COrientedBox& out, const std::vector<C3DVector>& points)
{
    if (points.empty())
        return out = ZeroBox();
    CBoundingBox b;
    ComputeBoundingBox(b, points);
    // For x running from -1 to 3, the centre is 1 and the half extent is 2.
    const C3DVector centre((b.m_Min.x + b.m_Max.x) * 0.5f, (b.m_Min.y + b.m_Max.y) * 0.5f,
                           (b.m_Min.z + b.m_Max.z) * 0.5f);
    // Whatever the extent, the axes are those of the coordinates.
    return out = COrientedBox(centre, AXIS_X, AXIS_Y, AXIS_Z, std::fabs(b.m_Max.x - b.m_Min.x) * 0.5f,
                              std::fabs(b.m_Max.y - b.m_Min.y) * 0.5f, std::fabs(b.m_Max.z - b.m_Min.z) * 0.5f);
}

COrientedBox& FitHullBox(COrientedBox& out, const std::vector<C3DVector>& points)
{
    std::vector<CHullFace> faces;
    ConvexHull(faces, points);
    C3DMatrix covariance;
    if (faces.empty() || !HullCovariance(points, faces, covariance))
        return FitAxisAlignedBox(out, points);
    CEigenSystem eigen;
    JacobiEigen(eigen, covariance);

    C3DVector centre, axes[3];
    float half[3];
    for (int k = 0; k < 3; ++k)
    {
        // Each eigenvector is divided by its own length; a zero vector yields non-finite axes,
        // which IsFinite catches below.
        eigen.m_Vectors[k].DivideTo(axes[k], v3::Length(eigen.m_Vectors[k]));
        float lo = FLT_MAX, hi = -FLT_MAX;
        for (const C3DVector& p : points)
        {
            const float s = DotProduct(p, axes[k]);
            if (s <= lo)
                lo = s;
            if (s >= hi)
                hi = s;
        }
        // The midpoint of the extreme projections, times the axis, is this axis's share of the
        // centre; for projections from -2 to 4 it adds 1 times the axis, with half extent 3.
        centre = v3::Add(centre, v3::Mul(axes[k], (lo + hi) * 0.5f));
        half[k] = (hi - lo) * 0.5f;
    }
    const COrientedBox box(centre, axes[0], axes[1], axes[2], half[0], half[1], half[2]);
    if (!IsFinite(box))
        return FitAxisAlignedBox(out, points);
    return out = box;
}

COrientedBox& FitOrientedBox(COrientedBox& out, const std::vector<C3DVector>& points)
{
    COrientedBox hull, aligned;
    FitHullBox(hull, points);
    FitAxisAlignedBox(aligned, points);
    // The strict less-than keeps the hull box on ties; when FitHullBox has fallen back, the two
    // boxes are equal.
    return out = Volume(aligned) < Volume(hull) ? aligned : hull;
}

COrientedBox& FitMeshBoxInFrame(COrientedBox& out, CFrame& space, std::list<CFrame>& groups,
                                const CMeshGeometry& mesh)
{
    C3DVector lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    bool placed = false;
    size_t next = 0, group = 0;
    // Frames and m_pGroupCounts are walked in step, and the walk stops when either runs out.
    for (CFrame& frame : groups)
    {
        if (group >= mesh.m_GroupCount || !mesh.m_pGroupCounts)
            break;
        const size_t n = mesh.m_pGroupCounts[group++];
        // An empty group still consumes its frame, which keeps every later frame paired with its
        // count.
        if (n == 0)
            continue;
        CRelativeTransform t;
        t.Compute(space, frame, 7);
        // With counts {3,0,4} and 5 vertices, group 0 covers vertices 0 to 2, group 1 is skipped,
        // and group 2 covers 3 and 4 because end = min(7,5).
        const size_t end = std::min(next + n, mesh.m_VertexCount);
        for (size_t i = next; i < end && mesh.m_pVertices; ++i)
        {
            C3DVector v;
            t.Apply(v, mesh.m_pVertices[i]);
            Widen(lo, hi, v);
            placed = true;
        }
        next += n;
    }
    if (!placed)
        return out = ZeroBox();
    const C3DVector centre = v3::Mul(v3::Add(lo, hi), 0.5f);
    const C3DVector half = v3::Mul(v3::Sub(hi, lo), 0.5f);
    return out = COrientedBox(centre, AXIS_X, AXIS_Y, AXIS_Z, half.x, half.y, half.z);
}

CEigenSystem& JacobiEigen(CEigenSystem& out, const C3DMatrix& matrix)
{
    // a is reduced in place; v accumulates the rotations, so its columns become the eigenvectors;
    // d holds the current diagonal, b the diagonal at the start of the sweep, and z the shifts
    // made within the sweep.
    float a[3][3], v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float b[3], d[3], z[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            a[i][j] = matrix.m[i][j];
        b[i] = d[i] = a[i][i];
    }
    // Only the upper triangle and the diagonal are ever read or rotated, so the matrix's lower
    // triangle has no effect.
    static const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int sweep = 1; sweep <= 50; ++sweep)
    {
        const float sm = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        if (sm == 0.0f)
            break;
        // In the first three sweeps only elements above a threshold proportional to sm are
        // rotated; from sweep 4 on, any nonzero element qualifies.
        const float tresh = sweep < 4 ? 0.022222223f * sm : 0.0f;
        for (const auto& pq : pairs)
        {
            const int p = pq[0], q = pq[1];
            const float g = 100.0f * std::fabs(a[p][q]);
            // After sweep 4, an element that cannot change either diagonal entry even when
            // multiplied by 100 is zeroed without a rotation.
            if (sweep > 4 && std::fabs(d[p]) + g == std::fabs(d[p]) && std::fabs(d[q]) + g == std::fabs(d[q]))
            {
                a[p][q] = 0.0f;
                continue;
            }
            if (!(std::fabs(a[p][q]) > tresh))
                continue;
            float h = d[q] - d[p];
            float t;
            // When h dwarfs a[p][q], t is taken as a[p][q]/h; otherwise t is the smaller-magnitude
            // root of t² + 2θt - 1 = 0, carrying θ's sign.
            if (std::fabs(h) + g == std::fabs(h))
                t = a[p][q] / h;
            else
            {
                const float theta = 0.5f * h / a[p][q];
                t = 1.0f / (std::fabs(theta) + std::sqrt(1.0f + theta * theta));
                if (theta < 0.0f)
                    t = -t;
            }
            const float c = 1.0f / std::sqrt(1.0f + t * t);
            const float s = t * c;
            const float tau = s / (1.0f + c);
            // The diagonal shifts by t·a[p][q], down at p and up at q, and z records the change so
            // that b can absorb it at the end of the sweep.
            h = t * a[p][q];
            z[p] -= h;
            z[q] += h;
            d[p] -= h;
            d[q] += h;
            a[p][q] = 0.0f;
            // These three loops reach the remaining upper-triangle elements of rows and columns p
            // and q without touching the lower triangle.
            for (int j = 0; j < p; ++j)
                Rotate(a[j][p], a[j][q], s, tau);
            for (int j = p + 1; j < q; ++j)
                Rotate(a[p][j], a[j][q], s, tau);
            for (int j = q + 1; j < 3; ++j)
                Rotate(a[p][j], a[q][j], s, tau);
            for (int j = 0; j < 3; ++j)
                Rotate(v[j][p], v[j][q], s, tau);
        }
        for (int i = 0; i < 3; ++i)
        {
            // The sweep's accumulated shifts are added into b, and d restarts from it.
            b[i] += z[i];
            d[i] = b[i];
            z[i] = 0.0f;
        }
    }
    // The values stay in diagonal order and are not sorted; vector k is column k of v.
    std::vector<float> values(d, d + 3);
    std::vector<C3DVector> vectors;
    for (int k = 0; k < 3; ++k)
        vectors.emplace_back(v[0][k], v[1][k], v[2][k]);
    out = CEigenSystem(values, vectors);
    return out;
}
