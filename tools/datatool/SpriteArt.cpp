// datatool sprite-art: the sample's sprite pictures, drawn from simple shapes (polygons and
// rings with a dark outline, smoothed by 4 x 4 samples per pixel) so that they read clearly at
// cursor size:
//   arrow          the interface pointer, its tip at pixel (1, 1)
//   neutral        cursor 8: a ring with a dot, for looking around
//   go             cursor 9: a green arrow pointing forward, over a zone that leads somewhere
//   take           cursor 10: an open hand, over an object that can be taken
//   use            cursor 12: a cogwheel, over a thing that is used where it stands
//   turn0..turn7   cursors 0 to 7: an orange arrow pointing up-left, up, up-right, right,
//                  down-right, down, down-left, left
//   fan N          frame N (0 to 7) of a turning three-bladed fan, 64 x 64
//   knob           the menu pages' volume slider thumb, 48 x 24 (drawn for 1024 x 768)
//   slidertrack    the track the thumb runs along, 48 x 124: the thumb's width, and its travel
//                  (100 pixels, one a step of the volume) with its height
#include "tools/datatool/Datatool.h"
#include "tools/datatool/Images.h"
#include "tools/datatool/SpriteArt.h"

#include <cmath>
#include <functional>
#include <vector>

namespace datatool
{
namespace
{
const std::string COMMAND = "sprite-art";
constexpr double PI = 3.14159265358979323846;

struct Point
{
    double x, y;
};

using Shape = std::function<bool(double x, double y)>;

class CCanvas
{
public:
    CCanvas(int32_t width, int32_t height)
    {
        m_Picture.width = width;
        m_Picture.height = height;
        m_Picture.pixels.assign(size_t(width) * height, 0);
    }

    // Lays the colour (0xRRGGBB, opacity 0..1) over every pixel in proportion to how much of it
    // the shape covers.
    void Paint(const Shape& inside, uint32_t colour, double opacity = 1.0)
    {
        for (int32_t y = 0; y < m_Picture.height; ++y)
            for (int32_t x = 0; x < m_Picture.width; ++x)
            {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0) ? 1 : 0;
                if (hits)
                    Over(m_Picture.pixels[size_t(y) * m_Picture.width + x], colour, opacity * hits / 16.0);
            }
    }

    const spr::Picture& Picture() const { return m_Picture; }

private:
    static void Over(uint32_t& pixel, uint32_t colour, double a)
    {
        const double da = (pixel >> 24) / 255.0;
        const double oa = a + da * (1.0 - a);
        uint32_t out = uint32_t(std::lround(oa * 255.0)) << 24;
        for (int shift : {16, 8, 0})
        {
            const double s = (colour >> shift) & 0xFF, d = (pixel >> shift) & 0xFF;
            const double c = oa > 0.0 ? (s * a + d * da * (1.0 - a)) / oa : 0.0;
            out |= uint32_t(std::lround(c)) << shift;
        }
        pixel = out;
    }

