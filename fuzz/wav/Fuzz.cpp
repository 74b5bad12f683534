// Loads a WAV file through the sound library's own reader and plays a little of it.
#include "fuzz/FuzzTemp.h"
#include "platform/sound/SoftMixer.h"
#include "sound/library/SoundManager.h"

#include <cstdint>
#include <string>

namespace
{
CSoundManager& Manager()
{
    // Its address serves as the window that Open receives; static so it outlives every run.
    static int window;
    // The manager is created on first call and never deleted; output is set offline before it
    // exists.
    static CSoundManager* manager = [] {
        SetSoundOutputOffline(true);
        auto* m = new CSoundManager;
        m->Initialize(SOUND_LIBRARY_VERSION, 0);
        m->Open(&window, m->GetDevice(0), 0x200031);
        return m;
    }();
    return *manager;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::TempFolder folder;
    folder.Write("sound.wav", data, size);
    std::string path = folder.Path() + "/sound.wav";
    CSoundManager& m = Manager();
    // Each input is loaded twice, once with no flags and once with 0x200.
    for (uint32_t flags : {0u, 0x200u})
    {
        LoadedSound sound{};
        if (!m.LoadSoundFile(path.c_str(), &sound, flags))
        {
            // A failed load can still leave the sound tagged as loaded; it is unloaded so nothing
            // piles up across inputs.
            if (sound.tag == SOUND_TAG_LOADED)
                m.UnloadSound(&sound);
            continue;
        }
        if (m.Play2D(&sound, 1))
        {
            // 256 frames of two interleaved 16-bit samples each.
            int16_t out[2 * 256];
            PullSoundFrames(out, 256);
        }
        m.UnloadSound(&sound);
    }
    return 0;
}
