// The fifty-two spans of the K6-2 family for 15- and 16-bit targets with 8-bit texels, with and
// without the z test, Linear and FastPerspective: the span frame with the K6-2 set-up, the colours
// from the colour block in front of the texels.
#include "render3d/spans/pentium/PentiumSpans.h"

#include "render3d/spans/pentium/SpanTable.h"

namespace raster
{
namespace
{
constexpr uint32_t kZi32 = CAPS_Z_TEST | CAPS_INTERPOLATE_W | CAPS_ZBUFFER32;
} // namespace

RasterRoutine K6Span8For(uint32_t caps)
{
    using pentium::kMmxBlends16;
    using pentium::SetupK6;
    using pentium::SpanTable;
    if (caps & CAPS_Z_TEST)
        return SpanTable<kMmxBlends16, kZi32 | CAPS_TEXELS8, SetupK6>::Find(caps);
    return SpanTable<kMmxBlends16, CAPS_TEXELS8, SetupK6>::Find(caps);
}
} // namespace raster
