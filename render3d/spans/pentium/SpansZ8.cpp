// The twenty-six z-tested spans for 15- and 16-bit targets with 8-bit texels, Linear and
// FastPerspective, generated from the span frame: the z frame of the 16-bit-texel spans around the
// 8-bit texel fetch. The kinds without a blend write the depth of every pixel they draw (a keyed
// index keeps its entry); the blending ones only test it.
#include "render3d/spans/pentium/PentiumSpans.h"

#include "render3d/spans/pentium/SpanTable.h"

namespace raster
{
namespace
{
constexpr uint32_t kZi32Texels8 = CAPS_Z_TEST | CAPS_INTERPOLATE_W | CAPS_ZBUFFER32 | CAPS_TEXELS8;
} // namespace

RasterRoutine MmxSpanZ8For(uint32_t caps)
{
    return pentium::SpanTable<pentium::kMmxBlends16, kZi32Texels8>::Find(caps);
}
} // namespace raster
