// The processor's identification instructions. Tests present any processor through an
// override of what CPUID answers.
#pragma once
#include <cstdint>
#include <string>

struct CpuidRegisters
{
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// A processor presented to the identification code in place of the real one.
struct CpuOverride
{
    bool hasCpuid = true;         // the ID bit of the flags register can be toggled
    std::string vendor;           // 12 characters, "GenuineIntel", "AuthenticAMD", ...
    uint32_t signature = 0;       // EAX of leaf 1
    uint32_t features = 0;        // EDX of leaf 1
    uint32_t features2 = 0;       // ECX of leaf 1 (SSE3, SSSE3, SSE4.1 ...)
    uint32_t extendedFeatures = 0; // EDX of leaf 0x80000001
    bool osSupportsSse = true;    // an SSE instruction runs without an illegal-instruction fault
};

// True when the ID bit of the flags register can be toggled (always on x86-64).
bool CpuHasCpuid();
CpuidRegisters Cpuid(uint32_t leaf);
// The time-stamp counter.
uint64_t ReadTimeStampCounter();
// False when executing an SSE instruction would raise the illegal-instruction fault.
bool CpuOsSupportsSse();

// Installs an override (a copy is kept); null returns to the real processor.
void SetCpuOverride(const CpuOverride* cpu);
