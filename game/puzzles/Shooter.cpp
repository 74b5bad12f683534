#include "game/puzzles/Shooter.h"

#include "core/Core.h"

namespace
{
// Sizes and offsets of the commands are in hundredths of a world unit.
constexpr float HUNDREDTH = 0.01f;

bool SceneIsCurrent()
{
    CCore* core = CCore::PeekCore();
    return core && core->PeekCurScene();
}
} // namespace

CShooter::CShooter() { Reset(); }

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

void CShooter::AddBullet(const std::string& name) { m_bullets[name] = CShooterBullet(); }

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
    for (const CShooterExplosion& explosion : m_explosions)
        if (explosion.m_item == item)
            m_explosionsToRemove.insert(item);
}

void CShooter::AddExplosion(const std::string&, const std::string&)
{
    // An explosion shows a scene item: without a current scene there is none to show, and the
    // scene side of explosions is not in the program yet.
}

void CShooter::Reset()
{
    m_bullets.clear();
    m_targets.clear();
    m_explosions.clear();
    m_bulletsToRemove.clear();
    m_targetsToRemove.clear();
    m_explosionsToRemove.clear();
}

void CShooter::Update(int32_t)
{
    if (!SceneIsCurrent())
        return;
    for (const std::string& name : m_bulletsToRemove)
        m_bullets.erase(name);
    for (const std::string& name : m_targetsToRemove)
        m_targets.erase(name);
    m_bulletsToRemove.clear();
    m_targetsToRemove.clear();
    for (auto& [name, bullet] : m_bullets)
        bullet.m_fresh = 0;
    m_explosions.remove_if([this](const CShooterExplosion& e) { return m_explosionsToRemove.count(e.m_item) != 0; });
    m_explosionsToRemove.clear();
}
