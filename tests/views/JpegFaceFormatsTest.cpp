// JPEG pictures decoded straight into face formats give the pixels of the 24-bit picture put
// through the row copies, in every case: whole, truncated, damaged, refused.
#include "display/PixelRows.h"
#include "display/Surface.h"
#include "platform/files/Reader.h"
#include "platform/jpeg/Jpeg.h"
#include "support/AllocationLimit.h"
#include "support/TestSupport.h"
#include "views/JP6Loader.h"
#include "views/JpegStream.h"
#include "views/Jp6Fixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A picture with detail everywhere: gradients crossed with a pattern, so that dithering and
// colour conversion meet every value range.
std::vector<unsigned char> DetailedJpeg(int width, int height)
{
    // The buffer holds width × height pixels of three bytes each, in the red, green, blue order
    // that JPEG_COLOR_RGB tells the encoder to expect.
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
            // Red rises from 0 at the left column to 255 at the right one. For example, with width
            // 75, x = 37 gives 37 * 255 / 74 = 127.
            p[0] = uint8_t(x * 255 / (width - 1));
            p[1] = uint8_t(y * 255 / (height - 1));
            // Blue is the low byte of x*7 XOR y*13, so it changes from pixel to pixel. For
            // example, x = 3 and y = 2 give 21 ^ 26 = 15.
            p[2] = uint8_t(((x * 7) ^ (y * 13)) & 0xFF);
        }
    std::vector<unsigned char> jpeg;
    // The stride is width * 3 because the buffer has no row padding. Quality 90 keeps enough
    // detail that small decoding differences would show.
    JpegEncode(rgb.data(), width, height, width * 3, JPEG_COLOR_RGB, 90, jpeg);
    return jpeg;
}

using RowCopy = void (*)(const void*, void*, int32_t, int32_t, int32_t);

// Each format pairs a face pixel format with the row copy that turns 24-bit rows into it. Both
// 32-bit formats share BlitRows24To32.
struct Format
{
    const char* name;
    PixelFormatId id;
    RowCopy copy;
};

const Format kFormats[] = {
    {"A8R8G8B8", PF_A8R8G8B8, BlitRows24To32},
    {"X8R8G8B8", PF_X8R8G8B8, BlitRows24To32},
    {"R5G6B5", PF_R5G6B5, BlitRows24To565},
    {"A1R5G5B5", PF_A1R5G5B5, BlitRows24To555},
};

struct Decoded
{
    int32_t status;
    std::vector<unsigned char> rows; // the picture's width of every row
};

// Rows of the picture's width, from a surface whose pitch may be longer.
std::vector<unsigned char> Rows(CSurface& surface, uint32_t width, uint32_t height)
{
    std::vector<unsigned char> rows;
    // Only the picture's width is copied from each row, so the extra pitch of the faces never
    // takes part in a comparison. Each row is found through PixelAddress, which follows the
    // surface's pitch.
    const size_t bytes = size_t(width) * surface.BytesPerPixel();
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint8_t* row = surface.PixelAddress(0, int32_t(y));
        rows.insert(rows.end(), row, row + bytes);
    }
    return rows;
}

// The two-pass path: a 24-bit picture, then the row copy into a face of the format. The face
// starts full of a byte that no decode writes, as do the direct faces below.
Decoded TwoPass(const std::vector<unsigned char>& jpeg, uint32_t width, uint32_t height, const Format& format,
                int32_t dataSize)
{
    CMemorySource source(jpeg.data(), jpeg.size());
    CJpegStream stream(source);
    // The data size bounds how many bytes the stream reads. ReadParams must run before ReadImage.
    stream.SetDataSize(dataSize);
    stream.ReadParams();
    CMemorySurface picture(width, height, CPixelFormat::FromId(PF_R8G8B8));
    // The lock makes pixels and pitch usable. The memset below treats pitch as a pixel count, so
    // it is multiplied by the bytes per pixel to cover the whole buffer.
    CSurfaceLock pictureLock(picture, SURFACE_LOCK_READ | SURFACE_LOCK_WRITE);
    std::memset(picture.pixels, 0x5A, size_t(picture.pitch) * height * 3);
    Decoded result;
    // The status is kept, but the picture is converted whatever the decode returned. Pixels the
    // decode left alone therefore reach the face as converted 0x5A bytes.
    result.status = stream.ReadImage(picture);
    // A pitch of width + 7 makes face rows longer than the picture, so a decode or copy that
    // ignores the pitch lands on the wrong pixels.
    CMemorySurface face(width, height, CPixelFormat::FromId(format.id), int32_t(width) + 7);
    CSurfaceLock faceLock(face, SURFACE_LOCK_READ | SURFACE_LOCK_WRITE);
    format.copy(picture.pixels, face.pixels, int32_t(width), int32_t(height), face.pitch);
    result.rows = Rows(face, width, height);
    return result;
}

