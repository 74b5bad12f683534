// The game's sound file readers over the file manager: WAV through the "FAST" procedure (loose
// files and archive entries), APC loads and streams, Ogg Vorbis through vorbisfile on the
// freedesktop sounds, their seeks, and malformed files.
#include "SoundGameFixture.h"

#include "platform/files/Files.h"
#include "resources/BigFileWriter.h"
#include "sound/SoundReaders.h"

#include <memory>

using soundtest::SoundGameTest;

namespace
{
// Folder the Ogg tests read their .oga inputs from; the Ogg reading test fails unless it finds at
// least three files there.
const char* const FREEDESKTOP = "/usr/share/sounds/freedesktop/stereo/";

// Outputs of one open call: ok is the call's return value, and the other four are its
// out-parameters. All are zero until the call writes them.
struct Opened
{
    int32_t ok = 0;
    uint32_t bytes = 0, rate = 0, bits = 0, channels = 0;
};

// Calls any reader's open function with the argument order these tests use: name, byte count,
// rate, bits, channels, context. The same helper serves the WAV, APC and Ogg readers, for loads
// and streams.
template <class Open> Opened OpenWith(Open open, const char* name, void* context)
{
    Opened o;
    o.ok = open(name, &o.bytes, &o.rate, &o.bits, &o.channels, context);
    return o;
}

// Copies each character of the string into a byte, so text or file contents read as strings can be
// written as data.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Overwrites four existing bytes at the offset with v, little-endian, without growing the vector;
// 1000 becomes E8 03 00 00.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

class SoundReadersTest : public SoundGameTest
{
protected:
    // No handle of the file manager is left open.
    bool NoOpenFiles()
    {
        // Only handles 1 to 63 are looked at; any entry found there counts as a file left open.
        for (int h = 1; h < 64; ++h)
            if (files->GetEntry(h))
                return false;
        return true;
    }
    // Returns count 16-bit samples, starting at sample from, as raw bytes in machine order, for
    // comparison with the bytes a reader delivers.
    std::vector<uint8_t> Slice(const std::vector<int16_t>& pcm, size_t from, size_t count)
    {
        std::vector<uint8_t> out(count * 2);
        std::memcpy(out.data(), pcm.data() + from, count * 2);
        return out;
    }
};
} // namespace

