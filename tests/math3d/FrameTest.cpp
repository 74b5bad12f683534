/*
 * Tests CFrame, a tree of frames that each hold a local position, orientation and scale relative
 * to a parent, with the shared RootFrame at the top standing for world space. Getters and setters
 * take a frame of reference, where nullptr stands for the root. World values are cached and
 * refreshed on demand, as IsWorldValid shows. Most frames live on the stack under RootFrame, so
 * every test shares the root. Placed, the World helpers and Children keep the cases short. The
 * last test checks CRelativeTransform, which maps one frame's coordinates into another's.
 */
#include "Near.h"
#include "math3d/Frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
const C3DVector X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

// Reads relative to RootFrame; the getter fills its out argument, and the helper returns what the
// getter returns.
C3DVector WorldPos(CFrame& f)
{
    C3DVector p;
    return f.GetPosition(p, RootFrame);
}

CQuaternion WorldRot(CFrame& f)
{
    CQuaternion q;
    return f.GetOrientation(q, RootFrame);
}

float WorldScale(CFrame& f)
{
    float s;
    return f.GetScale(s, RootFrame);
}

// Walks the first-child and next-sibling links, so the vector keeps the list order.
std::vector<CFrame*> Children(const CFrame& f)
{
    std::vector<CFrame*> list;
    for (CFrame* c = f.GetFirstChild(); c; c = c->GetNextSibling())
        list.push_back(c);
    return list;
}

// A frame under parent with a non-trivial local transform.
struct Placed
{
    CFrame frame;
    // The local orientation is the CQuaternion built from axis and angle; all values are relative
    // to parent.
    Placed(CFrame* parent, const C3DVector& p, const C3DVector& axis, float angle, float scale)
        : frame(parent, p, CQuaternion(axis, angle), scale)
    {
    }
};
} // namespace

TEST(Frame, RootIgnoresChangesAndAnswersIdentity)
{
    ASSERT_NE(RootFrame, nullptr);
    CFrame other;
    other.SetPosition(RootFrame, C3DVector(5, 6, 7));
    // Every mutating call from here on targets the root, and the checks after them expect none to
    // have had an effect.
    RootFrame->SetPosition(RootFrame, C3DVector(1, 2, 3));
    RootFrame->Translate(&other, C3DVector(1, 2, 3));
    RootFrame->SetOrientation(RootFrame, CQuaternion(X, 1.0f));
    RootFrame->Rotate(&other, CQuaternion(Y, 1.0f));
    RootFrame->SetScale(RootFrame, 3.0f);
    RootFrame->Scale(&other, 3.0f);
    RootFrame->SetParent(&other, true);
    RootFrame->Detach(true);
    *RootFrame = other;
    EXPECT_EQ(RootFrame->GetParent(), nullptr);
    EXPECT_TRUE(RootFrame->IsWorldValid());
    C3DVector p;
    CQuaternion q;
    float s;
    EXPECT_EQ(RootFrame->GetPosition(p, RootFrame), C3DVector());
    EXPECT_EQ(RootFrame->GetOrientation(q, RootFrame), CQuaternion());
    EXPECT_EQ(RootFrame->GetScale(s, RootFrame), 1.0f);
    // The root seen from another frame.
    EXPECT_TRUE(VecNear(RootFrame->GetPosition(p, &other), C3DVector(-5, -6, -7)));

    // A copy of the root is an identity frame under the root.
    other.SetOrientation(RootFrame, CQuaternion(Z, 0.5f));
    CFrame copy(*RootFrame);
    EXPECT_EQ(copy.GetParent(), RootFrame);
    EXPECT_EQ(copy.m_LocalPosition, C3DVector());
    EXPECT_EQ(copy.m_LocalOrientation, CQuaternion());
    EXPECT_EQ(copy.m_LocalScale, 1.0f);
    // Counted initialisers beyond the first leave the root alone.
    {
        // Destroyed as the block ends, so the check after it sees the root after that destructor
        // ran.
        CFrameInit extra;
    }
    EXPECT_NE(RootFrame, nullptr);
}

