/*
 * Exercises CJP6Loader as a reader and a writer, then CJpegStream on its own. A loader must get
 * the exact version text through Init before anything else works. After that, Open (on a memory
 * source or a file-manager path) checks the header, and each ReadFace call fills the next cube
 * face in turn. ReadExtra then fills in the alpha for the face just read. For writing, Create
 * takes the face size, AddChunk appends a face's JPEG picture or its extra data, and Finish and
 * Close end the file. Hand-made files let the tests reach versions, record tables and damaged
 * chunks that the writer never produces.
 */
#include "Jp6Fixtures.h"

#include "platform/files/Reader.h"
#include "resources/FileManager.h"
#include "support/TestSupport.h"
#include "views/JpegStream.h"

#include <gtest/gtest.h>

using namespace jp6test;

namespace
{
// The file record each cube face shows in versions 0x20000 and 0x20001.
const int kRecordOfCubeFace[6] = {2, 0, 5, 1, 3, 4};

// Members are built in declaration order, so bytes already holds the moved file when source takes
// its data pointer. Declaring source first would leave it pointing into an empty vector.
struct Opened
{
    std::vector<unsigned char> bytes;
    CMemorySource source;
    CJP6Loader loader;
    explicit Opened(std::vector<unsigned char> file) : bytes(std::move(file)), source(bytes.data(), bytes.size())
    {
        loader.Init("v2.00.00");
    }
    bool Open() { return loader.Open(source); }
};

// An R8G8B8 surface of a face's size, to decode into.
CMemorySurface FacePicture(int width, int height)
{
    return CMemorySurface(uint32_t(width), uint32_t(height), CPixelFormat::FromId(PF_R8G8B8));
}
} // namespace

// Only the two known versions are accepted; their neighbours on both sides, and zero, are refused
// at Open.
TEST(JP6Loader, VersionsAroundTheKnownOnesAreRefused)
{
    const auto faces = SixFaces(16, 8);
    struct Case
    {
        uint32_t version;
        bool accepted;
    };
    for (Case c : {Case{0x1FFFF, false}, Case{0x20000, true}, Case{0x20001, true}, Case{0x20002, false}, Case{0, false}})
    {
        Opened file(HandMadeJp6(c.version, 16, 8, faces));
        EXPECT_EQ(file.Open(), c.accepted) << std::hex << c.version;
    }
    auto badMagic = HandMadeJp6(0x20000, 16, 8, faces);
    // A damaged magic byte is refused even though the version and table are good.
    badMagic[2] = 'X';
    EXPECT_FALSE(Opened(badMagic).Open());
    // A file shorter than its header.
    EXPECT_FALSE(Opened(std::vector<unsigned char>(badMagic.begin(), badMagic.begin() + 60)).Open());
}

// Width and height come from the header. Each ReadFace moves on to the next cube face, and the
// seventh call has nothing left to read.
TEST(JP6Loader, FacesComeInCubeOrder)
{
    for (uint32_t version : {0x20000u, 0x20001u})
    {
        Opened file(HandMadeJp6(version, 16, 8, SixFaces(16, 8)));
        ASSERT_TRUE(file.Open());
        EXPECT_EQ(file.loader.GetWidth(), 16);
        EXPECT_EQ(file.loader.GetHeight(), 8);
        for (int j = 0; j < 6; ++j)
        {
            CMemorySurface picture = FacePicture(16, 8);
            CSurfaceLock lock(picture, SURFACE_LOCK_WRITE);
            ASSERT_TRUE(file.loader.ReadFace(picture)) << j;
            EXPECT_EQ(file.loader.GetStoredIndex(j), kRecordOfCubeFace[j]);
            EXPECT_TRUE(Near(Centre(picture), kColours[kRecordOfCubeFace[j]])) << "cube face " << j;
            // In these versions a record's flags are 0x40 plus the bit of its record index. For
            // example, cube face 0 reads record 2 and has flags 0x44.
            EXPECT_EQ(file.loader.GetRecord(j).flags, 0x40u + (1u << kRecordOfCubeFace[j]));
        }
        CMemorySurface extra = FacePicture(16, 8);
        EXPECT_FALSE(file.loader.ReadFace(extra)); // six faces only
    }
}

