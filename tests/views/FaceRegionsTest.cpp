// The face region save and restore: the walk's order and runs, the backup buffer's growth, the
// pixels brought back, and masks that do not fit the faces loaded.
#include "display/Surface.h"
#include "views/FaceMask.h"
#include "views/FaceSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Six faces of width x height pixels in buffers of exactly their size, each pixel holding its face, line
// and column.
struct Faces
{
    std::vector<std::vector<uint8_t>> buffers;
    std::unique_ptr<CBufferSurface> surfaces[6];
    CFaceSet set;
    CFaceMask masks[6];

    Faces(uint32_t width, uint32_t height, PixelFormatId id, uint32_t maskSize = 0)
    {
        const CPixelFormat format = CPixelFormat::FromId(id);
        for (int k = 0; k < 6; ++k)
        {
            buffers.emplace_back(size_t(width) * height * format.BytesPerPixel());
            surfaces[k] = std::make_unique<CBufferSurface>(width, height, format, buffers.back().data());
            set.faces[k] = surfaces[k].get();
            masks[k].Resize(maskSize ? maskSize : width, maskSize ? maskSize : height);
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    Put(k, x, y, Original(k, x, y));
        }
    }
    static uint32_t Original(int k, uint32_t x, uint32_t y) { return uint32_t(k) << 28 | y << 12 | x; }
    uint32_t Get(int k, uint32_t x, uint32_t y) const
    {
        uint32_t v = 0;
        std::memcpy(&v, surfaces[k]->PixelAddress(int32_t(x), int32_t(y)), surfaces[k]->BytesPerPixel());
        return v;
    }
    void Put(int k, uint32_t x, uint32_t y, uint32_t v)
    {
        std::memcpy(surfaces[k]->PixelAddress(int32_t(x), int32_t(y)), &v, surfaces[k]->BytesPerPixel());
    }
    // The pixel value as the face's format holds it.
    uint32_t Held(int k, uint32_t x, uint32_t y) const
    {
        const uint32_t v = Original(k, x, y);
        return surfaces[k]->BytesPerPixel() == 2 ? (v & 0xFFFF) : v;
    }
    // Marks columns left to right of line y of face k.
    void Mark(int k, uint32_t y, int32_t left, int32_t right)
    {
        masks[k].AddRect(CScreenRect(left, int32_t(y), right, int32_t(y)));
    }
    void Save() { CFaceMask::SaveRegions(set, masks); }
    void Restore() { CFaceMask::RestoreRegions(set, masks); }
};

uint32_t BufferWord(const CFaceSet& set, size_t index)
{
    uint32_t v;
    std::memcpy(&v, set.backup.data() + index * 4, 4);
    return v;
}
} // namespace

TEST(FaceRegions, NothingDirtyCopiesNothing)
{
    Faces faces(64, 64, PF_X8R8G8B8);
    faces.Restore();
    EXPECT_TRUE(faces.set.backup.empty());
    faces.Save();
    ASSERT_EQ(faces.set.backup.size(), 4096u);
    for (uint8_t b : faces.set.backup)
        ASSERT_EQ(b, 0);
    faces.Put(2, 5, 5, 77);
    faces.Restore();
    EXPECT_EQ(faces.Get(2, 5, 5), 77u);
}

TEST(FaceRegions, RunsOfBlocksFromRightToLeft)
{
    // 1024-pixel lines: blocks of 16 pixels.
    Faces faces(1024, 16, PF_X8R8G8B8);
    faces.Mark(0, 3, 0, 15); // word 0x8000000000000000: block 0
    faces.Mark(0, 5, 0, 1023); // every bit: the whole line in one run
    faces.Mark(0, 9, 0, 15);   // bits 63, 1 and 0: columns 992 to 1023, then 0 to 15
    faces.Mark(0, 9, 992, 1023);
    ASSERT_EQ(faces.masks[0].GetLines()[3], 0x8000000000000000ull);
    ASSERT_EQ(faces.masks[0].GetLines()[5], ~0ull);
    ASSERT_EQ(faces.masks[0].GetLines()[9], 0x8000000000000003ull);
    faces.Save();
    size_t i = 0;
    for (uint32_t x = 0; x < 16; ++x, ++i)
        ASSERT_EQ(BufferWord(faces.set, i), Faces::Original(0, x, 3));
    for (uint32_t x = 0; x < 1024; ++x, ++i)
        ASSERT_EQ(BufferWord(faces.set, i), Faces::Original(0, x, 5));
    for (uint32_t x = 992; x < 1024; ++x, ++i)
        ASSERT_EQ(BufferWord(faces.set, i), Faces::Original(0, x, 9));
    for (uint32_t x = 0; x < 16; ++x, ++i)
        ASSERT_EQ(BufferWord(faces.set, i), Faces::Original(0, x, 9));
    // (16 + 1024 + 48) x 4 bytes: grown from 4096 in steps of 4096.
    EXPECT_EQ(faces.set.backup.size(), 8192u);
}

