// ConvertPixels on a 1024 x 768 picture, each conversion next to a plain copy of the same
// number of bytes (the source picture's size) in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "display/Blit.h"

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

void Convert(benchmark::State& state, uint32_t from, uint32_t to)
{
    CMemorySurface src(kWidth, kHeight, CPixelFormat::FromId(from));
    CMemorySurface dst(kWidth, kHeight, CPixelFormat::FromId(to));
    Fill(src);
    for (auto _ : state)
    {
        ConvertPixels(dst, src, nullptr, false, 0);
        benchmark::DoNotOptimize(dst.pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * src.BytesPerPixel());
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

// The baseline: a plain copy of the source picture's bytes.
void Copy(benchmark::State& state, uint32_t bytesPerPixel)
{
    const size_t bytes = size_t(kWidth) * kHeight * bytesPerPixel;
    std::vector<uint8_t> src(bytes, 0x5A), dst(bytes);
    for (auto _ : state)
    {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

void BM_Convert24To32(benchmark::State& s) { Convert(s, PF_R8G8B8, PF_X8R8G8B8); }
void BM_Copy24To32Baseline(benchmark::State& s) { Copy(s, 3); }
void BM_Convert24To565(benchmark::State& s) { Convert(s, PF_R8G8B8, PF_R5G6B5); }
void BM_Copy24To565Baseline(benchmark::State& s) { Copy(s, 3); }
void BM_Convert565To32(benchmark::State& s) { Convert(s, PF_R5G6B5, PF_X8R8G8B8); }
void BM_Copy565To32Baseline(benchmark::State& s) { Copy(s, 2); }
void BM_Convert32To565(benchmark::State& s) { Convert(s, PF_X8R8G8B8, PF_R5G6B5); }
void BM_Copy32To565Baseline(benchmark::State& s) { Copy(s, 4); }
} // namespace

BENCHMARK(BM_Convert24To32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Copy24To32Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Convert24To565)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Copy24To565Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Convert565To32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Copy565To32Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Convert32To565)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Copy32To565Baseline)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
