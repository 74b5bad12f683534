// Compaction of a .db scene for saving: derived mesh tables in, derivable ones out, unreferenced
// vertices dropped, spline tangents of the animation keys computed, plain keys on request.
#include "scene3d/DbScene.h"
#include "scene3d/Mesh.h"

#include <cmath>

namespace
{
// True when the per-corner render vertex table is absent but corner normals exist, so compaction
// has to build the render vertex tables from the normals.
bool DerivesRenderVertices(const CDbMesh& d)
{
    return d.m_CornerRenderVertices.empty() && !d.m_CornerNormals.empty();
}

// The vector API fills an out parameter; these wrappers return values so the tangent formulas can
// nest.
C3DVector Scaled(const C3DVector& v, float s)
{
    C3DVector out;
    return v.ScaleTo(out, s);
}

C3DVector Sum(const C3DVector& a, const C3DVector& b)
{
    C3DVector out;
    return a.Add(out, b);
}

C3DVector Difference(const C3DVector& a, const C3DVector& b)
{
    C3DVector out;
    return a.Subtract(out, b);
}

// Quaternion logs are scaled and summed as plain four-component vectors, w included.
CQuaternion ScaledLog(const CQuaternion& q, float s) { return CQuaternion().Set(q.x * s, q.y * s, q.z * s, q.w * s); }

CQuaternion AddLogs(const CQuaternion& a, const CQuaternion& b)
{
    return CQuaternion().Set(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}

// The time factors of key i of n keys with the given times.
struct TimeFactors
{
    float in, out;
};

// Weighs key i by its spacing in time against the average of its two intervals. Times 0, 10 and 30
// give s = 15, in = 10 / 15 ≈ 0.67 and out = 20 / 15 ≈ 1.33; evenly spaced keys give 1 and 1. The
// first key gets in 2 and out 0, the last in 0 and out 2.
template <typename Key> TimeFactors Factors(const std::vector<Key>& keys, size_t i)
{
    const size_t n = keys.size();
    if (i == 0)
        return {2.0f, 0.0f};
    if (i == n - 1)
        return {0.0f, 2.0f};
    const float before = float(keys[i - 1].m_Time), here = float(keys[i].m_Time), after = float(keys[i + 1].m_Time);
    const float s = (after - before) * 0.5f;
    // Neighbours at one time would divide by zero: such a key weighs both sides alike.
    if (s == 0.0f)
        return {1.0f, 1.0f};
    return {(here - before) / s, (after - here) / s};
}

// Computes tension, continuity and bias tangents. With all three at 0 and evenly spaced times, a
// middle key's tangents are both (p[i+1] - p[i-1]) / 2. An end key gets only the tangent toward
// its neighbour, which is twice the difference when the parameters are 0. Fewer than two keys
// leave the list unchanged.
void PositionTangents(std::vector<CDbPositionKey>& keys)
{
    const size_t n = keys.size();
    if (n < 2)
        return;
    for (size_t i = 0; i < n; ++i)
    {
        CDbPositionKey& k = keys[i];
        const float c = k.m_Params.m_Continuity, b = k.m_Params.m_Bias, t = k.m_Params.m_Tension;
        const float ac = std::fabs(c);
        if (i == 0)
        {
            k.m_OutTangent = Scaled(Difference(keys[1].m_Position, keys[0].m_Position),
                                    (2.0f - ac) * (1.0f - t) * (1.0f - c) * (1.0f - b));
            continue;
        }
        if (i == n - 1)
        {
            k.m_InTangent = Scaled(Difference(keys[i].m_Position, keys[i - 1].m_Position),
                                   (2.0f - ac) * (1.0f - t) * (1.0f - c) * (1.0f + b));
            continue;
        }
        const TimeFactors g = Factors(keys, i);
        // |c| blends the time factor toward 1: with continuity 0 the weight is the factor alone,
        // and with |c| of 1 it is 1.
        const float aIn = g.in + ac - ac * g.in, aOut = g.out + ac - ac * g.out;
        const C3DVector d1 = Difference(keys[i].m_Position, keys[i - 1].m_Position);
        const C3DVector d2 = Difference(keys[i + 1].m_Position, keys[i].m_Position);
        k.m_InTangent = Scaled(Sum(Scaled(d1, (1.0f - t) * (1.0f - c) * (1.0f + b)),
                                   Scaled(d2, (1.0f - t) * (1.0f + c) * (1.0f - b))),
                               0.5f * aIn);
        k.m_OutTangent = Scaled(Sum(Scaled(d1, (1.0f - t) * (1.0f + c) * (1.0f + b)),
                                    Scaled(d2, (1.0f - t) * (1.0f - c) * (1.0f - b))),
                                0.5f * aOut);
    }
}

// Log of the relative quaternion between the two rotations, as ConjugateMultiply forms it: a
// difference in rotation space.
CQuaternion LogTo(const CQuaternion& from, const CQuaternion& to)
{
    CQuaternion relative, log;
    from.ConjugateMultiply(relative, to);
    return QuaternionLog(log, relative);
}

// Applies the same parameters as for positions to the logs of the rotations toward each neighbour;
// an end key uses its one neighbour's log on both sides. Each tangent is the key's rotation times
// exp(-0.5 * (ka * lp + kb * ln)). Fewer than two keys leave the list unchanged.
void RotationTangents(std::vector<CDbRotationKey>& keys)
{
    const size_t n = keys.size();
    if (n < 2)
        return;
    for (size_t i = 0; i < n; ++i)
    {
        CDbRotationKey& k = keys[i];
        const float c = k.m_Params.m_Continuity, b = k.m_Params.m_Bias, t = k.m_Params.m_Tension;
        const float ac = std::fabs(c);
        const bool middle = i > 0 && i < n - 1;
        CQuaternion lp = i > 0 ? LogTo(k.m_Rotation, keys[i - 1].m_Rotation) : CQuaternion();
        CQuaternion ln = i < n - 1 ? LogTo(k.m_Rotation, keys[i + 1].m_Rotation) : CQuaternion();
        if (i == 0)
            lp = ln;
        if (i == n - 1)
            ln = lp;
        const TimeFactors g = Factors(keys, i);
        const float aIn = g.in + ac - ac * g.in, aOut = g.out + ac - ac * g.out;
        float k1 = 0.5f * aIn * (1.0f - t) * (1.0f - c) * (1.0f + b);
        const float k2 = 0.5f * aIn * (1.0f - t) * (1.0f + c) * (1.0f - b);
        const float k3 = 0.5f * aOut * (1.0f - t) * (1.0f + c) * (1.0f + b);
        float k4 = 0.5f * aOut * (1.0f - t) * (1.0f - c) * (1.0f - b);
        // Middle keys use 1 - k for the weight on the log toward the previous key in the in
        // tangent, and on the log toward the next key in the out tangent.
        if (middle)
        {
            k1 = 1.0f - k1;
            k4 = 1.0f - k4;
        }
        CQuaternion e;
        QuaternionExp(e, ScaledLog(AddLogs(ScaledLog(lp, k1), ScaledLog(ln, k2)), -0.5f));
        k.m_Rotation.Multiply(k.m_InTangent, e);
        QuaternionExp(e, ScaledLog(AddLogs(ScaledLog(lp, k3), ScaledLog(ln, k4)), -0.5f));
        k.m_Rotation.Multiply(k.m_OutTangent, e);
    }
}

// The material slot count as CompactDbMesh sees it after its first step, which fills an empty
// faces-per-material table with one entry per material name.
size_t SlotCountAfterFirstStep(const CDbMesh& d)
{
    return d.m_FacesPerMaterial.empty() ? d.m_MaterialNames.size() : d.m_FacesPerMaterial.size();
}
} // namespace

// Checks every index CompactDbMesh reads before anything is changed. Answers the first problem
// found as text, or an empty string when the mesh can be compacted.
std::string CheckDbMeshCompaction(const CDbMesh& d)
{
    const uint32_t V = d.m_VertexCount, F = d.m_FaceCount, C = d.m_CornerCount;
    if (V > MESH_MAX_COUNT || C > MESH_MAX_COUNT)
        return "more than 65535 vertices or corners";
    if (d.m_Vertices.size() < V)
        return "fewer vertices than its vertex count";
    // There are three corners per face, so 2 faces need at least 6; the product is taken in 64
    // bits so a huge face count cannot wrap.
    if (d.m_FaceIndices.size() < C || uint64_t(C) < 3 * uint64_t(F))
        return "fewer face indices than corners";
    // Each corner's vertex index must be below V, since compaction indexes its renumbering table
    // with it.
    for (uint32_t c = 0; c < C; ++c)
        if (d.m_FaceIndices[c] >= V)
            return "face index " + std::to_string(c) + " names no vertex";
    const size_t slots = SlotCountAfterFirstStep(d);
    if (slots > MESH_MAX_COUNT)
        return "more than 65535 material slots";
    const bool counts = d.m_FacesPerMaterial.empty() && slots > 0;
    // Face materials are read when counting faces per material or when deriving render vertices.
    if ((counts || DerivesRenderVertices(d)) && d.m_FaceMaterials.size() < F)
        return "fewer face materials than faces";
    if (DerivesRenderVertices(d))
    {
        if (d.m_CornerNormals.size() < C)
            return "fewer corner normals than corners";
        for (uint32_t f = 0; f < F; ++f)
            if (d.m_FaceMaterials[f] >= slots)
                return "face " + std::to_string(f) + " names no material slot";
        // The tables are built here only to see that they stay within 65535 render vertices, then
        // discarded; CompactDbMesh builds them again.
        CRenderVertexTables tables;
        if (!DeriveRenderVertices(d, uint32_t(slots), tables))
            return "more than 65535 render vertices";
    }
    else
    {
        // Without derivation, the stored render vertex positions are renumbered as they stand, so
        // each must name a vertex that some face uses; any other vertex is dropped and gets no new
        // number.
        std::vector<bool> referenced(V, false);
        for (uint32_t c = 0; c < C; ++c)
            referenced[d.m_FaceIndices[c]] = true;
        for (size_t r = 0; r < d.m_RenderVertexPositions.size(); ++r)
            if (d.m_RenderVertexPositions[r] >= V || !referenced[d.m_RenderVertexPositions[r]])
                return "render vertex " + std::to_string(r) + " names no vertex of a face";
    }
    // Frame slots are either absent or one per vertex, since they are compacted in step with the
    // vertices.
    if (!d.m_FrameSlots.empty() && d.m_FrameSlots.size() < V)
        return "fewer frame slots than vertices";
    return "";
}

// Expects a mesh that CheckDbMeshCompaction accepted. Faces naming no slot are not counted.
void CompactDbMesh(CDbMesh& d)
{
    const uint32_t V = d.m_VertexCount, F = d.m_FaceCount, C = d.m_CornerCount;
    if (d.m_FacesPerMaterial.empty())
    {
        d.m_FacesPerMaterial.assign(d.m_MaterialNames.size(), 0);
        for (uint32_t f = 0; f < F && f < d.m_FaceMaterials.size(); ++f)
            if (d.m_FaceMaterials[f] < d.m_FacesPerMaterial.size())
                ++d.m_FacesPerMaterial[d.m_FaceMaterials[f]];
    }
    // The derived tables replace the corner normals they were built from.
    if (DerivesRenderVertices(d))
    {
        CRenderVertexTables tables;
        DeriveRenderVertices(d, uint32_t(d.m_FacesPerMaterial.size()), tables);
        d.m_CornerRenderVertices = std::move(tables.cornerRenderVertices);
        d.m_RenderVerticesPerMaterial = std::move(tables.perMaterial);
        d.m_RenderVertexPositions = std::move(tables.positions);
        d.m_RenderVertexNormals = std::move(tables.normals);
        d.m_NormalTable = std::move(tables.normalTable);
        d.m_CornerNormals.clear();
    }

    // Drop the vertices that no face names, renumbering what names the others.
    std::vector<uint16_t> renumbered(V, MESH_END_INDEX);
    // Referenced vertices are marked 0, then numbered in their old order. With four vertices and
    // faces naming 0, 2 and 3, those become 0, 1 and 2, and vertex 1 keeps MESH_END_INDEX. Marking
    // with 0 works because each vertex's mark is read before any later vertex is numbered.
    for (uint32_t c = 0; c < C; ++c)
        renumbered[d.m_FaceIndices[c]] = 0;
    std::vector<C3DVector> vertices;
    std::vector<uint8_t> slots;
    for (uint32_t v = 0; v < V; ++v)
        if (renumbered[v] == 0)
        {
            renumbered[v] = uint16_t(vertices.size());
            vertices.push_back(d.m_Vertices[v]);
            if (!d.m_FrameSlots.empty())
                slots.push_back(d.m_FrameSlots[v]);
        }
    // Entries at or above V are left unchanged.
    for (uint16_t& index : d.m_FaceIndices)
        if (index < V)
            index = renumbered[index];
    for (uint16_t& position : d.m_RenderVertexPositions)
        position = renumbered[position];
    d.m_Vertices = std::move(vertices);
    if (!d.m_FrameSlots.empty())
        d.m_FrameSlots = std::move(slots);
    // The vertex count follows the kept vertices.
    d.m_VertexCount = uint32_t(d.m_Vertices.size());
}

// Runs after CompactDbMesh, which still reads the face materials and corner normals this removes.
void StripDbMesh(CDbMesh& d)
{
    d.m_FacePlanes.clear();
    d.m_EdgePlanes.clear();
    d.m_FaceMaterials.clear();
    d.m_CornerNormals.clear();
}

void ComputeDbKeyTangents(CDbAnimation& a)
{
    PositionTangents(a.m_PositionKeys);
    RotationTangents(a.m_RotationKeys);
}

// Keeps only each key's time and value. The spline lists, with their tangents and parameters, are
// emptied, so only the plain lists remain.
void ConvertDbKeysToPlain(CDbAnimation& a)
{
    a.m_PlainRotationKeys.clear();
    for (const CDbRotationKey& k : a.m_RotationKeys)
        a.m_PlainRotationKeys.push_back(CDbPlainRotationKey{k.m_Time, k.m_Rotation});
    a.m_PlainPositionKeys.clear();
    for (const CDbPositionKey& k : a.m_PositionKeys)
        a.m_PlainPositionKeys.push_back(CDbPlainVectorKey{k.m_Time, k.m_Position});
    a.m_PlainScaleKeys.clear();
    for (const CDbScaleKey& k : a.m_ScaleKeys)
        a.m_PlainScaleKeys.push_back(CDbPlainVectorKey{k.m_Time, k.m_Scale});
    a.m_RotationKeys.clear();
    a.m_PositionKeys.clear();
    a.m_ScaleKeys.clear();
}

// Every mesh is checked before any is changed, so a failing scene is left as it was, with "mesh
// <name>: <cause>" in reason when one is given. Meshes are then compacted and stripped, tangents
// are computed for every animation, plain keys are made when COMPACT_PLAIN_KEYS is set, and the
// version becomes DB_VERSION.
bool CDbScene::Compact(uint32_t options, std::string* reason)
{
    for (const auto& [name, mesh] : m_Meshes)
    {
        const std::string cause = CheckDbMeshCompaction(mesh);
        if (!cause.empty())
        {
            if (reason)
                *reason = "mesh " + name + ": " + cause;
            return false;
        }
    }
    for (auto& [name, mesh] : m_Meshes)
    {
        CompactDbMesh(mesh);
        StripDbMesh(mesh);
    }
    for (auto& [name, animation] : m_Animations)
        ComputeDbKeyTangents(animation);
    if (options & COMPACT_PLAIN_KEYS)
        for (auto& [name, animation] : m_Animations)
            ConvertDbKeysToPlain(animation);
    m_Version = DB_VERSION;
    return true;
}

void CDbScene::Save(std::ostream& out) const { WriteDbScene(out, *this); }
