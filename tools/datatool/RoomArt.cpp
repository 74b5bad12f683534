// The three rooms of the sample's panoramas, drawn as places: the hall, the workshop and the attic.
//
// A room is a box around the viewpoint: walls on the panorama's cube (x, z = -1 or 1), the floor
// at y = 0.45 (the eye's height) and a ceiling above, flat or pitched under the roof. Furniture and
// wall pieces are boxes in it, each with a painter that colours its faces (a painter may leave a
// point clear, so that a figure cut out on a board stands free). A face picture is drawn by
// following the ray of each pixel (four rays a pixel) to the first surface it meets, which the
// room's lamp lights. Things a player clicks carry the name of their zone; the zone is the outline
// of its things as seen from the viewpoint, laid on the cube.
//
// The sprite warps of the hall are drawn over its faces by the engine; their furniture is here:
// the clock's case (face 0 at 150, 200 of 768), the fan's bracket (face 0 at 560, 300), the cans'
// shelf (face 1, its top at row 407) and the ball's stand (face 1, the ball resting at 384, 518).
#include "tools/datatool/Places.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

namespace datatool
{
namespace
{
constexpr double FLOOR = 0.45;

Point3 operator+(Point3 a, Point3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 operator-(Point3 a, Point3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 operator*(Point3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(Point3 a, Point3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(Point3 a) { return std::sqrt(Dot(a, a)); }
Point3 Unit(Point3 a) { return a * (1.0 / Length(a)); }
double& At(Point3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }
double At(const Point3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

using draw::Hash;
using draw::Noise;
using draw::Mix;
using draw::Scale;

// A point on a surface, for its painter: a and b run across and down the face as seen from where
// it faces (on tops b runs from the edge of larger z, on undersides from the edge of smaller z),
// in room units from the face's top-left corner; w and h are the face's size.
struct Surface
{
    Point3 p;
    Point3 normal; // unit, towards the viewer's side
    double a = 0, b = 0, w = 0, h = 0;
};

// Answers false where the face is clear (the ray goes on behind it).
using Painter = std::function<bool(const Surface&, Colour&)>;

struct Thing
{
    std::string zone; // the zone it belongs to; "" for decoration
    Point3 lo, hi;
    Painter paint;
    bool shadow = true; // darkens the floor under it
};

// A plane of the room's shell: the inside is n . p <= c.
struct Plane
{
    Point3 n;
    double c;
    int kind; // a room's own numbering, for its shell painter
};

struct Room
{
    std::vector<Plane> shell;
    std::function<Colour(int kind, Point3 p)> paintShell;
    std::vector<Thing> things;
    Point3 lamp;
    double ambient, lampStrength;
    Colour lampTint;
};

// Shell kinds.
enum Shell
{
    WALL_FRONT,
    WALL_BACK,
    WALL_LEFT,
    WALL_RIGHT,
    FLOOR_PLANE,
    CEILING,
    ROOF_LEFT,
    ROOF_RIGHT,
};

// ---- Painters shared by the rooms.

// Boards of the width along a, each its own tone, with dark joints and a grain along b.
Colour Boards(double a, double b, double width, Colour wood, int seed)
{
    const int board = int(std::floor(a / width));
    const double f = a / width - board;
    const double tone = 0.82 + 0.3 * Hash(board, seed);
    const double offset = Hash(seed, board) * 7.0;
    const double grain = 0.06 * std::sin((b + offset) * 23.0 + 4.0 * Noise(a * 9.0, b * 3.0)) +
                         0.08 * (Noise(a * 40.0, b * 4.0 + offset) - 0.5);
    // Board ends, staggered.
    const double end = std::fmod(b + offset, 1.3);
    if (f < 0.05 || end < 0.006)
        return Scale(wood, 0.45);
    return Scale(wood, tone + grain);
}

// A rectangle's frame of the thickness, in face units.
bool InFrame(const Surface& s, double thickness)
{
    return s.a < thickness || s.b < thickness || s.a > s.w - thickness || s.b > s.h - thickness;
}

Painter Plain(Colour c, double noise = 0.06)
{
    return [=](const Surface& s, Colour& out) {
        out = Scale(c, 1.0 + noise * (Noise(s.a * 30.0, s.b * 30.0) - 0.5));
        return true;
    };
}

// A panelled door: its frame, two sunk panels and a brass knob on the right.
Painter Door(Colour wood)
{
    return [=](const Surface& s, Colour& out) {
        const double rim = 0.025 * s.w / 0.38;
        out = Scale(wood, 0.95 + 0.06 * std::sin(s.a * 60.0 + 3.0 * Noise(s.a * 8.0, s.b * 2.0)) +
                              0.08 * (Noise(s.a * 30.0, s.b * 6.0) - 0.5));
        const double x = s.a / s.w, y = s.b / s.h;
        const bool upper = y > 0.08 && y < 0.44, lower = y > 0.52 && y < 0.92;
        if ((upper || lower) && x > 0.14 && x < 0.86)
        {
            const bool edge = x < 0.17 || x > 0.83 || (upper && (y < 0.1 || y > 0.42)) || (lower && (y < 0.54 || y > 0.9));
            out = Scale(out, edge ? 0.7 : 0.9);
        }
        if (s.a < rim || s.a > s.w - rim || s.b < rim)
            out = Scale(wood, 0.75);
        const double kx = s.a - s.w * 0.84, ky = s.b - s.h * 0.5;
        if (kx * kx + ky * ky < 0.016 * 0.016)
            out = kx + ky < 0 ? Colour{235, 200, 110} : Colour{170, 130, 50};
        return true;
    };
}

// The white trim around a door or an opening.
Painter Trim() { return Plain({222, 216, 200}, 0.04); }

// A piece of furniture painted by its faces: the front (towards the viewer) and the rest.
Painter Furniture(Painter front, Colour body, Point3 towardsViewer)
{
    return [=](const Surface& s, Colour& out) {
        if (Dot(s.normal, towardsViewer) > 0.9)
            return front(s, out);
        out = Scale(body, 1.0 + 0.05 * (Noise(s.a * 20.0, s.b * 20.0) - 0.5));
        return true;
    };
}

// ---- The hall: wallpaper over a wooden dado, an oak floor and a rug, a white ceiling.

Colour HallShell(int kind, Point3 p)
{
    if (kind == FLOOR_PLANE)
    {
        Colour c = Boards(p.x + 2.0, p.z, 0.11, {150, 98, 56}, 11);
        return c;
    }
    if (kind == CEILING)
        return Scale({236, 232, 222}, 0.97 + 0.05 * Noise(p.x * 12, p.z * 12));
    // Across the wall, left to right as seen from the viewpoint.
    const double across = kind == WALL_FRONT ? p.x : kind == WALL_BACK ? -p.x : kind == WALL_LEFT ? p.z : -p.z;
    if (p.y > 0.415)
        return {70, 44, 28}; // skirting
    if (p.y > 0.2)
    {
        // The dado's panels.
        const double f = std::fmod(across + 3.0, 0.28) / 0.28;
        Colour c = Boards(across + 3.0, p.y, 0.28, {120, 70, 42}, 5);
        if (f > 0.1 && f < 0.9 && p.y > 0.24 && p.y < 0.39)
            c = Scale(c, (f < 0.13 || f > 0.87 || p.y < 0.255 || p.y > 0.375) ? 0.75 : 1.08);
        return c;
    }
    if (p.y > 0.18)
        return {96, 58, 34}; // the dado rail
    // Striped wallpaper with a small motif between the stripes.
    const double stripe = std::fmod(across + 3.0, 0.12) / 0.12;
    Colour c = stripe < 0.5 ? Colour{214, 170, 140} : Colour{200, 150, 122};
    const double my = std::fmod(p.y + 3.0, 0.12) / 0.12;
    if (stripe > 0.55 && stripe < 0.95)
    {
        const double dx = (stripe - 0.75) * 0.12, dy = (my - 0.5) * 0.12;
        if (dx * dx + dy * dy < 0.012 * 0.012)
            c = {170, 96, 80};
    }
    return Scale(c, 0.97 + 0.06 * Noise(across * 50, p.y * 50));
}

// The notice board: cork in a wooden frame, pinned papers and a red thread between two of them.
Painter NoticeBoard()
{
    return [](const Surface& s, Colour& out) {
        if (InFrame(s, 0.02))
        {
            out = {100, 62, 36};
            return true;
        }
        out = Scale({190, 142, 90}, 0.9 + 0.25 * Noise(s.a * 120, s.b * 120));
        struct Note
        {
            double a, b, w, h;
            Colour c;
        };
        static const Note notes[] = {{0.04, 0.04, 0.09, 0.11, {245, 240, 225}}, {0.15, 0.05, 0.12, 0.08, {250, 236, 150}},
                                     {0.06, 0.17, 0.1, 0.09, {220, 235, 245}}, {0.19, 0.15, 0.11, 0.12, {245, 240, 225}},
                                     {0.28, 0.07, 0.045, 0.1, {240, 200, 200}}};
        for (const Note& n : notes)
            if (s.a > n.a && s.a < n.a + n.w && s.b > n.b && s.b < n.b + n.h)
            {
                out = n.c;
                // Lines of writing, and the pin.
                const double line = std::fmod(s.b - n.b, 0.016);
                if (s.b > n.b + 0.025 && line < 0.004 && s.a > n.a + 0.012 && s.a < n.a + n.w - 0.012)
                    out = Scale(n.c, 0.55);
                const double px = s.a - (n.a + n.w / 2), py = s.b - (n.b + 0.01);
                if (px * px + py * py < 0.006 * 0.006)
                    out = {200, 40, 40};
            }
        // The thread from the first note's pin to the fourth's.
        const double ax = 0.085, ay = 0.05, bx = 0.245, by = 0.16;
        const double t = std::clamp(((s.a - ax) * (bx - ax) + (s.b - ay) * (by - ay)) / ((bx - ax) * (bx - ax) + (by - ay) * (by - ay)), 0.0, 1.0);
        const double dx = ax + t * (bx - ax) - s.a, dy = ay + t * (by - ay) - s.b;
        if (dx * dx + dy * dy < 0.0018 * 0.0018)
            out = {190, 30, 30};
        return true;
    };
}

// The clock's case: a wooden board under the dial with a window on its swinging pendulum.
Painter ClockCase()
{
    return [](const Surface& s, Colour& out) {
        out = Boards(s.b, s.a, 0.5, {110, 66, 36}, 9);
        if (InFrame(s, 0.008))
            out = {70, 40, 22};
        // The pendulum's window below the dial, with the rod and the bob.
        if (s.b > s.h * 0.55 && s.b < s.h * 0.95 && s.a > s.w * 0.25 && s.a < s.w * 0.75)
        {
            out = {40, 30, 24};
            const double cx = s.w * 0.5;
            if (std::fabs(s.a - cx) < 0.003 && s.b < s.h * 0.85)
                out = {190, 160, 80};
            const double dx = s.a - cx, dy = s.b - s.h * 0.85;
            if (dx * dx + dy * dy < 0.014 * 0.014)
                out = {220, 185, 90};
        }
        return true;
    };
}

// The hearth: soot, the embers' glow, the grey ashes and a half-burnt paper lying in them.
Painter Hearth()
{
    return [](const Surface& s, Colour& out) {
        const double x = s.a / s.w, y = s.b / s.h;
        // An arched top.
        const double arch = 0.18 + 0.5 * (2 * x - 1) * (2 * x - 1) * 0.35;
        if (y < arch)
            return false;
        out = Scale({30, 24, 22}, 0.8 + 0.4 * Noise(s.a * 60, s.b * 60));
        // The firedogs.
        if ((std::fabs(x - 0.2) < 0.025 || std::fabs(x - 0.8) < 0.025) && y > 0.62)
            out = {20, 18, 18};
        // The ash pile, and the embers in it.
        const double ax = (x - 0.5) / 0.42, ay = (y - 0.98) / 0.28;
        if (ax * ax + ay * ay < 1.0)
        {
            out = Scale({150, 146, 140}, 0.8 + 0.35 * Noise(s.a * 90, s.b * 90));
            if (Noise(s.a * 140, s.b * 140) > 0.8)
                out = {230, 110, 40};
        }
        // The paper: pale, its edge charred.
        const double px = (x - 0.56) / 0.16, py = (y - 0.8) / 0.07;
        const double ragged = 1.0 - 0.25 * Noise(s.a * 200, s.b * 200);
        if (px * px + py * py < ragged)
            out = px * px + py * py > 0.55 * ragged ? Colour{60, 40, 30} : Colour{232, 222, 196};
        return true;
    };
}

// The stone surround of the hearth, and the plaster of the chimney breast.
Painter Stones()
{
    return [](const Surface& s, Colour& out) {
        const int row = int(s.b / 0.045);
        const double shift = (row % 2) * 0.04;
        const int column = int((s.a + shift) / 0.08);
        const double fa = std::fmod(s.a + shift, 0.08), fb = std::fmod(s.b, 0.045);
        out = Scale({168, 160, 148}, 0.85 + 0.25 * Hash(row, column) + 0.08 * Noise(s.a * 80, s.b * 80));
        if (fa < 0.005 || fb < 0.005)
            out = {96, 90, 84};
        return true;
    };
}

// Steps going up beyond an opening: treads and risers rising to the right into the dark, and the
// banister's rail.
Painter StairsUp()
{
    return [](const Surface& s, Colour& out) {
        const double x = s.a / s.w, y = s.b / s.h;
        out = {44, 36, 32};
        for (int k = 0; k < 9; ++k)
        {
            // Step k: its riser's top edge climbs and its lit tread narrows as it goes away.
            const double top = 0.88 - k * 0.085, depth = 0.03 * (1.0 - k * 0.06);
            if (y > top && y < top + 0.085)
            {
                const double fade = 1.0 - k * 0.075;
                out = y < top + depth ? Scale({226, 176, 120}, fade) : Scale({150, 100, 62}, fade);
                if (x > 0.93)
                    out = Scale({214, 200, 176}, fade); // the wall's string
            }
        }
        if (y > 0.95)
            out = {190, 130, 80};
        // The banister, from the bottom left up to the right.
        const double rail = 0.55 - (x - 0.08) * 0.9;
        if (std::fabs(y - rail) < 0.012 && x > 0.06)
            out = {120, 60, 30};
        if (std::fabs(x - 0.08) < 0.012 && y > 0.5)
            out = {120, 60, 30};
        return true;
    };
}

// The vending machine's front: a red body, the glass with its rows of goods, the coin panel with
// its slot and the drawer below.
Painter VendingFront()
{
    return [](const Surface& s, Colour& out) {
        const double x = s.a / s.w, y = s.b / s.h;
        out = Scale({190, 40, 40}, 0.95 + 0.08 * Noise(s.a * 40, s.b * 40));
        if (x > 0.08 && x < 0.66 && y > 0.08 && y < 0.66)
        {
            out = {40, 52, 62};
            // Four shelves of goods behind the glass.
            const double row = (y - 0.08) / 0.145, col = (x - 0.08) / 0.116;
            const int r = int(row), c = int(col);
            const double fr = row - r, fc = col - c;
            static const Colour goods[4] = {{230, 200, 60}, {80, 160, 220}, {120, 200, 90}, {230, 130, 50}};
            if (fr > 0.3 && fr < 0.9 && fc > 0.2 && fc < 0.8)
                out = Scale(goods[(r + c) % 4], 0.9 + 0.1 * fc);
            if (fr > 0.9)
                out = {150, 150, 158};
            // The glass's sheen.
            if (std::fabs((x - 0.08) - (y - 0.08) * 0.6 - 0.1) < 0.03)
                out = Mix(out, {255, 255, 255}, 25);
        }
        if (x > 0.72 && x < 0.92 && y > 0.12 && y < 0.5)
        {
            out = {200, 200, 205};
            if (std::fabs(x - 0.82) < 0.015 && y > 0.2 && y < 0.3)
                out = {30, 30, 30}; // the coin slot
            if (y > 0.36 && y < 0.46 && x > 0.76 && x < 0.88)
                out = {60, 200, 90}; // the counter's window
        }
        if (x > 0.2 && x < 0.6 && y > 0.76 && y < 0.88)
            out = {30, 22, 22};
        return true;
    };
}

// The shelf's plank and its brackets.
Painter Wood(Colour c) { return [=](const Surface& s, Colour& out) { out = Boards(s.b, s.a, 0.3, c, 17); return true; }; }

// A chalk ring on the wall, around where the ball rests: throw from here.
Painter ChalkRing()
{
    return [](const Surface& s, Colour& out) {
        const double dx = s.a - s.w / 2, dy = s.b - s.h / 2, r = std::sqrt(dx * dx + dy * dy);
        const double radius = std::min(s.w, s.h) / 2 - 0.008;
        if (std::fabs(r - radius) < 0.006 || (std::fabs(dx) < 0.004 && std::fabs(dy) > radius * 0.55 && r < radius) ||
            (std::fabs(dy) < 0.004 && std::fabs(dx) > radius * 0.55 && r < radius))
        {
            out = {245, 245, 240};
            return true;
        }
        return false;
    };
}

// A glowing lamp shade.
Painter Glow(Colour c) { return [=](const Surface&, Colour& out) { out = c; return true; }; }

// A rug: a border and a diamond in the middle.
Painter Rug()
{
    return [](const Surface& s, Colour& out) {
        const double x = s.a / s.w, y = s.b / s.h;
        out = {130, 40, 44};
        if (x < 0.06 || x > 0.94 || y < 0.05 || y > 0.95)
            out = {70, 30, 60};
        else if (std::fabs(x - 0.5) * 2 + std::fabs(y - 0.5) * 1.3 < 0.55)
            out = std::fabs(x - 0.5) * 2 + std::fabs(y - 0.5) * 1.3 < 0.4 ? Colour{200, 160, 80} : Colour{60, 80, 120};
        out = Scale(out, 0.92 + 0.12 * Noise(s.a * 200, s.b * 200));
        return true;
    };
}

// A landscape in a gilt frame: sky, hills, a lake and a tree.
Painter Landscape()
{
    return [](const Surface& s, Colour& out) {
        const double x = s.a / s.w, y = s.b / s.h;
        if (x < 0.07 || x > 0.93 || y < 0.09 || y > 0.91)
        {
            out = Scale({196, 156, 70}, (x < 0.03 || x > 0.97 || y < 0.04 || y > 0.96) ? 0.7 : 1.0);
            return true;
        }
        out = Mix({130, 170, 210}, {236, 220, 190}, int(std::clamp((y - 0.09) * 160.0, 0.0, 100.0)));
        const double hill = 0.55 - 0.12 * std::sin(x * 7.0) - 0.05 * std::sin(x * 17.0 + 1.0);
        if (y > hill)
            out = Mix({90, 130, 70}, {50, 90, 50}, int(std::clamp((y - hill) * 300.0, 0.0, 100.0)));
        if (y > 0.72 && y < 0.84 && x > 0.3 && x < 0.8)
            out = {110, 150, 190};
        const double tx = (x - 0.22) / 0.08, ty = (y - 0.5) / 0.13;
        if (tx * tx + ty * ty < 1.0)
            out = {40, 80, 40};
        if (std::fabs(x - 0.22) < 0.012 && y > 0.6 && y < 0.75)
            out = {80, 50, 30};
        return true;
    };
}

Room Hall()
{
    Room r;
    r.paintShell = HallShell;
    r.lamp = {0, -0.6, 0};
    r.ambient = 0.5;
    r.lampStrength = 0.75;
    r.lampTint = {255, 244, 225};
    auto& t = r.things;
    const Point3 fromFront{0, 0, -1}, fromLeft{1, 0, 0}, fromRight{-1, 0, 0}, fromBack{0, 0, 1};
    // Ahead: the door to the workshop in its trim, the notice board left of it, the clock above
    // the board, the fan's bracket right of the door.
    t.push_back({"", {-0.225, -0.315, 0.997}, {0.225, FLOOR, 1.0}, Trim(), false});
    t.push_back({"ToWarp2", {-0.19, -0.28, 0.994}, {0.19, FLOOR, 0.997}, Door({120, 48, 36}), false});
    t.push_back({"Board", {-0.72, -0.22, 0.985}, {-0.38, 0.08, 1.0}, Furniture(NoticeBoard(), {100, 62, 36}, fromFront)});
    t.push_back({"", {-0.612, -0.49, 0.99}, {-0.482, -0.23, 1.0}, ClockCase()});
    t.push_back({"", {0.527, -0.15, 0.985}, {0.556, -0.121, 1.0}, Plain({60, 60, 66})});
    t.push_back({"", {0.536, -0.121, 0.99}, {0.547, 0.02, 1.0}, Plain({60, 60, 66})});
    // Left: the chimney breast, the stones round the hearth, the mantel and the hearth.
    t.push_back({"", {-1.0, -0.75, -0.42}, {-0.9, FLOOR, 0.42}, Plain({220, 208, 190}, 0.08), false});
    t.push_back({"", {-0.9, 0.04, -0.3}, {-0.86, 0.075, 0.3}, Wood({110, 66, 36})});
    t.push_back({"", {-0.9, 0.075, -0.27}, {-0.898, FLOOR, 0.27}, Stones(), false});
    t.push_back({"Fireplace", {-0.9, 0.1, -0.2}, {-0.896, FLOOR, 0.2}, Hearth(), false});
    // Right: the stairs up through an opening in its trim, and the vending machine before them.
    t.push_back({"", {0.998, -0.53, -0.27}, {1.0, FLOOR, 0.27}, Trim(), false});
    t.push_back({"ToWarp3", {0.995, -0.5, -0.24}, {0.998, FLOOR, 0.24}, StairsUp(), false});
    t.push_back({"Distrib", {0.84, -0.42, 0.42}, {1.0, FLOOR, 0.76}, Furniture(VendingFront(), {170, 34, 34}, fromRight)});
    // Behind: the cans' shelf on its brackets, the ball's stand and the chalk ring where it is
    // thrown from.
    t.push_back({"", {0.42, -0.5, -1.0}, {0.82, -0.2, -0.99}, Furniture(Landscape(), {150, 110, 50}, fromBack)});
    t.push_back({"", {-0.36, 0.06, -1.0}, {0.36, 0.08, -0.93}, Wood({120, 76, 40})});
    t.push_back({"", {-0.3, 0.08, -1.0}, {-0.285, 0.14, -0.95}, Wood({90, 56, 30})});
    t.push_back({"", {0.285, 0.08, -1.0}, {0.3, 0.14, -0.95}, Wood({90, 56, 30})});
    t.push_back({"Throw", {-0.11, 0.24, -1.0}, {0.11, 0.39, -0.998}, ChalkRing(), false});
    t.push_back({"Throw", {-0.09, 0.385, -1.0}, {0.09, FLOOR, -0.92}, Wood({96, 60, 34})});
    // The rug and the lamp.
    t.push_back({"", {-0.5, 0.448, -0.55}, {0.5, FLOOR, 0.55}, Rug(), false});
    t.push_back({"", {-0.07, -0.75, -0.07}, {0.07, -0.71, 0.07}, Glow({255, 246, 210}), false});
    (void)fromLeft;
    return r;
}

// ---- The workshop: green-grey plaster, a concrete floor of tiles, a tube lamp.

Colour WorkshopShell(int kind, Point3 p)
{
    if (kind == FLOOR_PLANE)
    {
        const double fx = std::fmod(p.x + 3.0, 0.25), fz = std::fmod(p.z + 3.0, 0.25);
        Colour c = Scale({150, 150, 144}, 0.88 + 0.12 * Hash(int((p.x + 3) / 0.25), int((p.z + 3) / 0.25)) +
                                              0.1 * (Noise(p.x * 60, p.z * 60) - 0.5));
        if (fx < 0.006 || fz < 0.006)
            c = {96, 96, 92};
        return c;
    }
    if (kind == CEILING)
        return Scale({228, 230, 226}, 0.97 + 0.05 * Noise(p.x * 12, p.z * 12));
    const double across = kind == WALL_FRONT ? p.x : kind == WALL_BACK ? -p.x : kind == WALL_LEFT ? p.z : -p.z;
    if (p.y > 0.42)
        return {70, 80, 76};
    Colour c = p.y > 0.12 ? Colour{104, 132, 120} : Colour{168, 188, 174};
    if (std::fabs(p.y - 0.12) < 0.008)
        c = {80, 100, 92};
    return Scale(c, 0.94 + 0.1 * Noise(across * 30, p.y * 30) + 0.04 * Noise(across * 200, p.y * 200));
}

// The desk's front: two pedestals of drawers and the dark knee-hole between them.
Painter DeskFront()
{
    return [](const Surface& s, Colour& out) {
        const double x = s.a / s.w, y = s.b / s.h;
        out = Boards(s.a, s.b, 0.4, {132, 86, 50}, 21);
        if (x > 0.3 && x < 0.7)
        {
            out = {40, 28, 20};
            return true;
        }
        const double local = x < 0.3 ? x / 0.3 : (x - 0.7) / 0.3;
        const double drawer = y * 3.0;
        const double fd = drawer - std::floor(drawer);
        if (fd < 0.06 || local < 0.05 || local > 0.95)
            out = Scale(out, 0.6);
        if (std::fabs(local - 0.5) < 0.12 && std::fabs(fd - 0.45) < 0.06)
            out = {210, 176, 90};
        return true;
    };
}

// The cabinet of puzzles: its seven drawers laid out as on its fixed view, with brass handles.
Painter CabinetFront()
{
    return [](const Surface& s, Colour& out) {
        const double x = s.a / s.w, y = s.b / s.h;
        out = Boards(s.a, s.b, 0.8, {96, 60, 38}, 31);
        // Drawers: the two top ones, three in the middle row, the two long ones below; the base.
        struct D
        {
            double x0, y0, x1, y1;
        };
        static const D drawers[] = {{0.06, 0.1, 0.48, 0.3},  {0.52, 0.1, 0.94, 0.3},  {0.06, 0.33, 0.48, 0.56},
                                    {0.52, 0.33, 0.72, 0.56}, {0.74, 0.33, 0.94, 0.56}, {0.06, 0.59, 0.48, 0.68},
                                    {0.52, 0.59, 0.94, 0.68}};
        for (const D& d : drawers)
            if (x > d.x0 && x < d.x1 && y > d.y0 && y < d.y1)
            {
                out = Boards(s.a, s.b, 0.8, {128, 84, 52}, 32);
                if (x < d.x0 + 0.012 || x > d.x1 - 0.012 || y < d.y0 + 0.012 || y > d.y1 - 0.012)
                    out = {60, 38, 24};
                const double hx = (x - (d.x0 + d.x1) / 2) * s.w, hy = (y - (d.y0 + d.y1) / 2) * s.h;
                if (std::fabs(hx) < 0.03 && std::fabs(hy) < 0.007)
                    out = {214, 180, 96};
            }
        if (y > 0.92)
            out = {60, 38, 24};
        if (y < 0.04)
            out = {80, 50, 30};
        return true;
    };
}

// Rows of books on a shelf: spines of many colours and heights, the shelf boards between.
Painter Books(int seed)
{
    return [=](const Surface& s, Colour& out) {
        const double x = s.a / s.w, y = s.b / s.h;
        out = {80, 52, 32};
        if (x < 0.03 || x > 0.97)
            return true;
        const int shelf = y < 0.5 ? 0 : 1;
        const double top = shelf == 0 ? 0.04 : 0.54, bottom = shelf == 0 ? 0.46 : 0.96;
        if (y < top || y > bottom)
            return true;
        // The spine under x: widths from the hash.
        double at = 0.03;
        int k = 0;
        while (at < 0.97)
        {
            const double width = 0.03 + 0.035 * Hash(k, seed + shelf);
            if (x < at + width)
                break;
            at += width;
            ++k;
        }
        const double height = 0.7 + 0.3 * Hash(seed + shelf, k);
        if (y < bottom - (bottom - top) * height)
        {
            out = {40, 28, 20};
            return true;
        }
        static const Colour spines[] = {{150, 40, 40}, {40, 80, 140}, {50, 110, 60}, {180, 150, 60}, {90, 50, 100}, {160, 100, 50}};
        out = spines[int(Hash(k, seed * 3 + shelf) * 6)];
        const double local = (y - top) / (bottom - top);
        if (std::fabs(local - 0.75) < 0.02 || std::fabs(local - 0.82) < 0.01)
            out = {220, 190, 100};
        return true;
    };
}

// A blackboard on the wall, covered with the uncle's chalk diagrams.
Painter Blackboard()
{
    return [](const Surface& s, Colour& out) {
        const double x = s.a / s.w, y = s.b / s.h;
        if (x < 0.03 || x > 0.97 || y < 0.05 || y > 0.95)
        {
            out = {120, 84, 50};
            return true;
        }
        out = Scale({40, 56, 48}, 0.9 + 0.2 * Noise(s.a * 40, s.b * 40));
        const Colour chalk = {220, 224, 214};
        // A circle and its radius, a triangle, wavy lines of figures.
        const double cx = (x - 0.22) * s.w, cy = (y - 0.45) * s.h, r = std::sqrt(cx * cx + cy * cy);
        if (std::fabs(r - 0.09) < 0.004 || (std::fabs(cy) < 0.003 && cx > 0 && cx < 0.09))
            out = chalk;
        const double tx = x - 0.42, ty = y - 0.75;
        if ((std::fabs(ty) < 0.012 && tx > 0 && tx < 0.14) || (std::fabs(tx) < 0.006 && ty < 0 && ty > -0.45) ||
            (std::fabs(ty + 0.45 - (tx * 3.2)) < 0.02 && tx > 0 && tx < 0.14))
            out = chalk;
        for (int row = 0; row < 4; ++row)
        {
            const double ly = 0.22 + row * 0.17;
            if (x > 0.62 && x < 0.92 - (row % 2) * 0.08 && std::fabs(y - ly - 0.02 * std::sin(x * 90.0 + row)) < 0.012)
                out = chalk;
        }
        return true;
    };
}

Room Workshop()
{
    Room r;
    r.paintShell = WorkshopShell;
    r.lamp = {0, -0.68, 0};
    r.ambient = 0.52;
    r.lampStrength = 0.7;
    r.lampTint = {235, 245, 255};
    auto& t = r.things;
    const Point3 fromFront{0, 0, -1}, fromBack{0, 0, 1}, fromRight{-1, 0, 0};
    // Left: the door back to the hall.
    t.push_back({"", {-1.0, -0.315, -0.225}, {-0.997, FLOOR, 0.225}, Trim(), false});
    t.push_back({"ToWarp1", {-0.997, -0.28, -0.19}, {-0.994, FLOOR, 0.19}, Door({70, 96, 120}), false});
    // Ahead: the desk, with a lamp and a stack of books on it.
    t.push_back({"ToDesk", {-0.42, 0.24, 0.72}, {0.42, 0.27, 1.0}, Furniture(Wood({150, 100, 60}), {150, 100, 60}, fromFront)});
    t.push_back({"ToDesk", {-0.4, 0.27, 0.74}, {0.4, FLOOR, 1.0}, Furniture(DeskFront(), {110, 72, 42}, fromFront)});
    t.push_back({"", {0.26, 0.225, 0.9}, {0.34, 0.24, 0.96}, Plain({40, 40, 40})});
    t.push_back({"", {0.29, 0.1, 0.92}, {0.31, 0.225, 0.94}, Plain({40, 40, 40})});
    t.push_back({"", {0.24, 0.06, 0.88}, {0.36, 0.1, 0.98}, Glow({120, 170, 90})});
    t.push_back({"", {-0.32, 0.21, 0.84}, {-0.12, 0.24, 0.96}, Plain({130, 40, 40})});
    t.push_back({"", {-0.5, -0.5, 0.99}, {0.5, -0.1, 1.0}, Furniture(Blackboard(), {120, 84, 50}, fromFront)});
    // Behind: the cabinet of puzzles.
    t.push_back({"ToCabinet", {-0.4, -0.5, -1.0}, {0.4, FLOOR, -0.8}, Furniture(CabinetFront(), {80, 50, 30}, fromBack)});
    // Right: the uncle's books on their shelf, and the bench below with its objects.
    t.push_back({"Shelf", {0.86, -0.5, -0.36}, {1.0, -0.06, 0.36}, Furniture(Books(7), {80, 52, 32}, fromRight)});
    t.push_back({"ToBench", {0.7, 0.2, -0.42}, {1.0, 0.23, 0.42}, Furniture(Wood({150, 110, 70}), {120, 84, 50}, fromRight)});
    t.push_back({"ToBench", {0.72, 0.23, -0.4}, {0.98, FLOOR, 0.4}, Furniture(Plain({60, 44, 30}), {90, 64, 40}, fromRight)});
    struct Piece
    {
        double z0, z1, x0, x1, h;
        Colour c;
    };
    static const Piece pieces[] = {{-0.36, -0.2, 0.78, 0.84, 0.012, {60, 40, 30}},    {-0.16, -0.06, 0.76, 0.9, 0.03, {150, 150, 160}},
                                   {-0.02, 0.05, 0.8, 0.86, 0.04, {200, 60, 120}},   {0.08, 0.14, 0.78, 0.84, 0.04, {220, 200, 60}},
                                   {0.18, 0.26, 0.8, 0.9, 0.07, {80, 140, 90}},      {0.3, 0.38, 0.76, 0.86, 0.06, {120, 80, 40}}};
    for (const Piece& p : pieces)
        t.push_back({"ToBench", {p.x0, 0.2 - p.h, p.z0}, {p.x1, 0.2, p.z1}, Plain(p.c)});
    // The tube lamp.
    t.push_back({"", {-0.3, -0.75, -0.035}, {0.3, -0.72, 0.035}, Glow({245, 250, 255}), false});
    return r;
}

// ---- The attic: boards everywhere, the roof's rafters pitched down to low side walls.

constexpr double ROOF_TOP = -0.75, ROOF_SLOPE = 0.45;

Colour AtticShell(int kind, Point3 p)
{
    if (kind == FLOOR_PLANE)
        return Boards(p.x + 2.0, p.z, 0.16, {128, 92, 60}, 51);
    if (kind == ROOF_LEFT || kind == ROOF_RIGHT || kind == CEILING)
    {
        // Boards along the ridge and a rafter every 0.3.
        const double along = std::fabs(p.x);
        Colour c = Boards(along * 3.0, p.z, 0.25, {116, 80, 50}, 53);
        if (std::fmod(p.z + 3.0, 0.3) < 0.035)
            c = {70, 46, 28};
        if (along < 0.03)
            c = {60, 40, 24}; // the ridge beam
        return c;
    }
    const double across = kind == WALL_FRONT ? p.x : kind == WALL_BACK ? -p.x : kind == WALL_LEFT ? p.z : -p.z;
    Colour c = Boards(across + 3.0, p.y, 0.13, {140, 100, 66}, 55 + kind);
    if (p.y > 0.425)
        c = {70, 48, 30};
    return c;
}

// The chest: dark wood with iron bands, a lock plate on the front.
Painter Chest(bool lid)
{
    return [=](const Surface& s, Colour& out) {
        out = Boards(s.b, s.a, 0.07, {110, 70, 40}, 61);
        const double x = s.a / s.w;
        if (std::fabs(x - 0.2) < 0.03 || std::fabs(x - 0.8) < 0.03)
            out = {70, 70, 76};
        if (!lid && s.normal.z < -0.9 && std::fabs(x - 0.5) < 0.06 && s.b / s.h < 0.4)
            out = {190, 160, 80};
        return true;
    };
}

// The guardian, painted on a board cut to his outline: a hooded robe, a pale face with two eyes,
// a staff in his right hand.
Painter Guardian()
{
    return [](const Surface& s, Colour& out) {
        const double x = s.a / s.w - 0.5, y = s.b / s.h; // x -0.5 .. 0.5, y 0 (top) .. 1
        // The staff.
        if (std::fabs(x - 0.38) < 0.025 && y > 0.02)
        {
            out = {110, 70, 36};
            return true;
        }
        const double headY = 0.14;
        const double hood = (x / 0.2) * (x / 0.2) + ((y - headY) / 0.13) * ((y - headY) / 0.13);
        const double robeHalf = 0.16 + 0.26 * std::clamp((y - 0.22) / 0.78, 0.0, 1.0);
        const bool inRobe = y > 0.2 && std::fabs(x) < robeHalf;
        if (hood > 1.0 && !inRobe)
            return false;
        out = Scale({70, 60, 110}, 0.85 + 0.2 * Noise(s.a * 60, s.b * 60));
        // Folds of the robe.
        if (inRobe && std::fabs(std::sin(x * 40.0 + y * 3.0)) < 0.12)
            out = Scale(out, 0.75);
        // The face in the hood, and the eyes.
        const double face = (x / 0.11) * (x / 0.11) + ((y - 0.155) / 0.075) * ((y - 0.155) / 0.075);
        if (face < 1.0)
        {
            out = {214, 190, 160};
            if (std::fabs(y - 0.145) < 0.01 && (std::fabs(x - 0.045) < 0.018 || std::fabs(x + 0.045) < 0.018))
                out = {30, 30, 50};
        }
        // The hands on the staff and the belt.
        if (std::fabs(y - 0.45) < 0.012 && std::fabs(x) < robeHalf)
            out = {190, 160, 80};
        if (std::fabs(x - 0.35) < 0.05 && std::fabs(y - 0.4) < 0.03)
            out = {214, 190, 160};
        return true;
    };
}

// The locked door: heavy vertical boards, iron hinges and a big lock.
Painter LockedDoor()
{
    return [](const Surface& s, Colour& out) {
        out = Boards(s.a, s.b, 0.095, {96, 64, 40}, 71);
        const double y = s.b / s.h, x = s.a / s.w;
        if ((std::fabs(y - 0.18) < 0.03 || std::fabs(y - 0.8) < 0.03) && x < 0.7)
            out = {50, 50, 56};
        if (x > 0.74 && x < 0.9 && y > 0.44 && y < 0.58)
        {
            out = {60, 60, 66};
            if (std::fabs(x - 0.82) < 0.015 && y > 0.48 && y < 0.54)
                out = {10, 10, 10};
        }
        return true;
    };
}

// The keypad on the door: a brass plate of keys with dots and bars, and its two lamps.
Painter Keypad()
{
    return [](const Surface& s, Colour& out) {
        const double x = s.a / s.w, y = s.b / s.h;
        out = {170, 140, 70};
        if (x < 0.06 || x > 0.94 || y < 0.05 || y > 0.95)
        {
            out = {90, 70, 34};
            return true;
        }
        if (y < 0.22)
        {
            out = x < 0.5 ? Colour{60, 200, 80} : Colour{200, 50, 40};
            if (std::fabs(x - 0.5) < 0.06 || y < 0.1 || y > 0.18 || x < 0.16 || x > 0.84)
                out = {170, 140, 70};
            return true;
        }
        const double gx = (x - 0.12) / 0.38, gy = (y - 0.3) / 0.32;
        const int cx = int(gx), cy = int(gy);
        if (gx >= 0 && gy >= 0 && cx < 2 && cy < 2)
        {
            const double fx = gx - cx, fy = gy - cy;
            if (fx > 0.1 && fx < 0.9 && fy > 0.1 && fy < 0.9)
            {
                out = {236, 226, 200};
                const bool bar = (cx + cy) % 2 == 1;
                if (bar ? (std::fabs(fy - 0.5) < 0.1 && fx > 0.25 && fx < 0.75)
                        : ((fx - 0.5) * (fx - 0.5) + (fy - 0.5) * (fy - 0.5) < 0.02))
                    out = {30, 26, 20};
            }
        }
        return true;
    };
}

// The window: its frame and bars, the sky outside with the temple's roof on a far hill.
Painter AtticWindow()
{
    return [](const Surface& s, Colour& out) {
        const double x = s.a / s.w, y = s.b / s.h;
        if (x < 0.07 || x > 0.93 || y < 0.08 || y > 0.9 || std::fabs(x - 0.5) < 0.025 || std::fabs(y - 0.48) < 0.025)
        {
            out = {200, 196, 184};
            return true;
        }
        out = Mix({120, 170, 230}, {240, 210, 170}, int(std::clamp(y * 110.0, 0.0, 100.0)));
        // The hill and the temple on it, right of the middle bar.
        const double hill = 0.78 - 0.12 * std::exp(-(x - 0.7) * (x - 0.7) * 30.0);
        if (y > hill)
            out = {90, 120, 80};
        if (x > 0.64 && x < 0.76 && y > hill - 0.1 && y < hill + 0.01)
        {
            out = {225, 220, 205};
            if (std::fmod(x - 0.64, 0.03) < 0.008 && y > hill - 0.07)
                out = {160, 150, 140};
        }
        if (y > hill - 0.15 && y < hill - 0.1 && std::fabs(x - 0.7) < 0.08 - (hill - 0.1 - y) * 1.6)
            out = {180, 70, 50};
        return true;
    };
}

// The telescope on its tripod, painted on a board cut to its outline.
Painter Telescope()
{
    return [](const Surface& s, Colour& out) {
        const double x = s.a / s.w, y = s.b / s.h;
        auto near = [&](double ax, double ay, double bx, double by, double thickness) {
            const double dx = bx - ax, dy = by - ay;
            const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            const double px = ax + t * dx - x, py = ay + t * dy - y;
            return px * px + py * py < thickness * thickness;
        };
        // The tube points up to the window, its eyepiece low on the left.
        if (near(0.18, 0.36, 0.88, 0.06, 0.055))
        {
            out = near(0.18, 0.36, 0.88, 0.06, 0.03) ? Colour{214, 176, 90} : Colour{160, 120, 50};
            return true;
        }
        if (near(0.84, 0.08, 0.9, 0.05, 0.07))
        {
            out = {60, 50, 40};
            return true;
        }
        // The tripod's three legs from its head.
        if (near(0.5, 0.24, 0.2, 1.0, 0.018) || near(0.5, 0.24, 0.8, 1.0, 0.018) || near(0.5, 0.24, 0.52, 1.0, 0.018))
        {
            out = {90, 60, 36};
            return true;
        }
        return false;
    };
}

// The stairwell down: a dark opening in the floor with the first steps in it.
Painter Stairwell()
{
    return [](const Surface& s, Colour& out) {
        const double y = s.b / s.h; // 0 at the far edge
        out = {26, 20, 16};
        for (int k = 0; k < 4; ++k)
        {
            const double top = 0.55 + k * 0.1;
            if (y > top && y < top + 0.04)
                out = Scale({130, 96, 62}, 1.0 - k * 0.18);
        }
        return true;
    };
}

Room Attic()
{
    Room r;
    r.paintShell = AtticShell;
    r.lamp = {0, -0.55, 0.1};
    r.ambient = 0.42;
    r.lampStrength = 0.8;
    r.lampTint = {255, 226, 180};
    auto& t = r.things;
    const Point3 fromFront{0, 0, -1}, fromLeft{1, 0, 0}, fromRight{-1, 0, 0};
    // Ahead: the chest, and the guardian standing beside it.
    t.push_back({"ToCloseup", {-0.27, 0.24, 0.67}, {0.27, 0.27, 0.93}, Chest(true)});
    t.push_back({"ToCloseup", {-0.26, 0.27, 0.68}, {0.26, FLOOR, 0.92}, Chest(false)});
    t.push_back({"Guardian", {-0.62, -0.3, 0.85}, {-0.34, FLOOR, 0.852}, Guardian()});
    // Left: the locked door, its keypad above the lock.
    t.push_back({"AtticDoor", {-0.997, -0.22, -0.19}, {-0.994, FLOOR, 0.19}, LockedDoor(), false});
    t.push_back({"AtticDoor", {-0.994, -0.06, -0.03}, {-0.986, 0.07, 0.07}, Furniture(Keypad(), {90, 70, 34}, fromLeft), false});
    // Right: the window onto the temple, the telescope before it.
    t.push_back({"Window", {0.995, -0.26, -0.22}, {1.0, 0.06, 0.22}, AtticWindow(), false});
    t.push_back({"Window", {0.85, -0.12, -0.18}, {0.852, FLOOR, 0.16}, Telescope()});
    // Behind: the stairwell down with its railing.
    t.push_back({"ToWarp1", {-0.32, 0.448, -0.95}, {0.32, FLOOR, -0.5}, Stairwell(), false});
    const Colour rail = {196, 150, 96};
    t.push_back({"ToWarp1", {-0.33, 0.12, -0.52}, {0.33, 0.145, -0.5}, Plain(rail)});
    for (double x : {-0.32, 0.0, 0.32})
        t.push_back({"ToWarp1", {x - 0.014, 0.12, -0.52}, {x + 0.014, FLOOR, -0.5}, Plain(rail)});
    for (double x : {-0.34, 0.32})
        t.push_back({"ToWarp1", {x, 0.12, -0.95}, {x + 0.02, 0.145, -0.5}, Plain(rail)});
    // A round window high in the gable behind.
    t.push_back({"", {-0.14, -0.62, -1.0}, {0.14, -0.34, -0.995}, [](const Surface& s, Colour& out) {
                     const double dx = s.a / s.w - 0.5, dy = s.b / s.h - 0.5, r = std::sqrt(dx * dx + dy * dy);
                     if (r > 0.5)
                         return false;
                     out = r > 0.42 || std::fabs(dx) < 0.03 || std::fabs(dy) < 0.03 ? Colour{190, 170, 140} : Colour{170, 200, 235};
                     return true;
                 }, false});
    // The lantern under the ridge.
    t.push_back({"", {-0.04, -0.62, 0.06}, {0.04, -0.54, 0.14}, Glow({255, 220, 150}), false});
    (void)fromFront;
    (void)fromRight;
    return r;
}

// The shell of a flat-ceilinged room, and of the attic under its roof.
std::vector<Plane> BoxShell(double ceiling)
{
    return {{{0, 0, 1}, 1, WALL_FRONT}, {{0, 0, -1}, 1, WALL_BACK}, {{-1, 0, 0}, 1, WALL_LEFT},
            {{1, 0, 0}, 1, WALL_RIGHT}, {{0, 1, 0}, FLOOR, FLOOR_PLANE}, {{0, -1, 0}, -ceiling, CEILING}};
}

const std::map<std::string, Room>& Rooms()
{
    static const std::map<std::string, Room> rooms = [] {
        std::map<std::string, Room> m;
        m["hall"] = Hall();
        m["hall"].shell = BoxShell(-0.75);
        m["workshop"] = Workshop();
        m["workshop"].shell = BoxShell(-0.75);
        m["attic"] = Attic();
        std::vector<Plane> shell = BoxShell(-0.75);
        shell.push_back({{ROOF_SLOPE, -1, 0}, -ROOF_TOP, ROOF_RIGHT});
        shell.push_back({{-ROOF_SLOPE, -1, 0}, -ROOF_TOP, ROOF_LEFT});
        m["attic"].shell = shell;
        return m;
    }();
    return rooms;
}

const Room* FindRoom(const std::string& name)
{
    const auto& rooms = Rooms();
    const auto it = rooms.find(name);
    return it == rooms.end() ? nullptr : &it->second;
}

// ---- Following a ray.

struct BoxHit
{
    double t;
    int axis;     // the axis of the face that the ray entered through
    double sign;  // that face's outward direction along the axis
};

std::optional<BoxHit> HitBox(const Thing& thing, Point3 d)
{
    double near = 0.0, far = 1e9;
    int axis = -1;
    double sign = 0;
    for (int k = 0; k < 3; ++k)
    {
        const double dk = At(d, k), lo = At(thing.lo, k), hi = At(thing.hi, k);
        if (std::fabs(dk) < 1e-12)
        {
            if (lo > 0 || hi < 0)
                return std::nullopt;
            continue;
        }
        double t0 = lo / dk, t1 = hi / dk;
        double s = -1;
        if (t0 > t1)
            std::swap(t0, t1), s = 1;
        if (t0 > near)
            near = t0, axis = k, sign = s;
        far = std::min(far, t1);
        if (near > far)
            return std::nullopt;
    }
    if (axis < 0)
        return std::nullopt;
    return BoxHit{near, axis, sign};
}

// The face of the box as its painter sees it.
Surface BoxSurface(const Thing& thing, Point3 p, int axis, double sign)
{
    Surface s;
    s.p = p;
    At(s.normal, axis) = sign;
    const Point3 size = thing.hi - thing.lo;
    if (axis == 1)
    {
        s.a = p.x - thing.lo.x;
        s.w = size.x;
        s.h = size.z;
        s.b = sign < 0 ? thing.hi.z - p.z : p.z - thing.lo.z;
        return s;
    }
    // Right as seen facing the face: (-n.z, 0, n.x).
    const Point3 right{-s.normal.z, 0, s.normal.x};
    const int across = axis == 0 ? 2 : 0;
    const double r = At(right, across);
    s.a = r > 0 ? At(p, across) - At(thing.lo, across) : At(thing.hi, across) - At(p, across);
    s.w = At(size, across);
    s.b = p.y - thing.lo.y;
    s.h = size.y;
    return s;
}

// Light at a point: the room's ambient, the lamp by its angle and distance, darker into corners
// and in the shadow of the furniture on the floor.
double Light(const Room& room, Point3 p, Point3 normal, bool onShell)
{
    const Point3 toLamp = room.lamp - p;
    const double d = Length(toLamp);
    double light = room.ambient + room.lampStrength * std::max(0.0, Dot(normal, toLamp * (1.0 / d))) / (1.0 + 0.8 * d * d);
    if (onShell)
    {
        // Corners and edges of the shell gather shade.
        double nearest = 1e9;
        for (const Plane& plane : room.shell)
        {
            const double gap = (plane.c - Dot(plane.n, p)) / Length(plane.n);
            if (gap > 1e-6)
                nearest = std::min(nearest, gap);
        }
        light *= 1.0 - 0.28 * std::exp(-nearest / 0.06);
        if (std::fabs(p.y - FLOOR) < 1e-6)
            for (const Thing& thing : room.things)
                if (thing.shadow && thing.hi.y >= FLOOR - 0.02)
                {
                    const double dx = std::max({thing.lo.x - p.x, p.x - thing.hi.x, 0.0});
                    const double dz = std::max({thing.lo.z - p.z, p.z - thing.hi.z, 0.0});
                    light *= 1.0 - 0.45 * std::exp(-std::sqrt(dx * dx + dz * dz) / 0.025);
                }
    }
    return light;
}

Colour Tinted(Colour c, double light, Colour tint)
{
    return {uint8_t(std::clamp(c.r * light * tint.r / 255.0, 0.0, 255.0)),
            uint8_t(std::clamp(c.g * light * tint.g / 255.0, 0.0, 255.0)),
            uint8_t(std::clamp(c.b * light * tint.b / 255.0, 0.0, 255.0))};
}

struct Seen
{
    Colour colour;
    const Thing* thing = nullptr;
};

Seen Trace(const Room& room, Point3 d)
{
    // The shell: the plane the ray leaves the room through.
    double shellT = 1e9;
    const Plane* exit = nullptr;
    for (const Plane& plane : room.shell)
    {
        const double nd = Dot(plane.n, d);
        if (nd > 1e-12 && plane.c / nd < shellT)
            shellT = plane.c / nd, exit = &plane;
    }
    // The things in front of it, nearest first.
    std::vector<std::pair<BoxHit, const Thing*>> hits;
    for (const Thing& thing : room.things)
        if (auto hit = HitBox(thing, d); hit && hit->t < shellT)
            hits.push_back({*hit, &thing});
    std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first.t < b.first.t; });
    for (const auto& [hit, thing] : hits)
    {
        const Point3 p = d * hit.t;
        const Surface s = BoxSurface(*thing, p, hit.axis, hit.sign);
        Colour c;
        if (thing->paint(s, c))
            return {Tinted(c, Light(room, p, s.normal, false), room.lampTint), thing};
    }
    const Point3 p = d * shellT;
    const Point3 normal = Unit(exit->n * -1.0);
    return {Tinted(room.paintShell(exit->kind, p), Light(room, p, normal, true), room.lampTint), nullptr};
}

// Each face's own colour and the place of its number, as the plain test faces had them.
const Colour kFaceColours[6] = {{196, 62, 58}, {58, 150, 72}, {70, 112, 206}, {140, 100, 58}, {206, 172, 48}, {140, 72, 176}};

// The number of the face on a small patch of its colour near its top-left corner: the patch's
// left half is plain (at 768 pixels the patch spans 12 to 52 across and 12 to 36 down), the number
// on its right half.
void FaceMark(Image& image, int face, int size)
{
    const int unit = std::max(2, size / 192), left = size / 64, top = size / 64;
    const int w = 10 * unit, h = 6 * unit;
    Fill(image, left - unit / 2, top - unit / 2, left + w + unit / 2, top + h + unit / 2, {20, 20, 20});
    Fill(image, left, top, left + w, top + h, kFaceColours[face]);
    char number[2] = {char('0' + face), 0};
    const int scale = std::max(1, h / 16);
    Text(image, number, left + w * 3 / 4, top + (h - 16 * scale) / 2, scale, {250, 250, 250});
}

// The zone of a set of boxes: the corners of their outline from the viewpoint, on the cube face
// that their middle lies in; the largest quadrilateral on the outline's corners.
std::array<Point3, 4> OutlineOnCube(const std::vector<const Thing*>& things)
{
    Point3 middle;
    std::vector<Point3> corners;
    for (const Thing* t : things)
        for (int k = 0; k < 8; ++k)
        {
            const Point3 c{(k & 1) ? t->hi.x : t->lo.x, (k & 2) ? t->hi.y : t->lo.y, (k & 4) ? t->hi.z : t->lo.z};
            corners.push_back(c);
            middle = middle + Unit(c);
        }
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(At(middle, k)) > std::fabs(At(middle, axis)))
            axis = k;
    const double sign = At(middle, axis) > 0 ? 1.0 : -1.0;
    // Laid on the face: the two other coordinates after dividing by the distance along the axis.
    const int u = axis == 0 ? 2 : 0, v = axis == 1 ? 2 : 1;
    std::vector<std::pair<double, double>> flat;
    for (const Point3& c : corners)
    {
        const double k = sign / At(c, axis);
        flat.push_back({At(c, u) * k, At(c, v) * k});
    }
    // The convex hull (monotone chain), counter-clockwise in (u, v).
    std::sort(flat.begin(), flat.end());
    flat.erase(std::unique(flat.begin(), flat.end(),
                           [](const auto& a, const auto& b) { return std::fabs(a.first - b.first) < 1e-9 && std::fabs(a.second - b.second) < 1e-9; }),
               flat.end());
    auto cross = [](const auto& o, const auto& a, const auto& b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    std::vector<std::pair<double, double>> hull(2 * flat.size());
    size_t k = 0;
    for (size_t i = 0; i < flat.size(); ++i)
    {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], flat[i]) <= 1e-12)
            --k;
        hull[k++] = flat[i];
    }
    for (size_t i = flat.size() - 1, lower = k + 1; i-- > 0;)
    {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], flat[i]) <= 1e-12)
            --k;
        hull[k++] = flat[i];
    }
    hull.resize(k - 1);
    // The largest quadrilateral on the hull's corners, kept in the hull's order.
    std::array<size_t, 4> best = {0, 0, 0, 0};
    double bestArea = -1;
    const size_t n = hull.size();
    for (size_t a = 0; a < n; ++a)
        for (size_t b = a + 1; b < n; ++b)
            for (size_t c = b + 1; c < n; ++c)
                for (size_t d = c + 1; d < n; ++d)
                {
                    const double area = cross(hull[a], hull[b], hull[c]) + cross(hull[a], hull[c], hull[d]);
                    if (area > bestArea + 1e-12)
                        bestArea = area, best = {a, b, c, d};
                }
    // Start at the top-left corner (smallest u + v), going round.
    size_t first = 0;
    for (size_t i = 1; i < 4; ++i)
        if (hull[best[i]].first + hull[best[i]].second < hull[best[first]].first + hull[best[first]].second - 1e-9)
            first = i;
    std::array<Point3, 4> out;
    for (size_t i = 0; i < 4; ++i)
    {
        const auto& [fu, fv] = hull[best[(first + i) % 4]];
        Point3 p;
        At(p, axis) = sign;
        At(p, u) = fu;
        At(p, v) = fv;
        out[i] = p;
    }
    return out;
}
} // namespace

