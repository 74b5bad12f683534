// The library's own WAV reader, from files on disk and from a big-file archive.
#include "SoundTestSupport.h"

#include "resources/BigFile.h"
#include "resources/BigFileWriter.h"
#include "sound/library/WaveWriter.h"
#include "support/TestSupport.h"

#include <dirent.h>

#include <cstring>
#include <string>

using namespace soundtest;

namespace
{
// Two bytes, low byte first; only the low 16 bits of v count, so U16(0x1234) gives 0x34 then 0x12.
std::string U16(uint32_t v)
{
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
}
std::string U32(uint32_t v)
{
    // Low half, then high half, which makes a little-endian 32-bit field.
    return U16(v & 0xFFFF) + U16(v >> 16);
}
std::string Chunk(const char* id, const std::string& data)
{
    // Four-character id, the 32-bit size of data, then the data itself.
    return std::string(id, 4) + U32(static_cast<uint32_t>(data.size())) + data + (data.size() & 1 ? "\0" : "");
}
std::string Fmt(uint16_t bits, uint16_t channels, uint32_t rate, const std::string& extra = "")
{
    // Example: Fmt(16, 2, 44100) gives a block align of 2 x 2 = 4 and a byte rate of 44100 x 4 =
    // 176400. The extra bytes follow the bits field and enlarge the chunk beyond 16 bytes.
    uint16_t align = static_cast<uint16_t>(bits / 8 * channels);
    return Chunk("fmt ", U16(1) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits) + extra);
}
std::string Riff(const std::string& chunks)
{
    // The size field counts "WAVE" plus the chunks, hence the added 4.
    return "RIFF" + U32(static_cast<uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}

// Counts the entries of /proc/self/fd, including "." and ".." and the directory's own descriptor.
// Only a comparison between two calls is meaningful; without /proc it returns 0.
int OpenFileCount()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd"))
    {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

class WaveFileTest : public SoundLibraryTest
{
protected:
    void SetUp() override
    {
        SoundLibraryTest::SetUp();
        Open(0x200031);
    }
    // Each LoadedSound stays owned by m_Sounds, even when its load fails, so returned pointers
    // remain valid until the fixture ends.
    LoadedSound* LoadFile(const std::string& name, uint32_t flags = 0)
    {
        m_Sounds.push_back(std::make_unique<LoadedSound>());
        LoadedSound* s = m_Sounds.back().get();
        if (!m->LoadSoundFile(name.c_str(), s, flags))
            return nullptr;
        return s;
    }
    test::TempDir dir;
};
} // namespace

TEST_F(WaveFileTest, ReadsFilesAndRefusesBrokenOnes)
{
    std::string pcm = "\x01\x02\x03\x04\x05\x06\x07\x08";
    // In "short fmt" the 14-byte fmt chunk has no bits field, so loading succeeds with 0 bits. In
    // "truncated" the header (12 bytes) plus the fmt chunk (24 bytes) need 36 bytes, so cutting to
    // 30 ends inside fmt.
    struct Case
    {
        const char* name;
        std::string bytes;
        uint32_t channels, bits; // 0: the load fails with -1370
    } cases[] = {
        {"plain", Riff(Fmt(16, 1, 22050) + Chunk("data", pcm)), 1, 16},
        {"stereo8", Riff(Fmt(8, 2, 11025) + Chunk("LIST", "INFOxy") + Chunk("data", pcm)), 2, 8},
        {"extended", Riff(Fmt(16, 2, 44100, U16(22) + std::string(22, 'z')) + Chunk("data", pcm)), 2, 16},
        {"short fmt", Riff(Chunk("fmt ", U16(1) + U16(1) + U32(22050) + U32(44100) + U16(2)) + Chunk("data", pcm)), 1, 0},
        {"data first", Riff(Chunk("data", pcm) + Fmt(16, 1, 22050)), 0, 0},
        {"no data", Riff(Fmt(16, 1, 22050)), 0, 0},
        {"empty data", Riff(Fmt(16, 1, 22050) + Chunk("data", "")), 0, 0},
        {"data past the end", Riff(Fmt(16, 1, 22050) + "data" + U32(1u << 30) + pcm), 0, 0},
        {"not a wave", "RIFX" + U32(4) + "WAVE", 0, 0},
        {"truncated", Riff(Fmt(16, 1, 22050) + Chunk("data", pcm)).substr(0, 30), 0, 0},
    };
    // Baseline taken before any load, so descriptors left open by failed loads would raise the
    // final count.
    int files = OpenFileCount();
    for (const Case& c : cases)
    {
        std::string path = dir / (std::string(c.name) + ".wav");
        test::WriteFile(path, c.bytes);
        LoadedSound* s = LoadFile(path);
        if (!c.channels)
        {
            EXPECT_EQ(s, nullptr) << c.name;
            EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_USER_INFO) << c.name;
            continue;
        }
        // An unexpected failure stops the test, because the checks below dereference s.
        ASSERT_NE(s, nullptr) << c.name << ": " << m->GetErrorText();
        EXPECT_EQ(std::string(s->name), path);
        EXPECT_EQ(s->desc.lpwfxFormat->nChannels, c.channels) << c.name;
        EXPECT_EQ(s->desc.lpwfxFormat->wBitsPerSample, c.bits) << c.name;
        // The buffer is exactly the data chunk, 8 bytes here, with no bytes from other chunks.
        EXPECT_EQ(s->desc.dwBufferBytes, pcm.size());
        EXPECT_EQ(std::memcmp(s->data, pcm.data(), pcm.size()), 0);
        EXPECT_TRUE(s->flags & SOUND_LOAD_OWNS_USER);
        EXPECT_TRUE(m->UnloadSound(s));
    }
    // A missing file reports the same error code as a malformed one.
    EXPECT_EQ(LoadFile(dir / "missing.wav"), nullptr);
    EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_USER_INFO);
    // A file whose reading failed after its opening is closed again.
    EXPECT_EQ(OpenFileCount(), files);
    // A null name reports detail 1, and a null sound reports detail 2.
    LoadedSound sound;
    EXPECT_FALSE(m->LoadSoundFile(nullptr, &sound, 0));
    EXPECT_EQ(m->LastErrorDetail(), 1u);
    EXPECT_FALSE(m->LoadSoundFile("x.wav", nullptr, 0));
    EXPECT_EQ(m->LastErrorDetail(), 2u);
}