TEST_F(SoundReadersTest, WavNamesGoThroughTheFastProcedure)
{
    // ".FAST+" goes in before the extension and keeps its case; a name with no extension gets
    // ".FAST+" appended.
    EXPECT_EQ(MakeFastName("Snd\\door.wav"), "Snd\\door.FAST+wav");
    EXPECT_EQ(MakeFastName("C:\\Snd\\Door.WAV"), "C:\\Snd\\Door.FAST+WAV");
    EXPECT_EQ(MakeFastName("door"), "door.FAST+");

    // 1000 stereo frames of 16 bits make the 4000 bytes the open reports.
    std::vector<int16_t> pcm = Tone(1000, 2);
    WriteData("Snd\\door.wav", Wav(pcm, 2, 11025));
    WavReaderContext c;
    // The name differs in case from the file written just above, and the open still succeeds.
    Opened o = OpenWith(WavOpenForLoad, "snd\\DOOR.wav", &c);
    ASSERT_EQ(o.ok, 1);
    EXPECT_EQ(o.bytes, 4000u);
    EXPECT_EQ(o.rate, 11025u);
    EXPECT_EQ(o.bits, 16u);
    EXPECT_EQ(o.channels, 2u);
    // 16 is the size of a plain PCM fmt chunk.
    EXPECT_EQ(c.formatSize, 16u);
    std::vector<uint8_t> data(o.bytes);
    ASSERT_EQ(WavReadForLoad(data.data(), o.bytes, &c), 1);
    EXPECT_EQ(data, Slice(pcm, 0, pcm.size()));
    // Nothing is left to read: a read past the end delivers nothing.
    EXPECT_EQ(WavReadForLoad(data.data(), 2, &c), 0);
    WavClose(&c);
    EXPECT_TRUE(NoOpenFiles());
    // A null context makes a read deliver nothing, and null out-pointers make an open fail.
    EXPECT_EQ(WavReadForLoad(data.data(), 2, nullptr), 0);
    EXPECT_EQ(WavOpenForLoad("Snd\\door.wav", nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(SoundReadersTest, WavReadsFromArchivesLikeLooseFiles)
{
    std::vector<int16_t> pcm = Tone(300);
    std::vector<uint8_t> wav = Wav(pcm);
    CBigFileWriter writer;
    ASSERT_TRUE(writer.AddFile("Snd\\door.wav", std::vector<unsigned char>(wav.begin(), wav.end()), true));
    std::vector<unsigned char> archive = writer.Build();
    std::string root = dir / "Datas";
    test::MakeDirs(root + "/CMN/CMN/INS");
    test::MakeDirs(root + "/cd1");
    // The install list registers the archive and then the entry inside it.
    test::WriteFile(root + "/CMN/CMN/INS/Install.ins",
                    "AddBigFile(\"cmn_cmn.bf\",0,1)\nAddFile(\"Snd\\door.wav\",0,1)\n");
    test::WriteFile(root + "/cd1/cmn_cmn.bf", std::string(archive.begin(), archive.end()));
    // The manager is switched to read through the list and the archive before the list is read.
    files->SetDevMode(false);
    files->SetLanguage(0);
    files->SetQuality(2);
    files->SetRootPath(root.c_str());
    files->SetDiscCallback([](int, void*) { return false; }, nullptr);
    ASSERT_TRUE(files->ReadFileList("INS\\Install.ins"));

    WavReaderContext c;
    Opened o = OpenWith(WavOpenForStream, "Snd\\door.wav", &c);
    ASSERT_EQ(o.ok, 1);
    // A stream open keeps the file manager it read through.
    EXPECT_EQ(c.fileManager, files);
    // 300 mono samples give 600 bytes.
    EXPECT_EQ(o.bytes, 600u);
    EXPECT_EQ(WavSeek(0, 2, &c), 44) << "the position of the data in the entry";
    std::vector<uint8_t> data(600);
    // Two stream reads of 200 and 400 bytes, put end to end, give the whole data chunk.
    ASSERT_EQ(WavReadForStream(data.data(), 200, &c), 1);
    ASSERT_EQ(WavReadForStream(data.data() + 200, 400, &c), 1);
    EXPECT_EQ(data, Slice(pcm, 0, pcm.size()));
    // Mode 1 sets the position and returns it; mode 4 returns the entry's size; mode 3 is not
    // handled and returns -1.
    EXPECT_EQ(WavSeek(44, 1, &c), 44);
    EXPECT_EQ(WavSeek(0, 4, &c), static_cast<int32_t>(wav.size()));
    EXPECT_EQ(WavSeek(0, 3, &c), -1);
    // A null context makes a seek return 0.
    EXPECT_EQ(WavSeek(0, 1, nullptr), 0);
    WavClose(&c);
    EXPECT_TRUE(NoOpenFiles());
}

TEST_F(SoundReadersTest, MalformedWavFilesCannotBeOpened)
{
    std::vector<uint8_t> good = Wav(Tone(50));
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"no file", {}},
        {"an empty data chunk", MakeWaveFile(22050, 16, 1, nullptr, 0)},
        {"no fmt chunk",
         [&] {
             // Keeps the 12-byte RIFF header and skips the 24 bytes of the fmt chunk, which sit at
             // offsets 12 to 35. It then sets the RIFF size at offset 4 to the new total minus 8.
             std::vector<uint8_t> b(good.begin(), good.begin() + 12);
             b.insert(b.end(), good.begin() + 36, good.end());
             Put32(b, 4, static_cast<uint32_t>(b.size() - 8));
             return b;
         }()},
        {"no WAVE form", [&] { auto b = good; b[8] = 'A'; return b; }()},
        {"a data chunk longer than the file", [&] { auto b = good; Put32(b, 40, 1000); return b; }()},
        {"a fmt chunk past the end", [&] { auto b = good; Put32(b, 16, 0x7FFFFFF0); return b; }()},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"not RIFF at all", Bytes("just some text that is long enough to hold a header")},
    };
    for (auto& c : cases)
    {
        if (!c.bytes.empty())
            WriteData("Snd\\bad.wav", c.bytes);
        else
            DeleteFileA(DataPath("Snd\\bad.wav"));
        WavReaderContext context;
        EXPECT_EQ(OpenWith(WavOpenForLoad, "Snd\\bad.wav", &context).ok, 0) << c.what;
        // A failed open leaves no file in the context.
        EXPECT_EQ(context.file, nullptr) << c.what;
        EXPECT_TRUE(NoOpenFiles()) << c.what << ": the failed open closed its file";
    }
}