// Decodes straight into the face. Any pixel the decode leaves unwritten keeps its raw 0x5A bytes,
// which differ from the two-pass face's converted fill, so the comparison exposes it.
Decoded Direct(const std::vector<unsigned char>& jpeg, uint32_t width, uint32_t height, const Format& format,
               int32_t dataSize)
{
    CMemorySource source(jpeg.data(), jpeg.size());
    CJpegStream stream(source);
    stream.SetDataSize(dataSize);
    stream.ReadParams();
    CMemorySurface face(width, height, CPixelFormat::FromId(format.id), int32_t(width) + 7);
    CSurfaceLock faceLock(face, SURFACE_LOCK_READ | SURFACE_LOCK_WRITE);
    std::memset(face.pixels, 0x5A, size_t(face.pitch) * height * face.BytesPerPixel());
    Decoded result;
    result.status = stream.ReadImage(face);
    result.rows = Rows(face, width, height);
    return result;
}
} // namespace

// For every case and every format, the direct decode must return the two-pass status and give
// byte-identical rows.
TEST(JpegFaceFormats, DirectDecodingGivesTheTwoPassPixels)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> jpeg;
        uint32_t width, height; // of the destination
        int32_t dataSize;       // bytes the stream reads (more than the file: zeros follow)
        int32_t status;
    };
    std::vector<Case> cases;
    const std::vector<unsigned char> whole = DetailedJpeg(75, 53);
    cases.push_back({"whole", whole, 75, 53, int32_t(whole.size()), JPEG_OK});
    const std::vector<unsigned char> tall = DetailedJpeg(33, 130);
    cases.push_back({"more rows than strips", tall, 33, 130, int32_t(tall.size()), JPEG_OK});
    // Keeps the first two thirds of the bytes, for example 2000 of 3000, so the stream runs out
    // mid-picture.
    std::vector<unsigned char> cut(whole.begin(), whole.begin() + long(whole.size() * 2 / 3));
    cases.push_back({"cut short", cut, 75, 53, int32_t(cut.size()), JPEG_ERROR_TRUNCATED});
    // The stream is told to read 64 bytes more than the source has, which must count as truncated.
    cases.push_back({"read past the end", whole, 75, 53, int32_t(whole.size()) + 64, JPEG_ERROR_TRUNCATED});
    std::vector<unsigned char> damaged = whole;
    // Forty bytes from the middle of the file get the low byte of i * 37. The resulting status is
    // not pinned, only that both paths agree.
    for (size_t i = whole.size() / 2; i < whole.size() / 2 + 40; ++i)
        damaged[i] = uint8_t(i * 37);
    cases.push_back({"damaged data", damaged, 75, 53, int32_t(damaged.size()), -1});
    std::vector<unsigned char> badTables = whole;
    // Following the JPEG layout, FF C4 starts a Huffman table segment: two marker bytes, two
    // length bytes and one class byte. Then come the 16 code-length counts at i+5 to i+20, which
    // are set to 0xFF here.
    for (size_t i = 20; i + 1 < badTables.size(); ++i)
        if (badTables[i] == 0xFF && badTables[i + 1] == 0xC4) // the Huffman tables' lengths scrambled
        {
            for (size_t j = i + 5; j < i + 21; ++j)
                badTables[j] = 0xFF;
            break;
        }
    cases.push_back({"bad tables", badTables, 75, 53, int32_t(badTables.size()), -1});
    // The picture is 75 pixels wide but the destination is 74, so decoding must refuse with a size
    // error.
    cases.push_back({"another size", whole, 74, 53, int32_t(whole.size()), JPEG_ERROR_SIZE});
    const std::vector<unsigned char> notJpeg(300, 0x42);
    cases.push_back({"not a picture", notJpeg, 75, 53, 300, -1});
    // This case is added only when the file exists on the machine. Without it, the test runs on
    // the made pictures alone.
    const std::string photo = "/usr/share/doc/imagemagick-6-common/html/images/bluebells_clipped.jpg";
    if (test::Exists(photo))
    {
        const std::string bytes = test::ReadFile(photo);
        cases.push_back({"photograph", std::vector<unsigned char>(bytes.begin(), bytes.end()), 384, 288,
                         int32_t(bytes.size()), JPEG_OK});
    }

    for (const Case& c : cases)
        for (const Format& format : kFormats)
        {
            SCOPED_TRACE(std::string(c.name) + " into " + format.name);
            const Decoded expected = TwoPass(c.jpeg, c.width, c.height, format, c.dataSize);
            const Decoded direct = Direct(c.jpeg, c.width, c.height, format, c.dataSize);
            // A status of -1 means any failure code is accepted. Only the match between the two
            // paths is checked.
            if (c.status != -1)
            {
                EXPECT_EQ(expected.status, c.status);
            }
            EXPECT_EQ(direct.status, expected.status);
            EXPECT_TRUE(direct.rows == expected.rows);
        }
}

