// The fifty-two spans of the K6-2 family for 15- and 16-bit targets with 16-bit texels, with and
// without the z test, Linear and FastPerspective: the span frame of the Pentium families with the
// K6-2 set-up (single precision, the reciprocal estimate, blocks aimed at the next pixel), the
// thirteen blends and their kernels unchanged.
#include "render3d/spans/pentium/PentiumSpans.h"

#include "render3d/spans/pentium/SpanTable.h"

namespace raster
{
namespace
{
constexpr uint32_t kZi32 = CAPS_Z_TEST | CAPS_INTERPOLATE_W | CAPS_ZBUFFER32;
} // namespace

RasterRoutine K6Span16For(uint32_t caps)
{
    using pentium::kMmxBlends16;
    using pentium::SetupK6;
    using pentium::SpanTable;
    if (caps & CAPS_TEXELS8)
        return K6Span8For(caps);
    if (caps & CAPS_Z_TEST)
        return SpanTable<kMmxBlends16, kZi32, SetupK6>::Find(caps);
    return SpanTable<kMmxBlends16, 0, SetupK6>::Find(caps);
}
} // namespace raster
