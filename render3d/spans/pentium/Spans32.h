// The span routines for 24- and 32-bit targets with 32-bit texels of the MMX-class families: the
// Pentium II/III records (keys 0x828 and 0x1028, names ending "24AsmPII" and "32AsmPII") and the
// K6-2 records (keys 0x810 and 0x1010, "24AsmK63D" and "32AsmK63D"). One frame (SpanFrame32.h)
// with each family's set-up.
#pragma once
#include "render3d/software/RasterState.h"

#include <cstdint>

namespace raster
{
// The span of a Pentium II/III record of key 0x828 or 0x1028 by its caps (SplitNarrow aside); null
// for another key or caps no such record has.
RasterRoutine MmxSpan32For(uint32_t caps, uint32_t key);

// The span of a K6-2 record of key 0x810 or 0x1010 by its caps; null otherwise.
RasterRoutine K6Span32For(uint32_t caps, uint32_t key);
} // namespace raster
