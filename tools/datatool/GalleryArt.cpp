// datatool gallery-art: the pictures of the sample's bonus gallery, drawn for the 640 x 480 screen
// the sample plays on (640 / 1024 of the layout's pixels):
//   frame N        170 x 132  the frame around a thumbnail: 0 at rest, 1 under the mouse
//   start N, previous N, next N, end N   18 x 17  the page buttons: normal, over, disabled, pressed
#include "tools/datatool/Datatool.h"
#include "tools/datatool/SpriteArt.h"

#include <cmath>
#include <string>

namespace datatool
{
namespace
{
const std::string COMMAND = "gallery-art";

spr::Picture Blank(int32_t width, int32_t height)
{
    spr::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(size_t(width) * height, 0);
    return picture;
}

void Rect(spr::Picture& p, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour)
{
    for (int32_t y = std::max(0, top); y < std::min(p.height, bottom); ++y)
        for (int32_t x = std::max(0, left); x < std::min(p.width, right); ++x)
            p.pixels[size_t(y) * p.width + x] = colour;
}

// An empty frame with a border of 4 pixels, its inside left transparent.
spr::Picture Frame(bool lit)
{
    spr::Picture p = Blank(170, 132);
    const uint32_t edge = lit ? 0xFFF0D060u : 0xFF806040u;
    Rect(p, 0, 0, 170, 4, edge);
    Rect(p, 0, 128, 170, 132, edge);
    Rect(p, 0, 0, 4, 132, edge);
    Rect(p, 166, 0, 170, 132, edge);
    return p;
}

// A square button with one or two triangles pointing left or right, and a bar at the far end for
// the first and last page.
spr::Picture PageButton(const std::string& name, int face)
{
    static const uint32_t FILLS[4] = {0xFF405070u, 0xFF6080B0u, 0xFF505050u, 0xFF203050u};
    spr::Picture p = Blank(18, 17);
    Rect(p, 0, 0, 18, 17, 0xFF101010u);
    Rect(p, 1, 1, 17, 16, FILLS[face]);
    const bool left = name == "start" || name == "previous";
    const bool bar = name == "start" || name == "end";
    const uint32_t mark = face == 2 ? 0xFF909090u : 0xFFF0F0F0u;
    for (int32_t y = 4; y < 13; ++y)
    {
        const int32_t reach = 4 - std::abs(y - 8); // 0 .. 4
        for (int32_t x = 0; x <= reach; ++x)
        {
            const int32_t column = left ? 11 - x : 6 + x;
            p.pixels[size_t(y) * p.width + column] = mark;
        }
    }
    if (bar)
        Rect(p, left ? 4 : 12, 4, left ? 6 : 14, 13, mark);
    return p;
}

spr::Picture DrawGalleryArt(const std::string& name, int frame)
{
    if (name == "frame" && frame >= 0 && frame < 2)
        return Frame(frame == 1);
    if ((name == "start" || name == "previous" || name == "next" || name == "end") && frame >= 0 && frame < 4)
        return PageButton(name, frame);
    return {};
}

int GalleryArt(const std::vector<std::string>& args) { return RunArtCommand(COMMAND, args, DrawGalleryArt); }

const Register kGalleryArt("gallery-art", "NAME [FRAME] OUT.png (frame 0..1, start|previous|next|end 0..3)",
                           GalleryArt);
} // namespace
} // namespace datatool
