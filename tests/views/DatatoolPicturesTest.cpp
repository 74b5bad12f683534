// The picture subcommands of datatool, as other tools and the sample use them.
#include "Jp6Fixtures.h"

#include "display/TgaDecoder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace jp6test;

namespace
{
// Builds a binary PPM: the header "P6\n<width> <height>\n255\n" followed by width * height copies
// of the colour's three bytes. For 16 x 8 the header is 12 bytes and the pixels 384.
std::string Ppm(int width, int height, Rgb colour)
{
    std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int i = 0; i < width * height; ++i)
        out += {char(colour.r), char(colour.g), char(colour.b)};
    return out;
}

// Writes face0.ppm to face5.ppm as 16 x 8 pictures in kColours[0..5] and returns their paths, each
// preceded by a space, ready to append to a command. Calling it again rewrites the same files.
std::string Faces(const test::TempDir& dir)
{
    std::string list;
    for (int j = 0; j < 6; ++j)
    {
        const std::string path = dir / ("face" + std::to_string(j) + ".ppm");
        test::WriteFile(path, Ppm(16, 8, kColours[j]));
        list += " " + path;
    }
    return list;
}
} // namespace

TEST(DatatoolPictures, Jp6BuildInfoAndFaceRoundTrip)
{
    test::TempDir dir;
    const std::string jp6 = dir / "pano.jp6";
    // When the build fails, the message shows the stderr that the runs leave in dir/stderr.
    ASSERT_EQ(test::Datatool(dir, "jp6-build " + jp6 + Faces(dir)).code, 0) << test::ReadFile(dir / "stderr");
    const auto info = test::Datatool(dir, "jp6-info " + jp6);
    EXPECT_EQ(info.code, 0);
    // The header line gives version 0x20001 and the 16 x 8 face size. Each face line gives a cube
    // face and the record it reads, in the same order as the loader tests' record-of-cube-face
    // table.
    EXPECT_EQ(info.out, "jp6 0x20001 16 8\nface 0 2\nface 1 0\nface 2 5\nface 3 1\nface 4 3\nface 5 4\n");
    for (int j = 0; j < 6; ++j)
    {
        const std::string out = dir / ("out" + std::to_string(j) + ".ppm");
        ASSERT_EQ(test::Datatool(dir, "jp6-face " + jp6 + " " + std::to_string(j) + " " + out).code, 0);
        const std::string ppm = test::ReadFile(out);
        // 12 header bytes plus 16 * 8 pixels of 3 bytes.
        ASSERT_EQ(ppm.size(), 12 + 16 * 8 * 3);
        EXPECT_EQ(ppm.substr(0, 12), "P6\n16 8\n255\n");
        // The centre pixel (8, 4): 12 + (4 * 16 + 8) * 3 = 228.
        const size_t centre = 12 + (4 * 16 + 8) * 3;
        // Each face index gives back the picture that was passed in that position.
        EXPECT_TRUE(Near(Rgb{uint8_t(ppm[centre]), uint8_t(ppm[centre + 1]), uint8_t(ppm[centre + 2])}, kColours[j]))
            << "cube face " << j << " is FACE" << j;
    }
    // A version-0x10000 file reports no size and the offset entries.
    std::vector<unsigned char> v1(40, 0);
    // A version-0x10000 file: magic at byte 0, version at byte 4, and six offsets from byte 16, in
    // a 40-byte header.
    std::memcpy(v1.data(), "JP6", 3);
    Put32(v1, 4, 0x10000);
    for (int k = 0; k < 6; ++k)
    {
        // The offset is recorded before the JPEG is appended, so it points at that picture's first
        // byte.
        Put32(v1, 16 + 4 * k, uint32_t(v1.size()));
        const auto jpeg = SolidJpeg(8, 8, kColours[k]);
        v1.insert(v1.end(), jpeg.begin(), jpeg.end());
    }
    test::WriteFile(dir / "v1.jp6", std::string(v1.begin(), v1.end()));
    const auto v1Info = test::Datatool(dir, "jp6-info " + dir / "v1.jp6");
    // Version 0x10000 reports a 0 x 0 size. Its cube faces take entries 4, 5, 0, 1, 2, 3.
    EXPECT_EQ(v1Info.out, "jp6 0x10000 0 0\nface 0 4\nface 1 5\nface 2 0\nface 3 1\nface 4 2\nface 5 3\n");
    // Face 2 comes out 8 x 8, the size of its own JPEG picture.
    ASSERT_EQ(test::Datatool(dir, "jp6-face " + dir / "v1.jp6 2 " + dir / "v1.ppm").code, 0);
    EXPECT_EQ(test::ReadFile(dir / "v1.ppm").substr(0, 10), "P6\n8 8\n255");
}

