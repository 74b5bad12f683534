#include "DisplayFixture.h"

#include "platform/system/DirectXErrors.h"

#include <string>
#include <vector>

using test::DisplayTest;

namespace
{
std::string g_calls;
void Listen(CInputListener*& slot, char tag)
{
    CInputListenerLambda listener([tag](CInputEvent*) {
        g_calls += tag;
        g_calls += std::to_string(tag == 'd' || tag == 'u' ? LastScanCode : MouseLastButton);
        g_calls += ' ';
    });
    SetInputListener(slot, &listener);
}

// The mouse at (100, 100); moves counts the calls of the mouse move listener from now on.
void StartMouse(int& moves)
{
    MouseX = 100;
    MouseY = 100;
    moves = 0;
    CInputListenerLambda move([&moves](CInputEvent*) { ++moves; });
    SetInputListener(MouseMoveListener, &move);
}
} // namespace

TEST_F(DisplayTest, KeysPressedAndReleasedBetweenTwoPassesArriveInOrder)
{
    Open(0);
    g_calls.clear();
    Listen(KeyDownListener, 'd');
    Listen(KeyUpListener, 'u');
    InjectKeyboardKey(0x1E, true); // a
    InjectKeyboardKey(0x1E, false);
    InjectKeyboardKey(0x2A, true); // left shift, held
    DXDispatch();
    EXPECT_EQ(g_calls, "d30 u30 d42 ");
    EXPECT_EQ(KeyState[0x1E], 0);
    EXPECT_EQ(KeyState[0x2A], 1);
    EXPECT_EQ(LastScanCode, 0x2Au);
    // Through the current (scan-code) tables: "leftShift" and "shift" are down, "a" is not.
    EXPECT_TRUE(IsKeyDown(GetKeyIndex("leftShift")));
    EXPECT_TRUE(IsKeyDown(GetKeyIndex("shift")));
    EXPECT_FALSE(IsKeyDown(GetKeyIndex("a")));
}

TEST_F(DisplayTest, AListenerMayReplaceItsSlot)
{
    Open(0);
    g_calls.clear();
    CInputListenerLambda first([](CInputEvent*) {
        g_calls += "first ";
        Listen(KeyDownListener, 'd');
    });
    SetInputListener(KeyDownListener, &first);
    InjectKeyboardKey(0x10, true);
    InjectKeyboardKey(0x11, true);
    DXDispatch();
    EXPECT_EQ(g_calls, "first d17 ");
}

TEST_F(DisplayTest, TheKeyboardBufferHolds256EventsAndReportsNoLoss)
{
    Open(0);
    int downs = 0;
    CInputListenerLambda count([&downs](CInputEvent*) { ++downs; });
    SetInputListener(KeyDownListener, &count);
    for (int i = 0; i < 300; ++i)
        InjectKeyboardKey(uint8_t(0x10 + i % 10), true);
    DXDispatch(); // an overflow is taken like success: the 256 buffered events are read
    EXPECT_EQ(downs, 256);
    DXDispatch();
    EXPECT_EQ(downs, 256);
}

TEST_F(DisplayTest, MouseMotionSensitivityAndClamp)
{
    Open(0);
    int moves;
    StartMouse(moves);
    InjectMouseMotion(3, -2);
    DXDispatch();
    EXPECT_EQ(MouseX, 103);
    EXPECT_EQ(MouseY, 98);
    EXPECT_EQ(MouseDeltaX, 3);
    EXPECT_EQ(MouseDeltaY, -2);
    EXPECT_EQ(moves, 1);
    DXDispatch(); // no movement: no call, deltas back to 0
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(MouseDeltaX, 0);

    MouseSensitivityX = MouseSensitivityY = 0.5f;
    InjectMouseMotion(3, -3);
    DXDispatch();
    EXPECT_EQ(MouseX, 104);
    EXPECT_EQ(MouseY, 97);

    MouseSensitivityX = MouseSensitivityY = 1.0f;
    InjectMouseMotion(-5000, 5000);
    DXDispatch();
    EXPECT_EQ(MouseX, 0);
    EXPECT_EQ(MouseY, 479);
    InjectMouseMotion(5000, -5000);
    DXDispatch();
    EXPECT_EQ(MouseX, 639);
    EXPECT_EQ(MouseY, 0);

    InjectMouseWheel(120);
    DXDispatch();
    InjectMouseWheel(-240);
    DXDispatch();
    EXPECT_EQ(MouseDeltaZ, -240);
    EXPECT_EQ(MouseWheel, -120);
}

