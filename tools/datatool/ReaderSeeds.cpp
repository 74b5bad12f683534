// Fuzz seeds of datatool's own readers, made by its writers: pictures in PNG, PPM and PAM, WAV
// files and descriptions.
#include "sound/library/WaveWriter.h"
#include "tools/datatool/Datatool.h"
#include "tools/datatool/Images.h"

#include <string>
#include <vector>

namespace datatool
{
namespace
{
// Builds the seeds in order as named byte buffers; each PNG seed is added only when EncodePng
// reports success.
Seeds ReaderSeeds()
{
    Seeds seeds;
    auto add = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        seeds.emplace_back(name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    };
    // A 7 by 5 picture whose bytes step by 13 and wrap at a byte: byte 20 holds 260, stored as 4.
    Image picture;
    picture.width = 7;
    picture.height = 5;
    picture.pixels.resize(7 * 5 * 3);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = uint8_t(i * 13);
    add("picture.ppm", EncodePpm(picture));
    std::vector<uint8_t> png;
    if (EncodePng(picture, png))
        add("picture.png", png);
    // Starts from a copy of the picture, then grows it to 4 channels (140 bytes) and refills every
    // byte with steps of 29.
    Image alpha = picture;
    alpha.channels = 4;
    alpha.pixels.resize(7 * 5 * 4);
    for (size_t i = 0; i < alpha.pixels.size(); ++i)
        alpha.pixels[i] = uint8_t(i * 29);
    add("alpha.pam", EncodePam(alpha));
    if (EncodePng(alpha, png))
        add("alpha.png", png);
    const int16_t tone[] = {0, 3000, 6000, 3000, 0, -3000, -6000, -3000};
    // sizeof gives the whole array's size in bytes: 8 samples of 2 bytes, so 16.
    add("tone.wav", MakeWaveFile(22050, 16, 1, tone, sizeof tone));
    auto text = [&](const std::string& name, const std::string& t) { add(name, std::vector<uint8_t>(t.begin(), t.end())); };
    // Mixes CRLF and LF line ends, quoted values, lists, a negative number and a hex number.
    text("level.desc", "# a level\r\nlevel Town start=\"Hall\"\nscene Hall view=1,2,3 fov=0.8 items=a,b,c\n"
                       "  zone door rect=10,20,30,40 count=-7 mask=0xFF\n");
    // Holds escaped quotes, a \x escape, a doubled backslash and a key with an empty value.
    text("quoted.desc", "string 12 text=\"Bonjour, \\\"toi\\\" \\x41\\\\ C:\\Jeux\" fr=\"Salut\"\nempty list=\n");
    return seeds;
}
RegisterSeeds readerSeeds("datatool", ReaderSeeds);
} // namespace
} // namespace datatool
