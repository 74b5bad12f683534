/*
 * Fills the codec's constant tables: the zigzag order and base quantiser steps, per-width
 * displacement tables, fixed-point transform scale factors, and quality-scaled quantiser tables
 * that fold those factors in. IxBuildQuantTables reads the factors from IxAanFactors, which builds
 * them once on first call, and indexes both base tables through the zigzag, so the tables it fills
 * are in coded order.
 */
#include "movie/ix/IxTables.h"

#include <cmath>

const uint8_t kIxZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

const uint8_t kIxBaseLuma[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  //
    12, 12, 14, 19, 26,  58,  60,  55,  //
    14, 13, 16, 24, 40,  57,  69,  56,  //
    14, 17, 22, 29, 51,  87,  80,  62,  //
    18, 22, 37, 56, 68,  109, 103, 77,  //
    24, 35, 55, 64, 81,  104, 113, 92,  //
    49, 64, 78, 87, 103, 121, 120, 101, //
    72, 92, 95, 98, 112, 100, 103, 99,  //
};

const uint8_t kIxBaseChroma[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, //
    18, 21, 26, 66, 99, 99, 99, 99, //
    24, 26, 56, 99, 99, 99, 99, 99, //
    47, 66, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, //
};

void IxDisplacementTables::Build(int width)
{
    // The spiral: rings from the outside in, filled from the last entry down, so that the table
    // reads from the centre outward.
    int dx = 32, dy = 32, at = kIxDisplacementCount - 1;
    // Stores at the current index and then moves down, so the spiral fills from its last entry
    // toward its first.
    auto record = [&] { spiral[at--] = IxDisplacement{static_cast<int16_t>(dx), static_cast<int16_t>(dy)}; };
    // Rings of side 63, 61, down to 1: each walks four sides of n steps, so the 32 rings record 4
    // x 1024 = 4096 entries.
    for (int n = 63; n > 0; n -= 2)
    {
        for (int i = 0; i < n; ++i)
            record(), --dx;
        for (int i = 0; i < n; ++i)
            record(), --dy;
        for (int i = 0; i < n; ++i)
            record(), ++dx;
        for (int i = 0; i < n; ++i)
            record(), ++dy;
        // Steps diagonally inward to the next ring's corner: the first ring starts and ends at
        // (32, 32), the next starts at (31, 31).
        --dx, --dy;
    }
    for (int i = 0; i < kIxDisplacementCount; ++i)
    {
        // nearby runs row by row from (31, 31) toward (-32, -32); causal spans 128 columns, dx 63
        // down to -64, with dy falling from 6 by one every 128 entries.
        nearby[i] = IxDisplacement{static_cast<int16_t>(31 - i % 64), static_cast<int16_t>(31 - i / 64)};
        causal[i] = IxDisplacement{static_cast<int16_t>(63 - i % 128), static_cast<int16_t>(6 - i / 128)};
    }
    for (int j = -1024; j < 1024; ++j)
    {
        // Shifts the offset by 128 and wraps it once into the picture width; with width 320, j =
        // -200 gives -72 + 320 = 248.
        int c = j + 128;
        if (c < 0)
            c += width;
        else if (c >= width)
            c -= width;
        wrap[j + 1024] = static_cast<int16_t>(c);
    }
}

const int32_t* IxAanFactors()
{
    static const struct Factors
    {
        int32_t a[64];
        Factors()
        {
            double s[8];
            // Each factor is s[row] x s[column] in 2.14 fixed point, so a[0] = 16384.
            s[0] = 1.0;
            for (int i = 1; i < 8; ++i)
                s[i] = std::sqrt(2.0) * std::cos(i * M_PI / 16.0);
            for (int n = 0; n < 64; ++n)
                a[n] = static_cast<int32_t>(std::lround(16384.0 * s[n / 8] * s[n % 8]));
        }
    } factors;
    return factors.a;
}

bool IxBuildQuantTables(int64_t quality, IxQuantTables& tables)
{
    if (quality < 0)
        quality = 0;
    if (quality > 100)
        quality = 100;
    if (quality == 0)
        return false;
    const int32_t q = static_cast<int32_t>(quality);
    // Below 50 the scale divides, above it subtracts: quality 25 gives 200, 75 gives 50, 100 gives
    // 0, which the clamp below raises to step 8.
    const int32_t scale = q < 50 ? 5000 / q : 200 - 2 * q;
    const int32_t* aan = IxAanFactors();
    auto factor = [&](const uint8_t* base, int n) {
        int32_t step = (base[n] * scale + 50) / 100;
        step = step < 8 ? 8 : step > 255 ? 255 : step;
        // Folds the transform factor into the step and drops 13 fraction bits: step 16 with factor
        // 16384 gives 32.
        return (step * aan[n]) >> 13;
    };
    for (int k = 0; k < 64; ++k)
    {
        // k is the coded position; the zigzag gives the row-major index used for both the base
        // step and the factor.
        tables.luma[k] = factor(kIxBaseLuma, kIxZigzag[k]);
        tables.chroma[k] = factor(kIxBaseChroma, kIxZigzag[k]);
    }
    return true;
}
