// A clean display for each test: no window, no DirectDraw, no input devices, the input state
// at its start values, and the quit message recorded instead of ending the process.
#pragma once
#include "core/Log.h"
#include "display/DDPixelFormat.h"
#include "display/DeviceSelection.h"
#include "display/Direct3D.h"
#include "display/DirectDrawSurface.h"
#include "display/DirectInput.h"
#include "display/DirectXException.h"
#include "display/DirectXLists.h"
#include "display/DisplayReset.h"
#include "display/Input.h"
#include "display/ScreenHooks.h"
#include "display/Window.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/input/InputEvents.h"
#include "platform/system/DirectXErrors.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace test
{
// Stands in for the engine above the display while alive: the screen the display's effects see
// is the one the test sets, and their notifications and Direct3D quads are recorded.
class EngineScreen
{
public:
    struct Note
    {
        int32_t script;
        std::string item, action;
    };

    EngineScreen()
    {
        Reset();
        SetScreenHooks({&Describe, &DrawQuad, &Notify});
    }
    ~EngineScreen()
    {
        SetScreenHooks(CScreenHooks());
        Reset();
    }
    EngineScreen(const EngineScreen&) = delete;
    EngineScreen& operator=(const EngineScreen&) = delete;

    static inline CScreenInfo screen;
    static inline std::vector<Note> notes;
    static inline std::vector<uint32_t> quads;

private:
    static void Reset()
    {
        screen = CScreenInfo();
        notes.clear();
        quads.clear();
    }
    static bool Describe(CScreenInfo& out)
    {
        out = screen;
        return true;
    }
    static void DrawQuad(uint32_t colour) { quads.push_back(colour); }
    static void Notify(int32_t script, const char* item, const char* action) { notes.push_back({script, item, action}); }
};

inline int g_quitCount = 0;
inline void RecordQuit(int) { ++g_quitCount; }

class DisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetAll();
        SetDesktopSizeForTest(1024, 768);
        SetPresentCapture(true);
        SetQuitHandler(&RecordQuit);
        g_quitCount = 0;
    }
    void TearDown() override
    {
        m_Window.reset();
        ResetAll();
        SetQuitHandler(nullptr);
        SetPresentCapture(false);
        SetDesktopSizeForTest(0, 0);
    }
    static void ResetAll() { ResetDisplayForTest(); }

    // Selects the "display" driver and opens the window.
    CDirectDrawWindow& Open(uint32_t flags, uint32_t width = 640, uint32_t height = 480, uint32_t formatId = PF_R5G6B5,
                            uint32_t zFormatId = PF_UNKNOWN)
    {
        if (!GetDirectDraw())
        {
            auto driver = EnumerateDirectDrawDrivers();
            EXPECT_NE(driver, GetDriverListEnd());
            CDirectDraw::Driver(*driver);
        }
        if (!m_Window)
            m_Window = std::make_unique<CDirectDrawWindow>();
        m_Window->Open(width, height, CPixelFormat::FromId(formatId), flags, CPixelFormat::FromId(zFormatId),
                       "Aldane test");
        return *m_Window;
    }
    HWND Hwnd() const { return static_cast<HWND>(m_Window->window); }

    // The last presented frame's pixel at (x, y) of the window, 0x00RRGGBB.
    uint32_t Presented(int x, int y)
    {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        if (!GetPresentedFrame(Hwnd(), pixels, w, h) || x < 0 || y < 0 || x >= w || y >= h)
            return 0xDEADBEEF;
        return pixels[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF;
    }

    std::unique_ptr<CDirectDrawWindow> m_Window;
};
} // namespace test
