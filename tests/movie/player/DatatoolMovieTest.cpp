// datatool vmv-build, vmv-info, vmv-frame, vmv-audio and subtitles, run as the program on movies
// written by the tool itself and by the container's writer.
#include "movie/MovieTestSupport.h"

#include "movie/player/VmvPlayer.h"
#include "platform/jpeg/Jpeg.h"
#include "sound/apc/Adpcm.h"
#include "sound/library/WaveWriter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace movietest;

namespace
{
class DatatoolMovieTest : public ::testing::Test
{
protected:
    using Run = test::ToolRun;
    Run Tool(const std::string& args) { return test::Datatool(dir, args); }
    std::string Q(const std::string& name) { return "'" + (dir / name) + "'"; }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        test::WriteFile(dir / name, std::string(bytes.begin(), bytes.end()));
    }

    test::TempDir dir;
};
} // namespace

TEST_F(DatatoolMovieTest, BuildsAMovieWithSoundAndSubtitlesThatTheReadersDescribe)
{
    // A second of 440 Hz, mono at 22050 Hz.
    std::vector<int16_t> tone(22050);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(10000 * std::sin(2 * M_PI * 440.0 * double(i) / 22050.0));
    ASSERT_TRUE(WriteWaveFile(dir / "tone.wav", 22050, 16, 1, tone.data(), tone.size() * 2));
    test::WriteFile(dir / "m.desc", "movie width=48 height=32 period=10\n"
                                    "draw count=6 colour=200,40,40 label=AB\n"
                                    "sound file=tone.wav\n"
                                    "subtitle start=0.1 end=0.25 text=\"Hi|there\"\n");
    Run r = Tool("vmv-build " + Q("m.desc") + " " + Q("m.qmv"));
    ASSERT_EQ(r.code, 0) << r.err;
    r = Tool("vmv-info " + Q("m.qmv"));
    ASSERT_EQ(r.code, 0);
    // 20 fps: L = 22050 / 20 / 2 = 551 bytes a frame (mono), 2204 PCM bytes.
    for (const char* line : {"width 48\n", "height 32\n", "frames 6\n", "period 10\n", "fps 20.000000\n",
                             "colour-order bgr\n", "tracks 1\n", "has-sound 1\n", "sound-rate 22050\n", "channels 1\n",
                             "bits 16\n", "pcm-bytes-per-frame 2204\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_NE(r.out.find(",BB:0:" + std::to_string(32 + 32 * 551) + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("frame 5 size="), std::string::npos);
    EXPECT_NE(r.out.find(",AA:0:551\n"), std::string::npos);

    // The sound track: 4 L (N + 31) bytes of the tone, then silence.
    r = Tool("vmv-audio " + Q("m.qmv") + " " + Q("m.wav"));
    ASSERT_EQ(r.code, 0);
    const std::string wav = test::ReadFile(dir / "m.wav");
    ASSERT_EQ(wav.size(), 44u + 2204u * 37u);
    const int16_t* pcm = reinterpret_cast<const int16_t*>(wav.data() + 44);
    double error = 0;
    for (size_t i = 0; i < 20000; ++i)
        error += std::fabs(double(pcm[i]) - tone[i]);
    EXPECT_LT(error / 20000, 300.0);
    EXPECT_EQ(pcm[2204 * 37 / 2 - 1], 0);

    // A picture: the drawn frame, as the player's 24-bit picture read as B, G, R.
    r = Tool("vmv-frame " + Q("m.qmv") + " 2 " + Q("f.ppm"));
    ASSERT_EQ(r.code, 0);
    const std::string ppm = test::ReadFile(dir / "f.ppm");
    ASSERT_EQ(ppm.compare(0, 11, "P6\n48 32\n25"), 0);
    ASSERT_EQ(ppm.size(), 13u + 48 * 32 * 3);
    const unsigned char* corner = reinterpret_cast<const unsigned char*>(ppm.data()) + 13;
    EXPECT_NEAR(corner[0], 200 * 80 / 100, 8); // the red background, darkened with the frames
    EXPECT_NEAR(corner[1], 40 * 80 / 100, 8);

    // The subtitles beside the movie, in the numbered format.
    EXPECT_EQ(test::ReadFile(dir / "m.srt"), "1\r\n00:00:00,100 --> 00:00:00,250\r\nHi\r\nthere\r\n\r\n");
    r = Tool("subtitles " + Q("m.srt"));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "100 250 Hi\\r\\nthere\n");
    r = Tool("subtitles " + Q("m.srt") + " --at 0.05,0.2,0.3");
    EXPECT_EQ(r.out, "0.05 \n0.2 Hi\\r\\nthere\n0.3 \n");
}

// The drawn pictures are the movie's own: the middle of a frame, where nothing but the darkening
// colour lies, carries no frame number (one or two digits).
TEST_F(DatatoolMovieTest, DrawnFramesCarryNoFrameNumber)
{
    test::WriteFile(dir / "n.desc", "movie width=160 height=120 period=13\ndraw count=14 colour=200,40,40\n");
    ASSERT_EQ(Tool("vmv-build " + Q("n.desc") + " " + Q("n.qmv")).code, 0);
    for (int frame : {3, 12})
    {
        ASSERT_EQ(Tool("vmv-frame " + Q("n.qmv") + " " + std::to_string(frame) + " " + Q("f.ppm")).code, 0);
        const std::string ppm = test::ReadFile(dir / "f.ppm");
        ASSERT_EQ(ppm.size(), 15u + 160 * 120 * 3);
        const unsigned char* pixels = reinterpret_cast<const unsigned char*>(ppm.data()) + 15;
        int marked = 0;
        for (int y = 50; y < 85; ++y)
            for (int x = 40; x < 120; ++x)
            {
                const unsigned char* p = pixels + (size_t(y) * 160 + x) * 3;
                // Read as B, G, R: the background is red, the old number was yellow.
                marked += std::abs(int(p[1]) - int(pixels[1])) > 24 || std::abs(int(p[0]) - int(pixels[0])) > 24;
            }
        EXPECT_EQ(marked, 0) << "frame " << frame;
    }
}

// The count in the first sound chunk's APC header does not refuse the sound: a stereo count past
// 32 bits of PCM still plays what the chunks hold.
TEST_F(DatatoolMovieTest, AFirstSoundHeaderWithAHugeCountStillPlays)
{
    std::vector<int16_t> tone(2 * 11025);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(8000 * std::sin(2 * M_PI * 330.0 * double(i / 2) / 22050.0));
    ASSERT_TRUE(WriteWaveFile(dir / "st.wav", 22050, 16, 2, tone.data(), tone.size() * 2));
    test::WriteFile(dir / "st.desc", "movie width=32 height=16 period=10\ndraw count=6 colour=10,20,30\nsound file=st.wav\n");
    ASSERT_EQ(Tool("vmv-build " + Q("st.desc") + " " + Q("st.qmv")).code, 0);
    ASSERT_EQ(Tool("vmv-audio " + Q("st.qmv") + " " + Q("st.out.wav")).code, 0);
    std::string movie = test::ReadFile(dir / "st.qmv");
    const size_t magic = movie.find(std::string(APC_MAGIC, sizeof APC_MAGIC));
    ASSERT_NE(magic, std::string::npos);
    for (uint32_t count : {0x40000000u, 0x7FFFFFFFu})
    {
        SCOPED_TRACE(count);
        for (int i = 0; i < 4; ++i)
            movie[magic + 12 + i] = char(count >> (8 * i));
        test::WriteFile(dir / "huge.qmv", movie);
        const Run info = Tool("vmv-info " + Q("huge.qmv"));
        EXPECT_NE(info.out.find("channels 2\n"), std::string::npos) << info.out;
        const Run audio = Tool("vmv-audio " + Q("huge.qmv") + " " + Q("huge.wav"));
        ASSERT_EQ(audio.code, 0) << audio.err;
        const std::string expected = test::ReadFile(dir / "st.out.wav"), got = test::ReadFile(dir / "huge.wav");
        ASSERT_EQ(got.size(), expected.size());
        // The tone's 11025 frames come out as with the true count (what follows them is decoded
        // as the count allows).
        EXPECT_EQ(got.compare(44, 11025 * 4, expected, 44, 11025 * 4), 0);
    }
}

TEST_F(DatatoolMovieTest, TheColourOrderAndTheTracksAreFollowed)
{
    MovieOptions o;
    o.width = 16;
    o.height = 8;
    o.frames = 2;
    o.rgb = true;
    Write("rgb.qmv", JpegMovie(o));
    Run r = Tool("vmv-frame " + Q("rgb.qmv") + " 1 " + Q("rgb.ppm"));
    ASSERT_EQ(r.code, 0);
    // The JPEG's colours with red and blue exchanged.
    const std::vector<uint8_t> rgb = Rgb(16, 8, 1);
    const std::string ppm = test::ReadFile(dir / "rgb.ppm");
    ASSERT_EQ(ppm.size(), 12u + 16 * 8 * 3);
    EXPECT_NEAR(uint8_t(ppm[12]), rgb[2], 6);
    EXPECT_NEAR(uint8_t(ppm[14]), rgb[0], 6);
    r = Tool("vmv-info " + Q("rgb.qmv"));
    EXPECT_NE(r.out.find("colour-order rgb\n"), std::string::npos);
    EXPECT_EQ(r.out.find("sound-rate"), std::string::npos);

    // Two tracks: track 1 is read from the "AA" chunks of index 0.
    const Sound low = Tone(3, 64, true, 11025, 200.0), high = Tone(3, 64, true, 11025, 3000.0);
    CVmvWriter writer(16, 8);
    writer.SetHasSound(true);
    writer.SetTrackCount(2);
    for (int k = 0; k < 3; ++k)
        writer.AddFrame({VmvChunkOf("JP", 0, Jpeg(16, 8, k)),
                         VmvChunkOf("AA", 1, k == 0 ? low.first : low.later[size_t(k - 1)]),
                         VmvChunkOf("AA", 0, k == 0 ? high.first : high.later[size_t(k - 1)])});
    Write("tracks.qmv", writer.Finish());
    ASSERT_EQ(Tool("vmv-audio " + Q("tracks.qmv") + " " + Q("t1.wav") + " --track 1").code, 0);
    const std::string t1 = test::ReadFile(dir / "t1.wav");
    ASSERT_EQ(t1.size(), 44u + 4 * 64 * 34);
    EXPECT_EQ(std::memcmp(t1.data() + 44, high.pcm.data(), 4 * 64 * 34), 0);
    ASSERT_EQ(Tool("vmv-audio " + Q("tracks.qmv") + " " + Q("t0.wav")).code, 0);
    EXPECT_EQ(std::memcmp(test::ReadFile(dir / "t0.wav").data() + 44, low.pcm.data(), 4 * 64 * 34), 0);
}

TEST_F(DatatoolMovieTest, FilesFramesAndTracksThatCannotBeUsedAreRefused)
{
    const std::vector<uint8_t> good = JpegMovie(MovieOptions());
    Write("good.qmv", good);
    std::vector<uint8_t> cut = good;
    cut.resize(cut.size() - 30);
    Write("cut.qmv", cut);
    Write("short.qmv", std::vector<uint8_t>(20, 0));
    Write("nopicture.qmv", Build(32, 16, {{VmvChunkOf("JP", 0, Jpeg(32, 16, 0))}, {VmvChunkOf("AL", 0, {1})}}));
    Write("ix.qmv", Build(32, 16, {{VmvChunkOf("IX", 0, {1, 2, 3})}}));
    CVmvWriter nosound(32, 16);
    nosound.SetHasSound(true);
    nosound.AddFrame({VmvChunkOf("JP", 0, Jpeg(32, 16, 0))});
    Write("nosoundchunk.qmv", nosound.Finish());
    CVmvWriter notapc(32, 16);
    notapc.SetHasSound(true);
    notapc.AddFrame({VmvChunkOf("JP", 0, Jpeg(32, 16, 0)), VmvChunkOf("BB", 0, std::vector<uint8_t>(64, 'x'))});
    Write("notapc.qmv", notapc.Finish());
    struct Case
    {
        std::string args;
        int code;
    } cases[] = {
        {"vmv-info " + Q("missing.qmv"), 1},
        {"vmv-info " + Q("short.qmv"), 1},
        {"vmv-info " + Q("cut.qmv"), 1},
        {"vmv-info", 2},
        {"vmv-frame " + Q("good.qmv") + " 5 " + Q("o.ppm"), 1},
        {"vmv-frame " + Q("good.qmv") + " -1 " + Q("o.ppm"), 1},
        {"vmv-frame " + Q("good.qmv") + " 1.5 " + Q("o.ppm"), 1},
        {"vmv-frame " + Q("cut.qmv") + " 4 " + Q("o.ppm"), 1},
        {"vmv-frame " + Q("nopicture.qmv") + " 1 " + Q("o.ppm"), 1},
        {"vmv-frame " + Q("ix.qmv") + " 0 " + Q("o.ppm"), 1},
        {"vmv-audio " + Q("good.qmv") + " " + Q("o.wav"), 1},
        {"vmv-audio " + Q("nosoundchunk.qmv") + " " + Q("o.wav"), 1},
        {"vmv-audio " + Q("notapc.qmv") + " " + Q("o.wav"), 1},
        {"vmv-audio " + Q("good.qmv") + " " + Q("o.wav") + " --track 1", 1},
        {"vmv-audio " + Q("good.qmv") + " " + Q("o.wav") + " --bogus 1", 2},
        {"subtitles " + Q("missing.srt"), 1},
        {"vmv-build " + Q("missing.desc") + " " + Q("o.qmv"), 1},
    };
    for (const Case& c : cases)
    {
        const Run r = Tool(c.args);
        EXPECT_EQ(r.code, c.code) << c.args;
        EXPECT_FALSE(r.err.empty()) << c.args;
    }
    EXPECT_FALSE(test::Exists(dir / "o.ppm"));
    EXPECT_FALSE(test::Exists(dir / "o.wav"));
    // The frames before a record that cannot be read are still described.
    const Run r = Tool("vmv-info " + Q("cut.qmv"));
    EXPECT_NE(r.out.find("frame 3 size="), std::string::npos);
    EXPECT_EQ(r.out.find("frame 4 size="), std::string::npos);
    // A first sound chunk of the APC header alone: L = 0, a track of no samples, not a failure.
    CVmvWriter headerOnly(32, 16);
    headerOnly.SetHasSound(true);
    std::vector<uint8_t> header = Tone(2, 8, false).first;
    header.resize(APC_HEADER_SIZE);
    headerOnly.AddFrame({VmvChunkOf("JP", 0, Jpeg(32, 16, 0)), VmvChunkOf("BB", 0, header)});
    headerOnly.AddFrame({VmvChunkOf("JP", 0, Jpeg(32, 16, 1))});
    Write("headeronly.qmv", headerOnly.Finish());
    EXPECT_NE(Tool("vmv-info " + Q("headeronly.qmv")).out.find("pcm-bytes-per-frame 0\n"), std::string::npos);
    const Run audio = Tool("vmv-audio " + Q("headeronly.qmv") + " " + Q("h.wav"));
    ASSERT_EQ(audio.code, 0) << audio.err;
    EXPECT_EQ(test::ReadFile(dir / "h.wav").size(), 44u);
    // Empty and malformed subtitle files are read as having no entries.
    test::WriteFile(dir / "empty.srt", "");
    test::WriteFile(dir / "bad.srt", "{{{{\x01\x02");
    EXPECT_EQ(Tool("subtitles " + Q("empty.srt")).code, 0);
    EXPECT_EQ(Tool("subtitles " + Q("bad.srt") + " --at 1,2").code, 0);
}
