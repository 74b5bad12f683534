#include "movie/ix/IxTypes.h"

#include "platform/cpu/Cpuid.h"

IxVariant IxBestVariant()
{
    constexpr uint32_t kSse2 = 1u << 26; // leaf 1, EDX
    if (CpuHasCpuid() && CpuOsSupportsSse() && (Cpuid(1).edx & kSse2) != 0)
        return IxVariant::Sse2;
    return IxVariant::Portable;
}
