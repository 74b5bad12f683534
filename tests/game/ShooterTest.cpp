// The shooter mini-game on a scene of stand-in sprite warps: the hit geometry worked out by hand
// for cameras and sprite frames, the fresh and still rules, the events in key order, removals and
// resets from inside the events, and the explosions pinned to their 3D points.
#include "game/puzzles/Shooter.h"
#include "game/puzzles/ShooterStandIn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
const CQuaternion IDENTITY = CQuaternion().Set(0.0f, 0.0f, 0.0f, 1.0f);
// A quarter turn about y: the view's z axis goes to world +x, its x axis to world -z.
const CQuaternion QUARTER_TURN_Y = CQuaternion().Set(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f));
const CQuaternion HALF_TURN_Y = CQuaternion().Set(0.0f, 1.0f, 0.0f, 0.0f);

class Shooter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scene.m_OnNotify = [this](const std::string& item, const char* action) {
            events.push_back(item + " " + action);
            for (const Reaction& reaction : reactions)
                if (reaction.action == action && reaction.item == item)
                    RunShooterCommand(shooter, reaction.command.c_str(), reaction.argument.c_str());
        };
        scene.m_OnMoved = [this](const std::string&, const CShooterStandInScene::Item& item) {
            events.push_back("moved " + item.name);
        };
        scene.m_OnHidden = [this](const std::string&, const CShooterStandInScene::Item& item) {
            events.push_back("hidden " + item.name);
        };
        scene.m_OnDropped = [this](const std::string& item) { events.push_back("dropped " + item); };
    }
    void Command(const char* name, const char* argument) { ASSERT_TRUE(RunShooterCommand(shooter, name, argument)); }
    // The bullet sprite warp's position vector (the bullet point is the viewpoint moved back by it).
    void MoveBullet(const std::string& key, const C3DVector& position) { scene.PlaceSpriteWarp(key, position, IDENTITY); }
    std::vector<std::string> Update()
    {
        events.clear();
        shooter.Update(0);
        return events;
    }

    struct Reaction
    {
        std::string action, item, command, argument;
    };
    CShooterStandInScene scene;
    CShooter shooter{&scene};
    std::vector<std::string> events;
    std::vector<Reaction> reactions;
};

using Events = std::vector<std::string>;
const Events HIT_B_T = {"B ShooterBulletHit", "T ShooterTargetHit"};