TEST_F(SoundReadersTest, LongFmtChunksAreReadAtTheirStart)
{
    // An extensible format: 40 bytes of fmt, of which the area keeps the first 24.
    std::vector<int16_t> pcm = Tone(64);
    std::vector<uint8_t> b = Wav(pcm);
    // The first two bytes give the extension size 22; the other 22 are the extension itself.
    std::vector<uint8_t> extra = {22, 0, 16, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 16, 0, 128, 0, 0, 170, 0, 56, 155, 113};
    // Offset 36 is just after the 16-byte fmt body, so the extension comes before the data chunk.
    b.insert(b.begin() + 36, extra.begin(), extra.end());
    // The fmt size becomes 16 + 24 = 40, and the RIFF size is fixed to match.
    Put32(b, 16, 40);
    Put32(b, 4, static_cast<uint32_t>(b.size() - 8));
    WriteData("Snd\\long.wav", b);
    WavReaderContext c;
    Opened o = OpenWith(WavOpenForLoad, "Snd\\long.wav", &c);
    ASSERT_EQ(o.ok, 1);
    EXPECT_EQ(c.formatSize, 40u);
    EXPECT_EQ(o.rate, 22050u);
    EXPECT_EQ(o.channels, 1u);
    // Byte 16 is the first byte past the 16-byte base format.
    EXPECT_EQ(c.format[16], 22) << "the extension size is kept";
    std::vector<uint8_t> data(o.bytes);
    ASSERT_EQ(WavReadForLoad(data.data(), o.bytes, &c), 1);
    EXPECT_EQ(data, Slice(pcm, 0, pcm.size()));
    WavClose(&c);
}

TEST_F(SoundReadersTest, TheFastProcedureLivesWithItsContexts)
{
    constexpr FOURCC fast = mmioFOURCC('F', 'A', 'S', 'T');
    // With MMIO_FINDPROC the call only looks the procedure up, so this check installs nothing.
    auto installed = [] { return mmioInstallIOProcA(fast, nullptr, MMIO_FINDPROC) != nullptr; };
    ASSERT_FALSE(installed());
    {
        auto a = std::make_unique<WavReaderContext>();
        EXPECT_TRUE(installed());
        {
            WavReaderContext b;
            EXPECT_TRUE(installed());
        }
        EXPECT_TRUE(installed());
        // The FAST procedure stays installed while any context is alive, here a, and is removed
        // only when the last one goes.
        a.reset();
        EXPECT_FALSE(installed());
    }
    {
        // A CSound keeps the procedure installed as a WavReaderContext does.
        CSound sound;
        EXPECT_TRUE(installed());
    }
    EXPECT_FALSE(installed());
}

TEST_F(SoundReadersTest, ApcLoadsDecodeTheWholeFile)
{
    for (int channels : {1, 2})
    {
        // 501 frames give an odd count, tried with one and with two channels.
        std::vector<int16_t> pcm = Tone(501, channels);
        WriteData("Snd\\tone.apc", Apc(pcm, channels, 16000));
        ApcLoadContext c;
        // The cast makes the void pointer point at the ApcContext base, which the APC functions
        // expect.
        Opened o = OpenWith(ApcOpenForLoad, "Snd\\tone.apc", static_cast<ApcContext*>(&c));
        ASSERT_EQ(o.ok, 1);
        EXPECT_EQ(o.bytes, pcm.size() * 2);
        EXPECT_EQ(o.rate, 16000u);
        EXPECT_EQ(o.bits, 16u);
        EXPECT_EQ(o.channels, static_cast<uint32_t>(channels));
        std::vector<int16_t> out(pcm.size());
        ASSERT_EQ(ApcReadForLoad(out.data(), o.bytes, static_cast<ApcContext*>(&c)), 1);
        // The expected output is what the codec yields, not the tone it was fed.
        EXPECT_EQ(out, ApcDecoded(pcm, channels));
        ApcClose(static_cast<ApcContext*>(&c));
        // Close frees the decoded buffer and clears the pointer.
        EXPECT_EQ(c.buffer, nullptr);
        EXPECT_TRUE(NoOpenFiles());
    }
}

