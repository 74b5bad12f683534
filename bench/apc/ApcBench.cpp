// Decoding APC sound: ten seconds of 22050 Hz stereo music-like sound, decoded by the one-call
// decoder and by the stream decoder in the sound library's 8192-byte refill parts, against a
// plain copy of the same decoded bytes in the same run. Each reports how many times faster than
// real time it runs ("x_realtime"); the goal is above 500.
#include "sound/apc/Adpcm.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t RATE = 22050;
constexpr uint32_t FRAMES = RATE * 10;
constexpr double SECONDS = static_cast<double>(FRAMES) / RATE;

const std::vector<uint8_t>& Apc()
{
    static std::vector<uint8_t> apc = [] {
        Adpcm_Init(ADPCM_VERSION);
        std::vector<int16_t> pcm(2 * FRAMES);
        for (uint32_t i = 0; i < FRAMES; ++i)
        {
            double t = static_cast<double>(i) / RATE;
            pcm[2 * i] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 220 * t) + 4000 * std::sin(2 * M_PI * 1375 * t));
            pcm[2 * i + 1] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 330 * t) + 3000 * std::sin(2 * M_PI * 2750 * t));
        }
        uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2), size = 0;
        Adpcm_GetEncodedSize(bytes, &size, 1);
        std::vector<uint8_t> out(size);
        Adpcm_Encode(pcm.data(), bytes, out.data(), size, RATE, 1);
        return out;
    }();
    return apc;
}

void Report(benchmark::State& state)
{
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * SECONDS, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FRAMES * 4);
}

void DecodeWhole(benchmark::State& state)
{
    const std::vector<uint8_t>& apc = Apc();
    std::vector<int16_t> pcm(2 * FRAMES);
    for (auto _ : state)
    {
        Adpcm_Decode(apc.data(), apc.size(), pcm.data(), pcm.size() * 2);
        benchmark::DoNotOptimize(pcm.data());
    }
    Report(state);
}

void DecodeStreamParts(benchmark::State& state)
{
    const std::vector<uint8_t>& apc = Apc();
    std::vector<int16_t> part(8192 / 2);
    for (auto _ : state)
    {
        AdpcmStream s{};
        Adpcm_OpenStream(apc.data(), &s);
        while (s.samplesLeft > 0)
        {
            int16_t* cursor = part.data();
            int32_t shortfall = 0;
            Adpcm_DecodeStream(&cursor, &s, 8192 / 4, &shortfall);
            benchmark::DoNotOptimize(part.data());
        }
    }
    Report(state);
}

// The baseline: the decoded bytes copied as they are.
void PlainCopy(benchmark::State& state)
{
    const std::vector<uint8_t>& apc = Apc();
    std::vector<int16_t> decoded(2 * FRAMES), copy(2 * FRAMES);
    Adpcm_Decode(apc.data(), apc.size(), decoded.data(), decoded.size() * 2);
    for (auto _ : state)
    {
        std::memcpy(copy.data(), decoded.data(), copy.size() * 2);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}
} // namespace

BENCHMARK(DecodeWhole)->Name("ApcDecode/Whole");
BENCHMARK(DecodeStreamParts)->Name("ApcDecode/StreamParts8192");
BENCHMARK(PlainCopy)->Name("ApcDecode/PlainCopyBaseline");
BENCHMARK_MAIN();
