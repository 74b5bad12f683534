#include "math3d/ConvexHull.h"

#include "platform/system/Random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace
{
// Faces around one inserted point that the insertion can handle.
constexpr size_t MAX_FACES = 451;
// The largest float, as a double: the squared radius of the first tetrahedron, which holds every point.
constexpr double HUGE_RADIUS2 = 3.4028234663852886e38;
constexpr uint32_t JITTER_SEED = 367;

using Point = std::array<double, 3>;

// Four vertex indices (far points first, then input points in insertion order; slot 0 is -1 while the entry
// is free) and the circumscribed sphere.
struct Tetrahedron
{
    int32_t v[4] = {-1, -1, -1, -1};
    double centre[3] = {0.0, 0.0, 0.0};
    double radius2 = 0.0;
};

struct Face
{
    int32_t v[3];
    bool operator==(const Face& o) const { return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2]; }
};

double Det3(const double a[3], const double b[3], const double c[3])
{
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
           a[2] * (b[0] * c[1] - b[1] * c[0]);
}

// The sphere through the three face points and point a: its centre c solves (V_k - P_a).c =
// (|V_k|^2 - |P_a|^2) / 2, by Cramer's rule. False when the four points are flat (no such sphere).
bool Circumsphere(const std::vector<Point>& p, const Face& face, int32_t a, Tetrahedron& out)
{
    const double* pa = p[a].data();
    const double pa2 = pa[0] * pa[0] + pa[1] * pa[1] + pa[2] * pa[2];
    double rows[3][3], rhs[3];
    for (int k = 0; k < 3; ++k)
    {
        const double* vk = p[face.v[k]].data();
        for (int j = 0; j < 3; ++j)
            rows[k][j] = vk[j] - pa[j];
        rhs[k] = (vk[0] * vk[0] + vk[1] * vk[1] + vk[2] * vk[2] - pa2) / 2.0;
    }
    const double det = Det3(rows[0], rows[1], rows[2]);
    if (det == 0.0 || !std::isfinite(det))
        return false;
    for (int j = 0; j < 3; ++j)
    {
        // Column j replaced by the right-hand side.
        double m[3][3];
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i)
                m[k][i] = i == j ? rhs[k] : rows[k][i];
        out.centre[j] = Det3(m[0], m[1], m[2]) / det;
    }
    const double dx = pa[0] - out.centre[0], dy = pa[1] - out.centre[1], dz = pa[2] - out.centre[2];
    out.radius2 = dx * dx + dy * dy + dz * dz;
    return std::isfinite(out.radius2);
}

// The squared differences are taken away one at a time; the test stops as soon as nothing is left.
bool Contains(const Tetrahedron& t, const double* q)
{
    double rest = t.radius2;
    for (int j = 0; j < 3; ++j)
    {
        const double d = q[j] - t.centre[j];
        rest -= d * d;
        if (rest < 0.0)
            return false;
    }
    return true;
}

// Adds one boundary face of a removed tetrahedron: a face seen twice lies between two removed ones and
// goes. False when the list would exceed its size.
bool AddFace(std::vector<Face>& faces, const Face& face)
{
    if (faces.size() >= 4)
    {
        auto same = std::find(faces.begin(), faces.end(), face);
        if (same != faces.end())
        {
            *same = faces.back();
            faces.pop_back();
            return true;
        }
    }
    if (faces.size() >= MAX_FACES)
        return false;
    faces.push_back(face);
    return true;
}

// The working points: the input in double with its jitter, then the four far points.
std::vector<Point> WorkingPoints(const std::vector<C3DVector>& points)
{
    const size_t n = points.size();
    std::vector<Point> p(n + 4);
    double lo[3], hi[3];
    for (size_t i = 0; i < n; ++i)
    {
        p[i][0] = points[i].x;
        p[i][1] = points[i].y;
        p[i][2] = points[i].z;
        for (int j = 0; j < 3; ++j)
        {
            if (i == 0 || p[i][j] < lo[j])
                lo[j] = p[i][j];
            if (i == 0 || p[i][j] > hi[j])
                hi[j] = p[i][j];
        }
    }
    const double ext[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    const double jitter = std::max(ext[0], std::max(ext[1], ext[2])) * 0.00001;
    CCrtRandom random(JITTER_SEED);
    for (size_t i = 0; i < n; ++i)
        for (int j = 0; j < 3; ++j)
            p[i][j] += (0.5 - random.Next() * (1.0 / 32767.0)) * jitter;
    static const double far[4][3] = {{80, -10, -10}, {-10, 80, -10}, {-10, -10, 80}, {-10, -10, -10}};
    for (int f = 0; f < 4; ++f)
        for (int j = 0; j < 3; ++j)
            p[n + f][j] = lo[j] + ext[j] * far[f][j];
    return p;
}
} // namespace

std::vector<CHullFace>& ConvexHull(std::vector<CHullFace>& out, const std::vector<C3DVector>& points)
{
    out.clear();
    const int32_t n = static_cast<int32_t>(points.size());
    if (n == 0)
        return out;
    const std::vector<Point> p = WorkingPoints(points);

    const size_t capacity = 6 * static_cast<size_t>(n) + 36;
    std::vector<Tetrahedron> table(capacity);
    std::vector<size_t> freeStack(capacity);
    for (size_t i = 0; i < capacity; ++i)
        freeStack[i] = i;
    size_t freePos = 1;
    table[0] = Tetrahedron{{n, n + 1, n + 2, n + 3}, {0.0, 0.0, 0.0}, HUGE_RADIUS2};
    size_t live = 1;

    std::vector<Face> faces;
    faces.reserve(MAX_FACES);
    for (int32_t a = 0; a < n; ++a)
    {
        faces.clear();
        size_t removed = 0;
        for (size_t i = 0, visited = 0; i < capacity && visited < live; ++i)
        {
            Tetrahedron& t = table[i];
            if (t.v[0] == -1)
                continue;
            ++visited;
            if (!Contains(t, p[a].data()))
                continue;
            freeStack[--freePos] = i;
            ++removed;
            for (int skip = 0; skip < 4; ++skip)
            {
                Face face;
                for (int s = 0, k = 0; s < 4; ++s)
                    if (s != skip)
                        face.v[k++] = t.v[s];
                if (!AddFace(faces, face))
                    return out;
            }
            t.v[0] = -1;
        }
        size_t created = 0;
        for (const Face& face : faces)
        {
            if (face.v[0] < n)
                continue;
            if (freePos >= capacity)
                return out;
            Tetrahedron& t = table[freeStack[freePos++]];
            if (!Circumsphere(p, face, a, t))
                return out;
            t.v[0] = face.v[0];
            t.v[1] = face.v[1];
            t.v[2] = face.v[2];
            t.v[3] = a;
            ++created;
        }
        live = live + created - removed;
    }

    for (const Tetrahedron& t : table)
        if (t.v[0] != -1 && t.v[1] < n)
            out.push_back(CHullFace{t.v[1], t.v[2], t.v[3]});
    return out;
}
