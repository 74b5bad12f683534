/*
 * Drives processor detection through an override that supplies the vendor string, signature and
 * feature words, then checks the kind number, feature mask and name it produces. Detection runs
 * only once, so each case clears that guard first. Each case also removes the override afterwards,
 * so later code sees the real processor. The cases cover Intel families, AMD, Cyrix, an unknown
 * vendor, a processor without CPUID, and the timed speed measurement.
 */
#include "core/Cpu.h"
#include "platform/cpu/Cpuid.h"

#include <gtest/gtest.h>

namespace
{
struct Detected
{
    int32_t kind;
    uint32_t features;
    std::string name;
};

// Installs the override and clears the run-once guard so DetectCpu really runs. It copies the
// resulting globals before the override is removed.
Detected Detect(const CpuOverride& cpu)
{
    SetCpuOverride(&cpu);
    ResetCpuDetectionForTest();
    DetectCpu();
    Detected d{CpuKind, CpuFeatures, GetCpuName()};
    SetCpuOverride(nullptr);
    return d;
}

// With osSse false the system is reported as lacking SSE support. In the table, signature 0x683
// then drops SSE and falls back to a Pentium II with only MMX.
CpuOverride Intel(uint32_t signature, uint32_t features, bool osSse = true)
{
    CpuOverride c;
    c.vendor = "GenuineIntel";
    c.signature = signature;
    c.features = features;
    c.osSupportsSse = osSse;
    return c;
}

constexpr uint32_t MMX = CPU_FEATURE_MMX, SSE = CPU_FEATURE_SSE, SSE2 = CPU_FEATURE_SSE2;
constexpr uint32_t BASE = CPU_FEATURE_FPU | CPU_FEATURE_TSC | CPU_FEATURE_CMOV;
} // namespace

TEST(Cpu, ProcessorKinds)
{
    struct Case
    {
        CpuOverride cpu;
        int32_t kind;
        uint32_t features;
        const char* name;
    } cases[] = {
        {Intel(0x543, BASE), 5, BASE, "Intel Pentium"},
        {Intel(0x543, BASE | MMX), 6, BASE | MMX, "Intel Pentium MMX"},
        {Intel(0x612, BASE), 7, BASE, "Intel Pentium Pro"},
        {Intel(0x652, BASE | MMX), 8, BASE | MMX, "Intel Pentium II"},
        {Intel(0x671, BASE | MMX | SSE), 8, BASE | MMX, "Intel Pentium II"},
        {Intel(0x672, BASE | MMX | SSE), 9, BASE | MMX | SSE | CPU_FEATURE_MMXEXT, "Intel Pentium III"},
        {Intel(0xF12, BASE | MMX | SSE | SSE2), 10, BASE | MMX | SSE | SSE2 | CPU_FEATURE_MMXEXT, "Intel Pentium IV"},
        {Intel(0x683, BASE | MMX | SSE | SSE2, false), 8, BASE | MMX, "Intel Pentium II"},
        // The leaf-1 word of an Intel processor never carries bit 31.
        {Intel(0x543, BASE | MMX | CPU_FEATURE_3DNOW), 6, BASE | MMX, "Intel Pentium MMX"},
    };
    for (const Case& c : cases)
    {
        Detected d = Detect(c.cpu);
        EXPECT_EQ(d.kind, c.kind) << c.name;
        EXPECT_EQ(d.features, c.features) << c.name;
        EXPECT_EQ(d.name, c.name);
    }
}

TEST(Cpu, AmdCyrixAndOthers)
{
    CpuOverride k62;
    k62.vendor = "AuthenticAMD";
    k62.signature = 0x58C;
    k62.features = BASE | MMX;
    k62.extendedFeatures = BASE | MMX | CPU_FEATURE_3DNOW;
    // The 3DNow bit in the result comes from the extended feature word, on top of the leaf-1 bits.
    Detected d = Detect(k62);
    EXPECT_EQ(d.kind, 19);
    EXPECT_EQ(d.features, BASE | MMX | CPU_FEATURE_3DNOW);
    EXPECT_EQ(d.name, "AMD K6-2 Model 8");

    CpuOverride cyrix;
    cyrix.vendor = "CyrixInstead";
    cyrix.signature = 0x600;
    EXPECT_EQ(Detect(cyrix).name, "Cyrix 6x86MX / M II");

    CpuOverride other;
    other.vendor = "SomebodyElse";
    other.features = BASE | MMX;
    // An unrecognised vendor gets kind 0, and its features shrink to the single value 1 whatever
    // the leaf-1 word held.
    d = Detect(other);
    EXPECT_EQ(d.kind, 0);
    EXPECT_EQ(d.features, 1u);
    EXPECT_EQ(d.name, "Unknown");
}

TEST(Cpu, WithoutCpuid)
{
    CpuOverride none;
    none.hasCpuid = false;
    Detected d = Detect(none);
    EXPECT_EQ(d.kind, 0);
    EXPECT_EQ(d.features, 1u);
    SetCpuOverride(&none);
    EXPECT_EQ(GetCpuName(), "");
    EXPECT_EQ(GetCpuSpeed(), 0u);
    SetCpuOverride(nullptr);
}

TEST(Cpu, DetectionRunsOnce)
{
    ResetCpuDetectionForTest();
    DetectCpu();
    // The overwritten globals survive the second DetectCpu, which shows it does nothing once it
    // has run. Kind 99 then names as "Unknown".
    CpuKind = 25;
    CpuFeatures = 7;
    DetectCpu();
    EXPECT_EQ(CpuKind, 25);
    EXPECT_EQ(CpuFeatures, 7u);
    CpuKind = 99;
    EXPECT_EQ(GetCpuName(), "Unknown");
    // Detects again so that later tests see the real processor's values.
    ResetCpuDetectionForTest();
    DetectCpu();
}

TEST(Cpu, SpeedOfTheRealProcessor)
{
    CpuSpeedSample s = MeasureCpuSpeed();
    EXPECT_GT(s.microseconds, 0u);
    EXPECT_GT(s.mhzTruncated, 0u);
    // The rounded figure is either the truncated one or one more.
    EXPECT_GE(s.mhzRounded, s.mhzTruncated);
    EXPECT_LE(s.mhzRounded, s.mhzTruncated + 1);
}
