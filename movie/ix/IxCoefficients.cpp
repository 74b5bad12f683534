/*
 * Decodes the coefficients of a macroblock's three 8x8 blocks from a nibble stream. Each block has
 * a signed-byte first value followed by tokens that skip runs of zeros or store small values.
 * CBlockFill clears the block, multiplies each value by its scan position's factor, places it in
 * zigzag order and marks its row and column in the masks. IxDecodeCoefficients uses the unchecked
 * nibble reader when a whole macroblock's worth remains and the checked one otherwise; both share
 * one decoding template.
 */
#include "movie/ix/IxCoefficients.h"

#include "movie/ix/IxTables.h"

#include <emmintrin.h>

namespace
{
// Values of the two-bit fields (Hi: bits 2-3, Lo: bits 0-1) and of a whole nibble (M).
constexpr int32_t kTwoBitValue[4] = {1, 2, -2, -1};
// Example: nibble 6 (binary 0110) has Hi field 1, giving 2, and Lo field 2, giving -2.
inline int32_t Hi(uint32_t n) { return kTwoBitValue[n >> 2]; }
inline int32_t Lo(uint32_t n) { return kTwoBitValue[n & 3]; }
// Nibbles 0 to 7 give 1 to 8, and 8 to 15 give -8 to -1, so a whole-nibble value is never 0.
inline int32_t M(uint32_t n) { return n < 8 ? static_cast<int32_t>(n) + 1 : static_cast<int32_t>(n) - 16; }
// The high nibble comes first: 0xF then 0xE make 0xFE, which is -2.
inline int32_t SignedByte(uint32_t high, uint32_t low) { return static_cast<int8_t>(static_cast<uint8_t>(high * 16 + low)); }

class CBlockFill
{
public:
    CBlockFill(IxCoefficientBlock& block, const int32_t* factors) : m_Block(block), m_Factors(factors)
    {
        // Sixteen plain stores. The zero is hidden from the compiler, which would otherwise turn
        // the loop into a string instruction that starts slowly for so few bytes.
        __m128i zero = _mm_setzero_si128();
        asm("" : "+x"(zero));
        for (int i = 0; i < 64; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(block.values + i), zero);
        block.rowMask = block.columnMask = 0;
    }

