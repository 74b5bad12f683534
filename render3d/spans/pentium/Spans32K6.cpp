// The thirty-two spans of the K6-2 records for 24- and 32-bit targets.
#include "render3d/spans/pentium/Spans32.h"

#include "render3d/spans/pentium/Spans32Table.h"

namespace raster
{
RasterRoutine K6Span32For(uint32_t caps, uint32_t key)
{
    if ((key & 0xFF) != CLASS_K6)
        return nullptr;
    return span32::Find<pentium::SetupK6>(caps, key);
}
} // namespace raster
