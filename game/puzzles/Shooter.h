// The shooter mini-game: a small target-shooting game played inside a scene's view. The scene's
// scripts drive it through the game's text commands: they name targets (scene sprite warps with a
// hit rectangle that faces the view), launch bullets (sprite warps that start at the viewpoint
// and move by their own animation) and show explosions (animated scene sprites pinned to a 3D
// point). Once per frame the shooter reads where every bullet and target is, tests each bullet's
// path since the previous frame against each target's rectangle, tells the current scene's script
// of every hit, and keeps the explosions on their points as the view turns. It never moves a
// bullet and never removes anything on its own: the scripts react to the hits.
//
// What the shooter reads and moves of the scene goes through CShooterScene, so that the game's
// current scene and a headless stand-in (datatool's shooter-run) drive the same code.
#pragma once
#include "math3d/Frame.h"
#include "math3d/Math3D.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

class CCamera;

// The scene side of the shooter: sprite warps by their three-character key, scene items by name
// (without regard to case), the view camera and the current scene's script.
class CShooterScene
{
public:
    virtual ~CShooterScene() = default;
    // Whether a scene is current; every other operation is called only while one is.
    virtual bool IsSceneCurrent() = 0;
    // The position vector of the first sprite warp with that key; (0, 0, 0) when none.
    virtual C3DVector GetSpwPosition(const std::string& key) = 0;
    // A copy of that sprite warp's transform frame; an identity frame under the root when none.
    virtual CFrame GetSpwMatrix(const std::string& key) = 0;
    // Sets that sprite warp's transform frame; nothing when none.
    virtual void SetSpwMatrix(const std::string& key, const CFrame& frame) = 0;
    // The view camera the panoramic views share (the shooter never changes it).
    virtual CCamera& GetViewCamera() = 0;
    virtual float GetScreenWidth() = 0;
    virtual float GetScreenHeight() = 0;
    // Scene items by name: whether there is one, and what the explosions do with it.
    virtual bool HasItem(const std::string& name) = 0;
    virtual void SetItemVisible(const std::string& name, bool visible) = 0;
    // Plays the item's animation of its own name from its first frame, clock reset.
    virtual void PlayItemAnim(const std::string& name) = 0;
    // False once that animation has ended (or for an item without one).
    virtual bool IsItemAnimPlaying(const std::string& name) = 0;
    // The item's place in fractions of the screen.
    virtual void SetItemPos(const std::string& name, float x, float y) = 0;
    // ActionNotifyScript on the current scene's script (user data 0, value 0), at once.
    virtual void NotifyScene(const std::string& item, const char* action) = 0;
    // Told when an update drops an explosion whose item has left the scene.
    virtual void ExplosionDropped(const std::string&) {}
};

// The game's current scene, the panoramas' camera and the core's screen size.
CShooterScene& GameShooterScene();

struct CShooterBullet
{
    C3DVector m_lastPoint;  // where the bullet was at the end of the previous update (root space)
    uint8_t m_fresh = 1;    // launched since the last update: not tested yet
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
    std::string m_item;                // the scene item that shows it
    std::unique_ptr<CFrame> m_anchor;  // the place it is pinned to, copied when it was added
    bool m_queued = false;             // dropped at the end of the next update
};

class CShooter
{
public:
    // Works on the game's current scene unless given another.
    explicit CShooter(CShooterScene* scene = nullptr);
    virtual ~CShooter();

    // The sizes and offsets come in hundredths of a world unit; an existing target of that name is
    // updated in place.
    void AddTarget(const std::string& name, const std::string& sprite, int32_t halfWidth, int32_t halfHeight,
                   int32_t offsetX, int32_t offsetY);
    // Makes the bullet, or launches a live one again (fresh, back at the start); with a current
    // scene its sprite warp starts at the viewpoint, looking where the view looks.
    void AddBullet(const std::string& name);
    // Queued: the name goes at the next update that runs; an unknown name does nothing.
    void RemoveBullet(const std::string& name);
    void RemoveTarget(const std::string& name);
    // Every explosion shown by that item goes at the end of the next update.
    void RemoveExplosion(const std::string& item);
    // Shows the item, plays its animation and pins it to the sprite warp's current place; without
    // a current scene or without that item nothing is recorded.
    void AddExplosion(const std::string& anchorSprite, const std::string& item);
    // Empties the three tables and drops the queued removals. Asked for from inside an update (a
    // hit event), it takes effect when that update ends.
    void Reset();
    // Once per frame; nothing happens while no scene is current (the removals wait).
    void Update(int32_t time);

    CShooterScene& GetScene() { return *m_pScene; }

    std::map<std::string, CShooterBullet> m_bullets;
    std::map<std::string, CShooterTarget> m_targets;
    std::list<CShooterExplosion> m_explosions;
    std::set<std::string> m_bulletsToRemove;
    std::set<std::string> m_targetsToRemove;

private:
    // The bullet's point now: the viewpoint moved back by the sprite warp's position vector along
    // the view's own axes.
    C3DVector BulletPoint(const std::string& name);
    // The view camera's x and y axes in the root frame's space, as unit vectors, for this update.
    void TakeCameraAxes();
    // Whether the segment from -> to crosses the target's rectangle (either face), the rectangle
    // facing the camera along the axes taken.
    bool HitsTarget(const CShooterTarget& target, const C3DVector& from, const C3DVector& to);
    void TestBullets();
    void UpdateExplosions();
    void ClearTables();

    CShooterScene* m_pScene;
    C3DVector m_UnitX, m_UnitY;
    bool m_bUpdating = false;
    bool m_bResetAsked = false;
};

// The shooter's text commands (names in any letter case): true when the name is one of them, which
// then ran on the shooter. None has an answer.
bool RunShooterCommand(CShooter& shooter, const char* name, const char* argument);