TEST_F(SoundReadersTest, ApcLoadsCheckTheHeaderAgainstTheFile)
{
    std::vector<uint8_t> apc = Apc(Tone(400));
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a count beyond the file's codes", std::vector<uint8_t>(apc.begin(), apc.end() - 1)},
        {"shorter than a header", std::vector<uint8_t>(apc.begin(), apc.begin() + 20)},
        {"another magic", [&] { auto b = apc; b[0] = 'X'; return b; }()},
        {"version 1.50", [&] { auto b = apc; b[10] = '5'; return b; }()},
        {"a negative count", [&] { auto b = apc; Put32(b, 12, 0x80000000u); return b; }()},
    };
    for (auto& c : cases)
    {
        WriteData("Snd\\bad.apc", c.bytes);
        ApcLoadContext context;
        EXPECT_EQ(OpenWith(ApcOpenForLoad, "Snd\\bad.apc", static_cast<ApcContext*>(&context)).ok, 0) << c.what;
        EXPECT_EQ(context.buffer, nullptr) << c.what;
        EXPECT_TRUE(NoOpenFiles()) << c.what;
    }
}

TEST_F(SoundReadersTest, ApcStreamsDecodeChunkByChunk)
{
    std::vector<int16_t> pcm = Tone(1000);
    std::vector<int16_t> decoded = ApcDecoded(pcm);
    WriteData("Snd\\tone.apc", Apc(pcm));
    ApcStreamContext c;
    void* user = static_cast<ApcContext*>(&c);
    Opened o = OpenWith(ApcOpenForStream, "Snd\\tone.apc", user);
    ASSERT_EQ(o.ok, 1);
    // 1000 mono samples give 2000 bytes.
    EXPECT_EQ(o.bytes, 2000u);
    EXPECT_EQ(c.reopen, 1);
    std::vector<int16_t> out(1000, 0);
    // 400 and 600 bytes: the second read ends exactly on the last sample.
    ASSERT_EQ(ApcReadForStream(out.data(), 800, user), 1);
    ASSERT_EQ(ApcReadForStream(out.data() + 400, 1200, user), 1);
    EXPECT_EQ(out, decoded);
    EXPECT_EQ(c.reopen, 1) << "the next read starts a new run from the header";
    EXPECT_EQ(ApcSeek(0, 2, user), 1);
    EXPECT_EQ(ApcSeek(0, 3, user), -1);
    EXPECT_EQ(ApcSeek(0, 1, nullptr), 0);
    // A seek to 32, the end of the header, restarts decoding at the first sample.
    ASSERT_EQ(ApcSeek(32, 1, user), 1);
    std::vector<int16_t> again(100);
    ASSERT_EQ(ApcReadForStream(again.data(), 200, user), 1);
    EXPECT_EQ(again, std::vector<int16_t>(decoded.begin(), decoded.begin() + 100));
    // The samples end in the middle of a read.
    std::vector<int16_t> rest(1000);
    // 2000 bytes from sample 100 ask for 1000 samples, but only 900 remain, so the read returns 0.
    EXPECT_EQ(ApcReadForStream(rest.data(), 2000, user), 0);
    ApcClose(user);
    EXPECT_TRUE(NoOpenFiles());
}

TEST_F(SoundReadersTest, ApcStreamsDetectShortReads)
{
    // The header announces 1000 samples; the file holds the codes of 600.
    std::vector<uint8_t> apc = Apc(Tone(1000));
    // The 32-byte header plus 300 bytes of codes, which is two samples to a byte.
    apc.resize(32 + 300);
    WriteData("Snd\\cut.apc", apc);
    ApcStreamContext c;
    void* user = static_cast<ApcContext*>(&c);
    ASSERT_EQ(OpenWith(ApcOpenForStream, "Snd\\cut.apc", user).ok, 1);
    std::vector<int16_t> out(1000, 0x5A5A);
    // 1000 bytes are samples 0 to 499.
    EXPECT_EQ(ApcReadForStream(out.data(), 1000, user), 1) << "500 samples: their codes are there";
    EXPECT_EQ(ApcReadForStream(out.data() + 500, 1000, user), 0) << "the codes of the next 500 are not";
    // 0x5A5A is the fill value set before the reads.
    EXPECT_EQ(out[999], 0x5A5A) << "nothing was decoded from missing bytes";
    ApcClose(user);
}

