/*
 * Keeps a tree of transform frames, each holding a position, orientation and uniform scale
 * relative to its parent, and caches world values that are computed on demand. A single root frame
 * is created by the first CFrameInit and destroyed by the last; a frame without a parent behaves
 * as a child of the root. Each setter on a non-root frame rewrites the local values for the
 * requested frame of reference and then clears the cached world values of its subtree. Getters and
 * conversions call UpdateWorld, which walks up to the first valid ancestor, before reading world
 * values. Children form an intrusive doubly linked sibling list headed by the parent's first-child
 * pointer.
 */
#include "math3d/Frame.h"

#include <new>

// The single root of all frames: null until the first CFrameInit exists and after the last is
// gone, and also if its nothrow allocation fails, in which case new frames attach to no parent.
CFrame* RootFrame = nullptr;

namespace
{
// Number of live CFrameInit objects; only the step from 0 to 1 creates the root, and only the step
// from 1 to 0 destroys it.
int s_FrameInitCount = 0;
}

CFrameInit::CFrameInit()
{
    if (s_FrameInitCount++ == 0)
        RootFrame = new (std::nothrow) CFrame(CFrame::RootTag{});
}

CFrameInit::~CFrameInit()
{
    if (--s_FrameInitCount == 0)
    {
        delete RootFrame;
        RootFrame = nullptr;
    }
}

// ---- construction ----

CFrame::CFrame(RootTag) : m_bWorldValid(true) {}

// A default frame starts with default local values as the first child of the root.
CFrame::CFrame()
{
    AttachTo(RootFrame);
}

CFrame::CFrame(CFrame* parent, const C3DVector& position, const CQuaternion& orientation, const float& scale)
    : m_LocalOrientation(orientation), m_LocalPosition(position), m_LocalScale(scale)
{
    // A missing parent stands for the root, as everywhere else: an unlinked frame would leave its own
    // children with a dangling parent when it is destroyed.
    AttachTo(parent ? parent : RootFrame);
}

// Starts from the member defaults and takes the other frame's local values and parent through
// operator=; the other frame's children stay with it.
CFrame::CFrame(const CFrame& other)
{
    *this = other;
}

CFrame& CFrame::operator=(const CFrame& other)
{
    // The root cannot be overwritten, and self-assignment changes nothing. The frame keeps its own
    // children and moves with them to the head of the other's parent's child list; a copy of the
    // root gets identity values under the root.
    if (IsRoot() || &other == this)
        return *this;
    Unlink();
    if (other.IsRoot())
    {
        m_LocalOrientation = CQuaternion();
        m_LocalPosition.Clear();
        m_LocalScale = 1.0f;
        AttachTo(RootFrame);
    }
    else
    {
        m_LocalOrientation = other.m_LocalOrientation;
        m_LocalPosition = other.m_LocalPosition;
        m_LocalScale = other.m_LocalScale;
        AttachTo(other.m_pParent);
    }
    InvalidateSubtree();
    return *this;
}

// Children are handed to the parent, with their world placement kept, before the frame leaves the
// sibling list; the root has no parent and does neither.
CFrame::~CFrame()
{
    if (m_pParent)
    {
        MoveChildrenTo(m_pParent);
        Unlink();
    }
}

bool CFrame::IsRoot() const
{
    return this == RootFrame;
}

// ---- links ----

void CFrame::AttachTo(CFrame* parent)
{
    // Pushes the frame at the head of the parent's child list in constant time. It does not remove
    // the frame from any previous list, so callers Unlink first. A null parent leaves the frame
    // unlinked.
    m_pParent = parent;
    m_pPrevSibling = nullptr;
    m_pNextSibling = nullptr;
    if (!parent)
        return;
    m_pNextSibling = parent->m_pFirstChild;
    if (m_pNextSibling)
        m_pNextSibling->m_pPrevSibling = this;
    parent->m_pFirstChild = this;
}

// Removes the frame from its sibling list but leaves m_pParent set, so Parent still returns the
// old parent until AttachTo replaces it.
void CFrame::Unlink()
{
    if (m_pPrevSibling)
        m_pPrevSibling->m_pNextSibling = m_pNextSibling;
    else if (m_pParent && m_pParent->m_pFirstChild == this)
        m_pParent->m_pFirstChild = m_pNextSibling;
    if (m_pNextSibling)
        m_pNextSibling->m_pPrevSibling = m_pPrevSibling;
    m_pPrevSibling = nullptr;
    m_pNextSibling = nullptr;
}

