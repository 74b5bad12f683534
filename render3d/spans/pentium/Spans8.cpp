// The twenty-six spans without z test for 15- and 16-bit targets with 8-bit texels, Linear and
// FastPerspective, generated from the span frame: the thirteen blends of the 16-bit-texel spans,
// the colours taken from the colour block in front of the texels (PlainColors, or ShadeLevels with
// GouraudMono) and the key tested on the raw index.
#include "render3d/spans/pentium/PentiumSpans.h"

#include "render3d/spans/pentium/SpanTable.h"

namespace raster
{
RasterRoutine MmxSpan8For(uint32_t caps)
{
    if (caps & CAPS_Z_TEST)
        return MmxSpanZ8For(caps);
    return pentium::SpanTable<pentium::kMmxBlends16, CAPS_TEXELS8>::Find(caps);
}
} // namespace raster
