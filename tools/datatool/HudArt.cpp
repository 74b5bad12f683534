// datatool hud-art: the pictures of the sample's in-game display, drawn from rectangles, discs
// and seven-segment digits, at the sizes the page's layout gives them on the 1024 x 768 screen the
// sample plays on:
//   panel              105 x 139  the background of a gauge or counter panel
//   money              101 x 49   the money counter's frame, close round its four digits (17 to
//                                 94 across, 13 to 42 down) and 4 pixels short of the screen's
//                                 right edge where the counter stands (x 919)
//   qi N               102 x 128  the QI panel, frame N of 4 (its frame brightens as it blinks)
//   bar-water, bar-sand, bar-jump  the level bars of the water can, the hourglass and the jump
//   slider             30 x 8     the cursor of the jump gauge and the altimeter
//   hourglass N        40 x 56    frame N of 4 of the turning hourglass
//   needle N           60 x 60    the capsule-speed needle at step N of 8
//   digit N            20 x 29    the digit N (frames 0 to 9 of a counter's digit sheet)
//   text-back          786 x 170  the border around the dialogue text area; the page draws it
//                                 over the text, so only its edge is painted
//   quit N             68 x 68    the game's menu button (the page's back-to-game button on the
//                                 page itself): normal, over, disabled, pressed
//   close N            68 x 68    the same button lent to a screen, which it closes: four faces
//   up N, down N       28 x 28    the text scroll arrows (two faces)
//   hold, take         100 x 100  the frames behind a held and a just-taken object
//   key, note, mushroom 80 x 80   the sample's inventory objects
//   seal               48 x 48    the mark of a solved drawer of the cabinet
#include "tools/datatool/Datatool.h"
#include "tools/datatool/SpriteArt.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

