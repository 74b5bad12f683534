// Mixing 32 voices of 22050 Hz 16-bit stereo, each with its volume, pan and a rate of its own
// (so every voice is resampled), into the primary format through the DirectSound-shaped
// buffers and the software mixer, against a plain saturated sum of the same samples in the same
// run. Both report how many times faster than real time they run ("x_realtime"). The mixer runs
// its fastest form for this processor (SoftMixer.h: portable, or SSE4.1 for 16-bit stereo).
#include "platform/sound/DirectSound.h"
#include "platform/sound/SoftMixer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int VOICES = 32;
constexpr uint32_t SOURCE_FRAMES = 22050 * 2; // two seconds of each voice
constexpr uint32_t BLOCK = 512;               // the audio callback's period

std::vector<int16_t> VoiceSamples(int voice)
{
    std::vector<int16_t> s(2 * SOURCE_FRAMES);
    for (uint32_t i = 0; i < SOURCE_FRAMES; ++i)
    {
        double t = i / 22050.0;
        s[2 * i] = static_cast<int16_t>(3000 * std::sin(2 * M_PI * (200 + 37 * voice) * t));
        s[2 * i + 1] = static_cast<int16_t>(3000 * std::sin(2 * M_PI * (300 + 29 * voice) * t));
    }
    return s;
}

void MixerPull(benchmark::State& state)
{
    SetSoundOutputOffline(true);
    static int window;
    IDirectSound* ds = nullptr;
    DirectSoundCreate(nullptr, &ds, nullptr);
    ds->SetCooperativeLevel(&window, DSSCL_PRIORITY);
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 22050, 22050 * 4, 4, 16, 0};
    std::vector<IDirectSoundBuffer*> buffers;
    for (int v = 0; v < VOICES; ++v)
    {
        DSBUFFERDESC desc{DSBUFFERDESC_SIZE, DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY,
                          SOURCE_FRAMES * 4, 0, &f, {}};
        IDirectSoundBuffer* b = nullptr;
        ds->CreateSoundBuffer(&desc, &b, nullptr);
        std::vector<int16_t> samples = VoiceSamples(v);
        void *p1, *p2;
        DWORD n1, n2;
        b->Lock(0, SOURCE_FRAMES * 4, &p1, &n1, &p2, &n2, 0);
        std::memcpy(p1, samples.data(), n1);
        b->Unlock(p1, n1, p2, n2);
        b->SetVolume(-100 * (v % 10));
        b->SetPan(-3000 + 200 * v);
        b->SetFrequency(20000 + 150 * v); // never the output rate: every voice resamples
        b->Play(0, 0, DSBPLAY_LOOPING);
        buffers.push_back(b);
    }
    std::vector<int16_t> out(2 * BLOCK);
    for (auto _ : state)
    {
        PullSoundFrames(out.data(), BLOCK);
        benchmark::DoNotOptimize(out.data());
    }
    for (IDirectSoundBuffer* b : buffers)
        b->Release();
    ds->Release();
    SetSoundOutputOffline(false);
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * BLOCK / 22050.0, benchmark::Counter::kIsRate);
}

// The voice routine of one form on the same voices, without the buffers around it.
void VoiceForm(benchmark::State& state, MixForm form)
{
    if (!IsMixFormAvailable(form))
    {
        state.SkipWithError("form not available on this processor");
        return;
    }
    std::vector<std::vector<int16_t>> voices;
    std::vector<MixVoiceRun> runs;
    for (int v = 0; v < VOICES; ++v)
        voices.push_back(VoiceSamples(v));
    for (int v = 0; v < VOICES; ++v)
    {
        MixVoiceRun run;
        run.data = reinterpret_cast<const uint8_t*>(voices[v].data());
        run.frames = SOURCE_FRAMES;
        run.after = run.data;
        run.step = MixStep(20000 + 150 * v);
        GainsFromVolumePan(-100 * (v % 10), -3000 + 200 * v, &run.gainLeft, &run.gainRight);
        runs.push_back(run);
    }
    MixVoiceRoutine mix = GetMixVoiceRoutineForm(16, 2, form);
    std::vector<int32_t> acc(2 * BLOCK);
    std::vector<int16_t> out(2 * BLOCK);
    for (auto _ : state)
    {
        std::fill(acc.begin(), acc.end(), 0);
        for (MixVoiceRun& run : runs)
            for (uint32_t done = 0; done < BLOCK;)
            {
                done += mix(acc.data() + 2 * done, BLOCK - done, run);
                run.position %= static_cast<uint64_t>(SOURCE_FRAMES) << 32;
            }
        ResolveMix(acc.data(), out.data(), BLOCK, MIX_UNITY_GAIN);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * BLOCK / 22050.0, benchmark::Counter::kIsRate);
}

// The baseline: the same 32 voices summed sample by sample at their own rate, saturated.
void PlainSum(benchmark::State& state)
{
    std::vector<std::vector<int16_t>> voices;
    for (int v = 0; v < VOICES; ++v)
        voices.push_back(VoiceSamples(v));
    std::vector<int32_t> acc(2 * BLOCK);
    std::vector<int16_t> out(2 * BLOCK);
    uint32_t at = 0;
    for (auto _ : state)
    {
        std::fill(acc.begin(), acc.end(), 0);
        for (const std::vector<int16_t>& v : voices)
        {
            const int16_t* s = v.data() + 2 * at;
            for (uint32_t i = 0; i < 2 * BLOCK; ++i)
                acc[i] += s[i];
        }
        for (uint32_t i = 0; i < 2 * BLOCK; ++i)
            out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
        at = (at + BLOCK) % (SOURCE_FRAMES - BLOCK);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * BLOCK / 22050.0, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(MixerPull)->Name("Mix32Voices/VolumePanResample");
BENCHMARK(PlainSum)->Name("Mix32Voices/PlainSumBaseline");
BENCHMARK_CAPTURE(VoiceForm, portable, MixForm::Portable)->Name("Mix32Voices/PortableForm");
BENCHMARK_CAPTURE(VoiceForm, sse41, MixForm::Sse41)->Name("Mix32Voices/Sse41Form");
BENCHMARK_MAIN();
