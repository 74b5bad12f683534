// ConvertPixels on a 1024 x 768 picture in each form the processor allows, against a plain copy
// of the source picture's bytes timed in the same loop. Each benchmark is named for its
// conversion and form; the counter "x_memcpy" is the conversion's median time over the copy's.
// The converted picture is checked against the portable form's after the timed loop.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/PairedTiming.h"
#include "display/Blit.h"
#include "platform/cpu/Simd.h"

namespace
{
constexpr uint32_t kWidth = 1024, kHeight = 768;

void Fill(CSurface& s)
{
    const size_t bytes = size_t(kWidth) * kHeight * s.BytesPerPixel();
    uint32_t x = 12345;
    for (size_t i = 0; i < bytes; ++i)
    {
        x = x * 1103515245u + 12345u;
        s.pixels[i] = uint8_t(x >> 16);
    }
}

std::vector<uint8_t> Bytes(const CSurface& s)
{
    return std::vector<uint8_t>(s.pixels, s.pixels + size_t(kWidth) * kHeight * s.BytesPerPixel());
}

void Convert(benchmark::State& state, uint32_t from, uint32_t to, uint32_t level)
{
    CMemorySurface src(kWidth, kHeight, CPixelFormat::FromId(from));
    CMemorySurface dst(kWidth, kHeight, CPixelFormat::FromId(to));
    Fill(src);
    std::vector<uint8_t> expected;
    {
        CSimdFeatureScope portable(0);
        ConvertPixels(dst, src, nullptr, false, 0);
        expected = Bytes(dst);
        std::memset(dst.pixels, 0, expected.size());
    }
    const size_t sourceBytes = size_t(kWidth) * kHeight * src.BytesPerPixel();
    std::vector<uint8_t> copy(sourceBytes);

    CSimdFeatureScope scope(level);
    bench::RunPaired(
        state, "x_memcpy",
        [&] {
            ConvertPixels(dst, src, nullptr, false, 0);
            benchmark::DoNotOptimize(dst.pixels);
        },
        [&] {
            std::memcpy(copy.data(), src.pixels, sourceBytes);
            benchmark::DoNotOptimize(copy.data());
        });
    if (Bytes(dst) != expected)
        state.SkipWithError("the conversion differs from the portable form's");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sourceBytes));
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

struct Pair
{
    const char* name;
    uint32_t from, to;
};
const Pair kPairs[] = {
    {"R8G8B8->X8R8G8B8", PF_R8G8B8, PF_X8R8G8B8},
    {"R8G8B8->R5G6B5", PF_R8G8B8, PF_R5G6B5},
    {"R5G6B5->X8R8G8B8", PF_R5G6B5, PF_X8R8G8B8},
    {"X8R8G8B8->R5G6B5", PF_X8R8G8B8, PF_R5G6B5},
};
} // namespace

int main(int argc, char** argv)
{
    for (const Pair& pair : kPairs)
        for (uint32_t level : kSimdLevels)
        {
            if ((GetProcessorSimdFeatures() & level) != level)
                continue;
            const std::string name = std::string("ConvertPixels/") + pair.name + "/" + SimdLevelName(level);
            benchmark::RegisterBenchmark(name.c_str(), Convert, pair.from, pair.to, level)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
