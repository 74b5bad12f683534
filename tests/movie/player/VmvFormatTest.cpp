// The movie container: the header's fields, the chunk walk and its padding rule, the choice of the
// picture and sound chunks, the reading of frame records, and the writer.
#include "movie/MovieTestSupport.h"

#include "movie/player/VmvFormat.h"
#include "platform/files/Reader.h"
#include "support/AllocationLimit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// One raw chunk: the size as stored, the tag, the index and padding bytes, then body bytes.
std::vector<uint8_t> RawChunk(uint32_t size, const char* tag, uint8_t index, uint8_t padding, size_t body)
{
    std::vector<uint8_t> c;
    PutLe(c, size, 4);
    c.push_back(uint8_t(tag[0]));
    c.push_back(uint8_t(tag[1]));
    c.push_back(index);
    c.push_back(padding);
    c.resize(c.size() + body, 0x5A);
    return c;
}

struct Walked
{
    std::string tags;
    std::vector<uint32_t> payloads;
    bool complete;
};

Walked Walk(const std::vector<uint8_t>& chunks)
{
    Walked w;
    w.complete = VmvWalkChunks(chunks.data(), chunks.size(), [&](const VmvChunk& c) {
        w.tags += std::string(c.tag, 2) + ";";
        w.payloads.push_back(c.payloadSize);
        return true;
    });
    return w;
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
} // namespace

TEST(VmvHeader, FieldsAreReadAtTheirOffsets)
{
    struct Case
    {
        uint8_t colour, tracks, sound;
        uint16_t period;
        bool rgb;
        int trackCount;
        float fps;
    } cases[] = {
        {0, 0, 0, 13, false, 1, 200.0f / 13.0f}, {1, 3, 1, 0, true, 3, 15.0f}, {9, 1, 7, 10, true, 1, 20.0f}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes(64, 0xEE);
        bytes[4] = c.colour, bytes[5] = c.tracks, bytes[6] = c.sound;
        bytes[8] = 0x40, bytes[9] = 0x01;   // 320
        bytes[10] = 0xF0, bytes[11] = 0x00; // 240
        bytes[16] = 7, bytes[17] = 0;
        bytes[24] = uint8_t(c.period), bytes[25] = uint8_t(c.period >> 8);
        CReader in(bytes.data(), bytes.size());
        VmvHeader h;
        ASSERT_TRUE(VmvReadHeader(in, h));
        EXPECT_EQ(h.width, 320);
        EXPECT_EQ(h.height, 240);
        EXPECT_EQ(h.frameCount, 7);
        EXPECT_EQ(h.rgbOrder, c.rgb);
        EXPECT_EQ(h.trackCount, c.trackCount);
        EXPECT_EQ(h.hasSound, c.sound != 0);
        EXPECT_NEAR(h.Fps(), c.fps, 1e-4);
    }
    // A 63-byte file has no header.
    std::vector<uint8_t> shortFile(63, 0);
    CReader in(shortFile.data(), shortFile.size());
    VmvHeader h;
    EXPECT_FALSE(VmvReadHeader(in, h));
}