TEST_F(DisplayTest, AnAbsolutePointerPlacesTheMouseAndRelativeMotionGoesOnFromThere)
{
    Open(0);
    int moves;
    StartMouse(moves);
    // The cursor goes where the pointer was put; the pass's movement is the pointer's.
    InjectMousePlacement(300, 200, 40, -5);
    DXDispatch();
    EXPECT_EQ(MouseX, 300);
    EXPECT_EQ(MouseY, 200);
    EXPECT_EQ(MouseDeltaX, 40);
    EXPECT_EQ(MouseDeltaY, -5);
    EXPECT_EQ(moves, 1);
    InjectMouseMotion(5, 5);
    DXDispatch();
    EXPECT_EQ(MouseX, 305);
    EXPECT_EQ(MouseY, 205);

    // Relative motion after a place in the same pass goes on from it; the position is clamped.
    InjectMousePlacement(700, 10, 0, 0);
    InjectMouseMotion(3, -20);
    DXDispatch();
    EXPECT_EQ(MouseX, 639);
    EXPECT_EQ(MouseY, 0);

    // After the game centred its cursor, a place that did not move the pointer still puts the
    // cursor there, and tells the listener.
    MouseX = 320;
    MouseY = 240;
    InjectMousePlacement(639, 0, 0, 0);
    DXDispatch();
    EXPECT_EQ(MouseX, 639);
    EXPECT_EQ(MouseY, 0);
    EXPECT_EQ(moves, 4);

    // While a replay drives the mouse, a place is left aside for good.
    MouseReplaying = true;
    MouseX = 10;
    InjectMousePlacement(50, 50, 1, 1);
    DXDispatch();
    EXPECT_EQ(MouseX, 10);
    EXPECT_EQ(MouseDeltaX, 1);
    MouseReplaying = false;
    DXDispatch();
    EXPECT_EQ(MouseX, 10);
}