TEST(Frame, QueriesRelativeToItself)
{
    Placed a(RootFrame, C3DVector(1, 2, 3), C3DVector(1, 1, 0), 0.7f, 2.5f);
    C3DVector p;
    CQuaternion q;
    float s;
    // Any frame seen from itself is at the origin with no turn and scale 1, whatever its own
    // transform.
    EXPECT_EQ(a.frame.GetPosition(p, &a.frame), C3DVector());
    EXPECT_EQ(a.frame.GetOrientation(q, &a.frame), CQuaternion());
    EXPECT_EQ(a.frame.GetScale(s, &a.frame), 1.0f);
    // A missing frame of reference stands for the root.
    EXPECT_EQ(a.frame.GetPosition(p, nullptr), C3DVector(1, 2, 3));
    // With the root as both reference and parent, the value lands unchanged in the local position.
    a.frame.SetPosition(nullptr, C3DVector(4, 5, 6));
    EXPECT_EQ(a.frame.m_LocalPosition, C3DVector(4, 5, 6));
}

TEST(Frame, NullParentMeansTheRoot)
{
    // Made with new so it can be destroyed while child still exists.
    auto* a = new CFrame(nullptr, C3DVector(1, 2, 3), CQuaternion(Z, 0.4f), 2.0f);
    EXPECT_EQ(a->GetParent(), RootFrame);
    EXPECT_TRUE(RootFrame->HasDescendant(a));
    CFrame child(a, C3DVector(1, 0, 0), CQuaternion(), 1.0f);
    const C3DVector before = WorldPos(child);
    // Destroying it hands its child to the root, keeping the child's world transform.
    delete a;
    EXPECT_EQ(child.GetParent(), RootFrame);
    EXPECT_TRUE(VecNear(WorldPos(child), before));
    // The child had local scale 1 under a's 2, so after the move its world scale must still come
    // out as 2.
    EXPECT_NEAR(WorldScale(child), 2.0f, 1e-6f);
}

TEST(Frame, WorldValuesComposeDownTheChain)
{
    Placed a(RootFrame, C3DVector(10, 0, 0), Z, PI_F / 2, 2.0f);
    Placed b(&a.frame, C3DVector(1, 0, 0), X, PI_F / 2, 3.0f);
    // b's origin: a's origin + a's rotation of (2 * (1, 0, 0)) = (10, 2, 0).
    EXPECT_TRUE(VecNear(WorldPos(b.frame), C3DVector(10, 2, 0)));
    // World scales multiply down the chain: 2 × 3.
    EXPECT_EQ(WorldScale(b.frame), 6.0f);
    C3DVector axis;
    RotateVector(axis, WorldRot(b.frame), Y); // y -> z (about x) -> z (about z)
    EXPECT_TRUE(VecNear(axis, Z));
}

TEST(Frame, ZeroScaleActsAsOne)
{
    Placed a(RootFrame, C3DVector(), Z, 0, 2.0f);
    CFrame b(&a.frame, C3DVector(1, 0, 0), CQuaternion(), 1.0f);
    // Relative to a, b's parent, so the stored local value is the 0 itself.
    b.SetScale(&a.frame, 0.0f);
    EXPECT_EQ(b.m_LocalScale, 0.0f);
    // Reads 1: neither 0 nor the parent's 2.
    EXPECT_EQ(WorldScale(b), 1.0f);
    // Directly under the root as well.
    a.frame.SetScale(RootFrame, 0.0f);
    EXPECT_EQ(a.frame.m_LocalScale, 0.0f);
    // m_WorldScale is a cache, so it is brought up to date before being read as a field.
    a.frame.UpdateWorld();
    EXPECT_EQ(a.frame.m_WorldScale, 1.0f);
    // a is at the origin with angle 0 and a world scale that now reads 1, so b's local (1, 0, 0)
    // is also its world position.
    EXPECT_TRUE(VecNear(WorldPos(b), C3DVector(1, 0, 0)));
}

