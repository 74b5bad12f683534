// Finding the element boxes that meet a query box among 10,000: the collision tree (its candidates, each
// then tested against its own box) against a linear scan of every box, on the same boxes and queries.
#include "math3d/CollisionTree.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr size_t kBoxes = 10000;
constexpr size_t kQueries = 1000;

struct Scene
{
    std::vector<CBoundingBox> boxes;
    std::vector<CBoundingBox> queries;
};

// Boxes of 0.5 to 4 units scattered through a cube of 200 units; queries of about a character's size.
CBoundingBox RandomBox(uint32_t& x, float spread, float size)
{
    // A linear congruential step; its top 24 bits over 2^24 give a fraction in [0, 1), so lo =
    // -100, hi = 100 yields a coordinate between -100 and 100.
    auto next = [&x](float lo, float hi) {
        x = x * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(x >> 8) / 16777216.0f;
    };
    const C3DVector c(next(-spread, spread), next(-spread, spread), next(-spread, spread));
    // Half-extents from 0.25 to size, so with size 2 a box's sides run from 0.5 to 4 units, and
    // with size 5 a query's reach 10.
    const C3DVector e(next(0.25f, size), next(0.25f, size), next(0.25f, size));
    return CBoundingBox(C3DVector(c.x - e.x, c.y - e.y, c.z - e.z), C3DVector(c.x + e.x, c.y + e.y, c.z + e.z));
}

const Scene& TheScene()
{
    // Built once, on the first call, from the fixed seed, so every benchmark and every run sees
    // the same boxes; the queries come from the same generator after the boxes.
    static const Scene scene = [] {
        Scene s;
        uint32_t x = 2024;
        for (size_t i = 0; i < kBoxes; ++i)
            s.boxes.push_back(RandomBox(x, 100.0f, 2.0f));
        for (size_t i = 0; i < kQueries; ++i)
            s.queries.push_back(RandomBox(x, 100.0f, 5.0f));
        return s;
    }();
    return scene;
}

void BM_TreeQuery(benchmark::State& state)
{
    const Scene& s = TheScene();
    CCollisionNode* root = nullptr;
    // The last argument is the benchmark's argument, 1 or 4 as registered below.
    BuildBoxTree(s.boxes.data(), static_cast<uint32_t>(s.boxes.size()), root, static_cast<uint32_t>(state.range(0)));
    std::vector<uint16_t> candidates;
    size_t found = 0;
    for (auto _ : state)
        for (const CBoundingBox& query : s.queries)
        {
            // The vector is reused across queries to keep allocation out of the loop; clearing it
            // leaves only this query's candidates.
            candidates.clear();
            FindLeafElements(root, query, candidates);
            // The tree only narrows the set; the exact box test decides each hit.
            for (uint16_t i : candidates)
                found += BoundingBoxesMeet(s.boxes[i], query);
        }
    benchmark::DoNotOptimize(found);
    // Items are queries, so the rate compares directly with the linear scan's.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kQueries));
    delete root;
}

void BM_LinearScanBaseline(benchmark::State& state)
{
    const Scene& s = TheScene();
    size_t found = 0;
    for (auto _ : state)
        for (const CBoundingBox& query : s.queries)
            for (const CBoundingBox& box : s.boxes)
                found += BoundingBoxesMeet(box, query);
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kQueries));
}

void BM_TreeBuild(benchmark::State& state)
{
    const Scene& s = TheScene();
    for (auto _ : state)
    {
        CCollisionNode* root = nullptr;
        BuildBoxTree(s.boxes.data(), static_cast<uint32_t>(s.boxes.size()), root, 1);
        benchmark::DoNotOptimize(root);
        delete root;
    }
}

void BM_TreeRefit(benchmark::State& state)
{
    // A copy, because the loop moves the boxes and the shared scene must stay as built for the
    // other benchmarks.
    Scene s = TheScene();
    CCollisionNode* root = nullptr;
    BuildBoxTree(s.boxes.data(), static_cast<uint32_t>(s.boxes.size()), root, 1);
    float shift = 0.0f;
    for (auto _ : state)
    {
        // The shift alternates 0.5 and 0, moving m_Max.x by +0.25 then -0.25, so the boxes swing
        // back and forth and never drift.
        shift = shift == 0.0f ? 0.5f : 0.0f;
        for (CBoundingBox& b : s.boxes)
            b.m_Max.x += shift - 0.25f;
        benchmark::DoNotOptimize(RefitCollisionTree(s.boxes.data(), root));
    }
    delete root;
}
} // namespace

BENCHMARK(BM_TreeQuery)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinearScanBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeRefit)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
