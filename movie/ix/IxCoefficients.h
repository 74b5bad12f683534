// The coefficient stream of an IX frame: nibble tokens that fill the three 8 x 8 coefficient
// blocks (luma, then the two colour differences) of each transform-coded macroblock.
#pragma once
#include <cstddef>
#include <cstdint>

struct IxQuantTables;

// One block of dequantised coefficients in natural order, with the rows and columns that a
// stored value touched (bit r of rowMask for row r, bit c of columnMask for column c).
struct IxCoefficientBlock
{
    int32_t values[64];
    uint8_t rowMask, columnMask;
};

// The stream's nibbles, the low nibble of each byte first; the read position carries over from
// one macroblock to the next. A read past the end fails.
class CIxNibbles
{
public:
    CIxNibbles() = default;
    CIxNibbles(const uint8_t* data, size_t bytes) : m_Data(data), m_End(bytes * 2) {}

    bool Next(uint32_t& nibble)
    {
        if (m_At >= m_End)
            return false;
        nibble = (m_Data[m_At >> 1] >> ((m_At & 1) * 4)) & 15u;
        ++m_At;
        return true;
    }
    size_t Position() const { return m_At; }
    size_t Remaining() const { return m_End - m_At; }
    // The next nibble where the caller knows one remains.
    uint32_t NextUnchecked()
    {
        const uint32_t nibble = (m_Data[m_At >> 1] >> ((m_At & 1) * 4)) & 15u;
        ++m_At;
        return nibble;
    }

private:
    const uint8_t* m_Data = nullptr;
    size_t m_At = 0, m_End = 0;
};

// The most nibbles the decoding of a macroblock can read, well formed or not: a token reads at
// most 3 nibbles for each position it passes (its values and the zeros it skips), a block has 64
// positions, and a block ends with an end token or a token that fails (5 nibbles at most).
constexpr size_t kIxMaxMacroblockNibbles = 3 * (3 * 64 + 5);

// Reads the three blocks of the next transform-coded macroblock (luma with the luma factors, the
// colour differences with the chroma factors). False on malformed data: a read past the end, or a
// value placed at or beyond position 64 (or a zero run carrying past it).
bool IxDecodeCoefficients(CIxNibbles& nibbles, const IxQuantTables& quant, IxCoefficientBlock blocks[3]);
