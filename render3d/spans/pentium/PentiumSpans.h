// The span routines of the Pentium MMX and Pentium II/III families for 15- and 16-bit targets with
// 16-bit and 8-bit texels: one routine per feature set, each named by an MX record (key 0x604) and
// its II namesake (key 0x628). The frame they share is SpanFrame.h, their blends Kernels.h.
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

// The same for the records with 8-bit texels (Texels8 in the caps): the colour block lies in front
// of the texels.
RasterRoutine MmxSpan8For(uint32_t caps);
RasterRoutine MmxSpanZ8For(uint32_t caps);

// Either, by the texel size of the caps (the Pentium MMX and II spans).
inline RasterRoutine MmxSpanFor(uint32_t caps)
{
    return (caps & CAPS_TEXELS8) ? MmxSpan8For(caps) : MmxSpan16For(caps);
}

// The span of a 15/16-bit record of the K6-2 family (key 0x610), by its caps (SplitNarrow aside),
// either texel size, with or without the z test: the frame of the Pentium spans with the K6-2
// set-up. Null for caps no such record has.
RasterRoutine K6Span16For(uint32_t caps);

// The ones with 8-bit texels alone (K6Spans8.cpp).
RasterRoutine K6Span8For(uint32_t caps);
} // namespace raster
