/*
 * Tests the SIMD feature mask and the named levels. GetProcessorSimdFeatures gives what the
 * processor has. GetSimdFeatures gives that set narrowed by the mask of the innermost live
 * CSimdFeatureScope, and each scope puts back the previous mask when it ends, nested scopes
 * included.
 */
#include "platform/cpu/Simd.h"

#include "support/SimdLevels.h"

#include <gtest/gtest.h>

TEST(Simd, MaskLimitsTheSetsAndScopesRestoreIt)
{
    const uint32_t all = GetProcessorSimdFeatures();
    EXPECT_NE(all & SIMD_SSE2, 0u) << "SSE2 is part of x86-64";
    EXPECT_EQ(GetSimdFeatures(), all);
    {
        CSimdFeatureScope portable(0);
        EXPECT_EQ(GetSimdFeatures(), 0u);
        {
            CSimdFeatureScope sse2(SIMD_SSE2 | SIMD_AVX2);
            // The result is the intersection with the processor's sets: on a processor without
            // AVX2 only SSE2 remains.
            EXPECT_EQ(GetSimdFeatures(), all & (SIMD_SSE2 | SIMD_AVX2));
        }
        EXPECT_EQ(GetSimdFeatures(), 0u);
    }
    EXPECT_EQ(GetSimdFeatures(), all);
    // A mask never adds a set the processor lacks.
    CSimdFeatureScope everything(~0u);
    EXPECT_EQ(GetSimdFeatures(), all);
}

TEST(Simd, LevelsBuildOnEachOtherAndAreNamedByTheirHighestSet)
{
    const std::vector<uint32_t> levels = test::AvailableSimdLevels();
    // The list starts with the portable level, zero, and needs at least one level after it.
    ASSERT_GE(levels.size(), 2u);
    EXPECT_EQ(levels.front(), 0u);
    for (size_t i = 1; i < levels.size(); ++i)
        EXPECT_EQ(levels[i] & levels[i - 1], levels[i - 1]);
    EXPECT_STREQ(SimdLevelName(0), "portable");
    EXPECT_STREQ(SimdLevelName(kSimdLevels[1]), "sse2");
    EXPECT_STREQ(SimdLevelName(kSimdLevels[2]), "ssse3");
    EXPECT_STREQ(SimdLevelName(kSimdLevels[3]), "sse4.1");
    EXPECT_STREQ(SimdLevelName(kSimdLevels[4]), "avx2");
}
