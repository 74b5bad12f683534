// The runtime mesh built from a .db mesh record: the geometry that the mesh renderers draw and the
// collision tests walk.
//
// BuildMesh copies the record's arrays with their end markers, derives the face and edge planes,
// the faces per material and the render vertices (one per vertex, normal and material slot), and
// packs the vertices and the face planes four wide for the processor-specific routines. Its flags
// choose what is built: MESH_BUILD_COLLISION the face materials and edge planes, MESH_BUILD_RENDER
// the texture coordinates, frame data, faces per material and render vertices, MESH_BUILD_MARKS
// the vertex marks.
//
// The fields carry the names under which the geometry stage reads them; the comment of each gives
// what it holds. Every array comes from the 64-byte-aligned allocator. The renderers hold indices in
// 16 bits and stop at 0xFFFFFFFF words and 0xFFFF indices, so a record whose data would be read
// outside its arrays, whose counts pass 65535, or whose positions, planes or normals are not finite
// is refused: BuildMesh answers false, logs a line naming the mesh and the cause, and the mesh is
// left empty.
#pragma once
#include "math3d/AlignedArray.h"
#include "math3d/CollisionTree.h"
#include "math3d/Frame.h"
#include "math3d/Math3D.h"
#include "math3d/MeshGeometry.h"
#include "math3d/Primitives.h"
#include "scene3d/DbScene.h"

#include <cstdint>
#include <string>
#include <vector>

// What BuildMesh builds.
enum : uint32_t
{
    MESH_BUILD_COLLISION = 0x1,
    MESH_BUILD_RENDER = 0x2,
    MESH_BUILD_MARKS = 0x10,
};

// Mesh flags.
enum : uint32_t
{
    MESH_COLLISION_DATA = 0x1,
    MESH_RENDER_DATA = 0x2,
    MESH_MOVED_VERTICES = 0x10, // some positions follow the parent frame: drawn as deformable
    MESH_LIT = 0x20,            // render vertices present
    MESH_TEXCOORDS = 0x100,     // the mesh has its own texture coordinates
    MESH_MARKS_MOVED = 0x10000000,
};

// The end marker of the position, plane and block arrays: a first 32-bit word of 0xFFFFFFFF.
constexpr uint32_t MESH_END_WORD = 0xFFFFFFFFu;
// The end marker of the index lists.
constexpr uint16_t MESH_END_INDEX = 0xFFFF;
// The largest count a 16-bit index can address (0xFFFF is the end marker).
constexpr uint32_t MESH_MAX_COUNT = 65535;

// A normal entry: x, y, z and a fourth float that no routine reads.
struct CMeshNormal
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// Four positions lane by lane.
struct CPositionBlock
{
    float x[4], y[4], z[4];
};

// Four face planes lane by lane.
struct CPlaneBlock
{
    float x[4], y[4], z[4], d[4];
};

class CMesh
{
public:
    CMesh() = default;
    CMesh(const CMesh&) = delete;
    CMesh& operator=(const CMesh&) = delete;

    // Empties every array and zeroes every count and flag.
    void Clear();

    // Fills the box matrices from the box.
    void ComputeBoxMatrices();
    // The four-wide copies of the positions and face planes, with their filler lanes and markers.
    void PackVertexBlocks();
    void PackPlaneBlocks();

    // Takes each marked vertex from the frame's space into the space of the frame's parent, once.
    void MoveMarkedVertices(CFrame& frame);
    // Binds each vertex to the node of its frame name (the nodes' names in list order): the
    // vertices are taken into their node frame's space and regrouped node by node.
    void BindVerticesToFrames(const std::vector<std::pair<std::string, CFrame*>>& nodes, CFrame& frame);

    // The mesh's arrays as the collision tests borrow them.
    CMeshGeometry Geometry() const;