TEST_F(SoundReadersTest, OggReadsTheFreedesktopSounds)
{
    std::vector<std::string> names = ListFolder(FREEDESKTOP, "*.oga");
    ASSERT_GE(names.size(), 3u) << "sound-theme-freedesktop is installed by scripts/setup";
    // Only the first three files listed are read.
    names.resize(3);
    for (const std::string& name : names)
    {
        std::string bytes = test::ReadFile(FREEDESKTOP + name);
        WriteData("Ogg\\" + name.substr(0, name.size() - 4) + ".ogg", Bytes(bytes));
        std::string data = "Ogg\\" + name.substr(0, name.size() - 4) + ".ogg";
        OggReaderContext c;
        Opened o = OpenWith(OggOpenForLoad, data.c_str(), &c);
        ASSERT_EQ(o.ok, 1) << name;
        EXPECT_TRUE(o.rate == 44100 || o.rate == 48000) << name << " " << o.rate;
        EXPECT_EQ(o.bits, 16u);
        ASSERT_TRUE(o.channels == 1 || o.channels == 2) << name;
        ASSERT_GT(o.bytes, 0u);
        // The byte count must hold whole 16-bit frames.
        ASSERT_EQ(o.bytes % (2 * o.channels), 0u);
        std::vector<int16_t> whole(o.bytes / 2);
        ASSERT_EQ(OggReadForLoad(whole.data(), o.bytes, &c), 1) << name;
        // An RMS above 100 shows the samples are not silence.
        EXPECT_GT(Rms(whole), 100.0) << name;
        EXPECT_EQ(OggReadForLoad(whole.data(), 2, &c), 0) << "nothing is left";
        OggClose(&c);
        EXPECT_TRUE(NoOpenFiles());

        // As a stream: parts of any size give the same samples; a raw seek to 0 starts over.
        ASSERT_EQ(OpenWith(OggOpenForStream, data.c_str(), &c).ok, 1) << name;
        std::vector<int16_t> parts(whole.size());
        size_t at = 0;
        // The reads take 4, 4096 and 1000 bytes; at counts samples, reaching 2 + 2048 + 500 =
        // 2550.
        for (uint32_t part : {4u, 4096u, 1000u})
        {
            ASSERT_EQ(OggReadForStream(parts.data() + at, part, &c), 1);
            at += part / 2;
        }
        EXPECT_EQ(std::vector<int16_t>(parts.begin(), parts.begin() + at),
                  std::vector<int16_t>(whole.begin(), whole.begin() + at));
        // Seek modes 2 and 4 return -1 for Ogg. Mode 1 to offset 0 returns 0 and restarts
        // decoding, as the next read shows.
        EXPECT_EQ(OggSeek(0, 2, &c), -1);
        EXPECT_EQ(OggSeek(0, 4, &c), -1);
        EXPECT_EQ(OggSeek(0, 1, &c), 0);
        std::vector<int16_t> first(2048);
        ASSERT_EQ(OggReadForStream(first.data(), 4096, &c), 1);
        EXPECT_EQ(first, std::vector<int16_t>(whole.begin(), whole.begin() + 2048));
        OggClose(&c);
        EXPECT_TRUE(NoOpenFiles());
    }
}

TEST_F(SoundReadersTest, MalformedOggFilesCannotBeOpened)
{
    // 5000 'x' bytes hold no Ogg page; the 60-byte copy is cut inside the file's opening bytes;
    // the third name has no file.
    WriteData("Ogg\\bad.ogg", Bytes(std::string(5000, 'x')));
    std::string good = test::ReadFile(std::string(FREEDESKTOP) + "bell.oga");
    WriteData("Ogg\\cut.ogg", Bytes(good.substr(0, 60)));
    for (const char* name : {"Ogg\\bad.ogg", "Ogg\\cut.ogg", "Ogg\\missing.ogg"})
    {
        OggReaderContext c;
        EXPECT_EQ(OpenWith(OggOpenForLoad, name, &c).ok, 0) << name;
        EXPECT_TRUE(NoOpenFiles()) << name;
        // Close is still called on the context after the failed open.
        OggClose(&c);
    }
}