CFrame* CFrame::Parent()
{
    return m_pParent ? m_pParent : RootFrame;
}

void InvalidateFrameList(CFrame* first)
{
    // Clears the valid flag of each frame in the list and, depth first, of its subtree.
    for (CFrame* f = first; f; f = f->m_pNextSibling)
    {
        // A frame already out of date has its whole subtree out of date.
        if (f->m_bWorldValid)
        {
            InvalidateFrameList(f->m_pFirstChild);
            f->m_bWorldValid = false;
        }
    }
}

void CFrame::InvalidateSubtree()
{
    if (m_bWorldValid)
    {
        InvalidateFrameList(m_pFirstChild);
        m_bWorldValid = false;
    }
}

// ---- world values ----

void CFrame::UpdateWorld()
{
    // UpdateWorld validates every ancestor before the frame itself. This keeps the rule that an
    // out-of-date frame has only out-of-date descendants, which lets the invalidation walk stop
    // early.
    if (m_bWorldValid)
        return;
    // Directly under the root, or with no parent, the local values become the world values; the
    // root's own values are not applied.
    if (!m_pParent || m_pParent == RootFrame)
    {
        m_WorldOrientation = m_LocalOrientation;
        m_WorldPosition = m_LocalPosition;
        // A scale of 0 acts as 1 in the world, under the root as under any other parent.
        m_WorldScale = NonZeroScale(m_LocalScale);
    }
    else
    {
        CFrame* p = m_pParent;
        // The parent is updated first, recursively. World position = parent position + parent
        // rotation of (parent scale × local position). Example: a parent at (1, 0, 0) with scale 2
        // and no rotation, and a local position of (0, 3, 0), give (1, 6, 0).
        p->UpdateWorld();
        p->m_WorldOrientation.Multiply(m_WorldOrientation, m_LocalOrientation);
        C3DVector scaled, turned;
        m_LocalPosition.ScaleTo(scaled, p->m_WorldScale);
        RotateVector(turned, p->m_WorldOrientation, scaled);
        p->m_WorldPosition.Add(m_WorldPosition, turned);
        m_WorldScale = NonZeroScale(m_LocalScale * p->m_WorldScale);
    }
    m_bWorldValid = true;
}

// Reads the cached world values without refreshing them, so callers run UpdateWorld first, as
// every caller here does.
C3DVector& CFrame::ToWorld(C3DVector& out, const C3DVector& p) const
{
    C3DVector scaled, turned;
    p.ScaleTo(scaled, m_WorldScale);
    RotateVector(turned, m_WorldOrientation, scaled);
    return m_WorldPosition.Add(out, turned);
}

// Inverse of ToWorld: subtracts the position, undoes the rotation, then divides by the world
// scale.
C3DVector& CFrame::FromWorld(C3DVector& out, const C3DVector& w) const
{
    C3DVector d, turned;
    w.Subtract(d, m_WorldPosition);
    InverseRotateVector(turned, m_WorldOrientation, d);
    return turned.ScaleTo(out, 1.0f / m_WorldScale);
}

// ---- placement ----

// A missing frame of reference stands for the root.
static inline CFrame* Reference(CFrame* relativeTo)
{
    return relativeTo ? relativeTo : RootFrame;
}

void CFrame::SetPosition(CFrame* relativeTo, const C3DVector& position)
{
    if (IsRoot())
        return;
    // The position is given in relativeTo's coordinates. Relative to the parent it is stored as it
    // is; otherwise it is carried to world space and then into the parent's coordinates.
    relativeTo = Reference(relativeTo);
    CFrame* p = Parent();
    if (relativeTo == m_pParent)
        m_LocalPosition = position;
    else if (relativeTo == RootFrame)
    {
        p->UpdateWorld();
        p->FromWorld(m_LocalPosition, position);
    }
    else
    {
        relativeTo->UpdateWorld();
        p->UpdateWorld();
        C3DVector w;
        relativeTo->ToWorld(w, position);
        p->FromWorld(m_LocalPosition, w);
    }
    // The cached world values of all descendants depend on this frame, so they are cleared after
    // every change.
    InvalidateSubtree();
}

