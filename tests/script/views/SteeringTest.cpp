// The panorama's update: turning by table over time steps, the cursors of the screen's regions,
// the dead screen, the camera lock, the pitch limit, the smooth turn and the view effects.
#include "WalkFixture.h"

#include <cmath>

namespace
{
using namespace walktest;

constexpr float kPi = 3.14159265358979f;

// Yaw (about the root's vertical, positive to the right) and pitch (positive looking up; the
// root's y axis points down) of a frame's forward axis, in degrees.
struct Heading
{
    float yaw, pitch;
};

Heading HeadingOf(CFrame& frame)
{
    CQuaternion q;
    frame.GetOrientation(q, RootFrame);
    C3DVector forward;
    RotateVector(forward, q, C3DVector(0, 0, 1));
    return {std::atan2(forward.x, forward.z) * 180.0f / kPi,
            std::asin(std::max(-1.0f, std::min(1.0f, -forward.y))) * 180.0f / kPi};
}

class SteeringTest : public WalkTest
{
protected:
    void SetUp() override
    {
        WalkTest::SetUp();
        AddPanorama();
        Build();
        ASSERT_NE(Panorama(), nullptr);
        Cursors();
    }

    // Updates the panorama alone with the mouse at (x, y).
    void Step(int32_t time, int32_t x, int32_t y)
    {
        MouseX = x;
        MouseY = y;
        Panorama()->Update(time);
    }