TEST(JpegFaceFormats, FacesReadStraightIntoTheirFormatMatchTheConvertedFaces)
{
    std::vector<std::vector<unsigned char>> faces;
    for (int k = 0; k < 6; ++k)
        faces.push_back(DetailedJpeg(48, 48));
    std::vector<unsigned char> cut(faces[2].begin(), faces[2].begin() + long(faces[2].size() / 2));
    faces[2] = cut;
    faces[4] = DetailedJpeg(40, 48); // another size than the header's
    // Face 2 is cut in half and face 4 is 40 pixels wide, so those two records are expected to
    // fail while the other four read.
    const std::vector<unsigned char> file = jp6test::HandMadeJp6(JP6_VERSION_2, 48, 48, faces);

    for (const Format& format : kFormats)
    {
        SCOPED_TRACE(format.name);
        // Each loader gets its own source, so the two read the same file independently and in
        // step.
        CMemorySource first(file.data(), file.size());
        CMemorySource second(file.data(), file.size());
        CJP6Loader twoPass, direct;
        ASSERT_TRUE(twoPass.Init("v2.00.00") && direct.Init("v2.00.00"));
        ASSERT_TRUE(twoPass.Open(first) && direct.Open(second));
        for (int k = 0; k < 6; ++k)
        {
            SCOPED_TRACE(k);
            CMemorySurface picture(48, 48, CPixelFormat::FromId(PF_R8G8B8));
            CMemorySurface expected(48, 48, CPixelFormat::FromId(format.id), 48 + 32);
            CMemorySurface face(48, 48, CPixelFormat::FromId(format.id), 48 + 32);
            CSurfaceLock a(picture, SURFACE_LOCK_READ | SURFACE_LOCK_WRITE);
            CSurfaceLock b(expected, SURFACE_LOCK_READ | SURFACE_LOCK_WRITE);
            CSurfaceLock c(face, SURFACE_LOCK_READ | SURFACE_LOCK_WRITE);
            // Each ReadFace call reads the next face in turn. Both loaders are called once per k,
            // which keeps them on the same record.
            const bool read = twoPass.ReadFace(picture);
            format.copy(picture.pixels, expected.pixels, 48, 48, expected.pitch);
            EXPECT_EQ(direct.ReadFace(face), read);
            // The expected result depends on which file record this face came from. A read fails
            // exactly when that record is 2 or 4.
            const int32_t stored = direct.GetStoredIndex(k);
            EXPECT_EQ(read, stored != 2 && stored != 4);
            EXPECT_TRUE(Rows(face, 48, 48) == Rows(expected, 48, 48));
        }
    }
}