TEST_F(WaveFileTest, PlaysAFileWrittenByTheWaveWriter)
{
    std::vector<int16_t> ramp = Ramp(500);
    // Mono 16-bit, so the byte count is twice the 500 samples.
    ASSERT_TRUE(WriteWaveFile(dir / "ramp.wav", MIX_RATE, 16, 1, ramp.data(), ramp.size() * 2));
    LoadedSound* s = LoadFile(dir / "ramp.wav", SOUND_LOAD_LAZY);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(m->Play2D(s, 0));
    std::vector<int16_t> out = Pull(500);
    // The output is read in pairs; the second value of each pair must match the ramp sample.
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(out[2 * i + 1], ramp[i]) << i;
}

TEST_F(WaveFileTest, ArchiveNamesGoThroughTheProcedureAndReadersKeepTheirArchive)
{
    std::vector<int16_t> ramp = Ramp(200);
    // 200 samples make 400 bytes, which is the length compared after loading from the archive.
    std::vector<uint8_t> wave = MakeWaveFile(MIX_RATE, 16, 1, ramp.data(), ramp.size() * 2);
    CBigFileWriter writer;
    ASSERT_TRUE(writer.AddFile("snd/door.wav", std::vector<unsigned char>(wave.begin(), wave.end()), false));
    // Same bytes as the first entry, added with the last flag set.
    ASSERT_TRUE(writer.AddFile("snd/packed.wav", std::vector<unsigned char>(wave.begin(), wave.end()), true));
    ASSERT_TRUE(writer.Write(dir / "sounds.bf"));
    CBigFileWriter other;
    ASSERT_TRUE(other.AddFile("other.wav", std::vector<unsigned char>(wave.begin(), wave.end()), false));
    ASSERT_TRUE(other.Write(dir / "other.bf"));
    CBigFile archive, elsewhere;
    ASSERT_EQ(archive.Init(BIGFILE_VERSION), 1);
    ASSERT_EQ(archive.OpenArchive((dir / "sounds.bf").c_str(), 0), 1);
    ASSERT_EQ(elsewhere.Init(BIGFILE_VERSION), 1);
    ASSERT_EQ(elsewhere.OpenArchive((dir / "other.bf").c_str(), 0), 1);

    char name[260];
    // With no archive selected, the name is left unchanged.
    m->MakeMmioName("snd\\door.wav", name);
    EXPECT_STREQ(name, "snd\\door.wav");
    m->SetArchive(&archive);
    struct NameCase
    {
        const char* given;
        const char* made;
    } names[] = {{"snd\\door.wav", "snd\\door.VBFM+wav"}, {"C:\\a.b\\noext", "C:\\a.b\\noext.VBFM+"}, {"x.wav", "x.VBFM+wav"}};
    for (const NameCase& c : names)
    {
        m->MakeMmioName(c.given, name);
        EXPECT_STREQ(name, c.made);
    }

    LoadedSound* s = LoadFile("snd\\door.wav");
    ASSERT_NE(s, nullptr) << m->GetErrorText();
    // The loaded sound keeps the made name, not the given one.
    EXPECT_STREQ(s->name, "snd\\door.VBFM+wav");
    EXPECT_EQ(std::memcmp(s->data, ramp.data(), 400), 0);
    EXPECT_NE(LoadFile("snd\\packed.wav"), nullptr);
    EXPECT_EQ(LoadFile("snd\\missing.wav"), nullptr);

    // A lazy sound reopens from the archive of its first open, whatever is selected now.
    LoadedSound* lazy = LoadFile("snd\\door.wav", SOUND_LOAD_LAZY);
    ASSERT_NE(lazy, nullptr);
    // other.bf holds no "snd\door.wav", so playing only works if the lazy sound still reads from
    // sounds.bf.
    m->SetArchive(&elsewhere);
    ASSERT_TRUE(m->Play2D(lazy, 0)) << m->GetErrorText();
    std::vector<int16_t> out = Pull(200);
    EXPECT_EQ(out[2 * 199], ramp[199]);
    // Cleared so the library holds no pointer to the local archives, which are destroyed when this
    // test ends.
    m->SetArchive(nullptr);
}
