// datatool puzzle-art: the pictures of the puzzle screens, drawn from flat shapes and the 8 x 16
// bitmap font for the 1024 x 768 screen the puzzle pages are laid out for. FILE is the data file's
// base name (any letter case); a ".jpg" name writes a 1024 x 768 JPEG background on which the
// page's layout shows (cells, buttons, labels), a ".SPR" name a sprite sheet:
//   E_Puzzle_robinet_w25.jpg, E_Puzzle_robinet_w26.jpg   the taps boards, with the plan of the
//                                                         taps that feed the pipe
//   E_Boutons_w25.SPR, E_Boutons_w26.SPR                  their 16 buttons, frame 2n released and
//                                                         2n+1 pressed, placed on cell n
//   PT_ideogrammes.jpg, PT_Boutons_w03.SPR                the ideogram grid and its 16 buttons
//   E_Puzzle_nez_w33.jpg                                  the lever door
//   E_manetteg01w33.SPR, E_manetted01w33.SPR              the left (G) and right (D) lever: frame
//                                                         0 at rest, 1 to 7 the pull and its return
//   E_Barre_puzzlew33.SPR                                 the bar, 36 frames: frame 5p at notch p
//   SC_puzzle_fond.jpg, SL_puzzle_fond.jpg                the keypad's two variants
//   SC_points_barre.SPR, SL_points_barre.SPR              the base-20 digits 0 to 19 (digit d:
//                                                         d div 5 bars under d mod 5 dots; 0 a
//                                                         shell), 56 x 50 around their point
//   SC_focus.SPR, SC_annuler.SPR, SC_valider.SPR,         the keypad's focus mark (frame 0 on the
//   SC_bouton01.SPR, SC_bouton05.SPR, SC_diode.SPR        twenties, 1 on the units), clear (its
//                                                         mark and word), submit, point and bar
//                                                         buttons (frame 0 released, 1 pressed),
//                                                         diode (0 right, 1 wrong)
//   PT_formes.jpg                                         the shapes panel
//   PT_Formes_w04.SPR, PT_Formes2_w04.SPR                 its ten shapes, plain and numbered (in
//                                                         base-20 digits): frame 2i released, 2i+1
//                                                         pressed, on slot i
//   PT_Diodes_rondes_w04.SPR                              the operation diodes, frame 4i + k under
//                                                         slot i (minus, plus, times, divide)
//   PT_Diodes_bleues_w04.SPR                              the four level lights, one a frame
//   PT_Volet_terre_w04.SPR                                the shutter, frame p at progress p (0-5)
//   SV_educateur_fond.jpg                                 the harmonic educator
//   SV_boutons_lunaires.SPR, SV_boutons_ideogrammes.SPR   its two keyboards: frame 3k + state on
//                                                         key k (idle, lit, solved)
//   SV_bouton_valider.SPR, SV_barre_etat.SPR              its restart button (a turning arrow over
//                                                         its word), its error gauge
//   SV_diode_blanche.SPR (off, on), SV_diode_bleue.SPR    its lights: white, the four level lights
//   (frame i light i), SV_diode_rouge.SPR,                (one a frame), failure, success
//   SV_diode_verte.SPR
//   SP_miroir.jpg                                         the control box: two dials, two plates
//   SP_Ai_G.SPR, SP_Ai_D.SPR                              its left and right needles, frame v at
//                                                         value v (0 to 10)
//   SP_FG_01.SPR, SP_FD_01.SPR, SP_FG_02.SPR,             its arrows lowering (G) and raising (D)
//   SP_FD_02.SPR                                          the left (1) and right (2) needle
//   SP_Lave.SPR, SP_Lumen.SPR                             its lava and lumen displays
//   SP_LL.SPR                                             its beam: frame 0 dim, 1 lit
//   vue_temple01.jpg                                      the temple seen through the telescope,
//                                                         its steles giving the control box's
//                                                         needles
//   E_B1E1025040.SPR                                      the figure before it, 8 frames of a wave
//   E_Porteouverte_w40.SPR                                its door open
//   SL_balance.jpg, SL_annuler.SPR, SL_bouton.SPR,        the scale: cells, counter, pans; its
//   SL_ecran.SPR                                          restart (as the educator's) and weigh
//                                                         buttons, its screen (0
//                                                         dark, 1 right heavier, 2 left heavier,
//                                                         3 balanced), around their point
//   L_Isotopeleger_N.spr, _V.spr, _X.spr                  an isotope undecided, found, excluded
//                                                         (0 plain, 1 lit, 2 hovered), around
//                                                         its point
//   SL_isotope_0k_G_.SPR, SL_isotope_0k_D_.SPR            an isotope on the left or right pan, k
//                                                         from 4 (the first put on) to 1, unplaced
//   I_Distributeur.jpg, I_distributeur_Onglets.SPR        the vending machine and its 12 tabs
//                                                         (frame 2i shown, 2i+1 not), placed
//   O_Corde.SPR, O_Lampe.SPR, O_Loupe.SPR                 its goods: 0 plain, 1 greyed, 2 lit,
//                                                         around their point (the cells of the
//                                                         machine and of the workshop centre them)
// Sprites that the pages place by their sheets carry their places on the 1024 x 768 screen as
// frame offsets; those that a widget sets in its middle are drawn around their point.
#include "tools/datatool/ArtWords.h"
#include "tools/datatool/Datatool.h"
#include "tools/datatool/IdeogramArt.h"
#include "tools/datatool/Images.h"

#include "platform/jpeg/Jpeg.h"
#include "platform/spr/SprWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <strings.h>
#include <vector>