// Version 0x10000 has no face size in its header, and its table holds only six offsets starting at
// byte 16. Each record's size runs to the next offset, and the last runs to the end of the file.
// With offsets 40 and 1000 the first size is 960, and offset 5000 in a 6000-byte file gives 1000.
// Cube face j takes entry {4,5,0,1,2,3}[j], and its flags are 0x40 plus bit j.
TEST(JP6Loader, VersionOneBuildsItsRecordsFromTheOffsets)
{
    std::vector<unsigned char> bytes(6000, 0);
    std::memcpy(bytes.data(), "JP6", 3);
    Put32(bytes, 4, 0x10000);
    const uint32_t offsets[6] = {40, 1000, 2000, 3000, 4000, 5000};
    for (int k = 0; k < 6; ++k)
        Put32(bytes, 16 + 4 * k, offsets[k]);
    Opened file(bytes);
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(file.loader.GetWidth(), 0);
    struct Expected
    {
        uint32_t offset, size, flags;
        int entry;
    };
    const Expected expected[6] = {{4000, 1000, 0x41, 4}, {5000, 1000, 0x42, 5}, {40, 960, 0x44, 0},
                                  {1000, 1000, 0x48, 1}, {2000, 1000, 0x50, 2}, {3000, 1000, 0x60, 3}};
    for (int j = 0; j < 6; ++j)
    {
        EXPECT_EQ(file.loader.GetRecord(j).offset, expected[j].offset) << j;
        EXPECT_EQ(file.loader.GetRecord(j).size, expected[j].size) << j;
        EXPECT_EQ(file.loader.GetRecord(j).flags, expected[j].flags) << j;
        EXPECT_EQ(file.loader.GetStoredIndex(j), expected[j].entry) << j;
    }

    // Real faces: each entry's picture reaches its cube face, sized by its own JPEG picture.
    std::vector<unsigned char> real(40, 0);
    std::memcpy(real.data(), "JP6", 3);
    Put32(real, 4, 0x10000);
    for (int k = 0; k < 6; ++k)
    {
        // Each offset is recorded before its JPEG is appended, so it is the position where that
        // picture starts.
        Put32(real, 16 + 4 * k, uint32_t(real.size()));
        const auto jpeg = SolidJpeg(8, 8, kColours[k]);
        real.insert(real.end(), jpeg.begin(), jpeg.end());
    }
    Opened faces(real);
    ASSERT_TRUE(faces.Open());
    for (int j = 0; j < 6; ++j)
    {
        // Each face is sized by its own 8 x 8 JPEG picture, because the header gives no size.
        CMemorySurface picture = FacePicture(8, 8);
        CSurfaceLock lock(picture, SURFACE_LOCK_WRITE);
        ASSERT_TRUE(faces.loader.ReadFace(picture));
        EXPECT_TRUE(Near(Centre(picture), kColours[expected[j].entry])) << j;
    }
}

// The version text must match exactly; case, a trailing space or another number all fail. A loader
// left uninitialised refuses every read and write call.
TEST(JP6Loader, NothingWorksWithoutTheVersionText)
{
    for (const char* text : {"v2.00.01", "", "V2.00.00", "v2.00.00 "})
    {
        auto bytes = HandMadeJp6(0x20001, 16, 8, SixFaces(16, 8));
        CMemorySource source(bytes.data(), bytes.size());
        CJP6Loader loader;
        EXPECT_FALSE(loader.Init(text));
        EXPECT_FALSE(loader.Open(source));
        CMemorySurface picture = FacePicture(16, 8);
        EXPECT_FALSE(loader.ReadFace(picture));
        std::vector<unsigned char> out;
        EXPECT_FALSE(loader.Create(&out, picture));
        EXPECT_FALSE(loader.AddChunk(JP6_FACE_JPEG, bytes.data(), 10));
        EXPECT_FALSE(loader.Finish());
    }
    // ErrorText maps codes to fixed French messages, and -1 gets the generic one.
    EXPECT_STREQ(CJP6Loader::ErrorText(-8110), "Erreur d'écriture !");
    EXPECT_STREQ(CJP6Loader::ErrorText(-1), "Erreur inconu !");
}

