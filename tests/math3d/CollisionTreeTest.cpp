/*
 * Tests the collision tree: BuildCollisionTree makes it from mesh faces, BuildBoxTree from element
 * boxes, RefitCollisionTree updates its boxes after elements move, and FindLeafElements answers
 * box queries. The helpers walk a tree through m_pBack and m_pFront, taking a node with no back
 * child as a leaf. ExpectNested checks that each inner box holds its children's boxes. TreeQuery
 * narrows the tree's candidates by each element's own box so the result can be compared with a
 * plain scan of every box. TreeHolder owns the root, and each test builds into its pointer,
 * sometimes more than once.
 */
#include "Near.h"
#include "Shapes.h"
#include "math3d/BoundingVolumes.h"
#include "math3d/CollisionTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace
{
// Componentwise sum, used to place a random face's second and third vertices near its first.
C3DVector Plus(const C3DVector& a, const C3DVector& b) { return C3DVector(a.x + b.x, a.y + b.y, a.z + b.z); }

// dynamic_cast gives null for any node that is not a leaf, so callers use a null result to tell
// inner nodes from leaves.
const CCollisionLeaf* AsLeaf(const CCollisionNode* node) { return dynamic_cast<const CCollisionLeaf*>(node); }

// Every leaf, back before front.
void Leaves(const CCollisionNode* node, std::vector<const CCollisionLeaf*>& out)
{
    // An empty tree adds no leaves.
    if (!node)
        return;
    // Only the back child is tested: a node without one is taken as a leaf. ExpectNested
    // separately checks that an inner node also has a front child.
    if (!node->m_pBack)
    {
        out.push_back(AsLeaf(node));
        return;
    }
    Leaves(node->m_pBack, out);
    Leaves(node->m_pFront, out);
}

// Gives {99} for an inner or null node, so comparing it with an expected index list fails visibly
// instead of dereferencing null.
std::vector<uint16_t> Indices(const CCollisionNode* node)
{
    const CCollisionLeaf* leaf = AsLeaf(node);
    return leaf ? leaf->m_Indices : std::vector<uint16_t>{99};
}

// Bounds are inclusive, so a point lying on a face of the box counts as inside.
bool Contains(const CBoundingBox& outer, const C3DVector& p)
{
    return outer.m_Min.x <= p.x && p.x <= outer.m_Max.x && outer.m_Min.y <= p.y && p.y <= outer.m_Max.y &&
           outer.m_Min.z <= p.z && p.z <= outer.m_Max.z;
}

// For axis-aligned boxes, checking the min and max corners is enough: if both lie inside, every
// point between them does too.
bool Contains(const CBoundingBox& outer, const CBoundingBox& inner)
{
    return Contains(outer, inner.m_Min) && Contains(outer, inner.m_Max);
}

// Every inner node's box holds its children's, and both children exist.
void ExpectNested(const CCollisionNode* node)
{
    // A failed ASSERT returns only from this call, so the sibling subtree is still checked by the
    // caller.
    if (!node->m_pBack)
    {
        ASSERT_NE(AsLeaf(node), nullptr);
        return;
    }
    ASSERT_NE(node->m_pFront, nullptr);
    EXPECT_TRUE(Contains(node->m_Box, node->m_pBack->m_Box));
    EXPECT_TRUE(Contains(node->m_Box, node->m_pFront->m_Box));
    ExpectNested(node->m_pBack);
    ExpectNested(node->m_pFront);
}

// A thin triangle around a centroid.
void AddFaceAt(TestMesh& mesh, const C3DVector& c, float size = 0.1f)
{
    // The three vertices average to (c.x, c.y + size / 3, c.z). Every face gets the same offset,
    // so the faces' centroids keep the order of the given points along each axis.
    mesh.AddFace(C3DVector(c.x - size, c.y, c.z), C3DVector(c.x + size, c.y, c.z), C3DVector(c.x, c.y + size, c.z));
}

std::vector<CBoundingBox> RandomBoxes(TestRng& rng, size_t n, float spread, float size)
{
    std::vector<CBoundingBox> boxes(n);
    for (CBoundingBox& b : boxes)
    {
        // c is the centre and e the half-extents, so each box spans c - e to c + e.
        const C3DVector c = rng.Vec(spread), e = rng.Vec(0.0f, size);
        b = CBoundingBox(C3DVector(c.x - e.x, c.y - e.y, c.z - e.z), C3DVector(c.x + e.x, c.y + e.y, c.z + e.z));
    }
    return boxes;
}

// The reference answer. Indices come out ascending because the loop runs in index order, and they
// are narrowed to uint16_t to match the tree's element indices.
std::vector<uint16_t> LinearScan(const std::vector<CBoundingBox>& boxes, const CBoundingBox& query)
{
    std::vector<uint16_t> hits;
    for (size_t i = 0; i < boxes.size(); ++i)
        if (BoundingBoxesMeet(boxes[i], query))
            hits.push_back(static_cast<uint16_t>(i));
    return hits;
}

// The tree's candidates narrowed by each element's own box, sorted.
std::vector<uint16_t> TreeQuery(const CCollisionNode* root, const std::vector<CBoundingBox>& boxes,
                                const CBoundingBox& query)
{
    // Candidates come from whole leaves, whose boxes can meet the query even where an element's
    // own box does not. They are therefore filtered, then sorted, because the tree gives them in
    // leaf order rather than index order.
    std::vector<uint16_t> candidates, hits;
    FindLeafElements(root, query, candidates);
    for (uint16_t i : candidates)
        if (BoundingBoxesMeet(boxes[i], query))
            hits.push_back(i);
    std::sort(hits.begin(), hits.end());
    return hits;
}

struct TreeHolder
{
    CCollisionNode* root = nullptr;
    // Deletes the root when the test scope ends, including when an ASSERT returns early.
    ~TreeHolder() { delete root; }
};
} // namespace

