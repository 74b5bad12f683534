// Measuring a hot path against its baseline fairly: both run inside the same benchmark loop,
// one after the other in every iteration, each timed the same way; the median of each is
// taken and their ratio reported as a counter. The benchmark's own time is the kernel's.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace bench
{
template <typename Work>
double Seconds(Work& work)
{
    const auto t0 = std::chrono::steady_clock::now();
    work();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The value that p percent of the samples do not exceed (nearest rank): 90 gives the time that
// nine frames in ten keep to, 100 the worst; 0 for no samples.
inline double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const double rank = std::ceil(p / 100.0 * double(v.size()));
    const size_t index = rank < 1.0 ? 0 : std::min(v.size(), size_t(rank)) - 1;
    return v[index];
}

// Runs kernel and baseline once per iteration; sets the counters "<ratioName>" (median kernel
// time over median baseline time), "kernel_us" and "baseline_us". Register the benchmark with
// UseManualTime().
template <typename Kernel, typename Baseline>
void RunPaired(benchmark::State& state, const std::string& ratioName, Kernel&& kernel, Baseline&& baseline)
{
    std::vector<double> k, b;
    for (auto _ : state)
    {
        const double tk = Seconds(kernel);
        b.push_back(Seconds(baseline));
        k.push_back(tk);
        state.SetIterationTime(tk);
    }
    const double mk = Median(k), mb = Median(b);
    state.counters["kernel_us"] = mk * 1e6;
    state.counters["baseline_us"] = mb * 1e6;
    state.counters[ratioName] = mb > 0 ? mk / mb : 0;
}
} // namespace bench