// Each chunk is a four-byte tag ("JPG" with its terminating zero), then a four-byte length equal
// to the picture size plus 4, then the picture. The record's size is the picture size plus 8. The
// file is the header followed by the chunks with no gaps, and the writer marks it as version
// 0x20001.
TEST(JP6Loader, TheWriterPutsEachPictureInsideItsChunk)
{
    // The chunk's length is written after its data, so the whole picture is in the chunk.
    const auto faces = SixFaces(16, 8);
    const auto bytes = WrittenJp6(16, 8, faces);
    Opened file(bytes);
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(file.loader.GetVersion(), 0x20001u);
    size_t expectedSize = JP6_HEADER_SIZE;
    for (int k = 0; k < 6; ++k)
    {
        // Finds the cube face whose record is k, the inverse of kRecordOfCubeFace. The fallback of
        // 0 is never reached because the table is a permutation.
        const JP6FaceRecord& record = file.loader.GetRecord([&] {
            for (int j = 0; j < 6; ++j)
                if (kRecordOfCubeFace[j] == k)
                    return j;
            return 0;
        }());
        EXPECT_EQ(record.size, faces[k].size() + 8) << k;
        EXPECT_EQ(std::memcmp(&bytes[record.offset], "JPG", 4), 0);
        uint32_t length = 0;
        std::memcpy(&length, &bytes[record.offset + 4], 4);
        EXPECT_EQ(length, faces[k].size() + 4);
        EXPECT_EQ(std::memcmp(&bytes[record.offset + 8], faces[k].data(), faces[k].size()), 0);
        expectedSize += faces[k].size() + 8;
    }
    EXPECT_EQ(bytes.size(), expectedSize);
    for (int j = 0; j < 6; ++j)
    {
        CMemorySurface picture = FacePicture(16, 8);
        CSurfaceLock lock(picture, SURFACE_LOCK_WRITE);
        ASSERT_TRUE(file.loader.ReadFace(picture));
        EXPECT_TRUE(Near(Centre(picture), kColours[kRecordOfCubeFace[j]]));
    }
}

