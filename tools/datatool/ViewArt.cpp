// The sample's fixed views, drawn as places at the screen's size (the layout below is for
// 1024 x 768 and scales with the picture): the workshop's desk and bench seen from above, and the
// cabinet of puzzles seen from the front. Along the bottom of each runs the way back, the floor
// beyond the furniture's edge with an arrow pointing down; its zone takes the player back. The
// house seen from outside at dusk, the cut-scene's picture, and at dawn, the ending's, are drawn
// the same way (they have no zone).
//
// What lies on the desk and the bench is not drawn here: the key, the note, the mushroom and the
// bench's objects are sprite sheets placed on these pictures (sample/views.cmake,
// sample/atelier.cmake); the pictures leave their places free, a lighter patch on the bench where
// each object lies.
#include "tools/datatool/Places.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace datatool
{
namespace
{
constexpr double W = 1024, H = 768;

using draw::Hash;
using draw::Mix;
using draw::Noise;
using draw::Scale;

struct Rect
{
    double x0, y0, x1, y1;
};

// A place's clickable rectangles in layout pixels, with their zone names.
struct ViewZone
{
    const char* name;
    Rect r;
};

// Horizontal boards across the picture, each its own tone, with a grain along it.
void Planks(Image& image, double sx, double sy, const Rect& r, double height, Colour wood, int seed)
{
    for (int y = int(r.y0 * sy); y < int(r.y1 * sy); ++y)
    {
        const double ly = y / sy - r.y0;
        const int board = int(ly / height);
        const double f = ly / height - board;
        for (int x = int(r.x0 * sx); x < int(r.x1 * sx); ++x)
        {
            const double lx = x / sx;
            const double grain = 0.05 * std::sin(ly * 0.35 + board * 3.1 + 6.0 * Noise(lx * 0.006, ly * 0.02 + board)) +
                                 0.08 * (Noise(lx * 0.02, ly * 0.3 + board * 7) - 0.5);
            Colour c = Scale(wood, 0.86 + 0.22 * Hash(board, seed) + grain);
            if (f < 0.03)
                c = Scale(wood, 0.45);
            uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 3];
            p[0] = c.r, p[1] = c.g, p[2] = c.b;
        }
    }
}

// The way back along the bottom: the furniture's front edge, the floor beyond it, an arrow down.
void WayBack(Image& image, double sx, double sy, double top, Colour edge)
{
    Fill(image, 0, int(top * sy), int(W * sx), int((top + 14) * sy), Scale(edge, 0.7));
    Fill(image, 0, int((top + 14) * sy), int(W * sx), int(H * sy), {74, 80, 78});
    for (int k = 0; k < 12; ++k)
        Fill(image, int(k * 90 * sx), int((top + 14) * sy), int((k * 90 + 3) * sx), int(H * sy), {62, 68, 66});
    const double cx = W / 2 * sx, cy = (top + 14 + (H - top - 14) / 2) * sy, s = 30 * sy;
    draw::Polygon(image, {{cx - 1.6 * s, cy - 0.6 * s}, {cx, cy + 0.9 * s}, {cx + 1.6 * s, cy - 0.6 * s}, {cx + 1.1 * s, cy - 1.0 * s},
                          {cx, cy - 0.05 * s}, {cx - 1.1 * s, cy - 1.0 * s}},
                  {236, 230, 210}, 0.85);
}

// A black picture of that size, to draw a view on.
Image BlackPicture(int width, int height)
{
    Image image;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.pixels.assign(size_t(width) * height * 3, 0);
    return image;
}

// ---- The desk: the lamp, a sheet of paper, the inkwell and pen, the blotter where the key, the
// note and the mushroom lie, and the encyclopaedia at the top right.

const ViewZone kDeskZones[] = {{"Leave", {0, 650, 1024, 768}}, {"DeskBook", {748, 56, 980, 330}}};

Image Desk(int width, int height)
{
    Image image = BlackPicture(width, height);
    const double sx = width / W, sy = height / H;
    auto X = [&](double x) { return x * sx; };
    auto Y = [&](double y) { return y * sy; };
    Planks(image, sx, sy, {0, 0, W, 650}, 64, {138, 88, 52}, 3);
    // The blotter.
    draw::Paint(image, int(X(100)), int(Y(370)), int(X(860)), int(Y(600)), [&](double x, double y) { return x >= X(104) && x < X(856) && y >= Y(374) && y < Y(596); },
                {40, 80, 60});
    draw::Frame(image, int(X(100)), int(Y(370)), int(X(860)), int(Y(600)), std::max(2, int(Y(8))), {96, 60, 36});
    // The lamp seen from above: its round shade and the pool of its light.
    draw::Disc(image, X(150), Y(160), X(190), {255, 236, 170}, 0.18);
    draw::Disc(image, X(150), Y(160), X(96), {60, 90, 70});
    draw::Disc(image, X(150), Y(160), X(82), {80, 120, 92});
    draw::Disc(image, X(150), Y(160), X(26), {250, 240, 200});
    // A sheet of paper with writing, the inkwell and the pen.
    draw::Polygon(image, {{X(330), Y(90)}, {X(520), Y(70)}, {X(545), Y(300)}, {X(355), Y(320)}}, {236, 230, 214});
    for (int k = 0; k < 9; ++k)
    {
        const double y = 115 + k * 21;
        draw::Line(image, X(356 + k * 0.3), Y(y + 2.5), X(500 + (k % 3) * 8), Y(y - 14), std::max(1.0, Y(2.4)), {60, 70, 120}, 0.8);
    }
    draw::Disc(image, X(620), Y(190), X(34), {30, 30, 40});
    draw::Disc(image, X(620), Y(190), X(22), {20, 20, 70});
    draw::Line(image, X(600), Y(290), X(700), Y(235), std::max(2.0, Y(7)), {150, 40, 30});
    draw::Line(image, X(700), Y(235), X(716), Y(226), std::max(1.0, Y(3)), {220, 190, 100});
    // The encyclopaedia: a thick volume, its gilt frame and its emblem on the cover, the pages'
    // edge showing on two sides.
    const Rect book = kDeskZones[1].r;
    Fill(image, int(X(book.x0 + 10)), int(Y(book.y0 + 12)), int(X(book.x1 + 10)), int(Y(book.y1 + 12)), {70, 46, 28});
    Fill(image, int(X(book.x0)), int(Y(book.y0)), int(X(book.x1)), int(Y(book.y1)), {236, 228, 206});
    Fill(image, int(X(book.x0)), int(Y(book.y0)), int(X(book.x1 - 10)), int(Y(book.y1 - 10)), {40, 58, 120});
    draw::Frame(image, int(X(book.x0 + 16)), int(Y(book.y0 + 16)), int(X(book.x1 - 26)), int(Y(book.y1 - 26)),
                std::max(1, int(Y(4))), {214, 180, 90});
    Fill(image, int(X(book.x0)), int(Y(book.y0)), int(X(book.x0 + 18)), int(Y(book.y1 - 10)), {30, 44, 96});
    const double ex = X((book.x0 + book.x1 - 10) / 2), ey = Y((book.y0 + book.y1 - 10) / 2);
    draw::Disc(image, ex, ey, X(44), {214, 180, 90});
    draw::Disc(image, ex, ey, X(36), {40, 58, 120});
    draw::Polygon(image, {{ex, ey - Y(30)}, {ex + X(26), ey + Y(18)}, {ex - X(26), ey + Y(18)}}, {214, 180, 90});
    WayBack(image, sx, sy, 650, {138, 88, 52});
    return image;
}

// ---- The bench: worn boards, a vice at the left, the clean patches where its objects lie.

// The places of the bench's objects (their sheets' top-left corners, sample/atelier.cmake): six
// slots in the back row and five in the front one, 160 pixels apart, each 120 pixels square.
constexpr double kBenchSlotX = 52, kBenchSlotStep = 160, kBenchRowY[2] = {120, 360}, kBenchSlot = 120;

const ViewZone kBenchZones[] = {{"Leave", {0, 650, 1024, 768}}};

Image Bench(int width, int height)
{
    Image image = BlackPicture(width, height);
    const double sx = width / W, sy = height / H;
    auto X = [&](double x) { return x * sx; };
    auto Y = [&](double y) { return y * sy; };
    Planks(image, sx, sy, {0, 0, W, 650}, 92, {170, 130, 84}, 7);
    // Marks of work: saw cuts and stains.
    for (int k = 0; k < 14; ++k)
    {
        const double x = 40 + Hash(k, 1) * 940, y = 30 + Hash(k, 2) * 580, a = Hash(k, 3) * 3.0;
        draw::Line(image, X(x), Y(y), X(x + 60 * std::cos(a)), Y(y + 60 * std::sin(a)), std::max(1.0, Y(2)), {110, 80, 50}, 0.5);
    }
    draw::Ellipse(image, X(880), Y(600), X(60), Y(24), {90, 60, 40}, 0.35);
    // The slots: a lighter, cleaner patch under each object.
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < (row == 0 ? 6 : 5); ++k)
        {
            const double x = kBenchSlotX + k * kBenchSlotStep, y = kBenchRowY[row];
            draw::Paint(image, int(X(x)), int(Y(y)), int(X(x + kBenchSlot)), int(Y(y + kBenchSlot)),
                        [&](double px, double py) {
                            const double dx = (px - X(x + kBenchSlot / 2)) / X(kBenchSlot / 2), dy = (py - Y(y + kBenchSlot / 2)) / Y(kBenchSlot / 2);
                            return dx * dx * dx * dx + dy * dy * dy * dy < 0.8;
                        },
                        {214, 182, 136}, 0.55);
        }
    // The vice at the front left and a hammer at the right.
    Fill(image, int(X(40)), int(Y(560)), int(X(200)), int(Y(640)), {70, 80, 90});
    Fill(image, int(X(60)), int(Y(575)), int(X(180)), int(Y(600)), {110, 120, 130});
    draw::Line(image, X(120), Y(620), X(120), Y(648), std::max(2.0, Y(10)), {60, 60, 66});
    draw::Line(image, X(700), Y(610), X(860), Y(560), std::max(2.0, Y(12)), {120, 76, 40});
    Fill(image, int(X(840)), int(Y(530)), int(X(880)), int(Y(600)), {90, 90, 96});
    WayBack(image, sx, sy, 650, {170, 130, 84});
    return image;
}

