// The view under an absolute pointer (a tablet, a virtual machine's or a remote desktop's pointer,
// which places the mouse where it is and cannot be moved by the game) when the view comes back
// after a change of screen, in the running game on the sample, its input read by the pump as the
// window gives it. The player clicks where the pointer then rests (the click that changes the
// screen, or the last one before it), the screen changes and the view comes back: a pointer that
// rests there, in a turning band, holds the view as it came; any move of it after the change, one
// pixel on one axis or straight onto an edge, turns the view at once. A pointer moved while the
// other screen showed turns it from the start, and nothing holds the view where the screen did not
// change. A relative mouse is brought to the middle by the close-up's exit, as before.
#include "SampleHall.h"
#include "math3d/Frame.h"
#include "math3d/Math3D.h"
#include "platform/input/InputEvents.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace
{
constexpr float kPi = 3.14159265358979f;

struct Heading
{
    float yaw, pitch; // degrees, pitch positive upwards
};

// The heading of the view frame that the mouse steers.
Heading ViewHeading()
{
    CQuaternion q;
    CWarpItem::GetViewFrame().GetOrientation(q, RootFrame);
    C3DVector forward;
    RotateVector(forward, q, C3DVector(0, 0, 1));
    return {std::atan2(forward.x, forward.z) * 180.0f / kPi,
            std::asin(std::max(-1.0f, std::min(1.0f, -forward.y))) * 180.0f / kPi};
}

float Turned(const Heading& a, const Heading& b)
{
    float yaw = std::fabs(a.yaw - b.yaw);
    yaw = std::min(yaw, 360.0f - yaw);
    return std::max(yaw, std::fabs(a.pitch - b.pitch));
}

class PointerRest : public gametest::SampleHall
{
public:
    using SampleHall::hud;
    using SampleHall::Lua;

    // The sample's own screen, 1024 x 768.
    std::string ExtraOptions() const override { return "sLoadAndSet=Save.001\r\nbScreenResolution=2\r\n"; }
    // The pump is run here: the quit that an earlier game of the process posted as it ended must
    // not end the program.
    void SetUp() override
    {
        SetQuitHandler([](int) {});
        SampleHall::SetUp();
    }
    void TearDown() override
    {
        SampleHall::TearDown();
        SetQuitHandler(nullptr);
    }

    // Frames of the game, each after a pass of the pump that reads the mouse.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            DXDispatch();
            Step();
        }
    }
    // The absolute pointer placed at (x, y), moving from its last place as the window reports it.
    void Place(int x, int y)
    {
        InjectMousePlacement(x, y, x - m_X, y - m_Y);
        m_X = x;
        m_Y = y;
        Frames(1);
    }
    // A relative mouse moved by (dx, dy).
    void Move(int dx, int dy)
    {
        InjectMouseMotion(dx, dy);
        Frames(1);
    }
    // A click where the pointer is.
    void Click()
    {
        InjectMouseButton(0, true);
        Frames(1);
        InjectMouseButton(0, false);
        Frames(1);
    }
    void Go(const std::string& scene)
    {
        ASSERT_EQ(Lua("SetStateLevel('Level1', 'Level1', '" + scene + "', 'Front')"), 0);
        Frames(20);
        ASSERT_STREQ(game->GetCurSceneName(), scene.c_str());
    }

    int m_X = 1, m_Y = 1;
};

// How the game leaves a view and comes back to one.
struct Change
{
    const char* name;
    const char* room;                       // the room the case starts in, looking ahead
    std::function<void(PointerRest&)> away; // to the other screen
    int x, y;                               // where the pointer rests, clicked there
    // Back to a view after that click, calling during() while the other screen still shows; null:
    // the click goes back, during() comes after it.
    std::function<void(PointerRest&, const std::function<void()>& during)> back;
    bool sameView;  // the view comes back as it was left (else it arrives ahead, level)
    int moveX, moveY; // the move after the change
};

