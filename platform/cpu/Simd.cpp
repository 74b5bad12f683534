/*
 * Detects once which vector sets the processor has, and lets a shared mask narrow what callers are
 * told. Detect reads CPUID leaves 1 and 7 and, for AVX2, XCR0. It then cuts the result to a prefix
 * of the chain SSE2, SSSE3, SSE4.1, AVX2, so a set is reported only together with every set below
 * it. GetProcessorSimdFeatures caches that answer in a function-local static. GetSimdFeatures ANDs
 * it with g_mask, which starts as all ones and is swapped by SetSimdFeatureMask.
 */
#include "platform/cpu/Simd.h"

#include <atomic>
#include <cpuid.h>

namespace
{
// Read with relaxed ordering; SetSimdFeatureMask's exchange hands back the old mask so a scope can
// restore it.
std::atomic<uint32_t> g_mask{~0u};

// The register state the operating system saves on a task switch (XCR0).
uint64_t ReadXcr0()
{
    uint32_t eax = 0, edx = 0;
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (static_cast<uint64_t>(edx) << 32) | eax;
}

uint32_t Detect()
{
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return 0;
    uint32_t features = 0;
    if (edx & (1u << 26))
        features |= SIMD_SSE2;
    if (ecx & (1u << 9))
        features |= SIMD_SSSE3;
    if (ecx & (1u << 19))
        features |= SIMD_SSE41;
    // The && chain executes xgetbv only after both ECX bits 27 and 28 are seen set; XCR0 must then
    // have bits 1 and 2 set.
    const bool osSavesYmm = (ecx & (1u << 27)) && (ecx & (1u << 28)) && (ReadXcr0() & 6) == 6;
    uint32_t a7 = 0, b7 = 0, c7 = 0, d7 = 0;
    if (osSavesYmm && __get_cpuid_count(7, 0, &a7, &b7, &c7, &d7) && (b7 & (1u << 5)))
        features |= SIMD_AVX2;
    // Each set is used only with the ones below it.
    if (!(features & SIMD_SSE2))
        return 0;
    if (!(features & SIMD_SSSE3))
        return SIMD_SSE2;
    if (!(features & SIMD_SSE41))
        return SIMD_SSE2 | SIMD_SSSE3;
    return features;
}
} // namespace

uint32_t GetProcessorSimdFeatures()
{
    // A function-local static, so Detect runs once even when the first calls come from several
    // threads.
    static const uint32_t features = Detect();
    return features;
}

uint32_t GetSimdFeatures()
{
    return GetProcessorSimdFeatures() & g_mask.load(std::memory_order_relaxed);
}

uint32_t SetSimdFeatureMask(uint32_t mask)
{
    return g_mask.exchange(mask);
}

const char* SimdLevelName(uint32_t features)
{
    if (features & SIMD_AVX2)
        return "avx2";
    if (features & SIMD_SSE41)
        return "sse4.1";
    if (features & SIMD_SSSE3)
        return "ssse3";
    if (features & SIMD_SSE2)
        return "sse2";
    return "portable";
}
