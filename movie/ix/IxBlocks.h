// Block transfers of the IX codec: a block of one of seven shapes copied from a source region,
// possibly mirrored or turned by one of eight orientations, one routine per shape, orientation and
// pixel size (2 or 4 bytes).
//
// A routine gets the destination block's top-left pixel, the source region's top-left pixel and
// the pitch in bytes; the source region has the block's shape, or its width and height swapped
// for the orientations that turn. It reads the whole source region before it writes, so a region
// that overlaps its own destination (possible in the new picture) reads the old pixels. It neither
// checks nor clips: the decoder checks every source before the call.
#pragma once
#include <cstddef>
#include <cstdint>

#include "movie/ix/IxTables.h"
#include "movie/ix/IxTypes.h"

using IxTransferRoutine = void (*)(uint8_t* destination, const uint8_t* source, ptrdiff_t pitch);

constexpr int kIxTransferCount = kIxShapeCount * kIxOrientationCount;

inline int IxTransferIndex(IxShape shape, IxOrientation orientation)
{
    return kIxOrientationCount * static_cast<int>(shape) + static_cast<int>(orientation);
}

// The 56 routines of a pixel size (2 or 4 bytes) and variant, at IxTransferIndex.
const IxTransferRoutine* IxTransferTable(int bytesPerPixel, IxVariant variant);

// Where blocks come from and how they are copied, for a picture width and pixel size: the
// spiral, near, causal and column-wrap tables and the routine table of the variant.
struct IxBlockTables
{
    IxDisplacementTables displacements;
    const IxTransferRoutine* transfers = nullptr;
};

void IxBuildBlockTables(IxBlockTables& tables, int width, int bytesPerPixel, IxVariant variant);
