// The arrays of a mesh that the collision tree, the mesh-face contact tests and the mesh bounding box read,
// borrowed from the mesh that owns them (a scene file's mesh record or a collision mesh). Nothing is
// copied or written. Every face and vertex index is checked against these sizes before use: a face whose
// indices or planes are missing, or whose indices name no vertex, takes no part.
#pragma once
#include "math3d/Primitives.h"

#include <cstddef>
#include <cstdint>

struct CMeshGeometry
{
    const C3DVector* m_pVertices = nullptr;
    size_t m_VertexCount = 0;
    // Three vertex indices per face: face f uses idx[3f], idx[3f + 1], idx[3f + 2].
    const uint16_t* m_pFaceIndices = nullptr;
    size_t m_IndexCount = 0;
    // The face count the mesh gives; faces beyond the index array are not used.
    uint32_t m_FaceCount = 0;
    // One plane per face: unit normal to the front of the face, N.X = d on it.
    const CPlane* m_pFacePlanes = nullptr;
    size_t m_FacePlaneCount = 0;
    // Three planes per face, edge i running from idx[3f + i] to idx[3f + (i + 1) mod 3], with the points
    // of the face on their inner side.
    const CPlane* m_pEdgePlanes = nullptr;
    size_t m_EdgePlaneCount = 0;
    // Vertex counts of the vertex groups, one group after another in the vertex array.
    const uint16_t* m_pGroupCounts = nullptr;
    size_t m_GroupCount = 0;

    // Whether face f has its three indices and each names a vertex.
    bool HasFace(uint32_t f) const
    {
        if (f >= m_FaceCount || 3 * static_cast<size_t>(f) + 2 >= m_IndexCount || !m_pFaceIndices)
            return false;
        const uint16_t* idx = m_pFaceIndices + 3 * static_cast<size_t>(f);
        return idx[0] < m_VertexCount && idx[1] < m_VertexCount && idx[2] < m_VertexCount && m_pVertices;
    }
    // Whether face f also has its face plane and its three edge planes.
    bool HasFacePlanes(uint32_t f) const
    {
        return HasFace(f) && m_pFacePlanes && f < m_FacePlaneCount && m_pEdgePlanes &&
               3 * static_cast<size_t>(f) + 2 < m_EdgePlaneCount;
    }
    // Vertex i of face f (0 to 2); only for a face that HasFace.
    const C3DVector& FaceVertex(uint32_t f, int i) const { return m_pVertices[m_pFaceIndices[3 * size_t(f) + i]]; }
};
