// Fuzz seeds of the bitmap reader, made by the project's bitmap writer.
#include "platform/gdi/BmpFile.h"
#include "tools/datatool/Datatool.h"

namespace datatool
{
namespace
{
// Builds two seeds, a 7 x 5 direct-colour picture and a 5 x 3 paletted one, and leaves out any
// picture that WriteBmp fails to encode, so the list can hold fewer than two.
Seeds BmpSeeds()
{
    Seeds seeds;
    auto add = [&](const char* name, const BmpImage& image) {
        std::vector<uint8_t> bytes;
        if (WriteBmp(image, bytes))
            seeds.emplace_back(name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    };
    BmpImage colour;
    colour.width = 7;
    colour.height = 5;
    for (uint32_t i = 0; i < 35; ++i)
        colour.pixels.push_back(i * 0x070B0Du);
    add("colour.bmp", colour);
    BmpImage paletted;
    paletted.width = 5;
    paletted.height = 3;
    paletted.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // The indices run 0, 1, 2, 3, 0, … over the 15 pixels, so each of the four palette entries is
    // used at least once.
    for (uint8_t i = 0; i < 15; ++i)
        paletted.indices.push_back(uint8_t(i % 4));
    add("paletted.bmp", paletted);
    return seeds;
}
RegisterSeeds bmpSeeds("bmp", BmpSeeds);
} // namespace
} // namespace datatool
