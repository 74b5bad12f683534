// datatool atelier-art: the pictures of the workshop screen and of the objects the sample's
// workshop room holds, drawn from flat shapes and the 8 x 16 bitmap font; the words on the
// background and the marks are those of the listing given with --strings (those
// pictures are made once per language), the objects carry none.
//   atelier-art FILE OUT [--strings LISTING]      FILE is the data file's base name (any letter case)
//   atelier-art FILE OUT X,Y                      an object's sheet as one frame drawn at (X, Y) of a fixed view
// The background "I_Atelier.jpg" is a 1024 x 768 JPEG (PPM when OUT ends in ".ppm") on which the page's
// layout shows (tabs, cells, the combining slots, the arrival pile, the avatar, marks, key and buttons); the
// page's sprites are drawn at the size the layout gives them on the 1024 x 768 screen the sample plays on,
// every frame centred on its point:
//   I_atelier_onglets.spr           the twelve tabs, frame 2k selected and 2k+1 not
//   I_atelier_bouton1..5.SPR, I_atelier_auto.spr, I_atelier_const_haut.SPR,
//   I_atelier_const_bas.SPR, I_Atelier_objectif.SPR
//                                   buttons: normal, over, disabled, pressed
//   I_atelier_avatar.SPR            the avatar, five frames
//   I_atelier_clef.SPR              the emptying tool (a tipped beaker): at rest, hovered
//   I_atelier_objectifs_cadre.SPR   the objectives' frame
//   I_atelier_volet.SPR             the shutter over the combining area, closed (frame 0) to
//                                   open (last frame)
//   I_Interrogation.spr             the question mark of an unknown slot
//   I_atelier_crane.SPR ...         the marks (crane, conque, flute, ivresse, legerete, vitesse,
//                                   vision_violette, vision_verte)
//   c_atelier.spr                   the carrying cursor, its point in the middle
//   O_<object>.SPR                  an object of the workshop: normal, dimmed (lower in the
//                                   arrival pile), hovered
// An object's sheet for a fixed view (the X,Y form) is drawn for the bench's 640 x 480 picture:
// 640 / 1024 of the size it has in the workshop.
#include "tools/datatool/ArtWords.h"
#include "tools/datatool/Datatool.h"
#include "tools/datatool/Images.h"

#include "platform/jpeg/Jpeg.h"
#include "platform/spr/SprWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <strings.h>
#include <vector>

