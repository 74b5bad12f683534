// The approximations that the processors' packed-float instruction sets give in place of exact
// reciprocals and reciprocal square roots, for the routine families written after them.
//
// The 3DNow! unit answers 1 / x to 14 significant bits (PFRCP) and 1 / sqrt(x) to 15 (PFRSQRT);
// the routines written for it use these first estimates without the refinement steps. The SSE
// estimates (RCPSS, RCPPS, RSQRTSS) differ from one processor maker to the next: the SSE forms call
// the instructions themselves, never these.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

// The 3DNow! reciprocal estimate: 1 / x to 14 significant bits. Infinities and NaN pass as they
// are.
inline float ReciprocalEstimate(float x)
{
    float r = 1.0f / x;
    uint32_t bits;
    std::memcpy(&bits, &r, 4);
    if ((bits & 0x7F800000u) != 0x7F800000u)
        bits = (bits + 0x200u) & ~0x3FFu;
    std::memcpy(&r, &bits, 4);
    return r;
}

// The 3DNow! reciprocal square-root estimate: 1 / sqrt(|x|) to 15 significant bits (the unit
// takes the magnitude); 0 gives infinity.
inline float ReciprocalSqrtEstimate(float x)
{
    float r = float(1.0 / std::sqrt(double(std::fabs(x))));
    uint32_t bits;
    std::memcpy(&bits, &r, 4);
    if ((bits & 0x7F800000u) != 0x7F800000u)
        bits = (bits + 0x100u) & ~0x1FFu;
    std::memcpy(&r, &bits, 4);
    return r;
}