TEST_F(PointerRest, APointerRestingWhereTheScreenChangedHoldsTheViewAndAnyMoveTurnsIt)
{
    auto lua = [](const char* code) { return [code](PointerRest& t) { ASSERT_EQ(t.Lua(code), 0); }; };
    auto luaBack = [](const char* code) {
        return [code](PointerRest& t, const std::function<void()>& during) {
            during();
            ASSERT_EQ(t.Lua(code), 0);
        };
    };
    auto none = [](PointerRest&) {};
    const Change changes[] = {
        // A room entered through a door (the last click in the hall's top band).
        {"a room entered", "Warp_1", none, 512, 0, luaBack("SetStateLevel('Level1', 'Level1', 'Warp_2', 'Front')"),
         false, 513, 0},
        // The attic's stairwell clicked low: the hall opens with the pointer in its bottom band.
        {"the stairs taken low", "Warp_3",
         [](PointerRest& t) {
             // Looking back, at the stairwell.
             CWarpItem::TurnView(kPi, 0.0f);
             t.Frames(10);
         },
         512, 700, nullptr, false, 512, 701},
        // The close-ups left by the band along their bottom (their scripts centre the mouse).
        {"the desk left", "Warp_2", lua("SetStateLevel('Level1', 'Level1', 'Desk', '')"), 512, 760, nullptr, false, 1,
         760},
        {"the bench left", "Warp_2", lua("SetStateLevel('Level1', 'Level1', 'Bench', '')"), 300, 767, nullptr, false,
         300, 766},
        {"the cabinet left", "Warp_2", lua("SetStateLevel('Level1', 'Level1', 'Cabinet', '')"), 1000, 740, nullptr,
         false, 0, 740},
        // A screen over the view (the notice board's document, a puzzle) closed.
        {"a document closed", "Warp_1", lua("StartPuzzle('Enquete')"), 1023, 500, luaBack("StopPuzzle()"), true, 1023,
         501},
        {"a puzzle closed", "Warp_1", lua("StartPuzzle('Robinet')"), 20, 20, luaBack("StopPuzzle()"), true, 512, 0},
        // A line spoken after the click, the cursor off while it plays.
        {"a line spoken", "Warp_2", none, 512, 0,
         [](PointerRest& t, const std::function<void()>& during) {
             ASSERT_EQ(t.Lua("PlayDialog('Gardien', -1, 5240, 255, 255, 255)"), 0);
             t.Frames(5);
             during();
             t.Frames(5);
             t.hud->StopDialog();
         },
         true, 512, 1},
        // The view locked while a dialogue's subjects are proposed.
        {"a dialogue's subjects", "Warp_2", lua("LockWarp()"), 5, 600, luaBack("UnlockWarp()"), true, 5, 767},
        // The game saved and loaded again.
        {"a saved game loaded", "Warp_2", lua("SLOTS.QuickSave()"), 512, 0, luaBack("SLOTS.QuickLoad()"), true, 0, 0},
    };
    for (const Change& c : changes)
    {
        SCOPED_TRACE(c.name);
        for (bool movedAway : {false, true})
        {
            SCOPED_TRACE(movedAway ? "moved while away" : "resting");
            Place(512, 384);
            Lua("WARP_3_FROM_CHEST = 1");
            Go(c.room);
            if (HasFatalFailure())
                return;
            c.away(*this);
            Frames(20);
            Place(c.x, c.y);
            Click();
            const Heading left = ViewHeading();
            const std::function<void()> during = [&] {
                if (movedAway)
                    Place(c.moveX, c.moveY);
            };
            if (c.back)
                c.back(*this, during);
            else
                during();
            // The transition back, and the view's first frames.
            Frames(20);
            ASSERT_EQ(game->GetOpenPage(), nullptr);
            const Heading ahead = c.sameView ? left : Heading{0.0f, 0.0f}, came = ViewHeading();
            Frames(10);
            const Heading rested = ViewHeading();
            if (movedAway)
            {
                // Moved after the click: the view was never held.
                EXPECT_GT(Turned(ahead, rested), 2.0f);
                continue;
            }
            // The view came back as it was, or ahead, and holds while the pointer rests.
            EXPECT_LT(Turned(ahead, came), 1.0f) << came.yaw << " " << came.pitch;
            EXPECT_LT(Turned(came, rested), 0.5f) << rested.yaw << " " << rested.pitch;
            Place(c.moveX, c.moveY);
            Frames(5);
            EXPECT_GT(Turned(rested, ViewHeading()), 2.0f) << "after the move to " << c.moveX << ", " << c.moveY;
        }
    }
}

TEST_F(PointerRest, WithoutAChangeOfScreenNothingHoldsTheView)
{
    Go("Warp_2");
    // The pointer in the top band turns the view up. A script centres the mouse there, which an
    // absolute pointer does not follow, and the pointer goes along the band onto the right edge.
    Place(512, 0);
    ASSERT_EQ(Lua("CenterMouse()"), 0);
    Frames(1);
    Heading before = ViewHeading();
    Frames(2);
    EXPECT_GT(Turned(before, ViewHeading()), 2.0f) << "centred";
    Place(1023, 0);
    before = ViewHeading();
    Frames(2);
    EXPECT_GT(Turned(before, ViewHeading()), 2.0f) << "on the right edge";
    // A click in the band, where the view turns, does not stop it.
    Place(0, 300);
    Click();
    before = ViewHeading();
    Frames(2);
    EXPECT_GT(Turned(before, ViewHeading()), 2.0f) << "clicked";
}

TEST_F(PointerRest, ARelativeMouseLeavingACloseUpIsBroughtToTheMiddle)
{
    Go("Warp_2");
    ASSERT_EQ(Lua("SetStateLevel('Level1', 'Level1', 'Desk', '')"), 0);
    Frames(20);
    // Relative motion down into the desk's band, and a click there.
    Move(512 - MouseX, 754 - MouseY);
    ASSERT_EQ(MouseY, 754);
    Click();
    Frames(20);
    ASSERT_STREQ(game->GetCurSceneName(), "Warp_2");
    EXPECT_EQ(MouseX, 512);
    EXPECT_EQ(MouseY, 384);
    const Heading came = ViewHeading();
    EXPECT_LT(Turned(Heading{0.0f, 0.0f}, came), 1.0f);
    // Moved onto the edge, it turns the view.
    Move(600, 0);
    Frames(5);
    EXPECT_GT(Turned(came, ViewHeading()), 2.0f);
}
} // namespace