// Usage errors (face index 6, a face index that is not a number, a missing file argument) exit
// with 2. A file that cannot be read or built exits with 1.
TEST(DatatoolPictures, RefusalsExitWithAStatusAndAMessage)
{
    test::TempDir dir;
    const std::string jp6 = dir / "pano.jp6";
    ASSERT_EQ(test::Datatool(dir, "jp6-build " + jp6 + Faces(dir)).code, 0);
    EXPECT_EQ(test::Datatool(dir, "jp6-face " + jp6 + " 6 " + dir / "x.ppm").code, 2);
    EXPECT_EQ(test::Datatool(dir, "jp6-face " + jp6 + " one " + dir / "x.ppm").code, 2);
    EXPECT_EQ(test::Datatool(dir, "jp6-info").code, 2);
    EXPECT_EQ(test::Datatool(dir, "jp6-info " + dir / "missing.jp6").code, 1);
    // The message names the file that could not be opened.
    EXPECT_NE(test::ReadFile(dir / "stderr").find("missing.jp6"), std::string::npos);
    // A face whose JPEG picture is cut: the others still read.
    auto bytes = HandMadeJp6(0x20000, 16, 8, [] {
        auto faces = SixFaces(16, 8);
        faces[2].resize(faces[2].size() / 2);
        return faces;
    }());
    test::WriteFile(dir / "cut.jp6", std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(test::Datatool(dir, "jp6-face " + dir / "cut.jp6 0 " + dir / "x.ppm").code, 1);
    // A failed face extraction leaves no output file.
    EXPECT_FALSE(test::Exists(dir / "x.ppm"));
    EXPECT_EQ(test::Datatool(dir, "jp6-face " + dir / "cut.jp6 1 " + dir / "x.ppm").code, 0);
    // Faces of different sizes are refused.
    test::WriteFile(dir / "small.ppm", Ppm(8, 8, kColours[5]));
    // Faces rewrites the six paths. Cutting at the last space drops face5.ppm so the 8 x 8
    // small.ppm can take its place among 16 x 8 faces.
    const std::string list = Faces(dir);
    EXPECT_EQ(test::Datatool(dir, "jp6-build " + dir / "bad.jp6" + list.substr(0, list.rfind(' ')) + " " +
                                           dir / "small.ppm").code,
              1);
    // A refused build leaves no file behind.
    EXPECT_FALSE(test::Exists(dir / "bad.jp6"));
    // A JP6 file given to tga-decode is refused as a read failure.
    EXPECT_EQ(test::Datatool(dir, "tga-decode " + jp6 + " " + dir / "x.pam").code, 1);
}

// A panorama's faces are at most 1024 pixels a side: larger ones are refused when the panorama is
// built, from the picture's header (a JPEG face's frame header, a PPM's size line), before any
// pixel is read, and no file is written. The largest side is taken.
TEST(DatatoolPictures, Jp6BuildRefusesFacesLargerThanAPanoramaTakes)
{
    test::TempDir dir;
    // A small JPEG under a frame header that announces 30000 x 30000.
    std::vector<unsigned char> huge = SolidJpeg(8, 8, kColours[0]);
    // FF C0 is a baseline JPEG frame header. After its two-byte length and one precision byte come
    // the height and the width, at offsets 5 and 7. The bound keeps all four writes inside the
    // picture.
    for (size_t at = 2; at + 9 < huge.size(); ++at)
        if (huge[at] == 0xFF && huge[at + 1] == 0xC0)
        {
            huge[at + 5] = 30000 >> 8, huge[at + 6] = 30000 & 0xFF;
            huge[at + 7] = 30000 >> 8, huge[at + 8] = 30000 & 0xFF;
            break;
        }
    test::WriteFile(dir / "huge.jpg", std::string(huge.begin(), huge.end()));
    // says is the start of the expected stderr message, after the tool's name and the directory. A
    // case without one must build. 1024 x 2 is the largest accepted size.
    const struct
    {
        const char* face;
        std::string bytes;
        const char* says; // empty: built
    } cases[] = {
        {"huge.jpg", std::string(huge.begin(), huge.end()), "huge.jpg: the picture is 30000 x 30000, larger than 1024"},
        {"wide.ppm", Ppm(1025, 1, kColours[1]), "wide.ppm: the picture is 1025 x 1, larger than 1024 pixels a side"},
        {"high.ppm", Ppm(2, 1025, kColours[2]), "high.ppm: the picture is 2 x 1025, larger than 1024"},
        {"largest.ppm", Ppm(1024, 2, kColours[3]), ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.face);
        test::WriteFile(dir / c.face, c.bytes);
        std::string faces;
        for (int j = 0; j < 6; ++j)
            faces += " " + dir / c.face;
        const test::ToolRun run = test::Datatool(dir, "jp6-build " + dir / "pano.jp6" + faces);
        if (!*c.says)
        {
            EXPECT_EQ(run.code, 0) << run.err;
            EXPECT_TRUE(test::Exists(dir / "pano.jp6"));
            continue;
        }
        EXPECT_EQ(run.code, 1);
        // rfind at position 0 is a prefix test, so a shortened message still matches the full one.
        // dir / c.says puts the face's full path in front of its message.
        EXPECT_EQ(run.err.rfind("datatool jp6-build: " + dir / c.says, 0), 0u) << run.err;
        // The case that builds comes last; pano.jp6 left behind by it would fail this check for
        // any case after it.
        EXPECT_FALSE(test::Exists(dir / "pano.jp6"));
    }
}

TEST(DatatoolPictures, TgaBuildAndDecode)
{
    test::TempDir dir;
    // The explicit length of 18 keeps the zero bytes of the six RGB pixels.
    test::WriteFile(dir / "in.ppm", "P6\n3 2\n255\n" + std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff"
                                                                    "\x10\x20\x30\x40\x50\x60\xff\xff\xff",
                                                                    18));
    const std::string header = "P7\nWIDTH 3\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    // Plain, RLE, 24-bit and 24-bit RLE encodings must all decode to the same pixels.
    for (const char* options : {"", " --rle", " --depth 24", " --depth 24 --rle"})
    {
        ASSERT_EQ(test::Datatool(dir, "tga-build " + dir / "in.ppm " + dir / "out.tga" + options).code, 0) << options;
        ASSERT_EQ(test::Datatool(dir, "tga-decode " + dir / "out.tga " + dir / "out.pam").code, 0) << options;
        // Six pixels of 4 bytes, the PPM colours with alpha 255.
        EXPECT_EQ(test::ReadFile(dir / "out.pam"),
                  header + std::string("\xff\x00\x00\xff\x00\xff\x00\xff\x00\x00\xff\xff"
                                       "\x10\x20\x30\xff\x40\x50\x60\xff\xff\xff\xff\xff",
                                       24))
            << options;
    }
    // 16 bits: five bits a channel, widened with zero low bits.
    ASSERT_EQ(test::Datatool(dir, "tga-build " + dir / "in.ppm " + dir / "out.tga --depth 16").code, 0);
    ASSERT_EQ(test::Datatool(dir, "tga-decode " + dir / "out.tga " + dir / "out.pam").code, 0);
    // Pixels 3 and 4 survive 16 bits exactly because their channels are multiples of 8.
    EXPECT_EQ(test::ReadFile(dir / "out.pam").substr(header.size() + 12, 8),
              std::string("\x10\x20\x30\xff\x40\x50\x60\xff", 8));
    // 0xFF keeps its top five bits: 31, widened with zero low bits to 0xF8.
    EXPECT_EQ(test::ReadFile(dir / "out.pam").substr(header.size(), 4), std::string("\xf8\x00\x00\xff", 4));
    // A depth of 8 is a usage error.
    EXPECT_EQ(test::Datatool(dir, "tga-build " + dir / "in.ppm " + dir / "out.tga --depth 8").code, 2);

    // A colour-mapped picture with a first entry index: indices below it read zero entries,
    // indices past the map transparent black.
    TgaPicture mapped;
    mapped.imageType = TGA_COLOR_MAPPED;
    mapped.pixelDepth = 8;
    mapped.width = 4;
    mapped.height = 1;
    // Index 0 is below the first entry and 9 is past the map.
    mapped.pixels = {0, 1, 2, 9};
    mapped.colorMapType = 1;
    mapped.colorMapFirst = 1;
    mapped.colorMapLength = 3;
    mapped.colorMapEntrySize = 24;
    mapped.colorMap = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}; // entries 1 and 2, blue first
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(TgaEncoder::Encode(mapped, bytes));
    test::WriteFile(dir / "mapped.tga", std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(test::Datatool(dir, "tga-decode " + dir / "mapped.tga " + dir / "mapped.pam").code, 0);
    // Index 0 reads a zero entry with alpha 255. Indices 1 and 2 read their entries, turned from
    // blue-first into RGB. Index 9 reads transparent black, alpha 0.
    EXPECT_EQ(test::ReadFile(dir / "mapped.pam"),
              "P7\nWIDTH 4\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" +
                  std::string("\x00\x00\x00\xff\x03\x02\x01\xff\x06\x05\x04\xff\x00\x00\x00\x00", 16));
}