    std::string name;
    CDbOrientedBox bounds; // the record's oriented box
    uint32_t flags = 0;
    // Box matrix A: rows x, y, z of (centre, half-axis 0, half-axis 1, half-axis 2).
    alignas(16) float boundsSoa[3][4] = {};
    // Box matrix B: half-axis 0, half-axis 1, half-axis 2, centre (the fourth floats not written).
    alignas(16) float boundsAos[4][4] = {};
    uint32_t word = 0;
    uint32_t positionCount = 0; // the record's vertex count
    uint32_t faceCount = 0;
    uint32_t indexCount = 0;   // the record's corner count
    uint32_t vertexCount = 0;  // render vertices
    uint32_t normalCount = 0;  // normals (one per render vertex once built)
    uint32_t submeshCount = 0; // material slots: the entries of submeshFaceCounts
    AlignedArray<C3DVector> positions;     // the vertices, then a marker vector (x word 0xFFFFFFFF)
    AlignedArray<uint8_t> positionFlags;   // vertex marks: bit 0 = the vertex follows the parent frame
    AlignedArray<uint8_t> frameSlots;      // per vertex, its frame (a frame name, or a node position)
    AlignedArray<uint16_t> submeshFaceCounts; // faces per material slot
    AlignedArray<uint32_t> arrayB;         // carried from the record
    AlignedArray<CPlane> facePlanes;       // per face, then a marker plane (0xFFFFFFFF, 0, 1, 0)
    AlignedArray<uint16_t> faceMaterials;  // per face, its material slot
    AlignedArray<uint16_t> faceIndices;    // three vertex indices per face, then 0xFFFF
    AlignedArray<uint16_t> cornerVertices; // per corner, its render vertex
    AlignedArray<uint16_t> cornerNormals;  // per corner, its normal slot, then 0xFFFF
    AlignedArray<CDbPair> texCoords;       // per corner, (u, v)
    AlignedArray<CPlane> edgePlanes;       // three per face: edges (a, b), (b, c), (c, a)
    AlignedArray<uint16_t> submeshVertexCounts; // render vertices per material slot
    AlignedArray<uint16_t> vertexPositions;     // per render vertex, its vertex
    AlignedArray<uint16_t> vertexNormalSlots;   // per render vertex, its normal slot
    AlignedArray<CMeshNormal> normals;          // the normal table, then one per render vertex
    std::vector<std::string> frameNames;
    AlignedArray<uint16_t> framePositionCounts; // vertices per frame, once bound
    AlignedArray<CPositionBlock> positionsSoa;  // vertex blocks, then a block starting 0xFFFFFFFF
    AlignedArray<CPlaneBlock> facePlanesSoa;    // plane blocks, then a block starting 0xFFFFFFFF
};

// The render-vertex tables derived from a record's corner normals: render vertices grouped by
// material slot, each group in vertex order, one per distinct normal (squared distance not above
// 0.001) of a vertex within a slot; a normal shared by several slots gets one normal index.
struct CRenderVertexTables
{
    std::vector<uint16_t> cornerRenderVertices; // per corner
    std::vector<uint16_t> perMaterial;          // per slot
    std::vector<uint16_t> positions;            // per render vertex, its vertex
    std::vector<uint16_t> normals;              // per render vertex, its normal index
    std::vector<C3DVector> normalTable;         // per normal index
};

// Derives the tables over the first vertexCount vertices, the faces and the slotCount material
// slots of the record. The caller has checked that the indices name vertices, that the corner
// normals and face materials cover the faces and that the face materials name slots. False (and
// the tables left partly filled) when more than 65535 render vertices or normals would come out.
bool DeriveRenderVertices(const CDbMesh& record, uint32_t slotCount, CRenderVertexTables& out);

// Fills an empty mesh from the record (see the file head). False when the record is refused:
// the line "Mesh %s refused: %s" is logged and, when reason is given, the cause is put there.
bool BuildMesh(const CDbMesh& record, CMesh& mesh, uint32_t buildFlags, std::string* reason = nullptr);

// A mesh of the collision tests: the mesh and the root of its collision tree (null until built),
// which it owns.
class CCollisionMesh : public CMesh
{
public:
    CCollisionMesh() = default;
    ~CCollisionMesh() { delete m_pTree; }

    CCollisionNode* m_pTree = nullptr;
};
