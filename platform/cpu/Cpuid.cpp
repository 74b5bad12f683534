/*
 * Answers CPUID and the CPUID-presence and SSE support queries from the real processor, or, once a
 * test installs a CpuOverride, from the copy of it kept in g_override; g_lock guards that copy for
 * every query and for SetCpuOverride.
 */
#include "platform/cpu/Cpuid.h"

#include <cpuid.h>
#include <cstring>
#include <memory>
#include <mutex>
#include <x86intrin.h>

namespace
{
std::mutex g_lock;
std::unique_ptr<CpuOverride> g_override;
} // namespace

bool CpuHasCpuid()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_override)
        return g_override->hasCpuid;
    return true;
}

CpuidRegisters Cpuid(uint32_t leaf)
{
    CpuidRegisters r;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (g_override)
        {
            const CpuOverride& o = *g_override;
            // Leaf 0 packs the vendor string into EBX, EDX and ECX in that order, zero-padded or
            // cut to 12 characters, and gives 1 as the highest standard leaf.
            if (leaf == 0)
            {
                char v[12] = {};
                std::memcpy(v, o.vendor.data(), std::min<size_t>(12, o.vendor.size()));
                r.eax = 1;
                std::memcpy(&r.ebx, v, 4);
                std::memcpy(&r.edx, v + 4, 4);
                std::memcpy(&r.ecx, v + 8, 4);
            }
            else if (leaf == 1)
            {
                r.eax = o.signature;
                r.ecx = o.features2;
                r.edx = o.features;
            }
            else if (leaf == 0x80000000u)
                r.eax = 0x80000001u;
            else if (leaf == 0x80000001u)
                r.edx = o.extendedFeatures;
            // Other leaves answer all zero; the real instruction never runs under an override.
            return r;
        }
    }
    __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

uint64_t ReadTimeStampCounter() { return __rdtsc(); }

bool CpuOsSupportsSse()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_override)
        return g_override->osSupportsSse;
    return true; // SSE is part of the x86-64 base
}

void SetCpuOverride(const CpuOverride* cpu)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_override.reset(cpu ? new CpuOverride(*cpu) : nullptr);
}
