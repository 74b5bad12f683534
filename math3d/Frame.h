// The transform-frame hierarchy: every placed 3D thing owns a CFrame hanging, directly or not, under the one
// root frame. A frame holds its orientation, position and uniform scale relative to its parent and caches
// its world values, recomputed only when read after a change of the frame or of an ancestor.
#pragma once
#include "math3d/Math3D.h"

class CFrame
{
public:
    // Identity local transform, attached under the root.
    CFrame();
    // Local transform from the arguments, attached under parent (the root when null).
    CFrame(CFrame* parent, const C3DVector& position, const CQuaternion& orientation, const float& scale);
    // An unlinked identity frame, then assigned from other.
    CFrame(const CFrame& other);
    // Attaches under other's parent with other's local transform (under the root with the identity when
    // other is the root). World values are not copied.
    CFrame& operator=(const CFrame& other);
    // Hands the children to the parent (keeping their world transforms) and unlinks the frame.
    ~CFrame();

    // Placement relative to relativeTo: the parent, the root, this frame or any other frame.
    // Every change does nothing on the root and invalidates the frame's subtree.
    void SetPosition(CFrame* relativeTo, const C3DVector& position);
    void Translate(CFrame* relativeTo, const C3DVector& delta);
    void SetOrientation(CFrame* relativeTo, const CQuaternion& orientation);
    void Rotate(CFrame* relativeTo, const CQuaternion& rotation);
    void SetScale(CFrame* relativeTo, float scale);
    void Scale(CFrame* relativeTo, float scale);

    C3DVector& GetPosition(C3DVector& out, CFrame* relativeTo);
    CQuaternion& GetOrientation(CQuaternion& out, CFrame* relativeTo);
    float& GetScale(float& out, CFrame* relativeTo);

    // Moves the frame under newParent (which must lie outside its subtree); with keepWorld its world
    // transform is kept.
    void SetParent(CFrame* newParent, bool keepWorld);
    // SetParent(newParent, true) for each child in list order (they end up in reverse order).
    void MoveChildrenTo(CFrame* newParent);
    // Hands the children to the parent and moves the frame under the root (not for the root or its
    // children).
    void Detach(bool keepWorld);
    // True when target lies anywhere below this frame.
    bool HasDescendant(const CFrame* target) const;
    // Brings the cached world values up to date (the parent chain first).
    void UpdateWorld();

    CFrame* GetParent() const { return m_pParent; }
    CFrame* GetFirstChild() const { return m_pFirstChild; }
    CFrame* GetNextSibling() const { return m_pNextSibling; }
    CFrame* GetPrevSibling() const { return m_pPrevSibling; }
    bool IsWorldValid() const { return m_bWorldValid; }
    bool IsRoot() const;

    // Fields are read directly by the 3D code; the world values only after UpdateWorld.
    CQuaternion m_LocalOrientation;
    C3DVector m_LocalPosition;
    float m_LocalScale = 1.0f;
    CQuaternion m_WorldOrientation;
    C3DVector m_WorldPosition;
    float m_WorldScale = 1.0f;

private:
    friend struct CFrameInit;
    friend void InvalidateFrameList(CFrame* first);
    struct RootTag
    {
    };
    explicit CFrame(RootTag);

    void AttachTo(CFrame* parent);
    void Unlink();
    void KeepWorldUnder(CFrame* newParent);
    void InvalidateSubtree();
    // The parent, or the root for a frame without one.
    CFrame* Parent();
    // Point of this frame's space to world space, and back (world values up to date).
    C3DVector& ToWorld(C3DVector& out, const C3DVector& p) const;
    C3DVector& FromWorld(C3DVector& out, const C3DVector& w) const;

    CFrame* m_pParent = nullptr;
    bool m_bWorldValid = false;
    CFrame* m_pPrevSibling = nullptr;
    CFrame* m_pNextSibling = nullptr;
    CFrame* m_pFirstChild = nullptr;
};

// The root of the hierarchy: identity, always world valid, no parent. Created by the first CFrameInit and
// destroyed by the last (null if it could not be allocated).
extern CFrame* RootFrame;

// Invalidates the world values of every frame of a sibling list and of their subtrees.
void InvalidateFrameList(CFrame* first);

// Counted initialiser of the root frame: every source file that uses frames holds one, so the root exists
// before any static frame and outlives all of them.
struct CFrameInit
{
    CFrameInit();
    ~CFrameInit();
};
static CFrameInit s_FrameInit;

// Takes frame B's coordinates into frame A's: p -> matrix p + translation.
class CRelativeTransform
{
public:
    C3DVector m_Translation;
    C3DMatrix m_Matrix; // relative rotation with the relative scale folded in
    float m_Scale = 1.0f;

    // parts 7: translation, rotation and scale; 2: rotation only; anything else: identity.
    CRelativeTransform& Compute(CFrame& a, CFrame& b, int parts);
    // out = matrix p + translation.
    C3DVector& Apply(C3DVector& out, const C3DVector& p) const;
};
