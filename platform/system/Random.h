// The random generator of the original C library, one for the whole program:
// x = x * 214013 + 2531011, result (x >> 16) & 0x7FFF. The seed starts at 1.
#pragma once

constexpr int CRT_RAND_MAX = 0x7FFF;

int CrtRand();
void CrtSrand(unsigned seed);
