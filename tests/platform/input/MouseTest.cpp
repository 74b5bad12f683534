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