TEST(Frame, TranslateInOwnAxesAndScale)
{
    Placed a(RootFrame, C3DVector(1, 1, 1), Y, PI_F / 2, 2.0f);
    // Starting from (1, 1, 1), the world step (0, 0, -2) ends at (1, 1, -1).
    a.frame.Translate(&a.frame, C3DVector(1, 0, 0));
    // A quarter turn about y takes x to -z; the scale doubles the step.
    EXPECT_TRUE(VecNear(WorldPos(a.frame), C3DVector(1, 1, -1)));

    // The same under a turned and scaled parent.
    Placed p(RootFrame, C3DVector(5, 0, 0), Z, PI_F / 2, 3.0f);
    Placed c(&p.frame, C3DVector(0, 1, 0), Y, 0.3f, 0.5f);
    const C3DVector before = WorldPos(c.frame);
    const C3DVector d(0.2f, -1.0f, 4.0f);
    C3DVector expected, scaled;
    // Expected result: the old world position plus the world rotation of d × world scale, built
    // with the same vector calls.
    d.ScaleTo(scaled, WorldScale(c.frame));
    RotateVector(expected, WorldRot(c.frame), scaled);
    expected.Add(expected, before);
    c.frame.Translate(&c.frame, d);
    EXPECT_TRUE(VecNear(WorldPos(c.frame), expected, 1e-5f));

    // Relative to the parent it adds to the local position.
    C3DVector local = c.frame.m_LocalPosition;
    c.frame.Translate(&p.frame, C3DVector(1, 2, 3));
    local.Add(local, C3DVector(1, 2, 3));
    // With the parent as reference the step is a plain addition, so exact equality is checked.
    EXPECT_EQ(c.frame.m_LocalPosition, local);
}

TEST(Frame, RotateSidesOfTheProduct)
{
    const CQuaternion start(C3DVector(1, 2, 3), 0.6f), q(X, 0.9f);
    Placed p(RootFrame, C3DVector(3, 0, 0), Y, 0.4f, 1.0f);
    CFrame a(&p.frame, C3DVector(1, 2, 3), start, 1.0f);
    CFrame b(&p.frame, C3DVector(1, 2, 3), start, 1.0f);
    // Relative to the parent, the turn goes before the old one (q · start); relative to the frame
    // itself, after it (start · q). Neither changes the local position.
    a.Rotate(&p.frame, q);
    b.Rotate(&b, q);
    CQuaternion qa, qb;
    q.Multiply(qa, start);
    start.Multiply(qb, q);
    EXPECT_EQ(a.m_LocalOrientation, qa);
    EXPECT_EQ(b.m_LocalOrientation, qb);
    EXPECT_EQ(a.m_LocalPosition, C3DVector(1, 2, 3));
    EXPECT_EQ(b.m_LocalPosition, C3DVector(1, 2, 3));
}

TEST(Frame, PlacementRelativeToAnyFrameReadsBack)
{
    Placed p(RootFrame, C3DVector(2, -1, 4), C3DVector(1, 1, 1), 1.2f, 2.0f);
    Placed f(RootFrame, C3DVector(-3, 5, 0), C3DVector(0, 1, -1), -0.8f, 0.5f);
    Placed g(&f.frame, C3DVector(1, 1, 1), X, 2.0f, 3.0f);
    CFrame* refs[] = {&p.frame, RootFrame, &f.frame, &g.frame};
    for (CFrame* ref : refs)
    {
        // Declared inside the loop so that every frame of reference starts from the same x under
        // p.
        CFrame x(&p.frame, C3DVector(0.5f, 0.5f, 0.5f), CQuaternion(Z, 0.3f), 1.5f);
        const C3DVector pos(1, -2, 3);
        const CQuaternion rot(C3DVector(2, -1, 1), 1.1f);
        C3DVector outP;
        CQuaternion outQ;
        float outS;
        // Each value is set and read back against the same reference; f and g share no ancestor
        // with x but the root.
        x.SetPosition(ref, pos);
        EXPECT_TRUE(VecNear(x.GetPosition(outP, ref), pos, 2e-5f));
        x.SetOrientation(ref, rot);
        EXPECT_TRUE(SameRotation(x.GetOrientation(outQ, ref), rot, 2e-5f));
        x.SetScale(ref, 4.0f);
        EXPECT_NEAR(x.GetScale(outS, ref), 4.0f, 1e-5f);
        // Position unchanged by turning and scaling.
        EXPECT_TRUE(VecNear(x.GetPosition(outP, ref), pos, 2e-5f));

        x.Translate(ref, C3DVector(1, 1, 1));
        // (1, -2, 3) + (1, 1, 1) = (2, -1, 4).
        EXPECT_TRUE(VecNear(x.GetPosition(outP, ref), C3DVector(2, -1, 4), 2e-5f));
        const C3DVector worldBefore = WorldPos(x);
        // Rotate turns x in place: the orientation seen from ref becomes q · rot, while the world
        // position stays.
        x.Rotate(ref, CQuaternion(Y, 0.5f));
        CQuaternion expected;
        CQuaternion(Y, 0.5f).Multiply(expected, rot);
        EXPECT_TRUE(SameRotation(x.GetOrientation(outQ, ref), expected, 2e-5f));
        EXPECT_TRUE(VecNear(WorldPos(x), worldBefore, 2e-5f));
        x.Scale(ref, 0.5f);
        // Scale multiplies: 4 × 0.5 = 2.
        EXPECT_NEAR(x.GetScale(outS, ref), 2.0f, 1e-5f);
    }
}

