/*
 * Serves PCM held in memory to the sound library through info, read and close callbacks that count
 * their calls on the MemorySound given as user value, and backs a fixture that opens a manager on
 * the offline mixer. SetUp turns offline output on before it makes and initializes the manager.
 * TearDown unloads each sound still loaded while the manager exists, then destroys it and turns
 * offline output off. Load keeps every record in the fixture, so its pointer lives until TearDown.
 */
#include "SoundTestSupport.h"

#include <cstring>

namespace soundtest
{
namespace
{
int g_Window;
}

MemorySound MemorySound::Mono16(const std::vector<int16_t>& samples, uint32_t rate)
{
    MemorySound s;
    // Two bytes per sample: 300 samples make 600 bytes.
    s.bytes.resize(samples.size() * 2);
    std::memcpy(s.bytes.data(), samples.data(), s.bytes.size());
    s.rate = rate;
    return s;
}

int32_t MemoryInfo(const char*, uint32_t* bytes, uint32_t* rate, uint32_t* bits, uint32_t* channels, void* user)
{
    auto* s = static_cast<MemorySound*>(user);
    // Counted before the failure check, so failed calls are counted too.
    ++s->infos;
    if (s->failInfo)
        return 0;
    *bytes = static_cast<uint32_t>(s->bytes.size());
    *rate = s->rate;
    *bits = s->bits;
    *channels = s->channels;
    return 1;
}

int32_t MemoryRead(void* buffer, uint32_t bytes, void* user)
{
    auto* s = static_cast<MemorySound*>(user);
    ++s->reads;
    // Each read copies from the first byte. A request for more bytes than are held fails with
    // nothing copied.
    if (s->failRead || bytes > s->bytes.size())
        return 0;
    std::memcpy(buffer, s->bytes.data(), bytes);
    return 1;
}

void MemoryClose(void* user)
{
    ++static_cast<MemorySound*>(user)->closes;
}

std::vector<int16_t> Ramp(int n, int step)
{
    std::vector<int16_t> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = static_cast<int16_t>(i * step - 16000);
    return v;
}

void SoundLibraryTest::SetUp()
{
    SetSoundOutputOffline(true);
    m = std::make_unique<CTestManager>();
    ASSERT_TRUE(m->Initialize(SOUND_LIBRARY_VERSION, 0));
}

void SoundLibraryTest::TearDown()
{
    for (auto& s : m_Sounds)
        if (s->tag == SOUND_TAG_LOADED)
            m->UnloadSound(s.get());
    m.reset();
    SetSoundOutputOffline(false);
}

void SoundLibraryTest::Open(uint32_t flags)
{
    ASSERT_TRUE(m->Open(&g_Window, m->GetDevice(0), flags)) << m->GetErrorText();
}

LoadedSound* SoundLibraryTest::Load(MemorySound& source, uint32_t flags)
{
    // The record is kept even when the load fails, and TearDown unloads only records tagged as
    // loaded.
    m_Sounds.push_back(std::make_unique<LoadedSound>());
    LoadedSound* s = m_Sounds.back().get();
    EXPECT_TRUE(m->LoadSound("memory", s, MemoryInfo, MemoryRead, MemoryClose, &source, flags)) << m->GetErrorText();
    return s;
}

LONG SoundLibraryTest::Volume(SoundBuffer* b)
{
    LONG v = 1;
    EXPECT_EQ(m->DSB_GetVolume(b ? b->buffer : nullptr, &v), DS_OK);
    return v;
}

LONG SoundLibraryTest::Pan(SoundBuffer* b)
{
    LONG v = 1;
    EXPECT_EQ(m->DSB_GetPan(b ? b->buffer : nullptr, &v), DS_OK);
    return v;
}

DWORD SoundLibraryTest::Frequency(SoundBuffer* b)
{
    DWORD v = 1;
    EXPECT_EQ(m->DSB_GetFrequency(b ? b->buffer : nullptr, &v), DS_OK);
    return v;
}

std::vector<int16_t> SoundLibraryTest::Pull(uint32_t frames)
{
    // Two samples per frame.
    std::vector<int16_t> out(2 * frames);
    PullSoundFrames(out.data(), frames);
    return out;
}

void SoundLibraryTest::PlayOut(LoadedSound* sound)
{
    // At most 1000 pulls of 4096 frames before the check.
    for (int i = 0; i < 1000 && m->IsSoundPlaying(sound); ++i)
        Pull(4096);
    ASSERT_FALSE(m->IsSoundPlaying(sound));
}
} // namespace soundtest