    Heading View() { return HeadingOf(CWarpItem::GetViewFrame()); }
    Heading Camera() { return HeadingOf(CWarpItem::GetWarpCamera().m_Frame); }
};

TEST_F(SteeringTest, TheScreensRegionsTurnTheViewAndShowTheirCursors)
{
    // Time steps of 100 ms; at the screen edge a full step is a quarter turn a second, 9 degrees.
    struct Case
    {
        int32_t x, y;
        float yaw, pitch; // view after one step, degrees
        int32_t cursor;
    } cases[] = {
        {320, 120, 9.0f, 0.0f, 3},    {0, 120, -9.0f, 0.0f, 7},      {160, 0, 0.0f, 9.0f, 1},
        {160, 240, 0.0f, -9.0f, 5},   {0, 0, -9.0f, 9.0f, 0},        {320, 240, 9.0f, -9.0f, 4},
        {0, 240, -9.0f, -9.0f, 6},    {320, 0, 9.0f, 9.0f, 2},       {304, 120, 4.5f, 0.0f, 3},
        {160, 120, 0.0f, 0.0f, 8},    {288, 216, 0.0f, 0.0f, 8},
    };
    for (const Case& c : cases)
    {
        CWarpItem::GetViewFrame().SetOrientation(RootFrame, CQuaternion());
        CWarpItem::GetWarpCamera().m_Frame.SetOrientation(RootFrame, CQuaternion());
        Step(0, c.x, c.y);
        Cursors();
        Step(100, c.x, c.y);
        const Heading view = View();
        EXPECT_NEAR(view.yaw, c.yaw, 0.05f) << c.x << "," << c.y;
        EXPECT_NEAR(view.pitch, c.pitch, 0.05f) << c.x << "," << c.y;
        // The camera eases halfway after the view.
        EXPECT_NEAR(Camera().yaw, c.yaw / 2, 0.1f) << c.x << "," << c.y;
        EXPECT_EQ(Cursors(), (std::vector<int32_t>{c.cursor})) << c.x << "," << c.y;
        Panorama()->m_LastUpdate = -1;
    }
}

TEST_F(SteeringTest, UnequalMarginsAllDivideByTheLeftAndTopMargins)
{
    // Dead screen 0.2 to 0.9 across, 0.05 to 0.9 down: every side's offset is divided by the left
    // margin (0.2) or the top one (0.05), so the narrow right margin stays below a full step at
    // the edge and the wide bottom margin goes beyond it.
    CWarpItem::SetCameraDeadScreen(0.2f, 0.9f, 0.05f, 0.9f);
    struct Case
    {
        int32_t x, y;
        float yaw, pitch; // view after one 100 ms step, degrees
    } cases[] = {
        {0, 120, -9.0f, 0.0f},  // left edge: offset -0.2, a full step
        {320, 120, 4.5f, 0.0f}, // right edge: offset 0.1, half a step
        {160, 0, 0.0f, 9.0f},   // top edge: offset -0.05, a full step up
        {160, 240, 0.0f, -18.0f}, // bottom edge: offset 0.1, two steps down
        {32, 120, -4.5f, 0.0f}, // halfway into the left margin
    };
    for (const Case& c : cases)
    {
        CWarpItem::GetViewFrame().SetOrientation(RootFrame, CQuaternion());
        CWarpItem::GetWarpCamera().m_Frame.SetOrientation(RootFrame, CQuaternion());
        Step(0, c.x, c.y);
        Step(100, c.x, c.y);
        EXPECT_NEAR(View().yaw, c.yaw, 0.05f) << c.x << "," << c.y;
        EXPECT_NEAR(View().pitch, c.pitch, 0.05f) << c.x << "," << c.y;
        Panorama()->m_LastUpdate = -1;
    }
    CWarpItem::SetCameraDeadScreen(0.1f, 0.9f, 0.1f, 0.9f);
}

TEST_F(SteeringTest, TurningAtTheEdgeOverTimeStepsIsAQuarterTurnASecond)
{
    // Steps of differing lengths add up: the view's heading is the sum, the camera closes half of
    // its gap at each update, and the speed setting scales the step.
    struct Tick
    {
        int32_t time;
        float viewYaw, cameraYaw;
    } steps[] = {{0, 0.0f, 0.0f}, {100, 9.0f, 4.5f}, {150, 13.5f, 9.0f}, {400, 36.0f, 22.5f}, {400, 36.0f, 29.25f}};
    for (const Tick& s : steps)
    {
        Step(s.time, 320, 120);
        EXPECT_NEAR(View().yaw, s.viewYaw, 0.05f) << s.time;
        EXPECT_NEAR(Camera().yaw, s.cameraYaw, 0.05f) << s.time;
    }
    CWarpItem::SetSpeed(2.0f);
    Step(500, 320, 120);
    EXPECT_NEAR(View().yaw, 54.0f, 0.05f);
}

TEST_F(SteeringTest, DeadScreenLockAndCameraScreenStopTheTurnInTheirOwnWays)
{
    Step(0, 320, 120);
    Step(100, 320, 120);
    ASSERT_NEAR(Camera().yaw, 4.5f, 0.05f);
    Cursors();

    // In the dead screen: the neutral cursor, no turn, the camera closes half of its gap.
    Step(200, 160, 120);
    EXPECT_NEAR(View().yaw, 9.0f, 0.05f);
    EXPECT_NEAR(Camera().yaw, 6.75f, 0.05f);
    EXPECT_EQ(Cursors(), (std::vector<int32_t>{8}));

    // Locked: neither turn nor cursor, inside or outside the dead screen; the camera stays.
    CWarpItem::LockCamera(true);
    Step(300, 160, 120);
    Step(400, 320, 120);
    EXPECT_NEAR(View().yaw, 9.0f, 0.05f);
    EXPECT_NEAR(Camera().yaw, 6.75f, 0.05f);
    EXPECT_TRUE(Cursors().empty());
    CWarpItem::LockCamera(false);

    // Outside the camera screen: no cursor change and nothing moves.
    CWarpItem::SetCameraScreen(0.2f, 0.8f, 0.0f, 1.0f);
    Step(500, 320, 120);
    EXPECT_NEAR(View().yaw, 9.0f, 0.05f);
    EXPECT_NEAR(Camera().yaw, 6.75f, 0.05f);
    EXPECT_TRUE(Cursors().empty());
    CWarpItem::SetCameraScreen(0.0f, 1.0f, 0.0f, 1.0f);

    // The warp locked for a page: the dead screen is the whole screen.
    CWarpItem::LockWarp();
    Step(600, 320, 120);
    EXPECT_NEAR(View().yaw, 9.0f, 0.05f);
    EXPECT_EQ(Cursors(), (std::vector<int32_t>{8}));
    CWarpItem::UnlockWarp();

    // The cursor off: the neutral cursor, no turn.
    core->GetFlags().m_bCursorShown = 0;
    Step(700, 320, 120);
    EXPECT_NEAR(View().yaw, 9.0f, 0.05f);
    EXPECT_EQ(Cursors(), (std::vector<int32_t>{8}));
}

TEST_F(SteeringTest, LookingUpStopsAtTheVertical)
{
    // The view has not tipped over while the y axis of the view (its down) keeps a downward or
    // level component in the root.
    auto notTipped = [] {
        CQuaternion q;
        CWarpItem::GetViewFrame().GetOrientation(q, RootFrame);
        C3DVector down;
        RotateVector(down, q, C3DVector(0, 1, 0));
        return down.y >= -0.001f;
    };
    Step(0, 160, 0);
    for (int32_t t = 1; t <= 30; ++t)
    {
        Step(t * 100, 160, 0);
        ASSERT_TRUE(notTipped()) << t;
    }
    // Each correction stops at the vertical within the float arithmetic.
    EXPECT_NEAR(View().pitch, 90.0f, 0.5f);
    for (int32_t t = 31; t <= 70; ++t)
    {
        Step(t * 100, 160, 240);
        ASSERT_TRUE(notTipped()) << t;
    }
    EXPECT_NEAR(View().pitch, -90.0f, 0.5f);
}

TEST_F(SteeringTest, ASmoothTurnEasesToTheViewAndTellsTheScriptAtItsEnd)
{
    ViewRecord view;
    view.m_Orientation = CQuaternion(C3DVector(0, 1, 0), kPi / 2);
    view.m_Fov = 1.0f;
    ASSERT_EQ(CWarpItem::GetSmoothViewTime(), 1000);
    Step(0, 160, 120);
    Panorama()->SetView(view, true);
    Cursors();
    struct Tick
    {
        int32_t time;
        bool turning;
        float yawAtLeast, yawAtMost;
    } steps[] = {{250, true, 30.0f, 40.0f}, {500, true, 60.0f, 66.0f}, {999, true, 89.0f, 90.0f}, {1000, false, 90.0f, 90.0f}};
    for (const Tick& s : steps)
    {
        Step(s.time, 160, 120);
        EXPECT_EQ(Panorama()->m_bSmooth, s.turning) << s.time;
        EXPECT_GE(View().yaw, s.yawAtLeast - 0.05f) << s.time;
        EXPECT_LE(View().yaw, s.yawAtMost + 0.05f) << s.time;
    }
    int smoothViews = 0;
    for (const CPendingAction& action : manager->GetPendingActions())
        smoothViews += action.m_Action == "SmoothView" && action.m_nValue == 1;
    EXPECT_EQ(smoothViews, 1);

    // A turn time that rounds to 0 ends the turn at its first update instead of dividing by it.
    ASSERT_TRUE(CWarpItem::SetSmoothViewTime(5));
    view.m_Orientation = CQuaternion();
    Panorama()->SetView(view, true);
    Step(1010, 160, 120);
    EXPECT_FALSE(Panorama()->m_bSmooth);
    EXPECT_NEAR(View().yaw, 0.0f, 0.05f);
}

TEST_F(SteeringTest, ShakeAndRollSwingBetweenTheirBoundsOverTimeSteps)
{
    // Rates of powers of two keep the steps exact: 1/1024 of the screen a ms for the shake.
    CWarpItem::StartShake(0.125f, 128.0f);
    CWarpItem::StartShake(0.5f, 1.0f); // running: kept as it was
    struct Tick
    {
        int32_t time;
        float centre;
    } shake[] = {{0, 0.5f}, {64, 0.5625f}, {128, 0.625f}, {192, 0.625f}, {320, 0.5f}, {384, 0.4375f}};
    for (const Tick& s : shake)
    {
        Step(s.time, 160, 120);
        float x, y;
        CWarpItem::GetPosPlayer(x, y);
        EXPECT_NEAR(y, s.centre, 1e-4f) << s.time;
        EXPECT_NEAR(CWarpItem::GetWarpCamera().m_CenterY, s.centre * kHeight, 0.01f) << s.time;
    }
    CWarpItem::StopShake();
    float x, y;
    CWarpItem::GetPosPlayer(x, y);
    EXPECT_EQ(y, 0.5f);
    // The picture stays where it was until the next SetPosPlayer.
    EXPECT_NEAR(CWarpItem::GetWarpCamera().m_CenterY, 0.4375f * kHeight, 0.01f);

    CWarpItem::StartRool(0.5f, 128.0f);
    struct RollStep
    {
        int32_t time;
        float angle;
    } roll[] = {{448, 0.25f}, {576, 0.5f}, {640, 0.25f}, {704, 0.0f}, {832, -0.5f}};
    for (const RollStep& s : roll)
    {
        Step(s.time, 160, 120);
        EXPECT_EQ(GetPanoramaEffects().rollAngle, s.angle) << s.time;
    }
    // The roll turns the view about its own axis: where it looks does not change, but its
    // right-hand axis leaves the horizontal; the stop turns it back by the angle of the moment.
    const Heading rolled = View();
    CQuaternion q;
    CWarpItem::GetViewFrame().GetOrientation(q, RootFrame);
    C3DVector right;
    RotateVector(right, q, C3DVector(1, 0, 0));
    EXPECT_GT(std::fabs(right.y), 0.1f);
    // The stop turns the view back about its own forward axis by the angle of the moment (-0.5):
    // the axes come out where that one turn puts them, so a roll the updates added up over
    // several frames is not undone whole.
    const float angle = GetPanoramaEffects().rollAngle;
    CQuaternion back;
    q.Multiply(back, CQuaternion(C3DVector(0.0f, 0.0f, 1.0f), -angle));
    C3DVector expectedRight, expectedUp;
    RotateVector(expectedRight, back, C3DVector(1, 0, 0));
    RotateVector(expectedUp, back, C3DVector(0, 1, 0));
    CWarpItem::StopRool();
    CWarpItem::GetViewFrame().GetOrientation(q, RootFrame);
    C3DVector stoppedRight, stoppedUp;
    RotateVector(stoppedRight, q, C3DVector(1, 0, 0));
    RotateVector(stoppedUp, q, C3DVector(0, 1, 0));
    EXPECT_NEAR(stoppedRight.x, expectedRight.x, 1e-4f);
    EXPECT_NEAR(stoppedRight.y, expectedRight.y, 1e-4f);
    EXPECT_NEAR(stoppedRight.z, expectedRight.z, 1e-4f);
    EXPECT_NEAR(stoppedUp.y, expectedUp.y, 1e-4f);
    EXPECT_GT(std::fabs(stoppedRight.y - right.y), 0.1f);
    EXPECT_NEAR(View().yaw, rolled.yaw, 0.01f);
    EXPECT_NEAR(View().pitch, rolled.pitch, 0.01f);
    EXPECT_EQ(GetPanoramaEffects().rollAngle, 0.0f);
    EXPECT_FALSE(GetPanoramaEffects().rollRunning);
}

TEST_F(SteeringTest, ZeroPeriodsAndDivisorsLeaveTheViewFinite)
{
    CWarpItem::StartShake(0.1f, 0.0f);
    CWarpItem::StartRool(0.2f, 0.0f);
    CWarpItem::StartSpaceMovement(0);
    for (int32_t t = 0; t <= 40; t += 10)
    {
        Step(t, 320, 120);
        float x, y;
        CWarpItem::GetPosPlayer(x, y);
        ASSERT_TRUE(std::isfinite(y)) << t;
        ASSERT_TRUE(std::isfinite(GetPanoramaEffects().rollAngle)) << t;
        CQuaternion q;
        CWarpItem::GetViewFrame().GetOrientation(q, RootFrame);
        ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w)) << t;
        EXPECT_GE(y, 0.4f - 1e-6f);
        EXPECT_LE(y, 0.6f + 1e-6f);
    }
    // With a period of 0 the swing goes straight from bound to bound.
    float x, y;
    CWarpItem::GetPosPlayer(x, y);
    Step(50, 320, 120);
    float next;
    CWarpItem::GetPosPlayer(x, next);
    EXPECT_NEAR(std::fabs(next - y), 0.2f, 1e-5f);
}

