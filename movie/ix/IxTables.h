// The IX codec's constant and set-up tables: where coded indexes and vectors point (spiral, near,
// causal and column-wrap tables), the zigzag order, and the dequantisation tables of a quality.
#pragma once
#include <cstdint>

// A displacement: dx to the right, dy downward, in pixels.
struct IxDisplacement
{
    int16_t dx, dy;
};

constexpr int kIxDisplacementCount = 4096;
constexpr int kIxWrapCount = 2048; // x - hx from -1024 to 1023

struct IxDisplacementTables
{
    // Every (dx, dy) with -31 <= dx, dy <= 32 once, by rings from the centre outward.
    IxDisplacement spiral[kIxDisplacementCount];
    // Short vectors into the reference: dx = 31 - (i mod 64), dy = 31 - (i div 64).
    IxDisplacement nearby[kIxDisplacementCount];
    // Short vectors into the new picture: dx = 63 - (i mod 128), dy = 6 - (i div 128).
    IxDisplacement causal[kIxDisplacementCount];
    // Long-vector source column for j = x - hx, at index j + 1024: j + 128 brought into the
    // picture once (plus the width when negative, minus it when at least the width).
    int16_t wrap[kIxWrapCount];

    void Build(int width);
    int WrapColumn(int j) const { return wrap[j + 1024]; }
};

// zz[k]: natural position (8 x row + column) of the k-th coefficient in zigzag order.
extern const uint8_t kIxZigzag[64];
// Base quantisation tables in natural order: luma and chroma.
extern const uint8_t kIxBaseLuma[64];
extern const uint8_t kIxBaseChroma[64];
// AAN scale factors in natural order: round(16384 x s(row) x s(column)).
const int32_t* IxAanFactors();

// Dequantisation factors of one quality, indexed by zigzag position.
struct IxQuantTables
{
    int32_t luma[64];
    int32_t chroma[64];
};

// Builds the tables of a quality (brought into 0..100 first). Quality 0 has no scale: false, and
// the tables are left alone.
bool IxBuildQuantTables(int64_t quality, IxQuantTables& tables);
