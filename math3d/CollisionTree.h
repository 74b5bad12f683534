// Collision trees: trees of axis-aligned boxes, two children to every inner node, over the faces of a mesh
// or over an array of element boxes. A tree is built top down: each set is split through its mean centre by
// the most balanced of nine fixed plane directions, or dealt out alternately when every direction leaves a
// side empty, until a set holds no more than the leaf limit. The leaves hold 16-bit element indices (face
// indices of the mesh, or indices into the box array), so a tree covers at most 65535 elements. A box tree
// is brought up to date after its elements moved by a refit pass that recomputes the boxes bottom up.
//
// A node owns its two children: deleting the root frees the whole tree. The owner keeps a single root
// pointer, null when there is no tree.
#pragma once
#include "math3d/MeshGeometry.h"
#include "math3d/Primitives.h"

#include <cstdint>
#include <vector>

// The most elements (faces or boxes) one tree covers; elements beyond are left out.
constexpr uint32_t COLLISION_TREE_MAX_ELEMENTS = 65535;

// An inner node: the box of everything below it and its two children, back (the elements on the negative
// side of the split plane) and front (the non-negative side). A leaf has neither.
class CCollisionNode
{
public:
    CCollisionNode() = default;
    explicit CCollisionNode(const CBoundingBox& box) : m_Box(box) {}
    // Deletes the back child, then the front child.
    virtual ~CCollisionNode();
    CCollisionNode(const CCollisionNode&) = delete;
    CCollisionNode& operator=(const CCollisionNode&) = delete;

    CBoundingBox m_Box;
    CCollisionNode* m_pBack = nullptr;
    CCollisionNode* m_pFront = nullptr;
};

// A leaf: the element indices, in the order in which the splits passed them on.
class CCollisionLeaf : public CCollisionNode
{
public:
    CCollisionLeaf() = default;
    CCollisionLeaf(const CBoundingBox& box, std::vector<uint16_t> indices)
        : CCollisionNode(box), m_Indices(std::move(indices))
    {
    }
    ~CCollisionLeaf() override;

    std::vector<uint16_t> m_Indices;
};

// Deletes the tree in root and builds a new one over the mesh's faces (the faces whose indices name
// vertices), with the box of all the mesh's vertices at the root. A leaf limit of 0 counts as 1.
void BuildCollisionTree(const CMeshGeometry& mesh, CCollisionNode*& root, uint32_t leafLimit);
// The same over count element boxes; the root box is their union (the zero box for none).
void BuildBoxTree(const CBoundingBox* boxes, uint32_t count, CCollisionNode*& root, uint32_t leafLimit);
// Recomputes every box of a box tree from the element boxes it was built over; answers whether the root's
// box changed. A leaf without elements keeps its box.
bool RefitCollisionTree(const CBoundingBox* boxes, CCollisionNode*& root);
// The step of the refit for one node and everything below it; answers whether the node's box changed.
bool RefitCollisionNode(const CBoundingBox* boxes, CCollisionNode* node);

// Appends to out the indices held by every leaf whose box meets box (boxes that touch meet), leaves in
// tree order, back before front; answers out's size. These are the candidates a caller then tests one by
// one.
size_t FindLeafElements(const CCollisionNode* root, const CBoundingBox& box, std::vector<uint16_t>& out);
// Whether two axis-aligned boxes meet; boxes that touch do.
bool BoundingBoxesMeet(const CBoundingBox& a, const CBoundingBox& b);
