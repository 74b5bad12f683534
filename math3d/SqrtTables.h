// Tables for fast approximate square roots and inverse square roots of positive floats.
//
// Both tables are indexed by (bits(x) >> 12) & 0xFFF: the lowest exponent bit and the 11 highest mantissa
// bits. Entries 0..2047 stand for x in [2, 4), entries 2048..4095 for x in [1, 2). An entry holds bits 22..7
// of the result (its 16 highest mantissa bits).
#pragma once
#include <cstdint>
#include <cstring>

extern uint16_t SqrtMantissaTable[4096];
extern uint16_t InvSqrtMantissaTable[4096];

// Fills both tables; runs once from static initialisation (later calls do nothing).
void BuildSqrtTables();

// Approximate sqrt(x) for a positive float, 16 mantissa bits.
inline float TableSqrt(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    const uint32_t entry = SqrtMantissaTable[(bits >> 12) & 0xFFF];
    const uint32_t r = (((bits + 0x3F800000u) >> 1) & 0x7F800000u) | (entry << 7);
    float f;
    std::memcpy(&f, &r, 4);
    return f;
}

// Approximate 1 / sqrt(x) for a positive float, 16 mantissa bits (1/sqrt of a power of four reads just
// under the exact value).
inline float TableInvSqrt(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    const uint32_t entry = InvSqrtMantissaTable[(bits >> 12) & 0xFFF];
    const uint32_t r = (((0xBE7FFFFFu - bits) >> 1) & 0x7F800000u) | (entry << 7);
    float f;
    std::memcpy(&f, &r, 4);
    return f;
}

// Every source file that reads the tables holds one of these, so that they are filled before any reader.
static struct CSqrtTablesInit
{
    CSqrtTablesInit() { BuildSqrtTables(); }
} s_SqrtTablesInit;

// The renderers' forms: 0 for 0, otherwise the table forms with the exponent taken as the
// geometry stage takes it.
inline float FastInvSqrt(float x)
{
    if (x == 0.0f)
        return 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    const uint32_t exponent = (0x5F000000u - ((bits >> 23) << 22)) & 0xFF800000u;
    const uint32_t r = exponent | (uint32_t(InvSqrtMantissaTable[(bits >> 12) & 0xFFF]) << 7);
    float f;
    std::memcpy(&f, &r, 4);
    return f;
}

inline float FastSqrt(float x)
{
    if (x == 0.0f)
        return 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    const uint32_t exponent = ((bits + 0x3F800000u) >> 1) & 0xFF800000u;
    const uint32_t r = exponent | (uint32_t(SqrtMantissaTable[(bits >> 12) & 0xFFF]) << 7);
    float f;
    std::memcpy(&f, &r, 4);
    return f;
}
