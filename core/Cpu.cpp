/*
 * Detects the processor once through CPUID and publishes the result in CpuKind and CpuFeatures,
 * and a static CCpuDetect runs that detection during static initialisation. DetectCpu reads the
 * vendor, the signature and the feature word through the helpers below. It maps them to an index
 * into the name table and trims the word so that it agrees with the chosen kind. GetCpuName later
 * reads CpuKind without detecting again. MeasureCpuSpeed times the time-stamp counter against the
 * millisecond clock over repeated passes until three readings agree.
 */
#include "core/Cpu.h"

#include "platform/cpu/Cpuid.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"

#include <cstring>
#include <cstdlib>

// Until DetectCpu runs, and on a processor without CPUID, the word holds only CPU_FEATURE_FPU and
// the kind is 0, the name table's Unknown.
uint32_t CpuFeatures = 1;
int32_t CpuKind = 0;

namespace
{
// Set before anything is read, so every later DetectCpu returns at once until
// ResetCpuDetectionForTest clears it.
bool g_detected = false;

// Indexed by CpuKind; GetCpuName maps any kind outside 0 to 25 to entry 0.
const char* const g_cpuNames[26] = {
    "Unknown",           "Intel 8086",        "Intel 80286",       "Intel 80386",
    "Intel 80486",       "Intel Pentium",     "Intel Pentium MMX", "Intel Pentium Pro",
    "Intel Pentium II",  "Intel Pentium III", "Intel Pentium IV",  "Intel Pentium Pro+",
    "AMD 486/5X86",      "AMD K5 Model 0",    "AMD K5 Model 1",    "AMD K5 Model 2",
    "AMD K5 Model 3",    "AMD K6 Model 6",    "AMD K6 Model 7",    "AMD K6-2 Model 8",
    "AMD K6-III Model 9", "AMD K7 Model 1",   "Cyrix 6x86",        "Cyrix MediaGX",
    "Cyrix 6x86MX / M II", "Cyrix GXm"};

// Intel kinds by family, without MMX and with MMX but without SSE.
const int32_t g_noMmx[8] = {1, 1, 2, 3, 4, 5, 7, 11};
// Both tables are indexed by the family taken from the signature, and a family past the end of
// either table gives kind 0. For example, family 5 with MMX gives g_mmx[5] = 6, Intel Pentium MMX.
const int32_t g_mmx[9] = {1, 1, 2, 3, 4, 6, 8, 9, 10};

// Its constructor runs DetectCpu while this file's statics are initialised, before main.
CCpuDetect g_detectAtStart;
} // namespace

int16_t HasCpuid() { return CpuHasCpuid() ? 1 : 0; }

int GetCpuVendor()
{
    // Leaf 0 spells the vendor across ebx, edx and ecx in that order; the twelve bytes are copied
    // in that order and terminated for strcmp.
    CpuidRegisters r = Cpuid(0);
    char vendor[13];
    std::memcpy(vendor, &r.ebx, 4);
    std::memcpy(vendor + 4, &r.edx, 4);
    std::memcpy(vendor + 8, &r.ecx, 4);
    vendor[12] = 0;
    if (std::strcmp(vendor, "GenuineIntel") == 0)
        return 0;
    if (std::strcmp(vendor, "CyrixInstead") == 0)
        return 1;
    if (std::strcmp(vendor, "AuthenticAMD") == 0)
        return 2;
    // An unrecognised vendor gives -1, which DetectCpu's default case turns into kind 0 and the
    // FPU-only word.
    return -1;
}

// The low 16 bits of leaf 1's eax: stepping in bits 0-3, model in 4-7, family from bit 8.
uint16_t GetCpuSignature() { return static_cast<uint16_t>(Cpuid(1).eax & 0xFFFF); }

uint32_t GetCpuFeatures()
{
    uint32_t w;
    // AMD's word comes from the extended leaf; other vendors take leaf 1's edx with the 3DNow bit
    // cleared, so through this function only AMD can report 3DNow.
    if (GetCpuVendor() == 2)
        w = Cpuid(0x80000001u).edx;
    else
        w = Cpuid(1).edx & ~CPU_FEATURE_3DNOW;
    // MMXEXT is set whenever SSE is, whatever the leaf reported.
    if (w & CPU_FEATURE_SSE)
        w |= CPU_FEATURE_MMXEXT;
    return w;
}

