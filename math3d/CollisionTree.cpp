/*
 * Builds, refits and queries collision trees. A split routine works through a small element
 * adapter: one for mesh faces and one for an array of element boxes, each supplying an element
 * centre and the box of a set. The recursive split produces a leaf once a set fits the leaf limit.
 * Otherwise it chooses a split plane through the mean centre, with an alternating fallback, and
 * builds the two children with their own boxes. The refit walks a box tree bottom up. The query
 * walks it with an explicit stack and gathers the indices of every leaf whose box meets the query
 * box.
 */
#include "math3d/CollisionTree.h"

#include "math3d/BoundingVolumes.h"
#include "math3d/VectorOps.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Candidate split-plane normals, in the order they are tried (only their signs matter).
const C3DVector SPLIT_NORMALS[9] = {
    C3DVector(1, 0, 0), C3DVector(0, 1, 0),  C3DVector(0, 0, 1), C3DVector(1, 1, 0),  C3DVector(1, -1, 0),
    C3DVector(1, 0, 1), C3DVector(1, 0, -1), C3DVector(0, 1, 1), C3DVector(0, 1, -1),
};

// The faces of a mesh as split elements: a face's centre is its centroid, a set's box that of its vertices.
struct FaceElements
{
    const CMeshGeometry& mesh;

    // The face's centroid: the average of its three vertices.
    C3DVector Centre(uint16_t f) const
    {
        const C3DVector sum = v3::Add(v3::Add(mesh.FaceVertex(f, 0), mesh.FaceVertex(f, 1)), mesh.FaceVertex(f, 2));
        return v3::Mul(sum, 0.33333334f);
    }

    CBoundingBox BoxOf(const std::vector<uint16_t>& list) const
    {
        // A face set's box bounds every vertex of its faces.
        std::vector<C3DVector> vertices;
        vertices.reserve(3 * list.size());
        for (uint16_t f : list)
            for (int i = 0; i < 3; ++i)
                vertices.push_back(mesh.FaceVertex(f, i));
        CBoundingBox box;
        return ComputeBoundingBox(box, vertices);
    }
};

// Element boxes as split elements: an element's centre is its box's middle, a set's box the union of its
// element boxes in list order.
struct BoxElements
{
    const CBoundingBox* boxes;

    C3DVector Centre(uint16_t i) const
    {
        C3DVector c;
        return v3::Add(boxes[i].m_Min, boxes[i].m_Max).DivideTo(c, 2.0f);
    }

    CBoundingBox BoxOf(const std::vector<uint16_t>& list) const
    {
        CBoundingBox box;
        if (list.empty())
            return box.Clear();
        box = boxes[list[0]];
        for (size_t k = 1; k < list.size(); ++k)
            CBoundingBox::Union(box, box, boxes[list[k]]);
        return box;
    }
};

// Splits a set through its mean centre by the most balanced candidate plane (the first of equally balanced
// ones); when every candidate leaves one side empty, deals the elements out alternately, back first.
template <class Elements>
void SplitList(const Elements& elements, const std::vector<uint16_t>& list, std::vector<uint16_t>& back,
               std::vector<uint16_t>& front)
{
    // Split calls this only for sets larger than a leaf limit of at least 1, so n is at least 2.
    const size_t n = list.size();
    std::vector<C3DVector> centres(n);
    C3DVector sum;
    for (size_t k = 0; k < n; ++k)
    {
        centres[k] = elements.Centre(list[k]);
        sum = v3::Add(sum, centres[k]);
    }
    const C3DVector mean = v3::Mul(sum, 1.0f / static_cast<float>(n));

    int chosen = 0;
    long chosenFront = 0, chosenBack = 0;
    for (int c = 0; c < 9; ++c)
    {
        long inFront = 0;
        for (const C3DVector& centre : centres)
            if (v3::Dot(v3::Sub(centre, mean), SPLIT_NORMALS[c]) >= 0.0f)
                ++inFront;
        const long inBack = static_cast<long>(n) - inFront;
        // A later candidate replaces the chosen one only if it is strictly more balanced. Example
        // with 5 centres: x gives 4/1 (difference 3) and y gives 3/2 (difference 1), so y wins.
        if (c == 0 || std::labs(inFront - inBack) < std::labs(chosenFront - chosenBack))
        {
            chosen = c;
            chosenFront = inFront;
            chosenBack = inBack;
        }
    }
    back.clear();
    front.clear();
    // A side stays empty when, for example, all centres coincide: every dot product is then 0 and
    // all elements go front.
    if (chosenFront != 0 && chosenBack != 0)
    {
        for (size_t k = 0; k < n; ++k)
            (v3::Dot(v3::Sub(centres[k], mean), SPLIT_NORMALS[chosen]) >= 0.0f ? front : back).push_back(list[k]);
        return;
    }
    // Alternating dealing leaves both halves non-empty when n is at least 2, so every recursion
    // shrinks its set and the build ends.
    for (size_t k = 0; k < n; ++k)
        (k % 2 == 0 ? back : front).push_back(list[k]);
}

template <class Elements>
CCollisionNode* Split(const Elements& elements, const CBoundingBox& box, const std::vector<uint16_t>& list,
                      uint32_t leafLimit)
{
    // A set no larger than the limit becomes a leaf, even an empty set.
    if (list.size() <= leafLimit)
        return new CCollisionLeaf(box, list);
    std::vector<uint16_t> back, front;
    SplitList(elements, list, back, front);
    auto* node = new CCollisionNode(box);
    // Each child gets the box of its own elements, not a piece of the parent's box.
    node->m_pBack = Split(elements, elements.BoxOf(back), back, leafLimit);
    node->m_pFront = Split(elements, elements.BoxOf(front), front, leafLimit);
    return node;
}

