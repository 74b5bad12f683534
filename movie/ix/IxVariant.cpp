/*
 * Chooses the SSE2 routines when the processor reports SSE2, otherwise the portable ones.
 */
#include "movie/ix/IxTypes.h"

#include "platform/cpu/Simd.h"

IxVariant IxBestVariant()
{
    if (GetSimdFeatures() & SIMD_SSE2)
        return IxVariant::Sse2;
    return IxVariant::Portable;
}
