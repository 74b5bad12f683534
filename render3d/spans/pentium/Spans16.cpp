// The twenty-six spans without z test for 15- and 16-bit targets with 16-bit texels, Linear and
// FastPerspective, generated from the span frame: plain, Opacity, GouraudMono (with and without
// Opacity), AddTransparency (with and without GouraudMono), SrcSubDest, DestSubSrc, the three Var
// kinds of add and subtract and VarTransparency with GouraudMono (with and without Opacity).
#include "render3d/spans/pentium/PentiumSpans.h"

#include "render3d/spans/pentium/SpanTable.h"

namespace raster
{
namespace
{
constexpr uint32_t kPlainBlends[] = {
    0,
    CAPS_OPACITY,
    CAPS_GOURAUD_MONO,
    CAPS_OPACITY | CAPS_GOURAUD_MONO,
    CAPS_ADD_TRANSPARENCY,
    CAPS_ADD_TRANSPARENCY | CAPS_GOURAUD_MONO,
    CAPS_SRC_SUB_DEST,
    CAPS_DEST_SUB_SRC,
    CAPS_VAR_TRANSPARENCY | CAPS_ADD_TRANSPARENCY,
    CAPS_VAR_TRANSPARENCY | CAPS_SRC_SUB_DEST,
    CAPS_VAR_TRANSPARENCY | CAPS_DEST_SUB_SRC,
    CAPS_VAR_TRANSPARENCY | CAPS_GOURAUD_MONO,
    CAPS_VAR_TRANSPARENCY | CAPS_OPACITY | CAPS_GOURAUD_MONO,
};
} // namespace

RasterRoutine MmxSpan16For(uint32_t caps)
{
    if (caps & CAPS_Z_TEST)
        return MmxSpanZ16For(caps);
    return pentium::SpanTable<kPlainBlends, 0>::Find(caps);
}
} // namespace raster
