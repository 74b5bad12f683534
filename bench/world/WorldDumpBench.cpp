// world-dump's node lines over long parent chains: one chain of 200,000 nodes (each the child of
// the one before) against sixteen chains of 12,500 nodes, the same 200,000 lines. Naming each
// node's parent by a scan of the list costs the long chain sixteen times the short ones; a
// listing linear in its length keeps "x_short_chains" near 1.
#include "../PairedTiming.h"

#include "math3d/Frame.h"
#include "render3d/direct3d/World3D.h"
#include "tools/datatool/WorldNodes.h"

#include <benchmark/benchmark.h>

#include <list>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace
{
constexpr size_t kNodes = 200000;
constexpr size_t kShortChains = 16;

// Counts the characters written, keeps none.
class CountingBuffer : public std::streambuf
{
public:
    size_t count = 0;

protected:
    int_type overflow(int_type c) override
    {
        ++count;
        return c;
    }
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        count += static_cast<size_t>(n);
        return n;
    }
};

std::unique_ptr<std::list<CRenderNode>> MakeChain(size_t length)
{
    auto nodes = std::make_unique<std::list<CRenderNode>>();
    CFrame* parent = RootFrame;
    for (size_t i = 0; i < length; ++i)
    {
        nodes->emplace_back(nullptr, parent, "N" + std::to_string(i), C3DMatrix(), C3DVector(0.0f, 1.0f, 0.0f), 1.0f,
                            0u);
        parent = &nodes->back().m_Frame;
    }
    return nodes;
}

const std::string& NoMesh(const CMesh*)
{
    static const std::string none = "-";
    return none;
}

void BM_WorldDumpNodes(benchmark::State& state)
{
    static const auto longChain = MakeChain(kNodes);
    static const auto shortChains = [] {
        std::vector<std::unique_ptr<std::list<CRenderNode>>> chains;
        for (size_t i = 0; i < kShortChains; ++i)
            chains.push_back(MakeChain(kNodes / kShortChains));
        return chains;
    }();
    CountingBuffer buffer;
    std::ostream out(&buffer);
    bench::RunPaired(
        state, "x_short_chains", [&] { datatool::PrintNodes(out, "node", *longChain, NoMesh); },
        [&] {
            for (const auto& chain : shortChains)
                datatool::PrintNodes(out, "node", *chain, NoMesh);
        });
    benchmark::DoNotOptimize(buffer.count);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kNodes));
}
BENCHMARK(BM_WorldDumpNodes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

BENCHMARK_MAIN();
