// The portable family's polygon and trapezoid routines, which every mode request can fall back
// to, and the "wireframe" polygon routine. They take no arguments and talk through RasterState
// (render3d/software/RasterState.h).
//
// Span interface of the portable family: a span is called without arguments, with SpanLeft <
// SpanRight inside the viewport's columns, TargetRow and ZRow at the start of the current line and
// CurrentEdge holding the left edge's values at the line's centre. It takes its first pixel's
// values at d = (SpanLeft + 1) - CurrentEdge->X from the gradients, writes only pixels SpanLeft ..
// SpanRight - 1 of the line, and changes neither the edges, the gradients nor the row pointers.
#pragma once
#include "render3d/software/RasterState.h"

namespace raster
{
// Cuts the buffer into a fan around vertex 0, prepares each vertex once in place (+0.5 on x and y,
// texture scales, the perspective or z-buffer form of 1/z, the intensity scale), sets up each
// triangle's edges and calls TrapezoidRoutine once per triangle that is not rejected.
void PolygonC();
// Fills edge from a to b (prepared vertices); an edge that covers no visible line gets DxDy =
// FLT_MAX and nothing else. With xOnly only the lines and x are set.
void SetupEdgeC(const SoftVertex& a, const SoftVertex& b, RasterEdge& edge, bool xOnly);
// The gradients once per triangle, then the upper section's lines and, through DrawSectionC, the
// lower section's.
void TrapezoidC();
void DrawSectionC(int32_t from, int32_t to, RasterEdge* left, RasterEdge* right);
// The outlines of the fan's triangles in white, clipped to the viewport; no z, no preparation.
void PolygonWireframe();
} // namespace raster