// ---- The cabinet: seven drawers, each with a handle and the sign of its puzzle.

const ViewZone kCabinetZones[] = {
    {"Leave", {0, 650, 1024, 768}},
    {"DrawerTaps", {64, 64, 480, 288}},
    {"DrawerGrid", {544, 64, 960, 288}},
    {"DrawerLevers", {64, 336, 480, 560}},
    {"DrawerShapes", {760, 336, 960, 560}},
    {"DrawerEducator", {64, 576, 480, 632}},
    {"DrawerControlBox", {544, 336, 744, 560}},
    {"DrawerScale", {544, 576, 960, 632}},
};

// The sign on a drawer, drawn in brass round (cx, cy) at the size s.
void DrawerSign(Image& image, const std::string& drawer, double cx, double cy, double s)
{
    const Colour ink = {60, 40, 20};
    const double t = std::max(1.5, s * 0.12);
    if (drawer == "DrawerTaps")
    {
        // A tap and its drop.
        draw::Line(image, cx - s, cy - 0.3 * s, cx + 0.4 * s, cy - 0.3 * s, t * 1.6, ink);
        draw::Line(image, cx + 0.4 * s, cy - 0.3 * s, cx + 0.4 * s, cy + 0.2 * s, t * 1.6, ink);
        draw::Line(image, cx - 0.3 * s, cy - 0.8 * s, cx - 0.3 * s, cy - 0.3 * s, t, ink);
        draw::Line(image, cx - 0.6 * s, cy - 0.8 * s, cx, cy - 0.8 * s, t, ink);
        draw::Disc(image, cx + 0.4 * s, cy + 0.6 * s, 0.18 * s, {40, 90, 170});
    }
    else if (drawer == "DrawerGrid")
    {
        for (int k = 0; k <= 4; ++k)
        {
            draw::Line(image, cx - s + k * 0.5 * s, cy - s, cx - s + k * 0.5 * s, cy + s, t, ink);
            draw::Line(image, cx - s, cy - s + k * 0.5 * s, cx + s, cy - s + k * 0.5 * s, t, ink);
        }
    }
    else if (drawer == "DrawerLevers")
    {
        draw::Line(image, cx - 0.9 * s, cy + 0.8 * s, cx + 0.9 * s, cy + 0.8 * s, t * 1.5, ink);
        draw::Line(image, cx - 0.4 * s, cy + 0.8 * s, cx - 0.7 * s, cy - 0.6 * s, t, ink);
        draw::Line(image, cx + 0.4 * s, cy + 0.8 * s, cx + 0.7 * s, cy - 0.6 * s, t, ink);
        draw::Disc(image, cx - 0.7 * s, cy - 0.6 * s, 0.2 * s, ink);
        draw::Disc(image, cx + 0.7 * s, cy - 0.6 * s, 0.2 * s, ink);
    }
    else if (drawer == "DrawerShapes")
    {
        draw::Polygon(image, {{cx - 0.9 * s, cy + 0.8 * s}, {cx - 0.45 * s, cy - 0.1 * s}, {cx, cy + 0.8 * s}}, ink);
        draw::Disc(image, cx + 0.5 * s, cy + 0.4 * s, 0.4 * s, ink);
        Fill(image, int(cx - 0.35 * s), int(cy - 0.9 * s), int(cx + 0.35 * s), int(cy - 0.2 * s), ink);
    }
    else if (drawer == "DrawerEducator")
    {
        // Two notes on a stave.
        for (int k = 0; k < 3; ++k)
            draw::Line(image, cx - 1.6 * s, cy - 0.4 * s + k * 0.4 * s, cx + 1.6 * s, cy - 0.4 * s + k * 0.4 * s, t * 0.6, ink);
        draw::Ellipse(image, cx - 0.6 * s, cy + 0.2 * s, 0.28 * s, 0.2 * s, ink);
        draw::Ellipse(image, cx + 0.5 * s, cy - 0.2 * s, 0.28 * s, 0.2 * s, ink);
        draw::Line(image, cx - 0.35 * s, cy + 0.2 * s, cx - 0.35 * s, cy - 0.9 * s, t, ink);
        draw::Line(image, cx + 0.75 * s, cy - 0.2 * s, cx + 0.75 * s, cy - 1.1 * s, t, ink);
    }
    else if (drawer == "DrawerControlBox")
    {
        draw::Disc(image, cx, cy, 0.9 * s, ink);
        draw::Disc(image, cx, cy, 0.72 * s, {230, 220, 190});
        draw::Line(image, cx, cy, cx + 0.5 * s, cy - 0.45 * s, t, {170, 40, 30});
    }
    else if (drawer == "DrawerScale")
    {
        draw::Line(image, cx, cy - 0.9 * s, cx, cy + 0.6 * s, t, ink);
        draw::Line(image, cx - 1.4 * s, cy - 0.6 * s, cx + 1.4 * s, cy - 0.6 * s, t, ink);
        draw::Ellipse(image, cx - 1.2 * s, cy + 0.1 * s, 0.4 * s, 0.14 * s, ink);
        draw::Ellipse(image, cx + 1.2 * s, cy + 0.1 * s, 0.4 * s, 0.14 * s, ink);
        draw::Line(image, cx - 0.6 * s, cy + 0.7 * s, cx + 0.6 * s, cy + 0.7 * s, t * 1.4, ink);
    }
}

