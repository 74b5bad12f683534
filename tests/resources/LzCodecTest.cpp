#include "LzTestData.h"
#include "resources/LzCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using lztest::Bytes;

namespace
{
// A stream in memory read through the callbacks, recording what the codec asks for.
struct Source
{
    std::vector<unsigned char> data;
    size_t offset = 0;
    std::vector<int> requests;
    unsigned char buffer[0x4000];
    bool failNext = false;

    static unsigned char* Fill(int size, void* user, int* got)
    {
        auto* s = static_cast<Source*>(user);
        s->requests.push_back(size);
        if (s->failNext)
            return nullptr;
        size_t n = std::min(static_cast<size_t>(size), s->data.size() - s->offset);
        if (n)
            std::memcpy(s->buffer, s->data.data() + s->offset, n);
        s->offset += n;
        *got = static_cast<int>(n);
        return s->buffer;
    }
    static unsigned char* Seek(int position, void* user)
    {
        auto* s = static_cast<Source*>(user);
        s->offset = std::min(static_cast<size_t>(position), s->data.size());
        return s->buffer;
    }
};

// A stream written through the callbacks into memory (the header lands at the start).
struct Sink
{
    std::vector<unsigned char> data;
    size_t offset = 0;
    unsigned char buffer[64];

    static unsigned char* Fill(int size, void* user, int*)
    {
        auto* s = static_cast<Sink*>(user);
        if (size <= 0)
            return s->buffer;
        if (s->offset + static_cast<size_t>(size) > s->data.size())
            s->data.resize(s->offset + static_cast<size_t>(size));
        std::memcpy(s->data.data() + s->offset, s->buffer, static_cast<size_t>(size));
        s->offset += static_cast<size_t>(size);
        return s->buffer;
    }
    static unsigned char* Seek(int position, void* user)
    {
        static_cast<Sink*>(user)->offset = static_cast<size_t>(position);
        return static_cast<Sink*>(user)->buffer;
    }
};

// Builds bit streams by hand: fields most significant bit first in little-endian words.
struct BitWriter
{
    std::vector<unsigned char> out;
    uint32_t word = 0;
    int free = 32;
    explicit BitWriter(int32_t header)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(static_cast<uint32_t>(header) >> (8 * i)));
    }
    void Put(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
        {
            word |= ((value >> i) & 1u) << --free;
            if (free == 0)
                Flush();
        }
    }
    void Flush()
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(word >> (8 * i)));
        word = 0;
        free = 32;
    }
    std::vector<unsigned char> Finish()
    {
        Put(0, 11);
        if (free != 32)
            Flush();
        return out;
    }
};

std::vector<unsigned char> Decode(const std::vector<unsigned char>& stream)
{
    std::vector<unsigned char> out(static_cast<size_t>(CLzCodec::GetLength(stream.data())));
    int64_t r = CLzCodec::DecodeBuffer(stream.data(), stream.size(), out.data(), out.size());
    EXPECT_GE(r, 0);
    return out;
}

// Reads a stream through the streaming reader in pieces of the given size.
std::vector<unsigned char> ReadInPieces(const std::vector<unsigned char>& stream, size_t piece)
{
    Source src;
    src.data = stream;
    CLzCodec codec;
    EXPECT_EQ(codec.Init(LZ_INTERFACE_VERSION), 0);
    EXPECT_EQ(codec.SetIO(Source::Fill, Source::Seek, 0x4000, &src), 0);
    int64_t total = codec.Begin(1);
    EXPECT_GE(total, 0);
    std::vector<unsigned char> out;
    std::vector<unsigned char> buf(piece);
    while (out.size() < static_cast<size_t>(total))
    {
        int64_t left = codec.Read(buf.data(), piece);
        EXPECT_GE(left, 0);
        size_t got = piece - static_cast<size_t>(left);
        if (got == 0)
            break;
        out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(got));
    }
    EXPECT_EQ(codec.End(), 0);
    return out;
}

