// datatool ix-decode and ix-encode, run as the program.
#include "IxTestSupport.h"
#include "movie/ix/IxEncoder.h"
#include "movie/player/VmvFormat.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/wait.h>

using namespace ixtest;

namespace
{
// A frame holding only its "IX" chunk.
std::vector<VmvChunkOut> IxFrame(std::vector<uint8_t> payload) { return {VmvChunkOf("IX", 0, std::move(payload))}; }

// A movie of these frames through the container's writer.
std::vector<uint8_t> BuildMovie(int width, int height, const std::vector<std::vector<VmvChunkOut>>& frames)
{
    // Writes the frames in order under a header for the given size and returns the whole file.
    CVmvWriter writer(width, height);
    for (const auto& frame : frames)
        writer.AddFrame(frame);
    return writer.Finish();
}

// Runs datatool as a child process inside a temporary directory and reads back the files it
// leaves.
class IxDatatoolTest : public ::testing::Test
{
protected:
    struct Result
    {
        int code;
        std::string err;
    };
    // Uses ALDANE_BIN_DIR when it is set and build/bin otherwise; stdout is discarded and stderr
    // goes to a file so its text can be checked.
    Result Run(const std::string& arguments)
    {
        const char* bin = std::getenv("ALDANE_BIN_DIR");
        const std::string tool = std::string(bin ? bin : "build/bin") + "/datatool";
        const std::string command = "'" + tool + "' " + arguments + " >/dev/null 2>'" + (dir / "stderr") + "'";
        const int status = std::system(command.c_str());
        // A normal exit gives its status; death by a signal gives 128 plus the signal number, as a
        // shell reports it, so a crash never reads as success.
        return Result{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), test::ReadFile(dir / "stderr")};
    }
    // Quotes a path inside the temporary directory for the shell command.
    std::string Q(const std::string& name) { return "'" + (dir / name) + "'"; }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        test::WriteFile(dir / name, std::string(bytes.begin(), bytes.end()));
    }
    // Path of decode output k, numbered with four digits: frame 7 is frame-0007.raw.
    std::string Frame(const std::string& out, int k, const char* extension)
    {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.%s", k, extension);
        return dir / (out + "/" + name);
    }

    test::TempDir dir;
};

// The PPM the contract asks for: channels widened by bit replication.
std::string Ppm(IxFormat format, int width, int height, const std::vector<uint8_t>& raw)
{
    // A binary PPM header with a maximum channel value of 255.
    std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    const int bpp = IxBytesPerPixel(format);
    for (size_t at = 0; at < raw.size(); at += size_t(bpp))
    {
        uint32_t p = 0;
        // p starts at zero, so the bytes a 16-bit pixel leaves unused stay clear.
        std::memcpy(&p, raw.data() + at, size_t(bpp));
        uint32_t r, g, b;
        // Rgb32 already has 8-bit channels at bits 16, 8 and 0.
        if (format == IxFormat::Rgb32)
            r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
        else
        {
            // Red starts at bit 10 in Rgb555 and at bit 11 in Rgb565; blue is the low five bits in
            // both.
            const uint32_t r5 = format == IxFormat::Rgb555 ? p >> 10 & 31 : p >> 11 & 31, b5 = p & 31;
            // Bit replication fills the new low bits with the top bits: 31 gives 248 | 7 = 255,
            // and 16 gives 128 | 4 = 132.
            r = r5 << 3 | r5 >> 2, b = b5 << 3 | b5 >> 2;
            if (format == IxFormat::Rgb555)
            {
                const uint32_t g5 = p >> 5 & 31;
                g = g5 << 3 | g5 >> 2;
            }
            else
            {
                // Rgb565 green has six bits and is widened the same way: 63 gives 252 | 3 = 255.
                const uint32_t g6 = p >> 5 & 63;
                g = g6 << 2 | g6 >> 4;
            }
        }
        out += char(r);
        out += char(g);
        out += char(b);
    }
    return out;
}

// The little-endian bytes of v.
std::vector<uint8_t> Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
} // namespace

