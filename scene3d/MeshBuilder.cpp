// BuildMesh: a .db mesh record into the runtime mesh (see Mesh.h).
#include "scene3d/Mesh.h"

#include "core/Log.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <ostream>

namespace
{
// Squared length of a face normal under which the face counts as degenerate.
constexpr float kDegenerateNormal = 1.1920929e-7f;

// True only when every component is finite, so a single NaN or infinity is enough to refuse a
// vertex, normal or plane.
bool Finite(const C3DVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const CPlane& p) { return Finite(p.m_Normal) && std::isfinite(p.m_D); }

// The word is copied bitwise into x because its pattern is a NaN as a float; y and z stay 0.
C3DVector MarkerVector()
{
    C3DVector v;
    std::memcpy(&v.x, &MESH_END_WORD, 4);
    return v;
}

// Gives the marker plane (0xFFFFFFFF, 0, 1, 0): the normal's x carries the end word, and the rest
// comes from the plane built just above.
CPlane MarkerPlane()
{
    CPlane p(C3DVector(0.0f, 0.0f, 1.0f), 0.0f);
    std::memcpy(&p.m_Normal.x, &MESH_END_WORD, 4);
    return p;
}

// These wrappers turn the out-parameter calls into values so that they can nest inside one
// expression.
C3DVector Sub(const C3DVector& a, const C3DVector& b)
{
    C3DVector out;
    return a.Subtract(out, b);
}

C3DVector Cross(const C3DVector& a, const C3DVector& b)
{
    C3DVector out;
    return CrossProduct(out, a, b);
}

C3DVector Normalised(const C3DVector& v)
{
    C3DVector out;
    return v.Normalize(out);
}

// The face plane through a, b, c: its normal (b - a) x (c - a), (0, 0, 1) for a degenerate face.
CPlane FacePlane(const C3DVector& a, const C3DVector& b, const C3DVector& c)
{
    // For a = (0,0,0), b = (1,0,0), c = (0,1,0) the normal is (0,0,1) and d = 0. Collinear or
    // repeated points give a near-zero cross product, which is replaced by (0,0,1) before
    // normalising, so no division by zero occurs.
    C3DVector n = Cross(Sub(b, a), Sub(c, a));
    if (n.SquaredLength() <= kDegenerateNormal)
        n.Set(0.0f, 0.0f, 1.0f);
    n = Normalised(n);
    return CPlane(n, DotProduct(n, a));
}

CPlane ToPlane(const CDbPlane& p) { return CPlane(C3DVector(p.x, p.y, p.z), p.d); }

// The material slots of the render data: the record's faces per material, or one per material name.
size_t SlotCount(const CDbMesh& d)
{
    // Faces per material {4, 2} give 2 slots whatever the names; with no faces per material and 3
    // material names, the answer is 3.
    return d.m_FacesPerMaterial.empty() ? d.m_MaterialNames.size() : d.m_FacesPerMaterial.size();
}

// Both arrays must be present to copy the record's render vertices; otherwise they are derived
// from the corner normals, if there are any.
bool HasRenderTables(const CDbMesh& d) { return !d.m_CornerRenderVertices.empty() && !d.m_NormalTable.empty(); }

// The checks that keep every read of the build inside the record's arrays and inside 16 bits.
// Answers the cause of a refusal, or an empty text.
std::string CheckRecord(const CDbMesh& d, uint32_t buildFlags)
{
    // Counts are checked against 65535 and against the array lengths before any element is read,
    // so each later loop can index freely.
    const uint32_t V = d.m_VertexCount, F = d.m_FaceCount, C = d.m_CornerCount;
    if (V > MESH_MAX_COUNT)
        return "more than 65535 vertices";
    if (C > MESH_MAX_COUNT)
        return "more than 65535 corners";
    if (d.m_Vertices.size() < V)
        return "fewer vertices than its vertex count";
    // Done in 64 bits so that 3 * F cannot wrap: F = 0x60000000 would wrap to 0x20000000 in 32
    // bits and let a short corner list through.
    if (uint64_t(C) < 3 * uint64_t(F))
        return "fewer corners than three per face";
    if (d.m_FaceIndices.size() < C)
        return "fewer face indices than corners";
    for (uint32_t i = 0; i < V; ++i)
        if (!Finite(d.m_Vertices[i]))
            return "vertex " + std::to_string(i) + " is not finite";
    // Every corner index must fall below V, so the plane and edge builds can read d.m_Vertices
    // through it.
    for (uint32_t c = 0; c < C; ++c)
        if (d.m_FaceIndices[c] >= V)
            return "face index " + std::to_string(c) + " names no vertex";
    if (!d.m_FacePlanes.empty())
    {
        if (d.m_FacePlanes.size() < F)
            return "fewer face planes than faces";
        for (uint32_t f = 0; f < F; ++f)
            if (!Finite(ToPlane(d.m_FacePlanes[f])))
                return "face plane " + std::to_string(f) + " is not finite";
    }
    if ((buildFlags & MESH_BUILD_MARKS) && !d.m_CornerColors.empty() && d.m_CornerColors.size() < C)
        return "fewer corner colours than corners";

    uint64_t expanded = 0; // faces that the faces per material give
    for (uint16_t n : d.m_FacesPerMaterial)
        expanded += n;
    if (buildFlags & MESH_BUILD_COLLISION)
    {
        // Collision needs one material per face, either given directly or expanded from the faces
        // per material: {2, 3} expands to 5 entries and so covers at most 5 faces.
        if (!d.m_FaceMaterials.empty() ? d.m_FaceMaterials.size() < F : expanded < F)
            return "fewer face materials than faces";
        if (!d.m_EdgePlanes.empty())
        {
            if (d.m_EdgePlanes.size() < 3 * uint64_t(F))
                return "fewer edge planes than three per face";
            for (uint32_t e = 0; e < 3 * F; ++e)
                if (!Finite(ToPlane(d.m_EdgePlanes[e])))
                    return "edge plane " + std::to_string(e) + " is not finite";
        }
    }
    // Without the render flag the checks end here and the record is accepted.
    if (!(buildFlags & MESH_BUILD_RENDER))
        return "";

    if (!d.m_TexCoords1.empty() && d.m_TexCoords1.size() < C)
        return "fewer texture coordinates than corners";
    if (!d.m_FrameSlots.empty())
    {
        if (d.m_FrameSlots.size() < V)
            return "fewer frame slots than vertices";
        for (uint32_t v = 0; v < V; ++v)
            if (d.m_FrameSlots[v] >= d.m_FrameNames.size())
                return "frame slot of vertex " + std::to_string(v) + " names no frame";
    }
    const size_t slots = SlotCount(d);
    if (slots > MESH_MAX_COUNT)
        return "more than 65535 material slots";
    if (d.m_MaterialNames.size() < slots)
        return "fewer material names than material slots";
    // Derivation runs only when the record lacks the copied tables but has corner normals; it
    // reads a face material for every face.
    const bool derivesRenderVertices = !HasRenderTables(d) && !d.m_CornerNormals.empty();
    if ((d.m_FacesPerMaterial.empty() && slots > 0) || derivesRenderVertices)
    {
        if (d.m_FaceMaterials.size() < F)
            return "fewer face materials than faces";
    }
    // With F = 4, 2 slots and face materials {0, 1, 1, 5}, the count is 3, and the test below
    // refuses the record.
    if (d.m_FacesPerMaterial.empty())
    {
        // Counted from the face materials: a face that names no slot is counted nowhere.
        expanded = 0;
        for (uint32_t f = 0; f < F && f < d.m_FaceMaterials.size(); ++f)
            expanded += d.m_FaceMaterials[f] < slots;
    }
    if (derivesRenderVertices)
        for (uint32_t f = 0; f < F; ++f)
            if (d.m_FaceMaterials[f] >= slots)
                return "face " + std::to_string(f) + " names no material slot";
    // Given faces per material must also add up to exactly F, so the packed slot runs cover every
    // face once.
    if (expanded != F)
        return "faces per material add up to " + std::to_string(expanded) + ", not " + std::to_string(F);

    // Every copied index is checked against the array it names, and the normal table may not
    // outgrow the render vertices.
    if (HasRenderTables(d))
    {
        const size_t R = d.m_RenderVertexPositions.size();
        if (R > MESH_MAX_COUNT)
            return "more than 65535 render vertices";
        if (d.m_CornerRenderVertices.size() < C)
            return "fewer corner render vertices than corners";
        if (d.m_RenderVertexNormals.size() < R)
            return "fewer render vertex normals than render vertices";
        if (d.m_RenderVerticesPerMaterial.size() < slots)
            return "fewer render vertex counts than material slots";
        uint64_t sum = 0;
        for (size_t m = 0; m < slots; ++m)
            sum += d.m_RenderVerticesPerMaterial[m];
        if (sum > R)
            return "render vertices per material add up to more than the render vertices";
        for (uint32_t c = 0; c < C; ++c)
            if (d.m_CornerRenderVertices[c] >= R)
                return "corner " + std::to_string(c) + " names no render vertex";
        for (size_t r = 0; r < R; ++r)
            if (d.m_RenderVertexPositions[r] >= V)
                return "render vertex " + std::to_string(r) + " names no vertex";
        if (d.m_NormalTable.size() > R)
            return "more normals than render vertices";
        for (size_t n = 0; n < d.m_NormalTable.size(); ++n)
            if (!Finite(d.m_NormalTable[n]))
                return "normal " + std::to_string(n) + " is not finite";
    }
    else if (derivesRenderVertices)
    {
        if (d.m_CornerNormals.size() < C)
            return "fewer corner normals than corners";
        for (uint32_t c = 0; c < C; ++c)
            if (!Finite(d.m_CornerNormals[c]))
                return "corner normal " + std::to_string(c) + " is not finite";
    }
    return "";
}

// Copies the first count elements; the caller has already checked that count is within the
// source's length.
template <typename T, typename S> void CopyInto(AlignedArray<T>& out, const S& in, size_t count)
{
    out.assign(in.begin(), in.begin() + count);
}

// One plane per face, either taken from the record or computed from the face's three vertices,
// then the marker plane. The space is reserved for F + 1 planes up front.
void BuildPlanes(const CDbMesh& d, CMesh& m)
{
    const uint32_t F = d.m_FaceCount;
    m.facePlanes.reserve(F + 1);
    for (uint32_t f = 0; f < F; ++f)
    {
        if (!d.m_FacePlanes.empty())
            m.facePlanes.push_back(ToPlane(d.m_FacePlanes[f]));
        else
        {
            const uint16_t* idx = &d.m_FaceIndices[3 * f];
            m.facePlanes.push_back(FacePlane(d.m_Vertices[idx[0]], d.m_Vertices[idx[1]], d.m_Vertices[idx[2]]));
        }
    }
    m.facePlanes.push_back(MarkerPlane());
}

// Reads m.facePlanes, so BuildPlanes must run first. Face materials {2, 1} per slot expand to {0,
// 0, 1}.
void BuildCollisionData(const CDbMesh& d, CMesh& m)
{
    const uint32_t F = d.m_FaceCount;
    m.flags |= MESH_COLLISION_DATA;
    if (!d.m_FaceMaterials.empty())
        m.faceMaterials.assign(d.m_FaceMaterials.begin(), d.m_FaceMaterials.end());
    else
        for (size_t j = 0; j < d.m_FacesPerMaterial.size(); ++j)
            m.faceMaterials.insert(m.faceMaterials.end(), d.m_FacesPerMaterial[j], uint16_t(j));
    // Record edge planes are copied in full, including any beyond 3 * F, and the derivation is
    // skipped.
    if (!d.m_EdgePlanes.empty())
    {
        for (const CDbPlane& p : d.m_EdgePlanes)
            m.edgePlanes.push_back(ToPlane(p));
        return;
    }
    m.edgePlanes.reserve(3 * size_t(F));
    for (uint32_t f = 0; f < F; ++f)
    {
        const C3DVector& p = m.facePlanes[f].m_Normal;
        const uint16_t* idx = &d.m_FaceIndices[3 * f];
        for (int k = 0; k < 3; ++k)
        {
            const C3DVector& start = d.m_Vertices[idx[k]];
            const C3DVector& end = d.m_Vertices[idx[(k + 1) % 3]];
            // The face normal crossed with the edge direction gives an in-plane normal: for the
            // face (0,0,0), (1,0,0), (0,1,0) the edge a to b gives (0,1,0) with d = 0, and c lies
            // on its positive side. If normalising yields a non-finite plane, CheckBuilt refuses
            // the mesh.
            const C3DVector n = Normalised(Cross(p, Sub(end, start)));
            m.edgePlanes.push_back(CPlane(n, DotProduct(n, start)));
        }
    }
}

// Logs once when the faces do not come slot by slot as the faces per material say: the draw
// paths take each slot's faces as one run.
void CheckGrouping(const CDbMesh& d, const CMesh& m)
{
    // Without one material per face there is nothing to compare against. f walks the faces in the
    // order the slot counts lay them out: counts {2, 1} against materials {0, 1, 0} fail at face
    // 1, and the single return keeps it to one log line.
    if (d.m_FaceMaterials.size() < d.m_FaceCount)
        return;
    uint32_t f = 0;
    for (size_t j = 0; j < m.submeshFaceCounts.size(); ++j)
        for (uint16_t n = 0; n < m.submeshFaceCounts[j]; ++n, ++f)
            if (f < d.m_FaceCount && d.m_FaceMaterials[f] != j)
            {
                LogPrintf("Mesh %s: faces not grouped by material", d.m_Name.c_str());
                return;
            }
}

// Render vertices, corner normals and per-render-vertex normals; false when too many come out.
bool BuildRenderVertices(const CDbMesh& d, CMesh& m)
{
    // The record path takes R normal slots, R being the render-vertex count, which CheckRecord
    // proved available.
    const uint32_t C = d.m_CornerCount;
    std::vector<C3DVector> table;
    if (HasRenderTables(d))
    {
        CopyInto(m.cornerVertices, d.m_CornerRenderVertices, d.m_CornerRenderVertices.size());
        CopyInto(m.submeshVertexCounts, d.m_RenderVerticesPerMaterial, d.m_RenderVerticesPerMaterial.size());
        CopyInto(m.vertexPositions, d.m_RenderVertexPositions, d.m_RenderVertexPositions.size());
        CopyInto(m.vertexNormalSlots, d.m_RenderVertexNormals, d.m_RenderVertexPositions.size());
        table = d.m_NormalTable;
        // A slot past the table only writes a debug line here; such render vertices receive
        // (0,0,1) further down.
        for (uint16_t n : m.vertexNormalSlots)
            if (n >= table.size())
                DebugStream << "Error" << std::endl;
    }
    else if (!d.m_CornerNormals.empty())
    {
        CRenderVertexTables derived;
        // The slot count comes from submeshFaceCounts, so BuildRenderData must run before this.
        if (!DeriveRenderVertices(d, uint32_t(m.submeshFaceCounts.size()), derived))
            return false;
        CopyInto(m.cornerVertices, derived.cornerRenderVertices, derived.cornerRenderVertices.size());
        CopyInto(m.submeshVertexCounts, derived.perMaterial, derived.perMaterial.size());
        CopyInto(m.vertexPositions, derived.positions, derived.positions.size());
        CopyInto(m.vertexNormalSlots, derived.normals, derived.normals.size());
        table = std::move(derived.normalTable);
    }
    // The table is stored first; when render vertices exist it is swapped out below for one normal
    // per render vertex. With none, normals keep the table and normalCount stays 0.
    for (const C3DVector& n : table)
        m.normals.push_back(CMeshNormal{n.x, n.y, n.z, 0.0f});
    m.vertexCount = uint32_t(m.vertexPositions.size());
    if (m.vertexCount == 0)
        return true;

    m.flags |= MESH_LIT;
    m.cornerNormals.reserve(size_t(C) + 1);
    // A corner's normal slot is the slot of its render vertex; the list ends with 0xFFFF.
    for (uint32_t c = 0; c < C; ++c)
        m.cornerNormals.push_back(m.vertexNormalSlots[m.cornerVertices[c]]);
    m.cornerNormals.push_back(MESH_END_INDEX);
    AlignedArray<CMeshNormal> perVertex;
    perVertex.reserve(m.vertexCount);
    for (uint16_t slot : m.vertexNormalSlots)
        perVertex.push_back(slot < table.size() ? CMeshNormal{table[slot].x, table[slot].y, table[slot].z, 0.0f}
                                                : CMeshNormal{0.0f, 0.0f, 1.0f, 0.0f});
    // The swap leaves normals with exactly one entry per render vertex, so normalCount equals
    // vertexCount.
    m.normals.swap(perVertex);
    m.normalCount = uint32_t(m.normals.size());
    return true;
}

void BuildRenderData(const CDbMesh& d, CMesh& m)
{
    m.flags |= MESH_RENDER_DATA;
    // The record's texture coordinates are copied whole, and MESH_TEXCOORDS is set only when there
    // are some.
    CopyInto(m.texCoords, d.m_TexCoords1, d.m_TexCoords1.size());
    if (!m.texCoords.empty())
        m.flags |= MESH_TEXCOORDS;
    m.frameNames = d.m_FrameNames;
    CopyInto(m.frameSlots, d.m_FrameSlots, d.m_FrameSlots.size());
    if (!d.m_FacesPerMaterial.empty())
        CopyInto(m.submeshFaceCounts, d.m_FacesPerMaterial, d.m_FacesPerMaterial.size());
    else
    {
        // Counted per face from the material names: materials {0, 2, 0} with 3 names give {2, 0,
        // 1}. CheckRecord's exact total guarantees each face material is below the name count, so
        // the increment stays in range.
        m.submeshFaceCounts.assign(d.m_MaterialNames.size(), 0);
        for (uint32_t f = 0; f < d.m_FaceCount; ++f)
            ++m.submeshFaceCounts[d.m_FaceMaterials[f]];
    }
    CheckGrouping(d, m);
}

// Checks the planes as built: face planes computed from vertices, and every edge plane, including
// derived ones.
std::string CheckBuilt(const CMesh& m)
{
    for (uint32_t f = 0; f < m.faceCount; ++f)
        if (!Finite(m.facePlanes[f]))
            return "face plane " + std::to_string(f) + " is not finite";
    for (size_t e = 0; e < m.edgePlanes.size(); ++e)
        if (!Finite(m.edgePlanes[e]))
            return "edge plane " + std::to_string(e) + " is not finite";
    return "";
}
} // namespace

