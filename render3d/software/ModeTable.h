// The rasterizer's constant mode table: 518 records, each a polygon, a trapezoid and a span routine
// written for one processor class and one family of target formats, with the features they
// implement. CSoftRasterizer::SelectMode scans it (SoftRasterizer.h).
#pragma once
#include "render3d/software/RasterState.h"

#include <cstdint>

namespace raster
{
constexpr int kModeCount = 518;

struct RasterMode
{
    uint32_t Key = 0;  // byte 0: processor classes; byte 1: target formats
    uint32_t Caps = 0; // features
    RasterRoutine Polygon = nullptr;   // never null
    RasterRoutine Trapezoid = nullptr; // null for "wireframe"
    RasterRoutine Span = nullptr;      // null for "wireframe"
    const char* Name = "";             // as stored, trailing blanks included

    // For listings: the names of the routines as their families call them (null for none) and
    // the index of the first record whose span this record's is (-1 for none). A family whose
    // routines are not written yet runs the portable routines of the same caps, or "wireframe"
    // where the portable family has none; a span not written yet draws nothing.
    const char* PolygonName = nullptr;
    const char* TrapezoidName = nullptr;
    int16_t SpanOwner = -1;
};

// The table, in its constant order; built on first use.
const RasterMode* GetModeTable();
inline const RasterMode* ModeTableEnd() { return GetModeTable() + kModeCount; }
inline int ModeNumber(const RasterMode* mode) { return static_cast<int>(mode - GetModeTable()); }

// The span of every record whose span routine is not written yet: it draws nothing.
void SpanNotWritten();
} // namespace raster