TEST(Frame, PlacementRelativeToItselfUsesItsCurrentTransform)
{
    Placed x(RootFrame, C3DVector(1, 0, 0), Z, PI_F / 2, 2.0f);
    // (1, 0, 0) in x's own space is world (1, 0, 0) + 2 * (0, 1, 0).
    x.frame.SetPosition(&x.frame, C3DVector(1, 0, 0));
    EXPECT_TRUE(VecNear(WorldPos(x.frame), C3DVector(1, 2, 0)));
    // A quarter turn about z on top of its own quarter turn makes a half turn.
    x.frame.SetOrientation(&x.frame, CQuaternion(Z, PI_F / 2));
    EXPECT_TRUE(SameRotation(WorldRot(x.frame), CQuaternion(Z, PI_F)));
    // 3 in its own units of 2 gives world scale 6, which is local 6 under the root.
    x.frame.SetScale(&x.frame, 3.0f);
    EXPECT_NEAR(WorldScale(x.frame), 6.0f, 1e-6f);
    // 6 × 0.5 = 3.
    x.frame.Scale(&x.frame, 0.5f);
    EXPECT_NEAR(x.frame.m_LocalScale, 3.0f, 1e-6f);
}

TEST(Frame, SetParentKeepsTheWorldTransform)
{
    Placed a(RootFrame, C3DVector(1, 2, 3), C3DVector(1, 0, 1), 0.9f, 2.0f);
    Placed b(&a.frame, C3DVector(-1, 0, 2), Y, -0.4f, 0.5f);
    Placed c(RootFrame, C3DVector(7, -3, 1), C3DVector(0, 1, 1), 2.2f, 3.0f);
    const C3DVector pos = WorldPos(b.frame);
    const CQuaternion rot = WorldRot(b.frame);
    const float scale = WorldScale(b.frame);

    const C3DVector localBefore = b.frame.m_LocalPosition;
    b.frame.SetParent(&a.frame, true); // the current parent: nothing at all
    EXPECT_EQ(b.frame.m_LocalPosition, localBefore);

    // keepWorld = true recomputes the local values so that the world ones stay.
    b.frame.SetParent(&c.frame, true);
    EXPECT_EQ(b.frame.GetParent(), &c.frame);
    EXPECT_TRUE(VecNear(WorldPos(b.frame), pos, 2e-5f));
    EXPECT_TRUE(SameRotation(WorldRot(b.frame), rot, 2e-5f));
    EXPECT_NEAR(WorldScale(b.frame), scale, 1e-5f);
    EXPECT_TRUE(c.frame.HasDescendant(&b.frame));
    EXPECT_FALSE(a.frame.HasDescendant(&b.frame));

    // Without keepWorld the local transform stays.
    const C3DVector local = b.frame.m_LocalPosition;
    b.frame.SetParent(&a.frame, false);
    EXPECT_EQ(b.frame.m_LocalPosition, local);
    // b is again a's only child, and c has none left.
    EXPECT_EQ(Children(a.frame), std::vector<CFrame*>{&b.frame});
    EXPECT_TRUE(Children(c.frame).empty());
}