void CFrame::Translate(CFrame* relativeTo, const C3DVector& delta)
{
    if (IsRoot())
        return;
    relativeTo = Reference(relativeTo);
    CFrame* p = Parent();
    if (relativeTo == m_pParent)
    {
        m_LocalPosition.Add(m_LocalPosition, delta);
    }
    else if (relativeTo == this)
    {
        // delta is measured in the frame's own axes and scale.
        UpdateWorld();
        C3DVector moved, origin, displacement;
        // The displacement is the world difference between the images of delta and of the origin,
        // so it carries the frame's rotation and scale but not its position. The recursive call
        // does the invalidation, hence the early return.
        ToWorld(moved, delta);
        ToWorld(origin, C3DVector());
        moved.Subtract(displacement, origin);
        Translate(RootFrame, displacement);
        return;
    }
    else
    {
        relativeTo->UpdateWorld();
        p->UpdateWorld();
        C3DVector w, inF, moved;
        // The current position is expressed in relativeTo, moved by delta there, and then mapped
        // back into the parent's coordinates.
        p->ToWorld(w, m_LocalPosition);
        relativeTo->FromWorld(inF, w);
        inF.Add(moved, delta);
        relativeTo->ToWorld(w, moved);
        p->FromWorld(m_LocalPosition, w);
    }
    InvalidateSubtree();
}

void CFrame::SetOrientation(CFrame* relativeTo, const CQuaternion& orientation)
{
    if (IsRoot())
        return;
    relativeTo = Reference(relativeTo);
    CFrame* p = Parent();
    if (relativeTo == m_pParent)
        m_LocalOrientation = orientation;
    else if (relativeTo == RootFrame)
    {
        p->UpdateWorld();
        // Solves parent world orientation × local = target for local, undoing the product that
        // UpdateWorld forms.
        p->m_WorldOrientation.ConjugateMultiply(m_LocalOrientation, orientation);
    }
    else
    {
        relativeTo->UpdateWorld();
        p->UpdateWorld();
        CQuaternion world;
        relativeTo->m_WorldOrientation.Multiply(world, orientation);
        p->m_WorldOrientation.ConjugateMultiply(m_LocalOrientation, world);
    }
    InvalidateSubtree();
}

void CFrame::Rotate(CFrame* relativeTo, const CQuaternion& rotation)
{
    if (IsRoot())
        return;
    relativeTo = Reference(relativeTo);
    CFrame* p = Parent();
    // Relative to the parent, the rotation multiplies on the left; relative to the frame itself,
    // it multiplies on the right and so turns about the frame's own axes.
    if (relativeTo == m_pParent)
        rotation.Multiply(m_LocalOrientation, m_LocalOrientation);
    else if (relativeTo == this)
        m_LocalOrientation.Multiply(m_LocalOrientation, rotation);
    else
    {
        relativeTo->UpdateWorld();
        p->UpdateWorld();
        CQuaternion world, inF, turned, back;
        // The world orientation is expressed in relativeTo, rotated there, and carried back into
        // the parent's coordinates.
        p->m_WorldOrientation.Multiply(world, m_LocalOrientation);
        relativeTo->m_WorldOrientation.ConjugateMultiply(inF, world);
        rotation.Multiply(turned, inF);
        relativeTo->m_WorldOrientation.Multiply(back, turned);
        p->m_WorldOrientation.ConjugateMultiply(m_LocalOrientation, back);
    }
    InvalidateSubtree();
}

void CFrame::SetScale(CFrame* relativeTo, float scale)
{
    if (IsRoot())
        return;
    relativeTo = Reference(relativeTo);
    CFrame* p = Parent();
    if (relativeTo == m_pParent)
        m_LocalScale = scale;
    else if (relativeTo == RootFrame)
    {
        p->UpdateWorld();
        // The target world scale divided by the parent's world scale, with NonZeroScale turning a
        // zero factor into 1. Example: a parent world scale of 2, a relativeTo world scale of 3
        // and a scale of 4 give a world scale of 12 and a local scale of 6.
        m_LocalScale = NonZeroScale((1.0f / p->m_WorldScale) * scale);
    }
    else
    {
        relativeTo->UpdateWorld();
        p->UpdateWorld();
        m_LocalScale =
            NonZeroScale((1.0f / p->m_WorldScale) * NonZeroScale(relativeTo->m_WorldScale * scale));
    }
    InvalidateSubtree();
}