// Destroying and reconstructing in place returns every member to its default initialiser and frees
// every array.
void CMesh::Clear()
{
    this->~CMesh();
    new (this) CMesh();
}

// The counts leave out the end markers: the 0xFFFF index and the marker plane are dropped, and an
// empty array gives 0. Edge planes have no marker, and the group counts stay empty until vertices
// are bound to frames.
CMeshGeometry CMesh::Geometry() const
{
    CMeshGeometry g;
    g.m_pVertices = positions.data();
    g.m_VertexCount = positionCount;
    g.m_pFaceIndices = faceIndices.data();
    g.m_IndexCount = faceIndices.empty() ? 0 : faceIndices.size() - 1;
    g.m_FaceCount = faceCount;
    g.m_pFacePlanes = facePlanes.data();
    g.m_FacePlaneCount = facePlanes.empty() ? 0 : facePlanes.size() - 1;
    g.m_pEdgePlanes = edgePlanes.data();
    g.m_EdgePlaneCount = edgePlanes.size();
    g.m_pGroupCounts = framePositionCounts.data();
    g.m_GroupCount = framePositionCounts.size();
    return g;
}

bool BuildMesh(const CDbMesh& d, CMesh& m, uint32_t buildFlags, std::string* reason)
{
    // Clearing first means that a mesh which was filled before keeps nothing of its old data,
    // whether this build succeeds or fails.
    m.Clear();
    std::string cause = CheckRecord(d, buildFlags);
    if (cause.empty())
    {
        m.name = d.m_Name;
        m.bounds = d.m_Box;
        m.positionCount = d.m_VertexCount;
        m.faceCount = d.m_FaceCount;
        m.indexCount = d.m_CornerCount;

        // The record may hold more vertices than its count; only the counted ones are copied,
        // followed by the marker vector.
        m.positions.reserve(size_t(m.positionCount) + 1);
        m.positions.assign(d.m_Vertices.begin(), d.m_Vertices.begin() + m.positionCount);
        m.positions.push_back(MarkerVector());
        m.faceIndices.reserve(size_t(m.indexCount) + 1);
        m.faceIndices.assign(d.m_FaceIndices.begin(), d.m_FaceIndices.begin() + m.indexCount);
        m.faceIndices.push_back(MESH_END_INDEX);
        CopyInto(m.arrayB, d.m_ArrayB, d.m_ArrayB.size());
        BuildPlanes(d, m);

        // A corner whose colour is exactly 0xFF0000 marks its vertex. Several such corners can
        // mark the same vertex, which changes nothing.
        if ((buildFlags & MESH_BUILD_MARKS) && !d.m_CornerColors.empty())
        {
            m.positionFlags.assign(m.positionCount, 0);
            for (uint32_t c = 0; c < m.indexCount; ++c)
                if (d.m_CornerColors[c] == 0xFF0000u)
                    m.positionFlags[d.m_FaceIndices[c]] = 1;
        }
        if (buildFlags & MESH_BUILD_COLLISION)
            BuildCollisionData(d, m);
        if (buildFlags & MESH_BUILD_RENDER)
        {
            BuildRenderData(d, m);
            if (!BuildRenderVertices(d, m))
                cause = "more than 65535 render vertices";
        }
        // Only a mesh that is still accepted is checked for non-finite derived planes.
        if (cause.empty())
            cause = CheckBuilt(m);
    }
    // On refusal the log line, the reason and a second Clear leave no partly built arrays behind.
    if (!cause.empty())
    {
        LogPrintf("Mesh %s refused: %s", d.m_Name.c_str(), cause.c_str());
        if (reason)
            *reason = cause;
        m.Clear();
        return false;
    }
    // The box matrices and the four-wide blocks are made only for an accepted mesh, after every
    // array is final.
    m.submeshCount = uint32_t(m.submeshFaceCounts.size());
    m.ComputeBoxMatrices();
    m.PackVertexBlocks();
    m.PackPlaneBlocks();
    return true;
}

