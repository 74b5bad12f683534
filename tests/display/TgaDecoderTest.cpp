// TGA pictures: every form the decoder reads, written by the project's encoder.
#include "display/TgaDecoder.h"

#include "display/Surface.h"
#include "platform/files/Reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace
{
// Runs a picture through the encoder and DecodeToRgba; on failure it returns an empty vector, with
// the decoder's reason in reason and the decoded width in width when those are given.
std::vector<uint8_t> Rgba(const TgaPicture& picture, std::string* reason = nullptr, uint32_t* width = nullptr)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(TgaEncoder::Encode(picture, bytes));
    CReader in(bytes.data(), bytes.size());
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> rgba;
    if (!TgaDecoder::DecodeToRgba(in, w, h, rgba, reason))
        rgba.clear();
    if (width)
        *width = w;
    return rgba;
}

// A 3 x 2 true-colour picture of 24 bits, pixel i = (i, 2i, 3i) as blue, green, red bytes.
TgaPicture TrueColour(uint8_t type, uint8_t descriptor)
{
    TgaPicture p;
    p.imageType = type;
    p.pixelDepth = 24;
    p.descriptor = descriptor;
    p.width = 3;
    p.height = 2;
    for (uint8_t i = 0; i < 6; ++i)
        p.pixels.insert(p.pixels.end(), {uint8_t(3 * i), uint8_t(2 * i), i});
    // A two-byte ID field, which the decoder has to skip before it reaches the pixels.
    p.id = {'i', 'd'};
    return p;
}
} // namespace

TEST(TgaDecoder, RowOrderAndRunLengthGiveTheSamePicture)
{
    // A 3x2 picture gives 24 RGBA bytes; pixel 1, stored as blue 3, green 2, red 1, comes out as
    // 1, 2, 3 and an opaque alpha.
    const auto reference = Rgba(TrueColour(TGA_TRUE_COLOR, TGA_TOP_ROW_FIRST));
    ASSERT_EQ(reference.size(), 24u);
    EXPECT_EQ(reference[4], 1); // pixel 1: red 1, green 2, blue 3
    EXPECT_EQ(reference[5], 2);
    EXPECT_EQ(reference[6], 3);
    EXPECT_EQ(reference[7], 255);
    // Descriptor 0 stores the bottom row first; the decoder flips it, so the output matches the
    // top-down reference.
    EXPECT_EQ(Rgba(TrueColour(TGA_TRUE_COLOR, 0)), reference); // bottom row first in the file
    EXPECT_EQ(Rgba(TrueColour(TGA_TRUE_COLOR_RLE, TGA_TOP_ROW_FIRST)), reference);
    EXPECT_EQ(Rgba(TrueColour(TGA_TRUE_COLOR_RLE, 0)), reference);
}

TEST(TgaDecoder, RunsCrossRowEndsAndStopAtThePicture)
{
    // A 100 x 2 picture: one packet of 128 equal pixels (0xFF) runs into the second row.
    TgaPicture p;
    p.imageType = TGA_TRUE_COLOR_RLE;
    p.pixelDepth = 32;
    p.width = 100;
    p.height = 2;
    for (int i = 0; i < 200; ++i)
        p.pixels.insert(p.pixels.end(), {10, 20, 30, uint8_t(i < 128 ? 40 : i)});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(TgaEncoder::Encode(p, bytes));
    // Byte 18 is the first packet header after the 18-byte header (this picture has no ID): the
    // run bit 0x80 plus a count of 127 means 128 pixels.
    EXPECT_EQ(bytes[18], 0xFF);
    CReader in(bytes.data(), bytes.size());
    TgaHeader header;
    ASSERT_TRUE(TgaDecoder::ReadHeader(in, header));
    CMemorySurface surface(100, 2, TgaDecoder::GetPixelFormat(header));
    ASSERT_TRUE(TgaDecoder::Decode(in, header, surface));
    CSurfaceLock lock(surface, SURFACE_LOCK_READ);
    // Picture index 127 is (27, 1), the last pixel of the run, with alpha 40; index 128 is (28,
    // 1), whose alpha is 128.
    EXPECT_EQ(surface.PixelAddress(27, 1)[3], 40);
    EXPECT_EQ(surface.PixelAddress(28, 1)[3], 128);
    // The lock is released before the bytes are cut and decoded again.
    lock.Release();

    // A stream that ends early leaves the rest zero; a run past the picture writes nothing more.
    bytes.resize(bytes.size() - 40);
    std::string reason;
    uint32_t width = 0;
    const auto cut = [&] {
        CReader again(bytes.data(), bytes.size());
        uint32_t w = 0, h = 0;
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(TgaDecoder::DecodeToRgba(again, w, h, rgba, &reason)) << reason;
        return rgba;
    }();
    // The output still covers 100 x 2 x 4 = 800 bytes, and the missing tail stays zero.
    ASSERT_EQ(cut.size(), 800u);
    EXPECT_EQ(cut[799], 0);
    (void)width;
}