void CFrame::Scale(CFrame* relativeTo, float scale)
{
    if (IsRoot())
        return;
    relativeTo = Reference(relativeTo);
    CFrame* p = Parent();
    if (relativeTo == m_pParent || relativeTo == this)
    {
        // Relative to the frame itself the scale multiplies as it does relative to the parent.
        m_LocalScale = NonZeroScale(m_LocalScale * scale);
    }
    else
    {
        relativeTo->UpdateWorld();
        p->UpdateWorld();
        const float fs = relativeTo->m_WorldScale;
        const float ps = p->m_WorldScale;
        // The frame's scale as seen from relativeTo is multiplied there and brought back; without
        // zero factors this equals local × scale. Example: ps = 2, local = 3, fs = 4 and scale = 5
        // give 1.5, then 7.5, then 30, and finally a local scale of 15 = 3 × 5.
        const float inF = NonZeroScale((1.0f / fs) * NonZeroScale(ps * m_LocalScale));
        m_LocalScale = NonZeroScale((1.0f / ps) * NonZeroScale(NonZeroScale(inF * scale) * fs));
    }
    InvalidateSubtree();
}

// ---- queries ----

C3DVector& CFrame::GetPosition(C3DVector& out, CFrame* relativeTo)
{
    relativeTo = Reference(relativeTo);
    // The root's local position is treated as a world position and is converted only when another
    // frame is the reference.
    if (IsRoot())
    {
        if (relativeTo == this)
            return out = m_LocalPosition;
        relativeTo->UpdateWorld();
        return relativeTo->FromWorld(out, m_LocalPosition);
    }
    // A frame sits at its own origin. Relative to the parent no update is needed; with the root as
    // reference, the cached world value is refreshed first.
    if (relativeTo == this)
        return out.Clear();
    if (relativeTo == m_pParent)
        return out = m_LocalPosition;
    if (relativeTo == RootFrame)
    {
        UpdateWorld();
        return out = m_WorldPosition;
    }
    CFrame* p = Parent();
    relativeTo->UpdateWorld();
    p->UpdateWorld();
    C3DVector w;
    p->ToWorld(w, m_LocalPosition);
    return relativeTo->FromWorld(out, w);
}

CQuaternion& CFrame::GetOrientation(CQuaternion& out, CFrame* relativeTo)
{
    relativeTo = Reference(relativeTo);
    if (IsRoot())
    {
        if (relativeTo == this)
            return out = m_LocalOrientation;
        relativeTo->UpdateWorld();
        return relativeTo->m_WorldOrientation.ConjugateMultiply(out, m_LocalOrientation);
    }
    if (relativeTo == this)
        return out = CQuaternion();
    if (relativeTo == m_pParent)
        return out = m_LocalOrientation;
    if (relativeTo == RootFrame)
    {
        UpdateWorld();
        return out = m_WorldOrientation;
    }
    CFrame* p = Parent();
    relativeTo->UpdateWorld();
    p->UpdateWorld();
    CQuaternion world;
    p->m_WorldOrientation.Multiply(world, m_LocalOrientation);
    return relativeTo->m_WorldOrientation.ConjugateMultiply(out, world);
}

float& CFrame::GetScale(float& out, CFrame* relativeTo)
{
    relativeTo = Reference(relativeTo);
    if (IsRoot())
    {
        if (relativeTo == this)
            return out = m_LocalScale;
        relativeTo->UpdateWorld();
        return out = NonZeroScale((1.0f / relativeTo->m_WorldScale) * m_LocalScale);
    }
    if (relativeTo == this)
        return out = 1.0f;
    if (relativeTo == m_pParent)
        return out = m_LocalScale;
    if (relativeTo == RootFrame)
    {
        UpdateWorld();
        return out = m_WorldScale;
    }
    CFrame* p = Parent();
    relativeTo->UpdateWorld();
    p->UpdateWorld();
    // The frame's world scale divided by relativeTo's world scale.
    return out = NonZeroScale((1.0f / relativeTo->m_WorldScale) * NonZeroScale(p->m_WorldScale * m_LocalScale));
}

// ---- hierarchy ----

