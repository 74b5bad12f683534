/*
 * Tests CReader, a cursor that decodes fixed-width little- and big-endian fields, strings, arrays
 * and lines from bytes in memory or from a file through CFileSource. A read that would pass the
 * end delivers nothing and leaves the reader failed until ClearFailure, while Seek still works.
 * CReaderLimit narrows the readable end for a scope and restores it on exit. Counts are checked
 * against the bytes left before anything is allocated.
 */
#include "platform/files/Reader.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Bytes 0 to 7 count up from 1, 8 to 11 are "ab", zero, "c", and 12 to 15 are the little-endian
// float 1.0.
const unsigned char kBytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 'a', 'b', 0, 'c', 0x00, 0x00, 0x80, 0x3F};

TEST(Reader, ReadsLittleAndBigEndianFields)
{
    CReader in(kBytes, sizeof kBytes);
    EXPECT_EQ(in.U8(), 0x01);
    // Little-endian: bytes 02 03 give 0x0302.
    EXPECT_EQ(in.U16(), 0x0302);
    EXPECT_EQ(in.U8(), 0x04);
    EXPECT_EQ(in.U32BE(), 0x05060708u);
    std::string name;
    // All four bytes are consumed though the text stops at the first zero, which is why the float
    // follows at byte 12.
    EXPECT_TRUE(in.FixedString(name, 4));
    EXPECT_EQ(name, "ab");
    EXPECT_FLOAT_EQ(in.Float(), 1.0f);
    EXPECT_TRUE(in.Ok());
    EXPECT_TRUE(in.AtEnd());
}

TEST(Reader, AReadPastTheEndFailsWholeAndStaysFailed)
{
    CReader in(kBytes, 6);
    EXPECT_EQ(in.U32(), 0x04030201u);
    EXPECT_EQ(in.U32(), 0u); // only two bytes remain: nothing is delivered
    EXPECT_TRUE(in.Failed());
    // The failed read leaves the position at the end, 6, not at 4 where it began.
    EXPECT_EQ(in.Tell(), 6u);
    EXPECT_EQ(in.U8(), 0); // later reads fail as well
    EXPECT_TRUE(in.Seek(0));
    in.ClearFailure();
    EXPECT_EQ(in.U8(), 0x01);
    EXPECT_TRUE(in.Ok());
}

TEST(Reader, HugeCountsFailBeforeAnyAllocation)
{
    CReader in(kBytes, sizeof kBytes);
    std::vector<uint32_t> values;
    // 0xFFFFFFFFFFFF elements of 4 bytes far exceed the 16 bytes present, so the vector is never
    // resized.
    EXPECT_FALSE(in.Array(values, 0xFFFFFFFFFFFFull, 4, [](CReader& r, uint32_t& v) { v = r.U32(); }));
    EXPECT_TRUE(values.empty());
    CReader again(kBytes, sizeof kBytes);
    std::string text;
    EXPECT_FALSE(again.String(text, uint64_t(1) << 40));
    std::vector<unsigned char> bytes;
    CReader third(kBytes, sizeof kBytes);
    EXPECT_FALSE(third.Bytes(bytes, sizeof kBytes + 1));
    EXPECT_TRUE(CReader(kBytes, sizeof kBytes).Fits(4, 4));
    EXPECT_FALSE(CReader(kBytes, sizeof kBytes).Fits(UINT64_MAX, 2)); // no overflow in count x size
}

TEST(Reader, ArraysDecodeEachElement)
{
    CReader in(kBytes, 8);
    std::vector<uint16_t> values;
    // Four elements of 2 bytes use exactly the 8 bytes given.
    ASSERT_TRUE(in.Array(values, 4, 2, [](CReader& r, uint16_t& v) { v = r.U16(); }));
    EXPECT_EQ(values, (std::vector<uint16_t>{0x0201, 0x0403, 0x0605, 0x0807}));
}

TEST(Reader, LimitsBoundARecordAndNest)
{
    CReader in(kBytes, sizeof kBytes);
    {
        CReaderLimit record(in, 4);
        EXPECT_EQ(in.Remaining(), 4u);
        {
            CReaderLimit wider(in, 12); // the nearer end stays
            EXPECT_EQ(in.End(), 4u);
        }
        // The record ends at 4, so these four bytes fit and the next byte does not.
        EXPECT_EQ(in.U32(), 0x04030201u);
        EXPECT_EQ(in.U8(), 0); // past the record
        EXPECT_TRUE(in.Failed());
    }
    // Leaving the scope restores the end, but not the failure, which must be cleared by hand; the
    // position is still 4, giving 0x05.
    EXPECT_EQ(in.End(), sizeof kBytes);
    in.ClearFailure();
    EXPECT_EQ(in.U8(), 0x05);
}

