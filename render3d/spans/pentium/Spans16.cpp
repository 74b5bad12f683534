// The twenty-six spans without z test for 15- and 16-bit targets with 16-bit texels, Linear and
// FastPerspective, generated from the span frame: plain, Opacity, GouraudMono (with and without
// Opacity), AddTransparency (with and without GouraudMono), SrcSubDest, DestSubSrc, the three Var
// kinds of add and subtract and VarTransparency with GouraudMono (with and without Opacity).
#include "render3d/spans/pentium/PentiumSpans.h"

#include "render3d/spans/pentium/SpanTable.h"

namespace raster
{
RasterRoutine MmxSpan16For(uint32_t caps)
{
    if (caps & CAPS_Z_TEST)
        return MmxSpanZ16For(caps);
    return pentium::SpanTable<pentium::kMmxBlends16, 0>::Find(caps);
}
} // namespace raster
