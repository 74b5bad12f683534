// The twenty-six z-tested spans for 15- and 16-bit targets with 16-bit texels, Linear and
// FastPerspective, generated from the span frame. The kinds without a blend (plain, Opacity,
// GouraudMono, Opacity with GouraudMono) write the depth of every pixel they draw; the blending
// ones (AddTransparency with and without GouraudMono, SrcSubDest, DestSubSrc, the three Var kinds
// of add and subtract, VarTransparency with GouraudMono with and without Opacity) only test it.
#include "render3d/spans/pentium/PentiumSpans.h"

#include "render3d/spans/pentium/SpanTable.h"

namespace raster
{
namespace
{
constexpr uint32_t kZi32 = CAPS_Z_TEST | CAPS_INTERPOLATE_W | CAPS_ZBUFFER32;
} // namespace

RasterRoutine MmxSpanZ16For(uint32_t caps) { return pentium::SpanTable<pentium::kMmxBlends16, kZi32>::Find(caps); }
} // namespace raster