// An alpha chunk is pairs of count and value, and each pair writes count + 1 pixels. (3, 0) clears
// pixels 0 to 3, crossing into the second row. (0, 200) sets pixel 4. (250, 77) would cover 251
// pixels but stops at the sixth and last pixel.
TEST(JP6Loader, AlphaRunsCrossRowsAndStopAtThePicturesEnd)
{
    // One face of 3 x 2 pixels with an "AL" chunk: (3, 0) clears four pixels, (0, 200) sets the
    // fifth, and a run of 250 more stops at the sixth.
    uint8_t unused[3] = {};
    // Create reads only this surface's dimensions for the face size.
    CBufferSurface size(3, 2, CPixelFormat::FromId(PF_R8G8B8), unused);
    std::vector<unsigned char> bytes;
    CJP6Loader writer;
    writer.Init("v2.00.00");
    ASSERT_TRUE(writer.Create(&bytes, size));
    const auto jpeg = SolidJpeg(3, 2, kColours[0]);
    const uint8_t runs[] = {3, 0, 0, 200, 250, 77};
    // An extra chunk needs a face to belong to, so one added before the first JPEG is refused.
    EXPECT_FALSE(writer.AddChunk(JP6_FACE_ALPHA, runs, sizeof runs)); // no face yet
    for (int k = 0; k < 6; ++k)
    {
        ASSERT_TRUE(writer.AddChunk(JP6_FACE_JPEG, jpeg.data(), int32_t(jpeg.size())));
        // Added after the third JPEG, the alpha chunk belongs to record 2, which cube face 0
        // reads.
        if (k == 2)
        {
            ASSERT_TRUE(writer.AddChunk(JP6_FACE_ALPHA, runs, sizeof runs));
        }
    }
    // The writer takes six faces only.
    EXPECT_FALSE(writer.AddChunk(JP6_FACE_JPEG, jpeg.data(), int32_t(jpeg.size()))); // a seventh face
    ASSERT_TRUE(writer.Finish());
    writer.Close();

    Opened file(bytes);
    ASSERT_TRUE(file.Open());
    CMemorySurface face = FacePicture(3, 2);
    CMemorySurface alpha(3, 2, CPixelFormat::FromId(PF_A8R8G8B8));
    {
        CSurfaceLock lock(alpha, SURFACE_LOCK_WRITE);
        // A fill of 0x11 makes any byte that ReadExtra leaves unwritten show up.
        std::memset(alpha.pixels, 0x11, 3 * 2 * 4);
    }
    // Cube face 0 is record 2, the one with the alpha chunk.
    ASSERT_TRUE(file.loader.ReadFace(face));
    EXPECT_EQ(file.loader.GetRecord(0).flags & JP6_FACE_ALPHA, JP6_FACE_ALPHA);
    ASSERT_TRUE(file.loader.ReadExtra(alpha, JP6_FACE_ALPHA));
    CSurfaceLock lock(alpha, SURFACE_LOCK_READ);
    const uint8_t expected[6] = {0, 0, 0, 0, 200, 77};
    // The alpha value is byte 3 of each A8R8G8B8 pixel.
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(alpha.PixelAddress(p % 3, p / 3)[3], expected[p]) << p;
    // The read lock is dropped so that later ReadExtra calls can write the surface.
    lock.Release();
    EXPECT_TRUE(file.loader.ReadExtra(alpha, JP6_FACE_DEPTH) == false); // no depth chunk
    // A face without alpha gets 255 everywhere and the answer false.
    ASSERT_TRUE(file.loader.ReadFace(face));
    EXPECT_FALSE(file.loader.ReadExtra(alpha, JP6_FACE_ALPHA));
    CSurfaceLock again(alpha, SURFACE_LOCK_READ);
    EXPECT_EQ(alpha.PixelAddress(1, 1)[3], 255);
}