TEST_F(IxDatatoolTest, DecodesEveryFrameToTheWritersModelInRawAndPpm)
{
    // Five frame kinds, each a flag and a number passed to RandomSequence.
    const std::vector<FrameKind> kinds = {{true, 70}, {false, 40}, {false, 95}, {true, 20}, {false, 60}};
    for (IxFormat format : {IxFormat::Rgb555, IxFormat::Rgb565, IxFormat::Rgb32})
    {
        const std::string f = std::to_string(int(format));
        SCOPED_TRACE(f);
        // The seed differs for each format, so each format gets its own pictures.
        const Sequence s = RandomSequence(format, 48, 32, kinds, 17 + uint32_t(format));
        std::vector<std::vector<VmvChunkOut>> frames;
        for (const auto& p : s.payloads)
            frames.push_back(IxFrame(p));
        Write("m" + f, BuildMovie(48, 32, frames));
        // The output directory is two levels deep and does not exist yet, so the tool has to
        // create it.
        const Result r = Run("ix-decode " + Q("m" + f) + " " + Q("out" + f + "/nested") + " --format " + f);
        ASSERT_EQ(r.code, 0) << r.err;
        for (size_t k = 0; k < s.pictures.size(); ++k)
        {
            const std::string raw = test::ReadFile(Frame("out" + f + "/nested", int(k), "raw"));
            // The raw file must match the writer's picture byte for byte, and the PPM must match
            // that picture widened as Ppm does it.
            EXPECT_EQ(raw, std::string(s.pictures[k].begin(), s.pictures[k].end())) << k;
            EXPECT_EQ(test::ReadFile(Frame("out" + f + "/nested", int(k), "ppm")), Ppm(format, 48, 32, s.pictures[k])) << k;
        }
        // No file may be written past the last frame.
        EXPECT_FALSE(test::Exists(Frame("out" + f + "/nested", int(s.pictures.size()), "raw")));
    }
}

TEST_F(IxDatatoolTest, TakesTheFirstIxChunkOfIndexZeroByTheChunkWalk)
{
    const Sequence s = RandomSequence(IxFormat::Rgb565, 16, 16, {{true, 60}, {false, 60}}, 5);
    // Frame 0: a sound chunk of odd size, an "IX" of index 1 (not the picture), then the picture.
    // Frame 1: its picture in a chunk whose size is a multiple of 4 and whose padding byte counts
    // 3 bytes of padding after the payload, then another "IX" chunk of index 0.
    std::vector<uint8_t> garbage = s.payloads[1];
    // A payload that decodes differently, so picking up either wrong chunk shows up in frame 0 or
    // frame 1.
    garbage[0] ^= 0x80; // a frame word of another quality: decoding this would differ
    // Frame 1 is left empty here and built by hand below.
    std::vector<std::vector<VmvChunkOut>> frames = {
        {{{'A', 'A'}, 0, std::vector<uint8_t>(13, 7)}, {{'I', 'X'}, 1, garbage}, {{'I', 'X'}, 0, s.payloads[0]}},
        {},
    };
    std::vector<uint8_t> movie = BuildMovie(16, 16, frames);
    // Frame 1's record by hand, after frame 0's (the empty record BuildMovie wrote is 4 bytes).
    movie.resize(movie.size() - 4);
    std::vector<uint8_t> record;
    std::vector<uint8_t> payload = s.payloads[1];
    // Pads the payload until three more bytes make its size a multiple of 4.
    while (payload.size() % 4 != 1) // bytes after the streams, which the codec never reads
        payload.push_back(0);
    // The three padding bytes, which the chunk's last header byte says to ignore.
    payload.insert(payload.end(), {0xAB, 0xAB, 0xAB});
    // The chunk size includes its 8-byte header.
    for (uint8_t b : Le32(uint32_t(8 + payload.size())))
        record.push_back(b);
    // Index 0, and a last byte whose low two bits give 3 bytes of padding; the test expects the
    // set upper bits to leave that count unchanged.
    record.insert(record.end(), {'I', 'X', 0, uint8_t(0xFC | 3)});
    record.insert(record.end(), payload.begin(), payload.end());
    for (uint8_t b : Le32(8 + uint32_t(garbage.size())))
        record.push_back(b);
    // A second index-0 chunk holding the altered payload; the first index-0 chunk must win over
    // it.
    record.insert(record.end(), {'I', 'X', 0, 0});
    record.insert(record.end(), garbage.begin(), garbage.end());
    // Pads the record with zeros up to a multiple of 4.
    record.resize((record.size() + 3) & ~size_t(3), 0);
    // The record size includes its own 4-byte word, and the walk must find the record's end
    // despite the high byte set to 0x0A.
    const std::vector<uint8_t> recordSize = Le32(uint32_t(record.size() + 4) | 0x0A000000u); // high byte ignored
    movie.insert(movie.end(), recordSize.begin(), recordSize.end());
    movie.insert(movie.end(), record.begin(), record.end());
    Write("walk", movie);
    const Result r = Run("ix-decode " + Q("walk") + " " + Q("out") + " --format 16");
    ASSERT_EQ(r.code, 0) << r.err;
    // Frame 0 shows that the sound chunk and the index-1 chunk were skipped; frame 1 shows that
    // the first index-0 chunk was taken and its padding dropped.
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(test::ReadFile(Frame("out", k, "raw")), std::string(s.pictures[size_t(k)].begin(), s.pictures[size_t(k)].end()));
}

