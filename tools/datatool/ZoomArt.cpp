// datatool zoom-art NAME OUT: the pictures of the sample's close-ups (the zoom views), laid out on
// the 1024 x 768 screen (a zoom view centres its picture on the screen, black around it). NAME is
// the data file's base name (any letter case):
//   PapierBrule.jpg       the hearth close up, 800 x 600: soot, firebricks, the ash heap and its
//                         embers
//   CA_lettre_brulee.SPR  the paper burning in it, eight frames of 360 x 240 drawn at (332, 170) of
//                         the screen: a written sheet that the fire eats from its lower right
//                         corner, the last frame the scrap that is left
//   LivresFormules.jpg    the uncle's bookcase close up, 1024 x 768 (the page's hot spots reach
//                         the screen's edges): where the hot spots of the shelf that the workshop
//                         opens lie, two books shown face out and four spines among plain books,
//                         each filling its spot, raised on a stand or a pile of books lying flat;
//                         jars on the middle shelf
//   LettreDechiree.jpg    the torn letter from the chest on the chest's boards, 800 x 600
// The pictures carry no words: what the player reads comes from the string table.
#include "tools/datatool/Datatool.h"
#include "tools/datatool/Images.h"

#include "platform/jpeg/Jpeg.h"
#include "platform/spr/SprWriter.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace datatool
{
namespace
{
const std::string COMMAND = "zoom-art";
constexpr int WIDTH = 1024, HEIGHT = 768;

using draw::Hash;
using draw::Mix;
using draw::Noise;
using draw::Scale;

Image Canvas(int width, int height, Colour fill)
{
    Image image;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.channels = 3;
    image.pixels.assign(size_t(width) * height * 3, 0);
    Fill(image, 0, 0, width, height, fill);
    return image;
}

// Every pixel from the function of its centre.
template <typename F>
void Shade(Image& image, F colourAt)
{
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
        {
            const Colour c = colourAt(x + 0.5, y + 0.5);
            uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 3];
            p[0] = c.r, p[1] = c.g, p[2] = c.b;
        }
}

// Lines of handwriting: loops of ink along the rows, as a hand writes without the words.
void Handwriting(Image& image, double x0, double y0, double x1, double rows, double spacing, Colour ink, int seed)
{
    for (int row = 0; row < int(rows); ++row)
    {
        const double y = y0 + row * spacing;
        const double end = x1 - (row % 4 == 3 ? (x1 - x0) * 0.4 : 0.0);
        double x = x0 + (row == 0 ? 30 : 0);
        while (x < end)
        {
            // A word: a run of small loops, then a gap.
            const double length = 30 + 60 * Hash(row * 31 + int(x), seed);
            for (double t = 0; t < length && x + t < end; t += 1.0)
            {
                const double a = (x + t) * 0.55 + seed;
                const double h = 5.0 + 3.0 * Hash(int((x + t) / 7), row + seed);
                draw::Line(image, x + t, y + h * std::sin(a), x + t + 1.0, y + h * std::sin(a + 0.55), 2.2, ink, 0.8);
            }
            x += length + 14;
        }
    }
}

// The middle of a screen-sized picture, as the page shows a picture of that size centred.
Image Centre(const Image& screen, int width, int height)
{
    Image image = Canvas(width, height, {0, 0, 0});
    const int left = (int(screen.width) - width) / 2, top = (int(screen.height) - height) / 2;
    for (int y = 0; y < height; ++y)
        std::copy_n(&screen.pixels[(size_t(y + top) * screen.width + left) * 3], size_t(width) * 3,
                    &image.pixels[size_t(y) * width * 3]);
    return image;
}

constexpr int DOCUMENT_WIDTH = 800, DOCUMENT_HEIGHT = 600;

// ---- The burnt paper.

Image Hearth()
{
    Image image = Canvas(WIDTH, HEIGHT, {20, 16, 14});
    Shade(image, [](double x, double y) {
        // The firebricks at the back, the hearth's floor below a line.
        if (y < 520)
        {
            const int row = int(y / 46);
            const double shift = (row % 2) * 60;
            const int column = int((x + shift) / 120);
            const double fx = std::fmod(x + shift, 120.0), fy = std::fmod(y, 46.0);
            Colour c = Scale({92, 44, 30}, 0.7 + 0.3 * Hash(row, column) + 0.15 * (Noise(x * 0.05, y * 0.05) - 0.5));
            if (fx < 5 || fy < 5)
                c = {40, 30, 26};
            // Soot, darkest in the middle.
            const double soot = std::exp(-((x - 512) * (x - 512) / 90000.0 + (y - 520) * (y - 520) / 60000.0));
            return Scale(c, 1.0 - 0.8 * soot);
        }
        Colour c = Scale({70, 60, 56}, 0.8 + 0.3 * Noise(x * 0.03, y * 0.08));
        return c;
    });
    // The ash heap and its embers.
    draw::Paint(image, 0, 400, WIDTH, HEIGHT,
                [](double x, double y) {
                    const double top = 560 - 150 * std::exp(-(x - 512) * (x - 512) / 110000.0) - 20 * Noise(x * 0.02, 1.0);
                    return y > top;
                },
                {130, 126, 120});
    for (int k = 0; k < 260; ++k)
    {
        const double x = 120 + Hash(k, 7) * 780, y = 520 + Hash(k, 8) * 230;
        const double heap = 560 - 150 * std::exp(-(x - 512) * (x - 512) / 110000.0);
        if (y < heap + 10)
            continue;
        if (k % 5 == 0)
            draw::Disc(image, x, y, 3 + 4 * Hash(k, 9), {240, 120, 40}, 0.8);
        else
            draw::Disc(image, x, y, 4 + 8 * Hash(k, 9), Scale({150, 146, 140}, 0.7 + 0.5 * Hash(k, 10)), 0.7);
    }
    // The firedogs either side.
    for (double x : {150.0, 874.0})
    {
        Fill(image, int(x - 14), 380, int(x + 14), 700, {26, 24, 24});
        draw::Disc(image, x, 370, 26, {30, 28, 28});
    }
    return image;
}

constexpr int PAPER_W = 360, PAPER_H = 240, PAPER_X = 332, PAPER_Y = 170, BURN_FRAMES = 8;

// Frame k of the burning paper: the fire comes from the lower right corner and stops where the
// scrap of the last frame begins.
spr::Picture BurningPaper(int k)
{
    Image paper = Canvas(PAPER_W, PAPER_H, {236, 226, 200});
    Shade(paper, [](double x, double y) { return Scale({236, 226, 200}, 0.93 + 0.1 * Noise(x * 0.05, y * 0.05)); });
    Handwriting(paper, 30, 38, PAPER_W - 26, 7, 26, {50, 50, 90}, 3);
    spr::Picture picture;
    picture.width = PAPER_W;
    picture.height = PAPER_H;
    picture.pixels.resize(size_t(PAPER_W) * PAPER_H);
    const double front = 0.05 + 0.5 * k / double(BURN_FRAMES - 1);
    for (int y = 0; y < PAPER_H; ++y)
        for (int x = 0; x < PAPER_W; ++x)
        {
            // How far the pixel lies from the lower right corner (0) towards the upper left (1),
            // with a ragged edge; the sheet's own edges were already singed.
            const double burn = ((PAPER_W - x) / double(PAPER_W) + (PAPER_H - y) / double(PAPER_H)) / 2 +
                                0.06 * (Noise(x * 0.04, y * 0.04) - 0.5) + 0.02 * (Noise(x * 0.2, y * 0.2) - 0.5);
            const double edge = std::min({x, y, PAPER_W - 1 - x, PAPER_H - 1 - y}) + 6 * Noise(x * 0.1, y * 0.1);
            uint32_t pixel = 0;
            if (burn >= front && edge > 2)
            {
                const uint8_t* p = &paper.pixels[(size_t(y) * PAPER_W + x) * 3];
                Colour c = {p[0], p[1], p[2]};
                if (burn < front + 0.012)
                    c = {250, 140, 40}; // the glowing edge
                else if (burn < front + 0.03)
                    c = {40, 26, 18}; // char
                else if (burn < front + 0.08)
                    c = Mix(c, {120, 80, 40}, int(100 * (front + 0.08 - burn) / 0.05)); // scorched
                if (edge < 6)
                    c = Mix(c, {110, 80, 50}, 60);
                pixel = 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
            }
            picture.pixels[size_t(y) * PAPER_W + x] = pixel;
        }
    return picture;
}

// ---- The formula books.

struct Spot
{
    int x, y, w, h;
};
// The boards the books stand on (their tops), from the top shelf down.
constexpr int kShelves[3] = {200, 360, 520};
// The page's hot spots of the shelf table that the workshop opens, in pixels of the 1024 x 768
// layout, each with the board under it: two books shown face out and four spines. Each book fills
// its spot, from its top to its bottom, and stands on what brings it up from the board (a stand,
// a pile of books lying flat), so that the whole of it answers the pointer. The three volumes of
// the old book of formulas share their binding and their mark, as they share their title; the
// other books have bindings of their own.
struct Book
{
    Spot spot;
    int shelf;
    Colour binding;
    bool gilt;   // gilt bands (and, face out, a gilt frame)
    bool volume; // one of the old book's volumes, with its ringed mark
};
const Colour kOldBook = {25, 105, 105}, kSalts = {40, 70, 130}, kNotebook = {125, 72, 36}, kWaters = {110, 30, 30};
const Book kFaceOut[2] = {{{110, 141, 60, 52}, 200, kOldBook, true, true}, {{156, 252, 69, 52}, 360, kSalts, true, false}};
const Book kSpines[4] = {{{625, 104, 28, 41}, 200, kNotebook, false, false},
                         {{654, 104, 28, 41}, 200, kOldBook, true, true},
                         {{601, 406, 28, 41}, 520, kOldBook, true, true},
                         {{630, 406, 28, 41}, 520, kWaters, true, false}};
const Colour kGilt = {214, 182, 96};

const Colour kBookColours[] = {{140, 40, 40}, {40, 70, 130}, {50, 100, 60}, {150, 120, 50}, {90, 50, 100}, {150, 90, 50}, {60, 60, 70}};

// Books lying flat, one on the other, from the board up to `top`, from x0 to x1; their spines face
// the viewer, each with the light edge of its pages.
void Pile(Image& image, int x0, int x1, int top, int shelf, int seed)
{
    const Colour colours[] = {{60, 60, 70}, {150, 120, 50}, {90, 50, 100}, {170, 150, 110}};
    int y = shelf;
    for (int k = 0; y > top; ++k)
    {
        const int thickness = std::min(y - top, 11 + int(6 * Hash(k, seed)));
        const int shift = int(8 * Hash(seed, k)) - 4;
        const Colour c = colours[(k + seed) % 4];
        Fill(image, x0 + shift, y - thickness, x1 + shift, y, c);
        Fill(image, x0 + shift + 3, y - thickness + 2, x1 + shift - 3, y - thickness + 4, Scale(c, 1.4));
        Fill(image, x0 + shift, y - 1, x1 + shift, y, Scale(c, 0.6));
        y -= thickness;
    }
}

// Whether a plain spine from left to right on the shelf would stand in the book's place.
bool InPlaceOf(const Book& book, int shelf, int left, int right)
{
    return book.shelf == shelf && left < book.spot.x + book.spot.w + 4 && right > book.spot.x - 4;
}

// Plain spines standing on a shelf from x0 to x1 with their bottoms at the shelf, clear of the
// places of the books shown on that shelf.
void Spines(Image& image, int x0, int x1, int shelf, int seed)
{
    auto clear = [shelf](int left, int right) {
        for (const Book& book : kFaceOut)
            if (InPlaceOf(book, shelf, left, right))
                return false;
        for (const Book& book : kSpines)
            if (InPlaceOf(book, shelf, left, right))
                return false;
        return true;
    };
    int x = x0;
    for (int k = 0; x < x1; ++k)
    {
        const int w = 18 + int(22 * Hash(k, seed));
        const int h = 60 + int(60 * Hash(seed, k));
        const bool free = x + w <= x1 && clear(x, x + w);
        if (free)
        {
            const Colour c = kBookColours[int(Hash(k, seed + 1) * 7)];
            Fill(image, x, shelf - h, x + w - 2, shelf, c);
            Fill(image, x + 3, shelf - h + 12, x + w - 5, shelf - h + 16, Scale(c, 1.4));
        }
        x += free ? w : 4;
    }
}

Image Bookcase()
{
    Image image = Canvas(WIDTH, HEIGHT, {64, 40, 24});
    Shade(image, [](double x, double y) {
        return Scale({58, 36, 22}, 0.85 + 0.25 * Noise(x * 0.01, y * 0.2) + 0.06 * std::sin(y * 0.4 + 5 * Noise(x * 0.01, y * 0.02)));
    });
    // The boards; the case's sides.
    for (int shelf : kShelves)
    {
        Fill(image, 0, shelf, WIDTH, shelf + 22, {120, 80, 46});
        Fill(image, 0, shelf + 22, WIDTH, shelf + 30, {40, 26, 16});
    }
    Fill(image, 0, 0, 40, HEIGHT, {100, 66, 38});
    Fill(image, WIDTH - 40, 0, WIDTH, HEIGHT, {100, 66, 38});
    // The top shelf and the lowest one: plain spines round the books of the hot spots.
    Spines(image, 44, WIDTH - 44, kShelves[0], 5);
    Spines(image, 44, WIDTH - 44, kShelves[2], 9);
    // The middle shelf: a few plain spines on the left, jars on the right.
    Spines(image, 44, 500, kShelves[1], 7);
    for (int k = 0; k < 4; ++k)
    {
        const double x = 540 + k * 110 + 20 * Hash(k, 3), h = 60 + 40 * Hash(k, 4);
        const Colour glass = Mix(kBookColours[k % 7], {200, 220, 220}, 60);
        Fill(image, int(x), int(kShelves[1] - h), int(x + 60), kShelves[1], glass);
        Fill(image, int(x - 4), int(kShelves[1] - h - 12), int(x + 64), int(kShelves[1] - h), {90, 70, 50});
        Fill(image, int(x + 8), int(kShelves[1] - h + 10), int(x + 16), kShelves[1] - 10, Mix(glass, {255, 255, 255}, 50));
    }
    // The books shown face out, each on what brings its cover's bottom to its spot's: the first on
    // a low stand, the second on a pile.
    for (int i = 0; i < 2; ++i)
    {
        const Book& book = kFaceOut[i];
        const Spot& s = book.spot;
        const int bottom = s.y + s.h;
        if (i == 0)
        {
            Fill(image, s.x - 4, bottom, s.x + s.w + 8, book.shelf, {90, 60, 34});
            Fill(image, s.x - 4, bottom, s.x + s.w + 8, bottom + 2, {130, 92, 56});
        }
        else
            Pile(image, s.x - 6, s.x + s.w + 10, bottom, book.shelf, 3);
        // The book leans back a little: its shadow on the wall behind, its cover the whole spot.
        Fill(image, s.x + 6, s.y + 6, s.x + s.w + 6, bottom, {30, 20, 12});
        Fill(image, s.x, s.y, s.x + s.w, bottom, book.binding);
        draw::Frame(image, s.x + 6, s.y + 6, s.x + s.w - 6, bottom - 6, 3, kGilt);
        const double cx = s.x + s.w / 2.0, cy = s.y + s.h / 2.0;
        if (book.volume)
        {
            draw::Disc(image, cx, cy, 12, kGilt);
            draw::Disc(image, cx, cy, 7, book.binding);
        }
        else
            draw::Polygon(image, {{cx, cy - 14}, {cx + 13, cy + 9}, {cx - 13, cy + 9}}, kGilt);
    }
    // The spines, each pair on a pile of its own: the volumes of the old book with the same gilt
    // bands and mark as its cover, the waters' with bands only, the notebook with its paper label.
    for (int pair = 0; pair < 2; ++pair)
    {
        const Spot& first = kSpines[2 * pair].spot;
        const Spot& second = kSpines[2 * pair + 1].spot;
        Pile(image, first.x - 6, second.x + second.w + 6, first.y + first.h, kSpines[2 * pair].shelf, 5 + pair);
    }
    for (const Book& book : kSpines)
    {
        const Spot& s = book.spot;
        const int bottom = s.y + s.h;
        Fill(image, s.x, s.y, s.x + s.w - 2, bottom, book.binding);
        if (!book.gilt)
        {
            // The notebook's paper label, a line written on it.
            Fill(image, s.x + 4, s.y + 8, s.x + s.w - 6, s.y + 24, {225, 212, 180});
            Fill(image, s.x + 7, s.y + 15, s.x + s.w - 9, s.y + 17, {70, 50, 40});
            continue;
        }
        for (int band : {s.y + 5, s.y + 10, bottom - 9})
            Fill(image, s.x + 3, band, s.x + s.w - 5, band + 3, kGilt);
        if (book.volume)
        {
            draw::Disc(image, s.x + s.w / 2.0 - 1, s.y + s.h / 2.0 + 1, 6, kGilt);
            draw::Disc(image, s.x + s.w / 2.0 - 1, s.y + s.h / 2.0 + 1, 3, book.binding);
        }
    }
    // Below the shelves: closed doors.
    for (int door = 0; door < 2; ++door)
    {
        const int x0 = 40 + door * 472;
        Fill(image, x0 + 4, 562, x0 + 468, HEIGHT, {110, 72, 42});
        draw::Frame(image, x0 + 24, 580, x0 + 448, HEIGHT + 10, 6, {80, 50, 30});
        draw::Disc(image, door ? x0 + 30 : x0 + 440, 670, 8, {214, 182, 96});
    }
    return image;
}

// ---- The torn letter.

Image TornLetter()
{
    Image image = Canvas(WIDTH, HEIGHT, {0, 0, 0});
    Shade(image, [](double x, double y) {
        const int board = int(y / 128);
        return Scale({110, 70, 40}, 0.8 + 0.2 * Hash(board, 5) + 0.08 * std::sin(y * 0.3 + 6 * Noise(x * 0.01, y * 0.03)) -
                                        (std::fmod(y, 128.0) < 4 ? 0.4 : 0.0));
    });
    // The sheet, its lower edge torn away in a jagged line; its shadow first.
    auto torn = [](double x) { return 560 + 40 * std::sin(x * 0.03) + 30 * (Noise(x * 0.08, 2.0) - 0.5) + 20 * (Hash(int(x / 9), 3) - 0.5); };
    draw::Paint(image, 230, 90, 810, 640, [&](double x, double y) { return x > 240 && x < 808 && y > 100 && y < torn(x - 8) + 8; },
                {30, 20, 12}, 0.5);
    draw::Paint(image, 220, 80, 800, 630, [&](double x, double y) { return x > 232 && x < 796 && y > 92 && y < torn(x); },
                {238, 230, 208});
    // The writing stops above the tear's highest point.
    Handwriting(image, 280, 150, 760, 11, 30, {40, 40, 80}, 11);
    return image;
}

int ZoomArt(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return Usage(COMMAND);
    const std::string& name = args[0];
    std::vector<uint8_t> bytes;
    auto jpeg = [&](const Image& image) {
        return JpegEncode(image.pixels.data(), int(image.width), int(image.height), int(image.width) * 3, JPEG_COLOR_RGB, 90,
                          bytes);
    };
    if (strcasecmp(name.c_str(), "PapierBrule.jpg") == 0)
    {
        if (!jpeg(Centre(Hearth(), DOCUMENT_WIDTH, DOCUMENT_HEIGHT)))
            return Fail(COMMAND, "cannot encode " + name);
    }
    else if (strcasecmp(name.c_str(), "LivresFormules.jpg") == 0)
    {
        if (!jpeg(Bookcase()))
            return Fail(COMMAND, "cannot encode " + name);
    }
    else if (strcasecmp(name.c_str(), "LettreDechiree.jpg") == 0)
    {
        if (!jpeg(Centre(TornLetter(), DOCUMENT_WIDTH, DOCUMENT_HEIGHT)))
            return Fail(COMMAND, "cannot encode " + name);
    }
    else if (strcasecmp(name.c_str(), "CA_lettre_brulee.SPR") == 0)
    {
        std::vector<spr::SheetFrameSource> frames;
        for (int k = 0; k < BURN_FRAMES; ++k)
            frames.push_back({BurningPaper(k), int16_t(PAPER_X), int16_t(PAPER_Y)});
        std::string why;
        bytes = spr::WriteSheet(frames, &why);
        if (bytes.empty())
            return Fail(COMMAND, why);
    }
    else
        return Fail(COMMAND, "no picture named '" + name + "'");
    if (!WriteWholeFile(args[1], bytes.data(), bytes.size()))
        return Fail(COMMAND, CannotWrite(args[1]));
    return 0;
}

const Register kZoomArt("zoom-art",
                        "NAME OUT   a close-up's picture (PapierBrule.jpg, LivresFormules.jpg, LettreDechiree.jpg) or "
                        "the burning paper's sheet (CA_lettre_brulee.SPR)",
                        ZoomArt);
} // namespace
} // namespace datatool
