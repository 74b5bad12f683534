#include "game/puzzles/Shooter.h"

#include "math3d/Camera.h"
#include "math3d/Geometry.h"

#include <cmath>

namespace
{
// Sizes and offsets of the commands are in hundredths of a world unit.
constexpr float HUNDREDTH = 0.01f;
// A bullet that moved less than this since the previous update is not tested.
constexpr float STILL_DISTANCE = 0.000001f;
// Both faces of a target's rectangle count.
constexpr int32_t BOTH_FACES = 3;

C3DVector Plus(const C3DVector& a, const C3DVector& b) { return C3DVector(a.x + b.x, a.y + b.y, a.z + b.z); }
C3DVector Minus(const C3DVector& a, const C3DVector& b) { return C3DVector(a.x - b.x, a.y - b.y, a.z - b.z); }
C3DVector Times(const C3DVector& a, float s) { return C3DVector(a.x * s, a.y * s, a.z * s); }
float Length(const C3DVector& v) { return std::sqrt(v.SquaredLength()); }

// The unit vector of v; (0, 0, 0) for a vector without length.
C3DVector Unit(const C3DVector& v)
{
    const float length = Length(v);
    return length > 0.0f ? Times(v, 1.0f / length) : C3DVector();
}

bool IsFinite(const C3DVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

CShooter::CShooter(CShooterScene* scene) : m_pScene(scene ? scene : &GameShooterScene()) { Reset(); }

CShooter::~CShooter() = default;

void CShooter::AddTarget(const std::string& name, const std::string& sprite, int32_t halfWidth, int32_t halfHeight,
                         int32_t offsetX, int32_t offsetY)
{
    CShooterTarget& target = m_targets[name];
    target.m_sprite = sprite;
    target.m_halfWidth = float(halfWidth) * HUNDREDTH;
    target.m_halfHeight = float(halfHeight) * HUNDREDTH;
    target.m_offsetX = float(offsetX) * HUNDREDTH;
    target.m_offsetY = float(offsetY) * HUNDREDTH;
}

void CShooter::AddBullet(const std::string& name)
{
    m_bullets[name] = CShooterBullet();
    if (m_pScene->IsSceneCurrent())
        m_pScene->SetSpwMatrix(name, CFrame(m_pScene->GetViewCamera().m_Frame));
}

void CShooter::RemoveBullet(const std::string& name)
{
    if (m_bullets.count(name))
        m_bulletsToRemove.insert(name);
}

void CShooter::RemoveTarget(const std::string& name)
{
    if (m_targets.count(name))
        m_targetsToRemove.insert(name);
}

void CShooter::RemoveExplosion(const std::string& item)
{
    for (CShooterExplosion& explosion : m_explosions)
        if (explosion.m_item == item)
            explosion.m_queued = true;
}

void CShooter::AddExplosion(const std::string& anchorSprite, const std::string& item)
{
    if (!m_pScene->IsSceneCurrent())
        return;
    auto anchor = std::make_unique<CFrame>(m_pScene->GetSpwMatrix(anchorSprite));
    if (!m_pScene->HasItem(item))
        return;
    m_pScene->SetItemVisible(item, true);
    m_pScene->PlayItemAnim(item);
    m_explosions.push_back(CShooterExplosion{item, std::move(anchor), false});
}

void CShooter::Reset()
{
    // The hit events run inside the update's walk of the tables: emptying them there would pull
    // the entries from under it.
    if (m_bUpdating)
    {
        m_bResetAsked = true;
        return;
    }
    ClearTables();
}

void CShooter::ClearTables()
{
    m_bullets.clear();
    m_targets.clear();
    m_explosions.clear();
    m_bulletsToRemove.clear();
    m_targetsToRemove.clear();
}

void CShooter::Update(int32_t)
{
    if (m_bUpdating || !m_pScene->IsSceneCurrent())
        return;
    m_bUpdating = true;
    for (const std::string& name : m_bulletsToRemove)
        m_bullets.erase(name);
    for (const std::string& name : m_targetsToRemove)
        m_targets.erase(name);
    m_bulletsToRemove.clear();
    m_targetsToRemove.clear();

    TestBullets();
    UpdateExplosions();
    m_explosions.remove_if([](const CShooterExplosion& explosion) { return explosion.m_queued; });

    m_bUpdating = false;
    if (m_bResetAsked)
    {
        m_bResetAsked = false;
        ClearTables();
    }
}

C3DVector CShooter::BulletPoint(const std::string& name)
{
    const C3DVector p = m_pScene->GetSpwPosition(name);
    CFrame moved(m_pScene->GetViewCamera().m_Frame);
    moved.Translate(&moved, C3DVector(-p.x, -p.y, -p.z));
    C3DVector point;
    moved.GetPosition(point, RootFrame);
    return point;
}

bool CShooter::HitsTarget(const CShooterTarget& target, const C3DVector& from, const C3DVector& to)
{
    // A rectangle without width or height has no face to cross.
    if (!(target.m_halfWidth != 0.0f && target.m_halfHeight != 0.0f))
        return false;
    const C3DVector position = m_pScene->GetSpwPosition(target.m_sprite);
    const C3DVector centre = Plus(Plus(position, Times(m_UnitX, target.m_offsetX)), Times(m_UnitY, target.m_offsetY));
    const C3DVector halfX = Times(m_UnitX, target.m_halfWidth), halfY = Times(m_UnitY, target.m_halfHeight);
    const C3DVector k0 = Minus(Minus(centre, halfX), halfY);
    const C3DVector k1 = Plus(Minus(centre, halfX), halfY);
    const C3DVector k2 = Plus(Plus(centre, halfX), halfY);
    const C3DVector k3 = Minus(Plus(centre, halfX), halfY);
    for (const C3DVector& corner : {k0, k1, k2, k3})
        if (!IsFinite(corner))
            return false;

    CContactPoint contact;
    if (IntersectSegmentTriangle(contact, from, to, k0, k1, k2, BOTH_FACES).m_Flags != 0)
        return true;
    return IntersectSegmentTriangle(contact, from, to, k2, k3, k0, BOTH_FACES).m_Flags != 0;
}

void CShooter::TakeCameraAxes()
{
    CQuaternion orientation;
    m_pScene->GetViewCamera().m_Frame.GetOrientation(orientation, RootFrame);
    C3DVector axisX, axisY;
    RotateVector(axisX, orientation, C3DVector(1.0f, 0.0f, 0.0f));
    RotateVector(axisY, orientation, C3DVector(0.0f, 1.0f, 0.0f));
    m_UnitX = Unit(axisX);
    m_UnitY = Unit(axisY);
}

void CShooter::TestBullets()
{
    TakeCameraAxes();
    // A hit event may add bullets and targets: map insertions keep the walk's place, and an entry
    // added after the one being walked is met in this walk.
    for (auto bullet = m_bullets.begin(); bullet != m_bullets.end(); ++bullet)
    {
        const std::string& name = bullet->first;
        // The point is taken even while no target exists, so that the first test once one appears
        // runs from where the bullet really was.
        const C3DVector point = BulletPoint(name);
        const C3DVector from = bullet->second.m_lastPoint;
        const float moved = Length(Minus(point, from));
        if (bullet->second.m_fresh == 0 && !(moved >= -STILL_DISTANCE && moved <= STILL_DISTANCE))
            for (auto target = m_targets.begin(); target != m_targets.end(); ++target)
            {
                // An event that launched this bullet again made it fresh: no more tests this time.
                if (bullet->second.m_fresh != 0)
                    break;
                if (!HitsTarget(target->second, from, point))
                    continue;
                m_pScene->NotifyScene(name, "ShooterBulletHit");
                m_pScene->NotifyScene(target->first, "ShooterTargetHit");
            }
        bullet->second.m_lastPoint = point;
        bullet->second.m_fresh = 0;
    }
}

void CShooter::UpdateExplosions()
{
    CCamera& camera = m_pScene->GetViewCamera();
    const float width = m_pScene->GetScreenWidth(), height = m_pScene->GetScreenHeight();
    for (CShooterExplosion& explosion : m_explosions)
    {
        C3DVector q;
        explosion.m_anchor->GetPosition(q, &camera.m_Frame);
        if (!m_pScene->HasItem(explosion.m_item))
        {
            m_pScene->ExplosionDropped(explosion.m_item);
            explosion.m_queued = true;
            continue;
        }
        if (!m_pScene->IsItemAnimPlaying(explosion.m_item))
        {
            m_pScene->SetItemVisible(explosion.m_item, false);
            explosion.m_queued = true;
            continue;
        }
        // A point at or behind the camera plane has no place on the screen: the item stays where
        // it was.
        if (!(q.z > 0.0f) || !IsFinite(q))
            continue;
        C3DVector s;
        camera.Project(s, q);
        const float x = s.x / width, y = s.y / height;
        if (std::isfinite(x) && std::isfinite(y))
            m_pScene->SetItemPos(explosion.m_item, x, y);
    }
}