TEST_F(DisplayTest, TheEnginesMovesOfTheMouseLeaveItWhereAnAbsolutePointerRests)
{
    // Each case: passes of the pump, each with its placements ('P', x, y), relative motions
    // ('R', dx, dy), clicks ('B': the press; the release comes with the next pass) and key presses
    // ('K') in order. Then: where the pointer rests while it is an absolute one, whether it has
    // stayed still since the last click or key, and where the mouse is once the engine centres it
    // (as on a change of screen), the player's hand still where it put the pointer.
    struct Move
    {
        char kind;
        int x, y;
    };
    struct Case
    {
        const char* name;
        std::vector<std::vector<Move>> passes;
        int32_t x, y; // the mouse after the engine's centring
        bool absolute, still;
    };
    const Move click{'B', 0, 0}, key{'K', 0, 0};
    const Case cases[] = {
        {"no pointer yet", {}, 320, 240, false, true},
        {"an absolute pointer", {{{'P', 100, 50}}}, 100, 50, true, false},
        {"its outermost pixels", {{{'P', 639, 479}}}, 639, 479, true, false},
        {"placed past the display", {{{'P', 700, 10}}}, 639, 10, true, false},
        {"a pointer that did not move", {{{'P', 100, 50}}, {}, {}}, 100, 50, true, false},
        {"the last of several places", {{{'P', 5, 5}, {'P', 0, 0}}}, 0, 0, true, false},
        {"relative motion after the place", {{{'P', 100, 50}, {'R', 3, 3}}}, 320, 240, false, false},
        {"relative motion in a later pass", {{{'P', 100, 50}}, {{'R', -1, 0}}}, 320, 240, false, false},
        {"relative motion across only", {{{'P', 100, 50}}, {{'R', 2, 0}}}, 320, 240, false, false},
        {"relative motion down only", {{{'P', 100, 50}}, {{'R', 0, 2}}}, 320, 240, false, false},
        {"a relative mouse", {{{'R', 30, 30}}}, 320, 240, false, false},
        {"a place after relative motion", {{{'R', 30, 30}}, {{'P', 200, 100}}}, 200, 100, true, false},
        {"a new place across only", {{{'P', 100, 50}}, {{'P', 200, 50}}}, 200, 50, true, false},
        {"a new place down only", {{{'P', 100, 50}}, {{'P', 100, 90}}}, 100, 90, true, false},
        // Still since the last click or key.
        {"clicked where it rests", {{{'P', 100, 50}}, {click}, {}, {}}, 100, 50, true, true},
        {"placed and clicked in one pass", {{{'P', 100, 50}, click}, {}}, 100, 50, true, true},
        {"placed again where it rests", {{{'P', 100, 50}}, {click}, {}, {{'P', 100, 50}}}, 100, 50, true, true},
        {"a key pressed where it rests", {{{'P', 100, 50}}, {key}}, 100, 50, true, true},
        {"placed across only after the click", {{{'P', 100, 50}}, {click}, {}, {{'P', 101, 50}}}, 101, 50, true, false},
        {"placed down only after the click", {{{'P', 100, 50}}, {click}, {}, {{'P', 100, 51}}}, 100, 51, true, false},
        {"moved across only after the click", {{{'P', 100, 50}}, {click}, {}, {{'R', 1, 0}}}, 320, 240, false, false},
        {"moved down only after the click", {{{'P', 100, 50}}, {click}, {}, {{'R', 0, -1}}}, 320, 240, false, false},
        {"placed after the key", {{{'P', 100, 50}}, {key}, {{'P', 100, 49}}}, 100, 49, true, false},
        {"clicked again after a move", {{{'P', 100, 50}}, {click}, {}, {{'P', 7, 8}}, {click}, {}}, 7, 8, true, true},
    };
    Open(0);
    for (const Case& c : cases)
    {
        ResetInputStateForTest();
        MouseClampRect = CScreenRect(0, 0, 639, 479);
        for (const std::vector<Move>& pass : c.passes)
        {
            InjectMouseButton(0, false);
            InjectKeyEvent(0x1C, false);
            for (const Move& move : pass)
                if (move.kind == 'P')
                    InjectMousePlacement(move.x, move.y, 0, 0);
                else if (move.kind == 'R')
                    InjectMouseMotion(move.x, move.y);
                else if (move.kind == 'B')
                    InjectMouseButton(0, true);
                else
                    InjectKeyEvent(0x1C, true);
            DXDispatch();
        }
        int32_t x = -1, y = -1;
        EXPECT_EQ(GetAbsolutePointer(x, y), c.absolute) << c.name;
        if (c.absolute)
        {
            EXPECT_EQ(x, c.x) << c.name;
            EXPECT_EQ(y, c.y) << c.name;
        }
        EXPECT_EQ(IsPointerStillSinceInput(), c.still) << c.name;
        const int32_t handX = MouseX, handY = MouseY;
        SetMousePosition(320, 240);
        EXPECT_EQ(MouseX, c.x) << c.name;
        EXPECT_EQ(MouseY, c.y) << c.name;
        // Moved twice, it stays.
        SetMousePosition(320, 240);
        EXPECT_EQ(MouseX, c.x) << c.name;
        EXPECT_EQ(MouseY, c.y) << c.name;
        GetPlayerPointer(x, y);
        EXPECT_EQ(x, handX) << c.name;
        EXPECT_EQ(y, handY) << c.name;
    }
}

TEST_F(DisplayTest, MouseButtonsCallTheirListenersInButtonOrder)
{
    Open(0);
    g_calls.clear();
    Listen(MousePressListener, 'p');
    Listen(MouseReleaseListener, 'r');
    InjectMouseButton(1, true);
    InjectMouseButton(0, true);
    DXDispatch();
    EXPECT_EQ(g_calls, "p1 p2 ");
    EXPECT_EQ(MouseButtons, 3u);
    EXPECT_EQ(MouseLastButton, 2u);
    g_calls.clear();
    InjectMouseButton(0, false);
    InjectMouseButton(3, true);
    DXDispatch();
    EXPECT_EQ(g_calls, "r1 p8 ");
    EXPECT_EQ(MouseButtons, 10u);
}

