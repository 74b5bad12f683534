// datatool book-art: the pictures of the sample's ideogram book and combination history, drawn
// from rectangles, discs and lines at the sizes their pages' layout gives them on the 1024 x 768
// screen the sample plays on:
//   book               1024 x 768  the open book (a JPEG when OUT ends in .jpg)
//   workbench          1024 x 768  the history's background (a JPEG when OUT ends in .jpg)
//   first N, prev N, next N, last N   28 x 27   the page buttons: normal, over, disabled, pressed
//   sign N             29 x 29    the history's signs: plus (0) and equals (1)
//   frame              697 x 583  the history's frame around its panel
//   ideogram N         120 x 120  the alphabet's sign N (0 to 20), as the puzzles show it
#include "tools/datatool/Datatool.h"
#include "tools/datatool/IdeogramArt.h"
#include "tools/datatool/SpriteArt.h"

#include "platform/jpeg/Jpeg.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace datatool
{
namespace
{
const std::string COMMAND = "book-art";
const uint32_t INK = 0xFF201810u;

class CPainter
{
public:
    CPainter(int32_t width, int32_t height)
    {
        m_Picture.width = width;
        m_Picture.height = height;
        m_Picture.pixels.assign(size_t(m_Picture.width) * size_t(m_Picture.height), 0);
    }
    void Fill(const std::function<bool(double, double)>& inside, uint32_t colour)
    {
        for (int32_t y = 0; y < m_Picture.height; ++y)
            for (int32_t x = 0; x < m_Picture.width; ++x)
                if (inside(x + 0.5, y + 0.5))
                    m_Picture.pixels[size_t(y) * size_t(m_Picture.width) + size_t(x)] = colour;
    }
    void Rect(double left, double top, double right, double bottom, uint32_t colour)
    {
        Fill([=](double x, double y) { return x >= left && x < right && y >= top && y < bottom; }, colour);
    }
    void Framed(double left, double top, double right, double bottom, double border, uint32_t edge, uint32_t fill)
    {
        Rect(left, top, right, bottom, edge);
        Rect(left + border, top + border, right - border, bottom - border, fill);
    }
    void Disc(double cx, double cy, double radius, uint32_t colour)
    {
        Fill([=](double x, double y) { return std::hypot(x - cx, y - cy) <= radius; }, colour);
    }
    void Line(double x0, double y0, double x1, double y1, double width, uint32_t colour)
    {
        Fill(
            [=](double x, double y)
            {
                const double ex = x1 - x0, ey = y1 - y0, len = ex * ex + ey * ey;
                double t = len > 0 ? ((x - x0) * ex + (y - y0) * ey) / len : 0.0;
                t = std::fmax(0.0, std::fmin(1.0, t));
                return std::hypot(x0 + t * ex - x, y0 + t * ey - y) <= width / 2;
            },
            colour);
    }
    void Triangle(double ax, double ay, double bx, double by, double cx, double cy, uint32_t colour)
    {
        Fill(
            [=](double x, double y)
            {
                const double d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by);
                const double d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy);
                const double d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay);
                return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
            },
            colour);
    }
    const spr::Picture& Picture() const { return m_Picture; }

private:
    spr::Picture m_Picture;
};

// The open book: leather around two cream pages with ruled lines and a fold in the middle.
spr::Picture Book()
{
    CPainter p(1024, 768);
    p.Rect(0, 0, 1024, 768, 0xFF3A2418u);
    p.Framed(40, 50, 984, 720, 6, 0xFF1C120Cu, 0xFF5A3A26u);
    p.Framed(60, 70, 505, 690, 2, 0xFFB8A078u, 0xFFF0E4C8u);
    p.Framed(519, 70, 964, 690, 2, 0xFFB8A078u, 0xFFF0E4C8u);
    p.Rect(505, 70, 519, 690, 0xFF8A6A48u);
    for (double y = 110; y < 650; y += 36)
    {
        p.Rect(90, y, 475, y + 1, 0xFFE0D0B0u);
        p.Rect(549, y, 934, y + 1, 0xFFE0D0B0u);
    }
    return p.Picture();
}

// The workbench: planks behind the history's panel.
spr::Picture Workbench()
{
    CPainter p(1024, 768);
    p.Rect(0, 0, 1024, 768, 0xFF4A3626u);
    for (double y = 0; y < 768; y += 64)
        p.Rect(0, y, 1024, y + 3, 0xFF2E2016u);
    p.Rect(205, 65, 882, 628, 0xFFD8CCB0u);
    return p.Picture();
}

