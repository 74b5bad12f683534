// The span routines of the Pentium MMX and Pentium II/III families for 15- and 16-bit targets with
// 16-bit texels: one routine per feature set, each named by an MX record (key 0x604) and its II
// namesake (key 0x628). The frame they share is SpanFrame.h, their blends Kernels.h.
#pragma once
#include "render3d/software/RasterState.h"

#include <cstdint>

namespace raster
{
// The span of a 15/16-bit record with 16-bit texels of the Pentium MMX or Pentium II family, by
// its caps (SplitNarrow aside); null for caps no such record has.
RasterRoutine MmxSpan16For(uint32_t caps);

// The z-tested ones alone (SpansZ16.cpp).
RasterRoutine MmxSpanZ16For(uint32_t caps);
} // namespace raster