namespace
{
// The page checksum of the Ogg container (CRC-32, polynomial 0x04C11DB7, no reflection, over the
// page with its checksum field zeroed).
uint32_t OggPageCrc(const std::string& page)
{
    // The CRC starts at 0, takes each byte most significant bit first and has no final XOR.
    uint32_t crc = 0;
    for (unsigned char byte : page)
    {
        // Each byte enters the top 8 bits before its 8 shifts.
        crc ^= uint32_t(byte) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The file with its last page's granule position (the stream's length in samples) replaced.
std::string WithLastGranule(std::string file, uint64_t granule)
{
    // The last "OggS" in the file is taken as the start of the last page. Offsets 6 to 13 of a
    // page hold the granule position and 22 to 25 hold the checksum, both little-endian.
    const size_t page = file.rfind("OggS");
    for (int i = 0; i < 8; ++i)
        file[page + 6 + size_t(i)] = char(granule >> (8 * i));
    // The checksum field must be zero while the CRC is computed.
    for (int i = 0; i < 4; ++i)
        file[page + 22 + size_t(i)] = 0;
    // The CRC runs from the page's start to the end of the file.
    const uint32_t crc = OggPageCrc(file.substr(page));
    for (int i = 0; i < 4; ++i)
        file[page + 22 + size_t(i)] = char(crc >> (8 * i));
    return file;
}
} // namespace

// A load is decoded before its size is taken: a file whose last page announces far more samples
// than its data holds is refused (no buffer of the announced size is made); the true length loads.
TEST_F(SoundReadersTest, AnOggLoadTakesOnlyTheSizeItsDataFills)
{
    const std::string good = test::ReadFile(std::string(FREEDESKTOP) + "bell.oga");
    WriteData("Ogg\\bell.ogg", Bytes(good));
    OggReaderContext c;
    const Opened real = OpenWith(OggOpenForLoad, "Ogg\\bell.ogg", &c);
    ASSERT_EQ(real.ok, 1);
    OggClose(&c);
    // Frames are bytes over 2 × channels; 40000 bytes in stereo give 10000.
    const uint64_t frames = real.bytes / (2 * real.channels);
    // Writing back the true length must leave the load unchanged. The 2^28 frames written next are
    // far more than the data holds.
    WriteData("Ogg\\same.ogg", Bytes(WithLastGranule(good, frames)));
    WriteData("Ogg\\huge.ogg", Bytes(WithLastGranule(good, uint64_t(1) << 28)));
    const Opened same = OpenWith(OggOpenForLoad, "Ogg\\same.ogg", &c);
    EXPECT_EQ(same.ok, 1) << "the checksum is made right";
    EXPECT_EQ(same.bytes, real.bytes);
    OggClose(&c);
    EXPECT_EQ(OpenWith(OggOpenForLoad, "Ogg\\huge.ogg", &c).ok, 0);
    OggClose(&c);
    EXPECT_TRUE(NoOpenFiles());
}

TEST(OggSizeTest, PcmSizesAreComputedIn64Bits)
{
    uint32_t bytes = 0;
    // Bytes are frames × channels × 2: 1000 × 2 × 2 = 4000.
    EXPECT_TRUE(OggPcmBytes(1000, 2, bytes));
    EXPECT_EQ(bytes, 4000u);
    // 0x3FFFFFFF × 4 = 0xFFFFFFFC still fits in 32 bits.
    EXPECT_TRUE(OggPcmBytes(0x3FFFFFFF, 2, bytes));
    EXPECT_EQ(bytes, 0xFFFFFFFCu);
    // The 7 shows that each failed call below leaves the output as it was.
    bytes = 7;
    // 0x40000000 × 4 = 2^32, which does not fit, so the call fails.
    EXPECT_FALSE(OggPcmBytes(0x40000000, 2, bytes)) << "4 GB of PCM does not wrap to 0";
    EXPECT_FALSE(OggPcmBytes(int64_t{1} << 40, 1, bytes));
    // A negative frame count fails.
    EXPECT_FALSE(OggPcmBytes(-1, 2, bytes));
    EXPECT_EQ(bytes, 7u);
}