    bool Store(int32_t value)
    {
        // Fails once 64 positions have been filled or skipped, so no token can write past the
        // block.
        if (m_K >= 64)
            return false;
        const int n = kIxZigzag[m_K];
        // The factor follows the scan position and the destination follows the zigzag table. For n
        // = 10 the row mask gets bit 1 and the column mask bit 2; a stored zero is marked too.
        m_Block.values[n] = value * m_Factors[m_K];
        m_Block.rowMask |= static_cast<uint8_t>(1u << (n >> 3));
        m_Block.columnMask |= static_cast<uint8_t>(1u << (n & 7));
        ++m_K;
        return true;
    }
    // Leaves zeros; a run may reach position 64 but not pass it.
    bool Skip(int count)
    {
        m_K += count;
        return m_K <= 64;
    }
    bool Complete() const { return m_K == 64; }

private:
    IxCoefficientBlock& m_Block;
    const int32_t* m_Factors;
    int m_K = 0;
};

// The nibbles of a macroblock: checked one by one near the end of the stream, read straight
// when the whole macroblock's worth remains.
class CCheckedNibbles
{
public:
    explicit CCheckedNibbles(CIxNibbles& in) : m_In(in) {}
    bool Next(uint32_t& nibble) { return m_In.Next(nibble); }

private:
    CIxNibbles& m_In;
};

class CUncheckedNibbles
{
public:
    explicit CUncheckedNibbles(CIxNibbles& in) : m_In(in) {}
    bool Next(uint32_t& nibble)
    {
        nibble = m_In.NextUnchecked();
        return true;
    }

private:
    CIxNibbles& m_In;
};

template <typename Nibbles>
bool DecodeBlock(Nibbles& in, CBlockFill& fill)
{
    uint32_t a, b, c, d;
    // Every block opens with a signed-byte coefficient, and a stream that ends here fails the
    // macroblock.
    if (!in.Next(a) || !in.Next(b) || !fill.Store(SignedByte(a, b)))
        return false;
    for (;;)
    {
        uint32_t token;
        if (!in.Next(token))
            return false;
        bool ok = true;
        switch (token)
        {
        case 0:
            // Token 0 ends the block early, leaving the remaining positions zero.
            return true;
        case 1:
        case 14:
            if (!fill.Skip(token == 1 ? 5 : 1))
                return false;
            continue; // a run stores nothing: the block cannot be complete after it
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            // Tokens 2 to 7 skip 1, 1, 2, 2, 3 or 3 zeros, then store +1 for even tokens and -1
            // for odd ones: token 5 skips 2 zeros and stores -1.
            ok = fill.Skip(static_cast<int>(token - 2) / 2 + 1) && fill.Store(token & 1 ? -1 : 1);
            break;
        case 8:
            // Bits 2-3 of a give a run of 1 to 4 zeros, and b gives two two-bit values. The low
            // two bits of a add up to three more from c and d: with a & 3 == 2, four values in
            // all.
            if (!in.Next(a) || !in.Next(b) || !fill.Skip(1 + ((a >> 2) & 3)) || !fill.Store(Hi(b)) || !fill.Store(Lo(b)))
                return false;
            if ((a & 3) != 0)
            {
                if (!in.Next(c) || !fill.Store(Hi(c)))
                    return false;
                if ((a & 3) >= 2 && !fill.Store(Lo(c)))
                    return false;
                if ((a & 3) == 3)
                    ok = in.Next(d) && fill.Store(Hi(d));
            }
            break;
        case 9:
            // As with token 8, but (a & 3) + 1 whole-nibble values follow the run.
            if (!in.Next(a) || !fill.Skip(1 + ((a >> 2) & 3)))
                return false;
            for (uint32_t i = 0; ok && i <= (a & 3); ++i)
                ok = in.Next(b) && fill.Store(M(b));
            break;
        case 10:
            ok = in.Next(b) && fill.Store(Hi(b)) && fill.Store(Lo(b));
            break;
        case 11:
            ok = in.Next(b) && fill.Store(M(b));
            break;
        case 12:
            ok = in.Next(b) && in.Next(c) && fill.Store(M(b)) && fill.Store(M(c));
            break;
        case 13:
            ok = in.Next(b) && in.Next(c) && in.Next(d) && fill.Store(M(b)) && fill.Store(M(c)) && fill.Store(M(d));
            break;
        case 15:
            ok = in.Next(a) && in.Next(b) && fill.Store(SignedByte(a, b));
            break;
        }
        if (!ok)
            return false;
        // A block that fills all 64 positions ends without a 0 token.
        if (fill.Complete())
            return true;
    }
}

template <typename Nibbles>
bool DecodeBlocks(Nibbles in, const IxQuantTables& quant, IxCoefficientBlock blocks[3])
{
    for (int i = 0; i < 3; ++i)
    {
        // The first block uses the luma factors and the other two the chroma factors.
        CBlockFill fill(blocks[i], i == 0 ? quant.luma : quant.chroma);
        if (!DecodeBlock(in, fill))
            return false;
    }
    return true;
}
} // namespace

bool IxDecodeCoefficients(CIxNibbles& nibbles, const IxQuantTables& quant, IxCoefficientBlock blocks[3])
{
    // The unchecked reader does no end test, so this path relies on one macroblock never needing
    // more than kIxMaxMacroblockNibbles nibbles.
    if (nibbles.Remaining() >= kIxMaxMacroblockNibbles)
        return DecodeBlocks(CUncheckedNibbles(nibbles), quant, blocks);
    return DecodeBlocks(CCheckedNibbles(nibbles), quant, blocks);
}
