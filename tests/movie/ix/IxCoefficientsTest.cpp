// Coefficient tokens: each token's effect, block ends, malformed streams, and the writer's token
// coding read back.
#include "movie/ix/IxCoefficients.h"
#include "movie/ix/IxTables.h"
#include "movie/ix/IxWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
// Packs nibbles two to a byte, the first of each pair in the low four bits: {1, 4} becomes the
// single byte 0x41, and an odd count leaves the high half of the last byte zero.
std::vector<uint8_t> Pack(const std::vector<int>& nibbles)
{
    // Rounds up, so three nibbles take two bytes.
    std::vector<uint8_t> bytes((nibbles.size() + 1) / 2, 0);
    for (size_t i = 0; i < nibbles.size(); ++i)
        bytes[i / 2] |= uint8_t((nibbles[i] & 15) << (4 * (i % 2)));
    return bytes;
}

// What one decoding call leaves behind: its result, the three blocks it filled and where the
// reader stopped.
struct Decoded
{
    bool ok;
    IxCoefficientBlock blocks[3];
    // The tests compare this with the nibble count, so a decode that reads every nibble ends at
    // nibbles.size().
    size_t position;
};

// Builds the tables for the given quality, packs the nibbles and decodes three blocks from them;
// EXPECT_TRUE is used rather than ASSERT_TRUE because a fatal assertion cannot return from a
// function that returns a value.
Decoded Decode(const std::vector<int>& nibbles, int quality = 50)
{
    IxQuantTables quant;
    EXPECT_TRUE(IxBuildQuantTables(quality, quant));
    const std::vector<uint8_t> bytes = Pack(nibbles);
    CIxNibbles in(bytes.data(), bytes.size());
    // Value-initialised, so any field the decoder leaves alone starts at zero.
    Decoded d{};
    d.ok = IxDecodeCoefficients(in, quant, d.blocks);
    d.position = in.Position();
    return d;
}

// The stored values by zigzag position, undoing the dequantisation.
std::map<int, int> Stored(const IxCoefficientBlock& block, const int32_t* factors)
{
    // Walks the 64 zigzag positions and maps each to its block index through kIxZigzag. It keeps
    // the entries whose row bit (n / 8) and column bit (n % 8) are both set and whose value is not
    // zero, dividing each by the factor of its zigzag position. A stored zero therefore never
    // appears in the map.
    std::map<int, int> values;
    for (int k = 0; k < 64; ++k)
    {
        const int n = kIxZigzag[k];
        if (((block.rowMask >> (n / 8)) & 1) && ((block.columnMask >> (n % 8)) & 1) && block.values[n] != 0)
            values[k] = block.values[n] / factors[k];
    }
    return values;
}

// The first value takes two nibbles, high one first, so {0, 1} is 1; the final 0 is the end token.
const std::vector<int> kFlatBlock = {0, 1, 0}; // first value 1, end
} // namespace

TEST(IxCoefficients, EachTokenSkipsAndStoresAsItsTableSays)
{
    struct Case
    {
        const char* name;
        std::vector<int> tokens;        // after a first value of 0x14 = 20
        std::map<int, int> values;      // zigzag position -> value (position 0 holds 20)
    };
    const Case cases[] = {
        {"run of five then M", {1, 11, 0}, {{6, 1}}},
        {"2: one zero, +1", {2}, {{2, 1}}},
        {"3: one zero, -1", {3}, {{2, -1}}},
        {"4: two zeros, +1", {4}, {{3, 1}}},
        {"5: two zeros, -1", {5}, {{3, -1}}},
        {"6: three zeros, +1", {6}, {{4, 1}}},
        {"7: three zeros, -1", {7}, {{4, -1}}},
        {"8 a=15: four zeros, five values", {8, 15, 0x6, 0xC, 0x4}, {{5, 2}, {6, -2}, {7, -1}, {8, 1}, {9, 2}}},
        {"8 a=0: one zero, two values", {8, 0, 0x3}, {{2, 1}, {3, -1}}},
        {"8 a=5: two zeros, three values", {8, 5, 0xF, 0x4}, {{3, -1}, {4, -1}, {5, 2}}},
        {"8 a=10: three zeros, four values", {8, 10, 0x0, 0x5}, {{4, 1}, {5, 1}, {6, 2}, {7, 2}}},
        {"9 a=7: two zeros, four M", {9, 7, 0, 7, 8, 15}, {{3, 1}, {4, 8}, {5, -8}, {6, -1}}},
        {"9 a=12: four zeros, one M", {9, 12, 3}, {{5, 4}}},
        {"10: two two-bit values", {10, 0xE}, {{1, -1}, {2, -2}}},
        {"11: one M", {11, 5}, {{1, 6}}},
        {"12: two M", {12, 8, 9}, {{1, -8}, {2, -7}}},
        {"13: three M", {13, 1, 2, 3}, {{1, 2}, {2, 3}, {3, 4}}},
        {"14 then 15: one zero, a signed byte", {14, 15, 8, 0}, {{2, -128}}},
        {"15: a signed byte", {15, 7, 15}, {{1, 127}}},
    };
    IxQuantTables quant;
    ASSERT_TRUE(IxBuildQuantTables(50, quant));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The first value 0x14, written as its high nibble and then its low nibble.
        std::vector<int> nibbles = {1, 4};
        nibbles.insert(nibbles.end(), c.tokens.begin(), c.tokens.end());
        // Token 0 ends block 0.
        nibbles.push_back(0);
        // Blocks 1 and 2 hold only a first value of 1, so the checks below expect 1 times
        // chroma[0], with only row 0 and column 0 marked.
        for (int b = 1; b < 3; ++b)
            nibbles.insert(nibbles.end(), kFlatBlock.begin(), kFlatBlock.end());
        const Decoded d = Decode(nibbles);
        ASSERT_TRUE(d.ok);
        // Both flat blocks must be read too, so a token that takes too few or too many nibbles
        // shows up here.
        EXPECT_EQ(d.position, nibbles.size());
        std::map<int, int> expected = c.values;
        expected[0] = 20;
        EXPECT_EQ(Stored(d.blocks[0], quant.luma), expected);
        EXPECT_EQ(d.blocks[1].values[0], quant.chroma[0]);
        EXPECT_EQ(d.blocks[1].rowMask, 1);
        EXPECT_EQ(d.blocks[1].columnMask, 1);
    }
}

