// datatool gallery-art: the frame around the thumbnails of the sample's bonus gallery, drawn for
// its 1024 x 768 screen (the gallery's page buttons are the journal's):
//   frame N        274 x 212  the frame around a 256 x 192 thumbnail: 0 at rest, 1 under the mouse
#include "tools/datatool/Datatool.h"
#include "tools/datatool/SpriteArt.h"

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

constexpr int32_t FRAME_W = 274, FRAME_H = 212, BORDER = 6;

// An empty frame, its inside left transparent.
spr::Picture Frame(bool lit)
{
    spr::Picture p = Blank(FRAME_W, FRAME_H);
    const uint32_t edge = lit ? 0xFFF0D060u : 0xFF806040u;
    Rect(p, 0, 0, FRAME_W, BORDER, edge);
    Rect(p, 0, FRAME_H - BORDER, FRAME_W, FRAME_H, edge);
    Rect(p, 0, 0, BORDER, FRAME_H, edge);
    Rect(p, FRAME_W - BORDER, 0, FRAME_W, FRAME_H, edge);
    return p;
}

spr::Picture DrawGalleryArt(const std::string& name, int frame)
{
    if (name == "frame" && frame >= 0 && frame < 2)
        return Frame(frame == 1);
    return {};
}

int GalleryArt(const std::vector<std::string>& args) { return RunArtCommand(COMMAND, args, DrawGalleryArt); }

const Register kGalleryArt("gallery-art", "NAME [FRAME] OUT.png (frame 0..1)",
                           GalleryArt);
} // namespace
} // namespace datatool