TEST_F(DisplayTest, LostInputIsAcquiredAgainAndReadAtOnce)
{
    Open(0);
    InjectKeyboardKey(0x01, true);
    InjectMouseMotion(7, 0);
    MouseX = 0;
    SetInputLostForTest(true, 2);
    SetInputLostForTest(false, 1);
    DXDispatch();
    // The lost reads were retried in the same pass (the buffered events of a lost device are
    // gone, as DirectInput drops them).
    EXPECT_TRUE(IsKeyboardAcquired());
    EXPECT_TRUE(IsMouseAcquired());
    InjectKeyboardKey(0x02, true);
    InjectMouseMotion(4, 0);
    DXDispatch();
    EXPECT_EQ(KeyState[0x02], 1);
    EXPECT_EQ(MouseX, 4);
}

TEST_F(DisplayTest, InputThatStaysLostDoesNotHoldThePass)
{
    Open(0);
    SetInputLostForTest(true, 1000000);
    InjectKeyboardKey(0x02, true);
    DXDispatch(); // bounded retries, then the pass goes on
    EXPECT_EQ(KeyState[0x02], 0);
    SetInputLostForTest(true, 0);
}

TEST_F(DisplayTest, NoInputIsReadWhileInactiveOrOpening)
{
    CDirectDrawWindow& w = Open(0);
    w.opening = true;
    InjectMouseMotion(5, 5);
    DXDispatch();
    EXPECT_EQ(MouseX, 0);
    w.opening = false;
    SetApplicationActive(false);
    InjectKeyboardKey(0x03, true); // the unacquired keyboard does not keep it
    InjectMouseMotion(5, 5);
    // The messages still reach the window while no input is read.
    static int userMessages = 0;
    userMessages = 0;
    WindowMessageHook = [](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        userMessages += message == WM_USER;
        return 0;
    };
    PostMessageA(static_cast<HWND>(w.window), WM_USER, 0, 0);
    DXDispatch();
    WindowMessageHook = nullptr;
    EXPECT_EQ(userMessages, 1);
    EXPECT_EQ(KeyState[0x03], 0);
    EXPECT_EQ(MouseX, 0);
    SetApplicationActive(true);
    InjectMouseMotion(2, 2);
    DXDispatch();
    EXPECT_EQ(MouseX, 2);
}

TEST_F(DisplayTest, TheMouseIsExclusiveUnlessShared)
{
    Open(0);
    EXPECT_EQ(GetMouseCooperativeLevel(), uint32_t(DISCL_EXCLUSIVE | DISCL_FOREGROUND));
    m_Window.reset();
    ResetAll();
    Open(WINDOW_SHARED_MOUSE);
    EXPECT_EQ(GetMouseCooperativeLevel(), uint32_t(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND));
}

TEST_F(DisplayTest, AMissingKeyboardOrMouseFailsTheOpeningWithItsText)
{
    SetInputDevicesAttached(false, true);
    try
    {
        Open(0);
        FAIL() << "no exception";
    }
    catch (const Aldane::CDirectInputException& e)
    {
        EXPECT_STREQ(e.what(), "Direct Input (DIERR_OBJECTNOTFOUND) : CDirectDrawWindow::CreateKeyboard\n");
    }
    ResetDirectInputForTest();
    SetInputDevicesAttached(true, false);
    EXPECT_THROW(Open(0), Aldane::CDirectInputException);
}

TEST_F(DisplayTest, WhileAReplayDrivesTheMouseThePumpLeavesItsPositionAndButtons)
{
    Open(0);
    MouseX = 200;
    MouseY = 100;
    // A replayed press: the device says nothing is held, the replay does.
    MouseReplaying = true;
    MouseButtons = 1;
    InjectMouseMotion(7, 5);
    DXDispatch();
    EXPECT_EQ(MouseButtons, 1u);
    EXPECT_EQ(MouseX, 200);
    EXPECT_EQ(MouseY, 100);
    EXPECT_EQ(MouseDeltaX, 7); // the movement of the pass is still read
    // Once the replay lets go, the device has the mouse again.
    MouseReplaying = false;
    InjectMouseMotion(1, 1);
    DXDispatch();
    EXPECT_EQ(MouseButtons, 0u);
    EXPECT_EQ(MouseX, 201);
}
