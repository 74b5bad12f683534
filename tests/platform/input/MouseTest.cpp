#include "platform/input/DirectInput.h"
#include "platform/input/InputEvents.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// One acquired mouse device, released at the end of each test.
class MouseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetInputForTest();
        ASSERT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION, &m_Input, nullptr), S_OK);
        ASSERT_EQ(m_Input->CreateDevice(GUID_SysMouse, &m_Mouse, nullptr), S_OK);
        ASSERT_EQ(m_Mouse->SetDataFormat(&c_dfDIMouse), S_OK);
        ASSERT_EQ(m_Mouse->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), S_OK);
        ASSERT_EQ(m_Mouse->Acquire(), S_OK);
    }
    void TearDown() override
    {
        if (m_Mouse)
            m_Mouse->Release();
        if (m_Input)
            m_Input->Release();
        ResetInputForTest();
    }
    // The four buttons of one state read as a string of 'x' (down) and '.' (up).
    std::string Read()
    {
        DIMOUSESTATE state{};
        EXPECT_EQ(m_Mouse->GetDeviceState(sizeof(state), &state), S_OK);
        std::string buttons;
        for (BYTE b : state.rgbButtons)
            buttons += (b & 0x80) ? 'x' : '.';
        return buttons;
    }

    IDirectInputA* m_Input = nullptr;
    IDirectInputDeviceA* m_Mouse = nullptr;
};
} // namespace

TEST_F(MouseTest, APressAndReleaseBetweenTwoReadsIsSeenDownOnce)
{
    InjectMouseButton(0, true);
    InjectMouseButton(0, false);
    EXPECT_EQ(Read(), "x...");
    EXPECT_EQ(Read(), "....");

    // The same for several buttons at once, and a held button beside a quick one.
    InjectMouseButton(1, true);
    InjectMouseButton(3, true);
    InjectMouseButton(3, false);
    EXPECT_EQ(Read(), ".x.x");
    EXPECT_EQ(Read(), ".x..");
    InjectMouseButton(1, false);
    EXPECT_EQ(Read(), "....");
}

TEST_F(MouseTest, AButtonLetGoWhileTheMouseIsNotAcquiredReadsUpOnceItIsAcquiredAgain)
{
    InjectMouseButton(0, true);
    InjectMouseButton(1, true);
    EXPECT_EQ(Read(), "xx..");
    ASSERT_EQ(m_Mouse->Unacquire(), S_OK);
    InjectMouseButton(0, false);
    // A press while it is not acquired is not the device's.
    InjectMouseButton(2, true);
    ASSERT_EQ(m_Mouse->Acquire(), S_OK);
    EXPECT_EQ(Read(), ".x..");
    InjectMouseButton(1, false);
    EXPECT_EQ(Read(), "....");
}

TEST_F(MouseTest, AHeldButtonReadsDownUntilItsRelease)
{
    InjectMouseButton(2, true);
    EXPECT_EQ(Read(), "..x.");
    EXPECT_EQ(Read(), "..x.");
    InjectMouseButton(2, false);
    EXPECT_EQ(Read(), "....");
    // A release then a quick press and release while the button was down: one more press.
    InjectMouseButton(2, true);
    EXPECT_EQ(Read(), "..x.");
    InjectMouseButton(2, false);
    InjectMouseButton(2, true);
    InjectMouseButton(2, false);
    EXPECT_EQ(Read(), "..x.");
    EXPECT_EQ(Read(), "....");
}

TEST_F(MouseTest, APressNotReadBeforeTheMouseIsLostIsForgotten)
{
    InjectMouseButton(0, true);
    InjectMouseButton(0, false);
    ASSERT_EQ(m_Mouse->Unacquire(), S_OK);
    ASSERT_EQ(m_Mouse->Acquire(), S_OK);
    EXPECT_EQ(Read(), "....");
}

TEST_F(MouseTest, AnAbsolutePointersPlaceGoesWithTheNextReadOnce)
{
    DIMOUSESTATE state{};
    MOUSEPLACEMENT placement{};
    // Relative motion alone: no place.
    InjectMouseMotion(5, 0);
    ASSERT_EQ(m_Mouse->GetDeviceState(sizeof(state), &state), S_OK);
    EXPECT_EQ(state.lX, 5);
    EXPECT_FALSE(TakeMousePlacement(placement));

    // Motion, two places, motion: the last place wins; the read's motion counts every move (the
    // pointer's own as well), and the motion after the place is told apart.
    InjectMouseMotion(3, 4);
    InjectMousePlacement(100, 50, 20, 10);
    InjectMousePlacement(120, 60, 20, 10);
    InjectMouseMotion(-1, 2);
    EXPECT_FALSE(TakeMousePlacement(placement)); // not before the read
    ASSERT_EQ(m_Mouse->GetDeviceState(sizeof(state), &state), S_OK);
    EXPECT_EQ(state.lX, 3 + 20 + 20 - 1);
    EXPECT_EQ(state.lY, 4 + 10 + 10 + 2);
    ASSERT_TRUE(TakeMousePlacement(placement));
    EXPECT_EQ(placement.x, 120);
    EXPECT_EQ(placement.y, 60);
    EXPECT_EQ(placement.afterX, -1);
    EXPECT_EQ(placement.afterY, 2);
    EXPECT_FALSE(TakeMousePlacement(placement));
    ASSERT_EQ(m_Mouse->GetDeviceState(sizeof(state), &state), S_OK);
    EXPECT_FALSE(TakeMousePlacement(placement));

    // A place given while the mouse is not acquired is not kept, nor one not read before it is
    // acquired again.
    ASSERT_EQ(m_Mouse->Unacquire(), S_OK);
    InjectMousePlacement(1, 1, 0, 0);
    ASSERT_EQ(m_Mouse->Acquire(), S_OK);
    ASSERT_EQ(m_Mouse->GetDeviceState(sizeof(state), &state), S_OK);
    EXPECT_FALSE(TakeMousePlacement(placement));
    InjectMousePlacement(2, 2, 0, 0);
    ASSERT_EQ(m_Mouse->Unacquire(), S_OK);
    ASSERT_EQ(m_Mouse->Acquire(), S_OK);
    ASSERT_EQ(m_Mouse->GetDeviceState(sizeof(state), &state), S_OK);
    EXPECT_FALSE(TakeMousePlacement(placement));
}

TEST(KeyboardDevice, AKeyLetGoWhileTheKeyboardIsNotAcquiredReadsUpOnceItIsAcquiredAgain)
{
    ResetInputForTest();
    IDirectInputA* input = nullptr;
    IDirectInputDeviceA* keyboard = nullptr;
    ASSERT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION, &input, nullptr), S_OK);
    ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), S_OK);
    ASSERT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), S_OK);
    ASSERT_EQ(keyboard->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), S_OK);
    ASSERT_EQ(keyboard->Acquire(), S_OK);
    constexpr uint8_t SPACE = 0x39;
    uint8_t keys[256] = {};
    InjectKeyEvent(SPACE, true);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), S_OK);
    EXPECT_TRUE(keys[SPACE] & 0x80);
    ASSERT_EQ(keyboard->Unacquire(), S_OK);
    InjectKeyEvent(SPACE, false);
    ASSERT_EQ(keyboard->Acquire(), S_OK);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), S_OK);
    EXPECT_FALSE(keys[SPACE] & 0x80);
    keyboard->Release();
    input->Release();
    ResetInputForTest();
}