TEST_F(IxDatatoolTest, RefusesWhatItCannotDecode)
{
    const Sequence s = RandomSequence(IxFormat::Rgb32, 16, 8, {{true, 60}, {false, 60}}, 9);
    const std::vector<uint8_t> good = BuildMovie(16, 8, {IxFrame(s.payloads[0]), IxFrame(s.payloads[1])});
    Write("good", good);
    // The unaltered movie decodes, so each failure below comes from what was changed.
    ASSERT_EQ(Run("ix-decode " + Q("good") + " " + Q("ok") + " --format 32").code, 0);

    // Arguments.
    for (const char* arguments : {"", " --format", " --format 24", " --format 8", " --format=16", " --format 16 extra"})
    {
        // Each bad argument list, from none at all to an extra word, must be a usage error with
        // status 2 and must write no frame.
        const Result r = Run("ix-decode " + Q("good") + " " + Q("bad") + arguments);
        EXPECT_EQ(r.code, 2) << arguments;
        EXPECT_FALSE(test::Exists(dir / "bad/frame-0000.raw"));
    }
    // Files and sizes: refused before any frame is written.
    auto withHeader = [&](int width, int height) {
        std::vector<uint8_t> m = good;
        // Width and height are little-endian 16-bit values at bytes 8 to 11.
        m[8] = uint8_t(width), m[9] = uint8_t(width >> 8), m[10] = uint8_t(height), m[11] = uint8_t(height >> 8);
        return m;
    };
    // Accepted sizes are nonzero multiples of 8 up to 1024; 1032 is the first multiple of 8 above
    // that limit.
    const struct
    {
        const char* name;
        std::vector<uint8_t> file;
    } refused[] = {
        {"width not a multiple of 8", withHeader(12, 8)},
        {"height not a multiple of 8", withHeader(16, 4)},
        {"width 0", withHeader(0, 8)},
        {"height 0", withHeader(16, 0)},
        {"width above 1024", withHeader(1032, 8)},
        {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 63)},
        {"empty", {}},
    };
    for (const auto& c : refused)
    {
        Write("file", c.file);
        const Result r = Run("ix-decode " + Q("file") + " " + Q(std::string("out-") + c.name) + " --format 32");
        // Any status from 1 to 127 counts, so a crash, which reports 128 or more, still fails the
        // test.
        EXPECT_TRUE(r.code >= 1 && r.code <= 127) << c.name << ": " << r.code;
        EXPECT_NE(r.err.find("datatool ix-decode:"), std::string::npos) << c.name;
        EXPECT_FALSE(test::Exists(dir / (std::string("out-") + c.name + "/frame-0000.raw"))) << c.name;
    }
    // A missing file and a directory both fail with status 1.
    EXPECT_EQ(Run("ix-decode " + Q("missing") + " " + Q("out") + " --format 32").code, 1);
    test::MakeDirs(dir / "folder");
    EXPECT_EQ(Run("ix-decode " + Q("folder") + " " + Q("out") + " --format 32").code, 1);

    // Frames: the ones before the bad frame are written.
    CIxStreamWriter bad;
    bad.PutBits(0b1111, 4);
    const struct
    {
        const char* name;
        std::vector<uint8_t> file;
    } badFrames[] = {
        {"a frame cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"a frame missing", BuildMovie(16, 8, {IxFrame(s.payloads[0]), IxFrame(s.payloads[1]), IxFrame(s.payloads[1])})},
        {"a frame without an IX chunk",
         BuildMovie(16, 8, {IxFrame(s.payloads[0]), {{{'J', 'P'}, 0, s.payloads[1]}}})},
        {"an IX chunk of index 1 only", BuildMovie(16, 8, {IxFrame(s.payloads[0]), {{{'I', 'X'}, 1, s.payloads[1]}}})},
        {"a malformed payload", BuildMovie(16, 8, {IxFrame(s.payloads[0]), IxFrame(bad.Payload(50))})},
        {"a payload shorter than its header", BuildMovie(16, 8, {IxFrame(s.payloads[0]), IxFrame({1, 2, 3})})},
    };
    for (const auto& c : badFrames)
    {
        std::vector<uint8_t> file = c.file;
        // The three-frame movie is cut to the two-frame movie's length; the test expects frames 0
        // and 1 to survive the cut.
        if (std::string(c.name) == "a frame missing")
            file.resize(good.size()); // the header says 3 frames; the file holds 2
        Write("file", file);
        const std::string out = std::string("frames-") + c.name;
        const Result r = Run("ix-decode " + Q("file") + " " + Q(out) + " --format 32");
        // This failure comes after frame 1, so frame 1 must exist, and the error text is not
        // checked.
        if (std::string(c.name) == "a frame missing")
        {
            EXPECT_TRUE(r.code >= 1 && r.code <= 127) << c.name;
            EXPECT_TRUE(test::Exists(Frame(out, 1, "raw")));
            continue;
        }
        EXPECT_TRUE(r.code >= 1 && r.code <= 127) << c.name << ": " << r.code;
        // The error names the failing frame, counted from 0.
        EXPECT_NE(r.err.find("frame 1"), std::string::npos) << c.name << ": " << r.err;
        // Frames decoded before the failure stay on disk, and the failing frame leaves no file.
        EXPECT_TRUE(test::Exists(Frame(out, 0, "raw"))) << c.name;
        EXPECT_FALSE(test::Exists(Frame(out, 1, "raw"))) << c.name;
    }
}