namespace datatool
{
namespace
{
const std::string COMMAND = "atelier-art";
constexpr int SCREEN_WIDTH = 1024, SCREEN_HEIGHT = 768;

constexpr Colour KEY = {255, 0, 255};
const Colour INK = {25, 20, 15}, PAPER = {235, 225, 200}, BRASS = {196, 160, 70}, WOOD = {96, 64, 40},
             DARK_WOOD = {60, 40, 26}, STEEL = {150, 155, 165};

Colour Mix(Colour a, Colour b, int percentOfB)
{
    auto m = [&](uint8_t x, uint8_t y) { return uint8_t((x * (100 - percentOfB) + y * percentOfB) / 100); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// Drawing in pixels of the layout on a 3-channel picture; KEY pixels are transparent in a sprite.
struct Canvas
{
    Image image;
    Canvas(int width, int height, Colour background)
    {
        image.width = uint32_t(width);
        image.height = uint32_t(height);
        image.channels = 3;
        image.pixels.assign(size_t(width) * height * 3, 0);
        Fill(image, 0, 0, width, height, background);
    }
    int Width() const { return int(image.width); }
    int Height() const { return int(image.height); }
    void Rect(int x0, int y0, int x1, int y1, Colour c) { Fill(image, x0, y0, x1, y1, c); }
    void Frame(int x0, int y0, int x1, int y1, int t, Colour c)
    {
        Rect(x0, y0, x1, y0 + t, c);
        Rect(x0, y1 - t, x1, y1, c);
        Rect(x0, y0, x0 + t, y1, c);
        Rect(x1 - t, y0, x1, y1, c);
    }
    // A recess: a dark frame around a darker fill.
    void Well(int x, int y, int w, int h, Colour fill)
    {
        Rect(x - 3, y - 3, x + w + 3, y + h + 3, INK);
        Rect(x, y, x + w, y + h, fill);
    }
    void Shape(const std::function<bool(double x, double y)>& inside, Colour c)
    {
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x)
                if (inside(x + 0.5, y + 0.5))
                    Rect(x, y, x + 1, y + 1, c);
    }
    void Ellipse(double cx, double cy, double rx, double ry, Colour c)
    {
        Shape([=](double x, double y) { return (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) <= 1; },
              c);
    }
    void Disc(double cx, double cy, double r, Colour c) { Ellipse(cx, cy, r, r, c); }
    void Line(double ax, double ay, double bx, double by, double thickness, Colour c)
    {
        const double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
        Shape(
            [=](double x, double y) {
                const double t = length2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / length2, 0.0, 1.0) : 0.0;
                const double px = ax + t * dx - x, py = ay + t * dy - y;
                return px * px + py * py <= thickness * thickness / 4;
            },
            c);
    }
    void Label(const std::string& text, int cx, int top, int scale, Colour c) { Text(image, text.c_str(), cx, top, scale, c); }
    // A word of the language's listing, its cell `height` pixels high, no wider than maxWidth.
    void Words(PictureWordId id, int cx, int top, int height, Colour c, int maxWidth = 0)
    {
        DrawWords(image, PictureWord(id), cx, top, height, c, maxWidth);
    }
};

// The canvas as a sprite picture, KEY pixels transparent.
spr::Picture ToSprite(const Canvas& canvas)
{
    spr::Picture picture;
    picture.width = canvas.Width();
    picture.height = canvas.Height();
    picture.pixels.resize(size_t(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const uint8_t* p = &canvas.image.pixels[(size_t(y) * canvas.Width() + x) * 3];
            const bool clear = p[0] == KEY.r && p[1] == KEY.g && p[2] == KEY.b;
            picture.pixels[size_t(y) * picture.width + x] =
                clear ? 0u : 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    return picture;
}

// A frame centred on the sprite's point.
spr::SheetFrameSource Centred(const Canvas& canvas)
{
    spr::SheetFrameSource frame;
    frame.picture = ToSprite(canvas);
    frame.offsetX = int16_t(-(frame.picture.width / 2));
    frame.offsetY = int16_t(-(frame.picture.height / 2));
    return frame;
}

// ---- The page's sprites

// Tab k: a rounded label with its number, bright when selected.
std::vector<spr::SheetFrameSource> Tabs()
{
    std::vector<spr::SheetFrameSource> frames;
    for (int tab = 0; tab < 12; ++tab)
        for (int selected = 1; selected >= 0; --selected)
        {
            Canvas c(55, 38, KEY);
            const Colour face = selected ? Colour{230, 200, 120} : Colour{120, 95, 70};
            c.Rect(0, 4, 55, 38, INK);
            c.Rect(2, 6, 53, 38, face);
            c.Rect(6, 0, 49, 6, INK);
            c.Rect(8, 2, 47, 8, face);
            c.Label(std::to_string(tab + 1), 27, 12, 1, selected ? INK : PAPER);
            frames.push_back(Centred(c));
        }
    return frames;
}

// A button's four faces: normal, over, disabled, pressed; draw puts a symbol on it.
std::vector<spr::SheetFrameSource> Button(int w, int h, Colour face, const std::function<void(Canvas&, int, Colour)>& draw)
{
    std::vector<spr::SheetFrameSource> frames;
    const Colour faces[4] = {face, Mix(face, PAPER, 35), Mix(face, {128, 128, 128}, 75), Mix(face, INK, 40)};
    for (int f = 0; f < 4; ++f)
    {
        Canvas c(w, h, KEY);
        const int inset = f == 3 ? 2 : 0;
        c.Rect(0, 0, w, h, INK);
        c.Rect(2 + inset, 2 + inset, w - 2, h - 2, faces[f]);
        if (f != 3)
            c.Rect(2, 2, w - 2, 4, Mix(faces[f], PAPER, 50));
        if (draw)
            draw(c, inset, f == 2 ? Colour{110, 110, 110} : INK);
        frames.push_back(Centred(c));
    }
    return frames;
}

std::vector<spr::SheetFrameSource> Arrow(bool up)
{
    return Button(28, 28, BRASS, [up](Canvas& c, int inset, Colour ink) {
        const double cx = 14 + inset / 2.0, cy = 14 + inset / 2.0;
        c.Shape(
            [=](double x, double y) {
                const double t = up ? (y - (cy - 7)) / 14 : ((cy + 7) - y) / 14;
                return t >= 0 && t <= 1 && std::fabs(x - cx) <= 8 * t;
            },
            ink);
    });
}

// The player seen from the front; frame n tints the jacket (the avatar's looks 0 to 4).
std::vector<spr::SheetFrameSource> Avatar()
{
    const Colour jackets[5] = {{60, 90, 150}, {150, 60, 60}, {60, 130, 70}, {140, 110, 40}, {110, 70, 140}};
    std::vector<spr::SheetFrameSource> frames;
    for (const Colour& jacket : jackets)
    {
        Canvas c(100, 202, KEY);
        c.Disc(50, 40, 24, {230, 190, 150});
        c.Rect(28, 16, 72, 28, {90, 60, 30});
        c.Disc(42, 40, 3, INK);
        c.Disc(58, 40, 3, INK);
        c.Rect(22, 68, 78, 140, jacket);
        c.Rect(8, 72, 22, 130, jacket);
        c.Rect(78, 72, 92, 130, jacket);
        c.Rect(30, 140, 46, 198, {50, 50, 60});
        c.Rect(54, 140, 70, 198, {50, 50, 60});
        frames.push_back(Centred(c));
    }
    return frames;
}

// The emptying tool (the page's "key"): a beaker tipped over, its last drops falling.
std::vector<spr::SheetFrameSource> Key()
{
    std::vector<spr::SheetFrameSource> frames;
    for (int lit = 0; lit < 2; ++lit)
    {
        Canvas c(71, 71, KEY);
        const Colour glass = lit ? Colour{215, 240, 250} : Colour{160, 200, 215}, water = {60, 130, 220};
        // The beaker lies along a line going down to the right, its mouth at the lower right.
        const double angle = 0.6, ca = std::cos(angle), sa = std::sin(angle);
        auto along = [=](double x, double y, double& u, double& v) {
            u = (x - 30) * ca + (y - 26) * sa;
            v = -(x - 30) * sa + (y - 26) * ca;
        };
        c.Shape([&](double x, double y) { double u, v; along(x, y, u, v); return u >= -24 && u <= 20 && std::fabs(v) <= 14; }, INK);
        c.Shape([&](double x, double y) { double u, v; along(x, y, u, v); return u >= -21 && u <= 20 && std::fabs(v) <= 11; }, glass);
        // What is left inside has run to the mouth.
        c.Shape([&](double x, double y) { double u, v; along(x, y, u, v); return u >= 6 && u <= 20 && v >= 2 && v <= 11; }, water);
        // The mouth's lip, and the drops.
        c.Shape([&](double x, double y) { double u, v; along(x, y, u, v); return u >= 18 && u <= 23 && std::fabs(v) <= 16; }, INK);
        c.Disc(50, 52, 3.5, water);
        c.Disc(46, 62, 3, water);
        c.Disc(55, 64, 2.5, water);
        frames.push_back(Centred(c));
    }
    return frames;
}

std::vector<spr::SheetFrameSource> ObjectivesFrame()
{
    Canvas c(48, 48, KEY);
    c.Frame(0, 0, 48, 48, 4, BRASS);
    c.Frame(4, 4, 44, 44, 1, INK);
    return {Centred(c)};
}

// The shutter: slats over the combining area, rolled up a little more at each frame.
std::vector<spr::SheetFrameSource> Shutter()
{
    constexpr int FRAMES = 10, W = 664, H = 131;
    std::vector<spr::SheetFrameSource> frames;
    for (int f = 0; f < FRAMES; ++f)
    {
        Canvas c(W, H, KEY);
        const int bottom = H - H * f / (FRAMES - 1);
        for (int y = 0; y < bottom; y += 12)
        {
            c.Rect(0, y, W, std::min(bottom, y + 11), {110, 100, 90});
            c.Rect(0, std::min(bottom, y + 11), W, std::min(bottom, y + 12), INK);
        }
        // The bar at the shutter's foot goes up with it; rolled up whole, nothing of it stays.
        if (bottom > 0)
            c.Rect(0, std::max(0, bottom - 6), W, std::max(6, bottom), DARK_WOOD);
        frames.push_back(Centred(c));
    }
    return frames;
}

std::vector<spr::SheetFrameSource> Question()
{
    Canvas c(80, 80, KEY);
    c.Disc(40, 40, 36, {70, 60, 100});
    c.Disc(40, 40, 32, {110, 100, 160});
    c.Label("?", 40, 12, 4, PAPER);
    return {Centred(c)};
}

// A mark: a small badge of its colour with its initials.
std::vector<spr::SheetFrameSource> Mark(PictureWordId initials, Colour colour)
{
    Canvas c(40, 26, KEY);
    c.Rect(0, 0, 40, 26, INK);
    c.Rect(2, 2, 38, 24, colour);
    c.Words(initials, 20, 4, 18, PAPER, 34);
    return {Centred(c)};
}

// The carrying cursor: a closed hand, its point in the middle.
std::vector<spr::SheetFrameSource> CarryCursor()
{
    Canvas c(51, 51, KEY);
    c.Ellipse(25, 30, 16, 13, INK);
    c.Ellipse(25, 30, 13, 10, {240, 210, 170});
    for (int finger = 0; finger < 4; ++finger)
    {
        c.Disc(14 + finger * 7.5, 17, 5, INK);
        c.Disc(14 + finger * 7.5, 17, 3.5, {240, 210, 170});
    }
    return {Centred(c)};
}

// ---- The background

Canvas Background()
{
    Canvas c(SCREEN_WIDTH, SCREEN_HEIGHT, WOOD);
    for (int y = 0; y < SCREEN_HEIGHT; y += 24)
        c.Rect(0, y, SCREEN_WIDTH, y + 1, Mix(WOOD, INK, 25));
    // The left column: buttons, avatar, objectives, marks.
    c.Rect(8, 12, 134, 560, DARK_WOOD);
    c.Frame(8, 12, 134, 560, 3, BRASS);
    for (int y : {22, 62, 101, 140, 178})
        c.Well(18, y, 106, 38, Mix(DARK_WOOD, INK, 30));
    c.Well(22, 250, 100, 202, {50, 60, 80});
    for (int x : {18, 66})
        for (int y : {470, 516})
            c.Well(x, y, 40, 26, Mix(DARK_WOOD, INK, 40));
    c.Well(11, 412, 48, 48, Mix(DARK_WOOD, INK, 40));
    // The tab strip and the grid of the shown tab.
    c.Rect(165, 46, 868, 418, DARK_WOOD);
    c.Frame(165, 46, 868, 418, 3, BRASS);
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 3; ++y)
            c.Well(170 + 117 * x, 64 + 116 * y, 102, 102, {150, 120, 85});
    // The combining area: five slots with the signs between them, the key on its left and the
    // buttons that page the pending combinations on its right.
    c.Rect(140, 436, 906, 572, DARK_WOOD);
    c.Frame(140, 436, 906, 572, 3, BRASS);
    // Its name on a plate above its frame, clear of the shutter and of the slots.
    c.Rect(490, 419, 650, 437, DARK_WOOD);
    c.Frame(490, 419, 650, 437, 2, BRASS);
    c.Words(WORD_ASSEMBLY, 570, 420, 16, PAPER, 150);
    for (int i = 0; i < 5; ++i)
        c.Well(240 + 128 * i, 460, 93, 95, {170, 150, 120});
    for (int i = 0; i < 4; ++i)
        c.Well(333 + 128 * i, 490, 35, 35, Mix(DARK_WOOD, INK, 30));
    c.Well(148, 470, 71, 71, Mix(DARK_WOOD, INK, 30));
    c.Well(855, 463, 28, 28, Mix(DARK_WOOD, INK, 30));
    c.Well(855, 527, 28, 28, Mix(DARK_WOOD, INK, 30));
    // The arrival pile and the button that stores it.
    c.Rect(890, 40, 1018, 284, DARK_WOOD);
    c.Frame(890, 40, 1018, 284, 3, BRASS);
    c.Words(WORD_ARRIVALS, 954, 44, 18, PAPER, 120);
    for (int n = 3; n >= 0; --n)
        c.Well(902, 72 + 15 * n, 105, 105, Mix({150, 120, 85}, INK, 10 * n));
    c.Well(899, 232, 106, 38, Mix(DARK_WOOD, INK, 30));
    // Under the left column.
    c.Words(WORD_WORKSHOP, 70, 562, 26, PAPER, 130);
    // The rack on the right where the display's gauges and counters show (the water can's
    // gauge, the money): two recesses of their panels' size against the screen's edge.
    c.Rect(910, 288, SCREEN_WIDTH, 590, DARK_WOOD);
    c.Frame(910, 288, SCREEN_WIDTH + 3, 590, 3, BRASS);
    for (int y : {296, 442})
        c.Well(919, y, SCREEN_WIDTH - 919, 139, Mix(DARK_WOOD, INK, 50));
    // The band below, where the in-game text area shows the object's text, and the recess of the
    // QI counter at its left.
    c.Rect(0, 590, SCREEN_WIDTH, SCREEN_HEIGHT, Mix(WOOD, INK, 35));
    c.Rect(0, 588, SCREEN_WIDTH, 591, BRASS);
    c.Well(11, 601, 102, 128, Mix(DARK_WOOD, INK, 50));
    return c;
}

// ---- The objects

struct ObjectArt
{
    const char* name;
    const char* label; // a short name written on the picture
    std::function<void(Canvas&)> draw;
};

void Strap(Canvas& c, int length)
{
    const int x0 = 45 - length / 2;
    c.Rect(x0, 38, x0 + length, 52, {120, 72, 35});
    c.Frame(x0, 38, x0 + length, 52, 2, INK);
    c.Rect(x0 + 2, 41, x0 + 10, 49, STEEL);
}

void Pan(Canvas& c, Colour inside)
{
    c.Line(56, 45, 86, 30, 7, INK);
    c.Ellipse(36, 48, 30, 22, {90, 95, 105});
    c.Ellipse(36, 46, 24, 16, inside);
}

void Fruit(Canvas& c, Colour skin)
{
    c.Disc(45, 50, 26, skin);
    c.Disc(37, 42, 7, Mix(skin, PAPER, 50));
    c.Line(45, 24, 52, 12, 4, {60, 110, 40});
}

void Can(Canvas& c, Colour body)
{
    c.Rect(24, 20, 66, 80, INK);
    c.Rect(27, 23, 63, 77, body);
    c.Rect(36, 12, 54, 22, STEEL);
}

// The acid's warning: a drop falling on a bar that it eats, in a white diamond.
void AcidSign(Canvas& c)
{
    c.Shape([](double x, double y) { return std::fabs(x - 45) + std::fabs(y - 48) <= 16; }, INK);
    c.Shape([](double x, double y) { return std::fabs(x - 45) + std::fabs(y - 48) <= 13; }, PAPER);
    c.Disc(45, 45, 3.5, INK);
    c.Shape([](double x, double y) { return y >= 37 && y <= 45 && std::fabs(x - 45) <= (y - 37) * 0.45; }, INK);
    c.Rect(37, 52, 53, 55, INK);
    c.Rect(41, 55, 44, 57, INK);
    c.Rect(47, 55, 49, 58, INK);
}

void Cotton(Canvas& c, Colour puff)
{
    for (auto d : {std::array<double, 3>{32, 50, 16}, {52, 44, 18}, {44, 60, 15}, {62, 58, 13}})
        c.Disc(d[0], d[1], d[2], puff);
}

const std::vector<ObjectArt>& Objects()
{
    static const std::vector<ObjectArt> objects = {
        {"SangleCourte", "S", [](Canvas& c) { Strap(c, 36); }},
        {"SangleMoyenne", "M", [](Canvas& c) { Strap(c, 58); }},
        {"SangleLongue", "L", [](Canvas& c) { Strap(c, 84); }},
        {"Casserole", "", [](Canvas& c) { Pan(c, {60, 62, 70}); }},
        {"FruitDeGladiata", "G", [](Canvas& c) { Fruit(c, {200, 50, 40}); }},
        {"FruitDeVoracia", "V", [](Canvas& c) { Fruit(c, {120, 50, 150}); }},
        {"MelangeGladiataVoracia", "", [](Canvas& c) { Pan(c, {170, 50, 110}); }},
        {"BidonDAcide", "",
         [](Canvas& c) {
             Can(c, {90, 190, 70});
             AcidSign(c);
         }},
        {"BidonVide", "",
         [](Canvas& c) {
             // Open, without its cap: a dark mouth at the top, nothing inside.
             Can(c, {170, 170, 170});
             c.Rect(38, 14, 52, 20, INK);
         }},
        {"CotonLunaire", "", [](Canvas& c) { Cotton(c, {240, 240, 250}); }},
        {"Fulmicoton", "", [](Canvas& c) { Cotton(c, {240, 150, 60}); }},
        {"TonneletDePoudre", "",
         [](Canvas& c) {
             c.Ellipse(45, 48, 28, 32, INK);
             c.Ellipse(45, 48, 25, 29, {140, 90, 45});
             c.Rect(18, 30, 72, 34, STEEL);
             c.Rect(18, 62, 72, 66, STEEL);
             // Its fuse, and the black grains that run out of its bung.
             c.Line(45, 16, 58, 6, 3, {200, 190, 160});
             c.Disc(59, 5, 3, {250, 170, 40});
             c.Disc(45, 48, 5, INK);
             for (int grain = 0; grain < 7; ++grain)
                 c.Disc(38 + grain * 3, 80 + (grain % 3), 2, {30, 30, 30});
         }},
        {"BarreDeFer", "", [](Canvas& c) {
             c.Line(14, 76, 76, 14, 10, STEEL);
             c.Line(14, 76, 76, 14, 3, PAPER);
         }},
        {"PoudreAFusil", "",
         [](Canvas& c) {
             c.Ellipse(45, 62, 34, 16, {40, 40, 40});
             c.Ellipse(45, 52, 22, 14, {60, 60, 60});
         }},
        {"Plume", "",
         [](Canvas& c) {
             c.Line(20, 80, 70, 12, 3, INK);
             for (int i = 0; i < 6; ++i)
                 c.Ellipse(56 - i * 6, 28 + i * 9, 12, 5, {235, 235, 240});
         }},
        {"Caillou", "",
         [](Canvas& c) {
             c.Ellipse(45, 52, 30, 20, {110, 105, 100});
             c.Ellipse(38, 46, 10, 6, {150, 145, 140});
         }},
    };
    return objects;
}

// The object on a 90 x 90 picture: frame 0 as it is, 1 dimmed, 2 in a lit frame.
Canvas ObjectPicture(const ObjectArt& object, int frame)
{
    Canvas c(90, 90, KEY);
    object.draw(c);
    // The letter on a dark badge of its own, so that it reads on any page.
    if (*object.label)
    {
        c.Rect(71, 1, 89, 20, INK);
        c.Label(object.label, 80, 3, 1, PAPER);
    }
    if (frame == 1)
        for (size_t i = 0; i < c.image.pixels.size(); i += 3)
        {
            uint8_t* p = &c.image.pixels[i];
            if (!(p[0] == KEY.r && p[1] == KEY.g && p[2] == KEY.b))
                p[0] = uint8_t(p[0] / 2), p[1] = uint8_t(p[1] / 2), p[2] = uint8_t(p[2] / 2);
        }
    if (frame == 2)
        c.Frame(0, 0, 90, 90, 3, {250, 220, 90});
    return c;
}

const ObjectArt* FindObject(const std::string& file)
{
    for (const ObjectArt& object : Objects())
        if (strcasecmp(("O_" + std::string(object.name) + ".SPR").c_str(), file.c_str()) == 0)
            return &object;
    return nullptr;
}

// ---- Files

using Sheet = std::function<std::vector<spr::SheetFrameSource>()>;

struct Entry
{
    const char* name;
    Sheet sheet;
};

std::vector<spr::SheetFrameSource> MenuButton() { return Button(106, 38, {150, 110, 60}, nullptr); }

const std::vector<Entry>& Entries()
{
    static const std::vector<Entry> entries = {
        {"I_atelier_onglets.spr", Tabs},
        {"I_atelier_bouton1.SPR", MenuButton},
        {"I_atelier_bouton2.SPR", MenuButton},
        {"I_atelier_bouton3.SPR", MenuButton},
        {"I_atelier_bouton4.SPR", MenuButton},
        {"I_atelier_bouton5.SPR", MenuButton},
        {"I_atelier_auto.spr", [] { return Button(106, 38, {90, 120, 80}, nullptr); }},
        {"I_atelier_const_haut.SPR", [] { return Arrow(true); }},
        {"I_atelier_const_bas.SPR", [] { return Arrow(false); }},
        {"I_Atelier_objectif.SPR", [] { return Button(32, 32, {120, 100, 150}, nullptr); }},
        {"I_atelier_avatar.SPR", Avatar},
        {"I_atelier_clef.SPR", Key},
        {"I_atelier_objectifs_cadre.SPR", ObjectivesFrame},
        {"I_atelier_volet.SPR", Shutter},
        {"I_Interrogation.spr", Question},
        {"I_atelier_crane.SPR", [] { return Mark(WORD_MARK_SKULL, {150, 150, 140}); }},
        {"I_atelier_conque.SPR", [] { return Mark(WORD_MARK_CONCH, {220, 150, 160}); }},
        {"I_atelier_flute.SPR", [] { return Mark(WORD_MARK_FLUTE, {160, 120, 60}); }},
        {"I_atelier_ivresse.SPR", [] { return Mark(WORD_MARK_DRUNK, {150, 40, 70}); }},
        {"I_atelier_legerete.SPR", [] { return Mark(WORD_MARK_LIGHT, {120, 180, 220}); }},
        {"I_atelier_vitesse.SPR", [] { return Mark(WORD_MARK_SPEED, {220, 180, 40}); }},
        {"I_atelier_vision_violette.SPR", [] { return Mark(WORD_MARK_VIOLET, {130, 60, 170}); }},
        {"I_atelier_vision_verte.SPR", [] { return Mark(WORD_MARK_GREEN, {60, 160, 70}); }},
        {"c_atelier.spr", CarryCursor},
    };
    return entries;
}

bool ParsePlace(const std::string& text, int& x, int& y)
{
    char end = 0;
    return std::sscanf(text.c_str(), "%d,%d%c", &x, &y, &end) == 2 && x >= -32768 && x < 32768 && y >= -32768 &&
           y < 32768;
}

int AtelierArt(const std::vector<std::string>& given)
{
    std::vector<std::string> args = given;
    std::string error;
    if (!TakePictureWords(args, error))
        return Fail(COMMAND, error);
    if (args.size() != 2 && args.size() != 3)
        return Usage(COMMAND);
    const std::string& file = args[0];
    std::vector<unsigned char> bytes;
    std::vector<spr::SheetFrameSource> frames;
    if (args.size() == 3)
    {
        int x = 0, y = 0;
        const ObjectArt* object = FindObject(file);
        if (!object)
            return Fail(COMMAND, "no object picture named '" + file + "'");
        if (!ParsePlace(args[2], x, y))
            return BadOption(COMMAND, "X,Y", args[2]);
        frames.push_back({ToSprite(ObjectPicture(*object, 0)), int16_t(x), int16_t(y)});
    }
    else if (strcasecmp(file.c_str(), "I_Atelier.jpg") == 0)
    {
        if (!EncodeStill(args[1], Background().image, 90, bytes))
            return Fail(COMMAND, "cannot encode " + file);
    }
    else if (const ObjectArt* object = FindObject(file))
    {
        for (int frame = 0; frame < 3; ++frame)
            frames.push_back(Centred(ObjectPicture(*object, frame)));
    }
    else
    {
        for (const Entry& entry : Entries())
            if (strcasecmp(entry.name, file.c_str()) == 0)
                frames = entry.sheet();
        if (frames.empty())
            return Fail(COMMAND, "no picture named '" + file + "'");
    }
    if (!frames.empty())
    {
        std::string why;
        bytes = spr::WriteSheet(frames, &why);
        if (bytes.empty())
            return Fail(COMMAND, why);
    }
    if (!WriteWholeFile(args[1], bytes.data(), bytes.size()))
        return Fail(COMMAND, CannotWrite(args[1]));
    return 0;
}

const Register kAtelierArt("atelier-art",
                           "FILE OUT [X,Y] [--strings LISTING]   a workshop picture (.jpg background, .SPR sheet) by its "
                           "data name, with the words of the language's string listing; with X,Y an object's picture "
                           "placed on a fixed view",
                           AtelierArt);
} // namespace
} // namespace datatool