TEST(FaceRegions, FacesInOrderAndTheBufferGrowsInSteps)
{
    // Runs totalling about 10000 bytes of 32-bit pixels grow the buffer to 12288 bytes: whole lines
    // of face 1, then 28 blocks and one block of face 4.
    Faces faces(1024, 16, PF_X8R8G8B8);
    faces.Mark(4, 0, 0, 447);
    faces.Mark(4, 1, 1008, 1023);
    faces.Mark(1, 7, 0, 1023);
    faces.Mark(1, 8, 0, 1023);
    faces.Save();
    EXPECT_EQ(faces.set.backup.size(), 12288u); // (2048 + 448 + 16) x 4 = 10048 bytes
    EXPECT_EQ(BufferWord(faces.set, 0), Faces::Original(1, 0, 7));
    EXPECT_EQ(BufferWord(faces.set, 2048), Faces::Original(4, 0, 0));
    EXPECT_EQ(BufferWord(faces.set, 2048 + 448), Faces::Original(4, 1008, 1));
    // A later, smaller frame keeps the buffer.
    Faces small(1024, 16, PF_X8R8G8B8);
    small.set.backup = faces.set.backup;
    small.Mark(2, 0, 0, 15);
    small.Save();
    EXPECT_EQ(small.set.backup.size(), 12288u);
}

TEST(FaceRegions, RestoreBringsBackExactlyTheMarkedBlocks)
{
    for (PixelFormatId id : {PF_X8R8G8B8, PF_R5G6B5})
    {
        Faces faces(512, 512, id, 1024);
        // Masks of 1024 columns over 512-pixel faces: blocks of 16 pixels, marks inside the faces.
        faces.masks[0].AddRect(CScreenRect(20, 10, 70, 30));
        faces.masks[3].AddRect(CScreenRect(500, 0, 511, 511));
        faces.masks[5].AddRect(CScreenRect(0, 200, 15, 200));
        faces.Save();
        // Paint everything, marked or not.
        for (int k = 0; k < 6; ++k)
            for (uint32_t y = 0; y < 512; ++y)
                for (uint32_t x = 0; x < 512; ++x)
                    faces.Put(k, x, y, 0xABCD);
        faces.Restore();
        for (int k = 0; k < 6; ++k)
            for (uint32_t y = 0; y < 512; ++y)
                for (uint32_t x = 0; x < 512; ++x)
                {
                    const bool marked = (faces.masks[k].GetLines()[y] >> (63 - x / 16)) & 1;
                    ASSERT_EQ(faces.Get(k, x, y), marked ? faces.Held(k, x, y) : 0xABCDu) << id << " face " << k << " " << x << " " << y;
                }
        // Blocks are whole: columns 16 to 79 of face 0 (blocks 1 to 4) came back.
        EXPECT_EQ(faces.Get(0, 16, 10), faces.Held(0, 16, 10));
        EXPECT_EQ(faces.Get(0, 79, 30), faces.Held(0, 79, 30));
        EXPECT_EQ(faces.Get(0, 80, 30), 0xABCDu);
    }
}

TEST(FaceRegions, MasksNeverPassTheFaceLoaded)
{
    // Masks of 1024 x 1024 over 256-pixel faces, marked beyond them (lines and blocks outside the
    // pictures): the runs are cut to the faces, the same way for the save and the restore. The
    // faces lie in buffers of exactly their size, so the sanitizers see any copy past them.
    Faces faces(256, 256, PF_X8R8G8B8, 1024);
    faces.masks[1].AddRect(CScreenRect(200, 100, 900, 800));
    faces.masks[2].AddRect(CScreenRect(600, 600, 1000, 1000));
    faces.Save();
    // Lines 100 to 255, blocks 12 to 56 cut at column 255: 156 lines of 64 pixels, 39936 bytes.
    EXPECT_EQ(faces.set.backup.size(), 4096u * 10);
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x)
            faces.Put(1, x, y, 0);
    faces.Restore();
    EXPECT_EQ(faces.Get(1, 192, 100), Faces::Original(1, 192, 100));
    EXPECT_EQ(faces.Get(1, 255, 255), Faces::Original(1, 255, 255));
    EXPECT_EQ(faces.Get(1, 191, 100), 0u);
    EXPECT_EQ(faces.Get(1, 200, 99), 0u);

    // Masks marked further between the save and the restore read nothing past the saved bytes.
    faces.masks[0].AddRect(CScreenRect(0, 0, 1023, 1023));
    faces.Restore();
}
