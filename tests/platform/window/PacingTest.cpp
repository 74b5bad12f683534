#include "platform/system/Clock.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr uint64_t MS = 1000000; // nanoseconds

// One window under a hand-driven clock; a sleep moves the clock on and is recorded.
class PacingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetClockSource([this] { return m_Now; });
        SetSleepHandler([this](uint32_t ms) {
            m_Sleeps.push_back(ms);
            m_Now += ms * MS;
        });
        WNDCLASSA cls{};
        cls.lpfnWndProc = &DefWindowProcA;
        cls.lpszClassName = "PacingTest";
        ASSERT_NE(RegisterClassA(&cls), 0);
        m_Window = CreateWindowExA(0, "PacingTest", "", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_Window, nullptr);
    }
    void TearDown() override
    {
        ResetWindowsForTest();
        SetWindowlessRefreshRate(0);
        SetSleepHandler({});
        SetClockSource({});
    }
    bool Present()
    {
        return PresentPixels(m_Window, m_Pixels, 2, 2, 8, 32, 0xFF0000, 0xFF00, 0xFF, nullptr);
    }

    uint64_t m_Now = 1000 * MS;
    std::vector<uint32_t> m_Sleeps;
    HWND m_Window = nullptr;
    uint32_t m_Pixels[4] = {};
};
} // namespace

TEST(PresentPace, WaitsForTheNextRefreshOfTheRate)
{
    struct Case
    {
        uint64_t now, next;
        int rate;
        uint32_t waitMs;
        uint64_t nextAfter;
    };
    const Case cases[] = {
        {100 * MS, 0, 60, 0, 100 * MS + 16666666},            // the first present goes at once
        {105 * MS, 116 * MS, 60, 11, 116 * MS + 16666666},    // early: waits for the due refresh
        {115 * MS + 600000, 116 * MS, 60, 0, 132666666},      // under half a millisecond early
        {110 * MS, 120 * MS, 100, 10, 130 * MS},              // a faster display
        {100 * MS, 115 * MS, 50, 15, 135 * MS},               // a slower one
        {130 * MS, 116 * MS, 60, 0, 130 * MS + 16666666},     // late: at once, the refreshes restart
        {116 * MS, 116 * MS, 60, 0, 116 * MS + 16666666},     // just on time
        {100 * MS, 900 * MS, 60, 0, 100 * MS + 16666666},     // due further than a period: at once
        {1033 * MS, 1050 * MS, 60, 17, 1066666666},          // woken by a wait rounded down: waits on
        {116 * MS, 133 * MS, 60, 17, 149666666},             // under half a millisecond over a period
        {116 * MS, 134 * MS, 60, 0, 132666666},              // more: the clock went back, at once
        {105 * MS, 116 * MS, 0, 0, 0},                        // no pacing
    };
    for (const Case& c : cases)
    {
        PresentPace pace = PacePresent(c.now, c.next, c.rate);
        EXPECT_EQ(pace.waitMs, c.waitMs) << c.now << " " << c.next << " " << c.rate;
        EXPECT_EQ(pace.nextNs, c.nextAfter) << c.now << " " << c.next << " " << c.rate;
    }
}

TEST_F(PacingTest, WithoutADisplayPresentsWaitOnlyAtTheRateTheProgramSets)
{
    // The tests run under the offscreen driver: by default its presents do not wait.
    EXPECT_EQ(GetPresentRefreshRate(m_Window), 0);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Present());
    EXPECT_TRUE(m_Sleeps.empty());
    EXPECT_EQ(GetPresentCount(m_Window), 5);
    // The program's headless run: an idle screen presents back to back, and each present waits
    // for the next refresh of a display that does not say its rate.
    SetWindowlessRefreshRate(DEFAULT_REFRESH_RATE);
    EXPECT_EQ(GetPresentRefreshRate(m_Window), 60);
    const uint64_t start = m_Now;
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Present());
    EXPECT_EQ(m_Sleeps, (std::vector<uint32_t>{17, 16, 17}));
    EXPECT_EQ(m_Now - start, 50 * MS);
    // Given back, the presents go at once again.
    SetWindowlessRefreshRate(0);
    m_Sleeps.clear();
    ASSERT_TRUE(Present());
    ASSERT_TRUE(Present());
    EXPECT_TRUE(m_Sleeps.empty());
}

TEST_F(PacingTest, PresentsFollowTheRefreshRate)
{
    SetPresentRefreshRateForTest(50); // a period of 20 ms
    EXPECT_EQ(GetPresentRefreshRate(m_Window), 50);
    ASSERT_TRUE(Present()); // at 1000 ms
    m_Now += 5 * MS;
    ASSERT_TRUE(Present()); // waits until 1020 ms
    ASSERT_TRUE(Present()); // at once again: waits a whole period, until 1040 ms
    EXPECT_EQ(m_Sleeps, (std::vector<uint32_t>{15, 20}));
    EXPECT_EQ(m_Now, 1040 * MS);
    // A frame that took longer than a period is not held back, and the next one waits from it.
    m_Now += 50 * MS;
    m_Sleeps.clear();
    ASSERT_TRUE(Present());
    m_Now += 12 * MS;
    ASSERT_TRUE(Present());
    EXPECT_EQ(m_Sleeps, (std::vector<uint32_t>{8}));
    EXPECT_EQ(GetPresentCount(m_Window), 5);
}
