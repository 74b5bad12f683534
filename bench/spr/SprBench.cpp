// Spr_Aff and Spr_AffTrs of a 256 x 256 frame with holes (a transparent disc in every 32 x 32
// block, a quarter of the pixels blended) into 16- and 32-bit targets, each next to a plain copy
// of the same number of target pixels in the same run.
#include "platform/spr/Spr.h"
#include "platform/spr/SprWriter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// Side of the square frame and of the target, in pixels: 256 x 256 gives 65,536 pixels a draw.
constexpr int32_t kSize = 256;
// The written sheet, built once by LoadSheet; Open and Read serve it to the sprite library from
// g_position.
std::vector<uint8_t> g_file;
size_t g_position = 0;

// Each open rewinds to the start whatever the name, so every Spr_Load reads the whole sheet again.
intptr_t Open(const char*, void*)
{
    g_position = 0;
    return 1;
}
uint32_t Read(intptr_t, void* buffer, uint32_t count, void*)
{
    // A count of zero, or one past the end, reads what is left: with 1,000 bytes at position 900,
    // a count of 200 copies 100.
    const size_t left = g_file.size() - g_position;
    const size_t n = count == 0 || count > left ? left : count;
    std::memcpy(buffer, g_file.data() + g_position, n);
    g_position += n;
    return uint32_t(n);
}
void Close(intptr_t, void*) {}

// The sheet, loaded for a screen of the given layout.
std::vector<uint8_t> LoadSheet(const uint8_t* layout)
{
    // Only the first call builds and writes the sheet; later calls reuse its bytes.
    if (g_file.empty())
    {
        std::vector<spr::SheetFrameSource> frames(1);
        spr::Picture& p = frames[0].picture;
        p.width = p.height = kSize;
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
            {
                // Offset from the centre of the pixel's 32 x 32 block: x = 20, y = 16 gives dx =
                // 4, dy = 0.
                const int32_t dx = x % 32 - 16, dy = y % 32 - 16;
                const uint32_t colour = uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t(x ^ y);
                // Inside radius 10 (16 < 100 above) alpha is zero; elsewhere one diagonal band in
                // four, by 8-pixel steps, is half alpha and the rest opaque.
                const uint32_t alpha = dx * dx + dy * dy < 100 ? 0u : (x / 8 + y / 8) % 4 == 0 ? 0x80u : 0xFFu;
                p.pixels.push_back(alpha << 24 | (colour & 0xFFFFFF));
            }
        g_file = spr::WriteSheet(frames);
    }
    // Init comes before the file callbacks are set and before Spr_Load.
    Spr_Init(SPR_LIBRARY_VERSION, layout, 0);
    Spr_FileFonction(Open, Read, Close, nullptr);
    std::vector<uint8_t> block(g_file.size());
    // A failed load leaves an empty block, which Draw reports as an error.
    if (Spr_Load("bench", block.data()) != SPR_OK)
        block.clear();
    return block;
}

const uint8_t k565[7] = {0, 11, 3, 5, 2, 0, 3};
const uint8_t k8888[7] = {2, 16, 0, 8, 0, 0, 0};

template <typename Pixel>
void Draw(benchmark::State& state, const uint8_t* layout, int32_t level)
{
    std::vector<uint8_t> sheet = LoadSheet(layout);
    if (sheet.empty())
    {
        state.SkipWithError("the sheet did not load");
        return;
    }
    std::vector<Pixel> target(size_t(kSize) * kSize, Pixel(0x1234));
    const SprTarget t{target.data(), kSize, 0, kSize, 0, kSize};
    for (auto _ : state)
    {
        // A negative level draws with Spr_Aff; any other goes to Spr_AffTrs as its level, 15 in
        // the benchmarks below.
        if (level < 0)
            Spr_Aff(sheet.data(), &t, 0, 0, 0);
        else
            Spr_AffTrs(sheet.data(), &t, 0, 0, 0, level);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize);
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * int64_t(sizeof(Pixel)));
}

// The baseline: a plain copy of as many target pixels.
template <typename Pixel>
void Copy(benchmark::State& state)
{
    // The same number and size of pixels as Draw's target, for a fair per-pixel comparison.
    std::vector<Pixel> source(size_t(kSize) * kSize, Pixel(0x5A5A)), target(size_t(kSize) * kSize);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), target.size() * sizeof(Pixel));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize);
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * int64_t(sizeof(Pixel)));
}

void BM_SprAff565(benchmark::State& s) { Draw<uint16_t>(s, k565, -1); }
void BM_SprAffTrs565(benchmark::State& s) { Draw<uint16_t>(s, k565, 15); }
void BM_Copy565Baseline(benchmark::State& s) { Copy<uint16_t>(s); }
void BM_SprAff8888(benchmark::State& s) { Draw<uint32_t>(s, k8888, -1); }
void BM_SprAffTrs8888(benchmark::State& s) { Draw<uint32_t>(s, k8888, 15); }
void BM_Copy8888Baseline(benchmark::State& s) { Copy<uint32_t>(s); }
} // namespace

BENCHMARK(BM_SprAff565);
BENCHMARK(BM_SprAffTrs565);
BENCHMARK(BM_Copy565Baseline);
BENCHMARK(BM_SprAff8888);
BENCHMARK(BM_SprAffTrs8888);
BENCHMARK(BM_Copy8888Baseline);
BENCHMARK_MAIN();