TEST(VmvChunks, TheWalkFollowsThePaddingRuleAndStopsAtChunksThatDoNotFit)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> chunks;
        std::string tags;
        std::vector<uint32_t> payloads;
        bool complete;
    } cases[] = {
        // Size 13 occupies 16 bytes: payload 16 - 3 - 8 = 5 whatever the padding byte holds.
        {"odd size", Cat({RawChunk(13, "JP", 0, 0xFF, 8), RawChunk(9, "AA", 1, 0, 4)}), "JP;AA;", {5, 1}, true},
        // A multiple of 4: the low 2 bits of the padding byte count (0x06 -> 2).
        {"padding byte", RawChunk(16, "XV", 0, 0x06, 8), "XV;", {6}, true},
        {"no chunks", {}, "", {}, true},
        // A chunk of size 0 ends the walk: no endless walk on the same bytes.
        {"size 0", Cat({RawChunk(12, "JP", 0, 0, 4), RawChunk(0, "AA", 0, 0, 8)}), "JP;", {4}, false},
        // Sizes below the chunk header, or padding leaving no room, end it too.
        {"size below header", Cat({RawChunk(5, "AA", 0, 0, 0)}), "", {}, false},
        {"padding past the header", RawChunk(8, "AA", 0, 3, 0), "", {}, false},
        // A chunk running past the record is not read.
        {"past the end", Cat({RawChunk(8, "BB", 0, 0, 0), RawChunk(64, "JP", 0, 0, 8)}), "BB;", {0}, false},
        // Trailing bytes too few for a chunk header.
        {"tail", Cat({RawChunk(8, "AL", 0, 0, 0), std::vector<uint8_t>(3, 0)}), "AL;", {0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Walked w = Walk(c.chunks);
        EXPECT_EQ(w.tags, c.tags);
        EXPECT_EQ(w.payloads, c.payloads);
        EXPECT_EQ(w.complete, c.complete);
    }
}

TEST(VmvChunks, PictureAndSoundChunksAreChosenInTheirOrder)
{
    struct Case
    {
        const char* name;
        std::vector<VmvChunkOut> chunks;
        VmvPictureKind picture;
        const char* soundTag; // with selected index 2
        uint8_t soundIndex;
    } cases[] = {
        {"IX before JP and XV",
         {VmvChunkOf("XV", 0, {1}), VmvChunkOf("JP", 0, {2}), VmvChunkOf("IX", 0, {3})},
         VmvPictureKind::Ix, nullptr, 0},
        {"JP before XV", {VmvChunkOf("XV", 0, {1}), VmvChunkOf("JP", 0, {2})}, VmvPictureKind::Jpeg, nullptr, 0},
        {"a picture of index 1 is none", {VmvChunkOf("JP", 1, {2}), VmvChunkOf("XV", 0, {1})}, VmvPictureKind::Xvid,
         nullptr, 0},
        {"no picture", {VmvChunkOf("AL", 0, {1})}, VmvPictureKind::None, nullptr, 0},
        {"selected track", {VmvChunkOf("BB", 0, {}), VmvChunkOf("AA", 0, {}), VmvChunkOf("AA", 2, {})},
         VmvPictureKind::None, "AA", 2},
        {"track 0 else", {VmvChunkOf("BB", 0, {}), VmvChunkOf("AA", 1, {}), VmvChunkOf("AA", 0, {})},
         VmvPictureKind::None, "AA", 0},
        {"BB last", {VmvChunkOf("AA", 1, {}), VmvChunkOf("BB", 0, {})}, VmvPictureKind::None, "BB", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CVmvWriter writer(8, 8);
        writer.AddFrame(c.chunks);
        const std::vector<uint8_t> file = writer.Finish();
        const uint8_t* chunks = file.data() + 68;
        const size_t size = file.size() - 68;
        VmvChunk found;
        EXPECT_EQ(VmvFindPicture(chunks, size, found), c.picture);
        const bool sound = VmvFindSound(chunks, size, 2, found);
        EXPECT_EQ(sound, c.soundTag != nullptr);
        if (sound)
        {
            EXPECT_EQ(std::string(found.tag, 2), c.soundTag);
            EXPECT_EQ(found.index, c.soundIndex);
        }
    }
    // With three tracks, track 0 is index 2 and track 2 index 0.
    VmvHeader h;
    h.trackCount = 3;
    EXPECT_EQ(h.TrackIndex(0), 2);
    EXPECT_EQ(h.TrackIndex(2), 0);
}

TEST(VmvRecords, RecordsAreReadByTheLow24BitsAndRefusedWhenTheFileCannotHoldThem)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        VmvRecordStatus status;
        size_t chunkBytes;
    } cases[] = {
        // The high byte of the size word is ignored: 0x0A000010 is a 16-byte record.
        {"high byte", Cat({{0x10, 0, 0, 0x0A}, std::vector<uint8_t>(12, 1)}), VmvRecordStatus::Ok, 12},
        {"size 0", {0, 0, 0, 0x55}, VmvRecordStatus::ZeroSize, 0},
        {"size 3", {3, 0, 0, 0}, VmvRecordStatus::TooSmall, 0},
        {"cut short", Cat({{0x20, 0, 0, 0}, std::vector<uint8_t>(10, 1)}), VmvRecordStatus::Short, 0},
        // A record claiming 16 MiB in a small file fails before anything is allocated.
        {"16 MiB", Cat({{0xFF, 0xFF, 0xFF, 0}, std::vector<uint8_t>(100, 1)}), VmvRecordStatus::Short, 0},
        {"no size word", {1, 2}, VmvRecordStatus::Short, 0},
    };
    // No record is allocated before the file is known to hold it.
    test::AllocationLimit limit(1 << 16);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CReader in(c.bytes.data(), c.bytes.size());
        std::vector<uint8_t> chunks;
        EXPECT_EQ(VmvReadRecord(in, chunks), c.status);
        EXPECT_EQ(chunks.size(), c.chunkBytes);
    }
    EXPECT_EQ(limit.LargestRefused(), 0u);
}

TEST(VmvWriter, WritesTheHeaderAndAlignedChunksThatTheWalkReadsBack)
{
    CVmvWriter writer(320, 240, 13);
    writer.SetColourOrder(true);
    writer.SetTrackCount(2);
    writer.SetHasSound(true);
    writer.AddFrame({VmvChunkOf("JP", 0, std::vector<uint8_t>(5, 9)), VmvChunkOf("AA", 1, std::vector<uint8_t>(8, 7))});
    writer.AddFrame({});
    const std::vector<uint8_t> file = writer.Finish();
    CReader in(file.data(), file.size());
    VmvHeader h;
    ASSERT_TRUE(VmvReadHeader(in, h));
    EXPECT_EQ(h.frameCount, 2);
    EXPECT_TRUE(h.rgbOrder);
    EXPECT_EQ(h.trackCount, 2);
    EXPECT_TRUE(h.hasSound);
    std::vector<uint8_t> chunks;
    ASSERT_EQ(VmvReadRecord(in, chunks), VmvRecordStatus::Ok);
    // 13 bytes padded to 16, then 16.
    EXPECT_EQ(chunks.size(), 32u);
    EXPECT_EQ(chunks[7], 3); // the padding count of the odd chunk
    const Walked w = Walk(chunks);
    EXPECT_EQ(w.tags, "JP;AA;");
    EXPECT_EQ(w.payloads, (std::vector<uint32_t>{5, 8}));
    EXPECT_TRUE(w.complete);
    ASSERT_EQ(VmvReadRecord(in, chunks), VmvRecordStatus::Ok);
    EXPECT_TRUE(chunks.empty());
    EXPECT_TRUE(in.AtEnd());
}

TEST(VmvSound, BytesPerFrameTruncates)
{
    EXPECT_EQ(VmvSoundBytesPerFrame(32 + 32 * 367), 367u);
    EXPECT_EQ(VmvSoundBytesPerFrame(32 + 32 * 367 + 31), 367u);
    EXPECT_EQ(VmvSoundBytesPerFrame(31), 0u);
}
