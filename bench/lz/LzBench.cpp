// Expanding archive entries: the LZ codec (whole buffer and through the streaming reader in the
// 16 KB pieces an archive handle uses) against zlib's inflate of the same data, both timed in
// the same benchmark loop. The counter "x_inflate" is the expansion's median time over inflate's
// (below 1: faster than inflate). Outputs are checked after the timed loop.
#include "bench/PairedTiming.h"
#include "resources/LzCodec.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// About 1 MB of script-like text with repeats at every distance, plus a run of binary bytes.
const std::vector<unsigned char>& Data()
{
    static std::vector<unsigned char> data = [] {
        static const char* words[] = {"function ", "CScene:AddItem(", "\"Panorama\", ", "local i = 0\r\n",
                                      "end\r\n", "    if nState == 3 then\r\n", "PlaySnd(\"amb_wind\")\r\n",
                                      "Erreur( CCore \\ Create ) ", "0.5, 0.25, 1.0", "-- comment line\r\n"};
        std::vector<unsigned char> out;
        uint32_t x = 99;
        while (out.size() < (1u << 20))
        {
            x = x * 214013u + 2531011u;
            if ((x >> 28) == 0)
                for (int i = 0; i < 64; ++i)
                {
                    x = x * 214013u + 2531011u;
                    out.push_back(static_cast<unsigned char>(x >> 16));
                }
            const char* w = words[(x >> 16) % (sizeof words / sizeof *words)];
            out.insert(out.end(), w, w + std::strlen(w));
        }
        return out;
    }();
    return data;
}

const std::vector<unsigned char>& LzStream()
{
    static std::vector<unsigned char> stream = CLzCodec::Encode(Data().data(), Data().size());
    return stream;
}

const std::vector<unsigned char>& ZlibStream()
{
    static std::vector<unsigned char> stream = [] {
        uLongf size = compressBound(static_cast<uLong>(Data().size()));
        std::vector<unsigned char> out(size);
        compress2(out.data(), &size, Data().data(), static_cast<uLong>(Data().size()), Z_DEFAULT_COMPRESSION);
        out.resize(size);
        return out;
    }();
    return stream;
}

struct Memory
{
    const std::vector<unsigned char>* data;
    size_t offset;
    unsigned char buffer[0x4000];
};

// Copies each piece into a buffer, as the archive stream's fill does from its file.
unsigned char* Fill(int size, void* user, int* got)
{
    auto* m = static_cast<Memory*>(user);
    size_t n = std::min(static_cast<size_t>(size), m->data->size() - m->offset);
    std::memcpy(m->buffer, m->data->data() + m->offset, n);
    m->offset += n;
    *got = static_cast<int>(n);
    return m->buffer;
}

unsigned char* Seek(int position, void* user)
{
    static_cast<Memory*>(user)->offset = static_cast<size_t>(position);
    return static_cast<Memory*>(user)->buffer;
}

// zlib's inflate of the same bytes into out.
void Inflate(std::vector<unsigned char>& out)
{
    uLongf size = static_cast<uLongf>(out.size());
    int r = uncompress(out.data(), &size, ZlibStream().data(), static_cast<uLong>(ZlibStream().size()));
    benchmark::DoNotOptimize(r);
}

void CheckAfterTheLoop(benchmark::State& state, const std::vector<unsigned char>& lz,
                       const std::vector<unsigned char>& zlib)
{
    if (lz != Data())
        state.SkipWithError("LZ expansion differs");
    else if (zlib != Data())
        state.SkipWithError("inflate differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().size()));
}

// The whole entry at once, as an archive's whole-file read does it.
void LzExpandWholeVsInflate(benchmark::State& state)
{
    std::vector<unsigned char> out(Data().size()), inflated(Data().size());
    bench::RunPaired(
        state, "x_inflate",
        [&] {
            int64_t n = CLzCodec::DecodeBuffer(LzStream().data(), LzStream().size(), out.data(), out.size());
            benchmark::DoNotOptimize(n);
        },
        [&] { Inflate(inflated); });
    CheckAfterTheLoop(state, out, inflated);
    state.counters["lz_size"] = static_cast<double>(LzStream().size()) / static_cast<double>(Data().size());
    state.counters["zlib_size"] = static_cast<double>(ZlibStream().size()) / static_cast<double>(Data().size());
}

// Through the streaming reader in the 16 KB pieces an archive handle reads.
void LzExpandStreamingVsInflate(benchmark::State& state)
{
    std::vector<unsigned char> out(Data().size()), inflated(Data().size());
    bench::RunPaired(
        state, "x_inflate",
        [&] {
            Memory m{&LzStream(), 0, {}};
            CLzCodec codec;
            codec.Init(LZ_INTERFACE_VERSION);
            codec.SetIO(Fill, Seek, sizeof m.buffer, &m);
            codec.Begin(1);
            for (size_t at = 0; at < out.size(); at += 0x4000)
                codec.Read(out.data() + at, std::min<size_t>(0x4000, out.size() - at));
            codec.End();
            benchmark::DoNotOptimize(out.data());
        },
        [&] { Inflate(inflated); });
    CheckAfterTheLoop(state, out, inflated);
}

// Compressing, against zlib's default level.
void LzCompressVsDeflate(benchmark::State& state)
{
    std::vector<unsigned char> deflated(compressBound(static_cast<uLong>(Data().size())));
    bench::RunPaired(
        state, "x_deflate", [&] { benchmark::DoNotOptimize(CLzCodec::Encode(Data().data(), Data().size())); },
        [&] {
            uLongf size = static_cast<uLongf>(deflated.size());
            int r = compress2(deflated.data(), &size, Data().data(), static_cast<uLong>(Data().size()),
                              Z_DEFAULT_COMPRESSION);
            benchmark::DoNotOptimize(r);
        });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().size()));
}
} // namespace

BENCHMARK(LzExpandWholeVsInflate)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LzExpandStreamingVsInflate)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LzCompressVsDeflate)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