bool IsRoom(const std::string& name) { return FindRoom(name) != nullptr; }

Point3 FaceDirection(int face, double px, double py, int size)
{
    const double u = px / size * 2.0 - 1.0, v = py / size * 2.0 - 1.0;
    switch (face)
    {
    case 0: return {u, v, 1};
    case 1: return {-u, v, -1};
    case 2: return {u, -1, v};
    case 3: return {u, 1, -v};
    case 4: return {-1, v, u};
    default: return {1, v, -u};
    }
}

Image DrawRoomFace(const std::string& name, int face, int size, bool marked)
{
    Image image;
    image.width = image.height = uint32_t(size);
    image.channels = 3;
    image.pixels.assign(size_t(size) * size * 3, 0);
    const Room* room = FindRoom(name);
    if (!room)
        return image;
    static const double kSamples[4][2] = {{0.375, 0.125}, {0.875, 0.375}, {0.125, 0.625}, {0.625, 0.875}};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            int r = 0, g = 0, b = 0;
            for (const auto& s : kSamples)
            {
                const Colour c = Trace(*room, FaceDirection(face, x + s[0], y + s[1], size)).colour;
                r += c.r, g += c.g, b += c.b;
            }
            uint8_t* p = &image.pixels[(size_t(y) * size + x) * 3];
            p[0] = uint8_t((r + 2) / 4), p[1] = uint8_t((g + 2) / 4), p[2] = uint8_t((b + 2) / 4);
        }
    if (marked)
        FaceMark(image, face, size);
    return image;
}

std::string PickRoomThing(const std::string& name, Point3 direction)
{
    const Room* room = FindRoom(name);
    if (!room)
        return "";
    const Thing* thing = Trace(*room, direction).thing;
    return thing ? thing->zone : "";
}

std::vector<PlaceZone> RoomZones(const std::string& name)
{
    std::vector<PlaceZone> zones;
    const Room* room = FindRoom(name);
    if (!room)
        return zones;
    std::vector<std::string> order;
    std::map<std::string, std::vector<const Thing*>> byZone;
    for (const Thing& thing : room->things)
        if (!thing.zone.empty())
        {
            if (!byZone.count(thing.zone))
                order.push_back(thing.zone);
            byZone[thing.zone].push_back(&thing);
        }
    for (const std::string& zone : order)
        zones.push_back({zone, OutlineOnCube(byZone[zone])});
    return zones;
}
} // namespace datatool
