// Opens the window windowed and full screen on the X display, presents four coloured quadrants
// and checks them in a screenshot taken with xwd. Answers 0 when every check holds.
#include "display/DirectDrawSurface.h"
#include "display/DirectXLists.h"
#include "display/Input.h"
#include "display/Window.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Clock.h"
#include "tests/support/Pixels.h"

#include <cstdio>
#include <memory>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
int g_failures = 0;

void Check(bool ok, const std::string& what)
{
    if (!ok)
    {
        ++g_failures;
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    }
}

// A screenshot of the root window: 0x00RRGGBB pixels.
struct Screenshot
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0xDEADBEEF;
        return pixels[size_t(y) * size_t(width) + size_t(x)];
    }
};

uint32_t Be32(const std::vector<uint8_t>& d, size_t at)
{
    return (uint32_t(d[at]) << 24) | (uint32_t(d[at + 1]) << 16) | (uint32_t(d[at + 2]) << 8) | d[at + 3];
}

int Shift(uint32_t mask)
{
    int s = 0;
    while (mask && !(mask & 1))
    {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Reads an XWD file (the X window dump format) of a true-colour 32-bit image.
bool ReadXwd(const std::string& path, Screenshot& shot)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 100)
        return false;
    uint32_t headerSize = Be32(d, 0), width = Be32(d, 16), height = Be32(d, 20), byteOrder = Be32(d, 28);
    uint32_t bitsPerPixel = Be32(d, 44), bytesPerLine = Be32(d, 48);
    uint32_t red = Be32(d, 56), green = Be32(d, 60), blue = Be32(d, 64), colours = Be32(d, 76);
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) || width == 0 || height == 0 || width > 8192 || height > 8192 ||
        colours > 65536)
        return false;
    uint32_t bytes = bitsPerPixel / 8; // rows are bytesPerLine apart, whatever the padding

    size_t data = size_t(headerSize) + size_t(colours) * 12;
    if (bytesPerLine < width * bytes || data + size_t(bytesPerLine) * height > d.size())
        return false;
    shot.width = int(width);
    shot.height = int(height);
    shot.pixels.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint8_t* p = &d[data + size_t(y) * bytesPerLine + size_t(x) * bytes];
            uint32_t v = 0;
            for (uint32_t i = 0; i < bytes; ++i)
                v |= uint32_t(p[i]) << (8 * (byteOrder == 0 ? i : bytes - 1 - i));
            uint32_t r = (v & red) >> Shift(red), g = (v & green) >> Shift(green), b = (v & blue) >> Shift(blue);
            shot.pixels[size_t(y) * width + x] = (r << 16) | (g << 8) | b;
        }
    return true;
}

bool TakeScreenshot(Screenshot& shot)
{
    char path[] = "/tmp/aldane-xvfb-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return false;
    close(fd);
    std::string command = std::string("xwd -root -silent -out ") + path;
    int rc = std::system(command.c_str());
    bool ok = rc == 0 && ReadXwd(path, shot);
    if (!ok)
        std::fprintf(stderr, "screenshot: xwd answered %d\n", rc);
    std::remove(path);
    return ok;
}

// Presents a few times with the pump running in between, so that the X server shows the
// window before the screenshot.
void PresentAndSettle(CDirectDrawWindow& window)
{
    for (int i = 0; i < 10; ++i)
    {
        DXDispatch();
        window.Flip();
        Sleep(30);
    }
}

// Checks the quadrants: the picture's area on the screen is (x, y, w, h).
void CheckQuadrants(const Screenshot& shot, int x, int y, int w, int h, const std::string& mode)
{
    struct Probe
    {
        double fx, fy;
        uint32_t colour;
        const char* name;
    } probes[] = {
        {0.25, 0.25, 0xFF0000, "red"},
        {0.75, 0.25, 0x00FF00, "green"},
        {0.25, 0.75, 0x0000FF, "blue"},
        {0.75, 0.75, 0xFFFFFF, "white"},
        {0.02, 0.02, 0xFF0000, "red corner"},
        {0.98, 0.98, 0xFFFFFF, "white corner"},
    };
    for (const Probe& p : probes)
    {
        int px = x + int(p.fx * w), py = y + int(p.fy * h);
        uint32_t got = shot.At(px, py);
        char text[160];
        std::snprintf(text, sizeof(text), "%s: %s at (%d, %d) is %06X, expected %06X", mode.c_str(), p.name, px, py,
                      got, p.colour);
        Check(got == p.colour, text);
    }
}

void QuitRecorded(int) {}
} // namespace

int main()
{
    // The window would fall back to a window without a screen, and the screenshots see nothing.
    if (const char* display = std::getenv("DISPLAY"); !display || !*display)
    {
        std::fprintf(stderr, "FAILED: needs an X display: run it under tests/support/with-xvfb.sh -s "
                             "\"-screen 0 1024x768x24\" with SDL_VIDEODRIVER=x11 (ctest test display-xvfb-present)\n");
        return 1;
    }
    SetQuitHandler(&QuitRecorded);
    auto driver = EnumerateDirectDrawDrivers();
    if (driver == GetDriverListEnd())
    {
        std::fprintf(stderr, "FAILED: no display driver (is the X server there?)\n");
        return 1;
    }
    try
    {
        CDirectDraw::Driver(*driver);
        auto window = std::make_unique<CDirectDrawWindow>();

        // Windowed: the picture at its size, in the window's client area.
        window->Open(640, 480, CPixelFormat::FromId(PF_R5G6B5), 0, CPixelFormat(), "Aldane display test");
        DrawQuadrants(GetBackBuffer());
        PresentAndSettle(*window);
        Screenshot shot;
        Check(TakeScreenshot(shot), "windowed screenshot");
        const RECT& c = window->clientRect;
        Check(c.right - c.left == 640 && c.bottom - c.top == 480, "windowed client area is 640 x 480");
        CheckQuadrants(shot, c.left, c.top, 640, 480, "windowed");

        // Input arrives through the pump.
        InjectKeyboardKey(0x1E, true);
        InjectMouseMotion(12, 7);
        DXDispatch();
        Check(KeyState[0x1E] == 1, "key read by the pump");
        Check(MouseX == 12 && MouseY == 7, "mouse read by the pump");

        // Full screen: 640 x 480 scaled to the 1024 x 768 screen (same aspect, no bars).
        CDirectDraw::Driver(*driver);
        window->Open(640, 480, CPixelFormat::FromId(PF_R5G6B5), WINDOW_FULLSCREEN, CPixelFormat(),
                     "Aldane display test");
        DrawQuadrants(GetBackBuffer());
        PresentAndSettle(*window);
        // Both buffers of the chain hold the picture after an even number of flips; draw it
        // into the other one too.
        DrawQuadrants(GetBackBuffer());
        window->Flip();
        Sleep(50);
        Check(TakeScreenshot(shot), "full-screen screenshot");
        Check(shot.width == 1024 && shot.height == 768, "the screen is 1024 x 768");
        CheckQuadrants(shot, 0, 0, shot.width, shot.height, "full screen");

        // Closing ends through the quit message.
        window.reset();
        DXDispatch();
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "FAILED: exception %s\n", e.what());
        return 1;
    }
    if (g_failures)
        return 1;
    std::printf("display presented correctly windowed and full screen\n");
    return 0;
}