namespace datatool
{
namespace
{
const std::string COMMAND = "puzzle-art";
constexpr int SCREEN_WIDTH = 1024, SCREEN_HEIGHT = 768;
constexpr double PI = 3.14159265358979323846;

// Pixels of this colour are transparent in a sprite.
constexpr Colour KEY = {255, 0, 255};
const Colour INK = {25, 20, 15}, PAPER = {235, 225, 200}, BRASS = {196, 160, 70}, STEEL = {150, 155, 165};

// Drawing on a 3-channel picture, with the shapes the puzzles need.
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
    void Shape(const std::function<bool(double x, double y)>& inside, Colour c)
    {
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x)
                if (inside(x + 0.5, y + 0.5))
                    Rect(x, y, x + 1, y + 1, c);
    }
    void Disc(double cx, double cy, double r, Colour c)
    {
        Shape([=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, c);
    }
    // A line of the given thickness from (ax, ay) to (bx, by).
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
    void Label(const std::string& text, int cx, int top, int scale, Colour c)
    {
        Text(image, text.c_str(), cx, top, scale, c);
    }
    // Words of the language's listing, as high as the font's cell of the scale, no wider than maxWidth.
    void Words(const std::string& text, int cx, int top, int scale, Colour c, int maxWidth = 0)
    {
        DrawWords(image, text, cx, top, 16 * scale, c, maxWidth);
    }
    void Words(PictureWordId id, int cx, int top, int scale, Colour c, int maxWidth = 0)
    {
        Words(PictureWord(id), cx, top, scale, c, maxWidth);
    }
};

spr::Picture ToSprite(const Canvas& canvas)
{
    spr::Picture picture;
    picture.width = canvas.Width();
    picture.height = canvas.Height();
    picture.pixels.resize(size_t(picture.width) * picture.height);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
    {
        const uint8_t* p = &canvas.image.pixels[i * 3];
        const bool clear = p[0] == KEY.r && p[1] == KEY.g && p[2] == KEY.b;
        picture.pixels[i] = clear ? 0u : 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return picture;
}

// The frames drawn around the sprite's point instead of at a place: for the sprites that their
// widget sets in its middle and those that follow the mouse.
std::vector<spr::SheetFrameSource> Centred(std::vector<spr::SheetFrameSource> frames)
{
    for (spr::SheetFrameSource& frame : frames)
    {
        frame.offsetX = int16_t(-(frame.picture.width / 2));
        frame.offsetY = int16_t(-(frame.picture.height / 2));
    }
    return frames;
}

Colour Mix(Colour a, Colour b, int percentOfB)
{
    auto m = [&](uint8_t x, uint8_t y) { return uint8_t((x * (100 - percentOfB) + y * percentOfB) / 100); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// ---- Ideograms: the alphabet's signs as the ideogram book draws them, in the ink and the inside
// colour of what carries them.

void Ideogram(Canvas& c, int number, double cx, double cy, double size, Colour ink, Colour inside)
{
    PaintIdeogram(number, cx, cy, size,
                  [&](const std::function<bool(double, double)>& shape, SignTone tone) {
                      c.Shape(shape, tone == SignTone::Ink ? ink : inside);
                  });
}

// ---- Grids of buttons (taps and ideogram grid)

struct Grid
{
    int left, top, stepX, stepY, width, height;
    int X(int cell) const { return left + stepX * (cell % 4); }
    int Y(int cell) const { return top + stepY * (cell / 4); }
};
const Grid TAPS = {399, 138, 70, 80, 62, 56};
const Grid IDEOGRAMS = {427, 213, 62, 71, 56, 50};

// Board tables: the ideogram of each cell.
const int TAPS_25[16] = {7, 3, 1, 3, 1, 1, 3, 7, 3, 11, 7, 0, 0, 13, 13, 3};
const int TAPS_26[16] = {3, 0, 0, 11, 1, 11, 3, 13, 1, 7, 21, 21, 13, 21, 21, 21};
const int GRID_IDEOGRAMS[16] = {17, 1, 6, 3, 8, 7, 19, 11, 5, 18, 9, 10, 15, 0, 13, 16};

// Frame 2n released, 2n+1 pressed, each placed on cell n.
std::vector<spr::SheetFrameSource> GridButtons(const Grid& grid, const int* ideograms, Colour face)
{
    std::vector<spr::SheetFrameSource> frames;
    for (int cell = 0; cell < 16; ++cell)
        for (int pressed = 0; pressed < 2; ++pressed)
        {
            Canvas c(grid.width, grid.height, KEY);
            const Colour top = pressed ? Mix(face, INK, 45) : face;
            const int inset = pressed ? 3 : 0;
            c.Rect(0, 0, grid.width, grid.height, Mix(face, INK, 70));
            c.Rect(2 + inset, 2 + inset, grid.width - 2, grid.height - 2, top);
            if (!pressed)
                c.Rect(2, 2, grid.width - 2, 5, Mix(face, PAPER, 60));
            Ideogram(c, ideograms[cell], grid.width / 2.0 + inset / 2.0, grid.height / 2.0 + inset / 2.0,
                     grid.height * 0.7, pressed ? PAPER : INK, top);
            frames.push_back({ToSprite(c), int16_t(grid.X(cell)), int16_t(grid.Y(cell))});
        }
    return frames;
}

// A backdrop with a title and the grid's cells outlined; the keys are told apart by their signs
// (and the taps by the plan on the wall), so nothing is written under them.
Canvas GridBackground(const Grid& grid, const std::string& title, Colour wall)
{
    Canvas c(SCREEN_WIDTH, SCREEN_HEIGHT, wall);
    for (int y = 0; y < SCREEN_HEIGHT; y += 64)
        c.Rect(0, y, SCREEN_WIDTH, y + 2, Mix(wall, INK, 20));
    c.Words(title, SCREEN_WIDTH / 2, 40, 4, PAPER, SCREEN_WIDTH - 80);
    const int x0 = grid.X(0) - 20, y0 = grid.Y(0) - 20;
    const int x1 = grid.X(15) + grid.width + 20, y1 = grid.Y(15) + grid.height + 20;
    c.Rect(x0, y0, x1, y1, Mix(wall, INK, 50));
    c.Frame(x0, y0, x1, y1, 4, BRASS);
    for (int cell = 0; cell < 16; ++cell)
    {
        c.Rect(grid.X(cell) - 2, grid.Y(cell) - 2, grid.X(cell) + grid.width + 2, grid.Y(cell) + grid.height + 2, INK);
    }
    return c;
}

// The cells of each board's taps that feed the pipe.
const int TAPS_25_FEEDING[4] = {1, 6, 8, 15};
const int TAPS_26_FEEDING[4] = {0, 6, 11, 13};

Canvas TapsBackground(int board)
{
    Canvas c = GridBackground(TAPS, PictureWord(WORD_TAPS), {60, 80, 90});
    // The pipe the taps feed, above the text area.
    const int pipeTop = 540;
    c.Rect(120, pipeTop, 900, pipeTop + 30, STEEL);
    c.Rect(120, 200, 150, pipeTop + 30, STEEL);
    // The plumber's plan pinned on the wall: the board's sixteen taps, those that feed the pipe in
    // blue, linked by a blue line that runs down into the pipe.
    const Colour water = {50, 120, 220};
    const int planX = 190, planY = 170, step = 38, square = 28;
    c.Rect(planX - 14, planY - 14, planX + 4 * step + 4, planY + 4 * step + 4, PAPER);
    c.Frame(planX - 14, planY - 14, planX + 4 * step + 4, planY + 4 * step + 4, 2, INK);
    const int* feeding = board == 25 ? TAPS_25_FEEDING : TAPS_26_FEEDING;
    const int busX = planX - 7;
    c.Rect(busX - 2, planY, busX + 2, pipeTop, water);
    for (int cell = 0; cell < 16; ++cell)
    {
        const int x = planX + step * (cell % 4), y = planY + step * (cell / 4);
        const bool feeds = std::find(feeding, feeding + 4, cell) != feeding + 4;
        if (feeds)
        {
            // Along the gap under its row, then up into it.
            const int run = y + square + 5;
            c.Rect(busX - 2, run - 2, x + square / 2 + 2, run + 2, water);
            c.Rect(x + square / 2 - 2, y + square, x + square / 2 + 2, run + 2, water);
            c.Rect(x, y, x + square, y + square, water);
        }
        c.Frame(x, y, x + square, y + square, 2, INK);
    }
    return c;
}

// ---- The lever door

const int LEVER_X[2] = {455, 552}, LEVER_Y = 344, LEVER_W = 92, LEVER_H = 164;
const int BAR_X = 372, BAR_Y = 182, BAR_W = 330, BAR_H = 32;
constexpr int LEVER_FRAMES = 8, BAR_FRAMES = 36;

std::vector<spr::SheetFrameSource> Lever(int lever)
{
    // The handle leans further at each frame of the pull, then comes back.
    const double angles[LEVER_FRAMES] = {0, 15, 30, 45, 60, 45, 30, 15};
    std::vector<spr::SheetFrameSource> frames;
    for (double angle : angles)
    {
        Canvas c(LEVER_W, LEVER_H, KEY);
        c.Rect(16, LEVER_H - 40, LEVER_W - 16, LEVER_H - 4, Mix(STEEL, INK, 40));
        c.Words(lever == 0 ? WORD_LEFT : WORD_RIGHT, LEVER_W / 2, LEVER_H - 32, 1, PAPER);
        const double pivotX = LEVER_W / 2.0, pivotY = LEVER_H - 44.0, length = 100.0;
        const double a = angle * PI / 180.0;
        const double tipX = pivotX, tipY = pivotY - length * std::cos(a);
        c.Line(pivotX, pivotY, tipX, tipY, 10, STEEL);
        c.Disc(tipX, tipY, 12, lever == 0 ? Colour{200, 60, 50} : Colour{50, 110, 200});
        c.Disc(pivotX, pivotY, 8, INK);
        frames.push_back({ToSprite(c), int16_t(LEVER_X[lever]), int16_t(LEVER_Y)});
    }
    return frames;
}

// The bolt slides along the track: frame f at f / 35 of the way; notch p under frame 5p.
std::vector<spr::SheetFrameSource> Bar()
{
    std::vector<spr::SheetFrameSource> frames;
    const int bolt = 40, travel = BAR_W - bolt - 8;
    for (int f = 0; f < BAR_FRAMES; ++f)
    {
        Canvas c(BAR_W, BAR_H, KEY);
        c.Rect(0, 12, BAR_W, 20, Mix(STEEL, INK, 50));
        const int x = 4 + travel * f / (BAR_FRAMES - 1);
        c.Rect(x, 2, x + bolt, BAR_H - 2, BRASS);
        c.Frame(x, 2, x + bolt, BAR_H - 2, 2, INK);
        frames.push_back({ToSprite(c), int16_t(BAR_X), int16_t(BAR_Y)});
    }
    return frames;
}

Canvas LeverDoorBackground()
{
    Canvas c(SCREEN_WIDTH, SCREEN_HEIGHT, {70, 55, 45});
    c.Words(WORD_DOOR, SCREEN_WIDTH / 2, 40, 4, PAPER);
    // The door, the bar's track with its eight notches numbered, and the levers' slots.
    c.Rect(300, 120, 724, 700, {110, 80, 55});
    c.Frame(300, 120, 724, 700, 6, INK);
    c.Rect(BAR_X - 8, BAR_Y - 8, BAR_X + BAR_W + 8, BAR_Y + BAR_H + 8, INK);
    const int bolt = 40, travel = BAR_W - bolt - 8;
    for (int p = 0; p < 8; ++p)
    {
        const int x = BAR_X + 4 + travel * 5 * p / (BAR_FRAMES - 1) + bolt / 2;
        c.Rect(x - 1, BAR_Y + BAR_H + 8, x + 1, BAR_Y + BAR_H + 18, PAPER);
        c.Label(std::to_string(p), x, BAR_Y + BAR_H + 20, 1, PAPER);
    }
    for (int lever = 0; lever < 2; ++lever)
    {
        c.Rect(LEVER_X[lever] - 4, LEVER_Y - 4, LEVER_X[lever] + LEVER_W + 4, LEVER_Y + LEVER_H + 4, INK);
        c.Words(lever == 0 ? WORD_LEFT : WORD_RIGHT, LEVER_X[lever] + LEVER_W / 2, LEVER_Y + LEVER_H + 10, 2, PAPER);
    }
    return c;
}

// ---- The keypad

constexpr int DIGIT_W = 56, DIGIT_H = 50;
const int QUESTION_Y = 206, ANSWER_Y = 305, DIGIT_X[2] = {430, 544};
struct Place
{
    int x, y, w, h;
};
const Place CLEAR = {426, 426, 56, 56}, SUBMIT = {547, 429, 83, 48}, POINT = {436, 372, 41, 40}, BAR = {545, 378, 86, 33};
const Place DIODE = {640, 214, 32, 32};

// Digit d: d div 5 bars stacked from the bottom, d mod 5 dots in a row above them; 0 a shell.
spr::Picture Digit(int digit, Colour ink)
{
    Canvas c(DIGIT_W, DIGIT_H, KEY);
    if (digit == 0)
    {
        c.Shape(
            [](double x, double y) {
                const double dx = (x - 28) / 22, dy = (y - 25) / 12;
                const double r = dx * dx + dy * dy;
                return r <= 1.0 && (r >= 0.45 || y > 30);
            },
            ink);
        return ToSprite(c);
    }
    const int bars = digit / 5, dots = digit % 5;
    const int barH = 6, barGap = 4, dotR = 4;
    int top = DIGIT_H - 4;
    for (int b = 0; b < bars; ++b)
    {
        top -= barH;
        c.Rect(6, top, DIGIT_W - 6, top + barH, ink);
        top -= barGap;
    }
    const double dotY = bars ? top - dotR : DIGIT_H / 2.0;
    for (int d = 0; d < dots; ++d)
        c.Disc(DIGIT_W / 2.0 + (d - (dots - 1) / 2.0) * 11, dotY, dotR, ink);
    return ToSprite(c);
}

std::vector<spr::SheetFrameSource> Digits(Colour ink)
{
    std::vector<spr::SheetFrameSource> frames;
    for (int digit = 0; digit < 20; ++digit)
        frames.push_back({Digit(digit, ink), 0, 0});
    return frames;
}

// A button released (frame 0) and pressed (frame 1), with a label, placed on the screen.
std::vector<spr::SheetFrameSource> Button(const Place& at, Colour face, const std::function<void(Canvas&, int)>& label)
{
    std::vector<spr::SheetFrameSource> frames;
    for (int pressed = 0; pressed < 2; ++pressed)
    {
        Canvas c(at.w, at.h, KEY);
        c.Rect(0, 0, at.w, at.h, INK);
        c.Rect(2 + pressed * 2, 2 + pressed * 2, at.w - 2, at.h - 2, pressed ? Mix(face, INK, 40) : face);
        label(c, pressed * 2);
        frames.push_back({ToSprite(c), int16_t(at.x), int16_t(at.y)});
    }
    return frames;
}

// The words under a button's mark, in the bottom of its face (shift: the pressed frame's).
void ButtonWord(Canvas& c, PictureWordId word, int shift)
{
    constexpr int WORD_HEIGHT = 13;
    DrawWords(c.image, PictureWord(word), c.Width() / 2 + shift, c.Height() - WORD_HEIGHT - 5 + shift, WORD_HEIGHT,
              PAPER, c.Width() - 8);
}

// Whether (x, y) lies in the triangle a, b, c.
bool InTriangle(double x, double y, double ax, double ay, double bx, double by, double cx, double cy)
{
    auto side = [&](double px, double py, double qx, double qy) { return (qx - px) * (y - py) - (qy - py) * (x - px); };
    const double s1 = side(ax, ay, bx, by), s2 = side(bx, by, cx, cy), s3 = side(cx, cy, ax, ay);
    return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
}

// A button that starts the puzzle again: a ring turning clockwise round to its arrow's head, over
// the button's word.
void RestartLabel(Canvas& c, int shift)
{
    const double cx = c.Width() / 2.0 + shift, cy = c.Height() / 2.0 - 7 + shift, r = 12, width = 3.5;
    // The gap lies at the top right, between these angles counted anticlockwise from the right.
    constexpr double GAP_FROM = 0.15, GAP_TO = 1.35;
    c.Shape(
        [=](double x, double y) {
            const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy), a = std::atan2(-dy, dx);
            return d <= r && d >= r - width && !(a > GAP_FROM && a < GAP_TO);
        },
        PAPER);
    // The head at the ring's end over the gap, pointing the way it turns.
    const double mid = r - width / 2, px = cx + mid * std::cos(GAP_TO), py = cy - mid * std::sin(GAP_TO);
    const double tx = std::sin(GAP_TO), ty = std::cos(GAP_TO), nx = std::cos(GAP_TO), ny = -std::sin(GAP_TO);
    c.Shape(
        [=](double x, double y) {
            return InTriangle(x, y, px + 7 * tx, py + 7 * ty, px + 5.5 * nx, py + 5.5 * ny, px - 5.5 * nx, py - 5.5 * ny);
        },
        PAPER);
    ButtonWord(c, WORD_RESET, shift);
}

// The keypad's clear button: the mark of a key that rubs out to the left, over the button's word.
void ClearLabel(Canvas& c, int shift)
{
    const double cx = c.Width() / 2.0 + shift, cy = c.Height() / 2.0 - 7 + shift;
    const double left = cx - 15, joint = cx - 7, right = cx + 14, top = cy - 9, bottom = cy + 9;
    for (const auto& [ax, ay, bx, by] : {std::array<double, 4>{left, cy, joint, top}, {joint, top, right, top},
                                         {right, top, right, bottom}, {right, bottom, joint, bottom},
                                         {joint, bottom, left, cy}})
        c.Line(ax, ay, bx, by, 2.5, PAPER);
    c.Line(cx - 2, cy - 4.5, cx + 7, cy + 4.5, 2.5, PAPER);
    c.Line(cx - 2, cy + 4.5, cx + 7, cy - 4.5, 2.5, PAPER);
    ButtonWord(c, WORD_CLEAR, shift);
}

// The focus mark around the edited answer digit: frame 0 the twenties, 1 the units.
std::vector<spr::SheetFrameSource> Focus()
{
    std::vector<spr::SheetFrameSource> frames;
    for (int digit = 0; digit < 2; ++digit)
    {
        Canvas c(DIGIT_W + 12, DIGIT_H + 12, KEY);
        c.Frame(0, 0, DIGIT_W + 12, DIGIT_H + 12, 3, {240, 200, 40});
        frames.push_back({ToSprite(c), int16_t(DIGIT_X[digit] - 6), int16_t(ANSWER_Y - 6)});
    }
    return frames;
}

std::vector<spr::SheetFrameSource> Diode()
{
    std::vector<spr::SheetFrameSource> frames;
    for (Colour light : {Colour{60, 220, 60}, Colour{230, 40, 30}})
    {
        Canvas c(DIODE.w, DIODE.h, KEY);
        c.Disc(16, 16, 15, INK);
        c.Disc(16, 16, 12, light);
        frames.push_back({ToSprite(c), int16_t(DIODE.x), int16_t(DIODE.y)});
    }
    return frames;
}

// The question's and the answer's digit boxes, the amount to add, the buttons' places and the
// diode's socket.
Canvas KeypadBackground(bool sixVariant)
{
    const Colour panel = sixVariant ? Colour{45, 60, 50} : Colour{45, 50, 70};
    Canvas c(SCREEN_WIDTH, SCREEN_HEIGHT, {30, 30, 30});
    c.Rect(360, 140, 720, 520, panel);
    c.Frame(360, 140, 720, 520, 6, BRASS);
    c.Words(PictureWord(WORD_KEYPAD), 540, 84, 3, PAPER, 440);
    for (int row : {QUESTION_Y, ANSWER_Y})
        for (int x : DIGIT_X)
        {
            c.Rect(x - 2, row - 2, x + DIGIT_W + 2, row + DIGIT_H + 2, PAPER);
            c.Frame(x - 2, row - 2, x + DIGIT_W + 2, row + DIGIT_H + 2, 2, INK);
        }
    c.Label("?", 380, QUESTION_Y + 10, 2, PAPER);
    c.Label("=", 380, ANSWER_Y + 10, 2, PAPER);
    // The amount added: "+ 6" or "+ 1 2" (one twenty and two units), written in digits.
    c.Label(sixVariant ? "+6" : "+1.2", 660, QUESTION_Y + 60, 2, PAPER);
    for (const Place& p : {CLEAR, SUBMIT, POINT, BAR})
        c.Rect(p.x - 3, p.y - 3, p.x + p.w + 3, p.y + p.h + 3, INK);
    c.Disc(DIODE.x + 16, DIODE.y + 16, 18, INK);
    return c;
}


// ---- The shapes panel

// Slot i stands for a number; its shape is the regular polygon with that many sides.
const int SHAPE_NUMBERS[10] = {8, 3, 7, 10, 6, 9, 11, 5, 4, 12};
constexpr int SHAPE_W = 52, SHAPE_H = 60, OP_DIODE = 18;
int ShapeX(int slot) { return 376 + 58 * (slot % 5); }
int ShapeY(int slot) { return slot < 5 ? 115 : 220; }
const Place SHUTTER = {376, 330, 284, 200};
int LevelLightY(int n) { return 120 + 44 * n; }
constexpr int LEVEL_LIGHT_X = 310, LEVEL_LIGHT = 26;

// A base-20 digit of the given size: dots above bars, 0 a shell.
void SmallDigit(Canvas& c, int digit, double cx, double cy, double size, Colour ink)
{
    if (digit == 0)
    {
        c.Shape(
            [=](double x, double y) {
                const double dx = (x - cx) / (size * 0.45), dy = (y - cy) / (size * 0.25);
                const double r = dx * dx + dy * dy;
                return r <= 1.0 && r >= 0.45;
            },
            ink);
        return;
    }
    const int bars = digit / 5, dots = digit % 5;
    const double barH = size * 0.1, gap = size * 0.08, dotR = size * 0.07, half = size * 0.4;
    double bottom = cy + size * 0.35;
    for (int b = 0; b < bars; ++b)
    {
        c.Rect(int(cx - half), int(bottom - barH), int(cx + half), int(bottom), ink);
        bottom -= barH + gap;
    }
    const double dotY = bars ? bottom - dotR : cy;
    for (int d = 0; d < dots; ++d)
        c.Disc(cx + (d - (dots - 1) / 2.0) * dotR * 2.6, dotY, dotR, ink);
}

// Frame 2i released and 2i+1 pressed, on the slot's place; numbered shapes carry their number in
// base-20 digits.
std::vector<spr::SheetFrameSource> Shapes(bool numbered)
{
    std::vector<spr::SheetFrameSource> frames;
    for (int slot = 0; slot < 10; ++slot)
        for (int pressed = 0; pressed < 2; ++pressed)
        {
            Canvas c(SHAPE_W, SHAPE_H, KEY);
            const int sides = SHAPE_NUMBERS[slot];
            const double cx = SHAPE_W / 2.0 + pressed, cy = SHAPE_H / 2.0 + pressed, r = 23.0;
            const Colour face = pressed ? Colour{120, 150, 90} : Colour{170, 200, 120};
            c.Shape(
                [=](double x, double y) {
                    // Inside the regular polygon: within every edge's half-plane.
                    for (int k = 0; k < sides; ++k)
                    {
                        const double a = -PI / 2 + (k + 0.5) * 2 * PI / sides;
                        if ((x - cx) * std::cos(a) + (y - cy) * std::sin(a) > r * std::cos(PI / sides))
                            return false;
                    }
                    return true;
                },
                face);
            if (numbered)
                SmallDigit(c, sides, cx, cy, 24, INK);
            frames.push_back({ToSprite(c), int16_t(ShapeX(slot)), int16_t(ShapeY(slot))});
        }
    return frames;
}

// Frame 4i + k under shape slot i: k = 0 minus, 1 plus, 2 times, 3 divide.
std::vector<spr::SheetFrameSource> OperationDiodes()
{
    std::vector<spr::SheetFrameSource> frames;
    for (int slot = 0; slot < 10; ++slot)
        for (int op = 0; op < 4; ++op)
        {
            Canvas c(OP_DIODE, OP_DIODE, KEY);
            const double m = OP_DIODE / 2.0;
            c.Disc(m, m, m, INK);
            c.Disc(m, m, m - 2, {250, 190, 40});
            if (op != 3)
                c.Line(4, m, OP_DIODE - 4, m, 2.5, INK);
            if (op == 1)
                c.Line(m, 4, m, OP_DIODE - 4, 2.5, INK);
            if (op == 2)
            {
                c.Rect(0, 0, OP_DIODE, OP_DIODE, KEY);
                c.Disc(m, m, m, INK);
                c.Disc(m, m, m - 2, {250, 190, 40});
                c.Line(5, 5, OP_DIODE - 5, OP_DIODE - 5, 2.5, INK);
                c.Line(5, OP_DIODE - 5, OP_DIODE - 5, 5, 2.5, INK);
            }
            if (op == 3)
                c.Line(5, OP_DIODE - 5, OP_DIODE - 5, 5, 2.5, INK);
            frames.push_back({ToSprite(c), int16_t(ShapeX(slot) + SHAPE_W / 2 - OP_DIODE / 2),
                              int16_t(ShapeY(slot) + SHAPE_H + 4)});
        }
    return frames;
}

// The four level lights, one a frame, down the panel's left side.
std::vector<spr::SheetFrameSource> LevelLights()
{
    std::vector<spr::SheetFrameSource> frames;
    for (int n = 0; n < 4; ++n)
    {
        Canvas c(LEVEL_LIGHT, LEVEL_LIGHT, KEY);
        c.Disc(LEVEL_LIGHT / 2.0, LEVEL_LIGHT / 2.0, LEVEL_LIGHT / 2.0, INK);
        c.Disc(LEVEL_LIGHT / 2.0, LEVEL_LIGHT / 2.0, LEVEL_LIGHT / 2.0 - 3, {70, 140, 255});
        frames.push_back({ToSprite(c), int16_t(LEVEL_LIGHT_X), int16_t(LevelLightY(n))});
    }
    return frames;
}

// The shutter over the earth's window: frame p (the progress, 0 to 5) leaves 5 - p slats down.
std::vector<spr::SheetFrameSource> Shutter()
{
    std::vector<spr::SheetFrameSource> frames;
    const int slat = SHUTTER.h / 5;
    for (int p = 0; p <= 5; ++p)
    {
        Canvas c(SHUTTER.w, SHUTTER.h, KEY);
        for (int s = 0; s < 5 - p; ++s)
        {
            const int y = SHUTTER.h - (s + 1) * slat;
            c.Rect(0, y, SHUTTER.w, y + slat, Mix(STEEL, INK, 25));
            c.Rect(0, y, SHUTTER.w, y + 3, INK);
        }
        // The shutter's edge, at the top when it is fully open.
        const int edge = p == 5 ? 0 : SHUTTER.h - (5 - p) * slat;
        c.Rect(0, edge, SHUTTER.w, edge + 6, INK);
        frames.push_back({ToSprite(c), int16_t(SHUTTER.x), int16_t(SHUTTER.y)});
    }
    return frames;
}

Canvas ShapesBackground()
{
    Canvas c(SCREEN_WIDTH, SCREEN_HEIGHT, {50, 60, 45});
    c.Words(WORD_SHAPES, SCREEN_WIDTH / 2, 40, 4, PAPER);
    c.Rect(290, 100, 680, 310, Mix({50, 60, 45}, INK, 50));
    c.Frame(290, 100, 680, 310, 4, BRASS);
    for (int slot = 0; slot < 10; ++slot)
    {
        c.Rect(ShapeX(slot) - 2, ShapeY(slot) - 2, ShapeX(slot) + SHAPE_W + 2, ShapeY(slot) + SHAPE_H + 2, INK);
        c.Disc(ShapeX(slot) + SHAPE_W / 2.0, ShapeY(slot) + SHAPE_H + 4 + OP_DIODE / 2.0, OP_DIODE / 2.0, INK);
    }
    for (int n = 0; n < 4; ++n)
    {
        c.Disc(LEVEL_LIGHT_X + LEVEL_LIGHT / 2.0, LevelLightY(n) + LEVEL_LIGHT / 2.0, LEVEL_LIGHT / 2.0 + 2, INK);
        c.Label(std::to_string(n + 1), LEVEL_LIGHT_X - 12, LevelLightY(n) + 5, 1, PAPER);
    }
    // The window behind the shutter: the earth.
    c.Rect(SHUTTER.x - 6, SHUTTER.y - 6, SHUTTER.x + SHUTTER.w + 6, SHUTTER.y + SHUTTER.h + 6, BRASS);
    c.Rect(SHUTTER.x, SHUTTER.y, SHUTTER.x + SHUTTER.w, SHUTTER.y + SHUTTER.h, {10, 10, 30});
    c.Disc(SHUTTER.x + SHUTTER.w / 2.0, SHUTTER.y + SHUTTER.h / 2.0, 80, {40, 90, 200});
    c.Disc(SHUTTER.x + SHUTTER.w / 2.0 - 25, SHUTTER.y + SHUTTER.h / 2.0 - 10, 35, {60, 150, 70});
    return c;
}

// ---- The harmonic educator

constexpr int EH_KEY_W = 48, EH_KEY_H = 43;
int LunarKeyX(int k) { return 266 + 56 * (k % 4); }
int IdeogramKeyX(int k) { return 564 + 56 * (k % 4); }
int EducatorKeyY(int k) { return 131 + 62 * (k / 4); }
const int EH_KEY_IDEOGRAMS[16] = {1, 6, 3, 12, 8, 13, 4, 10, 0, 2, 14, 9, 11, 15, 7, 5};
const Place EH_CANCEL = {186, 502, 58, 63}, EH_GAUGE = {399, 420, 254, 22};
const Place EH_WHITE = {507, 236, 30, 30}, EH_RED = {560, 500, 30, 30}, EH_GREEN = {620, 500, 30, 30};
int BlueLightX(int n) { return 420 + 40 * n; }
constexpr int BLUE_LIGHT_Y = 470, EH_LIGHT = 26;

// Frame 3k + state on key k: 0 idle, 1 lit (a note playing), 2 solved.
std::vector<spr::SheetFrameSource> EducatorKeys(bool lunar)
{
    std::vector<spr::SheetFrameSource> frames;
    const Colour faces[3] = {{70, 75, 95}, {250, 220, 90}, {90, 190, 110}};
    for (int k = 0; k < 16; ++k)
        for (int state = 0; state < 3; ++state)
        {
            Canvas c(EH_KEY_W, EH_KEY_H, KEY);
            c.Rect(0, 0, EH_KEY_W, EH_KEY_H, INK);
            c.Rect(2, 2, EH_KEY_W - 2, EH_KEY_H - 2, faces[state]);
            const Colour ink = state == 0 ? PAPER : INK;
            if (lunar)
            {
                // A moon whose shadow moves with the key's number.
                const double cx = EH_KEY_W / 2.0, cy = EH_KEY_H / 2.0, r = 14;
                const double shift = (k - 7.5) * 3.2;
                c.Shape(
                    [=](double x, double y) {
                        const bool lit = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
                        const bool shade = (x - cx - shift) * (x - cx - shift) + (y - cy) * (y - cy) <= r * r;
                        return lit && !shade;
                    },
                    ink);
                c.Shape(
                    [=](double x, double y) {
                        const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
                        return d <= r && d >= r - 1.5;
                    },
                    ink);
            }
            else
                Ideogram(c, EH_KEY_IDEOGRAMS[k], EH_KEY_W / 2.0, EH_KEY_H / 2.0, EH_KEY_H * 0.7, ink, faces[state]);
            frames.push_back({ToSprite(c), int16_t(lunar ? LunarKeyX(k) : IdeogramKeyX(k)), int16_t(EducatorKeyY(k))});
        }
    return frames;
}

std::vector<spr::SheetFrameSource> Light(const Place& at, std::initializer_list<Colour> lights)
{
    std::vector<spr::SheetFrameSource> frames;
    for (Colour light : lights)
    {
        Canvas c(at.w, at.h, KEY);
        c.Disc(at.w / 2.0, at.h / 2.0, at.w / 2.0, INK);
        c.Disc(at.w / 2.0, at.h / 2.0, at.w / 2.0 - 3, light);
        frames.push_back({ToSprite(c), int16_t(at.x), int16_t(at.y)});
    }
    return frames;
}

// Frame i: the i-th level light.
std::vector<spr::SheetFrameSource> BlueLights()
{
    std::vector<spr::SheetFrameSource> frames;
    for (int n = 0; n < 4; ++n)
        frames.push_back(Light({BlueLightX(n), BLUE_LIGHT_Y, EH_LIGHT, EH_LIGHT}, {{70, 140, 255}}).front());
    return frames;
}

// The error gauge, green to red; the page cuts it on the right as the errors grow.
std::vector<spr::SheetFrameSource> ErrorGauge()
{
    Canvas c(EH_GAUGE.w, EH_GAUGE.h, KEY);
    for (int x = 0; x < EH_GAUGE.w; ++x)
        c.Rect(x, 0, x + 1, EH_GAUGE.h, Mix({60, 200, 60}, {230, 40, 30}, x * 100 / EH_GAUGE.w));
    return {{ToSprite(c), int16_t(EH_GAUGE.x), int16_t(EH_GAUGE.y)}};
}

Canvas EducatorBackground()
{
    const Colour wall = {40, 45, 70};
    Canvas c(SCREEN_WIDTH, SCREEN_HEIGHT, wall);
    c.Words(WORD_EDUCATOR, SCREEN_WIDTH / 2, 40, 3, PAPER, SCREEN_WIDTH - 80);
    for (bool lunar : {true, false})
    {
        const int x0 = (lunar ? LunarKeyX(0) : IdeogramKeyX(0)) - 12, y0 = EducatorKeyY(0) - 12;
        const int x1 = (lunar ? LunarKeyX(15) : IdeogramKeyX(15)) + EH_KEY_W + 12, y1 = EducatorKeyY(15) + EH_KEY_H + 12;
        c.Rect(x0, y0, x1, y1, Mix(wall, INK, 50));
        c.Frame(x0, y0, x1, y1, 3, BRASS);
        c.Words(lunar ? WORD_MOON_KEYS : WORD_SIGN_KEYS, (x0 + x1) / 2, y1 + 6, 1, PAPER, x1 - x0);
    }
    c.Disc(EH_WHITE.x + EH_WHITE.w / 2.0, EH_WHITE.y + EH_WHITE.h / 2.0, EH_WHITE.w / 2.0 + 3, INK);
    for (const Place& p : {EH_RED, EH_GREEN})
        c.Disc(p.x + p.w / 2.0, p.y + p.h / 2.0, p.w / 2.0 + 3, INK);
    for (int n = 0; n < 4; ++n)
        c.Disc(BlueLightX(n) + EH_LIGHT / 2.0, BLUE_LIGHT_Y + EH_LIGHT / 2.0, EH_LIGHT / 2.0 + 2, INK);
    c.Rect(EH_GAUGE.x - 3, EH_GAUGE.y - 3, EH_GAUGE.x + EH_GAUGE.w + 3, EH_GAUGE.y + EH_GAUGE.h + 3, INK);
    c.Rect(EH_CANCEL.x - 3, EH_CANCEL.y - 3, EH_CANCEL.x + EH_CANCEL.w + 3, EH_CANCEL.y + EH_CANCEL.h + 3, INK);
    return c;
}

// ---- The control box

const int DIAL_X[2] = {275, 751}, DIAL_Y = 390, DIAL_R = 72;
constexpr int NEEDLE_VALUES = 11;
const Place ARROWS[4] = {{196, 484, 70, 34}, {284, 484, 70, 34}, {674, 484, 70, 34}, {758, 484, 70, 34}};
const Place PLATES[2] = {{228, 178, 88, 98}, {708, 178, 88, 98}};
const int PLATE_IDEOGRAMS[2] = {8, 15};
const Place LUMEN_DISPLAY = {412, 300, 200, 50}, LAVA_DISPLAY = {412, 380, 200, 50};
const Place BEAM = {316, 196, 392, 64};

// The needle's angle for a value, in degrees from straight up, clockwise: 0 at the lower left,
// 10 at the lower right.
double NeedleAngle(int value) { return -135.0 + 27.0 * value; }

std::vector<spr::SheetFrameSource> Needle(int dial)
{
    std::vector<spr::SheetFrameSource> frames;
    const int size = 2 * DIAL_R;
    for (int value = 0; value < NEEDLE_VALUES; ++value)
    {
        Canvas c(size, size, KEY);
        const double a = NeedleAngle(value) * PI / 180.0, r = DIAL_R - 10.0;
        c.Line(DIAL_R, DIAL_R, DIAL_R + r * std::sin(a), DIAL_R - r * std::cos(a), 5, {200, 40, 30});
        c.Disc(DIAL_R, DIAL_R, 7, INK);
        frames.push_back({ToSprite(c), int16_t(DIAL_X[dial] - DIAL_R), int16_t(DIAL_Y - DIAL_R)});
    }
    return frames;
}

// An arrow button pointing left (lowering) or right (raising).
std::vector<spr::SheetFrameSource> Arrow(int arrow)
{
    const bool raises = arrow % 2 == 1;
    return Button(ARROWS[arrow], {170, 175, 180}, [raises](Canvas& c, int shift) {
        const double cx = 35 + shift, cy = 17 + shift, w = 14, h = 10;
        const double tip = raises ? cx + w : cx - w, back = raises ? cx - w : cx + w;
        c.Shape(
            [=](double x, double y) {
                const double t = (x - back) / (tip - back);
                return t >= 0 && t <= 1 && std::fabs(y - cy) <= h * (1 - t);
            },
            INK);
    });
}

std::vector<spr::SheetFrameSource> Display(const Place& at, Colour light, PictureWordId label)
{
    Canvas c(at.w, at.h, KEY);
    c.Rect(0, 0, at.w, at.h, INK);
    c.Rect(4, 4, at.w - 4, at.h - 4, light);
    c.Words(label, at.w / 2, at.h / 2 - 16, 2, INK, at.w - 12);
    return {{ToSprite(c), int16_t(at.x), int16_t(at.y)}};
}

// The beam between the plates: a thin dim ray, then the full bright beam.
std::vector<spr::SheetFrameSource> Beam()
{
    std::vector<spr::SheetFrameSource> frames;
    for (int lit = 0; lit < 2; ++lit)
    {
        Canvas c(BEAM.w, BEAM.h, KEY);
        const int half = lit ? BEAM.h / 2 - 2 : 4;
        c.Rect(0, BEAM.h / 2 - half, BEAM.w, BEAM.h / 2 + half, lit ? Colour{255, 250, 190} : Colour{150, 140, 80});
        if (lit)
            c.Rect(0, BEAM.h / 2 - 6, BEAM.w, BEAM.h / 2 + 6, {255, 255, 255});
        frames.push_back({ToSprite(c), int16_t(BEAM.x), int16_t(BEAM.y)});
    }
    return frames;
}

Canvas ControlBoxBackground()
{
    const Colour panel = {70, 75, 80};
    Canvas c(SCREEN_WIDTH, SCREEN_HEIGHT, {35, 35, 40});
    c.Rect(150, 120, 874, 660, panel);
    c.Frame(150, 120, 874, 660, 6, BRASS);
    c.Words(WORD_CONTROL_BOX, SCREEN_WIDTH / 2, 70, 3, PAPER, 700);
    for (int plate = 0; plate < 2; ++plate)
    {
        const Place& p = PLATES[plate];
        c.Rect(p.x, p.y, p.x + p.w, p.y + p.h, BRASS);
        c.Frame(p.x, p.y, p.x + p.w, p.y + p.h, 3, INK);
        Ideogram(c, PLATE_IDEOGRAMS[plate], p.x + p.w / 2.0, p.y + p.h / 2.0, 56, INK, BRASS);
    }
    // The beam's path between the plates.
    c.Rect(BEAM.x, BEAM.y + BEAM.h / 2 - 2, BEAM.x + BEAM.w, BEAM.y + BEAM.h / 2 + 2, Mix(panel, INK, 40));
    for (int dial = 0; dial < 2; ++dial)
    {
        c.Disc(DIAL_X[dial], DIAL_Y, DIAL_R + 6, INK);
        c.Disc(DIAL_X[dial], DIAL_Y, DIAL_R, PAPER);
        for (int value = 0; value < NEEDLE_VALUES; ++value)
        {
            const double a = NeedleAngle(value) * PI / 180.0;
            const double x = DIAL_X[dial] + (DIAL_R - 4) * std::sin(a), y = DIAL_Y - (DIAL_R - 4) * std::cos(a);
            c.Line(x, y, DIAL_X[dial] + (DIAL_R - 12) * std::sin(a), DIAL_Y - (DIAL_R - 12) * std::cos(a), 3, INK);
            c.Label(std::to_string(value), int(DIAL_X[dial] + (DIAL_R + 18) * std::sin(a)),
                    int(DIAL_Y - (DIAL_R + 18) * std::cos(a)) - 8, 1, PAPER);
        }
        // Its side, under its arrows.
        c.Words(dial == 0 ? WORD_LEFT : WORD_RIGHT, DIAL_X[dial], ARROWS[0].y + ARROWS[0].h + 14, 2, PAPER);
    }
    for (const Place& p : ARROWS)
        c.Rect(p.x - 3, p.y - 3, p.x + p.w + 3, p.y + p.h + 3, INK);
    for (const Place* p : {&LUMEN_DISPLAY, &LAVA_DISPLAY})
        c.Rect(p->x, p->y, p->x + p->w, p->y + p->h, Mix(panel, INK, 60));
    return c;
}

// ---- The telescope

const int VIEW_X = 512, VIEW_Y = 384, VIEW_R = 360;
const Place TEMPLE_DOOR = {478, 410, 68, 110}, FIGURE = {600, 440, 40, 80};
struct TempleStele
{
    Place at;
    int ideogram, value;
};
const TempleStele TEMPLE_STELES[2] = {{{236, 370, 84, 140}, 8, 7}, {{704, 370, 84, 140}, 15, 4}};
constexpr int FIGURE_FRAMES = 8;

Canvas TempleView()
{
    Canvas c(SCREEN_WIDTH, SCREEN_HEIGHT, {0, 0, 0});
    const Colour sky = {120, 150, 190}, grass = {70, 110, 60}, stone = {170, 160, 140};
    c.Shape([](double x, double y) { return (x - VIEW_X) * (x - VIEW_X) + (y - VIEW_Y) * (y - VIEW_Y) <= VIEW_R * VIEW_R; },
            sky);
    c.Shape(
        [](double x, double y) {
            return y >= 520 && (x - VIEW_X) * (x - VIEW_X) + (y - VIEW_Y) * (y - VIEW_Y) <= VIEW_R * VIEW_R;
        },
        grass);
    // The temple: steps, columns, roof and its closed door.
    c.Rect(360, 500, 664, 520, stone);
    c.Rect(380, 300, 644, 500, Mix(stone, INK, 15));
    for (int x = 390; x < 640; x += 52)
        c.Rect(x, 320, x + 18, 500, stone);
    c.Shape([](double x, double y) { return y >= 230 && y <= 300 && std::fabs(x - 512) <= (y - 230) * 2.1; }, stone);
    c.Rect(TEMPLE_DOOR.x, TEMPLE_DOOR.y, TEMPLE_DOOR.x + TEMPLE_DOOR.w, TEMPLE_DOOR.y + TEMPLE_DOOR.h, {110, 75, 45});
    c.Frame(TEMPLE_DOOR.x, TEMPLE_DOOR.y, TEMPLE_DOOR.x + TEMPLE_DOOR.w, TEMPLE_DOOR.y + TEMPLE_DOOR.h, 3, INK);
    c.Words(WORD_TEMPLE, VIEW_X, 180, 3, PAPER);
    // Two steles before it: the signs of the control box's plates, light on the left and fire on
    // the right, each over the number its needle wants.
    for (const TempleStele& stele : TEMPLE_STELES)
    {
        const Place& p = stele.at;
        c.Rect(p.x, p.y, p.x + p.w, p.y + p.h, Mix(stone, PAPER, 30));
        c.Frame(p.x, p.y, p.x + p.w, p.y + p.h, 3, INK);
        Ideogram(c, stele.ideogram, p.x + p.w / 2.0, p.y + 38, 52, INK, BRASS);
        SmallDigit(c, stele.value, p.x + p.w / 2.0, p.y + 100, 56, INK);
    }
    return c;
}

// The door swung open: the dark doorway and the leaf seen edge-on.
std::vector<spr::SheetFrameSource> OpenDoor()
{
    Canvas c(TEMPLE_DOOR.w, TEMPLE_DOOR.h, KEY);
    c.Rect(0, 0, TEMPLE_DOOR.w, TEMPLE_DOOR.h, {15, 10, 10});
    c.Rect(0, 0, 10, TEMPLE_DOOR.h, {110, 75, 45});
    return {{ToSprite(c), int16_t(TEMPLE_DOOR.x), int16_t(TEMPLE_DOOR.y)}};
}

// A figure waving its arm up and down.
std::vector<spr::SheetFrameSource> Figure()
{
    std::vector<spr::SheetFrameSource> frames;
    const Colour cloth = {150, 40, 40};
    for (int f = 0; f < FIGURE_FRAMES; ++f)
    {
        Canvas c(FIGURE.w, FIGURE.h, KEY);
        c.Disc(20, 10, 7, {220, 190, 160});
        c.Rect(13, 18, 27, 50, cloth);
        c.Line(16, 50, 12, 78, 5, INK);
        c.Line(24, 50, 28, 78, 5, INK);
        c.Line(14, 22, 6, 44, 4, cloth);
        const double a = (f < FIGURE_FRAMES / 2 ? f : FIGURE_FRAMES - f) * 30.0 * PI / 180.0;
        c.Line(26, 22, 26 + 16 * std::cos(a), 22 - 16 * std::sin(a) + 8, 4, cloth);
        frames.push_back({ToSprite(c), int16_t(FIGURE.x), int16_t(FIGURE.y)});
    }
    return frames;
}

// ---- The scale

const Place SCALE_CANCEL = {880, 25, 56, 56}, SCALE_SCREEN = {426, 222, 140, 140}, SCALE_BUTTON = {466, 443, 96, 52};
const Place LEFT_PAN = {170, 250, 210, 90}, RIGHT_PAN = {632, 250, 191, 90};
constexpr int ISOTOPE_SIZE = 50, CELL_X = 125, CELL_STEP = 83, CELL_Y = 20, CELL_SIZE = 66;

// The screen: frame 0 dark, 1 the right pan heavier, 2 the left pan heavier, 3 balanced.
std::vector<spr::SheetFrameSource> ScaleScreen()
{
    std::vector<spr::SheetFrameSource> frames;
    for (int frame = 0; frame < 4; ++frame)
    {
        Canvas c(SCALE_SCREEN.w, SCALE_SCREEN.h, INK);
        c.Rect(6, 6, SCALE_SCREEN.w - 6, SCALE_SCREEN.h - 6, frame ? Colour{20, 70, 40} : Colour{15, 25, 20});
        const Colour glow = {120, 240, 150};
        // The beam as it leans: down on the heavier side.
        const double lean = frame == 1 ? 25 : frame == 2 ? -25 : 0;
        if (frame)
        {
            c.Line(20, 70 - lean, 120, 70 + lean, 6, glow);
            c.Disc(70, 70, 7, glow);
            c.Label(frame == 1 ? ">" : frame == 2 ? "<" : "=", 70, 100, 2, glow);
        }
        frames.push_back({ToSprite(c), int16_t(SCALE_SCREEN.x), int16_t(SCALE_SCREEN.y)});
    }
    return frames;
}

// An isotope: frame 0 as it stands, 1 lit as a place to go back to, 2 under the mouse. The found
// one is green, an excluded one carries a red cross.
std::vector<spr::SheetFrameSource> Isotope(Colour body, bool crossed)
{
    std::vector<spr::SheetFrameSource> frames;
    for (int frame = 0; frame < 3; ++frame)
    {
        Canvas c(ISOTOPE_SIZE, ISOTOPE_SIZE, KEY);
        const double r = ISOTOPE_SIZE / 2.0;
        if (frame == 1)
            c.Disc(r, r, r, {240, 220, 90});
        if (frame == 2)
            c.Disc(r, r, r, PAPER);
        c.Disc(r, r, r - 4, INK);
        c.Disc(r, r, r - 6, body);
        c.Disc(r - 7, r - 7, 5, Mix(body, PAPER, 60));
        if (crossed)
        {
            c.Line(10, 10, ISOTOPE_SIZE - 10, ISOTOPE_SIZE - 10, 5, {220, 30, 30});
            c.Line(10, ISOTOPE_SIZE - 10, ISOTOPE_SIZE - 10, 10, 5, {220, 30, 30});
        }
        frames.push_back({ToSprite(c), 0, 0});
    }
    return frames;
}

// An isotope on a pan, unplaced: the page sets it on the pan's plate (k = 1 to 4 the first to the
// fourth put on).
std::vector<spr::SheetFrameSource> PanIsotope(int k)
{
    Canvas c(ISOTOPE_SIZE - 6, ISOTOPE_SIZE - 6, KEY);
    const double r = (ISOTOPE_SIZE - 6) / 2.0;
    c.Disc(r, r, r, INK);
    c.Disc(r, r, r - 2, Mix(STEEL, PAPER, 10 * k));
    c.Disc(r - 6, r - 6, 4, PAPER);
    return {{ToSprite(c), 0, 0}};
}

// The nine cells, the weighing counter, the scale with its two pans, the screen and the buttons.
Canvas ScaleBackground()
{
    const Colour wall = {50, 45, 60};
    Canvas c(SCREEN_WIDTH, SCREEN_HEIGHT, wall);
    for (int i = 0; i < 9; ++i)
    {
        const int x = CELL_X + CELL_STEP * i;
        c.Rect(x, CELL_Y, x + CELL_SIZE, CELL_Y + CELL_SIZE, Mix(wall, INK, 50));
        c.Frame(x, CELL_Y, x + CELL_SIZE, CELL_Y + CELL_SIZE, 2, BRASS);
    }
    for (int i = 0; i < 2; ++i)
    {
        const int x = 135 + 72 * i;
        c.Rect(x - 2, 102, x + DIGIT_W + 2, 104 + DIGIT_H + 2, PAPER);
        c.Frame(x - 2, 102, x + DIGIT_W + 2, 104 + DIGIT_H + 2, 2, INK);
    }
    c.Words(WORD_SCALE, 700, 120, 3, PAPER);
    // The column and the beam, the pans hung under it; the screen and the buttons.
    // The stand ends above the display's text area along the bottom of the screen.
    c.Rect(SCREEN_WIDTH / 2 - 12, 360, SCREEN_WIDTH / 2 + 12, 562, BRASS);
    c.Rect(380, 562, 644, 578, BRASS);
    c.Line(270, 200, 730, 200, 10, BRASS);
    for (const Place& pan : {LEFT_PAN, RIGHT_PAN})
    {
        c.Line(pan.x + 10, pan.y + pan.h - 10, pan.x + pan.w / 2, 200, 3, STEEL);
        c.Line(pan.x + pan.w - 10, pan.y + pan.h - 10, pan.x + pan.w / 2, 200, 3, STEEL);
        c.Rect(pan.x, pan.y + pan.h - 18, pan.x + pan.w, pan.y + pan.h, STEEL);
        c.Frame(pan.x, pan.y + pan.h - 18, pan.x + pan.w, pan.y + pan.h, 2, INK);
    }
    for (const Place& p : {SCALE_CANCEL, SCALE_SCREEN, SCALE_BUTTON})
        c.Rect(p.x - 3, p.y - 3, p.x + p.w + 3, p.y + p.h + 3, INK);
    return c;
}

// ---- The vending machine

constexpr int VENDING_TAB_X[12] = {173, 230, 287, 344, 401, 458, 516, 573, 630, 687, 744, 801};
constexpr int VENDING_TAB_Y = 10, VENDING_TAB_W = 55, VENDING_TAB_H = 38;
constexpr int GOOD_SIZE = 80;

// Tab i: frame 2i the shown tab, 2i + 1 the others, each in its place, numbered.
std::vector<spr::SheetFrameSource> VendingTabs()
{
    std::vector<spr::SheetFrameSource> frames;
    for (int tab = 0; tab < 12; ++tab)
        for (int other = 0; other < 2; ++other)
        {
            Canvas c(VENDING_TAB_W, VENDING_TAB_H, KEY);
            c.Rect(0, 0, VENDING_TAB_W, VENDING_TAB_H, INK);
            c.Rect(2, 2, VENDING_TAB_W - 2, VENDING_TAB_H - (other ? 2 : 0), other ? STEEL : PAPER);
            c.Label(std::to_string(tab + 1), VENDING_TAB_W / 2, 12, 1, INK);
            frames.push_back({ToSprite(c), int16_t(VENDING_TAB_X[tab]), int16_t(VENDING_TAB_Y)});
        }
    return frames;
}

// A good of the machine: frame 0 as the player sees it, 1 greyed (it cannot be bought), 2 lit
// under the mouse.
std::vector<spr::SheetFrameSource> Good(const std::function<void(Canvas&, bool grey)>& draw)
{
    std::vector<spr::SheetFrameSource> frames;
    for (int frame = 0; frame < 3; ++frame)
    {
        Canvas c(GOOD_SIZE, GOOD_SIZE, KEY);
        if (frame == 2)
            c.Frame(0, 0, GOOD_SIZE, GOOD_SIZE, 3, {240, 220, 90});
        draw(c, frame == 1);
        frames.push_back({ToSprite(c), 0, 0});
    }
    return frames;
}

Colour Grey(Colour c, bool grey)
{
    const uint8_t v = uint8_t((c.r + c.g + c.b) / 3);
    return grey ? Mix(Colour{v, v, v}, STEEL, 40) : c;
}

void Rope(Canvas& c, bool grey)
{
    const Colour hemp = Grey({190, 150, 90}, grey);
    for (double r : {26.0, 19.0, 12.0})
        c.Shape([=](double x, double y) { const double d = std::hypot(x - 40, y - 40); return d <= r && d >= r - 4; }, hemp);
    c.Line(40 + 26, 40, 70, 70, 4, hemp);
}

void Lamp(Canvas& c, bool grey)
{
    c.Rect(26, 52, 54, 66, Grey(BRASS, grey));
    c.Shape([](double x, double y) { return std::hypot((x - 40) / 14, (y - 38) / 18) <= 1.0; }, Grey({230, 230, 200}, grey));
    c.Disc(40, 40, 6, Grey({250, 180, 40}, grey));
    c.Rect(34, 16, 46, 22, Grey(BRASS, grey));
}

void Lens(Canvas& c, bool grey)
{
    c.Line(50, 50, 70, 70, 7, Grey({120, 70, 30}, grey));
    c.Disc(34, 34, 22, Grey(BRASS, grey));
    c.Disc(34, 34, 17, Grey({170, 210, 230}, grey));
    c.Disc(27, 27, 4, PAPER);
}

// The machine's front: the twelve tabs above a grid of 6 x 3 cells, the price's three digits and
// the money slot.
Canvas VendingBackground()
{
    const Colour body = {120, 40, 40};
    Canvas c(SCREEN_WIDTH, SCREEN_HEIGHT, {30, 25, 30});
    c.Rect(150, 0, 880, 768, body);
    c.Frame(150, 0, 880, 768, 6, BRASS);
    for (int column = 0; column < 6; ++column)
        for (int row = 0; row < 3; ++row)
        {
            const int x = 170 + 117 * column, y = 64 + 116 * row;
            c.Rect(x, y, x + 102, y + 102, Mix(body, INK, 60));
            c.Frame(x, y, x + 102, y + 102, 2, BRASS);
        }
    for (int x : {353, 473, 589})
    {
        c.Rect(x, 446, x + 81, 503, PAPER);
        c.Frame(x, 446, x + 81, 503, 2, INK);
    }
    c.Rect(481, 515, 544, 578, INK);
    c.Rect(505, 525, 520, 568, BRASS);
    // Above the price, clear of the display's text area along the bottom of the screen.
    c.Words(WORD_VENDING, 515, 411, 2, PAPER, 500);
    return c;
}

// ---- Files

using Sheet = std::function<std::vector<spr::SheetFrameSource>()>;
using Backdrop = std::function<Canvas()>;

struct Entry
{
    const char* name;
    Sheet sheet;        // for a sprite file
    Backdrop backdrop;  // for a JPEG background
};

const Colour GOLD = {150, 100, 20}, BLUE = {30, 60, 140};

const std::vector<Entry>& Entries()
{
    static const std::vector<Entry> entries = {
        {"E_Puzzle_robinet_w25.jpg", nullptr, [] { return TapsBackground(25); }},
        {"E_Puzzle_robinet_w26.jpg", nullptr, [] { return TapsBackground(26); }},
        {"E_Boutons_w25.SPR", [] { return GridButtons(TAPS, TAPS_25, {180, 190, 200}); }, nullptr},
        {"E_Boutons_w26.SPR", [] { return GridButtons(TAPS, TAPS_26, {200, 185, 160}); }, nullptr},
        {"PT_ideogrammes.jpg", nullptr, [] { return GridBackground(IDEOGRAMS, PictureWord(WORD_GRID), {80, 60, 90}); }},
        {"PT_Boutons_w03.SPR", [] { return GridButtons(IDEOGRAMS, GRID_IDEOGRAMS, {220, 200, 150}); }, nullptr},
        {"E_Puzzle_nez_w33.jpg", nullptr, LeverDoorBackground},
        {"E_manetteg01w33.SPR", [] { return Lever(0); }, nullptr},
        {"E_manetted01w33.SPR", [] { return Lever(1); }, nullptr},
        {"E_Barre_puzzlew33.SPR", Bar, nullptr},
        {"SC_puzzle_fond.jpg", nullptr, [] { return KeypadBackground(true); }},
        {"SL_puzzle_fond.jpg", nullptr, [] { return KeypadBackground(false); }},
        {"SC_points_barre.SPR", [] { return Centred(Digits(GOLD)); }, nullptr},
        {"SL_points_barre.SPR", [] { return Centred(Digits(BLUE)); }, nullptr},
        {"SC_focus.SPR", Focus, nullptr},
        {"SC_annuler.SPR", [] { return Button(CLEAR, {200, 80, 60}, ClearLabel); }, nullptr},
        {"SC_valider.SPR",
         [] {
             return Button(SUBMIT, {60, 160, 80}, [](Canvas& c, int shift) { c.Label("OK", 41 + shift, 16 + shift, 1, PAPER); });
         },
         nullptr},
        {"SC_bouton01.SPR",
         [] { return Button(POINT, PAPER, [](Canvas& c, int shift) { c.Disc(20.5 + shift, 20 + shift, 5, INK); }); },
         nullptr},
        {"SC_bouton05.SPR",
         [] { return Button(BAR, PAPER, [](Canvas& c, int shift) { c.Rect(12 + shift, 13 + shift, 74 + shift, 20 + shift, INK); }); },
         nullptr},
        {"SC_diode.SPR", Diode, nullptr},
        {"PT_formes.jpg", nullptr, ShapesBackground},
        {"PT_Formes_w04.SPR", [] { return Shapes(false); }, nullptr},
        {"PT_Formes2_w04.SPR", [] { return Shapes(true); }, nullptr},
        {"PT_Diodes_rondes_w04.SPR", OperationDiodes, nullptr},
        {"PT_Diodes_bleues_w04.SPR", LevelLights, nullptr},
        {"PT_Volet_terre_w04.SPR", Shutter, nullptr},
        {"SV_educateur_fond.jpg", nullptr, EducatorBackground},
        {"SV_bouton_valider.SPR", [] { return Button(EH_CANCEL, {200, 80, 60}, RestartLabel); }, nullptr},
        {"SV_boutons_lunaires.SPR", [] { return EducatorKeys(true); }, nullptr},
        {"SV_boutons_ideogrammes.SPR", [] { return EducatorKeys(false); }, nullptr},
        {"SV_barre_etat.SPR", ErrorGauge, nullptr},
        {"SV_diode_blanche.SPR", [] { return Light(EH_WHITE, {{60, 60, 60}, {250, 250, 250}}); }, nullptr},
        {"SV_diode_bleue.SPR", BlueLights, nullptr},
        {"SV_diode_rouge.SPR", [] { return Light(EH_RED, {{230, 40, 30}}); }, nullptr},
        {"SV_diode_verte.SPR", [] { return Light(EH_GREEN, {{60, 220, 60}}); }, nullptr},
        {"SP_miroir.jpg", nullptr, ControlBoxBackground},
        {"SP_Ai_G.SPR", [] { return Needle(0); }, nullptr},
        {"SP_Ai_D.SPR", [] { return Needle(1); }, nullptr},
        {"SP_FG_01.SPR", [] { return Arrow(0); }, nullptr},
        {"SP_FD_01.SPR", [] { return Arrow(1); }, nullptr},
        {"SP_FG_02.SPR", [] { return Arrow(2); }, nullptr},
        {"SP_FD_02.SPR", [] { return Arrow(3); }, nullptr},
        {"SP_Lave.SPR", [] { return Display(LAVA_DISPLAY, {230, 90, 30}, WORD_LAVA); }, nullptr},
        {"SP_Lumen.SPR", [] { return Display(LUMEN_DISPLAY, {250, 240, 150}, WORD_LUMEN); }, nullptr},
        {"SP_LL.SPR", Beam, nullptr},
        {"vue_temple01.jpg", nullptr, TempleView},
        {"E_B1E1025040.SPR", Figure, nullptr},
        {"E_Porteouverte_w40.SPR", OpenDoor, nullptr},
        {"SL_balance.jpg", nullptr, ScaleBackground},
        {"SL_annuler.SPR", [] { return Centred(Button(SCALE_CANCEL, {200, 80, 60}, RestartLabel)); }, nullptr},
        {"SL_bouton.SPR",
         [] {
             return Centred(
                 Button(SCALE_BUTTON, BRASS, [](Canvas& c, int shift) { c.Words(WORD_WEIGH, 48 + shift, 16 + shift, 1, INK, 88); }));
         },
         nullptr},
        {"SL_ecran.SPR", [] { return Centred(ScaleScreen()); }, nullptr},
        {"L_Isotopeleger_N.spr", [] { return Centred(Isotope(STEEL, false)); }, nullptr},
        {"L_Isotopeleger_V.spr", [] { return Centred(Isotope({60, 200, 80}, false)); }, nullptr},
        {"L_Isotopeleger_X.spr", [] { return Centred(Isotope(STEEL, true)); }, nullptr},
        {"SL_isotope_04_G_.SPR", [] { return PanIsotope(1); }, nullptr},
        {"SL_isotope_03_G_.SPR", [] { return PanIsotope(2); }, nullptr},
        {"SL_isotope_02_G_.SPR", [] { return PanIsotope(3); }, nullptr},
        {"SL_isotope_01_G_.SPR", [] { return PanIsotope(4); }, nullptr},
        {"SL_isotope_04_D_.SPR", [] { return PanIsotope(1); }, nullptr},
        {"SL_isotope_03_D_.SPR", [] { return PanIsotope(2); }, nullptr},
        {"SL_isotope_02_D_.SPR", [] { return PanIsotope(3); }, nullptr},
        {"SL_isotope_01_D_.SPR", [] { return PanIsotope(4); }, nullptr},
        {"I_Distributeur.jpg", nullptr, VendingBackground},
        {"I_distributeur_Onglets.SPR", VendingTabs, nullptr},
        {"O_Corde.SPR", [] { return Centred(Good(Rope)); }, nullptr},
        {"O_Lampe.SPR", [] { return Centred(Good(Lamp)); }, nullptr},
        {"O_Loupe.SPR", [] { return Centred(Good(Lens)); }, nullptr},
    };
    return entries;
}

int PuzzleArt(const std::vector<std::string>& given)
{
    std::vector<std::string> args = given;
    std::string error;
    if (!TakePictureWords(args, error))
        return Fail(COMMAND, error);
    if (args.size() != 2)
        return Usage(COMMAND);
    for (const Entry& entry : Entries())
    {
        if (strcasecmp(entry.name, args[0].c_str()) != 0)
            continue;
        std::vector<unsigned char> bytes;
        if (entry.backdrop)
        {
            const Canvas c = entry.backdrop();
            if (!JpegEncode(c.image.pixels.data(), c.Width(), c.Height(), c.Width() * 3, JPEG_COLOR_RGB, 90, bytes))
                return Fail(COMMAND, "cannot encode " + args[0]);
        }
        else
        {
            std::string why;
            bytes = spr::WriteSheet(entry.sheet(), &why);
            if (bytes.empty())
                return Fail(COMMAND, why);
        }
        if (!WriteWholeFile(args[1], bytes.data(), bytes.size()))
            return Fail(COMMAND, CannotWrite(args[1]));
        return 0;
    }
    return Fail(COMMAND, "no picture named '" + args[0] + "'");
}

const Register kPuzzleArt("puzzle-art",
                          "FILE OUT [--strings LISTING]   a puzzle screen's background (.jpg) or sprite file (.SPR) by "
                          "its data name, with the words of the language's string listing",
                          PuzzleArt);
} // namespace
} // namespace datatool