Image Cabinet(int width, int height)
{
    Image image = BlackPicture(width, height);
    const double sx = width / W, sy = height / H;
    auto X = [&](double x) { return x * sx; };
    auto Y = [&](double y) { return y * sy; };
    // The cabinet's body, its frame between the drawers a little darker.
    Planks(image, sx, sy, {0, 0, W, 650}, 130, {104, 64, 40}, 11);
    draw::Frame(image, 0, 0, width, int(Y(650)), std::max(2, int(X(28))), {72, 44, 28});
    for (size_t k = 1; k < sizeof kCabinetZones / sizeof kCabinetZones[0]; ++k)
    {
        const ViewZone& d = kCabinetZones[k];
        const Rect& r = d.r;
        Fill(image, int(X(r.x0 - 8)), int(Y(r.y0 - 8)), int(X(r.x1 + 8)), int(Y(r.y1 + 8)), {48, 30, 20});
        Planks(image, sx, sy, r, r.y1 - r.y0 + 1, {140, 92, 56}, int(k) + 20);
        draw::Frame(image, int(X(r.x0)), int(Y(r.y0)), int(X(r.x1)), int(Y(r.y1)), std::max(2, int(X(6))), {110, 70, 42});
        const double cx = X((r.x0 + r.x1) / 2), h = r.y1 - r.y0;
        if (h > 100)
        {
            // A brass plate with the sign, the handle under it.
            const double plateY = Y(r.y0 + h * 0.38), s = Y(std::min(40.0, h * 0.16));
            draw::Ellipse(image, cx, plateY, 2.2 * s, 1.5 * s, {150, 118, 60});
            draw::Ellipse(image, cx, plateY, 2.0 * s, 1.32 * s, {214, 182, 100});
            DrawerSign(image, d.name, cx, plateY, s);
            const double hy = Y(r.y0 + h * 0.76);
            draw::Line(image, cx - X(44), hy, cx + X(44), hy, std::max(2.0, Y(10)), {214, 182, 100});
        }
        else
        {
            // The long drawers: the sign beside the handle.
            const double cy = Y((r.y0 + r.y1) / 2), s = Y(h * 0.22);
            draw::Ellipse(image, X(r.x0 + 90), cy, 2.4 * s * 1.3, 1.6 * s, {150, 118, 60});
            draw::Ellipse(image, X(r.x0 + 90), cy, 2.2 * s * 1.3, 1.42 * s, {214, 182, 100});
            DrawerSign(image, d.name, X(r.x0 + 90), cy, s);
            draw::Line(image, cx - X(44), cy, cx + X(44), cy, std::max(2.0, Y(10)), {214, 182, 100});
        }
    }
    WayBack(image, sx, sy, 650, {104, 64, 40});
    return image;
}