TEST_F(IxDatatoolTest, EncodesPicturesAndRandomPlans)
{
    // Two PPM pictures, the second the first moved by a few pixels.
    std::string first = "P6\n# a comment\n32 16\n255\n", second = "P6\n32 16\n255\n";
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
        {
            // Red is x*8, green y*16 and blue the low byte of x*y.
            auto put = [](std::string& s, int x, int y) {
                s += char(x * 8), s += char(y * 16), s += char((x * y) & 255);
            };
            put(first, x, y);
            // The second picture samples the first pattern at (x + 3, y + 2) with wrap-around, so
            // it is the first one moved a few pixels.
            put(second, (x + 3) % 32, (y + 2) % 16);
        }
    test::WriteFile(dir / "a.ppm", first);
    test::WriteFile(dir / "b.ppm", second);
    // a.ppm has a comment line, so the tool's PPM reader must skip it.
    ASSERT_EQ(Run("ix-encode " + Q("p.qmv") + " --format 16 --quality 90 " + Q("a.ppm") + " " + Q("b.ppm")).code, 0);
    // The same pictures through the encoder in the test give the same movie.
    IxEncoderOptions options;
    options.quality = 90;
    CIxEncoder encoder(IxFormat::Rgb565, 32, 16, options);
    std::vector<std::vector<VmvChunkOut>> frames;
    for (const std::string* picture : {&first, &second})
    {
        // The pixel bytes are the last 32 * 16 * 3, however long the header is.
        const size_t at = picture->size() - 32 * 16 * 3;
        std::vector<uint32_t> pixels(32 * 16);
        // Packs each pixel as 0xRRGGBB for the encoder.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint32_t(uint8_t((*picture)[at + 3 * i])) << 16 | uint32_t(uint8_t((*picture)[at + 3 * i + 1])) << 8 |
                        uint8_t((*picture)[at + 3 * i + 2]);
        frames.push_back(IxFrame(encoder.Encode(pixels.data())));
    }
    const std::vector<uint8_t> expected = BuildMovie(32, 16, frames);
    // The movie must be identical byte for byte, so the tool adds nothing beyond the encoder and
    // the container writer.
    EXPECT_EQ(test::ReadFile(dir / "p.qmv"), std::string(expected.begin(), expected.end()));
    ASSERT_EQ(Run("ix-decode " + Q("p.qmv") + " " + Q("p") + " --format 16").code, 0);
    // Decoding the second frame must give the encoder writer's picture after that frame.
    EXPECT_EQ(test::ReadFile(Frame("p", 1, "raw")),
              std::string(encoder.Writer().Picture().begin(), encoder.Writer().Picture().end()));

    ASSERT_EQ(Run("ix-encode " + Q("r.qmv") + " --format 15 --random 40 24 6 --seed 8").code, 0);
    ASSERT_EQ(Run("ix-decode " + Q("r.qmv") + " " + Q("r") + " --format 15").code, 0);
    // Frame 5 is the sixth frame of the random plan.
    EXPECT_TRUE(test::Exists(Frame("r", 5, "ppm")));

    // Giving neither pictures nor --random is a usage error.
    EXPECT_EQ(Run("ix-encode " + Q("x.qmv") + " --format 16").code, 2);
    // This random plan fails with status 1, not with a usage error.
    EXPECT_EQ(Run("ix-encode " + Q("x.qmv") + " --format 16 --random 12 8 1").code, 1);
    // A 12 by 8 picture, whose width is not a multiple of 8.
    test::WriteFile(dir / "odd.ppm", "P6\n12 8\n255\n" + std::string(12 * 8 * 3, 'x'));
    EXPECT_EQ(Run("ix-encode " + Q("x.qmv") + " --format 16 " + Q("odd.ppm")).code, 1);
    // A header for 16 by 8 followed by only 10 pixel bytes.
    test::WriteFile(dir / "cut.ppm", "P6\n16 8\n255\n" + std::string(10, 'x'));
    EXPECT_EQ(Run("ix-encode " + Q("x.qmv") + " --format 16 " + Q("cut.ppm")).code, 1);
}