void DeleteTree(CCollisionNode*& root)
{
    // Deleting the root frees every node through the destructors. Deleting a null pointer does
    // nothing.
    delete root;
    root = nullptr;
}

// Below 1 a set of one element would be split forever.
uint32_t UsableLeafLimit(uint32_t leafLimit) { return leafLimit == 0 ? 1 : leafLimit; }

// The corners are compared exactly, so any change in a coordinate counts.
bool SameBox(const CBoundingBox& a, const CBoundingBox& b) { return a.m_Min == b.m_Min && a.m_Max == b.m_Max; }
} // namespace

CCollisionNode::~CCollisionNode()
{
    delete m_pBack;
    delete m_pFront;
}

CCollisionLeaf::~CCollisionLeaf() = default;

void BuildCollisionTree(const CMeshGeometry& mesh, CCollisionNode*& root, uint32_t leafLimit)
{
    DeleteTree(root);
    std::vector<uint16_t> list;
    // The cap keeps every index within 16 bits.
    const uint32_t faces = std::min(mesh.m_FaceCount, COLLISION_TREE_MAX_ELEMENTS);
    for (uint32_t f = 0; f < faces; ++f)
        if (mesh.HasFace(f))
            list.push_back(static_cast<uint16_t>(f));
    CBoundingBox box;
    // The root box covers every vertex, including vertices that the listed faces do not use.
    ComputeBoundingBox(box, mesh.m_pVertices, mesh.m_pVertices ? mesh.m_VertexCount : 0);
    root = Split(FaceElements{mesh}, box, list, UsableLeafLimit(leafLimit));
}

void BuildBoxTree(const CBoundingBox* boxes, uint32_t count, CCollisionNode*& root, uint32_t leafLimit)
{
    DeleteTree(root);
    // A null array gives an empty list, so the root becomes a leaf with no indices and a cleared
    // box.
    std::vector<uint16_t> list(boxes ? std::min(count, COLLISION_TREE_MAX_ELEMENTS) : 0);
    for (size_t i = 0; i < list.size(); ++i)
        list[i] = static_cast<uint16_t>(i);
    const BoxElements elements{boxes};
    root = Split(elements, elements.BoxOf(list), list, UsableLeafLimit(leafLimit));
}

bool RefitCollisionNode(const CBoundingBox* boxes, CCollisionNode* node)
{
    if (!node)
        return false;
    // Only an inner node has a back child.
    if (node->m_pBack)
    {
        // Both children are refitted before the check, so a change in the back subtree never skips
        // the front one.
        const bool backChanged = RefitCollisionNode(boxes, node->m_pBack);
        const bool frontChanged = RefitCollisionNode(boxes, node->m_pFront);
        // Answers true whenever a child changed, even if the union comes out equal to the old box.
        if (!backChanged && !frontChanged)
            return false;
        const CBoundingBox& a = node->m_pBack->m_Box;
        // A missing front child contributes the back box again.
        const CBoundingBox& b = node->m_pFront ? node->m_pFront->m_Box : a;
        CBoundingBox::Union(node->m_Box, a, b);
        return true;
    }
    const auto* leaf = dynamic_cast<const CCollisionLeaf*>(node);
    // An empty leaf keeps the box it was built with.
    if (!leaf || leaf->m_Indices.empty())
        return false;
    const CBoundingBox box = BoxElements{boxes}.BoxOf(leaf->m_Indices);
    if (SameBox(box, node->m_Box))
        return false;
    node->m_Box = box;
    return true;
}

bool RefitCollisionTree(const CBoundingBox* boxes, CCollisionNode*& root)
{
    return RefitCollisionNode(boxes, root);
}

bool BoundingBoxesMeet(const CBoundingBox& a, const CBoundingBox& b)
{
    // Closed intervals on every axis: a box ending at x = 1 meets one starting at x = 1.
    return a.m_Min.x <= b.m_Max.x && b.m_Min.x <= a.m_Max.x && a.m_Min.y <= b.m_Max.y && b.m_Min.y <= a.m_Max.y &&
           a.m_Min.z <= b.m_Max.z && b.m_Min.z <= a.m_Max.z;
}

size_t FindLeafElements(const CCollisionNode* root, const CBoundingBox& box, std::vector<uint16_t>& out)
{
    // The explicit stack avoids recursion on deep trees.
    std::vector<const CCollisionNode*> pending;
    if (root)
        pending.push_back(root);
    while (!pending.empty())
    {
        const CCollisionNode* node = pending.back();
        pending.pop_back();
        // A node whose box misses the query box is skipped together with everything below it.
        if (!BoundingBoxesMeet(node->m_Box, box))
            continue;
        if (node->m_pBack)
        {
            // The front child waits below the back one, so the back subtree comes out first.
            if (node->m_pFront)
                pending.push_back(node->m_pFront);
            pending.push_back(node->m_pBack);
        }
        else if (const auto* leaf = dynamic_cast<const CCollisionLeaf*>(node))
            out.insert(out.end(), leaf->m_Indices.begin(), leaf->m_Indices.end());
    }
    // out is appended to, not cleared, so the count includes anything it already held.
    return out.size();
}