// A page button: a bar and one or two triangles pointing the way it turns.
spr::Picture PageButton(const std::string& name, int face)
{
    const uint32_t fills[4] = {0xFF7A5434u, 0xFFB07A48u, 0xFF6A6A6Au, 0xFF50341Eu};
    CPainter p(28, 27);
    p.Framed(0, 0, 28, 27, 2, INK, fills[face]);
    const uint32_t mark = face == 2 ? 0xFFA0A0A0u : 0xFFF4E8D0u;
    const bool back = name == "first" || name == "prev";
    const double tip = back ? 7 : 21, base = back ? 17 : 11;
    p.Triangle(tip, 13.5, base, 6, base, 21, mark);
    if (name == "first" || name == "last")
        p.Rect(back ? 5 : 21, 6, back ? 8 : 24, 21, mark);
    return p.Picture();
}

spr::Picture Sign(int frame)
{
    CPainter p(29, 29);
    p.Disc(14.5, 14.5, 14, INK);
    p.Disc(14.5, 14.5, 12.5, 0xFFF0E4C8u);
    if (frame == 0)
    {
        p.Rect(7, 13, 22, 16, INK);
        p.Rect(13, 7, 16, 22, INK);
    }
    else
    {
        p.Rect(7, 10, 22, 13, INK);
        p.Rect(7, 16, 22, 19, INK);
    }
    return p.Picture();
}

spr::Picture Frame()
{
    CPainter p(697, 583);
    p.Framed(0, 0, 697, 583, 10, 0xFF5A3A26u, 0);
    p.Framed(3, 3, 694, 580, 2, 0xFFC09060u, 0);
    return p.Picture();
}

// Ideogram number, as the puzzles draw it too: ink on the page, its insides a warm yellow. Three
// pictures with their meanings fill a page side.
spr::Picture Ideogram(int number)
{
    CPainter p(120, 120);
    PaintIdeogram(number, 60, 60, 120, [&](const std::function<bool(double, double)>& shape, SignTone tone) {
        p.Fill(shape, tone == SignTone::Ink ? INK : 0xFFE0A020u);
    });
    return p.Picture();
}

spr::Picture DrawBookArt(const std::string& name, int frame)
{
    if (name == "book")
        return Book();
    if (name == "workbench")
        return Workbench();
    if ((name == "first" || name == "prev" || name == "next" || name == "last") && frame >= 0 && frame < 4)
        return PageButton(name, frame);
    if (name == "sign" && (frame == 0 || frame == 1))
        return Sign(frame);
    if (name == "frame")
        return Frame();
    if (name == "ideogram" && frame >= 0 && frame <= 20)
        return Ideogram(frame);
    return {};
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The backgrounds are JPEG pictures: their pixels as RGB, no transparency.
int WriteJpegPicture(const spr::Picture& picture, const std::string& out)
{
    std::vector<unsigned char> rgb(size_t(picture.width) * size_t(picture.height) * 3);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
    {
        rgb[i * 3] = uint8_t(picture.pixels[i] >> 16);
        rgb[i * 3 + 1] = uint8_t(picture.pixels[i] >> 8);
        rgb[i * 3 + 2] = uint8_t(picture.pixels[i]);
    }
    std::vector<unsigned char> bytes;
    if (!JpegEncode(rgb.data(), picture.width, picture.height, picture.width * 3, JPEG_COLOR_RGB, 95, bytes))
        return Fail(COMMAND, "cannot encode " + out);
    if (!WriteWholeFile(out, bytes.data(), bytes.size()))
        return Fail(COMMAND, CannotWrite(out));
    return 0;
}

int BookArt(const std::vector<std::string>& args)
{
    if (args.size() == 2 && EndsWith(args[1], ".jpg"))
    {
        const spr::Picture picture = DrawBookArt(args[0], 0);
        if (picture.pixels.empty())
            return Usage(COMMAND);
        return WriteJpegPicture(picture, args[1]);
    }
    return RunArtCommand(COMMAND, args, DrawBookArt);
}

const Register kBookArt("book-art",
                        "NAME [FRAME] OUT.png|OUT.jpg (book, workbench, first 0..3, prev 0..3, next 0..3, last 0..3, "
                        "sign 0..1, frame, ideogram 0..20)",
                        BookArt);
} // namespace
} // namespace datatool