TEST(Frame, DestroyingAFrameHandsItsChildrenToItsParent)
{
    Placed parent(RootFrame, C3DVector(1, 1, 1), X, 0.3f, 2.0f);
    auto* middle = new CFrame(&parent.frame, C3DVector(2, 0, 0), CQuaternion(Y, 1.0f), 3.0f);
    CFrame c1(middle, C3DVector(1, 0, 0), CQuaternion(), 1.0f);
    CFrame c2(middle, C3DVector(0, 1, 0), CQuaternion(Z, 0.2f), 0.5f);
    CFrame c3(middle, C3DVector(0, 0, 1), CQuaternion(), 1.0f);
    EXPECT_EQ(Children(*middle), (std::vector<CFrame*>{&c3, &c2, &c1})); // newest first
    const C3DVector p1 = WorldPos(c1), p2 = WorldPos(c2), p3 = WorldPos(c3);
    const CQuaternion q2 = WorldRot(c2);
    // Each child goes to parent with its world transform kept; c2 also carries a turn and a scale.
    delete middle;
    // Moved in list order, each becoming the first child: the order is reversed.
    EXPECT_EQ(Children(parent.frame), (std::vector<CFrame*>{&c1, &c2, &c3}));
    EXPECT_TRUE(VecNear(WorldPos(c1), p1, 1e-5f));
    EXPECT_TRUE(VecNear(WorldPos(c2), p2, 1e-5f));
    EXPECT_TRUE(VecNear(WorldPos(c3), p3, 1e-5f));
    EXPECT_TRUE(SameRotation(WorldRot(c2), q2, 1e-5f));
}

TEST(Frame, DetachMovesUnderTheRoot)
{
    Placed a(RootFrame, C3DVector(1, 2, 3), Z, 1.0f, 2.0f);
    Placed b(&a.frame, C3DVector(1, 0, 0), X, 0.5f, 1.0f);
    Placed c(&b.frame, C3DVector(0, 1, 0), Y, 0.5f, 1.0f);
    const C3DVector pb = WorldPos(b.frame), pc = WorldPos(c.frame);
    // Only b is lifted: its child c goes to b's old parent a, and both keep their world positions.
    b.frame.Detach(true);
    EXPECT_EQ(b.frame.GetParent(), RootFrame);
    EXPECT_EQ(c.frame.GetParent(), &a.frame);
    EXPECT_TRUE(VecNear(WorldPos(b.frame), pb, 1e-5f));
    EXPECT_TRUE(VecNear(WorldPos(c.frame), pc, 1e-5f));
    // A child of the root stays where it is.
    const std::vector<CFrame*> before = Children(b.frame);
    // Already under the root: the parent and the child list stay as they are.
    b.frame.Detach(true);
    EXPECT_EQ(b.frame.GetParent(), RootFrame);
    EXPECT_EQ(Children(b.frame), before);
}

TEST(Frame, CopyAndAssignment)
{
    Placed p(RootFrame, C3DVector(1, 0, 0), Z, 0.5f, 2.0f);
    Placed a(&p.frame, C3DVector(1, 2, 3), X, 0.7f, 1.5f);
    // Brings a's world cache up to date before the copy, so the invalid flag on the copy shows the
    // cache is not taken over.
    WorldPos(a.frame);
    CFrame copy(a.frame);
    EXPECT_EQ(copy.GetParent(), &p.frame);
    EXPECT_EQ(copy.m_LocalPosition, a.frame.m_LocalPosition);
    EXPECT_EQ(copy.m_LocalOrientation, a.frame.m_LocalOrientation);
    EXPECT_EQ(copy.m_LocalScale, 1.5f);
    EXPECT_FALSE(copy.IsWorldValid());
    EXPECT_TRUE(VecNear(WorldPos(copy), WorldPos(a.frame)));

    CFrame other;
    CFrame child(&other, C3DVector(0, 0, 1), CQuaternion(), 1.0f);
    // child's world values become valid here, so the check after the assignment shows it cleared
    // them.
    WorldPos(child);
    other = a.frame;
    EXPECT_EQ(other.GetParent(), &p.frame);
    EXPECT_FALSE(child.IsWorldValid()); // the subtree moved with it
    const CFrame& same = other;
    other = same; // self-assignment does nothing
    EXPECT_EQ(other.GetParent(), &p.frame);
}

