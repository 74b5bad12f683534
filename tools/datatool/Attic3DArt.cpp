// texture-draw: the textures of the sample's first 3D world (the attic): the chest's wood with
// its brass lock plate on the front, the floorboards and the lantern's glass, drawn as PPM pictures that
// tga-build turns into the "tga\" textures.
#include "tools/datatool/Datatool.h"
#include "tools/datatool/Images.h"

#include <cstring>

namespace datatool
{
namespace
{
Image Blank(uint32_t size)
{
    Image image;
    image.width = image.height = size;
    image.channels = 3;
    image.pixels.resize(size_t(size) * size * 3);
    return image;
}

// Brown grain: a base with darker streaks running along x that waver a little.
void WoodGrain(Image& image, Colour base, Colour streak)
{
    const int size = int(image.width);
    Fill(image, 0, 0, size, size, base);
    for (int y = 3; y < size; y += 7)
        for (int x = 0; x < size; ++x)
        {
            const int wave = ((x / 9 + y) % 3) - 1;
            Fill(image, x, y + wave, x + 1, y + wave + 1, streak);
        }
}

Image Chest()
{
    Image image = Blank(64);
    WoodGrain(image, {150, 96, 52}, {112, 68, 34});
    // Iron bands at the edges, the brass lock plate and its keyhole in the middle of the front.
    Fill(image, 0, 0, 64, 3, {60, 60, 64});
    Fill(image, 0, 61, 64, 64, {60, 60, 64});
    Fill(image, 14, 20, 50, 44, {120, 84, 30});
    Fill(image, 15, 21, 49, 43, {214, 172, 72});
    Fill(image, 30, 27, 34, 31, {40, 28, 16});
    Fill(image, 31, 31, 33, 37, {40, 28, 16});
    return image;
}

Image Boards()
{
    Image image = Blank(64);
    WoodGrain(image, {128, 100, 70}, {104, 80, 54});
    // Four boards with dark joints between them, and a nail at each end.
    for (int x = 0; x < 64; x += 16)
    {
        Fill(image, x, 0, x + 1, 64, {50, 36, 24});
        Fill(image, x + 7, 4, x + 9, 6, {40, 40, 40});
        Fill(image, x + 7, 58, x + 9, 60, {40, 40, 40});
    }
    return image;
}

Image Glass()
{
    Image image = Blank(32);
    Fill(image, 0, 0, 32, 32, {255, 200, 110});
    Fill(image, 0, 0, 32, 2, {90, 80, 70});
    Fill(image, 0, 30, 32, 32, {90, 80, 70});
    Fill(image, 10, 10, 22, 22, {255, 240, 190});
    return image;
}

int TextureDraw(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return Usage("texture-draw");
    Image image;
    if (args[1] == "chest")
        image = Chest();
    else if (args[1] == "boards")
        image = Boards();
    else if (args[1] == "glass")
        image = Glass();
    else
        return BadOption("texture-draw", "KIND", args[1]);
    const std::vector<uint8_t> bytes = EncodePpm(image);
    if (!WriteWholeFile(args[0], bytes.data(), bytes.size()))
        return Fail("texture-draw", CannotWrite(args[0]));
    return 0;
}

Register g_textureDraw("texture-draw", "OUT.ppm chest|boards|glass   a texture of the sample's attic in 3D",
                       TextureDraw);
} // namespace
} // namespace datatool