TEST(CollisionTree, FewFacesMakeOneLeafWithTheBoxOfAllVertices)
{
    TestMesh mesh;
    mesh.AddFace(C3DVector(0, 0, 0), C3DVector(1, 0, 0), C3DVector(0, 2, 0));
    mesh.AddFace(C3DVector(-1, 0, 3), C3DVector(1, 0, 0), C3DVector(0, -2, 0));
    mesh.vertices.push_back(C3DVector(5, 5, 5)); // a vertex no face uses still counts for the root box
    TreeHolder tree;
    // A leaf limit of 2 with two faces leaves nothing to split, so the root is a single leaf.
    BuildCollisionTree(mesh.Geometry(), tree.root, 2);
    ASSERT_NE(AsLeaf(tree.root), nullptr);
    EXPECT_EQ(Indices(tree.root), (std::vector<uint16_t>{0, 1}));
    EXPECT_EQ(tree.root->m_Box.m_Min, C3DVector(-1, -2, 0));
    EXPECT_EQ(tree.root->m_Box.m_Max, C3DVector(5, 5, 5));
}

TEST(CollisionTree, SplitsFollowTheWorkedCases)
{
    const struct
    {
        const char* name;
        std::vector<C3DVector> centroids;
        uint32_t leafLimit;
        std::vector<uint16_t> back, front;
    } cases[] = {
        // Every candidate puts both in front: they are dealt out, the first to the back.
        {"same centroid", {C3DVector(1, 1, 1), C3DVector(1, 1, 1)}, 1, {0}, {1}},
        // x balances two against two first; later candidates with the same balance do not replace it.
        {"four along x", {C3DVector(3, 0, 0), C3DVector(-3, 0, 0), C3DVector(1, 0, 0), C3DVector(-1, 0, 0)}, 2,
         {1, 3}, {0, 2}},
        // A centroid on the split plane goes to the front.
        {"on the plane", {C3DVector(-1, 0, 0), C3DVector(0, 0, 0), C3DVector(1, 0, 0)}, 2, {0}, {1, 2}},
        // Along y the split is by y, not by the x candidate that leaves one side empty.
        {"along y", {C3DVector(0, 5, 0), C3DVector(0, -5, 0), C3DVector(0, 4, 0), C3DVector(0, -4, 0)}, 2, {1, 3},
         {0, 2}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestMesh mesh;
        for (const C3DVector& centroid : c.centroids)
            AddFaceAt(mesh, centroid);
        TreeHolder tree;
        BuildCollisionTree(mesh.Geometry(), tree.root, c.leafLimit);
        ASSERT_NE(tree.root->m_pBack, nullptr);
        EXPECT_EQ(Indices(tree.root->m_pBack), c.back);
        EXPECT_EQ(Indices(tree.root->m_pFront), c.front);
        // Each child's box is that of its faces' vertices.
        for (const CCollisionNode* child : {tree.root->m_pBack, tree.root->m_pFront})
        {
            std::vector<C3DVector> vertices;
            // Corner i of face f is the vertex named by mesh.indices[3 * f + i].
            for (uint16_t f : Indices(child))
                for (int i = 0; i < 3; ++i)
                    vertices.push_back(mesh.vertices[mesh.indices[3 * f + i]]);
            CBoundingBox expected;
            ComputeBoundingBox(expected, vertices);
            EXPECT_EQ(child->m_Box.m_Min, expected.m_Min);
            EXPECT_EQ(child->m_Box.m_Max, expected.m_Max);
        }
    }
}

TEST(CollisionTree, RandomMeshesGiveNestedBoxesAndOneFacePerLeaf)
{
    // A fixed seed makes the random meshes the same on every run.
    TestRng rng(31);
    for (int round = 0; round < 20; ++round)
    {
        TestMesh mesh;
        const int faces = 1 + rng.Int(300);
        for (int f = 0; f < faces; ++f)
        {
            const C3DVector c = rng.Vec(50.0f);
            mesh.AddFace(c, Plus(c, rng.Vec(2.0f)), Plus(c, rng.Vec(2.0f)));
        }
        for (uint32_t leafLimit : {1u, 3u})
        {
            TreeHolder tree;
            BuildCollisionTree(mesh.Geometry(), tree.root, leafLimit);
            ExpectNested(tree.root);
            std::vector<const CCollisionLeaf*> leaves;
            Leaves(tree.root, leaves);
            std::multiset<uint16_t> seen;
            for (const CCollisionLeaf* leaf : leaves)
            {
                // Every leaf must hold at least one face and no more than the limit.
                EXPECT_GE(leaf->m_Indices.size(), 1u);
                EXPECT_LE(leaf->m_Indices.size(), leafLimit);
                for (uint16_t f : leaf->m_Indices)
                {
                    seen.insert(f);
                    for (int i = 0; i < 3; ++i)
                        EXPECT_TRUE(Contains(leaf->m_Box, mesh.vertices[mesh.indices[3 * f + i]]));
                }
            }
            // The multiset size counts every appearance of a face and the set size counts distinct
            // faces. When both equal the face count, no face repeats, and so every face appears
            // exactly once.
            ASSERT_EQ(seen.size(), size_t(faces));
            EXPECT_EQ(std::set<uint16_t>(seen.begin(), seen.end()).size(), size_t(faces));
        }
    }
}

TEST(CollisionTree, BoxTreeAnswersAsTheLinearScan)
{
    TestRng rng(5);
    // Counts of 1 and 2 test the smallest trees, and 1000 tests a deep one.
    for (uint32_t leafLimit : {1u, 4u, 16u})
        for (size_t count : {size_t(1), size_t(2), size_t(37), size_t(1000)})
        {
            SCOPED_TRACE(testing::Message() << "leaf limit " << leafLimit << ", " << count << " boxes");
            const std::vector<CBoundingBox> boxes = RandomBoxes(rng, count, 100.0f, 5.0f);
            TreeHolder tree;
            BuildBoxTree(boxes.data(), uint32_t(count), tree.root, leafLimit);
            ExpectNested(tree.root);
            for (int q = 0; q < 200; ++q)
            {
                const CBoundingBox query = RandomBoxes(rng, 1, 100.0f, 20.0f)[0];
                EXPECT_EQ(TreeQuery(tree.root, boxes, query), LinearScan(boxes, query));
            }
            // A query over everything finds every element once.
            std::vector<uint16_t> all;
            // A query of plus or minus 1e9 holds every random box, so it must reach every leaf.
            FindLeafElements(tree.root, CBoundingBox(C3DVector(-1e9f, -1e9f, -1e9f), C3DVector(1e9f, 1e9f, 1e9f)), all);
            std::sort(all.begin(), all.end());
            EXPECT_EQ(all.size(), count);
            // After sorting, unique returning end means no index was reported twice.
            EXPECT_EQ(std::unique(all.begin(), all.end()), all.end());
        }
}

TEST(CollisionTree, BoxTreeRootIsTheUnionAndNoBoxesGiveAnEmptyLeaf)
{
    const std::vector<CBoundingBox> boxes = {CBoundingBox(C3DVector(0, 0, 0), C3DVector(1, 1, 1)),
                                             CBoundingBox(C3DVector(-2, 3, 0.5f), C3DVector(-1, 4, 0.75f))};
    TreeHolder tree;
    BuildBoxTree(boxes.data(), 2, tree.root, 1);
    EXPECT_EQ(tree.root->m_Box.m_Min, C3DVector(-2, 0, 0));
    EXPECT_EQ(tree.root->m_Box.m_Max, C3DVector(1, 4, 1));

    BuildBoxTree(boxes.data(), 0, tree.root, 1); // rebuilding frees the old tree
    const CCollisionLeaf* leaf = AsLeaf(tree.root);
    ASSERT_NE(leaf, nullptr);
    EXPECT_TRUE(leaf->m_Indices.empty());
    // A tree with no elements still has a root: an empty leaf whose box is collapsed at the
    // origin.
    EXPECT_EQ(leaf->m_Box.m_Min, C3DVector());
    EXPECT_EQ(leaf->m_Box.m_Max, C3DVector());
    // An empty leaf keeps its box through a refit.
    EXPECT_FALSE(RefitCollisionTree(boxes.data(), tree.root));
    EXPECT_EQ(leaf->m_Box.m_Max, C3DVector());
    std::vector<uint16_t> found;
    // The return value is the number of elements found, which is zero here.
    EXPECT_EQ(FindLeafElements(tree.root, boxes[0], found), 0u);
}

TEST(CollisionTree, RefitFollowsMovedElements)
{
    TestRng rng(77);
    std::vector<CBoundingBox> boxes = RandomBoxes(rng, 300, 50.0f, 2.0f);
    TreeHolder tree;
    BuildBoxTree(boxes.data(), uint32_t(boxes.size()), tree.root, 2);

    // Nothing moved: nothing changes.
    std::vector<CBoundingBox> before;
    // Records the boxes depth first, parent then back then front, so two walks of the same tree
    // line up index by index.
    std::function<void(const CCollisionNode*)> collect = [&](const CCollisionNode* n) {
        before.push_back(n->m_Box);
        if (n->m_pBack)
        {
            collect(n->m_pBack);
            collect(n->m_pFront);
        }
    };
    collect(tree.root);
    // RefitCollisionTree returns false when no box changed; the later calls show it returns true
    // after elements move.
    EXPECT_FALSE(RefitCollisionTree(boxes.data(), tree.root));
    std::vector<CBoundingBox> saved = before;
    before.clear();
    collect(tree.root);
    for (size_t i = 0; i < saved.size(); ++i)
    {
        EXPECT_EQ(before[i].m_Min, saved[i].m_Min);
        EXPECT_EQ(before[i].m_Max, saved[i].m_Max);
    }

    // One element moves far out: the root grows to hold it and queries still match the scan.
    boxes[17] = CBoundingBox(C3DVector(500, 500, 500), C3DVector(501, 502, 503));
    // The other boxes lie near the origin within about 50 plus their extents, so box 17 alone sets
    // the new maximum.
    EXPECT_TRUE(RefitCollisionTree(boxes.data(), tree.root));
    EXPECT_EQ(tree.root->m_Box.m_Max, C3DVector(501, 502, 503));
    ExpectNested(tree.root);
    for (int q = 0; q < 200; ++q)
    {
        const CBoundingBox query = RandomBoxes(rng, 1, 60.0f, 20.0f)[0];
        EXPECT_EQ(TreeQuery(tree.root, boxes, query), LinearScan(boxes, query));
    }
    EXPECT_EQ(TreeQuery(tree.root, boxes, boxes[17]), LinearScan(boxes, boxes[17]));
    // Moving every element shrinks the boxes again.
    for (CBoundingBox& b : boxes)
        b = CBoundingBox(C3DVector(0, 0, 0), C3DVector(1, 1, 1));
    // Refitting shrinks boxes as well as growing them: every box is now (0,0,0)-(1,1,1), so the
    // root becomes exactly that box.
    EXPECT_TRUE(RefitCollisionTree(boxes.data(), tree.root));
    EXPECT_EQ(tree.root->m_Box.m_Min, C3DVector(0, 0, 0));
    EXPECT_EQ(tree.root->m_Box.m_Max, C3DVector(1, 1, 1));
    CCollisionNode* none = nullptr;
    // A null root is accepted and reports no change.
    EXPECT_FALSE(RefitCollisionTree(boxes.data(), none));
}

TEST(CollisionTree, FacesTheMeshDoesNotDescribeAreLeftOut)
{
    TestMesh mesh;
    for (int f = 0; f < 6; ++f)
        AddFaceAt(mesh, C3DVector(float(f), 0, 0));
    mesh.indices[3 * 2 + 1] = 60000;                   // face 2 names a vertex that does not exist
    const CMeshGeometry geometry = mesh.Geometry(8);   // the record claims two faces more than it has
    TreeHolder tree;
    BuildCollisionTree(geometry, tree.root, 1);
    std::vector<const CCollisionLeaf*> leaves;
    Leaves(tree.root, leaves);
    std::set<uint16_t> faces;
    for (const CCollisionLeaf* leaf : leaves)
        faces.insert(leaf->m_Indices.begin(), leaf->m_Indices.end());
    // Face 2 and the two faces the record claims but lacks (6 and 7) are not in any leaf.
    EXPECT_EQ(faces, (std::set<uint16_t>{0, 1, 3, 4, 5}));

    // No vertices, no faces: one empty leaf.
    BuildCollisionTree(CMeshGeometry(), tree.root, 1);
    ASSERT_NE(AsLeaf(tree.root), nullptr);
    EXPECT_TRUE(AsLeaf(tree.root)->m_Indices.empty());
}

TEST(CollisionTree, LeafLimitZeroCountsAsOne)
{
    TestMesh mesh;
    // Centroids at x = 0, 1, 4, 9 and 16 are unevenly spaced, so a balanced split must still end
    // in five single-face leaves.
    for (int f = 0; f < 5; ++f)
        AddFaceAt(mesh, C3DVector(float(f * f), 0, 0));
    TreeHolder tree;
    // A leaf limit of 0 is treated as 1.
    BuildCollisionTree(mesh.Geometry(), tree.root, 0);
    std::vector<const CCollisionLeaf*> leaves;
    Leaves(tree.root, leaves);
    EXPECT_EQ(leaves.size(), 5u);
    for (const CCollisionLeaf* leaf : leaves)
        EXPECT_EQ(leaf->m_Indices.size(), 1u);
}

TEST(CollisionTree, CoversAtMost65535Elements)
{
    // 70000 elements are more than a uint16_t index can name.
    std::vector<CBoundingBox> boxes(70000);
    for (size_t i = 0; i < boxes.size(); ++i)
        boxes[i] = CBoundingBox(C3DVector(float(i), 0, 0), C3DVector(float(i) + 0.5f, 1, 1));
    TreeHolder tree;
    BuildBoxTree(boxes.data(), uint32_t(boxes.size()), tree.root, 64);
    std::vector<uint16_t> all;
    // Querying with the root's own box returns every element the tree holds.
    FindLeafElements(tree.root, tree.root->m_Box, all);
    // Only elements 0 to 65534 are kept. The root's maximum x of 65534.5 is the top of box 65534,
    // so the later boxes did not widen it.
    EXPECT_EQ(all.size(), 65535u);
    EXPECT_EQ(*std::max_element(all.begin(), all.end()), 65534);
    EXPECT_EQ(tree.root->m_Box.m_Max.x, 65534.5f);
}