TEST_F(Shooter, HitsAndMissesOfCameraAndSpriteFrames)
{
    // Bullet points C = O - R(P): the bullet's sprite position vector P turned by the camera and
    // taken from the viewpoint O. Each case flies the bullet from the first point to the second.
    struct Case
    {
        const char* what;
        C3DVector cameraPosition;
        CQuaternion cameraOrientation;
        const char* target; // the target command's argument; the sprite warp "S" places it
        C3DVector sprite;
        C3DVector from, to; // the bullet's P in the two updates
        bool hit;
    };
    const Case cases[] = {
        // A 1.0 x 0.6 rectangle at z = 10 facing the camera.
        {"straight through the centre", {0, 0, 0}, IDENTITY, "T S 50 30 0 0 x", {0, 0, 10}, {0, 0, 0}, {0, 0, -20}, true},
        {"passing beside it", {0, 0, 0}, IDENTITY, "T S 50 30 0 0 x", {0, 0, 10}, {0, 0, 0}, {-2, 0, -20}, false},
        {"inside the width, above the height", {0, 0, 0}, IDENTITY, "T S 50 30 0 0 x", {0, 0, 10}, {0, 0, 0},
         {-0.8f, -1.2f, -20}, false},
        {"through the second triangle's corner region", {0, 0, 0}, IDENTITY, "T S 50 30 0 0 x", {0, 0, 10},
         {0, 0, 0}, {-0.8f, 0.4f, -20}, true}, // crosses at (0.4, -0.2)
        {"from behind", {0, 0, 0}, IDENTITY, "T S 50 30 0 0 x", {0, 0, 10}, {0, 0, -20}, {0, 0, 0}, true},
        {"stopping short", {0, 0, 0}, IDENTITY, "T S 50 30 0 0 x", {0, 0, 10}, {0, 0, 0}, {0, 0, -9}, false},
        // The centre 1.0 down the camera's y axis: a bullet straight ahead passes above it.
        {"offset target missed straight ahead", {0, 0, 0}, IDENTITY, "T S 50 30 0 100 x", {0, 0, 10}, {0, 0, 0},
         {0, 0, -20}, false},
        {"offset target hit lower down", {0, 0, 0}, IDENTITY, "T S 50 30 0 100 x", {0, 0, 10}, {0, 0, 0},
         {0, -2, -20}, true},
        // The camera moved: the bullet starts from the viewpoint.
        {"camera moved aside", {5, 0, 0}, IDENTITY, "T S 50 30 0 0 x", {5, 0, 10}, {0, 0, 0}, {0, 0, -20}, true},
        {"camera moved, target left behind", {5, 0, 0}, IDENTITY, "T S 50 30 0 0 x", {0, 0, 10}, {0, 0, 0},
         {0, 0, -20}, false},
        // A quarter turn: forward is world +x, the camera's x axis world -z. The offset of 2.0 along
        // that axis puts the centre at (10, 0, -2); P = (-4, 0, -20) gives C = (20, 0, -4), through it.
        {"turned camera, offset along its own axis", {0, 0, 0}, QUARTER_TURN_Y, "T S 50 30 200 0 x", {10, 0, 0},
         {0, 0, 0}, {-4, 0, -20}, true},
        {"turned camera, straight ahead misses the offset", {0, 0, 0}, QUARTER_TURN_Y, "T S 50 30 200 0 x",
         {10, 0, 0}, {0, 0, 0}, {0, 0, -20}, false},
        // The rectangle faces the camera: turned, its 1.0 width lies along world z.
        {"turned camera, inside the turned width", {0, 0, 0}, QUARTER_TURN_Y, "T S 50 30 0 0 x", {10, 0, 0},
         {0, 0, 0}, {-0.8f, 0, -20}, true},
        {"turned camera, outside the turned height", {0, 0, 0}, QUARTER_TURN_Y, "T S 50 30 0 0 x", {10, 0, 0},
         {0, 0, 0}, {0, -0.8f, -20}, false},
        // No width or no height: no face to cross.
        {"zero width", {0, 0, 0}, IDENTITY, "T S 0 30 0 0 x", {0, 0, 10}, {0, 0, 0}, {0, 0, -20}, false},
        {"zero height", {0, 0, 0}, IDENTITY, "T S 50 0 0 0 x", {0, 0, 10}, {0, 0, 0}, {0, 0, -20}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        shooter.Reset();
        scene.SetCamera(c.cameraPosition, c.cameraOrientation, 76.0f);
        scene.PlaceSpriteWarp("S", c.sprite, IDENTITY);
        Command("ShooterAddTargetEx", c.target);
        MoveBullet("B", c.from);
        Command("ShooterAddBullet", "B");
        MoveBullet("B", c.from); // the launch set the frame; the position vector is the test's
        EXPECT_EQ(Update(), Events{}) << "a fresh bullet is not tested";
        MoveBullet("B", c.to);
        EXPECT_EQ(Update(), c.hit ? HIT_B_T : Events{});
    }
}

TEST_F(Shooter, BulletsAreTestedOnlyOnceMovedAndNotFresh)
{
    scene.PlaceSpriteWarp("T", {0, 0, 10}, IDENTITY);
    Command("ShooterAddTarget", "T 50 30 x");
    Command("ShooterAddBullet", "B");
    // Already on the rectangle at launch: the fresh update does not test.
    MoveBullet("B", {0, 0, -10});
    EXPECT_EQ(Update(), Events{});
    // Resting on the rectangle: a bullet that has not moved is not tested.
    EXPECT_EQ(Update(), Events{});
    MoveBullet("B", {0, 0, -10.0000001f});
    EXPECT_EQ(Update(), Events{});
    // A hit target and bullet stay until a script removes them: the next crossing hits again.
    MoveBullet("B", {0, 0, -20});
    EXPECT_EQ(Update(), HIT_B_T);
    MoveBullet("B", {0, 0, 0});
    EXPECT_EQ(Update(), HIT_B_T);

    // Launching a live bullet again restarts it: fresh, from (0, 0, 0), its frame at the camera's.
    scene.SetCamera({1, 2, 3}, IDENTITY, 76.0f);
    Command("ShooterAddBullet", "B");
    C3DVector origin;
    scene.FindSpriteWarp("B")->frame->GetPosition(origin, RootFrame);
    EXPECT_EQ(origin, C3DVector(1, 2, 3));
    EXPECT_EQ(shooter.m_bullets["B"].m_fresh, 1);
    EXPECT_EQ(shooter.m_bullets["B"].m_lastPoint, C3DVector());
}

TEST_F(Shooter, BulletPointIsKeptWhileNoTargetExists)
{
    Command("ShooterAddBullet", "B");
    MoveBullet("B", {0, 0, -20});
    EXPECT_EQ(Update(), Events{});
    MoveBullet("B", {0, 0, -25});
    EXPECT_EQ(Update(), Events{});
    EXPECT_EQ(shooter.m_bullets["B"].m_lastPoint, C3DVector(0, 0, 25));
    // The target appears behind where the bullet already is: its path from 25 to 30 misses it
    // (a path from the origin would cross it).
    scene.PlaceSpriteWarp("T", {0, 0, 10}, IDENTITY);
    Command("ShooterAddTarget", "T 50 30 x");
    MoveBullet("B", {0, 0, -30});
    EXPECT_EQ(Update(), Events{});
}

TEST_F(Shooter, EventsComeInByteOrderOfTheNames)
{
    // Two targets on one path: two pairs, in target key order ("B" before "a"), the bullet first.
    scene.PlaceSpriteWarp("a", {0, 0, 10}, IDENTITY);
    scene.PlaceSpriteWarp("B", {0, 0, 15}, IDENTITY);
    Command("ShooterAddTarget", "a 50 30 x");
    Command("ShooterAddTarget", "B 50 30 x");
    for (const char* bullet : {"b2", "B1"})
        Command("ShooterAddBullet", bullet);
    EXPECT_EQ(Update(), Events{});
    MoveBullet("b2", {0, 0, -20});
    MoveBullet("B1", {0, 0, -12});
    EXPECT_EQ(Update(), (Events{"B1 ShooterBulletHit", "a ShooterTargetHit", "b2 ShooterBulletHit", "B ShooterTargetHit",
                                "b2 ShooterBulletHit", "a ShooterTargetHit"}));
}

TEST_F(Shooter, RemovalsAndResetFromInsideTheEvents)
{
    scene.PlaceSpriteWarp("T1", {0, 0, 10}, IDENTITY);
    scene.PlaceSpriteWarp("T2", {0, 0, 15}, IDENTITY);
    Command("ShooterAddTarget", "T1 50 30 x");
    Command("ShooterAddTarget", "T2 50 30 x");
    Command("ShooterAddBullet", "B");
    reactions = {{"ShooterBulletHit", "B", "ShooterRemoveBullet", "B"},
                 {"ShooterTargetHit", "T1", "ShooterRemoveTarget", "T1"}};
    Update();
    MoveBullet("B", {0, 0, -20});
    // Removed inside its first event, the bullet is still tested against T2 in this update.
    EXPECT_EQ(Update(), (Events{"B ShooterBulletHit", "T1 ShooterTargetHit", "B ShooterBulletHit", "T2 ShooterTargetHit"}));
    EXPECT_EQ(shooter.m_bullets.count("B"), 1u);
    Update();
    EXPECT_EQ(shooter.m_bullets.count("B"), 0u);
    EXPECT_EQ(shooter.m_targets.count("T1"), 0u);
    EXPECT_EQ(shooter.m_targets.count("T2"), 1u);

    // A reset asked for inside an event: the update goes on (the other pair is tested, the
    // explosion added by the event is placed), then the tables are empty.
    scene.AddItem("Boom");
    Command("ShooterAddTarget", "T1 50 30 x");
    Command("ShooterAddBullet", "B");
    reactions = {{"ShooterBulletHit", "B", "ShooterReset", ""}, {"ShooterTargetHit", "T1", "ShooterAddExplosion", "T1 Boom"}};
    MoveBullet("B", {0, 0, 0});
    Update();
    MoveBullet("B", {0, 0, -20});
    EXPECT_EQ(Update(), (Events{"B ShooterBulletHit", "T1 ShooterTargetHit", "B ShooterBulletHit", "T2 ShooterTargetHit",
                                "moved Boom"}));
    EXPECT_TRUE(shooter.m_bullets.empty());
    EXPECT_TRUE(shooter.m_targets.empty());
    EXPECT_TRUE(shooter.m_explosions.empty());
    EXPECT_TRUE(scene.FindItem("Boom")->visible) << "a reset leaves the explosion's item as it is";
}

// A removal holds the entry it found: it still happens when the name is added again before the
// update, and a name that was not there queues nothing that a later addition could meet.
TEST_F(Shooter, QueuedRemovalsKeepToTheEntriesTheyFound)
{
    struct Case
    {
        const char* what;
        size_t bullets, targets; // "X" left in each table after the update
        std::vector<std::pair<const char*, const char*>> commands;
    };
    const Case cases[] = {
        {"target re-added after its removal", 0, 0,
         {{"ShooterAddTarget", "X 50 30 x"}, {"ShooterRemoveTarget", "X"}, {"ShooterAddTarget", "X 80 80 x"}}},
        {"bullet re-launched after its removal", 0, 0,
         {{"ShooterAddBullet", "X"}, {"ShooterRemoveBullet", "X"}, {"ShooterAddBullet", "X"}}},
        {"unknown bullet removed, then launched", 1, 0, {{"ShooterRemoveBullet", "X"}, {"ShooterAddBullet", "X"}}},
        {"unknown target removed, then added", 0, 1,
         {{"ShooterRemoveTarget", "X"}, {"ShooterAddTarget", "X 50 30 x"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        shooter.Reset();
        for (const auto& command : c.commands)
            Command(command.first, command.second);
        Update();
        EXPECT_EQ(shooter.m_bullets.count("X"), c.bullets);
        EXPECT_EQ(shooter.m_targets.count("X"), c.targets);
    }
}

TEST_F(Shooter, ExplosionsStayOnTheirPointAsTheViewTurns)
{
    // f = 512 / tan(38 degrees) = 655.33 pixels on the 1024 x 768 screen.
    scene.PlaceSpriteWarp("S1", {1, 0, 10}, IDENTITY);
    scene.AddItem("Boom");
    Command("ShooterAddExplosion", "S1 boom");
    ASSERT_EQ(shooter.m_explosions.size(), 1u);
    EXPECT_TRUE(scene.FindItem("Boom")->visible);
    EXPECT_TRUE(scene.FindItem("Boom")->playing);
    // The sprite warp moves on; the explosion keeps the place it had.
    scene.PlaceSpriteWarp("S1", {50, 50, 50}, IDENTITY);

    struct Case
    {
        const char* what;
        C3DVector position;
        CQuaternion orientation;
        float x, y; // the item's place after the update, in screen fractions
    };
    const Case cases[] = {
        {"straight view", {0, 0, 0}, IDENTITY, (655.33f * 0.1f + 512.0f) / 1024.0f, 0.5f},
        {"the view moved onto it", {1, 0, 0}, IDENTITY, 0.5f, 0.5f},
        {"the view moved closer and up", {0, 2, 5}, IDENTITY, (655.33f * 0.2f + 512.0f) / 1024.0f,
         (655.33f * -0.4f + 384.0f) / 768.0f},
        // Turned a quarter to the right: the point (1, 0, 10) is at view (-10, 0, 1).
        {"turned away past the screen's edge", {0, 0, 0}, QUARTER_TURN_Y, (655.33f * -10.0f + 512.0f) / 1024.0f, 0.5f},
        // Behind the camera plane: the item keeps its last place.
        {"turned round", {0, 0, 0}, HALF_TURN_Y, (655.33f * -10.0f + 512.0f) / 1024.0f, 0.5f},
        {"level with the camera plane", {0, 0, 10}, IDENTITY, (655.33f * -10.0f + 512.0f) / 1024.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        scene.SetCamera(c.position, c.orientation, 76.0f);
        Update();
        const CShooterStandInScene::Item& item = *scene.FindItem("Boom");
        EXPECT_NEAR(item.x, c.x, 0.001f);
        EXPECT_NEAR(item.y, c.y, 0.001f);
        EXPECT_TRUE(std::isfinite(item.x) && std::isfinite(item.y));
    }

    // The animation ends: hidden and dropped in that update.
    scene.FindItem("Boom")->playing = false;
    EXPECT_EQ(Update(), Events{"hidden Boom"});
    EXPECT_TRUE(shooter.m_explosions.empty());
    EXPECT_FALSE(scene.FindItem("Boom")->visible);
}

TEST_F(Shooter, ExplosionsWithoutTheirItemOrScene)
{
    scene.PlaceSpriteWarp("S1", {0, 0, 10}, IDENTITY);
    scene.AddItem("Boom");
    // No such item: nothing recorded, nothing shown.
    Command("ShooterAddExplosion", "S1 Other");
    EXPECT_TRUE(shooter.m_explosions.empty());
    // The item leaves the scene: dropped at the next update.
    Command("ShooterAddExplosion", "S1 Boom");
    scene.RemoveItem("Boom");
    EXPECT_EQ(Update(), Events{"dropped Boom"});
    EXPECT_TRUE(shooter.m_explosions.empty());
    // RemoveExplosion drops every explosion of that item at the end of the next update.
    scene.AddItem("Boom");
    Command("ShooterAddExplosion", "S1 Boom");
    Command("ShooterAddExplosion", "S1 Boom");
    shooter.RemoveExplosion("boom");
    shooter.RemoveExplosion("Boom");
    EXPECT_EQ(Update(), (Events{"moved Boom", "moved Boom"}));
    EXPECT_TRUE(shooter.m_explosions.empty());

    // Without a current scene: no explosion, no launch frame, and updates wait with the removals.
    scene.m_bCurrent = false;
    scene.PlaceSpriteWarp("B", {7, 7, 7}, IDENTITY);
    Command("ShooterAddExplosion", "S1 Boom");
    Command("ShooterAddBullet", "B");
    EXPECT_TRUE(shooter.m_explosions.empty());
    EXPECT_EQ(shooter.m_bullets.count("B"), 1u);
    C3DVector origin;
    scene.FindSpriteWarp("B")->frame->GetPosition(origin, RootFrame);
    EXPECT_EQ(origin, C3DVector(7, 7, 7));
    Command("ShooterRemoveBullet", "B");
    Update();
    EXPECT_EQ(shooter.m_bullets.count("B"), 1u);
    scene.m_bCurrent = true;
    Update();
    EXPECT_EQ(shooter.m_bullets.count("B"), 0u);
}

TEST_F(Shooter, LongNamesPassWhole)
{
    const std::string bullet(600, 'b'), target(700, 't');
    scene.PlaceSpriteWarp(target, {0, 0, 10}, IDENTITY);
    Command("ShooterAddTarget", (target + " 50 30 x").c_str());
    Command("ShooterAddBullet", bullet.c_str());
    Update();
    MoveBullet(bullet, {0, 0, -20});
    EXPECT_EQ(Update(), (Events{bullet + " ShooterBulletHit", target + " ShooterTargetHit"}));
}
} // namespace