TEST_F(SteeringTest, SpaceMovementDriftsAndMouseCentringTurnsByTheMouseMovement)
{
    CWarpItem::StartSpaceMovement(100);
    Step(0, 160, 120);
    const Heading before = View();
    Step(1000, 160, 120);
    const Heading after = View();
    // sin(1) / 400 about the vertical, cos(1) / 400 upwards, in a window.
    EXPECT_NEAR(after.yaw - before.yaw, std::sin(1.0f) / 400 * 180 / kPi, 0.01f);
    EXPECT_NEAR(after.pitch - before.pitch, -std::cos(1.0f) / 400 * 180 / kPi, 0.01f);
    CWarpItem::StopSpaceMovement();

    CWarpItem::GetViewFrame().SetOrientation(RootFrame, CQuaternion());
    CWarpItem::SetMouseCentred(true);
    Cursors();
    MouseDeltaX = 32; // a tenth of the screen: 0.2 radians at velocity 2
    MouseDeltaY = 0;
    Step(1100, 200, 120);
    EXPECT_NEAR(View().yaw, 0.2f * 180 / kPi, 0.05f);
    EXPECT_EQ(MouseX, 160);
    EXPECT_EQ(MouseY, 120);
    EXPECT_EQ(Cursors(), (std::vector<int32_t>{8}));
}
} // namespace
