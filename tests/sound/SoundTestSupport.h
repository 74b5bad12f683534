// The sound library's test fixture: a manager opened on the offline mixer, sounds loaded from
// memory through counted callbacks, and the mixer's output pulled by hand.
#pragma once
#include "platform/sound/SoftMixer.h"
#include "sound/library/SoundManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace soundtest
{
// The manager with its table in reach of the tests.
class CTestManager : public CSoundManager
{
public:
    using CSoundManager::CListLock;
    SoundBuffer* Slot(int32_t index) const
    {
        return index >= 0 && index < m_BufferTableSize ? m_BufferTable[index] : nullptr;
    }
    SoundBuffer* InstanceBuffer(int32_t instance) const
    {
        int32_t index = InstanceSlot(instance);
        return index >= 0 ? m_BufferTable[index] : nullptr;
    }
    uint32_t LastErrorDetail() const { return m_LastErrorDetail; }
    uint32_t OpenFlags() const { return m_OpenFlags; }
};

// PCM bytes in memory, read through the library's callbacks, which count their calls.
struct MemorySound
{
    std::vector<uint8_t> bytes;
    uint32_t rate = MIX_RATE;
    uint32_t bits = 16;
    uint32_t channels = 1;
    int infos = 0, reads = 0, closes = 0;
    bool failInfo = false, failRead = false;

    static MemorySound Mono16(const std::vector<int16_t>& samples, uint32_t rate = MIX_RATE);
};

int32_t MemoryInfo(const char* name, uint32_t* bytes, uint32_t* rate, uint32_t* bits, uint32_t* channels, void* user);
int32_t MemoryRead(void* buffer, uint32_t bytes, void* user);
void MemoryClose(void* user);

// A ramp of n samples from -16000 by step.
std::vector<int16_t> Ramp(int n, int step = 100);

class SoundLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens on the default device; false (with a test failure) when it cannot.
    void Open(uint32_t flags);
    LoadedSound* Load(MemorySound& source, uint32_t flags = 0);
    // The buffer's DirectSound volume, pan and frequency.
    LONG Volume(SoundBuffer* b);
    LONG Pan(SoundBuffer* b);
    DWORD Frequency(SoundBuffer* b);
    static std::vector<int16_t> Pull(uint32_t frames);
    // Pulls until every buffer of the sound has stopped (bounded).
    void PlayOut(LoadedSound* sound);

    std::unique_ptr<CTestManager> m;
    std::vector<std::unique_ptr<LoadedSound>> m_Sounds;
};
} // namespace soundtest