// readCube0 fills a face buffer with 0x5A and reads cube face 0, which is record 2. It reports
// whether the read succeeded and whether the first pixel bytes were left untouched. It then reads
// once more to check that the reader moved on to cube face 1 even after a failure.
TEST(JP6Loader, BadFacesAreRefusedAndNeverLeaveTheBufferAsItWas)
{
    const auto faces = SixFaces(16, 8);
    auto readCube0 = [](std::vector<unsigned char> bytes, int width = 16, int height = 8) {
        Opened file(std::move(bytes));
        EXPECT_TRUE(file.Open());
        CMemorySurface picture = FacePicture(width, height);
        CSurfaceLock lock(picture, SURFACE_LOCK_WRITE);
        std::memset(picture.pixels, 0x5A, size_t(picture.pitch) * picture.height * 3);
        const bool ok = file.loader.ReadFace(picture);
        const bool stale = picture.pixels[0] == 0x5A && picture.pixels[1] == 0x5A;
        // The next call reads the next cube face whatever happened to this one.
        CMemorySurface next = FacePicture(width, height);
        const bool nextOk = file.loader.ReadFace(next);
        // Cube face 1 is record 0 and holds kColours[0]; the read may fail only if the damage
        // reached it.
        EXPECT_TRUE(!nextOk || Near(Centre(next), kColours[0])) << "cube face 1 is record 0";
        return std::make_pair(ok, stale);
    };

    // A first chunk tagged "AL".
    auto [alOk, alStale] = readCube0(HandMadeJp6(0x20001, 16, 8, faces, "AL"));
    EXPECT_FALSE(alOk);
    EXPECT_FALSE(alStale);

    // An offset or a size past the end of the file (record 2 holds cube face 0).
    auto pastEnd = HandMadeJp6(0x20000, 16, 8, faces);
    // The record table starts at byte 14 with 16 bytes a record, so +4 is record 2's offset and +8
    // its size. A size equal to the whole file runs past the end.
    Put32(pastEnd, 14 + 2 * 16 + 8, uint32_t(pastEnd.size()));
    EXPECT_FALSE(readCube0(pastEnd).first);
    // Offset 0xFFFFFFF0 plus the size wraps around in 32 bits and must still be refused.
    Put32(pastEnd, 14 + 2 * 16 + 4, 0xFFFFFFF0u);
    EXPECT_FALSE(readCube0(pastEnd).first);

    // A chunk length past its record.
    auto longChunk = HandMadeJp6(0x20001, 16, 8, faces);
    uint32_t offset = 0;
    std::memcpy(&offset, &longChunk[14 + 2 * 16 + 4], 4);
    // The chunk's own length field, four bytes into the chunk, claims far more than its record
    // holds.
    Put32(longChunk, offset + 4, 100000);
    EXPECT_FALSE(readCube0(longChunk).first);

    // A face picture of another size than the header's is never decoded.
    auto other = faces;
    // A 32 x 8 picture in a 16 x 8 file is refused before it is decoded, and the buffer is still
    // not left as it was.
    other[2] = SolidJpeg(32, 8, kColours[2]);
    auto [sizeOk, sizeStale] = readCube0(HandMadeJp6(0x20000, 16, 8, other));
    EXPECT_FALSE(sizeOk);
    EXPECT_FALSE(sizeStale);
    // Nor is a face whose buffer is smaller than the picture.
    EXPECT_FALSE(readCube0(HandMadeJp6(0x20000, 16, 8, faces), 8, 8).first);

    // A picture cut short decodes whole rows but answers false; damaged data too.
    auto cut = faces;
    // Half the JPEG bytes are kept, so the decode stops partway.
    cut[2].resize(cut[2].size() / 2);
    auto [cutOk, cutStale] = readCube0(HandMadeJp6(0x20000, 16, 8, cut));
    EXPECT_FALSE(cutOk);
    EXPECT_FALSE(cutStale);
    auto noise = faces;
    // The first two bytes, the JPEG start marker, are kept and the rest is overwritten with 0x33.
    std::fill(noise[2].begin() + 2, noise[2].end(), 0x33);
    auto [noiseOk, noiseStale] = readCube0(HandMadeJp6(0x20000, 16, 8, noise));
    EXPECT_FALSE(noiseOk);
    EXPECT_FALSE(noiseStale);
}

// In dev mode under the root path, "pano\\hall.jp6" reaches CMN/CMN/Pano/Hall.jp6 despite the
// backslash and the lowercase name.
TEST(JP6Loader, OpensThroughTheFileManager)
{
    test::TempDir dir;
    test::MakeDirs(dir / "CMN/CMN/Pano");
    const auto bytes = WrittenJp6(16, 8, SixFaces(16, 8));
    test::WriteFile(dir / "CMN/CMN/Pano/Hall.jp6", std::string(bytes.begin(), bytes.end()));
    CFileManager files;
    files.SetDevMode(true);
    files.SetRootPath((dir.Path() + "/").c_str());
    CJP6Loader loader(&files);
    ASSERT_TRUE(loader.Init("v2.00.00"));
    EXPECT_FALSE(loader.Open("pano\\Missing.jp6"));
    ASSERT_TRUE(loader.Open("pano\\hall.jp6"));
    CMemorySurface picture = FacePicture(16, 8);
    CSurfaceLock lock(picture, SURFACE_LOCK_WRITE);
    ASSERT_TRUE(loader.ReadFace(picture));
    // Cube face 0 is record 2, so its centre shows kColours[2].
    EXPECT_TRUE(Near(Centre(picture), kColours[2]));
    loader.Close();
    // After Close the loader reports itself shut and reads no more faces.
    EXPECT_FALSE(loader.IsOpen());
    EXPECT_FALSE(loader.ReadFace(picture));

    // The writer's file-manager form writes the same bytes as the memory form.
    lock.Release();
    CJP6Loader writer(&files);
    ASSERT_TRUE(writer.Init("v2.00.00"));
    // Create takes only the face size from picture. The path form then writes the same bytes that
    // WrittenJp6 produced.
    ASSERT_TRUE(writer.Create("pano\\Written.jp6", picture));
    for (const auto& face : SixFaces(16, 8))
        ASSERT_TRUE(writer.AddChunk(JP6_FACE_JPEG, face.data(), int32_t(face.size())));
    ASSERT_TRUE(writer.Finish());
    writer.Close();
    EXPECT_EQ(test::ReadFile(dir / "CMN/CMN/Pano/Written.jp6"), std::string(bytes.begin(), bytes.end()));
}

