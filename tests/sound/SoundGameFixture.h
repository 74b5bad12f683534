// The game side of sound under test: a fresh core whose file manager reads a loose data folder
// of the test, its script manager, the static sound library opened on the offline mixer (pulled
// by hand), and helpers that write WAV and APC fixtures with the project's own writers.
#pragma once
#include "core/Core.h"
#include "core/Log.h"
#include "platform/sound/SoftMixer.h"
#include "resources/FileManager.h"
#include "core/ScriptHost.h"
#include "sound/Sound.h"
#include "sound/SoundStartup.h"
#include "sound/apc/Adpcm.h"
#include "sound/library/SoundManager.h"
#include "sound/library/WaveWriter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace soundtest
{
// SetUp switches sound output to offline before making a fresh core current, roots its file
// manager in dev mode at the test's temporary folder, creates the script host if there is one,
// initialises ADPCM and opens the sound library on device 0.
class SoundGameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Offline output has to be chosen before the library opens, so the mixer is driven only by
        // Pull.
        SetSoundOutputOffline(true);
        core = new CCore();
        CCore::SetCore(core);
        core->SetLog(true);
        OpenLog(nullptr, false, true);
        files = core->GetFileManager();
        files->SetDevMode(true);
        files->SetRootPath(dir.Path().c_str());
        // The scripts, where the test program links them, hear of the sounds' ends.
        if (CScriptHost* scripts = core->GetScriptHost())
        {
            ASSERT_TRUE(scripts->Create(nullptr));
        }
        ASSERT_EQ(Adpcm_Init(ADPCM_VERSION), ADPCM_OK);
        library = &GetSoundLibrary();
        ASSERT_TRUE(library->Initialize(SOUND_LIBRARY_VERSION, 0));
        // The library is static and may still be open from an earlier test; closing it lets Open
        // start from a fresh state.
        if (library->GetDirectSound())
            library->Close();
        // Only the address is passed, as a window handle; being static, it stays valid for as long
        // as the library is open.
        static int window;
        ASSERT_TRUE(library->Open(&window, library->GetDevice(0), SOUND_OPEN_FLAGS_DEFAULT)) << library->GetErrorText();
        // The category factors are static in CSound, so they are reset here and in TearDown to
        // keep one test's factors out of the next.
        for (int c = 0; c < SOUND_CATEGORY_COUNT; ++c)
            SetFactor(c, 1.0f);
        // The capture is cleared so that Logged sees only this test's log lines.
        capture.Clear();
    }

    // TearDown undoes SetUp, ending with offline output turned off once the library is closed.
    void TearDown() override
    {
        if (CScriptHost* scripts = core->GetScriptHost())
            scripts->Destroy();
        CCore::SetCore(nullptr);
        library->Close();
        SetSoundOutputOffline(false);
        for (int c = 0; c < SOUND_CATEGORY_COUNT; ++c)
            SetFactor(c, 1.0f);
    }

    static void SetFactor(int category, float factor)
    {
        switch (category)
        {
        case SOUND_SFX: CSound::SetSfxFactor(factor); break;
        case SOUND_VOICE: CSound::SetVoiceFactor(factor); break;
        case SOUND_AMBIENT: CSound::SetAmbientFactor(factor); break;
        // SOUND_SFX3D and any other category fall to the 3D effects factor.
        default: CSound::SetSfx3dFactor(factor); break;
        }
    }

    // A data file of the loose folder ("Snd\door.wav" -> CMN/CMN/Snd/door.wav).
    std::string DataPath(const std::string& name) const
    {
        std::string path = dir.Path() + "/CMN/CMN/" + name;
        for (char& c : path)
            if (c == '\\')
                c = '/';
        return path;
    }
    void WriteData(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string path = DataPath(name);
        // The parent folders of the data path are created first, so nested names such as
        // Snd\Amb\x.wav work.
        test::MakeDirs(path.substr(0, path.find_last_of('/')));
        test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    }
    void WriteData(const std::string& name, const std::string& text)
    {
        WriteData(name, std::vector<uint8_t>(text.begin(), text.end()));
    }

    // frames sample frames of a sine in every channel (a different pitch each).
    static std::vector<int16_t> Tone(size_t frames, int channels = 1, double amplitude = 12000)
    {
        std::vector<int16_t> pcm(frames * channels);
        for (size_t i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                pcm[i * channels + c] = static_cast<int16_t>(amplitude * std::sin(i * (0.07 + 0.02 * c)));
        return pcm;
    }
    static std::vector<uint8_t> Wav(const std::vector<int16_t>& pcm, int channels = 1, uint32_t rate = 22050)
    {
        return MakeWaveFile(rate, 16, static_cast<uint16_t>(channels), pcm.data(), pcm.size() * 2);
    }
    // Only two channels count as stereo; any other count is encoded as mono.
    static std::vector<uint8_t> Apc(const std::vector<int16_t>& pcm, int channels = 1, int32_t rate = 22050)
    {
        uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2), size = 0;
        Adpcm_GetEncodedSize(bytes, &size, channels == 2);
        std::vector<uint8_t> out(size);
        EXPECT_EQ(Adpcm_Encode(pcm.data(), bytes, out.data(), size, rate, channels == 2), ADPCM_OK);
        // The encoder's buffer is trimmed to the byte count for the frame count, which is
        // pcm.size() / channels.
        out.resize(ApcEncodedBytes(pcm.size() / channels, channels == 2));
        return out;
    }
    // What the APC codec gives back for the samples.
    static std::vector<int16_t> ApcDecoded(const std::vector<int16_t>& pcm, int channels = 1)
    {
        std::vector<uint8_t> apc = Apc(pcm, channels);
        std::vector<int16_t> out(pcm.size());
        EXPECT_EQ(Adpcm_Decode(apc.data(), apc.size(), out.data(), out.size() * 2), ADPCM_OK);
        return out;
    }

    // Mixes the given number of frames from the offline mixer and returns them as interleaved
    // stereo, two samples per frame.
    static std::vector<int16_t> Pull(uint32_t frames)
    {
        std::vector<int16_t> out(2 * frames);
        PullSoundFrames(out.data(), frames);
        return out;
    }
    static double Rms(const std::vector<int16_t>& samples)
    {
        double sum = 0;
        for (int16_t s : samples)
            sum += double(s) * s;
        // An empty vector gives 0 instead of dividing by zero.
        return samples.empty() ? 0 : std::sqrt(sum / samples.size());
    }

    bool Logged(const std::string& line) const { return capture.Text().find(line) != std::string::npos; }

    test::TempDir dir;
    test::DebugCapture capture;
    CCore* core = nullptr;
    CFileManager* files = nullptr;
    CSoundManager* library = nullptr;
};
} // namespace soundtest