namespace datatool
{
namespace
{
const std::string COMMAND = "hud-art";

// Shapes are given in pixels of the layout.
class CPainter
{
public:
    CPainter(int32_t width, int32_t height)
    {
        m_Picture.width = width;
        m_Picture.height = height;
        m_Picture.pixels.assign(size_t(m_Picture.width) * m_Picture.height, 0);
    }
    // Sets every pixel whose centre the shape holds to the colour (0xAARRGGBB).
    void Fill(const std::function<bool(double, double)>& inside, uint32_t colour)
    {
        for (int32_t y = 0; y < m_Picture.height; ++y)
            for (int32_t x = 0; x < m_Picture.width; ++x)
                if (inside(x + 0.5, y + 0.5))
                    m_Picture.pixels[size_t(y) * m_Picture.width + x] = colour;
    }
    void Rect(double left, double top, double right, double bottom, uint32_t colour)
    {
        Fill([=](double x, double y) { return x >= left && x < right && y >= top && y < bottom; }, colour);
    }
    // A rectangle with a border of the given width in another colour.
    void Framed(double left, double top, double right, double bottom, double border, uint32_t edge, uint32_t fill)
    {
        Rect(left, top, right, bottom, edge);
        Rect(left + border, top + border, right - border, bottom - border, fill);
    }
    void Disc(double cx, double cy, double radius, uint32_t colour)
    {
        Fill([=](double x, double y) { return std::hypot(x - cx, y - cy) <= radius; }, colour);
    }
    void Line(double x0, double y0, double x1, double y1, double width, uint32_t colour)
    {
        Fill(
            [=](double x, double y)
            {
                const double ex = x1 - x0, ey = y1 - y0, len = ex * ex + ey * ey;
                double t = len > 0 ? ((x - x0) * ex + (y - y0) * ey) / len : 0.0;
                t = std::fmax(0.0, std::fmin(1.0, t));
                return std::hypot(x0 + t * ex - x, y0 + t * ey - y) <= width / 2;
            },
            colour);
    }
    const spr::Picture& Picture() const { return m_Picture; }

private:
    spr::Picture m_Picture;
};

const uint32_t EDGE = 0xFF101010u;
const uint32_t PANEL = 0xC0303848u;

// A seven-segment digit filling the picture.
spr::Picture Digit(int digit)
{
    // Segments a (top), b, c (right), d (bottom), e, f (left), g (middle) of each digit.
    static const char* const SEGMENTS[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg",
                                             "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};
    CPainter p(20, 29);
    p.Framed(0, 0, 20, 29, 1, EDGE, 0xFF202020u);
    const uint32_t on = 0xFFF0E060u;
    for (const char* s = SEGMENTS[digit]; *s; ++s)
        switch (*s)
        {
        case 'a': p.Rect(5, 3, 15, 5, on); break;
        case 'b': p.Rect(15, 5, 17, 14, on); break;
        case 'c': p.Rect(15, 15, 17, 24, on); break;
        case 'd': p.Rect(5, 24, 15, 26, on); break;
        case 'e': p.Rect(3, 15, 5, 24, on); break;
        case 'f': p.Rect(3, 5, 5, 14, on); break;
        case 'g': p.Rect(5, 14, 15, 15.8, on); break;
        }
    return p.Picture();
}

spr::Picture Bar(int32_t width, int32_t height, uint32_t colour)
{
    CPainter p(width, height);
    p.Framed(0, 0, width, height, 1, EDGE, colour);
    for (int32_t y = 10; y < height; y += 10)
        p.Rect(1, y, width / 3.0, y + 1, EDGE);
    return p.Picture();
}

spr::Picture Arrow(bool up, bool over)
{
    CPainter p(28, 28);
    p.Disc(14, 14, 13, EDGE);
    p.Disc(14, 14, 11.5, over ? 0xFF5070C0u : 0xFF304880u);
    p.Fill(
        [=](double x, double y)
        {
            const double v = up ? 20 - y : y - 8; // 0 at the base, 12 at the tip
            return v >= 0 && v <= 12 && std::fabs(x - 14) <= (12 - v) * 0.6;
        },
        0xFFF0F0F0u);
    return p.Picture();
}

spr::Picture Object(const std::string& name)
{
    CPainter p(80, 80);
    if (name == "key")
    {
        p.Disc(22, 40, 15, EDGE);
        p.Disc(22, 40, 13, 0xFFE0B030u);
        p.Disc(22, 40, 5, 0);
        p.Rect(34, 36, 72, 45, EDGE);
        p.Rect(35, 37.5, 71, 43.5, 0xFFE0B030u);
        p.Rect(58, 44, 62, 54, 0xFFE0B030u);
        p.Rect(66, 44, 70, 51, 0xFFE0B030u);
    }
    else if (name == "note")
    {
        p.Framed(14, 8, 66, 72, 2, EDGE, 0xFFF4F0E0u);
        for (int row = 0; row < 6; ++row)
            p.Rect(20, 18 + row * 8, row == 5 ? 44 : 60, 20 + row * 8, 0xFF3050A0u);
    }
    else if (name == "mushroom")
    {
        p.Rect(32, 38, 48, 70, EDGE);
        p.Rect(34, 38, 46, 68, 0xFFF0E8D0u);
        p.Fill([](double x, double y) { return y <= 42 && std::hypot((x - 40) / 30, (y - 42) / 26) <= 1.0; }, EDGE);
        p.Fill([](double x, double y) { return y <= 40 && std::hypot((x - 40) / 28, (y - 42) / 24) <= 1.0; },
               0xFFD03020u);
        p.Disc(30, 28, 4, 0xFFFFFFFFu);
        p.Disc(48, 24, 5, 0xFFFFFFFFu);
        p.Disc(56, 34, 3, 0xFFFFFFFFu);
    }
    return p.Picture();
}

spr::Picture DrawHudArt(const std::string& name, int frame)
{
    if (name == "panel")
    {
        CPainter p(105, 139);
        p.Framed(0, 0, 105, 139, 3, EDGE, PANEL);
        return p.Picture();
    }
    if (name == "money")
    {
        CPainter p(101, 49);
        p.Framed(10, 6, 101, 49, 3, EDGE, PANEL);
        return p.Picture();
    }
    if (name == "qi" && frame >= 0 && frame < 4)
    {
        CPainter p(102, 128);
        const uint32_t edges[4] = {EDGE, 0xFF806020u, 0xFFF0C040u, 0xFF806020u};
        p.Framed(0, 0, 102, 128, 4, edges[frame], PANEL);
        p.Rect(16, 40, 86, 44, 0xFFF0E060u); // a rule under the three digits
        return p.Picture();
    }
    if (name == "bar-water")
        return Bar(60, 90, 0xFF3080E0u);
    if (name == "bar-sand")
        return Bar(60, 92, 0xFFE0C070u);
    if (name == "bar-jump")
    {
        CPainter p(20, 98);
        p.Framed(0, 0, 20, 98, 1, EDGE, 0xFFD04030u);
        p.Rect(1, 39, 19, 59, 0xFF40C040u); // the window a jump must stop in
        return p.Picture();
    }
    if (name == "slider")
    {
        CPainter p(30, 8);
        p.Framed(0, 0, 30, 8, 1, EDGE, 0xFFF0F0F0u);
        return p.Picture();
    }
    if (name == "hourglass" && frame >= 0 && frame < 4)
    {
        CPainter p(40, 56);
        const double turn = frame * 3.14159265358979 / 4;
        const double c = std::cos(turn), s = std::sin(turn);
        auto glass = [=](double x, double y)
        {
            const double u = (x - 20) * c + (y - 28) * s, v = -(x - 20) * s + (y - 28) * c;
            return std::fabs(v) <= 24 && std::fabs(u) <= 2 + std::fabs(v) * 0.6;
        };
        p.Fill(glass, EDGE);
        p.Fill([&](double x, double y) { return glass(x, y) && glass(x + 1.5, y) && glass(x - 1.5, y); }, 0xFFE0C070u);
        return p.Picture();
    }
    if (name == "needle" && frame >= 0 && frame < 8)
    {
        CPainter p(60, 60);
        p.Disc(30, 30, 28, EDGE);
        p.Disc(30, 30, 26, 0xFF202830u);
        const double angle = (-210 + frame * 240.0 / 7) * 3.14159265358979 / 180;
        p.Line(30, 30, 30 + 22 * std::cos(angle), 30 + 22 * std::sin(angle), 3, 0xFFF04030u);
        p.Disc(30, 30, 3, 0xFFF0F0F0u);
        return p.Picture();
    }
    if (name == "digit" && frame >= 0 && frame < 10)
        return Digit(frame);
    if (name == "text-back")
    {
        // The dialogue areas lie inside the border; the translucent backdrop behind their text
        // is the page's own.
        CPainter p(786, 170);
        p.Framed(0, 0, 786, 170, 4, 0xFF607090u, 0u);
        p.Framed(4, 4, 782, 166, 1, 0xFF202838u, 0u);
        return p.Picture();
    }
    if ((name == "quit" || name == "close") && frame >= 0 && frame < 4)
    {
        // On a slate disc, a menu's three lines (the game's menu in play) or a cross (a screen's
        // way out): the same button, and the same faces, in its two places.
        const uint32_t fills[4] = {0xFF34485Cu, 0xFF4C6A88u, 0xFF606060u, 0xFF26364Au};
        const uint32_t ink = frame == 2 ? 0xFFA0A0A0u : 0xFFF0E8D0u;
        CPainter p(68, 68);
        const double shift = frame == 3 ? 1 : 0;
        p.Disc(34, 34, 32, EDGE);
        p.Disc(34 + shift, 34 + shift, 29, fills[frame]);
        if (name == "quit")
            for (double y : {23.0, 34.0, 45.0})
                p.Line(21 + shift, y + shift, 47 + shift, y + shift, 6, ink);
        else
        {
            p.Line(22 + shift, 22 + shift, 46 + shift, 46 + shift, 6, ink);
            p.Line(46 + shift, 22 + shift, 22 + shift, 46 + shift, 6, ink);
        }
        return p.Picture();
    }
    if ((name == "up" || name == "down") && frame >= 0 && frame < 2)
        return Arrow(name == "up", frame == 1);
    if (name == "hold" || name == "take")
    {
        CPainter p(100, 100);
        p.Framed(0, 0, 100, 100, 4, name == "hold" ? 0xFFC0A040u : 0xFF40A0C0u, 0x60000000u);
        return p.Picture();
    }
    if (name == "key" || name == "note" || name == "mushroom")
        return Object(name);
    if (name == "seal")
    {
        // A green wax seal with a white tick: the mark of a solved drawer of the cabinet.
        CPainter p(48, 48);
        for (int k = 0; k < 8; ++k)
        {
            const double a = k * 3.14159265358979 / 4;
            p.Disc(24 + 17 * std::cos(a), 24 + 17 * std::sin(a), 6, 0xFF1E5A2Au);
        }
        p.Disc(24, 24, 20, 0xFF1E5A2Au);
        p.Disc(24, 24, 17, 0xFF34A04Au);
        p.Line(15, 25, 21, 32, 4.5, 0xFFF8F8F0u);
        p.Line(21, 32, 34, 16, 4.5, 0xFFF8F8F0u);
        return p.Picture();
    }
    return {};
}

int HudArt(const std::vector<std::string>& args)
{
    return RunArtCommand(COMMAND, args, DrawHudArt);
}

const Register kHudArt("hud-art",
                       "NAME [FRAME] OUT.png (panel, qi 0..3, bar-water, bar-sand, bar-jump, slider, hourglass 0..3, "
                       "needle 0..7, digit 0..9, text-back, quit 0..3, close 0..3, up 0..1, down 0..1, hold, take, seal, key, note, "
                       "mushroom)",
                       HudArt);
} // namespace
} // namespace datatool