// The stream: first value 0x20, token 14 skipping position 1, token 15 storing the byte 0x00 at
// position 2, token 4 skipping positions 3 and 4 and storing +1 at 5, then the end token and two
// flat blocks.
TEST(IxCoefficients, AStoredZeroStillMarksItsRowAndColumn)
{
    // Token 15 storing 0 at position 2 (row 1, column 0), token 4 storing +1 at position 5 (row 0,
    // column 2).
    const Decoded d = Decode({2, 0, 14, 15, 0, 0, 4, 0, 0, 1, 0, 0, 1, 0});
    ASSERT_TRUE(d.ok);
    // Zigzag position 2 sits at block index 8.
    EXPECT_EQ(d.blocks[0].values[8], 0);
    // Rows 0 and 1: row 0 comes from positions 0 and 5, and row 1 only from the stored zero.
    EXPECT_EQ(d.blocks[0].rowMask, 0b11);
    // Columns 0 and 2; position 0 already marks column 0, so the stored zero shows only in
    // rowMask.
    EXPECT_EQ(d.blocks[0].columnMask, 0b101);
}

TEST(IxCoefficients, TheSixtyFourthValueEndsTheBlockAndTheNextNibbleStartsTheNext)
{
    // 21 tokens of three values fill positions 1..63: the block ends without a token 0.
    std::vector<int> nibbles = {0, 3};
    // Each group is token 13 with nibbles 0, 15 and 1, which the case table reads as 1, -1 and 2;
    // 21 groups fill 63 positions, and the last one holds 2.
    for (int i = 0; i < 21; ++i)
        nibbles.insert(nibbles.end(), {13, 0, 15, 1});
    // No token 0 follows block 0. {0, 5} is block 1's first value and 0 ends it; {0, 6} is block
    // 2's first value and 0 ends it.
    nibbles.insert(nibbles.end(), {0, 5, 0, 0, 6, 0});
    const Decoded d = Decode(nibbles);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.position, nibbles.size());
    // Every row and column holds a nonzero value, so both masks are full.
    EXPECT_EQ(d.blocks[0].rowMask, 0xFF);
    EXPECT_EQ(d.blocks[0].columnMask, 0xFF);
    IxQuantTables q;
    IxBuildQuantTables(50, q);
    // Position 63 holds the 2 from the last group.
    EXPECT_EQ(d.blocks[0].values[kIxZigzag[63]], 2 * q.luma[63]);
    EXPECT_EQ(d.blocks[1].values[0], 5 * q.chroma[0]);
    EXPECT_EQ(d.blocks[2].values[0], 6 * q.chroma[0]);
}