// ---- The house at dusk: the sky darkening above the hills, the house with its lit windows, a
// tree and the moon. At dawn (the ending's picture) the same house under a morning sky, the sun
// rising where the moon stood, its door open on the light inside.

Image DrawHouse(int width, int height, bool dawn)
{
    Image image = BlackPicture(width, height);
    const double sx = width / W, sy = height / H;
    auto X = [&](double x) { return x * sx; };
    auto Y = [&](double y) { return y * sy; };
    const Colour skyTop = dawn ? Colour{120, 170, 220} : Colour{20, 24, 70};
    const Colour skyLow = dawn ? Colour{250, 200, 140} : Colour{230, 130, 70};
    // The sky above, the low light only over the hills.
    for (int y = 0; y < height; ++y)
        Fill(image, 0, y, width, y + 1, Mix(skyTop, skyLow, int(std::clamp((y - Y(260)) / Y(300) * 100.0, 0.0, 100.0))));
    if (dawn)
        draw::Disc(image, X(820), Y(300), X(60), {255, 226, 120});
    else
    {
        draw::Disc(image, X(820), Y(140), X(46), {240, 236, 210});
        draw::Disc(image, X(842), Y(126), X(42), Mix(skyTop, skyLow, 22));
    }
    draw::Paint(image, 0, int(Y(420)), width, height,
                [&](double x, double y) { return y > Y(560 - 60 * std::sin(x / sx * 0.006) - 30 * std::sin(x / sx * 0.017)); },
                dawn ? Colour{70, 110, 60} : Colour{30, 44, 34});
    // The house: its walls, the roof and the chimney, the door and four windows, two of them lit.
    const Colour wall = dawn ? Colour{120, 100, 96} : Colour{58, 48, 52}, roof = dawn ? Colour{90, 60, 56} : Colour{40, 30, 36};
    const Colour lit = {250, 210, 110};
    Fill(image, int(X(300)), int(Y(360)), int(X(700)), int(Y(640)), wall);
    draw::Polygon(image, {{X(270), Y(370)}, {X(500), Y(210)}, {X(730), Y(370)}}, roof);
    Fill(image, int(X(600)), int(Y(230)), int(X(640)), int(Y(320)), roof);
    Fill(image, int(X(470)), int(Y(520)), int(X(530)), int(Y(640)), dawn ? lit : Colour{30, 24, 24});
    if (dawn)
        Fill(image, int(X(470)), int(Y(520)), int(X(482)), int(Y(640)), {70, 44, 30});
    const struct
    {
        double x, y;
        bool lit;
    } windows[] = {{350, 410, true}, {590, 410, false}, {350, 530, false}, {590, 530, true}};
    for (const auto& w : windows)
    {
        Fill(image, int(X(w.x)), int(Y(w.y)), int(X(w.x + 60)), int(Y(w.y + 60)), w.lit ? lit : Colour{28, 30, 44});
        Fill(image, int(X(w.x + 28)), int(Y(w.y)), int(X(w.x + 32)), int(Y(w.y + 60)), wall);
        Fill(image, int(X(w.x)), int(Y(w.y + 28)), int(X(w.x + 60)), int(Y(w.y + 32)), wall);
    }
    // The bare tree on the left.
    draw::Line(image, X(150), Y(640), X(160), Y(380), X(18), {24, 20, 20});
    for (int k = 0; k < 5; ++k)
    {
        const double y = 400 + k * 40, a = (k % 2 ? -1.0 : 1.0) * (0.6 + 0.1 * k);
        draw::Line(image, X(158), Y(y), X(158 + 110 * std::sin(a)), Y(y - 90 * std::cos(a)), X(7), {24, 20, 20});
    }
    return image;
}

