// The shooter mini-game's tables: targets (scene sprite warps with a hit rectangle), bullets
// (sprite warps launched from the viewpoint) and explosions, filled by the scene scripts through
// the game's text commands and looked at once per frame.
//
// Only the tables and their commands are in the program so far: a bullet launch and an
// explosion record nothing in the scene, and the frame's update removes what the scripts asked
// to remove (when a scene is current) without testing bullets against targets.
#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

struct CShooterBullet
{
    float m_lastPoint[3] = {0.0f, 0.0f, 0.0f}; // where the bullet was at the previous update
    uint8_t m_fresh = 1;                        // launched since the last update: not tested yet
};

struct CShooterTarget
{
    std::string m_sprite; // the sprite warp that places the target
    float m_halfWidth = 0.0f;
    float m_halfHeight = 0.0f;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
};

struct CShooterExplosion
{
    std::string m_item;
};

class CShooter
{
public:
    CShooter();
    virtual ~CShooter();

    // The sizes and offsets come in hundredths; an existing target of that name is updated.
    void AddTarget(const std::string& name, const std::string& sprite, int32_t halfWidth, int32_t halfHeight,
                   int32_t offsetX, int32_t offsetY);
    // Makes the bullet, or launches a live one again (fresh, back at the start).
    void AddBullet(const std::string& name);
    // Queued: the name goes at the next update that runs; an unknown name does nothing.
    void RemoveBullet(const std::string& name);
    void RemoveTarget(const std::string& name);
    void RemoveExplosion(const std::string& item);
    // Needs the scene's item; without a current scene nothing is recorded.
    void AddExplosion(const std::string& anchorSprite, const std::string& item);
    // Empties the three tables and drops the queued removals.
    void Reset();
    // Once per frame; nothing happens while no scene is current (the removals wait).
    void Update(int32_t time);

    std::map<std::string, CShooterBullet> m_bullets;
    std::map<std::string, CShooterTarget> m_targets;
    std::list<CShooterExplosion> m_explosions;
    std::set<std::string> m_bulletsToRemove;
    std::set<std::string> m_targetsToRemove;
    std::set<std::string> m_explosionsToRemove;
};
