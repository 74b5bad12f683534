/*
 * Checks that a window's device context reads back the frame that PresentPixels last sent, at the
 * window's client size, and that a present with captured frames shows every row of the frame and
 * not only the rows that changed. Each test registers a class and creates a window of known size.
 * It then turns pacing off with SetPresentRefreshRateForTest(0) so that presents do not wait. At
 * the end it sets the rate back with -1 and calls ResetWindowsForTest, so the global window state
 * does not carry into later tests.
 */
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
    // The device context reports the 4 x 3 window size even before any frame was presented.
    EXPECT_EQ(4, GetDeviceCaps(before, HORZRES));
    EXPECT_EQ(3, GetDeviceCaps(before, VERTRES));
    EXPECT_EQ(1, ReleaseDC(window, before));

    std::vector<uint32_t> frame(12);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint32_t>(0x101010 * (i + 1));
    // The pitch of 16 bytes is 4 pixels of 4 bytes, so the rows are packed. The masks give the
    // red, green and blue bits of each 32-bit pixel.
    ASSERT_TRUE(PresentPixels(window, frame.data(), 4, 3, 16, 32, 0xFF0000, 0xFF00, 0xFF, nullptr));

    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    HDC dc = GetDC(window);
    ASSERT_NE(nullptr, dc);
    // The 0xDEAD fill makes any pixel that the blit misses fail the comparison below.
    std::vector<uint32_t> copy(12, 0xDEAD);
    // The surface DC writes straight into copy with the same 16-byte pitch and 4 x 3 size as the
    // frame.
    HDC target = CreateSurfaceDC(copy.data(), 16, 4, 3, 32, 0, 0, 0);
    EXPECT_TRUE(BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY));
    EXPECT_EQ(frame, copy);
    ReleaseSurfaceDC(target);
    EXPECT_EQ(1, ReleaseDC(window, dc));
    // A second release of the same DC returns 0.
    EXPECT_EQ(0, ReleaseDC(window, dc)); // already released

    // An address that is not a window gets no DC.
    EXPECT_EQ(nullptr, GetDC(reinterpret_cast<HWND>(&frame)));
    SetPresentRefreshRateForTest(-1);
    ResetWindowsForTest();
}

TEST(WindowDC, APresentShowsTheWholeFrameWhateverRowsItShares)
{
    WNDCLASSA cls{};
    cls.lpfnWndProc = &DefWindowProcA;
    cls.lpszClassName = "WindowRowsTest";
    ASSERT_NE(RegisterClassA(&cls), 0);
    HWND window = CreateWindowExA(0, "WindowRowsTest", "", 0, 0, 0, 8, 6, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SetPresentRefreshRateForTest(0);
    // With capture on, GetPresentedFrame can return the frame that each present showed.
    SetPresentCapture(true);

    // Frames of 8 x 6 pixels in rows of 10 (the pitch), each a change of the one before: none,
    // two rows, the first and the last, every row, and the same frame after the window was asked
    // to paint again.
    std::vector<uint32_t> frame(60);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint32_t>(0x010203 * (i + 1)) & 0xFFFFFF;
    struct Step
    {
        const char* name;
        std::vector<int> rows;
        bool invalidate;
    };
    const Step steps[] = {
        {"first", {}, false},           {"unchanged", {}, false},      {"two rows", {2, 3}, false},
        {"first and last", {0, 5}, false}, {"every row", {0, 1, 2, 3, 4, 5}, false}, {"repaint", {}, true},
    };
    int presents = GetPresentCount(window);
    for (const Step& step : steps)
    {
        // XOR-ing green into the listed rows changes only those rows. Columns 8 and 9 lie outside
        // the width of 8 and never change.
        for (int row : step.rows)
            for (int x = 0; x < 8; ++x)
                frame[size_t(row) * 10 + size_t(x)] ^= 0x00FF00u;
        // The repaint step asks the window to paint again while the frame stays as it was.
        if (step.invalidate)
            InvalidateRect(window, nullptr, FALSE);
        // A pitch of 40 bytes is 10 pixels of 4 bytes, while the width is 8.
        ASSERT_TRUE(PresentPixels(window, frame.data(), 8, 6, 40, 32, 0xFF0000, 0xFF00, 0xFF, nullptr)) << step.name;
        EXPECT_EQ(GetPresentCount(window), ++presents) << step.name;
        std::vector<uint32_t> shown;
        int width = 0, height = 0;
        // The shown frame comes back with 8 pixels per row, so it is compared with frame at a row
        // stride of 10.
        ASSERT_TRUE(GetPresentedFrame(window, shown, width, height)) << step.name;
        ASSERT_EQ(width, 8);
        ASSERT_EQ(height, 6);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(shown[size_t(y) * 8 + size_t(x)], frame[size_t(y) * 10 + size_t(x)])
                    << step.name << " at " << x << ", " << y;
    }
    SetPresentCapture(false);
    SetPresentRefreshRateForTest(-1);
    ResetWindowsForTest();
}