void CFrame::KeepWorldUnder(CFrame* n)
{
    CFrame* p = Parent();
    n->UpdateWorld();
    p->UpdateWorld();
    // Rewrites the local values so that the frame's world position, orientation and scale stay the
    // same once n becomes its parent. Both world caches are refreshed first because ToWorld and
    // FromWorld read them as they are.
    const float scale = NonZeroScale((1.0f / n->m_WorldScale) * NonZeroScale(p->m_WorldScale * m_LocalScale));
    // The position goes through the old parent's world values, before the scale changes.
    C3DVector w;
    p->ToWorld(w, m_LocalPosition);
    n->FromWorld(m_LocalPosition, w);
    CQuaternion world;
    p->m_WorldOrientation.Multiply(world, m_LocalOrientation);
    n->m_WorldOrientation.ConjugateMultiply(m_LocalOrientation, world);
    m_LocalScale = scale;
}

void CFrame::SetParent(CFrame* newParent, bool keepWorld)
{
    newParent = Reference(newParent);
    // Refuses the root, the frame itself and its current parent; !newParent holds only when no
    // root exists.
    if (IsRoot() || newParent == this || newParent == m_pParent || !newParent)
        return;
    if (keepWorld)
        KeepWorldUnder(newParent);
    // Unlink comes before AttachTo, which does not remove the frame from its old list; the
    // invalidation then makes the moved subtree recompute its world values under the new parent.
    Unlink();
    AttachTo(newParent);
    InvalidateSubtree();
}

void CFrame::MoveChildrenTo(CFrame* newParent)
{
    CFrame* child = m_pFirstChild;
    while (child)
    {
        // The next sibling is read first, because SetParent relinks the child at the head of the
        // new parent's list, which overwrites its sibling pointer.
        CFrame* next = child->m_pNextSibling;
        child->SetParent(newParent, true);
        child = next;
    }
}

void CFrame::Detach(bool keepWorld)
{
    // Frames already directly under the root, or unparented, stay as they are. Others leave their
    // children with the old parent, with world placement kept, and move to the root alone.
    if (IsRoot() || !m_pParent || m_pParent == RootFrame)
        return;
    MoveChildrenTo(m_pParent);
    SetParent(RootFrame, keepWorld);
}

bool CFrame::HasDescendant(const CFrame* target) const
{
    // Depth first over the children; the frame itself does not count as its own descendant.
    for (const CFrame* c = m_pFirstChild; c; c = c->m_pNextSibling)
        if (c == target || c->HasDescendant(target))
            return true;
    return false;
}

// ---- relative transform ----

CRelativeTransform& CRelativeTransform::Compute(CFrame& a, CFrame& b, int parts)
{
    a.UpdateWorld();
    b.UpdateWorld();
    // A parts value of 7 gives b's full placement in a's space, 2 gives only the relative
    // rotation, and any other value gives the identity.
    if (parts == 7)
    {
        // The translation is b's world offset from a, divided by a's scale and turned back by a's
        // rotation. The matrix is the relative rotation scaled by b's world scale over a's.
        // Example: world scales of 2 for a and 6 for b give a factor of 3.
        const float k = 1.0f / a.m_WorldScale;
        C3DVector d, scaled;
        b.m_WorldPosition.Subtract(d, a.m_WorldPosition);
        d.ScaleTo(scaled, k);
        InverseRotateVector(m_Translation, a.m_WorldOrientation, scaled);
        CQuaternion q;
        a.m_WorldOrientation.ConjugateMultiply(q, b.m_WorldOrientation);
        m_Matrix.SetQuaternion(q);
        const float f = b.m_WorldScale * k;
        for (auto& row : m_Matrix.m)
            for (float& e : row)
                e *= f;
        m_Scale = NonZeroScale(NonZeroScale(b.m_WorldScale) * k);
    }
    else if (parts == 2)
    {
        m_Translation.Clear();
        CQuaternion q;
        a.m_WorldOrientation.ConjugateMultiply(q, b.m_WorldOrientation);
        m_Matrix.SetQuaternion(q);
        m_Scale = 1.0f;
    }
    else
    {
        m_Translation.Clear();
        m_Matrix = C3DMatrix();
        m_Scale = 1.0f;
    }
    return *this;
}

// Maps a point from b's coordinates into a's: the matrix is applied first, then the translation is
// added.
C3DVector& CRelativeTransform::Apply(C3DVector& out, const C3DVector& p) const
{
    C3DVector r;
    m_Matrix.Transform(r, p);
    return r.Add(out, m_Translation);
}