void DetectCpu()
{
    if (g_detected)
        return;
    g_detected = true;
    // Without CPUID nothing is read: kind 0 and the FPU-only word.
    if (!HasCpuid())
    {
        CpuKind = 0;
        CpuFeatures = 1;
        return;
    }
    int32_t kind = 0;
    uint32_t w = 1;
    switch (GetCpuVendor())
    {
    case 0:
    {
        uint16_t s = GetCpuSignature();
        // Bits 8 to 15 of the signature are used as the table index.
        uint32_t f = (s >> 8) & 0xFF;
        w = GetCpuFeatures();
        if (!(w & CPU_FEATURE_MMX))
            kind = f < 8 ? g_noMmx[f] : 0;
        else if (!(w & CPU_FEATURE_SSE))
            kind = f < 9 ? g_mmx[f] : 0;
        else if ((s & 0xFF0) == 0x670 && (s & 0xF) < 2)
        {
            // Family 6, model 7 with stepping 0 or 1 is named kind 8 and loses SSE and MMXEXT from
            // the word.
            kind = 8;
            w &= ~(CPU_FEATURE_SSE | CPU_FEATURE_MMXEXT);
        }
        else
        {
            // Kind 10 with SSE2, 9 without. When the system does not support SSE, the kind falls
            // back to 8 and all three SSE-related bits are cleared, so the word never advertises
            // SSE the kind does not.
            kind = (w & CPU_FEATURE_SSE2) ? 10 : 9;
            if (!CpuOsSupportsSse())
            {
                kind = 8;
                w &= ~(CPU_FEATURE_SSE2 | CPU_FEATURE_SSE | CPU_FEATURE_MMXEXT);
            }
        }
        break;
    }
    case 1:
    {
        w = GetCpuFeatures();
        // Cyrix and AMD kinds come from family and model only (signature & 0xFF0), ignoring
        // stepping. For example, AMD signature 0x58C masks to 0x580, kind 19, AMD K6-2 Model 8.
        switch (GetCpuSignature() & 0xFF0)
        {
        case 0x520: kind = 22; break;
        case 0x440: kind = 23; break;
        case 0x600: kind = 24; break;
        case 0x540: kind = 25; break;
        default: kind = 0; break;
        }
        break;
    }
    case 2:
    {
        w = GetCpuFeatures();
        switch (GetCpuSignature() & 0xFF0)
        {
        case 0x400: kind = 12; break;
        case 0x500: kind = 13; break;
        case 0x510: kind = 14; break;
        case 0x520: kind = 15; break;
        case 0x530: kind = 16; break;
        case 0x560: kind = 17; break;
        case 0x570: kind = 18; break;
        case 0x580: kind = 19; break;
        case 0x590: kind = 20; break;
        case 0x610: kind = 21; break;
        default: kind = 0; break;
        }
        break;
    }
    default:
        kind = 0;
        w = 1;
        break;
    }
    // Written at the end of the choice, so the kind and the word trimmed for it are set together.
    CpuFeatures = w;
    CpuKind = kind;
}

std::string GetCpuName()
{
    // Without CPUID the name is empty rather than Unknown; otherwise it reflects CpuKind as the
    // last detection set it.
    if (!HasCpuid())
        return std::string();
    if (CpuKind < 0 || CpuKind > 25)
        return g_cpuNames[0];
    return g_cpuNames[CpuKind];
}

CpuSpeedSample MeasureCpuSpeed()
{
    uint64_t totalCycles = 0, totalUs = 0;
    uint32_t f0 = 0, f1 = 0, f2 = 0;
    for (int pass = 1;; ++pass)
    {
        // Each pass waits until the millisecond clock has moved 3 ms, then counts TSC cycles over
        // at least 60 ms. The low 32 bits suffice because unsigned subtraction absorbs one wrap.
        uint32_t t0 = timeGetTime(), t1, t2;
        while ((t1 = timeGetTime()) - t0 < 3)
        {
        }
        uint32_t c1 = static_cast<uint32_t>(ReadTimeStampCounter());
        while ((t2 = timeGetTime()) - t1 < 60)
        {
        }
        uint32_t c2 = static_cast<uint32_t>(ReadTimeStampCounter());
        uint32_t cycles = c2 - c1;
        uint32_t us = (t2 - t1) * 1000;
        totalCycles += cycles;
        totalUs += us;
        f2 = f1;
        f1 = f0;
        // f0 is this pass's MHz rounded to nearest: 60,030,000 cycles in 60,000 us give 1000
        // remainder 30,000, which is not above half, so 1000. f1 and f2 hold the two passes
        // before.
        f0 = us ? cycles / us : 0;
        if (us && cycles % us > us / 2)
            ++f0;
        // Asked to end (a stop signal): the program ends before it uses the figure, which the
        // passes so far give.
        if (StopRequestPending())
            break;
        if (pass >= 3)
        {
            // |3f - sum| <= 3 means each of the last three figures lies within 1 MHz of their
            // mean; pass 20 ends the loop in any case.
            int64_t sum = static_cast<int64_t>(f0) + f1 + f2;
            bool close = std::llabs(3 * static_cast<int64_t>(f0) - sum) <= 3 &&
                         std::llabs(3 * static_cast<int64_t>(f1) - sum) <= 3 &&
                         std::llabs(3 * static_cast<int64_t>(f2) - sum) <= 3;
            if (pass >= 20 || close)
                break;
        }
    }
    // The rounding is done in 64 bits: the 32-bit products of the original overflow on fast
    // processors.
    CpuSpeedSample sample{};
    sample.cycles = static_cast<uint32_t>(totalCycles);
    sample.microseconds = static_cast<uint32_t>(totalUs);
    // With no time measured, both MHz figures stay 0.
    if (totalUs == 0)
        return sample;
    // Totals over all passes are used, rounded up only when the tenths digit, itself rounded from
    // the hundredths, is 6 or more. For 1000.65 MHz, t = 10006 and its tenths digit 6 makes 1001;
    // for 1000.55, t = 10005 and the result stays 1000.
    uint64_t truncated = totalCycles / totalUs;
    uint64_t t = totalCycles * 10 / totalUs;
    if (totalCycles * 100 / totalUs - 10 * t >= 6)
        ++t;
    uint64_t rounded = truncated;
    if (t - 10 * truncated >= 6)
        ++rounded;
    sample.mhzTruncated = static_cast<uint32_t>(truncated);
    sample.mhzRounded = static_cast<uint32_t>(rounded);
    return sample;
}

uint32_t GetCpuSpeed()
{
    // Measures only when CPUID exists and the TSC bit is set, otherwise returns 0; each call runs
    // a fresh measurement.
    if (HasCpuid() == 1 && (GetCpuFeatures() & CPU_FEATURE_TSC))
        return MeasureCpuSpeed().mhzRounded;
    return 0;
}

void ResetCpuDetectionForTest() { g_detected = false; }