// GetDataSize and GetSize both start at the source's length. ReadHeaderInfo returns 0 and fills in
// the width, height and pixel format.
TEST(JpegStream, ReadsParametersAndTheFrameHeader)
{
    const auto jpeg = SolidJpeg(24, 10, kColours[4]);
    CMemorySource source(jpeg.data(), jpeg.size());
    CJpegStream stream(source);
    EXPECT_EQ(stream.GetDataSize(), int32_t(jpeg.size()));
    EXPECT_EQ(stream.GetSize(), int32_t(jpeg.size()));
    EXPECT_EQ(stream.ReadHeaderInfo(), 0);
    EXPECT_EQ(stream.GetWidth(), 24);
    EXPECT_EQ(stream.GetHeight(), 10);
    EXPECT_EQ(stream.GetPixelFormat().GetId(), uint32_t(PF_R8G8B8));
    EXPECT_TRUE(stream.Read(nullptr, 0));

    // Reading the header moved the source on, so the stream is rewound before ReadParams and
    // ReadImage decode from the start.
    stream.Seek(0, false);
    EXPECT_EQ(stream.ReadParams(), JPEG_OK);
    CMemorySurface picture(24, 10, CPixelFormat::FromId(PF_R8G8B8));
    EXPECT_EQ(stream.ReadImage(picture), JPEG_OK);
    CSurfaceLock lock(picture, SURFACE_LOCK_READ);
    EXPECT_TRUE(Near(Centre(picture), kColours[4]));

    // Markers end before a frame header: a read error.
    const unsigned char noFrame[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF};
    CMemorySource empty(noFrame, sizeof noFrame);
    CJpegStream short_(empty);
    EXPECT_EQ(short_.ReadHeaderInfo(), JPEG_STREAM_READ_ERROR);
    // A data size beyond the file: the missing bytes read as zeros and the picture is truncated.
    CJpegStream longer(source);
    longer.SetDataSize(int32_t(jpeg.size()) + 100);
    EXPECT_EQ(longer.ReadParams(), JPEG_ERROR_TRUNCATED);
    CMemorySurface again(24, 10, CPixelFormat::FromId(PF_R8G8B8));
    EXPECT_EQ(longer.ReadImage(again), JPEG_ERROR_TRUNCATED);
}

TEST(JpegStream, DecodesARealWorldPicture)
{
    // A photograph shipped by imagemagick-6-doc (installed by scripts/setup).
    const std::string path = "/usr/share/doc/imagemagick-6-common/html/images/bluebells_clipped.jpg";
    // The test is skipped rather than failed when the photograph is not on the machine.
    if (!test::Exists(path))
        GTEST_SKIP() << path << " is not installed";
    const std::string bytes = test::ReadFile(path);
    CMemorySource source(bytes.data(), bytes.size());
    CJpegStream stream(source);
    ASSERT_EQ(stream.ReadParams(), JPEG_OK);
    EXPECT_EQ(stream.GetWidth(), 384);
    EXPECT_EQ(stream.GetHeight(), 288);
    CMemorySurface picture(384, 288, CPixelFormat::FromId(PF_R8G8B8));
    ASSERT_EQ(stream.ReadImage(picture), JPEG_OK);
    CSurfaceLock lock(picture, SURFACE_LOCK_READ);
    uint64_t sum = 0;
    for (size_t i = 0; i < size_t(384) * 288 * 3; ++i)
        sum += picture.pixels[i];
    // An average above 20 per channel byte shows that a picture was decoded rather than left
    // black.
    EXPECT_GT(sum, uint64_t(384) * 288 * 3 * 20); // a picture, not black
}