TEST(IxCoefficients, MalformedStreamsFail)
{
    // A first value of 3 and twenty groups of three 1s fill positions 1 to 60, so the next value
    // goes to position 61.
    std::vector<int> full = {0, 3};
    for (int i = 0; i < 20; ++i)
        full.insert(full.end(), {13, 0, 0, 0}); // k = 61
    struct Case
    {
        const char* name;
        std::vector<int> tail;
        bool ok;
    };
    // Each tail starts at position 61 with three positions left. Two pairs need four. Token 14
    // twice and then a pair also need four. Token 1 skips five. Three single skips reach exactly
    // 64 before the end token. One triple ends the block with no token 0.
    const Case cases[] = {
        {"a value past position 63", {12, 0, 0, 12, 0, 0}, false},
        {"two values where one fits", {14, 14, 12, 0, 0}, false},
        {"a zero run past 64", {1, 0}, false},
        {"a zero run landing on 64, then the end", {14, 14, 14, 0}, true},
        {"three values to the end", {13, 0, 0, 0}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<int> nibbles = full;
        nibbles.insert(nibbles.end(), c.tail.begin(), c.tail.end());
        for (int b = 1; b < 3; ++b)
            nibbles.insert(nibbles.end(), kFlatBlock.begin(), kFlatBlock.end());
        EXPECT_EQ(Decode(nibbles).ok, c.ok);
    }
    // Cut anywhere, the stream fails.
    std::vector<int> whole = {1, 4, 8, 15, 0x6, 0xC, 0x4, 15, 7, 15, 0, 0, 1, 0, 0, 2, 9, 7, 0, 7, 8, 15, 0};
    // The whole stream must decode, or the cuts below would prove nothing.
    ASSERT_TRUE(Decode(whole).ok);
    // Every proper prefix, from empty to one nibble short, must fail.
    for (size_t n = 0; n < whole.size(); ++n)
        EXPECT_FALSE(Decode(std::vector<int>(whole.begin(), whole.begin() + long(n))).ok) << n;
}

TEST(IxCoefficients, TheWritersTokensReadBackToTheSameValues)
{
    // A linear congruential generator that returns the upper 24 bits of its state.
    uint32_t seed = 99;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    IxQuantTables quant;
    ASSERT_TRUE(IxBuildQuantTables(90, quant));
    // Per-token counts summed over all trials and checked at the end.
    uint32_t tokens[16] = {};
    for (int trial = 0; trial < 400; ++trial)
    {
        IxQuantisedBlocks blocks{};
        for (auto& block : blocks)
        {
            // The first value is anywhere in -128 to 127.
            block[0] = int16_t(int(next() % 256) - 128);
            // Between 1 and 60 percent of positions 1 to 63 are given a value.
            const int density = 1 + int(next() % 60);
            for (int k = 1; k < 64; ++k)
                if (int(next() % 100) < density)
                {
                    // Four ranges: ±1, -2 to 2, -8 to 8 and -128 to 127, so both short and long
                    // tokens are needed; the middle two can also give 0.
                    const int kind = int(next() % 4);
                    block[size_t(k)] = int16_t(kind == 0 ? 1 - 2 * int(next() % 2)
                                                 : kind == 1 ? int(next() % 5) - 2
                                                 : kind == 2 ? int(next() % 17) - 8
                                                             : int(next() % 256) - 128);
                }
        }
        IxCoefficientCode code;
        ASSERT_TRUE(IxCodeCoefficients(blocks, code));
        for (int t = 0; t < 16; ++t)
            tokens[t] += code.tokens[t];
        // The writer's nibbles go straight back into the decoder at the same quality.
        std::vector<int> nibbles(code.nibbles.begin(), code.nibbles.end());
        const Decoded d = Decode(nibbles, 90);
        ASSERT_TRUE(d.ok) << trial;
        ASSERT_EQ(d.position, nibbles.size()) << trial;
        for (int b = 0; b < 3; ++b)
        {
            const int32_t* factors = b == 0 ? quant.luma : quant.chroma;
            uint8_t rows = 0, columns = 0;
            for (int k = 0; k < 64; ++k)
            {
                const int n = kIxZigzag[k];
                // The decoded value at index n must be the coded value at zigzag position k times
                // that position's factor, zeros included.
                ASSERT_EQ(d.blocks[b].values[n], blocks[b][k] * factors[k]) << trial << " " << b << " " << k;
                // A position the writer reports as stored marks its row and column in the expected
                // masks; any other position must have been zero.
                if ((code.stored[b] >> k) & 1)
                    rows |= uint8_t(1 << (n / 8)), columns |= uint8_t(1 << (n % 8));
                else
                    ASSERT_EQ(blocks[b][k], 0);
            }
            EXPECT_EQ(d.blocks[b].rowMask, rows);
            EXPECT_EQ(d.blocks[b].columnMask, columns);
        }
    }
    // Across the 400 trials, every one of the 16 tokens must have been emitted at least once.
    for (int t = 0; t < 16; ++t)
        EXPECT_GT(tokens[t], 0u) << "token " << t;
    IxCoefficientCode code;
    IxQuantisedBlocks tooLarge{};
    // 128 is one past the largest signed byte, and coding must refuse it.
    tooLarge[1][5] = 128;
    EXPECT_FALSE(IxCodeCoefficients(tooLarge, code));
}