TEST(Frame, ChangesInvalidateTheSubtreeLazily)
{
    Placed a(RootFrame, C3DVector(1, 0, 0), Z, 0, 1.0f);
    Placed b(&a.frame, C3DVector(1, 0, 0), Z, 0, 1.0f);
    Placed c(&b.frame, C3DVector(1, 0, 0), Z, 0, 1.0f);
    // 1 + 1 + 1 along x, with no turns and unit scales.
    EXPECT_TRUE(VecNear(WorldPos(c.frame), C3DVector(3, 0, 0)));
    EXPECT_TRUE(c.frame.IsWorldValid());
    EXPECT_TRUE(b.frame.IsWorldValid());

    // Invalidation reaches the whole subtree at once, while recomputation waits for a read.
    a.frame.SetPosition(RootFrame, C3DVector(10, 0, 0));
    EXPECT_FALSE(a.frame.IsWorldValid());
    EXPECT_FALSE(b.frame.IsWorldValid());
    EXPECT_FALSE(c.frame.IsWorldValid());
    // 10 + 1 + 1.
    EXPECT_TRUE(VecNear(WorldPos(c.frame), C3DVector(12, 0, 0)));
    // The chain was brought up to date from the top.
    EXPECT_TRUE(a.frame.IsWorldValid());
    EXPECT_TRUE(b.frame.IsWorldValid());
    // A second read computes nothing: the cached value is returned as it stands.
    c.frame.m_WorldPosition = C3DVector(-1, -1, -1);
    EXPECT_EQ(WorldPos(c.frame), C3DVector(-1, -1, -1));

    // A change of a middle frame leaves its ancestors valid.
    b.frame.Rotate(&b.frame, CQuaternion(Z, PI_F / 2));
    EXPECT_TRUE(a.frame.IsWorldValid());
    EXPECT_FALSE(c.frame.IsWorldValid());
    // b stays at (11, 0, 0) but is now turned a quarter about z, so c's local (1, 0, 0) becomes
    // (0, 1, 0), giving (11, 1, 0).
    EXPECT_TRUE(VecNear(WorldPos(c.frame), C3DVector(11, 1, 0)));
}

TEST(RelativeTransform, TakesOneFramesCoordinatesIntoAnother)
{
    Placed a(RootFrame, C3DVector(1, 2, 3), C3DVector(1, -1, 2), 0.8f, 2.0f);
    Placed b(RootFrame, C3DVector(-4, 0, 6), C3DVector(0, 1, 1), -1.4f, 0.5f);
    CRelativeTransform t;
    // A frame against itself: zero translation, an identity matrix and scale 1.
    t.Compute(a.frame, a.frame, 7);
    EXPECT_TRUE(VecNear(t.m_Translation, C3DVector(), 1e-6f));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(t.m_Matrix.m[i][j], i == j ? 1.0f : 0.0f, 1e-6f);
    EXPECT_EQ(t.m_Scale, 1.0f);

    t.Compute(a.frame, b.frame, 7);
    // b's scale 0.5 over a's 2.
    EXPECT_NEAR(t.m_Scale, 0.25f, 1e-7f);
    // Apply must take a point given in b's space to the same point in a's space, checked against a
    // frame placed at that point.
    for (const C3DVector& p : {C3DVector(0, 0, 0), C3DVector(1, 2, 3), C3DVector(-5, 0.5f, 2)})
    {
        // The same point placed as a frame under b, read in a's space.
        CFrame marker(&b.frame, p, CQuaternion(), 1.0f);
        C3DVector expected, got;
        marker.GetPosition(expected, &a.frame);
        EXPECT_TRUE(VecNear(t.Apply(got, p), expected, 1e-5f));
    }

    // With 2 as the last argument, the test expects no translation, scale 1, and a matrix that
    // turns X like the quaternion conj(a) · b of the world orientations.
    t.Compute(a.frame, b.frame, 2);
    EXPECT_EQ(t.m_Translation, C3DVector());
    EXPECT_EQ(t.m_Scale, 1.0f);
    C3DVector r, expectedDir;
    CQuaternion rel;
    a.frame.m_WorldOrientation.ConjugateMultiply(rel, b.frame.m_WorldOrientation);
    EXPECT_TRUE(VecNear(t.m_Matrix.Transform(r, X), RotateVector(expectedDir, rel, X)));

    // With 5, the test expects no translation, scale 1 and a first row starting 1, 0.
    t.Compute(a.frame, b.frame, 5);
    EXPECT_EQ(t.m_Translation, C3DVector());
    EXPECT_EQ(t.m_Scale, 1.0f);
    EXPECT_EQ(t.m_Matrix.m[0][0], 1.0f);
    EXPECT_EQ(t.m_Matrix.m[0][1], 0.0f);
}
