#include "tools/datatool/IdeogramArt.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace datatool
{
namespace
{
constexpr double PI = 3.14159265358979323846;

// Shapes over the sign's own square, -1 to 1 on both axes, y down.
using Shape = std::function<bool(double x, double y)>;

double SegmentDistance(double x, double y, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(ax + t * dx - x, ay + t * dy - y);
}

Shape Line(double ax, double ay, double bx, double by, double thickness)
{
    return [=](double x, double y) { return SegmentDistance(x, y, ax, ay, bx, by) <= thickness / 2; };
}

Shape Disc(double cx, double cy, double r)
{
    return [=](double x, double y) { return std::hypot(x - cx, y - cy) <= r; };
}

// A filled polygon, by the even-odd rule.
Shape Polygon(std::vector<std::pair<double, double>> points)
{
    return [points = std::move(points)](double x, double y) {
        bool inside = false;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
        {
            const auto& [xi, yi] = points[i];
            const auto& [xj, yj] = points[j];
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                inside = !inside;
        }
        return inside;
    };
}

Shape Either(Shape a, Shape b)
{
    return [=](double x, double y) { return a(x, y) || b(x, y); };
}

// Paints shapes given in the sign's square into the picture's square of the sign.
class CSign
{
public:
    CSign(double cx, double cy, double size, const SignPainter& paint) : m_cx(cx), m_cy(cy), m_half(size / 2), m_paint(paint) {}
    void Paint(const Shape& shape, SignTone tone = SignTone::Ink) const
    {
        const double cx = m_cx, cy = m_cy, half = m_half;
        m_paint([=](double x, double y) { return shape((x - cx) / half, (y - cy) / half); }, tone);
    }
    double Half() const { return m_half; }

private:
    double m_cx, m_cy, m_half;
    const SignPainter& m_paint;
};

// "Food": a bowl with three grains above it.
void Food(const CSign& s)
{
    auto bowl = [](double rx, double ry) {
        return [=](double x, double y) { return y >= 0 && std::hypot(x / rx, y / ry) <= 1.0; };
    };
    s.Paint(bowl(0.75, 0.59));
    s.Paint(bowl(0.63, 0.47), SignTone::Inside);
    s.Paint([](double x, double y) { return std::fabs(x) <= 0.68 && y >= -0.07 && y <= 0.04; });
    for (double gx : {-0.33, 0.0, 0.33})
        s.Paint(Disc(gx, gx == 0.0 ? -0.47 : -0.36, 0.11));
}

// "Light": a sun of eight rays.
void Light(const CSign& s)
{
    s.Paint(Disc(0, 0, 0.35));
    s.Paint(Disc(0, 0, 0.24), SignTone::Inside);
    for (int ray = 0; ray < 8; ++ray)
    {
        const double a = ray * PI / 4;
        s.Paint(Line(0.45 * std::cos(a), 0.45 * std::sin(a), 0.88 * std::cos(a), 0.88 * std::sin(a), 0.095));
    }
}

// "Water": three waves.
void Water(const CSign& s)
{
    for (double row : {-0.45, 0.0, 0.45})
        s.Paint([row](double x, double y) {
            return std::fabs(x) <= 0.8 && std::fabs(y - (row + 0.14 * std::sin(x * PI * 1.5))) <= 0.07;
        });
}

// "Fire": a flame, its heart in the inside tone.
void Fire(const CSign& s)
{
    auto flame = [](double baseY, double r, double tipY) {
        return Either(Disc(0, baseY, r), [=](double x, double y) {
            return y < baseY && y > tipY && std::fabs(x) <= r * std::sqrt((y - tipY) / (baseY - tipY));
        });
    };
    s.Paint(flame(0.3, 0.5, -0.9));
    s.Paint(flame(0.42, 0.27, -0.2), SignTone::Inside);
}

// "Earth": a mountain with its snow, over the ground.
void Earth(const CSign& s)
{
    s.Paint(Polygon({{-0.85, 0.55}, {0, -0.7}, {0.85, 0.55}}));
    s.Paint(Polygon({{-0.27, -0.32}, {0, -0.7}, {0.27, -0.32}}), SignTone::Inside);
    s.Paint([](double x, double y) { return std::fabs(x) <= 0.95 && y >= 0.65 && y <= 0.8; });
}

// "See": an eye.
void See(const CSign& s)
{
    auto lens = [](double r) {
        return [=](double x, double y) { return std::hypot(x, y - 0.55) <= r && std::hypot(x, y + 0.55) <= r; };
    };
    s.Paint(lens(1.1));
    s.Paint(lens(0.96), SignTone::Inside);
    s.Paint(Disc(0, 0, 0.27));
}

// "Death": a gravestone with its cross.
void Death(const CSign& s)
{
    auto stone = [](double half, double bottom) {
        return Either(Disc(0, -0.25, half),
                      [=](double x, double y) { return std::fabs(x) <= half && y >= -0.25 && y <= bottom; });
    };
    s.Paint(stone(0.52, 0.88));
    s.Paint(stone(0.39, 0.76), SignTone::Inside);
    s.Paint(Line(0, -0.52, 0, 0.45, 0.13));
    s.Paint(Line(-0.25, -0.2, 0.25, -0.2, 0.13));
}

// "Empty": a ring round nothing.
void Empty(const CSign& s)
{
    s.Paint(Disc(0, 0, 0.75));
    s.Paint(Disc(0, 0, 0.6), SignTone::Inside);
}

// "Money": a coin with a square hole.
void Money(const CSign& s)
{
    s.Paint(Disc(0, 0, 0.8));
    s.Paint(Disc(0, 0, 0.67), SignTone::Inside);
    s.Paint([](double x, double y) { return std::fabs(x) <= 0.2 && std::fabs(y) <= 0.2; });
}

// The other signs: up to five strokes round a dot, chosen by the bits of the number plus one.
void Strokes(const CSign& s, int number)
{
    const double t = std::max(2.0 / s.Half(), 0.2), h = 0.8;
    const double strokes[5][4] = {{-h, -h, h, -h}, {-h, -h, -h, h}, {-h, h, h, -h}, {h, -h, h, h}, {-h, h, h, h}};
    for (int bit = 0; bit < 5; ++bit)
        if ((number + 1) >> bit & 1)
            s.Paint(Line(strokes[bit][0], strokes[bit][1], strokes[bit][2], strokes[bit][3], t));
    s.Paint(Disc(0, 0, t * 1.2));
}
} // namespace

void PaintIdeogram(int number, double cx, double cy, double size, const SignPainter& paint)
{
    const CSign sign(cx, cy, size, paint);
    switch (number)
    {
    case 0: Food(sign); break;
    case 3: Water(sign); break;
    case 5: Death(sign); break;
    case 7: Empty(sign); break;
    case 8: Light(sign); break;
    case 11: Earth(sign); break;
    case 13: See(sign); break;
    case 14: Money(sign); break;
    case 15: Fire(sign); break;
    default:
        if (number >= 0 && number <= 21)
            Strokes(sign, number);
        break;
    }
}
} // namespace datatool
