// The writer's lowest layers: the four sub-streams of a frame, the token coding of coefficients
// and the quantisation of a macroblock of pixels.
#include "movie/ix/IxWriter.h"

#include <algorithm>
#include <cmath>

namespace
{
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
} // namespace

void CIxStreamWriter::PutBits(uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i)
    {
        if (m_Bits % 32 == 0)
            m_ModeWords.push_back(0);
        if ((value >> i) & 1u)
            m_ModeWords.back() |= 1u << (31 - m_Bits % 32);
        ++m_Bits;
    }
}

void CIxStreamWriter::PutMotionWord(uint16_t word) { PutLe(m_MotionWords, word, 2); }

void CIxStreamWriter::PutSpiralIndex(uint32_t index)
{
    index &= 0xFFF;
    if (m_SpiralCount % 2 == 0)
        PutLe(m_Spiral, index, 3);
    else
    {
        // The second index of the pair: bits 12-23 of the 3 bytes.
        uint8_t* pair = &m_Spiral[m_Spiral.size() - 3];
        pair[1] = static_cast<uint8_t>(pair[1] | (index & 0xF) << 4);
        pair[2] = static_cast<uint8_t>(index >> 4);
    }
    ++m_SpiralCount;
}

void CIxStreamWriter::PutNibble(uint32_t nibble)
{
    nibble &= 15;
    if (m_NibbleCount % 2 == 0)
        m_Nibbles.push_back(static_cast<uint8_t>(nibble));
    else
        m_Nibbles.back() = static_cast<uint8_t>(m_Nibbles.back() | nibble << 4);
    ++m_NibbleCount;
}

std::vector<uint8_t> CIxStreamWriter::Payload(int32_t frameWord) const
{
    const uint32_t modeAt = 24;
    const uint32_t motionAt = modeAt + static_cast<uint32_t>(4 * m_ModeWords.size());
    const uint32_t spiralAt = motionAt + static_cast<uint32_t>(m_MotionWords.size());
    const uint32_t coefficientsAt = spiralAt + static_cast<uint32_t>(m_Spiral.size());
    const uint32_t end = coefficientsAt + static_cast<uint32_t>(m_Nibbles.size());
    std::vector<uint8_t> out;
    out.reserve(end);
    PutLe(out, static_cast<uint32_t>(frameWord), 4);
    for (uint32_t offset : {modeAt, motionAt, spiralAt, coefficientsAt, end})
        PutLe(out, offset, 4);
    for (uint32_t word : m_ModeWords)
        PutLe(out, word, 4);
    out.insert(out.end(), m_MotionWords.begin(), m_MotionWords.end());
    out.insert(out.end(), m_Spiral.begin(), m_Spiral.end());
    out.insert(out.end(), m_Nibbles.begin(), m_Nibbles.end());
    return out;
}

