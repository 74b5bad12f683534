// Fuzz seeds of the picture formats, made by the engine's writers: JP6 panoramas of every
// version (chunked ones with alpha runs), JPEG pictures and TGA pictures of every form the decoder
// reads.
#include "display/Surface.h"
#include "display/TgaDecoder.h"
#include "platform/jpeg/Jpeg.h"
#include "tools/datatool/Datatool.h"
#include "views/JP6Loader.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace datatool
{
namespace
{
// Encodes a width x height RGB picture of seed-dependent bytes as JPEG at quality 75, with packed
// rows (stride width * 3).
std::vector<unsigned char> Face(int width, int height, int seed)
{
    std::vector<unsigned char> rgb(size_t(width) * height * 3), jpeg;
    // Byte i is (i * 7 + seed * 40) truncated to 8 bits, so seed 1 gives 40, 47, 54, and so on.
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i * 7 + seed * 40);
    JpegEncode(rgb.data(), width, height, width * 3, JPEG_COLOR_RGB, 75, jpeg);
    return jpeg;
}

// Writes v little-endian into the existing bytes out[at..at+3]; 0x10000 becomes 00 00 01 00.
void Put32(std::vector<unsigned char>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(v >> (8 * i));
}
} // namespace

Seeds Jp6Seeds()
{
    Seeds seeds;
    const int size = 8;
    uint8_t unused[3] = {};
    CBufferSurface picture(size, size, CPixelFormat::FromId(PF_R8G8B8), unused);
    std::vector<unsigned char> chunked;
    CJP6Loader writer;
    writer.Init("v2.00.00");
    writer.Create(&chunked, picture);
    const uint8_t runs[] = {20, 0, 10, 128, 255, 255};
    // Faces 0, 2 and 4 get an alpha chunk after their JPEG and face 1 gets a depth chunk, which
    // mixes faces with and without extra chunks.
    for (int k = 0; k < 6; ++k)
    {
        const auto jpeg = Face(size, size, k);
        writer.AddChunk(JP6_FACE_JPEG, jpeg.data(), int32_t(jpeg.size()));
        if (k % 2 == 0)
            writer.AddChunk(JP6_FACE_ALPHA, runs, sizeof runs);
        if (k == 1)
            writer.AddChunk(JP6_FACE_DEPTH, runs, sizeof runs);
    }
    writer.Finish();
    writer.Close();
    seeds.emplace_back("chunked.jp6", chunked);

    // The same faces as plain JPEG data (version 0x20000) and as offset entries (0x10000).
    std::vector<unsigned char> plain(JP6_HEADER_SIZE, 0), old(JP6_HEADER_SIZE_1, 0);
    std::memcpy(plain.data(), "JP6", 3);
    std::memcpy(old.data(), "JP6", 3);
    Put32(plain, 4, JP6_VERSION_2);
    Put32(old, 4, JP6_VERSION_1);
    plain[8] = plain[10] = size;
    plain[12] = 24;
    plain[13] = 6;
    for (int k = 0; k < 6; ++k)
    {
        const auto jpeg = Face(size, size, k + 6);
        // Entries are 16 bytes each from byte 14. The offset field is the vector's size before the
        // face is appended, so it points at the face's first byte.
        Put32(plain, 14 + 16 * k, 16);
        Put32(plain, 18 + 16 * k, uint32_t(plain.size()));
        Put32(plain, 22 + 16 * k, uint32_t(jpeg.size()));
        Put32(plain, 26 + 16 * k, 0x40u + (1u << k));
        plain.insert(plain.end(), jpeg.begin(), jpeg.end());
        // Old entries are one offset per face from byte 16, found the same way.
        Put32(old, 16 + 4 * k, uint32_t(old.size()));
        old.insert(old.end(), jpeg.begin(), jpeg.end());
    }
    seeds.emplace_back("plain.jp6", plain);
    seeds.emplace_back("offsets.jp6", old);
    return seeds;
}

Seeds TgaSeeds()
{
    Seeds seeds;
    // A picture that the encoder refuses yields no seed.
    auto add = [&seeds](const char* name, const TgaPicture& picture) {
        std::vector<uint8_t> bytes;
        if (TgaEncoder::Encode(picture, bytes))
            seeds.emplace_back(name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    };
    // Each of the four depths is written raw and RLE; only 24-bit pictures leave the descriptor at
    // 0.
    for (uint8_t depth : {15, 16, 24, 32})
        for (uint8_t type : {TGA_TRUE_COLOR, TGA_TRUE_COLOR_RLE})
        {
            TgaPicture p;
            p.imageType = type;
            p.pixelDepth = depth;
            p.descriptor = depth == 24 ? 0 : TGA_TOP_ROW_FIRST;
            p.width = 7;
            p.height = 3;
            p.id = {'s', 'e', 'e', 'd'};
            // Bytes per pixel round up, so 15 bits take 2 and a 7 x 3 picture holds 42 bytes.
            const size_t bytes = (depth + 7) / 8;
            for (size_t i = 0; i < size_t(p.width) * p.height * bytes; ++i)
                p.pixels.push_back(uint8_t(i < 10 ? 0x55 : i * 13));
            const std::string name = "true" + std::to_string(depth) + (type == TGA_TRUE_COLOR_RLE ? "rle" : "") + ".tga";
            add(name.c_str(), p);
        }
    for (uint8_t type : {TGA_COLOR_MAPPED, TGA_COLOR_MAPPED_RLE})
        for (uint8_t entry : {16, 24, 32})
        {
            TgaPicture p;
            p.imageType = type;
            p.pixelDepth = 8;
            p.width = 5;
            p.height = 4;
            // The indices include runs for RLE, plus 0, which is below colorMapFirst, and 9, which
            // is past colorMapFirst + colorMapLength.
            p.pixels = {1, 1, 1, 2, 3, 4, 5, 1, 2, 3, 3, 3, 3, 3, 3, 0, 1, 2, 9, 9};
            p.colorMapType = 1;
            p.colorMapFirst = 1;
            p.colorMapLength = 6;
            p.colorMapEntrySize = entry;
            // The map holds (6 - 1) entries of (entry + 7) / 8 bytes each, which is 15 bytes for
            // 24-bit entries.
            p.colorMap.assign(size_t(p.colorMapLength - p.colorMapFirst) * ((entry + 7) / 8), 0x80);
            const std::string name = "mapped" + std::to_string(entry) + (type == TGA_COLOR_MAPPED_RLE ? "rle" : "") + ".tga";
            add(name.c_str(), p);
        }
    return seeds;
}

// JPEG pictures of a few sizes, and one cut short.
Seeds JpegSeeds()
{
    Seeds seeds = {{"small.jpg", Face(8, 8, 1)}, {"odd.jpg", Face(33, 17, 2)}, {"pixel.jpg", Face(1, 1, 3)}};
    std::vector<unsigned char> cut = Face(40, 24, 4);
    // Halving keeps the start of a valid stream, so the decoder meets data that ends early.
    cut.resize(cut.size() / 2);
    seeds.emplace_back("cut.jpg", cut);
    return seeds;
}

// These namespace-scope objects are constructed during static initialisation, each with its
// format's name and generator.
RegisterSeeds jp6Seeds("jp6", Jp6Seeds);
RegisterSeeds jpegSeeds("jpeg", JpegSeeds);
RegisterSeeds tgaSeeds("tga", TgaSeeds);
} // namespace datatool
