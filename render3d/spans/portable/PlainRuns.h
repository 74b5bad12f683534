// Vector forms of the plainest textured spans, the 16-bit texels copied whole to a 16-bit target
// (no key, no shade, no blend), with or without the z test: the stretches that step linearly
// (WalkTexelRuns), eight pixels at a time with SSE2 or sixteen with AVX2. Texels are fetched one by
// one (a gather could read past the texture's last texel); the index arithmetic, the z test and
// the writes are done across the lanes. A pixel that fails the z test is written back with the
// value it had, so the target and z-buffer end with the bytes of the portable span.
#pragma once
#include <cstdint>

namespace raster
{
struct PlainRun16
{
    uint8_t* pixel;  // the next pixel of the stretch
    uint8_t* zEntry; // its z entry (z test only)
    uint32_t z;      // its z
    uint32_t zStep;
    const uint8_t* texels;
    uint32_t uMask, vMask;
    int32_t shift;
};

// Draws the first pixels of a stretch of count pixels, a multiple of the form's width, advances
// the run past them and answers how many it drew; the caller draws the rest.
using PlainRunRoutine = int32_t (*)(PlainRun16& run, uint32_t u, uint32_t du, uint32_t v, uint32_t dv, int32_t count);

int32_t PlainRun16Sse2(PlainRun16& run, uint32_t u, uint32_t du, uint32_t v, uint32_t dv, int32_t count);
int32_t PlainRun16ZSse2(PlainRun16& run, uint32_t u, uint32_t du, uint32_t v, uint32_t dv, int32_t count);
int32_t PlainRun16Avx2(PlainRun16& run, uint32_t u, uint32_t du, uint32_t v, uint32_t dv, int32_t count);
int32_t PlainRun16ZAvx2(PlainRun16& run, uint32_t u, uint32_t du, uint32_t v, uint32_t dv, int32_t count);

// The widest form that GetSimdFeatures() allows, or null for the portable span alone.
PlainRunRoutine ChoosePlainRun16(bool zTest);
} // namespace raster
