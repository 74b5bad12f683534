// datatool comics-art: the panels of the sample's picture story, one picture per frame of its
// sprite sheet. Every frame is the whole strip's canvas (800 x 540, for the 1024 x 768 screen, clear of the caption area below it) holding only its own panel, a
// quarter of a two-by-two grid read left to right and top to bottom; the rest is transparent, so
// that the frames drawn one over another pile up into the page. Each panel has its own colour,
// a framed border and a simple picture, so that a screenshot tells them apart:
//   0  the attic at night, the chest closed       (dark blue)
//   1  the lid lifts, light comes out             (plum)
//   2  a brass key inside                         (teal)
//   3  a hand lifts the key out of the open chest (brown): the key was kept in the chest
#include "tools/datatool/Datatool.h"
#include "tools/datatool/Images.h"
#include "tools/datatool/SpriteArt.h"

#include <cstdlib>
#include <string>

namespace datatool
{
namespace
{
const std::string COMMAND = "comics-art";

constexpr int CANVAS_W = 800, CANVAS_H = 540;
constexpr int GUTTER = 10;
constexpr int PANEL_W = (CANVAS_W - 3 * GUTTER) / 2, PANEL_H = (CANVAS_H - 3 * GUTTER) / 2;
constexpr int PANELS = 4;

const Colour BACKGROUNDS[PANELS] = {{28, 36, 92}, {96, 40, 88}, {24, 104, 104}, {104, 70, 36}};
const Colour BORDER = {240, 232, 210};
const Colour WOOD = {150, 92, 40};
const Colour DARK_WOOD = {90, 52, 20};
const Colour GOLD = {236, 196, 64};
const Colour LIGHT = {252, 240, 170};
const Colour SKIN = {230, 190, 150};
const Colour SLEEVE = {160, 50, 44};

// The picture of panel n inside its rectangle (x, y, PANEL_W x PANEL_H).
void DrawPanel(Image& image, int n, int x, int y)
{
    Fill(image, x, y, x + PANEL_W, y + PANEL_H, BORDER);
    Fill(image, x + 4, y + 4, x + PANEL_W - 4, y + PANEL_H - 4, BACKGROUNDS[n]);
    const int cx = x + PANEL_W / 2, floor = y + PANEL_H - 40;
    switch (n)
    {
    case 0: // the closed chest
        Fill(image, cx - 78, floor - 78, cx + 78, floor, WOOD);
        Fill(image, cx - 78, floor - 86, cx + 78, floor - 70, DARK_WOOD);
        Fill(image, cx - 10, floor - 62, cx + 10, floor - 42, GOLD);
        break;
    case 1: // the lid up, light pouring out
        Fill(image, cx - 78, floor - 65, cx + 78, floor, WOOD);
        Fill(image, cx - 78, floor - 156, cx + 78, floor - 140, DARK_WOOD);
        Fill(image, cx - 65, floor - 135, cx + 65, floor - 65, LIGHT);
        break;
    case 2: // the key
        Fill(image, cx - 91, floor - 91, cx - 39, floor - 39, GOLD);
        Fill(image, cx - 75, floor - 75, cx - 55, floor - 55, BACKGROUNDS[n]);
        Fill(image, cx - 39, floor - 73, cx + 91, floor - 57, GOLD);
        Fill(image, cx + 52, floor - 57, cx + 65, floor - 36, GOLD);
        Fill(image, cx + 75, floor - 57, cx + 88, floor - 42, GOLD);
        break;
    default: // the open chest, and a hand from above lifting the key out of it
        // The lid thrown back, standing behind the box, the light of the second panel still glowing inside.
        Fill(image, cx - 78, floor - 125, cx + 78, floor - 65, DARK_WOOD);
        Fill(image, cx - 70, floor - 117, cx + 70, floor - 73, WOOD);
        Fill(image, cx - 78, floor - 65, cx + 78, floor, WOOD);
        Fill(image, cx - 70, floor - 69, cx + 70, floor - 60, LIGHT);
        // The key, its bow up, hanging from the fingers over the chest.
        draw::Disc(image, cx + 10, floor - 118, 17, GOLD);
        draw::Disc(image, cx + 10, floor - 118, 8, BACKGROUNDS[n]);
        Fill(image, cx + 5, floor - 103, cx + 15, floor - 48, GOLD);
        Fill(image, cx + 15, floor - 62, cx + 30, floor - 54, GOLD);
        Fill(image, cx + 15, floor - 76, cx + 26, floor - 69, GOLD);
        // The arm from the panel's top edge, the hand closed on the bow.
        Fill(image, cx - 6, y + 4, cx + 26, floor - 160, SLEEVE);
        draw::Ellipse(image, cx + 10, floor - 145, 19, 15, SKIN);
        Fill(image, cx + 2, floor - 138, cx + 18, floor - 128, SKIN);
        break;
    }
}

// Frame n of the sheet: the canvas with panel n only.
spr::Picture DrawComicsPanel(int n)
{
    Image image;
    image.width = CANVAS_W;
    image.height = CANVAS_H;
    image.channels = 3;
    image.pixels.assign(size_t(CANVAS_W) * CANVAS_H * 3, 0);
    const int x = GUTTER + (n % 2) * (PANEL_W + GUTTER), y = GUTTER + (n / 2) * (PANEL_H + GUTTER);
    DrawPanel(image, n, x, y);
    spr::Picture picture;
    picture.width = CANVAS_W;
    picture.height = CANVAS_H;
    picture.pixels.assign(size_t(CANVAS_W) * CANVAS_H, 0);
    for (int py = y; py < y + PANEL_H; ++py)
        for (int px = x; px < x + PANEL_W; ++px)
        {
            const uint8_t* p = &image.pixels[(size_t(py) * CANVAS_W + size_t(px)) * 3];
            picture.pixels[size_t(py) * CANVAS_W + size_t(px)] = 0xFF000000u | uint32_t(p[0]) << 16 |
                                                                  uint32_t(p[1]) << 8 | p[2];
        }
    return picture;
}

int ComicsArt(const std::vector<std::string>& args)
{
    if (args.size() != 3 || args[0] != "panel")
        return Usage(COMMAND);
    char* end = nullptr;
    const long n = std::strtol(args[1].c_str(), &end, 10);
    if (!end || *end || n < 0 || n >= PANELS)
        return Usage(COMMAND);
    std::string why;
    if (!WriteSpritePicture(args.back(), DrawComicsPanel(int(n)), why))
        return Fail(COMMAND, why);
    return 0;
}

const Register kComicsArt("comics-art", "panel N OUT.png (N 0 to 3)", ComicsArt);
} // namespace
} // namespace datatool