// The token coding. Tokens after the first value of a block:
//   0 end; 1 five zeros; 14 one zero (a run is followed by a token that stores);
//   2..7: 1, 2 or 3 zeros then +1 (even) or -1 (odd);
//   8 a b [c [d]]: 1 + (a >> 2 & 3) zeros, then 2 to 5 values of +-1, +-2 (two bits each);
//   9 a n...: 1 + (a >> 2 & 3) zeros, then (a & 3) + 1 values of -8..8 but 0 (a nibble each);
//   10 b: two values of +-1, +-2; 11, 12, 13: one, two, three values of -8..8 but 0;
//   15 h l: one value -128..127 (0 included).
namespace
{
constexpr int kInfinite = 1 << 20;

inline bool TwoBit(int v) { return v == 1 || v == 2 || v == -2 || v == -1; }
inline uint32_t TwoBitCode(int v) { return v == 1 ? 0 : v == 2 ? 1 : v == -2 ? 2 : 3; }
inline bool Small(int v) { return v != 0 && v >= -8 && v <= 8; }
inline uint32_t SmallCode(int v) { return static_cast<uint32_t>(v > 0 ? v - 1 : v + 16); }

// One way to go on from position k: an optional zero run, then a token that stores.
struct Step
{
    int run;   // 0, or the run token (1 or 14)
    int token; // the storing token
    int skip;  // zeros the storing token itself skips
    int count; // values it stores
    int cost;  // nibbles
    int next;  // position after it
};

// Nibbles of a storing token that skips `skip` zeros and stores `count` values; 0 when the token
// cannot store these values.
int StoreCost(int token, int skip, int count, const int16_t* v)
{
    auto all = [&](bool (*ok)(int)) {
        for (int i = 0; i < count; ++i)
            if (!ok(v[i]))
                return false;
        return true;
    };
    switch (token)
    {
    case 2: // 2..7 stand for one another: the skip picks the token
        return skip >= 1 && skip <= 3 && count == 1 && (v[0] == 1 || v[0] == -1) ? 1 : 0;
    case 8: return skip >= 1 && skip <= 4 && count >= 2 && count <= 5 && all(TwoBit) ? (count == 2 ? 3 : count < 5 ? 4 : 5) : 0;
    case 9: return skip >= 1 && skip <= 4 && count >= 1 && count <= 4 && all(Small) ? 2 + count : 0;
    case 10: return skip == 0 && count == 2 && all(TwoBit) ? 2 : 0;
    case 11: return skip == 0 && count >= 1 && count <= 3 && all(Small) ? 1 + count : 0;
    case 15: return skip == 0 && count == 1 ? 3 : 0;
    }
    return 0;
}

void Emit(const Step& s, const int16_t* q, int at, IxCoefficientCode& code)
{
    auto put = [&](uint32_t n) {
        code.nibbles.push_back(static_cast<uint8_t>(n & 15));
    };
    if (s.run)
    {
        put(static_cast<uint32_t>(s.run));
        ++code.tokens[s.run];
    }
    const int16_t* v = q + at;
    int token = s.token;
    switch (s.token)
    {
    case 2:
        token = 2 * s.skip + (v[0] < 0 ? 1 : 0);
        put(static_cast<uint32_t>(token));
        break;
    case 8:
        put(8);
        put(static_cast<uint32_t>((s.skip - 1) << 2 | (s.count - 2)));
        put(TwoBitCode(v[0]) << 2 | TwoBitCode(v[1]));
        if (s.count >= 3)
            put(TwoBitCode(v[2]) << 2 | (s.count >= 4 ? TwoBitCode(v[3]) : 0));
        if (s.count == 5)
            put(TwoBitCode(v[4]) << 2);
        break;
    case 9:
        put(9);
        put(static_cast<uint32_t>((s.skip - 1) << 2 | (s.count - 1)));
        for (int i = 0; i < s.count; ++i)
            put(SmallCode(v[i]));
        break;
    case 10:
        put(10);
        put(TwoBitCode(v[0]) << 2 | TwoBitCode(v[1]));
        break;
    case 11:
        token = 10 + s.count;
        put(static_cast<uint32_t>(token));
        for (int i = 0; i < s.count; ++i)
            put(SmallCode(v[i]));
        break;
    case 15:
        put(15);
        put(static_cast<uint8_t>(v[0]) >> 4);
        put(static_cast<uint8_t>(v[0]) & 15);
        break;
    }
    ++code.tokens[token];
}

void CodeBlock(const int16_t* q, IxCoefficientCode& code, uint64_t& stored)
{
    // The cheapest coding from each position to the end, found backwards.
    int best[65];
    Step choice[65];
    best[64] = 0;
    int lastNonZero = 0;
    for (int k = 1; k < 64; ++k)
        if (q[k] != 0)
            lastNonZero = k;
    for (int k = 63; k >= 1; --k)
    {
        best[k] = kInfinite;
        if (k > lastNonZero)
        {
            best[k] = 1; // token 0
            choice[k] = Step{0, 0, 0, 0, 1, 64};
            continue;
        }
        for (int run : {0, 14, 1})
        {
            const int base = k + (run == 1 ? 5 : run == 14 ? 1 : 0);
            bool zeros = base < 64;
            for (int i = k; zeros && i < base; ++i)
                zeros = q[i] == 0;
            if (!zeros)
                continue;
            for (int skip = 0; skip <= 4; ++skip)
            {
                const int at = base + skip;
                if (at >= 64 || (skip > 0 && q[at - 1] != 0))
                    break;
                for (int token : {2, 8, 9, 10, 11, 15})
                    for (int count = 1; count <= 5 && at + count <= 64; ++count)
                    {
                        const int cost = StoreCost(token, skip, count, q + at);
                        if (cost == 0)
                            continue;
                        const int total = (run ? 1 : 0) + cost + best[at + count];
                        if (total < best[k])
                        {
                            best[k] = total;
                            choice[k] = Step{run, token, skip, count, cost, at + count};
                        }
                    }
            }
        }
    }
    // The first value as a signed byte, then the chosen steps.
    code.nibbles.push_back(static_cast<uint8_t>(static_cast<uint8_t>(q[0]) >> 4));
    code.nibbles.push_back(static_cast<uint8_t>(q[0] & 15));
    stored = 1;
    for (int k = 1; k < 64;)
    {
        const Step& s = choice[k];
        if (s.token == 0)
        {
            code.nibbles.push_back(0);
            ++code.tokens[0];
            break;
        }
        const int at = s.next - s.count;
        Emit(s, q, at, code);
        for (int i = at; i < s.next; ++i)
            stored |= uint64_t(1) << i;
        k = s.next;
    }
}
} // namespace

