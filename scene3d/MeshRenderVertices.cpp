// The render vertices of a mesh record, and the two operations that move a mesh's vertices
// between frames.
#include "scene3d/Mesh.h"

#include <algorithm>

namespace
{
// Normals merge when the squared length of their difference is at most this value, so up to a
// distance of about 0.0316. For example, (0,0,1) and (0,0.03,1) differ by 0.0009 squared and share
// one entry.
constexpr float kSameNormal = 0.001f;

// One render vertex candidate of a vertex: a normal and the corners that carry it, with the
// material slot of each corner's face.
struct SplitEntry
{
    uint16_t vertex = 0;
    // Row in out.normalTable. It is set on the first run that uses this entry, so an entry that
    // spans several slots adds its normal only once.
    uint16_t normalIndex = MESH_END_INDEX; // none yet
    C3DVector normal;
    // The sort uses a stable order on slot alone, so the corners within one slot stay in ascending
    // corner order.
    std::vector<std::pair<uint16_t, uint16_t>> corners; // (slot, corner), sorted by slot later
};

bool SameNormal(const C3DVector& a, const C3DVector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz <= kSameNormal;
}
} // namespace

// Each vertex splits into one entry per distinct normal among its corners, and each entry splits
// again into one render vertex per material slot it touches. Render vertices are numbered slot by
// slot, so perMaterial holds consecutive counts. Returns false as soon as MESH_MAX_COUNT render
// vertices exist, with out left partly filled.
bool DeriveRenderVertices(const CDbMesh& d, uint32_t slotCount, CRenderVertexTables& out)
{
    const uint32_t V = d.m_VertexCount, F = d.m_FaceCount;
    out = CRenderVertexTables();

    // The (face, corner) pairs of each vertex, face by face.
    std::vector<std::vector<uint16_t>> cornersOf(V);
    // Corner c belongs to face c / 3. Because c rises, each vertex's list and the entries built
    // from it follow face order.
    for (uint32_t c = 0; c < 3 * F; ++c)
        cornersOf[d.m_FaceIndices[c]].push_back(uint16_t(c));

    // Each vertex's split entries, by normal.
    std::vector<SplitEntry> entries;
    for (uint32_t v = 0; v < V; ++v)
    {
        // The search starts at this vertex's own entries, so two vertices never share an entry
        // even when their normals are equal.
        const size_t first = entries.size();
        for (uint16_t c : cornersOf[v])
        {
            const C3DVector& n = d.m_CornerNormals[c];
            const uint16_t slot = d.m_FaceMaterials[c / 3];
            // Each corner is compared with the normal that created the entry, not with an average.
            // A chain of normals that are each close to the next can therefore still split.
            auto it = std::find_if(entries.begin() + first, entries.end(),
                                   [&](const SplitEntry& e) { return SameNormal(e.normal, n); });
            if (it == entries.end())
            {
                entries.push_back(SplitEntry{uint16_t(v), MESH_END_INDEX, n, {}});
                // it still points at end(), so it is moved to the entry just added.
                it = entries.end() - 1;
            }
            it->corners.emplace_back(slot, c);
        }
    }

    // Per slot, the entries that have corners in it, in vertex and entry order.
    struct Run
    {
        uint32_t entry, begin, end;
    };
    std::vector<std::vector<Run>> runs(slotCount);
    for (uint32_t e = 0; e < entries.size(); ++e)
    {
        auto& corners = entries[e].corners;
        std::stable_sort(corners.begin(), corners.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // Walks groups of equal slot [i, j). For example, (0,5),(1,8),(0,9) sorts to
        // (0,5),(0,9),(1,8), which gives run {e,0,2} in slot 0 and run {e,2,3} in slot 1.
        for (uint32_t i = 0; i < corners.size();)
        {
            uint32_t j = i;
            while (j < corners.size() && corners[j].first == corners[i].first)
                ++j;
            // A slot at or past slotCount gets no run, so its corners keep render vertex 0.
            if (corners[i].first < slotCount)
                runs[corners[i].first].push_back(Run{e, i, j});
            i = j;
        }
    }

    out.cornerRenderVertices.assign(d.m_CornerCount, 0);
    for (uint32_t m = 0; m < slotCount; ++m)
    {
        const size_t before = out.positions.size();
        for (const Run& run : runs[m])
        {
            SplitEntry& e = entries[run.entry];
            // The check comes before the push, so positions never grows past MESH_MAX_COUNT.
            if (out.positions.size() >= MESH_MAX_COUNT)
                return false;
            if (e.normalIndex == MESH_END_INDEX)
            {
                e.normalIndex = uint16_t(out.normalTable.size());
                out.normalTable.push_back(e.normal);
            }
            const uint16_t number = uint16_t(out.positions.size());
            out.positions.push_back(e.vertex);
            out.normals.push_back(e.normalIndex);
            for (uint32_t i = run.begin; i < run.end; ++i)
                out.cornerRenderVertices[e.corners[i].second] = number;
        }
        // A count is pushed for every slot, including 0 for an empty slot, so on success
        // perMaterial has slotCount entries.
        out.perMaterial.push_back(uint16_t(out.positions.size() - before));
    }
    return true;
}

namespace
{
// p from the space of frame g into world space.
C3DVector ToWorld(CFrame& g, const C3DVector& p)
{
    // The world transform is refreshed before it is read. Then scale, rotation and translation are
    // applied in that order.
    g.UpdateWorld();
    C3DVector scaled, rotated, out;
    p.ScaleTo(scaled, g.m_WorldScale);
    RotateVector(rotated, g.m_WorldOrientation, scaled);
    return rotated.Add(out, g.m_WorldPosition);
}

// A world point into the space of frame g.
C3DVector FromWorld(CFrame& g, const C3DVector& w)
{
    // This undoes ToWorld in reverse order: subtract the position, inverse-rotate, then divide by
    // the single scale factor.
    g.UpdateWorld();
    C3DVector local, rotated, out;
    w.Subtract(local, g.m_WorldPosition);
    InverseRotateVector(rotated, g.m_WorldOrientation, local);
    return rotated.ScaleTo(out, 1.0f / g.m_WorldScale);
}
} // namespace

// Vertices with bit 0 of positionFlags set are moved from frame's space into its parent's space,
// or into RootFrame's when there is no parent, so their world positions stay put. MESH_MARKS_MOVED
// makes a second call return at once.
void CMesh::MoveMarkedVertices(CFrame& frame)
{
    if (positionFlags.empty() || (flags & MESH_MARKS_MOVED))
        return;
    CFrame* parent = frame.GetParent() ? frame.GetParent() : RootFrame;
    for (uint32_t v = 0; v < positionCount && v < positionFlags.size(); ++v)
        if (positionFlags[v] & 1)
            positions[v] = FromWorld(*parent, ToWorld(frame, positions[v]));
    flags |= MESH_MARKS_MOVED | MESH_MOVED_VERTICES;
}

// frameSlots first index frameNames. Each name is mapped to the first node with the same name,
// each vertex is moved into its node's space, and the vertices are then regrouped node by node.
// Face indices and vertexPositions are remapped to the new order.
void CMesh::BindVerticesToFrames(const std::vector<std::pair<std::string, CFrame*>>& nodes, CFrame& frame)
{
    if (nodes.empty() || frameSlots.empty())
        return;
    std::vector<uint8_t> position(frameNames.size(), 0);
    for (size_t k = 0; k < frameNames.size(); ++k)
        for (size_t j = 0; j < nodes.size(); ++j)
            if (nodes[j].first == frameNames[k])
            {
                // Slots are one byte, so a match at index 300 is stored as 255 and binds to node
                // 255.
                position[k] = uint8_t(std::min<size_t>(j, 255));
                break;
            }
    const uint32_t V = std::min<uint32_t>(positionCount, uint32_t(frameSlots.size()));
    for (uint32_t v = 0; v < V; ++v)
    {
        // A name index past frameNames, or a name that matches no node, yields slot 0, which is
        // the first node.
        const uint8_t slot = frameSlots[v] < position.size() ? position[frameSlots[v]] : 0;
        frameSlots[v] = slot;
        CFrame* target = slot < nodes.size() ? nodes[slot].second : RootFrame;
        positions[v] = FromWorld(*target, ToWorld(frame, positions[v]));
    }
    // Regroup node by node.
    std::vector<uint16_t> newIndex(positionCount, 0);
    AlignedArray<C3DVector> regrouped;
    AlignedArray<uint8_t> slots;
    framePositionCounts.clear();
    // The outer loop runs over nodes, so within a node vertices keep their old order. For example,
    // slots [1,0,1] give the order v1,v0,v2, newIndex [1,0,2] and counts [1,2].
    for (size_t j = 0; j < nodes.size(); ++j)
    {
        uint16_t count = 0;
        for (uint32_t v = 0; v < V; ++v)
            if (frameSlots[v] == j)
            {
                newIndex[v] = uint16_t(regrouped.size());
                regrouped.push_back(positions[v]);
                slots.push_back(uint8_t(j));
                ++count;
            }
        framePositionCounts.push_back(count);
    }
    positions.swap(regrouped);
    frameSlots.swap(slots);
    // Indices at or past newIndex.size() are left unchanged.
    for (uint32_t c = 0; c < indexCount && c < faceIndices.size(); ++c)
        if (faceIndices[c] < newIndex.size())
            faceIndices[c] = newIndex[faceIndices[c]];
    for (uint16_t& p : vertexPositions)
        if (p < newIndex.size())
            p = newIndex[p];
    // From here on, frameSlots hold node positions rather than name indices.
    frameNames.clear();
}
