// The IX codec's colour output: the three sample blocks of a transform-coded macroblock (Y, U, V
// at full resolution, each 16 times the sample) become 8 rows of 8 output pixels, with the codec's
// fixed-point approximation R = Y + 1.6 V, G = Y - 0.8 V - U / 3, B = Y + 2 U.
#pragma once
#include <cstddef>
#include <cstdint>

#include "movie/ix/IxTypes.h"

// The colour-difference look-ups, indexed by a value v or u from -256 to 511 (at v + 256):
// TV[v] = (16 v + 8) / 10 and TU[u] = u / 3, both rounding toward zero.
constexpr int kIxColourTableMin = -256, kIxColourTableMax = 511;
int32_t IxColourTv(int32_t v);
int32_t IxColourTu(int32_t u);

// Converts one macroblock into 64 pixels at destination, rows pitch bytes apart. False, with
// nothing written, when a colour difference (sample >> 4) lies outside the tables' -256..511.
using IxColourRoutine = bool (*)(const int32_t* y, const int32_t* u, const int32_t* v, uint8_t* destination,
                                 size_t pitch);

bool IxYuvToRgb15(const int32_t* y, const int32_t* u, const int32_t* v, uint8_t* destination, size_t pitch);
bool IxYuvToRgb16(const int32_t* y, const int32_t* u, const int32_t* v, uint8_t* destination, size_t pitch);
bool IxYuvToRgb32(const int32_t* y, const int32_t* u, const int32_t* v, uint8_t* destination, size_t pitch);
bool IxYuvToRgb15Sse2(const int32_t* y, const int32_t* u, const int32_t* v, uint8_t* destination, size_t pitch);
bool IxYuvToRgb16Sse2(const int32_t* y, const int32_t* u, const int32_t* v, uint8_t* destination, size_t pitch);
bool IxYuvToRgb32Sse2(const int32_t* y, const int32_t* u, const int32_t* v, uint8_t* destination, size_t pitch);

IxColourRoutine IxColourFor(IxFormat format, IxVariant variant);
