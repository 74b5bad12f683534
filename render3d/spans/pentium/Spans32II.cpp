// The thirty-two spans of the Pentium II/III records for 24- and 32-bit targets. They run inside
// their polygon routine's truncating rounding guard; this file is built with -frounding-math, so
// that the compiler keeps every operation where it stands.
#include "render3d/spans/pentium/Spans32.h"

#include "render3d/spans/pentium/Spans32Table.h"

namespace raster
{
RasterRoutine MmxSpan32For(uint32_t caps, uint32_t key)
{
    if ((key & 0xFF) != (CLASS_PENTIUM_II | CLASS_PENTIUM_III))
        return nullptr;
    return span32::Find<pentium::SetupX87>(caps, key);
}
} // namespace raster