// Compresses through the streaming writer, handing the input over in chunks.
std::vector<unsigned char> WriteInChunks(const std::vector<unsigned char>& input, size_t chunk, int bufferSize = 64)
{
    Sink sink;
    CLzCodec codec;
    EXPECT_EQ(codec.Init(LZ_INTERFACE_VERSION), 0);
    EXPECT_EQ(codec.SetIO(Sink::Fill, Sink::Seek, bufferSize, &sink), 0);
    EXPECT_EQ(codec.Begin(0), 0);
    for (size_t at = 0; at < input.size(); at += chunk)
        EXPECT_GE(codec.Write(input.data() + at, std::min(chunk, input.size() - at)), 0);
    int64_t size = codec.End();
    // The compressed size with its header, or the stored length.
    EXPECT_EQ(size, static_cast<int64_t>(sink.data.size()) - (input.size() < 17 ? 4 : 0));
    return sink.data;
}
} // namespace

TEST(LzCodec, EncodesThreeLettersIntoTheKnownTwelveBytes)
{
    std::vector<unsigned char> abc = Bytes("abc");
    std::vector<unsigned char> expected = {0x03, 0x00, 0x00, 0x00, 0x60, 0xAC, 0xD8, 0xB0, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(CLzCodec::Encode(abc.data(), abc.size()), expected);
    EXPECT_EQ(Decode(expected), abc);
}

TEST(LzCodec, EncodesACopyAsItsRingPositionThenItsLength)
{
    // "aaaa": the literal a (1 + 0x61), then a copy of 3 bytes from ring position 1
    // (0, 0000000001, 0001): 24 bits, so the end marker takes a further zero word.
    std::vector<unsigned char> aaaa = Bytes("aaaa");
    std::vector<unsigned char> expected = {0x04, 0x00, 0x00, 0x00, 0x00, 0x11, 0x80, 0xB0, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(CLzCodec::Encode(aaaa.data(), aaaa.size()), expected);
    EXPECT_EQ(Decode(expected), aaaa);
}

TEST(LzCodec, EndMarkerTakesAnExtraWordOnlyWhenItDoesNotFit)
{
    // Two literals use 18 bits: 14 free, the marker fits in the first word.
    std::vector<unsigned char> ab = Bytes("ab");
    EXPECT_EQ(CLzCodec::Encode(ab.data(), ab.size()).size(), 8u);
    // An empty input: one word of zeros after the header.
    EXPECT_EQ(CLzCodec::Encode(nullptr, 0), (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(LzCodec, RoundTripsAndStreamsAgreeWithTheWholeBufferForm)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> data;
    };
    std::vector<unsigned char> all(256 * 3);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<unsigned char>(i);
    std::vector<Case> cases = {
        {"one byte", Bytes("x")},
        {"sixteen", Bytes("0123456789abcdef")},
        {"seventeen", Bytes("0123456789abcdefg")},
        {"1000 equal", std::vector<unsigned char>(1000, 'z')},
        {"every byte value", all},
        {"noise", lztest::Noise(5000, 1)},
        {"text past the ring", lztest::Text(70000)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> stream = CLzCodec::Encode(c.data.data(), c.data.size());
        ASSERT_FALSE(stream.empty());
        EXPECT_LE(stream.size(), CLzCodec::MaxEncodedSize(c.data.size()));
        EXPECT_EQ(CLzCodec::Encode(c.data.data(), c.data.size()), stream) << "not deterministic";
        EXPECT_EQ(Decode(stream), c.data);
        for (size_t piece : {size_t(1), size_t(3), size_t(4096)})
            EXPECT_EQ(ReadInPieces(stream, piece), c.data) << "pieces of " << piece;
        if (c.data.size() >= 17)
        {
            // The streaming writer makes the same bytes however the input is cut.
            for (size_t chunk : {c.data.size(), size_t(17), size_t(1000)})
                EXPECT_EQ(WriteInChunks(c.data, std::max(chunk, size_t(17))), stream) << "chunks of " << chunk;
        }
    }
}

TEST(LzCodec, RepeatedBytesCompressWithMatchesOfAtMostSeventeen)
{
    std::vector<unsigned char> data(1000, 'q');
    std::vector<unsigned char> stream = CLzCodec::Encode(data.data(), data.size());
    // One literal, then 999 bytes in copies of 17 (58 of them) and a last copy of 13: 9 + 59 x 15 bits.
    EXPECT_EQ(stream.size(), 4u + 4u * ((9 + 59 * 15 + 11 + 31) / 32));
    EXPECT_EQ(Decode(stream), data);
}

TEST(LzCodec, CopyFromTheByteJustWrittenRepeatsIt)
{
    BitWriter w(18);
    w.Put(1, 1);
    w.Put('x', 8);
    w.Put(0, 1);
    w.Put(1, 10); // ring position 1: the byte just written
    w.Put(15, 4); // 17 bytes
    std::vector<unsigned char> stream = w.Finish();
    EXPECT_EQ(Decode(stream), std::vector<unsigned char>(18, 'x'));
    EXPECT_EQ(ReadInPieces(stream, 5), std::vector<unsigned char>(18, 'x'));
}

TEST(LzCodec, StoredStreamReadsBackWithTheDocumentedFills)
{
    Source src;
    src.data = {0xFB, 0xFF, 0xFF, 0xFF, 'h', 'e', 'l', 'l', 'o'};
    CLzCodec codec;
    ASSERT_EQ(codec.Init(LZ_INTERFACE_VERSION), 0);
    ASSERT_EQ(codec.SetIO(Source::Fill, Source::Seek, 0x4000, &src), 0);
    EXPECT_EQ(codec.Begin(1), 5);
    char out[5];
    EXPECT_EQ(codec.Read(out, 5), 0);
    EXPECT_EQ(std::string(out, 5), "hello");
    EXPECT_EQ(src.requests, (std::vector<int>{8, 4}));
    // Reading past the end delivers nothing more.
    EXPECT_EQ(codec.Read(out, 2), 2);
}

TEST(LzCodec, WriterChoosesTheStoredFormOnlyForAShortFirstWrite)
{
    std::vector<unsigned char> sixteen = Bytes("0123456789abcdef");
    std::vector<unsigned char> stored = WriteInChunks(sixteen, 16);
    ASSERT_EQ(stored.size(), 20u);
    EXPECT_EQ(static_cast<int32_t>(stored[0] | stored[1] << 8 | stored[2] << 16 | stored[3] << 24), -16);
    EXPECT_TRUE(std::equal(sixteen.begin(), sixteen.end(), stored.begin() + 4));
    EXPECT_EQ(Decode(stored), sixteen);
    EXPECT_EQ(ReadInPieces(stored, 3), sixteen);

    std::vector<unsigned char> seventeen = Bytes("0123456789abcdefg");
    std::vector<unsigned char> packed = WriteInChunks(seventeen, 17);
    EXPECT_EQ(packed[0], 17);
    EXPECT_EQ(packed[3], 0);
    EXPECT_EQ(Decode(packed), seventeen);

    // Nothing written at all: the header 0 alone.
    Sink sink;
    CLzCodec codec;
    codec.Init(LZ_INTERFACE_VERSION);
    codec.SetIO(Sink::Fill, Sink::Seek, 64, &sink);
    codec.Begin(0);
    EXPECT_EQ(codec.End(), 4);
    EXPECT_EQ(sink.data, (std::vector<unsigned char>{0, 0, 0, 0}));
}

TEST(LzCodec, SeeksForwardAndBackAndFromTheEnd)
{
    std::vector<unsigned char> data = lztest::Text(5000, 3);
    Source src;
    src.data = CLzCodec::Encode(data.data(), data.size());
    CLzCodec codec;
    codec.Init(LZ_INTERFACE_VERSION);
    codec.SetIO(Source::Fill, Source::Seek, 0x4000, &src);
    ASSERT_EQ(codec.Begin(1), 5000);
    unsigned char buf[100];
    EXPECT_EQ(codec.Read(buf, 100), 0);
    EXPECT_EQ(codec.Seek(0, 0), 0);
    EXPECT_EQ(codec.Read(buf, 100), 0);
    EXPECT_TRUE(std::equal(buf, buf + 100, data.begin()));
    EXPECT_EQ(codec.Seek(1234, 0), 1234);
    EXPECT_EQ(codec.Read(buf, 100), 0);
    EXPECT_TRUE(std::equal(buf, buf + 100, data.begin() + 1234));
    EXPECT_EQ(codec.Seek(-34, 1), 1300);
    EXPECT_EQ(codec.Seek(10, 2), 4990);
    EXPECT_EQ(codec.Read(buf, 100), 90);
    EXPECT_TRUE(std::equal(buf, buf + 10, data.end() - 10));
    EXPECT_EQ(codec.Seek(0, 9), 5000); // any other whence only answers the position
    EXPECT_EQ(codec.Seek(-100, 0), 0);  // a negative target counts as 0
    EXPECT_EQ(codec.Seek(99999, 0), 5000);
}

TEST(LzCodec, CutStreamsAreNeverReportedAsWhole)
{
    std::vector<unsigned char> data = lztest::Text(3000, 11);
    std::vector<unsigned char> stream = CLzCodec::Encode(data.data(), data.size());
    std::vector<unsigned char> out(data.size());
    for (size_t cut = 0; cut < stream.size(); cut += (cut < 64 ? 1 : 37))
    {
        SCOPED_TRACE(cut);
        std::vector<unsigned char> part(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_LT(CLzCodec::DecodeBuffer(part.data(), part.size(), out.data(), out.size()), 0);
        Source src;
        src.data = part;
        CLzCodec codec;
        codec.Init(LZ_INTERFACE_VERSION);
        codec.SetIO(Source::Fill, Source::Seek, 0x4000, &src);
        if (codec.Begin(1) < 0)
            continue;
        // Only the end marker's word may be missing for the whole text to come out.
        int64_t left = codec.Read(out.data(), out.size());
        if (left == 0)
        {
            EXPECT_EQ(out, data);
            EXPECT_GE(cut, stream.size() - 8);
        }
        else
            EXPECT_TRUE(codec.IsTruncated());
    }
    // A header that promises more than the stream holds.
    std::vector<unsigned char> longer = stream;
    longer[0] = static_cast<unsigned char>(longer[0] + 1);
    out.resize(data.size() + 1);
    EXPECT_LT(CLzCodec::DecodeBuffer(longer.data(), longer.size(), out.data(), out.size()), 0);
    // A destination too small for the header's length.
    EXPECT_LT(CLzCodec::DecodeBuffer(stream.data(), stream.size(), out.data(), 10), 0);
}

TEST(LzCodec, ResultsOfMisuse)
{
    CLzCodec codec;
    EXPECT_EQ(codec.Init(9999), LZ_ERROR_VERSION);
    ASSERT_EQ(codec.Init(LZ_INTERFACE_VERSION), 0);
    EXPECT_EQ(codec.Begin(1), LZ_ERROR_CALLBACK);
    Source src;
    EXPECT_EQ(codec.SetIO(Source::Fill, Source::Seek, 16, &src), LZ_ERROR_BUFFER);
    ASSERT_EQ(codec.SetIO(Source::Fill, Source::Seek, 17, &src), 0);
    char c;
    EXPECT_EQ(codec.Read(&c, 1), LZ_ERROR_NOT_READING); // mode 0 until opened for reading
    EXPECT_EQ(codec.End(), LZ_ERROR_NOT_OPEN);
    src.failNext = true;
    EXPECT_EQ(codec.Begin(1), LZ_ERROR_FILL);
    src.failNext = false;
    src.data = CLzCodec::Encode("hello world, hello world", 24);
    EXPECT_EQ(codec.Begin(1), 24);
    EXPECT_EQ(codec.Begin(1), LZ_ERROR_NOT_OPEN);
    EXPECT_EQ(codec.Write("x", 1), LZ_ERROR_READ_ONLY);
    src.failNext = true;
    char all[24];
    EXPECT_EQ(codec.Read(all, 24), LZ_ERROR_FILL);
    EXPECT_EQ(codec.End(), 0);
    EXPECT_EQ(codec.Read(&c, 1), LZ_ERROR_NOT_OPEN);
}

TEST(LzCodec, SmallBuffersStillExpandWholeWords)
{
    // A 17-byte buffer is the smallest: refills must not split words.
    std::vector<unsigned char> data = lztest::Text(2000, 5);
    Source src;
    src.data = CLzCodec::Encode(data.data(), data.size());
    CLzCodec codec;
    codec.Init(LZ_INTERFACE_VERSION);
    codec.SetIO(Source::Fill, Source::Seek, 17, &src);
    ASSERT_EQ(codec.Begin(1), 2000);
    std::vector<unsigned char> out(2000);
    EXPECT_EQ(codec.Read(out.data(), out.size()), 0);
    EXPECT_EQ(out, data);
    for (int size : src.requests)
        EXPECT_EQ(size % 4, 0);
}

TEST(LzCodec, CopiesFromEveryDistanceExpandAsTheRingDefinesThem)
{
    // Random tokens (literals, and copies from any ring position: distances 1 to 1024, the
    // overlapping short ones, the zeros the ring starts with), expanded byte by byte through a
    // ring as the format defines them, against the whole-buffer expansion and reads in pieces
    // of sizes around the wide copies' slack and the ring's size.
    uint32_t x = 2024;
    auto next = [&x](uint32_t range) {
        x = x * 214013u + 2531011u;
        return (x >> 8) % range;
    };
    std::vector<unsigned char> ring(1024, 0), expected;
    int ringPos = 1;
    const size_t length = 40000;
    BitWriter w(static_cast<int32_t>(length));
    while (expected.size() < length)
    {
        const size_t left = length - expected.size();
        if (next(3) == 0 || left < 2)
        {
            const unsigned char b = static_cast<unsigned char>(next(256));
            w.Put(1, 1);
            w.Put(b, 8);
            ring[static_cast<size_t>(ringPos)] = b;
            ringPos = (ringPos + 1) & 1023;
            expected.push_back(b);
            continue;
        }
        // Short distances half of the time.
        const int distance = next(2) ? 1 + static_cast<int>(next(20)) : 1 + static_cast<int>(next(1024));
        int from = (ringPos - distance) & 1023;
        if (from == 0)
            from = 1; // position 0 is the end marker
        const uint32_t count = std::min<uint32_t>(2 + next(16), static_cast<uint32_t>(left));
        w.Put(0, 1);
        w.Put(static_cast<uint32_t>(from), 10);
        w.Put(count - 2, 4);
        for (uint32_t i = 0; i < count; ++i)
        {
            const unsigned char b = ring[static_cast<size_t>(from)];
            from = (from + 1) & 1023;
            ring[static_cast<size_t>(ringPos)] = b;
            ringPos = (ringPos + 1) & 1023;
            expected.push_back(b);
        }
    }
    const std::vector<unsigned char> stream = w.Finish();
    EXPECT_EQ(Decode(stream), expected);
    for (size_t piece : {size_t(1), size_t(2), size_t(17), size_t(23), size_t(24), size_t(25), size_t(1023),
                         size_t(1024), size_t(1025), size_t(5000)})
        EXPECT_EQ(ReadInPieces(stream, piece), expected) << "pieces of " << piece;
}