    spr::Picture m_Picture;
};

bool InPolygon(const std::vector<Point>& poly, double x, double y)
{
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if ((poly[i].y > y) != (poly[j].y > y) &&
            x < (poly[j].x - poly[i].x) * (y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            in = !in;
    return in;
}

double DistanceToEdges(const std::vector<Point>& poly, double x, double y)
{
    double best = 1e9;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    {
        const double ex = poly[i].x - poly[j].x, ey = poly[i].y - poly[j].y;
        const double len = ex * ex + ey * ey;
        double t = len > 0 ? ((x - poly[j].x) * ex + (y - poly[j].y) * ey) / len : 0.0;
        t = std::fmax(0.0, std::fmin(1.0, t));
        const double dx = poly[j].x + t * ex - x, dy = poly[j].y + t * ey - y;
        best = std::fmin(best, std::sqrt(dx * dx + dy * dy));
    }
    return best;
}

// A polygon filled with colour inside a dark outline of about 1.5 pixels.
void OutlinedPolygon(CCanvas& canvas, const std::vector<Point>& poly, uint32_t fill)
{
    canvas.Paint([&](double x, double y) { return InPolygon(poly, x, y) || DistanceToEdges(poly, x, y) <= 1.5; },
                 0x101010);
    canvas.Paint([&](double x, double y) { return InPolygon(poly, x, y) && DistanceToEdges(poly, x, y) >= 0.8; }, fill);
}

std::vector<Point> Rotated(std::vector<Point> poly, double angle, Point centre)
{
    const double c = std::cos(angle), s = std::sin(angle);
    for (Point& p : poly)
    {
        const double x = p.x - centre.x, y = p.y - centre.y;
        p = {centre.x + x * c - y * s, centre.y + x * s + y * c};
    }
    return poly;
}

// A thick arrow pointing right (angle 0), centred on the 32 x 32 picture.
std::vector<Point> Arrow(double angle)
{
    const std::vector<Point> right = {{5, 12.5}, {17, 12.5}, {17, 6}, {28, 16}, {17, 26}, {17, 19.5}, {5, 19.5}};
    return Rotated(right, angle, {16, 16});
}

// The scroll bar's pieces and the list's background. Frame 0 at rest, 1 under the mouse (lighter),
// 2 pressed (darker, the mark one pixel lower).
uint32_t ButtonFace(int frame) { return frame == 1 ? 0x8098C0 : frame == 2 ? 0x405070 : 0x607898; }

// A bevelled button of w x h with a dark border.
void Button(CCanvas& c, int32_t w, int32_t h, int frame)
{
    c.Paint([](double, double) { return true; }, 0x101820);
    c.Paint([&](double x, double y) { return x >= 1 && x < w - 1 && y >= 1 && y < h - 1; },
            frame == 2 ? 0x304058 : 0xB0C0D8);
    c.Paint([&](double x, double y) { return x >= 2 && x < w - 1 && y >= 2 && y < h - 1; },
            frame == 2 ? 0xB0C0D8 : 0x304058);
    c.Paint([&](double x, double y) { return x >= 2 && x < w - 2 && y >= 2 && y < h - 2; }, ButtonFace(frame));
}

// An arrow button 22 x 22 pointing up (or down).
spr::Picture ArrowButton(bool up, int frame)
{
    CCanvas c(22, 22);
    Button(c, 22, 22, frame);
    const double dy = frame == 2 ? 1.0 : 0.0;
    const std::vector<Point> triangle = up ? std::vector<Point>{{11, 6 + dy}, {17, 15 + dy}, {5, 15 + dy}}
                                           : std::vector<Point>{{5, 7 + dy}, {17, 7 + dy}, {11, 16 + dy}};
    c.Paint([&](double x, double y) { return InPolygon(triangle, x, y); }, 0xF0F4FF);
    return c.Picture();
}

// The thumb, 22 x 40, with three grip lines.
spr::Picture SliderThumb(int frame)
{
    CCanvas c(22, 40);
    Button(c, 22, 40, frame);
    for (int line = 0; line < 3; ++line)
    {
        const double top = 15.0 + 4.0 * line + (frame == 2 ? 1.0 : 0.0);
        c.Paint([&](double x, double y) { return x >= 6 && x < 16 && y >= top && y < top + 2; }, 0x202838);
    }
    return c.Picture();
}

// A list's background: a panel in a dark frame, with a darker gutter down its left side where the
// scroll bar stands.
spr::Picture ListBackground(int width, int height, uint32_t panel, uint32_t gutter, uint32_t frame = 0x283040)
{
    CCanvas c(width, height);
    const double w = width, h = height;
    c.Paint([](double, double) { return true; }, frame);
    c.Paint([=](double x, double y) { return x >= 3 && x < w - 3 && y >= 3 && y < h - 3; }, panel);
    c.Paint([=](double x, double y) { return x >= 3 && x < 30 && y >= 3 && y < h - 3; }, gutter);
    c.Paint([=](double x, double y) { return x >= 30 && x < 31 && y >= 3 && y < h - 3; }, frame);
    return c.Picture();
}

} // namespace

bool ReadSpritePicture(const std::string& path, spr::Picture& picture, std::string& why)
{
    Image image;
    std::string error;
    if (!ReadImage(path, 4, image, error))
    {
        why = path + ": " + error;
        return false;
    }
    if (image.width < 1 || image.height < 1 || image.width > 8192 || image.height > 8192)
    {
        why = path + ": size " + std::to_string(image.width) + " x " + std::to_string(image.height) +
              " out of range (1 to 8192)";
        return false;
    }
    picture.width = int32_t(image.width);
    picture.height = int32_t(image.height);
    picture.pixels.resize(size_t(image.width) * image.height);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
    {
        const uint8_t* p = &image.pixels[4 * i];
        picture.pixels[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return true;
}

bool WriteSpritePicture(const std::string& path, const spr::Picture& picture, std::string& why)
{
    Image image;
    image.width = uint32_t(picture.width);
    image.height = uint32_t(picture.height);
    image.channels = 4;
    for (uint32_t c : picture.pixels)
        image.pixels.insert(image.pixels.end(),
                            {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
    std::vector<uint8_t> bytes;
    if (!EncodePng(image, bytes))
    {
        why = "cannot encode the picture";
        return false;
    }
    if (!WriteWholeFile(path, bytes.data(), bytes.size()))
    {
        why = CannotWrite(path);
        return false;
    }
    return true;
}

int RunArtCommand(const std::string& command, const std::vector<std::string>& args,
                  spr::Picture (*draw)(const std::string& name, int frame))
{
    if (args.size() != 2 && args.size() != 3)
        return Usage(command);
    int frame = 0;
    if (args.size() == 3)
    {
        char* end = nullptr;
        frame = int(std::strtol(args[1].c_str(), &end, 10));
        if (!end || *end)
            return Usage(command);
    }
    const spr::Picture picture = draw(args[0], frame);
    if (picture.pixels.empty())
        return Usage(command);
    std::string why;
    if (!WriteSpritePicture(args.back(), picture, why))
        return Fail(command, why);
    return 0;
}

spr::Picture DrawSpriteArt(const std::string& name, int frame)
{
    if (name == "arrow")
    {
        CCanvas c(32, 32);
        OutlinedPolygon(c, {{2, 2}, {2, 24}, {8, 18.5}, {12.5, 28}, {16.5, 26}, {12, 17}, {20, 17}}, 0xFFFFFF);
        return c.Picture();
    }
    if (name == "neutral")
    {
        CCanvas c(32, 32);
        auto ring = [](double inner, double outer)
        {
            return [=](double x, double y)
            {
                const double d = std::hypot(x - 16.0, y - 16.0);
                return d >= inner && d <= outer;
            };
        };
        c.Paint(ring(6.0, 12.0), 0x101010);
        c.Paint(ring(7.2, 10.8), 0xFFFFFF);
        c.Paint(ring(0.0, 3.2), 0x101010);
        c.Paint(ring(0.0, 2.0), 0xFFFFFF);
        return c.Picture();
    }
    if (name == "go")
    {
        CCanvas c(32, 32);
        OutlinedPolygon(c, Arrow(-PI / 2), 0x30D040);
        return c.Picture();
    }
    if (name == "take")
    {
        // One outline: the palm, the thumb on the left and four fingers whose narrow gaps the
        // outline fills.
        CCanvas c(32, 32);
        OutlinedPolygon(c, {{9, 30}, {6, 23},  {3, 17.5}, {4, 15},     {6.5, 15}, {10, 19}, {10, 7}, {11.5, 5.5},
                            {13, 7}, {13, 14}, {14, 4},   {15.5, 2.5}, {17, 4},   {17, 14}, {18, 5}, {19.5, 3.5},
                            {21, 5}, {21, 15}, {22, 8},   {23.5, 6.5}, {25, 8},   {25, 22}, {22, 30}},
                        0xF4D8B8);
        return c.Picture();
    }
    if (name == "use")
    {
        // Eight teeth round a wheel with a dark hub.
        CCanvas c(32, 32);
        std::vector<Point> wheel;
        for (int step = 0; step < 32; ++step)
        {
            const double angle = step * PI / 16.0;
            const double radius = (step + 1) % 4 < 2 ? 14.0 : 10.5;
            wheel.push_back({16.0 + radius * std::cos(angle), 16.0 + radius * std::sin(angle)});
        }
        OutlinedPolygon(c, wheel, 0xF0C040);
        c.Paint([](double x, double y) { return std::hypot(x - 16.0, y - 16.0) <= 4.5; }, 0x101010);
        return c.Picture();
    }
    if (name.size() == 5 && name.compare(0, 4, "turn") == 0 && name[4] >= '0' && name[4] <= '7')
    {
        // Cursor k points up-left for 0 and turns a quarter of a half turn clockwise per step.
        const int k = name[4] - '0';
        CCanvas c(32, 32);
        OutlinedPolygon(c, Arrow(-3.0 * PI / 4.0 + k * PI / 4.0), 0xFFA020);
        return c.Picture();
    }
    if (name == "fan" && frame >= 0 && frame < 8)
    {
        CCanvas c(64, 64);
        const Point centre{32, 32};
        // A soft shadow disc behind the blades (blended pixels), then three blades and the hub.
        c.Paint([](double x, double y) { return std::hypot(x - 33.5, y - 33.5) <= 29.0; }, 0x000000, 0.25);
        const std::vector<Point> blade = {{32, 30}, {44, 22}, {57, 24}, {60, 31}, {52, 36}, {32, 34}};
        for (int b = 0; b < 3; ++b)
            OutlinedPolygon(c, Rotated(blade, frame * PI / 12.0 + b * 2.0 * PI / 3.0, centre),
                            0x4070E0);
        c.Paint([&](double x, double y) { return std::hypot(x - 32.0, y - 32.0) <= 6.0; }, 0x101010);
        c.Paint([&](double x, double y) { return std::hypot(x - 32.0, y - 32.0) <= 4.5; }, 0xC0C0C0);
        return c.Picture();
    }
    if (name == "clock" && frame >= 0 && frame < 4)
    {
        // A wall clock: a white dial in a dark rim, its hand a quarter turn further each frame.
        CCanvas c(48, 48);
        const Point centre{24, 24};
        c.Paint([](double x, double y) { return std::hypot(x - 24.0, y - 24.0) <= 22.0; }, 0x303030);
        c.Paint([](double x, double y) { return std::hypot(x - 24.0, y - 24.0) <= 19.0; }, 0xF0F0E0);
        const std::vector<Point> hand = {{23, 24}, {23, 8}, {25, 8}, {25, 24}};
        OutlinedPolygon(c, Rotated(hand, frame * PI / 2.0, centre), 0xC02020);
        c.Paint([](double x, double y) { return std::hypot(x - 24.0, y - 24.0) <= 2.5; }, 0x101010);
        return c.Picture();
    }
    if ((name == "buttonup" || name == "buttondown" || name == "slider") && frame >= 0 && frame < 3)
        return name == "slider" ? SliderThumb(frame) : ArrowButton(name == "buttonup", frame);
    // The menu's list, 360 x 391 and light, and the narrower list of the menu pages beside a
    // thumbnail, in a middle tone on which both the black lines and the white picked line read,
    // in the main menu's colours (its buttons' warm tone and dark frame).
    if (name == "listback")
        return ListBackground(360, 391, 0xC8D0DC, 0x8894A8);
    if (name == "slotback")
        return ListBackground(380, 500, 0xA08466, 0x705A46, 0x191919);
    if (name == "knob")
    {
        CCanvas c(48, 24);
        OutlinedPolygon(c, {{2, 1}, {46, 1}, {47, 4}, {47, 20}, {46, 23}, {2, 23}, {1, 20}, {1, 4}}, 0xFF8C20);
        return c.Picture();
    }
    if (name == "slidertrack")
    {
        // A groove down the middle with a notch every tenth of the travel; the thumb's middle
        // runs from 12 to 112.
        CCanvas c(48, 124);
        c.Paint([](double x, double y) { return x >= 20 && x < 28 && y >= 8 && y < 116; }, 0x283040);
        c.Paint([](double x, double y) { return x >= 22 && x < 26 && y >= 10 && y < 114; }, 0xA0A8B8);
        for (int k = 0; k <= 10; ++k)
        {
            const double notch = 12 + k * 10.0;
            c.Paint([=](double x, double y) { return x >= 12 && x < 36 && y >= notch - 1 && y < notch + 1; },
                    0x283040);
        }
        return c.Picture();
    }
    return {};
}

namespace
{
int SpriteArt(const std::vector<std::string>& args)
{
    return RunArtCommand(COMMAND, args, DrawSpriteArt);
}

const Register kSpriteArt("sprite-art",
                          "NAME [FRAME] OUT.png (arrow, neutral, go, take, turn0..turn7, fan 0..7, buttonup 0..2, "
                          "buttondown 0..2, slider 0..2, listback, slotback, knob, slidertrack, clock 0..3)",
                          SpriteArt);
} // namespace
} // namespace datatool
