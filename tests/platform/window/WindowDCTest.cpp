#include "platform/gdi/Gdi.h"
#include "platform/gdi/SurfaceDC.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(WindowDC, ReadsTheLastPresentedFrameAtTheClientSize)
{
    WNDCLASSA cls{};
    cls.lpfnWndProc = &DefWindowProcA;
    cls.lpszClassName = "WindowDCTest";
    ASSERT_NE(RegisterClassA(&cls), 0);
    HWND window = CreateWindowExA(0, "WindowDCTest", "", 0, 0, 0, 4, 3, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SetPresentRefreshRateForTest(0);

    // Before any present the window's picture is black.
    HDC before = GetDC(window);
    ASSERT_NE(nullptr, before);
    EXPECT_EQ(4, GetDeviceCaps(before, HORZRES));
    EXPECT_EQ(3, GetDeviceCaps(before, VERTRES));
    EXPECT_EQ(1, ReleaseDC(window, before));

    std::vector<uint32_t> frame(12);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint32_t>(0x101010 * (i + 1));
    ASSERT_TRUE(PresentPixels(window, frame.data(), 4, 3, 16, 32, 0xFF0000, 0xFF00, 0xFF, nullptr));

    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    HDC dc = GetDC(window);
    ASSERT_NE(nullptr, dc);
    std::vector<uint32_t> copy(12, 0xDEAD);
    HDC target = CreateSurfaceDC(copy.data(), 16, 4, 3, 32, 0, 0, 0);
    EXPECT_TRUE(BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY));
    EXPECT_EQ(frame, copy);
    ReleaseSurfaceDC(target);
    EXPECT_EQ(1, ReleaseDC(window, dc));
    EXPECT_EQ(0, ReleaseDC(window, dc)); // already released

    EXPECT_EQ(nullptr, GetDC(reinterpret_cast<HWND>(&frame)));
    SetPresentRefreshRateForTest(-1);
    ResetWindowsForTest();
}
