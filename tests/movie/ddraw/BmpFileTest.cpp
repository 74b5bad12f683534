// The bitmap reader: the depths and layouts it reads, and the files it refuses whole.
#include "platform/gdi/BmpFile.h"
#include "platform/gdi/Gdi.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// EXPECT rather than ASSERT, because gtest's ASSERT only works in functions that return void.
std::vector<uint8_t> Bytes(const BmpImage& image)
{
    std::vector<uint8_t> out;
    EXPECT_TRUE(WriteBmp(image, out));
    return out;
}

// Writes v little-endian into four bytes that must already exist in b.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// A 3 x 2 image with three palette colours; each index row mirrors the other.
BmpImage Paletted()
{
    BmpImage image;
    image.width = 3;
    image.height = 2;
    image.palette = {0x102030, 0xFFFFFF, 0x000080};
    image.indices = {0, 1, 2, 2, 1, 0};
    return image;
}
} // namespace

TEST(BmpFile, ReadsWhatItWrites)
{
    BmpImage colour;
    colour.width = 5;
    colour.height = 3;
    for (uint32_t i = 0; i < 15; ++i)
        colour.pixels.push_back(i * 0x010203u);
    std::vector<uint8_t> bytes = Bytes(colour);
    BmpImage read;
    ASSERT_TRUE(ReadBmp(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read.width, 5);
    EXPECT_EQ(read.height, 3);
    EXPECT_EQ(read.bitCount, 24);
    EXPECT_EQ(read.pixels, colour.pixels);

    // The 8-bit file keeps its indices, and pixels holds each index resolved through the palette.
    bytes = Bytes(Paletted());
    ASSERT_TRUE(ReadBmp(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read.bitCount, 8);
    EXPECT_EQ(read.indices, Paletted().indices);
    EXPECT_EQ(read.pixels[1], 0xFFFFFFu);
    EXPECT_EQ(read.pixels[2], 0x000080u);
}

TEST(BmpFile, ReadsTopDownRowsAndBitFields)
{
    // A 2 x 2, 16-bit 5-6-5 bit-field bitmap stored top-down.
    std::vector<uint8_t> b(14 + 40 + 12 + 8, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, 14 + 40 + 12);
    Put32(b, 14, 40);
    Put32(b, 18, 2);
    // A negative height marks the rows as stored top-down, so pixels[0] is the first row in the
    // file.
    Put32(b, 22, uint32_t(-2));
    Put16(b, 26, 1);
    Put16(b, 28, 16);
    // Compression 3 means the three masks at offsets 54, 58 and 62 define the fields.
    Put32(b, 30, 3);
    Put32(b, 54, 0xF800);
    Put32(b, 58, 0x07E0);
    Put32(b, 62, 0x001F);
    Put16(b, 66, 0xF800); // top-left red
    Put16(b, 68, 0x07E0);
    Put16(b, 70, 0x001F);
    Put16(b, 72, 0xFFFF);
    BmpImage image;
    ASSERT_TRUE(ReadBmp(b.data(), b.size(), image));
    // The 5-bit red 0x1F widens to 0xFF rather than 0xF8, so full fields map to full bytes.
    EXPECT_EQ(image.pixels[0], 0xFF0000u);
    EXPECT_EQ(image.pixels[1], 0x00FF00u);
    EXPECT_EQ(image.pixels[2], 0x0000FFu);
    EXPECT_EQ(image.pixels[3], 0xFFFFFFu);
}

TEST(BmpFile, RefusesDamagedFilesWhole)
{
    // Every case damages a fresh copy of this valid 8-bit file at one spot.
    const std::vector<uint8_t> good = Bytes(Paletted());
    const struct
    {
        const char* name;
        void (*damage)(std::vector<uint8_t>&);
    } cases[] = {
        {"not BM", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        {"header size 12", [](std::vector<uint8_t>& b) { Put32(b, 14, 12); }},
        {"header size past the file", [](std::vector<uint8_t>& b) { Put32(b, 14, 124); b.resize(60); }},
        {"width 0", [](std::vector<uint8_t>& b) { Put32(b, 18, 0); }},
        {"negative width", [](std::vector<uint8_t>& b) { Put32(b, 18, uint32_t(-3)); }},
        {"width over the limit", [](std::vector<uint8_t>& b) { Put32(b, 18, 16385); }},
        {"height 0", [](std::vector<uint8_t>& b) { Put32(b, 22, 0); }},
        {"too many pixels", [](std::vector<uint8_t>& b) { Put32(b, 18, 16384); Put32(b, 22, 16384); }},
        {"colour count over 256", [](std::vector<uint8_t>& b) { Put32(b, 46, 257); }},
        {"colour table past the file", [](std::vector<uint8_t>& b) { Put32(b, 46, 256); }},
        {"pixels past the file", [](std::vector<uint8_t>& b) { Put32(b, 10, 0xFFFFFFF0u); }},
        {"pixels inside the headers", [](std::vector<uint8_t>& b) { Put32(b, 10, 20); }},
        {"rows cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
        {"two planes", [](std::vector<uint8_t>& b) { Put16(b, 26, 2); }},
        {"bit count 7", [](std::vector<uint8_t>& b) { Put16(b, 28, 7); }},
        {"run-length compression", [](std::vector<uint8_t>& b) { Put32(b, 30, 1); }},
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
    };
    // A refusal must set a reason and leave pixels empty, so no partial image escapes.
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        BmpImage image;
        std::string reason;
        EXPECT_FALSE(ReadBmp(bytes.data(), bytes.size(), image, &reason)) << c.name;
        EXPECT_FALSE(reason.empty()) << c.name;
        EXPECT_TRUE(image.pixels.empty()) << c.name;
    }
    BmpImage image;
    // A null buffer is refused even with a nonzero size.
    EXPECT_FALSE(ReadBmp(nullptr, 10, image));
    EXPECT_FALSE(ReadBmpFile("/nonexistent/picture.bmp", image));
    EXPECT_FALSE(ReadBmpFile(nullptr, image));
}

TEST(BmpFile, LoadImageMakesADibSectionOfTheFile)
{
    test::TempDir dir;
    const std::vector<uint8_t> bytes = Bytes(Paletted());
    test::WriteFile(dir / "p.bmp", std::string(bytes.begin(), bytes.end()));
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(nullptr, (dir / "p.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_NE(GetObjectA(bitmap, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmBitsPixel, 32);
    ASSERT_NE(info.bmBits, nullptr);
    // The 8-bit file comes back as a 32-bit section. The third pixel of the first row in memory is
    // palette entry 2; the top byte is masked off because it is not under test.
    EXPECT_EQ(static_cast<const uint32_t*>(info.bmBits)[2] & 0xFFFFFFu, 0x000080u);
    EXPECT_TRUE(DeleteObject(bitmap));
    // Only bitmap files.
    EXPECT_EQ(LoadImageA(nullptr, (dir / "p.bmp").c_str(), 1, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, (dir / "p.bmp").c_str(), IMAGE_BITMAP, 0, 0, 0), nullptr);
    // Four bytes that start with BM are too short to be a bitmap.
    test::WriteFile(dir / "bad.bmp", "BMxx");
    EXPECT_EQ(LoadImageA(nullptr, (dir / "bad.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
}