// Clearing the rows of a face filled with 0x77 must give the same bytes as converting an all-zero
// 24-bit picture through the format's row copy.
TEST(JpegFaceFormats, ClearedRowsAreBlackThroughTheRowCopy)
{
    for (const Format& format : kFormats)
    {
        SCOPED_TRACE(format.name);
        CMemorySurface black(21, 9, CPixelFormat::FromId(PF_R8G8B8));
        CMemorySurface expected(21, 9, CPixelFormat::FromId(format.id));
        CMemorySurface cleared(21, 9, CPixelFormat::FromId(format.id));
        CSurfaceLock a(black, SURFACE_LOCK_READ | SURFACE_LOCK_WRITE);
        CSurfaceLock b(expected, SURFACE_LOCK_READ | SURFACE_LOCK_WRITE);
        CSurfaceLock c(cleared, SURFACE_LOCK_READ | SURFACE_LOCK_WRITE);
        std::memset(black.pixels, 0, size_t(black.pitch) * 9 * 3);
        std::memset(cleared.pixels, 0x77, size_t(cleared.pitch) * 9 * cleared.BytesPerPixel());
        format.copy(black.pixels, expected.pixels, 21, 9, expected.pitch);
        ClearPictureRows(cleared);
        EXPECT_TRUE(Rows(cleared, 21, 9) == Rows(expected, 21, 9));
    }
    // A 24-bit picture is decoded as a 24-bit target. An 8-bit palette format has no JPEG target.
    EXPECT_EQ(GetJpegTarget(CPixelFormat::FromId(PF_R8G8B8)), JPEG_TARGET_24);
    EXPECT_EQ(GetJpegTarget(CPixelFormat::FromId(PF_PALETTE8)), JPEG_TARGET_NONE);
}

namespace
{
// A source that claims far more bytes than it holds (what a folder opened as a file looks like).
class ClaimingSource : public CReadSource
{
public:
    // Only a reference to the bytes is kept, so the vector must outlive the source. Here jpeg
    // lives for the whole test.
    ClaimingSource(const std::vector<unsigned char>& bytes, uint64_t claim) : m_Bytes(bytes), m_Claim(claim) {}
    uint64_t Size() const override { return m_Claim; }
    bool ReadAt(uint64_t position, void* buffer, size_t size) override
    {
        // Position is checked before the remaining length is subtracted, so the check cannot wrap.
        // Any read beyond the real bytes fails, however large the claim.
        if (position > m_Bytes.size() || size > m_Bytes.size() - position)
            return false;
        std::memcpy(buffer, m_Bytes.data() + position, size);
        return true;
    }

private:
    const std::vector<unsigned char>& m_Bytes;
    uint64_t m_Claim;
};
} // namespace

// The stream's buffer holds the bytes it read, never the size it was told or a source's claim:
// a picture whose stated size (a panorama face record, a file's size) exceeds its data is read
// as truncated without a buffer of the stated size.
TEST(JpegStream, ItsBufferGrowsWithTheBytesReadNotWithTheSizeClaimed)
{
    const std::vector<unsigned char> jpeg = DetailedJpeg(75, 53);
    struct Case
    {
        const char* name;
        uint64_t sourceClaim;
        int32_t dataSize;
        int32_t status;
        int32_t width;
    };
    // A 2 GB data size over the real bytes still parses the header, giving width 75, and then
    // reports truncation. A source claiming 2 GB is refused outright as an argument error, with
    // width 0.
    const Case cases[] = {
        {"a stated size of 2 GB over the picture's bytes", jpeg.size(), INT32_MAX, JPEG_ERROR_TRUNCATED, 75},
        {"a source that claims 2 GB", uint64_t(INT32_MAX), INT32_MAX, JPEG_ERROR_ARGUMENT, 0},
        {"the true size", jpeg.size(), int32_t(jpeg.size()), JPEG_OK, 75},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClaimingSource source(jpeg, c.sourceClaim);
        CJpegStream stream(source);
        stream.SetDataSize(c.dataSize);
        // The limit is 64 << 20 = 67,108,864 bytes. LargestRefused staying 0 shows the stream
        // never asked for a buffer of the claimed size.
        test::AllocationLimit limit(64u << 20);
        int32_t status = 0;
        EXPECT_NO_THROW(status = stream.ReadParams());
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(stream.GetWidth(), c.width);
        EXPECT_EQ(limit.LargestRefused(), 0u);
    }
}
