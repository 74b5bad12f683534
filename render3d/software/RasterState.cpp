/*
 * Defines the one shared rasterizer record and the FastPerspective run helpers; the reciprocal
 * gives 0 for any r up to 1.
 */
#include "render3d/software/RasterState.h"

namespace raster
{
RasterState g_RasterState;

float MmxRunOffset(int r)
{
    return float(r - 1);
}

float MmxRunReciprocal(int r)
{
    return r <= 1 ? 0.0f : 1.0f / float(r - 1);
}
} // namespace raster
