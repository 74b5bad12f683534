// datatool shooter-art: the pictures of the sample's shooter in the hall, as PNG with alpha:
//   can N          can N (0 to 2) standing on its bit of shelf, 44 x 56: red, green, blue
//   ball 0         the ball resting under the shelf, in a 64 x 160 column of the panorama's face
//   flight N       frame N (0 to 11) of the thrown ball, drawn flat on the screen in a 64 x 360
//                  column whose row 20 lies on the middle of the screen, where the shooter tests
//                  its hits:
//                  0 nothing (the ball rests in the panorama), 1 to 11 flying from the bottom of
//                  the screen up to its middle, reached at frame 5 (the cans' distance on the
//                  ball's track), then on into the distance there, smaller and smaller
//   puff N         frame N (0 to 5) of the puff where a can is hit, 96 x 96: a burst that grows
//                  and pales
#include "tools/datatool/Datatool.h"
#include "tools/datatool/SpriteArt.h"

#include <algorithm>
#include <cmath>

namespace datatool
{
namespace
{
const std::string COMMAND = "shooter-art";

spr::Picture Blank(int32_t width, int32_t height)
{
    spr::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(size_t(width) * height, 0u);
    return picture;
}

// Every pixel whose centre the shape covers takes the colour (0xAARRGGBB).
template <typename Shape>
void Paint(spr::Picture& picture, uint32_t colour, Shape inside)
{
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x)
            if (inside(x + 0.5, y + 0.5))
                picture.pixels[size_t(y) * picture.width + x] = colour;
}

spr::Picture Can(int n)
{
    static const uint32_t colours[3] = {0xFFC03028u, 0xFF30A040u, 0xFF3050C0u};
    spr::Picture p = Blank(44, 56);
    // The shelf's plank under the can, then the can with its rims and a label band.
    Paint(p, 0xFF6A4A2Au, [](double, double y) { return y >= 48; });
    Paint(p, 0xFF202020u, [](double x, double y) { return x >= 6 && x < 38 && y >= 2 && y < 48; });
    Paint(p, 0xFFB0B0B8u, [](double x, double y) { return x >= 8 && x < 36 && y >= 4 && y < 46; });
    Paint(p, colours[n], [](double x, double y) { return x >= 8 && x < 36 && y >= 12 && y < 38; });
    Paint(p, 0xFFF0F0F0u, [](double x, double y) { return x >= 8 && x < 36 && y >= 22 && y < 27; });
    return p;
}

// The thrown ball's frame at which it is as far as the cans (its track goes 60 units a frame, the
// cans stand 300 away).
constexpr int FLIGHT_AT_CANS = 5;
// The throw's column, and the row of it that lies on the middle of the screen.
constexpr int FLIGHT_HEIGHT = 360;
constexpr double FLIGHT_MIDDLE = 20;

// A ball of radius r centred at (32, cy) of a picture 64 wide, with a dark rim and a red band.
spr::Picture Ball(int height, double cy, double r)
{
    spr::Picture p = Blank(64, height);
    Paint(p, 0xFF101010u, [&](double x, double y) { return (x - 32) * (x - 32) + (y - cy) * (y - cy) <= r * r; });
    Paint(p, 0xFFE8D040u,
          [&](double x, double y) { return (x - 32) * (x - 32) + (y - cy) * (y - cy) <= (r - 2) * (r - 2); });
    // A band round the ball, so that it reads as one.
    Paint(p, 0xFFD04020u, [&](double x, double y) {
        return (x - 32) * (x - 32) + (y - cy) * (y - cy) <= (r - 2) * (r - 2) && std::fabs(y - cy) < r * 0.2;
    });
    return p;
}

// Frame n of the throw: the ball rises in a straight line from the bottom of the screen to its
// middle as it flies to the cans' distance, and shrinks with the distance.
spr::Picture Flight(int n)
{
    if (n == 0)
        return Blank(64, FLIGHT_HEIGHT);
    const double toCans = std::max(0, FLIGHT_AT_CANS - n) / double(FLIGHT_AT_CANS - 1);
    const double r = std::max(3.0, 36.0 / (n + 0.5));
    return Ball(FLIGHT_HEIGHT, FLIGHT_MIDDLE + toCans * (FLIGHT_HEIGHT - FLIGHT_MIDDLE - r - 4), r);
}

spr::Picture Puff(int n)
{
    spr::Picture p = Blank(96, 96);
    const double outer = 16 + n * 6, inner = outer * 0.45;
    const uint32_t alpha = uint32_t(255 - n * 12) << 24;
    // An eight-pointed burst: its radius swings between inner and outer with the angle.
    Paint(p, alpha | 0xFFA020u, [&](double x, double y) {
        const double dx = x - 48, dy = y - 48, a = std::atan2(dy, dx);
        const double edge = inner + (outer - inner) * std::pow(std::fabs(std::cos(a * 4)), 2.0);
        return dx * dx + dy * dy <= edge * edge;
    });
    Paint(p, alpha | 0xFFF0A0u, [&](double x, double y) {
        return (x - 48) * (x - 48) + (y - 48) * (y - 48) <= inner * inner * 0.8;
    });
    return p;
}

spr::Picture DrawShooterArt(const std::string& name, int frame)
{
    if (name == "can" && frame >= 0 && frame < 3)
        return Can(frame);
    if (name == "ball" && frame == 0)
        return Ball(160, 146, 22);
    if (name == "flight" && frame >= 0 && frame < 12)
        return Flight(frame);
    if (name == "puff" && frame >= 0 && frame < 6)
        return Puff(frame);
    return spr::Picture();
}

int ShooterArt(const std::vector<std::string>& args) { return RunArtCommand(COMMAND, args, DrawShooterArt); }

const Register kShooterArt("shooter-art", "can N | ball 0 | flight N | puff N, then OUT.png   the hall shooter's pictures",
                           ShooterArt);
} // namespace
} // namespace datatool
