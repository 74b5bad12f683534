/*
 * Checks that a processor override changes what the cpuid leaves report: the vendor string split
 * over ebx, edx and ecx of leaf 0, eax of leaf 1 and edx of leaf 0x80000001. Clearing the override
 * with a null pointer brings back the real processor.
 */
#include "platform/cpu/Cpuid.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Cpuid, OverridePresentsAnotherProcessor)
{
    CpuOverride k6;
    k6.vendor = "AuthenticAMD";
    k6.signature = 0x58C;
    k6.features = 0x008021BF;
    k6.extendedFeatures = 0x808029BF;
    SetCpuOverride(&k6);
    CpuidRegisters r = Cpuid(0);
    // Thirteen bytes, zeroed, so the twelve vendor characters end in a terminator for
    // EXPECT_STREQ.
    char vendor[13] = {};
    std::memcpy(vendor, &r.ebx, 4);
    std::memcpy(vendor + 4, &r.edx, 4);
    std::memcpy(vendor + 8, &r.ecx, 4);
    EXPECT_STREQ(vendor, "AuthenticAMD");
    EXPECT_EQ(Cpuid(1).eax, 0x58Cu);
    EXPECT_EQ(Cpuid(0x80000001u).edx, 0x808029BFu);
    SetCpuOverride(nullptr);
    EXPECT_TRUE(CpuHasCpuid());
    // The real processor of an x86-64 machine has SSE2 (bit 26 of leaf 1).
    EXPECT_NE(Cpuid(1).edx & (1u << 26), 0u);
}