TEST(Reader, CStringsNeedTheirZeroWithinBounds)
{
    // Bytes 8 to 15 hold "ab", zero, "c", zero: each read consumes its terminating zero.
    CReader in(kBytes + 8, 8);
    std::string text;
    EXPECT_TRUE(in.CString(text));
    EXPECT_EQ(text, "ab");
    EXPECT_TRUE(in.CString(text));
    EXPECT_EQ(text, "c");
    CReader bounded(kBytes + 8, 8);
    EXPECT_FALSE(bounded.CString(text, 2)); // "ab" needs its zero within 2 bytes
    CReader unterminated(kBytes, 8);
    EXPECT_FALSE(unterminated.CString(text));
}

TEST(Reader, HostFilesReadAtPositionsAndStopAtTheirSize)
{
    test::TempDir dir;
    test::WriteFile(dir / "f.bin", std::string(reinterpret_cast<const char*>(kBytes), sizeof kBytes));
    FILE* f = fopen((dir / "f.bin").c_str(), "rb");
    ASSERT_TRUE(f);
    CFileSource source(f);
    EXPECT_EQ(source.Size(), sizeof kBytes);
    CReader in(source);
    EXPECT_TRUE(in.Seek(12));
    EXPECT_FLOAT_EQ(in.Float(), 1.0f);
    EXPECT_EQ(in.U8(), 0);
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(in.Peek(1), nullptr); // not in memory
    fclose(f);
}

TEST(Reader, HostFilesReadFieldByFieldAcrossTheirWindow)
{
    // Larger than the source's window: fields straddle its edges, large runs bypass it, and seeks
    // backwards find the bytes again.
    test::TempDir dir;
    std::string bytes(40000, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + (i >> 8));
    test::WriteFile(dir / "big.bin", bytes);
    FILE* f = fopen((dir / "big.bin").c_str(), "rb");
    ASSERT_TRUE(f);
    CFileSource source(f);
    CReader in(source);
    auto expected = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + size_t(i)]);
        return v;
    };
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
        ASSERT_EQ(in.U32(), expected(at)) << at;
    EXPECT_TRUE(in.AtEnd());
    // 16382 and 32766 make a field span the multiples 16384 and 32768, 3 seeks backwards to the
    // start, and 39996 reads the last full field.
    for (uint64_t at : {16382u, 3u, 32766u, 39996u})
    {
        ASSERT_TRUE(in.Seek(at));
        EXPECT_EQ(in.U32(), expected(at)) << at;
    }
    std::vector<unsigned char> run;
    ASSERT_TRUE(in.Seek(100));
    ASSERT_TRUE(in.Bytes(run, 30000));
    EXPECT_EQ(std::string(run.begin(), run.end()), bytes.substr(100, 30000));
    EXPECT_TRUE(in.Ok());
    fclose(f);
}

TEST(Reader, LinesEndAtTheirLineEndOrTheirLength)
{
    const std::string text = "one\r\ntwo\n\nlonger line\nlast";
    CReader in(text.data(), text.size());
    struct Expected
    {
        const char* line;
        bool unterminated;
    } expected[] = {{"one\r\n", false}, {"two\n", false}, {"\n", false}, {"longe", false}, {"r lin", false},
                    {"e\n", false},       {"last", true}};
    std::string line;
    for (const Expected& e : expected)
    {
        // Starts at the opposite of the expected flag so the check proves Line writes it.
        bool unterminated = !e.unterminated;
        ASSERT_TRUE(in.Line(line, 5, &unterminated)) << e.line;
        EXPECT_EQ(line, e.line);
        EXPECT_EQ(unterminated, e.unterminated) << e.line;
    }
    // With nothing left, Line returns false and empties the line, yet reaching the end is no
    // failure.
    EXPECT_FALSE(in.Line(line, 5));
    EXPECT_EQ(line, "");
    EXPECT_TRUE(in.Ok());
}
} // namespace