TEST(TgaDecoder, DepthsAndColourMaps)
{
    // 15 bits take two bytes, widened with zero low bits, opaque.
    TgaPicture p15;
    p15.pixelDepth = 15;
    p15.width = 2;
    p15.height = 1;
    // 0x7FFF has all three 5-bit fields at 31, and 31 << 3 = 248; 0x0421 has each field at 1,
    // giving 8.
    p15.pixels = {0xFF, 0x7F, 0x21, 0x04}; // white; red 1, green 1, blue 1
    EXPECT_EQ(Rgba(p15), (std::vector<uint8_t>{248, 248, 248, 255, 8, 8, 8, 255}));

    // A colour map with a first entry index: entries below it are zero, indices past the map
    // transparent; 32-bit entries keep their alpha.
    TgaPicture mapped;
    mapped.imageType = TGA_COLOR_MAPPED_RLE;
    mapped.pixelDepth = 8;
    mapped.width = 5;
    mapped.height = 1;
    mapped.pixels = {2, 2, 3, 0, 200};
    mapped.colorMapType = 1;
    mapped.colorMapFirst = 2;
    mapped.colorMapLength = 4;
    mapped.colorMapEntrySize = 32;
    mapped.colorMap = {1, 2, 3, 4, 5, 6, 7, 8};
    // Index 2 is the first map entry (bytes 1, 2, 3, 4 as blue, green, red, alpha), giving 3, 2,
    // 1, 4; index 0 lies below the map and 200 past it, so both come out as zeros.
    EXPECT_EQ(Rgba(mapped),
              (std::vector<uint8_t>{3, 2, 1, 4, 3, 2, 1, 4, 7, 6, 5, 8, 0, 0, 0, 0, 0, 0, 0, 0}));

    struct Refused
    {
        const char* why;
        TgaPicture picture;
    };
    TgaPicture noMap = mapped;
    noMap.colorMapType = 0;
    noMap.colorMapLength = 0;
    noMap.colorMap.clear();
    TgaPicture firstPast = mapped;
    firstPast.colorMapFirst = 5;
    firstPast.colorMap.clear();
    TgaPicture grey = TrueColour(3, 0);
    TgaPicture depth = TrueColour(TGA_TRUE_COLOR, 0);
    depth.pixelDepth = 12;
    depth.pixels.resize(12);
    TgaPicture empty = TrueColour(TGA_TRUE_COLOR, 0);
    empty.width = 0;
    empty.pixels.clear();
    // Each malformed picture must both fail to decode and leave a non-empty reason.
    for (const Refused& r : {Refused{"8 bits without a map", noMap}, Refused{"first index past the map", firstPast},
                             Refused{"image type 3", grey}, Refused{"12-bit pixels", depth}, Refused{"no pixels", empty}})
    {
        std::string reason;
        EXPECT_TRUE(Rgba(r.picture, &reason).empty()) << r.why;
        EXPECT_FALSE(reason.empty()) << r.why;
    }
}

TEST(TgaDecoder, SizesBeyondTheDataAreRefusedBeforeAnythingIsMade)
{
    TgaPicture big = TrueColour(TGA_TRUE_COLOR, 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(TgaEncoder::Encode(big, bytes));
    // 65535 x 65535 claimed over six pixels of data, raw and run-length.
    for (uint8_t type : {TGA_TRUE_COLOR, TGA_TRUE_COLOR_RLE})
    {
        // In the TGA header, byte 2 is the image type and bytes 12 to 15 hold width and height
        // little-endian, so 0xFF bytes claim 65535 x 65535.
        bytes[2] = type;
        bytes[12] = bytes[13] = bytes[14] = bytes[15] = 0xFF;
        CReader in(bytes.data(), bytes.size());
        TgaHeader header;
        ASSERT_TRUE(TgaDecoder::ReadHeader(in, header));
        // CheckHeader weighs the claimed size against the bytes left in the stream, before any
        // surface is made.
        EXPECT_FALSE(TgaDecoder::CheckHeader(in, header));
    }
    // A raw picture one byte short.
    ASSERT_TRUE(TgaEncoder::Encode(big, bytes));
    bytes.pop_back();
    CReader in(bytes.data(), bytes.size());
    TgaHeader header;
    ASSERT_TRUE(TgaDecoder::ReadHeader(in, header));
    EXPECT_FALSE(TgaDecoder::CheckHeader(in, header));
    // 10 bytes are fewer than the 18-byte header, so the header cannot be read.
    CReader tiny(bytes.data(), 10);
    EXPECT_FALSE(TgaDecoder::ReadHeader(tiny, header));
}

TEST(TgaDecoder, WriteGivesATopDownTrueColourPicture)
{
    CMemorySurface surface(2, 2, CPixelFormat::FromId(PF_X8R8G8B8));
    {
        CSurfaceLock lock(surface, SURFACE_LOCK_WRITE);
        const uint32_t pixels[4] = {0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0};
        for (int i = 0; i < 4; ++i)
            std::memcpy(surface.PixelAddress(i % 2, i / 2), &pixels[i], 4);
    }
    std::ostringstream out;
    ASSERT_TRUE(TgaDecoder::Write(out, surface));
    const std::string bytes = out.str();
    // 18 header bytes plus 2 x 2 pixels of 4 bytes each.
    ASSERT_EQ(bytes.size(), 18u + 16u);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(bytes[16], 32);
    // Image type 2 (uncompressed true colour), 32 bits per pixel, and descriptor 0x20, the TGA bit
    // for top row first.
    EXPECT_EQ(uint8_t(bytes[17]), 0x20);
    CReader in(bytes.data(), bytes.size());
    CMemorySurface back;
    ASSERT_TRUE(TgaDecoder::Load(in, back));
    CSurfaceLock lock(back, SURFACE_LOCK_READ);
    // Pixel (1, 1) was 0x00A0B0C0, copied little-endian, so blue 0xC0 and red 0xA0; its zero top
    // byte reads back as an opaque alpha.
    EXPECT_EQ(back.PixelAddress(1, 1)[0], 0xC0);
    EXPECT_EQ(back.PixelAddress(1, 1)[2], 0xA0);
    EXPECT_EQ(back.PixelAddress(1, 1)[3], 0xFF); // opaque
}