Image House(int width, int height) { return DrawHouse(width, height, false); }

Image HouseAtDawn(int width, int height) { return DrawHouse(width, height, true); }

// The stairwell: the hall's face with the stairs up (and the vending machine before them), the
// window of the picture's shape over its right part, from the ceiling's edge to the floor.
Image Stairwell(int width, int height)
{
    const int size = std::max(width * 100 / 88 + 1, height * 100 / 66 + 1);
    const Image face = DrawRoomFace("hall", 5, size, false);
    Image image;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.channels = 3;
    image.pixels.resize(size_t(width) * size_t(height) * 3);
    const int x0 = size - width, y0 = size / 10;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* from = &face.pixels[(size_t(y0 + y) * face.width + size_t(x0 + x)) * face.channels];
            uint8_t* to = &image.pixels[(size_t(y) * size_t(width) + size_t(x)) * 3];
            to[0] = from[0], to[1] = from[1], to[2] = from[2];
        }
    return image;
}

struct FixedView
{
    Image (*draw)(int width, int height);
    const ViewZone* zones;
    size_t count;
};

const std::map<std::string, FixedView>& Views()
{
    static const std::map<std::string, FixedView> views = {
        {"desk", {Desk, kDeskZones, sizeof kDeskZones / sizeof kDeskZones[0]}},
        {"bench", {Bench, kBenchZones, sizeof kBenchZones / sizeof kBenchZones[0]}},
        {"cabinet", {Cabinet, kCabinetZones, sizeof kCabinetZones / sizeof kCabinetZones[0]}},
        {"house", {House, nullptr, 0}},
        {"dawn", {HouseAtDawn, nullptr, 0}},
        {"stairs", {Stairwell, nullptr, 0}},
    };
    return views;
}
} // namespace

bool IsFixedView(const std::string& name) { return Views().count(name) != 0; }

Image DrawFixedView(const std::string& name, int width, int height)
{
    const auto it = Views().find(name);
    if (it != Views().end())
        return it->second.draw(width, height);
    return BlackPicture(width, height);
}

std::vector<PlaceZone> FixedViewZones(const std::string& name)
{
    std::vector<PlaceZone> zones;
    const auto it = Views().find(name);
    if (it == Views().end())
        return zones;
    for (size_t k = 0; k < it->second.count; ++k)
    {
        const ViewZone& z = it->second.zones[k];
        zones.push_back({z.name, {{{z.r.x0, z.r.y0, 0}, {z.r.x1, z.r.y0, 0}, {z.r.x1, z.r.y1, 0}, {z.r.x0, z.r.y1, 0}}}});
    }
    return zones;
}
} // namespace datatool