// h[i] is axis i scaled by its half length. With centre (1,2,3) and axis 0 = (1,0,0) at half
// length 2, h[0] = (2,0,0) and boundsSoa row 0 begins (1, 2).
void CMesh::ComputeBoxMatrices()
{
    const C3DVector& c = bounds.m_Center;
    C3DVector h[3];
    for (int i = 0; i < 3; ++i)
        bounds.m_Axis[i].ScaleTo(h[i], bounds.m_HalfLength[i]);
    const float* centre = &c.x;
    for (int row = 0; row < 3; ++row)
    {
        boundsSoa[row][0] = centre[row];
        for (int i = 0; i < 3; ++i)
            boundsSoa[row][i + 1] = (&h[i].x)[row];
    }
    // The fourth float of each boundsAos row is left as it was, which is zero after Clear.
    for (int i = 0; i < 3; ++i)
    {
        boundsAos[i][0] = h[i].x;
        boundsAos[i][1] = h[i].y;
        boundsAos[i][2] = h[i].z;
    }
    boundsAos[3][0] = c.x;
    boundsAos[3][1] = c.y;
    boundsAos[3][2] = c.z;
}

// Lane k of block j holds vertex 4j + k, and lanes past the end repeat the last vertex. For V = 5
// there are 2 filled blocks, the marker sits in block 2, and 9 blocks are allocated.
void CMesh::PackVertexBlocks()
{
    const uint32_t V = positionCount;
    positionsSoa.assign(((size_t(V) + 7) & ~size_t(7)) + 1, CPositionBlock{});
    const size_t filled = (size_t(V) + 3) / 4;
    for (size_t j = 0; j < filled; ++j)
        for (size_t k = 0; k < 4; ++k)
        {
            const C3DVector& p = positions[std::min<size_t>(4 * j + k, V - 1)];
            positionsSoa[j].x[k] = p.x;
            positionsSoa[j].y[k] = p.y;
            positionsSoa[j].z[k] = p.z;
        }
    size_t end = filled;
    // An odd count of filled blocks gets one more block holding vertex 0 in every lane, so data
    // blocks come in pairs: V = 9 fills 3 blocks, pads block 3 and puts the marker in block 4.
    if (filled % 2)
    {
        for (size_t k = 0; k < 4; ++k)
        {
            positionsSoa[end].x[k] = positions[0].x;
            positionsSoa[end].y[k] = positions[0].y;
            positionsSoa[end].z[k] = positions[0].z;
        }
        ++end;
    }
    // Only x lane 0 of the marker block carries the end word; the other lanes stay zero from the
    // assign.
    std::memcpy(&positionsSoa[end].x[0], &MESH_END_WORD, 4);
}

void CMesh::PackPlaneBlocks()
{
    const uint32_t F = faceCount;
    // For F = 5 there are 8 + 1 blocks: 2 are filled, and block 2 carries the marker.
    facePlanesSoa.assign(((size_t(F) + 3) & ~size_t(3)) + 1, CPlaneBlock{});
    const size_t filled = (size_t(F) + 3) / 4;
    for (size_t j = 0; j < filled; ++j)
        for (size_t k = 0; k < 4; ++k)
        {
            const size_t f = 4 * j + k;
            const CPlane& p = facePlanes[std::min<size_t>(f, F - 1)];
            facePlanesSoa[j].x[k] = p.m_Normal.x;
            facePlanesSoa[j].y[k] = p.m_Normal.y;
            facePlanesSoa[j].z[k] = p.m_Normal.z;
            // Filler lanes copy the last face's normal with the largest float as their distance,
            // so they hold no plane of any real face.
            facePlanesSoa[j].d[k] = f < F ? p.m_D : FLT_MAX;
        }
    std::memcpy(&facePlanesSoa[filled].x[0], &MESH_END_WORD, 4);
}
