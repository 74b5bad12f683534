// The vector instruction sets that our own hot paths (pixel conversion, the CPU Direct3D
// device) choose from at run time. Each hot path has a portable form in plain C++ and forms for
// these sets that give the same results; it asks GetSimdFeatures() which it may use. Tests limit
// the answer with SetSimdFeatureMask to run every form on one machine and compare it with the
// portable one.
#pragma once
#include <cstdint>

enum SimdFeature : uint32_t
{
    SIMD_SSE2 = 1u << 0,
    SIMD_SSSE3 = 1u << 1,
    SIMD_SSE41 = 1u << 2,
    SIMD_AVX2 = 1u << 3, // with the operating system saving the 256-bit registers
};

// The sets in the order each builds on the previous: the masks of the forms a hot path can take,
// from the portable one (0) to all of them.
constexpr uint32_t kSimdLevels[] = {
    0,
    SIMD_SSE2,
    SIMD_SSE2 | SIMD_SSSE3,
    SIMD_SSE2 | SIMD_SSSE3 | SIMD_SSE41,
    SIMD_SSE2 | SIMD_SSSE3 | SIMD_SSE41 | SIMD_AVX2,
};

// The sets the processor has (detected once), limited by the mask.
uint32_t GetSimdFeatures();
// The sets the processor has, whatever the mask.
uint32_t GetProcessorSimdFeatures();
// Limits what GetSimdFeatures answers (0: the portable forms only; ~0u: everything the processor
// has, the default); answers the previous mask.
uint32_t SetSimdFeatureMask(uint32_t mask);
// "portable", "sse2", "ssse3", "sse4.1" or "avx2": the highest set of a mask.
const char* SimdLevelName(uint32_t features);

// Limits the sets for the life of the object (tests and benchmarks).
class CSimdFeatureScope
{
public:
    explicit CSimdFeatureScope(uint32_t mask) : m_Previous(SetSimdFeatureMask(mask)) {}
    ~CSimdFeatureScope() { SetSimdFeatureMask(m_Previous); }
    CSimdFeatureScope(const CSimdFeatureScope&) = delete;
    CSimdFeatureScope& operator=(const CSimdFeatureScope&) = delete;

private:
    uint32_t m_Previous;
};
