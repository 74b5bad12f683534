// datatool popup-art: the pictures of the sample's message boxes, drawn as rounded panels with
// a dark frame (4 x 4 samples per pixel at the edges):
//   popup          the box's panel, 464 x 236, cream on a brown frame
//   button N       face N of a button, 150 x 44: 0 normal, 1 under the mouse, 2 disabled,
//                  3 pressed
//   corner-button N the same face in the middle of a clear margin, 178 x 68: a button that a
//                  box places in its corners keeps clear of the box's frame
#include "tools/datatool/Datatool.h"
#include "tools/datatool/SpriteArt.h"

#include <cmath>
#include <cstdlib>

namespace datatool
{
namespace
{
const std::string COMMAND = "popup-art";

// Whether (x, y) lies in the rectangle inset by the margin, with corners of that radius.
bool InRoundedRect(double x, double y, int32_t w, int32_t h, double margin, double radius)
{
    const double left = margin, top = margin, right = w - margin, bottom = h - margin;
    if (x < left || x > right || y < top || y > bottom)
        return false;
    const double cx = std::fmin(std::fmax(x, left + radius), right - radius);
    const double cy = std::fmin(std::fmax(y, top + radius), bottom - radius);
    return std::hypot(x - cx, y - cy) <= radius;
}

// A panel: the frame colour out to the edge, the fill inside the frame, shaded from top to
// bottom by the shade (0: flat).
spr::Picture Panel(int32_t w, int32_t h, double radius, double frame, uint32_t frameColour, uint32_t fill,
                   double shade)
{
    spr::Picture picture;
    picture.width = w;
    picture.height = h;
    picture.pixels.assign(size_t(w) * size_t(h), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            int outer = 0, inner = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                {
                    const double px = x + (sx + 0.5) / 4.0, py = y + (sy + 0.5) / 4.0;
                    outer += InRoundedRect(px, py, w, h, 0.0, radius) ? 1 : 0;
                    inner += InRoundedRect(px, py, w, h, frame, std::fmax(radius - frame, 1.0)) ? 1 : 0;
                }
            if (!outer)
                continue;
            const double light = 1.0 + shade * (0.5 - double(y) / h);
            uint32_t colour = 0;
            for (int shift : {16, 8, 0})
            {
                const double f = ((fill >> shift) & 0xFF) * light, b = (frameColour >> shift) & 0xFF;
                const double c = (f * inner + b * (outer - inner)) / outer;
                colour |= uint32_t(std::lround(std::fmin(255.0, std::fmax(0.0, c)))) << shift;
            }
            picture.pixels[size_t(y) * size_t(w) + size_t(x)] = uint32_t(std::lround(255.0 * outer / 16.0)) << 24 | colour;
        }
    return picture;
}

// The picture with a clear margin around it.
spr::Picture WithMargin(const spr::Picture& inner, int32_t marginX, int32_t marginY)
{
    spr::Picture picture;
    picture.width = inner.width + 2 * marginX;
    picture.height = inner.height + 2 * marginY;
    picture.pixels.assign(size_t(picture.width) * size_t(picture.height), 0);
    for (int32_t y = 0; y < inner.height; ++y)
        for (int32_t x = 0; x < inner.width; ++x)
            picture.pixels[size_t(y + marginY) * size_t(picture.width) + size_t(x + marginX)] =
                inner.pixels[size_t(y) * size_t(inner.width) + size_t(x)];
    return picture;
}

int PopupArt(const std::vector<std::string>& args)
{
    if (args.size() != 2 && args.size() != 3)
        return Usage(COMMAND);
    spr::Picture picture;
    const bool corner = args[0] == "corner-button";
    if (args[0] == "popup" && args.size() == 2)
        picture = Panel(464, 236, 16.0, 4.0, 0x4A3A28, 0xEADFC6, 0.12);
    else if ((args[0] == "button" || corner) && args.size() == 3)
    {
        static const uint32_t faces[] = {0xC9A66B, 0xE2C48C, 0x9A9A9A, 0xA8864E};
        char* end = nullptr;
        const long face = std::strtol(args[1].c_str(), &end, 10);
        if (!end || *end || face < 0 || face > 3)
            return Usage(COMMAND);
        picture = Panel(150, 44, 10.0, 2.5, 0x3A2C1C, faces[face], face == 3 ? -0.2 : 0.25);
        if (corner)
            picture = WithMargin(picture, 14, 12);
    }
    else
        return Usage(COMMAND);
    std::string why;
    if (!WriteSpritePicture(args.back(), picture, why))
        return Fail(COMMAND, why);
    return 0;
}

const Register kPopupArt("popup-art", "popup OUT.png | button FACE OUT.png | corner-button FACE OUT.png (FACE 0 to 3)",
                          PopupArt);
} // namespace
} // namespace datatool