bool IxCodeCoefficients(const IxQuantisedBlocks& blocks, IxCoefficientCode& code)
{
    code = IxCoefficientCode{};
    for (const auto& block : blocks)
        for (int16_t v : block)
            if (v < -128 || v > 127)
                return false;
    for (int b = 0; b < 3; ++b)
        CodeBlock(blocks[b].data(), code, code.stored[b]);
    return true;
}

IxQuantisedBlocks IxQuantiseMacroblock(const IxRgb pixels[64], const IxQuantTables& quant)
{
    // The codec's colour transform inverted: Y = 0.3 R + 0.6 G + 0.1 B, U = (B - Y) / 2,
    // V = (R - Y) / 1.6; luma centred on 0.
    double planes[3][64];
    for (int i = 0; i < 64; ++i)
    {
        const double r = pixels[i].r, g = pixels[i].g, b = pixels[i].b;
        const double y = 0.3 * r + 0.6 * g + 0.1 * b;
        planes[0][i] = y - 128.0;
        planes[1][i] = (b - y) / 2.0;
        planes[2][i] = (r - y) / 1.6;
    }
    static const struct Cosines
    {
        double c[8][8]; // c[frequency][position] with the 1/sqrt(2) of frequency 0
        Cosines()
        {
            for (int f = 0; f < 8; ++f)
                for (int x = 0; x < 8; ++x)
                    c[f][x] = (f == 0 ? std::sqrt(0.5) : 1.0) * std::cos((2 * x + 1) * f * M_PI / 16.0);
        }
    } cosines;
    const int32_t* aan = IxAanFactors();
    IxQuantisedBlocks out{};
    for (int b = 0; b < 3; ++b)
    {
        // F(u, v) = 1/4 C(u) C(v) sum f(x, y) cos cos: along the rows, then down the columns.
        double rows[8][8], spectrum[8][8];
        for (int y = 0; y < 8; ++y)
            for (int fx = 0; fx < 8; ++fx)
            {
                double sum = 0;
                for (int x = 0; x < 8; ++x)
                    sum += planes[b][8 * y + x] * cosines.c[fx][x];
                rows[y][fx] = sum;
            }
        for (int fy = 0; fy < 8; ++fy)
            for (int fx = 0; fx < 8; ++fx)
            {
                double sum = 0;
                for (int y = 0; y < 8; ++y)
                    sum += rows[y][fx] * cosines.c[fy][y];
                spectrum[fy][fx] = sum / 4.0;
            }
        const int32_t* factors = b == 0 ? quant.luma : quant.chroma;
        for (int k = 0; k < 64; ++k)
        {
            const int n = kIxZigzag[k];
            // The decoder's coefficient is F x A / 8192 for the transform to give 16 x the sample.
            const double ideal = spectrum[n / 8][n % 8] * aan[n] / 8192.0;
            const double v = std::round(ideal / factors[k]);
            out[b][k] = static_cast<int16_t>(std::clamp(v, -128.0, 127.0));
        }
    }
    return out;
}
