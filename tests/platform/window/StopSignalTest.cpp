// A stop signal (SIGTERM, SIGINT) becomes a close of the program's first window at the next
// message pump, after the stop interrupt has run in the handler.
#include "platform/system/Process.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
int g_Interrupts = 0;
void CountInterrupt() { ++g_Interrupts; }
} // namespace

TEST(StopSignal, BecomesACloseOfTheFirstWindowOnceThereIsOne)
{
    struct sigaction oldTerm = {}, oldInt = {};
    sigaction(SIGTERM, nullptr, &oldTerm);
    sigaction(SIGINT, nullptr, &oldInt);
    InstallStopSignals();
    SetStopInterrupt(&CountInterrupt);

    for (int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signal);
        g_Interrupts = 0;
        // Without a window the request waits.
        std::raise(signal);
        EXPECT_EQ(g_Interrupts, 1);
        MSG msg{};
        EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_TRUE(StopRequestPending());

        WNDCLASSA cls{};
        cls.lpfnWndProc = &DefWindowProcA;
        cls.lpszClassName = "StopSignalTest";
        RegisterClassA(&cls);
        HWND first = CreateWindowExA(0, "StopSignalTest", "", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
        HWND second = CreateWindowExA(0, "StopSignalTest", "", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE));
        EXPECT_EQ(msg.hwnd, first);
        EXPECT_FALSE(StopRequestPending());
        // Once only.
        EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE));
        ResetWindowsForTest();
        // The handler has handed the next signal of the kind back to the system.
        struct sigaction now = {};
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL);
        InstallStopSignals();
    }
    SetStopInterrupt(nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    sigaction(SIGINT, &oldInt, nullptr);
}
