// datatool doc-art: the pictures of the sample's document screens, the journal and the
// investigation board, at the sizes and places their pages' layout gives them on the 1024 x 768
// screen the sample plays on; a sheet's drawing offset puts each frame where the page wants it
// (pages draw these sprites at the screen's corner, the clue sheets at points given in screen
// pixels).
//   journal-back           the journal's dark pages, 1024 x 768 (JPEG)
//   journal-frame          the frame around both columns (sheet)
//   journal-button KIND    a page button, KIND start, prev, next or end: normal, under the
//                          mouse, disabled, pressed (sheet)
//   note                   the note found on the desk, 280 x 210 (JPEG)
//   board-back             the investigation board's cork, 1024 x 768 (JPEG)
//   encyclopaedia-back     the encyclopaedia's open book, 1024 x 768 (JPEG)
//   prism                  the prism card's picture, 320 x 240 (JPEG)
//   lens, key              the magnifying glass's and the old key's card pictures, 320 x 240 (JPEG)
//   cabinet                the book's own picture, shown before a card is picked: the three
//                          cards' pictures at half size in a cabinet's brass-framed cells, 320 x
//                          240 (JPEG)
//   cover N                the cover of clue N (1 to 16): at rest, under the mouse (sheet)
//   marks                  the sixteen question marks, one per frame at its cell (sheet)
//   clues-small            the sixteen clue thumbnails, frame N - 1 centred in cover N (sheet)
//   clues-large            the sixteen clues large, beside the board (sheet)
//   clue-frame             the frame of the large clue (sheet)
// Clue 1 is the key, clue 2 the note; the others are numbered cards. The journal's title, the
// note's lines and the board's title are the words of the listing given with --strings (the
// pictures are made once per language); the encyclopaedia's pictures carry no words.
#include "platform/jpeg/Jpeg.h"
#include "platform/spr/SprWriter.h"
#include "tools/datatool/ArtWords.h"
#include "tools/datatool/Datatool.h"
#include "tools/datatool/Images.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace datatool
{
namespace
{
const std::string COMMAND = "doc-art";

// Pixels of this colour are transparent in sheets.
constexpr Colour KEY{255, 0, 255};

Image Canvas(int w, int h, Colour fill)
{
    Image image;
    image.width = uint32_t(w);
    image.height = uint32_t(h);
    image.channels = 3;
    image.pixels.resize(size_t(w) * size_t(h) * 3);
    Fill(image, 0, 0, w, h, fill);
    return image;
}

void Frame(Image& image, int x0, int y0, int x1, int y1, int t, Colour c)
{
    Fill(image, x0, y0, x1, y0 + t, c);
    Fill(image, x0, y1 - t, x1, y1, c);
    Fill(image, x0, y0, x0 + t, y1, c);
    Fill(image, x1 - t, y0, x1, y1, c);
}

spr::SheetFrameSource SheetFrame(const Image& image, int offsetX, int offsetY)
{
    spr::SheetFrameSource frame;
    frame.picture.width = int32_t(image.width);
    frame.picture.height = int32_t(image.height);
    frame.picture.pixels.resize(size_t(image.width) * image.height);
    for (size_t i = 0; i < frame.picture.pixels.size(); ++i)
    {
        const uint8_t* p = &image.pixels[i * 3];
        const bool clear = p[0] == KEY.r && p[1] == KEY.g && p[2] == KEY.b;
        frame.picture.pixels[i] = clear ? 0u : 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    frame.offsetX = int16_t(offsetX);
    frame.offsetY = int16_t(offsetY);
    return frame;
}

// ---- The journal.

// The frame around both columns and the two columns, in pixels of the screen.
constexpr int FRAME_X = 48, FRAME_Y = 39, FRAME_W = 972, FRAME_H = 687;

Image JournalBack()
{
    // Dark pages inside the frame, the fold between the columns: the journal's texts are light.
    Image c = Canvas(1024, 768, {28, 22, 16});
    Fill(c, FRAME_X, FRAME_Y, FRAME_X + FRAME_W - 4, FRAME_Y + FRAME_H, {64, 50, 38});
    Fill(c, 506, FRAME_Y + 20, 512, 650, {92, 74, 56});
    DrawWords(c, PictureWord(WORD_JOURNAL), 512, 4, 32, {226, 214, 186}, 400);
    return c;
}

Image JournalFrame()
{
    Image c = Canvas(FRAME_W, FRAME_H, KEY);
    Frame(c, 0, 0, int(c.width), int(c.height), 5, {96, 64, 40});
    return c;
}

// A page button: a square face with an arrow pointing back (start, prev) or on (next, end), a
// bar at the far end for start and end.
Image JournalButton(const std::string& kind, int face)
{
    static const Colour faces[] = {{150, 112, 72}, {196, 150, 96}, {140, 140, 140}, {110, 80, 50}};
    const int size = 27;
    Image c = Canvas(size, size, {60, 40, 24});
    Fill(c, 2, 2, size - 2, size - 2, faces[face]);
    const bool back = kind == "start" || kind == "prev";
    const Colour ink = face == 2 ? Colour{190, 190, 190} : Colour{250, 240, 220};
    // A triangle whose flat side faces away from where it points.
    for (int row = 0; row < 13; ++row)
    {
        const int half = row < 7 ? row : 12 - row;
        const int base = back ? 16 : 10;
        Fill(c, back ? base - half : base, 7 + row, back ? base + 1 : base + half + 1, 8 + row, ink);
    }
    if (kind == "start")
        Fill(c, 5, 7, 8, 20, ink);
    if (kind == "end")
        Fill(c, 19, 7, 22, 20, ink);
    return c;
}

// As wide as the journal's picture place (284 pixels), so that the journal shows it whole.
constexpr int NOTE_W = 280, NOTE_H = 210;

Image Note()
{
    const Colour ink{40, 40, 110};
    Image c = Canvas(NOTE_W, NOTE_H, {40, 36, 30});
    Fill(c, 6, 6, NOTE_W - 6, NOTE_H - 6, {246, 240, 214});
    DrawWords(c, PictureWord(WORD_NOTE_TIME), NOTE_W / 2, 26, 40, ink, NOTE_W - 30);
    DrawWords(c, PictureWord(WORD_NOTE_PLACE), NOTE_W / 2, 84, 26, ink, NOTE_W - 30);
    DrawWords(c, PictureWord(WORD_NOTE_SIGNED), NOTE_W * 5 / 8, 136, 32, ink, NOTE_W / 2);
    return c;
}

// ---- The investigation board.

constexpr int COVER_X[4] = {49, 172, 293, 416};
constexpr int COVER_Y[4] = {32, 165, 297, 431};
constexpr int COVER_W = 118, COVER_H = 126;
constexpr int THUMB = 80;
constexpr int LARGE = 300;
// The large clue lies beside the board, around the point where the page draws it.
constexpr int LARGE_X = 784 - LARGE / 2, LARGE_Y = 295 - LARGE / 2;

Image BoardBack()
{
    Image c = Canvas(1024, 768, {150, 110, 70});
    for (int y = 0; y < 768; y += 8)
        for (int x = (y / 8) % 2 * 4; x < 1024; x += 8)
            Fill(c, x, y, x + 3, y + 3, {136, 98, 60});
    DrawWords(c, PictureWord(WORD_BOARD), 840, 60, 52, {250, 236, 200}, 340);
    return c;
}

// ---- The encyclopaedia.

// Its open book: the links on the left page, the card on the right one, the card's picture in a
// recess under the card's text (where the page's script puts it), the action links below.
constexpr int BOOK_PICTURE_X = 541, BOOK_PICTURE_Y = 300, BOOK_PICTURE_W = 320, BOOK_PICTURE_H = 240;

Image EncyclopaediaBack()
{
    const Colour cover{34, 48, 58}, page{16, 24, 30}, brass{176, 140, 70};
    Image c = Canvas(1024, 768, cover);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
        {
            const double grain = draw::Noise(x / 6.0, y / 40.0);
            uint8_t* p = &c.pixels[(size_t(y) * 1024 + x) * 3];
            const Colour shade = draw::Scale(cover, 0.85 + 0.3 * grain);
            p[0] = shade.r, p[1] = shade.g, p[2] = shade.b;
        }
    // The two pages, the spine between them, the frame around the action links.
    for (const std::array<int, 4>& box :
         {std::array<int, 4>{36, 108, 404, 612}, std::array<int, 4>{418, 108, 988, 612}})
    {
        Fill(c, box[0], box[1], box[2], box[3], page);
        draw::Frame(c, box[0], box[1], box[2], box[3], 3, brass);
    }
    Fill(c, 406, 108, 416, 612, draw::Scale(cover, 0.6));
    draw::Frame(c, 36, 636, 988, 700, 2, draw::Scale(brass, 0.7));
    // The picture's recess.
    const int x0 = BOOK_PICTURE_X - 8, y0 = BOOK_PICTURE_Y - 8;
    Fill(c, x0, y0, x0 + BOOK_PICTURE_W + 16, y0 + BOOK_PICTURE_H + 16, {8, 12, 16});
    draw::Frame(c, x0, y0, x0 + BOOK_PICTURE_W + 16, y0 + BOOK_PICTURE_H + 16, 2, brass);
    return c;
}

// The prism card's picture: a beam of white light enters a glass prism and leaves it spread into
// the six colours the card names.
Image Prism()
{
    Image c = Canvas(BOOK_PICTURE_W, BOOK_PICTURE_H, {16, 24, 70});
    const std::pair<double, double> top{160, 40}, left{90, 190}, right{230, 190};
    draw::Line(c, 0, 150, 128, 118, 5, {250, 250, 240});
    static const Colour spectrum[] = {{230, 40, 40}, {245, 140, 30}, {245, 230, 50},
                                      {60, 190, 70}, {50, 110, 230}, {150, 70, 200}};
    for (int i = 0; i < 6; ++i)
    {
        const double y = 100 + i * 16;
        draw::Polygon(c, {{192, 124 + i * 3.0}, {192, 128 + i * 3.0}, {320, y + 16}, {320, y}}, spectrum[i]);
    }
    draw::Polygon(c, {top, left, right}, {170, 210, 235}, 0.55);
    draw::Line(c, 124, 119, 196, 127, 3, {250, 250, 240}, 0.7);
    draw::Line(c, top.first, top.second, left.first, left.second, 3, {235, 245, 255});
    draw::Line(c, left.first, left.second, right.first, right.second, 3, {235, 245, 255});
    draw::Line(c, right.first, right.second, top.first, top.second, 3, {235, 245, 255});
    return c;
}

// The magnifying glass's card picture: a horn-handled lens over a page of writing, the lines it
// covers seen larger.
Image Lens()
{
    const Colour paper{226, 214, 182}, ink{70, 60, 50}, horn{96, 62, 36}, brass{176, 140, 70};
    Image c = Canvas(BOOK_PICTURE_W, BOOK_PICTURE_H, paper);
    for (int y = 24; y < BOOK_PICTURE_H - 16; y += 18)
        for (int x = 20; x < BOOK_PICTURE_W - 20; x += 46)
            Fill(c, x, y, x + 22 + int(draw::Hash(x, y) * 18), y + 4, ink);
    const double cx = 138, cy = 104, r = 74;
    draw::Line(c, cx + r * 0.68, cy + r * 0.68, 300, 226, 22, horn);
    draw::Line(c, cx + r * 0.72, cy + r * 0.72, cx + r * 0.98, cy + r * 0.98, 26, brass);
    draw::Disc(c, cx, cy, r + 8, brass);
    draw::Disc(c, cx, cy, r, {236, 236, 222});
    // Inside the glass the writing is twice as large.
    for (int y = 24; y < BOOK_PICTURE_H - 16; y += 18)
        for (int x = 20; x < BOOK_PICTURE_W - 20; x += 46)
        {
            const double lx = cx + (x - cx) * 2, ly = cy + (y - cy) * 2, w = (22 + int(draw::Hash(x, y) * 18)) * 2.0;
            draw::Paint(c, int(cx - r), int(cy - r), int(cx + r) + 1, int(cy + r) + 1, [=](double px, double py) {
                return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r && px >= lx && px < lx + w && py >= ly &&
                       py < ly + 8;
            }, ink);
        }
    draw::Disc(c, cx, cy, r, {170, 210, 235}, 0.25);
    draw::Ellipse(c, cx - 30, cy - 34, 18, 9, {255, 255, 255}, 0.6);
    return c;
}

// The old key's card picture: a brass key on dark cloth, its bow, its shaft and its bit.
Image OldKey()
{
    const Colour cloth{58, 26, 34}, brass{186, 146, 60}, light{236, 206, 120}, dark{110, 82, 30};
    Image c = Canvas(BOOK_PICTURE_W, BOOK_PICTURE_H, cloth);
    for (int y = 0; y < BOOK_PICTURE_H; ++y)
        for (int x = 0; x < BOOK_PICTURE_W; ++x)
        {
            uint8_t* p = &c.pixels[(size_t(y) * BOOK_PICTURE_W + x) * 3];
            const Colour shade = draw::Scale(cloth, 0.85 + 0.3 * draw::Noise(x / 3.0, y / 9.0));
            p[0] = shade.r, p[1] = shade.g, p[2] = shade.b;
        }
    const double bowX = 86, bowY = 120;
    draw::Disc(c, bowX + 3, bowY + 4, 50, draw::Scale(cloth, 0.5));
    draw::Line(c, bowX + 40, bowY + 4, 272, bowY + 4, 22, draw::Scale(cloth, 0.5));
    draw::Disc(c, bowX, bowY, 50, brass);
    draw::Disc(c, bowX, bowY, 26, cloth);
    draw::Line(c, bowX + 40, bowY, 268, bowY, 20, brass);
    draw::Line(c, bowX + 48, bowY - 6, 264, bowY - 6, 4, light);
    // The bit: two teeth down from the shaft's end, a collar near the bow.
    Fill(c, 226, int(bowY), 244, int(bowY) + 46, brass);
    Fill(c, 252, int(bowY), 268, int(bowY) + 36, brass);
    Fill(c, 140, int(bowY) - 16, 150, int(bowY) + 16, dark);
    draw::Ellipse(c, bowX - 22, bowY - 26, 12, 6, light, 0.7);
    return c;
}

// The picture at half its size: each pixel the mean of a 2 x 2 block.
Image Halved(const Image& full)
{
    Image half = Canvas(int(full.width) / 2, int(full.height) / 2, {0, 0, 0});
    for (uint32_t y = 0; y < half.height; ++y)
        for (uint32_t x = 0; x < half.width; ++x)
            for (int k = 0; k < 3; ++k)
            {
                int sum = 0;
                for (uint32_t dy = 0; dy < 2; ++dy)
                    for (uint32_t dx = 0; dx < 2; ++dx)
                        sum += full.pixels[((2 * y + dy) * full.width + 2 * x + dx) * 3 + size_t(k)];
                half.pixels[(y * half.width + x) * 3 + size_t(k)] = uint8_t(sum / 4);
            }
    return half;
}

// The encyclopaedia's own picture: the cabinet of curiosities that its cards describe, its cells
// holding the prism, the magnifying glass and the old key, the fourth the cabinet's brass plate.
Image Cabinet()
{
    const Colour wood{70, 44, 26}, brass{176, 140, 70};
    Image c = Canvas(BOOK_PICTURE_W, BOOK_PICTURE_H, wood);
    constexpr int BORDER = 6, CELL_W = (BOOK_PICTURE_W - 3 * BORDER) / 2, CELL_H = (BOOK_PICTURE_H - 3 * BORDER) / 2;
    const Image cells[3] = {Halved(Prism()), Halved(Lens()), Halved(OldKey())};
    for (int i = 0; i < 4; ++i)
    {
        const int x0 = BORDER + (i % 2) * (CELL_W + BORDER), y0 = BORDER + (i / 2) * (CELL_H + BORDER);
        if (i < 3)
            for (int y = 0; y < CELL_H; ++y)
                for (int x = 0; x < CELL_W; ++x)
                {
                    const Image& cell = cells[i];
                    const uint8_t* from = &cell.pixels[(size_t(y + (int(cell.height) - CELL_H) / 2) * cell.width +
                                                        size_t(x + (int(cell.width) - CELL_W) / 2)) * 3];
                    uint8_t* to = &c.pixels[(size_t(y0 + y) * BOOK_PICTURE_W + size_t(x0 + x)) * 3];
                    to[0] = from[0], to[1] = from[1], to[2] = from[2];
                }
        else
        {
            Fill(c, x0, y0, x0 + CELL_W, y0 + CELL_H, draw::Scale(wood, 0.7));
            Fill(c, x0 + 34, y0 + 36, x0 + CELL_W - 34, y0 + CELL_H - 36, brass);
            draw::Disc(c, x0 + 40, y0 + CELL_H / 2.0, 3, draw::Scale(brass, 0.6));
            draw::Disc(c, x0 + CELL_W - 40, y0 + CELL_H / 2.0, 3, draw::Scale(brass, 0.6));
        }
        draw::Frame(c, x0 - 2, y0 - 2, x0 + CELL_W + 2, y0 + CELL_H + 2, 2, brass);
    }
    return c;
}

// A cover: a dark frame with a window where its thumbnail shows; brighter under the mouse.
Image Cover(int face)
{
    Image c = Canvas(COVER_W, COVER_H, KEY);
    const Colour edge = face ? Colour{232, 196, 96} : Colour{70, 50, 34};
    Frame(c, 0, 0, int(c.width), int(c.height), 10, edge);
    Frame(c, 10, 10, int(c.width) - 10, int(c.height) - 10, 3, {40, 28, 18});
    return c;
}

// The top-left pixel of cover i on the screen, and its centre.
int CoverLeft(int i) { return COVER_X[i % 4]; }
int CoverTop(int i) { return COVER_Y[i / 4]; }
int CoverCentreX(int i) { return CoverLeft(i) + COVER_W / 2; }
int CoverCentreY(int i) { return CoverTop(i) + COVER_H / 2; }

Image Mark()
{
    Image c = Canvas(30, 50, KEY);
    Text(c, "?", 15, 1, 3, {250, 236, 200});
    return c;
}

// Clue n's picture at the size asked: the key, the note, or a numbered card.
Image Clue(int n, int size)
{
    Image c = Canvas(size, size, {30, 24, 18});
    Fill(c, 2, 2, size - 2, size - 2, {238, 230, 204});
    const int unit = size / 22;
    if (n == 1)
    {
        const Colour brass{176, 140, 40};
        Frame(c, size / 8, size / 3, size / 8 + size / 3, size / 3 + size / 3, std::max(2, unit * 2), brass);
        Fill(c, size / 8 + size / 3, size / 2 - unit, size - size / 8, size / 2 + unit + 1, brass);
        Fill(c, size - size / 4, size / 2, size - size / 4 + 2 * unit + 1, size / 2 + 4 * unit + 1, brass);
        Fill(c, size - size / 6, size / 2, size - size / 6 + 2 * unit + 1, size / 2 + 3 * unit + 1, brass);
    }
    else if (n == 2)
    {
        Fill(c, size / 6, size / 8, size - size / 6, size - size / 8, {252, 248, 226});
        for (int y = size / 4; y < size - size / 6; y += std::max(3, unit * 3))
            Fill(c, size / 4, y, size - size / 4, y + std::max(1, unit), {60, 60, 130});
    }
    else
        Text(c, std::to_string(n).c_str(), size / 2, size / 2 - 8 * (size >= 80 ? 2 : 1), size >= 80 ? 2 : 1,
             {90, 70, 50});
    return c;
}

bool WriteSheet(const std::string& out, const std::vector<spr::SheetFrameSource>& frames)
{
    std::string why;
    const std::vector<uint8_t> bytes = spr::WriteSheet(frames, &why);
    return !bytes.empty() && WriteWholeFile(out, bytes.data(), bytes.size());
}

bool WritePicture(const std::string& out, const Image& image)
{
    std::vector<uint8_t> bytes;
    return EncodeStill(out, image, 92, bytes) && WriteWholeFile(out, bytes.data(), bytes.size());
}

int DocArt(const std::vector<std::string>& given)
{
    std::vector<std::string> args = given;
    std::string error;
    if (!TakePictureWords(args, error))
        return Fail(COMMAND, error);
    if (args.size() != 2 && args.size() != 3)
        return Usage(COMMAND);
    const std::string& name = args[0];
    const std::string& out = args.back();
    const std::string parameter = args.size() == 3 ? args[1] : "";
    bool written = false;
    std::vector<spr::SheetFrameSource> frames;
    if (name == "journal-back" && parameter.empty())
        written = WritePicture(out, JournalBack());
    else if (name == "note" && parameter.empty())
        written = WritePicture(out, Note());
    else if (name == "board-back" && parameter.empty())
        written = WritePicture(out, BoardBack());
    else if (name == "encyclopaedia-back" && parameter.empty())
        written = WritePicture(out, EncyclopaediaBack());
    else if (name == "prism" && parameter.empty())
        written = WritePicture(out, Prism());
    else if (name == "lens" && parameter.empty())
        written = WritePicture(out, Lens());
    else if (name == "key" && parameter.empty())
        written = WritePicture(out, OldKey());
    else if (name == "cabinet" && parameter.empty())
        written = WritePicture(out, Cabinet());
    else
    {
        if (name == "journal-frame" && parameter.empty())
            frames.push_back(SheetFrame(JournalFrame(), FRAME_X, FRAME_Y));
        else if (name == "journal-button")
        {
            static const struct
            {
                const char* kind;
                int x, y;
            } buttons[] = {{"start", 433, 682}, {"prev", 475, 682}, {"next", 518, 682}, {"end", 558, 682}};
            for (const auto& button : buttons)
                if (parameter == button.kind)
                    for (int face = 0; face < 4; ++face)
                        frames.push_back(SheetFrame(JournalButton(parameter, face), button.x, button.y));
        }
        else if (name == "cover")
        {
            char* end = nullptr;
            const long n = std::strtol(parameter.c_str(), &end, 10);
            if (!parameter.empty() && end && !*end && n >= 1 && n <= 16)
                for (int face = 0; face < 2; ++face)
                    frames.push_back(SheetFrame(Cover(face), CoverLeft(int(n) - 1), CoverTop(int(n) - 1)));
        }
        else if (name == "marks" && parameter.empty())
            for (int i = 0; i < 16; ++i)
                frames.push_back(SheetFrame(Mark(), CoverCentreX(i) - 15, CoverCentreY(i) - 25));
        else if (name == "clues-small" && parameter.empty())
            // The page draws thumbnail n at (94.5 + 123 x column, 97 + 132.8 x row) screen pixels:
            // each frame's offset brings it back to the middle of its cover.
            for (int i = 0; i < 16; ++i)
            {
                const int pointX = int(94.5 + 123.0 * (i % 4)), pointY = int(97.0 + 132.8 * (i / 4));
                frames.push_back(SheetFrame(Clue(i + 1, THUMB), CoverCentreX(i) - THUMB / 2 - pointX,
                                            CoverCentreY(i) - THUMB / 2 - pointY));
            }
        else if (name == "clues-large" && parameter.empty())
            // Drawn at (784, 295) screen pixels by the page.
            for (int i = 0; i < 16; ++i)
                frames.push_back(SheetFrame(Clue(i + 1, LARGE), LARGE_X - 784, LARGE_Y - 295));
        else if (name == "clue-frame" && parameter.empty())
        {
            Image c = Canvas(LARGE + 24, LARGE + 24, KEY);
            Frame(c, 0, 0, LARGE + 24, LARGE + 24, 12, {70, 50, 34});
            frames.push_back(SheetFrame(c, LARGE_X - 12, LARGE_Y - 12));
        }
        if (frames.empty())
            return Usage(COMMAND);
        written = WriteSheet(out, frames);
    }
    if (!written)
        return Fail(COMMAND, CannotWrite(out));
    return 0;
}

const Register kDocArt("doc-art",
                       "NAME [N|KIND] OUT [--strings LISTING] (journal-back, note, board-back, encyclopaedia-back, "
                       "prism, lens, key, cabinet: JPEG, or PPM when OUT ends in .ppm; journal-frame, journal-button "
                       "start|prev|next|end, cover 1..16, marks, "
                       "clues-small, clues-large, clue-frame: sheets; words from the language's string listing)",
                       DocArt);
} // namespace
} // namespace datatool
